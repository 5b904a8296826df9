// Feeds arbitrary bytes as GUI-script text to the graphic lines' reader
// (GRAPHIC records make graphics, GR_PROPERTY records go to their
// readScriptProperty) and checks what a reader must keep whatever the text:
// a text property with a 16-byte buffer stays terminated and the guard
// behind it untouched, sizes stay above 0, folder indexes name a category.
// What the graphics then write is read once more into fresh graphics.

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_GraphicScript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

constexpr char kGuard[] = "guard-guard-guard";

/// A graphic with a text row of 16 bytes followed by a guard.
class LabelShape : public AM_TestShape {
public:
    using AM_TestShape::AM_TestShape;
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = PropertyEntry{};
        out[0].kind = PropertyEntry::TEXT;
        std::strcpy(out[0].name, "Label");
        out[0].value = storage.label;
        out[0].capacity = sizeof(storage.label);
        return 1 + AM_TestShape::getPropertyNames(out + 1);
    }
    struct {
        char label[16] = {};
        char guard[sizeof(kGuard)] = {};
    } storage;
};

void checkGraphics(AM_FakeViewMan& viewMan)
{
    for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
        auto* graphic = static_cast<AM_Graphic*>(node);
        check(graphic->getWidth() > 0.0f && graphic->getHeight() > 0.0f);
        check(graphic->getFolderIndex() >= 0 && graphic->getFolderIndex() < 9);
        check(strnlen(graphic->getName(), 32) < 32);
    }
}

std::string scriptOf(AM_FakeViewMan& viewMan)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    viewMan.broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_SCRIPT, 0, file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AM_FakeViewMan viewMan;
    auto* label = new LabelShape(&viewMan, 0, "Label");
    std::memcpy(label->storage.guard, kGuard, sizeof(kGuard));
    viewMan.addGraphic(label);

    AM_applyGraphicScript(viewMan, std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    check(std::memcmp(label->storage.guard, kGuard, sizeof(kGuard)) == 0);
    check(strnlen(label->storage.label, sizeof(label->storage.label)) < sizeof(label->storage.label));
    checkGraphics(viewMan);

    AM_FakeViewMan again;
    AM_applyGraphicScript(again, scriptOf(viewMan), "written");
    checkGraphics(again);
    return 0;
}
