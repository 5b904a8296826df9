// The information display over the fake editor: the view-slot ticks and
// the preset-change hold, the display chain, what it draws by priority (a
// context whose text width follows the font size shows the name fitting),
// the archive progress and its hold, the compatibility marker and the
// value-name tables, its menus and commands, the automatic bindings and its
// GUI-script lines.

#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "archive/AM_FileArchiveProgress.h"
#include "presets/ModulePresetList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Text half as wide per character as the font is tall, so that a name's
/// width follows the size it is drawn at.
class SizedTextContext : public AM_FixedAdvanceContext {
public:
    float measureTextPixels(const char* text) override
    {
        // The division by advance turns the base's fixed-advance width back into a character
        // count. Fifteen characters at size 21.6 then measure 15 * 21.6 * 0.5 = 162.
        return AM_FixedAdvanceContext::measureTextPixels(text) / advance * getFontSize() * 0.5f;
    }
    /// The font size current at each drawn text, in order.
    void drawTextInRect(const char* text, const Rect& box, int32_t align, bool centred) override
    {
        // Recorded next to the base's own record of the text, so sizes[i] belongs to texts[i] as
        // long as neither list is cleared on its own.
        sizes.push_back(getFontSize());
        AM_FixedAdvanceContext::drawTextInRect(text, box, align, centred);
    }
    // Grows over the life of the context, so tests that index into it use a fresh context, and the
    // others look at back().
    std::vector<float> sizes;
};

// The parameters are member initialisers, so they run after the base rig is built and before the
// constructor body connects the editor. Each member holds the parameter's index into
// engine.values, which is how the tests set and read values behind the display's back.
struct InfoRig : AM_ControlRig {
    int32_t learnMode = engine.addParameter("PCore", "MidiL", "MIDI Learn", AM_ParamTypeInteger, 0, 2, 1);
    int32_t learnType = engine.addParameter("PCore", "MidiT", "MIDI Type", AM_ParamTypeInteger, 0, 1, 0);
    int32_t pages = engine.addParameter("PCore", "PagesOn", "Display PAGES", AM_ParamTypeInteger, 0, 1, 0);
    int32_t layout = engine.addParameter("PCore", "ChLay", "Channel Layout", AM_ParamTypeInteger, 0, 8, 2);
    int32_t surround = engine.addParameter("PCore", "SurrO", "Surround Options", AM_ParamTypeInteger, 0, 2, 1);
    int32_t version = engine.addParameter("Core", "Vers", "Version", AM_ParamTypeInteger, 0, 3, 3);
    // The range is inverted on purpose, minimum 3 and maximum 1, for the value-name table test.
    int32_t inverted = engine.addParameter("Core", "Odd", "Odd", AM_ParamTypeInteger, 3, 1, 3);
    // A range of a billion and one values, far more than a name table may hold.
    int32_t huge = engine.addParameter("Core", "Huge", "Huge", AM_ParamTypeInteger, 0, 1e9f, 0);
    int32_t real = engine.addParameter("Core", "Real", "Real", AM_ParamTypeReal, 0, 4, 0);
    // The clock the displays read, moved by hand. It counts nanoseconds, and six seconds of them
    // do not fit into 32 bits.
    int64_t now = 0;

    InfoRig()
    {
        // Written before any display exists; this is the line that is drawn when there is no
        // preset name to show.
        std::strcpy(viewMan.productRecord.displayName, "Drumkrake 1.2");
        addType("InfoDisplay", &AM_View_InfoDisplay::create, 200, 24);
        connect();
    }
    AM_View_InfoDisplay* display(float width = 200)
    {
        const float rect[4] = {0, 0, width, 24};
        auto* made = make<AM_View_InfoDisplay>("InfoDisplay", rect);
        // The lambda holds the rig's address, so the rig has to outlive the display and must not
        // be copied or moved while one is in use. Time stands still until a test changes now.
        made->monotonicNanos = [this] { return now; };
        return made;
    }
    // Port 0 carries the compatibility mode. It stays unbound in this rig unless a test connects
    // it, unlike ports 1 to 3, which bind themselves.
    void bindVersion(AM_View_InfoDisplay* d) { d->connectParameter(0, find("Core", "Vers")); }
    std::vector<std::string> drawn(AM_View_InfoDisplay* d)
    {
        // Cleared first so that the result holds this one draw. The records stay in fixed
        // afterwards, where a test can still look at alignment and colour.
        fixed.texts.clear();
        d->draw(fixed);
        return fixed.drawnTexts();
    }
};

