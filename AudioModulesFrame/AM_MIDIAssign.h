#pragma once
// The MIDI controller assignment map (AM_MIDIAssign) and its text file
// "com.<maker>.<product>.midiassign.txt" in the support folder.
//
// File format (lines end with a line feed):
//   // Global MidiCC Map            header, then two empty lines
//   Page<number>:<name>, <t1>, <t2>, <t3>, <t4>
//   <channel>:<cc>=<module>:<param>, <mode>, <page>, <type>, <Yes|No> //<module long>:<param long>
//   <channel>:<cc>=none, <mode>, <page>, <type>, <Yes|No> //no parameter
// Modes and types are stored by name (ValueSnapModeNames,
// MidiControllerModeNames); the text after "//" is for people only.
//
// Design notes:
// - Two maps per product: the audio side's (owned by its preferences object)
//   and the editor's (owned by AM_PreferencesView). Only the audio side
//   changes assignments; it saves the file, which raises the process-wide
//   generation, and editors reload their copy when the generation they saw
//   differs.
// - Capacity: 1024 assignment and 128 page records, of which at most 1023
//   and 127 are counted. Extra lines of a file land in the last, uncounted
//   record and are never saved.
// - The file is outside input: every field is read with a bound, lines keep
//   at most 127 characters, numbers must be numbers, a channel outside 0..16
//   makes the line bad; bad lines and lines naming parameters the catalogue
//   lacks are skipped with a log line. A controller outside 0..127 keeps its
//   low 8 bits and reads as "no parameter".
// - Saving replaces the file whole (AM_AtomicFile: temporary file, rename,
//   flock across processes); a failed save keeps the old file and does not
//   count a generation.
// - Locks, in this order: the process-wide file mutex (every load and save
//   of any assignment file), then the map's own mutex (its tables). Callers
//   change the tables under the map's mutex (or through the operations
//   below, which take it) and never save while holding it.

#include "ObjectLibrary/AM_FormattedText.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class AM_IParameterProvider;

/// One assignment: which controller on which channel moves which parameter.
/// A plain record; the tables hold zeroed ones.
struct MidiAssignment
{
    std::uint8_t channel = 0;     ///< MIDI channel 1 to 16; 0 any channel
    std::uint8_t controller = 0;  ///< controller number (low 8 bits of the number read)
    std::uint16_t reserved = 0;
    std::int32_t parameter = 0;   ///< parameter index of the provider; -1 none
    std::uint8_t mode = 0;        ///< index into ValueSnapModeNames
    std::uint8_t page = 0;        ///< page the assignment belongs to; 0 none
    std::int32_t runtimeState = 0; ///< the audio manager's working value; never stored
    std::uint8_t type = 0;        ///< index into MidiControllerModeNames
    std::uint8_t parsedA = 0;     ///< 1 for records read from text, 0 for learned ones
    std::uint8_t parsedB = 0;     ///< the same
    std::uint8_t pageOnly = 0;    ///< 1: acts only while its page is shown
};
static_assert(sizeof(MidiAssignment) == 20, "the assignment record keeps its plain 20-byte layout");

/// One controller page record, kept and written back as read.
struct MidiAssignPage
{
    char name[24] = {}; ///< at most 23 bytes, cut at a UTF-8 boundary
    std::uint8_t number = 0;
    std::uint8_t targets[4] = {};
};

class AM_MIDIAssign
{
public:
    static constexpr std::int32_t kTableSize = 1024;
    static constexpr std::int32_t kMaxAssignments = 1023;
    static constexpr std::int32_t kPageTableSize = 128;
    static constexpr std::int32_t kMaxPages = 127;
    /// Characters of a file line that are read.
    static constexpr std::int32_t kMaxLineLength = 127;
    /// Room for one formatted assignment line (longest names included).
    static constexpr std::size_t kLineBufferSize = 320;

