/*
 * Holds bounded tables of MIDI controller assignments and page records and converts them to and
 * from a line-based text file. Loading reads the file whole and sorts its lines into pages and
 * assignments, resolving module and parameter names to an index through the provider; a line that
 * does not parse leaves the tables as they were. Saving formats the tables into a string under the
 * map's mutex and replaces the file after letting go of it. Where both locks are needed, the file
 * mutex is taken before the map's mutex. The editing methods take only the map's mutex and keep
 * the used entries packed at the front.
 */
#include "AudioModulesFrame/AM_MIDIAssign.h"

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "ObjectLibrary/AM_TextUtils.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "platform/AM_AtomicFile.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace {

// Serialises every load and save of any assignment file in the process.
std::mutex gFileMutex;
// Completed saves; an atomic stands in for the generation's own mutex.
std::atomic<std::uint32_t> gGeneration{0};

// The outcome of reading one line, so that the loader can say why it skipped one.
enum class LineResult { Assignment, NotAssignment, BadChannel, UnknownParameter };

// Skipped lines logged one by one per load; a crafted file must not use up
// the logger's budget of the whole process.
constexpr std::int32_t kLoggedLinesPerLoad = 8;
// Largest assignment file read: the whole table written out takes a small
// fraction of this; anything larger is not an assignment file.
constexpr std::uint64_t kMaxFileBytes = 4u << 20;

// One object lives for one load, and its destructor reports the lines that were counted but not
// logged. With 11 skipped lines the log gets eight single entries and then "3 more lines skipped".
class SkipLog
{
public:
    void skipped(std::int32_t lineNumber, const char* reason)
    {
        if (++count <= kLoggedLinesPerLoad)
            logMessage("MIDI assign file: line %d skipped, %s", lineNumber, reason);
    }
    ~SkipLog()
    {
        if (count > kLoggedLinesPerLoad)
            logMessage("MIDI assign file: %d more lines skipped", count - kLoggedLinesPerLoad);
    }

private:
    std::int32_t count = 0;
};

// A strict reader of the fields of one line. Blanks and tabs before a field
// are skipped (as the file's writer separates fields by ", "); texts are read
// up to their stop character into bounded buffers.
class FieldReader
{
public:
    // The text is viewed, not copied, so it must outlive the reader.
    explicit FieldReader(std::string_view text) : at(text.data()), end(text.data() + text.size()) {}

    // Writes out only on success. The position is not put back after a failure, so the caller has
    // to give up on the whole line.
    bool number(std::int32_t& out)
    {
        skipBlanks();
        bool negative = false;
        if (at < end && *at == '-') {
            negative = true;
            ++at;
        }
        std::int64_t value = 0;
        bool any = false;
        while (at < end && *at >= '0' && *at <= '9') {
            value = value * 10 + (*at++ - '0');
            // Testing after each digit keeps the 64-bit value from overflowing however long the
            // digits run. 2147483648 passes here because it is valid with a minus; without one the
            // test after the loop refuses it.
            if (value > 0x80000000LL)
                return false;
            any = true;
        }
        if (!any)
            return false;
        value = negative ? -value : value;
        if (value > 0x7fffffffLL)
            return false;
        out = static_cast<std::int32_t>(value);
        return true;
    }

    bool literal(char expected)
    {
        if (at >= end || *at != expected)
            return false;
        ++at;
        return true;
    }

    // The length is compared first, so the view never reaches past the end of the text.
    bool literal(std::string_view expected)
    {
        if (static_cast<std::size_t>(end - at) < expected.size() ||
            std::string_view(at, expected.size()) != expected)
            return false;
        at += expected.size();
        return true;
    }

    // Text up to `stop` (not consumed) or the end, cut to the buffer. False
    // when `stop` must follow and does not.
    template <std::size_t N>
    bool text(char (&out)[N], char stop, bool stopRequired)
    {
        skipBlanks();
        std::size_t written = 0;
        while (at < end && *at != stop) {
            // One byte stays reserved for the terminator. Characters that do not fit are passed
            // over rather than refused, so the reader still arrives at the stop character:
            // "abcdef" read into four bytes gives "abc".
            if (written + 1 < N)
                out[written++] = *at;
            ++at;
        }
        out[written] = '\0';
        return !stopRequired || at < end;
    }

private:
    void skipBlanks()
    {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
    }

    const char* at;
    const char* end;
};

template <std::size_t N>
std::int32_t indexOfName(const std::span<const FixedString32, N>& names, const char* text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i].view() == std::string_view(text))
            return static_cast<std::int32_t>(i);
    // An unknown name counts as entry 0, so a misspelt mode or type does not cost the line its
    // assignment.
    return 0;
}

