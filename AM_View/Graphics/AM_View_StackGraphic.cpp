/*
 * Builds a tree of layers from script lines, composes it into the root folder's image and paints
 * that into a target. Reading keeps a cursor: startLayer makes a layer current, and linkCurrent
 * moves it from pending into the tree under root. setSize lays the tree out for a pixel size, and
 * draw calls it only when size or scale differ from the stored ones. Reading and inserting set
 * laidOutScale to 0 to force that layout.
 */
#include "AM_View/Graphics/AM_View_StackGraphic.h"

#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Stacks drawn inside the stack being drawn (an image layer's source may be
// a stack): the editor thread draws one at a time.
int32_t drawDepth = 0;

// "x y w h": each value as "%f" reads it, 0 for one that is not a number.
Rect readBounds(const char* value)
{
    // Parts not reached stay 0: "10 20 x" gives 10, 20, 0, 0, because strtof leaves end at cursor
    // when it finds no number. A nan or inf is replaced by 0 and the parts after it are still
    // read.
    float parts[4] = {};
    const char* cursor = value ? value : "";
    for (float& part : parts) {
        char* end = nullptr;
        const float number = std::strtof(cursor, &end);
        if (end == cursor) {
            break;
        }
        part = std::isfinite(number) ? number : 0.0f;
        cursor = end;
    }
    return Rect{parts[0], parts[1], parts[2], parts[3]};
}

int32_t countLayers(AM_View_StackElement* layer)
{
    int32_t count = 0;
    if (layer) {
        layer->forEach([&count](AM_View_StackElement&) { ++count; });
    }
    return count;
}

} // namespace

AM_View_StackGraphic::AM_View_StackGraphic(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
    imageKind = STACK_KIND;
    folderIndex = STACK_CATEGORY;
    // Takes the first free number: with "Stack 1" and "Stack 3" present the name is "Stack 2".
    // Without an owner there is nothing to search and it is "Stack 1".
    for (int32_t number = 1;; ++number) {
        const std::string candidate = formatText("Stack %d", number);
        if (!owner || !owner->findGraphic(candidate.c_str())) {
            setName(candidate);
            break;
        }
    }
}

AM_View_StackGraphic::~AM_View_StackGraphic()
{
    // Still registered here: a control showing the stack drops its link first.
    broadcast(FLAG_CONTROL, AM_ControlMessage::GRAPHIC_RELEASED, 0, this);
}

const char* AM_View_StackGraphic::getTypeName() const
{
    return "stack";
}

void AM_View_StackGraphic::refuse(const AM_ScriptPosition& where, const char* why, const char* value)
{
    logMessage("%sstack '%s': %s ('%s'); the line is refused", AM_PropertyLines::positionPrefix(where), name, why,
               value ? value : "");
}

void AM_View_StackGraphic::readScriptProperty(const char* key, int32_t id, const char* value,
                                              const AM_ScriptPosition& where)
{
    if (!key) {
        return;
    }
    if (!value) {
        value = "";
    }
    // Lines of id 0 are the graphic's own. A layer's lines are the layer's
    // alone: an image layer lists its source's rows (Exposure, Offset...)
    // under its own id, and those must not change the stack itself, or the
    // text would not read back to the same stack.
    if (id == 0) {
        AM_Graphic::readScriptProperty(key, 0, value, where);
        return;
    }
    // A line reaches the current layer only while its id matches. Another id is taken up only by a
    // Folder or Image line and otherwise skipped, so the lines of a refused layer with a new id do
    // not land on the layer before. A repeated Folder or Image with the current id changes
    // nothing.
    const bool layerStart = std::strcmp(key, "Folder") == 0 || std::strcmp(key, "Image") == 0;
    if (!current || id != currentId) {
        if (layerStart) {
            startLayer(key, id, value, where);
        }
        return;
    }
    if (std::strcmp(key, "Parent") == 0) {
        linkCurrent(value, where);
    } else if (std::strcmp(key, "Bounds") == 0) {
        current->setRect(readBounds(value));
    } else if (!layerStart) {
        current->readProperty(key, value, name);
    }
}

bool AM_View_StackGraphic::startLayer(const char* key, int32_t id, const char* value, const AM_ScriptPosition& where)
{
    if (pending) {
        refuse(where, "the layer before has no Parent yet", value);
        return false;
    }
    std::unique_ptr<AM_View_StackElement> layer;
    if (std::strcmp(key, "Folder") == 0) {
        layer = std::make_unique<AM_View_StackFolder>(viewMan);
        layer->setName(value);
    } else {
        AM_Graphic* source = viewMan ? viewMan->findGraphic(value) : nullptr;
        // Only the direct loop is caught here; stacks that draw each other in a ring are ended by
        // the depth limit in draw.
        if (!source || source == this) {
            refuse(where, source ? "an image layer cannot draw its own stack" : "no graphic of that name for an image layer",
                   value);
            return false;
        }
        auto image = std::make_unique<AM_View_StackImage>(viewMan);
        image->setSource(source);
        layer = std::move(image);
    }
    layer->setId(id);
    // Taken before the moves below. Ownership passes to root or pending, and later from pending to
    // a folder, but the layer's address stays the same, so lines after its Parent still reach it.
    current = layer.get();
    currentId = id;
    if (!root) {
        root = std::move(layer);
    } else {
        pending = std::move(layer);
    }
    laidOutScale = 0.0f; // a new folder needs its image
    return true;
}

