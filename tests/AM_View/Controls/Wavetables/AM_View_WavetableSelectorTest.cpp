// The wavetable selector over the fake bridge: the display lines of each
// record kind and location, paths that leave the wavetable folder, the
// records it sends (byte for byte), stepping with undo, status polling,
// the menus in both library sizes, rebuilds between showing and choosing,
// and the file manager. The wavetable folder lives in the test's own home.

#include "AM_View/Controls/Wavetables/AM_View_WavetableSelector.h"
#include "AM_View/Controls/Wavetables/WaveTableTree.h"
#include "AM_View/AM_ControlUndo.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_PresetViewFixture.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"
#include "platform/AM_DesktopOpener.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// Registering and creating have to use the same string, including the space, or make() would not
// find the type.
constexpr char kType[] = "WavetableSelector On-Off";

// A record as the engine lays it out, built by offsets.
std::string engineBytes(const std::string& path, uint32_t location, uint32_t kind)
{
    // Starts with zeros in all 624 bytes, so bytes not written below must be zero in the records
    // the selector sends as well. The tests compare whole records.
    std::string bytes(624, '\0');
    // Copies at most 511 bytes, so the 512-byte path field keeps a terminator.
    std::memcpy(bytes.data(), path.data(), std::min<size_t>(path.size(), 511));
    std::memcpy(bytes.data() + 512, "rDFS", 4);
    // Location and kind are copied in the machine's own byte order, as they lie in the engine's
    // memory.
    std::memcpy(bytes.data() + 524, &location, 4);
    std::memcpy(bytes.data() + 528, &kind, 4);
    return bytes;
}

// A selector bound to a record and a status, over a wavetable folder that the tests fill. Typical
// use is library() to create files and tree, receive() to let the engine name the current file,
// then click() and choose() or step(), and at last sent() to see what went out.
struct SelectorRig : AM_ControlRig {
    int32_t fileIndex = -1;
    int32_t statusIndex = -1;
    // Plays the engine's memory. The bridge reads records from here, and what the selector sends
    // ends up here again.
    WavetableFileRecord engineRecord;
    AM_View_WavetableSelector* selector = nullptr;
    fs::path folder;

    SelectorRig()
    {
        // The wavetable tree is shared by the whole process. It is dropped here and in the
        // destructor, so no test sees files of another one.
        WaveTableLibrary::forget();
        fileIndex = engine.addParameter("Osc1", "WTFile", "Wavetable File", AM_ParamTypeData, 0, 624);
        statusIndex = engine.addParameter("Osc1", "WTStat", "Wavetable Status", AM_ParamTypeMeter, 0, 1);
        engine.addParameter("Osc1", "Next", "Next Table", AM_ParamTypeInteger, 0, 1);
        connect();
        // Has to be in place before the selector is bound to the record parameter.
        bridge.valuePointers[fileIndex] = &engineRecord;
        addType(kType, &AM_View_WavetableSelector::create, 26, 12);
        folder = *AM_View_WavetableSelector::wavetableFolder(&viewMan);
        const float rect[4] = {0, 0, 120, 24};
        selector = make<AM_View_WavetableSelector>(kType, rect);
        // Port 0 carries the record, port 1 the status that is polled.
        selector->connectParameter(0, find("Osc1", "WTFile"));
        selector->connectParameter(1, find("Osc1", "WTStat"));
    }
    ~SelectorRig() { WaveTableLibrary::forget(); }

