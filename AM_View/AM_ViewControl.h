#pragma once
// AM_ViewControl: the abstract base of every control of the editor. A control
// is a rectangle in the editor's tree of controls with named colour and
// graphic slots that the skin fills, and ports through which it is bound to
// engine parameters (reached only through the editor bridge,
// AM_View_Interface.h).
//
// Design notes:
// - Construction sequence of every control class (its factory, an
//   AM_ControlFactory, news the object): the AM_GuiObject part takes its id
//   from the view manager; this base sets bounds from the factory's
//   rectangle, all layers, state 0x10000 (edit mode), enabled, invisible,
//   flags bit 0x800, the name "Control <id>", and ends a typed value entry in
//   progress; the class's constructor then calls nameAfterType() ("Knob 17"),
//   setCreator(its factory) and registerColourGraphicSlots() with its static
//   tables.
// - Life: created detached and invisible -> addChildControl attaches it,
//   registers it with the view manager (addTopControl) and makes it as
//   visible as its parent -> the GUI-script reader applies its lines ->
//   destroyed with its parent, or, after a delete in the skin editor, marked
//   disposed (state 0x1000000) and destroyed with its undo record.
// - flags bits: 0x800 control, 0x4000 surface, 0x8000 image filter, 0x10000
//   light or shape, 0x80000 wants timer ticks, 0x800000 display chain; the
//   bits of AM_GuiObject besides.
// - state bits: 0x1..0x10 edit drag mode, 0x10000 edit mode, 0x20000 locked
//   in the editor, 0x40000 no "locked" entry, 0x80000 no resize handles,
//   0x100000 selected, 0x200000 inside a selected control, 0x400000 root
//   view, 0x800000 own press handler in edit mode, 0x1000000 disposed,
//   0x2000000 hidden from the editor's drawing and hit testing.
// - Ownership: the control owns its four slot arrays; colours and graphics
//   belong to the view manager, port and slot-name tables are the class's
//   static tables. As a tree node it owns its children and following siblings.
// - Values: a value pointer is a float for the number kinds and a
//   zero-terminated text for the text kinds (low type byte 4).
// - The typed value entry's buffer (10 characters) and flag are process-wide,
//   shared by every control of every editor, as is the module index of the
//   parameter menu.
// - The input dispatch, hit testing, drawing passes, chains, editor menus,
//   inspector, GUI-script lines and cloning of a control extend this class
//   in files of their own (AM_ViewControl_*.cpp).
// - Threads: the editor (host main) thread only; nothing here locks.

#include "AM_View/AM_OptionListRegistry.h"
#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/GuiObject/AM_PropertyLines.h"
#include "AudioModulesFrame/AM_Preferences.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class AM_Colour;
class AM_Context;
class AM_Graphic;
class AM_ValueToStringObject;
class AM_View_Interface;
class AM_ViewControl;
class View_AbstractButtonActionProvider;
struct ControlTypeRecord;
struct ParamDef;

/// A control class's factory, registered with the control-type registry.
using AM_ControlFactory = AM_ViewControl* (*)(AM_ViewManBase* viewMan, const float rect[4]);

/// A port or listener slot of a control class (its static table).
struct PortDefinition {
    /// The port's number within its class.
    int32_t index = 0;
    /// Written in PARAMETER and LISTENER lines ("port=").
    char name[32] = {};
    int32_t numTypes = 0;
    /// The parameter type codes the port accepts (whole codes, 1540 and 260 included).
    const int32_t* types = nullptr;

    /// [any] Whether the port accepts a parameter of that type code.
    bool accepts(int32_t type) const;
};

/// One bound port of a control.
struct PortRecord {
    const PortDefinition* definition = nullptr;
    AM_ViewControl* owner = nullptr;
    /// The bound parameter (the bridge's record); null: not connected.
    const ParamDef* parameter = nullptr;
    /// Added to the parameter index the GUI script names (layers, voices).
    int32_t indexOffset = 0;
    /// Listener slots of other controls that watch this port.
    int32_t listenerCount = 0;
    /// Value-to-text formatter of the information display ("valuestring").
    AM_ValueToStringObject* formatter = nullptr;
    /// The last value received, through the curve (types 0 to 2), or read on demand (type 3).
    float displayValue = 0.0f;
};

/// A preference a control class declares (getPreferenceKeys).
struct AM_ControlPreferenceKey {
    /// 0: per control name, 1: per control type, 4: global under `owner`.
    enum Scope : int32_t { PER_NAME = 0, PER_TYPE = 1, GLOBAL = 4 };

    /// The group of a global key ("All").
    char owner[32] = {};
    char name[32] = {};
    char defaultValue[32] = {};
    /// The preference's id.
    int32_t group = 0;
    int32_t scope = GLOBAL;
};

/// The bindings of one inspector row, the edit-menus control of
/// AM_View/Controls: fillInspector binds the skin's rows through this, as
/// the control framework does not see the control classes above it.
class iView_InspectorRow {
public:
    /// [main] A colour slot, graphic slot or port of target.
    virtual void bindColourSlot(AM_ViewControl* target, int32_t slot) = 0;
    virtual void bindGraphicSlot(AM_ViewControl* target, int32_t slot) = 0;
    virtual void bindPort(AM_ViewControl* target, int32_t port) = 0;
    /// [main] A text buffer of capacity bytes (the terminator included).
    virtual void bindText(AM_ViewControl* owner, char* text, int32_t capacity, const char* label) = 0;
    /// [main] A row of owner's property table (copied).
    virtual void bindProperty(AM_ViewControl* owner, const PropertyEntry* entry) = 0;
    /// [main] Bound to nothing (a row the inspected control does not use).
    virtual void unbind() = 0;

protected:
    ~iView_InspectorRow() = default;
};