TEST(InfoDisplay, SlotInformationStaysAHundredTicksAndAPresetChangeHoldsOffAllButSlotOne)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    ASSERT_EQ(d->getActionOwnerTypeName(), std::string("InfoDisplay"));
    // The payload parameter is an untyped, non-const pointer, hence the cast; a literal must not
    // be written through it.
    d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>("Kick"));
    EXPECT_EQ(d->infoCountdown, 0);
    EXPECT_EQ(d->presetChangeHold, 10);

    d->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 0, nullptr);
    EXPECT_EQ(d->infoCountdown, 0) << "parameter information within the hold is refused";
    d->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 1, nullptr);
    EXPECT_EQ(d->infoCountdown, 100) << "the editor's readout is not";
    EXPECT_EQ(d->currentInfoSlot, 1);
    // The hold of 10 runs out during these ticks as well, but the countdown is independent of it:
    // 100 - 99 leaves 1, and the next tick ends the information.
    AM_ControlRig::tick(d, 99);
    EXPECT_EQ(d->infoCountdown, 1);
    AM_ControlRig::tick(d);
    EXPECT_EQ(d->infoCountdown, 0);
    EXPECT_EQ(d->presetChangeHold, 0);

    d->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 0, nullptr);
    EXPECT_EQ(d->infoCountdown, 100) << "after the hold slot 0 is shown";
    EXPECT_EQ(d->currentInfoSlot, 0);
    const float point[2] = {5, 5};
    // Entering has to clear the countdown while it is still at its full 100, so no tick may come
    // between the message and this call.
    EXPECT_TRUE(d->mouseEntered(point, point));
    EXPECT_EQ(d->infoCountdown, 0) << "the pointer entering ends it";

    d->handleMessage(nullptr, kPresetMessageCurrentPresetChanged, 0, nullptr);
    EXPECT_EQ(d->presetChangeHold, 10) << "message 70 holds too";
    // Uses up the hold just raised. Otherwise slot 0 below would be refused by the hold and the
    // mask would go untested.
    AM_ControlRig::tick(d, 10);
    // Leaves bit 1 alone set. Slots 0 and 5 then fail on their cleared bits, while 40 and -1 are
    // no bit positions of a 32-bit word at all: shifting by them is undefined, so the range has to
    // be checked before the mask.
    d->infoSlotMask = 0x2;
    for (int32_t refused : {0, 5, 40, -1}) {
        d->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, refused, nullptr);
        EXPECT_EQ(d->infoCountdown, 0) << refused;
    }
}

TEST(InfoDisplay, SlotAndNameMessagesGoOnAlongTheDisplayChain)
{
    InfoRig rig;
    AM_View_InfoDisplay* first = rig.display();
    AM_View_InfoDisplay* second = rig.display();
    AM_ViewControl* head = nullptr;
    AM_ViewControl** tail = &head;
    // The collector works through the address of the last link, which starts as head itself, so an
    // empty chain needs no special case. The displays are linked in the order they were created.
    AM_ViewControl::collectDisplayChain(rig.top, &tail);
    ASSERT_EQ(head, first);
    ASSERT_EQ(first->getNextInDisplayChain(), second);
    // Runs out any hold left from the setup, since a display within its hold would refuse slot 0.
    AM_ControlRig::tick(first, 10);
    AM_ControlRig::tick(second, 10);
    // Sent to the first display alone, so whatever the second one shows must have been passed
    // along the chain.
    first->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 0, nullptr);
    EXPECT_EQ(second->infoCountdown, 100);
    first->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>("Snare"));
    EXPECT_EQ(second->getPresetName(), "Snare");
}

