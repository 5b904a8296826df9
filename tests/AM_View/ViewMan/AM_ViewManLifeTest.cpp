// The view manager's life cycle: construction and closing with the
// process-wide counts, the product's preferences across two editors, the
// scale from "GScale", the messages of the opening and the resource folders.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AM_View/Controls/Wires/AM_WireCacheUpdater.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "graphics/AM_Context.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kMinimalScript[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 200 100'\n";

std::string preferencesFile()
{
    return AM_Test::tempHome() + "/.tarvo/Drumkrake/Support/com.tarvo.Drumkrake.Preferences.txt";
}

} // namespace

// The closing leaves nothing behind, whether the host called closeGUI or
// only destroyed the editor (which used to terminate on the joinable loader
// thread, let the counts drift and skip the save).
TEST(ViewManLife, ClosingOrDestroyingRestoresTheProcessCounts)
{
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closeGUI, then destroyed" : "destroyed without closeGUI");
        const int32_t blocksBefore = trackedAllocStats().liveBlocks;
        {
            AM_HeadlessEditor editor;
            editor.writeScript(kMinimalScript);
            AM_HeadlessViewMan& viewMan = editor.open();
            viewMan.setPreference("All", "Marker", closeFirst ? "closed" : "destroyed", 0, 0, false);
            const AM_ViewMan::ProcessCounts open = AM_ViewMan::getProcessCounts();
            EXPECT_EQ(open.viewManagers, 1);
            EXPECT_EQ(open.productEntries, 1);
            EXPECT_EQ(open.preferenceStores, 1);
            EXPECT_TRUE(open.registrarAlive);
            if (closeFirst) {
                editor.close();
            }
            editor.destroy();
        }
        const AM_ViewMan::ProcessCounts after = AM_ViewMan::getProcessCounts();
        EXPECT_EQ(after.viewManagers, 0);
        EXPECT_EQ(after.productEntries, 0);
        EXPECT_EQ(after.preferenceStores, 0);
        EXPECT_FALSE(after.registrarAlive);
        EXPECT_EQ(trackedAllocStats().liveBlocks, blocksBefore);
        if (closeFirst) {
            // The first save made the missing support folder, private to its user.
            struct stat info{};
            ASSERT_EQ(::stat((AM_Test::tempHome() + "/.tarvo/Drumkrake/Support").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0755u);
        }
        // The last editor saved, also when it was only destroyed.
        EXPECT_NE(AM_Test::readFile(preferencesFile()).find(closeFirst ? "All:Marker:closed" : "All:Marker:destroyed"),
                  std::string::npos);
    }
}

TEST(ViewManLife, TwoEditorsLoadOnceAndTheLastOneSaves)
{
    boost::filesystem::create_directories(AM_Test::tempHome() + "/.tarvo/Drumkrake/Support");
    ASSERT_TRUE(AM_Test::writeFile(preferencesFile(), "V_PROPERTY name='Preference' id='0' value='All:Colour:red'\n"));

    AM_HeadlessEditor first;
    first.writeScript(kMinimalScript);
    AM_HeadlessViewMan& one = first.open();
    ASSERT_STREQ(one.findPreference("All", "Colour", 0), "red");
    // The second editor shares the store and does not read the file again.
    one.setPreference("All", "Colour", "blue", 0, 0, false);
    AM_HeadlessEditor second;
    second.resourceFolder = first.resourceFolder;
    AM_HeadlessViewMan& two = second.open();
    EXPECT_EQ(two.getProductOpenCount(), 2);
    EXPECT_STREQ(two.findPreference("All", "Colour", 0), "blue");

    EXPECT_EQ(AM_View_ControlsRegistrar::getUserCount(), 2);

    first.close();
    EXPECT_EQ(AM_Test::readFile(preferencesFile()).find("All:Colour:blue"), std::string::npos);
    EXPECT_EQ(two.getProductOpenCount(), 1);
    EXPECT_TRUE(AM_ViewMan::getProcessCounts().registrarAlive);
    second.close();
    EXPECT_NE(AM_Test::readFile(preferencesFile()).find("All:Colour:blue"), std::string::npos);
    EXPECT_FALSE(AM_ViewMan::getProcessCounts().registrarAlive);
}