class AM_ViewControl : public AM_GuiObject, public AM_View_IPreferenceListener {
public:
    // flags bits
    static constexpr uint32_t FLAG_WANTS_TIMER = 0x80000;
    static constexpr uint32_t FLAG_DISPLAY_CHAIN = 0x800000;
    // state bits
    static constexpr uint32_t STATE_DRAG_MASK = 0x1F;
    static constexpr uint32_t STATE_EDIT = 0x10000;
    static constexpr uint32_t STATE_LOCKED = 0x20000;
    static constexpr uint32_t STATE_NO_LOCK_ENTRY = 0x40000;
    static constexpr uint32_t STATE_NO_HANDLES = 0x80000;
    static constexpr uint32_t STATE_SELECTED = 0x100000;
    static constexpr uint32_t STATE_IN_SELECTED = 0x200000;
    static constexpr uint32_t STATE_ROOT_VIEW = 0x400000;
    static constexpr uint32_t STATE_PRESS_IN_EDIT = 0x800000;
    static constexpr uint32_t STATE_DISPOSED = 0x1000000;
    static constexpr uint32_t STATE_EDIT_HIDDEN = 0x2000000;
    static constexpr uint32_t ALL_LAYERS = 0xFFFFFFFF;
    /// Most slots, ports or listeners a class may declare of each kind.
    static constexpr int32_t MAX_SLOTS = 255;
    /// Characters the typed value entry keeps.
    static constexpr int32_t TYPED_ENTRY_CAPACITY = 10;

    /// The tree kind tag of every control (see AM_Tree::getTreeKind).
    static constexpr uint8_t kTreeKind = kControlTreeKind;

    /// [any] The node as a control, null for any other node: a tag test in
    /// place of a dynamic_cast, since the walks over a pane's children ask it
    /// for every child and a skin may give a pane a hundred thousand.
    static AM_ViewControl* fromTree(AM_Tree* node)
    {
        return node && node->getTreeKind() == kTreeKind ? static_cast<AM_ViewControl*>(node) : nullptr;
    }
    static const AM_ViewControl* fromTree(const AM_Tree* node)
    {
        return node && node->getTreeKind() == kTreeKind ? static_cast<const AM_ViewControl*>(node) : nullptr;
    }

    /// [main] Steps 1 to 3 of the construction sequence (see the header).
    /// rect may be null (an empty rectangle).
    AM_ViewControl(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] Disconnects every port; a disposed control also leaves the
    /// timer and display chains (logging which it rebuilds) and broadcasts
    /// 38 so that others drop their links; every control leaves the
    /// selection list. Then the tree part destroys the children.
    ~AM_ViewControl() override;

    /// [main] 38 (sender goes away: prototype and listener slots let go of
    /// it), 53 (a watched port changed), 74 (preferences changed); 0 and 33
    /// as every object.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] The type name of the GUI script and the control-type registry ("Knob").
    virtual const char* getTypeName() const = 0;

    // --- Ports and parameters (AM_ViewControl_Ports.cpp) -------------------

    /// [main] Binds port to p (null disconnects). A type the port does not
    /// accept is refused with "trying to connect wrong parameter type! %s %d
    /// %s" and leaves the binding. Otherwise the port leaves its old
    /// parameter, registers at the bridge (not for type 3; a parameter that
    /// already has 8 ports keeps the binding without updates), takes the
    /// "generic" formatter for types 1 and 2 when it has none that accepts p,
    /// receives the current value (not types 3 and 260) and, when no lower
    /// port is connected, sets the caption to p's long name.
    virtual void connectParameter(int32_t port, const ParamDef* p);

    /// [main] Rebinds every connected port to the parameter of the same short
    /// name in module `module`, then the children and (withSiblings) the
    /// following siblings.
    virtual void reassignPort(int32_t module, bool withSiblings);

    /// [main] A PARAMETER line: binds the port of that name to the
    /// parameter of that module and short name; a formatter named
    /// valueString that accepts the parameter becomes the port's. Nothing
    /// when the port or the parameter is not found.
    virtual void connectPortByName(const char* portName, const char* moduleName, const char* parameterName,
                                   const char* valueString);

    virtual int32_t getNumPorts() const;
    /// [main] Null for an index outside the ports.
    virtual const PortDefinition* getPortDefinition(int32_t port) const;
    /// [main] The port of that exact name, or null.
    virtual PortRecord* findPortByName(const char* portName);
    /// [main] Null for an index outside the ports.
    virtual PortRecord* getPort(int32_t port);

    /// [main] The parent's childChanged(this).
    virtual void notifyParent();

    /// [main] Listener count of a port up (add) or down.
    virtual void changeListenerCount(int32_t port, bool add);

    /// [main] The bridge's value pointer of the port's parameter; null for
    /// an unconnected port or an index outside the ports.
    virtual const void* getPortValuePointer(int32_t port);

    /// [main] The value names typed entry searches; none in the base.
    virtual std::span<const AM_OptionItem> getValueNames(int32_t port);

    /// [main] The bridge calls it for every change of the port's parameter:
    /// types 0 to 2 keep the value through the inverse curve, watched ports
    /// broadcast 53, the control is redrawn. Classes override it to show the
    /// value, and call the base.
    virtual void parameterValueChanged(int32_t port, const void* value);

    /// [main] The user changed the value: through the curve (whole numbers
    /// for types 0 and 5; type 4 as given) to the engine, then
    /// parameterValueChanged with the value as given, unless the bridge told
    /// the port already (one notice per value).
    virtual void setPortValue(int32_t port, const void* value);

    /// [main] updateParameter at the bridge (updateParameterFromPort), which
    /// shows the value once; postValueInfo here only where the bridge shows none.
    virtual void sendPortValue(int32_t port, const void* value);

    /// [main] Fills information record 0 with the parameter's module, long
    /// name and the formatter's text, and shows it; only for a connected port
    /// with a formatter, and not while a refresh is pending.
    virtual void postValueInfo(int32_t port, const void* value);

    /// [main] x mapped over the port parameter's range and curve (direction
    /// 0 control to engine side, 1 the inverse), whole numbers for types 0
    /// and 5, rounded to hundredths half away from zero; 0 for an
    /// unconnected port, the minimum when minimum equals maximum.
    virtual float applyCurve(int32_t port, float x, int32_t direction);

    /// [main] The providing side of a control with button actions; null.
    virtual View_AbstractButtonActionProvider* getButtonActionProvider();

    /// [main] displayValue (type 3 read from the engine first); 0 outside the ports.
    virtual float getPortDisplayValue(int32_t port);
    /// [main] The parameter's range; 0 and 1 without a parameter, 0 outside the ports.
    virtual float getPortMin(int32_t port);
    virtual float getPortMax(int32_t port);
    /// [main] The bound parameter; null without one or outside the ports.
    virtual const ParamDef* getPortParameter(int32_t port);

