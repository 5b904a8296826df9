// The editor's overlays in the project's CLAP test host, under an X server
// of the test's own. The top bar's "Browse" opens the preset browser over
// the pages and the browser's "Tags" the tag pane over it, each as its
// golden shows it (rewritten with AM_UPDATE_GOLDEN=1 and reviewed). Seen
// from the engine, the module's preset library and the file system: a
// folder click lists the folder's presets and a preset click loads one;
// typed words make a search the library keeps; a tag click writes the tag
// into the library and the file; the helper's save form saves a new user
// preset; a preset name with a line break and a tab is one menu entry; MIDI
// learn through the preferences' learn overlay assigns the controller the
// host sends, and the assignment table shows it.
//
// Where a control lies is asked of our own headless editor brought to the
// same state by the same steps, so the skin's layout is not repeated here.

#include "AM_EditorWindowSupport.h"

#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_ProductPresetDatabase.h"
#include "presets/AM_Sqlite.h"
#include "presets/PresetFolder.h"

#include <optional>

namespace {

using namespace AM_EditorWindowTest;
namespace fs = boost::filesystem;

struct Spot {
    int x = -1;
    int y = -1;
    bool found() const { return x >= 0; }
};

template <class T>
T* named(HeadlessEditor& editor, const std::string& name)
{
    return dynamic_cast<T*>(AM_GuiObject::findChildByName(editor.viewMan->getFirstTopControl(), name.c_str()));
}

Spot centreOf(const float* b)
{
    return {int(b[0] + b[2] / 2), int(b[1] + b[3] / 2)};
}

Spot controlSpot(HeadlessEditor& editor, const std::string& name)
{
    auto* control = named<AM_ViewControl>(editor, name);
    return control ? centreOf(control->getBounds()) : Spot{};
}

// Our own editor's drawing and ticks until done, or five seconds (the
// database scans in the background; a folder row not shown yet is looked
// for again after its parent is opened). No X traffic paces these turns.
bool headlessUntil(HeadlessEditor& editor, const std::function<bool()>& done)
{
    const auto turn = [&] {
        editor.viewMan->invalidateRect(nullptr);
        editor.viewMan->redraw(nullptr);
        editor.ticks(1);
    };
    return AM_Test::pumpUntil(-1, turn, done, 5000);
}

// The browser's folder row of that name.
Spot folderSpot(HeadlessEditor& editor, const std::string& folder)
{
    auto* tree = named<AM_View_PresetManager>(editor, "_PresetManagerView");
    Spot spot;
    headlessUntil(editor, [&] {
        const float* b = tree->getBounds();
        for (float y = b[1] + 4; y < b[1] + b[3]; y += 8) {
            for (float x = b[0] + b[2] - 40; x > b[0]; x -= 10) {
                const float point[2] = {x, y};
                PresetFolder* found = tree->folderAt(point);
                if (found && found->name == folder) {
                    spot = {int(x), int(y)};
                    return true;
                }
            }
        }
        return false;
    });
    return spot;
}

// The browser's preset entry of that name.
Spot presetSpot(HeadlessEditor& editor, const std::string& preset)
{
    auto* selector = named<AM_View_PresetSelector>(editor, "_PresetSelectorView");
    Spot spot;
    headlessUntil(editor, [&] {
        const float* b = selector->getBounds();
        ModulePresetList* list = selector->presetList;
        for (float y = b[1] + 4; list && y < b[1] + b[3]; y += 8) {
            for (float x = b[0] + 20; x < b[0] + b[2]; x += 40) {
                const float point[2] = {x, y};
                const int32_t index = selector->entryIndexAt(point);
                if (index >= 0 && size_t(index) < list->displayedItems.size() &&
                    list->displayedItems[size_t(index)].displayKey() == preset) {
                    spot = {int(x), int(y)};
                    return true;
                }
            }
        }
        return false;
    });
    return spot;
}

// The library's own folder ("Local", the user's presets), and copies of
// factory presets in a folder of their own below it.
fs::path localPresetFolder()
{
    auto core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "test host",
                                             nullptr, nullptr);
    std::optional<fs::path> folder;
    if (!core || !getSpecialFolderPathForPlugin(folder, kFolderPresets, 0, core->engine().getPluginIdentity(),
                                                kFolderCreate) ||
        !folder) {
        ADD_FAILURE() << "no user preset folder";
        return {};
    }
    return *folder;
}

