#pragma once
// Verification of sound sets before packing: one result per verified path,
// with the problems found and the lines describing the manifest.
//
// Design note:
// - Results are filled on the verify worker thread and read on the main
//   thread after the worker was joined; a result is owned by one thread at a
//   time. The checks touch only the result and the maps they are given.
// - A report lies beside its verified path: the path (one trailing "/"
//   removed) followed by ".tarvo-soundset-log.txt"; lines are written
//   verbatim. The whole report replaces the file in one rename (never
//   written through a link planted at the name) before the opener starts.

#include "archive/AM_FileArchiveThreadContext.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace AM_FileArchive {

/// What the verify step found for one folder or archive.
struct VerifyResult {
    std::string path;                       // the verified folder or archive
    std::vector<std::string> problems;      // finished problem lines, in the order found
    std::vector<std::string> manifestLines; // finished lines on what was found
};

/// Context of a verify run: one result per verified path, in path order.
class VerifyThreadContext : public PackThreadContext {
public:
    /// [main] Writes the report of every result beside its path and opens the
    /// reports with problems (all of them when showReport is 1).
    void finalize() override;

    std::vector<VerifyResult> results;
    std::int32_t showReport = 0;
};

/// Verify keys per sub-product name.
using VerifyKeyMap = std::map<std::string, std::unordered_set<std::string>>;

/// [any] The report file of a verified path.
std::string verifyReportPath(const std::string& verifiedPath);

/// [any] Writes the report text of `result` to the open stream `file`.
void writeVerifyReport(const VerifyResult& result, std::FILE* file);

/// [worker] Checks the folder structure of archive entry `entry` below
/// `topFolder`: a file must lie in a folder below its sub-product folder
/// (unless skipSubfolderTest) and the sub-product (its second element, given
/// back in `subProduct`) must be `supported`. True when it added a problem.
bool checkProductFolder(const std::set<std::string>& supported, const boost::filesystem::path& entry,
                        VerifyResult& result, const std::string& topFolder, std::string& subProduct,
                        bool skipSubfolderTest);

/// [worker] Checks that presets, NKS presets and NKS previews of each of
/// `subProducts` pair up by verify key; reading a missing sub-product of a
/// map adds it empty.
void checkNksCounterparts(VerifyResult& result, VerifyKeyMap& presets, VerifyKeyMap& nksPresets,
                          VerifyKeyMap& nksPreviews, const std::vector<std::string>& subProducts);

/// [any] The entry's path below its top and sub-product folders, without its
/// last two extensions: "NKS Previews/Kit/Bank/Snare.nksf.ogg" gives "Bank/Snare".
std::string verifyKey(const boost::filesystem::path& entry);

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

/// The function that opens a report file (openExternally by default).
using ReportOpener = void (*)(const std::string& path);

/// [main] Test hook: reports are opened through `opener` (nullptr restores the default).
void setReportOpener(ReportOpener opener);

} // namespace AM_FileArchiveTesting