// The first name of a field that may hold a zero-separated list of alternatives.
template <std::size_t N>
std::string_view firstName(const char (&field)[N])
{
    // strnlen stays inside the field even when the name fills it without a terminator.
    return std::string_view(field, strnlen(field, N));
}

// With alternativeNames set, the field holds several names, each ended by a zero, and a match with
// one of them is enough. An empty name ends the list: for Ab, zero, Cd, zero, zero the walk
// compares at offsets 0 and 3 and stops at 6.
bool shortNameMatches(const ParamDef& def, std::string_view wanted)
{
    if (!def.alternativeNames)
        return def.shortNameView() == wanted;
    std::size_t at = 0;
    while (at < sizeof def.shortName) {
        const std::size_t length = strnlen(def.shortName + at, sizeof def.shortName - at);
        if (length == 0)
            return false;
        if (std::string_view(def.shortName + at, length) == wanted)
            return true;
        at += length + 1;
    }
    return false;
}

// Resolves "<module>:<param>" against the provider: the parameter index, -1
// when the text names no parameter, or -2 when the provider lacks it.
std::int32_t resolveParameter(const char* parameterText, AM_IParameterProvider* provider)
{
    const std::size_t textLength = std::strlen(parameterText);
    // Searching only the first eight characters puts the colon at position 7 at the latest, so the
    // copy below fits moduleName and leaves its last zero in place as terminator.
    const void* colonAt = std::memchr(parameterText, ':', std::min<std::size_t>(textLength, 8));
    if (!colonAt)
        return -1;
    const auto colon = static_cast<std::size_t>(static_cast<const char*>(colonAt) - parameterText);
    char moduleName[8] = {};
    std::memcpy(moduleName, parameterText, colon);
    std::string_view parameterName(parameterText + colon + 1, textLength - colon - 1);
    // Only a blank among the first eight characters ends the parameter name: "Cut x" becomes
    // "Cut", while a later blank stays part of the name.
    const std::size_t blank = parameterName.substr(0, 8).find(' ');
    if (blank != std::string_view::npos)
        parameterName = parameterName.substr(0, blank);

    // Tested after the colon, so a text such as "none" gives -1 even without a provider, while a
    // text with a colon then counts as unknown.
    if (!provider)
        return -2;
    const AM_ModuleDirectoryEntry* module = provider->findModuleEntry(moduleName);
    const std::int32_t parameterCount = provider->getNumParameters();
    if (!module || module->id < 0 || parameterCount <= 0)
        return -2;
    const std::int32_t moduleIndex = module->id;
    // The short name alone is not enough, since two modules may use the same one; the module id
    // must match too. The lowest matching index wins.
    for (std::int32_t i = 0; i < parameterCount; ++i) {
        const ParamDef* def = provider->getParameterRecord(i, false);
        if (def && def->moduleId == moduleIndex && shortNameMatches(*def, parameterName))
            return i;
    }
    return -2;
}

