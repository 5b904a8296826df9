#pragma once
// The segment envelope's test rig: the control rig with "SegmentEnvelope" and
// "Button On-Off" registered, one 904-byte envelope parameter whose engine
// block is the test's own (the bridge hands it out), block builders, a
// context that also records the strokes of curve pieces, and the skin
// colours of every slot.

#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

/// A block of segments starting at the given steps: shape 0, falling from
/// 1 to 0, curve 0, repeats 1; header and spare filled with a pattern.
inline SegmentEnvelopeData AM_envelopeBlock(std::initializer_list<int32_t> starts)
{
    SegmentEnvelopeData data{};
    data.header[0] = 0x11223344;
    data.header[1] = -7;
    for (int32_t i = 0; i < SegmentEnvelopeData::STEPS; ++i) {
        data.startLevel[i] = 1.0f;
        data.repeats[i] = 1.0f;
        data.spare[i * 4] = static_cast<uint8_t>(i + 1);
    }
    for (int32_t step : starts) {
        data.segmentStart[step] = 1;
    }
    return data;
}

/// Every fourth step starts a segment, as the engine's default envelope.
inline SegmentEnvelopeData AM_envelopeBlockOfFours()
{
    return AM_envelopeBlock({0, 4, 8, 12, 16, 20, 24, 28});
}

/// Records the curve strokes besides what AM_RecordingContext records.
class AM_EnvelopeRecordingContext : public AM_RecordingContext {
public:
    struct Stroke {
        std::vector<BezierSegment> pieces;
        uint32_t rgba = 0;
    };
    void strokeBezierPath(const std::vector<BezierSegment>& segments, float, bool) override
    {
        strokes.push_back(Stroke{segments, current});
    }
    std::vector<Stroke> strokes;
};

struct AM_EnvelopeRig : AM_ControlRig {
    static constexpr uint32_t BACKGROUND = 0x202830ff;
    static constexpr uint32_t LINE = 0x80c0ffff;
    static constexpr uint32_t LINE_SELECTED = 0xffff00ff;
    static constexpr uint32_t TOOL = 0x60a060ff;
    static constexpr uint32_t TOOL_SELECTED = 0xff6060ff;

    int32_t envelopeIndex = -1;
    SegmentEnvelopeData engineBlock = AM_envelopeBlockOfFours();

    AM_EnvelopeRig()
    {
        addType("SegmentEnvelope", &AM_View_SegmentEnvelope::create, 256, 64);
        addType("Button On-Off", &AM_View_Button::create, 26, 12);
        envelopeIndex = engine.addParameter("Env", "Segs", "Segments", AM_ParamTypeData, 0, 904);
        connect();
        bridge.valuePointers[envelopeIndex] = &engineBlock;
    }

    const ParamDef* parameter() { return bridge.getParameterRecord(envelopeIndex, false); }

    /// An envelope at rect (256 x 64 at the origin when null), connected to
    /// the envelope parameter unless told otherwise, in run mode.
    AM_View_SegmentEnvelope* envelope(const float* rect = nullptr, bool connected = true)
    {
        auto* made = make<AM_View_SegmentEnvelope>("SegmentEnvelope", rect);
        if (connected) {
            made->connectParameter(0, parameter());
        }
        return made;
    }

    /// The engine's block replaced and told to the envelope, as the bridge does.
    void setEngineBlock(AM_View_SegmentEnvelope* envelope, const SegmentEnvelopeData& data)
    {
        engineBlock = data;
        envelope->parameterValueChanged(0, &engineBlock);
    }

    /// Skin colours in every slot the envelope draws with.
    void colourAll(AM_View_SegmentEnvelope* envelope)
    {
        const std::pair<int32_t, uint32_t> slots[] = {{AM_View_SegmentEnvelope::COLOUR_BACKGROUND, BACKGROUND},
                                                       {AM_View_SegmentEnvelope::COLOUR_BORDER, 0x000000ff},
                                                       {AM_View_SegmentEnvelope::COLOUR_SEGLINE_LEFT, 0x50505aff},
                                                       {AM_View_SegmentEnvelope::COLOUR_SEGLINE_RIGHT, 0x383840ff},
                                                       {AM_View_SegmentEnvelope::COLOUR_LINE, LINE},
                                                       {AM_View_SegmentEnvelope::COLOUR_LINE_SELECTED, LINE_SELECTED},
                                                       {AM_View_SegmentEnvelope::COLOUR_TOOL, TOOL},
                                                       {AM_View_SegmentEnvelope::COLOUR_TOOL_SELECTED, TOOL_SELECTED}};
        for (const auto& [slot, rgba] : slots) {
            auto* colour = new AM_Colour(&viewMan, ("env" + std::to_string(slot)).c_str(), rgba);
            viewMan.addColour(colour);
            envelope->setColourSlot(colour, slot);
        }
    }

    /// The blocks sent to the engine, each whole.
    std::vector<SegmentEnvelopeData> sentBlocks() const
    {
        std::vector<SegmentEnvelopeData> blocks;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == envelopeIndex && call.text.size() == sizeof(SegmentEnvelopeData)) {
                SegmentEnvelopeData data;
                std::memcpy(&data, call.text.data(), sizeof data);
                blocks.push_back(data);
            }
        }
        return blocks;
    }

    int32_t undoSteps() const { return viewMan.undoHistory.getStepCount(); }
};

/// Whether two blocks are the same bytes, zeros included.
inline bool AM_sameBytes(const SegmentEnvelopeData& a, const SegmentEnvelopeData& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
