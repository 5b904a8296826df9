// The modal message boxes on a headless 1000 x 600 editor: placed in the
// middle of the blocker pane, shown one at a time from the queue, ended by
// their buttons' commands (the box pane of the box before deleted), the
// engine's three boxes with their texts, a box that cannot be built logged
// and dropped, and a golden image of the shown box.

#include "AM_View/ViewMan/MessageBoxes/AM_View_BaseModalMessageBox.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Drives real message boxes through a headless editor and checks what the user would see, where
// clicks go and what is left in the control tree. A component message queues a box, an idle call
// brings it up as the current job, a button command or click marks it done, and a further idle
// takes it down or shows the next. Tests therefore alternate between ending a box and idling, and
// look at the box in between. Each test builds its own rig, so queue, tree and preferences start
// fresh.
constexpr char kSkin[] = "COLOUR name='paper' rgba='d8dce0ff'\n"
                         "CONTROL type='Pane' name='Main' bounds='0 0 1000 600'\n"
                         "PROPERTY control='Main' name='colours' id='0' value='paper'\n"
                         // A button of the skin under the blocker that would end the box.
                         "CONTROL type='Button On-Off' name='Under' bounds='80 80 40 40' parent='Main'\n"
                         "PROPERTY control='Under' name='ActionID' id='1' value='6D6D4343'\n";

struct BoxRig {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* vm = nullptr;
    // The script has to be on disk before open, because the editor builds its controls from it.
    BoxRig()
    {
        editor.writeScript(kSkin);
        vm = &editor.open(1000, 600);
    }
    // Searches from the first top control and gives null both for an unknown name and for an
    // object that is not a view control.
    AM_ViewControl* find(const char* name)
    {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), name));
    }
    // Missing controls and null captions become "(none)", so a failed comparison prints a readable
    // text instead of building a string from a null pointer.
    std::string caption(const char* name)
    {
        AM_ViewControl* label = find(name);
        return label && label->getCaption() ? label->getCaption() : "(none)";
    }
    // Null when no job is current or when the current job is not a message box, so tests assert on
    // it before they use it.
    AM_View_BaseModalMessageBox* current() { return dynamic_cast<AM_View_BaseModalMessageBox*>(vm->getCurrentJob()); }
    // Sends the command a button would send, without the mouse. The array reference admits only
    // four letters plus the terminator, which is what a command code is packed from.
    void press(const char (&command)[5]) { vm->executeCommand(AM_ViewMan::commandCode(command), nullptr); }
    // Counts the name in the whole tree, where find would stop at one match and hide a leftover
    // duplicate.
    int32_t count(const char* name)
    {
        int32_t n = 0;
        countIn(vm->getFirstTopControl(), name, n);
        return n;
    }
    // Walks siblings in the loop and children by recursion, so the top controls beside the first
    // one are counted too. The comparison adds 1 or 0 to the shared counter.
    static void countIn(AM_Tree* node, const char* name, int32_t& n)
    {
        for (; node; node = node->getNextSibling()) {
            n += std::string(node->getName()) == name;
            countIn(node->getFirstChild(), name, n);
        }
    }
};

