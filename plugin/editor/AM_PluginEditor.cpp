// The formats' shared editor: open at the scaled skin size, the resource
// folders, the tick with the host's automation, close in the window's order.

#include "plugin/editor/AM_PluginEditor.h"

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/linux/AM_DialogHelper.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetDialogs.h"
#include "product/AM_PluginAdapterCore.h"

#include <boost/filesystem/operations.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Every open editor of the process [main]; an instance may have more than one.
std::vector<AM_PluginEditor*>& openEditors()
{
    static std::vector<AM_PluginEditor*> editors;
    return editors;
}

// Set while an editor passes its own change on, so a peer's answer goes no further.
bool sharingWithPeers = false;

// The view manager of the editor opened last, or null.
AM_Cairo_ViewMan* frontViewMan()
{
    for (auto editor = openEditors().rbegin(); editor != openEditors().rend(); ++editor) {
        if (AM_Cairo_ViewMan* viewMan = (*editor)->getLinuxEditor().getViewMan())
            return viewMan;
    }
    return nullptr;
}

// The preset library's questions and messages (conflicts of pasted presets,
// a library that cannot be opened) go to the box of the editor opened last;
// with no editor open they are logged, and a question counts as cancelled.
void installPresetDialogs()
{
    AM_PresetDialogs::setHandlers(
        [](const std::string& headline, const std::string& text, const std::vector<std::string>& answers,
           std::int32_t level) -> std::string {
            if (AM_Cairo_ViewMan* viewMan = frontViewMan())
                return viewMan->showMessageBox(headline, text, answers, level);
            logMessage("Preset question without an open editor, answered as cancelled: %s %s", headline, text);
            return {};
        },
        [](const std::string& text) {
            if (AM_Cairo_ViewMan* viewMan = frontViewMan()) {
                viewMan->showMessageDialog(text);
                return;
            }
            logMessage("Preset message without an open editor: %s", text);
        });
}

} // namespace

AM_PluginEditor::AM_PluginEditor(AM_PluginAdapterCore& adapterCore, AM_EditorHostLink* hostLink)
    : core(adapterCore)
    , host(hostLink)
{
}

AM_PluginEditor::~AM_PluginEditor()
{
    close();
}

std::string AM_PluginEditor::resourceFolder()
{
    // Beside the helper program: the install puts both into the product's data folder.
    std::optional<boost::filesystem::path> folder;
    if (!getSpecialFolderPath(folder, kFolderUserRoot, 0, kDefaultMakerName,
                              std::string(kDefaultProductName) + ".data", "", kFolderNoCheck) ||
        !folder) {
        return {};
    }
    return (*folder / "GUI").string();
}

std::string AM_PluginEditor::fontsFolder()
{
    std::optional<boost::filesystem::path> folder;
    if (!getSpecialFolderPath(folder, kFolderData, 0, kDefaultMakerName, kDefaultProductName, "", kFolderNoCheck) ||
        !folder) {
        return {};
    }
    return (*folder / "Fonts").string();
}

float AM_PluginEditor::scaleSetting() const
{
    if (const ParamDef* scale = core.engine().findParameter("PCore", "GScale")) {
        const float value = core.engine().getParameterValue(scale->index, false);
        return std::isfinite(value) ? std::trunc(value) : 0.0f;
    }
    return 0.0f;
}

float AM_PluginEditor::chosenScale() const
{
    // "GScale" -3..10 (0: the preference) picks entry index + 3 of the size table.
    const int index = static_cast<int>(scaleSetting());
    if (index != 0 && index >= -3 && index <= 10 && index + 3 < kUiSizeCount) {
        return kUiSizeFactors[index + 3];
    }
    return hostScale > 0.0 ? nearestSizeFactor(hostScale) : 1.0f;
}

