// The on/off button: toggling, push-only timing, double-clicks, master and
// slave groups, a client pane closed elsewhere, editor commands, bound
// button actions and their script lines, the value-text table and the
// references dropped when their control goes away.

#include "AM_View/Controls/Buttons/AM_View_Button.h"

#include "AM_View/Controls/AM_MenuHolder.h"
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"
#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_SpecialFolders.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Packs four characters into one number, the first in the highest byte: "undo" becomes 0x756E646F,
// the same digits the script lines show for ActionID. The array length of 5 is four characters and
// the terminator, so a code of another length does not compile.
constexpr int32_t fourCC(const char (&code)[5])
{
    return (code[0] << 24) | (code[1] << 16) | (code[2] << 8) | code[3];
}

/// "TestActions": a control offering actions that count their performs.
class CountingAction : public View_ButtonAction {
public:
    // The counter is the provider's own performed field, so all actions of one TestActions add to
    // the same number and the pointer is good only while that control lives.
    CountingAction(View_AbstractButtonActionProvider* provider, const char* text, int32_t* counter)
        : View_ButtonAction(provider, text, 0), counter(counter)
    {
    }
    void perform() override { ++*counter; }

private:
    int32_t* counter;
};

// Control and action provider in one object, so a button can reach the actions through the control
// tree, and the test can read afterwards how often they ran.
class TestActions : public AM_ViewControl, public View_AbstractButtonActionProvider {
public:
    TestActions(AM_ViewManBase* owner, const float rect[4])
        : AM_ViewControl(owner, rect)
    {
        nameAfterType();
        setCreator(&create);
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    static AM_ViewControl* create(AM_ViewManBase* owner, const float rect[4]) { return new TestActions(owner, rect); }
    const char* getTypeName() const override { return "TestActions"; }
    View_AbstractButtonActionProvider* getButtonActionProvider() override { return this; }
    // The control's own name is the provider's name, so setName decides the part before "->" in a
    // buttonAction line.
    const char* getProviderName() override { return name; }
    const char* getProviderTypeName() override { return "TestActions"; }
    // Nothing checks for a text already offered: two calls with "next" make two separate actions,
    // and a press bound to both raises performed by 2.
    void offer(const char* text) { addAction(new CountingAction(this, text, &performed)); }
    int32_t performed = 0;
};

// A control rig with an engine module "Drum" whose parameters each serve a case: Mute for
// toggling, Mode with its values 0 to 3 for groups and texts, Back for a reversed range, and Menu
// for a menu handed over by the engine.
struct ButtonRig : AM_ControlRig {
    const float origin[2] = {1, 1};

    ButtonRig()
    {
        addType("Button On-Off", &AM_View_Button::create, 26, 12, CAPTION_BELOW);
        addType("TestActions", &TestActions::create, 20, 20);
        // Starts at 0.5, which is neither the on nor the off value, so the first press shows which
        // way an undecided button goes.
        engine.addParameter("Drum", "Mute", "Drum Mute", AM_ParamTypeInteger, 0, 1, 0.5f);
        engine.addParameter("Drum", "Mode", "Drum Mode", AM_ParamTypeInteger, 0, 3, 0);
        // The maximum 1 lies below the minimum 3 on purpose; the value-text test needs a range
        // that yields no entries.
        engine.addParameter("Drum", "Back", "Drum Back", AM_ParamTypeInteger, 3, 1, 3);
        menu = engine.addParameter("Drum", "Menu", "Drum Menu", AM_View_Interface::MENU_TYPE_BITS, 0, 0);
        // The parameter carries no number of interest but a pointer: the bridge finds the holder's
        // address under the index that addParameter returned.
        bridge.valuePointers[menu] = &holder;
        connect();
    }
    // Without a parameter, port 0 stays unconnected, as the slaves, links and command buttons need
    // it. The name is set either way, since lookups and script lines go by it.
    AM_View_Button* button(const char* name, const char* parameter = nullptr)
    {
        auto* made = make<AM_View_Button>("Button On-Off");
        made->setName(name);
        if (parameter) {
            made->connectParameter(0, find("Drum", parameter));
        }
        return made;
    }
    // Asks the bridge and not the button, so the tests see what really arrived there and not just
    // what the button shows.
    float value(const char* parameter) { return bridge.getParameterValue(find("Drum", parameter)->index, false); }
    void press(AM_View_Button* b) { b->mouseDown(origin, 0); }
    void release(AM_View_Button* b) { b->mouseUp(origin); }
    /// The entries of the open menu with that tag.
    std::vector<AM_MenuEntry> entriesTagged(int32_t tag) const
    {
        // The entries are copied, so the result does not depend on the menu table staying as it
        // is; the titles are still pointers to the original text.
        std::vector<AM_MenuEntry> found;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (entry.tag == tag) {
                found.push_back(entry);
            }
        }
        return found;
    }
    /// The engine's menu holder behind "Drum Menu".
    AM_MenuHolder holder;
    int32_t menu = -1;
};

