// The view manager's clipboard object, dropped files grouped into clipboard
// items, drags routed to recording receivers (a control and a stand-in for
// the sound-set installation), the busy test of the preset side and the
// overlay panes closed and restored.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AM_View/support/AM_ViewManPresetRig.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a headless editor from a small skin script, calls the view manager directly and compares
// its answers with what the drop targets logged. Controls and the archive receiver write to one
// shared vector of strings, so a single comparison checks both who was called and in what order.
// The rig writes the script and registers the pane type before it opens the editor, because
// opening builds the panes that the tests then look up by name. The targets keep references to the
// log, so it has to be alive whenever a drag call reaches them.
constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='TestPane' name='GeneralLinkOVL' bounds='0 0 50 50' parent='Main'\n"
                         "CONTROL type='TestPane' name='PresetBrowserOVL' bounds='50 0 50 50' parent='Main'\n";

// A drop target that logs what it is told and answers as set.
class RecordingReceiver : public AM_ViewControl, public AM_DragDrop::Receiver {
public:
    // The label becomes the control's name, which note() puts before the event, as in "L:entered".
    RecordingReceiver(AM_ViewManBase* owner, const float rect[4], const char* label, std::vector<std::string>& log)
        : AM_ViewControl(owner, rect), log(log)
    {
        setName(label);
    }
    const char* getTypeName() const override { return "RecordingReceiver"; }
    void dragEntered(AM_DragDrop::DragRecord&) override { note("entered"); }
    // The comma operator logs first and then returns the answer. A receiver whose answer is left
    // at its default counts as refusing: the view manager's dragOver then gives 0.
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord&) override { return note("over"), answer; }
    void dragLeft(AM_DragDrop::DragRecord&) override { note("left"); }
    // The 7 differs from the archive receiver's 3, so the value that comes back through the view
    // manager's drop tells which target took it.
    int32_t drop(AM_DragDrop::DragRecord&) override { return note("drop"), 7; }
    void note(const char* what) { log.push_back(std::string(getName()) + ":" + what); }

    std::vector<std::string>& log;
    AM_DragDrop::Feedback answer;
};

class FakeArchiveReceiver : public AM_DragDrop::ArchiveReceiver {
public:
    explicit FakeArchiveReceiver(std::vector<std::string>& log) : log(log) {}
    void dragEntered(AM_DragDrop::DragRecord&) override { log.push_back("archive:entered"); }
    AM_DragDrop::Feedback dragOver(AM_DragDrop::DragRecord&) override
    {
        log.push_back("archive:over");
        // The first field comes back as the result of the view manager's dragOver, the second and
        // third as the feedback's text and detail.
        return AM_DragDrop::Feedback{4, "Install", "sound set", 0};
    }
    void dragLeft(AM_DragDrop::DragRecord&) override { log.push_back("archive:left"); }
    int32_t drop(AM_DragDrop::DragRecord&) override { return log.push_back("archive:drop"), 3; }
    bool isArchiveOperationRunning() const override { return running; }
    std::vector<std::string>& log;
    bool running = false;
};

struct DragRig {
    DragRig()
    {
        editor.writeScript(kSkin);
        editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        viewMan = &editor.open(400, 300);
        main = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), "Main"));
    }
    // Places a 50 x 50 target at y = 100 inside "Main", which takes ownership. With x = 100 it
    // spans 100 to 150, so the point (110, 110) hits it; with x = 200 the point (210, 110) does.
    RecordingReceiver* addReceiver(float x, const char* name)
    {
        const float rect[4] = {x, 100, 50, 50};
        auto* receiver = new RecordingReceiver(viewMan, rect, name, log);
        main->addChildControl(receiver, AM_ViewControl::ALL_LAYERS, false);
        return receiver;
    }
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    AM_ViewControl* main = nullptr;
    std::vector<std::string> log;
};

std::string text(const AM_Clipboard::Item& item, const std::string& key)
{
    const boost::any* value = item.findUserData(key);
    return value ? boost::any_cast<std::string>(*value) : std::string("<none>");
}

// Counts destructions in an integer owned by the test, which can still be read after the object is
// gone.
struct Tracked {
    explicit Tracked(int& deleted) : deleted(deleted) {}
    ~Tracked() { ++deleted; }
    int& deleted;
};

} // namespace

