#pragma once
// AM_GuiScriptReader: reads GUI scripts (skins) into an editor. A script is
// a text of records, one per line, each a keyword and quoted attributes
// (ObjectLibrary/AM_TaggedRecord.h):
//
//   CONTROL type='Knob' name='Cutoff' bounds='10 20 48 48' parent='Main'
//   PROPERTY control='Cutoff' name='colours' id='0' value='red'
//   PARAMETER control='Cutoff' port='value' module='VCF1' parameter='Cutoff'
//   INCLUDE filename='Skins/Dark.txt'
//
// Design notes:
// - The reader serves one view manager: AM_ViewMan holds one and forwards
//   parseGuiScript, loadGuiScriptFile, parseGuiScriptText, includeScript and
//   applyViewProperty to it. The view manager is reached through its base
//   (AM_ViewManBase) and through AM_GuiScriptTarget below, the few further
//   operations a read needs.
// - Cursors: the current control and the current container guide name
//   lookups. They are process-wide, as every editor of the process reads on
//   the host's main thread, and reset to the first top control at the start
//   of every text (debug builds assert the thread).
// - Skins are outside input (themes come with downloaded sound sets):
//   * INCLUDE and ALTERNATIVE take only relative names without "..", and the
//     resolved file must lie inside the resource folder;
//   * a file that is being read is not read again (an INCLUDE of itself, or
//     a cycle), and reads nest at most kMaxReadDepth deep;
//   * a script sets preferences only of the groups "All" and "AllViews",
//     never "DefaultSkin", and only with texts that fit their fields;
//   * dot records are logged and skipped, never broadcast;
//   * every refused line is logged with its file and line (at most
//     kMaxLoggedProblems lines per text, then one line with the rest's
//     count) and the read goes on with the next record.
// - guiScriptPath (where the script writer saves) follows only reads that
//   ask for it (the main script, an applied theme), never an INCLUDE.
// - States of a read: idle -> reading a text (cursors set) -> nested reads
//   (INCLUDE, THEME) share the cursors -> idle. Objects made belong to the
//   view manager (controls to the tree, graphics and colours to its lists).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AM_Colour;
class AM_Graphic;
class AM_ViewControl;
class AM_ViewManBase;
struct ControlTypeRecord;

/// What the reader needs of a view manager beyond AM_ViewManBase. AM_ViewMan
/// implements it; the reader's tests use a small fake.
class AM_GuiScriptTarget {
public:
    /// [main] The GUI resource folder (resource 3), empty while unset.
    virtual std::string getResourceFolder() = 0;
    /// [main] The registry record of that type name, or null: tells a type
    /// this build cannot make from one that is not known at all.
    virtual const ControlTypeRecord* findControlType(const char* typeName) = 0;
    /// [main] Registers the colour and appends it to the colour list (owned).
    virtual void addColour(AM_Colour* colour) = 0;
    /// [main] Hangs a colour below a gradient as its last element (owned by
    /// the gradient from then on).
    virtual void addColourElement(AM_Colour* gradient, AM_Colour* element);
    /// [main] A text's read begins (true) or ends (false), nested reads
    /// included: the view manager may answer name look-ups from an index
    /// meanwhile. Nothing by default.
    virtual void setNameIndexing(bool reading);
    /// [main] The theme kind in use (0: an alternative or the default), and
    /// its change by a THEME line or an INCLUDE of "default".
    virtual int32_t getCurrentTheme() = 0;
    virtual void setCurrentTheme(int32_t kind) = 0;
    /// [main] Registers a skin unless one with an equal file is registered.
    virtual void addTheme(const char* file, const char* name, int32_t kind, bool hasEditorSetup) = 0;
    /// [main] The first registered theme of exactly that name: its file
    /// (kind 0: relative to the resource folder; kind >= 1: a full path) and
    /// kind; false when none.
    virtual bool findThemeByName(const char* name, std::string& file, int32_t& kind) = 0;
    /// [main] The skin that INCLUDE "default" reads: its file and kind, as
    /// findThemeByName answers them (the choice file, kind 0, by default).
    virtual void getDefaultSkin(std::string& file, int32_t& kind) = 0;
    /// [main] The next object instance number (V_PROPERTY "ObjectInstance").
    virtual void setObjectInstance(int32_t next) = 0;
    /// [main] The process-wide author text (cut to 126 characters by the reader).
    virtual void setAuthorName(const char* text) = 0;
    /// [main] Where the script writer saves, and the script the editor edits.
    virtual void setGuiScriptPath(const std::string& path) = 0;
    virtual void setEditedScriptPath(const std::string& path) = 0;
    /// [main] A file read that found no script; the view manager shows the
    /// installation issue (or, before it has that pane, logs it).
    virtual void showInstallationIssue(const char* message) = 0;
    /// [main] The root view, shown after every file read; null before it exists.
    virtual AM_ViewControl* getRootView() = 0;
    /// [main] A file read begins: no modal pane is open any more.
    virtual void resetModalDepth() = 0;
    /// [main] One line about the read (file and line in front). The base
    /// hands it to the logger; tests collect it.
    virtual void logScriptProblem(const std::string& text);

protected:
    ~AM_GuiScriptTarget() = default;
};

