// ZIP archives of preset folders: packing a folder for a drag out of the
// browser and importing a dropped archive into a folder (AM_PresetTransfer.h).

#include "presets/AM_PresetTransfer.h"

#include "ObjectLibrary/AM_Logger.h"
#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveWriter.h"
#include "platform/AM_ConfinedFolder.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

bool existsAsAnything(const fs::path& path)
{
    boost::system::error_code error;
    // symlink_status() does not follow links, so a dangling link counts as existing. So does a
    // path whose status cannot be read, since only a definite "not found" means free.
    return fs::symlink_status(path, error).type() != fs::file_not_found;
}

bool isSkipped(const fs::path& name)
{
    // Packing and import share this filter, so both leave out the same names.
    return AM_FileArchive::isSkippedEntry(name);
}

} // namespace

namespace AM_PresetTransfer {

// The file lies in the destination's own folder, so the later rename does not have to cross file
// systems. Process id and counter keep processes and threads apart, for example
// ".am-pack-4711-0.zip", then ".am-pack-4711-1.zip". The counter advances on each try, so a taken
// name is not tried again.
fs::path temporaryPathBeside(const fs::path& destination)
{
    static std::atomic<unsigned> counter{0};
    for (;;) {
        const fs::path candidate = destination.parent_path() / (".am-pack-" + std::to_string(::getpid()) + "-" +
                                                                std::to_string(counter.fetch_add(1)) + ".zip");
        if (!existsAsAnything(candidate))
            return candidate;
    }
}

// Builds the archive under a temporary name and renames it at the end, so a half-written archive
// does not appear at the destination.
PackResult packDirectory(const fs::path& directory, const fs::path& destination)
{
    PackResult result;
    // Counts and logs a failure, then returns a copy of the result. Fatal errors use it as "return
    // fail(...)"; the entry loop ignores the returned value and carries on with the next entry.
    const auto fail = [&result](const std::string& line) {
        ++result.failures;
        logMessage("preset packing: %s", line.c_str());
        return result;
    };
    // An early way out before any work is done. The rename at the end covers a destination that
    // appears in the meantime.
    if (existsAsAnything(destination))
        return fail("'" + destination.string() + "' exists, nothing written");
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(directory);
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
    if (!reader || !writer)
        return fail("'" + directory.string() + "' cannot be packed");
    try {
        if (!reader->load(directory, AM_FileArchive::Reader::RootPathType::Parent, isSkipped))
            return fail("'" + directory.string() + "' cannot be listed");
    } catch (const std::exception& exception) {
        return fail("'" + directory.string() + "' cannot be listed: " + exception.what());
    }

    const fs::path temporary = temporaryPathBeside(destination);
    if (!writer->open(temporary))
        return fail(writer->lastDiagnostic());
    // The loaders below use this pointer during close(), so the reader has to live until then. It
    // is declared before the writer and therefore destroyed after it.
    AM_FileArchive::Reader* source = reader.get();
    for (const AM_FileArchive::Entry& entry : reader->entries()) {
        if (entry.isDirectory) {
            if (!writer->addDirectory(entry.name))
                fail("folder " + entry.name.string() + " left out: " + writer->lastDiagnostic());
            continue;
        }
        const fs::path name = entry.name;
        // The loader runs long after this loop pass has ended, which is why it captures the name
        // by value. No content is read yet.
        const bool added = writer->addFileOnDemand(
            name, [source, name] { return source->loadEntry(name); }, entry.size, false);
        // Counts entries the writer has accepted. The number holds only if close() and the rename
        // succeed, and both failure branches set it back to 0.
        if (added)
            ++result.files;
        else
            fail("file " + name.string() + " left out: " + writer->lastDiagnostic());
    }
    // libzip writes the whole archive here, reading each file as it goes.
    if (!writer->close()) {
        result.files = 0;
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        return fail(writer->lastDiagnostic());
    }
    // A non-zero return is an errno value. The finished temporary file is removed then, so nothing
    // stays behind beside the destination.
    if (const int error = renameNoReplace(temporary, destination); error != 0) {
        result.files = 0;
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        return fail("'" + destination.string() + "' not written: " + std::strerror(error));
    }
    // Also set when single entries were left out; `failures` tells whether the archive is
    // complete.
    result.written = true;
    return result;
}

namespace {

// Turns the different ways to fail, exceptions included, into a log line and a null pointer, so
// the caller has one case to check.
std::unique_ptr<AM_FileArchive::Reader> readForImport(const fs::path& archive)
{
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(archive);
    if (!reader) {
        logMessage("preset import: '%s' is no archive", archive.c_str());
        return nullptr;
    }
    try {
        if (!reader->load(archive)) {
            logMessage("preset import: '%s' cannot be read", archive.c_str());
            return nullptr;
        }
    } catch (const std::exception& exception) {
        logMessage("preset import: '%s' cannot be read: %s", archive.c_str(), exception.what());
        return nullptr;
    }
    return reader;
}

// What the scan found: the entries left out, the folders that hold presets,
// how many presets, and the outcome when an entry refuses the archive.
struct ImportScan {
    // Full entry names, unreadable entries included. The import loop looks them up by the same
    // string.
    std::set<std::string> unknown;
    // Holds each folder above an accepted file, not only the direct parent.
    std::set<std::string> foldersToCreate;
    std::size_t presets = 0;
    // Stays empty unless an entry belongs to another product or module.
    std::optional<ImportResult::Outcome> refusal;
};

// The scan: every content entry classified before anything is written.
ImportScan scanEntries(AM_FileArchive::Reader& reader, const fs::path& archive, const std::string& expectedProduct,
                       const std::string& expectedModule, ImportResult& result)
{
    ImportScan scan;
    const std::vector<AM_FileArchive::Entry>& entries = reader.entries();
    for (const AM_FileArchive::Entry& entry : entries) {
        // Folder entries are not classified. Whether a folder is wanted follows from the files
        // below it.
        if (entry.isDirectory || isSkipped(entry.name))
            continue;
        // Two levels are tested: no result at all means the entry cannot be read, while a result
        // holding no data is passed on as null with size 0. detectFileType() calls that
        // unreadable, which ends in the default branch: not counted as a preset, but not left out
        // of the import either.
        const auto content = reader.loadEntry(entry.name);
        if (!content) {
            ++result.failures;
            logMessage("preset import: entry '%s' of '%s' cannot be read", entry.name.c_str(), archive.c_str());
            scan.unknown.insert(entry.name.string());
            continue;
        }
        const std::uint8_t* bytes = *content ? (*content)->data() : nullptr;
        const std::size_t size = *content ? static_cast<std::size_t>((*content)->size()) : 0;
        const AM_Parser::TypeScanResult verdict =
            AM_Parser::detectFileType(entry.name, bytes, size, expectedProduct, expectedModule, false);
        switch (verdict.type) {
        // A single foreign preset refuses the whole archive, and the remaining entries are not
        // read. With several, the first in entry order decides the outcome.
        case AM_Parser::kVerdictOtherProduct:
            scan.refusal = ImportResult::Outcome::otherProduct;
            return scan;
        case AM_Parser::kVerdictOtherModule:
            scan.refusal = ImportResult::Outcome::otherModule;
            return scan;
        case AM_Parser::kVerdictUnknown:
            scan.unknown.insert(entry.name.string());
            break;
        case AM_Parser::kVerdictAccepted:
        case AM_Parser::kVerdictSupportFile:
            // Support files count too, so an archive holding only a tuning file can be imported.
            ++scan.presets;
            // Climbs to the top: "A/B/x.z2o" adds "A/B" and then "A". The loop ends because the
            // parent of a single name is empty.
            for (fs::path folder = entry.name.parent_path(); !folder.empty(); folder = folder.parent_path())
                scan.foldersToCreate.insert(folder.string());
            break;
        default:
            break;
        }
    }
    return scan;
}

// Top-level names of the archive -> the free names they get in the
// directory; an empty name marks one that found none (its entries are left
// out).
class TopNames {
public:
    // Keeps references only, so all three arguments must outlive the object.
    TopNames(const fs::path& directory, AM_ConfinedFolder& target, ImportResult& result)
        : directory(directory)
        , target(target)
        , result(result)
    {
    }