TEST(ModalMessageBox, TheBoxSitsInTheMiddleOfTheBlockerOverTheWholeEditor)
{
    BoxRig rig;
    rig.vm->handleComponentMessage("COM_WARNING_DIALOG", "Disk almost full");
    // The message only queues the box; this idle builds and shows it.
    rig.vm->idle();
    AM_View_BaseModalMessageBox* box = rig.current();
    ASSERT_NE(box, nullptr);
    float blocker[4];
    float pane[4];
    box->getBlockerPane()->copyBounds(blocker);
    box->getBoxPane()->copyBounds(pane);
    EXPECT_EQ((std::vector<float>(blocker, blocker + 4)), (std::vector<float>{0, 0, 1000, 600}));
    // Bounds are x, y, width, height. The box is 290 x 220, so it is centred at (1000 - 290) / 2 =
    // 355 and (600 - 220) / 2 = 190.
    EXPECT_EQ((std::vector<float>(pane, pane + 4)), (std::vector<float>{355, 190, 290, 220}));
    EXPECT_TRUE(box->getBlockerPane()->isShown(false));
    EXPECT_TRUE(box->getBoxPane()->isShown(false));
    EXPECT_FALSE(box->getBlockerPane()->isWritable()) << "never saved with the skin";
    EXPECT_EQ(box->getBlockerPane()->getOverlayLevel(), AM_View_BaseModalMessageBox::BLOCKER_LEVEL);
    EXPECT_GE(rig.vm->findOverlayPane(box->getBlockerPane()), 0);
    EXPECT_EQ(rig.caption("ModalMessageHeadlineLabel"), "Warning");
    EXPECT_EQ(rig.caption("ModalMessageMessageLabel"), "Disk almost full");
    EXPECT_EQ(rig.caption("ModalMessageConfirmLabel"), "OK");

    auto* context = dynamic_cast<AM_Cairo_Context*>(rig.vm->getDrawContext());
    ASSERT_NE(context, nullptr);
    // Mark everything and draw it before the comparison, so that the surface holds the blocker and
    // the box as they stand now.
    rig.vm->redrawAll();
    rig.vm->redraw(nullptr);
    AM_CairoTest::expectMatchesGoldenIn(context->getOwnSurface(), "view_man", "modal_message_box");
}

TEST(ModalMessageBox, QueuedBoxesAreShownOneAfterTheOtherAndEachButtonEndsOne)
{
    // mmAC (disagree) and mmDC (abort) end a simple box as mmCC does: with
    // only a close the box was never done and the queue stood still.
    BoxRig rig;
    // All three are queued before the first idle, so the order of showing comes from the queue
    // alone.
    for (const char* text : {"first", "second", "third"}) {
        rig.vm->handleComponentMessage("COM_WARNING_DIALOG", text);
    }
    for (const auto& step : {std::pair{"first", "mmAC"}, std::pair{"second", "mmDC"}, std::pair{"third", "mmCC"}}) {
        SCOPED_TRACE(step.first);
        rig.vm->idle();
        ASSERT_NE(rig.current(), nullptr);
        EXPECT_EQ(rig.caption("ModalMessageMessageLabel"), step.first);
        rig.vm->idle();
        EXPECT_EQ(rig.caption("ModalMessageMessageLabel"), step.first) << "the next waits for this one";
        // The press helper takes an array of exactly five characters, and the pair holds only a
        // pointer, so the code is copied into one.
        const char code[5] = {step.second[0], step.second[1], step.second[2], step.second[3], '\0'};
        rig.press(code);
        // A finished box stays the current job until the next idle, which is why it can still be
        // asked here.
        EXPECT_TRUE(rig.current()->isDone());
        EXPECT_FALSE(rig.current()->getBlockerPane()->isShown(false));
        EXPECT_EQ(rig.count("ModalMessageBoxPane"), 1) << "the box pane before was deleted";
    }
    rig.vm->idle();
    EXPECT_EQ(rig.vm->getCurrentJob(), nullptr);
    EXPECT_EQ(rig.vm->getModalDepth(), 0) << "every box that was shown was taken down";
    // The blocker pane is kept in the tree and used again: three boxes leave one pane, now off the
    // overlay list, where -1 means not found.
    EXPECT_EQ(rig.count("ModalMessageBlockerPane"), 1);
    EXPECT_EQ(rig.vm->findOverlayPane(rig.find("ModalMessageBlockerPane")), -1);
}