TEST(Button, APressTogglesBetweenOnValueAndOffValue)
{
    ButtonRig rig;
    AM_View_Button* mute = rig.button("Mute", "Mute");
    EXPECT_FALSE(mute->isOn()) << "a value of 0.5 is not onValue 1";
    rig.press(mute);
    EXPECT_TRUE(mute->isOn());
    EXPECT_EQ(rig.value("Mute"), 1.0f);
    rig.press(mute);
    EXPECT_FALSE(mute->isOn());
    EXPECT_EQ(rig.value("Mute"), mute->offValue);

    // A double-click is a press followed by the double-click: two toggles.
    rig.press(mute);
    // The press before it turned the button on, so this call must toggle it off again. If the
    // double-click were ignored, the value would stay at 1.
    mute->doubleClick(rig.origin, 0);
    EXPECT_FALSE(mute->isOn());
    EXPECT_EQ(rig.value("Mute"), 0.0f);
}

TEST(Button, PushOnlyStaysOnForThreeTicks)
{
    ButtonRig rig;
    AM_View_Button* push = rig.button("Push", "Mute");
    push->pushOnly = 1;
    EXPECT_TRUE(push->mouseDown(rig.origin, 0)) << "a push-only press tracks the mouse";
    // The timer is what ends the push: the ticks count towards three, and a release before that
    // only marks the button as let go. Here the release comes after tick 1, and the value falls to
    // 0 at tick 3.
    EXPECT_TRUE(push->needsTimer());
    AM_ControlRig::tick(push, 1);
    rig.release(push);
    EXPECT_EQ(rig.value("Mute"), 1.0f) << "released after one tick: still on";
    AM_ControlRig::tick(push, 1);
    EXPECT_EQ(rig.value("Mute"), 1.0f);
    AM_ControlRig::tick(push, 1);
    EXPECT_EQ(rig.value("Mute"), 0.0f) << "off at the third tick";

    // The other order: the three ticks have passed while the button was held, so the release
    // itself switches it off and no further tick is needed.
    push->mouseDown(rig.origin, 0);
    AM_ControlRig::tick(push, 3);
    rig.release(push);
    EXPECT_EQ(rig.value("Mute"), 0.0f) << "released after three ticks: off at once";
}

TEST(Button, SlavesSelectTheirMastersValue)
{
    ButtonRig rig;
    AM_View_Button* master = rig.button("Master", "Mode");
    master->isMaster = true;
    AM_View_Button* zero = rig.button("Zero");
    AM_View_Button* one = rig.button("One");
    zero->setMaster(master);
    one->setMaster(master);
    // The slaves have no parameter of their own; a press writes the slave's onValue to the
    // master's parameter, and each slave is on while that value equals its own. Pressing One sets
    // Mode to 1, which turns Zero, with its 0, off.
    zero->onValue = 0;
    one->onValue = 1;
    rig.press(one);
    EXPECT_EQ(rig.value("Mode"), 1.0f);
    EXPECT_TRUE(one->isOn());
    EXPECT_FALSE(zero->isOn()) << "message 46 carried the master's new value";
    rig.press(zero);
    EXPECT_TRUE(zero->isOn());
    EXPECT_FALSE(one->isOn());

    // A master that goes away leaves no dangling pointer (message 38).
    master->setDisposed(true, false);
    delete master;
    EXPECT_EQ(zero->getMaster(), nullptr);
    EXPECT_EQ(one->getMaster(), nullptr);
}

