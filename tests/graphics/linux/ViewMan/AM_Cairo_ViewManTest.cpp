// The Linux view manager without a window, its dialogs answered by a
// stand-in "dialog" script in the test's home that records its arguments
// and prints a canned answer (or sleeps): the copies queued for the window,
// the pending menu and its answer, the text input, the save-preset form, the
// file-exists prompt, the closing with a helper open, the installation
// problem and the idle listeners.

#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "graphics/linux/ViewMan/AM_LinuxEditor.h"
#include "graphics/linux/AM_X11Window.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"
#include "graphics/linux/AM_DialogStandIn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using Arguments = std::vector<std::string>;
// The menus are opened at this point and release() lets the button go at the same point.
constexpr float kPoint[2] = {10.0f, 20.0f};

// A control that records the menu commands and the message 67 it gets.
class Recorder : public AM_ViewControl {
public:
    // The log belongs to the fixture and is only pointed to here, so it must outlive the control.
    Recorder(AM_ViewManBase* owner, std::vector<std::string>* log)
        : AM_ViewControl(owner, kRect), log(log)
    {
        setName("recorder");
    }
    const char* getTypeName() const override { return "Recorder"; }
    bool handleMenuCommand(const float*, int32_t, int32_t, const AM_MenuEntry& entry) override
    {
        // The tag identifies the entry, not its position in the menu: choosing the second entry of
        // openRecorderMenu() records "menu:12".
        log->push_back("menu:" + std::to_string(entry.tag));
        return true;
    }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        // In the tests below the value is 0 when a text was accepted and 1 when the request was
        // cancelled. Other message types are not logged.
        if (type == 67) {
            log->push_back("text:" + std::to_string(value));
        }
        // The base class still gets each message, the recorded one included.
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    static constexpr float kRect[4] = {0, 0, 20, 20};
    std::vector<std::string>* log;
};

// The view manager with the save of a preset recorded instead of done.
class TestViewMan : public AM_Cairo_ViewMan {
public:
    using AM_Cairo_ViewMan::AM_Cairo_ViewMan;
    // One "list:name" text for each save that was asked for, in the order of the calls. It stays
    // empty when the form's answer leads to no save.
    std::vector<std::string> saves;

protected:
    bool savePresetInto(const std::string& listName, const std::string& name) override
    {
        saves.push_back(listName + ":" + name);
        // Reports success, so the caller goes on as after a real save, although no preset is
        // written.
        return true;
    }
};

