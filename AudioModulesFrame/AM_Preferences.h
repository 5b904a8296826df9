#pragma once
// Preferences: the per-product store of small text settings (AM_PreferencesView
// with its PreferenceEntry lists), its text file in the support folder, and the
// free operations of AM_Preferences that load, read, save and change it.
//
// File: "com.<maker>.<product>.Preferences.txt" (read falls back to the older
// "com.<maker>.<product>.UIprefs.txt"), one tagged record per line:
//   V_PROPERTY name='Author' id='0' value='<author>'
//   V_PROPERTY name='Preference' id='<id>' value='<group>:<name>:<value>'
// Characters the record syntax or the colon split cannot carry are
// percent-encoded (AM_PreferencesText.h); other texts are written as they are.
//
// Design notes:
// - An entry is identified by (id, group, name). Storage classes 0, 1 and 3
//   go to the saved list (3: settings of the audio side, group "AudioPrefs"),
//   every other class to the unsaved list, which is never written. New
//   entries go to the head of their list, so a file read and written again
//   lists its entries in reverse order. Entries live as long as their store;
//   an index finds them by (id, group, name).
// - Entries a load made that the product never sets or asks for afterwards
//   (another skin's, or junk) are written back only up to a cap; the rest
//   are dropped with a logged line.
// - Group, name and value hold at most 31 bytes, cut at a UTF-8 boundary.
// - Skins may add view preferences (addSkinEntryFromText) but never entries of
//   group "AudioPrefs", which the audio side reads at instance creation.
// - Saving replaces the file whole (AM_AtomicFile: temporary file, rename,
//   flock across processes); a failed save leaves the previous file.
// - Locks, always taken in this order: the process-wide file mutex (every
//   read and write of any preferences file), then the process-wide store
//   mutex (every entry list and entry field of every store). Listeners are
//   told after both are released, so a listener may call set again.
// - Loading: while a thread runs AM_Preferences::load, sets made on that
//   thread (by the receiver) never save, as the file mutex is not recursive.
//   The flag is per thread, so a set on another thread is not skipped: it
//   waits for the load and then saves.

#include "AudioModulesFrame/ObjectTree/AM_Object.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct PluginIdentity;
struct PreferenceDefinition;
class AM_MIDIAssign;

/// Receiver of the settings a preferences reader finds (the view manager, the
/// audio side's AudioPreferenceExtractor).
class AM_IPreferencesStorage
{
public:
    virtual ~AM_IPreferencesStorage() = default;
    /// One setting read from a file or a skin; `save` is false from readers.
    /// [thread of the reader]
    virtual void storePreference(const char* group, const char* name, const char* value, std::int32_t id,
                                 std::int32_t storageClass, bool save) = 0;
    /// The value text of an entry, or null. [main]
    virtual const char* getPreferenceValue(const char* group, const char* name, std::int32_t id) = 0;
    /// The author text read from the file (decoded). [thread of the reader]
    virtual void setAuthor(const char* text) = 0;
};

/// Objects told about changes of preference entries (controls, the view manager).
class AM_View_IPreferenceListener
{
public:
    virtual ~AM_View_IPreferenceListener() = default;
    /// Appends the preferences the object declares; none by default. [main]
    virtual void getPreferenceDefinitions(std::vector<const PreferenceDefinition*>& definitions);
    /// An entry the object listens to was set (also when its value did not
    /// change); called by AM_Preferences::set without any lock held. [thread of set]
    virtual void preferenceChanged(const char* name, const char* value);
    /// Whether the object handles the preference of that name; false by default. [main]
    virtual bool isPreferenceHandled(const char* name);
};

/// Storage classes of entries.
enum AM_PreferenceStorageClass : std::int32_t {
    kPreferenceSaved = 0,
    kPreferenceSavedView = 1,
    kPreferenceUnsaved = 2,
    kPreferenceAudio = 3,
};

