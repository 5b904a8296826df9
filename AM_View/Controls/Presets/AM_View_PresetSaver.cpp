// The preset saver: its kinds, drawing, clicks and menus, the quick save,
// the links into the browser's panes, the module-preset clipboard and the
// drops of preset and tune files.

#include "AM_View/Controls/Presets/AM_View_PresetSaver.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_FileNames.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetFileHelpers.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetListItem.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace fs = boost::filesystem;

namespace {

const int32_t kTextTypes[] = {AM_ParamTypeText};
const int32_t kValueTypes[] = {AM_ParamTypeInteger, AM_ParamTypeReal};
// Each row gives the port's index, its name, the number of accepted types and the array that holds
// them, so the count must match the array: 1 for kTextTypes, 2 for kValueTypes. The rows follow
// the PORT_ constants, because bindTuningTable indexes this table with PORT_LOCKABLE.
const PortDefinition kPorts[] = {
    {0, "MPreset", 1, kTextTypes},
    {1, "Format", 2, kValueTypes},
    {2, "Lockable", 2, kValueTypes},
};
// In the order of the COLOUR_ slots, since a slot is addressed by number. Each name must fit in 31
// characters plus the terminator.
const char kColourNames[AM_View_PresetSaver::COLOUR_SLOT_COUNT][32] = {
    "Background", "Border", "Text", "BackgroundHilite", "TextHilite",
};
const char kGraphicNames[AM_View_PresetSaver::GRAPHIC_SLOT_COUNT][32] = {"PresetSaverBackground",
                                                                          "PresetSaverForeGround"};

constexpr int32_t kDatabaseReady = 6;
/// The tuning table parameter the tuning saver's "Lockable" port watches.
constexpr char kTuningTable[] = "MTunT";
constexpr float kFontSize = 9.0f;
constexpr char kNotAllowed[] = "Not Allowed";
/// The clipboard item type codes of the lists' kinds.
constexpr int32_t kItemPresets = 3;
constexpr int32_t kItemModulePresets = 5;
constexpr int32_t kItemTuneFiles = 6;
// Compared with an item's type, whereas the three codes above are compared with its kind. A drop
// has to match on both.
constexpr int32_t kItemFiles = 1;

// Reads a fixed-size character field that may be filled to its last byte without a terminator;
// strnlen stops at the size.
std::string textOf(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

/// `text` cut to at most `bytes` bytes, not inside a UTF-8 character.
std::string cutUtf8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes) {
        return text;
    }
    // Steps back while the first byte to be dropped is a continuation byte (10xxxxxx). "aé" is 61
    // C3 A9: cut to 2 bytes, A9 is a continuation byte, so the end moves to 1, where C3 starts the
    // character, and "a" remains. Reading text[end] is in range because the text is longer than
    // `bytes` here.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Compares whole path components after links and ".." are resolved. For the folder /a/User, the
// file /a/User/x is inside, but /a/User2/x is not, although its text starts the same way. A folder
// counts as inside itself.
bool isInside(const fs::path& file, const fs::path& folder)
{
    boost::system::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    const fs::path target = fs::weakly_canonical(file, error);
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (t == target.end() || *b != *t) {
            return false;
        }
    }
    return true;
}

} // namespace

/// The generic lock and MIDI-learn entries of the saver's ports, built into
/// the table where the model puts them; their commands go to the control.
class AM_View_PresetSaver::LockEntries : public AM_Menu::Item {
public:
    // Keeps a reference, so neither this item nor a copy of it may outlive the saver.
    explicit LockEntries(AM_View_PresetSaver& owner) : saver(owner) {}
    // Neither this nor findAction claims a command, which leaves the generic entries to the
    // control's own command handling.
    bool handleCommand(uint32_t) override { return false; }
    AM_Menu::Action* findAction(uint32_t) override { return nullptr; }
    // moduleClick composes a menu model before there is a table to add port entries to. This item
    // waits in the model and adds them once the parent menu's number is known.
    void appendTo(AM_ViewManBase*, int32_t parent, uint32_t, uint32_t&) override
    {
        saver.buildPortLockMenu(parent, {PORT_LOCKABLE});
    }
    std::unique_ptr<AM_Menu::Item> copyItem() const override { return std::make_unique<LockEntries>(saver); }

private:
    AM_View_PresetSaver& saver;
};

// One clipboard shared by all savers, which is what lets a preset copied in one saver be pasted in
// another. It holds no value until the first copy.
std::optional<AM_View_PresetSaver::Clipboard>& AM_View_PresetSaver::clipboard()
{
    static std::optional<Clipboard> shared;
    return shared;
}