float AM_PluginEditor::nearestSizeFactor(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0) {
        return 1.0f;
    }
    float nearest = kUiSizeFactors[0];
    for (const float factor : kUiSizeFactors) {
        if (std::abs(factor - scale) < std::abs(nearest - scale)) {
            nearest = factor;
        }
    }
    return nearest;
}

void AM_PluginEditor::getSize(int& width, int& height) const
{
    if (askingHost && linuxEditor.windowWidth() > 0 && linuxEditor.windowHeight() > 0) {
        width = linuxEditor.windowWidth();
        height = linuxEditor.windowHeight();
        return;
    }
    if (linuxEditor.isOpen()) {
        if (const float* rect = linuxEditor.getViewMan()->getEditorRect(); rect[2] > 0 && rect[3] > 0) {
            width = static_cast<int>(std::floor(rect[2]));
            height = static_cast<int>(std::floor(rect[3]));
            return;
        }
    }
    const float scale = chosenScale();
    width = static_cast<int>(std::floor(kSkinWidth * scale));
    height = static_cast<int>(std::floor(kSkinHeight * scale));
}

bool AM_PluginEditor::open(std::uint32_t parentWindow, std::unique_ptr<AM_Base_View_Interface> made)
{
    if (linuxEditor.isOpen()) {
        return false;
    }
    bridge = made ? std::move(made) : std::make_unique<AM_Base_View_Interface>(core, host);
    bridge->setPeers(this);
    int width = 0;
    int height = 0;
    getSize(width, height);
    // A second editor of the instance shares the queue the first attached.
    const bool shared = !peerEditors().empty();
    if (!shared) {
        core.setEditorAttached(true);
    }
    const std::string folder = resourceFolder();
    AM_AudioMan& engine = core.engine();
    const bool opened =
        linuxEditor.open(bridge.get(), this, parentWindow, width, height, [&](AM_Cairo_ViewMan& viewMan) {
            PluginIdentity identity = *engine.getProductInfo();
            // Users get the skin, not its editor.
            identity.skinEditorEnabled = false;
            viewMan.setProductInfo(identity);
            if (!folder.empty()) {
                viewMan.setResourcePath(AM_ViewResource::FOLDER, folder);
                viewMan.setResourcePath(AM_ViewResource::FONTS, fontsFolder());
                // The skin's images (the keyboard's) beside it; without them
                // the controls that need them say so and the editor opens.
                boost::system::error_code missing;
                if (boost::filesystem::is_directory(folder + "/Images", missing)) {
                    viewMan.setResourcePath(AM_ViewResource::GRAPHICS, folder + "/Images");
                }
                viewMan.registerResourceFile(AM_ViewResource::GUI_SCRIPT, std::string(identity.pluginName) + ".txt");
            }
        });
    if (!opened) {
        if (!shared) {
            core.setEditorAttached(false);
        }
        bridge.reset();
        return false;
    }
    openEditors().push_back(this);
    installPresetDialogs();
    // From here a new scale resizes the window too. The host's scale
    // applies before the host hears the size below.
    bridge->setResizer([this](int32_t newWidth, int32_t newHeight) { takeNewSize(newWidth, newHeight); });
    if (scaleSetting() == 0.0f && hostScale > 0.0) {
        followingHost = true;
        linuxEditor.getViewMan()->setScale(nearestSizeFactor(hostScale));
        followingHost = false;
    }
    const std::string helper = AM_DialogHelper::getDialogHelperPath();
    if (::access(helper.c_str(), X_OK) != 0) {
        logMessage("The helper program %s is missing: the editor's menus and dialogs cannot open", helper.c_str());
        linuxEditor.getViewMan()->showInstallationIssue("the helper program is missing");
    }
    int openedWidth = 0;
    int openedHeight = 0;
    getSize(openedWidth, openedHeight);
    if ((openedWidth != width || openedHeight != height) && host) {
        host->requestResize(openedWidth, openedHeight);
    }
    rememberShownScale();
    return true;
}

