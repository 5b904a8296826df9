// Folder clipboard items and promised copies: the items a dragged folder
// hands out, the folder copy or ZIP archive written when the receiver asks,
// the conflict question, and the small operations on items of the drop code.
//
// Replacing an existing object is done copy first: the copy is written
// beside the target under a hidden name, the old object moves aside, the
// copy takes its name, and only then is the old object removed. A failure at
// any step before the swap leaves the old object as it was. "Replace" is not
// offered at all when removing the target could remove presets the copy
// reads (compared as canonical paths, for the whole subtree copied).

#include "presets/PresetFolder.h"

#include "ObjectLibrary/AM_Logger.h"
#include "archive/AM_FileArchiveWriter.h"
#include "presets/AM_PresetDialogs.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetTransfer.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFileFolder.h"
#include "presets/PresetFolderClipboard.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <locale>
#include <set>

namespace fs = boost::filesystem;

namespace {

// The three labels are both the button texts and the values the dialog's answer is compared with,
// so both uses must take them from these functions.
const std::string& answerReplace()
{
    static const std::string text = "Replace";
    return text;
}

const std::string& answerKeepBoth()
{
    static const std::string text = "Keep Both";
    return text;
}

const std::string& answerStop()
{
    static const std::string text = "Stop";
    return text;
}

const char* kindWord(std::int32_t kind)
{
    return kind == 1 ? "Folder" : kind == 2 ? "ZipArchive" : "File";
}

// Looks at the entry itself without following links, so a dangling symbolic link counts as taken.
// A status that cannot be determined is not file_not_found either, so such a name is treated as
// occupied too.
bool existsAsAnything(const fs::path& path)
{
    boost::system::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_not_found;
}

// The canonical form of a path for containment tests; the normalised
// absolute path when the file system cannot be asked.
fs::path canonicalForm(const fs::path& path)
{
    boost::system::error_code error;
    // weakly_canonical resolves links in the part of the path that exists and only normalises the
    // rest, so a missing target or preset still gets a comparable form.
    fs::path result = fs::weakly_canonical(fs::absolute(path), error);
    if (error)
        return fs::absolute(path).lexically_normal();
    return result;
}

// Whether `inner` is `outer` or lies below it, element by element.
bool isSameOrBelow(const fs::path& inner, const fs::path& outer)
{
    // Comparing whole elements keeps siblings apart: against "/lib/Bank", the path "/lib/Bank/a"
    // matches but "/lib/Banks/a" does not, although its text begins alike. A parent such as "/lib"
    // runs out of elements first and does not match.
    auto innerElement = inner.begin();
    for (auto outerElement = outer.begin(); outerElement != outer.end(); ++outerElement, ++innerElement) {
        if (outerElement->string() == "." && std::next(outerElement) == outer.end())
            return true; // a trailing "/" of `outer`
        if (innerElement == inner.end() || *innerElement != *outerElement)
            return false;
    }
    return true;
}

// A free name in `directory` (see makeUniqueName); throws when there is none.
fs::path freePath(const fs::path& directory, const std::string& baseName, std::int64_t limit,
                  const std::string& extension)
{
    const std::string found = makeUniqueName(directory, baseName, limit, extension);
    if (found.empty())
        throw fs::filesystem_error("no free name for " + baseName + extension, directory,
                                   boost::system::errc::make_error_code(boost::system::errc::file_exists));
    return found;
}

// The name-length limit of the folder's preset list model (the low 32 bits of
// its maximum preset-name length), -1 for a folder outside a list's tree.
std::int32_t presetNameLimitOf(PresetFolder& folder)
{
    const ModulePresetList* list = folder.getModulePresetList();
    if (!list)
        return -1;
    // The cut to 32 bits makes a stored 0xffffffff come out as -1, the same value as for a folder
    // without a list, while 255 stays 255.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(list->nameLengthLimit & 0xffffffff));
}

} // namespace

