#pragma once
// A graphic: a named picture that controls draw into a drawing context. Base
// of image graphics (AM_PngGraphic), multi-frame graphics, shapes and stack
// graphics.
//
// Design notes:
// - Ownership: the view manager keeps all graphics of its editor in one
//   sibling chain (AM_ViewManBase::addGraphic); a graphic owns its children
//   and, as the tree's nodes do, the graphics after it in its chain. Only
//   graphics are taken as children.
// - Lookup: by name and skin index together (findGraphic); the view manager
//   asks the current skin first, then skin 0.
// - Adjustments: exposure, offset, gamma, hue, saturation and value, each
//   read as the sum of the graphic's own value and its parents'. A new
//   graphic has all six at 0; the property table's defaults (45, 3, 0.5,
//   0.8, 0) only decide which GR_PROPERTY lines the writer leaves out.
// - Script lines: a GRAPHIC line, then GR_PROPERTY lines for width, height,
//   scalable and the property table (AM_PropertyLines.h). "scalable" reads
//   exactly 'yes' as true, so "YES" makes a graphic not scalable.
// - Reference count: the number of users that asked for the graphic; it
//   only grows. Image graphics write script lines and preload only while
//   referenced.
// - Threads: everything here runs on the editor (host main) thread. The
//   image loader thread calls only the image graphic's load and isLoaded
//   (AM_ImageLoader.h).

#include "AM_View/GuiObject/AM_ControlMessage.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <cstdio>

class AM_Colour;
class AM_Context;

class AM_Graphic : public AM_GuiObject {
public:
    /// The six colour adjustments, in the order getInheritedAdjustment numbers them.
    enum Adjustment : int32_t { EXPOSURE = 0, OFFSET, GAMMA, HUE, SATURATION, VALUE, ADJUSTMENT_COUNT };

    /// [main] A graphic of viewMan's editor (may be null) in the given skin:
    /// named "Shape <n>" from the process-wide graphic counter, 256 x 256,
    /// scalable, folder 0, no adjustments, not referenced. The creator then
    /// adds it to the view manager's chain or to a parent graphic, names it
    /// and sets its folder index.
    AM_Graphic(AM_ViewManBase* viewMan, int32_t skinIndex);
    ~AM_Graphic() override;

    /// [main] 39 and 40 write script lines while the graphic is written
    /// (isWritable); 0 and 33 as every object.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] Takes only graphics as children; anything else is not taken
    /// (the caller keeps it).
    void addChild(AM_Tree* node) override;

    /// [main] The five editable adjustments (Exposure, Offset, Gamma, Hue,
    /// Saturation), FLOAT rows pointing into this graphic, then the base's.
    int32_t getPropertyNames(PropertyEntry* out) override;

    /// [main] Set by applyAdjustments when a pixel's alpha is below 255.
    virtual bool hasTransparency() const;

    /// [main] Counts one more user and returns the count before; the first
    /// reference also references every child. A control calls it when it
    /// takes the graphic into a graphic slot.
    virtual int32_t addReference();

    /// [main] Index into the view manager's graphic categories (0 "no path"
    /// to 8 "Stacks"); an index outside them is logged and stored as 0.
    virtual void setFolderIndex(int32_t index);
    virtual int32_t getFolderIndex() const;

    /// [main] Depth first from this graphic (itself, its subtree, then the
    /// graphics after it): the first graphic whose name is `name` and whose
    /// skin index is skinIndex. A name match in another skin is passed over;
    /// a name longer than 31 characters is compared as setName would store it.
    virtual AM_Graphic* findGraphic(const char* name, int32_t skinIndex);

    /// [main] The type word of GRAPHIC lines: "no type" here.
    virtual const char* getTypeName() const;

    /// [main] 1 for graphics made from image files, else 0.
    virtual int32_t isImage() const;

    /// [main] Size in unscaled pixels; image graphics load their file to answer.
    virtual float getWidth();
    virtual float getHeight();
    virtual void setWidth(float newWidth);
    virtual void setHeight(float newHeight);

    /// [main] Whether the graphic scales with the editor.
    virtual bool isScalable() const;
    virtual void setScalable(bool canScale);

    /// [main] The gamma preference or a composite view's adjustments changed:
    /// the call goes to the children and, with withSiblings, to the graphics
    /// after this one; the OR of their answers. No graphic of this layer
    /// reacts itself, so the base answers false.
    virtual bool adjustmentsChanged(bool withSiblings, int32_t gammaIndex);

