// The view manager: opening and closing the editor, the root view, the GUI
// script entry points, the resource paths and the scale.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AM_View/ViewMan/AM_BuiltinScripts.h"
#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Wires/AM_WireCacheUpdater.h"
#include "AM_View/ViewMan/AM_ViewManFrames.h"
#include "AM_View/ViewMan/AM_ViewMan_Process.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace {

constexpr char kNoGuiResources[] = "Installation Issue: No GUI resources";
constexpr char kInstallationPane[] = "MsgPane";
// Valid "GScale" values: -3 (70 %) to 10 (200 %); 0 asks the preference.
constexpr int32_t kLowestScaleIndex = -3;
constexpr int32_t kHighestScaleIndex = 10;

// The bounding box of the control and all its descendants.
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

// initPreferences on a control, its descendants and its following siblings.
void initTreePreferences(AM_ViewControl* control)
{
    for (AM_ViewControl* c = control; c; c = asControl(c->getNextSibling())) {
        c->initPreferences();
        initTreePreferences(asControl(c->getFirstChild()));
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

// Makes each missing folder of path with mode 0755; true when path is a
// folder afterwards.
bool makeFolders(const boost::filesystem::path& path)
{
    boost::system::error_code error;
    if (boost::filesystem::is_directory(path, error)) {
        return true;
    }
    if (path.has_parent_path() && path.parent_path() != path && !makeFolders(path.parent_path())) {
        return false;
    }
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        return false;
    }
    return boost::filesystem::is_directory(path, error);
}

} // namespace

// --- opening -----------------------------------------------------------------------------

void AM_ViewMan::openGUI(float rect[4])
{
    assertMainThread();
    if (opened || closed || !rect) {
        return;
    }
    opened = true;
    std::copy(rect, rect + 4, editorRect);
    // The cable-image worker runs while any editor is open.
    AM_WireCacheUpdater::editorOpened();

    findProductEntry();
    if (AM_ViewManProcess::ProductEntry* entry = AM_ViewManProcess::findEntry(productInfo.pluginName)) {
        ++entry->openCount;
        productOpen = true;
    }
    registerBuiltins();
    registerViewPreferences();
    if (getProductOpenCount() == 1) {
        loadPreferences();
    }
    applyStoredGamma();
    chooseOpeningScale();
    if (!resourcePaths[AM_ViewResource::GRAPHICS].empty()) {
        loadGraphicsFolder(resourcePaths[AM_ViewResource::GRAPHICS]);
    }
    createEditRoot(rect);
    if (productInfo.skinEditorEnabled) {
        openSkinEditorPanes();
    }
    registerResourceFile(AM_ViewResource::PREFERENCES_MENU, "PreferencesMenu.txt");
    registerResourceFile(AM_ViewResource::INJECT, "Inject.txt");
    registerResourceFile(AM_ViewResource::GUI_SCRIPT, std::string(productInfo.pluginName) + ".txt");
    scanUserThemes();
    createRootView();
    loadMainScript(rect);
    announceOpened();
}

// Gamma: a stored name selects its index; anything else changes nothing.
void AM_ViewMan::applyStoredGamma()
{
    const char* gamma = getStringPreference("AllViews", "Graphics Gamma", 0, "neutral", kPreferenceSavedView);
    for (int32_t index = 0; gamma && index < kGammaCount; ++index) {
        if (std::strcmp(gamma, kGammaNames[index]) == 0) {
            setGammaIndex(index);
            break;
        }
    }
}