    void touch(const std::string& relative) const
    {
        const fs::path file = folder / relative;
        // Creates missing folders too, so a test can name a nested file directly, even after the
        // whole folder was removed.
        fs::create_directories(file.parent_path());
        AM_Test::writeFile(file.string(), "RIFF");
    }
    /// The files, then a fresh tree.
    void library(std::initializer_list<const char*> files)
    {
        for (const char* file : files) {
            touch(file);
        }
        // Needed after the files are written, as a tree built earlier would not contain them.
        selector->rebuildWavetableTree(true);
    }
    /// The engine answers with a record.
    void receive(const std::string& path, uint32_t location, uint32_t kind)
    {
        const std::string bytes = engineBytes(path, location, kind);
        std::memcpy(&engineRecord, bytes.data(), sizeof engineRecord);
        // Tells the selector about the new record. Copying into engineRecord alone goes unnoticed,
        // which the status test relies on.
        bridge.parameterChanged(fileIndex, &engineRecord, false);
    }
    void receiveRaw(const WavetableFileRecord& raw)
    {
        engineRecord = raw;
        bridge.parameterChanged(fileIndex, &engineRecord, false);
    }
    // Records sent for the file parameter, oldest first; updates of other parameters are skipped.
    // The strings keep the zero bytes, so comparing them with engineBytes() covers the full 624
    // bytes.
    std::vector<std::string> sent() const
    {
        std::vector<std::string> texts;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == fileIndex) {
                texts.push_back(call.text);
            }
        }
        return texts;
    }
    std::pair<std::string, std::string> lines()
    {
        // The two lines are worked out only on request, so without this call they would still
        // describe the previous record.
        selector->updateDisplayTexts();
        return {selector->getFirstLine(), selector->getSecondLine()};
    }
    /// A press at (x, y) opens the menu; the release follows.
    void click(float y = 6.0f)
    {
        // The selector is 24 high: the default 6 lies in the upper half, and the tests pass 20 for
        // the lower one. In a large library the half decides which menu opens.
        const float point[2] = {10.0f, y};
        selector->handlePress(point, 0);
        selector->handleRelease(point);
    }
    bool choose(const char* title) { return viewMan.chooseMenuEntry(viewMan.findMenuEntry(title)); }
    /// The open menu as "parent/title", "*" for a ticked entry.
    std::vector<std::string> menu() const
    {
        // Maps a submenu's tag to its title, with 0 for the top level, so a top-level entry reads
        // "/title". A submenu has to come before its entries in the table, or they would be listed
        // without its name.
        std::map<int32_t, std::string> submenus{{0, ""}};
        std::vector<std::string> shown;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            const std::string title = entry.title ? entry.title : "";
            if (entry.flags & AM_MenuTable::SUBMENU) {
                submenus[entry.tag] = title;
            }
            shown.push_back(submenus[static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK)] + "/" + title +
                            ((entry.flags & AM_MenuTable::CHECKED) ? "*" : ""));
        }
        return shown;
    }
    /// Listener slot pressed and released, as a linked button's port gives it.
    void step(int32_t slot)
    {
        const float pressed = 1.0f;
        const float released = 0.0f;
        selector->listenedValueChanged(slot, &pressed);
        selector->listenedValueChanged(slot, &released);
        // Closes what the press recorded, so that two calls make two undo steps.
        viewMan.closeUndoStep();
    }
};

using Lines = std::pair<std::string, std::string>;
using Titles = std::vector<std::string>;

} // namespace

TEST(WavetableSelector, DisplayLinesByKindAndLocation)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav"});
    struct Case {
        const char* path;
        uint32_t location;
        uint32_t kind;
        Lines expected;
    };
    // The cases below keep only pointers, so this string and the next have to live as long as the
    // loop.
    const std::string term30 = "abcdefghijklmnopqrstuvwxyz0123";
    // A two-byte character across byte 20 is left out whole.
    const std::string split = std::string(19, 'x') + "\xc3\xa9yz";
    // For kinds 3 and 4 the kind alone decides the first line, and a formula gets its dots even
    // when it is short. For kind 0 the location decides: 2 gives the name of the file's folder.
    // The second line is the file name without its path, and a leading slash makes no difference.
    for (const Case& c : {
             Case{"", 0, 4, {"Click here to", "Browse Wavetables"}},
             Case{"sin(pi*2*phase)", 0, 3, {"<formula>", "sin(pi*2*phase)..."}},
             Case{term30.c_str(), 0, 3, {"<formula>", "abcdefghijklmnopqrst..."}},
             Case{split.c_str(), 0, 3, {"<formula>", std::string(19, 'x') + "..."}},
             Case{"Factory/Saw.wav", 6, 0, {"Embedded in Preset", "Saw.wav"}},
             Case{"Factory/Saw.wav", 3, 0, {"Preset Diretcory", "Saw.wav"}},
             Case{"Factory/Saw.wav", 0, 0, {"File Not Found", "Saw.wav"}},
             Case{"Factory/Saw.wav", 2, 0, {"Factory", "Saw.wav"}},
             Case{"Factory/Gone.wav", 5, 0, {"<empty>", "Gone.wav"}},
             Case{"/Factory/Saw.wav", 2, 0, {"Factory", "Saw.wav"}},
         }) {
        SCOPED_TRACE(c.path);
        rig.receive(c.path, c.location, c.kind);
        EXPECT_EQ(rig.lines(), c.expected);
    }
    rig.receive("/Factory/Saw.wav", 2, 0);
    // The leading slash must neither turn the path into one from the root of the disk nor be
    // doubled in the result.
    EXPECT_EQ(rig.selector->getFullPath(), (rig.folder / "Factory/Saw.wav").string());
    rig.receive("sin(x)", 0, 3);
    EXPECT_EQ(rig.selector->getFullPath(), "");
}

