// "Install Soundset..." in the Linux editor under an X server of the test's
// own, with the real helper program: a click on the links button opens its
// menu, the entry is chosen with the keyboard, the helper's file dialog gets
// a fixture path (ctrl+L, the path, Return), and the set's presets end up in
// the library, while the editor kept drawing the whole time.

#include "AM_XvfbSupport.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "archive/AM_FileArchiveWriter.h"
#include "graphics/linux/AM_X11Window.h"
#include "graphics/linux/ViewMan/AM_Cairo_ViewMan.h"
#include "graphics/linux/ViewMan/AM_X11Pump.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetLibraryFixture.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = boost::filesystem;

std::vector<std::string> visibleDialogWindows()
{
    std::string output;
    captureCommandOutput({"xdotool", "search", "--onlyvisible", "--classname", "dialog"}, output);
    std::istringstream lines(output);
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);) {
        if (!id.empty()) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Waits up to 15 s until `done` holds; false when it never did.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << text;
}

fs::path makeArchive(const fs::path& folder)
{
    const fs::path source = folder / "Window Kit";
    writeFile(source / "config.json", "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": "
                                      "\"Drumkrake\", \"sub_product\": \"Drumkrake\", \"title\": \"Window Kit\"}");
    for (const char* name : {"Kick", "Snare"}) {
        writeFile(source / "Presets/Drumkrake/User/Window Kit" / (std::string(name) + ".z2o"),
                  AM_PresetTest::presetText(""));
    }
    const fs::path zip = folder / "Window Kit.tarvo-soundset";
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Soundset);
    EXPECT_TRUE(writer->open(zip));
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it) {
        if (fs::is_regular_file(it->path())) {
            EXPECT_TRUE(writer->addFile(it->path().lexically_relative(source), it->path(), false));
        }
    }
    EXPECT_TRUE(writer->close());
    return zip;
}