// Scale: "GScale" -3..10, or with 0 (or a value outside the size
// table, which is refused) the "DefaultUISize" preference.
void AM_ViewMan::chooseOpeningScale()
{
    bool scaleChosen = false;
    if (viewInterface) {
        if (const ParamDef* scaleParameter = viewInterface->findParameterIndex("PCore", "GScale")) {
            const float value = viewInterface->getParameterValue(scaleParameter->index, false);
            const auto index = static_cast<int32_t>(std::isfinite(value) ? std::trunc(value) : 0.0f);
            if (std::isfinite(value) && index >= kLowestScaleIndex && index <= kHighestScaleIndex && index != 0) {
                guiScale = kUiSizeFactors[index - kLowestScaleIndex];
                scaleChosen = true;
            } else if (index != 0 || !std::isfinite(value)) {
                logMessage("GScale %f is no editor size (-3 to 10): the size comes from DefaultUISize\n", value);
            }
        }
    }
    if (!scaleChosen) {
        if (const char* size = findPreference("AllViews", "DefaultUISize", 0)) {
            for (int32_t index = 0; index < kUiSizeCount; ++index) {
                if (std::strcmp(size, kUiSizeNames[index]) == 0) {
                    guiScale = kUiSizeFactors[index];
                    break;
                }
            }
        }
    }
    inverseScale = 1.0f / guiScale;
    if (AM_Context* context = getDrawContext()) {
        context->setScale(guiScale);
    }
}

// The edit-root pane: no control flags, no background colour.
void AM_ViewMan::createEditRoot(const float rect[4])
{
    editRootControl = createControl("Pane", rect);
    if (!editRootControl) {
        editRootControl = new AM_ViewManEditRoot(this, rect);
    }
    editRootControl->setName("editRootControl");
    editRootControl->setState(0);
    if (editRootControl->getNumColourSlots() > 0) {
        editRootControl->setColourSlot(nullptr, 0);
    }
    addTopControl(editRootControl, nullptr);
}

void AM_ViewMan::openSkinEditorPanes()
{
    editorEnabled = true;
    editingActive = true;
    registerResourceFile(AM_ViewResource::EDITOR_SETUP, "EditorSetup.txt");
    // The skin editor's own panes are optional: a resource folder without
    // them is no installation problem (its pane would cover the skin).
    const std::string& setup = resourcePaths[AM_ViewResource::EDITOR_SETUP];
    boost::system::error_code missing;
    if (!setup.empty() && boost::filesystem::exists(setup, missing)) {
        loadGuiScriptFile(setup, 0, nullptr);
    }
    editRootControl->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    if (auto* panes = asControl(editRootControl->getFirstChild())) {
        panes->setVisible(false, AM_ViewControl::ALL_LAYERS, true);
    }
}

void AM_ViewMan::loadMainScript(float rect[4])
{
    const std::string& mainScript = resourcePaths[AM_ViewResource::GUI_SCRIPT];
    if (editorEnabled) {
        if (!mainScript.empty()) {
            loadGuiScriptFile(mainScript, 1, nullptr, true);
        }
        return;
    }
    if (!mainScript.empty()) {
        scriptReader.forgetRefusals();
        // A skin of garbage is read line by line and makes nothing: the
        // installation pane says where its reading failed first.
        if (loadGuiScriptFile(mainScript, 0, nullptr, true) && !rootView->getFirstChild()) {
            showInstallationIssue(unreadableSkinText(mainScript, scriptReader.firstRefusal()).c_str());
        } else if (const std::string cut = cutSkinText(scriptReader.firstCutFile()); !cut.empty()) {
            // Half a skin would look like a finished one: the pane says why.
            showInstallationIssue(cut.c_str());
        }
    } else {
        showInstallationIssue(kNoGuiResources);
    }
    if (auto* mainPane = asControl(rootView->getFirstChild())) {
        fitEditorToMainPane(mainPane, rect);
    }
    editRootControl->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    editRootControl->setEditMode(false);
}

// The editor takes the size of the skin's main pane and all below it.
void AM_ViewMan::fitEditorToMainPane(AM_ViewControl* mainPane, float rect[4])
{
    float box[4];
    mainPane->copyBounds(box);
    uniteSubtree(asControl(mainPane->getFirstChild()), box);
    mainPane->moveBy(rect[0] - box[0], rect[1] - box[1], false, false);
    setSize(editRootControl, box[2], box[3]);
    setSize(rootView, box[2], box[3]);
    setSize(firstTopControl, box[2], box[3]);
    rect[2] = box[2] * guiScale;
    rect[3] = box[3] * guiScale;
    std::copy(rect, rect + 4, editorRect);
    std::memset(dirtyRects, 0, sizeof dirtyRects);
    dirtyRectCursor = 0;
    hasDirtyRect = false;
}

