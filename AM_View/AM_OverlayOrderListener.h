#pragma once
// A control that restacks itself or others when the view manager's overlay
// list changes for it. The view manager asks every control it lists or
// unlists whether it is one (AM_ViewMan::addOverlayPane, removeOverlayPane)
// and tells it after the list is complete again; a control on its way out
// (in its destructor) is not told.

#include <cstdint>

class AM_ViewControl;

class AM_OverlayOrderListener {
public:
    virtual ~AM_OverlayOrderListener() = default;

    /// [main] The control joined (joined) or left the overlay list. list and
    /// second hold `capacity` entries each and end at the first null; second
    /// is the manager's scratch list for controls that restack others. reAdd
    /// is the value the control was added with (non-zero: raised again by
    /// another control).
    virtual void overlayOrderChanged(AM_ViewControl** list, AM_ViewControl** second, int32_t capacity, bool joined,
                                     int32_t reAdd) = 0;
};
