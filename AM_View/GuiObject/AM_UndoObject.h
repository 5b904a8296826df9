#pragma once
// Base of the editor's undo records.
//
// An undo step is a tree of records: the step's own record with the records
// added while the step was open as its children (the view manager's
// addUndoRecord). The tree walkers of AM_GuiObject run a step:
//
// | walker     | calls, per record      | then            | when                        |
// |------------|------------------------|-----------------|-----------------------------|
// | visitAll   | prepare (record first) |                 | a record joins the step     |
// | anyChanged | capture, every record  | OR of answers   | the step closes             |
// | resetAll   | undo (record first)    | done = false    | Undo                        |
// | setAll     | redo (record first)    | done = true     | Redo                        |
//
// A record is done after construction (its edit has happened). Records are
// created, run and deleted on the editor (host main) thread.

#include "AM_View/GuiObject/AM_GuiObject.h"

class AM_UndoObject : public AM_GuiObject {
public:
    /// [main] A record of the editor of viewMan (may be null); done.
    explicit AM_UndoObject(AM_ViewManBase* viewMan);
    ~AM_UndoObject() override;

    /// [main] Takes the state the edit is about to change. Nothing here.
    virtual void prepare();

    /// [main] Takes the state after the edit; true when it differs from the
    /// prepared one (a step without any change is dropped). False here.
    virtual bool capture();

    /// [main] Puts the prepared state back. Nothing here.
    virtual void undo();

    /// [main] Puts the captured state back. Nothing here.
    virtual void redo();

    /// [main] Whether the record holds a link to object (a control it
    /// restores, a parent or sibling it puts a control back beside). The
    /// history drops the steps of such records when the object announces
    /// that it goes (message 38). False here.
    virtual bool refersTo(const AM_Object* object) const;

    /// [main] True while the record's edit is in effect (after construction
    /// and setAll, not after resetAll).
    bool isDone() const { return done; }
    void setDone(bool isNowDone) { done = isNowDone; }

protected:
    bool done = true;
};