    virtual int32_t getNumListeners() const;
    /// [main] Null for an index outside the listener slots.
    virtual const PortDefinition* getListenerDefinition(int32_t slot) const;
    /// [main] Watches another control's port in slot (null: none); the old
    /// and the new port's listener counts follow. Ignored outside the slots.
    virtual void setListener(int32_t slot, PortRecord* other);
    /// [main] Empties every listener slot of this control and every slot of
    /// other controls that points into its ports (the destructor, and before
    /// the ports are made anew), so no control keeps a pointer into freed
    /// ports, whatever order a tree is torn down in.
    void forgetListenerLinks();
    /// [main] A watched port changed; nothing in the base.
    virtual void listenedValueChanged(int32_t slot, const void* value);
    /// [main] The listener slot of that name, or -1.
    virtual int32_t findListenerByName(const char* slotName) const;

    // --- Colour and graphic slots (AM_ViewControl_Slots.cpp) ---------------

    /// [main] Puts g into graphic slot i (indexes outside the slots are
    /// ignored): unselected, this control (and its clones, 43, while
    /// Construction History is on); selected, every selected control by slot
    /// name. The graphic is told of its new user.
    virtual void setGraphicSlot(AM_Graphic* g, int32_t i);
    /// [main] The same for colour slot i, with message 44 and no reference.
    virtual void setColourSlot(AM_Colour* c, int32_t i);
    /// [main] Every slot of that name on this control and the following selected ones.
    virtual void setGraphicSlotByName(AM_Graphic* g, const char* slotName);
    virtual void setColourSlotByName(AM_Colour* c, const char* slotName);
    /// [main] Null (or nothing) for an index outside the slots.
    virtual const char* getGraphicSlotName(int32_t i) const;
    virtual int32_t getNumGraphicSlots() const;
    virtual AM_Graphic* getGraphic(int32_t i) const;
    virtual const char* getColourSlotName(int32_t i) const;
    virtual AM_Colour* getColour(int32_t i) const;
    /// [main] The colour in slot i, else the skin's colour named fallback
    /// (null when neither is there).
    const AM_Colour* colourOr(int32_t i, const char* fallback) const;
    virtual int32_t getNumColourSlots() const;

    // --- Hooks with fixed base answers (AM_ViewControl.cpp) ----------------

    /// [main] Whether the run-mode control under the pointer takes it; true.
    virtual bool takesPointerAt(const float point[2], int32_t arg);
    /// [main] The pointer entered the control; true asks for the moves and
    /// the exit. False in the base.
    virtual bool mouseEntered(const float previous[2], const float point[2]);
    virtual void mouseMovedInside(const float previous[2], const float point[2]);
    virtual void mouseExited(const float previous[2], const float point[2]);

    /// [main] The rectangle the control draws in: bounds.
    virtual float* getDrawBounds();
    /// [main] Draws the control; nothing in the base.
    virtual void draw(AM_Context& context);
    /// [main] The view manager's overlay pass; nothing in the base.
    virtual void drawAsOverlay(AM_Context& context, const float dirty[4]);
    /// [main] Whether the control covers rect opaquely (panes); false.
    virtual bool coversRect(const float rect[4]);
    virtual bool isHoverFrameShown() const;
    /// [main] Round controls get round frames; false.
    virtual bool isRound() const;
    /// [main] A control that answers true when it is registered becomes the
    /// view manager's key-input control; false.
    virtual bool isKeyTarget() const;
    /// [main] The pane's or surface's off-screen context; null.
    virtual AM_Context* getOffscreenContext();
    /// [main] Passes the call to the parent's childChanged.
    virtual void childChanged(AM_ViewControl* child);
    /// [main] Called after message 74's preferences were applied; nothing.
    virtual void preferencesApplied();

    // --- Geometry, visibility and edit mode (AM_ViewControl_Geometry.cpp) --

    /// [main] Adds p to the origin; the first child (relative to this
    /// control) is offset by the new origin, the next sibling by p; then
    /// boundsChanged. Turns a subtree read relative to its parent absolute.
    virtual void offsetBy(const float p[2]);
    /// [main] Moves the control and its subtree (withSiblings: the following
    /// siblings too; alsoSelection: the following selected controls), then
    /// boundsChanged and, when visible, redraws old and new place.
    virtual void moveBy(float dx, float dy, bool withSiblings, bool alsoSelection);
    /// [main] Moves the control against rect: mode = 6 x (horizontal + 1) +
    /// vertical, horizontal 0 left of it, 1 left-aligned, 2 centred, 3
    /// right-aligned, 4 right of it; vertical 1 above, 2 top-aligned, 3
    /// centred, 4 bottom-aligned, 5 below, 0 leaves y (23: centred below).
    virtual void alignTo(const float rect[4], int32_t mode, bool alsoSelection);
    /// [main] Called after every change of position or size; nothing.
    virtual void boundsChanged();
    /// [main] Shows or hides the control on the layers it shares with
    /// `layers` (with its whole subtree; withSiblings: the following siblings
    /// too); always asks for a redraw.
    virtual void setVisible(bool visibleNow, uint32_t layers, bool withSiblings);
    /// [main] visible, and false with checkEditHidden while state 0x2000000 is set.
    virtual bool isShown(bool checkEditHidden) const;
    /// [main] Asks the view manager to redraw the visible bounds (in run
    /// mode not when empty or under an open overlay, unless the control or
    /// an ancestor has an overlay level).
    virtual void invalidate();
    virtual float* getBounds();
    virtual void copyBounds(float out[4]) const;
    /// [main] Edit mode: the union of the subtree; otherwise the draw bounds,
    /// clipped to a container parent ((x, y, 0, 0) when nothing is left).
    virtual void getVisibleBounds(float out[4]);
    virtual float getRelativeX() const;
    virtual float getRelativeY() const;
    /// [main] rect = bounds, or with accumulate the union with bounds and the
    /// next sibling's; in edit mode the children are added too.
    virtual void unionBounds(float rect[4], bool accumulate);
    /// [main] Sets or clears edit mode on the control, its subtree and its
    /// following siblings, then redraws.
    virtual void setEditMode(bool on);
    virtual void setState(uint32_t newState);
    virtual uint32_t getState() const;
    virtual bool isSelected() const;
    virtual AM_ViewControl* getNextSelected() const;

    // --- Children, captions and layers (AM_ViewControl.cpp) ----------------

