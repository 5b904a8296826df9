#pragma once
// The fixture of the data graph tests: the control rig with "DataGraph" and
// "MultiDataGraph" registered, an engine module "Scope" whose parameters a
// test declares, blocks a test fills byte for byte (the fake engine's data
// bytes, copied by the bridge as the real one copies them), off-screen
// buffers that are software images recording their strokes, lines and
// fills, and both graph modes reset (they are process-wide).

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Graphs/AM_View_MultiDataGraph.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "graphics/AM_Colour.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

/// A software image that also records its polylines, lines and polygons.
class AM_GraphBuffer : public AM_RecordingContext {
public:
    struct Stroke {
        std::vector<Point> points;
        bool closed = false;
        float width = 0.0f;
        uint32_t rgba = 0;
    };
    struct Line {
        Point a;
        Point b;
        uint32_t rgba = 0;
    };
    AM_GraphBuffer(int32_t w, int32_t h) { setSize(w, h); }
    void strokePolyline(const Point* points, int32_t count, bool closed, float width) override
    {
        strokes.push_back(Stroke{std::vector<Point>(points, points + count), closed, width, current});
    }
    void drawLine(Point a, Point b, float) override { lines.push_back(Line{a, b, current}); }
    void clear() override
    {
        AM_Context::clear();
        ++clears;
        strokes.clear();
        lines.clear();
        polygons.clear();
    }
    void fade(float factor) override
    {
        effects.push_back("fade " + std::to_string(factor));
        AM_Context::fade(factor);
    }
    void smear(float left, float right, float down, float up) override
    {
        effects.push_back("smear " + amounts({left, right, down, up}));
        AM_Context::smear(left, right, down, up);
    }
    void smearGraded(float a, float b, float c, float d, float e, float f, float g, float h) override
    {
        effects.push_back("graded " + amounts({a, b, c, d, e, f, g, h}));
        AM_Context::smearGraded(a, b, c, d, e, f, g, h);
    }
    static std::string amounts(std::initializer_list<float> values)
    {
        std::string out;
        for (const float v : values) {
            char text[16];
            std::snprintf(text, sizeof text, out.empty() ? "%.1f" : " %.1f", static_cast<double>(v));
            out += text;
        }
        return out;
    }
    PixelBGRA& pixel(int32_t x, int32_t y) { return getPixels()[y * getStride() + x]; }

    std::vector<Stroke> strokes;
    std::vector<Line> lines;
    std::vector<std::string> effects;
    int32_t clears = 0;
};

struct AM_DataGraphRig : AM_ControlRig {
    std::vector<AM_GraphBuffer*> buffers; // every buffer made, owned by the controls

    AM_DataGraphRig()
    {
        addType("DataGraph", &AM_View_DataGraph::create, 128, 128, CAPTION_BELOW);
        addType("MultiDataGraph", &AM_View_MultiDataGraph::create, 128, 128, CAPTION_BELOW);
        AM_View_DataGraph::resetGraphModeForTests();
        AM_View_MultiDataGraph::resetGraphModeForTests();
        AM_View_DataGraph::resetBlockLogForTests();
        AM_View_MultiDataGraph::resetBlockLogForTests();
        viewMan.offscreenFactory = [this](const float rect[4]) -> AM_Context* {
            auto* made = new AM_GraphBuffer(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]));
            buffers.push_back(made);
            return made;
        };
    }
    ~AM_DataGraphRig()
    {
        AM_View_DataGraph::resetGraphModeForTests();
        AM_View_MultiDataGraph::resetGraphModeForTests();
    }

    AM_View_DataGraph* graph(float w = 128, float h = 128)
    {
        const float rect[4] = {0, 0, w, h};
        return make<AM_View_DataGraph>("DataGraph", rect);
    }
    AM_View_MultiDataGraph* multi(float w = 128, float h = 128)
    {
        const float rect[4] = {0, 0, w, h};
        return make<AM_View_MultiDataGraph>("MultiDataGraph", rect);
    }

    /// A parameter of module "Scope", declared before connect().
    int32_t param(const char* shortName, int32_t type, float minimum, float maximum)
    {
        return engine.addParameter("Scope", shortName, shortName, type, minimum, maximum, 0.0f, AM_ParamFlagPublic);
    }
    /// A data parameter of size bytes (its maximum).
    int32_t data(const char* shortName, int32_t type, size_t size)
    {
        return param(shortName, type, 0.0f, static_cast<float>(size));
    }
    int32_t meter(const char* shortName) { return param(shortName, AM_ParamTypeMeter, 0.0f, 1.0f); }
    /// Binds a declared parameter (after connect()) to a port.
    void bind(AM_ViewControl* control, int32_t port, int32_t index)
    {
        control->connectParameter(port, bridge.getParameterRecord(index, false));
    }
    void setBytes(int32_t index, const std::vector<uint8_t>& bytes)
    {
        engine.texts[static_cast<size_t>(index)].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    AM_Colour* colour(AM_ViewControl* control, int32_t slot, uint32_t rgba)
    {
        auto* made = new AM_Colour(&viewMan, "c", rgba);
        viewMan.addColour(made);
        control->setColourSlot(made, slot);
        return made;
    }
    AM_GraphBuffer* bufferOf(AM_View_DataGraph* g) { return static_cast<AM_GraphBuffer*>(g->getBuffer()); }
    AM_GraphBuffer* bufferOf(AM_View_MultiDataGraph* g) { return static_cast<AM_GraphBuffer*>(g->getBuffer()); }
};

/// Little-endian byte writers for test blocks.
template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    if (bytes.size() < offset + sizeof value) {
        bytes.resize(offset + sizeof value);
    }
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}
