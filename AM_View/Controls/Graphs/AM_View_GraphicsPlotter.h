#pragma once
// AM_View_GraphicsPlotter ("GraphicsScene", 100 x 103): a display-only
// control that draws a small scene of its own skin graphics as an engine
// record places them: up to 16 placements, each naming one of the 20
// graphic slots, a centre relative to the control, a scale and an opacity.
//
// Design notes:
// - The record (port 0 "Scene", a kind-4 block, little-endian): 16
//   placements of 20 bytes (x, y as fractions of the control's width and
//   height; graphic slot 0..19; opacity; scale), then the count (uint64) at
//   320 and the changed byte at 328. A parameter whose maximum is below
//   RECORD_BYTES cannot hold it and is refused at connection (logged).
// - Drawing reads the bridge's whole copy of the block at each draw; the
//   changed byte is read and cleared in one atomic exchange on the engine's
//   own block (AM_View_Interface::exchangeBlockByte), so a change the audio
//   thread makes between a test and a clear is never lost.
// - At most 16 placements are drawn whatever the count says; an index of 20
//   or more, an empty slot, or a position, opacity or scale that is no
//   number skips that placement. Later placements draw over earlier ones.
// - The 20 slot names are one process-wide table shared by every instance.
// - Threads: the editor (host main) thread only; the timer work allocates nothing.

#include "AM_View/AM_ViewControl.h"

#include <cstddef>
#include <cstdint>

/// One placement of the scene record (20 bytes).
struct GraphicsScenePlacement {
    float x = 0.0f;
    float y = 0.0f;
    uint32_t graphic = 0;
    float opacity = 0.0f;
    float scale = 0.0f;
};

/// The scene record as the engine writes it (329 bytes used).
struct GraphicsSceneRecord {
    GraphicsScenePlacement placements[16];
    uint64_t count = 0;
    uint8_t changed = 0;
};

static_assert(sizeof(GraphicsScenePlacement) == 20);
static_assert(offsetof(GraphicsSceneRecord, count) == 320);
static_assert(offsetof(GraphicsSceneRecord, changed) == 328);

class AM_View_GraphicsPlotter : public AM_ViewControl {
public:
    static constexpr int32_t PORT_SCENE = 0;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t GRAPHIC_SLOTS = 20;
    static constexpr int32_t MAX_PLACEMENTS = 16;
    /// Bytes of the record the control reads.
    static constexpr size_t RECORD_BYTES = offsetof(GraphicsSceneRecord, changed) + 1;

    /// [main] "GraphicsScene <id>": one port, one colour, 20 graphics, in the timer chain.
    AM_View_GraphicsPlotter(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The entry of the type "GraphicsScene".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "GraphicsScene"; }
    /// [main] Refuses (logged) a scene parameter too small for the record;
    /// otherwise the base binding.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] The engine's changed byte, exchanged with 0: when it was set,
    /// the control is redrawn.
    void onTimer() override;
    /// [main] The background, then the placements of the record.
    void draw(AM_Context& context) override;
};