// The cable-image worker lives while any editor is open: closing one drops
// only its own jobs, the last close stops the thread.
TEST(ViewManLife, TheLastEditorToCloseStopsTheCableImageWorker)
{
    AM_HeadlessEditor first;
    first.writeScript(kMinimalScript);
    AM_HeadlessViewMan& one = first.open();
    AM_HeadlessEditor second;
    second.resourceFolder = first.resourceFolder;
    AM_HeadlessViewMan& two = second.open();

    auto cable = std::make_unique<AM_WireCacheSlot>();
    WireCacheJob job;
    job.editor = static_cast<const AM_ViewManBase*>(&two);
    job.slot = cable.get();
    job.pointCount = 2;
    job.points[0] = {0, 0};
    job.points[1] = {40, 30};
    job.bounds = Rect{-8, -8, 56, 46};
    AM_WireCacheUpdater::queue(job);
    EXPECT_TRUE(AM_WireCacheUpdater::isRunning());
    (void)one;

    first.close();
    EXPECT_TRUE(AM_WireCacheUpdater::isRunning()) << "the second editor is still open";
    second.close();
    EXPECT_FALSE(AM_WireCacheUpdater::isRunning());
    EXPECT_EQ(AM_WireCacheUpdater::pendingCount(), 0);
    cable.reset();
}

TEST(ViewManLife, UiOpRisesByOneAndTheEngineHearsOfTheOpeningOnce)
{
    AM_HeadlessEditor editor;
    editor.writeScript(kMinimalScript);
    AM_HeadlessViewMan& viewMan = editor.open();
    EXPECT_EQ(viewMan.getUiOpCount(), 4);
    EXPECT_EQ(editor.engine.values[0], 5.0f);
    int32_t sent = 0;
    for (const AM_HeadlessBridge::Message& message : editor.bridge.messages) {
        if (message.message == "COM_VIEW_INITIALIZED") {
            ++sent;
            EXPECT_EQ(message.targets, "AudioMan");
            EXPECT_EQ(message.argument, "");
        }
    }
    EXPECT_EQ(sent, 1);
}

TEST(ViewManLife, GScaleChoosesTheEditorSize)
{
    struct Case {
        float gScale;
        const char* defaultUiSize; // stored before the opening, or null
        float scale;
    };
    const Case cases[] = {
        {-3, nullptr, 0.7f}, {-1, nullptr, 0.9f}, {1, nullptr, 1.1f}, {10, nullptr, 2.0f},
        {0, "150%", 1.5f},   {0, nullptr, 1.0f},  {11, "80%", 0.8f},  {-4, nullptr, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gScale);
        // The size an earlier case saved must not decide this one.
        boost::filesystem::remove(preferencesFile());
        AM_HeadlessEditor editor;
        editor.writeScript(kMinimalScript);
        editor.engine.values[1] = c.gScale;
        AM_HeadlessViewMan& viewMan = editor.make();
        if (c.defaultUiSize) {
            viewMan.findProductEntry();
            viewMan.setPreference("AllViews", "DefaultUISize", c.defaultUiSize, 0, 1, false);
        }
        editor.open();
        EXPECT_NEAR(viewMan.getScale(), c.scale, 1e-6f);
        EXPECT_NEAR(viewMan.getInverseScale(), 1.0f / c.scale, 1e-5f);
        // The editor rectangle is the skin's bounding box times the scale.
        EXPECT_NEAR(editor.rect[2], 200.0f * c.scale, 1e-3f);
        EXPECT_NEAR(editor.rect[3], 100.0f * c.scale, 1e-3f);
    }
}

TEST(ViewManLife, MissingScriptLeavesTheEditorOpenWithALoggedLine)
{
    AM_LogCapture log;
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan& viewMan = editor.open();
    ASSERT_TRUE(viewMan.isOpen());
    ASSERT_NE(viewMan.getRootView(), nullptr);
    // The built-in installation pane stands in for the skin.
    ASSERT_NE(viewMan.getRootView()->getFirstChild(), nullptr);
    EXPECT_STREQ(viewMan.getRootView()->getFirstChild()->getName(), "MsgPane");
    EXPECT_NE(log.take().find("Drumkrake.txt"), std::string::npos);
    EXPECT_FALSE(viewMan.getInstallationIssues().empty());
}

