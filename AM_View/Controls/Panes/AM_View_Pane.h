#pragma once
// AM_View_Pane: the container control of the editor. Every window area, tab
// page, overlay and rack slot of a skin is a pane holding child controls.
//
// Design notes:
// - Layers (pages): 1 to 32. Each child carries a layer mask; only children
//   whose mask holds the current layer's bit are visible. Every page switch
//   ends in selectLayer; the current layer always stays below the layer
//   count, and layer ids from a script outside 0..31 are refused with a
//   logged line, so no shift or table index leaves the 32-entry tables.
// - Layer names hold at most 31 bytes, cut on a UTF-8 character boundary.
// - Graphic slots: 32, one background per layer; only slot 0
//   ("PaneBackground") is counted as a slot of the control. A "graphics"
//   script line with id k fills layer k's slot; setGraphicSlot (menus) fills
//   the current layer's.
// - Drawing (AM_View_Pane_Draw.cpp): background per layer, a rounded
//   highlight, an optional off-screen cache of the background and of the
//   children up to the last image filter or light, surfaces dividing the
//   children into sections, overlay levels drawn by the view manager's
//   overlay pass. An off-screen image holds the pane in device pixels (the
//   bounds times the window's scale; a new scale makes a new image).
//   Off-screen images are made only for 1..8192 pixels a side;
//   a larger pane draws live and logs once.
// - Menus (AM_View_Pane_Menus.cpp): the context menu (skins, editor sizes,
//   antialiasing, gamma) and the skin editor's pane menu.
// - Ownership: the pane owns its off-screen context and, as a tree node, its
//   children. Graphics and colours belong to the view manager.
// - Process-wide: the drag origin of a movable pane, the highlight outline
//   buffer and the counter of "enumerate children".
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <cstdio>

class AM_Context;

class AM_View_Pane : public AM_ViewControl {
public:
    static constexpr int32_t MAX_LAYERS = 32;
    static constexpr int32_t LAYER_NAME_BYTES = 32;
    /// highlightLayer when the pane is not highlighted.
    static constexpr int32_t NO_HIGHLIGHT = 32;
    /// Largest side of an off-screen image, in pixels.
    static constexpr int32_t MAX_OFFSCREEN_SIDE = 8192;
    /// Size of a pane the registry makes without a rectangle.
    static constexpr float DEFAULT_SIZE = 200.0f;
    /// The "PAGE" parameter's range, which "#page%d" layer names are held to.
    static constexpr int32_t MAX_PAGE = 128;

    // Colour slots.
    enum ColourSlot : int32_t { BACKGROUND = 0, BORDER = 1, BACK_HIGHLIGHT = 2, TINT = 3 };

    /// [main] A plain pane "Pane <id>" of one layer "Layer 1" (of "Layer 1" to
    /// "Layer 32"), visible, a container, with the port "LayerMem", the
    /// colour slots and 32 empty graphic slots.
    AM_View_Pane(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Leaves the view manager's overlay list, destroys the off-screen
    /// context, then the base (children).
    ~AM_View_Pane() override;

    /// [main] Factories of the registry entries "Pane", "CollPane" (made
    /// collapsible) and "RoundedPane" (layer 0's background is the view
    /// manager's shared "defaultRoundRect", made when missing).
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* createCollapsible(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* createRounded(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] The view manager's "defaultRoundRect", made (an AM_RoundRect
    /// with flag 0x40, colours "defaultBackground" and "defaultBorder") and
    /// added to its graphics when missing. A script reload calls it again
    /// through "RoundedPane", so the look survives a save and reload.
    static AM_Graphic* findOrMakeDefaultRoundRect(AM_ViewManBase* viewMan);

    // --- The pane's own virtual operations -----------------------------------

    /// [main] Layers named "-" collapse the parent from now on; asks for timer ticks.
    virtual void setCollapsible();
    /// [main] Makes the off-screen context for the pane's bounds (named after
    /// the pane), then boundsChanged. Nothing when the size is outside 1..8192.
    virtual void createOffscreen();
    /// [main] The layer's name (at most 31 bytes, cut on a character
    /// boundary); index outside 0..31 is refused with a logged line. The
    /// current layer is selected again.
    virtual void setLayerName(int32_t index, const char* text);

    // --- Overrides ------------------------------------------------------------

    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] "CollPane" when collapsible, else "Pane".
    const char* getTypeName() const override;
    /// [main] The base connection, then: a type-3 parameter on port 0 is
    /// polled on the timer; type 3 or a collapsible pane asks for ticks.
    void connectParameter(int32_t port, const ParamDef* p) override;
    /// [main] Port 0 selects the layer (the value truncated).
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] The graphic goes to the current layer's slot (menu choices).
    void setGraphicSlot(AM_Graphic* g, int32_t i) override;
    /// [main] Slot i of the 32 layer backgrounds; null outside them.
    AM_Graphic* getGraphic(int32_t i) const override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    /// [main] Polls a type-3 "LayerMem" parameter: a changed rounded value selects it.
    void onTimer() override;
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    /// [main] Reveals the child's layer, then tells the parent.
    void childChanged(AM_ViewControl* child) override;
    /// [main] The base hit test; a click-through pane outside edit mode is never hit itself.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;
    /// [main] mask -1 means the current layer's bit; a child off the current
    /// layer, or of a hidden pane, is hidden.
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;
    /// [main] Through "LayerMem" when it is bound to a parameter that is not
    /// type 3 (the page follows the value the engine sends back).
    void setCurrentLayer(int32_t layer) override;
    const char* getLayerName(int32_t layer) override;
    /// [main] One layer more (at most 32), which becomes current.
    void createLayer() override;
    /// [main] The copy gets the layers with their names and backgrounds (its
    /// current layer is its last), the rack membership and collapsibility.
    void cloned(AM_ViewControl* newControl) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    /// [main] The table's rows (the base's lines).
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] The pane's lines of the CONTROL section: the layer names, the
    /// backgrounds of layers 1 and up, and the flags that are set. The
    /// control base writes its own CONTROL line before these.
    void writeLayoutControl(std::FILE* file) override;

    // Menus (AM_View_Pane_Menus.cpp)
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The context menu of a right click; runMenu's answer.
    int32_t showContextMenu(const float point[2], int32_t modifiers);

    // Drawing (AM_View_Pane_Draw.cpp)
    void draw(AM_Context& context) override;
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;
    void drawAsOverlay(AM_Context& context, const float dirty[4]) override;
    bool coversRect(const float rect[4]) override;
    void drawEditOverlay(AM_Context& context) override;
    AM_Context* getOffscreenContext() override;
    void boundsChanged() override;

    // --- Access for the client-pane link, tests and the skin editor -----------

    bool isCollapsible() const { return collapsible; }
    bool isCollapsed() const { return collapsed; }
    bool isMovable() const { return movable; }
    void setMovable(bool on) { movable = on; }
    bool isRackMember() const { return rackMember; }
    void setRackMember(bool on) { rackMember = on; }
    bool isHideOnInit() const { return hideOnInit; }
    void setHideOnInit(bool on) { hideOnInit = on; }
    int32_t getHighlightLayer() const { return highlightLayer; }
    /// [main] Message 45 of a pane that switched to shownLayer: a page
    /// button (current layer "#page<n>", with a highlight colour) is lit
    /// when that layer has its name, else it goes dark.
    void followPageSwitch(AM_Object* sender, int32_t shownLayer);
    /// [main] The page layer this pane shows (the current one when it is a
    /// "#page" layer, else the first page it shows every control of), -1
    /// when none or for a pane of one layer.
    int32_t shownPage() const;
    int32_t getBlendMode() const { return blendMode; }
    bool isCacheValid() const { return cacheValid; }
    bool usesOffscreen() const { return useOffscreen; }
    void setUseOffscreen(bool on) { useOffscreen = on; }
    float getInset() const { return inset; }
    void setInset(float amount) { inset = amount; }
    float getRadius() const { return radius; }
    bool isClickThrough() const { return clickThrough; }

    /// [any] Whether an off-screen image of width x height (editor units,
    /// truncated) may be made: both sides 1..8192 and finite. The sides are
    /// written to the out parameters when it may.
    static bool offscreenSizeFits(float width, float height, int32_t& widthOut, int32_t& heightOut);

    /// [any] The pixels per editor unit of an off-screen image (the scale
    /// the view manager gave it); 1 for none or an unusable scale.
    static float offscreenScale(const AM_Context* image);

