// The step editor in the Linux editor over the instrument, under an X
// server of the test's own: xdotool drags across a "GenericStep" bound to
// the mapper MMap1 and the mapper holds the control's steps; a right click
// opens the pattern menu through the dialog helper (a stand-in at the place
// the editor looks for it in the test's HOME) and its answer "Reset" sets
// every step of the mapper to 0.

#include "AM_XvfbSupport.h"

#include "../AM_PluginEditorSupport.h"

#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AudioModulesFrame/AM_MainLoopCircuit.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "graphics/linux/AM_DialogHelper.h"
#include "graphics/linux/AM_DialogStandIn.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The control's name ties the script together: the three PARAMETER lines bind its ports to
// parameters of MMap1 by that name, and open() looks the control up by it, so a new name must go
// into all of these places.
constexpr char kScript[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                           "CONTROL type='GenericStep' name='Mapper Steps' bounds='20 20 266 110' parent='Main'\n"
                           "PARAMETER control='Mapper Steps' port='Steps' module='MMap1' parameter='Stps'\n"
                           "PARAMETER control='Mapper Steps' port='Meter' module='MMap1' parameter='Run'\n"
                           "PARAMETER control='Mapper Steps' port='NumSteps' module='MMap1' parameter='Num'\n";

// Runs the engine core and the view manager in the test's own process, so that a test can compare
// the control's steps with the mapper's memory directly. SetUp() needs no X server; the test
// starts one and then calls open(), before which vm and editor are null.
class StepEditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        // The installed data folders the instrument looks for (else it warns in a box over the editor).
        const std::string tarvo = AM_Test::tempHome() + "/.tarvo";
        for (const char* folder : {"/Drumkrake.data/GUI", "/Drumkrake/Data", "/Drumkrake/Support"}) {
            boost::filesystem::create_directories(tarvo + folder);
        }
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        resources = AM_Test::makeTempDir("resources");
        ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt", kScript));
        helperPath = AM_DialogHelper::getDialogHelperPath();
        ASSERT_EQ(helperPath.rfind(AM_Test::tempHome(), 0), 0u) << "the helper is looked for in the test's HOME";
        AM_DialogStandIn::install(helperPath, "");
        // The cast gives null both when nothing is found and when the object is of another type;
        // the assertion below covers both.
        mapper = dynamic_cast<AM_ModMapper*>(
            AM_AudioObject::findByShortName(core->engine().getMainCircuit(), "MMap1"));
        ASSERT_NE(mapper, nullptr);
    }
    // GoogleTest calls this even after a fatal failure in SetUp() or the test, so vm may still be
    // null. The view manager holds pointers to the window and the bridge and therefore goes before
    // them; the core, which the bridge refers to, goes last with the members.
    void TearDown() override
    {
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
        window.destroy();
        bridge.reset();
    }
    // Gives false when the window can't be created, when the editor doesn't catch up, or when the
    // script's control is missing or no step editor. Product info and resource folder are set
    // before openGUI(), because the lookup afterwards needs the controls of the test's script.
    bool open(AM_Test::Xvfb& server)
    {
        const xcb_window_t parent = server.makeParent(400, 300);
        if (!window.create(parent, 400, 300)) {
            return false;
        }
        vm = std::make_unique<AM_Cairo_ViewMan>(bridge.get(), 0, nullptr, &window);
        // A copy, so the changed flag reaches this view manager and leaves the engine's own
        // product info alone.
        PluginIdentity identity = *core->engine().getProductInfo();
        identity.skinEditorEnabled = false;
        vm->setProductInfo(identity);
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0, 0, 400, 300};
        vm->openGUI(rect);
        editor = dynamic_cast<AM_View_StepEditor*>(
            AM_GuiObject::findChildByName(vm->getFirstTopControl(), "Mapper Steps"));
        return AM_Test::caughtUp(server, [this] { AM_X11Pump::idle(*vm); }) && editor != nullptr;
    }
    // The conditions passed in look at state that changes as the view manager takes its turns, so
    // waiting without idle() would not get there. The wait is bounded by timeoutMs, 8 seconds by
    // default.
    bool tickUntil(const std::function<bool()>& done, int timeoutMs = 8000)
    {
        return AM_Test::pumpUntil(
            xcb_get_file_descriptor(window.getConnection()), [this] { AM_X11Pump::idle(*vm); }, done, timeoutMs);
    }
    bool mapperHoldsTheControlsSteps() const
    {
        // 512 bytes are 128 floats of 4 bytes. The comparison is of bits, not values: 0.0 and -0.0
        // would count as different here, though mapperIsZero() accepts either.
        return std::memcmp(mapper->getMapperData()->steps, editor->getSteps().data(), 512) == 0;
    }
    bool mapperIsZero() const
    {
        const float* steps = mapper->getMapperData()->steps;
        for (int i = 0; i < 128; ++i) {
            if (steps[i] != 0.0f) {
                return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order, so each object is declared behind the ones it refers
    // to: the bridge behind core and host, the view manager behind the window.
    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::string resources;
    std::string helperPath;
    AM_X11Window window;
    std::unique_ptr<AM_Cairo_ViewMan> vm;
    // Neither pointer is owned: editor is found among the view manager's controls and mapper in
    // the engine's circuit, so they must not be used once those are gone.
    AM_View_StepEditor* editor = nullptr;
    AM_ModMapper* mapper = nullptr;
};

} // namespace

// Input goes to the X server from another process, so after each stage the test pumps the editor
// until its state shows that the input has arrived, and only then goes on.
TEST_F(StepEditorWindow, ADragWritesTheMapperAndResetFromTheMenuZeroesIt)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    ASSERT_EQ(editor->getNumSteps(), 128);
    // A copy, since getMapperData() points at the live steps that the drag is about to change.
    const std::vector<float> before(mapper->getMapperData()->steps, mapper->getMapperData()->steps + 128);

    // A drag across the first half of the row, from off the control first.
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "30", "40"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getHoverControl() == editor; })) << "hovered";
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getPressedControl() == editor; })) << "pressed";
    // No wait is needed between the moves and the release: the server delivers them in order, so
    // once the press is seen to end, the moves before it have been handled.
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "90", "110"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "150", "60"}));
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(tickUntil([&] { return vm->getPressedControl() == nullptr; })) << "released";
    EXPECT_FALSE(std::equal(before.begin(), before.end(), mapper->getMapperData()->steps));
    EXPECT_TRUE(mapperHoldsTheControlsSteps());
    EXPECT_FALSE(mapperIsZero());

    // A right click: the helper is asked for the pattern menu; a first,
    // dismissed run tells where "Reset" is, the second answers it.
    const std::string argv = AM_DialogStandIn::folderOf(helperPath) + "/argv";
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "200", "70", "click", "3"}));
    // Recorded arguments show that the helper ran, the closed menu that the editor is done with
    // its answer. With only the first, the next click could meet a menu that is still open.
    ASSERT_TRUE(tickUntil([&] { return !AM_Test::readFile(argv).empty() && !vm->isMenuOpen(); }));
    const std::vector<std::string> arguments = AM_DialogStandIn::recordedArguments(helperPath);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments[0], "menu");
    std::string reset;
    // The argument behind a label is what the helper answers for it: with "Reset", "7" in the
    // list, reset becomes "7". Stopping one short of the end keeps i + 1 in range.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "Reset") {
            reset = arguments[i + 1];
        }
    }
    ASSERT_FALSE(reset.empty()) << "the menu lists Reset";
    EXPECT_FALSE(mapperIsZero()) << "a dismissed menu changes nothing";

    // The answer must be in place before the click that starts the helper again. The pointer still
    // rests on the control, so the click needs no move.
    AM_DialogStandIn::setAnswer(helperPath, reset + "\n");
    ASSERT_TRUE(AM_Test::xdotool({"click", "3"}));
    // The wait is on the mapper itself, as the recorded arguments are already filled by the first
    // run and would end it at once.
    EXPECT_TRUE(tickUntil([&] { return mapperIsZero(); })) << "Reset zeroes the mapper's steps";
    EXPECT_TRUE(mapperHoldsTheControlsSteps());
}