TEST(WavetableSelector, PathsOutsideTheFolderAreNotFoundAndNeverRevealed)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav"});
    // A real file just outside: were it looked at, its folder would be shown.
    AM_Test::writeFile((rig.folder.parent_path() / "x.wav").string(), "RIFF");
    const std::string scratch = AM_Test::makeTempDir("opener");
    const std::string log = scratch + "/opened.txt";
    // Stands in for the desktop's file manager opener: it appends its argument to the log, so the
    // test can see which folders were opened.
    const std::string script = scratch + "/xdg-open";
    AM_Test::writeFile(script, "#!/bin/sh\necho \"$1\" >> '" + log + "'\n");
    ::chmod(script.c_str(), 0755);
    setDesktopOpenerPath(script);
    // The last path would lead back into the folder, but it is refused for its ".." like the
    // others.
    for (const char* path : {"../x.wav", "../../x", "Factory/../../../etc/passwd", "Factory/../Factory/Saw.wav"}) {
        SCOPED_TRACE(path);
        rig.receive(path, 2, 0);
        EXPECT_EQ(rig.selector->getFullPath(), "");
        EXPECT_EQ(rig.lines().first, "File Not Found");
        rig.click();
        // The entry can be chosen, so true comes back, but nothing may be opened. That shows at
        // the end, where the log has to hold a single line.
        EXPECT_TRUE(rig.choose("Show in File Manager"));
    }
    EXPECT_EQ(rig.lines().second, "Saw.wav");

    // Inside the folder the opener gets exactly the file's folder.
    rig.receive("Factory/Saw.wav", 2, 0);
    rig.click();
    EXPECT_TRUE(rig.choose("Show in File Manager"));
    // The opener runs on its own: its line is whole once it ends in a newline.
    for (int i = 0; i < 3000 && (!fs::exists(log) || !AM_Test::readFile(log).ends_with('\n')); ++i) {
        ::usleep(10000);
    }
    // The path applies to the whole process, so it is put back before the final check.
    setDesktopOpenerPath(kDefaultDesktopOpenerPath);
    EXPECT_EQ(AM_Test::readFile(log), (rig.folder / "Factory").string() + "\n");
}

TEST(WavetableSelector, AnUnterminatedRecordIsReadUpTo512Bytes)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav"});
    WavetableFileRecord raw;
    // Fills the path to its last byte and leaves no terminator. Reading it as an ordinary C string
    // would run on into the fields behind it.
    std::memset(raw.path, 'a', sizeof raw.path);
    raw.location = 2;
    rig.receiveRaw(raw);
    EXPECT_EQ(rig.selector->getRecord().pathText().size(), 512u);
    const Lines lines = rig.lines();
    EXPECT_EQ(lines.first, "<empty>");
    // The display line has its own limit of 127 characters, much shorter than the path it is taken
    // from.
    EXPECT_EQ(lines.second, std::string(127, 'a'));
    raw.kind = 3;
    rig.receiveRaw(raw);
    EXPECT_EQ(rig.lines().second, std::string(20, 'a') + "...");
}

