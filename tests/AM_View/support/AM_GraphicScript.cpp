#include "AM_View/support/AM_GraphicScript.h"

#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "ObjectLibrary/AM_TaggedRecord.h"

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
};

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
    if (!name || viewMan.findGraphic(name) || std::strcmp(type, "png") == 0) {
        return;
    }
    auto* shape = new AM_TestShape(&viewMan, 0, name);
    viewMan.addGraphic(shape);
    shape->setFolderIndex(path);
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
        graphic->readScriptProperty(name, id, value ? value : "", where);
    }
}

} // namespace

void AM_applyGraphicScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file)
{
    AttributeLine line;
    int32_t position = 0;
    const int32_t end = static_cast<int32_t>(text.size());
    for (int32_t record = 1; position < end; ++record) {
        line.clear();
        line.tokenize(position, text.data(), end);
        const char* keyword = line.item(0);
        if (!keyword) {
            continue;
        }
        if (std::strcmp(keyword, "GRAPHIC") == 0) {
            applyGraphic(viewMan, line);
        } else if (std::strcmp(keyword, "GR_PROPERTY") == 0) {
            applyProperty(viewMan, line, AM_ScriptPosition{file, record});
        }
    }
}