void copyIntoFolder(const fs::path& folder, const std::vector<std::string>& presets)
{
    fs::create_directories(folder);
    for (const std::string& name : presets) {
        fs::copy_file(fs::path(AM_FACTORY_PRESET_DIR) / (name + ".z2o"), folder / (name + ".z2o"),
                      fs::copy_options::overwrite_existing);
    }
}

std::string fileText(const fs::path& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file below the test's home whose name ends so.
std::vector<fs::path> filesEndingIn(const std::string& ending)
{
    std::vector<fs::path> found;
    boost::system::error_code error;
    for (fs::recursive_directory_iterator it(fs::path(std::getenv("HOME")), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            found.push_back(it->path());
        }
    }
    return found;
}

// The product's preset database in the test's home, as the module opens it.
fs::path presetDatabaseFile()
{
    return fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "PresetDatabase" / "Presets.db";
}

// The texts of one column of the product's database, read on a connection
// of the test's own; empty when the file or the table is not there yet.
std::vector<std::string> databaseTexts(const std::string& sql)
{
    std::vector<std::string> texts;
    if (!fs::exists(presetDatabaseFile())) {
        return texts;
    }
    try {
        AM_Sqlite::Database connection(presetDatabaseFile().string().c_str(), AM_Sqlite::kOpenReadOnly,
                                       AM_Sqlite::kOpenCreate | AM_Sqlite::kOpenReadWrite);
        AM_Sqlite::Statement statement(connection, sql);
        while (statement.step() == 100 /* a row */) {
            texts.push_back(statement.columnText(0));
        }
    } catch (const std::exception&) {
        texts.clear();
    }
    return texts;
}

// The library lists as many presets as there are preset files in the home.
bool libraryHoldsEveryPreset()
{
    const std::vector<std::string> count = databaseTexts("SELECT count(*) FROM main.presets;");
    return count.size() == 1u && count[0] == std::to_string(filesEndingIn(".z2o").size());
}

bool helperShown()
{
    return AM_Test::helperWindowsShown() > 0;
}

// While it lives, our own editors work on the window's library: the module's
// database file, whose scan the module holds, so our database follows that
// scan as a second host process would; what they show is laid out as in the
// window (the tag pane's cells come only with a library).
class HeadlessLibrary : public AM_PresetDatabaseSource {
public:
    std::shared_ptr<AM_Presets::Database> openDatabase(const PluginIdentity* identity) override
    {
        std::optional<AM_ProductPresetDatabaseSource::Files> files = AM_ProductPresetDatabaseSource::filesFor(identity);
        return files ? AM_ProductPresetDatabaseSource::open(*files) : nullptr;
    }
    struct Use {
        Use() { AM_PresetManagerImpl::instance().setDatabaseSource(std::make_shared<HeadlessLibrary>()); }
        ~Use()
        {
            AM_PresetManagerImpl::instance().setDatabaseSource(nullptr);
            AM_PresetManagerImpl::instance().forgetDatabases();
        }
    };
};

class EditorBrowser : public EditorHostTest<FormatCase> {
protected:
    void SetUp() override
    {
        EditorHostTest<FormatCase>::SetUp();
        presets = installFactoryPresets();
    }
    // A click in the window; the pointer then rests off the controls, and
    // the editor has handled both.
    bool clickAt(AM_Test::Xvfb& server, Instance& instance, Spot spot)
    {
        if (!spot.found() || !pastDoubleClickTime(server, instance)) {
            return false;
        }
        const bool clicked = AM_Test::xdotool(
            {"mousemove", "--sync", std::to_string(spot.x), std::to_string(spot.y), "click", "1"});
        const bool moved = AM_Test::xdotool({"mousemove", "--sync", "1190", "40"});
        return caughtUp(server, instance) && clicked && moved;
    }
    // The same click in our own editor and in the window.
    bool clickBoth(AM_Test::Xvfb& server, Instance& instance, HeadlessEditor& editor, Spot spot)
    {
        if (!spot.found()) {
            return false;
        }
        editor.click(float(spot.x), float(spot.y));
        return clickAt(server, instance, spot);
    }
    // The browser's button clicked in both editors, and the window's
    // library through its scan.
    bool openBrowser(AM_Test::Xvfb& server, Instance& instance, HeadlessEditor& editor, xcb_window_t parent)
    {
        if (!clickBoth(server, instance, editor, controlSpot(editor, "BrowseButton"))) {
            return false;
        }
        waitUntilSettled(server, instance, parent);
        return true;
    }
    // The engine's filter cutoff.
    double cutoff(Instance& instance)
    {
        double value = std::nan("");
        instance.paramValue(cutoffId(instance), value);
        return value;
    }
    // The window once the library's scan has listed every preset file of
    // the home and the picture holds still (the folders' counts come after
    // the scan); the caller owns the capture.
    cairo_surface_t* settledCapture(AM_Test::Xvfb& server, Instance& instance, xcb_window_t parent)
    {
        waitUntil(server, instance, libraryHoldsEveryPreset, "the library's scan of every preset file");
        caughtUp(server, instance);
        return steadyCapture(server, instance, [&] { return capture(server.client, parent, 0, 0, kWidth, kHeight); });
    }
    // Waits as settledCapture does, the capture freed.
    void waitUntilSettled(AM_Test::Xvfb& server, Instance& instance, xcb_window_t parent)
    {
        cairo_surface_destroy(settledCapture(server, instance, parent));
    }
    // The helper's window once it shows, answered by the keyboard: a menu
    // once it holds the keyboard; a form's keys (which replace its text)
    // again while it stays up, as a form may not yet take the first ones.
    enum class Helper { form, menu };
    bool answerHelper(AM_Test::Xvfb& server, Instance& instance, const std::vector<std::vector<std::string>>& keys,
                      Helper kind = Helper::form)
    {
        if (!pump(server, instance, helperShown, 15000)) {
            return false;
        }
        if (kind == Helper::menu &&
            !waitUntil(server, instance, [&] { return AM_Test::helperMenuHoldsKeyboard(server.client); },
                       "the helper's menu holding the keyboard")) {
            return false;
        }
        for (int attempt = 0; attempt < (kind == Helper::menu ? 1 : 6); ++attempt) {
            for (const std::vector<std::string>& each : keys) {
                if (!AM_Test::xdotool(each)) {
                    ADD_FAILURE() << "xdotool " << each.front() << " " << each.back();
                    return false;
                }
            }
            if (kind == Helper::menu || pump(server, instance, [] { return !helperShown(); }, 5000)) {
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<Instance> openEditor(AM_Test::Xvfb& server, xcb_window_t& parent)
    {
        auto instance = make(Kind::Clap, "Drumkrake.clap");
        if (!instance) {
            return nullptr;
        }
        parent = server.makeParent(kWidth, kHeight);
        if (!instance->openEditor(parent)) {
            return nullptr;
        }
        caughtUp(server, *instance);
        return instance;
    }
    // Closed folders are opened by their triangles until the folder shows;
    // then a click on it, in our own editor and in the window.
    bool showFolder(AM_Test::Xvfb& server, Instance& instance, HeadlessEditor& editor, const std::string& folder)
    {
        auto* tree = named<AM_View_PresetManager>(editor, "_PresetManagerView");
        Spot row;
        for (int round = 0; round < 4 && !(row = folderSpot(editor, folder)).found(); ++round) {
            for (const AM_View_PresetManager::Row& each : tree->rows()) {
                if (!each.folder->expanded) {
                    const Spot name = folderSpot(editor, each.folder->name);
                    const Spot triangle{int(tree->getBounds()[0] + float(each.level - 1) * tree->getRowIndent() + 3),
                                        name.y};
                    if (!clickBoth(server, instance, editor, triangle)) {
                        return false;
                    }
                    break;
                }
            }
        }
        return clickBoth(server, instance, editor, row);
    }
    std::vector<std::string> presets;
};

TEST_F(EditorBrowser, TheBrowserOverlayAndTheTagPaneMatchTheirGoldens)
{
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessEditor editor;
    cairo_surface_t* closed = capture(server.client, parent, 0, 0, kWidth, kHeight);

    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "BrowseButton")));
    cairo_surface_t* browser = settledCapture(server, *instance, parent);
    EXPECT_GT(pixelsOff(closed, browser), kWidth * kHeight / 4) << "the browser covers the pages";
    AM_CairoTest::expectMatchesGoldenIn(browser, "plugin/editor", "x11-browser");

    const Spot tags = controlSpot(editor, "BrowserTags");
    ASSERT_TRUE(clickAt(server, *instance, tags));
    cairo_surface_t* tagPane = settledCapture(server, *instance, parent);
    AM_CairoTest::expectMatchesGoldenIn(tagPane, "plugin/editor", "x11-tagpane");

    // Both close again: the window shows the page as before.
    ASSERT_TRUE(clickAt(server, *instance, tags));
    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "BrowseButton")));
    cairo_surface_t* again = capture(server.client, parent, 0, 0, kWidth, kHeight);
    EXPECT_LT(pixelsOff(closed, again), kWidth * kHeight / 1000);
    for (cairo_surface_t* s : {closed, browser, tagPane, again}) {
        cairo_surface_destroy(s);
    }
    instance->closeEditor();
}