TEST(Button, AClientPaneClosedElsewhereShowsTheButtonOffAtTheNextTick)
{
    ButtonRig rig;
    const float paneRect[4] = {100, 100, 50, 50};
    AM_ViewControl* pane = rig.make<AM_ViewControl>("TestPane", paneRect);
    pane->setName("Drawer");
    // Hidden first, so that the press below has something to open.
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    AM_View_Button* open = rig.button("Open");
    open->setClientPane(pane);
    rig.press(open);
    EXPECT_TRUE(pane->isShown(true));
    EXPECT_TRUE(open->isOn());
    // Hides the pane without going through the button. The button compares itself with the pane
    // only on its timer, so it goes on showing on until the next tick.
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_TRUE(open->isOn()) << "until the tick";
    AM_ControlRig::tick(open);
    EXPECT_FALSE(open->isOn());

    pane->setDisposed(true, false);
    delete pane;
    EXPECT_EQ(open->getClientPane(), nullptr);
    rig.press(open); // no pane to touch
}

TEST(Button, ActionCodesRunEditorCommandsAndLinksOnlyOpenWebAddresses)
{
    ButtonRig rig;
    AM_View_Button* undo = rig.button("Undo");
    undo->configure(fourCC("undo"), "Undo", false);
    EXPECT_STREQ(undo->offText, "Undo");
    // The command from this press is cleared by the loop below; the one that is checked comes from
    // the second press at the end.
    rig.press(undo);

    struct LinkCase {
        const char* onText;
        bool opens;
    };
    const LinkCase links[] = {
        {"https://example.org/drums", true},
        {"http://example.org/", true},
        {"On", false},
        {"https://", false},
        {"ftp://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/'x", false},
    };
    // The refused texts each break one condition: no scheme, nothing after the scheme, a scheme
    // other than http or https, a space, and an apostrophe. Clearing the commands for each case
    // makes the count that of this press alone.
    for (const LinkCase& c : links) {
        SCOPED_TRACE(c.onText);
        AM_View_Button* link = rig.button("Link");
        link->configure(AM_View_Button::ACTION_LINK, c.onText, false);
        AM_LogCapture log;
        rig.viewMan.commands.clear();
        // The answer is false whether the address is opened or refused; only the commands and the
        // log tell the two apart.
        EXPECT_FALSE(link->mouseDown(rig.origin, 0));
        EXPECT_EQ(rig.viewMan.commands.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(log.take().empty(), c.opens) << "a refused address is logged";
    }
    rig.viewMan.commands.clear();
    AM_View_Button* again = static_cast<AM_View_Button*>(AM_GuiObject::findChildByName(rig.top, "Undo"));
    rig.press(again);
    ASSERT_EQ(rig.viewMan.commands.size(), 1u);
    EXPECT_EQ(rig.viewMan.commands[0], (std::pair<int32_t, std::string>{fourCC("undo"), ""}));
}

TEST(Button, ValueTextsCoverTheRangeAndStayInsideIt)
{
    ButtonRig rig;
    AM_View_Button* mode = rig.button("Mode", "Mode");
    // The count is maximum minus minimum plus one, 3 - 0 + 1 = 4, so the valid indexes are 0 to 3,
    // and both 4 and -1 must give null.
    EXPECT_EQ(mode->getValueTextCount(), 4) << "0..3: four texts";
    EXPECT_NE(mode->getValueText(3), nullptr);
    EXPECT_EQ(mode->getValueText(4), nullptr);
    EXPECT_EQ(mode->getValueText(-1), nullptr);

    AM_View_Button* back = rig.button("Back", "Back");
    // The same sum gives 1 - 3 + 1 = -1 here, which must become an empty table and not a negative
    // size.
    EXPECT_EQ(back->getValueTextCount(), 0) << "maximum below minimum: nothing allocated";
    float outside = 7.0f;
    // Handed straight to the button, past the engine, so that a value of 7 really reaches the
    // lookup in the empty table. The info slot then keeps the parameter's name but gets an empty
    // text.
    back->parameterValueChanged(0, &outside);
    back->postInfoText();
    EXPECT_STREQ(rig.viewMan.getViewSlot(0)->text, "") << "a value outside the table shows no text";
    EXPECT_STREQ(rig.viewMan.getViewSlot(0)->name, "Drum Back");
}

TEST(Button, ValueToStringChoosesPortZerosFormatterAndTheScriptKeepsIt)
{
    ButtonRig rig;
    AM_View_Button* mode = rig.button("Mode", "Mode");
    mode->setEditMode(true);
    ASSERT_EQ(mode->getPort(0)->formatter, nullptr) << "a list parameter gets no formatter of its own";
    // Building the menu has a side effect: a port without a formatter is given "generic" first, so
    // that the list has a current entry to show as checked.
    mode->buildEditMenu(rig.origin, true);
    ASSERT_NE(mode->getPort(0)->formatter, nullptr);
    EXPECT_STREQ(mode->getPort(0)->formatter->getName(), "generic") << "given before the list is made";
    // The editor menu holds other commands too; this tag picks out the formatter rows, one for
    // each shared formatter.
    const int32_t tag = 1 * 65536 + 16;
    const std::vector<AM_MenuEntry> items = rig.entriesTagged(tag);
    ASSERT_EQ(static_cast<int32_t>(items.size()), rig.viewMan.formatters.getCount());
    for (const AM_MenuEntry& item : items) {
        SCOPED_TRACE(item.title);
        const bool generic = std::string(item.title) == "generic";
        EXPECT_EQ(item.flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED),
                  AM_MenuTable::CHECKABLE | (generic ? AM_MenuTable::CHECKED : 0u));
    }
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("percent")));
    EXPECT_STREQ(mode->getPort(0)->formatter->getName(), "percent");
    EXPECT_NE(AM_ControlRig::scriptOf(mode).find("parameter='Mode' valuestring='percent'"), std::string::npos);

    // An item of the same tag whose data is no shared formatter changes nothing.
    AM_MenuEntry stray;
    stray.tag = tag;
    stray.data = mode;
    // The data pointer here is the button itself. The command still counts as handled, but the
    // pointer must be matched against the shared formatters before it is used as one; otherwise
    // the port would end up with an object of the wrong type.
    EXPECT_TRUE(mode->handleMenuCommand(rig.origin, AM_MenuTable::EDITOR_MENU_TAG, 1, stray));
    EXPECT_STREQ(mode->getPort(0)->formatter->getName(), "percent");
}

