// Arbitrary bytes as a layout container read from a GUI script: its kind
// and bounds, children with any bounds, resize types and weights (NaN and
// infinities among the weights, which controls set in code), and PROPERTY
// lines for any of its rows with any value text. Then the full pass, the
// positioning pass and a second full pass. Whatever the bytes, every pass
// ends and no position or size it sets is NaN or infinite.

#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : data(bytes), left(size) {}
    std::uint8_t byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *data++;
    }
    float real()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits = bits << 8 | byte();
        }
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // What a script's bounds can hold: finite numbers, small ones mostly.
    float coordinate()
    {
        const std::uint8_t kind = byte();
        if (kind < 0xE0) {
            return static_cast<float>(kind) - 32.0f;
        }
        const float value = real();
        return std::isfinite(value) ? value : 0.0f;
    }
    std::string text()
    {
        std::string out;
        for (std::uint8_t length = byte() % 24; length > 0 && left > 0; --length) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }
    bool empty() const { return left == 0; }

private:
    const std::uint8_t* data;
    std::size_t left;
};

bool finite(AM_ViewControl& control)
{
    const float* b = control.getBounds();
    return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Input in(bytes, size);
    const bool flow = in.byte() & 1;
    float rect[4];
    for (float& value : rect) {
        value = in.coordinate();
    }
    std::unique_ptr<AM_Layout::Base> container;
    if (flow) {
        container = std::make_unique<AM_Layout::LineFlow>(nullptr, rect);
    } else {
        container = std::make_unique<AM_Layout::Stack>(nullptr, rect);
    }
    container->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    const int children = in.byte() % 40;
    for (int i = 0; i < children; ++i) {
        float childRect[4];
        for (float& value : childRect) {
            value = in.coordinate();
        }
        auto* child = new AM_Layout::Spacer(nullptr, childRect);
        const std::uint8_t options = in.byte();
        child->setResizeTypeH(options & 1);
        child->setResizeTypeV((options >> 1) & 1);
        child->setWeightH(in.real());
        child->setWeightV(in.real());
        container->addChildControl(child, AM_ViewControl::ALL_LAYERS, false);
        if (options & 4) {
            child->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        }
    }
    PropertyEntry rows[100];
    const int32_t count = container->getPropertyNames(rows);
    while (!in.empty()) {
        const PropertyEntry& row = rows[in.byte() % count];
        container->readLayoutProperty(row.name, 0, in.text().c_str());
    }

    container->doLayout(nullptr, nullptr);
    container->updatePositions();
    container->doLayout(nullptr, nullptr);
    check(finite(*container));
    for (AM_ViewControl* child : container->childControls()) {
        check(finite(*child));
    }
    return 0;
}