// Two snares in a folder of their own: a click on the folder lists them, a
// click on the second loads it (the engine has its cutoff).
TEST_F(EditorBrowser, AFolderClickListsItsPresetsAndAPresetClickLoadsIt)
{
    const std::vector<std::string> snares{"Snare 808 Snappy", "Snare Electronic"};
    copyIntoFolder(localPresetFolder() / "Snares", snares);
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessEditor editor;
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent));

    ASSERT_TRUE(showFolder(server, *instance, editor, "Snares"));
    auto* selector = named<AM_View_PresetSelector>(editor, "_PresetSelectorView");
    ASSERT_TRUE(headlessUntil(editor, [&] { return selector->presetList->displayedItems.size() == 2; }));
    const double wanted = presetCutoff(snares[1]);
    ASSERT_GT(std::abs(wanted - cutoff(*instance)), 1e-3) << "the preset must move the cutoff";
    ASSERT_TRUE(clickBoth(server, *instance, editor, presetSpot(editor, snares[1])));
    waitUntil(server, *instance, [&] { return std::abs(cutoff(*instance) - wanted) <= 1e-3 * (1.0 + std::abs(wanted)); },
              "the preset's cutoff in the engine");
    EXPECT_NEAR(cutoff(*instance), wanted, 1e-3 * (1.0 + std::abs(wanted))) << "the engine loaded " << snares[1];

    instance->closeEditor();
}