// The record is filled only after every field has been read and checked, so any result other than
// Assignment leaves it untouched.
LineResult parseLine(const char* line, MidiAssignment* record, AM_IParameterProvider* provider)
{
    if (!line || !record)
        return LineResult::NotAssignment;
    FieldReader reader{std::string_view(line)};
    std::int32_t channel = 0;
    std::int32_t controller = 0;
    std::int32_t page = 0;
    char parameterText[AM_MIDIAssign::kMaxLineLength + 1];
    char modeText[64];
    char typeText[64];
    char flagText[64];
    // The chain stops at the first field that fails. In "1:7=Osc:Vol, A, 0, B, Yes //note" it
    // reads channel 1, controller 7, the parameter text "Osc:Vol", mode "A", page 0, type "B" and
    // the flag "Yes". The flag ends at a blank or at the end of the line, so a trailing comment is
    // never looked at, but an empty flag rejects the line.
    const bool scanned = reader.number(channel) && reader.literal(':') && reader.number(controller) &&
                         reader.literal('=') && reader.text(parameterText, ',', true) && reader.literal(',') &&
                         reader.text(modeText, ',', true) && reader.literal(',') && reader.number(page) &&
                         reader.literal(',') && reader.text(typeText, ',', true) && reader.literal(',') &&
                         reader.text(flagText, ' ', false) && flagText[0] != '\0';
    if (!scanned)
        return LineResult::NotAssignment;
    if (channel < 0 || channel > 16)
        return LineResult::BadChannel;

    std::int32_t parameter = -1;
    const auto first = static_cast<unsigned char>(parameterText[0]);
    // Names are looked up only for controllers 0 to 127 and a text that starts with an ASCII
    // character above the blank. Other lines still load, with parameter -1.
    if (first > ' ' && first < 128 && controller >= 0 && controller <= 127) {
        parameter = resolveParameter(parameterText, provider);
        // A result of -1 goes on: "none", which formatAssignment writes for a record without a
        // parameter, has no colon and so loads back as -1.
        if (parameter == -2)
            return LineResult::UnknownParameter;
    }

    record->channel = static_cast<std::uint8_t>(channel & 0xff);
    record->controller = static_cast<std::uint8_t>(controller & 0xff);
    record->parameter = parameter;
    record->page = static_cast<std::uint8_t>(page & 0xff);
    record->mode = static_cast<std::uint8_t>(indexOfName(ValueSnapModeNames, modeText));
    record->type = static_cast<std::uint8_t>(indexOfName(MidiControllerModeNames, typeText));
    // Only the exact text "Yes" sets the flag; any other text clears it.
    record->pageOnly = std::strcmp(flagText, "Yes") == 0 ? 1 : 0;
    record->parsedA = 1;
    record->parsedB = 1;
    return LineResult::Assignment;
}

// "Page<number>:<name>, <t1>, <t2>, <t3>, <t4>"
bool parsePageLine(const char* line, MidiAssignPage& page)
{
    FieldReader reader{std::string_view(line)};
    std::int32_t values[5] = {};
    char name[AM_MIDIAssign::kMaxLineLength + 1];
    // All fields go into locals first, so a refused line leaves the page entry as it was.
    // "Page2:Main, 1, 2, 3, 4" gives number 2, name "Main" and targets 1 to 4; text after the
    // fourth target is ignored.
    if (!reader.literal(std::string_view("Page")) || !reader.number(values[0]) || !reader.literal(':') ||
        !reader.text(name, ',', true))
        return false;
    for (int i = 1; i < 5; ++i)
        if (!reader.literal(',') || !reader.number(values[i]))
            return false;
    copyUtf8Cut(page.name, name);
    page.number = static_cast<std::uint8_t>(values[0] & 0xff);
    for (int i = 0; i < 4; ++i)
        page.targets[i] = static_cast<std::uint8_t>(values[i + 1] & 0xff);
    return true;
}

bool isCommentOrBlank(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    // line[1] is read only when line[0] is a slash, so at the latest it is the terminator.
    return *line == '\0' || (line[0] == '/' && line[1] == '/');
}

// Name of entry `index` of a name table, or its number when it lies outside.
template <std::size_t N>
std::string_view nameOrNumber(const std::span<const FixedString32, N>& names, std::uint8_t index, char (&spare)[8])
{
    // For an index outside the table the returned view points into spare, which must therefore
    // outlive it. Eight bytes are enough, as the largest index is 255.
    if (index < N)
        return names[index].view();
    printFormatted(spare, "%d", index);
    return spare;
}

