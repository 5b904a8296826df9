#pragma once
// Verification of sound sets before packing: one result per verified path,
// with the problems found and the lines describing the manifest.
//
// Design note:
// - verifySoundsets runs on the verify-and-pack worker (AM_FileArchivePack.h)
//   and never changes a source. Per source: reader -> manifest key checks
//   (config.json parsed strictly; an exception ends only these checks) ->
//   every entry by its top folder -> the NKS cross-checks. Bad input is a
//   problem line of its source; nothing leaves as an exception.
// - What verification asks of presets (the product table, the file-type
//   detection, meta blocks, the module preset-list registry) lives in layers
//   above this library: the starter hands it over as a PresetInspector.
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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace AM_FileArchive {

/// What the verify step found for one folder or archive.
struct VerifyResult {
    std::string path;                       // the verified folder or archive
    std::vector<std::string> problems;      // finished problem lines, in the order found
    std::vector<std::string> manifestLines; // finished lines on what was found
};

/// What verification needs of the preset side, answered by the layers that
/// know presets; the starter of a job provides it. [worker] for every
/// operation, so implementations must be safe off the main thread.
class PresetInspector {
public:
    /// The file-type detection's answer.
    struct Detection {
        std::int32_t verdict = 4; // 0 accepted, 1 other product, 2 other module, 3 support file, 4 unknown
        std::string text;         // the product found (1); "product:module" (2)
    };

    virtual ~PresetInspector() = default;
    /// The first field of the product-table record named `product` (0: NKS
    /// presets are ".nksf", else ".nksfx"); none when the table lists no such product.
    virtual std::optional<std::int32_t> productKind(const std::string& product) const = 0;
    /// Classifies the file `entry` from its name and bytes against the
    /// expected product and module (NKS presets with `nksMode`).
    virtual Detection detectFileType(const boost::filesystem::path& entry, const std::uint8_t* bytes,
                                     std::size_t size, const std::string& product, const std::string& module,
                                     bool nksMode) const = 0;
    /// The author and the bank of the preset text's meta block (empty when absent).
    virtual std::pair<std::string, std::string> authorAndBank(const std::uint8_t* bytes, std::size_t size) const = 0;
    /// The short name of the module registered for the folder `folder` below
    /// "Modules"; none when no module is.
    virtual std::optional<std::string> moduleShortName(const std::string& folder) const = 0;
};

/// Context of a verify-and-pack job: one result per verified path, in path order.
class VerifyThreadContext : public PackThreadContext {
public:
    /// [main] Writes the report of every result beside its path and opens the
    /// reports with problems (all of them when showReport is 1).
    void finalize() override;

    // Copied from the editor when the job is made.
    std::string manufacturer;
    std::string mainProduct;
    std::string productName;  // the expected product of "wrong product name" problems
    bool isInstrument = true; // not read by verification or packing
    /// The preset side's answers; without one no product is known (every
    /// preset file is reported as not supported).
    std::shared_ptr<const PresetInspector> presets;

    std::vector<VerifyResult> results;
    /// 1 (as made): a verification on its own, which ends the job when it
    /// returns and opens every report, clean ones too. The archive receiver
    /// sets 0 for its verify-and-pack jobs: packing ends those, and only
    /// reports with problems are opened.
    std::int32_t showReport = 1;
};

/// Verify keys per sub-product name.
using VerifyKeyMap = std::map<std::string, std::unordered_set<std::string>>;

/// [worker] Verifies every source in order (progress: item count, item
/// number, "verifying '{}'" and the steps of each source, the percentage of
/// its entries) and appends one result per source to context.results; with
/// Verbose::On each report also goes to standard error. True when every
/// source passed (an empty list passes); false at once when a stop was
/// requested (the source being verified then leaves no result). Names the
/// thread "com.tarvo.verify-soundarchive" (cut to 15 characters). With
/// context.showReport non-zero it marks the progress finished and the
/// context done (state 3) when it returns.
bool verifySoundsets(const std::vector<boost::filesystem::path>& sources, Verbose verbose, Progress& progress,
                     VerifyThreadContext& context);

/// [worker] The result of one source (the checks of verifySoundsets).
VerifyResult verifySoundset(const boost::filesystem::path& source, Progress& progress,
                            VerifyThreadContext& context);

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
