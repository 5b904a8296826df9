/*
 * Keeps named preference entries in a store and mirrors the saved ones to a text file in the
 * plug-in's support folder. load reads that file and passes it on to a storage receiver; set
 * changes an entry, writes the file when asked and then tells the listeners. Two process-wide
 * mutexes guard this: the file mutex is taken before the store mutex, never after it, and the file
 * is read and written without the store mutex. A per-thread load depth keeps code called during a
 * load from saving, since that thread already holds the file mutex.
 */
#include "AudioModulesFrame/AM_Preferences.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "platform/AM_AtomicFile.h"
#include "platform/AM_OutsideFile.h"
#include "platform/AM_SpecialFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Every read and write of any preferences file in the process.
std::mutex gFileMutex;
// Every entry list and entry field of every store.
std::mutex gStoreMutex;
// Depth of AM_Preferences::load on this thread.
thread_local int tLoadDepth = 0;
// AM_Preferences::revision(); raised under the store mutex.
std::atomic<std::uint64_t> gRevision{1};

// Largest preferences file read: a few hundred entries take some kilobytes;
// anything larger is not a preferences file.
constexpr std::uint64_t kMaxFileBytes = 4u << 20;

// Longest stored text addEntryFromText splits (a value token of the reader).
constexpr std::size_t kMaxEntryText = 1023;

// Entries read from the file that the product never set or asked for (the
// preferences of other skins, or junk) written back at most: a file of tens
// of thousands of such keys does not make every later open read them again.
constexpr int kMaxOnlyReadWritten = 1000;

// A field filled to all 32 bytes has no terminating zero, so the length is bounded by the field.
// An empty field gives the fallback.
std::string fieldText(const char (&field)[32], const char* fallback)
{
    const std::size_t length = strnlen(field, sizeof field);
    return length ? std::string(field, length) : std::string(fallback);
}

// format takes two texts, the maker and then the product. Each falls back on its own, so an
// identity with only a product name still yields a complete file name.
std::string fileNameFor(const PluginIdentity* identity, const char* format)
{
    if (!identity)
        return formatText(format, kDefaultMakerName, kDefaultProductName);
    return formatText(format, fieldText(identity->makerName, kDefaultMakerName),
                      fieldText(identity->pluginName, kDefaultProductName));
}

bool supportFolder(const PluginIdentity* identity, boost::filesystem::path& folder)
{
    std::optional<boost::filesystem::path> result;
    if (!getSpecialFolderPathForPlugin(result, kFolderSupport, 0, identity, kFolderMustExist) || !result)
        return false;
    folder = *result;
    return true;
}

// The file's text; called under the store mutex.
std::string formatFile(const PreferenceEntry* first, const char* author)
{
    // This line is written even without an author, then with an empty value.
    std::string contents = formatText("V_PROPERTY name='Author' id='0' value='%s'\n",
                                      encodeRecordText(author ? author : "", AM_RecordTextPart::Plain));
    int onlyRead = 0;
    int dropped = 0;
    for (const PreferenceEntry* entry = first; entry; entry = entry->next) {
        // insert puts new entries at the head, so past the limit it is the entries read earliest
        // that are left out. They stay in memory and are written again by a later save once a
        // lookup has cleared their onlyRead.
        if (entry->onlyRead && ++onlyRead > kMaxOnlyReadWritten) {
            ++dropped;
            continue;
        }
        const auto part = [](const char (&field)[32], AM_RecordTextPart kind) {
            return encodeRecordText(std::string_view(field, strnlen(field, sizeof field)), kind);
        };
        contents += formatText("V_PROPERTY name='Preference' id='%d' value='%s:%s:%s'\n", entry->id,
                               part(entry->group, AM_RecordTextPart::Group), part(entry->name, AM_RecordTextPart::Name),
                               part(entry->value, AM_RecordTextPart::Value));
    }
    if (dropped > 0)
        logMessage("Preferences: %d entries the product never asked for were not written back (at most %d are kept)",
                   dropped, kMaxOnlyReadWritten);
    return contents;
}

// Replaces the named file of the support folder; called under the file mutex.
bool writeFile(const std::string& fileName, const PluginIdentity* identity, const std::string& contents)
{
    boost::filesystem::path folder;
    if (!supportFolder(identity, folder))
        return false;
    return AM_AtomicFile::replaceFile(folder / fileName, contents);
}