std::optional<std::string> makeClipboardName(const std::string& name)
{
    std::string safe = makeSafeFileName(name.data(), name.size());
    // Only a dot in the first position is replaced: ".init" becomes "_init". This runs before
    // trimming, so a dot after leading spaces is kept, and the check at the end has to catch what
    // is left of " ..".
    if (!safe.empty() && safe.front() == '.')
        safe.front() = '_';
    const std::locale locale;
    const auto isSpace = [&locale](char c) { return std::isspace(c, locale); };
    std::size_t first = 0;
    while (first < safe.size() && isSpace(safe[first]))
        ++first;
    std::size_t last = safe.size();
    // For a name made only of spaces the two indexes meet, substr gives an empty string and the
    // name becomes "folder".
    while (last > first && isSpace(safe[last - 1]))
        --last;
    safe = safe.substr(first, last - first);
    if (safe.empty())
        return std::string("folder");
    if (!isSafePathComponent(safe))
        return std::nullopt;
    return safe;
}

// --- PresetFolder clipboard operations ------------------------------------------------

void PresetFolder::createClipboardItem(std::vector<AM_Clipboard::Item>& items, AM_Clipboard::Promiser* promiser,
                                       std::int32_t mode)
{
    AM_Clipboard::Item item;
    item.type = 1;
    item.promised = true;
    item.payload = promiser;
    // Mode 2 asks for one ZIP archive, any other mode for a folder copy. getPromisedPaths later
    // picks its branch from this kind, so the kind and the ".zip" ending of the drop name must
    // agree.
    item.kind = mode == 2 ? 2 : 1;
    const std::optional<std::string> safeName = makeClipboardName(getClipboardName());
    if (!safeName) {
        logMessage("folder '%s' cannot leave the browser under its name", getClipboardName().c_str());
        return;
    }
    item.setUserData(AM_Clipboard::kDropNameKey, item.kind == 2 ? *safeName + ".zip" : *safeName);
    items.push_back(std::move(item));
}

std::vector<std::string> PresetFolder::getPromisedPaths(AM_Clipboard::Item& item, const std::string& targetDirectory)
{
    try {
        const std::string kind = kindWord(item.kind);
        std::string dropName = getClipboardName();
        // The stored name is the one createClipboardItem prepared. The fallback is the raw
        // clipboard name, which has not been through makeClipboardName, hence the check below
        // before it is joined to the directory. A stored value that is not a string throws here,
        // and the handler at the end returns no paths.
        if (const boost::any* stored = item.findUserData(AM_Clipboard::kDropNameKey))
            dropName = boost::any_cast<std::string>(*stored);
        if (!isSafePathComponent(dropName)) {
            logMessage("refused to write '%s' into %s", dropName.c_str(), targetDirectory.c_str());
            return {};
        }
        const fs::path directory(targetDirectory);
        fs::path target = directory / dropName;
        bool replace = false;
        if (existsAsAnything(target)) {
            const fs::path namePath(dropName);
            if (item.kind == 2) {
                // An archive whose name is taken gets a free name without a question. "Bank.zip"
                // is passed as "Bank" and ".zip", so that the extension stays apart from the part
                // that varies.
                target = freePath(directory, namePath.stem().string(), -1, namePath.extension().string());
            } else {
                std::vector<std::string> answers{answerReplace(), answerKeepBoth(), answerStop()};
                // Replace is the first entry, so erasing begin() withdraws exactly that answer.
                // The test of the answer against `answers` then also rejects a "Replace" that was
                // not offered.
                if (copyMayReadFrom(target))
                    answers.erase(answers.begin());
                const std::string question =
                    "At '" + targetDirectory + "' " + kind + " '" + dropName + "' already exists.";
                std::string answer = showQuestionDialog(question, "What to do?", answers, 2);
                // Only an offered answer counts: none (a box closed, no
                // editor to ask) stops, as Stop does.
                if (answer.empty() || std::find(answers.begin(), answers.end(), answer) == answers.end() ||
                    answer == answerStop())
                    return {};
                if (answer == answerKeepBoth()) {
                    // A folder name is passed whole, since a dot in it starts no extension: "Bass
                    // 1.5" would otherwise be split into "Bass 1" and ".5".
                    target = item.kind == 1 ? freePath(directory, dropName, -1, "")
                                            : freePath(directory, namePath.stem().string(), -1,
                                                       namePath.extension().string());
                } else if (answer == answerReplace()) {
                    replace = true;
                }
            }
        }
        if (item.kind == 2) {
            if (!packArchive(target))
                return {};
        } else if (replace)
            replaceWithCopy(item, target, kind);
        else
            copyContentsTo(item, target.string());
        // One path stands for the whole copy. The folder branches also record the single files in
        // the item's user data; packArchive records nothing there.
        return {target.string()};
    } catch (const std::exception& exception) {
        logMessage("promised copy into %s failed: %s", targetDirectory.c_str(), exception.what());
        return {};
    }
}

