#pragma once
// The engine's one timed event record and its 24-byte serialised form.
//
// Adapters fill records from host notes, controllers and parameter changes;
// the audio manager queues them (two arrays of 3072 records), orders them by
// time and hands each to the MIDI event chain. Serialised form: six 32-bit
// words in machine order (little-endian on the target): marker 999, type,
// channel, value1 (IEEE single), value2 (IEEE single), offset.

#include <cstdint>
#include <iosfwd>

// Interface of records that can be written to and read from a byte stream.
class AM_Serializable {
public:
    virtual ~AM_Serializable() = default;
    // [any] Bytes that serialize writes.
    virtual int getSerializedSize() const = 0;
    // [any] Writes the record; false when the stream failed.
    virtual bool serialize(std::ostream& out) const = 0;
    // [any] Reads a record; false (and the record unchanged) when the stream
    // does not hold a whole record.
    virtual bool deserialize(std::istream& in) = 0;
};

class AM_MidiEvent : public AM_Serializable {
public:
    static constexpr int32_t kMarker = 999;
    static constexpr int kSerializedSize = 24;

    // Event types as the engine uses them.
    enum Type : int32_t {
        kNote = 0,            // value1 key, value2 velocity (0 = note off)
        kController = 1,      // queued and carried, not interpreted by the framework
        kPitchWheel = 2,      // value2
        kModWheel = 3,        // value2
        kPolyPressure = 4,    // value1 key (negative: all keys), value2 pressure
        kAllNotesOff = 6,
        kParameterChange = 7, // channel = parameter index, value1 = value; never queued
        kSustain = 8,         // on for value2 >= 64
        kBreath = 16,         // controller A, value2
        kExpression = 17,     // controller B, value2
        kDroppedNote = 18,    // a duplicate note removed from the block; ignored by all
        kProgramChange = 19,  // value1 program, value2 bank; carried out by the block routine, never delivered
    };

    AM_MidiEvent() = default;
    AM_MidiEvent(int32_t eventType, int32_t eventChannel, float first, float second, int32_t sampleOffset) noexcept
        : type(eventType), channel(eventChannel), value1(first), value2(second), offset(sampleOffset) {}

    // [any, not audio: allocates] 24; measured by writing the record into a temporary stream.
    int getSerializedSize() const override;
    // [any] Writes the six words with raw 4-byte writes.
    bool serialize(std::ostream& out) const override;
    // [any] Reads the marker (consumed even when wrong), then the five fields.
    // A wrong marker or a short read leaves the record unchanged and answers false.
    bool deserialize(std::istream& in) override;

    bool operator==(const AM_MidiEvent& other) const noexcept
    {
        return type == other.type && channel == other.channel && value1 == other.value1 &&
               value2 == other.value2 && offset == other.offset;
    }

    int32_t type = 0;
    int32_t channel = 0;  // MIDI channel 0..15; the parameter index of a parameter change
    float value1 = 0.0f;
    float value2 = 0.0f;
    int32_t offset = 0;   // sample position within the block being rendered
};
