/*
 * Reads a script text record by record and turns the recognised records into colours, graphics and
 * property calls on a fake view manager. One AttributeLine is cleared and refilled for each
 * record, then passed to the handler picked by the record's first item; handlers fetch attributes
 * from it by number and share only the view manager. Records take effect in text order, so a
 * parent colour must precede its elements and a graphic its properties; otherwise the dependent
 * record has no effect.
 */
#include "AM_View/support/AM_GraphicScript.h"

#include "AM_View/Graphics/AM_View_StackFilters.h"
#include "AM_View/Graphics/AM_View_StackGraphic.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "ObjectLibrary/AM_TaggedRecord.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ShapeGraphic.h"

#include <cstring>

namespace {

// Entries of the attribute table (ObjectLibrary/AM_TaggedRecord.cpp).
enum : uint32_t {
    GRAPHIC_NAME = 7,
    GRAPHIC_PATH = 8,
    GRAPHIC_TYPE = 9,
    GR_PROPERTY_GRAPHIC = 15,
    GR_PROPERTY_NAME = 16,
    GR_PROPERTY_ID = 17,
    GR_PROPERTY_VALUE = 18,
    COLOUR_NAME = 22,
    COLOUR_RGBA = 23,
    COLOUR_LOCATION = 24,
    ELEMENT_NAME = 25,
    ELEMENT_PARENT = 26,
    ELEMENT_RGBA = 27,
    ELEMENT_LOCATION = 28,
};

// A COLOUR line: taken with a name and an rgba value, 0 included (a fully
// transparent colour is a colour too).
void applyColour(AM_FakeViewMan& viewMan, AttributeLine& line)
{
    int32_t found = 0;
    const char* name = line.getAttribute(COLOUR_NAME, found);
    if (!name) {
        return;
    }
    line.hexValues[0] = 0;
    line.getAttribute(COLOUR_RGBA, found);
    // The count in found decides whether a colour was given, not the value: an rgba of 0 passes,
    // while a line without one leaves before anything is created or changed.
    if (found <= 0) {
        return;
    }
    const auto rgba = static_cast<AM_Rgba32>(line.hexValues[0]);
    AM_Colour* colour = viewMan.findColour(name);
    // A repeated name recolours the existing object, so pointers to it stay good and no second
    // colour of that name is added.
    if (colour) {
        colour->setRGBA32(rgba);
    } else {
        colour = new AM_Colour(&viewMan, name, rgba);
        viewMan.addColour(colour);
    }
    line.getAttribute(COLOUR_LOCATION, found);
    if (found > 0) {
        colour->setLocation(line.floatValues[0]);
    }
}

// A COL_ELEMENT line: only under a colour that exists.
void applyElement(AM_FakeViewMan& viewMan, AttributeLine& line)
{
    int32_t found = 0;
    const char* parentName = line.getAttribute(ELEMENT_PARENT, found);
    AM_Colour* parent = parentName ? viewMan.findColour(parentName) : nullptr;
    if (!parent) {
        return;
    }
    const char* name = line.getAttribute(ELEMENT_NAME, found);
    if (!name) {
        return;
    }
    line.hexValues[0] = 0;
    line.getAttribute(ELEMENT_RGBA, found);
    if (found <= 0) {
        return;
    }
    const auto rgba = static_cast<AM_Rgba32>(line.hexValues[0]);
    AM_Colour* colour = viewMan.findColour(name);
    // A colour already known by this name keeps its place in the tree. Only a new one is hung
    // under the parent, and it gets its host here because it does not go through addColour.
    if (colour) {
        colour->setRGBA32(rgba);
    } else {
        colour = new AM_Colour(&viewMan, name, rgba);
        colour->setHost(&viewMan.getHost());
        parent->addChild(colour);
    }
    colour->setIsElement(true);
    line.getAttribute(ELEMENT_LOCATION, found);
    if (found > 0) {
        colour->setLocation(line.floatValues[0]);
    }
}

void applyGraphic(AM_FakeViewMan& viewMan, AttributeLine& line)
{
    int32_t found = 0;
    const char* type = line.getAttribute(GRAPHIC_TYPE, found);
    if (!type) {
        return;
    }
    const char* name = line.getAttribute(GRAPHIC_NAME, found);
    line.intValues[0] = 0;
    line.getAttribute(GRAPHIC_PATH, found);
    const int32_t path = found > 0 ? line.intValues[0] : 0;
    // The first definition of a name wins: a second GRAPHIC line with it is skipped, whatever its
    // type or path.
    if (!name || viewMan.findGraphic(name) || std::strcmp(type, "png") == 0) {
        return;
    }
    AM_Graphic* graphic = nullptr;
    // A kind of 0 means the type is no shape and control falls to the next test, so the order is
    // shape, stack, filter, then the fallback.
    if (const int32_t kind = AM_shapeKindOfType(type)) {
        graphic = AM_createShape(kind, &viewMan, viewMan.getCurrentSkin());
        graphic->setName(name);
    } else if (std::strcmp(type, "stack") == 0) {
        graphic = new AM_View_StackGraphic(&viewMan, viewMan.getCurrentSkin());
        graphic->setName(name);
    } else if ((graphic = AM_createStackFilter(type, &viewMan, viewMan.getCurrentSkin()))) {
        graphic->setName(name);
    } else {
        // Reached when the filter factory, whose result the condition above assigned to graphic,
        // returned null.
        graphic = new AM_TestShape(&viewMan, 0, name);
    }
    viewMan.addGraphic(graphic);
    graphic->setFolderIndex(path);
}

void applyProperty(AM_FakeViewMan& viewMan, AttributeLine& line, const AM_ScriptPosition& where)
{
    int32_t found = 0;
    const char* graphicName = line.getAttribute(GR_PROPERTY_GRAPHIC, found);
    const char* name = line.getAttribute(GR_PROPERTY_NAME, found);
    if (!graphicName || !name) {
        return;
    }
    line.intValues[0] = 0;
    line.getAttribute(GR_PROPERTY_ID, found);
    const int32_t id = found > 0 ? line.intValues[0] : 0;
    const char* value = line.getAttribute(GR_PROPERTY_VALUE, found);
    if (AM_Graphic* graphic = viewMan.findGraphic(graphicName)) {
        // The graphic gets the id 0 and an empty string for attributes the line lacks, so the
        // value passed is never null.
        graphic->readScriptProperty(name, id, value ? value : "", where);
    }
}

} // namespace

void AM_applyGraphicScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file)
{
    AttributeLine line;
    int32_t position = 0;
    const int32_t end = static_cast<int32_t>(text.size());
    // The loop header only counts records; tokenize has to move position forward, or the loop
    // would not end. A record without a keyword still counts: if the second one is empty, a
    // GR_PROPERTY in the third is reported as record 3.
    for (int32_t record = 1; position < end; ++record) {
        line.clear();
        line.tokenize(position, text.data(), end);
        const char* keyword = line.item(0);
        if (!keyword) {
            continue;
        }
        if (std::strcmp(keyword, "GRAPHIC") == 0) {
            applyGraphic(viewMan, line);
        } else if (std::strcmp(keyword, "COLOUR") == 0) {
            applyColour(viewMan, line);
        } else if (std::strcmp(keyword, "COL_ELEMENT") == 0) {
            applyElement(viewMan, line);
        } else if (std::strcmp(keyword, "GR_PROPERTY") == 0) {
            applyProperty(viewMan, line, AM_ScriptPosition{file, record});
        }
    }
}