// Each test gets an opened view manager with a Recorder under its root view. No helper is
// installed by default: a test that expects an answer calls installStub() first, and the one about
// the missing helper relies on its absence.
class CairoViewMan : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
        engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
        // Only this index is kept. The comment and the category are reached as metaIndex + 1 and +
        // 2, so the three parameters must be added one after the other in this order.
        metaIndex = engine.addParameter("PCore", "MetaA", "Author", AM_ParamTypeText, 0, 128);
        engine.addParameter("PCore", "MetaB", "Comment", AM_ParamTypeText, 0, 512);
        engine.addParameter("PCore", "MetaCat", "Category", AM_ParamTypeText, 0, 512);
        engine.texts[static_cast<size_t>(metaIndex)] = "old author";
        engine.texts[static_cast<size_t>(metaIndex + 1)] = "old comment";
        engine.texts[static_cast<size_t>(metaIndex + 2)] = "old category";

        // The stub goes where the dialog helper itself looks for its program. The folder around it
        // also holds the stub's control files, such as "sleep".
        helperPath = AM_DialogHelper::getDialogHelperPath();
        folder = helperPath.substr(0, helperPath.rfind('/'));
        const std::string resources = AM_Test::makeTempDir("resources");
        // The script has to exist before openGUI() below. If writing it fails, the assertion
        // leaves SetUp() with vm still null.
        ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt",
                                       "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n"));
        vm = std::make_unique<TestViewMan>(&bridge, 0, nullptr, nullptr);
        vm->setProductInfo(AM_HeadlessViewMan::testProductIdentity());
        vm->setResourcePath(AM_ViewResource::FOLDER, resources);
        float rect[4] = {0, 0, 400, 300};
        vm->openGUI(rect);
        recorder = new Recorder(vm.get(), &log);
        vm->getRootView()->addChildControl(recorder, AM_ViewControl::ALL_LAYERS, false);
    }
    void TearDown() override
    {
        // TearDown() also runs after a failed SetUp(), when vm may be null. Resetting vm here
        // matters because log is declared after vm and would otherwise be destroyed first, while
        // the recorder still points to it.
        if (vm) {
            vm->closeGUI();
            vm.reset();
        }
    }

    // The stand-in helper (AM_DialogStandIn.h) at helperPath.
    void installStub(const std::string& answer, mode_t mode = 0755) { AM_DialogStandIn::install(helperPath, answer, mode); }
    // Changes what an installed stub prints without installing it again, so one installStub("")
    // can serve a whole table of cases.
    void setAnswer(const std::string& answer) { AM_DialogStandIn::setAnswer(helperPath, answer); }
    Arguments recordedArguments() const { return AM_DialogStandIn::recordedArguments(helperPath); }
    // Idle ticks of the dialogs until every helper has answered.
    void answerDialogs()
    {
        // The deadline turns a helper that never answers into a failed test instead of an endless
        // loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vm->getDialogHelper().runningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Answers are delivered from inside this call, on the test's own thread, so the log
            // needs no locking.
            vm->pollDialogs();
        }
        // A failed ASSERT returns from this function only; the calling test goes on with its next
        // line.
        ASSERT_EQ(vm->getDialogHelper().runningCount(), 0u);
    }
    // A context menu of the recorder: Copy (tag 11), Paste (12) with its
    // alternate Paste Special (13).
    void openRecorderMenu()
    {
        // The entries count from 1 in the order they are added: Copy is 1, Paste is 2 and Paste
        // Special is 3. The helper answers with these numbers, not with the tags.
        vm->openMenu(recorder, kPoint, 0);
        vm->addMenuItem(0, 11, "Copy", 0, 0, nullptr);
        vm->addMenuItem(0, 12, "Paste", 0, AM_MenuTable::HAS_ALTERNATE, nullptr);
        vm->addMenuItem(0, 13, "Paste Special", 0, AM_MenuTable::ALTERNATE, nullptr);
    }
    // The button that opened the menu comes up.
    void release(int button = 1)
    {
        // The release takes the path of the window's input instead of calling the menu code
        // directly, because a pending menu is shown only when a button comes up.
        AM_X11ViewManInput input(*vm);
        input.mouseRelease(kPoint[0], kPoint[1], button);
    }
    // Offset 0 is the author, 1 the comment and 2 the category.
    std::string engineText(int32_t offset) const { return engine.texts[static_cast<size_t>(metaIndex + offset)]; }

    AM_FakeEngine engine;
    // Holds on to the engine, which is therefore declared before it and destroyed after it.
    AM_HeadlessBridge bridge{engine};
    std::unique_ptr<TestViewMan> vm;
    Recorder* recorder = nullptr;
    std::vector<std::string> log;
    std::string helperPath;
    std::string folder;
    int32_t metaIndex = -1;
};

} // namespace

TEST_F(CairoViewMan, WindowCopiesAreScaledAndRoundedOutwardToDevicePixels)
{
    struct Case {
        float scale;
        float rect[4];
        AM_WindowCopy expected;
    };
    // Rectangles are x, y, width and height. In the second case the left edge is 10.2 * 1.5 =
    // 15.3, rounded down to 15, and the right edge is 11.2 * 1.5 = 16.8, rounded up to 17, which
    // gives the width 2. In the last case the edges -8 and 12 are cut at 0, so 12 of the 20 pixels
    // remain.
    const Case cases[] = {
        {1.5f, {10, 10, 20, 20}, {15, 15, 30, 30}},
        {1.5f, {10.2f, 10.2f, 1, 1}, {15, 15, 2, 2}},
        {1.0f, {0.5f, 0.5f, 0.2f, 0.2f}, {0, 0, 1, 1}},
        {2.0f, {-4, -4, 10, 10}, {0, 0, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The scale must be set before the copy is queued, since the list already holds device
        // pixels when it is read below.
        vm->getCairoContext().setScale(c.scale);
        vm->queueWindowCopy(c.rect);
        ASSERT_EQ(vm->getQueuedCopies().size(), 1u);
        EXPECT_EQ(vm->getQueuedCopies()[0], c.expected);
        vm->repaint();
        EXPECT_TRUE(vm->getQueuedCopies().empty()) << "the pass empties the list";
    }
    // A rectangle without width is not queued at all, so rounding outward cannot turn it into a
    // strip one pixel wide.
    const float empty[4] = {5, 5, 0, 3};
    vm->queueWindowCopy(empty);
    EXPECT_TRUE(vm->getQueuedCopies().empty());
    EXPECT_EQ(vm->getStoredText(), "");
    EXPECT_TRUE(vm->setStoredText("kept"));
    EXPECT_EQ(vm->getStoredText(), "kept");
}

TEST_F(CairoViewMan, TwoMenuRequestsBeforeAReleaseShowOneMenuInTheSecondMode)
{
    // Entry 3 is Paste Special, which is on show only in the mode with alternates. The answer thus
    // also proves that the second request's mode won.
    installStub("3");
    openRecorderMenu();
    vm->runMenu(0, 0);
    // Replaces the mode of the request still waiting; it does not add a second menu.
    vm->runMenu(AM_MenuTable::SHOW_ALTERNATES, 0);
    EXPECT_TRUE(vm->isPopupPending());
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u) << "nothing is shown before the release";
    release(2); // any button's release shows it
    EXPECT_FALSE(vm->isPopupPending());
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 1u);
    answerDialogs();
    // Each label is followed by its entry number. Paste Special takes the place of Paste but keeps
    // its own number 3, so the answer "3" leads to tag 13 without renumbering.
    EXPECT_EQ(recordedArguments(), (Arguments{"menu", "Copy", "1", "Paste Special", "3"}));
    EXPECT_EQ(log, (std::vector<std::string>{"menu:13"}));
    EXPECT_FALSE(vm->isMenuOpen()) << "an answered menu is closed";
    release();
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u) << "one menu for the two requests";
}

