#pragma once
// The byte reader of the editor controls' fuzz targets: the input taken a
// byte at a time (zeros once it is used up), words big-endian, and floats
// that are mostly small steps of a quarter and now and then any bit pattern
// (NaN and infinities too).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AM_Fuzz {

class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : data(bytes), left(size) {}
    bool empty() const { return left == 0; }
    std::uint8_t byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = value << 8 | byte();
        }
        return value;
    }
    // Any float now and then (NaN and infinities too), mostly a small one.
    float real()
    {
        const std::uint8_t kind = byte();
        if (kind >= 0xE0) {
            const std::uint32_t bits = word();
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        return static_cast<float>(static_cast<std::int8_t>(byte())) * (kind % 8 + 1) * 0.25f;
    }

private:
    const std::uint8_t* data;
    std::size_t left;
};

} // namespace AM_Fuzz