TEST(InfoDisplay, TheProductLineStandsForNoPresetAndTheNameIsFittedOnce)
{
    struct Case {
        const char* name;
        float width;
        const char* shown;
        float size;
        // 1 stands for a name drawn centred, which goes with the two-thirds size; 0 for the
        // others.
        int32_t vAlign;
    };
    // Font size 9, big scale 2.4: 21.6, two thirds 14.4, small 10.35.
    const Case cases[] = {
        {"", 200, "Drumkrake 1.2", 9, 0},
        {"initialize", 200, "Drumkrake 1.2", 9, 0},
        {"-- INIT --", 200, "Drumkrake 1.2", 9, 0},
        {"Initialize", 200, "Initialize", 21.6f, 0},
        {"Fifteen chars!!", 200, "Fifteen chars!!", 21.6f, 0},      // 162 wide
        {"Fifteen chars!!", 150, "Fifteen chars!!", 14.4f, 1},      // too wide large
        {"Twenty-six characters long", 200, "Twenty-six characters long", 14.4f, 1},
        {"Twenty-seven characters lon", 400, "Twenty-seven characters lon", 9 * 1.15f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.width));
        // A new rig for each case, because a display keeps the alignment of its last fit and would
        // carry it into the next case.
        InfoRig rig;
        AM_View_InfoDisplay* d = rig.display(c.width);
        // Fixes the base size from which the expected sizes in the table are worked out.
        d->setFontSize(9);
        d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>(c.name));
        SizedTextContext context;
        d->draw(context);
        ASSERT_EQ(context.drawnTexts(), std::vector<std::string>{c.shown});
        EXPECT_FLOAT_EQ(context.sizes.back(), c.size);
        EXPECT_EQ(context.texts.back().centred, c.vAlign == 1);
        // Fitting is what measures text. A second draw that leaves this count alone therefore used
        // the stored size.
        const int32_t measured = context.measures;
        d->draw(context);
        EXPECT_EQ(context.measures, measured) << "the size stays until the name changes";
    }
}

TEST(InfoDisplay, LongerNamesKeepTheAlignmentOfTheLastFit)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    SizedTextContext context;
    d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>("Twenty-six characters long"));
    // The fit needs a context to measure with, so it happens in the draw. Without this first draw
    // no alignment of 1 would be stored for the longer name to inherit.
    d->draw(context);
    d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0,
                     const_cast<char*>("A much longer preset name than that"));
    d->draw(context);
    // The 35-character name takes the small size but leaves the alignment alone. On a fresh
    // display the same branch gives 0, as the 27-character case above shows.
    EXPECT_EQ(d->getNameVAlign(), 1);
    EXPECT_FLOAT_EQ(d->getNameFontSize(), d->getFontSize() * 1.15f);
}

TEST(InfoDisplay, SlotRecordsShowOwnerNameAndAValueLargeUpToThirteenCharacters)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    AM_ControlRig::tick(d, 10);
    AM_ViewSlot& slot = rig.viewMan.slots[1];
    // The record is filled in before the message goes out. The first text drawn, "Top", is the
    // name of the control the slot points to.
    slot.control = rig.top;
    std::strcpy(slot.name, "Bounds");
    struct Case {
        const char* value;
        bool large;
    };
    // The two values are 13 and 14 characters long, one on each side of the limit for the large
    // size.
    for (const Case c : {Case{"0 0 400 300 x", true}, Case{"10 20 400 300x", false}}) {
        SCOPED_TRACE(c.value);
        std::strcpy(slot.text, c.value);
        d->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 1, nullptr);
        // Fresh for each value, so that index 2 is the value in both lists, after owner and name.
        SizedTextContext context;
        d->draw(context);
        ASSERT_EQ(context.drawnTexts(), (std::vector<std::string>{"Top", "Bounds", c.value}));
        EXPECT_EQ(context.texts[2].align, 2) << "right-aligned";
        EXPECT_FLOAT_EQ(context.sizes[2], c.large ? d->getFontSize() * d->bigFontScale : d->getFontSize());
        // The offsets are fractions of the display's height of 24. With the bottom offset at 0.5 a
        // small value starts at y = 12.
        EXPECT_FLOAT_EQ(context.texts[2].box.y, c.large ? 24 * d->bigOffset : 24 * d->bottomOffset);
    }
}

