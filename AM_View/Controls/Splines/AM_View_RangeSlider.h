#pragma once
// AM_View_RangeSlider ("RangeSlider", 24 x 103): a two-handle slider that
// selects a sub-range [low, high] of 0 .. rangeMaximum. It draws a track
// with two triangular handles (or the "SliderMin"/"SliderMax" graphics) and
// a bar between them, vertical (value rising upward) or horizontal. A press
// grabs the nearer handle within the glue distance, the bar ("Drag Middle")
// or nothing; outside the handles a press can page the range ("Slidable",
// seven timer ticks a page); the wheel moves the range; a double-click on
// the bar switches between the whole range and the previous selection.
//
// Design notes:
// - Followers: up to eight iRangeSliderClient controls (a spline editor
//   uses the slider as its zoom and scroll bar). Every drag step tells all
//   of them (rangeChanged); setRange tells all but the one that asked.
//   Attaching takes the follower's limits and resets the range to
//   [0, maximum] without telling anyone.
// - Links never dangle: the slider's destructor clears the back link of its
//   followers, a follower's destructor detaches it, and a follower deleted
//   in the skin editor (message 38) is dropped from its slot.
// - Ports: "Min Value", "Max Value" (type 1) carry the ends; "Zoom" and
//   "Scroll" (type 1) get log2(span / width) and the position, only while
//   both are bound. Values the engine sends on the ends move the drawn
//   handles (geometry reads the bound parameters) but not the stored range.
// - Track length: the height (vertical) or width less two handle heights,
//   at least one pixel, so no division by zero whatever the skin. The
//   number rows are held to their ranges after a PROPERTY line.
// - "Glue Distance" starts at 12 while its row's default is 6, so a new
//   slider writes 'Glue Distance' '12.00' into the GUI script.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>

class AM_View_RangeSlider;

/// The side a control adds beside AM_ViewControl to follow a range slider.
class iRangeSliderClient {
public:
    iRangeSliderClient() = default;
    iRangeSliderClient(const iRangeSliderClient&) = delete;
    iRangeSliderClient& operator=(const iRangeSliderClient&) = delete;

    /// [main] Detaches the follower from its slider, if any.
    virtual ~iRangeSliderClient();

    /// [main] The lowest value of the follower's range (the slider's is always 0).
    virtual float getRangeMinimum() = 0;
    /// [main] The highest value; asked at attaching and at each setRange of
    /// this follower.
    virtual float getRangeMaximum() = 0;
    /// [main] The least width of the range; asked with getRangeMaximum.
    virtual float getMinimumRangeWidth() = 0;
    /// [main] The slider's range is now [low, high].
    virtual void rangeChanged(float low, float high) = 0;

    /// [main] The slider the follower is attached to, or null.
    AM_View_RangeSlider* getSlider() const { return slider; }

private:
    friend class AM_View_RangeSlider;
    /// Written only by the sliders.
    AM_View_RangeSlider* slider = nullptr;
};

class AM_View_RangeSlider : public AM_ViewControl {
public:
    static constexpr int32_t MAX_CLIENTS = 8;
    enum Port : int32_t { PORT_MIN = 0, PORT_MAX = 1, PORT_ZOOM = 2, PORT_SCROLL = 3, PORT_COUNT = 4 };
    enum ColourSlot : int32_t { COLOUR_BACKGROUND = 0, COLOUR_BORDER = 1, COLOUR_VALUE = 2, COLOUR_BAR = 3 };
    enum GraphicSlot : int32_t { GRAPHIC_BACKGROUND = 0, GRAPHIC_MIN = 1, GRAPHIC_MAX = 2 };
    /// What a press grabbed.
    enum HitPart : int32_t { HIT_BAR = 0, HIT_LOW = 1, HIT_HIGH = 2, HIT_NOTHING = 3 };
    /// Command of the "Range Slider Clients" entries (low 16 bits).
    static constexpr int32_t CLIENT_COMMAND = 16;
    /// The share of the page width one timer tick moves.
    static constexpr float SLIDE_STEP = 0.16f;

