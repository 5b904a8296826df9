/*
 * Reads a line-based GUI script and turns it into controls, graphics, colours, connections, themes
 * and preferences. loadGuiScriptFile resolves and reads a file, parseGuiScript cuts its text into
 * records, and applyRecord picks a handler by the first token, which makes the change through the
 * view manager or the target. INCLUDE and THEME call back into loading, so reads nest: the context
 * of each text is chained through current, open files sit on a stack, and two file-level cursors
 * remember the last control and container. A bad record is refused and counted, and the read goes
 * on with the next one.
 */
#include "AM_View/ViewMan/AM_GuiScriptReader.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TaggedRecord.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_ShapeGraphic.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "platform/AM_OutsideFile.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string_view>

namespace fs = boost::filesystem;

namespace {

// Entries of the attribute table (ObjectLibrary/AM_TaggedRecord.cpp).
enum : uint32_t {
    // The numbers are positions in that table, so the two must change together. The gaps (3, 6 and
    // 10) are entries this reader does not ask for.
    CONTROL_TYPE = 0,
    CONTROL_NAME = 1,
    CONTROL_BOUNDS = 2,
    CONTROL_PARENT = 4,
    CONTROL_LAYER_MASK = 5,
    GRAPHIC_NAME = 7,
    GRAPHIC_PATH = 8,
    GRAPHIC_TYPE = 9,
    PROPERTY_CONTROL = 11,
    PROPERTY_NAME = 12,
    PROPERTY_ID = 13,
    PROPERTY_VALUE = 14,
    GR_PROPERTY_GRAPHIC = 15,
    GR_PROPERTY_NAME = 16,
    GR_PROPERTY_ID = 17,
    GR_PROPERTY_VALUE = 18,
    V_PROPERTY_NAME = 19,
    V_PROPERTY_ID = 20,
    V_PROPERTY_VALUE = 21,
    COLOUR_NAME = 22,
    COLOUR_RGBA = 23,
    COLOUR_LOCATION = 24,
    ELEMENT_NAME = 25,
    ELEMENT_PARENT = 26,
    ELEMENT_RGBA = 27,
    ELEMENT_LOCATION = 28,
    LISTENER_CONTROL = 29,
    LISTENER_PORT = 30,
    LISTENER_LISTENTO = 31,
    LISTENER_EXTPORT = 32,
    PARAMETER_CONTROL = 33,
    PARAMETER_PORT = 34,
    PARAMETER_MODULE = 35,
    PARAMETER_PARAMETER = 36,
    PARAMETER_VALUESTRING = 37,
    INCLUDE_FILENAME = 38,
    ALTERNATIVE_FILENAME = 39,
    ALTERNATIVE_NAME = 40,
    THEME_NAME = 41,
    DEFAULT_TYPE = 42,
    DEFAULT_PROPERTY = 43,
    DEFAULT_ID = 44,
    DEFAULT_VALUE = 45,
};

// The process-wide cursors: every editor reads on the host's main thread,
// and each text starts them afresh. They hold nothing between reads.
AM_ViewControl* currentControl = nullptr;
// PROPERTY lines look here before the whole tree, so a name used in several containers resolves to
// the one the script is working in.
AM_ViewControl* currentContainer = nullptr;
// Texts being read (nested reads included); the cursors are cleared when the
// outermost one ends, so they never point into a tree that was deleted since.
int32_t readsInProgress = 0;

constexpr char kNoResources[] = "Installation Issue: No GUI resources";
// Longest text a "Preference" record may carry (the preferences file's limit).
constexpr std::size_t kMaxPreferenceText = 254;
// Group, name and value of a preference live in 32-byte fields.
constexpr std::size_t kMaxPreferenceField = 31;
// A longer author text is cut to this many bytes, whereas an overlong preference is refused.
constexpr std::size_t kMaxAuthorText = 126;
// Bounds beyond this are not editor coordinates; they are taken as this.
constexpr float kMaxCoordinate = 100000.0f;

// Null text matches nothing, so a missing attribute can be compared without a check. The
// comparison is exact, including case.
bool equals(const char* text, const char* word)
{
    return text && std::strcmp(text, word) == 0;
}

// For strlen, std::string and "%s", which need a real string where a record may lack the
// attribute.
const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// A null start gives null, so callers may pass a cursor or root that is not set.
AM_ViewControl* findControl(AM_ViewControl* start, const char* name)
{
    return start ? asControl(AM_GuiObject::findChildByName(start, name)) : nullptr;
}

// Whether a script may set a preference of that group and name: the view
// preferences only. "AudioPrefs" reaches the audio side and "DefaultSkin"
// makes a theme load itself again.
const char* refusedPreference(const char* group, const char* name, const char* value)
{
    // A list of what is allowed: an unknown, empty or differently cased group such as "all" is
    // refused.
    if (!equals(group, "All") && !equals(group, "AllViews"))
        return "only the groups 'All' and 'AllViews' may be set by a script";
    if (equals(name, "DefaultSkin"))
        return "'DefaultSkin' may not be set by a script";
    // The arguments must not be null here; callers check them or pass them through orEmpty. 31
    // characters and the terminator just fill a 32-byte field, so 31 pass and 32 are refused.
    if (std::strlen(group) > kMaxPreferenceField || std::strlen(name) > kMaxPreferenceField ||
        std::strlen(value) > kMaxPreferenceField)
        return "a group, name or value longer than 31 characters";
    // Null means allowed. A reason is a string literal, so the pointer stays valid for the caller.
    return nullptr;
}

// The receiver of a "Preference" record's three fields: checks them against
// what a script may set, then stores them without saving the file.
class ScriptPreferenceStorage : public AM_IPreferencesStorage {
public:
    // Holds references, so the view manager and the refusal string must outlive it.
    // applyViewProperty creates it on the stack for a single addEntryFromText call.
    ScriptPreferenceStorage(AM_ViewManBase& viewMan, std::string& refusal) : viewMan(viewMan), refusal(refusal) {}