    /// [main] The colour profile changed: as adjustmentsChanged, to let image
    /// graphics drop their pixels. False in the base.
    virtual bool unloadGraphics(bool withSiblings);

    /// [main] Hands the LED level to this graphic and every graphic after it
    /// in its chain (keepLevel each); the view manager's setLedValue calls
    /// it on the first graphic.
    virtual void setLevel(float level);

    /// [main] Draws into rect (x, y, width, height in the context's units).
    /// colour1 and colour2 (each may be null) are a control's own colours,
    /// which shapes use in place of theirs; value 0..1 is the control's value
    /// (multi-frame graphics pick a frame by it), angleDegrees a rotation,
    /// alpha an opacity 0..1.
    virtual void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2,
                      float value, float angleDegrees, float alpha) = 0;

    /// [main] draw without colours, unturned and opaque. A class that
    /// overrides the full draw brings this one back with using AM_Graphic::draw.
    virtual void draw(AM_Context& context, const Rect& rect, float value);

    /// [main] Writes the GRAPHIC line and the base GR_PROPERTY lines; nothing
    /// for a null file. The GUI-script writer reaches it through message 39.
    virtual void writeScript(std::FILE* file);

    /// [main] Message 40: further lines (a stack graphic's layers). Nothing here.
    virtual void writeFurtherScript(std::FILE* file);

    /// [main] Applies one GR_PROPERTY line: "width" and "height" (a number
    /// greater than 0), "scalable" ('yes' or not), then every property row of
    /// that name. Bad values keep the graphic's value and log one line with
    /// the position when the caller gives it. The id is not used here.
    virtual void readScriptProperty(const char* name, int32_t id, const char* value,
                                    const AM_ScriptPosition& where = {});

    /// [main] The parent graphic's inherited adjustment k (0 without a
    /// parent) plus this graphic's own; 0 for k outside 0 to 5.
    float getInheritedAdjustment(int32_t k) const;

    /// [main] True when, for this graphic or any ancestor, some inherited
    /// adjustment is not 0 (NaN counts as not 0).
    bool hasAdjustments() const;

    /// [main] This graphic's own adjustment k (0 to 5); 0 / ignored outside.
    float getAdjustment(int32_t k) const;
    void setAdjustment(int32_t k, float amount);

    /// [main] The skin this graphic belongs to.
    int32_t getSkinIndex() const { return skinIndex; }

    /// [main] Number of users so far.
    int32_t getReferenceCount() const { return referenceCount; }

    /// [main] The next number the "Shape %d" names take (process-wide; never reset).
    static int32_t getGraphicCounter();

protected:
    /// [main] Reacts to the LED level; the multi-frame graphic stores it.
    /// Nothing here.
    virtual void keepLevel(float level);

    /// [main] Takes the next number of the process-wide graphic counter.
    static int32_t takeGraphicNumber();

    /// [main] The value property row `index` (of getPropertyNames, given as
    /// row) holds in a new graphic of this class; NaN when that is the row's
    /// table default. The writer also writes a row at its table default when
    /// this differs from it, so the reader does not keep the start value.
    virtual float startValueOf(int32_t index, const PropertyEntry& row) const;

    /// [main] The graphic's parent when it is a graphic, else null.
    AM_Graphic* parentGraphic() const;

    /// [main] Links node (a root without siblings) into existing's chain
    /// right before or after it, with existing's parent; before the first
    /// child it becomes the parent's first child. Hosts are not changed.
    /// Sorted children (the frames of a multi-frame graphic) use them.
    static void linkBefore(AM_Graphic* node, AM_Graphic* existing);
    static void linkAfter(AM_Graphic* node, AM_Graphic* existing);

    bool imageHasTransparency = false;
    int32_t folderIndex = 0;
    int32_t imageKind = 0;
    float height = 256.0f;
    float width = 256.0f;
    bool scalable = true;
    int32_t skinIndex = 0;
    int32_t referenceCount = 0;
    float adjustments[ADJUSTMENT_COUNT] = {};
};

/// [main] node as a graphic, or null.
inline AM_Graphic* AM_asGraphic(AM_Tree* node)
{
    return dynamic_cast<AM_Graphic*>(node);
}