AM_View_PresetSaver::AM_View_PresetSaver(AM_ViewManBase* owner, const float rect[4]) : AM_ViewControl(owner, rect)
{
    // The port count of 3 given below must equal the number of rows in kPorts; the colour and
    // graphic counts come from the slot constants.
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 3, kPorts, 0, nullptr, COLOUR_SLOT_COUNT, kColourNames, GRAPHIC_SLOT_COUNT,
                               kGraphicNames, false);
}

// The factory that the constructor registers with setCreator. The new control is returned as a
// plain pointer, so the caller has to take charge of it.
AM_ViewControl* AM_View_PresetSaver::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_PresetSaver(owner, rect);
}

int32_t AM_View_PresetSaver::getPropertyNames(PropertyEntry* out)
{
    int32_t n = 0;
    // The rows point straight at the members, so the members must live as long as the rows are
    // used. The base class appends its rows behind these three, and the sum is returned; `out`
    // needs room for both.
    out[n++] = makePropertyRow("openBrowserOption", PropertyEntry::INTEGER, &openBrowserOption, 0, 1, 1, 1);
    out[n++] = makePropertyRow("canCopyPaste", PropertyEntry::INTEGER, &canCopyPaste, 0, 1, 1, 1);
    out[n++] = makePropertyRow("canSave", PropertyEntry::INTEGER, &canSave, 0, 1, 1, 1);
    return n + AM_ViewControl::getPropertyNames(out + n);
}

// Looks the list up by name on each call instead of keeping a pointer, so a list that is added or
// replaced later is still found. Null without a bridge or without a list of that name; callers
// test for it.
ModulePresetList* AM_View_PresetSaver::findList() const
{
    AM_View_Interface* bridge = getBridge();
    return bridge ? bridge->findPresetList(listName.c_str()) : nullptr;
}

AM_ViewControl* AM_View_PresetSaver::rootControl(const char* controlName) const
{
    if (!viewMan) {
        return nullptr;
    }
    // A name that is not found and a child that is no AM_ViewControl both give null, so callers
    // treat a pane the layout lacks as an ordinary case.
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), controlName));
}

// The order of the tests matters: a missing preset port or the list name "Presets" means a patch
// saver before the parameter's name is looked at. After that, the long name "Tuning" separates
// tuning savers from module savers.
int32_t AM_View_PresetSaver::getKind()
{
    const ParamDef* preset = getPortParameter(PORT_PRESET);
    if (!preset || listName == "Presets") {
        return KIND_PATCH;
    }
    return textOf(preset->longName, sizeof preset->longName) == "Tuning" ? KIND_TUNING : KIND_MODULE;
}

void AM_View_PresetSaver::handToPresetType()
{
    if (auto* label = dynamic_cast<AM_View_Label*>(rootControl("_PresetType"))) {
        label->setText(listName.c_str());
    }
}