TEST(WavetableSelector, ADataBlockSmallerThanTheRecordIsRefused)
{
    AM_ControlRig rig;
    // Holds 600 bytes where a record needs 624, so reading a record from it would go past its end.
    // The port has to stay empty.
    rig.engine.addParameter("Osc1", "Small", "Small Block", AM_ParamTypeData, 0, 600);
    rig.connect();
    rig.addType(kType, &AM_View_WavetableSelector::create, 26, 12);
    auto* selector = rig.make<AM_View_WavetableSelector>(kType);
    selector->connectParameter(0, rig.find("Osc1", "Small"));
    EXPECT_EQ(selector->getPortParameter(0), nullptr);
    // This test uses the plain rig, whose destructor does not drop the shared tree.
    WaveTableLibrary::forget();
}

TEST(WavetableSelector, MenuChoiceSendsTheWholeRecordAndIsUndoneInOneStep)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav", "Factory/Sq.wav", "User/Mine.tvm"});
    rig.receive("Factory/Saw.wav", 2, 0);
    rig.click();
    ASSERT_TRUE(rig.choose("Mine.tvm"));
    EXPECT_EQ(rig.sent(), (Titles{engineBytes("User/Mine.tvm", 2, 0)}));
    // The same bytes have to arrive in the engine's memory, not only in the recorded call.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rig.engineRecord), 624), engineBytes("User/Mine.tvm", 2, 0));
    EXPECT_EQ(rig.selector->getFullPath(), (rig.folder / "User/Mine.tvm").string());
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.selector->getRecord().pathText(), "Factory/Saw.wav");
    // Undoing is a change like any other: the old record goes to the engine again as a whole.
    EXPECT_EQ(rig.sent().back(), engineBytes("Factory/Saw.wav", 2, 0));
}

TEST(WavetableSelector, SteppingFromTheFourListenerSlotsWrapsAround)
{
    SelectorRig rig;
    rig.library({"X/a.wav", "X/b.wav", "Y/c.wav"});
    struct Case {
        const char* from;
        int32_t slot;
        const char* to;
    };
    using L = AM_View_WavetableSelector;
    // The files form one ring: X/a, X/b, Y/c. NEXT_FOLDER goes to the first file of the next
    // folder, so X/a leads to Y/c. PREV_FOLDER goes to the last file of the previous one, so Y/c
    // leads to X/b and not to X/a. A current file that is not in the tree starts over at the
    // first.
    for (const Case& c : {Case{"X/b.wav", L::NEXT_TABLE, "Y/c.wav"}, Case{"Y/c.wav", L::NEXT_TABLE, "X/a.wav"},
                          Case{"X/a.wav", L::PREV_TABLE, "Y/c.wav"}, Case{"Y/c.wav", L::PREV_TABLE, "X/b.wav"},
                          Case{"X/a.wav", L::NEXT_FOLDER, "Y/c.wav"}, Case{"Y/c.wav", L::PREV_FOLDER, "X/b.wav"},
                          Case{"X/a.wav", L::PREV_FOLDER, "Y/c.wav"}, Case{"Y/c.wav", L::NEXT_FOLDER, "X/a.wav"},
                          Case{"Gone/z.wav", L::NEXT_TABLE, "X/a.wav"}}) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.slot));
        rig.receive(c.from, 2, 0);
        rig.bridge.calls.clear();
        const int32_t steps = rig.viewMan.undoHistory.getStepCount();
        rig.step(c.slot);
        EXPECT_EQ(rig.sent(), (Titles{engineBytes(c.to, 2, 0)}));
        // The history keeps at most 10 steps. The nine cases add one each and stay below that, so
        // the limit starts to matter only when cases are added.
        EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), std::min(steps + 1, 10));
    }
    // A release alone (value 0) does nothing and records nothing.
    rig.bridge.calls.clear();
    const float released = 0.0f;
    rig.selector->listenedValueChanged(AM_View_WavetableSelector::NEXT_TABLE, &released);
    EXPECT_TRUE(rig.sent().empty());
    // An empty step left open here would take in the next, unrelated change.
    EXPECT_EQ(rig.viewMan.undoHistory.getPendingStep(), nullptr);
}