void PresetFolder::copyContentsTo(AM_Clipboard::Item& item, const std::string& targetDirectory)
{
    copyFolderContents(item, targetDirectory, *this, presetNameLimitOf(*this));
}

bool PresetFolder::copyMayReadFrom(const fs::path& target)
{
    const fs::path guarded = canonicalForm(target);
    // The walk keeps its own stack and covers every descendant, not just direct children, because
    // copyFolderContents recurses equally deep. One hit is enough to withdraw Replace.
    std::vector<PresetFolder*> pending{this};
    while (!pending.empty()) {
        PresetFolder* folder = pending.back();
        pending.pop_back();
        // The directory is tested as well as the presets, so a file folder inside the target
        // counts even when its list is empty.
        if (const auto* fileFolder = dynamic_cast<PresetFileFolder*>(folder)) {
            if (isSameOrBelow(canonicalForm(fileFolder->getDirectory()), guarded))
                return true;
        }
        for (const PresetListItem& preset : folder->getPresetList()) {
            if (isSameOrBelow(canonicalForm(makePresetItemPath(preset)), guarded))
                return true;
        }
        for (const auto& child : folder->children)
            pending.push_back(child.get());
    }
    return false;
}

void PresetFolder::replaceWithCopy(AM_Clipboard::Item& item, const fs::path& target, const std::string& kind)
{
    const fs::path directory = target.parent_path();
    const std::string fileName = target.filename().string();
    const std::string failure = "Error replacing " + kind + " " + fileName;
    // Placed in the target's own directory so that the later renames need not cross file systems.
    // When no name is free, this throws before anything has changed.
    const fs::path staging = freePath(directory, ".copy." + fileName, -1, "");
    // The keys present before the copy tell the item's own entries, such as the drop name, from
    // the records the copy adds; only the added ones may be dropped or renamed below.
    std::set<std::string> keysBefore;
    for (const auto& entry : item.userData)
        keysBefore.insert(entry.first);
    const auto dropStagedKeys = [&] {
        for (auto entry = item.userData.begin(); entry != item.userData.end();)
            entry = keysBefore.count(entry->first) ? std::next(entry) : item.userData.erase(entry);
    };

    try {
        copyContentsTo(item, staging.string());
    } catch (const std::exception&) {
        // The target has not been touched yet, so undoing means removing the partial copy and its
        // records. The rethrow makes getPromisedPaths return no paths.
        boost::system::error_code ignored;
        fs::remove_all(staging, ignored);
        dropStagedKeys();
        showMessageDialog(failure);
        throw;
    }

    fs::path waiting = directory / (".delete." + fileName);
    if (existsAsAnything(waiting))
        waiting = freePath(directory, ".delete." + fileName, -1, "");
    boost::system::error_code error;
    // A directory cannot be renamed over a non-empty one, so the old object has to leave the name
    // first. If the second rename fails, the first is reversed with its own error code, so `error`
    // still reports the failure to the test below.
    fs::rename(target, waiting, error);
    if (!error) {
        fs::rename(staging, target, error);
        if (error) {
            boost::system::error_code ignored;
            fs::rename(waiting, target, ignored);
        }
    }
    if (error) {
        // The old object stays: the copy joins it, conflicting names get free names.
        boost::system::error_code ignored;
        fs::remove_all(staging, ignored);
        dropStagedKeys();
        showMessageDialog(failure);
        // This copy reads the sources again and records its files under the target's name, which
        // is why the staged records had to go first.
        copyContentsTo(item, target.string());
        return;
    }

    // The files now live under the target's name.
    const std::string stagedPrefix = staging.string() + "/";
    // Collected apart from the map being walked and merged afterwards, so the loop never meets its
    // own insertions.
    AM_UserDataMixIn::UserData renamed;
    for (auto entry = item.userData.begin(); entry != item.userData.end();) {
        // rfind at position 0 is a starts-with test. With staging "/d/.copy.Bank" and target
        // "/d/Bank", the key "/d/.copy.Bank/Sub/a" becomes "/d/Bank/Sub/a" and keeps its source.
        if (!keysBefore.count(entry->first) && entry->first.rfind(stagedPrefix, 0) == 0) {
            renamed[target.string() + "/" + entry->first.substr(stagedPrefix.size())] = entry->second;
            entry = item.userData.erase(entry);
        } else {
            ++entry;
        }
    }
    item.userData.merge(renamed);

    // The new copy is already in place, so a failure here is only shown: what could not be removed
    // stays under its ".delete." name, and the caller still returns the target.
    fs::remove_all(waiting, error);
    if (error)
        showMessageDialog(failure);
}

