// The on-screen keyboard over the instrument, through the product's bridge:
// a GUI script binds a "Keyboard" to the voice circuit's ports; the held-key
// map the engine holds (a block of 16 bytes whose first byte is 0) reaches
// the keyboard whole, its last byte included, and a click plays through
// "RNote" and "RVel".

#include "AM_PluginEditorSupport.h"

#include "AM_View/Controls/Keyboards/AM_View_Keyboard.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kScript[] = "CONTROL type='Pane' name='Main' bounds='0 0 800 300'\n"
                           "CONTROL type='Keyboard' name='Keys' bounds='0 0 720 108' parent='Main'\n"
                           "PARAMETER control='Keys' port='InternalKey' module='VCC' parameter='RNote'\n"
                           "PARAMETER control='Keys' port='InternalVel' module='VCC' parameter='RVel'\n"
                           "PARAMETER control='Keys' port='KeyPressed' module='VCC' parameter='KeyP'\n";

class ProductKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        const std::string folder = AM_Test::makeTempDir("resources");
        ASSERT_TRUE(AM_Test::writeFile(folder + "/Drumkrake.txt", kScript));
        viewMan->setResourcePath(AM_ViewResource::FOLDER, folder);
        float rect[4] = {0, 0, 800, 300};
        viewMan->openGUI(rect);
        keys = dynamic_cast<AM_View_Keyboard*>(findProductControl(*viewMan, "Keys"));
        ASSERT_NE(keys, nullptr);
    }
    void TearDown() override { closeProductEditor(viewMan, bridge); }

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    AM_View_Keyboard* keys = nullptr;
};

TEST_F(ProductKeyboard, TheHeldKeyMapArrivesWholeAndAClickPlaysTheVoice)
{
    // Byte 0 empty (a text copy would stop there), notes 40 and 127 held.
    uint8_t map[16] = {};
    map[40 / 8] |= 1 << (40 % 8);
    map[15] = 0x80;
    const int32_t index = core->engine().getParameterIndex("VCC", "KeyP");
    ASSERT_GE(index, 0);
    ASSERT_TRUE(core->engine().setParameterData(index, map, 16));
    keys->onTimer();
    EXPECT_EQ(std::memcmp(keys->pressedKeys, map, 16), 0);

    // The held E is drawn with its image at its key: white key 2 of the first octave.
    AM_TestShape e(viewMan.get(), 0);
    e.setWidth(20);
    e.setHeight(108);
    keys->setGraphicSlot(&e, AM_View_Keyboard::GRAPHIC_KEY + 4);
    AM_RecordingContext context;
    keys->draw(context);
    keys->setGraphicSlot(nullptr, AM_View_Keyboard::GRAPHIC_KEY + 4);
    ASSERT_EQ(e.draws.size(), 1u);
    EXPECT_FLOAT_EQ(e.draws[0].rect.x, keys->getBounds()[0] + 2 * 20.0f);

    const float press[2] = {30, 100}; // D 38 in the lower zone
    keys->mouseDown(press, 0);
    const int32_t note = core->engine().getParameterIndex("VCC", "RNote");
    const int32_t velocity = core->engine().getParameterIndex("VCC", "RVel");
    EXPECT_EQ(core->engine().getParameterValue(note, false), 38.0f);
    EXPECT_GT(core->engine().getParameterValue(velocity, false), 0.0f);
}

} // namespace