// The tree is read: preferences reach it, the controls and the engine hear
// that the editor is open, and the controls show the engine's values.
void AM_ViewMan::announceOpened()
{
    if (getOpenViewManagerCount() == 1) {
        loadPreferences();
    }
    registerViewPreferences();
    initTreePreferences(firstTopControl);
    editRootControl->broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::PREFERENCES, 0, &uiOpCount);
    if (viewInterface) {
        viewInterface->sendMessage("AudioMan", "COM_VIEW_INITIALIZED", "");
    }
    undoHistory.updateUndoButtons();
    editRootControl->broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::AFTER_OPEN, 0, nullptr);
    requestInterfaceNotify(true);
    if (getOpenViewManagerCount() == 1) {
        imageLoadRequested = imageLoadOnOpen;
    }
    if (viewInterface) {
        viewInterface->refreshAllControls();
    }
    setEditMode(isEditorEnabled());
}

void AM_ViewMan::registerBuiltins()
{
    // The registry itself was taken at construction; the colours are the
    // editor's own.
    if (firstColour) {
        return;
    }
    for (int32_t i = 0; i < kBuiltinColourCount; ++i) {
        const AM_BuiltinColour& builtin = kBuiltinColours[i];
        auto* colour = new AM_Colour(this, builtin.name, builtin.rgba);
        addColour(colour);
        if (builtin.marked) {
            colour->setOfferedAndNotWritten(true, true, false);
        }
    }
}

void AM_ViewMan::createRootView()
{
    assertMainThread();
    // Undo records and a pending text input point at the controls that go.
    // The request is dropped without an answer: its client may be one of them.
    clearUndoHistory();
    textInputClient = nullptr;
    textInputBuffer = nullptr;
    textInputData = nullptr;
    textInputState = 0;
    textInputRequests = 0;
    treeViewTarget = nullptr;
    // A menu's late answer would reach controls of the old tree, and the
    // overlay list points at panes that go with it.
    closeMenu();
    freeOverlayPanes();
    modalDepth = 0;
    gestureEndControl = nullptr;
    gestureEndTicks = 0;
    navigationAnchor = nullptr;
    renameTarget = nullptr;
    mouseDownResult = false;
    if (rootView) {
        AM_ViewControl* old = rootView;
        rootView = nullptr;
        selection = nullptr;
        hoverControl = nullptr;
        // The product's store outlives the controls: their listener entries go first.
        old->unregisterPreferenceListeners(false);
        old->unlink();
        delete old;
    }
    viewSlots[0].control = nullptr;
    viewSlots[1].control = nullptr;
    focusControl = nullptr;
    dragTarget = nullptr;
    if (!editRootControl) {
        updateTimerChain();
        updateDisplayChain();
        return;
    }
    const float* frame = editRootControl->getBounds();
    const float bounds[4] = {0.0f, 0.0f, frame[2], frame[3]};
    rootView = AM_RootView::create(this, bounds);
    editRootControl->addChildControl(rootView, AM_ViewControl::ALL_LAYERS, false);
    // The root view becomes the first child; the skin editor's panes made
    // before it follow it in their order.
    while (editRootControl->getFirstChild() != rootView) {
        AM_Tree* earlier = editRootControl->getFirstChild();
        earlier->unlink();
        editRootControl->addChild(earlier);
    }
    updateTimerChain();
    updateDisplayChain();
}

// --- GUI scripts -----------------------------------------------------------------------

bool AM_ViewMan::loadGuiScriptFile(const std::string& path, int32_t mode, const char* placeholderText,
                                   bool setsScriptPath)
{
    assertMainThread();
    modalDepth = 0;
    std::string file = path;
    if (mode == -1 && file.empty()) {
        file = resourcePaths[AM_ViewResource::GUI_SCRIPT];
        if (file.empty()) {
            showInstallationIssue(kNoGuiResources);
            return false;
        }
    }
    AM_GuiScriptFileOptions options;
    options.editable = mode != 0;
    options.placeholderText = placeholderText;
    options.setsScriptPath = setsScriptPath;
    return scriptReader.loadGuiScriptFile(file, options);
}

