// The preferences menu in the Linux editor under an X server of the test's
// own: a click on a value cell opens the helper program's popup, the keys
// pick an entry (xdotool, from another thread: the popup blocks the
// editor's thread) and the product's preferences file on disk holds the
// picked value.
#include "AM_EditorWindowRig.h"

#include "AM_View/Controls/Preferences/AM_View_PreferencesMenu.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_FixedString.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='PreferencesMenu' name='Prefs' bounds='10 10 430 200' parent='Main'\n";

std::vector<std::string> helperWindows()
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

class PreferencesMenuWindow : public ::testing::Test, protected AM_Test::EditorWindowRig<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prepare(kSkin));
        // The installed product's support folder, where its preferences live.
        boost::filesystem::create_directories(AM_Test::tempHome() + "/.tarvo/Drumkrake/Support");
    }
    void TearDown() override { close(); }
};

} // namespace

TEST_F(PreferencesMenuWindow, APickFromTheHelpersPopupReachesThePreferencesFile)
{
#ifndef AM_DIALOG_PROGRAM
    GTEST_SKIP() << "the helper program is not built";
#else
    AM_START_XVFB(server);
    ASSERT_TRUE(open(server, 400, 300, 400, 300, AM_DIALOG_PROGRAM));
    vm->getDialogHelper().setBlockingTimeout(std::chrono::seconds(30));
    auto* menu = find<AM_View_PreferencesMenu>("Prefs");
    ASSERT_NE(menu, nullptr);
    // A preference of the store with its choices, listed at the next showing.
    vm->setPreference("AllViews", "Test Choice", "alpha", 0, 0, true);
    std::vector<FixedString32> choices(3);
    assignFixedString32(choices[0], "alpha");
    assignFixedString32(choices[1], "beta");
    assignFixedString32(choices[2], "gamma");
    vm->setPreferenceChoices("AllViews", "Test Choice", 0, choices);
    menu->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    menu->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    vm->redrawAll();
    caughtUp();
    const AM_View_PreferencesMenu::ValueCell* cell = nullptr;
    for (const AM_View_PreferencesMenu::ValueCell& c : menu->valueCells) {
        if (std::string(c.entry->name) == "Test Choice") {
            cell = &c;
        }
    }
    ASSERT_NE(cell, nullptr) << "the row is drawn";
    const float* b = menu->getBounds();
    const int atX = static_cast<int>(b[0] + cell->rect[0] + cell->rect[2] / 2);
    const int atY = static_cast<int>(b[1] + cell->rect[1] + cell->rect[3] / 2);

    // The user: the second entry of the popup once the helper shows it.
    std::thread user([&server] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (helperWindows().size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!AM_Test::waitForKeyboardGrabElsewhere(server.client)) {
            return;
        }
        AM_Test::xdotool({"key", "--delay", "50", "Down", "Down", "Return"});
    });
    // From off the cell first: a --sync move to where the pointer already
    // is waits for a motion that never comes.
    const bool clicked = AM_Test::xdotool({"mousemove", "--sync", "5", "290", "mousemove", "--sync",
                                           std::to_string(atX), std::to_string(atY), "click", "1"});
    const bool picked =
        clicked && tickUntil([&] { return std::string(vm->findPreference("AllViews", "Test Choice", 0)) == "beta"; },
                             30000);
    user.join();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(picked) << "the pick reached the store";

    // On disk, in the product's support folder.
    const PluginIdentity identity = AM_HeadlessViewMan::testProductIdentity();
    const std::string fileName = AM_Preferences::preferencesFileName(&identity);
    std::string path;
    for (boost::filesystem::recursive_directory_iterator it(AM_Test::tempHome()), end; it != end; ++it) {
        if (it->path().filename() == fileName) {
            path = it->path().string();
        }
    }
    ASSERT_FALSE(path.empty()) << fileName << " below " << AM_Test::tempHome();
    const std::string text = AM_Test::readFile(path);
    EXPECT_NE(text.find("value='AllViews:Test Choice:beta'"), std::string::npos) << text;
#endif
}