// type and parsedB are not compared, so two records that differ only in these count as the same
// assignment.
bool sameLearnedAssignment(const MidiAssignment& a, const MidiAssignment& b)
{
    return a.channel == b.channel && a.controller == b.controller && a.mode == b.mode &&
           a.parameter == b.parameter && a.page == b.page && a.parsedA == b.parsedA && a.pageOnly == b.pageOnly;
}

// parsedB is not copied; the target keeps the value it had.
void copyAssignmentFields(MidiAssignment& to, const MidiAssignment& from)
{
    to.channel = from.channel;
    to.controller = from.controller;
    to.parameter = from.parameter;
    to.mode = from.mode;
    to.page = from.page;
    to.type = from.type;
    to.parsedA = from.parsedA;
    to.pageOnly = from.pageOnly;
}

std::string fileNamePart(std::string_view name, const char* fallback)
{
    return name.empty() ? std::string(fallback) : std::string(name);
}

} // namespace

AM_MIDIAssign::AM_MIDIAssign()
{
    assignments = static_cast<MidiAssignment*>(AM_TRACKED_ALLOC(sizeof(MidiAssignment) * kTableSize));
    try {
        pages = static_cast<MidiAssignPage*>(AM_TRACKED_ALLOC(sizeof(MidiAssignPage) * kPageTableSize));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the first table
        // has to be freed here.
        trackedFree(assignments);
        throw;
    }
    std::memset(static_cast<void*>(assignments), 0, sizeof(MidiAssignment) * kTableSize);
    std::memset(static_cast<void*>(pages), 0, sizeof(MidiAssignPage) * kPageTableSize);
}

AM_MIDIAssign::~AM_MIDIAssign()
{
    trackedFree(assignments);
    trackedFree(pages);
}

void AM_MIDIAssign::makeHeader()
{
    // The stored length also serves as the "made" mark: loadText and save build the header only
    // while it is 0.
    headerLength = printFormatted(header, "// %s %s %s\n\n\n", "Global", "MidiCC", "Map");
}

std::optional<boost::filesystem::path> AM_MIDIAssign::getFilePath(std::string_view makerName,
                                                                  std::string_view middleName,
                                                                  std::string_view productName)
{
    std::optional<boost::filesystem::path> folder;
    if (!getSpecialFolderPath(folder, kFolderSupport, 0, std::string(makerName), std::string(middleName),
                              std::string(productName), kFolderMustExist) ||
        !folder)
        return std::nullopt;
    // Only the file name falls back to the default names; the folder lookup above gets the names
    // as given. Maker "A" and product "B" give "com.A.B.midiassign.txt", and the fallback keeps an
    // empty name from leaving two dots in a row.
    const std::string fileName = formatText("com.%s.%s.midiassign.txt", fileNamePart(makerName, kDefaultMakerName),
                                            fileNamePart(productName, kDefaultProductName));
    return *folder / fileName;
}

// True means that the text was parsed, even if lines in it were skipped. On false the map keeps
// its former contents.
bool AM_MIDIAssign::load(const boost::filesystem::path& path, AM_MIDIAssign& map, AM_IParameterProvider* provider)
{
    std::lock_guard<std::mutex> fileLock(gFileMutex);
    AM_AtomicFile::ReadLock readLock(path);
    // Opened as an outside file: a FIFO or device of that name used to block
    // the mapping's open for good.
    const AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {kMaxFileBytes, false});
    if (!file.ok()) {
        // A missing file is normal until a first save, so it fails without a log entry.
        if (file.failure != AM_OutsideFile::Failure::Missing)
            logMessage("%s", "ERROR: MIDI assignments not read: " + file.error);
        return false;
    }
    // loadText would set the count to 0 for an empty text; returning first keeps the assignments
    // already in the map.
    if (file.bytes.empty())
        return false;
    loadText(file.bytes, map, provider);
    return true;
}