TEST(InfoDisplay, ProgressShowsStepsFromTwoOnAndStaysSixSecondsAfterFinishing)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
    // The message carries the address of a shared_ptr to the base type through an untyped pointer.
    // The conversion has to happen here in a named variable; passing the address of progress
    // itself would have it read as the wrong type.
    std::shared_ptr<AM_FileArchive::Progress> shared = progress;
    d->handleMessage(nullptr, AM_ControlMessage::PROGRESS, 0, &shared);
    d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>("Kick"));
    progress->setText("Unpacking");
    // With a single item no step prefix is shown; the count below of 3 brings "2/3:", with the
    // current item printed as it was set. The percentage is padded to three places, hence the
    // leading blank.
    progress->setItemCount(1);
    progress->setProgress(41.5f);
    AM_ControlRig::tick(d);
    EXPECT_EQ(rig.drawn(d), (std::vector<std::string>{"Unpacking", " 42%"})) << "over the name; rounded half away";

    progress->setText("Copying");
    progress->setItemCount(3);
    progress->setCurrentItem(2);
    AM_ControlRig::tick(d);
    EXPECT_EQ(rig.drawn(d), (std::vector<std::string>{"2/3:Copying", " 42%"}));

    progress->setFinished();
    // Set after finishing and before the tick, which shows where the hold starts: it counts from
    // the tick that first sees the finished state, at 1000, and not from time 0. The progress
    // therefore goes at 1000 + PROGRESS_HOLD_NANOS exactly.
    rig.now = 1'000;
    AM_ControlRig::tick(d);
    rig.now += AM_View_InfoDisplay::PROGRESS_HOLD_NANOS - 1;
    AM_ControlRig::tick(d);
    EXPECT_TRUE(d->hasProgress()) << "still within six seconds";
    rig.now += 1;
    AM_ControlRig::tick(d);
    EXPECT_FALSE(d->hasProgress());
    EXPECT_EQ(rig.drawn(d), std::vector<std::string>{"Kick"});
}

// The worker writes status lines while the editor ticks and draws: the
// display copies each line out under the object's lock (ThreadSanitizer
// sees any shared read of the text).
TEST(InfoDisplay, ProgressTextIsCopiedWhileTheWorkerWrites)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
    std::shared_ptr<AM_FileArchive::Progress> shared = progress;
    d->handleMessage(nullptr, AM_ControlMessage::PROGRESS, 0, &shared);
    // Written before the worker starts, so the check at the end holds even if the worker has not
    // run by the first tick.
    progress->setText("file start");
    std::atomic<bool> stop{false};
    // No fatal assertion may stand between here and the join: it would return from the test with a
    // joinable thread, and its destructor ends the process.
    std::thread worker([&] {
        for (int i = 0; !stop.load(); ++i) {
            // The tail grows from 0 to 39 characters and falls back, so the string keeps changing
            // its length and its storage while the display reads it.
            progress->setText("file " + std::to_string(i % 50) + std::string(static_cast<size_t>(i % 40), 'x'));
            progress->setProgress(static_cast<float>(i % 100));
        }
    });
    for (int i = 0; i < 300; ++i) {
        AM_ControlRig::tick(d);
        rig.drawn(d);
    }
    // Has to come before the join, as the worker's loop has no other end.
    stop = true;
    worker.join();
    // rfind from position 0 is a starts-with test. The rest of the line depends on how the threads
    // ran and is left open.
    EXPECT_EQ(d->getProgressText().rfind("file ", 0), 0u);
}

