// The audio preference values of an instance: the shared object of its
// plug-in name, read from the preferences file, changed and queried by name.

#include "AudioModulesFrame/AM_AudioManager.h"

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_InterComSlot.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"

void AM_AudioMan::readSharedPreferences()
{
    if (slot == nullptr)
        return;
    AM_PreferencesAudio* shared = nullptr;
    {
        std::lock_guard<std::mutex> lock(AM_sharedInstanceMutex());
        shared = AM_PreferencesAudio::findOrCreate(identity);
        slot->preferences.store(shared, std::memory_order_release);
    }
    // Every new instance reads the file again; the list's slots are replaced
    // whole, so other instances may read them meanwhile.
    if (shared != nullptr) {
        AudioPreferenceExtractor extractor(shared->getValues());
        AM_Preferences::load(&identity, &extractor);
    }
}

AM_PreferencesAudio* AM_AudioMan::getSharedPreferences() const
{
    return slot != nullptr ? slot->preferences.load(std::memory_order_acquire) : nullptr;
}

void AM_AudioMan::setAudioPreference(const char* name, const char* valueText)
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr || name == nullptr || valueText == nullptr)
        return;
    const AudioPrefEnum* value = shared->getValues().set(name, valueText);
    if (value == nullptr)
        return;
    if (value->getSettingId() >= 0)
        setOption(value->getSettingId(), value->getValue());
    audioPreferenceChanged(value);
}

const AudioPrefEnum* AM_AudioMan::findAudioPreference(const char* name) const
{
    AM_PreferencesAudio* shared = getSharedPreferences();
    if (shared == nullptr || name == nullptr)
        return nullptr;
    return shared->getValues().find(name);
}

bool AM_AudioMan::findPreferenceValue(const char* name, std::int32_t& value)
{
    const AudioPrefEnum* current = findAudioPreference(name);
    if (current == nullptr)
        return false;
    value = current->getValue();
    return true;
}
