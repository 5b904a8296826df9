// Arbitrary bytes as the segment envelope's 904-byte block (shorter inputs
// zero padded) arriving from the engine, and the bytes after it as the
// control's settings (size, profile, clip, inset, handle and tool sizes) and
// a run of pointer events. The envelope and a magnifier of it are drawn at
// two scales, hit-tested all over, and edited by presses, drags, wheel
// steps, double clicks and shape-menu choices. Nothing may hang, read or
// write outside the block, or send a block whose header or spare words
// differ from what arrived, or whose levels, curves or repeats the control
// moved out of their ranges.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelopeRig.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    float unit() { return static_cast<float>(next()) / 255.0f; }
    bool more() const { return at < size; }
};

void drawAndProbe(AM_ControlRig& rig, AM_View_SegmentEnvelope* envelope)
{
    for (const float scale : {1.0f, 2.0f}) {
        rig.fixed.setScale(scale);
        envelope->draw(rig.fixed);
    }
    rig.fixed.fills.clear();
    rig.fixed.texts.clear();
    const float* b = envelope->getBounds();
    for (int32_t i = 0; i <= 16; ++i) {
        const float point[2] = {b[0] - 10 + (b[2] + 20) * static_cast<float>(i) / 16.0f,
                                b[1] + b[3] * static_cast<float>(i % 5) / 4.0f};
        const int32_t step = envelope->stepUnder(point);
        check(step >= -1 && step < 32);
        const int32_t part = envelope->hitTest(point, step);
        check(part >= 0 && part <= 6);
        for (int32_t s = 0; s < 32; ++s) {
            check(envelope->segmentPath(s).size() <= 2 * AM_SegmentEnvelopeShape::MAX_PIECES + 64);
        }
    }
}

void checkSent(const AM_EnvelopeRig& rig, const SegmentEnvelopeData& arrived)
{
    for (const SegmentEnvelopeData& sent : rig.sentBlocks()) {
        check(std::memcmp(sent.header, arrived.header, sizeof sent.header) == 0);
        check(std::memcmp(sent.spare, arrived.spare, sizeof sent.spare) == 0);
        for (int32_t i = 0; i < 32; ++i) {
            // Values the control wrote are in range; others came as they were.
            auto kept = [&](float now, float before, float low, float high) {
                return std::memcmp(&now, &before, sizeof now) == 0 || (now >= low && now <= high);
            };
            // A double click swaps the two levels as they came.
            check(kept(sent.startLevel[i], arrived.startLevel[i], 0.0f, 1.0f) ||
                  kept(sent.startLevel[i], arrived.endLevel[i], 0.0f, 1.0f));
            check(kept(sent.endLevel[i], arrived.endLevel[i], 0.0f, 1.0f) ||
                  kept(sent.endLevel[i], arrived.startLevel[i], 0.0f, 1.0f));
            check(kept(sent.curve[i], arrived.curve[i], -1.0f, 1.0f));
            check(kept(sent.repeats[i], arrived.repeats[i], 1.0f, 4.0f));
            check(sent.shape[i] == arrived.shape[i] || (sent.shape[i] >= 0 && sent.shape[i] <= 2));
            check(sent.segmentStart[i] == arrived.segmentStart[i]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SegmentEnvelopeData arrived{};
    std::memcpy(&arrived, data, size < sizeof arrived ? size : sizeof arrived);
    ByteReader bytes{data, size, sizeof arrived};

    AM_EnvelopeRig rig;
    const float rect[4] = {static_cast<float>(bytes.next() % 40), static_cast<float>(bytes.next() % 40),
                           1.0f + static_cast<float>(bytes.next()) * 2.0f, 1.0f + static_cast<float>(bytes.next())};
    AM_View_SegmentEnvelope* envelope = rig.envelope(rect);
    rig.colourAll(envelope);
    envelope->setUsageProfile(bytes.next() % 7 - 1); // -1 and 5: outside the profiles
    envelope->setHexagonClip(bytes.unit() * 60.0f - 5.0f);
    const char* const keys[] = {"handle width", "handle height", "tool size", "magnify inset"};
    for (const char* key : keys) {
        const std::string value = std::to_string(static_cast<int>(bytes.next()) - 20);
        envelope->readLayoutProperty(key, 0, value.c_str());
    }
    rig.setEngineBlock(envelope, arrived);

    const float zoomRect[4] = {0, 200, 256, 64};
    AM_View_SegmentEnvelope* zoom = rig.envelope(zoomRect, false);
    rig.colourAll(zoom);
    AM_View_SegmentEnvelope::linkMagnifier(envelope, zoom);
    AM_View_SegmentEnvelope::attachMagnifier(zoom, envelope, static_cast<int32_t>(bytes.next() % 40) - 4);

    drawAndProbe(rig, envelope);
    drawAndProbe(rig, zoom);

    // The run of events: an opcode, then a point inside (or a little
    // outside) the control it goes to.
    int32_t events = 0;
    while (bytes.more() && events++ < 64) {
        const uint8_t op = bytes.next();
        AM_View_SegmentEnvelope* target = op & 0x80 ? zoom : envelope;
        const float* b = target->getBounds();
        const float point[2] = {b[0] - 8.0f + bytes.unit() * (b[2] + 16.0f), b[1] - 8.0f + bytes.unit() * (b[3] + 16.0f)};
        const int32_t modifiers = (op >> 4) & 0x3;
        switch (op & 0x7) {
        case 0: target->mouseMovedInside(point, point); break;
        case 1:
            if (target->handlePress(point, modifiers)) {
                target->handleDrag(point);
            }
            break;
        case 2: target->handleDrag(point); break;
        case 3: target->handleRelease(point); break;
        case 4:
            rig.viewMan.mousePosition[0] = point[0];
            rig.viewMan.mousePosition[1] = point[1];
            target->beginWheelGesture();
            target->mouseWheel(op & 0x8 ? 1.0f : -1.0f, modifiers);
            target->endWheelGesture();
            break;
        case 5: target->handleDoubleClick(point, modifiers); break;
        case 6:
            if (rig.viewMan.isMenuOpen()) {
                rig.viewMan.chooseMenuEntry(1 + (op >> 3) % 3);
                rig.viewMan.closeMenu();
            }
            break;
        default: {
            const float outside[2] = {-100, -100};
            target->mouseEntered(outside, point);
            target->mouseExited(point, outside);
            break;
        }
        }
    }
    drawAndProbe(rig, envelope);
    drawAndProbe(rig, zoom);
    checkSent(rig, arrived);
    return 0;
}
