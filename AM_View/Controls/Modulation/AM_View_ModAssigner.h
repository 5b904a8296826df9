#pragma once
// AM_View_ModAssigner ("ModAssigner", 64 x 12): the control that stands for
// one modulation source, named by its "ModSource" text (a source name,
// AM_View/AM_ModSources.h). Dragging from it draws a beam; dropped on a
// control whose parameter selects sources it sets that selector
// (applyModSource), dropped on a modulation destination it connects the
// destination through a matrix slot (connectAMatrix). A click makes it the
// shown source: it announces its assignments with message 29 so that the
// modulation clients (knobs, sliders) show their depth handles; its context
// menu lists them under "remove modulation".
//
// Design notes:
// - Only one assigner is shown at a time: publishing first broadcasts the
//   clear (29, -1) that every other assigner and client obeys.
// - Slots are the matrix slots of listModMatrixSlots ("MM" and digits with
//   "Source", "Via" and "Dest1"); values are the bridge's copies.
// - Undo: every parameter a drop writes gets one record in the view
//   manager's open step (the first "Change Modulation Dest"), so one undo
//   brings the slot back whole; the view manager closes the step after the
//   release. The context menu's removal closes its own step.
// - Clients and the drop target are not owned: the assigner watches the
//   view manager's control removals and forgets a control that goes.
// - Texts: ModSource and Display Text hold at most 31 characters; a text
//   with a quote, a tab or a line break is never written to a GUI script
//   (logged), and a typed Display Text with one is refused.
// - Threads: the editor (host main) thread only.

#include "AM_View/Controls/Modulation/AM_ModMatrix.h"
#include "AM_View/Controls/Knobs/AM_View_ModClient.h"
#include "AM_View/Controls/Text/AM_FontControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_View_ModAssigner : public AM_FontControl,
                            public AM_ModAssignerLink,
                            private AM_ViewManBase::ControlWatcher {
public:
    enum Colour : int32_t { BACKGROUND_COLOUR = 0, TEXT_COLOUR, TEXT_HILITE, MOD_COLOUR, BEAM_HIGHLIGHT, COLOUR_COUNT };
    enum Graphic : int32_t { BACKGROUND_GRAPHIC = 0, FOREGROUND_GRAPHIC, HIGHLIGHT_GRAPHIC, GRAPHIC_COUNT };
    /// Edit-menu entries (kind 5, id in the high 16 bits).
    static constexpr int32_t OWN_KIND = 5;
    static constexpr int32_t ID_SOURCE = 1;
    static constexpr int32_t ID_DISPLAY_TEXT = 2;
    /// Room of the two texts, terminator included.
    static constexpr int32_t TEXT_ROOM = 32;
    /// Clients the assigner keeps at most.
    static constexpr int32_t MAX_CLIENTS = 100;
    /// The hash step of the destinations (wrapping 32-bit arithmetic).
    static constexpr uint32_t HASH_FACTOR = 1012051u;
    /// The fill of a source that names nothing (RGBA).
    static constexpr uint32_t UNRESOLVED_FILL = 0xFF800080u;
    /// The text colour without a "Text" colour (RGBA grey).
    static constexpr uint32_t DEFAULT_TEXT = 0x808080FFu;

    /// [main] "ModAssigner <n>", five colours, three graphics, timer ticks;
    /// "Text" falls back to the skin's "black".
    AM_View_ModAssigner(AM_ViewManBase* viewMan, const float rect[4]);
    ~AM_View_ModAssigner() override;
    /// [main] The registry's creator.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "ModAssigner"; }
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] 77 clears the shown state, 67 redraws, 29 of another object
    /// (see the design notes), 38 forgets the sender; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    /// [main] A context click: the "remove modulation" menu (false); else
    /// the drag starts (true).
    bool mouseDown(const float point[2], int32_t modifiers) override;
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    bool mouseEntered(const float previous[2], const float point[2]) override;
    void mouseExited(const float previous[2], const float point[2]) override;
    /// [main] While shown: re-announces when the slots' destinations change
    /// and redraws the clients whose depth changed.
    void onTimer() override;
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    int32_t buildEditMenu(const float point[2], bool show) override;
    void draw(AM_Context& context) override;
    /// [main] The beam while dragging.
    void drawAsOverlay(AM_Context& context, const float dirty[4]) override;
    /// [main] The beam area while dragging, else the bounds.
    float* getDrawBounds() override;
    void writeLayoutControl(std::FILE* file) override;
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    // --- AM_ModAssignerLink ---------------------------------------------------
    /// [main] 0: "ModColour"; 1: "BeamHighlight".
    const AM_Colour* getBeamColour(int32_t which) const override;
    void addClient(AM_View_ModClient* client) override;
    bool showsMatrix() const override { return showMatrix; }

    // --- The assigner's own operations ----------------------------------------
    /// [main] The beam's rectangle (see the design notes of the drag): with
    /// store it replaces the beam area, else the area grows to hold it.
    virtual void beamBounds(bool store, float out[4]);
    virtual void drawBeam(AM_Context& context, Point from, Point to);
    virtual void drawBeamEnd(AM_Context& context, bool hover, Point centre);

    /// [main] Clears every shown assignment, then announces this source's.
    void publishAssignments();
    /// [main] Connects the destination through a slot of this source
    /// ("Via" 0, a free destination) or a spare slot; false when no slot
    /// qualifies (nothing written).
    bool connectAMatrix(const ParamDef* destination);
    /// [main] The source number, resolved from ModSource while below 1.
    int32_t resolveSourceNumber();
    /// [main] The 32-bit hash of the destinations of this source's slots.
    int32_t destinationHash();
    /// [main] ModSource := text (cut to 31 characters); the number is resolved anew.
    void setModSource(const char* text);
    const char* getModSource() const { return modSource; }
    const char* getDisplayText() const { return displayText; }
    /// [main] Whether its assignments are shown (from a press until a click elsewhere).
    bool isShowingAssignments() const { return shown; }
    bool isShownSource() const { return shown; }
    AM_ViewControl* getTarget() const { return target; }
    const std::vector<AM_View_ModClient*>& getClients() const { return clients; }
    int32_t getAssignmentHash() const { return assignmentHash; }
    const float* getBeamArea() const { return beamArea; }

private:
    void controlGoing(AM_ViewControl* control) override;
    /// [main] The "remove modulation" menu at point.
    void displayContextMenu(const float point[2]);
    const AM_Colour* slotColour(int32_t slot) const;
    const AM_Colour* beamColour() const;
    const AM_Colour* highlightColour() const;
    void clearShown();

    bool showMatrix = true;
    float pointerPoint[2] = {};
    float dragOrigin[2] = {};
    AM_ViewControl* target = nullptr;
    bool acceptsSelector = false;
    bool acceptsDestination = false;
    float beamArea[4] = {};
    char displayText[TEXT_ROOM] = {};
    char modSource[TEXT_ROOM] = {};
    int32_t mouseOverAlign = 1;
    uint8_t paneState[3] = {};
    int32_t assignmentHash = 0;
    int32_t sourceNumber = -1;
    bool shown = false;
    bool hover = false;
    bool dragging = false;
    /// Display Text before a text input, given back when the typed one is refused.
    char displayTextBefore[TEXT_ROOM] = {};
    std::vector<AM_View_ModClient*> clients;
};