TEST(ViewManDragDrop, DroppedFilesFormOneItemPerProductModuleAndType)
{
    DragRig rig;
    const std::string folder = AM_Test::dataPath("view_man/w3/");
    std::vector<AM_Clipboard::Item> items;
    // Kick and Snare end up in one item although Scale.tun lies between them. The unknown
    // extension, the broken file and the missing one add nothing, so six paths give two items.
    rig.viewMan->makeItemsFromPaths({folder + "Kick.z2o", folder + "Scale.tun", folder + "notes.xyz",
                                     folder + "Snare.z2o", folder + "Broken.z2o", folder + "missing.z2o"},
                                    items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, 3);
    EXPECT_EQ(items[0].type, 1);
    EXPECT_EQ(std::get<0>(items[0].payload), (std::vector<std::string>{folder + "Kick.z2o", folder + "Snare.z2o"}));
    EXPECT_EQ(text(items[0], AM_Clipboard::kProductKey), "Drumkrake");
    EXPECT_EQ(text(items[0], AM_Clipboard::kShortModuleTypeKey), "main");
    // any_cast needs the exact stored type, so the drop source must be kept as an int32_t.
    EXPECT_EQ(boost::any_cast<int32_t>(*items[0].findUserData(AM_Clipboard::kDropSourceKey)), 0);
    EXPECT_EQ(items[1].kind, 6);
    EXPECT_EQ(std::get<0>(items[1].payload), (std::vector<std::string>{folder + "Scale.tun"}));

    std::vector<AM_Clipboard::Item> none;
    rig.viewMan->makeItemsFromPaths({folder + "notes.xyz"}, none);
    EXPECT_TRUE(none.empty());
}

TEST(ViewManDragDrop, TheClipboardObjectIsReplacedAndCleared)
{
    DragRig rig;
    int deleted = 0;
    auto first = std::make_unique<Tracked>(deleted);
    Tracked* held = rig.viewMan->setClipboardObject(first);
    EXPECT_EQ(first, nullptr) << "taken from the caller";
    EXPECT_EQ(rig.viewMan->getClipboardObject<Tracked>(), held);
    auto second = std::make_unique<Tracked>(deleted);
    rig.viewMan->setClipboardObject(second);
    EXPECT_EQ(deleted, 1) << "the first goes when the second arrives";
    // Asking for another type gives null and leaves the object in place: the count reaches 2 only
    // at the clear below.
    EXPECT_EQ(rig.viewMan->getClipboardObject<int>(), nullptr);
    rig.viewMan->clearClipboardObject();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(rig.viewMan->getClipboardObject<Tracked>(), nullptr);
}

TEST(ViewManDragDrop, DragsReachTheTargetUnderThePointerAndNotAllowedElsewhere)
{
    DragRig rig;
    RecordingReceiver* left = rig.addReceiver(100, "L");
    RecordingReceiver* right = rig.addReceiver(200, "R");
    left->answer = AM_DragDrop::Feedback{4, "Copy", "2 presets", 1};
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item paths;
    paths.type = 1;
    paths.payload = std::vector<std::string>{"a", "b"};
    AM_Clipboard::Item single;
    single.singleElement = true;
    // The element count adds up per item: two paths, one for the single element and none for the
    // empty item, which makes 3.
    drag.items = {paths, single, AM_Clipboard::Item{}};

    // (300, 200) lies inside "Main" but outside both receivers, so neither logs anything.
    drag.position[0] = 300;
    drag.position[1] = 200;
    EXPECT_EQ(rig.viewMan->dragOver(drag), 0);
    EXPECT_EQ(drag.feedback.text, "Not Allowed");
    EXPECT_TRUE(drag.changed);

    // Reset by hand, so that the next check shows what this one call did to the flag.
    drag.changed = false;
    drag.position[0] = 110;
    drag.position[1] = 110;
    EXPECT_EQ(rig.viewMan->dragOver(drag), 4);
    EXPECT_EQ(drag.feedback.text, "Copy");
    EXPECT_EQ(drag.feedback.detail, "2 presets");
    EXPECT_TRUE(drag.changed);
    drag.changed = false;
    rig.viewMan->dragOver(drag);
    EXPECT_FALSE(drag.changed) << "the same texts again";

    // A target that refuses without a text shows "Not Allowed".
    drag.position[0] = 210;
    EXPECT_EQ(rig.viewMan->dragOver(drag), 0);
    EXPECT_EQ(drag.feedback.text, "Not Allowed");
    EXPECT_EQ(rig.viewMan->getDragFeedback().text, "Not Allowed");
    EXPECT_EQ(rig.viewMan->drop(drag), 7);
    // Staying on L repeats "over" without a second "entered", and crossing to R tells L it was
    // left before R is entered. The drop is not followed by "left".
    EXPECT_EQ(rig.log, (std::vector<std::string>{"L:entered", "L:over", "L:over", "L:left", "R:entered", "R:over",
                                                 "R:drop"}));

    rig.log.clear();
    // The drop ended the earlier visit, so the same position enters R again.
    rig.viewMan->dragOver(drag);
    EXPECT_EQ(rig.viewMan->dragLeft(drag), 3) << "two paths and one single element";
    EXPECT_EQ(drag.elementCount, 3);
    EXPECT_EQ(drag.feedback.text, "");
    EXPECT_EQ(rig.log, (std::vector<std::string>{"R:entered", "R:over", "R:left"}));

    // A target that goes during the drag is not told of the end.
    rig.log.clear();
    rig.viewMan->dragOver(drag);
    // R is still the entered target here; a pointer kept past the delete would be called by
    // dragLeft.
    right->setDisposed(true, false);
    delete right;
    rig.viewMan->dragLeft(drag);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"R:entered", "R:over"}));
}

