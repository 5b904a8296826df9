#pragma once
// Named integer values: SmartEnum, and AudioPrefEnum, its form for the audio
// side's preferences (a preference key and the audio manager's setting number).
//
// Design notes:
// - Each kind (a class derived from SmartEnum) has a fixed set of process-wide
//   value objects; a value is identified by its address, so every lookup of a
//   name returns the same object. Values are never copied or changed after
//   construction, so their name and integer may be read on any thread.
// - Every value lists all values of its kind. The list is filled on the first
//   lookup made on that value (std::call_once: instances created on two host
//   threads at once may both trigger it) and never changes afterwards.
// - Names compare byte for byte: "smooth" is not "SMOOTH".

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class SmartEnum
{
public:
    /// A value named by the first `nameLength` bytes of `name`, carrying
    /// `value`. Kinds build their values once per process. [any]
    SmartEnum(const char* name, std::size_t nameLength, std::int32_t value);
    SmartEnum(const SmartEnum&) = delete;
    SmartEnum& operator=(const SmartEnum&) = delete;
    /// Frees the list and the name, never the listed values. [any]
    virtual ~SmartEnum();

    /// The first value of this kind whose name has the same bytes as `name`,
    /// or null; fills the list on first use. [any]
    virtual const SmartEnum* findValue(std::string_view name) const;

    /// All values of this kind in their fixed order; fills the list on first use. [any]
    const std::vector<const SmartEnum*>& getValues() const;

    /// The value's name, e.g. "LIGHT". [any]
    const std::string& getName() const noexcept { return name; }
    /// The value's integer, what the engine uses. [any]
    std::int32_t getValue() const noexcept { return value; }

protected:
    /// Appends the kind's values, in their fixed order. Called once per value
    /// object, on its first lookup. [any]
    virtual void initValues(std::vector<const SmartEnum*>& list) const = 0;

private:
    std::string name;
    mutable std::vector<const SmartEnum*> values;
    mutable std::atomic<bool> valuesReady{false};
    mutable std::once_flag valuesOnce;
    std::int32_t value;
};

/// A value of one audio-side preference kind.
class AudioPrefEnum : public SmartEnum
{
public:
    using SmartEnum::SmartEnum;

    /// The preference key under which the kind is stored in the preferences
    /// file (group "AudioPrefs") and reported to the editor. [any]
    virtual std::string_view getKey() const = 0;

    /// The audio manager's setting number that applies the value's integer
    /// (1 base latency, 4 controller smoothing), or -1 for none. [any]
    virtual std::int32_t getSettingId() const = 0;

    /// findValue for a kind whose values are all AudioPrefEnum: the value of
    /// this kind with that name, or null. [any]
    const AudioPrefEnum* findPreferenceValue(std::string_view valueName) const
    {
        return static_cast<const AudioPrefEnum*>(findValue(valueName));
    }
};
