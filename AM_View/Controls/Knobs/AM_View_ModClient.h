#pragma once
// AM_View_ModClient: the modulation-aware base of the knob (and later the
// slider). A modulation assigner (AM_View_ModAssigner) announces with
// message 29 which modulation slot reaches which parameter; a client whose
// port 0 is bound to that parameter keeps the slot's record, draws the
// depth through drawModDepth and lets the user drag, wheel or reset the
// depth through its matrix spot (a small circle inside the control).
//
// Design notes:
// - Minimal on purpose: the matrix access and the assigner's own work come
//   with the modulation views; here only the record, the spot, the depth
//   edit and the drawing hooks.
// - The assigner (AM_View/Controls/AM_View_ModAssigner.h) is known only
//   through the small interface below, so a test attaches a fake one by
//   sending message 29. An assigner that goes away broadcasts 38 and the
//   client forgets it.
// - Every depth written is finite: a NaN or infinite depth is dropped.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <memory>

class AM_View_ModClient;
namespace AM_Menu {
class Menu;
}

/// What a client asks of the assigner that attached it.
class AM_ModAssignerLink {
public:
    /// [main] The beam colours (0 first, 1 second); null when it has none.
    virtual const AM_Colour* getBeamColour(int32_t which) const = 0;
    /// [main] Takes the client into its list (it keeps at most 100).
    virtual void addClient(AM_View_ModClient* client) = 0;
    /// [main] Whether a change of a slot reveals the slot's controls; false here.
    virtual bool showsMatrix() const { return false; }

protected:
    ~AM_ModAssignerLink() = default;
};

class AM_View_ModClient : public AM_ViewControl {
public:
    /// [main] The control part as every control; no modulation record.
    AM_View_ModClient(AM_ViewManBase* viewMan, const float rect[4]);

    /// [main] 29 through receiveModAssignment, 38 of the assigner forgets
    /// it; then the base.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] value: the destination parameter index or -1; data: the
    /// modulation record (a ParamDef) or null. With data and port 0 bound to
    /// that index the record is kept; -1 without data drops it.
    void receiveModAssignment(AM_Object* sender, int32_t value, void* data);

    /// [main] The record's depth moves by delta (x 0.01 with the fine flag)
    /// with a "Change Mod Depth" undo record; nothing without a record.
    void changeModDepth(float delta);

    /// [main] The spot, filled in the beam colour, when shown with a record.
    void drawModBeam(AM_Context& context);

    /// [main] The depth drawn through drawModDepth, then the lock markers.
    void drawOverlay(AM_Context& context) override;

    /// [main] The base hit test; a point in the spot of a shown client with
    /// a record (not in edit mode) answers the client.
    AM_ViewControl* findControlAt(const float point[2], bool flag, AM_ViewControl* best) override;

    /// [main] A press on the matrix spot of a run-mode client starts the
    /// depth drag without the value's undo record (the value's "Change
    /// Parameter" step would name, and hold, the step instead); other
    /// presses go to the base.
    bool handlePress(const float point[2], int32_t modifiers) override;

    /// [main] Whether point lies in the matrix spot (integer offsets, hit
    /// radius "MatrixSpot Active"); only for a shown client with a record.
    bool insideMatrixSpot(const float point[2]) const;

    /// [main] Draws the depth (the knob's ring) with the two colours.
    virtual void drawModDepth(AM_Context& context, float depth, const AM_Colour* beam, const AM_Colour* highlight) = 0;

    /// [main] The modulation menu for the parameter; null when there is
    /// none (the caller shows only a menu with entries).
    virtual std::unique_ptr<AM_Menu::Menu> MC_createMenu(const ParamDef* parameter) = 0;

    const ParamDef* getModRecord() const { return modRecord; }
    AM_ModAssignerLink* getModAssigner() const { return modAssigner; }
    bool isModDepthDrag() const { return modDepthDrag; }
    float getLastModDepth() const { return lastModDepth; }

    float matrixSpotX = 90.0f;
    float matrixSpotY = 10.0f;
    float matrixSpotRadius = 8.0f;
    float matrixSpotActive = 10.0f;

protected:
    /// [main] Follows the pointer for the wheel's spot test.
    void mouseMovedInside(const float previous[2], const float point[2]) override;
    /// [main] A wheel step over the matrix spot changes the depth (Shift
    /// for the fine step); false when the pointer is elsewhere.
    bool wheelOnMatrixSpot(float steps, int32_t modifiers);

    /// [main] Starts the depth drag when point lies in the matrix spot
    /// (Shift for the fine drag); false otherwise.
    bool beginModDepthDrag(const float point[2], int32_t modifiers);
    /// [main] One step of a running depth drag; false when none runs.
    bool continueModDepthDrag(const float point[2]);

    /// [main] The view manager's colour of that name, or null.
    const AM_Colour* namedColour(const char* colourName) const;

    /// [main] The four "MatrixSpot" inspector rows the clients start their
    /// tables with; returns 4.
    int32_t matrixSpotRows(PropertyEntry* out);
    /// [main] The "remove modulation" menu of the parameter: one action per
    /// slot destination that names it, titled "<source> (<slot>:<n>)",
    /// which resets that destination as one undo step; null without any.
    std::unique_ptr<AM_Menu::Menu> removeModulationMenu(const ParamDef* parameter);
    /// [main] A double-click in the matrix spot: the record's depth goes
    /// back to its default as one "Reset Parameter" step; false elsewhere.
    bool resetModDepthAt(const float point[2]);

    const ParamDef* modRecord = nullptr;
    AM_ModAssignerLink* modAssigner = nullptr;
    AM_Object* modAssignerObject = nullptr;
    bool modDepthDrag = false;
    bool modFine = false;
    float modLastPosition[2] = {};
    /// The pointer's last place over the client (far away until it comes).
    float hoverPosition[2] = {-1.0e9f, -1.0e9f};
    float lastModDepth = 0.0f;
};