    /// An empty map: both tables allocated (tracked memory) and zeroed. [main]
    AM_MIDIAssign();
    /// Frees both tables. [main]
    ~AM_MIDIAssign();
    AM_MIDIAssign(const AM_MIDIAssign&) = delete;
    AM_MIDIAssign& operator=(const AM_MIDIAssign&) = delete;

    /// Path of the assignment file in the support folder named by the three
    /// names (empty names: the built-in ones), or nothing when that folder does
    /// not exist. [any, not audio]
    static std::optional<boost::filesystem::path> getFilePath(std::string_view makerName,
                                                              std::string_view middleName,
                                                              std::string_view productName);

    /// Replaces the map's contents with the file's; a missing or empty file
    /// leaves the map unchanged. True when a file was read. [main; audio side
    /// at instance creation]
    static bool load(const boost::filesystem::path& path, AM_MIDIAssign& map, AM_IParameterProvider* provider);

    /// The core of load on a text in memory (need not be zero-terminated);
    /// takes the map's mutex, not the file mutex. Given alone to the fuzzer. [any]
    static void loadText(std::string_view text, AM_MIDIAssign& map, AM_IParameterProvider* provider);

    /// Writes the map (read under its mutex) to the file and counts a new
    /// generation; false when the file could not be replaced. [main, worker;
    /// never while holding the map's mutex]
    static bool save(const boost::filesystem::path& path, AM_MIDIAssign& map, AM_IParameterProvider* provider);

    /// Reads one assignment line into `record` (runtime state and parsed
    /// flag B untouched). False for lines that are no assignment and for lines
    /// naming a module or parameter the provider lacks. [any]
    static bool parseAssignment(const char* line, MidiAssignment* record, AM_IParameterProvider* provider);

    /// Writes one assignment line with its line feed into `out` (cut to its
    /// capacity); returns the characters written. [any]
    static int formatAssignment(AM_TextBuffer out, const MidiAssignment& record, AM_IParameterProvider* provider);

    /// Completed saves in this process; only grows. [any]
    static std::uint32_t getGeneration();

    /// The mutex that guards the tables, for callers that read or change them
    /// directly (the audio thread only try-locks it). [any]
    std::mutex& getMutex() { return mutex; }

    /// Counted records; read under the mutex. [any]
    std::int32_t getCount() const { return count; }
    std::int32_t getPageCount() const { return pageCount; }
    /// Record `index` of the tables (0 <= index < table size); under the mutex. [any]
    MidiAssignment& assignmentAt(std::int32_t index) { return assignments[index]; }
    const MidiAssignPage& pageAt(std::int32_t index) const { return pages[index]; }

    /// Appends a copy of `record` while fewer than 1023 are counted. [any, not audio]
    bool append(const MidiAssignment& record);
    /// append, unless a record equal in channel, controller, mode, parameter,
    /// page, parsed flag A and page only exists (MIDI learn). [any, not audio]
    bool appendUnlessPresent(const MidiAssignment& record);
    /// Overwrites channel, controller, parameter, mode, page, type, parsed
    /// flag A and page only of record `index`; false outside 0..count-1. [any, not audio]
    bool replace(std::int32_t index, const MidiAssignment& record);
    /// Removes record `index` (later ones move down, the freed last record
    /// is cleared); false outside 0..count-1. [any, not audio]
    bool remove(std::int32_t index);
    /// Removes every assignment of `parameter` (later ones move down, the
    /// freed records are cleared); answers how many went. [any, not audio]
    std::int32_t removeParameter(std::int32_t parameter);
    /// Removes every assignment (pages stay). [any, not audio]
    void clear();
    /// A copy of the counted assignments. [any, not audio]
    std::vector<MidiAssignment> copyAssignments();

private:
    void makeHeader();

    std::mutex mutex;
    MidiAssignment* assignments = nullptr;
    std::int32_t count = 0;
    MidiAssignPage* pages = nullptr;
    std::int32_t pageCount = 0;
    char header[128] = {};
    std::int32_t headerLength = 0;
};