#ifdef AM_DIALOG_PROGRAM
// Chooses "Install Soundset..." of the links menu, types `archive` into the
// file dialog and waits for the installation into a scanned library: the
// preset `installed` (below the user presets) is then in the library; with
// `load`, the list loads it.
void installThroughTheLinksMenu(AM_Test::Xvfb& server, const std::function<fs::path(const fs::path&)>& makeSet,
                                const fs::path& installed, bool load)
{

    fs::remove_all(AM_Test::tempHome() + "/.tarvo");
    const fs::path presetFolder = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
    fs::create_directories(presetFolder);
    AM_PresetTest::Library library;
    auto database = std::shared_ptr<AM_Presets::Database>(library.open(library.databaseFile, {{"/Local", presetFolder}}));
    ASSERT_TRUE(AM_PresetTest::Library::scanAndWait(*database, library));
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor presetEditor{*instrument};
    auto list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                   database);
    const fs::path archive = makeSet(AM_Test::makeTempDir("sets"));

    AM_FakeEngine engine;
    engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
    engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
    AM_HeadlessBridge bridge{engine};
    bridge.presetList = list.get();
    const std::string resources = AM_Test::makeTempDir("resources");
    ASSERT_TRUE(AM_Test::writeFile(resources + "/Drumkrake.txt", "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"));
    const xcb_window_t parent = server.makeParent(400, 300);
    AM_X11Window window;
    ASSERT_TRUE(window.create(parent, 400, 300));
    auto vm = std::make_unique<AM_Cairo_ViewMan>(&bridge, 0, nullptr, &window, AM_DIALOG_PROGRAM);
    vm->setPresetListEditor(&presetEditor);
    // The instrument's own version: a set names the oldest it runs on.
    PluginIdentity identity = AM_HeadlessViewMan::testProductIdentity();
    identity.productVersion = Drumkrake_AudioMan::kVersionNumber;
    vm->setProductInfo(identity);
    vm->setResourcePath(AM_ViewResource::FOLDER, resources);
    float rect[4] = {0, 0, 400, 300};
    vm->openGUI(rect);
    const float buttonRect[4] = {50, 50, 60, 20};
    auto* links = new AM_View_Button(vm.get(), buttonRect);
    links->setName("Links");
    links->configure(AM_View_Button::ACTION_WEB, "Links", false);
    auto* main = dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(vm->getFirstTopControl(), "Main"));
    ASSERT_NE(main, nullptr);
    main->addChildControl(links, AM_ViewControl::ALL_LAYERS, false);

    // Idle ticks (each one redraws what is dirty) while the file dialog is
    // open: a dialog that blocked the editor's thread would leave none.
    std::atomic<bool> fileDialogOpen{false};
    int framesDuringDialog = 0;
    const auto tickUntil = [&](const std::function<bool()>& done, int timeoutMs) {
        return AM_Test::pumpUntil(
            xcb_get_file_descriptor(window.getConnection()),
            [&] {
                const bool counting = fileDialogOpen.load();
                if (counting) {
                    links->invalidate();
                }
                AM_X11Pump::idle(*vm);
                if (counting) {
                    ++framesDuringDialog;
                }
            },
            done, timeoutMs);
    };
    AM_Test::caughtUp(server, [&] { AM_X11Pump::idle(*vm); });

    std::atomic<bool> answered{false};
    std::thread user([&] {
        // The links menu, once it has the keyboard: its eighth row (the
        // separator passed over).
        if (!waitFor([] { return visibleDialogWindows().size() >= 2; }) ||
            !AM_Test::waitForKeyboardGrabElsewhere(server.client)) {
            return;
        }
        AM_Test::xdotool({"key", "--delay", "50", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
        // The menu goes with its grab, the file dialog comes. The path is
        // typed over the location field's text again while the dialog stays
        // unanswered (keys it was not yet ready for are lost).
        if (!waitFor([&] { return !AM_Test::keyboardGrabbedElsewhere(server.client); })) {
            return;
        }
        fileDialogOpen = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            if (!waitFor([&] { return answered || visibleDialogWindows().size() == 1; }) || answered) {
                return;
            }
            const std::vector<std::string> windows = visibleDialogWindows();
            if (windows.empty()) {
                continue;
            }
            AM_Test::xdotool({"windowfocus", "--sync", windows.front()});
            AM_Test::xdotool({"key", "ctrl+l", "ctrl+a"});
            AM_Test::xdotool({"type", "--delay", "10", archive.string()});
            AM_Test::xdotool({"key", "Return"});
            const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!answered && std::chrono::steady_clock::now() < patience) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
    // A press on the links button, then the release that shows its menu.
    const float at[2] = {80, 60};
    links->mouseDown(at, 0);
    links->mouseUp(at);
    vm->showPendingMenu();
    const bool clicked = vm->getDialogHelper().runningCount() == 1;
    const bool started = clicked && tickUntil([&] { return vm->getArchiveReceiver() != nullptr; }, 60000);
    answered = true;
    fileDialogOpen = false;
    user.join();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(started) << "the chosen set was accepted";
    EXPECT_GT(framesDuringDialog, 5) << "the editor kept drawing while the dialog was open";
    EXPECT_TRUE(tickUntil([&] { return !vm->isRedrawPending(); }, 10000)) << "what the install made dirty is drawn";
    ASSERT_TRUE(tickUntil([&] { return vm->getArchiveReceiver() == nullptr; }, 30000));
    AM_PresetTest::Library::waitForScan(*database);
    implOf(*database).onTimerTick();
    EXPECT_TRUE(fs::exists(presetFolder / installed)) << installed;
    EXPECT_TRUE(implOf(*database).getPresetIDForPath(presetFolder / installed));
    if (load) {
        EXPECT_TRUE(list->loadPresetFile((presetFolder / installed).string())) << "the installed preset loads";
    }
    EXPECT_EQ(implOf(*database).state.load(), AM_Presets::ScanState::ready);

    vm->closeGUI();
    vm.reset();
    window.destroy();
    bridge.presetList = nullptr;
    list.reset();
    AM_PresetListTest::tearDown(instrument);
}
#endif

} // namespace

TEST(SoundsetDialogWindow, TheHelpEntryInstallsTheChosenSetWhileTheEditorDraws)
{
#ifndef AM_DIALOG_PROGRAM
    GTEST_SKIP() << "the helper program is not built";
#else
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    AM_START_XVFB(server);
    installThroughTheLinksMenu(server, makeArchive, "User/Window Kit/Snare.z2o", false);
#endif
}

// The project's own sound set (made at build time by the pack job from
// re-voiced factory presets) installs through the links menu, and its
// presets load.
TEST(SoundsetDialogWindow, TheShippedStarterKitInstallsAndItsPresetsLoad)
{
#if !defined(AM_DIALOG_PROGRAM) || !defined(AM_STARTER_SOUNDSET)
    GTEST_SKIP() << "the helper program or the starter kit is not built";
#else
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    AM_START_XVFB(server);
    ASSERT_TRUE(fs::exists(AM_STARTER_SOUNDSET)) << "fixture missing: " << AM_STARTER_SOUNDSET;
    const auto shipped = [](const fs::path& folder) {
        // Copied: a path without blanks for the dialog's typing.
        const fs::path copy = folder / "StarterKit.tarvo-soundset";
        fs::copy_file(AM_STARTER_SOUNDSET, copy);
        return copy;
    };
    installThroughTheLinksMenu(server, shipped, "Starter Kit/Kick Deeper Still.z2o", true);
#endif
}