TEST(WavetableSelector, AStepJoinsTheUndoStepOfTheLinkedButtonsPress)
{
    SelectorRig rig;
    rig.library({"a.wav", "b.wav", "c.wav"});
    rig.receive("a.wav", 2, 0);
    // The linked button's press opened a step with its own record; the
    // step's record joins it, and the button's release closes it.
    rig.viewMan.addUndoRecord(
        new AM_ViewControl_ParameterUndo(&rig.viewMan, "Change Parameter", rig.find("Osc1", "Next"), rig.selector));
    const float pressed = 1.0f;
    // Calls the slot directly, as the rig's step() would close the undo step that has to stay open
    // here.
    rig.selector->listenedValueChanged(AM_View_WavetableSelector::NEXT_TABLE, &pressed);
    // The selector must not close a step that it did not open; that is left to the button's
    // release.
    EXPECT_NE(rig.viewMan.undoHistory.getPendingStep(), nullptr);
    rig.viewMan.closeUndoStep();
    ASSERT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);
    EXPECT_EQ(rig.selector->getRecord().pathText(), "b.wav");
    rig.viewMan.undoHistory.undo();
    EXPECT_EQ(rig.selector->getRecord().pathText(), "a.wav");
}

TEST(WavetableSelector, StatusPollingRereadsTheRecordOnlyWhenItTurnsOne)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav"});
    rig.receive("Factory/Saw.wav", 2, 0);
    // The engine changes its record without telling: only status 1 reads it.
    const std::string later = engineBytes("Factory/Later.wav", 0, 0);
    std::memcpy(&rig.engineRecord, later.data(), 624);
    struct Case {
        float status;
        const char* shownPath;
        bool redrawn;
    };
    // The first tick sees the status turn to 1, reads Later.wav and redraws. The second finds it
    // still at 1 and does nothing, although the engine's record has changed meanwhile. The third
    // sees 0.5, which redraws for the new status but does not read the record.
    for (const Case& c : {Case{1.0f, "Factory/Later.wav", true}, Case{1.0f, "Factory/Later.wav", false},
                          Case{0.5f, "Factory/Later.wav", true}}) {
        SCOPED_TRACE(c.status);
        const std::string other = engineBytes("Factory/Other.wav", 0, 0);
        rig.engine.values[static_cast<size_t>(rig.statusIndex)] = c.status;
        const int32_t redraws = rig.viewMan.invalidations;
        AM_ControlRig::tick(rig.selector);
        EXPECT_EQ(rig.selector->getRecord().pathText(), c.shownPath);
        EXPECT_EQ(rig.viewMan.invalidations > redraws, c.redrawn);
        // Planted after the checks, so a tick that wrongly reads the record would show Other.wav
        // in the next round.
        std::memcpy(&rig.engineRecord, other.data(), 624);
    }
}

TEST(WavetableSelector, NestedMenuSkipsSingleFolderChainsAndTicksTheCurrentFile)
{
    SelectorRig rig;
    rig.library({"top.wav", "Factory/Saw.wav", "Factory/Sq.wav", "Factory/Sub/Deep.wav", "User/Mine.wav"});
    rig.receive("Factory/Saw.wav", 2, 0);
    rig.click();
    // Files come before folders on the top level, and the fixed commands follow the separator.
    // Only the current file carries the tick.
    EXPECT_EQ(rig.menu(), (Titles{"/top.wav", "/Factory", "Factory/Saw.wav*", "Factory/Sq.wav", "Factory/Sub",
                                  "Sub/Deep.wav", "/User", "User/Mine.wav", "/-", "/Refresh Wavetables",
                                  "/Show in File Manager", "/Unload Current"}));
    rig.viewMan.closeMenu();

    // A library whose only folder holds only a folder opens inside it.
    fs::remove_all(rig.folder);
    rig.library({"Only/Inner/x.wav", "Only/Inner/y.wav"});
    rig.receive("", 0, 4);
    rig.click();
    // Both outer folders are skipped, as they would offer only one choice each. With nothing
    // loaded there is no "Unload Current" either.
    EXPECT_EQ(rig.menu(), (Titles{"/x.wav", "/y.wav", "/-", "/Refresh Wavetables", "/Show in File Manager"}));
    ASSERT_TRUE(rig.choose("y.wav"));
    // The record holds the path from the wavetable folder, including the two folders the menu left
    // out.
    EXPECT_EQ(rig.sent().back(), engineBytes("Only/Inner/y.wav", 2, 0));
}

