// The step editor over the instrument, through the product's bridge: a
// GUI script binds a "GenericStep" to the modulation mapper MMap1 ("Stps",
// "Run", "Num"); a drag writes the mapper's steps byte for byte, the bridge
// reads the same block back, the edit is heard (a render with the mapper
// on the first envelope's level differs from before and equals one with
// the same steps set through the engine's data setter), undo gives the old
// steps back, and in Increment mode each note moves the marked step.

#include "AM_PluginEditorSupport.h"

#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ModMapper.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "product/Drumkrake_TestPlayer.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The layout that openGUI builds: a pane holding one step control, 256 wide and 100 high (10 to
// 266 and 10 to 110). The tests find the control by the name 'Mapper Steps' and its data by MMap1
// and 'Stps', so a rename here has to be made there too.
constexpr char kScript[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                           "CONTROL type='GenericStep' name='Mapper Steps' bounds='10 10 266 110' parent='Main'\n"
                           "PARAMETER control='Mapper Steps' port='Steps' module='MMap1' parameter='Stps'\n"
                           "PARAMETER control='Mapper Steps' port='Meter' module='MMap1' parameter='Run'\n"
                           "PARAMETER control='Mapper Steps' port='NumSteps' module='MMap1' parameter='Num'\n";

constexpr int kFrames = 4096;

// Gives null when the object found is not an AM_ModMapper, so callers assert on the result first.
// The pointer is borrowed from the engine's circuit and must not outlive it.
AM_ModMapper* mapperOf(AM_AudioMan& engine)
{
    return dynamic_cast<AM_ModMapper*>(AM_AudioObject::findByShortName(engine.getMainCircuit(), "MMap1"));
}

// Takes the value as the parameter shows it, such as 80 for LMod or the number of a mode. On an
// unknown name the ASSERT leaves only this helper: the test is marked failed, but the caller runs
// on.
void set(AM_AudioMan& engine, const char* module, const char* name, float value)
{
    const int32_t index = engine.getParameterIndex(module, name);
    ASSERT_GE(index, 0) << module << ":" << name;
    engine.setParameterValue(index, false, value);
}

// The mapper on the level of the first envelope (the voice's loudness).
void routeMapperToPitch(AM_AudioMan& engine)
{
    // The source number is asked of this engine's own mapper, not written as a constant, so the
    // routing still meets the mapper if buffers are numbered differently.
    AM_ModMapper* mapper = mapperOf(engine);
    ASSERT_NE(mapper, nullptr);
    set(engine, "ENV1", "LMSrc", static_cast<float>(mapper->getFirstModBuffer()));
    set(engine, "ENV1", "LMod", 80.0f);
}

// One note from a fresh activation, as the test player renders it.
std::vector<float> renderNote(AM_AudioMan& engine, int notes = 1)
{
    DrumkrakeTest::activate(engine, 48000.0f);
    EngineData& e = *engine.getEngineData();
    std::vector<float> left(DrumkrakeTest::Player::kHostBlock);
    std::vector<float> right(DrumkrakeTest::Player::kHostBlock);
    std::vector<float> heard;
    for (int n = 0; n < notes; ++n) {
        engine.addMidiEvent(AM_MidiEvent::kNote, 0, 0, 60.0f, 100.0f);
        // Renders whole host blocks until at least kFrames are done: a block of 1000 would take
        // five passes and give 5000 frames. All renders share this loop, so vectors for the same
        // number of notes have equal length.
        for (int done = 0; done < kFrames; done += DrumkrakeTest::Player::kHostBlock) {
            e.frameCount = DrumkrakeTest::Player::kHostBlock;
            e.inputChannels[0] = e.inputChannels[1] = nullptr;
            e.outputChannels[0] = left.data();
            e.outputChannels[1] = right.data();
            engine.processBlock();
            // Only the left channel is kept. The next block writes over the buffer, so it is
            // copied out first.
            heard.insert(heard.end(), left.begin(), left.end());
        }
        // Queued after the note's last block, so a release can sound only in the next note's
        // blocks; with the default single note the result holds no release.
        engine.addMidiEvent(AM_MidiEvent::kNote, 0, 0, 60.0f, 0.0f);
    }
    return heard;
}

// A fresh instrument with the mapper on the level and these steps set
// through the engine's data setter.
std::vector<float> renderWithSteps(const std::vector<uint8_t>& steps)
{
    // A new instance for each call keeps the state of earlier renders out, so two results can
    // differ only through their steps.
    auto instance = DrumkrakeTest::makeInstance();
    routeMapperToPitch(*instance);
    const int32_t index = instance->getParameterIndex("MMap1", "Stps");
    EXPECT_TRUE(instance->setParameterData(index, steps.data(), static_cast<int32_t>(steps.size())));
    return renderNote(*instance);
}

class ProductStepEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        core = makeInstrumentCore();
        ASSERT_TRUE(core);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, &host);
        viewMan = std::make_unique<AM_HeadlessViewMan>(bridge.get());
        const std::string folder = AM_Test::makeTempDir("resources");
        // The script has to be written and its folder set before openGUI, and the control can be
        // looked up only after it.
        ASSERT_TRUE(AM_Test::writeFile(folder + "/Drumkrake.txt", kScript));
        viewMan->setResourcePath(AM_ViewResource::FOLDER, folder);
        float rect[4] = {0, 0, 400, 300};
        viewMan->openGUI(rect);
        editor = dynamic_cast<AM_View_StepEditor*>(findProductControl(*viewMan, "Mapper Steps"));
        ASSERT_NE(editor, nullptr);
        mapper = mapperOf(core->engine());
        ASSERT_NE(mapper, nullptr);
        stepsIndex = core->engine().getParameterIndex("MMap1", "Stps");
        ASSERT_GE(stepsIndex, 0);
    }
    // GoogleTest runs this even when an ASSERT ended SetUp early, so both pointers may still be
    // empty here.
    void TearDown() override { closeProductEditor(viewMan, bridge); }

    // Copies the bytes out, so a snapshot taken before an edit keeps the old pattern while the
    // mapper's own memory changes.
    std::vector<uint8_t> engineSteps() const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(mapper->getMapperData()->steps);
        return {bytes, bytes + 512};
    }
    std::vector<uint8_t> editorSteps() const
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(editor->getSteps().data());
        return {bytes, bytes + 512};
    }
    // A drag across the first steps (8 pixels wide at 128 steps on 256).
    void dragAcrossTheStart()
    {
        const float* b = editor->getBounds();
        const float top = b[1] + 5.0f;
        // With the control's corner at 10, 10 the path is (16, 25), (40, 95), (80, 40): down, then
        // up again, staying inside the control.
        const float points[][2] = {{b[0] + 6, top + 10}, {b[0] + 30, top + 80}, {b[0] + 70, top + 25}};
        ASSERT_TRUE(viewMan->mouseDown(points[0], 0));
        ASSERT_EQ(viewMan->getPressedControl(), editor);
        viewMan->mouseMoved(points[1]);
        viewMan->mouseMoved(points[2]);
        viewMan->mouseUp(points[2]);
    }

    // Members are destroyed in reverse order, so the view goes before the bridge it points to, and
    // the bridge before the core and host it was given. The editor and mapper pointers below own
    // nothing.
    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<AM_HeadlessViewMan> viewMan;
    AM_View_StepEditor* editor = nullptr;
    AM_ModMapper* mapper = nullptr;
    int32_t stepsIndex = -1;
};