    // Chooses a name on the first call for `top` and repeats that answer afterwards, so the
    // entries of one folder stay together. `folder` therefore matters only on the first call.
    const std::string& nameFor(const std::string& top, bool folder)
    {
        auto found = names.find(top);
        if (found != names.end())
            return found->second;
        std::optional<fs::path> free;
        if (folder) {
            // Forms the numbered candidates: "Bass" with 2 gives "Bass 2".
            free = AM_STD::uniquePath(directory, top, [top](std::int32_t n) { return top + " " + std::to_string(n); },
                                      2);
        } else {
            const fs::path name(top);
            const std::string stem = name.stem().string();
            const std::string extension = name.extension().string();
            // The number goes in front of the extension, "Lead.z2o" with 2 gives "Lead 2.z2o", so
            // the file type is still recognised by its ending.
            free = AM_STD::uniquePath(
                directory, top, [stem, extension](std::int32_t n) { return stem + " " + std::to_string(n) + extension; },
                2);
        }
        std::string chosen = free ? free->filename().string() : std::string();
        if (folder && !chosen.empty()) {
            // Made at once, so the next archive of the drop sees the name taken.
            if (const int error = target.createFolder(chosen); error != 0) {
                logMessage("preset import: folder '%s' cannot be made in '%s': %s", chosen.c_str(),
                           directory.c_str(), std::strerror(error));
                // The empty name is remembered like any other, so later entries of this folder are
                // left out without another attempt to make it.
                chosen.clear();
            } else {
                // Only the top folder is reported, its contents are not listed one by one.
                result.created.push_back(directory / chosen);
            }
        }
        // References to map elements stay valid when more names are inserted, so the caller may
        // hold on to the result.
        return names.emplace(top, chosen).first->second;
    }

private:
    const fs::path& directory;
    AM_ConfinedFolder& target;
    ImportResult& result;
    std::map<std::string, std::string> names;
};

} // namespace

// Works in two passes: the scan reads and classifies the entries, and only if nothing refuses the
// archive does the second pass write. A refused archive thus leaves the directory untouched.
ImportResult importArchive(const fs::path& archive, const fs::path& directory, const std::string& expectedProduct,
                           const std::string& expectedModule)
{
    ImportResult result;
    const std::unique_ptr<AM_FileArchive::Reader> reader = readForImport(archive);
    if (!reader)
        return result;
    const std::vector<AM_FileArchive::Entry>& entries = reader->entries();
    if (entries.empty()) {
        result.outcome = ImportResult::Outcome::nothingToInstall;
        return result;
    }
    // The scan already adds unreadable entries to result.failures.
    const ImportScan scan = scanEntries(*reader, archive, expectedProduct, expectedModule, result);
    if (scan.refusal) {
        result.outcome = *scan.refusal;
        return result;
    }
    if (scan.presets == 0) {
        result.outcome = ImportResult::Outcome::nothingToInstall;
        return result;
    }
    // Set before the first write. Later errors do not change the outcome, they show in `failures`.
    result.outcome = ImportResult::Outcome::imported;

    AM_ConfinedFolder target;
    // Opened after the scan has passed. Folders and files are then made through this object, with
    // paths relative to the directory.
    if (const int error = target.open(directory); error != 0) {
        ++result.failures;
        logMessage("preset import: '%s' cannot be opened: %s", directory.c_str(), std::strerror(error));
        return result;
    }
    TopNames topNames(directory, target, result);
    for (const AM_FileArchive::Entry& entry : entries) {
        const std::string name = entry.name.string();
        if (isSkipped(entry.name) || scan.unknown.count(name))
            continue;
        // A folder entry without an accepted file below it is dropped, so the import makes no
        // empty folders from such entries.
        if (entry.isDirectory && !scan.foldersToCreate.count(name))
            continue;
        const std::string top = entry.name.begin()->string();
        // "Lead.z2o" is a top-level file, "Bass/Lead.z2o" is not. A folder entry "Bass" also has a
        // single element, hence the isDirectory test.
        const bool topLevelFile = !entry.isDirectory && std::next(entry.name.begin()) == entry.name.end();
        const std::string& mapped = topNames.nameFor(top, !topLevelFile);
        // Counted for each entry, so a folder that could not be made adds one failure per entry
        // below it.
        if (mapped.empty()) {
            ++result.failures;
            logMessage("preset import: no free name for '%s' in '%s'", top.c_str(), directory.c_str());
            continue;
        }
        // Swaps the first element for the chosen name and keeps the rest: "Bass/Sub/x.z2o" with
        // "Bass 2" becomes "Bass 2/Sub/x.z2o".
        fs::path relative(mapped);
        for (auto element = std::next(entry.name.begin()); element != entry.name.end(); ++element)
            relative /= *element;
        if (entry.isDirectory) {
            // Equal strings mean the top folder itself, which nameFor() has already made.
            if (relative.string() != mapped) {
                if (const int error = target.createFolders(relative); error != 0) {
                    ++result.failures;
                    logMessage("preset import: folder '%s' cannot be made: %s", relative.c_str(), std::strerror(error));
                }
            }
            continue;
        }
        // A failed entry does not stop the import, and files written before it stay in place.
        if (!reader->extractEntryInto(entry.name, target, relative)) {
            ++result.failures;
            logMessage("preset import: '%s' of '%s' not written: %s", name.c_str(), archive.c_str(),
                       reader->lastError().c_str());
            continue;
        }
        // Files inside folders are covered by their top folder in `created`. Single files have no
        // such entry and are added here, once they have been written.
        if (topLevelFile)
            result.created.push_back(directory / relative);
    }
    return result;
}

} // namespace AM_PresetTransfer
