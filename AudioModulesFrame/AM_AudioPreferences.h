#pragma once
// The audio side's preferences: the thirteen preference kinds with their
// values, the list of current values that the audio manager shares between
// the instances of one product, and the receiver that fills that list from
// the preferences file.
//
// Design notes:
// - Value objects are process-wide and never change (AM_SmartEnum.h). The
//   eleven fixed kinds are function-local statics, made on first use; the two
//   controller-default kinds are made once per process from the MIDI
//   controller name table ("none" = 0, then one value per controller, so a
//   value's position equals its controller number).
// - AudioPreferenceList holds one current value per setting in fixed slots of
//   atomic pointers: it is shared by every instance of a product, re-read by
//   each new instance (AudioPreferenceExtractor) and changed by the editor's
//   reports, while other instances read it, so a slot is replaced whole and
//   read without a lock. The slots themselves are appended only while the
//   list is built, before it is shared.
// - Only entries of group "AudioPrefs" (storage class 3) reach the list; the
//   preferences store refuses such entries from skins, so only the user's own
//   choices (and the audio side's reports) can set them.

#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_SmartEnum.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

/// Common part of the kinds: key and setting number are fixed per class.
template <class Kind, std::int32_t SettingId>
class AudioPrefKind : public AudioPrefEnum
{
public:
    AudioPrefKind(const char* valueName, std::size_t nameLength, std::int32_t number)
        : AudioPrefEnum(valueName, nameLength, number)
    {
    }
    /// The same for a name given whole. [any]
    AudioPrefKind(std::string_view valueName, std::int32_t number)
        : AudioPrefEnum(valueName.data(), valueName.size(), number)
    {
    }

    std::string_view getKey() const override { return Kind::kKey; }
    std::int32_t getSettingId() const override { return SettingId; }

    /// The value of this kind named `valueName` (same bytes), or null. [any]
    static const Kind* byName(std::string_view valueName)
    {
        for (const Kind& candidate : Kind::all())
            if (candidate.getName() == valueName)
                return &candidate;
        return nullptr;
    }

protected:
    void initValues(std::vector<const SmartEnum*>& list) const override
    {
        for (const Kind& candidate : Kind::all())
            list.push_back(&candidate);
    }
};

/// "SmoothMidiCtrls": "OFF" 0, "LIGHT" 1, "SMOOTH" 2; setting 4.
class MidiControlSmoothing final : public AudioPrefKind<MidiControlSmoothing, 4>
{
public:
    static constexpr std::string_view kKey = "SmoothMidiCtrls";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const MidiControlSmoothing> all();
};

/// "BaseLatencyBuffer16": "NO" 0, "YES" 1; setting 1.
class BaseLatency final : public AudioPrefKind<BaseLatency, 1>
{
public:
    static constexpr std::string_view kKey = "BaseLatencyBuffer16";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const BaseLatency> all();
};

/// "Control A Default": "none" 0, then one value per MIDI controller name.
class ControlADefaultCC final : public AudioPrefKind<ControlADefaultCC, -1>
{
public:
    static constexpr std::string_view kKey = "Control A Default";
    using AudioPrefKind::AudioPrefKind;
    /// Built on first use (fills the controller name table first). [any]
    static const std::deque<ControlADefaultCC>& all();
};

/// "Control B Default": the same values as ControlADefaultCC.
class ControlBDefaultCC final : public AudioPrefKind<ControlBDefaultCC, -1>
{
public:
    static constexpr std::string_view kKey = "Control B Default";
    using AudioPrefKind::AudioPrefKind;
    static const std::deque<ControlBDefaultCC>& all();
};

/// "RT Latency Compensation": "NO" 0, "YES" 1.
class RT_LatencyCompensation final : public AudioPrefKind<RT_LatencyCompensation, -1>
{
public:
    static constexpr std::string_view kKey = "RT Latency Compensation";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const RT_LatencyCompensation> all();
};

/// "XY Auto Setup": "never" 0, "on load" 1, "if empty" 2.
class XY_AutoSetup final : public AudioPrefKind<XY_AutoSetup, -1>
{
public:
    static constexpr std::string_view kKey = "XY Auto Setup";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const XY_AutoSetup> all();
};

/// "Auto Tag Features": "never" 0, "on load" 1, "if empty" 2 (the patch
/// reader compares the current choice with the last two).
class AutoTag_Features final : public AudioPrefKind<AutoTag_Features, -1>
{
public:
    static constexpr std::string_view kKey = "Auto Tag Features";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const AutoTag_Features> all();
};

