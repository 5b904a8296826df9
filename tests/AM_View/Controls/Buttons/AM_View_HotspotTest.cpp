// The hot spot: its parent announces a press three times, a top-level hot
// spot announces nothing, and either keeps the mouse.

#include "AM_View/Controls/Buttons/AM_View_Hotspot.h"

#include "AM_View/support/AM_ControlRig.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

/// Collects the messages that reach it through the view manager's host.
class BroadcastRecorder : public AM_Object {
public:
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void*) override
    {
        if (type == AM_ControlMessage::HOTSPOT_PRESSED) {
            received.emplace_back(sender, value);
        }
    }
    std::vector<std::pair<AM_Object*, int32_t>> received;
};

struct HotspotRig : AM_ControlRig {
    BroadcastRecorder recorder;
    HotspotRig()
    {
        addType("Hotspot", &AM_View_Hotspot::create, 24, 24);
        recorder.setHost(&viewMan.getHost());
    }
};

TEST(Hotspot, ParentBroadcastsThePressThreeTimes)
{
    HotspotRig rig;
    auto* spot = rig.make<AM_View_Hotspot>("Hotspot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->getGraphic(AM_View_Hotspot::GRAPHIC_BACKGROUND), nullptr) << "no default graphic in the skin";
    const float point[2] = {5, 5};
    EXPECT_TRUE(spot->handlePress(point, 0)) << "the hot spot keeps the mouse";
    spot->handleRelease(point);
    const std::vector<std::pair<AM_Object*, int32_t>> expected = {{rig.top, 0}, {rig.top, 1}, {rig.top, 2}};
    EXPECT_EQ(rig.recorder.received, expected);
}

TEST(Hotspot, TopLevelPressBroadcastsNothing)
{
    HotspotRig rig;
    AM_ViewControl* spot = rig.viewMan.createControl("Hotspot", nullptr);
    rig.viewMan.addTopControl(spot, nullptr);
    spot->setEditMode(false);
    const float point[2] = {5, 5};
    EXPECT_TRUE(spot->mouseDown(point, 0));
    EXPECT_TRUE(rig.recorder.received.empty());
}

} // namespace