// Counts a load in and out on this thread, also when an exception ends it. A depth instead of a
// flag keeps the end of an inner scope from looking like the end of the outer one. Copying is off
// because a copy would lower the count without having raised it.
struct LoadingScope
{
    LoadingScope() { ++tLoadDepth; }
    ~LoadingScope() { --tLoadDepth; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;
};

// Splits "group:name:value" and hands the decoded parts on; `fromSkin`
// refuses the audio side's group.
bool addEntry(std::int32_t id, const char* text, AM_IPreferencesStorage* storage, bool fromSkin)
{
    if (!text || !storage)
        return false;
    // A longer text is cut here, and what is left is judged by the same rules.
    const std::string copy(text, strnlen(text, kMaxEntryText));
    if (copy.size() < 2)
        return false;
    std::size_t separators[2] = {};
    int found = 0;
    // Starts at 1 because the test looks one character back; a ':' in first place therefore never
    // counts as a separator. In ui:zoom:2 the separators are 2 and 7, which gives ui, zoom and 2.
    for (std::size_t i = 1; i < copy.size(); ++i) {
        if (copy[i] != ':' || copy[i - 1] == '\\')
            continue;
        if (found < 2)
            separators[found] = i;
        // Counting goes on past two so that a third unescaped ':' makes the text fail below
        // instead of slipping into the value.
        ++found;
    }
    if (found != 2)
        return false;
    const std::string group = decodeRecordText(std::string_view(copy).substr(0, separators[0]));
    const std::string name =
        decodeRecordText(std::string_view(copy).substr(separators[0] + 1, separators[1] - separators[0] - 1));
    const std::string value = decodeRecordText(std::string_view(copy).substr(separators[1] + 1));
    // Compared after decoding, so an escaped spelling of the group's name counts as that group
    // too.
    const bool audio = group == kAudioPrefsGroup;
    if (fromSkin && audio) {
        logMessage("Skin preference '%s' refused: group %s belongs to the audio side", name, group);
        return false;
    }
    storage->storePreference(group.c_str(), name.c_str(), value.c_str(), id,
                             audio ? kPreferenceAudio : kPreferenceSaved, false);
    return true;
}

} // namespace

// Access of the namespace functions to the store's lists.
struct AM_PreferencesAccess
{
    // The index key of (id, group, name); the texts are cut to their fields.
    static std::string key(const char* group, const char* name, std::int32_t id)
    {
        // The id goes in as its raw bytes, which have a fixed length. The zero between the texts
        // keeps ab + c and a + bc from sharing a key.
        std::string text(reinterpret_cast<const char*>(&id), sizeof id);
        text.append(group, strnlen(group, PreferenceEntry::kTextSize));
        text.push_back('\0');
        text.append(name, strnlen(name, PreferenceEntry::kTextSize));
        return text;
    }

    // The caller holds the store mutex and passes texts already cut by copyUtf8Cut, so that a name
    // too long for its field finds the entry stored under the shortened form.
    static PreferenceEntry* find(AM_PreferencesView& store, const char* group, const char* name, std::int32_t id)
    {
        const auto found = store.index.find(key(group, name, id));
        return found == store.index.end() ? nullptr : found->second;
    }

    // The caller holds the store mutex and has made sure through find that the key is new: a
    // second entry would take over the index while the first stayed in its list. From here on the
    // list owns the entry.
    static void insert(AM_PreferencesView& store, PreferenceEntry* entry)
    {
        // These three classes go to the list that set and saveStore write out; an entry of any
        // other class lives in memory only.
        const bool saved = entry->storageClass == kPreferenceSaved || entry->storageClass == kPreferenceSavedView ||
                           entry->storageClass == kPreferenceAudio;
        PreferenceEntry*& head = saved ? store.savedList : store.unsavedList;
        entry->next = head;
        head = entry;
        store.index[key(entry->group, entry->name, entry->id)] = entry;
    }

    // Reads the field without locking: getAuthor would lock the store mutex, which the callers
    // here already hold and which is not recursive. The pointer is meant for use under that same
    // lock.
    static const char* author(const AM_PreferencesView& store) { return store.author; }
};

