#pragma once
// The layers of a stack graphic (AM_View_StackGraphic): folders that group
// layers and image layers that draw another graphic of the skin, each with
// its own rectangle, opacity and blend mode.
//
// Design notes:
// - Tree: every layer owns its children (in order; a later child lies under
//   an earlier one). Only folders take children. A layer knows its parent;
//   the root has none.
// - Names: at most NAME_CAPACITY - 1 bytes, cut on a UTF-8 boundary. A name
//   the GUI script could not carry (a quote, a tab or a line break) is
//   refused by setName; the writer blanks such bytes should the inspector
//   have typed them.
// - Image layers keep their source graphic by name and find it again for
//   every use, so a graphic that goes away leaves a layer that draws nothing
//   instead of a dangling link.
// - Folder images: one off-screen context of the stack's size times the
//   drawing scale, made by the view manager on first use and owned by the
//   folder.
// - Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_GuiObject.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class AM_Context;
class AM_Graphic;
class AM_ViewManBase;
class AM_View_StackElement;

/// Told when a layer was selected, hidden, moved or resized (the skin
/// editor's layer list redraws).
class AM_View_StackListener {
public:
    virtual ~AM_View_StackListener() = default;
    virtual void stackElementChanged(AM_View_StackElement& element) = 0;
};

class AM_View_StackElement : public iView_PropertyInterface {
public:
    /// Room for a name with its end.
    static constexpr size_t NAME_CAPACITY = 32;
    /// Rows a layer lists before its source graphic's.
    static constexpr int32_t OWN_ROWS = 3;

    /// [main] A layer of viewMan's editor (may be null: image layers then
    /// find no source) named "Element <n>" (a process-wide counter from 1),
    /// rectangle 0, 0, 100, 100, opacity 100, blend mode 1 ("normal").
    explicit AM_View_StackElement(AM_ViewManBase* viewMan);
    virtual ~AM_View_StackElement();
    AM_View_StackElement(const AM_View_StackElement&) = delete;
    AM_View_StackElement& operator=(const AM_View_StackElement&) = delete;

    // --- Tree ------------------------------------------------------------------

    AM_View_StackElement* getParent() const { return parent; }
    int32_t getNumChildren() const { return static_cast<int32_t>(children.size()); }
    /// [main] Child index (null outside them).
    AM_View_StackElement* getChild(int32_t index) const;
    /// [main] The top of this layer's tree.
    AM_View_StackElement* getRoot();
    /// [main] Appends child as the last child; false (child dropped) when
    /// this layer is no folder.
    bool addChild(std::unique_ptr<AM_View_StackElement> child);
    /// [main] Inserts child before `before` (one of this layer's children;
    /// null or another layer: at the front); false when this is no folder.
    bool insertChild(std::unique_ptr<AM_View_StackElement> child, AM_View_StackElement* before);
    /// [main] Takes this layer out of its parent (null for the root).
    std::unique_ptr<AM_View_StackElement> takeOut();
    /// [main] Whether other lies below this layer (not this layer itself).
    bool isAncestorOf(const AM_View_StackElement* other) const;
    /// [main] Depth first from this layer: the first layer of that name.
    AM_View_StackElement* findByName(const char* wanted);
    /// [main] Calls visit for this layer and every layer below it, depth first.
    template <typename Visit>
    void forEach(Visit&& visit)
    {
        visit(*this);
        for (const auto& child : children) {
            child->forEach(visit);
        }
    }

    // --- State -------------------------------------------------------------------

    virtual bool isFolder() const { return false; }
    virtual bool isImage() const { return false; }
    bool isSelected() const { return selected; }
    /// [main] Selecting deselects the layer's ancestors and every selected
    /// layer below it first; deselecting changes only this layer. The
    /// listener is told.
    virtual void setSelected(bool on);
    /// [main] Deselects every layer of this layer's tree.
    void clearSelection();
    /// [main] Deselects this layer and every layer below it (the rest of
    /// the tree keeps its selection); the listener is told once.
    void deselectSubtree();
    /// [main] Tells the listener that the layer changed (the layer list
    /// moved it).
    void changed() { tellListener(); }
    bool isHidden() const { return hidden; }
    void setHidden(bool on);
    /// The byte the skin editor's layer list keeps for folders.
    uint8_t getFolderFlag() const { return folderFlag; }
    void setFolderFlag(uint8_t flag) { folderFlag = flag; }

