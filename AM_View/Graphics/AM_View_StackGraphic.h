#pragma once
// A stack graphic: a graphic composed of layers, like a small layered image
// (AM_View_StackElement.h). The skin names it in a GRAPHIC line of type
// "stack" and describes its layers in GR_PROPERTY lines:
//
//   GRAPHIC name='Glow' path='8' type='stack'
//   GR_PROPERTY graphic='Glow' name='Folder' id='1' value='Root'
//   GR_PROPERTY graphic='Glow' name='Image' id='2' value='Knob Base'
//   GR_PROPERTY graphic='Glow' name='Parent' id='2' value='Root'
//   GR_PROPERTY graphic='Glow' name='Bounds' id='2' value='0.00 0.00 64.00 64.00'
//   GR_PROPERTY graphic='Glow' name='Opacity' id='2' value='50.00'
//
// Design notes:
// - Reading: lines of id 0 are the graphic's own (and only those: a layer's
//   lines never change the graphic); "Folder" or "Image" with a
//   new id starts a layer (the first becomes the root), "Parent" links the
//   current layer under a folder already in the tree, the rest apply to the
//   current layer. Refused with one logged line: a new layer before the
//   current one got its "Parent", a "Parent" for the root or for a layer
//   already linked or naming no folder of the tree (so the tree never has a
//   cycle), an "Image" whose source graphic is missing or is the stack. A
//   layer never linked is dropped when the next one starts or the stack goes.
// - Drawing: composed at the graphic's own size times the target's scale
//   and stretched into the rectangle asked for. A root that is no folder,
//   or a composed image larger than MAX_IMAGE_SIDE pixels a side (logged
//   once), draws nothing; stacks drawn inside stacks stop at MAX_NESTING.
// - Writing: message 39 writes the GRAPHIC and base lines (AM_Graphic),
//   message 40 the layers, numbered 1, 2, ... depth first.
// - Going: the destructor announces it to the controls
//   (AM_ControlMessage::GRAPHIC_RELEASED, data: the stack) while still registered.
// - Threads: the editor (host main) thread only.

#include "AM_View/Graphics/AM_View_StackElement.h"
#include "graphics/AM_Graphic.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class AM_View_StackGraphic : public AM_Graphic {
public:
    /// The graphic kind of stack graphics (isImage) and their category.
    static constexpr int32_t STACK_KIND = 3;
    static constexpr int32_t STACK_CATEGORY = 8;
    /// Largest side in pixels of a folder image.
    static constexpr int32_t MAX_IMAGE_SIDE = 8192;
    /// Stacks drawn through image layers of stacks, at most.
    static constexpr int32_t MAX_NESTING = 4;

    /// [main] An empty stack of viewMan's editor named "Stack <n>" (the
    /// smallest n no graphic of the editor has), category 8, kind 3.
    AM_View_StackGraphic(AM_ViewManBase* viewMan, int32_t skinIndex);
    /// [main] Tells the controls (AM_ControlMessage::GRAPHIC_RELEASED) before the layers go.
    ~AM_View_StackGraphic() override;

    /// [main] "stack".
    const char* getTypeName() const override;

    /// [main] Applies one GR_PROPERTY line (see the header's notes).
    void readScriptProperty(const char* name, int32_t id, const char* value,
                            const AM_ScriptPosition& where = {}) override;
    /// [main] Message 40: every layer's lines.
    void writeFurtherScript(std::FILE* file) override;
    /// [main] The same lines (what message 40 writes).
    void writeLayers(std::FILE* file);

    using AM_Graphic::draw;
    /// [main] Composes the layers and draws the result into rect; alpha
    /// below 1 fades it. Colours, value and angle are not used.
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;

    /// [main] Lays the layers out for a composed size of width x height at
    /// scale: the folder images are made or resized and cleared. False (and
    /// nothing made) when a side in pixels is outside 1 to MAX_IMAGE_SIDE.
    bool setSize(float width, float height, float scale);

    /// [main] The root layer (owns the tree), null for an empty stack.
    AM_View_StackElement* getRootLayer() const { return root.get(); }
    /// [main] The selected layer when exactly one is selected, else null.
    AM_View_StackElement* getSelectedLayer();
    /// [main] Moves layer (of this stack's tree, not the root) in front of
    /// the selected layer, or in front of the root's first child when none
    /// is selected; false when that would put it inside itself.
    bool moveLayer(AM_View_StackElement* layer);
    /// [main] Inserts a new layer the same way; with an empty stack it becomes
    /// the root. False (layer dropped) when there is no folder to take it.
    bool insertLayer(std::unique_ptr<AM_View_StackElement> layer);
    /// [main] Number of layers in the tree.
    int32_t getLayerCount() const;

private:
    void refuse(const AM_ScriptPosition& where, const char* why, const char* value);
    bool startLayer(const char* key, int32_t id, const char* value, const AM_ScriptPosition& where);
    void linkCurrent(const char* parentName, const AM_ScriptPosition& where);

    std::unique_ptr<AM_View_StackElement> root;
    // The current layer while it waits for its "Parent" line (owned here).
    std::unique_ptr<AM_View_StackElement> pending;
    AM_View_StackElement* current = nullptr;
    int32_t currentId = 0;
    // The size, in pixels, the folder images were made for.
    int32_t laidOutWidth = 0;
    int32_t laidOutHeight = 0;
    float laidOutScale = 0.0f;
    bool oversizeLogged = false;
};
