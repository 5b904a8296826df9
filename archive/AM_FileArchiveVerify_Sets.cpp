// Verification of sound-set folders and archives: the manifest's keys, every
// entry by its place in the set, and the cross-checks of presets, NKS
// presets and previews.

#include "archive/AM_FileArchiveManifest.h"
#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveVerify.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <set>

namespace AM_FileArchive {

namespace fs = boost::filesystem;
namespace keys = SoundsetManifestKeys;
using nlohmann::json;

namespace {

// Checks sound sets one after another and gathers the findings in one result per source. A reader
// opens the source, the manifest is checked key by key, and then each entry is judged by its top
// folder; accepted presets, NKS presets and previews have their keys filed by product and kind.
// The cross-checks come last, because they need those keys complete. Bad input becomes a problem
// line and leaves the other sources to be checked, while a stop request ends the whole run. Only
// problem lines make a source fail; the lines about what was found do not.
bool hasKey(const json& manifest, const std::string& key)
{
    // A manifest that is valid JSON but no object, such as a bare list, counts as lacking the key.
    // Callers test this first, so their at(key) finds what it asks for.
    return manifest.is_object() && manifest.contains(key);
}

std::string inQuotes(const std::string& text)
{
    return "'" + text + "'";
}

// The extension of the last element, from its last "." ("" without one).
std::string extensionOf(const std::string& fileName)
{
    // Searches from the end, so "Snare.nksf.ogg" gives ".ogg"; checkPreview cuts that off and
    // calls again to get ".nksf".
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

std::vector<std::string> elementsOf(const fs::path& name)
{
    std::vector<std::string> elements;
    for (const fs::path& element : name)
        elements.push_back(element.string());
    return elements;
}

// Takes one string or a list of strings. The list ["Kit", "Bass"] is reported as ['Kit', 'Bass']:
// the quotes between the names come from the separator, the outer ones from the line around it.
void checkSubProductKey(const json& manifest, VerifyResult& result)
{
    const std::string& key = keys::kSubProduct;
    if (!hasKey(manifest, key)) {
        result.problems.push_back("config: missing key '" + key + "'.");
        return;
    }
    const json& value = manifest.at(key);
    if (value.is_string()) {
        result.manifestLines.push_back("config: key '" + key + "' has value '" +
                                       value.get_ref<const std::string&>() + "'.");
    } else if (value.is_array()) {
        std::string joined;
        bool first = true;
        for (const json& element : value) {
            // A value of another type throws the JSON library's type error,
            // which ends the manifest checks (a malformed manifest).
            joined += (first ? "" : "', '") + element.get<std::string>();
            first = false;
        }
        result.manifestLines.push_back("config: key '" + key + "' has values: ['" + joined + "'].");
    } else {
        result.problems.push_back("config: wrong type of key '" + key + "'.");
    }
}

void checkVersionKey(const json& manifest, VerifyResult& result)
{
    const std::string& key = keys::kMinProductVersion;
    if (!hasKey(manifest, key)) {
        result.problems.push_back("config: missing key '" + key + "'.");
        return;
    }
    const json& value = manifest.at(key);
    if (!value.is_string()) {
        result.problems.push_back("config: key '" + key + "' is not of type string.");
        return;
    }
    const std::string& text = value.get_ref<const std::string&>();
    const std::string formatProblem = "config: key '" + key + "' value '" + text +
                                      "' has not the correct format of 'x', 'x.x' or 'x.x.x'";
    // One to three groups of digits, separated by single dots.
    int dots = 0;
    // True at the start and after a dot, where a digit has to follow. If it is still true at the
    // end, the text was empty or ended in a dot.
    bool digitExpected = true;
    for (const char character : text) {
        if (character == '.') {
            if (digitExpected) {
                result.problems.push_back(formatProblem);
                return;
            }
            ++dots;
            digitExpected = true;
        } else if (character >= '0' && character <= '9') {
            digitExpected = false;
        } else {
            result.problems.push_back("config: key '" + key + "' has invalid string value '" + text + "'.");
            return;
        }
    }
    if (dots > 2 || digitExpected) // more than three groups, empty, or a trailing dot
        result.problems.push_back(formatProblem);
    else
        result.manifestLines.push_back("config: key '" + key + "' has value '" + text + "'.");
}

void checkRevisionKey(const json& manifest, VerifyResult& result)
{
    const std::string& key = keys::kRevision;
    if (!hasKey(manifest, key)) {
        result.problems.push_back("config: missing key '" + key + "'.");
        return;
    }
    const json& value = manifest.at(key);
    // Holds for signed and unsigned integers alike. A number written as 1.0 is parsed as floating
    // point and is turned down.
    if (!value.is_number_integer()) {
        result.problems.push_back("config: key '" + key + "' is not of type integer.");
        return;
    }
    // The parser keeps non-negative integers as unsigned, and one above the signed 64-bit maximum
    // would come out wrong if read as signed. Negative ones need the signed type.
    const std::string number = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                                          : std::to_string(value.get<std::int64_t>());
    result.manifestLines.push_back("config: key '" + key + "' has value '" + number + "'.");
}

// The manifest's keys, in the order the report lists them.
void checkManifest(Reader& reader, VerifyResult& result)
{
    const std::string& name = keys::kConfigFile;
    const Entry* entry = reader.findEntry(name);
    std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content;
    if (entry)
        content = reader.loadEntry(name);
    // An entry that is absent and one that fails to load end alike, as a file not found.
    if (!content) {
        result.problems.push_back("config: file '" + name + "' not found");
        return;
    }
    // Added before parsing, so a malformed file leaves this line as well as the problem below.
    result.manifestLines.push_back(inQuotes(name) + " found.");
    try {
        // The optional may hold a null pointer, and the view may be empty. Both are parsed as an
        // empty text, which makes the parser throw, so an empty file is reported as malformed and
        // no null pointer is followed.
        const AM_FileView::Buffer::Impl* view = content->get();
        const json manifest = view && view->size() > 0
                                  ? json::parse(view->data(), view->data() + view->size())
                                  : json::parse(std::string());
        for (const std::string* key : {&keys::kType, &keys::kManufacturer, &keys::kMainProduct})
            checkManifestStringKey(manifest, *key, result, true);
        checkSubProductKey(manifest, result);
        checkVersionKey(manifest, result);
        checkManifestStringKey(manifest, keys::kTitle, result, true);
        for (const std::string* key : {&keys::kAuthor, &keys::kCopyright, &keys::kDescription})
            checkManifestStringKey(manifest, *key, result, false);
        checkRevisionKey(manifest, result);
    } catch (const std::exception& error) {
        // Ends only the manifest checks: lines added before the exception stay, the remaining keys
        // go unreported, and verifySoundset goes on with the entries.
        result.problems.push_back(std::string("config: file malformed: '") + error.what() + "'");
    }
}

// The per-source state of the entry checks: names of presets, NKS presets and
// previews by product, for each of the two kinds of product.
struct SetCheck {
    // References, not copies: the reader, the result and the context have to outlive the check,
    // which writes its lines straight into the result.
    Reader& reader;
    VerifyResult& result;
    const VerifyThreadContext& context;
    // Kept beside `supported` because order matters: the first one is the product expected of
    // modules, and the cross-checks go through them in this order. The set serves the lookups.
    std::vector<std::string> subProducts;
    std::set<std::string> supported;
    // Handed to checkProductFolder as its skipSubfolderTest, so files may then lie directly in a
    // product folder.
    bool factoryContent = false;
    bool isFolder = false;
    std::string setName;
    // The index is `kind != 0`: slot 0 holds products whose NKS presets are ".nksf", slot 1 those
    // with ".nksfx". The next two maps are indexed in the same way.
    VerifyKeyMap presets[2];
    VerifyKeyMap nksPresets[2];
    VerifyKeyMap previews[2];

    void problem(std::string line) { result.problems.push_back(std::move(line)); }
    // Lines added here are information only and do not make the source fail.
    void note(std::string line) { result.manifestLines.push_back(std::move(line)); }

    // Without an inspector no product has a kind, and callers report the file as not supported.
    std::optional<std::int32_t> kindOf(const std::string& product) const
    {
        return context.presets ? context.presets->productKind(product) : std::nullopt;
    }

    PresetInspector::Detection detect(const fs::path& entry, const AM_FileView::Buffer::Impl& view,
                                      const std::string& product, const std::string& module, bool nksMode) const
    {
        // The default answer carries verdict 4, unknown. Callers look at the product's kind before
        // the verdict, so without an inspector they stop there.
        if (!context.presets)
            return {};
        return context.presets->detectFileType(entry, view.data(), static_cast<std::size_t>(view.size()), product,
                                               module, nksMode);
    }

    // The bytes of a non-empty entry; null (the problem added) when they cannot be read.
    std::unique_ptr<AM_FileView::Buffer::Impl> load(const Entry& entry, const char* problemEnd)
    {
        std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content = reader.loadEntry(entry.name);
        // The outer test covers a failed load, the inner one a load that gave no buffer.
        if (!content || !*content) {
            problem(inQuotes(entry.name.string()) + " could not be loaded" + problemEnd);
            return nullptr;
        }
        return std::move(*content);
    }

    // Presets and modules share the loading and the detection but get their expected product and
    // module differently: a preset takes the product from its path and the module "main", a module
    // takes the set's first sub-product and the short name registered for its folder.
    void checkPresetOrModule(const Entry& entry, const std::vector<std::string>& elements)
    {
        const std::string name = entry.name.string();
        const bool isPreset = elements.front() == "Presets";
        const std::unique_ptr<AM_FileView::Buffer::Impl> view = load(entry, ".");
        if (!view)
            return;
        std::string product;
        std::string module = "main";
        if (isPreset) {
            // checkProductFolder has already added the problem line, so nothing more is reported
            // here.
            if (checkProductFolder(supported, entry.name, result, "Presets", product, factoryContent))
                return;
        } else {
            // For "Modules/X/file" this is "X". A file directly below "Modules" gives its own
            // name, and one without a second element an empty name.
            const std::string folder = elements.size() > 1 ? elements[1] : std::string();
            const std::optional<std::string> shortName =
                context.presets ? context.presets->moduleShortName(folder) : std::nullopt;
            // A set without sub-products expects its module presets for "",
            // which no product table lists.
            product = subProducts.empty() ? std::string() : subProducts.front();
            if (!shortName) {
                problem(inQuotes(name) + " could not determine module shortname for " + inQuotes(folder) + ".");
                return;
            }
            module = *shortName;
        }
        const PresetInspector::Detection detection = detect(entry.name, *view, product, module, false);
        // Judged before the verdict, so a product that the table lacks is reported as such and not
        // as an unknown file.
        const std::optional<std::int32_t> kind = kindOf(product);
        if (!kind) {
            problem("preset " + inQuotes(name) + ", subproduct " + product + " not supported");
            return;
        }
        switch (detection.verdict) {
        case 0:
            if (isPreset) {
                // Filed before author and bank are looked at, so a preset lacking either still
                // counts as a partner for its NKS preset. One with another verdict is not filed,
                // and its NKS preset may then be reported as unpaired as well.
                presets[*kind != 0][product].insert(verifyKey(entry.name));
                // The inspector cannot be null here, because `kind` holds a value only when there
                // is one.
                const auto [author, bank] =
                    context.presets->authorAndBank(view->data(), static_cast<std::size_t>(view->size()));
                if (author.empty())
                    problem("preset " + inQuotes(name) + " requires Author name.");
                else if (bank.empty())
                    problem("preset " + inQuotes(name) + " requires Bank name.");
                else
                    note("preset " + inQuotes(name) + " (verified)");
            }
            break;
        case 1:
            problem(inQuotes(name) + " wrong product name, found: " + inQuotes(detection.text) +
                    " expected: " + inQuotes(context.productName));
            break;
        case 2:
            problem(inQuotes(name) + " wrong module name, found: " + inQuotes(detection.text) + " expected: " +
                    inQuotes(module));
            break;
        // A support file is only noted, so it does not make the set fail.
        case 3:
            note(inQuotes(name) + " is support file. Please check if it is required.");
            break;
        default:
            problem(inQuotes(name) + " unknown or misplaced file");
            break;
        }
    }

    void checkNksPreset(const Entry& entry, const std::string& extension)
    {
        const std::string name = entry.name.string();
        // The name is judged before loading, so files with another extension are turned down
        // without reading their bytes.
        if (extension != ".nksf" && extension != ".nksfx") {
            problem(inQuotes(name) + " unknown or misplaced file");
            return;
        }
        const std::unique_ptr<AM_FileView::Buffer::Impl> view = load(entry, "");
        if (!view)
            return;
        std::string product;
        if (checkProductFolder(supported, entry.name, result, "NKS Presets", product, factoryContent))
            return;
        const std::optional<std::int32_t> kind = kindOf(product);
        if (!kind) {
            problem("nks preset " + inQuotes(name) + ", subproduct " + product + " not supported");
            return;
        }
        // The test above left only two extensions, so a mismatch in either direction can name the
        // wrong one outright.
        if (*kind == 0 && extension != ".nksf") {
            problem(inQuotes(name) + " extension should be '.nksf' but is '.nksfx'");
            return;
        }
        if (*kind != 0 && extension != ".nksfx") {
            problem(inQuotes(name) + " extension should be '.nksfx' but is '.nksf'");
            return;
        }
        const PresetInspector::Detection detection = detect(entry.name, *view, product, "main", true);
        if (detection.verdict == 0) {
            // Only accepted NKS presets are filed, so the cross-checks compare just these with the
            // presets and previews.
            nksPresets[*kind != 0][product].insert(verifyKey(entry.name));
            note("nks preset " + inQuotes(name) + " (verified)");
        } else if (detection.verdict == 1) {
            problem(inQuotes(name) + " wrong product name, found: " + inQuotes(detection.text) +
                    " expected: " + inQuotes(context.productName));
        } else {
            problem(inQuotes(name) + " unkown or misplaced file");
        }
    }

    void checkPreview(const Entry& entry, const std::string& fileName, const std::string& extension)
    {
        const std::string name = entry.name.string();
        if (extension != ".ogg") {
            problem(inQuotes(name) + " unknown file in directory");
            return;
        }
        // Cuts the outer extension off and looks for another: "Snare.nksf.ogg" becomes
        // "Snare.nksf" and gives ".nksf", while "Snare.ogg" gives nothing and is turned down.
        const std::string inner = extensionOf(fileName.substr(0, fileName.size() - extension.size()));
        if (inner != ".nksf" && inner != ".nksfx") {
            problem(inQuotes(name) + " ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'");
            return;
        }
        std::string product;
        if (checkProductFolder(supported, entry.name, result, "NKS Previews", product, factoryContent))
            return;
        const std::optional<std::int32_t> kind = kindOf(product);
        if (!kind) {
            problem("NKS Preview " + inQuotes(name) + ", subproduct " + product + " not supported");
            return;
        }
        // Filed by name and place alone; the audio itself is not loaded.
        previews[*kind != 0][product].insert(verifyKey(entry.name));
        note("nks preview " + inQuotes(name) + " found");
    }

    void checkEntry(const Entry& entry)
    {
        const std::string name = entry.name.string();
        const std::vector<std::string> elements = elementsOf(entry.name);
        // Empty entries pass without a line, and the manifest was handled by checkManifest. The
        // test for no elements has to come before back() and front() below, which need at least
        // one.
        if (entry.size == 0 || name == keys::kConfigFile || elements.empty())
            return;
        const std::string& fileName = elements.back();
        // Skipped only when the source is a folder, where the macOS Finder leaves such files;
        // inside an archive the file goes through the checks below like any other.
        if (isFolder && fileName == ".DS_Store")
            return;
        // For a file at the top level this is its own name, so "readme.txt" ends in the last
        // branch as not recognized.
        const std::string& category = elements.front();
        // Extensions are compared exactly as written, so "Loop.WAV" does not pass for ".wav".
        const std::string extension = extensionOf(fileName);
        if (category == "Modules" || category == "Presets") {
            checkPresetOrModule(entry, elements);
        } else if (category == "Tunefiles") {
            if (extension == ".tun")
                note("tunefile: " + inQuotes(name));
            else
                problem(inQuotes(name) + " unknown file in directory");
        } else if (category == "Documentation") {
            if (extension == ".pdf" || extension == ".txt")
                note("documentation file: " + inQuotes(name));
            else
                problem(inQuotes(name) + " unknown or misplaced file");
        } else if (category == "Wavetables") {
            // Expects "Wavetables/<set name>/file". The count is tested first, and a path such as
            // "Wavetables/a.wav" is told to use a subfolder before its second element is taken for
            // one.
            if (elements.size() < 3)
                problem(inQuotes(name) + " requires a subfolder.");
            else if (elements[1] != setName)
                problem(inQuotes(name) + " requires subfolder of same name as soundset: " + inQuotes(setName) + ".");
            else if (extension == ".wav" || extension == ".tvm")
                note("wavetable file: " + inQuotes(name));
            else
                problem(inQuotes(name) + " unknown or misplaced file");
        } else if (category == "NKS Presets") {
            checkNksPreset(entry, extension);
        } else if (category == "NKS Previews") {
            checkPreview(entry, fileName, extension);
        } else {
            problem(inQuotes(name) + " file not recognized");
        }
    }
};

// Looks inside the products instead of asking whether the map is empty, because the cross-checks
// add products without keys.
bool hasAny(const VerifyKeyMap& map)
{
    for (const auto& item : map) {
        if (!item.second.empty())
            return true;
    }
    return false;
}

// The path as the readers take it: one trailing "/" removed.
fs::path readerPath(const fs::path& source)
{
    std::string text = source.string();
    // Goes on while a slash is left at the end, so "Kit//" gives "Kit", and stops at one
    // character, so the root stays "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

VerifyResult verifySoundset(const fs::path& source, Progress& progress, VerifyThreadContext& context)
{
    VerifyResult result;
    // Keeps the path as given, trailing slash included; the report's file name is derived from it
    // later.
    result.path = source.string();
    try {
        const fs::path path = readerPath(source);
        std::unique_ptr<Reader> reader = createReader(path);
        if (!reader) {
            result.problems.push_back(inQuotes(result.path) + " has not archive format or doesn't exists.");
            return result;
        }
        if (!reader->load(path, Reader::RootPathType::Archive, [](const fs::path&) { return false; })) {
            result.problems.push_back(inQuotes(result.path) + " failed to load.");
            return result;
        }
        progress.setText("preparing verify");
        progress.setText("verifying config file");
        // The values are matched to the fields by position, so a field added to or moved within
        // SetCheck has to be followed here.
        SetCheck check{*reader, result, context, {}, {}, false, false, {}, {}, {}, {}};
        check.factoryContent = reader->findUserData(keys::kFactoryContent) != nullptr;
        check.isFolder = typeOfPath(path) == Type::Directory;
        checkManifest(*reader, result);

        if (const boost::any* value = reader->findUserData(keys::kSubProduct)) {
            // The pointer form of any_cast gives null for a value of another type instead of
            // throwing; the list then stays empty, and no sub-product is supported.
            if (const auto* list = boost::any_cast<std::vector<std::string>>(value))
                check.subProducts = *list;
        } else {
            result.problems.push_back("soundset has no key '" + keys::kSubProduct + "'.");
        }
        check.supported.insert(check.subProducts.begin(), check.subProducts.end());
        check.setName = archiveTitle(*reader);

        progress.setText("verifying files");
        const std::vector<Entry>& entries = reader->entries();
        // Dividing by the last index lets the percentage run from 0 to 100: five entries report 0,
        // 25, 50, 75 and 100. The empty test keeps size() - 1 from wrapping around to a huge
        // number.
        const std::size_t last = entries.empty() ? 0 : entries.size() - 1;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            // The result is incomplete at this point. verifySoundsets asks for the stop again
            // after the call and drops it.
            if (context.isStopRequested())
                return result;
            // One entry is all of the step.
            progress.setProgress(last == 0 ? 100.0f
                                           : static_cast<float>(index) / static_cast<float>(last) * 100.0f);
            check.checkEntry(entries[index]);
        }

        const bool presetsOfBothKinds = hasAny(check.presets[0]) && hasAny(check.presets[1]);
        // True when exactly one kind has NKS presets. With none at all, or with both, the two
        // sides are equal and nothing is reported.
        const bool nksOfOneKind = hasAny(check.nksPresets[0]) != hasAny(check.nksPresets[1]);
        // Each kind is checked against the full list of sub-products. One that belongs to the
        // other kind has only empty key sets here and adds no line.
        for (int kind = 0; kind < 2; ++kind)
            checkNksCounterparts(result, check.presets[kind], check.nksPresets[kind], check.previews[kind],
                                 check.subProducts);
        if (presetsOfBothKinds && nksOfOneKind)
            result.problems.push_back("not all preset subproducts have nks presets.");
    } catch (const std::exception& error) {
        // Problems found before the exception stay in the result, and this line makes the source
        // fail while later sources are still verified.
        result.problems.push_back(std::string("INTERNAL ERROR: verify exception ") + error.what());
    }
    return result;
}

bool verifySoundsets(const std::vector<fs::path>& sources, Verbose verbose, Progress& progress,
                     VerifyThreadContext& context)
{
    nameCurrentThread("com.tarvo.verify-soundarchive");
    // A verification on its own (showReport set) ends its job on every way
    // out; in a verify-and-pack job packing ends it.
    struct EndsTheJob {
        Progress& progress;
        VerifyThreadContext& context;
        // Being a destructor, it also runs for the early returns on a stop and when an exception
        // leaves the function.
        ~EndsTheJob()
        {
            if (context.showReport == 0)
                return;
            progress.setFinished();
            context.setState(3);
        }
    } endsTheJob{progress, context};
    progress.setItemCount(static_cast<std::int32_t>(sources.size()));
    bool passed = true;
    for (std::size_t number = 0; number < sources.size(); ++number) {
        // Asked before each source too, so a stop that came between two sources starts no further
        // one.
        if (context.isStopRequested())
            return false;
        progress.setCurrentItem(static_cast<std::int32_t>(number + 1));
        progress.setText("verifying '" + sources[number].string() + "'");
        VerifyResult result = verifySoundset(sources[number], progress, context);
        // A source cut short by a stop has no result: it was not verified.
        if (context.isStopRequested())
            return false;
        if (verbose == Verbose::On)
            writeVerifyReport(result, stderr);
        // A failed source does not end the loop: the later ones are still verified and get their
        // results, and one failure is enough for a false answer.
        passed = passed && result.problems.empty();
        // Comes last because the move empties `result`, which the report and the test above still
        // read.
        context.results.push_back(std::move(result));
    }
    return passed;
}

} // namespace AM_FileArchive