void AM_MIDIAssign::loadText(std::string_view text, AM_MIDIAssign& map, AM_IParameterProvider* provider)
{
    // The line reader needs a zero-terminated text; a zero byte ends it early.
    const std::string copy(text);
    // Held for the whole parse, so no other method sees a half-filled table. The provider is
    // called under this lock and must not call back into a locking method of the same map, because
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(map.mutex);
    if (map.headerLength == 0)
        map.makeHeader();
    map.count = 0;
    std::int32_t pageIndex = 0;
    TextLineReader reader(copy.c_str(), false);
    char line[kMaxLineLength + 1];
    std::int32_t lineNumber = 0;
    SkipLog skipLog;
    while (reader.readLine(line, kMaxLineLength) > 0) {
        ++lineNumber;
        // The first character alone decides: a line starting with P is a page record or is
        // skipped, and is never tried as an assignment.
        if (line[0] == 'P') {
            if (parsePageLine(line, map.pages[pageIndex])) {
                pageIndex = std::min(pageIndex + 1, kMaxPages);
                map.pageCount = pageIndex;
            } else {
                skipLog.skipped(lineNumber, "not a page record");
            }
            continue;
        }
        MidiAssignment record{};
        switch (parseLine(line, &record, provider)) {
        case LineResult::Assignment:
            // The entry is written before the count is clamped, so the table needs one entry
            // beyond kMaxAssignments. Once the count has reached that limit, further lines
            // overwrite this extra entry, which lies outside the counted range.
            copyAssignmentFields(map.assignments[map.count], record);
            map.count = std::min(map.count + 1, kMaxAssignments);
            break;
        case LineResult::NotAssignment:
            if (!isCommentOrBlank(line))
                skipLog.skipped(lineNumber, "not an assignment");
            break;
        case LineResult::BadChannel:
            skipLog.skipped(lineNumber, "channel out of range");
            break;
        case LineResult::UnknownParameter:
            skipLog.skipped(lineNumber, "unknown module or parameter");
            break;
        }
    }
}

bool AM_MIDIAssign::save(const boost::filesystem::path& path, AM_MIDIAssign& map, AM_IParameterProvider* provider)
{
    // Held from the formatting to the replacement of the file, so of two saves running at once the
    // one that read the map later also writes later.
    std::lock_guard<std::mutex> fileLock(gFileMutex);
    std::string contents;
    {
        // The inner block releases the map before the file is written, so edits on other threads
        // do not wait for the disk.
        std::lock_guard<std::mutex> lock(map.mutex);
        if (map.headerLength == 0)
            map.makeHeader();
        // The header text starts with two slashes, so a later load passes over it without logging
        // a skipped line.
        contents.append(map.header, static_cast<std::size_t>(map.headerLength));
        for (std::int32_t i = 0; i < map.pageCount; ++i) {
            const MidiAssignPage& page = map.pages[i];
            contents += formatText("Page%d:%s, %d, %d, %d, %d\n", page.number, page.name, page.targets[0],
                                   page.targets[1], page.targets[2], page.targets[3]);
        }
        char line[kLineBufferSize];
        for (std::int32_t i = 0; i < map.count; ++i) {
            const int length = formatAssignment(AM_TextBuffer{line, sizeof line}, map.assignments[i], provider);
            contents.append(line, static_cast<std::size_t>(length));
        }
    }
    if (!AM_AtomicFile::replaceFile(path, contents))
        return false;
    // Reached only after the file was replaced, so a failed save leaves the number unchanged. A
    // caller can compare it with an earlier value to notice that some map was saved.
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool AM_MIDIAssign::parseAssignment(const char* line, MidiAssignment* record, AM_IParameterProvider* provider)
{
    // Malformed text, a bad channel and an unknown parameter all become false here; the record is
    // then unchanged.
    return parseLine(line, record, provider) == LineResult::Assignment;
}

int AM_MIDIAssign::formatAssignment(AM_TextBuffer out, const MidiAssignment& record, AM_IParameterProvider* provider)
{
    // mode and type may point into these buffers, so they must live until the line has been
    // printed.
    char modeSpare[8];
    char typeSpare[8];
    const std::string_view mode = nameOrNumber(ValueSnapModeNames, record.mode, modeSpare);
    const std::string_view type = nameOrNumber(MidiControllerModeNames, record.type, typeSpare);
    const char* pageOnly = record.pageOnly ? "Yes" : "No";
    // The parameter is written by name, not by index, so the line does not depend on the order of
    // the parameters. If the provider, the parameter record or the module is lacking, control
    // falls through to the "none" form.
    if (record.parameter >= 0 && provider) {
        const ParamDef* def = provider->getParameterRecord(record.parameter, false);
        const AM_ModuleDirectoryEntry* module = def ? provider->getModuleEntry(def->moduleId) : nullptr;
        if (module) {
            return printFormatted(out, "%d:%d=%s:%s, %s, %d, %s, %s //%s:%s\n", record.channel, record.controller,
                                  firstName(module->shortName), firstName(def->shortName), mode, record.page, type,
                                  pageOnly, firstName(module->longName), def->longNameView());
        }
    }
    return printFormatted(out, "%d:%d=none, %s, %d, %s, %s //no parameter\n", record.channel, record.controller,
                          mode, record.page, type, pageOnly);
}

std::uint32_t AM_MIDIAssign::getGeneration()
{
    return gGeneration.load(std::memory_order_acquire);
}

// Duplicates are accepted; false means that the table is full. Unlike replace, this copies the
// whole record, parsedB included.
bool AM_MIDIAssign::append(const MidiAssignment& record)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (count >= kMaxAssignments)
        return false;
    assignments[count++] = record;
    return true;
}