// A skin the reader cannot make anything of (random bytes) showed an
// all-black editor with the reason only in the log: like a missing one, it
// shows the installation pane, which names the file and line of the first
// refused line. A skin with one bad line still shows.
TEST(ViewManLife, AnUnreadableSkinShowsTheInstallationPaneWithTheFirstRefusedLine)
{
    std::string noise = "\n\n";
    uint32_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        const char byte = static_cast<char>(state >> 24);
        noise += byte == '\n' ? ' ' : byte; // the first two lines are empty
    }
    struct Case {
        const char* what;
        std::string script;
        const char* shown;   // the root view's first control
        const char* issue;   // in the installation issue; null: none
    };
    const Case cases[] = {
        {"random bytes", noise, "MsgPane", "the skin cannot be read (Drumkrake.txt, line 3)"},
        {"words", "hello world\nfoo bar\n", "MsgPane", "the skin cannot be read (Drumkrake.txt, line 1)"},
        {"blank lines", "\n   \n\t\n", "MsgPane", "the skin Drumkrake.txt makes no controls"},
        {"one bad line", std::string(kMinimalScript) + "WHATEVER x='1'\n", "Main", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AM_LogCapture log;
        AM_HeadlessEditor editor;
        editor.writeScript(c.script);
        AM_HeadlessViewMan& viewMan = editor.open();
        ASSERT_TRUE(viewMan.isOpen());
        ASSERT_NE(viewMan.getRootView()->getFirstChild(), nullptr) << "nothing shown";
        EXPECT_STREQ(viewMan.getRootView()->getFirstChild()->getName(), c.shown);
        const std::vector<std::string>& issues = viewMan.getInstallationIssues();
        if (!c.issue) {
            EXPECT_TRUE(issues.empty());
            continue;
        }
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_NE(issues[0].find(c.issue), std::string::npos) << issues[0];
        // The pane's message is the issue; the log has the refused line's reason too.
        auto* pane = dynamic_cast<AM_GuiObject*>(viewMan.getRootView()->getFirstChild());
        ASSERT_NE(pane, nullptr);
        EXPECT_NE(AM_GuiObject::findChildByName(pane, "Message"), nullptr);
        EXPECT_NE(log.take().find(c.issue), std::string::npos);
    }
}