// A folder named with a line break and a tab, made the display root by a
// double click in the tree: a right click on the display path label shows
// the display-root menu through the helper program, the folder one entry of
// its own, and the second entry ("Local") is chosen: the label then shows
// "/Local" as our own editor draws it, not the folder's path.
TEST_F(EditorBrowser, AFolderNamedWithALineBreakAndATabIsOneEntryOfTheDisplayRootMenu)
{
    const std::string odd = "Line\nBreak\tTab";
    copyIntoFolder(localPresetFolder() / odd, {"Kick 808 Deep"});
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessEditor editor;
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent));
    ASSERT_TRUE(showFolder(server, *instance, editor, odd));
    const Spot row = folderSpot(editor, odd);
    ASSERT_TRUE(row.found());
    const float point[2] = {float(row.x), float(row.y)};
    editor.viewMan->mouseDoubleClick(point, 0);
    editor.ticks();
    ASSERT_TRUE(pastDoubleClickTime(server, *instance));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(row.x), std::to_string(row.y), "click",
                                  "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "40"}));
    caughtUp(server, *instance);

    auto* label = named<AM_ViewControl>(editor, "_DisplayPathLabel");
    headlessUntil(editor, [&] { return label->isShown(true); });
    ASSERT_TRUE(label->isShown(true)) << "the folder is the display root";
    const float* b = label->getBounds();
    const int x = int(b[0]), y = int(b[1]), w = int(b[2]), h = int(b[3]);
    cairo_surface_t* before = capture(server.client, parent, x, y, w, h);
    const MenuPath path{float(x + 20), float(y + h / 2), 2};
    // A right click on the label and the helper's menu answered by the keyboard.
    ASSERT_TRUE(AM_Test::xdotool(
        {"mousemove", "--sync", std::to_string(int(path.x)), std::to_string(int(path.y)), "click", "3"}));
    ASSERT_TRUE(waitUntil(server, *instance, [&] { return AM_Test::helperMenuHoldsKeyboard(server.client); },
                          "the helper's menu holding the keyboard"));
    ASSERT_TRUE(AM_Test::xdotool({"key", "--delay", "60", "Down", "Down", "Return"}));
    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", "1190", "40"}));
    waitUntil(server, *instance, [] { return !helperShown(); }, "the helper's menu gone");
    const auto labelChanged = [&] {
        cairo_surface_t* now = capture(server.client, parent, x, y, w, h);
        const bool changed = pixelsOff(before, now) > 20;
        cairo_surface_destroy(now);
        return changed;
    };
    waitUntil(server, *instance, labelChanged, "the label's new text");
    caughtUp(server, *instance);
    cairo_surface_t* after = capture(server.client, parent, x, y, w, h);

    // Our own editor's label with the display root "/Local".
    ModulePresetList* list = named<AM_View_PresetManager>(editor, "_PresetManagerView")->getPresetList();
    ASSERT_NE(list, nullptr);
    list->setDisplayRootPath("/Local");
    editor.ticks();
    editor.viewMan->invalidateRect(nullptr);
    editor.viewMan->redraw(nullptr);
    auto* context = dynamic_cast<AM_Cairo_Context*>(editor.viewMan->getDrawContext());
    ASSERT_TRUE(context && context->getOwnSurface());
    cairo_surface_t* wanted = part(context->getOwnSurface(), x, y, w, h);
    EXPECT_GT(pixelsOff(before, after), 20) << "the label changed";
    EXPECT_LT(pixelsOff(after, wanted), 20) << "the label shows /Local";
    for (cairo_surface_t* s : {before, after, wanted}) {
        cairo_surface_destroy(s);
    }
    instance->closeEditor();
}