TEST(Button, APressShowsThePendingEngineMenuOnceAndNeverInEditMode)
{
    ButtonRig rig;
    AM_View_Button* button = rig.button("Tools", "Mute");
    // The second port leads to the holder. A press looks at its pending flag, moves the entries
    // into the view manager's menu and clears the flag, so the same menu is not shown twice.
    button->connectParameter(AM_View_Button::PORT_MENU, rig.find("Drum", "Menu"));
    rig.holder.menu.addAction("Copy Kit", nullptr);
    rig.holder.menu.addAction("Paste Kit", nullptr);
    rig.holder.pending = true;
    EXPECT_FALSE(button->mouseDown(rig.origin, 0));
    EXPECT_FALSE(rig.holder.pending);
    EXPECT_TRUE(rig.holder.menu.items.empty()) << "the entries moved out of the holder";
    EXPECT_EQ(rig.viewMan.shownTitles(0), (std::vector<std::string>{"Copy Kit", "Paste Kit"}));
    EXPECT_EQ(rig.value("Mute"), 1.0f) << "the press toggled as well";

    const size_t runs = rig.viewMan.menuRuns.size();
    rig.press(button);
    EXPECT_EQ(rig.viewMan.menuRuns.size(), runs) << "no new menu, nothing shown";

    rig.holder.menu.addAction("Later", nullptr);
    rig.holder.pending = true;
    // In edit mode a press must leave both the flag and the entries as they are, so the menu is
    // still waiting afterwards.
    button->setEditMode(true);
    rig.press(button);
    EXPECT_TRUE(rig.holder.pending) << "the skin editor leaves the engine's menu alone";
    EXPECT_EQ(rig.viewMan.menuRuns.size(), runs);
}

