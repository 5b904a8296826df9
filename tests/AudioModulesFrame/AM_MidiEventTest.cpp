/*
 * Checks the byte form of a MIDI event by serialising records into a string and reading them back
 * whole, with a wrong marker, and cut short. A failed read must return false and leave the target
 * record as it was.
 */
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string bytesOf(const AM_MidiEvent& event)
{
    std::ostringstream out;
    EXPECT_TRUE(event.serialize(out));
    return out.str();
}

TEST(MidiEvent, SerialisesSixLittleEndianWords)
{
    const AM_MidiEvent noteOn(AM_MidiEvent::kNote, 0, 60.0f, 100.0f, 12);
    // The first word is the marker, 0x03e7 = 999; the last three are 60.0f (0x42700000), 100.0f
    // (0x42c80000) and 12.
    const unsigned char expected[24] = {0xe7, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0xc8, 0x42, 0x0c, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesOf(noteOn), std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
    EXPECT_EQ(noteOn.getSerializedSize(), 24);
}

TEST(MidiEvent, RoundTripsThroughAStream)
{
    const AM_MidiEvent written(AM_MidiEvent::kParameterChange, 1234, -3.5f, 0.25f, 63);
    std::istringstream in(bytesOf(written));
    AM_MidiEvent read;
    EXPECT_TRUE(read.deserialize(in));
    EXPECT_EQ(read, written);
}

TEST(MidiEvent, WrongMarkerLeavesTheRecordAndConsumesFourBytes)
{
    std::string bytes = bytesOf(AM_MidiEvent(AM_MidiEvent::kModWheel, 2, 0.0f, 0.5f, 3));
    bytes[0] = static_cast<char>(0xe6); // 998
    std::istringstream in(bytes);
    AM_MidiEvent record(AM_MidiEvent::kSustain, 9, 1.0f, 64.0f, 7);
    const AM_MidiEvent before = record;
    EXPECT_FALSE(record.deserialize(in));
    EXPECT_EQ(record, before);
    // Only the marker was consumed, so the stream stands at the word after it.
    EXPECT_EQ(in.tellg(), std::streampos(4));
}

TEST(MidiEvent, TruncatedStreamIsReportedAndLeavesTheRecord)
{
    const std::string whole = bytesOf(AM_MidiEvent(AM_MidiEvent::kPitchWheel, 5, 1.0f, -0.75f, 48));
    // Stops at 23 bytes, since 24 would be complete. From length 4 on the marker is intact, so
    // fields may be stored only once all have been read.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        std::istringstream in(whole.substr(0, length));
        AM_MidiEvent record(AM_MidiEvent::kNote, 1, 2.0f, 3.0f, 4);
        const AM_MidiEvent before = record;
        EXPECT_FALSE(record.deserialize(in));
        EXPECT_EQ(record, before);
    }
}

} // namespace