/// "NKS Auto Map": "NO" 0, "YES" 1.
class NKS_AutoMap final : public AudioPrefKind<NKS_AutoMap, -1>
{
public:
    static constexpr std::string_view kKey = "NKS Auto Map";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const NKS_AutoMap> all();
};

/// "NKS Colour Fit": "NO" 0, "YES" 1.
class NKS_ColourFit final : public AudioPrefKind<NKS_ColourFit, -1>
{
public:
    static constexpr std::string_view kKey = "NKS Colour Fit";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const NKS_ColourFit> all();
};

/// "SequencerAutoRoot": "NO" 0, "YES" 1 (in that order).
class Sequencer_AutoRootNote final : public AudioPrefKind<Sequencer_AutoRootNote, -1>
{
public:
    static constexpr std::string_view kKey = "SequencerAutoRoot";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const Sequencer_AutoRootNote> all();
};

/// "HQ Default": "NO" 0, "YES" 1.
class HQ_On_By_Default final : public AudioPrefKind<HQ_On_By_Default, -1>
{
public:
    static constexpr std::string_view kKey = "HQ Default";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const HQ_On_By_Default> all();
};

/// "Sleepy Default": "NO" 0, "YES" 1.
class Sleepy_On_By_Default final : public AudioPrefKind<Sleepy_On_By_Default, -1>
{
public:
    static constexpr std::string_view kKey = "Sleepy Default";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const Sleepy_On_By_Default> all();
};

/// "Number Of Threads": "2" 2 to "8" 8.
class Multicore_NumberOfThreads final : public AudioPrefKind<Multicore_NumberOfThreads, -1>
{
public:
    static constexpr std::string_view kKey = "Number Of Threads";
    using AudioPrefKind::AudioPrefKind;
    static std::span<const Multicore_NumberOfThreads> all();
};

/// The current value of each audio setting of one product, in a fixed order.
class AudioPreferenceList
{
public:
    static constexpr int kCapacity = 16;

    AudioPreferenceList() = default;
    AudioPreferenceList(const AudioPreferenceList&) = delete;
    AudioPreferenceList& operator=(const AudioPreferenceList&) = delete;

    /// Appends a setting while the list is built; false when full or null.
    /// [main, before the list is shared]
    bool append(const AudioPrefEnum* value);

    /// Number of settings. [any]
    int size() const noexcept { return count.load(std::memory_order_acquire); }

    /// Current value of setting `index`, or null outside 0..size()-1. [any, audio included]
    const AudioPrefEnum* at(int index) const noexcept;

    /// Current value of the first setting whose key is `key`, or null. [any, audio included]
    const AudioPrefEnum* find(std::string_view key) const noexcept;

    /// The audio manager's change of a setting: the first setting with that
    /// key takes the value of its kind named `valueName`. Returns the new
    /// value (the caller applies its integer when its setting id is 0 or
    /// more), or null when key or name match nothing. [main]
    const AudioPrefEnum* set(std::string_view key, std::string_view valueName);

    /// Replaces setting `index` whole; false outside the list or for null. [any]
    bool replace(int index, const AudioPrefEnum* value) noexcept;

private:
    std::atomic<const AudioPrefEnum*> slots[kCapacity] = {};
    std::atomic<int> count{0};
};

/// Fills an empty list with the defaults: smoothing "LIGHT", base latency
/// "YES", then for a product with instrument preferences control A
/// "CC 2 Breath" and control B "CC 11 Expression", and for a product that is
/// not an instrument real-time latency compensation "NO". [main]
void fillDefaultAudioPreferences(AudioPreferenceList& list, bool hasInstrumentPreferences,
                                 bool isInstrument);

/// The receiver that the audio manager hands to AM_Preferences::load: every
/// stored "AudioPrefs" entry whose key and value name match replaces the
/// current value of the first such setting of the list.
class AudioPreferenceExtractor : public AM_IPreferencesStorage
{
public:
    explicit AudioPreferenceExtractor(AudioPreferenceList& list) : list(list) {}

    /// Acts only for storage class 3; group, id and save are not used. [caller of load]
    void storePreference(const char* group, const char* name, const char* value, std::int32_t id,
                         std::int32_t storageClass, bool save) override;
    /// Always null. [any]
    const char* getPreferenceValue(const char* group, const char* name, std::int32_t id) override;
    /// Does nothing. [any]
    void setAuthor(const char* text) override;

private:
    AudioPreferenceList& list;
};