TEST(WavetableSelector, LargeLibraryMenusGoFolderByFolder)
{
    SelectorRig rig;
    // Makes the folders F100 to F220 without building a tree; the library() call below does that
    // once for all of them.
    for (int i = 0; i < 121; ++i) {
        rig.touch("F" + std::to_string(100 + i) + "/t.wav");
    }
    rig.library({"F105/u.wav"});
    ASSERT_TRUE(WaveTableLibrary::isLargeLibraryMode());
    rig.receive("F105/u.wav", 2, 0);
    rig.click(2.0f);
    const Titles upper = rig.menu();
    // A heading, the 121 folders, and four closing entries: the separator, Refresh, Show and
    // Unload.
    ASSERT_EQ(upper.size(), 1u + 121u + 4u);
    EXPECT_EQ(upper[0], "/Wavetables");
    EXPECT_EQ(upper[1], "/F100");
    // The heading takes index 0, so F100 is at 1 and F105 at 6. Its tick marks the folder of the
    // current file.
    EXPECT_EQ(upper[6], "/F105*");
    // The lower half lists the current file's folder.
    rig.click(20.0f);
    EXPECT_EQ(rig.menu(), (Titles{"/t.wav", "/u.wav*", "/-", "/Refresh Wavetables", "/Show in File Manager",
                                  "/Unload Current"}));
    // A folder chosen from the upper half is browsed below.
    rig.click(2.0f);
    ASSERT_TRUE(rig.choose("F120"));
    // Choosing a folder only changes what the lower half lists; the current file stays until a
    // file is chosen.
    EXPECT_TRUE(rig.selector->isBrowsing());
    EXPECT_STREQ(rig.selector->getBrowsedFolderName(), "F120");
    rig.click(20.0f);
    EXPECT_EQ(rig.menu()[0], "/t.wav");
    rig.bridge.calls.clear();
    ASSERT_TRUE(rig.choose("t.wav"));
    // Sending a file ends the browsing, so the lower half follows the current file again.
    EXPECT_FALSE(rig.selector->isBrowsing());
    EXPECT_EQ(rig.sent(), (Titles{engineBytes("F120/t.wav", 2, 0)}));
}

TEST(WavetableSelector, ARebuildBetweenShowingAndChoosingSelectsByPath)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav", "Factory/Sq.wav", "Factory/Tri.wav"});
    rig.receive("Factory/Saw.wav", 2, 0);

    // Message 198 from the preset list, through the view manager.
    auto instrument = AM_PresetListTest::makeInstrument();
    AM_RelayPresetEditor presetEditor{*instrument};
    // Links the preset list's messages to the view manager, through which they reach the selector.
    presetEditor.viewMan = &rig.viewMan;
    auto list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                   nullptr);
    rig.click();
    // Kept only to compare addresses; after the rebuild it must not be followed.
    const WaveTableTree* before = WaveTableLibrary::root();
    // Sorts in front of the others and moves Sq.wav from the second place to the third. A menu
    // that remembered positions would now select Saw.wav, so the open menu has to find its file by
    // path.
    rig.touch("Factory/Aaa.wav");
    fs::remove(rig.folder / "Factory/Tri.wav");
    list->broadcastLibraryChanged();
    EXPECT_NE(WaveTableLibrary::root(), before);
    ASSERT_TRUE(rig.choose("Sq.wav"));
    EXPECT_EQ(rig.sent().back(), engineBytes("Factory/Sq.wav", 2, 0));
    // A path the new tree lacks does nothing.
    rig.bridge.calls.clear();
    // The menu shown before the rebuild still offers the entry, hence true, but its file is gone
    // and no record may be sent.
    EXPECT_TRUE(rig.choose("Tri.wav"));
    EXPECT_TRUE(rig.sent().empty());

    // "Refresh Wavetables" and a direct 198 rebuild too.
    rig.click();
    // The tree has a single folder, so the menu opens inside it and the new file is its first
    // entry.
    EXPECT_EQ(rig.menu()[0], "/Aaa.wav");
    rig.touch("Factory/Abc.wav");
    ASSERT_TRUE(rig.choose("Refresh Wavetables"));
    rig.click();
    EXPECT_EQ(rig.menu()[1], "/Abc.wav");
    rig.touch("Factory/Abd.wav");
    rig.viewMan.broadcast(0, kPresetMessageLibraryChanged, 0, nullptr);
    rig.click();
    EXPECT_EQ(rig.menu()[2], "/Abd.wav");
    rig.viewMan.closeMenu();
    // The list refers to the preset editor and through it to the instrument, so it has to go
    // before the instrument is torn down.
    list.reset();
    AM_PresetListTest::tearDown(instrument);
}