TEST_F(CairoViewMan, MenuAnswersThatNameNoEntryRouteNothingAndCloseTheMenu)
{
    struct Case {
        const char* answer;
        std::vector<std::string> routed;
    };
    // A line end after the number is accepted. Text, a negative number, a number past the three
    // entries and an empty answer all count as no choice.
    const Case cases[] = {
        {"2\n", {"menu:12"}}, {"abc", {}}, {"-1", {}}, {"4", {}}, {"", {}},
    };
    installStub("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The recorder's log runs on over the whole test, so each case starts by emptying it.
        log.clear();
        setAnswer(c.answer);
        openRecorderMenu();
        vm->runMenu(0, 0);
        release();
        answerDialogs();
        EXPECT_EQ(log, c.routed);
        EXPECT_FALSE(vm->isMenuOpen());
    }
}

TEST_F(CairoViewMan, AnAnswerForAReplacedMenuRoutesNothingAndLeavesTheNewMenuOpen)
{
    // The helper's menu does not hold the editor: a second menu can open
    // before the first answers. Its "1" would have run the new table's entry 1.
    installStub("1");
    // The stub now waits 0.3 seconds before it answers, which leaves time to open the second menu
    // while the first helper is running.
    ASSERT_TRUE(AM_Test::writeFile(folder + "/sleep", "0.3"));
    openRecorderMenu();
    vm->runMenu(0, 0);
    release();
    // Replaces the menu table while the first helper is still out. Its late "1" would name Delete
    // here, though the user was shown Copy.
    vm->openMenu(recorder, kPoint, 0);
    vm->addMenuItem(0, 31, "Delete", 0, 0, nullptr);
    answerDialogs();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(vm->isMenuOpen());
    // The new menu still works: its entry 1 carries tag 31.
    ASSERT_TRUE(vm->chooseMenuEntry(1));
    EXPECT_EQ(log, (std::vector<std::string>{"menu:31"}));
}

TEST_F(CairoViewMan, ClosingWithAMenuOpenKillsTheHelperAndRoutesNothing)
{
    installStub("1");
    // Far longer than the 10 seconds allowed below, so a closing that waited for the helper would
    // fail the test.
    ASSERT_TRUE(AM_Test::writeFile(folder + "/sleep", "30"));
    openRecorderMenu();
    vm->runMenu(0, 0);
    release();
    ASSERT_EQ(vm->getDialogHelper().runningCount(), 1u);
    const auto before = std::chrono::steady_clock::now();
    vm->closeGUI();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "killed, not waited for";
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u);
    // Polling after the closing must find no answer left over from the killed helper.
    vm->pollDialogs();
    EXPECT_TRUE(log.empty());
    // A menu asked for after the closing is never shown.
    vm->runMenu(0, 0);
    release();
    EXPECT_EQ(vm->getDialogHelper().runningCount(), 0u);
}

