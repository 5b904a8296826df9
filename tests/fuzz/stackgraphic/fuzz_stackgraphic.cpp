// Feeds arbitrary bytes as GUI-script text to a stack graphic named 'S': the
// text follows its GRAPHIC line and other graphics ('Dot', a circle, 'B'
// and 'H', a blur and an HSV layer, and 'T', a stack drawing 'S'), so its
// GR_PROPERTY records (any key, id and value) build layers. The stack is
// then drawn into a 64 x 64 cairo context, written, read back into a second
// editor and written again (the two texts must match), and its layers are
// selected, moved, resized and reordered.
// Folder images larger than 512 pixels a side are not made, which keeps the
// runs small; the stack must then draw nothing rather than fail.

#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void checkAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check at line %d failed\n", line);
        std::abort();
    }
}
#define check(condition) checkAt((condition), __LINE__)

// Two writes that must match; the texts go to the log when they do not.
void checkSame(const std::string& expected, const std::string& actual)
{
    if (expected != actual) {
        std::fprintf(stderr, "--- expected\n%s\n--- written\n%s\n", expected.c_str(), actual.c_str());
        std::abort();
    }
}

void useSmallImages(AM_FakeViewMan& viewMan)
{
    viewMan.offscreenFactory = [](const float rect[4]) -> AM_Context* {
        if (!(rect[2] >= 1.0f && rect[2] <= 512.0f && rect[3] >= 1.0f && rect[3] <= 512.0f)) {
            return nullptr;
        }
        auto context = std::make_unique<AM_Cairo_Context>();
        if (!context->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
            return nullptr;
        }
        return context.release();
    };
}

std::string written(AM_FakeViewMan& viewMan)
{
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* file = open_memstream(&buffer, &length);
    check(file != nullptr);
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        static_cast<AM_Graphic*>(node)->writeScript(file);
    }
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        static_cast<AM_Graphic*>(node)->writeFurtherScript(file);
    }
    std::fclose(file);
    std::string text(buffer, length);
    std::free(buffer);
    return text;
}

// Layer names decide the "Parent" links: a tree whose names repeat reads
// back onto the first layer of each name, and only then is the text stable.
bool namesAreUnique(AM_Graphic* graphic)
{
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(graphic);
    std::vector<std::string> names;
    if (stack && stack->getRootLayer()) {
        stack->getRootLayer()->forEach([&names](AM_View_StackElement& layer) { names.emplace_back(layer.getName()); });
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

const char kSources[] = "GRAPHIC name='Dot' path='1' type='circ'\n"
                        "GRAPHIC name='B' type='blur'\n"
                        "GRAPHIC name='H' type='hsv'\n"
                        "GRAPHIC name='S' path='8' type='stack'\n"
                        "GRAPHIC name='T' type='stack'\n"
                        "GR_PROPERTY graphic='T' name='width' id='0' value='16'\n"
                        "GR_PROPERTY graphic='T' name='height' id='0' value='16'\n"
                        "GR_PROPERTY graphic='T' name='Folder' id='1' value='R'\n"
                        "GR_PROPERTY graphic='T' name='Image' id='2' value='S'\n"
                        "GR_PROPERTY graphic='T' name='Parent' id='2' value='R'\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    AM_Cairo_Context context;
    if (!context.createOwnSurface(64, 64)) {
        return 0;
    }
    AM_FakeViewMan viewMan;
    useSmallImages(viewMan);
    AM_applyGraphicScript(viewMan, std::string(kSources) + body, "fuzz");
    auto* stack = dynamic_cast<AM_View_StackGraphic*>(viewMan.findGraphic("S"));
    check(stack != nullptr);
    stack->draw(context, Rect{0, 0, 64, 64}, 0.5f);
    // 'T' draws 'S' through an image layer, and 'S' may draw 'T' again.
    viewMan.findGraphic("T")->draw(context, Rect{0, 0, 64, 64}, 0.5f);

    // Written, read back and written again: the same text (with names that
    // repeat, from the second time on).
    const std::string first = written(viewMan);
    AM_FakeViewMan again;
    useSmallImages(again);
    AM_applyGraphicScript(again, first, "fuzz again");
    const std::string second = written(again);
    if (namesAreUnique(stack) && namesAreUnique(viewMan.findGraphic("T"))) {
        checkSame(first, second);
    }
    AM_FakeViewMan third;
    useSmallImages(third);
    AM_applyGraphicScript(third, second, "fuzz third");
    checkSame(second, written(third));

    std::vector<AM_View_StackElement*> layers;
    if (AM_View_StackElement* root = stack->getRootLayer()) {
        root->forEach([&layers](AM_View_StackElement& layer) { layers.push_back(&layer); });
    }
    check(static_cast<int32_t>(layers.size()) == stack->getLayerCount());
    for (size_t i = 0; i < layers.size(); ++i) {
        layers[i]->setSelected(i % 2 == 0);
        layers[i]->moveBy(1.0f, -1.0f);
        layers[i]->resizeBy(-1e6f, 3.0f);
        // A folder resizes its layers, not itself.
        check(layers[i]->isFolder() || (layers[i]->getRect().width >= 1.0f && layers[i]->getRect().height >= 1.0f));
    }
    for (AM_View_StackElement* layer : layers) {
        stack->moveLayer(layer);
    }
    check(stack->getLayerCount() == static_cast<int32_t>(layers.size()));
    stack->draw(context, Rect{0, 0, 64, 64}, 1.0f);
    return 0;
}