    /// [main] "RangeSlider <id>": vertical, handles 6 high, glue 12, range
    /// 0 .. 100 selected whole; four ports, four colours, three graphics,
    /// not in the timer chain.
    AM_View_RangeSlider(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Clears the back link of every follower that points here.
    ~AM_View_RangeSlider() override;
    /// [main] The registry entry "RangeSlider".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "RangeSlider"; }
    /// [main] "triangle Height", "Glue Distance", "Vertical", "Flip
    /// Triangles", "Drag Middle", "Slidable", then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 38 from a follower's control drops it; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] One step of a running page movement.
    void onTimer() override;
    void draw(AM_Context& context) override;

    /// [main] The base entries, then "Range Slider Clients": every follower
    /// control of the editor not being disposed, ticked when attached here.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] A "Range Slider Clients" entry toggles its follower.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The base lines, then one 'client' line per filled slot.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] 'client': the named follower is attached (a control that is no
    /// follower: the line is consumed); a name nobody bears goes to the
    /// base, as every other key. Number rows are held to their ranges.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- Values and geometry ---------------------------------------------------

    /// [main] The ends, from the bound parameters when ports 0 / 1 are bound.
    float getLowValue();
    float getHighValue();
    /// [main] The ends as 0..1 of their parameter's range (bound, clamped)
    /// or of rangeMaximum (unbound, not clamped).
    float getLowNormalized();
    float getHighNormalized();
    /// [main] The value under a point along the axis (not clamped).
    float valueAtPoint(const float point[2]);
    /// [main] The track length in pixels, at least 1.
    float getTrackLength() const;
    /// [main] The handle boxes and the bar box (window coordinates).
    Rect getLowHandleBox();
    Rect getHighHandleBox();
    Rect getBarBox();

    // --- Range and followers -----------------------------------------------------

    /// [main] Sets the range as asked by source (null: the slider itself);
    /// pinned into the limits with the stored width (an end unbound) or
    /// refused outside the parameters' range (both bound); the followers
    /// other than source are told.
    void setRange(float low, float high, iRangeSliderClient* source);
    /// [main] Attaches (first free slot, moving it from another slider) or
    /// detaches a follower.
    void setClient(iRangeSliderClient* client, bool attach);
    bool hasClient(const iRangeSliderClient* client) const;
    iRangeSliderClient* getClient(int32_t slot) const;
    /// [main] Zoom and scroll to ports 2 and 3 when both are bound.
    void sendZoomAndScroll();

    /// [main] Page movement: start with a signed page width, stop, one step.
    void startSliding(float speed);
    void stopSliding();
    void slideStep();

    int32_t getHitPart() const { return hitPart; }
    bool isDragging() const { return dragging; }
    bool isFullRangeShown() const { return fullRangeShown; }
    float getSlideSpeed() const { return slideSpeed; }
    float getSlideTarget() const { return slideTarget; }
    float getRangeMaximum() const { return rangeMaximum; }
    float getMinimumWidth() const { return minimumWidth; }
    float getLowMaximum() const { return lowMaximum; }
    float getHighMinimum() const { return highMinimum; }
    float getStoredLow() const { return lowValue; }
    float getStoredHigh() const { return highValue; }

    // Inspector rows.
    bool vertical = true;
    bool flipTriangles = false;
    bool dragMiddle = false;
    bool slidable = false;
    float triangleHeight = 6.0f;
    float glueDistance = 12.0f;

private:
    bool bound(int32_t port);
    void tellFollowers(float low, float high, const iRangeSliderClient* except);
    void takeLimitsFrom(iRangeSliderClient* client);
    void drawTriangle(AM_Context& context, const Rect& box, bool low);
    void addClientEntries(int32_t submenu, AM_ViewControl* node);

    bool fineDrag = false;
    float pressLow = 0.0f;
    float pressHigh = 0.0f;
    float rangeMinimum = 0.0f;
    float lowMaximum = 100.0f;
    float highMinimum = 0.0f;
    float rangeMaximum = 100.0f;
    float minimumWidth = 0.0f;
    int32_t hitPart = HIT_BAR;
    float pressAt[2] = {};
    bool dragging = false;
    float lowValue = 0.0f;
    float highValue = 100.0f;
    iRangeSliderClient* clients[MAX_CLIENTS] = {};
    /// The control of each follower (null for a follower that is no control).
    AM_ViewControl* clientControls[MAX_CLIENTS] = {};
    float slideSpeed = 0.0f;
    float slideTarget = 0.0f;
    float slideWidth = 0.0f;
    bool fullRangeShown = false;
    float savedLow = 0.0f;
    float savedHigh = 0.0f;
};