void AM_View_StackGraphic::linkCurrent(const char* parentName, const AM_ScriptPosition& where)
{
    // Only a layer that waits for its place takes one: the root and a layer
    // already linked are refused, so no layer is linked twice and none ends
    // up inside itself (the waiting layer is in no tree yet).
    if (!pending || current != pending.get()) {
        refuse(where, "Parent for a layer that already has its place", parentName);
        return;
    }
    // The search covers only the tree under root, so a folder has to be read and linked before its
    // children name it. When no layer matches, the current one stays in pending.
    AM_View_StackElement* holder = root ? root->findByName(parentName) : nullptr;
    if (!holder) {
        return; // a name that matches no layer changes nothing
    }
    if (!holder->isFolder()) {
        refuse(where, "Parent names a layer that is no folder", parentName);
        return;
    }
    holder->addChild(std::move(pending));
}

void AM_View_StackGraphic::writeFurtherScript(std::FILE* file)
{
    writeLayers(file);
}

void AM_View_StackGraphic::writeLayers(std::FILE* file)
{
    if (!file || !root) {
        return;
    }
    // Numbers start at 1 because id 0 marks the graphic's own lines when the text is read.
    int32_t number = 0;
    root->forEach([&](AM_View_StackElement& layer) { layer.writeScript(file, name, ++number); });
}

bool AM_View_StackGraphic::setSize(float layoutWidth, float layoutHeight, float scale)
{
    // Rounded up so that a partly covered pixel gets room: 50.5 wide at scale 1.5 is 75.75, so 76
    // pixels.
    const float pixelsWide = std::ceil(layoutWidth * scale);
    const float pixelsHigh = std::ceil(layoutHeight * scale);
    // Stated as the allowed range and negated, so NaN fails too; passing it also keeps the casts
    // to int32_t below in range.
    if (!(pixelsWide >= 1.0f && pixelsWide <= MAX_IMAGE_SIDE && pixelsHigh >= 1.0f && pixelsHigh <= MAX_IMAGE_SIDE)) {
        if (!oversizeLogged) {
            oversizeLogged = true;
            logMessage("stack '%s': %.0f x %.0f pixels is no size for its images (1 to %d a side); it draws nothing",
                       name, pixelsWide, pixelsHigh, MAX_IMAGE_SIDE);
        }
        return false;
    }
    laidOutWidth = static_cast<int32_t>(pixelsWide);
    laidOutHeight = static_cast<int32_t>(pixelsHigh);
    laidOutScale = scale;
    if (root) {
        root->layout(laidOutWidth, laidOutHeight, scale);
    }
    return true;
}

void AM_View_StackGraphic::draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float,
                                float, float alpha)
{
    auto* top = dynamic_cast<AM_View_StackFolder*>(root.get());
    if (!top || !(alpha > 0.0f) || drawDepth >= MAX_NESTING) {
        return;
    }
    const float ownWidth = getWidth();
    const float ownHeight = getHeight();
    float scale = context.getScale();
    // After this, scale is above 0 and can never equal the 0 that marks a stale layout.
    if (!(scale > 0.0f) || !std::isfinite(scale)) {
        scale = 1.0f;
    }
    // Must round as setSize does, or an unchanged stack could be laid out again on every draw.
    const bool sameLayout = laidOutScale == scale && laidOutWidth == static_cast<int32_t>(std::ceil(ownWidth * scale)) &&
                            laidOutHeight == static_cast<int32_t>(std::ceil(ownHeight * scale));
    if (!sameLayout && !setSize(ownWidth, ownHeight, scale)) {
        return;
    }
    AM_Context* image = top->getImage();
    if (!image || top->isHidden()) {
        return;
    }
    // Image layers may draw other stacks from inside this call. Depth counts from 0 and the limit
    // is 4, so four nested stacks draw and a fifth returns early.
    ++drawDepth;
    top->draw(nullptr, ownWidth, ownHeight);
    --drawDepth;
    if (alpha < 1.0f) {
        image->fade(alpha);
    }
    image->paintInto(context, rect, 0);
}

AM_View_StackElement* AM_View_StackGraphic::getSelectedLayer()
{
    AM_View_StackElement* found = nullptr;
    int32_t count = 0;
    if (root) {
        root->forEach([&](AM_View_StackElement& layer) {
            if (layer.isSelected()) {
                found = &layer;
                ++count;
            }
        });
    }
    return count == 1 ? found : nullptr;
}

bool AM_View_StackGraphic::moveLayer(AM_View_StackElement* layer)
{
    if (!layer || !root || layer == root.get() || layer->getRoot() != root.get()) {
        return false;
    }
    // Checked before takeOut, while the layer is still in the tree: the selected layer is the
    // insertion point, so it must not be the moved layer or lie inside it.
    AM_View_StackElement* selected = getSelectedLayer();
    if (selected == layer || layer->isAncestorOf(selected)) {
        return false;
    }
    return insertLayer(layer->takeOut());
}

bool AM_View_StackGraphic::insertLayer(std::unique_ptr<AM_View_StackElement> layer)
{
    if (!layer) {
        return false;
    }
    laidOutScale = 0.0f;
    if (!root) {
        root = std::move(layer);
        return true;
    }
    // With B selected among A, B, C the order becomes A, new, B, C. The root has no parent, so
    // selecting it works like no selection: the layer goes in front of the root's first child.
    AM_View_StackElement* selected = getSelectedLayer();
    if (selected && selected->getParent()) {
        return selected->getParent()->insertChild(std::move(layer), selected);
    }
    return root->insertChild(std::move(layer), root->getChild(0));
}

int32_t AM_View_StackGraphic::getLayerCount() const
{
    return countLayers(root.get());
}
