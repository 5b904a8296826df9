// The view manager: skins. The user's theme folders, the skin that INCLUDE
// "default" reads, the view preferences' defaults (the default skin among
// them), switching the skin at run time and making the skin in use the
// default of later runs through the choice file "<product>default.txt".
//
// Theme folders come from the user (and from downloads): the scan only
// looks, numbers the folders in name order so that a theme's number does not
// depend on the file system, and creates nothing. Names written into the
// choice file are checked, as the file is read back as a script.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_AtomicFile.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

constexpr char kAllViews[] = "AllViews";
constexpr char kDefaultSkin[] = "DefaultSkin";
// The longest first line of the choice file that is looked at.
constexpr size_t kChoiceLineCharacters = 255;
// The choice file is one line; anything much longer is not a choice file.
constexpr uint64_t kChoiceFileBytes = 4096;

bool isFile(const fs::path& path)
{
    boost::system::error_code error;
    return fs::is_regular_file(path, error);
}

// Paths compared as files: "." and "..", doubled slashes and symbolic
// links of existing folders do not make two names of one file differ.
bool samePath(const std::string& a, const std::string& b)
{
    boost::system::error_code error;
    const fs::path first = fs::weakly_canonical(fs::path(a), error);
    if (error) {
        return fs::path(a) == fs::path(b);
    }
    const fs::path second = fs::weakly_canonical(fs::path(b), error);
    return error ? fs::path(a) == fs::path(b) : first == second;
}

// The word of a "KEYWORD key='word'" line: the text between the prefix's
// quote and the next one; empty when the line does not begin with prefix.
std::string quotedWord(const std::string& line, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (line.compare(0, length, prefix) != 0) {
        return {};
    }
    const size_t end = line.find('\'', length);
    return line.substr(length, end == std::string::npos ? std::string::npos : end - length);
}

bool fitsPreference(const std::string& text)
{
    return text.size() < PreferenceEntry::kTextSize;
}

void initTreePreferences(AM_ViewControl* control)
{
    for (AM_ViewControl* c = control; c; c = asControl(c->getNextSibling())) {
        c->initPreferences();
        initTreePreferences(asControl(c->getFirstChild()));
    }
}

void uniteSubtree(AM_ViewControl* control, float box[4])
{
    for (AM_ViewControl* c = control; c; c = asControl(c->getNextSibling())) {
        const float* b = c->getBounds();
        const float right = std::max(box[0] + box[2], b[0] + b[2]);
        const float bottom = std::max(box[1] + box[3], b[1] + b[3]);
        box[0] = std::min(box[0], b[0]);
        box[1] = std::min(box[1], b[1]);
        box[2] = right - box[0];
        box[3] = bottom - box[1];
        uniteSubtree(asControl(c->getFirstChild()), box);
    }
}

void setSize(AM_ViewControl* control, float width, float height)
{
    if (control) {
        float* bounds = control->getBounds();
        bounds[2] = width;
        bounds[3] = height;
    }
}

} // namespace

// --- theme folders ---------------------------------------------------------------------

void AM_ViewMan::scanUserThemes()
{
    std::optional<fs::path> folder;
    if (!getSpecialFolderPathForPlugin(folder, kFolderThemes, 0, &productInfo, kFolderMustExist) || !folder) {
        return;
    }
    boost::system::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        boost::system::error_code kindError;
        if (fs::is_directory(it->path(), kindError)) {
            entries.push_back(it->path());
        }
    }
    if (error) {
        logMessage("Themes folder '%s' could not be listed completely: %s\n", folder->c_str(),
                   error.message().c_str());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    const std::string scriptName = std::string(productInfo.pluginName) + ".txt";
    int32_t number = 1;
    for (const fs::path& theme : entries) {
        const fs::path script = theme / "Scripts" / scriptName;
        if (!isFile(script)) {
            continue;
        }
        addTheme(script.c_str(), theme.filename().c_str(), number, isFile(theme / "EditorSetup.txt"));
        setThemeImageFolder((theme / "Images").string(), number);
        ++number;
    }
}

