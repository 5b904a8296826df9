#pragma once
// The edit-root pane "editRootControl" the view manager makes around a skin
// (the parent of the root view, AM_RootView, and of the skin editor's
// panes) while the pane control class is not in the build: a plain
// container that draws nothing of its own and takes no input
// (createControl("Pane") is tried first).

#include "AM_View/AM_ViewControl.h"

/// The edit-root pane: a container of type "Pane".
class AM_ViewManEditRoot : public AM_ViewControl {
public:
    /// [main] An empty container with bounds rect.
    AM_ViewManEditRoot(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Pane"; }
};
