// Feeds arbitrary bytes as GUI-script text to one shape of each kind: the
// text follows a GRAPHIC line for the shape, so its GR_PROPERTY records
// (any key, id and value) reach the shape's readScriptProperty; COLOUR lines
// make colours its "colour" keys can name. Every kind is then drawn at
// values 0, 0.5 and 1 into a 64 x 64 cairo context, and asked for its
// outline into a buffer of exactly the documented size with a guard behind
// it. Draws must stay bounded and no outline may pass its buffer.

#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "graphics/AM_ShapeGraphic.h"
#include "graphics/AM_StarShapes.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

const char* const kTypes[] = {"circ",           "rotate tri", "rounded rect", "lolli rect",
                              "captioned rect", "star shape", "tick ring",    "hexarect"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    AM_Cairo_Context context;
    if (!context.createOwnSurface(64, 64)) {
        return 0;
    }
    for (const char* type : kTypes) {
        AM_FakeViewMan viewMan;
        // The body names the shape 'S', whatever its kind.
        const std::string script = std::string("\n\nGRAPHIC name='S' path='1' type='") + type + "'\n" + body;
        AM_applyGraphicScript(viewMan, script, "fuzz");
        auto* shape = dynamic_cast<AM_Shape*>(viewMan.findGraphic("S"));
        check(shape != nullptr);
        for (const float value : {0.0f, 0.5f, 1.0f}) {
            shape->draw(context, Rect{0, 0, 64, 64}, nullptr, nullptr, value, 0.0f, 0.5f);
            shape->draw(context, Rect{0, 0, 64, 64}, value);
        }
        Point outline[AM_STAR_POINTS + 1];
        const Point guard{12345.0f, -54321.0f};
        outline[AM_STAR_POINTS] = guard;
        const Rect rect{0, 0, 64, 64};
        const int32_t count = shape->getOutline(outline, &rect, AM_STAR_POINTS, 0.5f);
        check(count >= 0 && count < AM_STAR_POINTS);
        check(outline[AM_STAR_POINTS].x == guard.x && outline[AM_STAR_POINTS].y == guard.y);
    }
    return 0;
}