void AM_ViewMan::setThemeImageFolder(const std::string&, int32_t) {}

std::string AM_ViewMan::fileNameOfPath(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// --- the default skin ----------------------------------------------------------------------

std::string AM_ViewMan::choiceFileName() const
{
    return std::string(productInfo.pluginName) + "default.txt";
}

std::string AM_ViewMan::readChoiceFileLine()
{
    const std::string& folder = resourcePaths[AM_ViewResource::FOLDER];
    if (folder.empty()) {
        return {};
    }
    const std::string path = (fs::path(folder) / choiceFileName()).string();
    AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(path, {kChoiceFileBytes, false});
    if (!content.ok()) {
        return {};
    }
    std::string line = content.bytes.substr(0, content.bytes.find_first_of("\r\n"));
    if (line.size() > kChoiceLineCharacters) {
        line.resize(kChoiceLineCharacters);
    }
    return line;
}

void AM_ViewMan::getDefaultSkin(std::string& file, int32_t& kind)
{
    if (const ParamDef* record = viewInterface ? viewInterface->findParameterIndex("PCore", "GFile") : nullptr) {
        const auto* text = static_cast<const char*>(viewInterface->getParameterValuePointer(record->index));
        if (text && *text) {
            const std::string name(text, strnlen(text, AM_View_Interface::MAX_TEXT_BYTES));
            if (const AM_ThemeRecord* theme = findThemeByName(name.c_str())) {
                file = theme->file;
                kind = theme->kind;
                return;
            }
        }
    }
    if (const char* preferred = findPreference(kAllViews, kDefaultSkin, 0); preferred && *preferred) {
        if (const AM_ThemeRecord* theme = findThemeByName(preferred)) {
            file = theme->file;
            kind = theme->kind;
            return;
        }
    }
    file = choiceFileName();
    kind = 0;
}

std::string AM_ViewMan::resolveDefaultSkinName()
{
    std::string file;
    int32_t kind = 0;
    getDefaultSkin(file, kind);
    if (kind >= 1) {
        for (const AM_ThemeRecord& theme : themes) {
            if (theme.file == file) {
                return theme.name;
            }
        }
        return {};
    }
    if (file.rfind("default.txt", 0) == 0) {
        return file;
    }
    const std::string line = readChoiceFileLine();
    if (!line.empty()) {
        if (line.rfind("THEME", 0) == 0) {
            const std::string word = quotedWord(line, "THEME name='");
            for (const AM_ThemeRecord& theme : themes) {
                if (!word.empty() && (theme.name == word || theme.file == word)) {
                    return theme.name;
                }
            }
        } else {
            const std::string word = quotedWord(line, "INCLUDE filename='");
            for (const AM_ThemeRecord& theme : themes) {
                if (!word.empty() && theme.file == word) {
                    return theme.name;
                }
            }
        }
    }
    return std::string(productInfo.pluginName) + ".txt";
}

void AM_ViewMan::registerViewPreferences()
{
    std::vector<const PreferenceDefinition*> definitions;
    getPreferenceDefinitions(definitions);
    for (const PreferenceDefinition* definition : definitions) {
        const char* group = definition->group.c_str();
        const char* name = definition->name.c_str();
        const bool stored = findPreference(group, name, definition->id) != nullptr;
        if (!stored && std::strcmp(name, kDefaultSkin) == 0) {
            const std::string skin = resolveDefaultSkinName();
            if (fitsPreference(skin)) {
                setPreference(group, name, skin.c_str(), definition->id, kPreferenceSavedView, false);
            } else {
                logMessage("DefaultSkin: the skin name '%s' does not fit 31 characters; no default is set\n",
                           skin.c_str());
            }
        } else if (!stored && definition->kind == kPreferenceAudio) {
            setPreferenceQuietly(group, name, definition->defaultValue.c_str(), definition->id, definition->kind,
                                 false);
        } else if (!stored) {
            setPreference(group, name, definition->defaultValue.c_str(), definition->id, definition->kind, false);
        }
        if (definition->choices && definition->choiceCount > 0) {
            setPreferenceChoices(group, name, definition->id,
                                 std::span<const FixedString32>(definition->choices,
                                                                static_cast<size_t>(definition->choiceCount)));
        }
        if (isPreferenceHandled(name) || definition->kind == kPreferenceAudio) {
            addPreferenceListener(group, name, definition->id, this);
            if (definition->kind == kPreferenceAudio && viewInterface) {
                viewInterface->sendMessage("AudioMan", "COM_REQUEST_AUDIO_PREF", name);
            }
        }
    }
}

// --- switching the skin ----------------------------------------------------------------------

void AM_ViewMan::requestTheme(int32_t index)
{
    assertMainThread();
    pendingTheme = index;
    // The tree about to be replaced writes its preference-bound values back,
    // as closeGUI has it do: it stops listening now, so a preference changed
    // before the next idle no longer reaches controls on their way out.
    if (firstTopControl) {
        firstTopControl->unregisterPreferenceListeners(true);
    }
}

void AM_ViewMan::applyTheme(int32_t index)
{
    assertMainThread();
    hoverControl = nullptr;
    lastHoverPosition[0] = -1.0f;
    lastHoverPosition[1] = -1.0f;
    hoverAccepted = false;
    inputSuspended = true;
    const AM_ThemeRecord* found = getTheme(index);
    if (!found) {
        // The tree stays: it listens again to what requestTheme took back.
        initTreePreferences(firstTopControl);
        inputSuspended = false;
        return;
    }
    // A copy: reading the skin may register more themes.
    const AM_ThemeRecord theme = *found;
    appliedTheme = index;
    // The loader's list points at graphics the new skin may replace.
    imageLoader->stop();
    createRootView();
    const int32_t mode = editorEnabled ? 1 : 0;
    if (theme.kind >= 1) {
        currentTheme = theme.kind;
        loadGuiScriptFile(theme.file, mode, nullptr, true);
    } else {
        currentTheme = 0;
        const std::string& folder = resourcePaths[AM_ViewResource::FOLDER];
        if (!folder.empty()) {
            // An ALTERNATIVE's name is the skin's text: it stays inside the
            // resource folder like every name a script gives.
            std::string why;
            const std::string path = AM_GuiScriptReader::confinedScriptPath(folder, theme.file, why);
            if (path.empty()) {
                logMessage("Skin '%s' is not read: %s\n", theme.file.c_str(), why.c_str());
            } else {
                resourcePaths[AM_ViewResource::GUI_SCRIPT] = path;
                loadGuiScriptFile(path, mode, nullptr, true);
            }
        }
    }
    if (!editorEnabled && rootView && editRootControl) {
        // The editor takes the size of the skin's main pane and all below it.
        if (auto* mainPane = asControl(rootView->getFirstChild())) {
            float box[4];
            mainPane->copyBounds(box);
            uniteSubtree(asControl(mainPane->getFirstChild()), box);
            const float* origin = firstTopControl ? firstTopControl->getBounds() : box;
            mainPane->moveBy(origin[0] - box[0], origin[1] - box[1], false, false);
            setSize(editRootControl, box[2], box[3]);
            setSize(rootView, box[2], box[3]);
            setSize(firstTopControl, box[2], box[3]);
            std::memset(dirtyRects, 0, sizeof dirtyRects);
            dirtyRectCursor = 0;
            hasDirtyRect = false;
        }
    }
    if (editRootControl) {
        editRootControl->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        // The new skin's controls, and the ones outside the root view that
        // the switch keeps (requestTheme took their bindings back).
        initTreePreferences(firstTopControl);
        editRootControl->broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::PREFERENCES, 0, &uiOpCount);
    }
    std::printf("done loading '%s'\n", resourcePaths[AM_ViewResource::GUI_SCRIPT].c_str());
    std::fflush(stdout);
    updateDisplayChain();
    updateTimerChain();
    inputSuspended = false;
    setScale(getScale());
    requestInterfaceNotify(true);
    imageLoadRequested = imageLoadOnOpen;
    redrawAll();
}