TEST(ViewManLife, ResourceFoldersAreMadePrivateAndOnlyFoldersAndFilesCount)
{
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan& viewMan = editor.make();
    const std::string base = AM_Test::makeTempDir("folders");
    viewMan.setResourceFolder(base, "Skins/Dark", 4);
    ASSERT_TRUE(viewMan.getResourcePath(4).has_value());
    struct stat info{};
    ASSERT_EQ(::stat((base + "/Skins/Dark").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    // A file where the folder should be empties the entry.
    ASSERT_TRUE(AM_Test::writeFile(base + "/plain", "x"));
    viewMan.setResourceFolder(base, "plain", 4);
    EXPECT_FALSE(viewMan.getResourcePath(4).has_value());
    // Resource files open only when set, and a FIFO is not read.
    EXPECT_EQ(viewMan.openResourceFile(7, false), nullptr);
    ASSERT_EQ(::mkfifo((base + "/EditorSetup.txt").c_str(), 0600), 0);
    viewMan.setResourcePath(7, base + "/EditorSetup.txt");
    EXPECT_EQ(viewMan.openResourceFile(7, false), nullptr);
    viewMan.setResourcePath(8, base + "/plain");
    std::FILE* file = viewMan.openResourceFile(8, false);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

// With the skin editor the setup panes are read before the root view, which
// then becomes the first child of "editRootControl"; the panes start hidden
// and the skin is read editable.
TEST(ViewManLife, SkinEditorReadsItsSetupBeforeTheEditableSkin)
{
    AM_HeadlessEditor editor;
    editor.skinEditor = true;
    editor.writeFile("EditorSetup.txt", "CONTROL type='Layout-Stack' name='Inspector' bounds='0 0 50 50'\n");
    editor.writeScript(kMinimalScript);
    AM_HeadlessViewMan& viewMan = editor.open();
    ASSERT_TRUE(viewMan.isEditorEnabled());
    AM_ViewControl* editRoot = viewMan.getEditRootControl();
    ASSERT_EQ(editRoot->getFirstChild(), viewMan.getRootView());
    auto* inspector = dynamic_cast<AM_ViewControl*>(viewMan.getRootView()->getNextSibling());
    ASSERT_NE(inspector, nullptr);
    EXPECT_STREQ(inspector->getName(), "Inspector");
    EXPECT_FALSE(inspector->isShown(false));
    auto* main = dynamic_cast<AM_ViewControl*>(viewMan.getRootView()->getFirstChild());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->getState() & AM_ViewControl::STATE_EDIT);
    EXPECT_TRUE(viewMan.isEditMode());
    // The editor keeps the host's rectangle: the skin is being edited.
    EXPECT_EQ(editor.rect[2], 400.0f);
}

// A host that closes the editor from inside an idle pass (which holds the
// GUI mutex) closes it on the same thread: the mutex is taken again.
TEST(ViewManLife, ClosingInsideTheGuiMutexDoesNotDeadlock)
{
    AM_HeadlessEditor editor;
    editor.writeScript(kMinimalScript);
    editor.open();
    {
        std::lock_guard<std::recursive_mutex> idle(AM_ViewMan::getGuiMutex());
        editor.close();
    }
    EXPECT_FALSE(editor.viewMan->isOpen());
    EXPECT_EQ(editor.viewMan->getViewHost(), nullptr);
    EXPECT_EQ(AM_ViewMan::getOpenViewManagerCount(), 0);
    // A second closeGUI and the destruction after it change nothing.
    editor.close();
    editor.destroy();
    EXPECT_EQ(AM_ViewMan::getOpenViewManagerCount(), 0);
}

// Text requests: a scripted text answers at once (copied, cut to the
// buffer); a new root view drops an open request without answering it, as
// its client may be one of the controls that go.
TEST(ViewManLife, TextRequestsAnswerOrAreDroppedWithTheRootView)
{
    AM_HeadlessEditor editor;
    editor.writeScript(kMinimalScript);
    AM_HeadlessViewMan& viewMan = editor.open();
    viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
    auto* knob = dynamic_cast<AM_TestKnob*>(viewMan.createControl("TestKnob", nullptr));
    ASSERT_NE(knob, nullptr);
    viewMan.getRootView()->addChildControl(knob, AM_ViewControl::ALL_LAYERS, false);
    char buffer[6] = {};
    viewMan.scriptedTexts.push_back("Hello world");
    viewMan.requestTextInput(knob, sizeof buffer, buffer, buffer);
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_FALSE(viewMan.isTextInputOpen());
    EXPECT_EQ(std::count(knob->messages.begin(), knob->messages.end(), 67), 1);

    viewMan.requestTextInput(knob, sizeof buffer, buffer, buffer);
    ASSERT_TRUE(viewMan.isTextInputOpen());
    viewMan.createRootView();
    EXPECT_FALSE(viewMan.isTextInputOpen());
    EXPECT_EQ(viewMan.getRootView()->getFirstChild(), nullptr);
    EXPECT_EQ(viewMan.getEditRootControl()->getFirstChild(), viewMan.getRootView());
}

// The product's store outlives the controls: a control that listens to a
// preference leaves its entry's listeners when a new root view replaces it
// and when the editor closes (a later change used to reach a freed control).
TEST(ViewManLife, ControlsLeaveTheListenersOfTheStoreWhenTheyGo)
{
    AM_HeadlessEditor editor;
    editor.writeScript("CONTROL type='TestTimer' name='Ticker' bounds='0 0 20 20'\n");
    AM_HeadlessViewMan& viewMan = editor.make();
    viewMan.registerTestType("TestTimer", &AM_TestTimer::create, 20, 20);
    editor.open();
    const auto listenerCount = [&viewMan]() {
        const PreferenceEntry* entry = AM_Preferences::findEntry(viewMan.getPreferencesView(), "All", "Speed", 0);
        return entry ? entry->listeners.size() : size_t{99};
    };
    ASSERT_EQ(listenerCount(), 1u);
    viewMan.createRootView();
    EXPECT_EQ(listenerCount(), 0u);
    viewMan.setPreference("All", "Speed", "9", 0, 0, false);
}

// A SegmentSelector listening to another one's port, and a ModAssigner that
// broadcasts as it goes: the tree's teardown at closeGUI used to leave the
// listener pointing into the freed ports of the control it listens to, and
// the assigner's message then read them. Both orders of the two going.
TEST(ViewManLife, AListenerIntoAControlThatGoesFirstIsForgottenAtClose)
{
    constexpr char kListener[] = "LISTENER control='Dst' port='Row 1' listento='Src' extport='Select A'\n";
    constexpr char kSource[] = "CONTROL type='SegmentSelector' name='Src' bounds='0 0 256 64' parent='Main'\n";
    constexpr char kAssigner[] = "CONTROL type='ModAssigner' name='MA' bounds='0 70 64 12' parent='Main'\n";
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "the listened-to control goes before the assigner" : "it goes after the assigner");
        const int32_t blocksBefore = trackedAllocStats().liveBlocks;
        {
            AM_HeadlessEditor editor;
            editor.writeScript(std::string("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n") +
                               (sourceFirst ? std::string(kSource) + kAssigner : std::string(kAssigner) + kSource) +
                               "CONTROL type='SegmentSelector' name='Dst' bounds='0 100 256 64'\n" + kListener);
            AM_HeadlessViewMan& viewMan = editor.open();
            auto* source =
                dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan.getEditRootControl(), "Src"));
            ASSERT_NE(source, nullptr);
            ASSERT_NE(AM_GuiObject::findChildByName(viewMan.getEditRootControl(), "MA"), nullptr);
            ASSERT_EQ(source->findPortByName("Select A")->listenerCount, 1) << "the listener is linked";
            editor.close();
            editor.destroy();
        }
        EXPECT_EQ(trackedAllocStats().liveBlocks, blocksBefore);
    }
}

