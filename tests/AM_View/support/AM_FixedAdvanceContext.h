#pragma once
// A drawing context whose text has a fixed advance: every UTF-8 character
// is `advance` view units wide (times the scale in device pixels), so the
// width logic of the text controls (truncation, ellipsis, wrapping, fitting)
// is tested without a font. It records the text, fill and stroke calls with
// the colour then current, and keeps the clip as the base does.

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_FixedAdvanceContext : public AM_Context {
public:
    struct TextCall {
        std::string text;
        Rect box;
        int32_t align = 0;
        bool centred = false;
    };
    struct FillCall {
        Rect rect;
        /// 0xRRGGBBAA of the colour current at the call.
        uint32_t rgba = 0;
        bool stroked = false;
    };

    explicit AM_FixedAdvanceContext(float characterAdvance = 6.0f)
        : advance(characterAdvance)
    {
        setClipRect(Rect{-10000.0f, -10000.0f, 20000.0f, 20000.0f});
    }

    bool canDraw() override { return true; }
    float measureTextPixels(const char* text) override
    {
        ++measures;
        if (!text) {
            return 0.0f;
        }
        int32_t characters = 0;
        for (const char* c = text; *c; ++c) {
            characters += (static_cast<unsigned char>(*c) & 0xC0) == 0x80 ? 0 : 1;
        }
        return static_cast<float>(characters) * advance * getScale();
    }
    void drawTextInRect(const char* text, const Rect& box, int32_t align, bool centreVertically) override
    {
        texts.push_back(TextCall{text ? text : "", box, align, centreVertically});
    }
    void drawText(const char* text, const Rect& box, int32_t align, bool centreVertically) override
    {
        drawTextInRect(text, box, align, centreVertically);
    }
    void setColour(const AM_Colour* colour) override
    {
        AM_Context::setColour(colour);
        current = colour ? colour->getPackedRGBA() : 0;
    }
    void setColourRGBA32(AM_Rgba32 packed) override
    {
        AM_Context::setColourRGBA32(packed);
        current = packed;
    }
    void setColourRGBA(float red, float green, float blue, float alpha) override
    {
        AM_Context::setColourRGBA(red, green, blue, alpha);
        auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f) & 0xFF; };
        current = byte(red) << 24 | byte(green) << 16 | byte(blue) << 8 | byte(alpha);
    }
    void fillRect(const Rect& rect) override { fills.push_back(FillCall{rect, current, false}); }
    void strokeRect(const Rect& rect, float) override { fills.push_back(FillCall{rect, current, true}); }

    /// The texts drawn, in order.
    std::vector<std::string> drawnTexts() const
    {
        std::vector<std::string> out;
        for (const TextCall& call : texts) {
            out.push_back(call.text);
        }
        return out;
    }

    float advance;
    /// Calls of measureTextPixels (and so of measureText).
    int32_t measures = 0;
    uint32_t current = 0;
    std::vector<TextCall> texts;
    std::vector<FillCall> fills;
};