// --- making the skin in use the default ----------------------------------------------------------

bool AM_ViewMan::writeChoiceFile(const std::string& line)
{
    const std::string path = (fs::path(resourcePaths[AM_ViewResource::FOLDER]) / choiceFileName()).string();
    if (!AM_AtomicFile::replaceFile(path, line)) {
        logMessage("Default skin not saved: '%s' could not be written\n", path.c_str());
        return false;
    }
    return true;
}

void AM_ViewMan::saveDefaultSkin()
{
    assertMainThread();
    const std::string& folder = resourcePaths[AM_ViewResource::FOLDER];
    if (folder.empty()) {
        logMessage("Default skin not saved: there is no GUI resource folder\n");
        return;
    }
    const AM_ThemeRecord* chosen = nullptr;
    std::string line;
    if (currentTheme >= 1) {
        for (const AM_ThemeRecord& theme : themes) {
            if (theme.kind == currentTheme) {
                chosen = &theme;
                break;
            }
        }
        if (!chosen) {
            logMessage("Default skin not saved: theme %d is not registered\n", currentTheme);
            return;
        }
        if (!isScriptValue(chosen->name.c_str())) {
            logMessage("Default skin not saved: the theme name '%s' holds a quote, a tab or a line break\n",
                       chosen->name.c_str());
            return;
        }
        line = "THEME name='" + chosen->name + "'\n";
    } else {
        const std::string& inUse = resourcePaths[AM_ViewResource::GUI_SCRIPT];
        if (inUse.empty()) {
            logMessage("Default skin not saved: no skin script is in use\n");
            return;
        }
        const std::string choicePath = (fs::path(folder) / choiceFileName()).string();
        if (samePath(choicePath, inUse)) {
            return;
        }
        // While the main script itself is in use there is no skin to choose:
        // an INCLUDE of it would make the main script read itself.
        const std::string mainScript = (fs::path(folder) / (std::string(productInfo.pluginName) + ".txt")).string();
        if (samePath(mainScript, inUse)) {
            logMessage("Default skin not saved: the main script is in use, not a skin\n");
            return;
        }
        // The script's name inside the resource folder, which is how the
        // INCLUDE of the choice file finds it again (also in a subfolder).
        boost::system::error_code error;
        const fs::path base = fs::weakly_canonical(fs::path(folder), error);
        const std::string file =
            error ? std::string() : fs::weakly_canonical(fs::path(inUse), error).lexically_relative(base).string();
        if (error || file.empty() || file == "." || file.rfind("..", 0) == 0) {
            logMessage("Default skin not saved: the skin '%s' lies outside the GUI resource folder\n", inUse.c_str());
            return;
        }
        if (!isScriptValue(file.c_str())) {
            logMessage("Default skin not saved: the file name '%s' holds a quote, a tab or a line break\n",
                       file.c_str());
            return;
        }
        line = "INCLUDE filename='" + file + "'\n";
        for (const AM_ThemeRecord& theme : themes) {
            if (samePath(theme.file, file)) {
                chosen = &theme;
                break;
            }
        }
    }
    if (!writeChoiceFile(line) || !chosen) {
        return;
    }
    if (!fitsPreference(chosen->name)) {
        logMessage("DefaultSkin: the skin name '%s' does not fit 31 characters; the preference is unchanged\n",
                   chosen->name.c_str());
        return;
    }
    setPreferenceQuietly(kAllViews, kDefaultSkin, chosen->name.c_str(), 0, kPreferenceSavedView, true);
}