TEST(WavetableSelector, UnloadAndTheFormulaInput)
{
    SelectorRig rig;
    rig.library({"a.wav"});
    rig.receive("a.wav", 2, 0);
    rig.click();
    ASSERT_TRUE(rig.choose("Unload Current"));
    // Unloading sends a record too: an empty path with kind 4, the same one that shows the
    // invitation to browse.
    EXPECT_EQ(rig.sent(), (Titles{engineBytes("", 0, 4)}));
    EXPECT_EQ(rig.lines(), (Lines{"Click here to", "Browse Wavetables"}));
    EXPECT_EQ(rig.viewMan.undoHistory.getStepCount(), 1);

    // "Enter Term" is in no menu; its command opens the text input, and only
    // an entered text sends the formula.
    AM_MenuEntry enter;
    enter.title = "Enter Term";
    enter.tag = AM_View_WavetableSelector::COMMAND_ENTER_TERM;
    const float point[2] = {0, 0};
    rig.bridge.calls.clear();
    // Handed to the selector directly, because no menu offers this entry.
    rig.selector->handleMenuCommand(point, 0, 1, enter);
    rig.viewMan.finishTextInput(true, nullptr);
    EXPECT_TRUE(rig.sent().empty());
    rig.selector->handleMenuCommand(point, 0, 1, enter);
    // The entered text takes the place of the path in the record, with kind 3 and location 0.
    rig.viewMan.finishTextInput(false, "saw(phase)");
    EXPECT_EQ(rig.sent(), (Titles{engineBytes("saw(phase)", 0, 3)}));
    EXPECT_EQ(rig.lines(), (Lines{"<formula>", "saw(phase)..."}));
}

TEST(WavetableSelector, DrawingFitsEachLineByWholeCharacters)
{
    SelectorRig rig;
    rig.library({"Factory/Saw.wav"});
    // Six units per character: 60 units hold ten.
    rig.selector->getBounds()[2] = 60.0f;
    auto* ink = new AM_Colour(&rig.viewMan, "ink", 0x000000FF);
    rig.viewMan.addColour(ink);
    rig.selector->setColourSlot(ink, AM_View_WavetableSelector::COLOUR_TEXT);
    rig.receive("Factory/abcdefghij\xc3\xa9.wav", 6, 0);
    AM_RecordingContext context;
    rig.selector->draw(context);
    // Drawing shortens the stored lines themselves, so the getters return the fitted text
    // afterwards: ten characters of the name here, and "Embedded i" of the line above it.
    EXPECT_STREQ(rig.selector->getSecondLine(), "abcdefghij");
    EXPECT_STREQ(rig.selector->getFirstLine(), "Embedded i");

    struct Case {
        const char* text;
        size_t length;
        size_t after;
    };
    // The method steps back over the following bytes of a UTF-8 character to its first byte, so
    // lengths 4, 4 and 5 become 2, 1 and 1. In broken text it still removes at least one byte and
    // does not take a neighbour along: a stray following byte goes alone, from 3 to 2. This lets a
    // loop that shortens a line come to an end.
    for (const Case& c : {Case{"ab\xc3\xa9", 4, 2}, Case{"a\xe2\x82\xac", 4, 1}, Case{"a\xf0\x9f\x8e\xb5", 5, 1},
                          Case{"ab\x82", 3, 2}, Case{"a\xc3", 2, 1}, Case{"\x80\x80\x80\x80", 4, 3}, Case{"x", 1, 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AM_View_WavetableSelector::withoutLastCharacter(c.text, c.length), c.after);
    }
}