    /// [main] Appends child (it becomes the first child when there is
    /// none), with placeRelative offsets it by this control's origin, gives
    /// it layerMask, registers it with the view manager and makes it as
    /// visible as this control.
    virtual void addChildControl(AM_ViewControl* child, uint32_t layerMask, bool placeRelative);
    /// [main] The automatic name label of a new control: typeFlags is its
    /// registry row's caption word, of which bits 8 to 13 are the placement
    /// (0: no label). Creates a "Label" (nothing when the view manager makes
    /// none) showing this control's name, marks it as its parent's label,
    /// appends it as the last child (placed relative, all layers), aligns it
    /// to this control's bounds with mode placement (code / 6 horizontal,
    /// code % 6 vertical), in edit mode and visible, and redraws it.
    virtual void addCaptionLabel(int32_t typeFlags);
    /// [main] The text goes to a first child of type "Label" (not for
    /// containers); nothing otherwise.
    virtual void setCaption(const char* text);
    /// [main] The first child Label's text (not for containers), else a
    /// Label's own text (the Label answers it), else null.
    virtual const char* getCaption();
    /// [main] Tells a Label that it is the name label of its parent; nothing
    /// for other controls.
    virtual void setParentLabel(bool on);
    /// [main] A Label shows text (its own setText): the name label's side of
    /// addCaptionLabel and setCaption. Nothing for other controls.
    virtual void takeCaptionText(const char* text);
    virtual void setLayerMask(uint32_t mask);
    virtual uint32_t getLayerMask() const;
    virtual bool isContainerControl() const;
    virtual int32_t getNumLayers() const;
    virtual int32_t getCurrentLayer() const;
    /// [main] Containers switch layers; nothing in the base.
    virtual void setCurrentLayer(int32_t layer);
    /// [main] Null in the base (panes name their layers).
    virtual const char* getLayerName(int32_t layer);
    /// [main] Nothing in the base.
    virtual void createLayer();
    virtual int32_t getOverlayLevel() const;
    virtual void setOverlayLevel(int32_t level);

    virtual void setPrototype(AM_ViewControl* control);
    virtual AM_ViewControl* getPrototype() const;
    /// [main] A PROPERTY key the class does not know; nothing in the base.
    virtual void unknownProperty(const char* propertyName);
    /// [main] A clone was made from this control; nothing in the base.
    virtual void cloned(AM_ViewControl* newControl);
    virtual int32_t getPressModifiers() const;
    /// [main] Whether the control edits parameter values (knobs, sliders,
    /// buttons, displays...); false.
    virtual bool editsParameters() const;

    // --- Module selection (AM_ViewControl_Ports.cpp) -----------------------
    // A module is named by its index in the bridge's module name table, or,
    // when index is null or negative, by its name there.

    /// [main] Kind 0: whether a port parameter with flag 0x10 accepts the module.
    virtual bool acceptsModuleSelection(int32_t kind, const char* moduleName, int32_t* index);
    /// [main] Kind 1: the same for flag 0x8.
    virtual bool acceptsModuleTarget(int32_t kind, const char* moduleName, int32_t* index);
    /// [main] Kind 0: the first flag-0x10 port parameter that accepts the
    /// module is set to its index; a flag-0x8 one that comes first ends the
    /// search unchanged.
    virtual void selectModule(int32_t kind, const char* moduleName, int32_t* index);
    /// [main] Kind 1: the first flag-0x8 port parameter that accepts the
    /// module, or without a known module the first flag-0x8 one.
    virtual const ParamDef* findModuleTargetParameter(int32_t kind, const char* moduleName, int32_t* index);
    /// [main] Appends the port parameters MIDI learn may take: not of types
    /// 3, 4 or 5, none of the flags 0x1000000, 0x400 and 0x100, a range.
    virtual void collectLearnableParameters(std::vector<const ParamDef*>& out);

    // --- Typed value entry (AM_ViewControl_Typing.cpp) ---------------------

    /// [main] Whether keys typed over the control edit port 0: key control
    /// on, not a container, port 0 of type 0 or 1 without flag 0x400.
    /// Empties the typing buffer unless a typing sequence is in progress.
    virtual bool acceptsTypedValue();
    /// [main] postValueInfo of port 0's current value, for the same ports.
    virtual void showTypedValue();
    /// [main] One typed key on port 0: digits and "." (or value-name
    /// letters) collect, Return (13) or Enter (3) sets the value, "+" and "-"
    /// step (0.01 with Shift on type 1, 10 with Mod4, else 1). Answers 1 when
    /// a typed value name matched nothing, else 0.
    virtual int32_t keyDown(int32_t key, int32_t modifiers);

    // --- Preferences (AM_ViewControl_Preferences.cpp) ----------------------

