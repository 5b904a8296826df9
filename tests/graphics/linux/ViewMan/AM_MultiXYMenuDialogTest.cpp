// The multi-handle XY pad's engine-described menu shown by the Linux view
// manager through a stand-in "dialog" script: the engine's entry texts are
// data, so texts that look like the dialog protocol's markers ("@/x", "-",
// "/") reach the program as plain titles; the chosen entry's command word
// reaches the engine's "Command" block.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"

#include "AM_View/Controls/Pads/AM_View_MultiXY.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_DialogStandIn.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Lays out one menu record: the word's four bytes, lowest first, then the text from offset 4, with
// zeros filling the rest. 0x00010001 becomes 01 00 01 00. The copy has no bound of its own, so the
// text must fit in ENTRY_BYTES - 4 bytes.
std::vector<uint8_t> entry(uint32_t word, const char* text)
{
    std::vector<uint8_t> bytes(AM_MultiXYMenu::ENTRY_BYTES, 0);
    for (int32_t b = 0; b < 4; ++b) {
        bytes[static_cast<size_t>(b)] = static_cast<uint8_t>(word >> (8 * b));
    }
    std::memcpy(bytes.data() + 4, text, std::strlen(text));
    return bytes;
}

TEST(MultiXYMenuDialog, EngineTextsReachTheDialogAsPlainTitlesAndTheChoiceSendsItsWord)
{
    AM_FakeEngine engine;
    engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
    const int32_t menu = engine.addParameter("Pad", "CM", "Menu", AM_ParamTypeData, 0, 32 * 6);
    const int32_t command = engine.addParameter("Pad", "Cmd", "Command", AM_ParamTypeData, 0, 4);
    std::vector<uint8_t> block;
    // The list covers a marker-like title at top level, a sub-menu whose single entry also closes
    // it (a close count of 1), and a title after it that must land at top level again. END_OF_LIST
    // ends the block.
    for (const auto& e : {entry(0x00010001u, "@/x"), entry(0x00000002u, "-"), entry(AM_MultiXYMenu::OPENS_SUBMENU, "#Sub"),
                          entry(0x00070003u | (1u << AM_MultiXYMenu::CLOSE_SHIFT), "/"), entry(0x00000004u, "+z"),
                          entry(AM_MultiXYMenu::END_OF_LIST, "")}) {
        block.insert(block.end(), e.begin(), e.end());
    }
    // The length is passed explicitly because the records are full of zero bytes; read as a C
    // string, the block would end after its first byte.
    engine.texts[static_cast<size_t>(menu)].assign(reinterpret_cast<const char*>(block.data()), block.size());

    AM_HeadlessBridge bridge{engine};
    const std::string helperPath = AM_DialogHelper::getDialogHelperPath();
    const std::string resources = AM_Test::makeTempDir("resources");
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                   "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n"));
    auto vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, nullptr);
    vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
    vm->setResourcePath(AM_ViewResource::FOLDER, resources);
    float rect[4] = {0, 0, 400, 300};
    vm->openGUI(rect);
    const float padRect[4] = {10, 10, 128, 128};
    auto* pad = static_cast<AM_View_MultiXY*>(AM_View_MultiXY::create(vm.get(), padRect));
    vm->getRootView()->addChildControl(pad, AM_ViewControl::ALL_LAYERS, false);
    pad->connectParameter(AM_View_MultiXY::PORT_CONTEXT_MENU, bridge.getParameterRecord(menu, false));
    pad->connectParameter(AM_View_MultiXY::PORT_COMMAND, bridge.getParameterRecord(command, false));

    // The program's answer is the number of a row. The rows count from 1 and the sub-menu's own
    // row takes 3, so "4" picks the entry titled "/".
    AM_DialogStandIn::install(helperPath, "4");
    const float point[2] = {20, 20};
    EXPECT_FALSE(pad->mouseDown(point, AM_InputModifier::CONTEXT));
    // The press only leaves the menu pending; the release of the button is what starts the dialog
    // program, so without this line the loop below would end at once with nothing recorded.
    AM_X11ViewManInput(*vm).mouseRelease(point[0], point[1], 3);
    // The deadline turns a dialog that never ends into a failed assertion instead of a hanging
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (vm->getDialogHelper().runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        vm->pollDialogs();
    }
    ASSERT_EQ(vm->getDialogHelper().runningCount(), 0u);
    // A backslash marks a title as plain text, "+" opens a sub-menu and the bare "-" closes it.
    // The engine's own "-" arrives as "\-", which keeps it apart from that closing marker.
    EXPECT_EQ(AM_DialogStandIn::recordedArguments(helperPath),
              (Arguments{"menu", "\\@/x", "1", "\\-", "2", "+#Sub", "\\/", "4", "-", "\\+z", "5"}));
    // Lowest byte first, 0x00070003 with a close count of 1 is 03 01 07 00. The explicit length 4
    // keeps the last zero byte in the comparison.
    EXPECT_EQ(engine.texts[static_cast<size_t>(command)], std::string("\x03\x01\x07\x00", 4))
        << "the chosen entry's whole word, close count and argument included";
    vm->closeGUI();
}

} // namespace
