// Arbitrary text as PROPERTY lines for the four image-filter controls
// (control='Tone' standard filter, 'Emboss' bump, 'Drop' shadow, 'Grain'
// noise texture) in a pane with an off-screen image: any key, id and value
// (NaN, infinities, huge and negative numbers, unknown choice names). Lines
// named '@draw' draw the pane between them, '@size' resizes it to the id's
// low bits (6 to 64 a side) so the shadow's masks are made again. Whatever
// the text: drawing stays inside the buffers (the sanitizers tell), and a
// control's lines, read into a fresh control and written again, come out
// the same.

#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"
#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "fuzz/AM_FuzzScriptLines.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using AM_FuzzScript::check;
using AM_FuzzScript::SoftContext;
using AM_FuzzScript::wholeNumber;

constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// A picture with edges and partial coverage, drawn before the filters.
class Picture : public AM_ViewControl {
public:
    Picture(AM_ViewManBase* viewMan, const float rect[4])
        : AM_ViewControl(viewMan, rect)
    {
    }
    const char* getTypeName() const override { return "Picture"; }
    void draw(AM_Context& context) override
    {
        context.setColourRGBA(0.9f, 0.7f, 0.3f, 0.8f);
        context.fillCircle(Point{bounds[0] + bounds[2] / 2, bounds[1] + bounds[3] / 2}, bounds[3] / 3);
    }
};

std::string linesOf(AM_ViewControl& control)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    control.writeLayoutProperties(file);
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

void readInto(AM_ViewControl& control, const std::string& lines)
{
    AM_FuzzScript::forEachLine(lines, [&control](std::string_view line) {
        std::string key, id, value;
        if (AM_FuzzScript::attribute(line, "name", key) && AM_FuzzScript::attribute(line, "id", id) &&
            AM_FuzzScript::attribute(line, "value", value)) {
            control.readLayoutProperty(key.c_str(), wholeNumber(id), value.c_str());
        }
    });
}

void checkRoundTrip(AM_FakeViewMan& viewMan, AM_ViewControl& control, AM_ControlFactory create)
{
    const float rect[4] = {0, 0, 10, 10};
    AM_ViewControl* fresh = create(&viewMan, rect);
    fresh->setName(control.getName());
    const std::string written = linesOf(control);
    readInto(*fresh, written);
    check(linesOf(*fresh) == written);
    delete fresh;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AM_FakeViewMan viewMan;
    viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
        auto* context = new SoftContext();
        if (!context->setSize(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
            delete context;
            return nullptr;
        }
        return context;
    };
    AM_Colour tint(&viewMan, "tint", 0x80c0ff80);
    const float paneRect[4] = {2, 3, 24, 16};
    auto* pane = new AM_View_Pane(&viewMan, paneRect);
    viewMan.addTopControl(pane, nullptr);
    pane->setUseOffscreen(true);
    pane->setVisible(true, ALL, false);
    pane->addChildControl(new Picture(&viewMan, paneRect), ALL, false);

    struct Entry {
        const char* name;
        AM_ControlFactory create;
        AM_ViewControl* control;
    };
    Entry entries[] = {{"Tone", &AM_View_StandardFilter::create, nullptr},
                       {"Emboss", &AM_View_BumpFilter::create, nullptr},
                       {"Drop", &AM_View_Shadow::create, nullptr},
                       {"Grain", &AM_View_PNoise::create, nullptr}};
    for (Entry& entry : entries) {
        const float rect[4] = {4, 5, 8, 6};
        entry.control = entry.create(&viewMan, rect);
        entry.control->setName(entry.name);
        pane->addChildControl(entry.control, ALL, false);
    }
    entries[0].control->setColourSlot(&tint, 0);
    entries[3].control->setColourSlot(&tint, 0);
    pane->setEditMode(false);

    SoftContext screen;
    screen.setSize(40, 30);
    auto draw = [&] {
        pane->invalidate();
        pane->drawInRect(screen, pane->getBounds(), true, false, false);
    };

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AM_FuzzScript::forEachLine(text, [&](std::string_view line) {
        AM_FuzzScript::PropertyLine property;
        if (!AM_FuzzScript::readPropertyLine(line, property)) {
            return;
        }
        if (property.name == "@draw") {
            draw();
            return;
        }
        if (property.name == "@size") {
            const int32_t id = wholeNumber(property.id);
            const float* now = pane->getBounds();
            const auto width = static_cast<float>((id & 63) + 1);
            const auto height = static_cast<float>(((id >> 6) & 63) + 1);
            pane->resizeEdges(0, 0, width - now[2], height - now[3], false);
            return;
        }
        for (Entry& entry : entries) {
            if (property.control == entry.name && property.name != "colours" && property.name != "graphics" &&
                property.name != "prototype") {
                entry.control->readLayoutProperty(property.name.c_str(), wholeNumber(property.id),
                                                  property.value.c_str());
            }
        }
    });
    draw();
    for (Entry& entry : entries) {
        checkRoundTrip(viewMan, *entry.control, entry.create);
        entry.control->setColourSlot(nullptr, 0);
    }
    return 0;
}