/// The static description of one preference as the preferences menu shows
/// it: addressed by group, name and id, with its default text, its kind (1 a
/// view preference, 3 an audio preference the engine is told of, 4 the
/// horizontal-scroll choice) and its choices. Listeners hand out pointers to
/// records that live as long as they do.
struct PreferenceDefinition
{
    FixedString32 group{};
    FixedString32 name{};
    FixedString32 defaultValue{};
    std::int32_t id = 0;
    std::int32_t kind = 0;
    std::uint8_t flag = 0;                   ///< free for the preferences menu
    const FixedString32* choices = nullptr;  ///< choiceCount entries, not owned
    std::int32_t choiceCount = 0;
};

/// Group of the audio side's settings.
inline constexpr char kAudioPrefsGroup[] = "AudioPrefs";

/// One setting. Created zeroed by AM_Preferences::set, owned by its store.
/// Fields are guarded by the store mutex: read them through the
/// AM_Preferences operations when other threads may set.
struct PreferenceEntry
{
    static constexpr std::size_t kTextSize = 32;

    char group[kTextSize] = {};
    char name[kTextSize] = {};
    char value[kTextSize] = {};
    std::int32_t id = 0;
    std::int32_t storageClass = 0;
    PreferenceEntry* next = nullptr;
    std::int32_t valueKind = -1;  ///< -1 when created, 2 once a choice list is attached
    std::int32_t choiceCount = 0; ///< texts in `choices`
    std::string displayName;      ///< label of the preferences menu; empty until set
    std::vector<AM_View_IPreferenceListener*> listeners; ///< not owned, in the order added
    std::vector<FixedString32> choices; ///< the values offered; owned copies
    /// Set by a load, cleared once the product sets or asks for the entry:
    /// such entries (of other skins, or junk) are written back only up to
    /// a cap.
    bool onlyRead = false;
};

/// The preferences store of one product, shared by all its editors.
class AM_PreferencesView : public AM_Object
{
public:
    /// Longest author text kept.
    static constexpr std::size_t kAuthorSize = 127;

    /// A store for `productName` (cut to 31 bytes). [main]
    explicit AM_PreferencesView(const char* productName);
    /// Frees the MIDI assignment map, then the unsaved and the saved entries. [main]
    ~AM_PreferencesView() override;

    /// Ignores every message. [main]
    void handleMessage(AM_Object* sender, std::int32_t type, std::int32_t value, void* data) override;
    /// "Preferences". [any]
    const char* getName() const override;

    /// The product name the view manager finds the store by. [any]
    const char* getProductName() const { return productName; }

    /// The editor's MIDI assignment map, made empty on first use. [main]
    AM_MIDIAssign& getMidiAssignMap();
    /// The map, or null while it was never used. [main]
    AM_MIDIAssign* findMidiAssignMap() const;

    /// Heads of the two lists (walk them only under the store lock or on the
    /// only thread that sets). [main]
    PreferenceEntry* getSavedList() const { return savedList; }
    PreferenceEntry* getUnsavedList() const { return unsavedList; }

    /// The author text written with the saved list (cut to 126 bytes at a
    /// UTF-8 boundary); the view manager's setAuthor stores it here. [any]
    void setAuthor(const char* text);
    std::string getAuthor() const;

private:
    friend struct AM_PreferencesAccess;

    char productName[32] = {};
    std::unique_ptr<AM_MIDIAssign> midiAssignMap;
    PreferenceEntry* savedList = nullptr;
    PreferenceEntry* unsavedList = nullptr;
    /// Every entry of both lists by (id, group, name): a file of many keys
    /// reads in linear time.
    std::unordered_map<std::string, PreferenceEntry*> index;
    char author[kAuthorSize] = {};
};

