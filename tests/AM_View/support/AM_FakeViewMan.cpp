#include "AM_View/support/AM_FakeViewMan.h"

#include "AM_View/GuiObject/AM_GuiObject.h"
#include "graphics/AM_Graphic.h"

AM_FakeViewMan::AM_FakeViewMan(int32_t hostCapacity)
    : host(hostCapacity, "ViewHost")
{
}

AM_FakeViewMan::~AM_FakeViewMan()
{
    delete firstGraphic;
    delete firstColour;
}

int32_t AM_FakeViewMan::nextObjectInstance()
{
    return nextInstance++;
}

AM_GuiObject* AM_FakeViewMan::findColourObject(const char* name)
{
    if (!name) {
        return firstColour;
    }
    return AM_GuiObject::findChildByName(firstColour, name);
}

void AM_FakeViewMan::addGraphic(AM_Graphic* graphic)
{
    if (!graphic) {
        return;
    }
    graphic->setHost(&host);
    if (lastGraphic) {
        lastGraphic->appendSibling(graphic);
    } else {
        firstGraphic = graphic;
    }
    lastGraphic = graphic;
}

AM_Graphic* AM_FakeViewMan::getFirstGraphic()
{
    return firstGraphic;
}

AM_Graphic* AM_FakeViewMan::findGraphic(const char* name)
{
    if (AM_Graphic* inSkin = findGraphicInTheme(name, currentSkin)) {
        return inSkin;
    }
    return findGraphicInTheme(name, 0);
}

AM_Graphic* AM_FakeViewMan::findGraphicInTheme(const char* name, int32_t skinIndex)
{
    return firstGraphic ? firstGraphic->findGraphic(name, skinIndex) : nullptr;
}

void AM_FakeViewMan::setLedValue(float level)
{
    if (firstGraphic) {
        firstGraphic->setLevel(level);
    }
}

AM_Graphic* AM_FakeViewMan::getCopiedGraphic()
{
    return copiedGraphic;
}

void AM_FakeViewMan::setCopiedGraphic(AM_Graphic* graphic)
{
    copiedGraphic = graphic;
}

void AM_FakeViewMan::addColour(AM_GuiObject* colour)
{
    if (!colour) {
        return;
    }
    colour->setHost(&host);
    if (!firstColour) {
        firstColour = colour;
        return;
    }
    AM_Tree* last = firstColour;
    while (last->getNextSibling()) {
        last = last->getNextSibling();
    }
    last->appendSibling(colour);
}

void AM_FakeViewMan::removeGraphic(AM_Graphic* graphic)
{
    if (!graphic) {
        return;
    }
    if (graphic == firstGraphic) {
        firstGraphic = AM_asGraphic(graphic->getNextSibling());
    }
    if (graphic == lastGraphic) {
        lastGraphic = AM_asGraphic(graphic->getPrevSibling());
    }
    if (copiedGraphic == graphic) {
        copiedGraphic = nullptr;
    }
    graphic->unlink();
    delete graphic;
}

void AM_FakeViewMan::broadcast(uint32_t mask, int32_t type, int32_t value, void* data)
{
    host.broadcast(nullptr, mask, type, value, data);
}