TEST(ViewManDragDrop, TheSoundSetInstallationTakesEveryDragAndMakesThePresetsBusy)
{
    DragRig bare;
    EXPECT_TRUE(bare.viewMan->isPresetSystemBusy()) << "no preset list";

    AM_ViewManPresetRig presets(kSkin, true);
    presets.editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
    AM_HeadlessViewMan& vm = presets.editor.open(400, 300);
    auto* main = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(vm.getFirstTopControl(), "Main"));
    std::vector<std::string> log;
    const float rect[4] = {100, 100, 50, 50};
    main->addChildControl(new RecordingReceiver(&vm, rect, "L", log), AM_ViewControl::ALL_LAYERS, false);
    // Sets the scan state directly, so both answers are checked without running a scan.
    implOf(*presets.database).state.store(AM_Presets::ScanState::scanning);
    EXPECT_TRUE(vm.isPresetSystemBusy());
    implOf(*presets.database).state.store(AM_Presets::ScanState::ready);
    EXPECT_FALSE(vm.isPresetSystemBusy());

    auto archive = std::make_unique<FakeArchiveReceiver>(log);
    // Ownership moves to the view manager, so this raw pointer is valid until the receiver is
    // replaced at the end of the test.
    FakeArchiveReceiver* installer = archive.get();
    vm.setArchiveReceiver(std::move(archive));
    // An installed receiver alone does not make the presets busy; its running operation does.
    EXPECT_FALSE(vm.isPresetSystemBusy());
    installer->running = true;
    EXPECT_TRUE(vm.isPresetSystemBusy());

    AM_DragDrop::DragRecord drag;
    drag.position[0] = 110;
    drag.position[1] = 110;
    EXPECT_EQ(vm.dragOver(drag), 4);
    EXPECT_EQ(drag.feedback.text, "Install");
    EXPECT_EQ(vm.drop(drag), 3);
    vm.dragLeft(drag);
    // The point lies on L, yet L logs nothing. The archive receiver gets no "entered" call, but is
    // still told of the end after the drop.
    EXPECT_EQ(log, (std::vector<std::string>{"archive:over", "archive:drop", "archive:left"}));
    // Releases the receiver while the log it refers to exists: the log is declared after the
    // preset rig and so is destroyed before it.
    vm.setArchiveReceiver(nullptr);
}

TEST(ViewManDragDrop, OverlayPanesClosedAndRestoredAreExactlyTheOpenOnes)
{
    DragRig rig;
    AM_ViewControl* top = rig.viewMan->getFirstTopControl();
    auto* link = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, "GeneralLinkOVL"));
    auto* browser = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(top, "PresetBrowserOVL"));
    ASSERT_TRUE(link && browser);
    // Hidden beforehand, so that restoring can be seen to leave a pane alone that closing did not
    // hide.
    browser->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    uint8_t state[3] = {};
    rig.viewMan->closeOverlayPanes(state, true);
    EXPECT_FALSE(link->isShown(false));
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(state[1], 0) << "a hidden pane is not marked";
    EXPECT_EQ(state[2], 0) << "a missing pane is skipped";
    // Reads the marks left by the closing call: slot 0 is 1, so the link pane is shown again and
    // its mark cleared, while slot 1 is 0 and the browser stays hidden.
    rig.viewMan->closeOverlayPanes(state, false);
    EXPECT_TRUE(link->isShown(false));
    EXPECT_FALSE(browser->isShown(false)) << "it was closed before";
    EXPECT_EQ(state[0], 0);

    EXPECT_EQ(rig.viewMan->lookupOptionList(nullptr), nullptr);
    EXPECT_EQ(rig.viewMan->lookupOptionList("No Such List"), nullptr);
}