void AM_PluginEditor::rememberShownScale()
{
    if (AM_Cairo_ViewMan* viewMan = linuxEditor.getViewMan()) {
        shownScale = viewMan->getScale();
    }
    shownScaleSetting = scaleSetting();
}

void AM_PluginEditor::resizeWindow(int width, int height)
{
    if (width > 0 && height > 0 &&
        (width != linuxEditor.windowWidth() || height != linuxEditor.windowHeight())) {
        linuxEditor.resize(width, height);
    }
}

void AM_PluginEditor::takeNewSize(int width, int height)
{
    AM_Cairo_ViewMan* viewMan = linuxEditor.getViewMan();
    if (!viewMan || !bridge || width <= 0 || height <= 0) {
        return;
    }
    if (followingHost) {
        resizeWindow(width, height);
        return;
    }
    if (width == linuxEditor.windowWidth() && height == linuxEditor.windowHeight()) {
        rememberShownScale();
        return;
    }
    // The host may call setSize (or onSize) inside its answer: the view
    // manager already has the new scale, so that call takes the size too.
    askingHost = true;
    const bool agreed = !host || host->requestResize(width, height);
    askingHost = false;
    if (!agreed) {
        logMessage("The host refused the editor size %d x %d: the editor stays at %d x %d", width, height,
                   linuxEditor.windowWidth(), linuxEditor.windowHeight());
        followingHost = true;
        if (const ParamDef* scale = core.engine().findParameter("PCore", "GScale");
            scale && scaleSetting() != shownScaleSetting) {
            bridge->updateParameter(scale->index, &shownScaleSetting);
        }
        viewMan->setScale(shownScale);
        followingHost = false;
        return;
    }
    resizeWindow(width, height);
    rememberShownScale();
}

bool AM_PluginEditor::setSize(int width, int height)
{
    int ownWidth = 0;
    int ownHeight = 0;
    getSize(ownWidth, ownHeight);
    AM_Cairo_ViewMan* viewMan = linuxEditor.getViewMan();
    if (width == ownWidth && height == ownHeight) {
        if (viewMan) {
            followingHost = true;
            resizeWindow(width, height);
            followingHost = false;
        }
        return true;
    }
    if (!viewMan) {
        return false;
    }
    AM_ViewControl* top = viewMan->getFirstTopControl();
    const float skinWidth = top ? top->getBounds()[2] : static_cast<float>(kSkinWidth);
    const float skinHeight = top ? top->getBounds()[3] : static_cast<float>(kSkinHeight);
    for (const float factor : kUiSizeFactors) {
        if (static_cast<int>(std::floor(skinWidth * factor)) == width &&
            static_cast<int>(std::floor(skinHeight * factor)) == height) {
            followingHost = true;
            viewMan->setScale(factor);
            followingHost = false;
            rememberShownScale();
            return true;
        }
    }
    return false;
}

bool AM_PluginEditor::setHostScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0) {
        return false;
    }
    hostScale = scale;
    AM_Cairo_ViewMan* viewMan = linuxEditor.getViewMan();
    if (viewMan && scaleSetting() == 0.0f) {
        const float factor = nearestSizeFactor(scale);
        if (factor != viewMan->getScale()) {
            viewMan->setScale(factor);
        }
    }
    return true;
}

void AM_PluginEditor::close()
{
    if (bridge) {
        bridge->endOpenGestures();
    }
    // Only an editor that was open lets go of the queue, and only the last one.
    auto& editors = openEditors();
    if (const auto found = std::find(editors.begin(), editors.end(), this); found != editors.end()) {
        editors.erase(found);
        if (peerEditors().empty()) {
            core.setEditorAttached(false);
        }
    }
    linuxEditor.close();
    // The bridge outlives the view manager, which held it.
    bridge.reset();
}