/// How loadGuiScriptFile reads a file.
struct AM_GuiScriptFileOptions {
    /// What the text creates becomes part of the editable skin.
    bool editable = false;
    /// Non-null: every "*placeholder*" is replaced by it, and a text without
    /// one is not read.
    const char* placeholderText = nullptr;
    /// The file becomes guiScriptPath and the edited script (the main script
    /// and an applied theme); never for INCLUDE, "Inject.txt" or
    /// "PreferencesMenu.txt". Ignored with placeholder text.
    bool setsScriptPath = false;
};

class AM_GuiScriptReader {
public:
    /// Largest script file read (bigger ones are refused and logged).
    static constexpr uint64_t kMaxScriptBytes = 16u * 1024u * 1024u;
    /// Files read inside one another at most (the outermost one included).
    static constexpr int32_t kMaxReadDepth = 8;
    /// Lines logged about one text before the rest are only counted.
    static constexpr int32_t kMaxLoggedProblems = 50;
    /// The placeholder marker (13 characters).
    static constexpr char kPlaceholder[] = "*placeholder*";

    /// The first line a read refused: where it is and why.
    struct Refusal {
        std::string file;
        int32_t line = 0;
        std::string reason;
    };

    /// [main] A reader for this view manager (both are the same object in
    /// the editor; tests pass a fake for each).
    AM_GuiScriptReader(AM_ViewManBase& viewMan, AM_GuiScriptTarget& target);

    AM_GuiScriptReader(const AM_GuiScriptReader&) = delete;
    AM_GuiScriptReader& operator=(const AM_GuiScriptReader&) = delete;

    /// [main] Reads a whole text (AM_ViewMan::parseGuiScript): the cursors
    /// start at the first top control; every record is applied or refused
    /// (logged with fileName and its line), none stops the read. A length
    /// below 1 reads nothing. fileName may be null ("GUI script").
    void parseGuiScript(const char* text, int32_t length, bool editable, const char* fileName = nullptr);

    /// [main] The first line refused since forgetRefusals (or the reader's
    /// making), in any file read meanwhile; empty when none was.
    const std::optional<Refusal>& firstRefusal() const { return firstRefused; }
    /// [main] Starts counting afresh: the next refused line is the first.
    void forgetRefusals()
    {
        firstRefused.reset();
        firstCut.reset();
    }
    /// [main] The first file read since forgetRefusals that was cut short (a
    /// copy or download that stopped; see cutShort), with the line it ends
    /// at; empty when none was.
    const std::optional<Refusal>& firstCutFile() const { return firstCut; }
    /// [any] Whether text (the file's whole text) was cut short: it ends
    /// inside a line (that line), or it names its last line in one of its
    /// first ten lines ("// ends with: <line>") and ends otherwise (its last
    /// line). Empty for a whole text.
    static std::optional<Refusal> cutShort(const std::string& file, const std::string& text);

