#pragma once
// AM_View_WavetableSelector ("WavetableSelector On-Off"): shows which
// wavetable an oscillator uses in two text lines and lets the user choose
// another from the process-wide wavetable library (WaveTableTree.h): a
// pop-up menu (nested for a small library, folder by folder for a large
// one), stepping from linked buttons, a refresh, an unload and a reveal of
// the file's folder in the file manager.
//
// Design notes:
// - Port 0 "Wavetable File" holds a WavetableFileRecord (624 bytes, below)
//   in a data block of at least 624 bytes; a smaller block is refused with
//   a logged line. Records go whole both ways: the engine's block is read
//   from the bridge's whole copy, and a sent record is the whole block
//   (zero after the record). Port 1 "Wavetable Status" is polled on the
//   timer: a change to exactly 1 re-reads the record.
// - Paths: a record's path (outside data from a preset or patch) is read up
//   to its first NUL or 512 bytes and always taken relative to the
//   wavetable folder (leading "/" dropped); a ".." component, or a lexical
//   result outside the folder, counts as not found. Nothing outside the
//   folder is ever looked at, shown or revealed.
// - Menu items carry the relative path of their node (kept by the control
//   until its next menu), resolved when chosen: a rebuild between showing
//   and choosing finds the path again or does nothing.
// - Undo: a step from a linked button adds a "Change Wave Table" record to
//   the step that button's press opened; a menu choice and "Unload Current"
//   arrive after the release and add one such record each and close it.
// - States: nothing loaded (kind 4), formula (kind 3), file (kind 0, with
//   the location text); browsing (large library only) starts when a folder
//   is chosen from the folder list and ends with a file chosen from the menu
//   or a change of visibility.
// - Threads: the host's main (editor) thread only.

#include "AM_View/Controls/Text/AM_FontControl.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

class AM_Context;
class WaveTableTree;

/// The value of the "Wavetable File" parameter, the same both ways.
struct WavetableFileRecord {
    static constexpr uint32_t MAGIC = 0x53464472; // "rDFS" in memory order
    static constexpr size_t PATH_BYTES = 512;
    // location
    static constexpr uint32_t LOCATION_NOT_FOUND = 0;
    static constexpr uint32_t LOCATION_WAVETABLE_FOLDER = 2;
    static constexpr uint32_t LOCATION_PRESET_FOLDER = 3;
    static constexpr uint32_t LOCATION_EMBEDDED = 6;
    // kind
    static constexpr uint32_t KIND_FILE = 0;
    static constexpr uint32_t KIND_FORMULA = 3;
    static constexpr uint32_t KIND_NONE = 4;

    /// A file's path below the wavetable folder, or a formula's term; not
    /// necessarily terminated when it comes from outside.
    char path[PATH_BYTES] = {};
    uint32_t magic = MAGIC;
    uint8_t reserved[8] = {};
    uint32_t location = 0;
    uint32_t kind = 0;
    uint8_t reserved2[92] = {};

    /// [any] The path text up to its first NUL, at most 512 bytes.
    std::string_view pathText() const;
    /// [any] A record of path (cut to 511 bytes), location and kind.
    static WavetableFileRecord make(std::string_view pathText, uint32_t location, uint32_t kind);
};
static_assert(sizeof(WavetableFileRecord) == 624, "the engine's record is 624 bytes");

class AM_View_WavetableSelector : public AM_FontControl {
public:
    enum Port : int32_t { PORT_FILE = 0, PORT_STATUS = 1 };
    enum Listener : int32_t { PREV_FOLDER = 0, NEXT_FOLDER = 1, PREV_TABLE = 2, NEXT_TABLE = 3 };
    enum ColourSlot : int32_t { COLOUR_BACKGROUND = 0, COLOUR_BORDER = 1, COLOUR_TEXT = 2 };
    enum GraphicSlot : int32_t { GRAPHIC_BACKGROUND = 0 };
    /// Menu commands: kind 5 in the low half, the sub-command in the high half.
    static constexpr int32_t COMMAND_KIND = 5;
    static constexpr int32_t COMMAND_TREE_ITEM = 0x00005;
    static constexpr int32_t COMMAND_ENTER_TERM = 0x10005;
    static constexpr int32_t COMMAND_REFRESH = 0x20005;
    static constexpr int32_t COMMAND_SHOW_IN_FILE_MANAGER = 0x30005;
    static constexpr int32_t COMMAND_UNLOAD = 0x40005;
    /// Editor-menu commands of this kind are taken and do nothing.
    static constexpr int32_t EDITOR_IGNORED_KIND = 16;
    static constexpr size_t LINE_BYTES = 128;
    /// Bytes of a formula term shown before "...".
    static constexpr size_t TERM_SHOWN_BYTES = 20;

