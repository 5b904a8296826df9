// Skins: the user's theme folders (numbered in name order, nothing created),
// alternatives, the default skin and its choice file, the DefaultSkin
// preference and switching skins at the next idle.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "platform/AM_AtomicFile.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

std::string themesFolder()
{
    return AM_Test::tempHome() + "/.tarvo/Drumkrake/Support/Themes";
}

// A theme folder; withScript: Scripts/Drumkrake.txt holding a pane named after it.
void makeTheme(const std::string& name, bool withScript, bool withEditorSetup = false)
{
    const std::string folder = themesFolder() + "/" + name;
    fs::create_directories(folder);
    if (withScript) {
        fs::create_directories(folder + "/Scripts");
        AM_Test::writeFile(folder + "/Scripts/Drumkrake.txt",
                           "CONTROL type='Pane' name='Skin " + std::to_string(name.size()) + "' bounds='0 0 300 200'\n");
    }
    if (withEditorSetup) {
        AM_Test::writeFile(folder + "/EditorSetup.txt", "\n");
    }
}

// Every path below the Themes folder with its mode, to see that a scan changes nothing.
std::vector<std::string> listing()
{
    std::vector<std::string> entries;
    for (fs::recursive_directory_iterator it(themesFolder()), end; it != end; ++it) {
        struct stat info {};
        ::stat(it->path().c_str(), &info);
        entries.push_back(it->path().string() + " " + std::to_string(info.st_mode));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

constexpr char kMainScript[] = "ALTERNATIVE filename='Light.txt' name='Light'\n"
                               "ALTERNATIVE filename='Light.txt' name='Second name'\n"
                               "ALTERNATIVE filename='Skins/Dark.txt' name='Dark'\n"
                               "INCLUDE filename='default'\n";

struct ThemeRig {
    ThemeRig()
    {
        makeTheme("B", true);
        makeTheme("A", true);
        makeTheme("AA", false); // no script: skipped, no number
        makeTheme("C", true, true);
        makeTheme("Q'uote", true);
        AM_Test::writeFile(themesFolder() + "/loose.txt", "not a folder");
        editor.writeScript(kMainScript);
        editor.writeFile("Light.txt", "CONTROL type='Pane' name='LightPane' bounds='0 0 320 240'\n");
        fs::create_directories(editor.resourceFolder + "/Skins");
        editor.writeFile("Skins/Dark.txt", "CONTROL type='Pane' name='DarkPane' bounds='0 0 500 400'\n");
        gfile = editor.engine.addParameter("PCore", "GFile", "Skin File", 1540, 0, 64, 0);
    }
    AM_HeadlessViewMan& open()
    {
        viewMan = &editor.open(400.0f, 300.0f);
        return *viewMan;
    }
    int32_t indexOf(const char* name) const
    {
        for (int32_t i = 0; i < viewMan->getThemeCount(); ++i) {
            if (viewMan->getTheme(i)->name == name) {
                return i;
            }
        }
        return -1;
    }
    std::string choiceFile() const { return editor.resourceFolder + "/Drumkrakedefault.txt"; }
    const char* defaultSkin() { return viewMan->findPreference("AllViews", "DefaultSkin", 0); }
    std::string firstPaneName() const
    {
        auto* first = viewMan->getRootView() ? dynamic_cast<AM_ViewControl*>(viewMan->getRootView()->getFirstChild())
                                             : nullptr;
        return first ? first->getName() : "";
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    int32_t gfile = -1;
};

} // namespace

// Sorted numbering, skipped folders and files, EditorSetup.txt, a quoted
// name listed; the Themes folder exactly as it was.
TEST(ViewManThemes, ScanNumbersScriptFoldersInNameOrderAndCreatesNothing)
{
    ThemeRig rig;
    const std::vector<std::string> before = listing();
    AM_HeadlessViewMan& viewMan = rig.open();
    EXPECT_EQ(listing(), before);

    struct Expected {
        const char* name;
        int32_t kind;
        bool editorSetup;
    };
    const Expected expected[] = {{"A", 1, false}, {"B", 2, false}, {"C", 3, true}, {"Q'uote", 4, false}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        const AM_ThemeRecord* theme = viewMan.getTheme(i);
        ASSERT_NE(theme, nullptr);
        EXPECT_EQ(theme->name, expected[i].name);
        EXPECT_EQ(theme->kind, expected[i].kind);
        EXPECT_EQ(theme->hasEditorSetup, expected[i].editorSetup);
        EXPECT_EQ(theme->file, themesFolder() + "/" + expected[i].name + "/Scripts/Drumkrake.txt");
    }
    // The alternatives follow; two lines of one file register it once, under the first name.
    EXPECT_EQ(viewMan.getThemeCount(), 6);
    EXPECT_EQ(viewMan.getTheme(4)->name, "Light");
    EXPECT_EQ(viewMan.getTheme(4)->kind, 0);
    EXPECT_EQ(viewMan.getTheme(5)->name, "Dark");
    EXPECT_EQ(viewMan.findThemeByName("Second name"), nullptr);
}

// Each case in a test of its own: the preference an editor stores is saved
// in the test's home when it closes, and the next editor would read it.
// Without a choice file or preference, the default falls back to the main
// script's name.
TEST(ViewManThemes, WithoutAChoiceTheDefaultSkinIsTheMainScript)
{
    ThemeRig rig;
    rig.open();
    ASSERT_NE(rig.defaultSkin(), nullptr);
    EXPECT_STREQ(rig.defaultSkin(), "Drumkrake.txt");
}

// The choice file's THEME line names the default skin and is read for INCLUDE "default".
TEST(ViewManThemes, TheChoiceFileNamesTheDefaultSkin)
{
    ThemeRig rig;
    rig.editor.writeFile("Drumkrakedefault.txt", "THEME name='B'\n");
    rig.open();
    EXPECT_STREQ(rig.defaultSkin(), "B");
    EXPECT_EQ(rig.viewMan->getCurrentTheme(), 2);
    EXPECT_EQ(rig.firstPaneName(), "Skin 1");
}

// "GFile" naming no theme is ignored in favour of the preference; one naming a theme wins.
TEST(ViewManThemes, GFileThenThePreferenceChooseTheDefaultSkin)
{
    ThemeRig rig;
    rig.editor.engine.texts[static_cast<size_t>(rig.gfile)] = "Nope";
    AM_HeadlessViewMan& viewMan = rig.open();
    viewMan.setPreferenceQuietly("AllViews", "DefaultSkin", "C", 0, kPreferenceSavedView, false);
    std::string file;
    int32_t kind = -1;
    viewMan.getDefaultSkin(file, kind);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(file, themesFolder() + "/C/Scripts/Drumkrake.txt");
    rig.editor.engine.texts[static_cast<size_t>(rig.gfile)] = "Dark";
    viewMan.getDefaultSkin(file, kind);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(file, "Skins/Dark.txt");
}

// Two requests before an idle: the last one is applied, once.
TEST(ViewManThemes, TwoQuickSwitchesApplyTheLastAtTheNextIdle)
{
    ThemeRig rig;
    AM_HeadlessViewMan& viewMan = rig.open();
    viewMan.requestTheme(rig.indexOf("A"));
    viewMan.requestTheme(rig.indexOf("Dark"));
    testing::internal::CaptureStdout();
    viewMan.idle();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string dark = fs::weakly_canonical(rig.editor.resourceFolder + "/Skins/Dark.txt").string();
    EXPECT_EQ(printed, "done loading '" + dark + "'\n");
    EXPECT_EQ(viewMan.getPendingTheme(), -1);
    EXPECT_EQ(viewMan.getCurrentTheme(), 0);
    EXPECT_EQ(rig.firstPaneName(), "DarkPane");
    EXPECT_EQ(viewMan.getGuiScriptPath(), dark);
    EXPECT_FALSE(viewMan.isInputSuspended());

    // A user theme: its script is read and becomes the save target.
    viewMan.requestTheme(rig.indexOf("C"));
    testing::internal::CaptureStdout();
    viewMan.idle();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(viewMan.getCurrentTheme(), 3);
    EXPECT_EQ(rig.firstPaneName(), "Skin 1");
    EXPECT_EQ(viewMan.getGuiScriptPath(), themesFolder() + "/C/Scripts/Drumkrake.txt");

    // An index past the list changes nothing.
    viewMan.applyTheme(99);
    EXPECT_EQ(rig.firstPaneName(), "Skin 1");
    EXPECT_FALSE(viewMan.isInputSuspended());
}

// A requested switch takes the tree's preference bindings back at once (its
// controls go at the next idle); the skin applied then listens with its own
// controls, and a request that applies nothing binds the tree it keeps again.
TEST(ViewManThemes, ARequestedSwitchTakesThePreferenceBindingsBack)
{
    ThemeRig rig;
    rig.editor.writeFile("Light.txt", "CONTROL type='Slider' name='LightSlider' bounds='0 0 24 103'\n");
    rig.editor.writeFile("Skins/Dark.txt", "CONTROL type='Slider' name='DarkSlider' bounds='0 0 24 103'\n");
    AM_HeadlessViewMan& viewMan = rig.open();
    const auto slider = [&viewMan](const char* name) {
        return dynamic_cast<AM_View_Slider*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), name));
    };
    const auto setMode = [&viewMan](const char* value) {
        viewMan.setPreference("All", "Iterative Mode", value, 0, kPreferenceSavedView, false);
    };
    const auto idle = [&viewMan] {
        testing::internal::CaptureStdout();
        viewMan.idle();
        testing::internal::GetCapturedStdout();
    };
    viewMan.requestTheme(rig.indexOf("Light"));
    idle();
    AM_View_Slider* light = slider("LightSlider");
    ASSERT_NE(light, nullptr);
    setMode("All");
    EXPECT_EQ(light->getIterativeMode(), AM_View_Slider::ITERATE_ALL);

    viewMan.requestTheme(rig.indexOf("Dark"));
    setMode("Only Buttons");
    EXPECT_EQ(light->getIterativeMode(), AM_View_Slider::ITERATE_ALL) << "the leaving tree no longer listens";
    idle();
    AM_View_Slider* dark = slider("DarkSlider");
    ASSERT_NE(dark, nullptr);
    setMode("All");
    EXPECT_EQ(dark->getIterativeMode(), AM_View_Slider::ITERATE_ALL);

    viewMan.requestTheme(99);
    idle();
    ASSERT_EQ(slider("DarkSlider"), dark);
    setMode("Only Buttons");
    EXPECT_EQ(dark->getIterativeMode(), AM_View_Slider::ITERATE_BUTTONS) << "the kept tree listens again";
}