// setScale resizes the drawing context and the host window to the first top
// control's size times the scale (floored) and tells the controls (75).
TEST(ViewManLife, ScaleResizesTheContextAndTheHostWindow)
{
    AM_HeadlessEditor editor;
    editor.writeScript("CONTROL type='TestKnob' name='Main' bounds='0 0 201 101'\n");
    AM_HeadlessViewMan& viewMan = editor.make();
    viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
    editor.open();
    auto* main = dynamic_cast<AM_TestKnob*>(viewMan.getRootView()->getFirstChild());
    ASSERT_NE(main, nullptr);
    viewMan.setScale(1.5f);
    EXPECT_FLOAT_EQ(viewMan.getInverseScale(), 1.0f / 1.5f);
    const std::vector<AM_FakeBridge::Call> resizes = editor.bridge.callsOf("resize");
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().index, 301);
    EXPECT_EQ(resizes.back().value, 151.0f);
    ASSERT_NE(viewMan.getDrawContext(), nullptr);
    EXPECT_EQ(viewMan.getDrawContext()->getWidth(), 301);
    EXPECT_EQ(std::count(main->messages.begin(), main->messages.end(), AM_ControlMessage::SCALE_CHANGED), 1);
    // Scales that are no size are refused.
    viewMan.setScale(0.0f);
    viewMan.setScale(std::nanf(""));
    EXPECT_FLOAT_EQ(viewMan.getScale(), 1.5f);
}

// showPane hides the current pane group before it shows another, shows the
// current one again, and keeps at most 31 characters of the name.
TEST(ViewManLife, PaneGroupsHideTheOldOneFirst)
{
    AM_HeadlessEditor editor;
    editor.writeScript("CONTROL type='TestKnob' name='Main' bounds='0 0 50 50'\n");
    AM_HeadlessViewMan& viewMan = editor.make();
    viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
    editor.open();
    auto* main = dynamic_cast<AM_TestKnob*>(viewMan.getRootView()->getFirstChild());
    ASSERT_NE(main, nullptr);
    const auto shown = [main]() { return std::count(main->messages.begin(), main->messages.end(), 78); };
    viewMan.showPane("Filter");
    EXPECT_EQ(shown(), 1);
    viewMan.showPane("Filter");
    EXPECT_EQ(shown(), 2);
    const std::string longName(40, 'p');
    viewMan.showPane(longName.c_str());
    EXPECT_EQ(shown(), 4);
    EXPECT_EQ(std::string(viewMan.getCurrentPaneName()), std::string(31, 'p'));
}

// The selection chain is linked anew from the root view after each change;
// the root view and locked controls are never selected.
TEST(ViewManLife, SelectionIsLinkedFromTheRootView)
{
    AM_HeadlessEditor editor;
    editor.writeScript("CONTROL type='TestPane' name='Main' bounds='0 0 100 100'\n"
                       "CONTROL type='TestKnob' name='A' bounds='0 0 10 10' parent='Main'\n"
                       "CONTROL type='TestKnob' name='B' bounds='20 0 10 10' parent='Main'\n");
    AM_HeadlessViewMan& viewMan = editor.make();
    viewMan.registerTestType("TestKnob", &AM_TestKnob::create, 48, 48);
    viewMan.registerTestType("TestPane", &AM_TestPane::create, 100, 100);
    editor.open();
    AM_ViewControl* top = viewMan.getFirstTopControl();
    auto* a = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, "A"));
    auto* b = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, "B"));
    ASSERT_TRUE(a && b);
    viewMan.selectControl(b, true);
    viewMan.selectControl(a, true);
    EXPECT_EQ(viewMan.getSelection(), a);
    EXPECT_TRUE(viewMan.hasSelectionSuccessor());
    EXPECT_EQ(a->getNextSelected(), b);
    viewMan.selectControl(viewMan.getRootView(), true);
    EXPECT_FALSE(viewMan.getRootView()->isSelected());
    b->setState(b->getState() | AM_ViewControl::STATE_LOCKED);
    viewMan.selectControl(b, false);
    EXPECT_TRUE(b->isSelected());
    viewMan.selectControl(nullptr, false);
    EXPECT_EQ(viewMan.getSelection(), nullptr);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
}