private:
    /// [main] The page switch every path ends in: collapse, children's
    /// visibility, message 45, redraw. An index outside the layers is 0.
    void selectLayer(int32_t index);
    /// [main] Shrinks or grows the parent by the pane's height for a
    /// collapsible pane, by the name of layer index.
    void applyCollapse(int32_t index);
    /// [main] Reveals the layer of a child that asked (message 'd').
    void revealLayerOf(AM_ViewControl* child);
    /// [main] Message 'N'.
    void showNamedLayer(const char* layerName, int32_t on);
    /// [main] The layer's bit, 0 outside 0..31.
    static uint32_t layerBit(int32_t layer);
    /// [any] Whether the pane's name may become a file name beside the GUI
    /// script ("save to file"): no "/", no "\\", no leading "." and not empty.
    static bool isSafeFileName(const char* text);
    /// [main] The cached path of drawInRect: the image, the sections, the
    /// composite point and what is drawn on the screen after it.
    void drawThroughOffscreen(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays);
    /// One such draw's state and steps (AM_View_Pane_Draw.cpp).
    struct OffscreenPass;
    /// [main] Steps of handleMenuCommand: the context menu's view entries
    /// (size, skin, antialiasing, gamma), the editor menu's pane entries and
    /// a rack member taking its module's name.
    bool runViewMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry);
    void chooseUiSize(int32_t value);
    void chooseSkin(int32_t value);
    void runPaneEditCommand(int32_t value);
    void nameAfterModule(int32_t value);
    void enumerateChildren();
    void integerizeChildren();
    void logOversizeOnce(float width, float height);

    char layerNames[MAX_LAYERS][LAYER_NAME_BYTES] = {};
    AM_Graphic* layerGraphics[MAX_LAYERS] = {};
    int32_t highlightLayer = NO_HIGHLIGHT;
    AM_Context* offscreen = nullptr;
    float radius = 12.0f;
    float inset = 0.0f;
    int32_t blendMode = 1;
    bool movable = false;
    bool hideOnInit = false;
    bool isAboveOverlays = false;
    /// The last visibility change of this pane raised the modal depth.
    bool raisedModalDepth = false;
    bool rackMember = false;
    bool collapsible = false;
    bool collapsed = false;
    bool forwardingMouse = false;
    bool clickThrough = false;
    bool useOffscreen = false;
    bool cacheValid = false;
    float offscreenMadeAtScale = 1.0f; // the target's scale when the image was made
    bool keepOffscreenCached = true;
    bool filtersOnBackground = true;
    uint8_t registeredOverlayLevel = 0;
    bool drawingAsOverlay = false;
    bool disableStandardMenu = false;
    bool layerParamPolled = false;
    int32_t lastPolledLayer = 0;
    bool hasPolledLayer = false;
    /// An oversize off-screen request was logged (once per pane).
    bool oversizeLogged = false;
};