TEST(InfoDisplay, TheCompatibilityMarkerNamesAnOlderModeAndGoesAtTheMaximum)
{
    InfoRig rig;
    // Installed before the parameter is bound, because binding builds the table of names. The
    // value arrives as a float behind an untyped pointer.
    rig.bridge.formatter = [](int32_t, const void* value, char* out, size_t capacity) {
        std::snprintf(out, capacity, "V%d.0", static_cast<int>(*static_cast<const float*>(value)));
    };
    AM_View_InfoDisplay* d = rig.display();
    // The range 0 to 3 gives four names, made of the formatted value and " mode"; the maximum is
    // marked as native. The marker shows the formatted part alone.
    rig.bindVersion(d);
    EXPECT_EQ(d->getModeNames(),
              (std::vector<std::string>{"V0.0 mode", "V1.0 mode", "V2.0 mode", "V3.0 mode (native)"}));
    // The ticks poll the value: at once, then every 50 ticks.
    rig.engine.values[static_cast<size_t>(rig.version)] = 1;
    AM_ControlRig::tick(d);
    EXPECT_EQ(d->compatibilityMarker(), "V1.0");
    // The first tick polled and started the wait again. The next fifty ticks count it down without
    // reading, so the new value appears on the one after them.
    rig.engine.values[static_cast<size_t>(rig.version)] = 2;
    AM_ControlRig::tick(d, 50);
    EXPECT_EQ(d->compatibilityMarker(), "V1.0");
    AM_ControlRig::tick(d);
    EXPECT_EQ(d->compatibilityMarker(), "V2.0");

    d->handleMessage(nullptr, AM_ControlMessage::PRESET_NAME, 0, const_cast<char*>("Kick"));
    struct Case {
        float value;
        const char* marker;
    };
    // 3 is the maximum and needs no marker. -2 lies below the range and must not be used as an
    // index into the names. Both come after values that show a marker, so a stale one would be
    // noticed.
    for (const Case c : {Case{1, "V1.0"}, Case{0, "V0.0"}, Case{3, ""}, Case{-2, ""}}) {
        SCOPED_TRACE(c.value);
        rig.engine.values[static_cast<size_t>(rig.version)] = c.value;
        // Polls directly instead of waiting out the ticks.
        d->pollModeValue();
        EXPECT_EQ(d->compatibilityMarker(), c.marker);
        const std::vector<std::string> texts = rig.drawn(d);
        // The marker is drawn first and the preset name after it; without a marker the name is the
        // one text left.
        EXPECT_EQ(texts.size(), *c.marker ? 2u : 1u);
        if (*c.marker) {
            EXPECT_EQ(rig.fixed.texts.front().align, 2);
            EXPECT_EQ(rig.fixed.current & 0xFFu, 0xFFu) << "the colour is restored after the faint marker";
        }
    }
}

TEST(InfoDisplay, ValueNameTablesStayInsideTheirRange)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    d->connectParameter(0, rig.find("Core", "Odd"));
    // Counted plainly, the range gives 1 - 3 + 1 = -1 names, which would become a huge number as
    // an unsigned size.
    EXPECT_TRUE(d->getModeNames().empty()) << "maximum below minimum: nothing allocated";
    EXPECT_EQ(d->getModeName(3), nullptr);
    // The same port is connected again each time, so every step also shows that the table of the
    // previous parameter is replaced.
    d->connectParameter(0, rig.find("Core", "Huge"));
    EXPECT_EQ(d->getModeNames().size(), static_cast<size_t>(AM_View_InfoDisplay::MAX_VALUE_NAMES));
    d->connectParameter(0, rig.find("Core", "Real"));
    EXPECT_TRUE(d->getModeNames().empty()) << "integer parameters only";
    EXPECT_EQ(d->modeMaximum, 0);
}

TEST(InfoDisplay, BecomingVisibleBindsTheLearnAndPagesPorts)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    // The test connects none of these: the display looked them up itself while it was being made
    // and shown.
    EXPECT_EQ(d->getPortParameter(1), rig.find("PCore", "MidiL"));
    EXPECT_EQ(d->getPortParameter(2), rig.find("PCore", "MidiT"));
    EXPECT_EQ(d->getPortParameter(3), rig.find("PCore", "PagesOn"));
    EXPECT_EQ(d->getPortParameter(0), nullptr) << "no compatibility module named";
    // One name per value of the range: 0 to 2 for the mode, 0 to 1 for the type.
    EXPECT_EQ(d->getLearnModeNames().size(), 3u);
    EXPECT_EQ(d->getLearnTypeNames().size(), 2u);
}