bool PresetFolder::packArchive(const fs::path& target)
{
    // Written under a temporary name beside the target in one pass (each
    // file opened only while libzip writes it), renamed into place only when
    // complete and without replacing anything; a failure leaves no file.
    std::size_t failures = 0;
    // Counts and logs a problem without ending the pack. A preset left out still lets the archive
    // be written, so this method can show the message box and return true.
    const auto report = [&failures](const std::string& line) {
        ++failures;
        logMessage("folder archive: %s", line.c_str());
    };
    bool written = false;
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
    const std::optional<std::string> topName = makeClipboardName(getName());
    const fs::path temporary = AM_PresetTransfer::temporaryPathBeside(target);
    if (!writer || !topName || !writer->open(temporary)) {
        report("'" + target.string() + "' cannot be written" + (writer ? ": " + writer->lastDiagnostic() : ""));
    } else {
        // Breadth first, each folder paired with its path inside the archive. A folder's directory
        // entry is added before its children are queued, so parents come before their sub-folders.
        std::deque<std::pair<PresetFolder*, fs::path>> queue{{this, fs::path(*topName)}};
        while (!queue.empty()) {
            auto [folder, archiveDirectory] = queue.front();
            queue.pop_front();
            if (!writer->addDirectory(archiveDirectory)) {
                report("folder " + archiveDirectory.string() + " left out: " + writer->lastDiagnostic());
                // This skips the children too, as they are queued only at the end of the loop
                // body: the whole branch is left out.
                continue;
            }
            std::vector<std::string> usedNames;
            // Clashing names wait until the first holders are in, so a preset really called "Pad
            // 2.x" keeps its name. With two sources named "Pad.x" and one named "Pad 2.x", the
            // waiting one tries "Pad 2.x", finds it used and becomes "Pad 3.x".
            std::vector<std::pair<std::string, fs::path>> kept;
            for (const PresetListItem& preset : folder->getPresetList()) {
                const std::string source = makePresetItemPath(preset);
                const fs::path fileName = fs::path(source).filename();
                if (!isSafePathComponent(fileName.string()))
                    continue;
                if (std::find(usedNames.begin(), usedNames.end(), fileName.string()) == usedNames.end()) {
                    if (!addFileToArchive(*writer, source, fileName.string(), archiveDirectory, usedNames))
                        report("'" + source + "' left out: " + writer->lastDiagnostic());
                } else {
                    kept.emplace_back(source, fileName);
                }
            }
            for (const auto& [source, fileName] : kept) {
                for (std::int32_t number = 2;; ++number) {
                    const std::string candidate =
                        fileName.stem().string() + " " + std::to_string(number) + fileName.extension().string();
                    if (std::find(usedNames.begin(), usedNames.end(), candidate) == usedNames.end()) {
                        if (!addFileToArchive(*writer, source, candidate, archiveDirectory, usedNames))
                            report("'" + source + "' left out: " + writer->lastDiagnostic());
                        break;
                    }
                }
            }
            for (const auto& child : folder->children) {
                if (const std::optional<std::string> childName = makeClipboardName(child->getName()))
                    queue.emplace_back(child.get(), archiveDirectory / *childName);
            }
        }
        boost::system::error_code ignored;
        // Entries are read as late as this close, so trouble with a source file can surface here.
        // The temporary file is then removed, whatever was added before.
        if (!writer->close()) {
            report(writer->lastDiagnostic());
            fs::remove(temporary, ignored);
        } else if (const int error = AM_PresetTransfer::renameNoReplace(temporary, target); error != 0) {
            report("'" + target.string() + "' not written: " + std::strerror(error));
            fs::remove(temporary, ignored);
        } else {
            written = true;
        }
    }
    if (failures > 0) {
        if (ModulePresetList* list = getModulePresetList())
            list->editor.showMessageBox("Export Error",
                                        "Some files could not be packed (" + std::to_string(failures) + ").",
                                        {"OK"}, kPresetMessageError);
    }
    return written;
}