    /// [main] Appends the keys the class declares; none in the base.
    virtual void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys);
    /// [main] A key's value arrived (message 74 or as a listener); nothing here.
    void preferenceChanged(const char* name, const char* value) override;
    /// [main] Creates each declared key with its default when it has no
    /// value (per-name keys not saved), and listens to those wantsPreference accepts.
    virtual void initPreferences();
    /// [main] Whether the control listens to the key of that name; false.
    virtual bool wantsPreference(const char* name);
    /// [main] Stops listening to every declared key, on the subtree and
    /// (withSiblings) the following siblings too; before another GUI file loads.
    virtual void unregisterPreferenceListeners(bool withSiblings);

    virtual bool isEnabled() const;
    /// [main] Stores the switch and redraws.
    virtual void setEnabled(bool on);
    /// [main] A word of behaviour flags a control class keeps for itself
    /// (the preset selector starts with 0x10000); apart from the flags and
    /// state words, which the framework reads.
    virtual void setBehaviourFlags(int32_t word) { behaviourFlags = word; }
    virtual int32_t getBehaviourFlags() const { return behaviourFlags; }

    // --- Hit test and drawing pass (AM_ViewControl_Passes.cpp) -------------

    /// [main] The control under point in this control's subtree and its
    /// following siblings (later siblings lie on top and win; overlay
    /// levels decide between overlapping ones), null when none. The view
    /// manager asks the top control with best null.
    virtual AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best);

    /// [main] The drawing pass: a shown control whose bounds meet dirty
    /// draws itself and then its children (children of a control in edit
    /// mode or of a non-container are visited anyway); withSiblings: then
    /// the following siblings.
    virtual void drawInRect(AM_Context& context, const float dirty[4], bool drawMain, bool drawOverlays,
                            bool withSiblings);

    /// [main] Undo records of an edit (kind 0 resize, 1 move, 4 delete) for
    /// this control and, as asked, its children and siblings, then for the
    /// following selected controls, each handed to addUndoRecord.
    virtual void recordUndo(const char* text, int32_t kind, bool withChildren, bool withSiblings);

    // --- Input (AM_ViewControl_Input.cpp) -------------------------------------
    // The view manager calls the dispatch entries with positions in editor
    // units. A run-mode press opens one host gesture per connected parameter
    // with flag 0x4 (none for a disabled control) and its release, or a
    // refused press, ends exactly those; the press's undo records form one
    // step, closed at the release.

    /// [main] A press: run mode opens gestures, records undo and calls
    /// mouseDown (a disabled control takes the press without it); edit mode
    /// opens the editor menu (modifier 0x2) or starts a move or resize of
    /// the selection. True when the control takes the press.
    virtual bool handlePress(const float point[2], int32_t modifiers);
    /// [main] Run mode: mouseDrag when enabled; edit mode: the move or resize.
    virtual void handleDrag(const float point[2]);
    /// [main] Run mode: mouseUp when enabled, the gestures end, the step
    /// closes; edit mode: the drag mode ends.
    virtual void handleRelease(const float point[2]);
    /// [main] doubleClick when enabled.
    virtual void handleDoubleClick(const float point[2], int32_t modifiers);
    /// [main] keyDown when enabled, else 0.
    virtual int32_t handleKey(int32_t key, int32_t modifiers);
    /// [main] A wheel step; the base hands it to the parent.
    virtual void mouseWheel(float step, int32_t modifiers);
    /// [main] Opens a wheel gesture: without a press, host gestures and one
    /// "Wheel Parameter" record per connected parameter (unless
    /// addsWheelUndoRecords answers false).
    virtual void beginWheelGesture();
    /// [main] Whether beginWheelGesture adds the "Wheel Parameter" records;
    /// controls that record their own step per wheel run answer false.
    virtual bool addsWheelUndoRecords() const { return true; }
    /// [main] Whether the press and wheel records take the port's
    /// parameter: a port whose writes are no edits (a push button's pulse)
    /// answers false, so a click on it leaves no undo step.
    virtual bool recordsUndoOfPort(int32_t port) const
    {
        (void)port;
        return true;
    }
    /// [main] Ends the gestures the wheel opened and closes its undo step.
    virtual void endWheelGesture();
    virtual bool isWheelGesture() const;
    /// [main] Overridable handlers; the bases do nothing (mouseDown refuses).
    virtual bool mouseDown(const float point[2], int32_t modifiers);
    virtual void mouseDrag(const float point[2]);
    virtual void mouseUp(const float point[2]);
    virtual void doubleClick(const float point[2], int32_t modifiers);
    virtual void onTimer();
    /// [main] Flags bit 0x80000; a change asks for a timer-chain rebuild.
    virtual bool needsTimer() const;
    virtual void setNeedsTimer(bool on);
    /// [main] Appends node, its subtree and following siblings that want
    /// timer ticks (and are not in edit mode) at *tail, in tree order.
    static void collectTimerChain(AM_ViewControl* node, AM_ViewControl*** tail);
    /// [main] The same for the display chain (flags 0x800000, any mode).
    static void collectDisplayChain(AM_ViewControl* node, AM_ViewControl*** tail);
    /// [main] onTimer along the chain from c; a tick re-entered from an
    /// onTimer stops at the first control still busy.
    static void tickTimerChain(AM_ViewControl* c);
    AM_ViewControl* getNextInTimerChain() const { return nextInTimerChain; }
    AM_ViewControl* getNextInDisplayChain() const { return nextInDisplayChain; }
    /// [main] Parameter indexes of the host gestures the control holds open.
    const std::vector<int32_t>& getOpenGestures() const { return openGestures; }

    // --- Editing (AM_ViewControl_Edit.cpp) ----------------------------------

    /// [main] Grows the edges by the amounts (x -= left, width += left +
    /// right...), at least 6 x 6 remaining; alsoSelection: the following
    /// selected controls too. Construction History tells the clones (42).
    virtual void resizeEdges(float left, float top, float right, float bottom, bool alsoSelection);
    /// [main] The drag mode bits an edit-mode press at point chooses (0x1
    /// move, 0x2 left, 0x4 top, 0x8 right, 0x10 bottom, corners combined).
    virtual uint32_t chooseDragMode(const float point[2]);
    /// [main] Information record 1: this control's bounds, not shown.
    virtual void showBoundsInfo();
    /// [main] A delete in the skin editor: a "delete control" record for this
    /// control and the following selected ones; the deletion takes effect
    /// when the step closes.
    virtual void deleteControl();
    /// [main] Sets or clears the disposed state (0x1000000) on the control
    /// and its subtree (withSiblings: the following siblings too).
    virtual void setDisposed(bool on, bool withSiblings);
    /// [main] A control that is not shown asks its parent (message 100) to
    /// show it; a shown one does nothing.
    virtual void redisplay();
    /// [main] moveBy to put the origin at point.
    virtual void moveTo(const float point[2], bool alsoSelection);
    /// [main] Scales the size; the children scale and keep their relative
    /// places; withSiblings and alsoSelection as moveBy.
    virtual void scaleSize(float sx, float sy, bool withSiblings, bool alsoSelection);
    /// [main] The selection walk from the root: clear (with clear), select
    /// clicked, mark controls inside a selected one, and link every selected
    /// control not inside another at *tail.
    virtual void updateSelection(AM_ViewControl*** tail, AM_ViewControl* clicked, bool parentSelected, bool clear);
    /// [main] target->handleMessage from this control and every following selected one.
    virtual void sendToSelection(AM_Object* target, int32_t code, int32_t arg, void* data);
    /// [main] The nearest earlier sibling that is shown and contains point.
    virtual AM_ViewControl* findControlBelow(const float point[2]);
    /// [main] A control whose rectangle meets r (touching counts; in edit
    /// mode the rectangle holds the whole subtree): the first one that is
    /// shown (not hidden from the editor) among this control and its
    /// following siblings, or rather the same search's answer among its
    /// children when there is one. Null when none. flag is passed on.
    virtual AM_ViewControl* findControlInRect(const float r[4], bool flag);
    /// [main] Appends, in tree order, each visible control of this subtree
    /// with an overlay level up to level that the top control's hit test
    /// finds at its own centre (nothing lies over it); invisible controls
    /// are skipped with their subtrees.
    virtual void collectUncoveredControls(std::vector<AM_ViewControl*>& out, int32_t level);
    /// [main] Logs "selected: <name>" for this control and every following
    /// selected one (a debugging aid of the skin editor).
    virtual void printSelection();
    /// [main] Takes the control out of the tree (its links cleared).
    void removeFromTree();
    /// [main] Links the detached control in right after previous, or as
    /// first child of parent when previous is null.
    void insertIntoTree(AM_ViewControl* parent, AM_ViewControl* previous);

    // --- Drawing (AM_ViewControl_Overlays.cpp) --------------------------------

    /// [main] draw, then the children and (withSiblings) the following
    /// siblings; no visibility or area test.
    virtual void drawAll(AM_Context& context, bool withSiblings);
    /// [main] Run mode: the typing frame (0xFF800080) over the control under
    /// the pointer that takes typed values. Edit mode: the outline in the
    /// colour of the selection state and class, the eight 5 x 5 handles of
    /// a selected control (Live Scale on, not locked), the name of lights,
    /// surfaces and filters.
    virtual void drawEditOverlay(AM_Context& context);
    /// [main] The lock marker of a visible control.
    virtual void drawOverlay(AM_Context& context);
    /// [main] bounds inset by 1, filled with fillColour when fill and
    /// stroked (width 2) in outline; a circle for round controls.
    virtual void drawFrame(AM_Context& context, bool fill, const AM_Colour* outline, const AM_Colour* fillColour);
    /// [main] For a locked port parameter: the graphic "Lock" fitted to the
    /// bottom middle of rect, else the text "locked" (0xFF8800FF, size 10).
    virtual void drawLockMarker(AM_Context& context, const float rect[4]);
    /// [main] The MIDI frame: "CC select" while a learnable parameter waits
    /// for MIDI learn, else "CC unset"; filled "CC set" when one has a
    /// controller assignment (kinds 6 and 7 are none).
    virtual void drawMidiAssignFrame(AM_Context& context);

    // --- Messages (AM_ViewControl_Messages.cpp) -------------------------------

    /// [main] The codes of the control base besides 38, 53 and 74: 34, 37,
    /// 39, 40, 42 to 44, 47, 49 to 52, 54, 56, 67, 68, 75, 100 and 108. False for
    /// any other code (the object's base then answers it).
    virtual bool handleControlMessage(AM_Object* sender, int32_t type, int32_t value, void* data);
    /// [main] The rename command: keeps the old name, makes this control
    /// the process-wide pending rename target and asks the view manager for
    /// a text input that edits the name in place (32 bytes); its answer is
    /// message 67. A second rename replaces it.
    void beginRename();
    /// [main] The pending rename target (null when none).
    static AM_ViewControl* getPendingRename();
    /// [main] Whether a name may be a control's: 3 to 31 characters, no
    /// control character and no single quote (GUI-script lines quote names).
    static bool isValidControlName(const char* name);

    // --- GUI-script lines and cloning (AM_ViewControl_Script.cpp) ----------
    // Coordinates are written relative to the parent with two decimals,
    // names between single quotes: a name with a quote or a control
    // character is written with '_' in their place, so no line breaks.
    // Reading logs each line it refuses or corrects with the position the
    // reader set (setScriptPosition) and never throws.

    /// [main] writeLayoutControl of each writable control of this one and
    /// its following siblings, each followed by its children's tree; a
    /// control that is not writable is left out with its subtree.
    virtual void writeControlsTree(std::FILE* file);
    /// [main] The same with writeLayoutProperties.
    virtual void writePropertiesTree(std::FILE* file);
    /// [main] The CONTROL line (type, name, relative bounds, parent, layer
    /// mask), the "colours" and "graphics" PROPERTY lines of every slot
    /// ('none' when empty) and a PARAMETER line per connected port. Nothing
    /// without a type name (logged) or file.
    virtual void writeLayoutControl(std::FILE* file);
    /// [main] The prototype line, a LISTENER line per set listener slot and
    /// one PROPERTY line per row of the property table that differs from its
    /// default (AM_PropertyLines). Nothing for a null file.
    virtual void writeLayoutProperties(std::FILE* file);
    /// [main] One PROPERTY line: "colours" and "graphics" fill slot id (an id
    /// outside the slots is logged and ignored), the property rows of that
    /// name take the value, "prototype" names an existing other control (in
    /// edit mode only); whatever no integer, choice or boolean row ended
    /// goes on to unknownProperty.
    virtual void readLayoutProperty(const char* key, int32_t id, const char* value);
    /// [main] The GR_PROPERTY lines of any property table (stack layers):
    /// the rows that differ from their defaults, under graphic='graphicName'.
    static void writeSkinPropertyLine(std::FILE* file, iView_PropertyInterface* object, const char* graphicName,
                                      int32_t id);
    /// [main] The position the GUI-script reader is at; the readers' log
    /// lines name it. The reader sets it before each line it applies.
    static void setScriptPosition(const AM_ScriptPosition& where);
    static const AM_ScriptPosition& getScriptPosition();
    /// [main] The text a name is written as: quotes and control characters
    /// become '_'.
    static std::string scriptName(const char* text);

    /// [main] A copy made by this control's factory at the relative place
    /// moved by (dx, dy), attached to newParent (null: this control's
    /// parent): visibility, slots, editor state, property values and, by the
    /// view manager's clone mode, ports; this control becomes its prototype.
    /// The children are cloned below the copy; withSiblings clones the
    /// following siblings too, and the following selected controls are
    /// cloned alike. Null when the copy cannot be made (logged).
    virtual AM_ViewControl* clone(float dx, float dy, bool withSiblings, AM_ViewControl* newParent);

    // --- Editor menu and context menus (AM_ViewControl_EditorMenu.cpp) ------

    /// [main] The skin editor's menu of the control: with show, opens a
    /// table (tag EDITOR_MENU_TAG) with the control's name as first entry;
    /// then, while the skin editor is available, create control (containers),
    /// Parameters, Listeners, Graphics, Colours, LayerMask, Layers, size to
    /// fit, the stacking order, locked, Rename Control and Select Children.
    /// With show the table is shown (runMenu's answer); without show the
    /// entries are only added and the answer is 1.
    virtual int32_t buildEditMenu(const float point[2], bool show);
    /// [main] A chosen entry of a menu the control opened: the editor
    /// menu's codes (EDITOR_MENU_TAG) and the context menu's parameter codes
    /// (tag 0). True at once for entry 0.
    virtual bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry);
    /// [main] "assign to" submenus under menu for the meta-target ports
    /// (type 1, flag 0x8) when the engine has meta parameters.
    virtual void buildAssignMenu(int32_t menu);
    /// [main] The parameters of the first 20 ports into menuParameters, then
    /// their lock, MIDI-learn and wheel-raster entries (buildLockMenu).
    virtual void buildParameterMenu(int32_t menu);
    /// [main] MidiLearn and MidiUnLearn entries (or submenus) for the
    /// learnable port parameters (the first 20).
    virtual void buildMidiLearnMenu(int32_t menu);
    /// [main] Appends this control, its subtree and following siblings whose
    /// type name is typeName.
    virtual void collectControlsOfType(const char* typeName, std::vector<AM_ViewControl*>& out);
    /// [main] Fills the editor's inspector panes (the "*i*..." controls of
    /// the skin) for this control: colours, graphics, parameters, the name
    /// and the property table, each section sized by placeInspectorRider.
    virtual void fillInspector();
    /// [any] The lock entry (28), MIDI learn and unlearn entries and the
    /// "Mouse Wheel in Steps" entry for count parameters (null ones keep
    /// their index), under submenu parent.
    static void buildLockMenu(int32_t parent, AM_ViewManBase* viewMan, const ParamDef* const* params, int32_t count);
    /// [main] buildLockMenu under parent for the parameters bound to ports
    /// 0 .. portCount - 1, unbound ports left out.
    void buildPortLockMenu(int32_t parent, int32_t portCount);
    /// [main] The same for the listed ports, in their order.
    void buildPortLockMenu(int32_t parent, std::initializer_list<int32_t> ports);
    /// [main] Sizes a section of the inspector: content rows x 20 high, the
    /// rider 20 (collapsed: layer 1) or rows x 20 + 20 high, the content 20
    /// below the rider's top.
    static void placeInspectorRider(AM_ViewControl* rider, AM_ViewControl* content, int32_t rows);
    /// [main] The process-wide module of the parameter menus ("Select Module").
    static int32_t getSelectedModule();
    static void setSelectedModule(int32_t module);

    // --- Modulation sources (AM_ViewControl_Modulation.cpp) ----------------
    // What a modulation assigner asks of the control under its beam. A
    // source comes as its name and a number; a negative number is first
    // resolved from the name through the bridge's source names
    // (AM_View/AM_ModSources.h) and written back. "Takes the source" is the
    // parameter's per-source mask (AM_View_Interface::acceptsValue); a
    // selector of sub-list choices (flag 0x400000) holds no source numbers
    // and takes none.

    /// [main] Whether a port parameter selects sources (flag 0x10) and takes this one.
    virtual bool acceptsModSource(const char* sourceName, int32_t* sourceNumber);
    /// [main] Whether a port parameter is a modulation destination (flag 0x8) that takes it.
    virtual bool acceptsModDestination(const char* sourceName, int32_t* sourceNumber);
    /// [main] Sets the first port selector that takes the source (ports
    /// before the first destination that takes it) to the source number,
    /// with a "Change Parameter" record in the view manager's open step;
    /// true when one was set.
    virtual bool applyModSource(const char* sourceName, int32_t* sourceNumber);
    /// [main] The first port destination that takes the source (any
    /// destination while the number cannot be resolved), or null.
    virtual const ParamDef* getModDestination(const char* sourceName, int32_t* sourceNumber);
    /// [main] A frame just inside the bounds in the context's current colour.
    virtual void drawHighlightFrame(AM_Context& context);

    // --- Non-virtual ---------------------------------------------------------

    /// [main] Steps 4 to 6 of the construction sequence: given to the class's
    /// factory. Sizes the four arrays from the class tables (counts above
    /// 255 are cut), fills colour slots from the "default<slot>" colours and,
    /// only when the skin editor is available and the control is not a
    /// container, graphic slots from the "default<slot>" graphics. Adds
    /// addFlags to flags, and 0x80000 with wantsTimer.
    void registerColourGraphicSlots(uint32_t addFlags, int32_t portCount, const PortDefinition* portDefs,
                                    int32_t listenerCount, const PortDefinition* listenerDefinitions,
                                    int32_t colourCount, const char (*colourNames)[32], int32_t graphicCount,
                                    const char (*graphicNames)[32], bool wantsTimer);

    AM_ControlFactory getCreator() const { return creator; }
    void setCreator(AM_ControlFactory factory) { creator = factory; }

    /// [main] The editor bridge of this control's view manager, or null.
    AM_View_Interface* getBridge() const;

    /// [main] The position of a record among this control's ports, or -1.
    int32_t portNumberOf(const PortRecord* record) const;

    /// [main] Ends the process-wide typed value entry (a press, a new control).
    static void endTypedEntry();
    /// [main] The typed value entry's buffer (tests and the information display).
    static const char* getTypedEntry();