TEST(InfoDisplay, TheContextMenuOffersLearnChannelAndModeEntriesAndTheirCommandsSetTheParameters)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    rig.bindVersion(d);
    // Needed for the channel layout and surround entries in the menu.
    d->channelInfo = true;
    rig.engine.values[static_cast<size_t>(rig.version)] = 1;
    const float point[2] = {10, 10};
    // Button value 2 opens the context menu; a plain click passes 0 and gets the preset menu
    // instead.
    ASSERT_TRUE(d->mouseDown(point, 2));
    const std::vector<std::string> titles = rig.viewMan.shownTitles(0);
    // No formatter is installed in this test, so the mode names are built from plain numbers.
    for (const char* wanted : {"MIDI Controllers", "Show Midi pages", "init", "auto/surround", "stereo 1+2",
                               "mono-surround", "all channels", "dry c + lfe", "1 mode", "3 mode (native)"}) {
        EXPECT_NE(std::find(titles.begin(), titles.end(), wanted), titles.end()) << wanted;
    }
    // Entry numbers start at 1 and the table at 0. The entry is returned as a copy, so it stays
    // valid when the menu is built again.
    const auto entry = [&](const char* title) {
        return rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry(title) - 1)];
    };
    EXPECT_TRUE(entry("stereo 1+2").flags & AM_MenuTable::CHECKED) << "ChLay 2";
    EXPECT_TRUE(entry("no lfe").flags & AM_MenuTable::CHECKED) << "SurrO 1";
    EXPECT_TRUE(entry("1 mode").flags & AM_MenuTable::CHECKED);
    // The mode's entry number once went out as runMenu's mode word: at 4 to 7,
    // 12... its bit 0x4 listed the alternates in place of the entries.
    ASSERT_EQ(rig.viewMan.findMenuEntry("1 mode") & AM_MenuTable::SHOW_ALTERNATES, AM_MenuTable::SHOW_ALTERNATES)
        << "the fixture puts the checked mode where its number has bit 0x4";
    EXPECT_EQ(rig.viewMan.menuRuns.back().first, 0) << "the check mark alone shows the mode";

    // The layout value follows the channel pair: 1+2 is 2, 5+6 is 4 and 7+8 is 5.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("stereo 5+6")));
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.layout)], 4.0f);
    // The menu is opened again before each further choice, so that the entry number is looked up
    // in a current table.
    ASSERT_TRUE(d->mouseDown(point, 2));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("stereo 7+8")));
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.layout)], 5.0f);
    ASSERT_TRUE(d->mouseDown(point, 2));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("dry c + lfe")));
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.surround)], 2.0f);
    // Set high so that the change is visible: choosing a mode cuts the wait to 10 ticks, and the
    // marker catches up soon after.
    d->modePollCountdown = 50;
    ASSERT_TRUE(d->mouseDown(point, 2));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("2 mode")));
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.version)], 2.0f);
    EXPECT_EQ(d->modePollCountdown, 10);
    ASSERT_TRUE(d->mouseDown(point, 2));
    // "2" is the learn mode's entry for its value 2, not the compatibility entry "2 mode".
    const auto learn = entry("2");
    // The tag packs the command into the low 16 bits and the value above them: 25 + 131072 =
    // 131097.
    EXPECT_EQ(learn.tag, 25 + 65536 * 2);
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("2"));
    EXPECT_EQ(rig.engine.values[static_cast<size_t>(rig.learnMode)], 2.0f) << "the base's command 25";
}

TEST(InfoDisplay, APlainClickWithoutPresetsOffersOnlyInitAndNothingOpensInEditMode)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    // Switched on to show that a plain click leaves the channel entries out even then.
    d->channelInfo = true;
    const float point[2] = {10, 10};
    ASSERT_TRUE(d->mouseDown(point, 0));
    EXPECT_EQ(rig.viewMan.shownTitles(0), std::vector<std::string>{"init"});
    // Set before the entry is chosen, because the box is asked and answered within that call.
    // Cancelling also keeps the test from loading anything.
    rig.viewMan.boxAnswer = "Cancel";
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(1));
    ASSERT_EQ(rig.viewMan.shownBoxes.size(), 1u) << "init asks first";
    EXPECT_EQ(rig.viewMan.shownBoxes[0].title, "Load Init Preset?");
    EXPECT_EQ(rig.viewMan.shownBoxes[0].buttons, (std::vector<std::string>{"Cancel", "OK"}));

    d->setEditMode(true);
    // Taken before the click, so an unchanged count shows that no menu was run in edit mode.
    const size_t runs = rig.viewMan.menuRuns.size();
    EXPECT_FALSE(d->mouseDown(point, 2));
    EXPECT_EQ(rig.viewMan.menuRuns.size(), runs);
}