// --- free operations ------------------------------------------------------------------

void copyFolderContents(AM_Clipboard::Item& item, const std::string& targetDirectory, PresetFolder& folder,
                        std::int32_t limit)
{
    const fs::path directory(targetDirectory);
    // Accepts a directory that already exists, so two sub-folders with the same clipboard name are
    // merged. Only the last level is created: the parent must exist, which the recursion ensures
    // by making a folder before its children.
    fs::create_directory(directory);
    std::vector<fs::path> remembered;
    for (const PresetListItem& preset : folder.getPresetList()) {
        const fs::path source = makePresetItemPath(preset);
        const std::string fileName = source.filename().string();
        if (!isSafePathComponent(fileName))
            continue;
        const fs::path destination = directory / fileName;
        // A preset already at its destination needs no copy; without this test its name would
        // count as taken and it would be duplicated under a free one.
        if (source.compare(destination) == 0)
            continue;
        if (existsAsAnything(destination)) {
            // Set aside until the sub-folders have been made, so that a free name chosen at the
            // end cannot take a name a sub-folder needs.
            remembered.push_back(source);
            continue;
        }
        // With copy_options::none, a file that appears after the test above causes an error
        // instead of being overwritten.
        fs::copy_file(source, destination, fs::copy_options::none);
        item.setUserData(destination.string(), source.string());
    }
    for (const auto& child : folder.children) {
        const std::optional<std::string> childName = makeClipboardName(child->getClipboardName());
        if (!childName) {
            logMessage("folder '%s' left out of the copy: its name is not usable", child->getClipboardName().c_str());
            continue;
        }
        copyFolderContents(item, (directory / *childName).string(), *child, limit);
    }
    for (const fs::path& source : remembered) {
        // Chosen one at a time, after the previous copy is on disk, so two clashing presets do not
        // get the same name.
        const fs::path destination = freePath(directory, source.stem().string(), limit, source.extension().string());
        fs::copy_file(source, destination, fs::copy_options::none);
        item.setUserData(destination.string(), source.string());
    }
}