namespace AM_Preferences {

/// Longest line the reader keeps (the rest of a longer line is skipped):
/// room for three fully encoded 31-byte texts or an encoded author text.
inline constexpr std::int32_t kMaxLineLength = 1023;

/// "com.<maker>.<product>.Preferences.txt" for the identity's maker and
/// product names (empty names: the built-in ones). [any]
std::string preferencesFileName(const PluginIdentity* identity);
/// "com.<maker>.<product>.UIprefs.txt", the older name read as fallback. [any]
std::string olderPreferencesFileName(const PluginIdentity* identity);

/// Reads the preferences file (or the older one) of the identity into
/// `storage`. True when a file was read. [main: editor opening; audio side:
/// instance creation]
bool load(const PluginIdentity* identity, AM_IPreferencesStorage* storage);

/// Reads the named file of the support folder into `storage`; false when
/// there is no folder, or the file is missing, irregular, empty or unreadable.
/// Takes no file mutex itself (load holds it). [thread of load]
bool readFile(const std::string& fileName, const PluginIdentity* identity, AM_IPreferencesStorage* storage);

/// Reads a preferences text of `length` bytes, followed by a zero byte, line
/// by line into `storage` (a zero byte inside ends the text). The core of
/// readFile, given alone to the fuzzer. [any]
void readText(const char* text, std::size_t length, AM_IPreferencesStorage* storage);

/// Writes `author` and the saved list from `first` to the named file of the
/// support folder, replacing it whole; false when there is no folder or the
/// write failed (the old file is then kept). [main]
bool save(const std::string& fileName, const PreferenceEntry* first, const PluginIdentity* identity,
          const char* author);

/// Saves the store's saved list with its author text under the current file
/// name (the view manager at the close of a product's last editor). [main]
bool saveStore(AM_PreferencesView* store, const PluginIdentity* identity);

/// Creates or changes the entry (id, group, name) of `store`: texts cut to 31
/// bytes; a new entry goes to the head of the list of its storage class. With
/// `save` (and not inside a load on this thread) the file is saved; with
/// `notify` the listeners of an existing entry are told, in the order added.
/// [main; the audio side's reports]
void set(AM_PreferencesView* store, const char* group, const char* name, const char* value, std::int32_t id,
         std::int32_t storageClass, const PluginIdentity* identity, bool save, bool notify);

/// Splits a stored text "group:name:value" (a colon after a backslash does
/// not split, the backslash stays), decodes the parts and hands them to
/// `storage` with save false; storage class 3 for group "AudioPrefs", else 0.
/// Texts without exactly two separators are skipped. Returns whether the
/// entry was handed on. [thread of the reader]
bool addEntryFromText(std::int32_t id, const char* text, AM_IPreferencesStorage* storage);

/// addEntryFromText for the "Preference" records of a skin's GUI script:
/// refuses (with a log line) entries of group "AudioPrefs". [main]
bool addSkinEntryFromText(std::int32_t id, const char* text, AM_IPreferencesStorage* storage);

/// Appends `listener` to the entry's listeners unless it is already there;
/// nothing for null arguments. [main]
void addListener(PreferenceEntry* entry, AM_View_IPreferenceListener* listener);
/// Removes the first occurrence of `listener`; nothing when absent. [main]
void removeListener(PreferenceEntry* entry, AM_View_IPreferenceListener* listener);

/// The entry (id, group, name) of the store, or null. The pointer stays
/// valid as long as the store. [any]
PreferenceEntry* findEntry(AM_PreferencesView* store, const char* group, const char* name, std::int32_t id);

/// Copies the entry's value into `out` (empty when there is no entry); false
/// when there is no such entry. [any]
bool getValue(AM_PreferencesView* store, const char* group, const char* name, std::int32_t id,
              std::string& out);

/// Attaches a copy of the choice texts (each terminated within its 32 bytes)
/// to the entry, replacing an earlier list; value kind becomes 2. [main]
void setChoices(PreferenceEntry* entry, std::span<const FixedString32> choices);

/// Sets the label the preferences menu shows for the entry. [main]
void setDisplayName(PreferenceEntry* entry, const char* label);

/// Whether the calling thread is inside AM_Preferences::load. [any]
bool isLoading();

/// A count of the changes to the entries of every store (a value set, an
/// entry made, a store freed), never 0: while it stays the same, every
/// question to a store has the answer it had. [any]
std::uint64_t revision();

} // namespace AM_Preferences