// Connecting the preset port decides which list this saver works on. A module parameter names the
// list by its long name, and the list is added if there is none; a tuning parameter uses the
// bridge's tuning folder name and adds no list. The base call comes last and runs even if the list
// setup threw, so the port is passed on in either case.
void AM_View_PresetSaver::connectParameter(int32_t port, const ParamDef* p)
{
    AM_View_Interface* bridge = getBridge();
    if (port == PORT_PRESET && p && bridge) {
        const std::string longName = textOf(p->longName, sizeof p->longName);
        try {
            if (longName != "Tuning") {
                listName = longName;
                parameterShortName = textOf(p->shortName, sizeof p->shortName);
                if (!bridge->findPresetList(listName.c_str())) {
                    // The maximum is the capacity in bytes for the preset's name. NaN, infinity,
                    // zero and negative values become 0, because converting NaN or infinity to an
                    // integer is undefined.
                    const float capacity = std::isfinite(p->maximum) && p->maximum > 0.0f ? p->maximum : 0.0f;
                    bridge->addModulePresetList(listName.c_str(), parameterShortName.c_str(), kPresetListModulePresets,
                                                static_cast<int64_t>(capacity));
                }
                handToPresetType();
            } else {
                listName = bridge->getTuningFolder(*p);
                // If there is no such list, parameterShortName keeps its former value.
                if (ModulePresetList* tuning = bridge->findPresetList(listName.c_str())) {
                    parameterShortName = tuning->shortName;
                }
                bindTuningTable(*p);
            }
        } catch (const std::exception& error) {
            logMessage("PresetSaver %s: no preset list for %s: %s", getName(), longName.c_str(), error.what());
        }
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_PresetSaver::bindTuningTable(const ParamDef& tuning)
{
    // The tuning table of the tuning's module: its lock and MIDI-learn
    // entries join the saver's menu.
    AM_View_Interface* bridge = getBridge();
    // The way goes from the tuning parameter's module id to the module's short name, and from
    // there to its table parameter. Both lookups can fail, and then the Lockable port stays
    // unconnected and moduleClick leaves out the lock entries.
    const AM_ModuleDirectoryEntry* module = bridge ? bridge->getModuleEntry(tuning.moduleId) : nullptr;
    if (!module) {
        return;
    }
    const std::string moduleName = textOf(module->shortName, sizeof module->shortName);
    if (!bridge->findParameterIndex(moduleName.c_str(), kTuningTable)) {
        logMessage("PresetSaver %s: module %s has no %s", getName(), moduleName.c_str(), kTuningTable);
        return;
    }
    // The port is found by its name, taken from kPorts so that it cannot drift from the registered
    // one.
    connectPortByName(kPorts[PORT_LOCKABLE].name, moduleName.c_str(), kTuningTable, nullptr);
}

void AM_View_PresetSaver::parameterValueChanged(int32_t port, const void* value)
{
    if (port == PORT_FORMAT && value) {
        // The format arrives as a float and is cut to a whole number, the form in which patchClick
        // compares it to set the tick.
        formatIndex = static_cast<int32_t>(*static_cast<const float*>(value));
    } else if (port == PORT_PRESET && value && getPortParameter(PORT_PRESET)) {
        const ParamDef* preset = getPortParameter(PORT_PRESET);
        // The maximum bounds the read: with 32, at most 32 bytes are looked at, terminator or not.
        // With a maximum below 1 there is no bound, and the value has to be terminated.
        const size_t capacity = preset->maximum >= 1.0f ? static_cast<size_t>(preset->maximum) : 0;
        const auto* text = static_cast<const char*>(value);
        shownName = capacity ? std::string(text, strnlen(text, capacity)) : std::string(text);
    }
    AM_ViewControl::parameterValueChanged(port, value);
    invalidate();
}

// Writes the preset parameter and leaves shownName alone; that member is set in
// parameterValueChanged, when the new value is reported. Code that runs right after this call
// should not count on shownName being new.
void AM_View_PresetSaver::setShownName(const std::string& nameText)
{
    const ParamDef* preset = getPortParameter(PORT_PRESET);
    AM_View_Interface* bridge = getBridge();
    if (!preset || !bridge) {
        return;
    }
    // One byte is kept for the terminator: a maximum of 32 leaves 31 bytes of text. A maximum
    // below 1 gives a capacity of 1, which cuts the name to an empty string and keeps the
    // subtraction from wrapping around.
    const size_t capacity = preset->maximum >= 1.0f ? static_cast<size_t>(preset->maximum) : 1;
    const std::string cut = cutUtf8(nameText, capacity - 1);
    bridge->updateParameter(preset->index, cut.c_str());
}

// --- edit mode ---------------------------------------------------------------------------

int32_t AM_View_PresetSaver::buildEditMenu(const float point[2], bool show)
{
    // The base class is called with `show` false so that it just adds its entries; the caller's
    // `show` goes to the helper, which gets this callback to fill the menu.
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        const int32_t panes = menu.addSubMenu(0, "Attach Pane", 0, false);
        if (panes > 0) {
            // The broadcast lets panes put themselves into the submenu, with the attached one
            // passed along. The choice comes back in handleMenuCommand, with the pane in the
            // entry's data.
            broadcast(FLAG_CONTROL, AM_ControlMessage::OFFER_PANE, panes, clientPane);
        }
    });
}