TEST_F(CairoViewMan, TextInputAnswersTheClientWithMessage67)
{
    struct Case {
        const char* answer;
        const char* buffer;
        const char* message;
    };
    // A buffer of 8 bytes holds 7 characters; one line end is dropped.
    const Case cases[] = {
        {"a long answer\n", "a long ", "text:0"},
        {"short\n", "short", "text:0"},
        {"", "before", "text:1"},
    };
    installStub("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        log.clear();
        setAnswer(c.answer);
        char buffer[8] = "before";
        // The answer is written into the buffer later, during answerDialogs(), so the buffer must
        // stay alive until then.
        vm->requestTextInput(recorder, sizeof buffer, buffer, nullptr);
        answerDialogs();
        EXPECT_EQ(recordedArguments(), (Arguments{"text-input"}));
        EXPECT_STREQ(buffer, c.buffer);
        EXPECT_EQ(log, (std::vector<std::string>{c.message}));
        EXPECT_FALSE(vm->isTextInputOpen());
    }
}

TEST_F(CairoViewMan, AnAnswerForAReplacedTextRequestIsDropped)
{
    // The first helper answers while a second request on the same client
    // and buffer is open: its text belonged to the cancelled request.
    installStub("");
    // Both requests share this buffer, so a late write by the first one would show up in the text
    // checked at the end.
    char buffer[16] = "";
    ::setenv("AM_STUB_ANSWER", "first", 1);
    ::setenv("AM_STUB_SLEEP", "0", 1);
    // The variables are set before each request because a helper takes its environment at its
    // start. This one answers at once with "first", the next one after half a second with
    // "second".
    vm->requestTextInput(recorder, sizeof buffer, buffer, nullptr);
    ::setenv("AM_STUB_ANSWER", "second", 1);
    ::setenv("AM_STUB_SLEEP", "0.5", 1);
    // Opening the second request cancels the first, which gives the "text:1" at the head of the
    // log.
    vm->requestTextInput(recorder, sizeof buffer, buffer, nullptr);
    ::unsetenv("AM_STUB_ANSWER");
    ::unsetenv("AM_STUB_SLEEP");
    answerDialogs();
    EXPECT_STREQ(buffer, "second");
    EXPECT_EQ(log, (std::vector<std::string>{"text:1", "text:0"}));
}

TEST_F(CairoViewMan, AMissingOrWorldWritableHelperLogsMarksTheProblemAndCancelsAtOnce)
{
    // Without the helper the request was left open for ever (the modal state
    // stayed raised): it is cancelled at once now.
    AM_LogCapture logged;
    char buffer[8] = "x";
    // No stub is installed yet, so the cancel arrives inside this call and no polling is needed.
    vm->requestTextInput(recorder, sizeof buffer, buffer, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"text:1"}));
    EXPECT_FALSE(vm->isTextInputOpen());
    EXPECT_NE(vm->getInstallationProblem().find("missing"), std::string::npos);
    EXPECT_NE(logged.take().find("missing"), std::string::npos);

    // The stub would answer "Overwrite", which is choice 2. Getting 0 below shows that a helper
    // everyone can write to is not asked.
    installStub("Overwrite", 0777);
    EXPECT_EQ(vm->fileExistsChoice(), 0);
    EXPECT_NE(vm->getInstallationProblem().find("writable"), std::string::npos);
    EXPECT_EQ(vm->getModalDepth(), 0);
    openRecorderMenu();
    vm->runMenu(0, 0);
    release();
    EXPECT_FALSE(vm->isMenuOpen()) << "a menu that cannot be shown is closed";
}

TEST_F(CairoViewMan, FileExistsChoiceAsksTheHelperAndLowersTheModalDepthAfter)
{
    struct Case {
        const char* answer;
        int32_t choice;
    };
    // The answer must match a button exactly: "Backup" with a line end is already a cancel, unlike
    // the menu and text answers, which tolerate one. The choices are 0 for cancel, 1 for backup
    // and 2 for overwrite.
    const Case cases[] = {{"Backup\n", 0}, {"Backup", 1}, {"Overwrite", 2}, {"", 0}, {"Cancel", 0}};
    installStub("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        setAnswer(c.answer);
        // This call returns the choice itself, so no answerDialogs() follows. The modal depth must
        // be back at 0 on a cancel too.
        EXPECT_EQ(vm->fileExistsChoice(), c.choice);
        EXPECT_EQ(vm->getModalDepth(), 0);
    }
    EXPECT_EQ(recordedArguments()[0], "message");
    setAnswer("Yes");
    EXPECT_EQ(vm->showMessageBox("Title", "Text", {"Yes", "No"}, 2), "Yes");
    EXPECT_EQ(recordedArguments(), (Arguments{"msgv2", "Title", "Question", "Text", "Yes", "No"}));
    setAnswer("/home/someone/Kit.tarvo-soundset");
    EXPECT_EQ(vm->selectFile("Select", "/home", "*.tarvo-soundset", "Sets"),
              std::optional<std::string>("/home/someone/Kit.tarvo-soundset"));
    EXPECT_EQ(vm->getModalDepth(), 0);
}