TEST_F(ProductStepEditor, ADragIsWhatTheInstrumentPlaysAndUndoGivesTheOldStepsBack)
{
    EXPECT_EQ(editor->getNumSteps(), 128) << "Num 17 is the index of 128 steps";
    EXPECT_TRUE(editor->isLengthIndex());
    EXPECT_EQ(editorSteps(), engineSteps()) << "the mapper's steps at connection";
    // The same routing that renderWithSteps applies to its instances; without it the renders
    // compared below would differ in more than their steps.
    routeMapperToPitch(core->engine());
    const std::vector<uint8_t> before = engineSteps();

    dragAcrossTheStart();
    const std::vector<uint8_t> after = engineSteps();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, editorSteps()) << "the mapper holds the control's block byte for byte";
    const void* read = bridge->getParameterValuePointer(stepsIndex);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::memcmp(read, after.data(), 512), 0) << "and the bridge reads it back whole";

    // Samples are compared exactly, with no tolerance, so rendering must be repeatable. The old
    // pattern is rendered as well because, if the mapper did not reach the sound, the first two
    // would match whatever the steps were.
    const std::vector<float> heard = renderNote(core->engine());
    const std::vector<float> same = renderWithSteps(after);
    const std::vector<float> old = renderWithSteps(before);
    EXPECT_EQ(heard, same) << "the edit sounds as the same steps set through the engine";
    EXPECT_NE(heard, old) << "and differs from the pattern before it";

    // The press, both moves and the release make one undo step, so a single undo has to restore
    // the whole pattern on both sides.
    EXPECT_EQ(viewMan->getUndoHistory().getStepCount(), 1);
    viewMan->getUndoHistory().undo();
    EXPECT_EQ(engineSteps(), before);
    EXPECT_EQ(editorSteps(), before);
}

TEST_F(ProductStepEditor, InIncrementModeEachNoteMovesTheMarkedStep)
{
    set(core->engine(), "MMap1", "Mode", static_cast<float>(AM_ModMapper::kIncrement));
    std::vector<int32_t> marked;
    // Activated once ahead of all three notes, so the step position can carry over from one note
    // to the next.
    DrumkrakeTest::activate(core->engine(), 48000.0f);
    EngineData& e = *core->engine().getEngineData();
    std::vector<float> left(DrumkrakeTest::Player::kHostBlock);
    std::vector<float> right(DrumkrakeTest::Player::kHostBlock);
    for (int n = 0; n < 3; ++n) {
        core->engine().addMidiEvent(AM_MidiEvent::kNote, 0, 0, 60.0f, 100.0f);
        for (int block = 0; block < 8; ++block) {
            e.frameCount = DrumkrakeTest::Player::kHostBlock;
            e.inputChannels[0] = e.inputChannels[1] = nullptr;
            e.outputChannels[0] = left.data();
            e.outputChannels[1] = right.data();
            core->engine().processBlock();
        }
        core->engine().addMidiEvent(AM_MidiEvent::kNote, 0, 0, 60.0f, 0.0f);
        // The timer is run by hand after the note's blocks, so the mark is read once per note: 0
        // after the first, then 1 and 2.
        editor->onTimer();
        marked.push_back(editor->getMeterStep());
    }
    EXPECT_EQ(marked, (std::vector<int32_t>{0, 1, 2}));
}

} // namespace