bool AM_View_PresetSaver::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                            const AM_MenuEntry& entry)
{
    // The tag of the editor menu, the pane command and a non-null data pointer are all required
    // before the data is cast to a control.
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == EDIT_PANE_COMMAND && entry.data) {
        auto* pane = static_cast<AM_ViewControl*>(entry.data);
        // A saver cannot be its own pane; such a choice falls through to the base class.
        if (pane && pane != this) {
            std::printf("adding clientPane to %s\n", name);
            clientPane = pane;
            std::printf("done adding clientPane to %s\n", name);
            std::fflush(stdout);
            invalidate();
            return true;
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

// --- drawing and script lines ------------------------------------------------------------

void AM_View_PresetSaver::draw(AM_Context& context)
{
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    // Must be matched by popClip at the end, so a part that has no colour or graphic is skipped
    // instead of returning early.
    context.pushClip();
    context.intersectClipRect(area);
    if (AM_Graphic* background = getGraphic(GRAPHIC_BACKGROUND)) {
        background->draw(context, area, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    if (AM_Colour* fill = getColour(COLOUR_BACKGROUND)) {
        context.setColour(fill);
        context.fillRect(area);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    AM_Colour* text = getColour(COLOUR_TEXT);
    if (text && getPortParameter(PORT_PRESET)) {
        context.setFontSize(kFontSize);
        context.setColour(text);
        // "none" exists on screen only; shownName stays empty, which pathToReveal relies on.
        const std::string shown = shownName.empty() ? std::string("none") : shownName;
        context.drawText(shown.c_str(), Rect{area.x, area.y + textVOffset, area.width, area.height}, 1, true);
    }
    context.popClip();
}

void AM_View_PresetSaver::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    // The pane is stored by name, because a pointer means nothing in a saved layout. Without a
    // pane no line is written.
    if (clientPane) {
        std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='1' value='%s'", getName(),
                     clientPane->getName());
    }
}

void AM_View_PresetSaver::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    AM_ViewControl::readLayoutProperty(key, id, value);
    if (key && value && std::strcmp(key, "clientpane") == 0) {
        // The name is looked up at once, so the pane must already be in the control tree when its
        // line is read; otherwise clientPane becomes null.
        clientPane = rootControl(value);
    }
}

// --- clicks and menus --------------------------------------------------------------------

bool AM_View_PresetSaver::mouseDown(const float point[2], int32_t modifiers)
{
    // getKind also answers KIND_PATCH for a saver whose list is "Presets". If such a saver has a
    // preset port, the second test sends it to moduleClick.
    if (getKind() == KIND_PATCH && !getPortParameter(PORT_PRESET)) {
        patchClick(point, modifiers);
    } else {
        moduleClick(point, modifiers);
    }
    return false;
}

void AM_View_PresetSaver::openSaveForm(ModulePresetList& list, const std::string& proposal, int64_t nameLimit)
{
    if (viewMan) {
        viewMan->requestSavePresetForm(list.longName.c_str(), proposal, nameLimit);
    }
}

// Gives the folder of the current preset, provided that it lies within the list's own folder. With
// the list folder /U/Presets and the current file /U/Presets/Bass/a, the result is
// /U/Presets/Bass, so a quick save stays in the subfolder. No list folder, no current preset or a
// file elsewhere gives no value, and quickSave opens the form.
std::optional<std::string> AM_View_PresetSaver::quickSaveFolder(ModulePresetList& list) const
{
    const std::optional<fs::path> folder = list.listFolder();
    if (!folder || list.currentPresetPath.empty() || !isInside(list.currentPresetPath, *folder)) {
        return std::nullopt;
    }
    return fs::path(list.currentPresetPath).parent_path().string();
}

// Saves under the current name without asking, then moves on if a modifier is held: SUPER loads
// the previous preset, SHIFT the next one. SUPER wins when both are held.
void AM_View_PresetSaver::quickSave(ModulePresetList& list, int32_t modifiers)
{
    if (list.databaseState() == kDatabaseReady || !list.database) {
        if (const std::optional<std::string> folder = quickSaveFolder(list)) {
            list.savePatch(list.currentPresetName, true, fs::path(*folder));
        } else {
            // Not a user preset (a factory one, or none): the form proposes a user file instead.
            openSaveForm(list, list.buildSavePath(true, list.currentPresetName), list.nameLengthLimit);
            // No step to another preset here: the form has yet to be answered, and loading another
            // preset would replace the state it is meant to save.
            return;
        }
    }
    if (modifiers & AM_InputModifier::SUPER) {
        list.loadPreviousPreset();
    } else if (modifiers & AM_InputModifier::SHIFT) {
        list.loadNextPreset();
    }
}

// A context click offers the formats and the tag pane, a CONTROL click does a quick save, and a
// plain click opens the save form.
int32_t AM_View_PresetSaver::patchClick(const float point[2], int32_t modifiers)
{
    ModulePresetList* list = findList();
    AM_View_Interface* bridge = getBridge();
    if (modifiers & AM_InputModifier::CONTEXT) {
        const ParamDef* format = getPortParameter(PORT_FORMAT);
        // The Format port is connected on the first context click if the layout has not done so.
        // It is read again afterwards, because connecting may have failed.
        if (!format && bridge) {
            if (const ParamDef* found = bridge->findParameterIndex("PCore", "PForm")) {
                connectParameter(PORT_FORMAT, found);
                format = getPortParameter(PORT_FORMAT);
            }
        }
        if (format && viewMan && bridge) {
            AM_Menu::Menu menu(viewMan);
            uint32_t listed = 0;
            // Both ends of the range are included, one entry for each whole number, and the bridge
            // supplies the text for each value.
            for (int32_t v = static_cast<int32_t>(format->minimum); v <= static_cast<int32_t>(format->maximum); ++v) {
                char text[64] = {};
                const float value = static_cast<float>(v);
                bridge->formatParameterValue(format->index, &value, text, sizeof text);
                const std::string title = text;
                // The two export formats are not offered by this product.
                if (title == "nksf" || title == "nksfx") {
                    continue;
                }
                AM_Menu::Action* entry = menu.addTaggedAction(
                    title,
                    [this, v] {
                        // `v` is captured by value, since the loop has moved on when the entry is
                        // chosen. The port takes a pointer to a float, hence the conversion;
                        // formatIndex is set at once so that the next menu ticks the right entry.
                        const float chosen = static_cast<float>(v);
                        sendPortValue(PORT_FORMAT, &chosen);
                        formatIndex = v;
                    },
                    menuTag(CMD_FIRST_FORMAT + listed));
                entry->flags |= AM_MenuTable::CHECKABLE | (v == formatIndex ? AM_MenuTable::CHECKED : 0u);
                // Counts the entries added rather than the values, so tags stay consecutive when a
                // format is skipped. If the values run from 0 and value 1 is skipped, value 2 gets
                // the tag CMD_FIRST_FORMAT + 1 but still sends 2.
                ++listed;
            }
            if (AM_ViewControl* tagPane = rootControl("TagPane")) {
                menu.addSeparator();
                // One entry serves as the switch: its text and its action depend on whether the
                // pane is showing as the menu is built.
                if (tagPane->isShown(false)) {
                    menu.addTaggedAction(
                        "Close Tags", [tagPane] { tagPane->setVisible(false, ALL_LAYERS, false); },
                        menuTag(CMD_CLOSE_TAGS));
                } else {
                    AM_Menu::Action* tag = menu.addTaggedAction(
                        "Tag this Patch", [tagPane] { tagPane->setVisible(true, ALL_LAYERS, false); },
                        menuTag(CMD_TAG));
                    // Tagging needs a database that is ready. This differs from saving, where a
                    // list without any database is accepted; closing the pane is possible in
                    // either case.
                    if (!list || !list->database || list->databaseState() != kDatabaseReady) {
                        tag->flags |= AM_MenuTable::UNAVAILABLE;
                    }
                }
            }
            viewMan->openMenu(this, point, 0);
            return viewMan->popupMenu(menu, 0);
        }
    }
    if (!list) {
        return 0;
    }
    if (modifiers & AM_InputModifier::CONTROL) {
        quickSave(*list, modifiers);
        return 0;
    }
    // While the list has a database that is not ready, a plain click does nothing.
    if (list->databaseState() == kDatabaseReady || !list->database) {
        openSaveForm(*list, list->buildSavePath(true, list->currentPresetName), list->nameLengthLimit);
    }
    return 0;
}

// A plain click points the preset browser at this saver, but just if the layout has a
// "_PresetFolders" manager and openBrowserOption is on. In all other cases, and on a context
// click, the saver shows its own menu.
int32_t AM_View_PresetSaver::moduleClick(const float point[2], int32_t modifiers)
{
    ModulePresetList* list = findList();
    auto* folders = dynamic_cast<AM_View_PresetManager*>(rootControl("_PresetFolders"));
    if ((modifiers & AM_InputModifier::CONTEXT) || !folders || !openBrowserOption) {
        if (!viewMan) {
            return 0;
        }
        AM_Menu::Menu menu(viewMan);
        if (canCopyPaste) {
            menu.addTaggedAction("Copy", [this] { copyModulePreset(); }, menuTag(CMD_COPY));
            // Paste stays visible when nothing fits, but unavailable. pasteModulePreset tests
            // again when it runs.
            AM_Menu::Action* paste =
                menu.addTaggedAction("Paste", [this] { pasteModulePreset(); }, menuTag(CMD_PASTE));
            if (!canPasteModulePreset()) {
                paste->flags |= AM_MenuTable::UNAVAILABLE;
            }
        }
        const ParamDef* preset = getPortParameter(PORT_PRESET);
        if (getKind() != KIND_TUNING && canSave && preset) {
            menu.addTaggedAction("Save " + textOf(preset->longName, sizeof preset->longName) + " Settings",
                                 [this] { saveSettings(); }, menuTag(CMD_SAVE_SETTINGS));
        }
        if (!listName.empty()) {
            menu.addTaggedAction("Show in File Manager", [this] { reveal(); }, menuTag(CMD_SHOW));
        }
        if (list) {
            // Brings displayedItems up to date before the entries are made from it.
            list->refreshCurrentFolder(false);
            if (!list->displayedItems.empty()) {
                menu.addSeparator();
                for (const PresetListItem& item : list->displayedItems) {
                    // Path and name are copied for the callback, because displayedItems can be
                    // rebuilt before it runs and `item` would then dangle.
                    const std::string itemPath = makePresetItemPath(item);
                    const std::string itemName = item.entry ? item.entry->name : item.displayKey();
                    // The preset entries share one tag, so each is told apart by the callback it
                    // carries.
                    menu.addTaggedAction(
                        itemName,
                        [this, itemPath, itemName] {
                            // Looked up again rather than captured, for the list may no longer be
                            // there when the entry runs.
                            ModulePresetList* presets = findList();
                            if (!presets || !viewMan) {
                                return;
                            }
                            // The record is added before the load, so that it can hold the state
                            // to go back to. The new name is written before the step closes and so
                            // belongs to the same undo step. The step is also closed when the load
                            // fails, so it does not stay open.
                            viewMan->addUndoRecord(new AM_ViewControl_StateUndo(viewMan, "preset", presets));
                            if (presets->loadPresetFile(itemPath)) {
                                setShownName(itemName);
                            }
                            viewMan->closeUndoStep();
                        },
                        menuTag(CMD_PRESET));
                }
            }
        }
        if (getPortParameter(PORT_LOCKABLE)) {
            menu.addSeparator();
            menu.items.push_back(std::make_unique<LockEntries>(*this));
        }
        viewMan->openMenu(this, point, 0);
        return viewMan->popupMenu(menu, 0);
    }
    // A tuning saver is known to the browser by its list's name, the others by the preset
    // parameter's long name. The same text goes to the folder manager and the selector, so that
    // both show one module.
    const std::string target = getKind() == KIND_TUNING || !getPortParameter(PORT_PRESET)
                                   ? listName
                                   : textOf(getPortParameter(PORT_PRESET)->longName,
                                            sizeof getPortParameter(PORT_PRESET)->longName);
    folders->setModuleName(target);
    bool wasLinked = false;
    if (auto* selector = dynamic_cast<AM_View_PresetSelector*>(rootControl("_ModulePresets"))) {
        // Must be read before linkModuleList, which links this saver; afterwards the answer would
        // no longer tell whether it had been linked before the click.
        wasLinked = selector->getPresetSaver() == this;
        selector->linkModuleList(target, this);
        selector->invalidate();
    }
    handToPresetType();
    if (clientPane) {
        // A hidden pane is shown; a visible one is closed just when this saver was already linked.
        // With savers A and B on one pane, clicking A opens it, clicking B keeps it open and
        // switches the module, and clicking B again closes it.
        if (!clientPane->isShown(false)) {
            clientPane->setVisible(true, ALL_LAYERS, false);
        } else if (wasLinked) {
            clientPane->setVisible(false, ALL_LAYERS, false);
        }
    }
    return 0;
}

void AM_View_PresetSaver::saveSettings()
{
    const ParamDef* preset = getPortParameter(PORT_PRESET);
    AM_View_Interface* bridge = getBridge();
    if (!preset || !bridge) {
        return;
    }
    // Asks for the list by the parameter's long name, the name under which connectParameter added
    // it.
    ModulePresetList* list = bridge->findPresetList(textOf(preset->longName, sizeof preset->longName).c_str());
    if (!list) {
        return;
    }
    const auto* current = static_cast<const char*>(bridge->getParameterValuePointer(preset->index));
    // The name's length is limited by the parameter's maximum, since the stored text need not be
    // terminated. A null pointer gives an empty name.
    const std::string text = current ? std::string(current, strnlen(current, static_cast<size_t>(preset->maximum)))
                                     : std::string();
    // The list has to know which parameter holds the preset's name before the form opens, because
    // the saving itself starts from the form and not from here.
    list->setSavedNameParameter(preset->index);
    openSaveForm(*list, list->buildSavePath(true, text), static_cast<int64_t>(preset->maximum));
}

// Prefers the file of the preset shown, and otherwise gives a folder. No value means that there is
// no list name or that no folder on the way up exists.
std::optional<std::string> AM_View_PresetSaver::pathToReveal()
{
    if (listName.empty()) {
        return std::nullopt;
    }
    ModulePresetList* list = findList();
    boost::system::error_code error;
    if (list && !shownName.empty()) {
        for (const PresetListItem& item : list->displayedItems) {
            if (item.entry && item.entry->name == shownName) {
                const std::string file = makePresetItemPath(item);
                if (fs::exists(file, error)) {
                    return file;
                }
                // The search ends at the first item of that name, even if its file is missing; the
                // folder is then used instead.
                break;
            }
        }
    }
    // The module's folder without making it: the nearest folder that exists.
    const PluginIdentity* identity = list ? list->editor.getPluginIdentity() : nullptr;
    // Stays without a value if the special folder cannot be found; the loop below then starts with
    // an empty path and ends at once.
    std::optional<fs::path> folder;
    if (listName == "Tuning" || (list && list->listKind == kPresetListTuningFiles)) {
        getSpecialFolderPathForPlugin(folder, kFolderTunefiles, 0, identity, kFolderNoCheck);
    } else if (getSpecialFolderPathForPlugin(folder, kFolderModules, 0, identity, kFolderNoCheck) && folder) {
        const std::string key = presetFolderNameForModule(listName);
        // The key is appended only if it is a plain path component, so the result cannot leave the
        // modules folder. Otherwise the modules folder itself is used.
        if (isSafePathComponent(key)) {
            *folder /= key;
        }
    }
    // Climbs until a directory exists: if /U/Modules/Filter is missing but /U/Modules is there,
    // the latter is returned. Nothing is created on the way.
    for (fs::path at = folder.value_or(fs::path()); !at.empty(); at = at.parent_path()) {
        if (fs::is_directory(at, error)) {
            return at.string();
        }
        // Ends the walk at the root, so the loop does not depend on what parent_path gives for a
        // root.
        if (at == at.root_path()) {
            break;
        }
    }
    return std::nullopt;
}

void AM_View_PresetSaver::reveal()
{
    const std::optional<std::string> path = pathToReveal();
    if (!path) {
        return;
    }
    // A failed reveal, whether reported by the return value or by a filesystem exception, is
    // logged and has no other effect on the saver.
    try {
        if (!revealInFileManager(*path)) {
            logMessage("PresetSaver %s: the file manager did not show '%s'", getName(), path->c_str());
        }
    } catch (const fs::filesystem_error& error) {
        logMessage("PresetSaver %s: '%s' cannot be shown: %s", getName(), path->c_str(), error.what());
    }
}

// --- clipboard ---------------------------------------------------------------------------

void AM_View_PresetSaver::copyModulePreset()
{
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    // The read selects the module; what was selected before comes back.
    const ParamDef* select = bridge->findParameterIndex("PCore", "SelMod");
    // Must be read before getStateInfo, which can change the selection. Without the parameter, the
    // 0 is never used.
    const float selectedBefore = select ? bridge->getParameterValue(select->index, false) : 0.0f;
    std::vector<uint8_t> state = bridge->getStateInfo(listName.c_str());
    // Written back just when the value really changed, which spares the other controls a needless
    // update.
    if (select && bridge->getParameterValue(select->index, false) != selectedBefore) {
        bridge->updateParameter(select->index, &selectedBefore);
    }
    std::optional<Clipboard>& shared = clipboard();
    if (!shared) {
        shared.emplace();
    }
    // canPasteModulePreset compares this key, so it has to be made by the same function in both
    // places. It is the module's folder name and not the list name, so two lists that share a
    // folder can exchange presets.
    shared->folderKey = presetFolderNameForModule(listName);
    shared->name = shownName;
    // The state is moved, not copied; `state` must not be used after this.
    shared->data = std::move(state);
}

bool AM_View_PresetSaver::canPasteModulePreset()
{
    const std::optional<Clipboard>& shared = clipboard();
    // An empty clipboard is ruled out first, which makes the access to its key valid.
    return shared && shared->folderKey == presetFolderNameForModule(listName);
}

void AM_View_PresetSaver::pasteModulePreset()
{
    AM_View_Interface* bridge = getBridge();
    // The clipboard may have changed since the menu was built, so the check that set the Paste
    // entry is repeated. It also guarantees that the clipboard holds a value when it is
    // dereferenced below.
    if (!canPasteModulePreset() || !bridge || !viewMan) {
        return;
    }
    // The road of every preset load (undo step, module, current preset,
    // host notice); a refused paste changes nothing and the list says why.
    const Clipboard& shared = *clipboard();
    ModulePresetList* list = findList();
    if (!list || !list->loadPastedPatch(shared.name, shared.data)) {
        return;
    }
    // Done after the load was accepted, so a refused paste leaves the old name in place. The
    // controls are refreshed last and then read the pasted values.
    setShownName(shared.name);
    bridge->refreshAllControls();
}

// --- drops -------------------------------------------------------------------------------

int32_t AM_View_PresetSaver::dropTypeCode(const ModulePresetList& list)
{
    switch (list.listKind) {
    case kPresetListAllFormats:
    case kPresetListAllFormatsAlt:
        return kItemPresets;
    case kPresetListModulePresets:
        return kItemModulePresets;
    case kPresetListTuningFiles:
        return kItemTuneFiles;
    default:
        logMessage("PresetSaver %s: list '%s' of kind %d takes no drops", getName(), list.longName.c_str(),
                   list.listKind);
        return -1;
    }
}

// Judges a drag without changing anything. The answer starts as a refusal, and the action is
// filled in after the last test has passed, so each early return refuses the drop.
AM_DragDrop::Feedback AM_View_PresetSaver::getDropActions(AM_DragDrop::DragRecord& drag)
{
    AM_DragDrop::Feedback answer;
    answer.text = kNotAllowed;
    ModulePresetList* list = findList();
    if (!list) {
        return answer;
    }
    const int32_t code = dropTypeCode(*list);
    if (code < 0) {
        return answer;
    }
    for (const AM_Clipboard::Item& item : drag.items) {
        if (item.type != kItemFiles || item.kind != code) {
            continue;
        }
        // Only the first matching item counts, and only as exactly one regular file of the list's extensions.
        const auto* paths = std::get_if<0>(&item.payload);
        if (!paths || paths->size() != 1) {
            return answer;
        }
        const fs::path path = paths->front();
        boost::system::error_code error;
        // symlink_status looks at the link and not at its target, so a symbolic link to a preset
        // file is refused as not regular.
        const fs::file_status status = fs::symlink_status(path, error);
        if (error || status.type() != fs::regular_file || !list->acceptsFile(path)) {
            return answer;
        }
        if (list->listKind == kPresetListModulePresets) {
            const boost::any* moduleType = item.findUserData(AM_Clipboard::kShortModuleTypeKey);
            // The pointer form of any_cast gives null on a different type instead of throwing. It
            // matches std::string exactly; a character pointer stored there would not count.
            const auto* moduleText = moduleType ? boost::any_cast<std::string>(moduleType) : nullptr;
            if (moduleType && !moduleText) {
                logMessage("PresetSaver %s: a dropped item's module type is no text", getName());
            }
            // A module preset is accepted just by a saver of the same module type, compared
            // through the short folder name. A missing type is refused too.
            if (!moduleText || *moduleText != presetFolderShortNameForModule(parameterShortName)) {
                return answer;
            }
        }
        // The source of the drag must also permit unpacking; a fitting file alone is not enough.
        if ((drag.allowedOperations & AM_Clipboard::kDropUnpack) == 0) {
            return answer;
        }
        answer.action = AM_Clipboard::kDropUnpack;
        answer.extra = static_cast<int32_t>(paths->size());
        // The stem drops the last extension only: "Warm.pad.tun" gives "Warm.pad".
        answer.detail = path.stem().string();
        if (list->listKind == kPresetListModulePresets) {
            answer.text = "Load " + listName + " Preset %1";
        } else if (list->listKind == kPresetListTuningFiles) {
            answer.text = "Load Tune File %1";
        } else {
            answer.text = "Load Preset %1";
        }
        return answer;
    }
    return answer;
}

// Repeats the whole judgement of getDropActions at the time of the drop, because list and file may
// have changed since the drag was last judged. Returns true once the file was loaded.
bool AM_View_PresetSaver::performDrop(AM_DragDrop::DragRecord& drag)
{
    ModulePresetList* list = findList();
    const AM_DragDrop::Feedback verdict = getDropActions(drag);
    if (!list || verdict.action == 0) {
        return false;
    }
    const int32_t code = dropTypeCode(*list);
    for (const AM_Clipboard::Item& item : drag.items) {
        // This filter must stay the same as the one in getDropActions. The first item that passes
        // is then the one that was judged, which is why its payload is known to hold exactly one
        // path and the two accesses below cannot fail.
        if (item.type != kItemFiles || item.kind != code) {
            continue;
        }
        const std::string path = std::get<0>(item.payload).front();
        // On failure the name is left alone, so the saver does not show a preset that was not
        // loaded.
        if (!list->loadPresetFile(path)) {
            return false;
        }
        const std::string stem = fs::path(path).stem().string();
        // A list limit of 32 allows 31 bytes of name. With a limit of 0 or 1 the room is worked
        // out from the stem, as decomposing makes text longer: "é" grows from 2 bytes to 3. A stem
        // of 10 bytes gets 44.
        const size_t limit = list->nameLengthLimit > 1 ? static_cast<size_t>(list->nameLengthLimit - 1) : stem.size() * 4 + 4;
        // Two limits apply in turn: the list's limit here, then the preset parameter's capacity
        // inside setShownName.
        setShownName(normalizeUtf8Decomposed(stem.c_str(), limit));
        return true;
    }
    return false;
}