bool AM_ViewMan::parseGuiScriptText(const std::string& text, const char* placeholderText, int32_t mode)
{
    assertMainThread();
    return scriptReader.parseGuiScriptText(text.c_str(), placeholderText, mode != 0);
}

void AM_ViewMan::parseGuiScript(const char* text, int32_t length, bool editable, const char* fileName)
{
    assertMainThread();
    scriptReader.parseGuiScript(text, length, editable, fileName);
}

void AM_ViewMan::loadInjectScript(int32_t mode, const char* placeholderText)
{
    if (!resourcePaths[AM_ViewResource::INJECT].empty()) {
        loadGuiScriptFile(resourcePaths[AM_ViewResource::INJECT], mode, placeholderText);
    }
}

std::string AM_ViewMan::unreadableSkinText(const std::string& mainScript,
                                           const std::optional<AM_GuiScriptReader::Refusal>& refusal)
{
    const auto fileName = [](const std::string& path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    };
    if (!refusal) {
        return "Installation Issue: the skin " + fileName(mainScript) + " makes no controls";
    }
    return "Installation Issue: the skin cannot be read (" + fileName(refusal->file) + ", line " +
           std::to_string(refusal->line) + ")";
}

std::string AM_ViewMan::cutSkinText(const std::optional<AM_GuiScriptReader::Refusal>& cut)
{
    if (!cut) {
        return {};
    }
    const size_t slash = cut->file.find_last_of('/');
    const std::string name = slash == std::string::npos ? cut->file : cut->file.substr(slash + 1);
    return "Installation Issue: the skin " + name + " is cut short (it ends at line " +
           std::to_string(cut->line) + ")";
}

void AM_ViewMan::showInstallationIssue(const char* text)
{
    const std::string issue = text ? text : "";
    logMessage("%s\n", issue);
    installationIssues.push_back(issue);
    if (!firstTopControl) {
        return;
    }
    // The built-in pane replaces the skin: a pane shown before goes first,
    // so a second issue shows one pane with the newer text.
    if (auto* old = asControl(AM_GuiObject::findChildByName(firstTopControl, kInstallationPane));
        old && old != firstTopControl) {
        old->invalidate();
        old->removeFromTree();
        delete old;
    }
    parseGuiScriptText(AM_BuiltinScripts::INSTALLATION_PANE, nullptr, 0);
    auto* pane = asControl(AM_GuiObject::findChildByName(firstTopControl, kInstallationPane));
    if (!pane) {
        return;
    }
    const auto label = [pane](const char* name, const std::string& shownText, const char* fontSize) {
        auto* found = asControl(AM_GuiObject::findChildByName(pane, name));
        if (found) {
            found->takeCaptionText(shownText.c_str());
            found->readLayoutProperty("FontSize", 0, fontSize);
            // A long text (a file name and line, the support address) wraps
            // inside the pane instead of running past both of its sides.
            if (auto* text = dynamic_cast<AM_View_Label*>(found)) {
                text->multiLine = true;
                text->lineHeight = std::ceil(std::strtof(fontSize, nullptr) * 1.3f);
            }
        }
        return found;
    };
    // What the window system knows of the problem (a helper that cannot
    // run) goes with the text.
    const std::string& reason = getInstallationProblem();
    std::string message = issue.empty() ? (reason.empty() ? std::string("unspecified error") : reason) : issue;
    if (!issue.empty() && !reason.empty()) {
        message += " (" + reason + ")";
    }
    label("Message", message, "20.00");
    label("Message2", "please run the installer again", "20.00");
    label("Message4", std::string("if reinstalling does not help, please contact support: ") + productInfo.forumPage,
          "12.00");
    label("Message3", productInfo.pluginName, "20.00");
    // Centred in the editor when it is larger than the pane.
    float pageBounds[4];
    float paneBounds[4];
    firstTopControl->copyBounds(pageBounds);
    pane->copyBounds(paneBounds);
    const float dx = std::max(0.0f, (pageBounds[2] - paneBounds[2]) / 2.0f);
    const float dy = std::max(0.0f, (pageBounds[3] - paneBounds[3]) / 2.0f);
    if (dx > 0.0f || dy > 0.0f) {
        pane->moveBy(dx, dy, false, false);
    }
    pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    pane->invalidate();
}

