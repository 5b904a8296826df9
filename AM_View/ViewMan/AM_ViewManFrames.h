#pragma once
// The two containers the view manager itself makes around a skin: the
// edit-root pane "editRootControl" (the parent of the root view and of the
// skin editor's panes) and the root view that holds every control a GUI
// script builds. Both are plain containers here: they draw nothing of their
// own and take no input. The pane and root-view control classes replace
// them once those are in the build (createControl("Pane") is tried first).

#include "AM_View/AM_ViewControl.h"

/// The edit-root pane: a container of type "Pane".
class AM_ViewManEditRoot : public AM_ViewControl {
public:
    /// [main] An empty container with bounds rect.
    AM_ViewManEditRoot(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Pane"; }
};

/// The root view: a container of type "RootView" with the root-view state bit.
class AM_ViewManRootView : public AM_ViewControl {
public:
    /// [main] An empty container with bounds rect.
    AM_ViewManRootView(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "RootView"; }
};
