// Arbitrary text as PROPERTY lines for a small tree of panes (a root, a tab
// pane with a surface and children, a collapsible pane): any key, any id
// (negative, past the 32 layers, past the int range) and any value. Lines
// whose name starts with '@' drive the panes between them: '@layer'
// switches to the id, '@show' sends a named layer, '@create' adds a layer,
// '@name' names layer id, '@draw' draws the tree through off-screen images.
// Whatever the text: the current layer stays below the layer count, no
// layer name is longer than 31 bytes, and a pane's lines, read into a fresh
// pane and written again, come out the same.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Panes/AM_View_Surface.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "fuzz/AM_FuzzScriptLines.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using AM_FuzzScript::check;
using AM_FuzzScript::SoftContext;
using AM_FuzzScript::wholeNumber;

// A leaf control with something visible to paint, so that drawing a pane has child output to
// handle. It registers no colour or graphic slots (every count is 0 and every table null); only
// the class bits vary between instances.
class Block : public AM_ViewControl {
public:
    Block(AM_ViewManBase* viewMan, const float rect[4], uint32_t classBits)
        : AM_ViewControl(viewMan, rect)
    {
        registerColourGraphicSlots(classBits, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "Block"; }
    void draw(AM_Context& context) override
    {
        context.setColourRGBA(0.2f, 0.4f, 0.6f, 1.0f);
        context.fillRect(Rect{bounds[0], bounds[1], bounds[2], bounds[3]});
    }
};

// Returns the pane's control line and property lines as one string, written through the same FILE*
// interface a layout file would use.
std::string linesOf(AM_View_Pane& pane)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    pane.writeLayoutControl(file);
    pane.writeLayoutProperties(file);
    // Closing comes before the copy: open_memstream guarantees text and size only after a flush or
    // close. The buffer is malloc'd by the library, so it is released with free once it has been
    // copied.
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

// Feeds written lines back through readLayoutProperty. A line lacking a name, id or value
// attribute is skipped, so other lines in the text do no harm.
void readInto(AM_View_Pane& pane, const std::string& lines)
{
    AM_FuzzScript::forEachLine(lines, [&pane](std::string_view line) {
        std::string key, id, value;
        if (AM_FuzzScript::attribute(line, "name", key) && AM_FuzzScript::attribute(line, "id", id) &&
            AM_FuzzScript::attribute(line, "value", value)) {
            pane.readLayoutProperty(key.c_str(), wholeNumber(id), value.c_str());
        }
    });
}

// The layer checks run after all input lines, so they judge the state a whole sequence of changes
// leaves behind.
void checkPane(AM_View_Pane& pane)
{
    check(pane.getNumLayers() >= 1 && pane.getNumLayers() <= AM_View_Pane::MAX_LAYERS);
    check(pane.getCurrentLayer() >= 0 && pane.getCurrentLayer() < pane.getNumLayers());
    // Goes over all MAX_LAYERS names, not just the layers that exist, since a property line may
    // name a layer that was never created.
    for (int32_t i = 0; i < AM_View_Pane::MAX_LAYERS; ++i) {
        check(std::strlen(pane.getLayerName(i)) <= 31);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    AM_FakeViewMan viewMan;
    // Each off-screen image is a new context sized from the width and height of the rectangle,
    // fractions cut off: {10, 10, 200, 120} gives 200 by 120.
    viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
        auto* context = new SoftContext();
        context->setSize(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]));
        return context;
    };
    for (const char* graphicName : {"g0", "g1", "g2", "g3"}) {
        viewMan.addGraphic(new AM_TestShape(&viewMan, 0, graphicName));
    }
    viewMan.addColour(new AM_Colour(&viewMan, "defaultBackground", 0x336699ff));
    viewMan.addColour(new AM_Colour(&viewMan, "defaultBackHighlight", 0xffa000ff));

    const float rootRect[4] = {0, 0, 400, 300};
    auto* root = new AM_View_Pane(&viewMan, rootRect);
    viewMan.addTopControl(root, nullptr);
    root->setName("Root");
    const float tabsRect[4] = {10, 10, 200, 120};
    auto* tabs = new AM_View_Pane(&viewMan, tabsRect);
    root->addChildControl(tabs, AM_ViewControl::ALL_LAYERS, false);
    tabs->setName("Tabs");
    const float blockRect[4] = {20, 20, 40, 40};
    // The second argument is a layer mask: 0x1 puts a block on layer 0, 0x3 on layers 0 and 1, 0x4
    // on layer 2. Switching layers therefore changes which children are drawn.
    tabs->addChildControl(new Block(&viewMan, blockRect, 0), 0x1, false);
    tabs->addChildControl(new Block(&viewMan, blockRect, AM_GuiObject::FLAG_FILTER), 0x3, false);
    auto* surface = new AM_View_Surface(&viewMan, blockRect);
    tabs->addChildControl(surface, AM_ViewControl::ALL_LAYERS, false);
    surface->setName("Surf");
    tabs->addChildControl(new Block(&viewMan, blockRect, 0), 0x4, false);
    const float foldRect[4] = {10, 200, 200, 60};
    auto* fold = static_cast<AM_View_Pane*>(AM_View_Pane::createCollapsible(&viewMan, foldRect));
    root->addChildControl(fold, AM_ViewControl::ALL_LAYERS, false);
    fold->setName("Fold");
    root->setEditMode(false);

    SoftContext screen;
    screen.setSize(400, 300);
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    AM_FuzzScript::forEachLine(text, [&](std::string_view line) {
        AM_FuzzScript::PropertyLine property;
        if (!AM_FuzzScript::readPropertyLine(line, property)) {
            return;
        }
        const auto& [target, key, id, value] = property;
        // An unknown name and an object that is no control both end as null here, because
        // dynamic_cast passes null through; only this line is skipped, and the next is still read.
        auto* control = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(root, target.c_str()));
        if (!control) {
            return;
        }
        auto* pane = dynamic_cast<AM_View_Pane*>(control);
        // The number goes on without clamping, so the pane itself has to cope with ids such as -1
        // or 40.
        const int32_t number = wholeNumber(id);
        // Drawing needs only a target that exists, and it draws from the root whichever control
        // was named. The other '@' keys need a pane: sent to the surface, they fall through to
        // readLayoutProperty as ordinary keys.
        if (key == "@draw") {
            root->drawInRect(screen, root->getBounds(), true, true, true);
        } else if (pane && key == "@layer") {
            pane->setCurrentLayer(number);
        } else if (pane && key == "@show") {
            // handleMessage takes a writable pointer, so it gets a local copy that lives until the
            // call returns.
            std::string name = value;
            pane->handleMessage(nullptr, AM_ControlMessage::SHOW_PANE_GROUP, number, name.data());
        } else if (pane && key == "@create") {
            pane->createLayer();
        } else if (pane && key == "@name") {
            pane->setLayerName(number, value.c_str());
        } else {
            control->readLayoutProperty(key.c_str(), number, value.c_str());
        }
    });
    // Draws the final state at least once, even when the input holds no '@draw' line or is empty.
    root->drawInRect(screen, root->getBounds(), true, true, true);

    // The comparison starts from what first writes, not from the pane's own lines: a pane's text
    // may change on the first pass but must be stable from then on. Both fresh panes get the same
    // rectangle and name, so a difference can only come from the properties read.
    for (AM_View_Pane* pane : {root, tabs, fold}) {
        checkPane(*pane);
        const float rect[4] = {0, 0, 100, 100};
        AM_View_Pane first(&viewMan, rect);
        first.setName(pane->getName());
        readInto(first, linesOf(*pane));
        checkPane(first);
        AM_View_Pane second(&viewMan, rect);
        second.setName(pane->getName());
        const std::string once = linesOf(first);
        readInto(second, once);
        check(linesOf(second) == once);
    }
    return 0;
}