void AM_PluginEditor::setVisible(bool visible)
{
    linuxEditor.setVisible(visible);
    const bool shownAgain = visible && hidden;
    hidden = !visible;
    if (shownAgain && linuxEditor.isOpen() && bridge) {
        // What changed while hidden was not drawn: every control follows the
        // engine again and the whole window is drawn at the next tick.
        bridge->refreshAllControls();
        if (AM_ViewMan* viewMan = linuxEditor.getViewMan()) {
            viewMan->invalidateRect(nullptr);
        }
    }
}

void AM_PluginEditor::processEvents()
{
    if (!connectionAlive()) {
        return;
    }
    linuxEditor.processEvents();
    connectionAlive();
}

bool AM_PluginEditor::connectionAlive()
{
    const int error = linuxEditor.connectionError();
    if (error == 0) {
        return true;
    }
    // A host whose loop polls the dead descriptor would spin on it: the
    // adapter takes it out before the connection (and its descriptor) goes.
    logMessage("the editor lost its connection to the X server (xcb error %d): the editor closes", error);
    if (host) {
        host->editorConnectionLost();
    }
    close();
    return false;
}

void AM_PluginEditor::replayChange(std::int32_t catalogueIndex, float value, void* context)
{
    auto* self = static_cast<AM_PluginEditor*>(context);
    self->bridge->applyEngineChange(catalogueIndex, value);
    for (AM_PluginEditor* peer : self->peerEditors()) {
        peer->bridge->applyEngineChange(catalogueIndex, value);
    }
}

std::vector<AM_PluginEditor*> AM_PluginEditor::peerEditors() const
{
    std::vector<AM_PluginEditor*> peers;
    for (AM_PluginEditor* editor : openEditors()) {
        if (editor != this && &editor->core == &core && editor->bridge && editor->linuxEditor.isOpen()) {
            peers.push_back(editor);
        }
    }
    return peers;
}

void AM_PluginEditor::peerValueChanged(int32_t catalogueIndex, float value)
{
    if (sharingWithPeers) {
        return;
    }
    sharingWithPeers = true;
    for (AM_PluginEditor* peer : peerEditors()) {
        peer->bridge->applyEngineChange(catalogueIndex, value);
    }
    sharingWithPeers = false;
}

void AM_PluginEditor::peerValuesReplaced()
{
    if (sharingWithPeers) {
        return;
    }
    sharingWithPeers = true;
    for (AM_PluginEditor* peer : peerEditors()) {
        peer->bridge->refreshAllControls();
        peer->bridge->followEnginePreset();
    }
    sharingWithPeers = false;
}

void AM_PluginEditor::idle()
{
    if (!linuxEditor.isOpen() || !bridge || !connectionAlive()) {
        return;
    }
    if (hidden) {
        // A hidden editor draws nothing and polls nothing: the queued host
        // changes are dropped (the showing refreshes every control) and only
        // the X connection is read, so its events do not pile up.
        const std::vector<AM_PluginEditor*> peers = peerEditors();
        if (std::none_of(peers.begin(), peers.end(), [](const AM_PluginEditor* peer) { return !peer->hidden; })) {
            core.drainEditorChanges(nullptr, nullptr);
        }
        linuxEditor.processEvents();
        return;
    }
    if (!core.drainEditorChanges(&replayChange, this)) {
        bridge->refreshAllControls();
        for (AM_PluginEditor* peer : peerEditors()) {
            peer->bridge->refreshAllControls();
        }
    }
    bridge->tickPresetLists();
    linuxEditor.idle();
}

void AM_PluginEditor::refreshAll()
{
    if (!linuxEditor.isOpen() || !bridge) {
        return;
    }
    // The values the queue still holds are older than the state now loaded.
    core.drainEditorChanges(nullptr, nullptr);
    // The queue is shared: every editor of the instance follows the load.
    bridge->refreshAllControls();
    bridge->followEnginePreset();
    for (AM_PluginEditor* peer : peerEditors()) {
        peer->bridge->refreshAllControls();
        peer->bridge->followEnginePreset();
    }
}
