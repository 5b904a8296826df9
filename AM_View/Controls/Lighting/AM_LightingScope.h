#pragma once
// AM_LightingScope: who fills a drawing context's light and primitive lists.
// The root view and every pane list their own visible light children, then
// their primitive children, in child order, in the context their children
// draw into, before any child draws; the scope takes back exactly what it
// listed when it ends, so nested containers each see the lights of the
// containers around them plus their own.
//
// Design notes:
// - A pane drawing through its off-screen image copies the outer context's
//   lights into the image (its own among them) and lists its own
//   primitives there too (listPrimitives).
// - The lists hold 32 lights and 256 primitives; the rest are ignored with
//   one logged line per editor (AM_ViewManBase::lightingOverflowLogged).
// - Threads: the editor (host main) thread, inside a drawing pass.

#include <cstdint>

class AM_Context;
class AM_ViewControl;

class AM_LightingScope {
public:
    /// [main] Lists owner's visible lights, then its visible primitives, in context.
    AM_LightingScope(AM_ViewControl& owner, AM_Context& context);
    /// [main] Takes them out again (the lists go back to their earlier length).
    ~AM_LightingScope();

    AM_LightingScope(const AM_LightingScope&) = delete;
    AM_LightingScope& operator=(const AM_LightingScope&) = delete;

    /// [main] Lists owner's visible light children in context.
    static void listLights(AM_ViewControl& owner, AM_Context& context);
    /// [main] Lists owner's visible primitive children in context.
    static void listPrimitives(AM_ViewControl& owner, AM_Context& context);

private:
    AM_Context& context;
    int32_t lightsBefore = 0;
    int32_t primitivesBefore = 0;
};
