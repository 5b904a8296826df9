#pragma once
// The patch cables of the editor: an output plug (AM_View_WireOut) from
// which the user drags a cable onto an input plug (AM_View_WireIn), whose
// source parameter then names the output. What both share lives in
// AM_Wires: the sagging curve of a cable, the test that finds the part of a
// cable inside a dirty rectangle, the painter with its four weights and four
// transparencies, the process-wide line style and the six cable colours.
//
// Design notes:
// - A cable is nothing but the input plug's source value: value N hangs a
//   cable from the control named "Wire@<name of value N>" to the input plug.
//   A cable may instead hang from another input plug (a chain); chains and
//   colours live in the editor and are kept in two text parameters
//   ("WireSequence", "WireColorMap") by one input plug, the keeper, which
//   gives every plug a three-character id and holds the table of them.
// - Plugged input plugs and a dragging output plug sit in the view
//   manager's overlay list, so their cables are drawn above every control;
//   getDrawBounds answers the cable's box so that the overlay pass redraws
//   a cable wherever it meets the dirty rectangle. When a plug joins the
//   list, the cables that pass over its cable's ends are raised above it
//   (AM_OverlayOrderListener), each once per restacking.
// - Lifetimes: a destroyed plug leaves the overlay list, the keeper's table,
//   every other plug's output, link and keeper field and the editor's
//   last-source-menu plug at once (all plugs of one view manager are found
//   through a per-view-manager list).
// - Undo: the base records the pressed plug's ports at a run-mode press
//   and closes the step at its release; chained plugs pulled by that gesture
//   add their records into the same step. Menu commands, a double click and
//   the orphan check make and close their own steps.
// - Threads: the editor (host main) thread only; the process-wide line
//   style, colour counter, creation seed and drag flags are asserted to be
//   touched from one thread in debug builds and take no lock.

#include "AM_View/AM_OverlayOrderListener.h"
#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StringMap;
struct AM_OptionList;
class AM_View_WireIn;
class AM_View_WireOut;

namespace AM_Wires {

/// Most points of a computed cable.
inline constexpr int32_t MAX_CABLE_POINTS = 64;
/// Margin of a cable's redraw request around its box.
inline constexpr float REDRAW_MARGIN = 8.0f;

enum Weight : int32_t { THICK = 0, SLIM = 1, LINE = 2, HAIR = 3 };
enum Transparency : int32_t { SOLID = 0, SEE_THRU = 1, X_RAY = 2, GHOSTED = 3 };

/// [any] The names, ended by an empty entry.
const std::array<FixedString32, 5>& weightNames();
const std::array<FixedString32, 5>& transparencyNames();
/// [main] The two preference records ("Wire In" / "WireWeight" and
/// "WireTransparency"), in that order.
const PreferenceDefinition* preferenceDefinitions();
/// [main] The same as the control's preference keys.
const AM_ControlPreferenceKey* preferenceKeys();

/// [any] Points of a cable of that length before thinning: a tenth of it, 16 to 64.
int32_t cablePointCount(float length);
/// [any] Fills points (room for MAX_CABLE_POINTS) with the cable from start
/// to end, thinned; answers the number of points.
int32_t computeCablePoints(Point start, Point end, Point* points);
/// [any] Whether a segment of the cable lies within 20 of rect; first and
/// last the range of points to draw (one more segment at each side).
bool findVisibleCableRange(const float rect[4], const Point* points, int32_t count, int32_t& first, int32_t& last);
/// [any] x, y, width, height of the points (floor of the minimum, ceiling
/// of the extent); all zero for no points.
void cableBox(const Point* points, int32_t count, float out[4]);
/// [main] The box widened by REDRAW_MARGIN to the view manager.
void invalidateCableBox(AM_ViewManBase* viewMan, const Point* points, int32_t count);
/// [main] Paints the cable with the current line style; a null colour keeps
/// the body colour of the call before.
void drawCable(const float dirty[4], AM_Context& context, const Point* points, int32_t count, const AM_Colour* colour);

/// [main] The next colour index of an editor (its counter plus 1, mod 6
/// normalised to 0..5); each editor counts from 0.
int32_t takeNextCableColour(const AM_ViewManBase* editor = nullptr);
/// [any] "WireC1" to "WireC6" for 0..5 (any index is normalised first).
std::string cableColourName(int32_t index);
/// [any] An index normalised to 0..5.
int32_t normaliseColourIndex(int64_t index);
/// [main] The skin colour of the index, or null.
AM_Colour* findCableColour(AM_ViewManBase* viewMan, int32_t index);

/// [main] The current line style.
int32_t getWeight();
int32_t getTransparency();
void setWeight(int32_t index);
void setTransparency(int32_t index);
/// [main] Reads both preferences through the view manager; a value that
/// names nothing leaves its index.
void readLineStylePreferences(AM_ViewManBase* viewMan);
/// [any] The index of value in a name list (at most 10 entries, up to the
/// first empty one), or -1.
int32_t findName(const FixedString32* names, const char* value);

/// [main] Tests: the colour counter, the creation seed, the line style,
/// the painter's body colour and the drag flags back to their start values.
void resetForTests(uint32_t seed = 0x7A3F19C5u);
/// [main] Tests: a fixed wall clock in milliseconds (negative: the real one).
void setTestClock(int64_t milliseconds);
/// [main] The clock of the click timing, in milliseconds.
int64_t clockMilliseconds();
/// [main] The next creation seed index of a new input plug (may be negative).
int32_t takeCreationColour();

} // namespace AM_Wires