    void storePreference(const char* group, const char* name, const char* value, std::int32_t id, std::int32_t,
                         bool) override
    {
        // This interface returns nothing, so the reason travels back through the caller's string,
        // which stays untouched when the preference is accepted.
        if (const char* why = refusedPreference(orEmpty(group), orEmpty(name), orEmpty(value))) {
            refusal = why;
            return;
        }
        viewMan.setPreference(group, name, value, id, kPreferenceSaved, false);
    }
    const char* getPreferenceValue(const char* group, const char* name, std::int32_t id) override
    {
        return viewMan.findPreference(group, name, id);
    }
    // Does nothing, so a preference text cannot change the author; that is the job of the "Author"
    // view property.
    void setAuthor(const char*) override {}

private:
    AM_ViewManBase& viewMan;
    std::string& refusal;
};

// Counts the lines a stretch of text ends: a line feed, or a carriage return
// not followed by one.
int32_t countLines(const char* text, int32_t from, int32_t to, int32_t end)
{
    // The look-ahead uses end, the end of the whole text, not to. If a stretch stops between CR
    // and LF, the CR is not counted and the next stretch counts the LF, so the pair remains one
    // line.
    int32_t lines = 0;
    for (int32_t i = from; i < to; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= end || text[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

// A name a script may INCLUDE or announce: relative, not empty, without a
// ".." component.
const char* refusedScriptName(std::string_view name)
{
    // Has to come first, as front() on an empty view is undefined.
    if (name.empty())
        return "an empty file name";
    if (name.front() == '/')
        return "an absolute path";
    std::size_t start = 0;
    while (start <= name.size()) {
        // min turns "not found" into the end of the name, so the last component is tested too. For
        // "a/../b" the components are "a" and then "..", which is refused; "a..b" is one ordinary
        // component and passes.
        const std::size_t stop = std::min(name.find('/', start), name.size());
        if (name.substr(start, stop - start) == "..")
            return "a path that climbs out with '..'";
        start = stop + 1;
    }
    return nullptr;
}

// The file of a relative name inside folder, with symbolic links resolved;
// empty (and why set) when it would lie outside the folder.
std::string confinedPath(const std::string& folder, const std::string& name, std::string& why)
{
    if (folder.empty()) {
        why = "there is no resource folder";
        return {};
    }
    // The check on the text comes first and gives the clearer reason. The comparison of resolved
    // paths below is still needed, because a symbolic link inside the folder can lead out of it
    // without any "..".
    if (const char* refused = refusedScriptName(name)) {
        why = refused;
        return {};
    }
    boost::system::error_code error;
    const fs::path base = fs::weakly_canonical(fs::path(folder), error);
    if (error) {
        why = "the resource folder cannot be resolved";
        return {};
    }
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file is not
    // refused here; it fails later, when it is read.
    const fs::path file = fs::weakly_canonical(base / name, error);
    if (error) {
        why = "the path cannot be resolved";
        return {};
    }
    // Component-wise prefix: "/res" must not admit "/res2/x".
    auto baseIt = base.begin();
    auto fileIt = file.begin();
    // The end of file is tested before it is dereferenced, as file may have fewer components than
    // base. With base "/res", "/res/a/b" passes after the components "/" and "res" match, while
    // "/res2/x" fails at "res2".
    for (; baseIt != base.end(); ++baseIt, ++fileIt) {
        if (fileIt == file.end() || *fileIt != *baseIt) {
            why = "it lies outside the resource folder";
            return {};
        }
    }
    return file.string();
}

// The comparable form of a script path for the set of files being read.
std::string identityOf(const std::string& path)
{
    // Without resolving, two spellings of one file, such as a link and its target, would count as
    // different files and slip past the self-include check. When resolving fails, the path is used
    // as given and the read still goes on.
    boost::system::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
    return error ? path : resolved.string();
}

} // namespace

// Gives other code the same test that DEFAULT and "Preference" records go through. Null counts as
// empty, so a null group yields false.
bool AM_GuiScriptReader::isScriptPreference(const char* group, const char* name, const char* value)
{
    return refusedPreference(orEmpty(group), orEmpty(name), orEmpty(value)) == nullptr;
}

// Applies the same folder rule for callers outside this file. An empty result means refused, with
// the reason in why; on success why is left alone.
std::string AM_GuiScriptReader::confinedScriptPath(const std::string& folder, const std::string& name,
                                                   std::string& why)
{
    return confinedPath(folder, name, why);
}

void AM_GuiScriptTarget::logScriptProblem(const std::string& text)
{
    // The text holds names taken from scripts, so it is passed as an argument: a '%' in it must
    // not be read as a format directive.
    logMessage("%s", text.c_str());
}

// readColourRecord looks at the element's parent right after this call and marks the colour as an
// element only if that parent is a colour.
void AM_GuiScriptTarget::addColourElement(AM_Colour* gradient, AM_Colour* element)
{
    gradient->addChild(element);
}

// parseGuiScript calls this with true at the start of a text and false at its end, also for nested
// texts. An implementation must therefore cope with the order true, true, false, false.
void AM_GuiScriptTarget::setNameIndexing(bool) {}

// One text being read: where it comes from, how it is read, and how much of
// it was refused.
struct AM_GuiScriptReader::ReadContext {
    const char* file = nullptr;
    // The line on which the current record starts, set before it is tokenized.
    int32_t line = 0;
    bool editable = false;
    // Counted per text, so an included file has its own allowance of logged problems and does not
    // use up that of the file including it.
    int32_t loggedProblems = 0;
    int32_t unloggedProblems = 0;
    // Cleared and refilled for each record of the text. A nested read has its own context, so it
    // does not disturb the record that caused it.
    AttributeLine record;
};

namespace {
// The line a control applies while it is told of it: its own refusals and
// corrections name the file and line (AM_ViewControl::setScriptPosition).
// The position before is put back after, as an INCLUDE nests reads.
class ControlLinePosition {
public:
    // The old position must be fetched before the body sets the new one; the destructor then
    // restores it on every way out, exceptions included.
    ControlLinePosition(const char* file, int32_t line)
        : before(AM_ViewControl::getScriptPosition())
    {
        AM_ViewControl::setScriptPosition({file, line});
    }
    ~ControlLinePosition() { AM_ViewControl::setScriptPosition(before); }
    ControlLinePosition(const ControlLinePosition&) = delete;
    ControlLinePosition& operator=(const ControlLinePosition&) = delete;

private:
    AM_ScriptPosition before;
};

// Types this build has no class for, logged once per outermost read.
std::set<std::string>& unavailableTypesLogged()
{
    // Lives as long as the process; parseGuiScript empties it when a read starts while no other is
    // in progress.
    static std::set<std::string> types;
    return types;
}
} // namespace

AM_GuiScriptReader::AM_GuiScriptReader(AM_ViewManBase& viewMan, AM_GuiScriptTarget& target)
    : viewMan(viewMan), target(target)
{
}

// Null outside a read, as parseGuiScript clears the cursor when the outermost text ends, and also
// when there was no top control to start from.
AM_ViewControl* AM_GuiScriptReader::getCurrentControl()
{
    AM_View_ControlsRegistrar::assertMainThread();
    return currentControl;
}

AM_ViewControl* AM_GuiScriptReader::getCurrentContainer()
{
    AM_View_ControlsRegistrar::assertMainThread();
    return currentContainer;
}

void AM_GuiScriptReader::refuse(ReadContext& context, const std::string& reason)
{
    // Counts refusals, not distinct lines: an overlong record with an unknown keyword adds two.
    // This count and the first refusal are kept whether or not the log limit is reached.
    ++refusedLines;
    if (!firstRefused) {
        firstRefused = Refusal{context.file ? context.file : "", context.line, reason};
    }
    // Past the limit a refusal is just counted; parseGuiScript sums these up in one line at the
    // end of the text.
    if (context.loggedProblems >= kMaxLoggedProblems) {
        ++context.unloggedProblems;
        return;
    }
    ++context.loggedProblems;
    target.logScriptProblem(AM_PropertyLines::positionPrefix({context.file, context.line}) + reason);
}

// The path must be in the form identityOf gives, since that is what openFiles holds and the
// comparison is by exact text.
bool AM_GuiScriptReader::isBeingRead(const std::string& path) const
{
    return std::find(openFiles.begin(), openFiles.end(), path) != openFiles.end();
}

// Returns false and leaves the text unchanged when it has no marker, so callers can tell a
// template from an ordinary text. A null replacement removes the markers.
bool AM_GuiScriptReader::replacePlaceholders(std::string& text, const char* replacement)
{
    const std::string_view marker(kPlaceholder);
    const std::string_view with(orEmpty(replacement));
    std::size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    // The search runs over the original text while the result is built apart, so a replacement
    // that contains the marker is not expanded again and the loop ends. With marker "X" and
    // replacement "yy", "aXbX" collects "a", "yy", "b", "yy", and the append after the loop adds
    // the empty rest.
    for (; at != std::string::npos; at = text.find(marker, from)) {
        result.append(text, from, at - from);
        result.append(with);
        from = at + marker.size();
    }
    result.append(text, from, std::string::npos);
    text.swap(result);
    return true;
}

void AM_GuiScriptReader::parseGuiScript(const char* text, int32_t length, bool editable, const char* fileName)
{
    AM_View_ControlsRegistrar::assertMainThread();
    // Returns before any shared state is touched, so an empty nested text leaves the cursors of
    // the outer one alone.
    if (!text || length < 1)
        return;
    ReadContext context;
    context.file = fileName ? fileName : "GUI script";
    context.editable = editable;
    // Functions that get no context, such as includeScript and applyViewProperty, find the line to
    // blame through current. The outer context is kept here so that it can be put back after a
    // nested read.
    ReadContext* outer = current;
    current = &context;
    if (readsInProgress++ == 0)
        unavailableTypesLogged().clear();
    // Ends the name index with the text, also if a record throws.
    struct NameIndexing {
        AM_GuiScriptTarget& target;
        // Switched on before the first record and off by the destructor, so the two calls stay
        // paired.
        explicit NameIndexing(AM_GuiScriptTarget& t) : target(t) { target.setNameIndexing(true); }
        ~NameIndexing() { target.setNameIndexing(false); }
        NameIndexing(const NameIndexing&) = delete;
        NameIndexing& operator=(const NameIndexing&) = delete;
    } indexing(target);
    // A nested text starts at the first top control too, and the cursors are not put back after
    // it: following an INCLUDE, the outer text goes on with them where the included text left
    // them, or at this start if it moved neither.
    currentControl = viewMan.getFirstTopControl();
    currentContainer = currentControl;

    int32_t position = 0;
    int32_t line = 1;
    while (position < length) {
        const int32_t start = position;
        // Set before tokenizing moves position on, so a refusal names the line where the record
        // begins.
        context.line = line;
        context.record.clear();
        context.record.tokenize(position, text, length);
        if (position <= start)
            break; // the tokenizer always moves on; this guards the loop if it ever did not
        line += countLines(text, start, position, length);
        handleRecord(context);
    }
    if (context.unloggedProblems > 0) {
        // Goes straight to the log: through refuse it would meet the same limit and be counted
        // instead of written.
        target.logScriptProblem(formatText("%s: %d further refused lines were not logged", context.file,
                                           context.unloggedProblems));
    }

    // context is a local of this call, so current must stop pointing at it before the function
    // returns.
    current = outer;
    if (--readsInProgress == 0) {
        currentControl = nullptr;
        currentContainer = nullptr;
    }
}

// Null placeholderText reads the text as it is; otherwise the text must hold the marker or nothing
// is read. True means the text was handed to the parser, not that its records were accepted; an
// empty text without a placeholder also returns true.
bool AM_GuiScriptReader::parseGuiScriptText(const char* text, const char* placeholderText, bool editable,
                                            const char* fileName)
{
    if (!text)
        return false;
    // Replacing changes the string, so it works on a copy of the caller's const text.
    std::string copy(text);
    if (placeholderText && !replacePlaceholders(copy, placeholderText)) {
        target.logScriptProblem(formatText("%s: no '%s' in the text; it is not read",
                                           fileName ? fileName : "GUI script", kPlaceholder));
        return false;
    }
    parseGuiScript(copy.data(), static_cast<int32_t>(copy.size()), editable, fileName);
    return true;
}

std::optional<AM_GuiScriptReader::Refusal> AM_GuiScriptReader::cutShort(const std::string& file,
                                                                         const std::string& text)
{
    const auto lines = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.back() != '\n') {
        return Refusal{file, lines + 1, "the file ends inside a line"};
    }
    // A file cut at a line break reads as a whole one: a script may name its
    // last line in a head line "// ends with: <line>", and one that does not
    // end with that line was cut.
    constexpr std::string_view kEndsWith = "// ends with: ";
    size_t at = 0;
    // Just the first ten lines are searched for the head line; further down it has no effect.
    for (int head = 0; head < 10 && at < text.size(); ++head) {
        // Finds a line feed for any at inside the text, because the check above made sure that the
        // text ends with one.
        const size_t end = text.find('\n', at);
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.substr(0, kEndsWith.size()) == kEndsWith) {
            const std::string_view last = line.substr(kEndsWith.size());
            // Starting at size - 2 skips the final line feed and finds the break before the last
            // line. For "x\ny\n" (4 bytes) that break is at 1, so from is 2 and the tail is one
            // byte, "y". The size test keeps the subtraction from wrapping.
            const size_t before = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
            const size_t from = before == std::string::npos ? 0 : before + 1;
            std::string_view tail(text.data() + from, text.size() - 1 - from);
            // Both sides lose a trailing CR, so a file with CRLF line ends compares equal too.
            if (!tail.empty() && tail.back() == '\r') {
                tail.remove_suffix(1);
            }
            // The match is exact. A blank line added at the end makes the tail empty, and a file
            // holding nothing but the head line has that line as its tail; neither equals a
            // non-empty name, so both are reported as cut.
            if (tail != last) {
                return Refusal{file, lines, "the file lacks the last line it names"};
            }
            return std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

bool AM_GuiScriptReader::loadGuiScriptFile(const std::string& path, const AM_GuiScriptFileOptions& options)
{
    AM_View_ControlsRegistrar::assertMainThread();
    target.resetModalDepth();
    std::string file = path;
    // A relative name is looked up inside the resource folder; a path with a leading slash is
    // taken as given. Names that come from an INCLUDE are therefore confined by includeScript
    // before they get here.
    if (!file.empty() && file.front() != '/') {
        std::string why;
        file = confinedPath(target.getResourceFolder(), path, why);
        if (file.empty()) {
            target.logScriptProblem(formatText("GUI script '%s' is not read: %s", path.c_str(), why.c_str()));
            target.showInstallationIssue(kNoResources);
            return false;
        }
    }
    // A template filled with a placeholder text does not become the current script, whatever the
    // options say.
    const bool tracksPath = options.setsScriptPath && !options.placeholderText;
    // Set before the file is read, so it names the requested script even if the read fails. The
    // edited path further down is set only once there is content.
    if (tracksPath)
        target.setGuiScriptPath(file);
    // An empty path skips the confinement above and ends here.
    if (file.empty()) {
        target.logScriptProblem("GUI script is not read: no file was given");
        target.showInstallationIssue(kNoResources);
        return false;
    }
    // The self-include check and the stack both need this resolved form; file itself stays as it
    // is for messages.
    const std::string identity = identityOf(file);
    if (isBeingRead(identity)) {
        target.logScriptProblem(formatText("GUI script '%s' is not read again: it is being read (it includes itself)",
                                           file.c_str()));
        return false;
    }
    // The check above stops cycles; this one stops long chains of different files. With
    // kMaxReadDepth files open, the next one is refused.
    if (static_cast<int32_t>(openFiles.size()) >= kMaxReadDepth) {
        target.logScriptProblem(formatText("GUI script '%s' is not read: scripts nest deeper than %d files",
                                           file.c_str(), kMaxReadDepth));
        return false;
    }
    AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(file, {kMaxScriptBytes, false});
    // An empty file counts as a failed read, though the read itself succeeded, so its reason has
    // to be supplied here.
    if (!content.ok() || content.bytes.empty()) {
        const std::string why = !content.ok() ? AM_OutsideFile::withoutPath(content.error, file) : "it is empty";
        target.logScriptProblem(formatText("GUI script '%s' is not read: %s", file.c_str(), why.c_str()));
        target.showInstallationIssue(kNoResources);
        return false;
    }
    if (tracksPath)
        target.setEditedScriptPath(file);
    if (options.placeholderText && !replacePlaceholders(content.bytes, options.placeholderText)) {
        target.logScriptProblem(
            formatText("GUI script '%s' holds no '%s'; it is not read", file.c_str(), kPlaceholder));
        return false;
    }
    // Only remembers the first file found cut short; that file is still read. The check sees the
    // text after placeholders were replaced.
    if (!firstCut) {
        firstCut = cutShort(file, content.bytes);
    }
    // The file counts as open just while it is parsed. A script may thus include another twice in
    // a row, but one that includes a file still being read is refused.
    openFiles.push_back(identity);
    parseGuiScript(content.bytes.data(), static_cast<int32_t>(content.bytes.size()), options.editable,
                   file.c_str());
    openFiles.pop_back();
    // Runs after an included file as well, so nested reads set the root view visible once for each
    // file that was read.
    if (AM_ViewControl* rootView = target.getRootView())
        rootView->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    return true;
}

void AM_GuiScriptReader::includeScript(const char* fileName)
{
    AM_View_ControlsRegistrar::assertMainThread();
    const std::string name = orEmpty(fileName);
    std::string file;
    // "default" is a reserved word here: it stands for the script the target names as default
    // skin, not for a file of that name.
    if (name == "default") {
        int32_t kind = 0;
        target.getDefaultSkin(file, kind);
        // The theme must be set before the script is read, because makeGraphic gives new graphics
        // the theme that is current at that moment.
        target.setCurrentTheme(kind);
        if (kind >= 1) {
            // A user theme's script, found by the theme scan: a full path.
            loadGuiScriptFile(file, {viewMan.isEditorEnabled(), nullptr, false});
            return;
        }
    } else {
        file = name;
    }
    std::string why;
    const std::string path = confinedPath(target.getResourceFolder(), file, why);
    if (path.empty()) {
        // During a read the refusal belongs to the line with the INCLUDE; when called from outside
        // one there is no line, so it is just logged.
        const std::string text = formatText("INCLUDE of '%s' is refused: %s", file.c_str(), why.c_str());
        if (current)
            refuse(*current, text);
        else
            target.logScriptProblem(text);
        // A missing resource folder is a matter of the installation and is shown as such; a bad
        // name is a mistake in the script and stays in the log.
        if (target.getResourceFolder().empty())
            target.showInstallationIssue(kNoResources);
        return;
    }
    // The path is already resolved and absolute, so loadGuiScriptFile does not confine it again.
    // The last option leaves the script path on the outer file.
    loadGuiScriptFile(path, {viewMan.isEditorEnabled(), nullptr, false});
}

// Handles three names; another name changes nothing and is not refused.
void AM_GuiScriptReader::applyViewProperty(const char* name, int32_t id, const char* value)
{
    value = orEmpty(value);
    if (equals(name, "ObjectInstance")) {
        int32_t next = 0;
        AM_PropertyLines::readWholeNumber(value, next);
        target.setObjectInstance(next);
        return;
    }
    if (equals(name, "Author")) {
        const std::string author(value, std::min(std::strlen(value), kMaxAuthorText));
        target.setAuthorName(author.c_str());
        return;
    }
    if (!equals(name, "Preference"))
        return;
    std::string refusal;
    // Tested before the text is handed on: 254 characters pass, 255 do not.
    if (std::strlen(value) > kMaxPreferenceText) {
        refusal = "a preference text longer than 254 characters";
    } else {
        ScriptPreferenceStorage storage(viewMan, refusal);
        // The storage may already have written a more exact reason during this call, so the
        // general one is used just when the text was rejected without any.
        if (!AM_Preferences::addEntryFromText(id, value, &storage) && refusal.empty())
            refusal = "a preference text is 'group:name:value'";
    }
    if (!refusal.empty()) {
        const std::string text = formatText("preference '%s' is refused: %s", value, refusal.c_str());
        if (current)
            refuse(*current, text);
        else
            target.logScriptProblem(text);
    }
}

void AM_GuiScriptReader::handleRecord(ReadContext& context)
{
    // The check below has to follow this call: its two flags are raised while the handlers look up
    // their numbers.
    applyRecord(context);
    // Numeric lists longer than 16 numbers or 127 characters were cut by the
    // lookups; reported once per record.
    if (context.record.overflow() & (AttributeLine::ValueTooLong | AttributeLine::ListTooLong))
        refuse(context, "a numeric value is too long (more than 16 numbers or 127 characters); the excess is dropped");
}

namespace {
// An attribute's text, null when the record lacks it.
const char* attributeText(AttributeLine& record, uint32_t entry)
{
    // Handlers hold several of these texts at once, so a result has to stay valid through the
    // later lookups on the same record.
    int32_t found = 0;
    return record.getAttribute(entry, found);
}

// An attribute's first whole number, 0 when the record lacks it.
int32_t attributeNumber(AttributeLine& record, uint32_t entry)
{
    int32_t found = 0;
    // The number comes back through an array in the record that the next lookup reuses, so it is
    // cleared first and copied out at once. A result of 0 can mean a missing attribute as well as
    // a written 0.
    record.intValues[0] = 0;
    record.getAttribute(entry, found);
    return found > 0 ? record.intValues[0] : 0;
}

// An attribute's first hex number, fallback when the record lacks it.
uint32_t attributeHex(AttributeLine& record, uint32_t entry, uint32_t fallback)
{
    // The caller chooses what a missing value means: every layer for a control's mask, 0 for a
    // colour, which is then refused.
    int32_t found = 0;
    record.hexValues[0] = 0;
    record.getAttribute(entry, found);
    return found > 0 ? record.hexValues[0] : fallback;
}

// The record's first float, if it has the attribute and the float is finite.
bool attributeFloat(AttributeLine& record, uint32_t entry, float& value)
{
    int32_t found = 0;
    record.getAttribute(entry, found);
    // On false, value keeps what the caller put in it, for a missing number as for an infinite one
    // or NaN.
    if (found <= 0 || !std::isfinite(record.floatValues[0]))
        return false;
    value = record.floatValues[0];
    return true;
}

// Reads a CONTROL's bounds into bounds (non-finite numbers as 0, the rest
// clamped to editor coordinates); false when the record has none.
bool readControlBounds(AttributeLine& record, float (&bounds)[4])
{
    int32_t found = 0;
    record.getAttribute(CONTROL_BOUNDS, found);
    for (int i = 0; i < 4; ++i) {
        const float v = record.floatValues[i];
        // The finite test is needed before the clamp, which would let NaN through. 250000 becomes
        // 100000 and -250000 becomes -100000, but infinity becomes 0, not the limit.
        bounds[i] = std::isfinite(v) ? std::clamp(v, -kMaxCoordinate, kMaxCoordinate) : 0.0f;
    }
    return found > 0;
}

// The control named by a record: the current one if it has that name, else
// the first of that name below each of the places, in their order.
AM_ViewControl* findNamedControl(const char* name, std::initializer_list<AM_ViewControl*> places)
{
    // Trying the current control first sends the lines after a CONTROL to the control just made,
    // even if an earlier one has the same name.
    if (currentControl && equals(currentControl->getName(), name))
        return currentControl;
    for (AM_ViewControl* place : places) {
        if (AM_ViewControl* control = findControl(place, name))
            return control;
    }
    return nullptr;
}
} // namespace

void AM_GuiScriptReader::applyRecord(ReadContext& context)
{
    AttributeLine& record = context.record;
    const char* keyword = record.item(0);
    if (!keyword || !keyword[0])
        return; // a blank or comment line
    // No numbers have been looked up yet, so a flag here is about the length of the record. The
    // record is still carried out with what was kept of it.
    if (const uint32_t overflow = record.overflow()) {
        refuse(context, formatText("%s record is too long (%s); the excess is dropped", keyword,
                                   (overflow & AttributeLine::TooManyTokens) ? "more than 32 tokens"
                                                                              : "more than 1023 characters"));
    }
    // Has to precede the next test: '.' also sorts before 'A' and would get the other message.
    if (keyword[0] == '.') {
        refuse(context, formatText("dot record '%s' is ignored", keyword));
        return;
    }
    // Catches digits and most punctuation, such as '3'. The cast keeps bytes above 127 from
    // turning negative where char is signed; they go on to the lookup and end as unknown records.
    if (static_cast<unsigned char>(keyword[0]) < 'A') {
        refuse(context, formatText("'%s' is not a record", keyword));
        return;
    }
    if (const RecordHandler handler = handlerOf(keyword))
        (this->*handler)(context);
    else
        refuse(context, formatText("unknown record '%s'", keyword));
}

AM_GuiScriptReader::RecordHandler AM_GuiScriptReader::handlerOf(const char* keyword)
{
    // A new record type needs a row here and a handler. Whole keywords are compared, so the order
    // of rows does not matter and "PROPERTY" does not catch "GR_PROPERTY".
    static constexpr struct {
        const char* keyword;
        RecordHandler handler;
    } kHandlers[] = {
        {"CONTROL", &AM_GuiScriptReader::readControl},
        {"PROPERTY", &AM_GuiScriptReader::readProperty},
        {"PARAMETER", &AM_GuiScriptReader::readParameter},
        {"LISTENER", &AM_GuiScriptReader::readListener},
        {"GRAPHIC", &AM_GuiScriptReader::readGraphic},
        {"GR_PROPERTY", &AM_GuiScriptReader::readGraphicProperty},
        {"COLOUR", &AM_GuiScriptReader::readColour},
        {"COL_ELEMENT", &AM_GuiScriptReader::readColourElement},
        {"DEFAULT", &AM_GuiScriptReader::readDefault},
        {"V_PROPERTY", &AM_GuiScriptReader::readViewProperty},
        {"INCLUDE", &AM_GuiScriptReader::readInclude},
        {"ALTERNATIVE", &AM_GuiScriptReader::readAlternative},
        {"THEME", &AM_GuiScriptReader::readTheme},
    };
    for (const auto& entry : kHandlers) {
        if (equals(keyword, entry.keyword))
            return entry.handler;
    }
    return nullptr;
}

void AM_GuiScriptReader::readControl(ReadContext& context)
{
    AttributeLine& record = context.record;
    AM_ViewControl* firstTop = viewMan.getFirstTopControl();
    const char* type = attributeText(record, CONTROL_TYPE);
    if (!type) {
        refuse(context, "CONTROL without type");
        return;
    }
    const char* name = attributeText(record, CONTROL_NAME);
    const char* parentName = attributeText(record, CONTROL_PARENT);
    float bounds[4] = {};
    const bool hasBounds = readControlBounds(record, bounds);
    const uint32_t layerMask = attributeHex(record, CONTROL_LAYER_MASK, AM_ViewControl::ALL_LAYERS);
    // Checked before createControl, so no control is made that has nowhere to go.
    if (!firstTop) {
        refuse(context, formatText("CONTROL '%s': the editor has no top control yet", type));
        return;
    }
    // Null tells a record without bounds apart from one whose bounds are all zero.
    AM_ViewControl* control = viewMan.createControl(type, hasBounds ? bounds : nullptr);
    if (!control) {
        refuseUnmadeControl(context, type);
        return;
    }
    // Only the edit bit is set or cleared; the other state bits stay as createControl left them.
    if (context.editable) {
        control->setState(control->getState() | AM_ViewControl::STATE_EDIT);
    } else {
        control->setOfferedAndNotWritten(false, true, false);
        control->setState(control->getState() & ~AM_ViewControl::STATE_EDIT);
    }
    // Set before the search for the parent, whose refusal prints the control's name.
    if (name)
        control->setName(name);
    // currentControl still points at the previous control here, and the search climbs from there;
    // it must not move to the new one before this.
    AM_ViewControl* parent = parentName ? findParentControl(context, control, parentName, firstTop) : nullptr;
    // Without a parent a control joins the root view once the editor's
    // tree holds one (the skin's main pane); before it (the skin
    // editor's panes) the first top control.
    if (!parent) {
        parent = firstTop;
        AM_ViewControl* rootView = target.getRootView();
        // Climbs from the root view to see whether it is the first top control or lies below it.
        // If the root view is null or belongs to another tree, the first top control stays the
        // parent.
        for (AM_Tree* node = rootView; node; node = node->getParent()) {
            if (node == firstTop) {
                parent = rootView;
                break;
            }
        }
    }
    parent->addChildControl(control, layerMask, true);
    currentControl = control;
    // The cursor goes to the parent even if the new control is a container itself. A parent that
    // is no container leaves the cursor where it was.
    if (parent->isContainerControl())
        currentContainer = parent;
}

void AM_GuiScriptReader::refuseUnmadeControl(ReadContext& context, const char* type)
{
    if (!target.findControlType(type)) {
        refuse(context, formatText("CONTROL of unknown type '%s'", type));
    } else if (unavailableTypesLogged().insert(type).second) {
        refuse(context, formatText("CONTROL type '%s' is not available in this build", type));
    } else {
        ++refusedLines;
    }
}

AM_ViewControl* AM_GuiScriptReader::findParentControl(ReadContext& context, AM_ViewControl* control,
                                                      const char* parentName, AM_ViewControl* firstTop)
{
    AM_ViewControl* parent = nullptr;
    // Climbing from the current control, itself included, makes the nearest enclosing control win
    // over one of the same name elsewhere. After a knob inside "Panel", a control with parent
    // "Panel" is found one step up and becomes the knob's sibling.
    for (AM_Tree* node = currentControl; node && !parent; node = node->getParent()) {
        AM_ViewControl* candidate = asControl(node);
        if (candidate && equals(candidate->getName(), parentName))
            parent = candidate;
    }
    if (!parent)
        parent = findControl(firstTop, parentName);
    // Not fatal: the null return makes readControl choose the fallback parent.
    if (!parent)
        refuse(context, formatText("CONTROL '%s': no parent '%s'; it goes to the top", control->getName(),
                                   parentName));
    return parent;
}

void AM_GuiScriptReader::readProperty(ReadContext& context)
{
    AttributeLine& record = context.record;
    AM_ViewControl* firstTop = viewMan.getFirstTopControl();
    const char* controlName = attributeText(record, PROPERTY_CONTROL);
    const char* name = attributeText(record, PROPERTY_NAME);
    if (!controlName || !name) {
        refuse(context, "PROPERTY without control or name");
        return;
    }
    const int32_t id = attributeNumber(record, PROPERTY_ID);
    const char* value = attributeText(record, PROPERTY_VALUE);
    // The patch cables' plug-to-plug commands are never written; a file
    // that carries one does not get to plug or recolour cables.
    if (std::strcmp(name, "WireUp!") == 0 || std::strcmp(name, "WireColor") == 0) {
        refuse(context, formatText("PROPERTY '%s' of '%s' is a command between plugs; skipped", name, controlName));
        return;
    }
    AM_ViewControl* control = findNamedControl(controlName, {currentContainer, firstTop});
    if (!control) {
        refuse(context, formatText("PROPERTY '%s': no control '%s'", name, controlName));
        return;
    }
    // A PROPERTY line moves both cursors, so naming another control also changes where the next
    // names are looked for first.
    currentControl = control;
    AM_ViewControl* container = control;
    // Starts at the control itself, so a container becomes the current container and any other
    // control yields its nearest enclosing one.
    while (container && !container->isContainerControl())
        container = asControl(container->getParent());
    currentContainer = container ? container : firstTop;
    // Named, so that it lives until the end of the function and covers the call below.
    const ControlLinePosition here(context.file, context.line);
    control->readLayoutProperty(name, id, orEmpty(value));
}

void AM_GuiScriptReader::readParameter(ReadContext& context)
{
    AttributeLine& record = context.record;
    AM_ViewControl* firstTop = viewMan.getFirstTopControl();
    const char* controlName = attributeText(record, PARAMETER_CONTROL);
    const char* port = attributeText(record, PARAMETER_PORT);
    const char* module = attributeText(record, PARAMETER_MODULE);
    const char* parameter = attributeText(record, PARAMETER_PARAMETER);
    const char* valueString = attributeText(record, PARAMETER_VALUESTRING);
    if (!controlName || !port || !module || !parameter) {
        refuse(context, "PARAMETER without control, port, module or parameter");
        return;
    }
    // Looks in the whole tree after the current control, without using or moving the container
    // cursor.
    AM_ViewControl* control = findNamedControl(controlName, {firstTop});
    if (!control) {
        refuse(context, formatText("PARAMETER: no control '%s'", controlName));
        return;
    }
    // Port, module and parameter are all checked before connecting, so a refused line leaves the
    // existing connection as it was. A control without a bridge gets the same message as an
    // unknown parameter.
    if (!control->findPortByName(port)) {
        refuse(context, formatText("PARAMETER: control '%s' has no port '%s'", controlName, port));
        return;
    }
    AM_View_Interface* bridge = control->getBridge();
    if (!bridge || !bridge->findParameterIndex(module, parameter)) {
        refuse(context, formatText("PARAMETER: no parameter '%s' in module '%s'", parameter, module));
        return;
    }
    const ControlLinePosition here(context.file, context.line);
    // valueString may be null here; it is the one attribute this record may lack.
    control->connectPortByName(port, module, parameter, valueString);
}

void AM_GuiScriptReader::readListener(ReadContext& context)
{
    AttributeLine& record = context.record;
    AM_ViewControl* firstTop = viewMan.getFirstTopControl();
    const char* controlName = attributeText(record, LISTENER_CONTROL);
    const char* port = attributeText(record, LISTENER_PORT);
    const char* listenTo = attributeText(record, LISTENER_LISTENTO);
    const char* extPort = attributeText(record, LISTENER_EXTPORT);
    if (!controlName || !port || !listenTo || !extPort) {
        refuse(context, "LISTENER without control, port, listento or extport");
        return;
    }
    // Both names are looked up from the top, without the cursors, so both controls must have been
    // made by earlier lines.
    AM_ViewControl* control = findControl(firstTop, controlName);
    AM_ViewControl* other = findControl(firstTop, listenTo);
    if (!control || !other) {
        // Names the control that is missing; if both are, the listening one.
        refuse(context, formatText("LISTENER: no control '%s'", control ? listenTo : controlName));
        return;
    }
    // port names a listener slot of the first control, extPort a port of the other one. A negative
    // slot means there is no such listener.
    const int32_t slot = control->findListenerByName(port);
    PortRecord* watched = other->findPortByName(extPort);
    if (slot < 0 || !watched) {
        refuse(context, formatText("LISTENER: no listener '%s' on '%s' or no port '%s' on '%s'", port,
                                   controlName, extPort, listenTo));
        return;
    }
    control->setListener(slot, watched);
}

void AM_GuiScriptReader::readGraphic(ReadContext& context)
{
    AttributeLine& record = context.record;
    const char* type = attributeText(record, GRAPHIC_TYPE);
    const char* name = attributeText(record, GRAPHIC_NAME);
    if (!type || !name) {
        refuse(context, "GRAPHIC without type or name");
        return;
    }
    const int32_t path = attributeNumber(record, GRAPHIC_PATH);
    AM_Graphic* graphic = viewMan.findGraphic(name);
    // A graphic that already exists is kept: the type and folder of this record are then ignored,
    // and just the flags below are set again.
    if (!graphic) {
        graphic = makeGraphic(context, type, name);
        if (!graphic)
            return;
        graphic->setName(name);
        viewMan.addGraphic(graphic);
        // Keeps the index inside the categories: -1 becomes 0, and a number past the end becomes
        // the last one.
        graphic->setFolderIndex(std::clamp(path, 0, kGraphicCategoryCount - 1));
    }
    if (context.editable)
        graphic->setOfferedAndNotWritten(true, false, false);
    else
        graphic->setOfferedAndNotWritten(false, true, false);
}

// Returns a new graphic, which the caller names and adds to the view manager, or null once the
// reason has been reported.
AM_Graphic* AM_GuiScriptReader::makeGraphic(ReadContext& context, const char* type, const char* name)
{
    if (const int32_t kind = AM_shapeKindOfType(type))
        return AM_createShape(kind, &viewMan, target.getCurrentTheme());
    // readGraphic has already searched by name, so getting here means that no such image is
    // present; a script line cannot load one.
    if (equals(type, "png")) {
        refuse(context, formatText("GRAPHIC '%s': no image of that name is loaded", name));
        return nullptr;
    }
    if (equals(type, "stack"))
        return new AM_View_StackGraphic(&viewMan, target.getCurrentTheme());
    // A stack's blur or HSV layer: its GRAPHIC line comes before the
    // stack's layer lines that name it.
    if (AM_Graphic* filter = AM_createStackFilter(type, &viewMan, target.getCurrentTheme()))
        return filter;
    refuse(context, formatText("GRAPHIC '%s' of unknown type '%s'", name, type));
    return nullptr;
}

void AM_GuiScriptReader::readGraphicProperty(ReadContext& context)
{
    AttributeLine& record = context.record;
    const char* graphicName = attributeText(record, GR_PROPERTY_GRAPHIC);
    const char* name = attributeText(record, GR_PROPERTY_NAME);
    if (!graphicName || !name) {
        refuse(context, "GR_PROPERTY without graphic or name");
        return;
    }
    const int32_t id = attributeNumber(record, GR_PROPERTY_ID);
    const char* value = attributeText(record, GR_PROPERTY_VALUE);
    // The graphic must exist already, so its GRAPHIC line has to come before its properties.
    AM_Graphic* graphic = viewMan.findGraphic(graphicName);
    if (!graphic) {
        refuse(context, formatText("GR_PROPERTY '%s': no graphic '%s'", name, graphicName));
        return;
    }
    graphic->readScriptProperty(name, id, orEmpty(value), {context.file, context.line});
}

void AM_GuiScriptReader::readColour(ReadContext& context)
{
    readColourRecord(context, false);
}

void AM_GuiScriptReader::readColourElement(ReadContext& context)
{
    readColourRecord(context, true);
}

void AM_GuiScriptReader::readColourRecord(ReadContext& context, bool element)
{
    AttributeLine& record = context.record;
    const char* keyword = element ? "COL_ELEMENT" : "COLOUR";
    AM_Colour* parent = nullptr;
    // The gradient is looked up before anything is made or recoloured, so an element without one
    // changes nothing.
    if (element) {
        const char* parentName = attributeText(record, ELEMENT_PARENT);
        parent = parentName ? viewMan.findColour(parentName) : nullptr;
        if (!parent) {
            refuse(context, formatText("COL_ELEMENT: no gradient '%s'", orEmpty(parentName)));
            return;
        }
    }
    const char* name = attributeText(record, element ? ELEMENT_NAME : COLOUR_NAME);
    const uint32_t rgba = attributeHex(record, element ? ELEMENT_RGBA : COLOUR_RGBA, 0);
    if (!name || rgba == 0) {
        // rgba 0 is how a missing value reads, so no script sets a colour to it.
        refuse(context, formatText("%s without name or rgba", keyword));
        return;
    }
    AM_Colour* colour = viewMan.findColour(name);
    // A known colour just gets the new value; a COL_ELEMENT line does not move it below the
    // gradient it names.
    if (colour) {
        colour->setRGBA32(rgba);
    } else {
        colour = new AM_Colour(&viewMan, name, rgba);
        if (!context.editable)
            colour->setOfferedAndNotWritten(true, true, false);
        if (element)
            target.addColourElement(parent, colour);
        else
            target.addColour(colour);
    }
    if (element) {
        // Only a colour that hangs below a gradient is one of its elements.
        if (dynamic_cast<AM_Colour*>(colour->getParent()))
            colour->setIsElement(true);
        else
            refuse(context, formatText("COL_ELEMENT '%s' names a colour that is no gradient element", name));
    }
    float location = 0.0f;
    // Without a usable number the colour keeps its location. 1.5 is taken as 1 and -0.2 as 0.
    if (attributeFloat(record, element ? ELEMENT_LOCATION : COLOUR_LOCATION, location))
        colour->setLocation(std::clamp(location, 0.0f, 1.0f));
}

void AM_GuiScriptReader::readDefault(ReadContext& context)
{
    AttributeLine& record = context.record;
    const char* group = attributeText(record, DEFAULT_TYPE);
    const char* property = attributeText(record, DEFAULT_PROPERTY);
    const char* value = attributeText(record, DEFAULT_VALUE);
    if (!group || !property || !value) {
        refuse(context, "DEFAULT without type, property or value");
        return;
    }
    const int32_t id = attributeNumber(record, DEFAULT_ID);
    // Needs non-null texts, which the check above ensures. The rule is the same as for
    // "Preference", but the value is stored as unsaved.
    if (const char* why = refusedPreference(group, property, value)) {
        refuse(context, formatText("DEFAULT '%s:%s' is refused: %s", group, property, why));
        return;
    }
    viewMan.setPreference(group, property, value, id, kPreferenceUnsaved, false);
}

void AM_GuiScriptReader::readViewProperty(ReadContext& context)
{
    AttributeLine& record = context.record;
    const char* name = attributeText(record, V_PROPERTY_NAME);
    if (!name) {
        refuse(context, "V_PROPERTY without name");
        return;
    }
    const int32_t id = attributeNumber(record, V_PROPERTY_ID);
    // The value may be null, which applyViewProperty reads as empty. A refusal there still names
    // this line, because current points at this context.
    applyViewProperty(name, id, attributeText(record, V_PROPERTY_VALUE));
}

void AM_GuiScriptReader::readInclude(ReadContext& context)
{
    const char* fileName = attributeText(context.record, INCLUDE_FILENAME);
    if (!fileName) {
        refuse(context, "INCLUDE without filename");
        return;
    }
    // The included file is read to its end before the next record of this text is handled.
    includeScript(fileName);
}

void AM_GuiScriptReader::readAlternative(ReadContext& context)
{
    const char* fileName = attributeText(context.record, ALTERNATIVE_FILENAME);
    const char* name = attributeText(context.record, ALTERNATIVE_NAME);
    if (!fileName || !name) {
        refuse(context, "ALTERNATIVE without filename or name");
        return;
    }
    std::string why;
    // The file is not opened and need not exist. The resolved path is used only for this test; the
    // theme is registered under the name as written.
    if (confinedPath(target.getResourceFolder(), fileName, why).empty()) {
        refuse(context, formatText("ALTERNATIVE '%s' is refused: %s", fileName, why.c_str()));
        return;
    }
    target.addTheme(fileName, name, 0, false);
}

void AM_GuiScriptReader::readTheme(ReadContext& context)
{
    const char* name = attributeText(context.record, THEME_NAME);
    std::string file;
    int32_t kind = 0;
    if (!name || !target.findThemeByName(name, file, kind)) {
        refuse(context, formatText("THEME '%s' is not registered", orEmpty(name)));
        return;
    }
    // Comes before the load for the same reason as in includeScript: graphics made by the script
    // take the current theme.
    target.setCurrentTheme(kind);
    // Kind 0 goes through includeScript, which confines the name to the resource folder and
    // follows the editor's setting. Other kinds are loaded directly and read as not editable.
    if (kind == 0)
        includeScript(file.c_str());
    else
        loadGuiScriptFile(file, {false, nullptr, false});
}