// The search and the append share one lock, so two threads cannot both add the same assignment.
// False stands for a full table as well as for a duplicate, and the caller cannot tell which.
bool AM_MIDIAssign::appendUnlessPresent(const MidiAssignment& record)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (count >= kMaxAssignments)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (sameLearnedAssignment(assignments[i], record))
            return false;
    assignments[count++] = record;
    return true;
}

bool AM_MIDIAssign::replace(std::int32_t index, const MidiAssignment& record)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= count)
        return false;
    copyAssignmentFields(assignments[index], record);
    return true;
}

bool AM_MIDIAssign::remove(std::int32_t index)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= count)
        return false;
    // Closes the gap and keeps the order of the rest. With count 5 and index 1, the three records
    // 2 to 4 move down one place and entry 4 is then cleared; removing the last record moves
    // nothing.
    std::memmove(static_cast<void*>(assignments + index), assignments + index + 1,
                 sizeof(MidiAssignment) * static_cast<std::size_t>(count - index - 1));
    --count;
    assignments[count] = MidiAssignment{};
    return true;
}

// Compacts in place: kept never runs ahead of i, so no record is overwritten before it has been
// looked at. Removing 3 from records with parameters 3, 5, 3, 8 leaves 5 and 8 in entries 0 and 1,
// clears entries 2 and 3 and returns 2. Passing -1 removes the records without a parameter.
std::int32_t AM_MIDIAssign::removeParameter(std::int32_t parameter)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (assignments[i].parameter != parameter)
            assignments[kept++] = assignments[i];
    }
    const std::int32_t removed = count - kept;
    for (std::int32_t i = kept; i < count; ++i)
        assignments[i] = MidiAssignment{};
    count = kept;
    return removed;
}

void AM_MIDIAssign::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Wipes the whole table, not just the counted entries. The pages and the header stay.
    std::memset(static_cast<void*>(assignments), 0, sizeof(MidiAssignment) * kTableSize);
    count = 0;
}

// The copy can be read without the lock. Its positions match the indices that replace and remove
// expect only until the map is changed again.
std::vector<MidiAssignment> AM_MIDIAssign::copyAssignments()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<MidiAssignment>(assignments, assignments + count);
}