/// The output socket of a modulation source, found by its name "Wire@<source>".
class AM_View_WireOut : public AM_ViewControl {
public:
    static constexpr int32_t SLOT_RING = 0;
    static constexpr int32_t SLOT_INNER = 1;
    static constexpr int32_t SLOT_WIRE = 2;
    static constexpr int32_t MENU_CREATE_PLUG = 0x10005;

    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    AM_View_WireOut(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_WireOut() override;

    /// [main] Only the object's own messages (0, 33) and 38 of the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    const char* getTypeName() const override { return "Wire Out"; }
    /// [main] The base, then a clone renames itself after its prototype's
    /// first five characters and the module's display name.
    void reassignPort(int32_t module, bool withSiblings) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void onTimer() override {}
    float* getDrawBounds() override;
    void draw(AM_Context& context) override;
    void drawAsOverlay(AM_Context& context, const float dirty[4]) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    virtual void setWireColour(AM_Colour* colour);
    virtual AM_Colour* getWireColour() const;
    /// [main] With recompute the cable from dragStart to dragEnd; then its
    /// box is invalidated.
    virtual void updateCable(bool recompute);

    int32_t getColourIndex() const { return colourIndex; }
    int32_t getCablePointCount() const { return pointCount; }
    const Point* getCablePoints() const { return points.data(); }
    bool isReplugging() const { return replugMode; }

private:
    void invalidateStraightLine();

    Point dragStart;
    Point dragEnd;
    bool replugMode = false;
    int32_t pointCount = 0;
    std::array<Point, 128> points{};
    int32_t colourIndex = 0;
    float drawBounds[4] = {};
};

/// The input socket of a modulation destination; port 0 its source parameter.
class AM_View_WireIn : public AM_ViewControl, public AM_OverlayOrderListener {
public:
    static constexpr int32_t SLOT_RING = 0;
    static constexpr int32_t SLOT_INNER = 1;
    static constexpr int32_t SLOT_OUTER = 2;
    static constexpr int32_t SLOT_WIRE = 3;
    static constexpr int32_t PORT_SOURCE = 0;
    static constexpr int32_t PORT_SEQUENCE = 1;
    static constexpr int32_t PORT_COLOURS = 2;
    // Menu commands: the kind in the low 16 bits.
    static constexpr int32_t COMMAND_SOURCE = 23;
    static constexpr int32_t COMMAND_STYLE = 5;
    static constexpr int32_t MENU_CREATE_CLONES = 0x10005;
    /// Most entries of the colour map.
    static constexpr int32_t COLOUR_MAP_BOUND = 128;
    /// Most entries of the orphan check's link map.
    static constexpr int32_t ORPHAN_MAP_BOUND = 500;