// An alternative whose name climbs out of the resource folder is not read
// when applied (the script's names stay inside it).
TEST(ViewManThemes, AnAlternativeOutsideTheResourceFolderIsNotApplied)
{
    ThemeRig rig;
    AM_HeadlessViewMan& viewMan = rig.open();
    AM_Test::writeFile(rig.editor.resourceFolder + "/../Outside.txt", "CONTROL type='Pane' name='Evil' bounds='0 0 1 1'\n");
    viewMan.addTheme("../Outside.txt", "Outside", 0, false);
    const std::string scriptBefore = viewMan.getGuiScriptPath();
    AM_LogCapture log;
    testing::internal::CaptureStdout();
    viewMan.applyTheme(rig.indexOf("Outside"));
    testing::internal::GetCapturedStdout();
    EXPECT_NE(log.take().find("is not read"), std::string::npos);
    EXPECT_NE(rig.firstPaneName(), "Evil");
    EXPECT_EQ(viewMan.getGuiScriptPath(), scriptBefore);
}

// "make default": a user theme writes one THEME line and sets DefaultSkin;
// an alternative writes its INCLUDE; a quoted name is never written.
TEST(ViewManThemes, MakeDefaultWritesTheChoiceFileAndThePreference)
{
    ThemeRig rig;
    AM_HeadlessViewMan& viewMan = rig.open();
    testing::internal::CaptureStdout();
    viewMan.applyTheme(rig.indexOf("B"));
    viewMan.saveDefaultSkin();
    EXPECT_EQ(AM_Test::readFile(rig.choiceFile()), "THEME name='B'\n");
    EXPECT_STREQ(rig.defaultSkin(), "B");

    viewMan.applyTheme(rig.indexOf("Dark"));
    viewMan.saveDefaultSkin();
    EXPECT_EQ(AM_Test::readFile(rig.choiceFile()), "INCLUDE filename='Skins/Dark.txt'\n");
    EXPECT_STREQ(rig.defaultSkin(), "Dark");

    viewMan.applyTheme(rig.indexOf("Q'uote"));
    testing::internal::GetCapturedStdout();
    {
        AM_LogCapture log;
        viewMan.saveDefaultSkin();
        EXPECT_NE(log.take().find("holds a quote"), std::string::npos);
    }
    EXPECT_EQ(AM_Test::readFile(rig.choiceFile()), "INCLUDE filename='Skins/Dark.txt'\n");
    EXPECT_STREQ(rig.defaultSkin(), "Dark");

    // A choice file that cannot be written is logged and the preference stays.
    testing::internal::CaptureStdout();
    viewMan.applyTheme(rig.indexOf("A"));
    testing::internal::GetCapturedStdout();
    AM_AtomicFileTesting::setFaultHook([](AM_AtomicFile::Stage stage) { return stage == AM_AtomicFile::Stage::Write; });
    AM_LogCapture log;
    viewMan.saveDefaultSkin();
    AM_AtomicFileTesting::setFaultHook(nullptr);
    EXPECT_NE(log.take().find("Default skin not saved"), std::string::npos);
    EXPECT_EQ(AM_Test::readFile(rig.choiceFile()), "INCLUDE filename='Skins/Dark.txt'\n");
    EXPECT_STREQ(rig.defaultSkin(), "Dark");
}