    /// [main] The factory of "WavetableSelector On-Off" (also the clone factory).
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    AM_View_WavetableSelector(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Forgets a text input still open for the formula; the library stays.
    ~AM_View_WavetableSelector() override;

    const char* getTypeName() const override { return "WavetableSelector On-Off"; }

    /// [main] Port 0 takes only a data block of at least 624 bytes (else
    /// logged and left unbound); the rest as the base.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0: the 624 bytes become the record, the library is built
    /// when it is not, the full path is resolved; then the base.
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] A linked button pressed (value not 0): one step with undo.
    void listenedValueChanged(int32_t slot, const void* value) override;
    /// [main] 198 rebuilds the library; 67 ends the formula input (sent only
    /// when text was entered); every other code goes to the base first.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] Any button: the library menu.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Polls the status port (see the design notes).
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The control framework's editor menu, without the font submenus.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] No inspector properties (the GUI script keeps the base and font lines).
    int32_t getPropertyNames(PropertyEntry* out) override;
    void draw(AM_Context& context) override;
    /// [main] The base; a change of visibility ends browsing.
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;

    /// [main] Sends a record of path (location 2, kind 0) when its extension
    /// is one of the four accepted; nothing otherwise.
    virtual void selectFile(const std::string& relativePath);
    /// [main] Fills the two display lines from the record.
    virtual void updateDisplayTexts();

    /// [main] Builds the process-wide library from this editor's wavetable
    /// folder (created when missing); with force false only when there is none.
    void rebuildWavetableTree(bool force);
    /// [main] Steps to the neighbouring file (byFolder: of another folder),
    /// wrapping around; nothing when the library holds no other file.
    void stepWavetable(bool byFolder, bool backwards);

    /// [main] The wavetable folder of a view manager's product (created).
    static std::optional<boost::filesystem::path> wavetableFolder(AM_ViewManBase* viewMan);

    const WavetableFileRecord& getRecord() const { return record; }
    /// [main] The absolute path of the current file; empty for a formula,
    /// nothing loaded or a path that is not inside the folder.
    const std::string& getFullPath() const { return fullPath; }
    const char* getFirstLine() const { return firstLine; }
    const char* getSecondLine() const { return secondLine; }
    bool isBrowsing() const { return browsing; }
    const char* getBrowsedFolderName() const { return browsedFolderName; }
    const WavetableFileRecord& getFormulaRecord() const { return formulaRecord; }

    /// [any] Shortens text in place, one whole UTF-8 character at a time
    /// from its end (an invalid sequence one byte at a time), while
    /// fits(text) is false; stops when it is empty.
    template <typename Fits>
    static void fitText(char* text, Fits&& fits);
    /// [any] The byte length of text after removing its last character.
    static size_t withoutLastCharacter(const char* text, size_t length);

private:
    /// A menu item's target, kept until the next menu of this control.
    struct MenuTarget {
        std::string relativePath;
    };

    void resolveFullPath();
    const WaveTableTree* currentNode();
    void sendRecord(const WavetableFileRecord& sent);
    void addWaveTableUndo();
    void closeWaveTableUndo(bool opened);
    void chooseMenuTarget(const MenuTarget& target);
    void unloadCurrent();
    void showInFileManager();
    void* menuTargetFor(const WaveTableTree* node);
    void addWavetableMenuItems(const WaveTableTree* node, int32_t parentMenu, const WaveTableTree* current,
                               bool withSiblings);
    void addWavetableFolderItems(const WaveTableTree* node, int32_t parentMenu, const WaveTableTree* current,
                                 bool withSiblings);
    void addBrowsedFolderItems(const WaveTableTree* level, const WaveTableTree* current);
    void drawLine(AM_Context& context, char* text, float top);

    WavetableFileRecord record;
    std::string fullPath;
    char secondLine[LINE_BYTES] = {};
    char firstLine[LINE_BYTES] = {};
    float lastStatus = 0.0f;
    WavetableFileRecord formulaRecord;
    bool browsing = false;
    std::string browsedFolder;
    char browsedFolderName[LINE_BYTES] = {};
    bool formulaInputPending = false;
    std::deque<MenuTarget> menuTargets;
};

template <typename Fits>
void AM_View_WavetableSelector::fitText(char* text, Fits&& fits)
{
    size_t length = std::char_traits<char>::length(text);
    while (length > 0 && !fits(static_cast<const char*>(text))) {
        length = withoutLastCharacter(text, length);
        text[length] = '\0';
    }
}