TEST(Button, ScriptActionsBindInOrderAndTheLinesRoundTrip)
{
    ButtonRig rig;
    auto* pads = rig.make<TestActions>("TestActions");
    pads->setName("Pads");
    pads->offer("next");
    pads->offer("next");
    pads->offer("reset");
    AM_View_Button* go = rig.button("Go");
    // One line binds every action of that title, here both "next" of Pads. The line without "->"
    // binds nothing, and the third names a control that does not exist yet; it is not tried again
    // when Later is made, so the count stays at 2.
    go->readLayoutProperty("buttonAction", 0, "Pads->next");
    go->readLayoutProperty("buttonAction", 0, "Pads next");
    go->readLayoutProperty("buttonAction", 0, "Later->next");
    auto* later = rig.make<TestActions>("TestActions");
    later->setName("Later");
    later->offer("next");
    EXPECT_EQ(go->getNumBound(), 2) << "both actions titled 'next' of Pads; the later control binds nothing";
    rig.press(go);
    EXPECT_EQ(pads->performed, 2);
    EXPECT_EQ(later->performed, 0);

    auto* arrow = rig.make<TestActions>("TestActions");
    arrow->setName("A->B");
    arrow->offer("x");
    go->readLayoutProperty("buttonAction", 0, "A->B->x");
    std::vector<View_ButtonAction*> offered;
    arrow->appendActions(offered);
    // Bound directly, so the action is certainly among the bound ones when the script is written.
    // Its owner's name contains the separator, and a line "A->B->x" could not be split clearly
    // into owner and title.
    go->bindAction(offered[0]);
    go->pushOnly = 1;
    go->actionCode = fourCC("undo");
    const std::string lines = AM_ControlRig::scriptOf(go);
    EXPECT_NE(lines.find("name='buttonAction' id='0' value='Pads->next'"), std::string::npos);
    EXPECT_EQ(lines.find("A->B"), std::string::npos) << "an owner name holding '->' is not written";
    EXPECT_NE(lines.find("name='ActionID' id='1' value='756E646F'"), std::string::npos);
    EXPECT_NE(lines.find("name='PushOnly' id='1' value='Yes'"), std::string::npos);

    AM_LogCapture log;
    go->readLayoutProperty("master", 1, "Nobody");
    go->readLayoutProperty("clientpane", 1, "Nobody");
    const std::string said = log.take();
    EXPECT_NE(said.find("WOOOPS... Go wants master Nobody, but it doesn't exist..."), std::string::npos);
    EXPECT_NE(said.find("WOOOPS... Go wants clientpane Nobody, but it doesn't exist..."), std::string::npos);
}

TEST(Button, AWrittenGroupReadsBackByteForByte)
{
    auto build = [](ButtonRig& rig) {
        const float paneRect[4] = {100, 100, 50, 50};
        rig.make<AM_ViewControl>("TestPane", paneRect)->setName("Drawer");
    };
    ButtonRig rig;
    build(rig);
    AM_View_Button* master = rig.button("Master", "Mode");
    master->isMaster = true;
    AM_View_Button* slave = rig.button("Slave");
    slave->setMaster(master);
    slave->onValue = 2;
    slave->setClientPane(static_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(rig.top, "Drawer")));
    slave->configure(fourCC("redo"), "Again", true);
    const std::string first = rig.script();

    // This rig starts without the pane and the buttons; all of them must come from the script. An
    // empty log shows that the master and the pane were found by name, so they stand before the
    // lines that refer to them.
    ButtonRig again;
    AM_LogCapture log;
    AM_applyControlScript(again.viewMan, first, "buttons.txt");
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(again.script(), first);
    EXPECT_NE(first.find("name='master' id='1' value='Master'"), std::string::npos);
    EXPECT_NE(first.find("name='clientpane' id='1' value='Drawer'"), std::string::npos);
}

/// The plug-in's user folder under the test's HOME, made.
std::string makeUserFolder(const PluginIdentity& product)
{
    std::optional<boost::filesystem::path> folder;
    // The call must both succeed and fill in the path. On failure the expectation is recorded and
    // the function returns an empty string.
    EXPECT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderUserRoot, 0, &product, kFolderCreate) && folder);
    std::string text = folder ? folder->string() : std::string();
    // Trailing slashes are removed because the tests append "/" and a file name and compare the
    // result with findUserGuide character by character. The size check keeps a lone "/" intact.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::vector<std::string> menuTitles(AM_FakeViewMan& viewMan)
{
    std::vector<std::string> titles;
    for (const AM_MenuEntry& entry : viewMan.menuTable()) {
        // A null title becomes an empty string, since a std::string must not be built from a null
        // pointer; the entry also keeps its place in the list.
        titles.emplace_back(entry.title ? entry.title : "");
    }
    return titles;
}

