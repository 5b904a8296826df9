// Arbitrary text as PROPERTY lines for a rack holding four children: any
// key, any id (negative, past the 32 units, past the int range) and any
// value. Lines whose name starts with '@' drive the rack between them:
// '@tick' runs id layout passes (at most 64), '@wheel' a wheel step of id,
// '@state' setUnitState(value, id), '@usage' message 35, '@select' message
// 78, '@move' message 99 from child id (mod 4), '@create' a unit, '@unit'
// setCurrentLayer(id), '@draw' draws the rack. Whatever the text: at most
// 32 units, the current unit among the 32, no unit or focus name longer
// than 31 bytes, the scroll offset inside its range, and the rack's lines,
// read into a fresh rack and written again, come out the same.

#include "AM_View/Controls/Patch/AM_View_Rack.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "fuzz/AM_FuzzScriptLines.h"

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

std::string linesOf(AM_View_Rack& rack)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    rack.writeLayoutControl(file);
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

void readInto(AM_View_Rack& rack, const std::string& lines)
{
    AM_FuzzScript::forEachLine(lines, [&rack](std::string_view line) {
        std::string key, id, value;
        if (AM_FuzzScript::attribute(line, "name", key) && AM_FuzzScript::attribute(line, "id", id) &&
            AM_FuzzScript::attribute(line, "value", value)) {
            rack.readLayoutProperty(key.c_str(), wholeNumber(id), value.c_str());
        }
    });
}

void checkRack(AM_View_Rack& rack)
{
    check(rack.getNumLayers() >= 0 && rack.getNumLayers() <= AM_View_Rack::MAX_UNITS);
    check(rack.getCurrentLayer() >= 0 && rack.getCurrentLayer() < AM_View_Rack::MAX_UNITS);
    for (int32_t i = 0; i < AM_View_Rack::MAX_UNITS; ++i) {
        check(std::strlen(rack.getLayerName(i)) <= 31);
    }
    check(std::strlen(rack.getFocusName()) <= 31);
    check(rack.getScrollOffset() <= 0.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    AM_FakeViewMan viewMan;
    const float rect[4] = {10, 20, 200, 300};
    auto* rack = new AM_View_Rack(&viewMan, rect);
    viewMan.addTopControl(rack, nullptr);
    rack->setName("Rack");
    AM_ViewControl* children[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const float childRect[4] = {0, 0, 180, 60.0f + 40.0f * static_cast<float>(i)};
        children[i] = AM_TestPane::create(&viewMan, childRect);
        rack->addChildControl(children[i], AM_ViewControl::ALL_LAYERS, i == 2);
    }
    rack->setEditMode(false);

    SoftContext screen;
    screen.setSize(400, 400);
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    AM_FuzzScript::forEachLine(text, [&](std::string_view line) {
        AM_FuzzScript::PropertyLine property;
        if (!AM_FuzzScript::readPropertyLine(line, property)) {
            return;
        }
        const auto& [target, key, id, value] = property;
        if (target != "Rack") {
            return;
        }
        const int32_t number = wholeNumber(id);
        std::string name = value;
        if (key == "@tick") {
            for (int32_t i = 0; i < (number & 63); ++i) {
                rack->onTimer();
            }
        } else if (key == "@wheel") {
            rack->mouseWheel(static_cast<float>(number % 8), 0);
        } else if (key == "@state") {
            rack->setUnitState(name.c_str(), number);
        } else if (key == "@usage") {
            rack->handleMessage(nullptr, AM_ControlMessage::MODULE_ENABLED, number, name.data());
        } else if (key == "@select") {
            rack->handleMessage(nullptr, AM_ControlMessage::SHOW_PANE_GROUP, number, name.data());
        } else if (key == "@move") {
            rack->handleMessage(children[static_cast<uint32_t>(number) % 4], AM_ControlMessage::MODULE_NAMED, 0,
                                name.data());
        } else if (key == "@create") {
            rack->createLayer();
        } else if (key == "@unit") {
            rack->setCurrentLayer(number);
        } else if (key == "@draw") {
            rack->drawInRect(screen, rack->getBounds(), true, true, true);
        } else {
            rack->readLayoutProperty(key.c_str(), number, value.c_str());
        }
        checkRack(*rack);
    });
    rack->drawInRect(screen, rack->getBounds(), true, true, true);
    checkRack(*rack);

    const float plain[4] = {0, 0, 100, 100};
    AM_View_Rack first(&viewMan, plain);
    first.setName("Rack");
    readInto(first, linesOf(*rack));
    checkRack(first);
    AM_View_Rack second(&viewMan, plain);
    second.setName("Rack");
    const std::string once = linesOf(first);
    readInto(second, once);
    check(linesOf(second) == once);
    return 0;
}