AM_ViewControl* AM_ViewMan::getInstallationMessageLabel()
{
    AM_GuiObject* pane = firstTopControl ? AM_GuiObject::findChildByName(firstTopControl, kInstallationPane) : nullptr;
    return pane ? asControl(AM_GuiObject::findChildByName(pane, "Message3")) : nullptr;
}

const std::string& AM_ViewMan::getInstallationProblem() const
{
    static const std::string none;
    return none;
}

std::string AM_ViewMan::getResourceFolder()
{
    return resourcePaths[AM_ViewResource::FOLDER];
}

// --- closing -----------------------------------------------------------------------------

void AM_ViewMan::closeGUI()
{
    assertMainThread();
    if (closed) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
    completeClosing();
}

void AM_ViewMan::completeClosing()
{
    if (closed) {
        return;
    }
    isClosing = true;
    // A running sound-set job goes to the instance (or is stopped) before
    // the receiver and the preset lists go.
    handOverArchiveJob();
    archiveReceiver.reset();
    retiredReceivers.clear();
    if (guiAudioMan) {
        guiAudioMan->beginShutdown();
    }
    // The product's store outlives this editor: its listeners must not.
    if (firstTopControl) {
        firstTopControl->unregisterPreferenceListeners(true);
    }
    removeHandledPreferenceListeners();
    releaseProductOpen();
    clearUndoHistory();
    closeMenu();
    freeOverlayPanes();
    dragTarget = nullptr; // a control of the tree that goes
    // Jobs and input links refer to the tree that goes now.
    currentJob.reset();
    jobQueue.clear();
    gestureEndControl = nullptr;
    navigationAnchor = nullptr;
    renameTarget = nullptr;
    mouseDownResult = false;
    // Cable images of this editor are no longer wanted; the last editor
    // stops the worker.
    if (opened) {
        AM_WireCacheUpdater::editorClosed(static_cast<const AM_ViewManBase*>(this));
    }

    deleteTreeAndResources();

    if (counted) {
        counted = false;
        --AM_ViewManProcess::viewManagerCount();
    }
    setHost(nullptr);
    delete viewHost;
    viewHost = nullptr;
    if (registrarTaken) {
        registrarTaken = false;
        AM_View_ControlsRegistrar::release();
    }
    if (AM_ViewManProcess::viewManagerCount() == 0) {
        AM_ViewManProcess::deleteEntries();
    }
    closed = true;
}

// This editor no longer counts as open for its product.
void AM_ViewMan::releaseProductOpen()
{
    if (!productOpen) {
        return;
    }
    productOpen = false;
    AM_ViewManProcess::ProductEntry* entry = AM_ViewManProcess::findEntry(productInfo.pluginName);
    if (entry && --entry->openCount == 0 && entry->preferences) {
        // The product's last editor saves; the support folder is made
        // (mode 0755) when it is missing, so a first run keeps its choices.
        std::optional<boost::filesystem::path> folder;
        if (getSpecialFolderPathForPlugin(folder, kFolderSupport, 0, &productInfo, kFolderNoCheck) && folder) {
            makeFolders(*folder);
        }
        if (!AM_Preferences::save(AM_Preferences::preferencesFileName(&productInfo),
                                  entry->preferences->getSavedList(), &productInfo,
                                  AM_ViewManProcess::authorText())) {
            logMessage("Preferences of %s not saved\n", productInfo.pluginName);
        }
    }
}

