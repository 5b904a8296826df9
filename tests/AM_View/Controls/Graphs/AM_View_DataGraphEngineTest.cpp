// The data graph over the instrument: the scope's level block of a played
// note, fetched through the bridge's whole copy, and the scope's "Update"
// cleared by the fetch.

#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"

#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "product/Drumkrake_TestPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DataGraphEngine, ScopeOfAPlayedNoteDrawsItsLevelsAndClearsUpdate)
{
    AM_View_DataGraph::resetGraphModeForTests();
    DrumkrakeTest::Player player;
    AM_FakeViewMan viewMan;
    AM_EngineBridge bridge(*player.instance);
    viewMan.bridge = &bridge;
    bridge.connect(&viewMan);
    const ParamDef* plot = bridge.findParameterIndex("Scope1", "Plot");
    const ParamDef* update = bridge.findParameterIndex("Scope1", "upd");
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(update, nullptr);

    const float rect[4] = {0, 0, 260, 100};
    auto* graph = static_cast<AM_View_DataGraph*>(AM_View_DataGraph::create(&viewMan, rect));
    viewMan.addTopControl(graph, nullptr);
    graph->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    graph->setEditMode(false);
    graph->connectParameter(AM_View_DataGraph::PORT_OSCILLOSCOPE, plot);
    graph->connectParameter(AM_View_DataGraph::PORT_DO_UPDATE, update);
    // Shown, the display reads the plot at its first tick: the scope captures from then on.
    graph->renderOffscreen(true);

    player.note(38.0f, 1.0f);
    player.render(48000 / 2);
    graph->renderOffscreen(true);
    ASSERT_EQ(graph->getTracePointCount(0), 512);
    const Point* points = graph->getPoints();
    const auto [low, high] = std::minmax_element(points, points + 512, [](Point a, Point b) { return a.y < b.y; });
    EXPECT_GT(high->y - low->y, 1.0f) << "the note's signal, not the zero line";
    EXPECT_EQ(bridge.readMeterValue(update->index), 0.0f) << "the fetch cleared Update";
    viewMan.deleteControls(); // before the bridge goes
    AM_View_DataGraph::resetGraphModeForTests();
}

} // namespace
