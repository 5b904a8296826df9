#pragma once
// The walk of setVisible over a sibling list. A call with siblings shows or
// hides the control and then goes on to its next sibling; recursing for each
// sibling would take one stack frame per sibling (a skin of 100k controls
// under one parent overflows the stack), so the walk is a loop: each sibling
// is still called with withSiblings set, and when it asks to go on, the loop
// that called it takes the next one.
//
// An override of setVisible that has work after its base class's call (it
// reads or changes other controls, and expects the following siblings to be
// shown or hidden by then) calls keepVisibleWalkNested(this) first: its
// following siblings are then walked inside its call, as before.

#include <cstdint>

class AM_ViewControl;

/// [main] Goes on with a walk with siblings at `next` (null: the list ends),
/// on behalf of `from`, the control the walk has reached.
void continueVisibleWalk(const AM_ViewControl* from, AM_ViewControl* next, bool visibleNow, uint32_t layers);

/// [main] Makes the walk reach the siblings after `control` within
/// `control`'s own setVisible call (see above).
void keepVisibleWalkNested(const AM_ViewControl* control);
