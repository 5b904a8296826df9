#pragma once
// The undo records of the controls: a parameter value, the preset state, a
// control's bounds and a deleted control. Each is made right before its edit
// and handed at once to the view manager's addUndoRecord; capture takes the
// state after the edit when the step closes (AM_UndoHistory).
//
// Design notes:
// - Values and state go through the editor bridge only (the view manager's
//   getViewInterface); nothing here reaches the engine directly.
// - A parameter record keeps a float, or for a text or data parameter (low
//   type byte 4) its own copies of the parameter's maximum bytes (tracked
//   memory, freed with the record): a 1540 text up to its zero, zero
//   padded; any other block whole, zeros included, so an edit anywhere in
//   it is a change and undo sends back every byte.
// - A delete record owns its control while the deletion is in effect
//   (done) and destroys it when it is itself destroyed in that state;
//   undone, it leaves the control to the tree.
// - Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_UndoObject.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_ViewControl;
struct ParamDef;

/// A parameter value changed through a control ("Change Parameter",
/// "Wheel Parameter", ...).
class AM_ViewControl_ParameterUndo : public AM_UndoObject {
public:
    /// [main] Takes the parameter's current value through the bridge.
    AM_ViewControl_ParameterUndo(AM_ViewManBase* viewMan, const char* text, const ParamDef* parameter,
                                 AM_ViewControl* control);
    ~AM_ViewControl_ParameterUndo() override;

    /// [main] The value now; true when it differs (a NaN counts as a change;
    /// an unchanged or empty block does not, nor a menu holder).
    bool capture() override;
    void undo() override;
    void redo() override;
    bool refersTo(const AM_Object* object) const override;

    float getBefore() const { return beforeValue; }
    float getAfter() const { return afterValue; }
    /// [main] Tracked blocks the record holds (0, 1 or 2).
    int32_t getBlockCount() const;

private:
    enum class Kind { FLOAT, BLOCK, HOLDER, NONE };
    void apply(bool after);
    /// The bridge's current value into a block of blockBytes bytes.
    void copyBlock(void* into, const void* current) const;

    const ParamDef* parameter;
    AM_ViewControl* control;
    Kind kind = Kind::NONE;
    float beforeValue = 0.0f;
    float afterValue = 0.0f;
    void* beforeBlock = nullptr;
    void* afterBlock = nullptr;
    int32_t blockBytes = 0;
};

/// The engine's preset state with the current preset of the list "Presets".
struct PresetSnapshot {
    std::vector<uint8_t> state;
    std::string path;
    std::string name;
};

/// The current preset is about to change ("preset").
class AM_ViewControl_StateUndo : public AM_UndoObject {
public:
    /// [main] With a view manager the state before the change is taken at once.
    AM_ViewControl_StateUndo(AM_ViewManBase* viewMan, const char* text, void* source);

    /// [main] The state after; true when the engine gave any state data.
    bool capture() override;
    void undo() override;
    void redo() override;
    /// [main] The bridge's getStateInfo("Presets") and the list's current preset.
    virtual void captureState(PresetSnapshot& into);

    const PresetSnapshot& getBeforeState() const { return before; }

private:
    void restore(const PresetSnapshot& snapshot);

    PresetSnapshot before;
    PresetSnapshot after;
};

/// A control moved ("move") or resized ("resize") in edit mode.
class AM_ViewControl_BoundsUndo : public AM_UndoObject {
public:
    /// [main] Takes the control's bounds; resize restores through
    /// resizeEdges, a move through moveBy (children follow).
    AM_ViewControl_BoundsUndo(AM_ViewControl* control, const char* text, bool resize);

    bool capture() override;
    void undo() override;
    void redo() override;
    bool refersTo(const AM_Object* object) const override;

private:
    void bringBack(const float target[4]);

    AM_ViewControl* control;
    float before[4] = {};
    float after[4] = {};
    bool resize;
};

/// A control deleted in edit mode ("delete control").
class AM_ViewControl_DeleteUndo : public AM_UndoObject {
public:
    /// [main] Remembers the control's parent and previous sibling; the
    /// control stays in the tree until capture.
    AM_ViewControl_DeleteUndo(AM_ViewControl* control, const char* text);
    /// [main] Destroys the control while the deletion is in effect.
    ~AM_ViewControl_DeleteUndo() override;

    /// [main] Takes the control out of the tree and marks it disposed; true.
    bool capture() override;
    /// [main] Puts it back after its previous sibling, or first under its parent.
    void undo() override;
    void redo() override;
    bool refersTo(const AM_Object* object) const override;

    AM_ViewControl* getControl() const { return control; }

private:
    void takeOut();

    AM_ViewControl* control;
    AM_ViewControl* parentControl;
    AM_ViewControl* previous;
    bool removed = false;
};
