#include "graphics/AM_Font.h"

#include <cairo.h>

#include <utility>

namespace {

// The process-wide font list (editor thread only, see the header).
AM_Font* fontList = nullptr;

} // namespace

AM_Font::AM_Font(const char* fontName, std::string fontPath)
    : AM_GuiObject(nullptr)
    , path(std::move(fontPath))
{
    setName(fontName);
}

AM_Font::~AM_Font()
{
    setCairoFace(nullptr);
}

void AM_Font::setCairoFace(cairo_font_face_t* face)
{
    if (face == cairoFace) {
        return;
    }
    if (face) {
        cairo_font_face_reference(face);
    }
    if (cairoFace) {
        cairo_font_face_destroy(cairoFace);
    }
    cairoFace = face;
}

AM_Font* AM_Font::getFontList()
{
    return fontList;
}

AM_Font* AM_Font::replaceFontList(AM_Font* head)
{
    return std::exchange(fontList, head);
}

void AM_Font::appendToFontList(AM_Font* font)
{
    if (!font) {
        return;
    }
    if (!fontList) {
        fontList = font;
        return;
    }
    AM_Tree* last = fontList;
    while (last->getNextSibling()) {
        last = last->getNextSibling();
    }
    last->appendSibling(font);
}

AM_Font* AM_Font::findFont(const char* name)
{
    if (!name || !fontList) {
        return nullptr;
    }
    return dynamic_cast<AM_Font*>(AM_GuiObject::findChildByName(fontList, name));
}
