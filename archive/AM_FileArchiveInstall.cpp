// Sound-set installation: planning against the last receipt, one question,
// backups, copies and receipts.

#include "archive/AM_FileArchiveInstall.h"

#include "archive/AM_FileArchiveManifest.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_FileNames.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <strings.h>

namespace AM_FileArchive {

namespace fs = boost::filesystem;
namespace keys = SoundsetManifestKeys;
using nlohmann::json;

namespace {

// Installs sound sets into the product's folders on a thread of its own. install starts the
// thread, runInstall opens all the paths or gives up, and installLoaded plans every set before it
// writes the first file, so one question about existing files covers them all. Planning sorts
// files by the time window in the set's last receipt and by CRC; applyItem then carries out each
// planned item, and a new receipt records the new window. A failed entry is counted in the shared
// context and the rest goes on, while an exception ends the job.
std::atomic<AM_FileArchiveTesting::Clock> installClock{nullptr};
// Counts the installed files whose CRC was asked for, which shows whether the receipt's shortcut
// spared the reading.
std::atomic<std::int64_t> installedReads{0};

// Start of a window: the coarse clock, which file times never run behind.
std::int64_t windowStartSeconds()
{
    // A clock set through setInstallClock replaces the system clock at both ends of the window;
    // null means the system's.
    if (const AM_FileArchiveTesting::Clock clock = installClock.load())
        return clock();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

// End of a window: the fine clock, which no file time written before runs ahead of.
std::int64_t windowEndSeconds()
{
    if (const AM_FileArchiveTesting::Clock clock = installClock.load())
        return clock();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec);
}

// The text goes in as an argument, not as the format, so a percent sign in a title or file name is
// printed as it is.
void logLine(const std::string& line)
{
    logMessage("%s", line.c_str());
}

// "Presets/Bass/a" gives three elements; an empty name gives an empty list, which planArchive
// skips.
std::vector<std::string> elementsOf(const fs::path& name)
{
    std::vector<std::string> elements;
    for (const fs::path& element : name)
        elements.push_back(element.string());
    return elements;
}

// Starts at index from; a start at or past the end gives an empty path.
fs::path joinElements(const std::vector<std::string>& elements, std::size_t from)
{
    fs::path joined;
    for (std::size_t index = from; index < elements.size(); ++index)
        joined /= elements[index];
    return joined;
}

// A sub-product from the manifest becomes part of a destination folder, so it must be one plain
// name that cannot lead to another folder.
bool isSafeSubProduct(const std::string& name)
{
    // The length 3 makes the zero byte part of the searched set; without it the string would end
    // after the backslash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The product's own folders and files in its user root, which only the
// product writes: "Documentation" entries never land on them.
bool isManagedProductPath(const std::vector<std::string>& relative)
{
    static const char* const folders[] = {"Receipts", "Backups",     "Data",    "PresetDatabase",
                                          "Support",  "CCMaps",      "Presets", "UserPresets",
                                          "Modules",  "Wavetables",  "Tunefiles"};
    // An empty path would stand for the root folder itself.
    if (relative.empty())
        return true;
    for (const char* folder : folders) {
        // Compared without regard to case, so "receipts/x" is held back like "Receipts/x".
        if (::strcasecmp(relative.front().c_str(), folder) == 0)
            return true;
    }
    // The name tests below concern files directly in the root; "Manual/notes.log" is let through
    // here.
    if (relative.size() > 1)
        return false;
    // Files directly in the root: databases, their journals and locks, logs
    // and the preference files ("com.<maker>.<product>....txt").
    const std::string& name = relative.front();
    const auto endsWith = [&name](const char* suffix) {
        // The length test comes first, since a name shorter than the suffix would put the compared
        // pointer before the start of the text.
        const std::size_t length = std::strlen(suffix);
        return name.size() >= length && ::strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
    };
    for (const char* suffix : {".db", ".sqlite", ".sqlite3", "-wal", "-shm", "-journal", ".lock", ".log"}) {
        if (endsWith(suffix))
            return true;
    }
    return name.rfind("com.", 0) == 0 && endsWith(".txt");
}

// The result includes the dot and keeps its case: "a/b.tar.gz" gives ".gz", "v1.2/readme" gives an
// empty text because the dot belongs to a folder, and ".previews" is returned whole.
std::string extensionOf(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..")
        return {};
    const std::size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot);
}

// Gives a copy, and nothing both for an absent key and for a value of another type, so callers can
// put a default behind it with value_or.
template <class Value>
std::optional<Value> userValue(const Reader& reader, const std::string& key)
{
    if (const boost::any* value = reader.findUserData(key)) {
        if (const Value* typed = boost::any_cast<Value>(value))
            return *typed;
    }
    return std::nullopt;
}

// The last receipt of a set: its window and the revision it installed.
struct Receipt {
    // Tells a real receipt from the zeros of a default one; planning trusts the window and the
    // revision only when it is set.
    bool present = false;
    std::int64_t started = 0;
    std::int64_t finished = 0;
    std::int32_t revision = 0;
};

// Each way of failing returns a receipt that is not present, which makes planning treat existing
// files as not installed by the product.
Receipt readReceipt(const std::optional<fs::path>& path, const std::string& title)
{
    Receipt receipt;
    if (!path)
        return receipt;
    const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(*path, {1 << 20, true});
    if (!content.ok()) {
        // A missing receipt is the normal case for a first installation and is not logged.
        if (content.failure != AM_OutsideFile::Failure::Missing)
            logLine("ERROR: receipt of soundset '" + title + "' not read - " + content.error);
        return receipt;
    }
    try {
        const json value = json::parse(content.bytes);
        if (!value.is_object() || !value.contains("LastInstallDateStarted"))
            return receipt;
        receipt.started = value.at("LastInstallDateStarted").get<std::int64_t>();
        // Without an end the window shrinks to the second of its start.
        receipt.finished = value.contains("LastInstallDateFinished")
                               ? value.at("LastInstallDateFinished").get<std::int64_t>()
                               : receipt.started;
        if (const auto revision = value.find(keys::kRevision); revision != value.end() && revision->is_number_integer())
            receipt.revision = static_cast<std::int32_t>(revision->get<std::int64_t>());
        // Set last, after the reads that can throw.
        receipt.present = true;
    } catch (const std::exception& error) {
        // A damaged receipt only costs the shortcut: every existing file is compared.
        logLine("ERROR: receipt " + path->string() + " of soundset '" + title + "' is damaged - " + error.what());
        // The start may have been stored before a later value threw, so the half-filled receipt is
        // replaced as a whole.
        receipt = Receipt();
    }
    return receipt;
}

// The two times form the window that planFile compares file times with on the next installation of
// the same title.
std::string receiptText(const InstallThreadContext& context, const Reader& reader, const std::string& title,
                        std::int64_t started, std::int64_t finished)
{
    json receipt = json::object();
    receipt["LastInstallDateFinished"] = finished;
    receipt["LastInstallDateStarted"] = started;
    receipt["main_product"] = context.mainProduct;
    receipt["manufacturer"] = context.manufacturer;
    receipt["min_product_version"] = userValue<std::uint32_t>(reader, keys::kMinProductVersion).value_or(0);
    // A manifest without a revision is recorded as 0, the same default planArchive compares with,
    // so such a set still matches its own receipt.
    receipt["revision"] = userValue<std::int32_t>(reader, keys::kRevision).value_or(0);
    receipt["sub_product"] = context.subProduct;
    receipt["title"] = title;
    return receipt.dump(4);
}

// A destination root, opened once per phase (planning never creates it).
class Destinations {
public:
    // [worker] The folder of `root`, or null when it does not exist (and `create` is false).
    AM_ConfinedFolder* folder(const fs::path& root, bool create, int& error)
    {
        error = 0;
        // Creates an empty slot on the first request for a root. Slots are keyed by the text of
        // the path, so two spellings of one folder get two slots.
        std::unique_ptr<AM_ConfinedFolder>& slot = folders_[root.string()];
        if (!slot)
            slot = std::make_unique<AM_ConfinedFolder>();
        // A root that was missing during planning left its slot unopened; the later call with
        // create set tries again here and makes the folder. An open folder is reused.
        if (!slot->isOpen()) {
            slot->setEnsureOwnerAccess(true);
            error = create ? slot->create(root) : slot->open(root);
            if (error != 0)
                return nullptr;
        }
        return slot.get();
    }
    // [worker] Flushes the file systems of every root written to.
    void syncAll()
    {
        // Skips slots whose folder never opened; roots that planning opened without a later write
        // are flushed too.
        for (auto& [root, folder] : folders_) {
            if (folder && folder->isOpen())
                folder->sync();
        }
    }

private:
    // Owns the folders; a pointer handed out by folder() stays valid as long as this object, also
    // when more roots are added.
    std::map<std::string, std::unique_ptr<AM_ConfinedFolder>> folders_;
};

// Declared ahead of its definition because failEntry calls it.
void countError(InstallThreadContext& context, const std::string& text);

// An entry name as a log line shows it: control characters as \xNN.
std::string printableEntryName(const std::string& name)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : name) {
        // The cast matters: with a signed char, the bytes of UTF-8 letters would be negative and
        // count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            // High half first, then the low half: a line feed, 0x0a, is shown as "\x0a" and cannot
            // break the log line in two.
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

// Tests the same bytes that printableEntryName escapes; a change to one range belongs in both.
bool hasControlCharacter(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

// Why the destination of an entry cannot be made on this system, or empty.
std::string pathLimitProblem(const fs::path& destination, const std::vector<std::string>& relative)
{
    for (const std::string& element : relative) {
        // The limit counts bytes, not characters, so a name in a non-Latin script reaches it with
        // fewer letters. A name of exactly NAME_MAX bytes passes.
        if (element.size() > NAME_MAX)
            return "its name '" + element.substr(0, 40) + "...' has " + std::to_string(element.size()) +
                   " bytes, more than the system's " + std::to_string(NAME_MAX);
    }
    const std::size_t length = destination.string().size();
    // PATH_MAX includes the terminating zero, so the longest path that passes has PATH_MAX - 1
    // bytes, the number given in the message.
    if (length >= PATH_MAX)
        return "its destination path has " + std::to_string(length) + " bytes, more than the system's " +
               std::to_string(PATH_MAX - 1);
    return {};
}

// Counts a failed entry and logs it with its reason.
void failEntry(InstallThreadContext& context, const std::string& title, const fs::path& entry,
               const std::string& reason)
{
    logLine("ERROR: entry '" + printableEntryName(entry.string()) + "' of soundset '" + title +
            "' not installed: " + reason);
    countError(context, reason);
}

// What planning hands to the copying phase for one set. The reader is not owned and must outlive
// the plan; an empty receipt path means the set is installed without a receipt.
struct PlannedArchive {
    const Reader* reader = nullptr;
    std::string title;
    std::optional<fs::path> receipt;
    ArchivePlan plan;
};

// Builds one mapping for each pair of layout row and sub-product that has a destination folder.
// Rows form the outer loop, and planArchive takes the first mapping that matches, so the order of
// the layout table decides between candidates.
FolderMap folderMapFor(const std::vector<std::string>& subProducts, const InstallThreadContext& context)
{
    FolderMap map;
    for (const ArchiveLayoutRow& row : archiveLayoutTable()) {
        for (const std::string& subProduct : subProducts) {
            // A family set goes to the family's own folders: with main product "FenkoXT", the
            // sub-product "Fenko2" resolves under "Fenko2", while another sub-product stays under
            // "FenkoXT".
            const std::string product =
                context.mainProduct == "FenkoXT" && subProduct == "Fenko2" ? "Fenko2" : context.mainProduct;
            std::optional<fs::path> destination;
            if (getSpecialFolderPath(destination, row.specialFolder, row.variant, context.manufacturer, product,
                                     subProduct, kFolderNoCheck) &&
                destination)
                map.push_back(FolderMapping{row.folderName, row.variant, row.specialFolder, row.kind, *destination,
                                            subProduct});
        }
    }
    return map;
}

// The sub-products of a manifest that can name one folder; one logged line per refusal.
std::vector<std::string> checkedSubProducts(const Reader& reader, const std::string& title)
{
    // If no name is left, folderMapFor yields no mapping and the set ends up without planned
    // items.
    std::vector<std::string> checked;
    for (const std::string& name :
         userValue<std::vector<std::string>>(reader, keys::kSubProduct).value_or(std::vector<std::string>{})) {
        if (isSafeSubProduct(name))
            checked.push_back(name);
        else
            logLine("ERROR: soundset '" + title + "' names the sub-product '" + name +
                    "', which is no folder name; its content is not installed.");
    }
    return checked;
}

std::uint32_t crcOfInstalled(AM_ConfinedFolder& folder, const fs::path& relative)
{
    installedReads.fetch_add(1);
    std::unique_ptr<AM_FileView::Buffer::Impl> view;
    if (folder.mapFile(relative, view) != 0 || !view)
        return 0; // a file that cannot be read counts as empty
    // Starting from 0 gives the usual CRC-32, comparable with the one the entry carries; the
    // z_size_t form takes the whole length in one call.
    return static_cast<std::uint32_t>(crc32_z(0, view->data(), static_cast<z_size_t>(view->size())));
}

// Sorts one file into new, identical, update or conflict, by flags in item and counts in plan. New
// files, updates and conflicts add to toInstall; conflicts are counted a second time on their own
// and lead to the question.
void planFile(const Entry& entry, InstallItem& item, AM_ConfinedFolder* folder, const Receipt& receipt,
              bool sameRevision, ArchivePlan& plan)
{
    const AM_ConfinedFolder::Status status =
        folder ? folder->status(item.relativePath) : AM_ConfinedFolder::Status();
    using Kind = AM_ConfinedFolder::Status::Kind;
    if (status.kind == Kind::Missing || status.kind == Kind::Blocked) {
        // Blocked (a link or file on the way): planned as new; the copy then
        // fails and is counted, nothing is written through the link.
        ++plan.toInstall;
        return;
    }
    item.exists = true;
    // Something other than a file at this path gets neither flag and so ends as a conflict.
    if (status.kind == Kind::File) {
        // A file counts as the product's own when its time lies in the receipt's window, both ends
        // included. With a window of 1000 to 1010, a file of time 1010 is ours; one edited at 1011
        // is not.
        const bool ours =
            receipt.present && receipt.started <= status.modifiedSeconds && status.modifiedSeconds <= receipt.finished;
        const bool sameSize = status.size == entry.size;
        // The shortcut: our own file, same revision and same size, is taken as identical without
        // being read.
        if (ours && sameRevision && sameSize)
            item.identical = true;
        else if (sameSize && entry.crc)
            item.identical = crcOfInstalled(*folder, item.relativePath) == *entry.crc;
        // An untouched file of an earlier installation may be replaced without asking, since no
        // edit of the user is lost.
        item.update = !item.identical && ours;
    }
    if (item.identical)
        return;
    ++plan.toInstall;
    if (!item.update)
        ++plan.conflicts;
}

// NKS content: the manifest's key, or an existing NKS destination (none on this platform).
bool wantsNksContent(const Reader& reader, const FolderMap& map)
{
    bool installNks = reader.findUserData(keys::kInstallNksContent) != nullptr;
    for (const FolderMapping& mapping : map) {
        // Receives the failure of status, so a folder that cannot be examined does not throw.
        boost::system::error_code error;
        if (mapping.subFolder == "NKS Presets" && fs::exists(fs::status(mapping.destination, error)))
            installNks = true;
    }
    return installNks;
}

// The entry's path below its destination: past the top folder for the
// shared kinds (0, 1), past the first element naming a sub-product for the
// others (none: empty), and previews (kind 3) in their hidden folder.
std::vector<std::string> relativeElements(const std::vector<std::string>& elements, const FolderMapping& mapping,
                                          const std::vector<std::string>& subProducts)
{
    std::vector<std::string> relative;
    if (mapping.kind == 0 || mapping.kind == 1) {
        // "Top/a/b" becomes "a/b". The list must not be empty, which planArchive has checked
        // before the call.
        relative.assign(elements.begin() + 1, elements.end());
    } else {
        // The list's size stands for "not found", and the outer loop runs only while it holds, so
        // the first matching element wins. For sub-product "Fenko2", "Top/Fenko2/Bass/x" becomes
        // "Bass/x".
        std::size_t match = elements.size();
        for (std::size_t index = 0; index < elements.size() && match == elements.size(); ++index) {
            for (const std::string& subProduct : subProducts) {
                if (::strcasecmp(elements[index].c_str(), subProduct.c_str()) == 0) {
                    match = index;
                    break;
                }
            }
        }
        if (match == elements.size())
            return {};
        relative.assign(elements.begin() + static_cast<std::ptrdiff_t>(match) + 1, elements.end());
    }
    // "Bass/x.ogg" becomes "Bass/.previews/x.ogg", and the folder entry "Bass" becomes
    // "Bass/.previews". A path that is already empty stays so, and the caller skips the entry.
    if (mapping.kind == 3 && !relative.empty()) {
        if (extensionOf(relative.back()) == ".ogg")
            relative.insert(relative.end() - 1, ".previews");
        else
            relative.push_back(".previews");
    }
    return relative;
}

// Turns the listing of one set into install items without changing the destination folders.
// Entries are dropped in three ways: silently when they are not meant for this product, with a log
// line when they would hit managed files, and as counted errors when their name or path cannot be
// used.
PlannedArchive planArchive(const Reader& reader, InstallThreadContext& context, Destinations& destinations)
{
    PlannedArchive planned;
    planned.reader = &reader;
    planned.title = archiveTitle(reader);
    const std::vector<std::string> subProducts = checkedSubProducts(reader, planned.title);
    const FolderMap map = folderMapFor(subProducts, context);

    const bool installNks = wantsNksContent(reader, map);

    planned.receipt = receiptPath(context.manufacturer, context.mainProduct, planned.title, false);
    if (!planned.receipt)
        logLine("ERROR: the title '" + planned.title + "' of soundset " + reader.archivePath().string() +
                " cannot name a receipt file; it is installed without one.");
    const Receipt receipt = readReceipt(planned.receipt, planned.title);
    // A receipt of another revision still tells which files are ours, but no longer allows the
    // shortcut without a CRC.
    const bool sameRevision =
        receipt.present && receipt.revision == userValue<std::int32_t>(reader, keys::kRevision).value_or(0);

    for (const Entry& entry : reader.entries()) {
        const std::string nameText = entry.name.string();
        if (isSkippedEntry(entry.name))
            continue;
        const std::string extension = extensionOf(nameText);
        if (extension == ".plist" || extension == ".xml")
            continue;
        const std::vector<std::string> elements = elementsOf(entry.name);
        if (elements.empty())
            continue;
        const std::string& top = elements[0];
        const std::string second = elements.size() > 1 ? elements[1] : std::string();
        if (!installNks && (top == "NKS Presets" || top == "NKS Previews"))
            continue;
        // Kinds 0 and 1 match by the top folder alone; the others also need the second element to
        // equal the mapping's sub-product exactly, letter case included.
        const auto mapping = std::find_if(map.begin(), map.end(), [&](const FolderMapping& candidate) {
            return candidate.subFolder == top &&
                   (candidate.kind == 0 || candidate.kind == 1 || candidate.forSubProduct == second);
        });
        if (mapping == map.end())
            continue;

        const std::vector<std::string> relative = relativeElements(elements, *mapping, subProducts);
        // Nothing remains for the entry of the top or sub-product folder itself, which needs no
        // item.
        if (relative.empty())
            continue;
        if (top == "Documentation" && isManagedProductPath(relative)) {
            logLine("ERROR: entry '" + nameText + "' of soundset '" + planned.title +
                    "' would replace a file the product manages; not installed.");
            continue;
        }
        // Refused before anything of the set is written.
        if (hasControlCharacter(nameText)) {
            failEntry(context, planned.title, entry.name, "its name holds a control character");
            continue;
        }
        // The full path is tested with its destination in front, since a short entry can still
        // become too long below a deep root.
        if (const std::string problem = pathLimitProblem(mapping->destination / joinElements(relative, 0), relative);
            !problem.empty()) {
            failEntry(context, planned.title, entry.name, problem);
            continue;
        }
        if (top == "Modules" && !second.empty())
            context.installedModules.insert(second);

        InstallItem item;
        item.entry = entry.name;
        item.destinationRoot = mapping->destination;
        item.relativePath = joinElements(relative, 0);
        int error = 0;
        AM_ConfinedFolder* folder = destinations.folder(mapping->destination, false, error);
        if (entry.isDirectory) {
            const bool missing =
                !folder || folder->status(item.relativePath).kind == AM_ConfinedFolder::Status::Kind::Missing;
            // An existing folder needs no work. A missing one becomes an item but adds nothing to
            // toInstall, which counts files.
            if (missing) {
                item.isFolder = true;
                planned.plan.items.push_back(std::move(item));
            }
            continue;
        }
        planFile(entry, item, folder, receipt, sameRevision, planned.plan);
        planned.plan.items.push_back(std::move(item));
    }
    return planned;
}

// Keeps the first text and merely counts the later ones; finalStatus shows both the number and
// that text.
void countError(InstallThreadContext& context, const std::string& text)
{
    ++context.errorCount;
    if (context.firstError.empty())
        context.firstError = text;
}

// Judged by the entry's top folder inside the set, not by where it is installed.
bool isPresetEntry(const fs::path& entry)
{
    return firstPathElement(entry) == "Presets";
}

// Creates a new backup folder `name` in `backups`, or a free variant of it
// (makeUniqueName's order): mkdir itself decides what is free, so two
// installations never share one.
std::optional<fs::path> createBackupFolder(const fs::path& backups, const std::string& name)
{
    AM_ConfinedFolder folder;
    if (folder.open(backups) != 0)
        return std::nullopt;
    // Creating the folder is also the test whether the name is free: 0 means it is now ours,
    // EEXIST that it was taken.
    const auto claim = [&folder](const std::string& candidate) { return folder.createFolder(candidate); };
    const int error = claim(name);
    if (error == 0)
        return backups / name;
    // Another name helps only when this one is taken; with any other error the search is given up.
    if (error != EEXIST)
        return std::nullopt;
    fs::path made = makeUniqueName(backups, name, claim);
    if (made.empty())
        return std::nullopt;
    return made;
}

// Carries out one planned item. Failures are counted and end this item alone, except for an
// invalid overwrite mode, which throws and ends the whole job.
void applyItem(const InstallItem& item, Reader& reader, AM_ConfinedFolder& destination,
               AM_ConfinedFolder* backup, InstallThreadContext& context, const std::string& title)
{
    // Hides the function of the same name, so the failures below are also logged with the set's
    // title and the entry.
    const auto countError = [&](InstallThreadContext& on, const std::string& text) {
        failEntry(on, title, item.entry, text);
    };
    const fs::path full = item.destinationRoot / item.relativePath;
    // The new receipt replaces the old window. Without a new time, an unchanged file would fall
    // outside it and could no longer be recognised as ours next time.
    if (item.identical) {
        // Keep it known as ours: its time moves into this installation's window.
        destination.touch(item.relativePath);
        return;
    }
    if (item.isFolder) {
        if (const int error = destination.createFolders(item.relativePath); error != 0)
            countError(context, std::strerror(error));
        return;
    }
    // A preset the library would refuse is not written (nor read whole): it
    // would stay in the user's presets without ever being listed.
    if (const Entry* listed = reader.findEntry(item.entry);
        listed && isPresetEntry(item.entry) && listed->size > kMaxPresetEntryBytes) {
        countError(context, "'" + item.entry.string() + "' is " + std::to_string(listed->size) +
                                " bytes, more than a preset may have (" + std::to_string(kMaxPresetEntryBytes) +
                                "): not installed");
        return;
    }
    bool replace = false;
    // Our own unedited file is replaced in place, without a backup and whatever the overwrite mode
    // says.
    if (item.exists && item.update) {
        replace = true;
        if (isPresetEntry(item.entry))
            context.replacedPresets.push_back(full);
    } else if (item.exists) {
        // Reached for conflicts only: something exists here that is neither identical nor known as
        // ours.
        switch (static_cast<OverwriteMode>(context.overwriteMode)) {
        case OverwriteMode::Skip:
            return;
        case OverwriteMode::Delete:
            // The old file has to go first, because the extraction below is asked to replace only
            // for updates.
            if (const int error = destination.removeFile(item.relativePath); error != 0) {
                countError(context, "Could not remove '" + full.string() + "': " + std::strerror(error));
                return;
            }
            break;
        case OverwriteMode::Replace: {
            // Without a backup folder the user's file is left untouched and the entry counts as
            // failed.
            if (!backup) {
                countError(context, "Could not back up '" + full.string() + "': no backup folder.");
                return;
            }
            // The file is stored under its full entry name, so equal file names from different
            // folders of the set do not collide in the backup.
            if (const int error = destination.moveFile(item.relativePath, *backup, item.entry); error != 0) {
                countError(context, "Could not back up '" + full.string() + "' to '" +
                                        (backup->root() / item.entry).string() + "': " + std::strerror(error));
                return;
            }
            context.backupsMade = true;
            break;
        }
        default:
            // Ask and Stop do not get this far: installLoaded turns Ask into the user's answer and
            // leaves on Stop before the first item.
            throw std::runtime_error("ERROR: overwrite mode invalid.");
        }
        if (isPresetEntry(item.entry))
            context.replacedPresets.push_back(full);
    } else if (isPresetEntry(item.entry)) {
        // New presets are listed apart from replaced ones, so that whoever reads the context
        // afterwards can treat them differently.
        context.newPresets.push_back(full);
    }
    // By now a conflicting file has been deleted or moved away, so replace is true for updates
    // alone.
    if (!reader.extractEntryInto(item.entry, destination, item.relativePath, replace))
        countError(context, reader.lastError());
}

} // namespace

// Joins the local time and the title made safe as a file name. An empty result means that the
// title or the time gives no usable name.
std::string backupFolderName(std::int64_t secondsSinceEpoch, const std::string& title)
{
    std::string safe = makeSafeFileName(title.data(), title.size());
    if (!isSafePathComponent(safe))
        return {};
    const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return {};
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the numbers are not padded,
    // so month value 2 is written "M3".
    std::string name = "Y" + std::to_string(local.tm_year + 1900) + "M" + std::to_string(local.tm_mon + 1) + "D" +
                       std::to_string(local.tm_mday) + "h" + std::to_string(local.tm_hour) + "m" +
                       std::to_string(local.tm_min) + "s" + std::to_string(local.tm_sec) + "-install-";
    // Room for a file name (255 bytes) with a counter behind it, cut at a
    // UTF-8 code point.
    const std::size_t room = 240 - name.size();
    // With a prefix of 29 bytes, 211 are left for the title. The whole name then has at most 240
    // bytes, 15 short of the limit.
    return name + std::string(cutAtCodePoint(safe, room));
}

namespace {

// Asks the user what to do with the files that exist already.
void askOverwriteMode(InstallThreadContext& context)
{
    const Question question{"Items already exist in the location. Do you want to replace them?",
                            "Replaced files will loose all user defined edits and tags.",
                            {"Replace", "Skip", "Stop"},
                            2};
    // A closed dialog, or an editor gone meanwhile, stops.
    const std::string answer = askOnMainThread(context, question).value_or(std::string());
    // The texts compared here must stay equal to the button texts above, because an unknown
    // answer, like an empty one, means Stop. Delete is not offered; it can only be set by the
    // caller.
    context.overwriteMode = modeValue(answer == "Replace" ? OverwriteMode::Replace
                                      : answer == "Skip"  ? OverwriteMode::Skip
                                                          : OverwriteMode::Stop);
}

// A new backup folder for the set's installation started at started, opened
// in backup; false (logged where the title is at fault) when there is none.
bool openBackupFolder(const InstallThreadContext& context, const std::string& title, std::int64_t started,
                      AM_ConfinedFolder& backup)
{
    // The name carries the start time of this set's installation, so backups of repeated
    // installations stay apart.
    const std::string name = backupFolderName(started, title);
    std::optional<fs::path> backups;
    std::optional<fs::path> backupPath;
    if (name.empty())
        logLine("ERROR: the title '" + title + "' cannot name a backup folder.");
    else if (getSpecialFolderPath(backups, kFolderBackups, 1, context.manufacturer, context.mainProduct,
                                  context.subProduct, kFolderCreate) &&
             backups)
        backupPath = createBackupFolder(*backups, name);
    // On false, applyItem gets no backup folder and refuses each conflicting file instead of
    // overwriting it.
    return backupPath && backup.open(*backupPath) == 0;
}

void writeReceipt(const InstallThreadContext& context, const Reader& reader, const std::string& title,
                  std::int64_t started, std::int64_t finished)
{
    const std::optional<fs::path> path = receiptPath(context.manufacturer, context.mainProduct, title, true);
    if (!path)
        return;
    // A failure is logged but not counted as an error, since the entries themselves are already in
    // place.
    if (const int error =
            AM_ConfinedFolder::replaceFile(*path, receiptText(context, reader, title, started, finished));
        error != 0)
        logLine("ERROR: receipt " + path->string() + " not written - " + std::strerror(error));
}

std::string finalStatus(const InstallThreadContext& context, std::size_t itemCount, std::int64_t toInstall)
{
    // Tested first, so a partly failed job is reported as incomplete even when other files were
    // installed.
    if (context.errorCount > 0)
        // Never "installed" when an entry failed; each one's reason is logged.
        return "soundset installation incomplete: " + std::to_string(context.errorCount) +
               (context.errorCount == 1 ? " entry" : " entries") + " failed, the first: " + context.firstError;
    // No entry of any set led to an item, for instance because none belongs to a known folder.
    if (itemCount == 0)
        return "could not install soundset";
    // Items without anything to install mean that the files were already there and identical.
    if (toInstall != 0)
        return "soundsets installed";
    return "soundset already installed";
}

} // namespace

// Works in two passes over the sets: plan all, then copy set by set. False means the job was
// stopped at the question, before a file was written and without calling onInstalled.
bool installLoaded(const std::vector<std::unique_ptr<Reader>>& readers, Verbose verbose, Progress& progress,
                   InstallThreadContext& context, const InstalledFunction& onInstalled, FinishGuard& guard)
{
    progress.setText("preparing installation");

    Destinations destinations;
    std::vector<PlannedArchive> plans;
    std::int64_t conflicts = 0;
    std::int64_t toInstall = 0;
    std::size_t itemCount = 0;
    // plans gets one element for each reader in the same order; the second pass relies on that to
    // pair them by index.
    for (const std::unique_ptr<Reader>& reader : readers) {
        if (verbose == Verbose::On) {
            for (const std::string& line : reader->diagnostics())
                logLine(line);
        }
        plans.push_back(planArchive(*reader, context, destinations));
        context.titles.push_back(plans.back().title);
        conflicts += plans.back().plan.conflicts;
        toInstall += plans.back().plan.toInstall;
        itemCount += plans.back().plan.items.size();
    }

    if (conflicts != 0) {
        context.conflictsFound = true;
        // A mode chosen beforehand spares the question.
        if (context.overwriteMode == modeValue(OverwriteMode::Ask))
            askOverwriteMode(context);
        // Stop takes effect only when there are conflicts; a job without any runs through.
        if (context.overwriteMode == modeValue(OverwriteMode::Stop)) {
            guard.setFinalStatus("soundset installation aborted");
            return false;
        }
    }

    progress.setItemCount(static_cast<std::int32_t>(plans.size()));
    for (std::size_t number = 0; number < plans.size(); ++number) {
        PlannedArchive& planned = plans[number];
        Reader& reader = *readers[number];
        // Taken before the first file is written, so the times of all files of this set lie at or
        // after it.
        const std::int64_t started = windowStartSeconds();
        progress.setCurrentItem(static_cast<std::int32_t>(number + 1));
        progress.setText("installing '" + planned.title + "'");

        // Backups only for an archive that has conflicting files to move.
        AM_ConfinedFolder backup;
        // A failure to open the backup does not stop the set: new files and updates need none and
        // are still installed.
        const bool backupOpen = context.overwriteMode == modeValue(OverwriteMode::Replace) &&
                                planned.plan.conflicts > 0 && openBackupFolder(context, planned.title, started, backup);

        const std::size_t count = planned.plan.items.size();
        for (std::size_t index = 0; index < count; ++index) {
            const InstallItem& item = planned.plan.items[index];
            int error = 0;
            // A missing root is created for items that have something to write. For an identical
            // file the root must exist already, and if it cannot be opened now, merely the new
            // time is skipped.
            AM_ConfinedFolder* destination = destinations.folder(item.destinationRoot, !item.identical, error);
            if (destination)
                applyItem(item, reader, *destination, backupOpen ? &backup : nullptr, context, planned.title);
            else if (!item.identical)
                failEntry(context, planned.title, item.entry, "Destination parent directory '" + item.destinationRoot.string() +
                                        "' could not be created. Could not copy '" + item.entry.string() +
                                        "', error: '" + std::strerror(error) + "'");
            // The first of four items gives 25, the last 100; a set without items does not enter
            // the loop, so there is no division by zero.
            progress.setProgress(static_cast<float>(index + 1) / static_cast<float>(count) * 100.0f);
        }
        // Flushed before the receipt is written, so that the receipt does not reach the disk ahead
        // of the files it vouches for.
        destinations.syncAll();

        // Read after the last write of the set, which closes the window behind its files.
        const std::int64_t finished = windowEndSeconds();
        // Also written when entries failed: a file that is still missing is planned as new next
        // time, whatever the receipt says.
        if (planned.receipt)
            writeReceipt(context, reader, planned.title, started, finished);
        progress.setText("'" + planned.title + "' installed");
    }

    progress.setItemCount(0);
    progress.setCurrentItem(0);
    // Runs before the final status is set, while the context already holds the titles, the presets
    // and the errors.
    if (onInstalled)
        onInstalled(&context, &progress);
    guard.setFinalStatus(finalStatus(context, itemCount, toInstall));
    return true;
}

void runInstall(const std::vector<fs::path>& paths, Verbose verbose, const std::shared_ptr<Progress>& progress,
                const std::shared_ptr<InstallThreadContext>& context, const InstalledFunction& onInstalled)
{
    nameCurrentThread("com.tarvo.install-soundarchive");
    // Armed first: every way out of this function ends the job.
    FinishGuard guard(progress, context, "soundset installation aborted");
    try {
        // All sets are opened before the first is planned, so an unreadable one is found while
        // nothing has been changed.
        std::vector<std::unique_ptr<Reader>> readers;
        for (const fs::path& path : paths) {
            std::unique_ptr<Reader> reader = createReader(path);
            if (!reader || !reader->load(path, Reader::RootPathType::Archive, [](const fs::path&) { return false; })) {
                // One archive that cannot be read installs none of them.
                const std::string why = "could not open soundset '" + path.filename().string() +
                                        "': " + openFailureReason(path, reader.get());
                countError(*context, why);
                guard.setFinalStatus(why);
                if (reader && verbose == Verbose::On) {
                    for (const std::string& line : reader->diagnostics())
                        logLine(line);
                }
                return;
            }
            // Entries left out of the listing are not installed: the user hears of it.
            if (const std::size_t refused = reader->refusedEntryCount(); refused > 0) {
                const std::string text = std::to_string(refused) + (refused == 1 ? " entry" : " entries") + " of '" +
                                         path.filename().string() +
                                         "' with unsafe names (outside the set's folders) not installed";
                // Counted without stopping the job; the readable entries are installed and the
                // final status then says "incomplete".
                countError(*context, text);
            }
            readers.push_back(std::move(reader));
        }
        // The result can be ignored, because both outcomes have already set the guard's final
        // status.
        installLoaded(readers, verbose, *progress, *context, onInstalled, guard);
    } catch (const std::exception& error) {
        // An exception that left the thread's function would end the whole program, so both
        // handlers turn it into an error and a status.
        countError(*context, error.what());
        guard.setFinalStatus(std::string("soundset installation failed: ") + error.what());
    } catch (...) {
        countError(*context, "unknown error");
        guard.setFinalStatus("soundset installation failed: unknown error");
    }
}

// Returns at once. The closure shares ownership of progress and context, which therefore last at
// least as long as the job.
void install(std::vector<fs::path> paths, Verbose verbose, std::shared_ptr<Progress> progress,
             std::shared_ptr<InstallThreadContext> context, InstalledFunction onInstalled)
{
    // Held until the handle is stored: the worker may be done before that.
    const std::shared_ptr<InstallThreadContext> keep = context;
    // The parameter context is moved into the closure and is empty afterwards, so the thread
    // handle is stored through keep.
    keep->thread = std::thread(
        [paths = std::move(paths), verbose, progress = std::move(progress), context = std::move(context),
         onInstalled = std::move(onInstalled)]() { runInstall(paths, verbose, progress, context, onInstalled); });
}

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

// Affects windows that start or end after the call; null brings the system clocks back.
void setInstallClock(Clock clock)
{
    AM_FileArchive::installClock.store(clock);
}

// The count runs for the whole process and is not reset, so the reads of one installation are the
// difference between two calls.
std::int64_t installedFileReads()
{
    return AM_FileArchive::installedReads.load();
}

} // namespace AM_FileArchiveTesting