bool addFileToArchive(AM_FileArchive::Writer& writer, const std::string& source, const std::string& fileName,
                      const fs::path& archiveDirectory, std::vector<std::string>& usedNames)
{
    // The file is mapped only while libzip writes its entry, so packing needs
    // no flushes (each of which rewrote the whole archive).
    const fs::path path(source);
    boost::system::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    const std::uint64_t size = fs::file_size(path, error);
    if (error)
        return false;
    // Captures by value because the writer calls it after this function has returned. An empty
    // optional means that the file could not be mapped; a null pointer inside a filled one stands
    // for an empty file, since a mapping of length 0 is not possible.
    auto open = [path, size]() -> std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> {
        if (size == 0)
            return std::unique_ptr<AM_FileView::Buffer::Impl>();
        std::unique_ptr<AM_FileView::Buffer::Impl> view = AM_FileView::FileMap::Impl::load(path, size);
        if (!view)
            return std::nullopt;
        return view;
    };
    if (!writer.addFileOnDemand(archiveDirectory / fileName, std::move(open), size, false))
        return false;
    usedNames.push_back(fileName);
    return true;
}

std::vector<std::string> getClipboardItemPaths(AM_Clipboard::Item& item, const std::string& target)
{
    // A match avoids asking the promiser again, which for a folder would write another copy.
    if (const boost::any* promised = item.findUserData(AM_Clipboard::kPromisedPathKey)) {
        const std::string& text = boost::any_cast<const std::string&>(*promised);
        if (text == target)
            return {text};
    }
    AM_Clipboard::Promiser* promiser = std::get<3>(item.payload);
    if (!promiser)
        return {};
    return promiser->getPromisedPaths(item, target);
}

std::optional<bool> pathsOnSameVolume(const AM_Clipboard::Item& item, const fs::path& target)
{
    if (item.type != 1 || item.promised)
        return std::nullopt;
    const auto& paths = std::get<0>(item.payload);
    for (const std::string& path : paths) {
        try {
            struct stat sourceStatus {};
            struct stat targetStatus {};
            const fs::path source = fs::absolute(path);
            const fs::path destination = fs::absolute(target);
            if (::lstat(source.c_str(), &sourceStatus) != 0 || ::lstat(destination.c_str(), &targetStatus) != 0)
                continue;
            // A rename cannot cross devices, so one path elsewhere settles the answer for the
            // whole item. An empty list ends in true.
            if (sourceStatus.st_dev != targetStatus.st_dev)
                return false;
        } catch (const std::exception&) {
            continue;
        }
    }
    return true;
}

std::vector<std::string> collectDraggedFolderPresetPaths(const AM_Clipboard::Initiator* initiator,
                                                         const ModulePresetList* model)
{
    // A null initiator makes the cast null as well. The model must be the same object, so a drag
    // from a view of another list gives nothing.
    const auto* source = dynamic_cast<const PresetFolderDragSource*>(initiator);
    if (!source || source->getPresetListModel() != model)
        return {};
    PresetFolder* dragged = source->getDraggedFolder();
    if (!dragged)
        return {};
    std::vector<std::string> paths = dragged->getPresetPaths();
    // One level only: presets of grandchildren are not collected, unlike in copyFolderContents,
    // which recurses.
    for (const auto& child : dragged->children) {
        for (std::string& path : child->getPresetPaths())
            paths.push_back(std::move(path));
    }
    return paths;
}

std::string askQuestionWithLines(const std::string& headline, const std::vector<std::string>& lines,
                                 const std::string& trailer, const std::vector<std::string>& answers,
                                 std::int32_t level)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\n";
        text += lines[i];
    }
    // The trailer follows the last line with no break of its own: lines "a" and "b" with trailer "
    // Go on?" give "a\nb Go on?", and without lines the trailer stands alone.
    text += trailer;
    return showQuestionDialog(headline, text, answers, level);
}
