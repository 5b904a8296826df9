#pragma once
// AM_View_PresetSaver ("PresetSaver", 26 x 12): the small control through
// which the user saves presets and opens preset lists in the browser's
// panes. Its kind follows what the skin binds to its port "MPreset":
// - patch saver (nothing bound): saves the patch into "Presets" (the form,
//   or a quick save with Control), offers the patch formats and the tag pane;
// - module-preset saver (a module's preset-name text): saves, loads, copies
//   and pastes that module's presets and shows the current one's name;
// - tuning saver (the parameter named "Tuning"): works on the "Tuning" list.
// It is also a drop target for one preset or tune file of its list.
//
// Design notes:
// - Quick save writes only into the user preset folder: over a preset that
//   lies elsewhere (the factory presets) the form opens with the proposed
//   user path instead, so a factory file is never replaced by a click.
// - "Copy" reads the module's state through the bridge, which selects the
//   module through "PCore" "SelMod"; the selection found before is put back,
//   so a copy leaves no engine change behind.
// - Drops: only one regular file (no link, no folder) of the list's
//   extensions is offered a load; an unknown list kind or a user-data value
//   of another type answers "Not Allowed" with one logged line. Nothing is
//   thrown into the view manager.
// - "Show in File Manager" reveals the shown preset's file or the nearest
//   existing folder of the list's module; it creates no folder.
// - The module-preset clipboard is one record for the process (all
//   instances), touched on the editor thread only.
// - The lists, panes and named controls are not owned.

#include "AM_View/AM_ViewControl.h"
#include "presets/AM_Clipboard.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;

class AM_View_PresetSaver : public AM_ViewControl, public AM_DragDrop::Receiver {
public:
    enum Kind : int32_t { KIND_PATCH = 0, KIND_MODULE = 2, KIND_TUNING = 4 };
    enum ColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_BORDER,
        COLOUR_TEXT,
        COLOUR_BACKGROUND_HILITE,
        COLOUR_TEXT_HILITE,
        COLOUR_SLOT_COUNT
    };
    enum GraphicSlot : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_FOREGROUND, GRAPHIC_SLOT_COUNT };
    static constexpr int32_t PORT_PRESET = 0;
    static constexpr int32_t PORT_FORMAT = 1;
    static constexpr int32_t PORT_LOCKABLE = 2;
    /// The saver's menu commands (tag = n << 16 | 5).
    static constexpr uint32_t MENU_KIND = 5;
    static constexpr uint32_t CMD_SAVE_SETTINGS = 1;
    static constexpr uint32_t CMD_SHOW = 2;
    static constexpr uint32_t CMD_PRESET = 3;
    static constexpr uint32_t CMD_COPY = 4;
    static constexpr uint32_t CMD_PASTE = 5;
    static constexpr uint32_t CMD_TAG = 6;
    static constexpr uint32_t CMD_CLOSE_TAGS = 7;
    static constexpr uint32_t CMD_FIRST_FORMAT = 20;
    /// The edit-menu command of a pane of "Attach Pane".
    static constexpr int32_t EDIT_PANE_COMMAND = 16;
    static constexpr uint32_t menuTag(uint32_t command) { return command << 16 | MENU_KIND; }

    /// The process-wide module-preset clipboard.
    struct Clipboard {
        std::string folderKey;
        std::string name;
        std::vector<uint8_t> data;
    };
    static std::optional<Clipboard>& clipboard();

    /// [main] "PresetSaver <id>": three ports, five colour and two graphic slots.
    AM_View_PresetSaver(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "PresetSaver"; }
    /// [main] "openBrowserOption", "canCopyPaste", "canSave".
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Port 0 decides the kind and registers its list; then the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0's text is shown; port 1 is the patch format.
    void parameterValueChanged(int32_t port, const void* value) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override { mouseDown(point, modifiers); }
    void mouseDrag(const float point[2]) override { (void)point; }
    void mouseUp(const float point[2]) override { (void)point; }
    void draw(AM_Context& context) override;
    /// [main] The base edit menu, a separator and "Attach Pane".
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] A pane of "Attach Pane" becomes the client pane; the rest: the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    void writeLayoutProperties(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // The drop target.
    void dragEntered(AM_DragDrop::DragRecord& drag) override { (void)drag; }
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord& drag) override { return getDropActions(drag); }
    void dragLeft(AM_DragDrop::DragRecord& drag) override { (void)drag; }
    std::int32_t drop(AM_DragDrop::DragRecord& drag) override { return performDrop(drag) ? 1 : 0; }

    virtual int32_t getKind();
    virtual void copyModulePreset();
    virtual bool canPasteModulePreset();
    virtual void pasteModulePreset();
    virtual AM_DragDrop::Feedback getDropActions(AM_DragDrop::DragRecord& drag);
    virtual bool performDrop(AM_DragDrop::DragRecord& drag);

    /// [main] With a parameter on "MPreset": the name, cut to its capacity
    /// less one byte on a character boundary, becomes that parameter's text.
    void setShownName(const std::string& name);
    /// [main] The user folder quick save writes into (the list's folder).
    std::optional<std::string> quickSaveFolder(ModulePresetList& list) const;
    /// [main] "Show in File Manager": the path revealed (none: nothing).
    std::optional<std::string> pathToReveal();

    AM_ViewControl* clientPane = nullptr;
    std::string listName = "Presets";
    std::string parameterShortName;
    std::string shownName = ".!.";
    int32_t formatIndex = 1;
    int32_t openBrowserOption = 1;
    int32_t canCopyPaste = 1;
    int32_t canSave = 1;
    float textVOffset = -2.0f;

private:
    class LockEntries;
    /// [main] Binds "Lockable" to the tuning table of the tuning's module.
    void bindTuningTable(const ParamDef& tuning);
    ModulePresetList* findList() const;
    AM_ViewControl* rootControl(const char* controlName) const;
    int32_t patchClick(const float point[2], int32_t modifiers);
    int32_t moduleClick(const float point[2], int32_t modifiers);
    void openSaveForm(ModulePresetList& list, const std::string& proposal, int64_t nameLimit);
    void quickSave(ModulePresetList& list, int32_t modifiers);
    void saveSettings();
    void reveal();
    void handToPresetType();
    int32_t dropTypeCode(const ModulePresetList& list);
};