TEST(InfoDisplay, TheChannelStripBelowIsHitOnlyWithChannelInfoInRunMode)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    // The display is 24 high, so y = 30 lies outside its bounds and is hit through the strip
    // alone. At y = 37 the strip has ended.
    const float below[2] = {10, 30};
    EXPECT_EQ(d->findControlAt(below, false, nullptr), nullptr);
    d->channelInfo = true;
    EXPECT_EQ(d->findControlAt(below, false, nullptr), d);
    const float further[2] = {10, 37};
    EXPECT_EQ(d->findControlAt(further, false, nullptr), nullptr);
    d->setEditMode(true);
    EXPECT_EQ(d->findControlAt(below, false, nullptr), nullptr);
    // The larger hit area must not leak into the bounds, which layout and the script lines rely
    // on.
    EXPECT_FLOAT_EQ(d->getBounds()[3], 24) << "the bounds are left as they were";
}

TEST(InfoDisplay, TheEditorMenuTogglesTheSlotBitsAndChannelInfo)
{
    InfoRig rig;
    AM_View_InfoDisplay* d = rig.display();
    const float point[2] = {10, 10};
    d->buildEditMenu(point, true);
    // Builds the menu before each choice, since a toggle changes the check marks. A failed
    // assertion in here leaves the lambda, not the test.
    const auto choose = [&](const char* title) {
        d->buildEditMenu(point, true);
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry(title))) << title;
    };
    EXPECT_EQ(rig.viewMan.shownTitles(0).front(), d->getName());
    // The mask starts with all sixteen bits set. "parameter info" flips bit 0, giving 0xFFFE, and
    // "edit info" flips bit 1, giving 0xFFFC.
    choose("parameter info");
    EXPECT_EQ(d->infoSlotMask, 0xFFFEu);
    choose("edit info");
    EXPECT_EQ(d->infoSlotMask, 0xFFFCu);
    choose("channel info");
    EXPECT_TRUE(d->channelInfo);
    d->buildEditMenu(point, true);
    EXPECT_FALSE(rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("edit info") - 1)].flags &
                 AM_MenuTable::CHECKED);
}

TEST(InfoDisplay, ItsScriptLinesReadBackToTheSameLines)
{
    InfoRig rig;
    AM_applyControlScript(rig.viewMan, "CONTROL type='InfoDisplay' name='Status' bounds='0 0 200 24' parent='Top'\n"
                                       "PROPERTY control='Status' name='infodisplaytype' id='0' value='A5'\n"
                                       "PROPERTY control='Status' name='channel' id='0' value='NO'\n"
                                       "PROPERTY control='Status' name='topOffset' id='0' value='0.2'\n");
    auto* d = dynamic_cast<AM_View_InfoDisplay*>(AM_GuiObject::findChildByName(rig.top, "Status"));
    ASSERT_NE(d, nullptr);
    // The property is read as hexadecimal: A5 is 1010 0101, so slots 0, 2, 5 and 7 are shown.
    EXPECT_EQ(d->infoSlotMask, 0xA5u);
    EXPECT_TRUE(d->channelInfo) << "any value sets it";
    const std::string lines = AM_ControlRig::scriptOf(d);
    for (const char* wanted : {"name='infodisplaytype' id='0' value='A5'", "name='channel' id='0' value='YES'",
                               "name='bigFontScale' id='0' value='2.40'", "name='bottomOffset' id='0' value='0.50'",
                               "name='topOffset' id='0' value='0.20'"}) {
        EXPECT_NE(lines.find(wanted), std::string::npos) << wanted << "\n" << lines;
    }
    EXPECT_EQ(lines.find("bigOffset"), std::string::npos) << "at its default";

    // A second rig, so that the new "Status" cannot be confused with the first one.
    InfoRig again;
    AM_applyControlScript(again.viewMan, lines);
    auto* copy = dynamic_cast<AM_View_InfoDisplay*>(AM_GuiObject::findChildByName(again.top, "Status"));
    ASSERT_NE(copy, nullptr);
    // Compared with the written lines and not with the first script, whose spelling differs: 0.2
    // comes back as 0.20 and NO as YES.
    EXPECT_EQ(AM_ControlRig::scriptOf(copy), lines);
}

} // namespace