    struct RegistryEntry {
        char id[8] = {};
        AM_View_WireIn* plug = nullptr;
    };

    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    AM_View_WireIn(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_WireIn() override;

    /// [main] The base, then 74 (view initialised).
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    /// [main] 92 to 96 and 101, then the base's codes.
    bool handleControlMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    const char* getTypeName() const override { return "Wire In"; }
    void connectParameter(int32_t port, const ParamDef* p) override;
    void parameterValueChanged(int32_t port, const void* value) override;
    /// [main] The base, then the plug-to-plug commands "WireUp!" and "WireColor".
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;
    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;
    void boundsChanged() override;
    float* getDrawBounds() override;
    void onTimer() override;
    void draw(AM_Context& context) override;
    void drawAsOverlay(AM_Context& context, const float dirty[4]) override;
    /// [main] Having joined the overlay list, raises the cables that pass
    /// over this cable's ends above it (and, in turn, those over theirs).
    void overlayOrderChanged(AM_ViewControl** list, AM_ViewControl** second, int32_t capacity, bool joined,
                             int32_t reAdd) override;
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;

    virtual void addSourceMenuItems();
    // The keeper's operations.
    virtual void storeCableLinks(AM_View_WireIn* p);
    virtual void storeCableColours(AM_View_WireIn* p);
    virtual void forgetCableColour(AM_View_WireIn* p);
    virtual AM_View_WireIn* findWireInById(const char* id);
    virtual void restoreCables();
    virtual void setWireColour(AM_Colour* colour);
    virtual void takeNextColour();
    virtual void updateCable(bool recompute);
    virtual void invalidateCable();
    virtual void getCablePoints(const Point** out, int32_t* count) const;

    bool isPlugged() const { return output != nullptr; }
    AM_View_WireOut* getOutput() const { return output; }
    AM_View_WireIn* getLink() const { return link; }
    AM_View_WireIn* getKeeper() const { return keeper; }
    const char* getId() const { return id; }
    int32_t getColourIndex() const { return colourIndex; }
    int32_t getSourceValue() const { return sourceValue; }
    int32_t getCablePointCount() const { return pointCount; }
    bool isSourcePending() const { return sourcePending; }
    const std::vector<RegistryEntry>& getRegistry() const { return registryTable; }
    const char* getSequenceText() const { return sequenceText.empty() ? nullptr : sequenceText.data(); }
    const StringMap* getColourMap() const { return colourMap.get(); }
    /// [main] The plug that most recently built its source menu in the
    /// editor of viewMan (null when none or gone).
    static AM_View_WireIn* lastSourceMenuPlug(AM_ViewManBase* viewMan);
    /// [any] The id the hash gives (three characters of the 62-letter alphabet).
    static void idOfHash(uint32_t h, char out[4]);
    /// [main] The hash of a source parameter's long name and its module's display name.
    uint32_t sourceHash() const;

private:
    friend class AM_View_WireOut;
    bool releasePluggedCable(const float point[2]);
    void releaseUnpluggedCable(const float point[2]);
    void applyWireUp(const char* value);
    void applyWireColour(const char* value);
    void pullOut(bool recordUndo);
    void selectSource(int32_t value);
    void registerIn(std::vector<RegistryEntry>& table);
    void becomeOrFindKeeper();
    /// The editor's keeper into keeper; without one this plug becomes it when
    /// the instrument has the chain and colour texts. True when it just did.
    bool findOrBecomeKeeper();
    void viewInitialised();
    void writeColourText();
    void orphanCheck();
    void forgetPlug(AM_View_WireIn* gone);
    void openContextMenu(const float point[2]);
    void setSourceToZero();
    bool inside(const float point[2]) const;
    const std::string& valueName(int32_t k) const;
    /// Whether a segment of this cable, other than its first and last, passes within 20 of p.
    bool passesOver(Point p) const;
    /// Whether other is this plug or one it hangs from through links.
    bool hangsFrom(const AM_View_WireIn* other) const;

    int64_t pressTime = -1; // milliseconds of the steady clock, -1: none
    std::vector<std::string> valueNames;
    const AM_OptionList* sourceMenuList = nullptr;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    int32_t sourceValue = 0;
    bool hasValueNames = false;
    AM_View_WireOut* output = nullptr;
    AM_View_WireIn* link = nullptr;
    AM_View_WireIn* keeper = nullptr;
    Point cableStart;
    Point cableEnd;
    int32_t pointCount = 0;
    std::array<Point, 256> points{};
    char id[4] = {};
    bool sourcePending = false;
    bool draggingPlugEnd = false;
    bool pressed = false;
    std::vector<RegistryEntry> registryTable;
    std::vector<char> sequenceText;
    std::vector<char> colourText;
    std::unique_ptr<StringMap> colourMap;
    bool restorePending = false;
    int32_t colourIndex = 0;
    bool restored = false;
    bool loggedOutOfRange = false;
    bool loggedSequenceFull = false;
    int32_t ownWrite = 0; // nesting depth of the keeper's own text writes
    float drawBounds[4] = {};
};
