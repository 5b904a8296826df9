// The multi-point editor in a skin read by the headless view manager: the
// registry makes it by its type name, its PARAMETER lines bind the blocks,
// Select and Mode, its "dot shape" line is read, an order strip attaches
// to it by its "clientmultipoint" line, and a save writes both back.

#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"

#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Editor = AM_View_Multipoint;

// The module and parameter names here must match those the test adds to the engine, otherwise a
// port stays unbound. The "clientmultipoint" line refers to the editor by its control name,
// "Waves".
const char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                     "CONTROL type='MultiPoint' name='Waves' bounds='10 10 200 100' parent='Main'\n"
                     "CONTROL type='MultiOrder' name='Order' bounds='10 120 200 16' parent='Main'\n"
                     "PARAMETER control='Waves' port='Curve' module='Wave1' parameter='Crv'\n"
                     "PARAMETER control='Waves' port='Wavetables' module='Wave1' parameter='Tbl'\n"
                     "PARAMETER control='Waves' port='Select' module='Wave1' parameter='Sel'\n"
                     "PARAMETER control='Waves' port='Mode' module='Wave1' parameter='Mode'\n"
                     "PROPERTY control='Waves' name='dot shape' id='0' value='circle'\n"
                     "PROPERTY control='Order' name='clientmultipoint' id='1' value='Waves'\n";

// Reads the skin, checks both controls and their link, then saves and looks for the same lines in
// the written script.
TEST(MultipointSkin, TheRegistryMakesItAndTheStripAttachesByName)
{
    AM_HeadlessEditor editor;
    // The block sizes are exact: 4 bytes of point count plus four arrays of 16 waves by 32 floats
    // make 8196, and 16 waves by 128 floats make 8192. A block port refuses a parameter of another
    // size.
    editor.engine.addParameter("Wave1", "Crv", "Curve", Editor::CURVE_TYPE, 0, 8196);
    editor.engine.addParameter("Wave1", "Tbl", "Wavetables", Editor::WAVE_TYPE, 0, 8192);
    // Select starts at 6 and Mode at 2, both different from a new control's values, so the checks
    // below pass only if binding delivers the engine's values.
    editor.engine.addParameter("Wave1", "Sel", "Select", AM_ParamTypeReal, 0, 16, 6);
    editor.engine.addParameter("Wave1", "Mode", "Mode", AM_ParamTypeInteger, 0, 4, 2);
    editor.skinEditor = true;
    // The parameters and the script have to be in place before open, which builds the controls
    // from them.
    editor.writeScript(kSkin);
    AM_HeadlessViewMan& viewMan = editor.open(400.0f, 300.0f);
    // The cast gives null both for a missing control and for one of another type, and the two
    // assertions stop the test before either pointer is used.
    auto* waves = dynamic_cast<Editor*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "Waves"));
    auto* order =
        dynamic_cast<AM_View_MultiOrder*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), "Order"));
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(order, nullptr);
    for (int32_t port = 0; port < Editor::PORT_COUNT; ++port) {
        EXPECT_NE(waves->getPortParameter(port), nullptr) << port;
    }
    EXPECT_EQ(waves->dotShape, 1);
    EXPECT_EQ(waves->getEditMode(), Editor::SAMPLE_DRAWING);
    EXPECT_EQ(waves->getCurrentWave(), 6);
    // The link is checked from the editor's side, and the strip's selected slot shows that the
    // current wave reached it.
    EXPECT_EQ(waves->getClient(), order);
    EXPECT_EQ(order->getSelectedSlot(), 6);
    EXPECT_EQ(waves->getCurve().pointCount, 4) << "an empty engine block is held to four points";

    // The saved text is searched for single lines rather than compared whole, so other properties
    // and their order don't matter.
    viewMan.writeGuiScript();
    const std::string saved = AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt");
    EXPECT_NE(saved.find("PROPERTY control='Waves' name='dot shape' id='0' value='circle'"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("PROPERTY control='Order' name='clientmultipoint' id='1' value='Waves'"), std::string::npos);
    EXPECT_NE(saved.find("PARAMETER control='Waves' port='Wavetables' module='Wave1' parameter='Tbl'"),
              std::string::npos);
}

} // namespace