protected:
    /// [main] Step 4: the name becomes "<type name> <id>".
    void nameAfterType();

    /// [main] The "generic" or named formatter of the view manager, or null.
    AM_ValueToStringObject* findFormatter(const char* formatterName) const;

    /// [main] The group text a key is stored under for this control.
    const char* preferenceGroupOf(const AM_ControlPreferenceKey& key) const;

    // --- What the value controls share (AM_ViewControl_Drag.cpp) ------------
    // The knob, the rotary switch and the slider read their names, hold
    // their inspector rows and record their parameter steps through these;
    // each keeps its own drag rules.

    /// One 32-byte text per value of a list parameter.
    using ValueNames = std::vector<std::array<char, 32>>;
    /// [main] The texts of count values of p (first, first + 1, ...) as the
    /// bridge formats them; empty texts without a bridge.
    ValueNames formatValueNames(const ParamDef* p, float first, size_t count) const;
    /// [any] Text i of names, or the number i outside them.
    static std::string nameOrNumber(const ValueNames& names, int32_t i);
    /// [main] Message 190 of a control link: while a menu is open and the
    /// control is not disposed, its entry in the link's submenu (checked when
    /// data is this control).
    void addLinkedControlEntry(int32_t submenu, const void* data);
    /// [main] After a PROPERTY line: the inspector row named key held to its
    /// range (a FLOAT that is no finite number takes the row's default), the
    /// change logged as "<kindName> '<name>': ...".
    void holdPropertyRow(const char* key, const char* kindName);
    /// [any] The number a PROPERTY value starts with, 0 when it has none.
    static float propertyNumber(const char* text);
    /// [any] The whole number a PROPERTY value starts with, 0 when it has none.
    static int32_t propertyWholeNumber(const char* text);
    /// [main] Opens a step with a title record for p when p is bound and
    /// there is a view manager; true when it did.
    bool openParameterStep(const char* title, const ParamDef* p);
    /// [main] change() as one undo step (see openParameterStep).
    template <typename Change>
    void inParameterStep(const char* title, const ParamDef* p, Change&& change)
    {
        const bool opened = openParameterStep(title, p);
        change();
        if (opened) {
            closeParameterStep();
        }
    }
    /// [main] Closes the step openParameterStep opened.
    void closeParameterStep();

    int32_t redrawRequests = 0;
    float bounds[4] = {};
    uint32_t layerMask = ALL_LAYERS;
    uint8_t numLayers = 0;
    uint8_t currentLayer = 0;
    bool hoverFrameShown = false;
    bool pressActive = false;
    bool wheelActive = false;
    bool wheelGesture = false;
    uint8_t classOptions = 0;
    bool visible = false;
    bool timerBusy = false;
    bool isContainer = false;
    bool paneOption = false;
    AM_ViewControl* nextInTimerChain = nullptr;
    AM_ViewControl* nextInDisplayChain = nullptr;
    float pressPoint[2] = {};
    int32_t pressModifiers = 0;
    int32_t overlayLevel = 0;
    const char (*graphicSlotNames)[32] = nullptr;
    std::vector<AM_Graphic*> graphics;
    const char (*colourSlotNames)[32] = nullptr;
    std::vector<AM_Colour*> colours;
    std::vector<PortRecord> ports;
    std::vector<PortRecord*> listeners;
    const PortDefinition* listenerDefs = nullptr;
    /// The controls whose listener slots point into this control's ports,
    /// once per slot: they forget them when this control (or its ports) go.
    std::vector<AM_ViewControl*> watchers;
    /// [main] setListener without the bounds check (slot < listeners.size()).
    void linkListener(size_t slot, PortRecord* other);
    AM_ViewControl* nextSelected = nullptr;
    uint32_t state = STATE_EDIT;
    float dragStartBounds[4] = {};
    AM_ControlFactory creator = nullptr;
    AM_ViewControl* prototype = nullptr;
    const ParamDef* menuParameters[20] = {};
    uint64_t classWord = 0;
    bool enabled = true;
    int32_t behaviourFlags = 0;
    /// Host gestures opened by the current press or wheel gesture.
    std::vector<int32_t> openGestures;

    /// [main] Host gestures of a press or wheel run (controls that open
    /// their own wheel runs use them).
    void beginGesture(const ParamDef* parameter);
    void endGestures();