// The preferences' "MIDI Learn" swaps in the learn overlay; a click on the
// glide knob arms it, the host's controller 21 is learned (the assignment
// file names it), and back in the preferences the table shows a new row.
TEST_F(EditorBrowser, MidiLearnThroughThePaneAssignsTheHostsControllerAndTheTableShowsIt)
{
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->activate(48000.0, 256));
    HeadlessEditor editor;
    ASSERT_TRUE(clickBoth(server, *instance, editor, controlSpot(editor, "PreferencesButton")));
    const Spot table = controlSpot(editor, "MidiAssignMenu");
    ASSERT_TRUE(table.found());
    auto* tableControl = named<AM_ViewControl>(editor, "MidiAssignMenu");
    const float* tb = tableControl->getBounds();
    cairo_surface_t* before = capture(server.client, parent, int(tb[0]), int(tb[1]), int(tb[2]), int(tb[3]));

    ASSERT_TRUE(clickBoth(server, *instance, editor, controlSpot(editor, "MidiLearnButton")));
    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "VCC Porta")));
    const uint8_t controller[3] = {0xB0, 21, 90};
    ASSERT_TRUE(instance->queueMidi(controller, 3, 0));
    std::vector<float> left(256), right(256);
    ASSERT_TRUE(instance->process(256, left.data(), right.data()));
    const auto learned = [&] {
        const std::vector<fs::path> written = filesEndingIn(".midiassign.txt");
        return written.size() == 1u && fileText(written[0]).find(":21=VCC:Porta") != std::string::npos;
    };
    EXPECT_TRUE(pump(server, *instance, learned, 15000)) << "the assignment file names controller 21";
    const std::vector<fs::path> files = filesEndingIn(".midiassign.txt");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(fileText(files[0]).find(":21=VCC:Porta"), std::string::npos) << fileText(files[0]);

    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "MidiLearnDone")));
    const auto tableChanged = [&] {
        cairo_surface_t* after = capture(server.client, parent, int(tb[0]), int(tb[1]), int(tb[2]), int(tb[3]));
        const int off = pixelsOff(before, after);
        cairo_surface_destroy(after);
        return off > 200;
    };
    EXPECT_TRUE(pump(server, *instance, tableChanged, 15000)) << "the table shows the new assignment";
    cairo_surface_destroy(before);
    instance->closeEditor();
    instance->deactivate();
}