    const Rect& getRect() const { return rect; }
    void setRect(const Rect& newRect) { rect = newRect; }
    float getOpacity() const { return opacity; }
    void setOpacity(float percent) { opacity = percent; }
    int32_t getBlendMode() const { return blendMode; }
    void setBlendMode(int32_t mode) { blendMode = mode; }
    int32_t getId() const { return id; }
    void setId(int32_t layerId) { id = layerId; }
    const char* getName() const { return name; }
    /// [main] Keeps at most NAME_CAPACITY - 1 bytes (cut on a character
    /// boundary); a name with a quote, a tab or a line break is refused
    /// (logged). The listener is not told.
    void setName(const char* text);

    /// [main] Adds to x and y; a folder moves its children instead.
    virtual void moveBy(float dx, float dy);
    /// [main] Adds to width and height, keeping each at least 1; a folder
    /// resizes its children instead.
    virtual void resizeBy(float dw, float dh);

    void setChangeListener(AM_View_StackListener* listener) { changeListener = listener; }
    AM_View_StackListener* getChangeListener() const { return changeListener; }

    // --- Drawing and script ------------------------------------------------------------

    /// [main] Makes or resizes the folder images for the composed size
    /// (pixel sides widthPx x heightPx at scale); nothing for image layers.
    virtual void layout(int32_t widthPx, int32_t heightPx, float scale);
    /// [main] Draws this layer into target (a folder: into its own image,
    /// composed into target unless target is null); hidden layers draw
    /// nothing. size is the composed size in the stack's units.
    virtual void draw(AM_Context* target, float width, float height) = 0;

    /// [main] Opacity, Blendmode and Name rows (image layers: then their
    /// source's rows).
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] Applies one GR_PROPERTY line of this layer's rows.
    void readProperty(const char* key, const char* value, const char* stackName);

    /// [main] This layer's lines as layer number, its parent's name (for a
    /// layer with a parent) and the rows.
    void writeScript(std::FILE* file, const char* stackName, int32_t number);

protected:
    /// [main] The starting line: "Folder" and the name, or "Image" and the source.
    virtual const char* scriptKeyword() const = 0;
    virtual const char* scriptValue() const = 0;
    /// [main] Rows after the own ones (the image layer's source rows).
    virtual int32_t getExtraRows(PropertyEntry* out, int32_t room);
    int32_t fillRows(PropertyEntry* out, int32_t room);
    void tellListener();

    AM_ViewManBase* viewMan = nullptr;
    AM_View_StackElement* parent = nullptr;
    std::vector<std::unique_ptr<AM_View_StackElement>> children;
    Rect rect{0.0f, 0.0f, 100.0f, 100.0f};
    AM_View_StackListener* changeListener = nullptr;
    float opacity = 100.0f;
    int32_t blendMode = 1;
    bool selected = false;
    bool hidden = false;
    uint8_t folderFlag = 0;
    int32_t id = 0;
    char name[NAME_CAPACITY] = {};
};

/// A group of layers composed in an off-screen image of its own.
class AM_View_StackFolder : public AM_View_StackElement {
public:
    explicit AM_View_StackFolder(AM_ViewManBase* viewMan);
    ~AM_View_StackFolder() override;
    bool isFolder() const override { return true; }
    void moveBy(float dx, float dy) override;
    void resizeBy(float dw, float dh) override;
    void layout(int32_t widthPx, int32_t heightPx, float scale) override;
    /// [main] Clears the image, draws the children into it (the last one
    /// first), then composes it into target over the whole composed size by
    /// the blend mode, faded by the opacity below 100.
    void draw(AM_Context* target, float width, float height) override;
    /// [main] The folder's image (null before layout or when none could be made).
    AM_Context* getImage() const { return image.get(); }

protected:
    const char* scriptKeyword() const override { return "Folder"; }
    const char* scriptValue() const override { return name; }

private:
    std::unique_ptr<AM_Context> image;
};

/// A layer that draws a source graphic of the skin into its rectangle.
class AM_View_StackImage : public AM_View_StackElement {
public:
    /// Room for the source graphic's name with its end.
    static constexpr size_t SOURCE_CAPACITY = 32;
    using AM_View_StackElement::AM_View_StackElement;
    bool isImage() const override { return true; }
    /// [main] The layer draws graphic from now on and takes its name; with
    /// area it takes the graphic's natural size, centred in a rectangle of
    /// area's width and height at the origin. A null graphic changes nothing.
    void setSource(AM_Graphic* graphic, const Rect* area = nullptr);
    /// [main] The source graphic, found by name (null when it is gone).
    AM_Graphic* findSource() const;
    const char* getSourceName() const { return sourceName; }
    /// [main] Draws the source with the layer's blend mode and opacity.
    void draw(AM_Context* target, float width, float height) override;

protected:
    const char* scriptKeyword() const override { return "Image"; }
    const char* scriptValue() const override { return sourceName; }
    int32_t getExtraRows(PropertyEntry* out, int32_t room) override;

private:
    char sourceName[SOURCE_CAPACITY] = {};
};