private:
    // [main] Set by sendPortValue when the bridge told every port of the parameter.
    bool portToldByBridge = false;
    static void clearPendingRename();
    void rename(char* edited);
    void editDrag(const float point[2]);
    void applyPreferenceValues();
    int32_t moduleTableIndex(const char* moduleName, const int32_t* index) const;
    bool portAcceptsModule(const ParamDef* parameter, int32_t module) const;
    int32_t typedKey(int32_t key, int32_t modifiers, bool continuing);
    void showTypedInfo(const char* infoName, const char* text);

    // Steps of buildEditMenu: one per submenu, in the menu's order.
    void addCreateControlMenu(AM_View_Interface* bridge, int32_t modules);
    void addParametersMenu(AM_View_Interface* bridge, int32_t modules);
    void addAllModulesParameterMenus(AM_View_Interface* bridge, int32_t modules, int32_t parameters);
    void addSelectedModuleParameterMenus(AM_View_Interface* bridge, int32_t modules, int32_t parameters);
    bool offersParameter(int32_t port, const ParamDef* p) const;
    void addParameterEntry(int32_t menu, int32_t port, const ParamDef* p);
    void addListenersMenu();
    void addGraphicSlotsMenu();
    void addColourSlotsMenu();
    void addLayerMaskMenu();
    void addLayersMenu();
    void addSizeToFitMenu();
    void addArrangeEntries();

    // Steps of handleMenuCommand: the editor menu's and the context menu's commands.
    bool runEditorCommand(const float point[2], const AM_MenuEntry& entry);
    bool runContextCommand(const AM_MenuEntry& entry);
    void createChildAt(const ControlTypeRecord* record, const float point[2]);
    void moveInStackingOrder(bool toBack);
    void toggleLayerMaskEntry(int32_t arg);
    void sizeToFit(AM_Graphic* graphic);
    void lockPortParameters(AM_View_Interface* bridge, bool locked);
    void toggleWheelRaster();

    // Steps of handleControlMessage.
    void followPrototype(int32_t type, int32_t value, void* data);
    void offerMenuEntries(AM_Object* sender, int32_t type, int32_t value, void* data);
    void offerSelectionOfType(int32_t value, const void* data);
    void offerColourEntry(AM_Colour* colour, const int32_t* words);
    void offerListenerPorts(AM_ViewControl* from, int32_t value, int32_t parentMenu);
    void moveParameterPorts(int32_t value, int32_t offset);
    bool showsGraphic(const void* graphic);
    bool showsColour(const void* colour);

    // Steps of fillInspector: its three sections, top to bottom.
    void fillInspectorColourRows();
    void fillInspectorSlotRows();
    void fillInspectorPropertyRows();
    void hideInspectorPropertyRows(int32_t from);

    // Steps of clone.
    void copyPropertyValuesTo(AM_ViewControl* copy);
    void connectClonePorts(AM_ViewControl* copy);
};

/// [any] The node as a control, null for any other node (AM_ViewControl::fromTree).
inline AM_ViewControl* asControl(AM_Tree* node)
{
    return AM_ViewControl::fromTree(node);
}
inline const AM_ViewControl* asControl(const AM_Tree* node)
{
    return AM_ViewControl::fromTree(node);
}