// The defaults of this interface do nothing, so a listener overrides only the calls it cares for.
void AM_View_IPreferenceListener::getPreferenceDefinitions(std::vector<const PreferenceDefinition*>&) {}

void AM_View_IPreferenceListener::preferenceChanged(const char*, const char*) {}

bool AM_View_IPreferenceListener::isPreferenceHandled(const char*)
{
    return false;
}

AM_PreferencesView::AM_PreferencesView(const char* product)
{
    copyUtf8Cut(productName, product ? product : "");
}

// The two lists own the entries and the index merely points at them, so each entry is deleted
// once, through its list. Pointers obtained from findEntry end here. Raising the revision makes a
// number remembered from before stop matching.
AM_PreferencesView::~AM_PreferencesView()
{
    midiAssignMap.reset();
    for (PreferenceEntry* list : {unsavedList, savedList}) {
        while (list) {
            PreferenceEntry* next = list->next;
            delete list;
            list = next;
        }
    }
    unsavedList = nullptr;
    savedList = nullptr;
    index.clear();
    gRevision.fetch_add(1, std::memory_order_relaxed);
}

void AM_PreferencesView::handleMessage(AM_Object*, std::int32_t, std::int32_t, void*) {}

const char* AM_PreferencesView::getName() const
{
    return "Preferences";
}

// Creates the map on the first call; the lock gives two simultaneous first callers the same one.
// It covers the creation only, not later use of the returned reference.
AM_MIDIAssign& AM_PreferencesView::getMidiAssignMap()
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    if (!midiAssignMap)
        midiAssignMap = std::make_unique<AM_MIDIAssign>();
    return *midiAssignMap;
}

// Never creates the map: null as long as there is none.
AM_MIDIAssign* AM_PreferencesView::findMidiAssignMap() const
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    return midiAssignMap.get();
}

void AM_PreferencesView::setAuthor(const char* text)
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    copyUtf8Cut(author, text ? text : "");
}

// Returns a copy, because setAuthor may overwrite the field as soon as the lock is released.
std::string AM_PreferencesView::getAuthor() const
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    return author;
}