// The tree, then the graphics and the colours: each list is unhooked from
// the view manager before it is deleted.
void AM_ViewMan::deleteTreeAndResources()
{
    AM_ViewControl* tree = firstTopControl;
    firstTopControl = nullptr;
    editRootControl = nullptr;
    rootView = nullptr;
    selection = nullptr;
    focusControl = nullptr;
    hoverControl = nullptr;
    timerChain = nullptr;
    displayChain = nullptr;
    viewSlots[0].control = nullptr;
    viewSlots[1].control = nullptr;
    delete tree;
    // The loader's list points at the graphics: it is joined before they go.
    imageLoader->stop();
    AM_Graphic* graphics = firstGraphic;
    firstGraphic = nullptr;
    lastGraphic = nullptr;
    copiedGraphic = nullptr;
    delete graphics;
    AM_Colour* colours = firstColour;
    firstColour = nullptr;
    lastColour = nullptr;
    nameIndex.forget();
    delete colours;
    delete guiAudioMan;
    guiAudioMan = nullptr;
    std::memset(dirtyRects, 0, sizeof dirtyRects);
    hasDirtyRect = false;
}

// --- resources -------------------------------------------------------------------------

void AM_ViewMan::setResourcePath(int32_t index, const std::string& path)
{
    if (index >= 0 && index < AM_ViewResource::COUNT) {
        resourcePaths[index] = path;
    }
}

void AM_ViewMan::clearResourcePath(int32_t index)
{
    setResourcePath(index, std::string());
}

std::optional<std::string> AM_ViewMan::getResourcePath(int32_t index)
{
    if (index < 0 || index >= AM_ViewResource::COUNT || resourcePaths[index].empty()) {
        return std::nullopt;
    }
    return resourcePaths[index];
}

std::FILE* AM_ViewMan::openResourceFile(int32_t index, bool forWriting)
{
    if (index < 0 || index >= AM_ViewResource::COUNT || resourcePaths[index].empty()) {
        return nullptr;
    }
    const std::string& path = resourcePaths[index];
    if (!forWriting) {
        // A FIFO or a device under a resource name would block or never end.
        boost::system::error_code error;
        if (!boost::filesystem::is_regular_file(path, error)) {
            return nullptr;
        }
    }
    return std::fopen(path.c_str(), forWriting ? "wb+" : "rb");
}

void AM_ViewMan::setResourceFolder(const std::string& folder, const std::string& name, int32_t index)
{
    if (index < 0 || index >= AM_ViewResource::COUNT) {
        return;
    }
    const boost::filesystem::path joined = boost::filesystem::path(folder) / name;
    resourcePaths[index] = makeFolders(joined) ? joined.string() : std::string();
}

void AM_ViewMan::registerResourceFile(int32_t index, const std::string& name)
{
    if (index < 0 || index >= AM_ViewResource::COUNT || !resourcePaths[index].empty()) {
        return;
    }
    const std::string& folder = resourcePaths[AM_ViewResource::FOLDER];
    if (!folder.empty()) {
        resourcePaths[index] = (boost::filesystem::path(folder) / name).string();
    }
}

// --- scale -------------------------------------------------------------------------------

void AM_ViewMan::setScale(float scale)
{
    if (!std::isfinite(scale) || scale <= 0.0f) {
        return;
    }
    guiScale = scale;
    inverseScale = 1.0f / scale;
    if (firstTopControl) {
        const float* bounds = firstTopControl->getBounds();
        const auto width = static_cast<int32_t>(std::floor(bounds[2] * scale));
        const auto height = static_cast<int32_t>(std::floor(bounds[3] * scale));
        if (AM_Context* context = getDrawContext()) {
            context->setScale(scale);
            context->setSize(width, height);
        }
        editorRect[2] = static_cast<float>(width);
        editorRect[3] = static_cast<float>(height);
        if (viewInterface) {
            viewInterface->resizeEditor(width, height);
        }
    }
    broadcast(0, AM_ControlMessage::SCALE_CHANGED, 0, nullptr);
    invalidateRect(nullptr);
}
