// A patch cable in the Linux editor under an X server of the test's own,
// over the product's own instrument behind the editor bridge: xdotool
// presses on an output plug, drags to an input plug bound to one of the
// oscillator's source selectors and lets go; the instrument's selector then
// names the output, as one undo step, and the cable hanging between the
// plugs shows in the window's pixels.
#include "AM_EditorWindowRig.h"

#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using AM_Test::pixelAt;

// The instrument, made before the bridge over it (a base of the bridge).
struct InstrumentHolder {
    InstrumentHolder() : instrument(std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId))
    {
        instrument->setPluginFormat("CLAP");
        instrument->setHostName("Test Host");
        instrument->createCoreObjects();
    }
    std::unique_ptr<Drumkrake_AudioMan> instrument;
};

// The rig's bridge slot filled with the instrument's bridge (the rig's
// fake engine stays unused).
class InstrumentBridge : public InstrumentHolder, public AM_EngineBridge {
public:
    explicit InstrumentBridge(AM_FakeEngine&) : InstrumentHolder(), AM_EngineBridge(*instrument) {}
};

const ParamDef* findByLongName(AM_View_Interface& bridge, const char* longName)
{
    for (int32_t i = 0; i < bridge.getNumParameters(); ++i) {
        const ParamDef* p = bridge.getParameterRecord(i, false);
        if (p && p->longNameView() == longName) {
            return p;
        }
    }
    return nullptr;
}

class WireWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<InstrumentBridge> {
protected:
    void SetUp() override
    {
        AM_Wires::resetForTests();
        // The instrument's data folders, so that it finds its installation
        // and shows no warning over the editor.
        const std::string root = AM_Test::tempHome() + "/.tarvo/Drumkrake";
        std::filesystem::create_directories(root + "/Data");
        std::filesystem::create_directories(root + "/Support");
        source = findByLongName(bridge, "CV 1");
        ASSERT_NE(source, nullptr);
        const AM_ModuleDirectoryEntry* module = bridge.getModuleEntry(source->moduleId);
        ASSERT_NE(module, nullptr);
        const auto names = bridge.buildValueNames(source);
        ASSERT_GT(names.size(), 1u);
        outputName = "Wire@" + std::string(names[1].view());
        const std::string skin =
            "COLOUR name='grey' rgba='c0c0c0ff'\n"
            "CONTROL type='Pane' name='Main' bounds='0 0 400 300' parent='root' layerMask='ffffffff'\n"
            "PROPERTY control='Main' name='colours' id='0' value='grey'\n"
            "PROPERTY control='Main' name='colours' id='1' value='none'\n"
            "CONTROL type='Wire Out' name='" +
            outputName +
            "' bounds='40 40 24 24' parent='Main'\n"
            "CONTROL type='Wire In' name='In' bounds='300 220 24 24' parent='Main'\n"
            "PARAMETER control='In' port='Wire Param' module='" +
            std::string(module->shortName) + "' parameter='" + std::string(source->shortNameView()) + "'\n";
        ASSERT_TRUE(prepare(skin));
    }
    void TearDown() override { close(); }
    bool open(AM_Test::Xvfb& server)
    {
        if (!EditorWindowRig::open(server, 400, 300, 400, 300)) {
            return false;
        }
        input = find<AM_View_WireIn>("In");
        caughtUp();
        return input != nullptr && input->getPortParameter(AM_View_WireIn::PORT_SOURCE) == source &&
               find<AM_View_WireOut>(outputName.c_str()) != nullptr && vm->getCurrentJob() == nullptr;
    }
    float engineValue() { return bridge.instrument->getParameterValue(source->index, false); }

    AM_View_WireIn* input = nullptr;
    const ParamDef* source = nullptr;
    std::string outputName;
};

} // namespace

TEST_F(WireWindow, DraggingACablePlugsTheInputAndTheCableShows)
{
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server));
    ASSERT_EQ(engineValue(), 0.0f);
    vm->getUndoHistory().clearUndoHistory();

    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "5", "280", "mousemove", "--sync", "52", "52"}));
    caughtUp();
    ASSERT_TRUE(AM_Test::xdotool({"mousedown", "1"}));
    caughtUp();
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "180", "140"}));
    caughtUp();
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "312", "232"}));
    caughtUp();
    ASSERT_TRUE(AM_Test::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(tickUntil([&] { return input->isPlugged(); })) << "the release over the input plug plugs it";
    caughtUp();

    EXPECT_FLOAT_EQ(engineValue(), 1.0f) << "the instrument's selector names the output";
    EXPECT_EQ(vm->getUndoHistory().getStepCount(), 1) << "one step for the cable";
    const Point* points = nullptr;
    int32_t count = 0;
    input->getCablePoints(&points, &count);
    ASSERT_GT(count, 2);
    const Point middle = points[count / 2];
    const auto shown = [&] {
        return pixelAt(server.client, window.getWindow(), static_cast<int>(middle.x), static_cast<int>(middle.y));
    };
    ASSERT_TRUE(tickUntil([&] { return shown() != 0xC0C0C0u && shown() != 0xDEADBEEFu; }))
        << "the cable is drawn over the pane between the plugs";
    EXPECT_EQ(pixelAt(server.client, window.getWindow(), 200, 30), 0xC0C0C0u) << "away from the cable the pane shows";

    vm->getUndoHistory().undo();
    EXPECT_FLOAT_EQ(engineValue(), 0.0f) << "undo takes the instrument's selector back";
    EXPECT_FALSE(input->isPlugged());
}