// Words typed into the browser's search field (the helper's text prompt)
// make a search of the library: the database's search history keeps them.
TEST_F(EditorBrowser, WordsTypedIntoTheSearchFieldAreKeptInTheLibrarysSearchHistory)
{
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessEditor editor;
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent)); // the scan has ended: the field is enabled
    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "_SearchTextInput")));
    ASSERT_TRUE(answerHelper(server, *instance,
                             {{"key", "--delay", "60", "ctrl+a"},
                              {"type", "--delay", "40", "Electronic"},
                              {"key", "--delay", "60", "Return"}}))
        << "the helper asks for the words";
    const std::string history = "SELECT searchString FROM main.searchHistory;";
    EXPECT_TRUE(pump(server, *instance, [&] {
        const std::vector<std::string> kept = databaseTexts(history);
        return std::find(kept.begin(), kept.end(), "Electronic") != kept.end();
    }, 8000)) << "the search history holds the words";
    instance->closeEditor();
}

// "Save Preset..." shows the helper's save form; a name typed there is saved
// as a new preset file in the user's folder, which the library then lists.
TEST_F(EditorBrowser, SavingThroughTheHelpersSaveFormWritesANewUserPreset)
{
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessEditor editor;
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent));
    ASSERT_TRUE(filesEndingIn("Saved Kit.z2o").empty());
    ASSERT_TRUE(clickAt(server, *instance, controlSpot(editor, "PatchSaver")));
    ASSERT_TRUE(answerHelper(server, *instance,
                             {{"key", "--delay", "60", "ctrl+a"},
                              {"type", "--delay", "40", "Saved Kit"},
                              {"key", "--delay", "60", "Return"}}))
        << "the helper shows the save form";
    const fs::path saved = localPresetFolder() / "Saved Kit.z2o";
    EXPECT_TRUE(pump(server, *instance, [&] { return fs::exists(saved); }, 8000)) << saved;
    EXPECT_EQ(filesEndingIn("Saved Kit.z2o"), std::vector<fs::path>{saved});
    const std::string listed = "SELECT name FROM main.presets WHERE name = 'Saved Kit';";
    EXPECT_TRUE(pump(server, *instance, [&] { return databaseTexts(listed).size() == 1; }, 8000))
        << "the library lists the new preset";
    instance->closeEditor();
}