namespace AM_Preferences {

std::string preferencesFileName(const PluginIdentity* identity)
{
    return fileNameFor(identity, "com.%s.%s.Preferences.txt");
}

std::string olderPreferencesFileName(const PluginIdentity* identity)
{
    return fileNameFor(identity, "com.%s.%s.UIprefs.txt");
}

// The older name is tried only when the current file yields nothing: missing, unreadable or empty.
// The file mutex and the load depth span both attempts and every call into storage made by them.
bool load(const PluginIdentity* identity, AM_IPreferencesStorage* storage)
{
    std::lock_guard<std::mutex> fileLock(gFileMutex);
    const LoadingScope loading;
    if (readFile(preferencesFileName(identity), identity, storage))
        return true;
    return readFile(olderPreferencesFileName(identity), identity, storage);
}

// Neither takes the file mutex nor raises the load depth; load does both around it. True means
// that bytes were handed to readText, not that they held any entry.
bool readFile(const std::string& fileName, const PluginIdentity* identity, AM_IPreferencesStorage* storage)
{
    boost::filesystem::path folder;
    if (!storage || !supportFolder(identity, folder))
        return false;
    const boost::filesystem::path path = folder / fileName;
    const AM_AtomicFile::ReadLock readLock(path);
    // Opened as an outside file: a FIFO of that name used to block the open
    // (and so the instance creation) for good.
    AM_OutsideFile::FileContent file = AM_OutsideFile::readFile(path, {kMaxFileBytes, false});
    if (!file.ok()) {
        // A missing file is no error and stays out of the log: load tries two names, and neither
        // has to exist.
        if (file.failure != AM_OutsideFile::Failure::Missing)
            logMessage("%s", "ERROR: preferences not read: " + file.error);
        return false;
    }
    // An empty file counts as not read, which lets load go on to the older name.
    if (file.bytes.empty())
        return false;
    // readText wants the text followed by a zero byte.
    const std::size_t size = file.bytes.size();
    file.bytes.push_back('\0');
    readText(file.bytes.data(), size, storage);
    return true;
}

bool save(const std::string& fileName, const PreferenceEntry* first, const PluginIdentity* identity,
          const char* author)
{
    // The file mutex is not recursive: a receiver of load cannot save.
    if (tLoadDepth > 0)
        return false;
    // Held from the snapshot to the end of the write. If it covered the write alone, a slower
    // thread could put an older snapshot over a newer file.
    std::lock_guard<std::mutex> fileLock(gFileMutex);
    std::string contents;
    {
        // Covers only the building of the text, so that threads asking for a preference do not
        // wait for the disk.
        std::lock_guard<std::mutex> storeLock(gStoreMutex);
        contents = formatFile(first, author);
    }
    return writeFile(fileName, identity, contents);
}

// Like save, but takes the list and the author from the store itself, both under one lock, and
// always writes the current file name.
bool saveStore(AM_PreferencesView* store, const PluginIdentity* identity)
{
    if (!store || tLoadDepth > 0)
        return false;
    std::lock_guard<std::mutex> fileLock(gFileMutex);
    std::string contents;
    {
        std::lock_guard<std::mutex> storeLock(gStoreMutex);
        contents = formatFile(store->getSavedList(), AM_PreferencesAccess::author(*store));
    }
    return writeFile(preferencesFileName(identity), identity, contents);
}

// Changes or creates one entry, writes the file if asked, then calls the listeners. The storage
// class counts only for a new entry; an existing one keeps its class and its list. Listeners are
// called even when the value is the same as before, and a new entry has none yet.
void set(AM_PreferencesView* store, const char* group, const char* name, const char* value, std::int32_t id,
         std::int32_t storageClass, const PluginIdentity* identity, bool save, bool notify)
{
    if (!store || !group || !name || !value)
        return;
    // Cut first, so that the lookup, the stored entry and the listeners all work with the same
    // shortened texts.
    char groupText[PreferenceEntry::kTextSize];
    char nameText[PreferenceEntry::kTextSize];
    char valueText[PreferenceEntry::kTextSize];
    copyUtf8Cut(groupText, group);
    copyUtf8Cut(nameText, name);
    copyUtf8Cut(valueText, value);

    // During a load this thread already holds the file mutex, and locking it again would hang; the
    // save is dropped and only the entry changes.
    const bool saving = save && tLoadDepth == 0;
    std::unique_lock<std::mutex> fileLock(gFileMutex, std::defer_lock);
    // Locked before the store mutex, the order save and saveStore use; the reverse order could
    // deadlock with them.
    if (saving)
        fileLock.lock();
    std::vector<AM_View_IPreferenceListener*> listeners;
    std::string contents;
    {
        std::lock_guard<std::mutex> storeLock(gStoreMutex);
        PreferenceEntry* entry = AM_PreferencesAccess::find(*store, groupText, nameText, id);
        if (entry) {
            std::memcpy(entry->value, valueText, sizeof valueText);
            // Copied, because the entry's own list may change once the store mutex is released.
            if (notify)
                listeners = entry->listeners;
            // Set outside a load, the entry is one the product uses and no longer counts toward
            // the limit of merely read ones.
            if (tLoadDepth == 0)
                entry->onlyRead = false;
        } else {
            entry = new PreferenceEntry();
            std::memcpy(entry->group, groupText, sizeof groupText);
            std::memcpy(entry->name, nameText, sizeof nameText);
            std::memcpy(entry->value, valueText, sizeof valueText);
            entry->id = id;
            entry->storageClass = storageClass;
            entry->onlyRead = tLoadDepth > 0;
            AM_PreferencesAccess::insert(*store, entry);
        }
        gRevision.fetch_add(1, std::memory_order_relaxed);
        if (saving)
            contents = formatFile(store->getSavedList(), AM_PreferencesAccess::author(*store));
    }
    if (saving) {
        writeFile(preferencesFileName(identity), identity, contents);
        // Given back before the listeners run, so that a listener may itself call set with save
        // and not wait for a mutex its own thread holds.
        fileLock.unlock();
    }
    for (AM_View_IPreferenceListener* listener : listeners)
        listener->preferenceChanged(nameText, valueText);
}

bool addEntryFromText(std::int32_t id, const char* text, AM_IPreferencesStorage* storage)
{
    return addEntry(id, text, storage, false);
}

bool addSkinEntryFromText(std::int32_t id, const char* text, AM_IPreferencesStorage* storage)
{
    return addEntry(id, text, storage, true);
}

// A listener is entered once however often it is added, so one change gives it one call. The entry
// keeps a plain pointer and does not own the listener, which must be removed before it is
// destroyed.
void addListener(PreferenceEntry* entry, AM_View_IPreferenceListener* listener)
{
    if (!entry || !listener)
        return;
    std::lock_guard<std::mutex> lock(gStoreMutex);
    if (std::find(entry->listeners.begin(), entry->listeners.end(), listener) == entry->listeners.end())
        entry->listeners.push_back(listener);
}

void removeListener(PreferenceEntry* entry, AM_View_IPreferenceListener* listener)
{
    if (!entry || !listener)
        return;
    std::lock_guard<std::mutex> lock(gStoreMutex);
    const auto found = std::find(entry->listeners.begin(), entry->listeners.end(), listener);
    if (found != entry->listeners.end())
        entry->listeners.erase(found);
}

// The pointer is used after the lock is gone. It stays valid until the store is destroyed, since
// single entries are not deleted here, but set may change the value at any time; getValue hands
// out a copy instead.
PreferenceEntry* findEntry(AM_PreferencesView* store, const char* group, const char* name, std::int32_t id)
{
    if (!store || !group || !name)
        return nullptr;
    char groupText[PreferenceEntry::kTextSize];
    char nameText[PreferenceEntry::kTextSize];
    copyUtf8Cut(groupText, group);
    copyUtf8Cut(nameText, name);
    std::lock_guard<std::mutex> lock(gStoreMutex);
    PreferenceEntry* entry = AM_PreferencesAccess::find(*store, groupText, nameText, id);
    // Asking for an entry outside a load marks it as known to the product, so the limit in
    // formatFile no longer applies to it. A lookup made during the load must not do that.
    if (entry && tLoadDepth == 0)
        entry->onlyRead = false;
    return entry;
}

// out is emptied first, so a failed lookup leaves no old text in it. An entry whose value is empty
// still returns true.
bool getValue(AM_PreferencesView* store, const char* group, const char* name, std::int32_t id, std::string& out)
{
    out.clear();
    if (!store || !group || !name)
        return false;
    char groupText[PreferenceEntry::kTextSize];
    char nameText[PreferenceEntry::kTextSize];
    copyUtf8Cut(groupText, group);
    copyUtf8Cut(nameText, name);
    std::lock_guard<std::mutex> lock(gStoreMutex);
    PreferenceEntry* entry = AM_PreferencesAccess::find(*store, groupText, nameText, id);
    if (!entry)
        return false;
    if (tLoadDepth == 0)
        entry->onlyRead = false;
    out.assign(entry->value, strnlen(entry->value, sizeof entry->value));
    return true;
}

void setChoices(PreferenceEntry* entry, std::span<const FixedString32> choices)
{
    if (!entry)
        return;
    // Copied before the lock is taken, so that these allocations do not hold up other threads.
    // Each choice is cut to its field like the other texts.
    std::vector<FixedString32> copies(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i)
        copyUtf8Cut(copies[i].text, choices[i].view());
    std::lock_guard<std::mutex> lock(gStoreMutex);
    entry->choices = std::move(copies);
    // Must follow the list's size; an empty span drops the earlier choices and gives 0.
    entry->choiceCount = static_cast<std::int32_t>(entry->choices.size());
    entry->valueKind = 2;
}

void setDisplayName(PreferenceEntry* entry, const char* label)
{
    if (!entry)
        return;
    std::lock_guard<std::mutex> lock(gStoreMutex);
    // A null label clears the name.
    entry->displayName = label ? label : "";
}

bool isLoading()
{
    // The depth belongs to the calling thread: while one thread loads, the others get false here
    // and, if they save, wait at the file mutex.
    return tLoadDepth > 0;
}

std::uint64_t revision()
{
    // Raised by each set, even with an unchanged value, and by each destroyed store; choices,
    // labels and listeners leave it alone. Relaxed order is enough to compare two numbers, but it
    // orders no other data: the entries still have to be read under the store mutex, as getValue
    // does.
    return gRevision.load(std::memory_order_relaxed);
}

} // namespace AM_Preferences
