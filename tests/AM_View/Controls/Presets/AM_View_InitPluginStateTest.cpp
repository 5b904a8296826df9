// The init-state actions: the init patch text and its cleaned author, the
// routine over a real "Presets" list and instrument (one load request to the
// editor's preset load: the patch, its texts and the audio manager's
// message), a refused patch that leaves nothing behind, and the
// confirmation box's two answers. What the product's load then does with
// the request (undo step, host notice) is tested with the product's editor
// (tests/plugin/editor).

#include "AM_View/Controls/Presets/AM_View_InitPluginState.h"

#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "AM_View/support/AM_ViewManPresetRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(InitPluginState, ThePatchTextCarriesOnlyACleanedAuthor)
{
    using namespace AM_InitPluginState;
    const std::string bare = patchText(cleanAuthorName(nullptr));
    EXPECT_EQ(bare, "\n#cm=main\nCcOp=100.00\n \n");
    EXPECT_EQ(bare.size() + 1, 25u) << "25 bytes with the zero";
    struct Case {
        const char* author;
        const char* cleaned;
    };
    const Case cases[] = {
        {"Ada", "Ada"},
        {"a'*/\nX=1", "a*X=1"},  // no quote ends the name, no "*/" the block, no new line a patch line
        {"**//*/", "***"},       // every slash after a star goes
        {"tab\there\x7f\r", "tabhere"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        EXPECT_EQ(cleanAuthorName(c.author), c.cleaned);
    }
    EXPECT_EQ(patchText("Ada"), "\n/*@meta\nAuthor:\n'Ada'\n*/\n#cm=main\nCcOp=100.00\n \n");
    EXPECT_EQ(patchText("", "Kit"), "\n#AM=Kit\n#cm=main\nCcOp=100.00\n \n");
    EXPECT_EQ(cleanAuthorName(std::string(500, 'x').c_str()).size(), AUTHOR_BYTES - 1) << "bounded";
    const std::string injected = patchText(cleanAuthorName("a'*/\nX=1"));
    EXPECT_EQ(injected.find("\nX=1"), std::string::npos) << "the name adds no patch line";
    EXPECT_EQ(injected.find("*/"), injected.rfind("*/")) << "one end of the meta block";
}

constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n";

struct InitRig : AM_ViewManPresetRig {
    AM_HeadlessViewMan* vm = nullptr;

    InitRig()
        : AM_ViewManPresetRig(kSkin)
    {
        editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        vm = &editor.open(400, 300);
        vm->setPresetListEditor(&presetEditor);
    }
};

TEST(InitPluginState, HandsTheEditorsPresetLoadOneRequestWithTheInitPatch)
{
    InitRig rig;
    rig.instrument->setValue("Gain", 7.0f);
    rig.vm->setAuthorName("Ada");
    ASSERT_TRUE(AM_InitPluginState::run(rig.vm));
    ASSERT_EQ(rig.presetEditor.requests.size(), 1u);
    const AM_PresetLoadRequest& request = rig.presetEditor.requests[0];
    const std::string product = rig.instrument->getPluginIdentity()->pluginName;
    EXPECT_EQ(request.patch, "\n/*@meta\nAuthor:\n'Ada'\n*/\n#AM=" + product + "\n#cm=main\nCcOp=100.00\n \n" + '\0');
    EXPECT_EQ(request.listName, "Presets");
    EXPECT_EQ(request.list, nullptr) << "the init patch makes no preset of the list current";
    EXPECT_FALSE(request.namesFile) << "no preset file to name";
    EXPECT_EQ(request.engineMessage, "SET_PLUGIN_INIT_STATE");
    EXPECT_EQ(request.engineArgument, "Ada");
    EXPECT_EQ(rig.instrument->value("Gain"), 1.0f) << "the engine takes the text: the init patch sets the defaults";
}

TEST(InitPluginState, ARefusedPatchLeavesNoStepAndSendsNothing)
{
    InitRig rig;
    rig.presetEditor.refuseLoads = true;
    const int32_t stepsBefore = rig.vm->getUndoHistory().getStepCount();
    const size_t messagesBefore = rig.editor.bridge.messages.size();
    AM_LogCapture log;
    EXPECT_FALSE(AM_InitPluginState::run(rig.vm));
    EXPECT_NE(log.take().find("Init patch not loaded"), std::string::npos);
    EXPECT_EQ(rig.editor.bridge.messages.size(), messagesBefore);
    rig.vm->closeUndoStep();
    EXPECT_EQ(rig.vm->getUndoHistory().getStepCount(), stepsBefore);
}

TEST(InitPluginState, WithoutAPresetListNothingHappens)
{
    AM_ViewManPresetRig rig(kSkin);
    rig.editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
    AM_HeadlessViewMan& vm = rig.editor.open(400, 300);
    rig.editor.bridge.presetList = nullptr;
    AM_LogCapture log;
    EXPECT_FALSE(AM_InitPluginState::run(&vm));
    EXPECT_NE(log.take().find("no \"Presets\" list"), std::string::npos);
}

TEST(InitPluginState, TheConfirmationRunsTheInitPatchOnlyOnOK)
{
    // The box goes through the editor's queue: the idle shows it, its
    // buttons' commands answer it (mmAC is "Cancel", mmDC the abort).
    InitRig rig;
    const auto headline = [&rig]() -> std::string {
        auto* label = dynamic_cast<AM_ViewControl*>(
            AM_GuiObject::findChildByName(rig.vm->getFirstTopControl(), "ModalMessageHeadlineLabel"));
        return label && label->getCaption() ? label->getCaption() : "";
    };
    for (const char* command : {"mmAC", "mmDC"}) {
        SCOPED_TRACE(command);
        AM_View_InitPlugiStateMessageBox(rig.vm).show();
        rig.vm->idle();
        ASSERT_NE(rig.vm->getCurrentJob(), nullptr);
        EXPECT_EQ(headline(), "Load Init Preset?");
        const char code[5] = {command[0], command[1], command[2], command[3], '\0'};
        rig.vm->executeCommand(AM_ViewMan::commandCode(code), nullptr);
        rig.vm->idle();
        EXPECT_EQ(rig.vm->getCurrentJob(), nullptr) << "the box ended";
        EXPECT_TRUE(rig.presetEditor.requests.empty());
    }
    AM_View_InitPlugiStateMessageBox(rig.vm).show();
    rig.vm->idle();
    rig.vm->executeCommand(AM_ViewMan::commandCode("mmCC"), nullptr);
    EXPECT_EQ(rig.presetEditor.requests.size(), 1u);
    EXPECT_TRUE(rig.vm->shownBoxes.empty()) << "no blocking dialog";
}

} // namespace