// A preset of the user's loaded from the browser; in the tag pane a click on
// the character tag "Wet" (its opposite "Dry" is not set) writes the tag into
// the preset's file and into the library.
TEST_F(EditorBrowser, ATagClickInTheTagPaneWritesTheTagIntoTheFileAndTheLibrary)
{
    const fs::path folder = localPresetFolder() / "Snares";
    copyIntoFolder(folder, {"Snare 808 Snappy", "Snare Electronic"});
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessLibrary::Use library;
    HeadlessEditor editor;
    ModulePresetList* list = editor.bridge->findPresetList("Presets");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->database, nullptr);
    ASSERT_TRUE(headlessUntil(editor, [&] { return list->isReady(); }));
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent));
    ASSERT_TRUE(showFolder(server, *instance, editor, "Snares"));
    ASSERT_TRUE(clickBoth(server, *instance, editor, presetSpot(editor, "Snare Electronic")));
    ASSERT_EQ(fs::path(list->currentPresetPath), folder / "Snare Electronic.z2o");
    ASSERT_TRUE(clickBoth(server, *instance, editor, controlSpot(editor, "BrowserTags")));

    auto* tagger = named<AM_View_PresetTagger>(editor, "Tagger MetaCha");
    ASSERT_NE(tagger, nullptr);
    std::optional<AM_View_PresetTagger::Cell> wet;
    headlessUntil(editor, [&] {
        for (const AM_View_PresetTagger::Cell& cell : tagger->mainCells()) {
            if (cell.label == "Wet") {
                wet = cell;
            }
        }
        return wet.has_value();
    });
    ASSERT_TRUE(wet) << "the tag pane shows the character tags";
    ASSERT_TRUE(clickAt(server, *instance,
                        {int(wet->rect.x + wet->rect.width / 2), int(wet->rect.y + wet->rect.height / 2)}));

    const fs::path file = folder / "Snare Electronic.z2o";
    EXPECT_TRUE(pump(server, *instance, [&] { return fileText(file).find("'Bright,Wet,Synthetic,Punchy'") !=
                                                     std::string::npos; }, 5000))
        << fileText(file).substr(0, 600);
    const std::string tagged = "SELECT t.tagID FROM main.tagMap t JOIN main.presets p ON p.presetID = t.presetID "
                               "WHERE p.name = 'Snare Electronic' AND p.path LIKE '%Snares';";
    EXPECT_TRUE(pump(server, *instance, [&] {
        const std::vector<std::string> tags = databaseTexts(tagged);
        return std::find(tags.begin(), tags.end(), std::to_string(wet->tagId)) != tags.end();
    }, 5000)) << "the library holds the tag";
    instance->closeEditor();
}

// A preset named with a line break and a tab, among the factory presets the
// list shows when the editor opens, is one entry of the information
// display's preset menu (shown by the helper with blanks): the Down presses
// our own editor's menu asks for reach it, and choosing it loads that
// preset (the engine has its cutoff), not a neighbour.
TEST_F(EditorBrowser, APresetNamedWithALineBreakAndATabIsOneEntryOfTheInformationDisplaysMenu)
{
    const std::string odd = "Kick\nOdd\tOne";
    const fs::path factory = fs::path(std::getenv("HOME")) / ".tarvo" / "Drumkrake" / "Presets" / "Drumkrake";
    fs::copy_file(fs::path(AM_FACTORY_PRESET_DIR) / "Snare Electronic.z2o", factory / (odd + ".z2o"));
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    // Where the entry lies in the menu: from our own editor on a library of
    // the same folders, whose list is the window's.
    int downs = 0;
    {
        HeadlessLibrary::Use library;
        HeadlessEditor editor;
        ModulePresetList* list = editor.bridge->findPresetList("Presets");
        ASSERT_TRUE(list && headlessUntil(editor, [&] {
            return std::any_of(list->displayedItems.begin(), list->displayedItems.end(),
                               [&](const PresetListItem& item) { return item.displayKey() == odd; });
        })) << "the library lists the preset; folder " << list->currentFolderPath << ", "
             << list->displayedItems.size() << " listed";
        editor.click(float(kInfoX + kInfoWidth / 2), float(kInfoY + kInfoHeight / 2));
        int selectable = 0;
        for (const AM_MenuEntry& entry : editor.viewMan->getMenuEntries()) {
            const bool topLevel = (entry.flags & AM_MenuTable::PARENT_MASK) == 0;
            if (!topLevel || (entry.flags & AM_MenuTable::SEPARATOR) || !entry.title) {
                continue;
            }
            ++selectable;
            if (std::string(entry.title) == odd) {
                downs = selectable;
            }
        }
        editor.viewMan->closeMenu();
    }
    ASSERT_GT(downs, 1) << "the menu lists the preset after others";
    // The window's library has had its scan meanwhile.
    ASSERT_TRUE(waitUntil(server, *instance, libraryHoldsEveryPreset, "the library's scan of every preset file"));
    caughtUp(server, *instance);
    const double wanted = presetCutoff("Snare Electronic");
    ASSERT_GT(std::abs(wanted - cutoff(*instance)), 1e-3) << "the preset must move the cutoff";

    ASSERT_TRUE(AM_Test::xdotool({"mousemove", "--sync", std::to_string(kInfoX + kInfoWidth / 2),
                                  std::to_string(kInfoY + kInfoHeight / 2), "click", "1"}));
    std::vector<std::string> keys{"key", "--delay", "40"};
    keys.insert(keys.end(), size_t(downs), "Down");
    keys.push_back("Return");
    ASSERT_TRUE(answerHelper(server, *instance, {keys}, Helper::menu)) << "the helper shows the menu";
    EXPECT_TRUE(pump(server, *instance, [&] {
        return std::abs(cutoff(*instance) - wanted) <= 1e-3 * (1.0 + std::abs(wanted));
    }, 5000)) << "the engine loaded the preset; cutoff " << cutoff(*instance) << ", wanted " << wanted;
    instance->closeEditor();
}