    /// [main] Reads a script file (AM_ViewMan::loadGuiScriptFile). A
    /// relative path is taken inside the resource folder (refused when it
    /// leaves it); an absolute one as given (the view manager's own
    /// resources and user themes). A file being read is refused, as is a
    /// read deeper than kMaxReadDepth. A missing, unreadable or empty file
    /// logs one line with the file and the reason and shows the
    /// installation issue. After the read the root view is shown. True when
    /// the text was read.
    bool loadGuiScriptFile(const std::string& path, const AM_GuiScriptFileOptions& options);

    /// [main] The placeholder replacement and the read on a copy of text
    /// (AM_ViewMan::parseGuiScriptText); without placeholder text the text is
    /// read as it is. True when it was read.
    bool parseGuiScriptText(const char* text, const char* placeholderText, bool editable,
                            const char* fileName = nullptr);

    /// [main] The INCLUDE of a script (AM_ViewMan::includeScript): "default"
    /// reads the default skin (and makes its kind the current theme); any
    /// other name must be relative, without "..", inside the resource
    /// folder. Read editable when the skin editor is available.
    void includeScript(const char* fileName);

    /// [main] A V_PROPERTY line (AM_ViewMan::applyViewProperty):
    /// "ObjectInstance", "Author" and "Preference" (groups "All" and
    /// "AllViews" only, not "DefaultSkin"); other names are ignored.
    void applyViewProperty(const char* name, int32_t id, const char* value);

    /// [any] text with every "*placeholder*" replaced by replacement, from
    /// the start on (inserted text is not searched again); false and text
    /// unchanged when there is no marker.
    static bool replacePlaceholders(std::string& text, const char* replacement);

    /// [any] The file of a relative script name inside folder (symbolic
    /// links resolved), as INCLUDE and ALTERNATIVE take it; empty, with why
    /// set, when the name is absolute, climbs out with "..", or the file
    /// would lie outside the folder.
    static std::string confinedScriptPath(const std::string& folder, const std::string& name, std::string& why);

    /// [any] Whether a script may set that preference (DEFAULT lines and
    /// "Preference" records): groups "All" and "AllViews", not "DefaultSkin",
    /// texts of at most 31 characters.
    static bool isScriptPreference(const char* group, const char* name, const char* value);

    /// [main] The process-wide cursors (null while no script was read).
    static AM_ViewControl* getCurrentControl();
    static AM_ViewControl* getCurrentContainer();

    /// [main] Lines refused (logged or counted) since the reader was made;
    /// the tests and the fuzz target read it.
    int32_t getRefusedLineCount() const { return refusedLines; }

private:
    struct ReadContext;
    void handleRecord(ReadContext& context);
    void applyRecord(ReadContext& context);

    // One handler per record keyword (handlerOf holds the table); each reads
    // its attributes, refuses what it cannot apply and applies the rest.
    using RecordHandler = void (AM_GuiScriptReader::*)(ReadContext& context);
    static RecordHandler handlerOf(const char* keyword);
    void readControl(ReadContext& context);
    void readProperty(ReadContext& context);
    void readParameter(ReadContext& context);
    void readListener(ReadContext& context);
    void readGraphic(ReadContext& context);
    void readGraphicProperty(ReadContext& context);
    void readColour(ReadContext& context);
    void readColourElement(ReadContext& context);
    void readDefault(ReadContext& context);
    void readViewProperty(ReadContext& context);
    void readInclude(ReadContext& context);
    void readAlternative(ReadContext& context);
    void readTheme(ReadContext& context);

    // Steps of the handlers above.
    void refuseUnmadeControl(ReadContext& context, const char* type);
    AM_ViewControl* findParentControl(ReadContext& context, AM_ViewControl* control, const char* parentName,
                                      AM_ViewControl* firstTop);
    AM_Graphic* makeGraphic(ReadContext& context, const char* type, const char* name);
    void readColourRecord(ReadContext& context, bool element);
    void refuse(ReadContext& context, const std::string& reason);
    bool isBeingRead(const std::string& path) const;

    AM_ViewManBase& viewMan;
    AM_GuiScriptTarget& target;
    /// The files being read, outermost first.
    std::vector<std::string> openFiles;
    /// The text being read, innermost (null between reads).
    ReadContext* current = nullptr;
    int32_t refusedLines = 0;
    std::optional<Refusal> firstRefused;
    std::optional<Refusal> firstCut;
};
