#pragma once
// AM_View_Rack ("Rack", 200 x 400): a container that stacks the children of
// its units one below the other at its left edge and scrolls them with a
// bar along its right edge when they do not fit. Children travel to their
// places in eased steps on the timer.
//
// Design notes:
// - Units: at most 32, the container layers of the framework, named
//   "RackUnit 1" to "RackUnit 32" until a script or a rename names them. A
//   child belongs to the units whose bits its layer mask holds. Unit ids
//   from a script outside 0..31 are refused with a logged line; no 33rd
//   unit is made. Unit names hold at most 31 bytes, cut on a UTF-8
//   character boundary, and the focused name holds a whole unit name.
// - Shown units: a 32-bit mask; the editor bridge's module usage (35) and
//   the grid (AM_View_RackMembers) show and hide units by name.
// - Layout pass (every tick while visible): only children that move or
//   change visibility are touched, in whole-pixel vertical steps, with the
//   view manager's invalidation clip set to the rack, so an idle rack draws
//   and invalidates nothing. Without overflow the children stand 6 px in
//   from the left edge, with overflow at the edge.
// - Reordering goes through the tree's own operations (removeFromTree,
//   insertIntoTree), so drawing order and hit testing follow; the children
//   of one unit move together in their order.
// - Messages: 35 and 78 by name (78 from the rack itself is not answered:
//   its own focus already brought the unit into view), 59 adopts the
//   sender, 67 redraws, 74 hides a hideOnInit rack, 99 moves the sending
//   child into the named unit. Broadcasts 45 (current unit) and 78 (focus)
//   with the mask 0x800.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Patch/AM_View_Grid.h"

#include <cstdint>
#include <cstdio>

class AM_Context;

class AM_View_Rack : public AM_ViewControl, public AM_View_RackMembers {
public:
    static constexpr int32_t MAX_UNITS = 32;
    static constexpr int32_t UNIT_NAME_BYTES = 32;
    static constexpr float SCROLL_STRIP = 12.0f;
    static constexpr float INSET = 6.0f;
    static constexpr float WHEEL_STEP = 30.0f;
    /// Vertical moves up to this many px are done at once, longer ones eased.
    static constexpr float EASE_LIMIT = 10.0f;
    static constexpr float EASING_IDLE = 0.35f;
    static constexpr float EASING_FOCUS = 0.75f;
    static constexpr float EASING_DIRECT = 1.0f;


    /// Menu tags: group 5 in the low 16 bits, the command in the high 16.
    static constexpr int32_t MENU_GROUP = 5;

    enum ColourSlot : int32_t { BACKGROUND = 0, BORDER = 1, SCROLL_BORDER = 2, SCROLL_BAR = 3 };
    enum SelectMode : int32_t { SELECT_NONE = 0, SELECT_AUTO_SCROLL = 1, SELECT_ON_TOP = 2 };

    /// [main] "Rack <id>" with no unit, every unit shown, on the timer chain.
    AM_View_Rack(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    // --- The rack's own operations -------------------------------------------

    /// [main] One layout pass.
    virtual void layoutUnits();
    /// [main] State 0 hides the named unit, 1 shows it, 2 focuses it (broadcasts
    /// 78 for the old and the new focus when it changes, then brings it into
    /// view). A name of no unit changes nothing.
    virtual void setUnitState(const char* unitName, int32_t unitState);
    /// The grid's request: the same as setUnitState.
    void showMember(const char* memberName, int32_t mode) override { setUnitState(memberName, mode); }

    // --- Overrides ------------------------------------------------------------

    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    const char* getTypeName() const override { return "Rack"; }
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    void drawEditOverlay(AM_Context& context) override;
    /// [main] Pops the clip draw pushed; no lock markers.
    void drawOverlay(AM_Context& context) override;
    /// [main] The base pass; a clip that draw pushed and no overlay pass
    /// popped (a pass without overlays) is popped after the children.
    void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                    bool withSiblings) override;
    void setVisible(bool visibleNow, uint32_t layers, bool withSiblings) override;
    void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative) override;
    /// [main] Unit outside 0..31 refused (logged); broadcasts 45.
    void setCurrentLayer(int32_t layer) override;
    const char* getLayerName(int32_t layer) override;
    /// [main] One unit more (at most 32, logged beyond), which becomes current.
    void createLayer() override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- Access for tests and the editor -----------------------------------------

    uint32_t getShownUnits() const { return shownUnits; }
    float getContentHeight() const { return contentHeight; }
    float getScrollOffset() const { return scrollOffset; }
    float getEasing() const { return easing; }
    void setEasing(float value) { easing = value; }
    bool getUnitsFit() const { return unitsFit; }
    int32_t getSelectMode() const { return selectMode; }
    bool isMovable() const { return movable; }
    bool isHideOnInit() const { return hideOnInit; }
    bool isSwappingAllowed() const { return allowSwapping; }
    const char* getFocusName() const { return focusName; }
    /// The scroll bar's rectangle (x, y, w, h) while the content overflows.
    bool scrollBarRect(float out[4]) const;
    /// The first unit named so, -1 for none.
    int32_t findUnit(const char* unitName) const;

private:
    bool overflows() const { return contentHeight > bounds[3]; }
    void bringUnitIntoView(int32_t unit);
    void adopt(AM_ViewControl* control, uint32_t mask);
    /// setVisible / moveBy of a child with the invalidation clip set to the rack.
    void clippedSetVisible(AM_ViewControl* child, bool on);
    void clippedMoveBy(AM_ViewControl* child, float dx, float dy, bool withSiblings);
    float clampScroll(float offset) const;
    static uint32_t unitBit(int32_t unit) { return unit >= 0 && unit < MAX_UNITS ? 1u << unit : 0u; }

    char unitNames[MAX_UNITS][UNIT_NAME_BYTES] = {};
    uint32_t shownUnits = 0xFFFFFFFFu;
    bool movable = false;
    bool allowSwapping = true;
    bool hideOnInit = false;
    bool unitsFit = false;
    float contentHeight = 0.0f;
    float scrollOffset = 0.0f;
    float easing = EASING_FOCUS;
    float lastMouse[2] = {};
    int32_t selectMode = SELECT_AUTO_SCROLL;
    char focusName[UNIT_NAME_BYTES] = {};
    /// draw pushed a clip that is not popped yet.
    bool clipPushed = false;
};