TEST_F(CairoViewMan, SavePresetFormWritesTheMetaTextsAndSavesANamedPreset)
{
    struct Case {
        std::string answer;
        std::vector<std::string> saves;
        std::string author;
        std::string lastName;
    };
    // An answer is four fields, each ended by a zero byte: name, author, comment and category. The
    // lengths are given because a string built from the bare literal would stop at the first zero.
    // The author loses its outer blanks. An empty name or one with a slash saves nothing, yet the
    // meta texts are still written.
    const Case cases[] = {
        {std::string("Kick One\0  Me  \0comment\0category\0", 33), {"Presets:Kick One"}, "Me", "Kick One"},
        {std::string("\0Only Meta\0c\0k\0", 15), {}, "Only Meta", ""},
        {std::string("a/b\0Refused\0c\0k\0", 16), {}, "Refused", ""}, // a message box says why
    };
    installStub("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.author);
        vm->saves.clear();
        setAnswer(c.answer);
        vm->requestSavePreset("Presets", "Fallback", 0);
        answerDialogs();
        // Only the first case meets the texts set in SetUp(); its answer then replaces the comment
        // and the category, so later forms start with other arguments.
        if (c.saves.size() == 1) {
            EXPECT_EQ(recordedArguments(),
                      (Arguments{"save-preset", "Fallback", "old author", "old comment", "old category"}));
        }
        EXPECT_EQ(vm->saves, c.saves);
        EXPECT_EQ(engineText(0), c.author);
        // The name is static, so it is shared by all view managers. The later cases expect it
        // empty again after "Kick One", so a request that saves nothing must not leave the old
        // name behind.
        EXPECT_EQ(AM_Cairo_ViewMan::getLastSavedPresetName(), c.lastName);
        // Only the author is put back; the comment and the category keep what the last case wrote,
        // which the two checks after the loop read.
        engine.texts[static_cast<size_t>(metaIndex)] = "old author";
    }
    EXPECT_EQ(engineText(1), "c");
    EXPECT_EQ(engineText(2), "k");
}

TEST_F(CairoViewMan, IdleListenersRemovedDuringTheWalkLeaveAfterIt)
{
    // Counts its ticks and can run a callback from inside one, which lets a listener change the
    // list during the walk.
    struct Listener : AM_IdleListener {
        std::function<void()> onTick;
        int ticks = 0;
        void idleTick() override
        {
            ++ticks;
            if (onTick) {
                onTick();
            }
        }
    };
    Listener first;
    Listener second;
    Listener third;
    vm->addIdleListener(&first);
    vm->addIdleListener(&second);
    vm->addIdleListener(&third);
    // The first takes itself and the second off in the middle of the walk.
    first.onTick = [&] {
        // The walk is still going on here, so the entries may not shift: third must get its turn
        // in this same pass.
        vm->removeListener(&first);
        vm->removeListener(&second);
    };
    // A repaint pass also ticks the idle listeners, so no timer is needed.
    vm->repaint();
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 0) << "removed before its turn";
    EXPECT_EQ(third.ticks, 1);
    EXPECT_EQ(vm->getIdleListenerCount(), 1);
    vm->repaint();
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(third.ticks, 2);
    // The listeners live on this function's stack while the view manager lives until TearDown(),
    // so the last one must be taken off before the function ends.
    vm->removeListener(&third);
}

TEST(LinuxEditor, WithoutAnXServerTheEditorIsNotOpenedAndSaysSo)
{
    const char* display = std::getenv("DISPLAY");
    // Copied because the setenv() below may invalidate the pointer that getenv() returned.
    // Afterwards display is only tested for null.
    const std::string saved = display ? display : "";
    ::setenv("DISPLAY", "/nonexistent/x11-socket:0", 1);
    AM_LogCapture logged;
    AM_FakeEngine engine;
    AM_HeadlessBridge bridge{engine};
    AM_LinuxEditor editor;
    // The checks from here on are EXPECTs, so a failure still reaches the lines that restore the
    // environment.
    EXPECT_FALSE(editor.open(&bridge, nullptr, AM_X11Window::kRootParent, AM_LinuxEditor::kInitialSideClap));
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(editor.getWindow(), nullptr);
    EXPECT_EQ(editor.getConnectionFd(), -1);
    EXPECT_NE(logged.take().find("Could not create the plugin window"), std::string::npos);
    // A variable that was not set is removed again; setting it to an empty text would not be the
    // same state for later tests.
    if (display) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}
