/*
 * Writes and reads a MIDI event as a 24-byte record: marker, type, channel, value1, value2 and
 * offset, four bytes each in the machine's byte order. Writer and reader must keep the same field
 * order, as the marker is the only thing checked. The size comes from a trial run of the writer,
 * so it follows changes to the record.
 */
#include "AudioModulesFrame/AM_MidiEvent.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

namespace {

template <typename T>
void writeWord(std::ostream& out, T value)
{
    static_assert(sizeof(T) == 4);
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.write(bytes, 4);
}

template <typename T>
bool readWord(std::istream& in, T& value)
{
    static_assert(sizeof(T) == 4);
    char bytes[4];
    if (!in.read(bytes, 4))
        return false;
    std::memcpy(&value, bytes, 4);
    return true;
}

} // namespace

int AM_MidiEvent::getSerializedSize() const
{
    std::ostringstream probe;
    serialize(probe);
    return static_cast<int>(probe.tellp());
}

bool AM_MidiEvent::serialize(std::ostream& out) const
{
    writeWord(out, kMarker);
    writeWord(out, type);
    writeWord(out, channel);
    writeWord(out, value1);
    writeWord(out, value2);
    writeWord(out, offset);
    return static_cast<bool>(out);
}

bool AM_MidiEvent::deserialize(std::istream& in)
{
    int32_t marker = 0;
    // A wrong marker leaves the event unchanged, but its four bytes stay consumed.
    if (!readWord(in, marker) || marker != kMarker)
        return false;
    // Read into a copy so that a stream ending inside the record leaves this one as it was.
    AM_MidiEvent read = *this;
    if (!readWord(in, read.type) || !readWord(in, read.channel) || !readWord(in, read.value1) ||
        !readWord(in, read.value2) || !readWord(in, read.offset))
        return false;
    *this = read;
    return true;
}