TEST(ButtonLinks, TheUserGuideIsOfferedOnlyForOneExactlyNamedFile)
{
    ButtonRig rig;
    AM_View_Button* links = rig.button("Links");
    links->configure(AM_View_Button::ACTION_WEB, "Links", false);
    const std::string folder = makeUserFolder(rig.viewMan.productRecord);
    const std::string product = rig.viewMan.productRecord.pluginName;
    // Presses the button anew on each call, so the menu is rebuilt from the files that are in the
    // folder at that moment.
    auto guideOffered = [&] {
        rig.press(links);
        const std::vector<std::string> titles = menuTitles(rig.viewMan);
        return std::find(titles.begin(), titles.end(), "User Guide") != titles.end();
    };
    EXPECT_FALSE(guideOffered()) << "no file";
    // Neither of these may count: the first name goes on after ".pdf", and the second has a
    // fitting name but is a folder.
    AM_Test::writeFile(folder + "/old user guide.pdf.txt", "x");
    boost::filesystem::create_directory(folder + "/drums user guide.pdf");
    EXPECT_FALSE(guideOffered()) << "a name only containing the words, or a folder, is no guide";
    AM_Test::writeFile(folder + "/drums kit user guide.pdf", "x");
    EXPECT_TRUE(guideOffered());
    EXPECT_EQ(links->findUserGuide(), folder + "/drums kit user guide.pdf");
    AM_Test::writeFile(folder + "/extras user guide.pdf", "x");
    EXPECT_FALSE(guideOffered()) << "two candidates: none";
    // Now three files fit the pattern. The one that starts with the product's name is chosen
    // without regard to the count, while the other two alone gave no guide.
    AM_Test::writeFile(folder + "/" + product + " user guide.pdf", "x");
    EXPECT_TRUE(guideOffered()) << "the product's own guide wins over any number of others";
    EXPECT_EQ(links->findUserGuide(), folder + "/" + product + " user guide.pdf");
}

TEST(ButtonLinks, MenuItemsOpenTheProductPagesAndANameOnlyWhenItIsAnAddress)
{
    ButtonRig rig;
    AM_View_Button* links = rig.button("Links");
    links->configure(AM_View_Button::ACTION_WEB, "Links", false);
    rig.viewMan.presetBusy = true;
    rig.press(links);
    // The whole list is compared, so the user folder must hold no guide here; one would add a
    // "User Guide" entry.
    EXPECT_EQ(menuTitles(rig.viewMan), (std::vector<std::string>{"Visit the maker's web site", "Docs Folder",
                                                                  "Support Forum", "News", "Community", "Videos", "-",
                                                                  "Install Soundset..."}));
    EXPECT_TRUE(rig.viewMan.menuTable().back().flags & AM_MenuTable::UNAVAILABLE) << "busy presets";
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Support Forum"));
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Visit the maker's web site"));
    struct NameCase {
        const char* name;
        const char* opened;
    };
    for (const NameCase& c : {NameCase{"https://drums.example/", "https://drums.example/"},
                              NameCase{"httpLinks", ""}, NameCase{"http://a b", ""}}) {
        links->setName(c.name);
        rig.press(links);
        rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Visit the maker's web site"));
    }
    const int32_t web = AM_View_Button::ACTION_WEB;
    // Five choices give five commands in the order made: the forum, the web site under the plain
    // name "Links", then the three names. The presses that open the menu add none of their own.
    EXPECT_EQ(rig.viewMan.commands, (std::vector<std::pair<int32_t, std::string>>{
                                        {web, rig.viewMan.productRecord.forumPage},
                                        {web, ""},
                                        {web, "https://drums.example/"},
                                        {web, ""},
                                        {web, ""},
                                    }));
}

TEST(ButtonLinks, TheUserGuideGoesToTheDetachedOpener)
{
    ButtonRig rig;
    const std::string scratch = AM_Test::makeTempDir("opener");
    const std::string record = scratch + "/record.txt";
    const std::string script = scratch + "/xdg-open";
    AM_Test::writeFile(script, "#!/bin/sh\necho \"[$1]\" > '" + record + ".tmp' && mv '" + record + ".tmp' '" +
                                   record + "'\n");
    ::chmod(script.c_str(), 0755);
    setDesktopOpenerPath(script);
    const std::string guide = makeUserFolder(rig.viewMan.productRecord) + "/kit user guide.pdf";
    AM_Test::writeFile(guide, "x");
    AM_View_Button* links = rig.button("Links");
    links->configure(AM_View_Button::ACTION_WEB, "Links", false);
    rig.press(links);
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("User Guide")));
    // The opener is detached, not waited for: wait for its record.
    for (int i = 0; i < 3000 && !boost::filesystem::exists(record); ++i) {
        ::usleep(10000);
    }
    // The opener path is a global setting, so it is put back before the test ends. The wait above
    // gives up after 3000 rounds of 10 ms, about 30 seconds.
    setDesktopOpenerPath(kDefaultDesktopOpenerPath);
    EXPECT_EQ(AM_Test::readFile(record), "[" + guide + "]\n");
}

} // namespace