TEST(ModalMessageBox, ClickingTheButtonEndsTheBoxAndClicksBesideItReachNothing)
{
    BoxRig rig;
    rig.vm->handleComponentMessage("COM_WARNING_DIALOG", "click OK");
    rig.vm->idle();
    ASSERT_NE(rig.current(), nullptr);
    // Inside the skin's button, which covers 80 to 120 both ways, and outside the box, which
    // starts at 355, 190. If the click got through, that button would end the box.
    const float beside[2] = {100, 100};
    rig.vm->mouseDown(beside, 0);
    rig.vm->mouseUp(beside);
    EXPECT_FALSE(rig.current()->isDone()) << "the blocker keeps the click from the skin's button";
    // The confirm button: box at 355, 190, button at 75, 180 inside it, 140 x 30.
    const float onButton[2] = {500, 385};
    // The button spans 430 to 570 across and 370 to 400 down, so the point 500, 385 is its middle.
    rig.vm->mouseDown(onButton, 0);
    rig.vm->mouseUp(onButton);
    EXPECT_TRUE(rig.current()->isDone());
    rig.vm->idle();
    EXPECT_EQ(rig.vm->getCurrentJob(), nullptr);
}

TEST(ModalMessageBox, TheEnginesBoxesCarryTheirTexts)
{
    BoxRig rig;
    // Longer than the message buffer can hold, to force the cut checked below.
    const std::string longName(2000, 'w');
    rig.vm->handleComponentMessage("COM_WAVETABLE_MISSING", "abc.wav");
    rig.vm->handleComponentMessage("COM_WAVETABLE_MISSING", longName.c_str());
    rig.vm->handleComponentMessage("COM_LATENCY_EMERGENCY", "");
    EXPECT_STREQ(rig.vm->findPreference("AudioPrefs", "BaseLatencyBuffer16", 0), "YES")
        << "set when the message arrives, before the box shows";

    rig.vm->idle();
    EXPECT_EQ(rig.caption("ModalMessageHeadlineLabel"), "File Missing");
    EXPECT_EQ(rig.current()->getMessage(),
              "Wavetable file 'abc.wav' could not be found in preset or wavetable directory. Maybe it was moved or "
              "renamed.\nPlease check wavetable settings.");
    rig.press("mmCC");
    rig.vm->idle();
    // One place of the buffer goes to the terminating zero, so the longest text is one character
    // shorter than the capacity.
    EXPECT_EQ(rig.current()->getMessage().size(), AM_View_WavetableFileMissingMessageBox::MESSAGE_CAPACITY - 1)
        << "a long name is cut to the message buffer";
    rig.press("mmCC");
    rig.vm->idle();
    EXPECT_EQ(rig.caption("ModalMessageHeadlineLabel"), "Base Latency Reset");
    EXPECT_EQ(rig.current()->getMessage(),
              "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular "
              "buffer sizes.\n\nFor more information refer to the manual section Configuration > Audio > Base "
              "Latency\n");
    EXPECT_EQ(rig.caption("ModalMessageConfirmLabel"), "OK");
    rig.press("mmCC");
    rig.vm->idle();
    EXPECT_EQ(rig.vm->getCurrentJob(), nullptr);
}

TEST(ModalMessageBox, ABoxThatCannotBeBuiltIsLoggedAndDropped)
{
    // Static because a local struct may not use its function's automatic variables, and BrokenBox
    // passes this style to its base.
    static const MessageBoxStyle broken{false, false, "CONTROL type='Pane' name='Other' parent='*placeholder*'"};
    struct BrokenBox : AM_View_BaseModalMessageBox {
        explicit BrokenBox(AM_ViewMan* vm) : AM_View_BaseModalMessageBox("t", "m", "OK", broken, vm) {}
    };
    BoxRig rig;
    // The queue takes ownership of the box, so a box that fails to build must be freed there and
    // not by the test.
    rig.vm->queueMessageBox(std::make_unique<BrokenBox>(rig.vm));
    rig.vm->handleComponentMessage("COM_WARNING_DIALOG", "after it");
    AM_LogCapture log;
    rig.vm->idle();
    EXPECT_NE(log.take().find("could not be built"), std::string::npos);
    // The failed box uses up this idle: nothing is current afterwards, and the waiting warning
    // comes up only with the next one.
    EXPECT_EQ(rig.vm->getCurrentJob(), nullptr);
    rig.vm->idle();
    EXPECT_EQ(rig.caption("ModalMessageMessageLabel"), "after it") << "the queue goes on";
}

} // namespace
