// Verify reports and the structure and NKS counterpart checks of the verify step.

#include "archive/AM_FileArchiveVerify.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_DesktopOpener.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace AM_FileArchive {

namespace fs = boost::filesystem;

namespace {

// Forms and saves the reports of verified sound sets, and holds two of the checks that fill them.
// The checks append finished problem lines to a result: one judges the folders an entry lies in,
// the other compares the collected keys of presets, NKS presets and previews. Once the results are
// complete, finalize writes each report beside its verified path and may open it through a
// replaceable opener. Pairing rests on equal strings, so the keys of all three kinds of file have
// to be formed in the same way, by verifyKey.
void openWithDesktop(const std::string& path)
{
    openExternally(path);
}

// Null stands for the desktop opener; finalize makes that choice at the call.
std::atomic<AM_FileArchiveTesting::ReportOpener> reportOpener{nullptr};

// Adds the line break itself, so a text that already ends in one is followed by a blank line.
void writeLine(std::FILE* file, const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

// The separator goes before each text but the first: "Kit" and "Bass" with ", " give "Kit, Bass",
// and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& texts, const char* separator)
{
    std::string text;
    for (std::size_t index = 0; index < texts.size(); ++index)
        text += (index ? separator : "") + texts[index];
    return text;
}

// Gives "Snare" for the key "Bank/Snare": the part by which presets and NKS presets are matched,
// whatever their bank.
std::string keyName(const std::string& key)
{
    return fs::path(key).filename().string();
}

} // namespace

std::string verifyReportPath(const std::string& verifiedPath)
{
    std::string path = verifiedPath;
    // With the slash left on, "/sets/Kit/" would put the report inside the set as
    // "/sets/Kit/.tarvo-soundset-log.txt". The empty test guards back(), which needs at least one
    // character.
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path + ".tarvo-soundset-log.txt";
}

void writeVerifyReport(const VerifyResult& result, std::FILE* file)
{
    if (result.problems.empty()) {
        writeLine(file, "verify for path " + result.path + " passed.");
        writeLine(file, "");
    } else {
        // The line break in this text and the one from writeLine together leave a blank line
        // before the problems.
        writeLine(file, "verify for path " + result.path + " reported " + std::to_string(result.problems.size()) +
                            " problem(s):\n");
        for (const std::string& problem : result.problems)
            writeLine(file, problem);
        writeLine(file, "");
        writeLine(file, "");
    }
    writeLine(file, "manifest:");
    writeLine(file, "");
    for (const std::string& line : result.manifestLines)
        writeLine(file, line);
}

void VerifyThreadContext::finalize()
{
    for (const VerifyResult& result : results) {
        const std::string path = verifyReportPath(result.path);
        // The report is formed in memory and replaces the file in one rename
        // (a new temporary file, never a link planted at the name), so a
        // failure keeps the old report and nothing is written elsewhere.
        char* text = nullptr;
        std::size_t length = 0;
        std::FILE* memory = ::open_memstream(&text, &length);
        // The error to report when no stream could be opened; otherwise the answer of replaceFile
        // takes its place.
        int error = ENOMEM;
        if (memory) {
            writeVerifyReport(result, memory);
            // Closing comes before the use of `text` and `length`, which an open_memstream stream
            // brings up to date only on a flush or close. The buffer outlives the stream and has
            // to be freed here.
            std::fclose(memory);
            error = AM_ConfinedFolder::replaceFile(path, std::string_view(text, length));
        }
        std::free(text);
        if (error != 0) {
            logMessage("ERROR: could not write the verify report %s - %s", path.c_str(), std::strerror(error));
            // The findings still reach standard error, and the opener is passed over, since the
            // file at that path would be missing or out of date.
            writeVerifyReport(result, stderr);
            continue;
        }
        if (!result.problems.empty() || showReport == 1) {
            // Read once into a local, so that the null test and the call see the same pointer even
            // if another is stored in between.
            const AM_FileArchiveTesting::ReportOpener opener = reportOpener.load();
            (opener ? opener : openWithDesktop)(path);
        }
    }
}

bool checkProductFolder(const std::set<std::string>& supported, const fs::path& entry, VerifyResult& result,
                        const std::string& topFolder, std::string& subProduct, bool skipSubfolderTest)
{
    // With "Kit" supported, "Presets/Snare.x" and "Presets/Kit/Snare.x" are both turned down,
    // because their parents are the top folder and a product folder; "Presets/Kit/Bank/Snare.x"
    // goes on. This early return leaves `subProduct` as the caller passed it.
    if (!skipSubfolderTest) {
        const std::string parent = entry.parent_path().filename().string();
        if (parent == topFolder || supported.count(parent)) {
            result.problems.push_back("'" + entry.string() + "' requires a subfolder.");
            return true;
        }
    }
    subProduct.clear();
    auto element = entry.begin();
    // The increment sits inside the test: an empty path stops before it, and a path of one element
    // leaves `subProduct` empty, which is then looked up like any other name.
    if (element != entry.end() && ++element != entry.end())
        subProduct = element->string();
    if (!supported.count(subProduct)) {
        result.problems.push_back("in path '" + entry.string() + "' product '" + subProduct + "' not supported.");
        return true;
    }
    return false;
}

void checkNksCounterparts(VerifyResult& result, VerifyKeyMap& presets, VerifyKeyMap& nksPresets,
                          VerifyKeyMap& nksPreviews, const std::vector<std::string>& subProducts)
{
    // Has to run before the loop below, whose lookups with [] add empty products to the maps and
    // so change the sizes compared here. Without previews of any product nothing is reported, so a
    // set may leave them out altogether.
    if (!nksPreviews.empty() && nksPreviews.size() != nksPresets.size()) {
        std::vector<std::string> missing;
        for (const auto& item : nksPresets) {
            if (!nksPreviews.count(item.first))
                missing.push_back(item.first);
        }
        if (missing.size() == 1)
            result.problems.push_back("product " + missing.front() + " has no NKS previews");
        else if (missing.size() > 1)
            result.problems.push_back("products " + joined(missing, ", ") + " have no NKS previews");
    }

    for (const std::string& subProduct : subProducts) {
        const std::unordered_set<std::string>& presetKeys = presets[subProduct];
        const std::unordered_set<std::string>& nksKeys = nksPresets[subProduct];
        const std::unordered_set<std::string>& previewKeys = nksPreviews[subProduct];
        if (!presetKeys.empty()) {
            // Counts names across banks: the keys "A/Snare" and "B/Snare" give "Snare" a count of
            // 2 and one problem line. The ordered map lists the names sorted.
            std::map<std::string, int> counts;
            for (const std::string& key : presetKeys)
                ++counts[keyName(key)];
            for (const auto& [name, count] : counts) {
                if (count > 1)
                    result.problems.push_back("preset name '" + name + "' is not unique, appears " +
                                              std::to_string(count) + " times.");
            }
            if (!nksKeys.empty()) {
                std::vector<std::pair<std::string, bool>> partners; // NKS key, taken
                for (const std::string& key : nksKeys)
                    partners.emplace_back(key, false);
                // An NKS preset can serve only one preset: with two presets named "Snare" and a
                // single NKS "Snare", one takes it and the other is reported.
                for (const std::string& key : presetKeys) {
                    const std::string name = keyName(key);
                    bool paired = false;
                    for (auto& partner : partners) {
                        if (!partner.second && keyName(partner.first) == name) {
                            partner.second = true;
                            paired = true;
                            break;
                        }
                    }
                    if (!paired)
                        result.problems.push_back("preset '" + key + "' has no NKS preset counterpart");
                }
                for (const auto& partner : partners) {
                    if (!partner.second)
                        result.problems.push_back("NKS preset '" + partner.first + "' has no preset counterpart");
                }
            } else if (!previewKeys.empty()) {
                result.problems.push_back("Archive contains tarvo presets and NKS previews for product " +
                                          subProduct + ", but no NKS presets");
            }
        }
        // Here the whole key has to agree, bank included, so "A/Snare" does not match "B/Snare". A
        // product without previews is left out, which avoids a line for each of its NKS presets.
        if (!nksKeys.empty() && !previewKeys.empty()) {
            for (const std::string& key : nksKeys) {
                if (!previewKeys.count(key))
                    result.problems.push_back("NKS preset '" + key + "' has no NKS preview");
            }
            for (const std::string& key : previewKeys) {
                if (!nksKeys.count(key))
                    result.problems.push_back("NKS preview '" + key + "' has no NKS preset counterpart");
            }
        }
    }
}

std::string verifyKey(const fs::path& entry)
{
    fs::path key;
    int index = 0;
    for (const fs::path& element : entry) {
        // Passes over elements 0 and 1, the top folder and the sub-product. A path of fewer than
        // three elements gives an empty key.
        if (index++ >= 2)
            key /= element;
    }
    // Two calls, because a preview carries two extensions: "Snare.nksf.ogg" becomes "Snare.nksf",
    // then "Snare". For "Snare.nksf" the second call finds nothing to remove, so both files end at
    // the same key.
    key.replace_extension();
    key.replace_extension();
    return key.string();
}

} // namespace AM_FileArchive

namespace AM_FileArchiveTesting {

void setReportOpener(ReportOpener opener)
{
    AM_FileArchive::reportOpener.store(opener);
}

} // namespace AM_FileArchiveTesting