// With the library ready, the links pane's "Install Soundset..." is
// available in the window (a busy or missing library greys it) and shows
// the helper's file dialog; cancelled, nothing is installed.
TEST_F(EditorBrowser, InstallSoundsetOfTheLinksPaneShowsTheFileDialogOnceTheLibraryIsReady)
{
    AM_START_XVFB(server);
    xcb_window_t parent = 0;
    auto instance = openEditor(server, parent);
    ASSERT_TRUE(instance);
    HeadlessLibrary::Use library;
    HeadlessEditor editor;
    ModulePresetList* list = editor.bridge->findPresetList("Presets");
    ASSERT_TRUE(list && headlessUntil(editor, [&] { return list->isReady(); }));
    ASSERT_TRUE(openBrowser(server, *instance, editor, parent));
    ASSERT_TRUE(clickBoth(server, *instance, editor, controlSpot(editor, "BrowserLinks")));
    // The entry's place in the menu, from our own editor's menu (also ready).
    const Spot button = controlSpot(editor, "LinksMenuButton");
    ASSERT_TRUE(button.found());
    editor.click(float(button.x), float(button.y));
    int downs = 0;
    int selectable = 0;
    for (const AM_MenuEntry& entry : editor.viewMan->getMenuEntries()) {
        const bool topLevel = (entry.flags & AM_MenuTable::PARENT_MASK) == 0;
        if (!topLevel || (entry.flags & (AM_MenuTable::SEPARATOR | AM_MenuTable::UNAVAILABLE)) || !entry.title) {
            continue;
        }
        ++selectable;
        if (std::string(entry.title) == "Install Soundset...") {
            downs = selectable;
        }
    }
    editor.viewMan->closeMenu();
    ASSERT_GT(downs, 0) << "a ready library makes the entry available";

    ASSERT_TRUE(AM_Test::xdotool(
        {"mousemove", "--sync", std::to_string(button.x), std::to_string(button.y), "click", "1"}));
    std::vector<std::string> keys{"key", "--delay", "40"};
    keys.insert(keys.end(), size_t(downs), "Down");
    keys.push_back("Return");
    ASSERT_TRUE(answerHelper(server, *instance, {keys}, Helper::menu)) << "the helper shows the links menu";
    ASSERT_TRUE(pump(server, *instance, [] { return !helperShown(); }, 5000));
    EXPECT_TRUE(pump(server, *instance, helperShown, 15000)) << "the helper shows the file dialog";
    EXPECT_TRUE(answerHelper(server, *instance, {{"key", "Escape"}})) << "Escape closes the file dialog";
    instance->closeEditor();
}

} // namespace