// The preference is installed with the themes as its choices and the view
// manager listening: choosing another skin there requests it.
TEST(ViewManThemes, TheDefaultSkinPreferenceRequestsTheSkin)
{
    ThemeRig rig;
    AM_HeadlessViewMan& viewMan = rig.open();
    ASSERT_EQ(viewMan.getPendingTheme(), -1);
    viewMan.setPreference("AllViews", "DefaultSkin", "C", 0, kPreferenceSavedView, false);
    EXPECT_EQ(viewMan.getPendingTheme(), rig.indexOf("C"));
}

// The skin shown is the theme applied last, by its place in the list (user
// theme k has kind k but sits at k - 1): choosing the next one switches,
// choosing the shown one does nothing.
TEST(ViewManThemes, TheDefaultSkinPreferenceSkipsOnlyTheSkinShown)
{
    ThemeRig rig;
    AM_HeadlessViewMan& viewMan = rig.open();
    viewMan.applyTheme(rig.indexOf("A"));
    ASSERT_EQ(viewMan.getPendingTheme(), -1);
    viewMan.setPreference("AllViews", "DefaultSkin", "A", 0, kPreferenceSavedView, false);
    EXPECT_EQ(viewMan.getPendingTheme(), -1) << "already shown";
    viewMan.setPreference("AllViews", "DefaultSkin", "B", 0, kPreferenceSavedView, false);
    EXPECT_EQ(viewMan.getPendingTheme(), rig.indexOf("B"));
}

TEST(ViewManThemes, FileNameOfPath)
{
    EXPECT_EQ(AM_ViewMan::fileNameOfPath("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(AM_ViewMan::fileNameOfPath("a\\b.txt"), "b.txt");
    EXPECT_EQ(AM_ViewMan::fileNameOfPath("plain"), "plain");
    EXPECT_EQ(AM_ViewMan::fileNameOfPath("dir/"), "");
}
