// The preset saver over a real "Presets" list and database, module-preset
// and tune-file lists made by the bridge, inside the headless view manager:
// its kinds, menus, the save form's proposal, the quick save that keeps
// factory files, the client pane, the module-preset clipboard and drops.

#include "AM_View/Controls/Presets/AM_View_PresetSaver.h"

#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/GuiObject/AM_UndoObject.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "presets/AM_PresetFileHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using namespace AM_PresetTagTest;

// Exercises the preset savers by clicking them, opening their menus and handing them drag records,
// then reading the result from the menu table, the save form, the files on disk and the load
// requests the editor received. One skin holds a patch saver without a parameter, two module
// savers sharing a client pane, and a tuning saver. Each test builds a fresh rig, but the
// module-preset clipboard is static and outlives it, so the rig empties it. The savers must be
// bound a second time after the fixture is built before they have their lists.
constexpr char kSkin[] =
    "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
    "CONTROL type='PresetSaver' name='Saver' bounds='10 10 26 12' parent='Main'\n"
    "CONTROL type='Pane' name='TagPane' bounds='300 10 100 100' parent='Main'\n"
    "CONTROL type='PresetSaver' name='KickSaver' bounds='10 30 60 12' parent='Main'\n"
    "PARAMETER control='KickSaver' port='MPreset' module='Kick' parameter='KPre'\n"
    "CONTROL type='PresetSaver' name='SnareSaver' bounds='10 50 60 12' parent='Main'\n"
    "PARAMETER control='SnareSaver' port='MPreset' module='Snare' parameter='SPre'\n"
    "CONTROL type='PresetSaver' name='TuneSaver' bounds='10 70 60 12' parent='Main'\n"
    "PARAMETER control='TuneSaver' port='MPreset' module='Voice' parameter='Tune'\n"
    "CONTROL type='Pane' name='Client' bounds='100 200 300 200' parent='Main'\n"
    "CONTROL type='PresetManager' name='_PresetFolders' bounds='100 200 100 200' parent='Client'\n"
    "CONTROL type='PresetSelector' name='_ModulePresets' bounds='200 200 200 200' parent='Client'\n"
    "PROPERTY control='KickSaver' name='clientpane' id='1' value='Client'\n"
    "PROPERTY control='SnareSaver' name='clientpane' id='1' value='Client'\n";

// Indexed by the value of PForm, which runs from 0 to 3 and starts at 1. That is why the menus
// show h2p as the checked format.
const char* const kFormats[] = {"z2o", "h2p", "nksf", "nksfx"};

struct SaverRig {
    // The hook given to the fixture fills the database and adds the engine's parameters, so they
    // exist by the time the savers look them up. The body then finds the savers and puts the
    // shared state into a known condition.
    SaverRig()
        : fx(kSkin, true, 600, 500, false, [](AM_PresetViewFixture& fixture) {
              loadVocabulary(*fixture.database, true, 0);
              createTables(*fixture.database);
              AM_FakeEngine& engine = fixture.editor.engine;
              for (const char* name : kCoreTexts) {
                  engine.addParameter("PCore", name, name, AM_ParamTypeText, 0, 512);
              }
              engine.addParameter("PCore", "PForm", "PForm", AM_ParamTypeInteger, 0, 3, 1);
              engine.addParameter("PCore", "SelMod", "SelMod", AM_ParamTypeInteger, 0, 20, 0);
              // The long name becomes the list name: the saver bound to KPre works on the list
              // "Kick". The size of 64 is also the limit the long-name test checks against.
              engine.addParameter("Kick", "KPre", "Kick", AM_ParamTypeText, 0, 64);
              engine.addParameter("Snare", "SPre", "Snare", AM_ParamTypeText, 0, 64);
              engine.addParameter("Voice", "Tune", "Tuning", AM_ParamTypeText, 0, 64);
              // Nothing in the skin binds this parameter. The tuning saver has to find it by
              // itself in the module of its own parameter and put it on its lockable port.
              engine.addParameter("Voice", "MTunT", "Tune Table", AM_ParamTypeInteger, 0, 127, 0);
          })
    {
        // One formatter serves every parameter, as the index is ignored. It turns 1 into "h2p",
        // and a value of 4 or more gives "?" instead of reading past the four names.
        fx.editor.bridge.formatter = [](int32_t, const void* value, char* out, size_t capacity) {
            const auto v = static_cast<size_t>(*static_cast<const float*>(value));
            std::snprintf(out, capacity, "%s", v < 4 ? kFormats[v] : "?");
        };
        saver = fx.find<AM_View_PresetSaver>("Saver");
        kick = fx.find<AM_View_PresetSaver>("KickSaver");
        snare = fx.find<AM_View_PresetSaver>("SnareSaver");
        tune = fx.find<AM_View_PresetSaver>("TuneSaver");
        // The editor's preset side arrives after the script was read: the
        // savers bind again, as a later opening would, and get their lists.
        for (AM_View_PresetSaver* s : {kick, snare, tune}) {
            s->connectParameter(AM_View_PresetSaver::PORT_PRESET, s->getPortParameter(AM_View_PresetSaver::PORT_PRESET));
        }
        // Both panes start hidden, since a click toggles the client pane and the patch menu's tag
        // entry depends on whether TagPane is shown.
        fx.find<AM_ViewControl>("Client")->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        fx.find<AM_ViewControl>("TagPane")->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
        // The clipboard is shared by all savers and survives the rig. A preset copied in an
        // earlier test would otherwise enable Paste where a test expects it off.
        AM_View_PresetSaver::clipboard().reset();
    }
    // Reads the menu the view manager holds, and gives an empty list when there is none. Only
    // items that are actions are taken, so separators and submenus do not appear. State is folded
    // into the title: "[x] h2p" is checked, "Paste (off)" unavailable.
    std::vector<std::string> menuTitles()
    {
        std::vector<std::string> titles;
        if (AM_Menu::Menu* menu = fx.vm->getHeldMenu()) {
            for (const auto& item : menu->items) {
                if (auto* action = dynamic_cast<const AM_Menu::Action*>(item.get())) {
                    std::string title = action->title;
                    if (action->flags & AM_MenuTable::CHECKED) {
                        title = "[x] " + title;
                    }
                    if (action->flags & AM_MenuTable::UNAVAILABLE) {
                        title += " (off)";
                    }
                    titles.push_back(title);
                }
            }
        }
        return titles;
    }
    /// The top-level titles of the view manager's open table ("-" a separator).
    std::vector<std::string> tableTitles()
    {
        std::vector<std::string> titles;
        for (const AM_MenuEntry& entry : fx.vm->getMenuEntries()) {
            // Entries with anything in the low 16 bits of their flags belong to a submenu and are
            // left out. An entry without a title counts as a separator.
            if ((entry.flags & 0xFFFF) == 0) {
                titles.push_back((entry.flags & AM_MenuTable::SEPARATOR) || !entry.title ? "-" : entry.title);
            }
        }
        return titles;
    }
    // The result counts from 1, as chooseMenuEntry expects, so a caller that indexes the table
    // itself has to take 1 off.
    int32_t findEntry(const char* title) { return AM_MenuTableProbe::find(fx.vm->getMenuEntries(), title); }
    // Presses one unit inside the top left corner of the saver. No release follows, so whatever a
    // test expects has to happen on the press.
    void click(AM_View_PresetSaver* s, int32_t modifiers)
    {
        const float point[2] = {s->getBounds()[0] + 1, s->getBounds()[1] + 1};
        s->mouseDown(point, modifiers);
    }
    // Reads the selected module back through the bridge, so a test can tell whether an operation
    // has left it changed.
    int32_t selMod()
    {
        const ParamDef* record = fx.editor.bridge.findParameterIndex("PCore", "SelMod");
        return static_cast<int32_t>(fx.editor.bridge.getParameterValue(record->index, false));
    }

    // The savers below are pointers to controls found in this fixture, so they are good only as
    // long as it lives.
    AM_PresetViewFixture fx;
    AM_View_PresetSaver* saver = nullptr;
    AM_View_PresetSaver* kick = nullptr;
    AM_View_PresetSaver* snare = nullptr;
    AM_View_PresetSaver* tune = nullptr;
};

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of the statement, so the bytes are on disk when the function returns.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << bytes;
}

// --- kinds and menus ---------------------------------------------------------------------

TEST(PresetSaverMenus, KindsAndTheirMenus)
{
    SaverRig rig;
    // The kind follows from the bound parameter: none gives a patch saver, KPre a module saver and
    // Tune a tuning saver.
    EXPECT_EQ(rig.saver->getKind(), AM_View_PresetSaver::KIND_PATCH);
    EXPECT_EQ(rig.kick->getKind(), AM_View_PresetSaver::KIND_MODULE);
    EXPECT_EQ(rig.tune->getKind(), AM_View_PresetSaver::KIND_TUNING);
    EXPECT_EQ(rig.kick->listName, "Kick");
    ASSERT_NE(rig.fx.editor.bridge.findPresetList("Kick"), nullptr);

    // The patch formats: the current one checked, the two export formats left out.
    rig.click(rig.saver, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.menuTitles(), (std::vector<std::string>{"z2o", "[x] h2p", "Tag this Patch"}));
    rig.fx.find<AM_ViewControl>("TagPane")->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    rig.click(rig.saver, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.menuTitles(), (std::vector<std::string>{"z2o", "[x] h2p", "Close Tags"}));
    // The pane is hidden again because a shown one would give "Close Tags", and the disabled tag
    // entry could not be seen.
    rig.fx.find<AM_ViewControl>("TagPane")->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    // The state stays at scanning for the rest of the test. Only the tag entry depends on it: the
    // module and tuning menus below are expected in full.
    rig.fx.forceState(AM_Presets::ScanState::scanning);
    rig.click(rig.saver, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.menuTitles(), (std::vector<std::string>{"z2o", "[x] h2p", "Tag this Patch (off)"}));

    rig.click(rig.kick, AM_InputModifier::CONTEXT);
    // Paste is off because the rig emptied the clipboard.
    EXPECT_EQ(rig.menuTitles(),
              (std::vector<std::string>{"Copy", "Paste (off)", "Save Kick Settings", "Show in File Manager"}));
    rig.click(rig.tune, AM_InputModifier::CONTEXT);
    // A tuning saver has no entry for saving, unlike the module saver above.
    EXPECT_EQ(rig.menuTitles(), (std::vector<std::string>{"Copy", "Paste (off)", "Show in File Manager"}));
    // The two switches remove their entries altogether instead of greying them out: the first
    // takes Copy and Paste, the second the save entry.
    rig.kick->canCopyPaste = 0;
    rig.kick->canSave = 0;
    rig.click(rig.kick, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.menuTitles(), (std::vector<std::string>{"Show in File Manager"}));
}

TEST(PresetSaverMenus, TheTuningSaverOffersTheLockAndLearnOfItsTuningTable)
{
    SaverRig rig;
    const ParamDef* table = rig.tune->getPortParameter(AM_View_PresetSaver::PORT_LOCKABLE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, rig.fx.editor.bridge.findParameterIndex("Voice", "MTunT"));
    EXPECT_EQ(rig.kick->getPortParameter(AM_View_PresetSaver::PORT_LOCKABLE), nullptr);

    // The separator and the lock entries are read from the table, because menuTitles would skip
    // the separator.
    rig.click(rig.tune, AM_InputModifier::CONTEXT);
    const std::vector<std::string> titles = rig.tableTitles();
    const auto show = std::find(titles.begin(), titles.end(), "Show in File Manager");
    ASSERT_NE(show, titles.end());
    ASSERT_NE(show + 1, titles.end());
    EXPECT_EQ(*(show + 1), "-");
    EXPECT_EQ(*(show + 2), "Lock");
    EXPECT_NE(std::find(show, titles.end(), "MIDI Learn"), titles.end());
    // The lock acts on the tuning table.
    ASSERT_TRUE(rig.fx.vm->chooseMenuEntry(rig.findEntry("Lock")));
    // The flag is looked up on MTunT and not on the saver's own Tune parameter, which is the point
    // of the lockable port.
    EXPECT_NE(rig.fx.editor.bridge.getParameterRecord(table->index, false)->flags & AM_ParamFlagLocked, 0);

    rig.click(rig.kick, AM_InputModifier::CONTEXT);
    const std::vector<std::string> kickTitles = rig.tableTitles();
    EXPECT_EQ(std::find(kickTitles.begin(), kickTitles.end(), "Lock"), kickTitles.end());
}

TEST(PresetSaverMenus, AttachPaneSetsTheClientPaneAndSaysSo)
{
    SaverRig rig;
    AM_ViewControl* client = rig.fx.find<AM_ViewControl>("Client");
    AM_ViewControl* tags = rig.fx.find<AM_ViewControl>("TagPane");
    ASSERT_EQ(rig.kick->clientPane, client);
    // A point inside KickSaver, whose bounds start at 10, 30.
    const float at[2] = {11, 31};
    rig.kick->buildEditMenu(at, true);
    const std::vector<std::string> titles = rig.tableTitles();
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles.front(), "KickSaver");
    // The pane entry comes last, behind its own separator. The panes themselves sit in a submenu,
    // so they are missing from the top-level titles.
    EXPECT_EQ(titles[titles.size() - 2], "-");
    EXPECT_EQ(titles.back(), "Attach Pane");
    // The panes of the skin, the current client pane marked.
    const std::vector<AM_MenuEntry> entries = rig.fx.vm->getMenuEntries();
    const int32_t clientEntry = rig.findEntry("Client");
    const int32_t tagEntry = rig.findEntry("TagPane");
    ASSERT_GT(clientEntry, 0);
    ASSERT_GT(tagEntry, 0);
    // The flags are read by index, so 1 comes off the entry number. Client is marked because the
    // skin's clientpane property has already attached it.
    EXPECT_NE(entries[static_cast<size_t>(clientEntry - 1)].flags & AM_MenuTable::CHECKED, 0u);
    EXPECT_EQ(entries[static_cast<size_t>(tagEntry - 1)].flags & AM_MenuTable::CHECKED, 0u);

    // Capturing starts right before the choice and ends right after it, so the exact comparison
    // sees only what attaching the pane prints.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(rig.fx.vm->chooseMenuEntry(tagEntry));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "adding clientPane to KickSaver\ndone adding clientPane to KickSaver\n");
    EXPECT_EQ(rig.kick->clientPane, tags);
    // A click now opens the new pane.
    rig.click(rig.kick, 0);
    EXPECT_TRUE(tags->isShown(false));
    EXPECT_FALSE(client->isShown(false));
}

TEST(PresetSaverMenus, AnEmptyNameDrawsNone)
{
    SaverRig rig;
    // An empty preset name is what the parameter reports before anything was loaded or saved. The
    // saver has to show a word in its place.
    rig.kick->parameterValueChanged(AM_View_PresetSaver::PORT_PRESET, "");
    AM_Colour* white = rig.fx.vm->findColour(nullptr);
    ASSERT_NE(white, nullptr);
    // The skin gives the saver no colours, so the test fills the text slot itself before drawing.
    rig.kick->setColourSlot(white, AM_View_PresetSaver::COLOUR_TEXT);
    AM_RecordingContext context;
    rig.kick->draw(context);
    ASSERT_FALSE(context.texts.empty());
    // The name is the last text the saver draws, hence the look at the back of the list.
    EXPECT_EQ(context.texts.back().text, "none");
}

// --- saving ------------------------------------------------------------------------------

TEST(PresetSaverSave, TheFormGetsTheProposalAndQuickSaveKeepsFactoryFiles)
{
    SaverRig rig;
    ModulePresetList& list = *rig.fx.list;
    ASSERT_TRUE(rig.fx.savePreset("Mine"));
    const std::string mine = list.currentPresetPath;
    ASSERT_TRUE(fs::exists(mine));

    rig.click(rig.saver, 0);
    ASSERT_TRUE(rig.fx.vm->lastSavePresetForm.has_value());
    EXPECT_EQ(rig.fx.vm->lastSavePresetForm->listName, "Presets");
    // The form is offered the path that the list itself builds for the current name, so both
    // follow the same rules for folder and extension.
    EXPECT_EQ(rig.fx.vm->lastSavePresetForm->proposedPath, list.buildSavePath(true, "Mine"));

    // Quick save over a user preset rewrites its file, without a form.
    rig.fx.vm->lastSavePresetForm.reset();
    // With the file gone, finding it again proves that the quick save wrote it. An existing file
    // would have passed the check without any write.
    fs::remove(mine);
    rig.click(rig.saver, AM_InputModifier::CONTROL);
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_FALSE(rig.fx.vm->lastSavePresetForm.has_value());

    // Over a factory preset the form opens with a user path; the factory file stays.
    const fs::path factory = fs::path(AM_Test::makeTempDir("factory")) / "Fac.z2o";
    writeFile(factory, "factory bytes");
    list.currentPresetPath = factory.string();
    list.currentPresetName = "Fac";
    rig.click(rig.saver, AM_InputModifier::CONTROL);
    // The content is compared, not just the presence of the file, because an overwrite would leave
    // a file of the same name.
    EXPECT_EQ(AM_Test::readFile(factory.string()), "factory bytes");
    ASSERT_TRUE(rig.fx.vm->lastSavePresetForm.has_value());
    EXPECT_EQ(rig.fx.vm->lastSavePresetForm->proposedPath, list.buildSavePath(true, "Fac"));
    // Checked apart from the line above, which compares with the same path builder and would not
    // notice if that builder named the wrong folder.
    EXPECT_EQ(fs::path(rig.fx.vm->lastSavePresetForm->proposedPath).parent_path(), *list.listFolder());
}

TEST(PresetSaverSave, ControlWithShiftOrSuperSavesAndSteps)
{
    SaverRig rig;
    ModulePresetList& list = *rig.fx.list;
    // Three presets in a row leave C as the current one, at the end, with room to step back.
    ASSERT_TRUE(rig.fx.savePreset("A"));
    ASSERT_TRUE(rig.fx.savePreset("B"));
    ASSERT_TRUE(rig.fx.savePreset("C"));
    ASSERT_EQ(list.currentPresetName, "C");
    // SUPER steps back from C to B and SHIFT forward to C again. The order matters, as the forward
    // step needs the earlier step back to have a neighbour.
    rig.click(rig.saver, AM_InputModifier::CONTROL | AM_InputModifier::SUPER);
    EXPECT_EQ(list.currentPresetName, "B");
    rig.click(rig.saver, AM_InputModifier::CONTROL | AM_InputModifier::SHIFT);
    EXPECT_EQ(list.currentPresetName, "C");
}

TEST(PresetSaverPanes, TwoClicksOpenAndCloseTheClientPaneAndASecondSaverRelinks)
{
    SaverRig rig;
    AM_ViewControl* client = rig.fx.find<AM_ViewControl>("Client");
    auto* selector = rig.fx.find<AM_View_PresetSelector>("_ModulePresets");
    // Opening the pane also links the selector inside it to the clicked saver and its list, so one
    // pane can serve several savers.
    rig.click(rig.kick, 0);
    EXPECT_TRUE(client->isShown(false));
    EXPECT_EQ(selector->getPresetSaver(), rig.kick);
    EXPECT_EQ(selector->presetList, rig.fx.editor.bridge.findPresetList("Kick"));
    rig.click(rig.kick, 0);
    EXPECT_FALSE(client->isShown(false));

    rig.click(rig.kick, 0);
    // The pane is already open, but for the other saver. The click must relink it to Snare and
    // keep it open, where a second click on Kick would have closed it.
    rig.click(rig.snare, 0);
    EXPECT_TRUE(client->isShown(false));
    EXPECT_EQ(selector->getPresetSaver(), rig.snare);
    EXPECT_EQ(selector->presetList, rig.fx.editor.bridge.findPresetList("Snare"));
}

TEST(PresetSaverPanes, ShowCreatesNoModuleFolder)
{
    SaverRig rig;
    // A name without a file, so there is no preset to point at and the saver has to fall back to a
    // folder.
    rig.kick->parameterValueChanged(AM_View_PresetSaver::PORT_PRESET, "Gone");
    const std::optional<fs::path> kickFolder = rig.fx.editor.bridge.findPresetList("Kick")->listFolder();
    ASSERT_TRUE(kickFolder.has_value());
    // The list's folder is removed as well. The nearest existing place is then its parent, which
    // is what has to be returned.
    fs::remove_all(*kickFolder);
    const std::optional<std::string> shown = rig.kick->pathToReveal();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(fs::path(*shown), kickFolder->parent_path());
    // Asking for the path must not bring the folder back as a side effect.
    EXPECT_FALSE(fs::exists(*kickFolder));
}

// --- clipboard and drops -----------------------------------------------------------------

TEST(PresetSaverClipboard, PasteBringsBackTheCopiedBytesAndCopyLeavesSelModAlone)
{
    SaverRig rig;
    const ParamDef* select = rig.fx.editor.bridge.findParameterIndex("PCore", "SelMod");
    // A value other than the default 0, so that a copy which resets the selected module shows up
    // as a change.
    const float three = 3;
    rig.fx.editor.bridge.updateParameter(select->index, &three);
    // The module's text as the engine writes it (the lists' engine reads it back).
    const AM_PatchTextBuffer text = rig.fx.instrument->getPatch(false, nullptr);
    const std::string copied(text.view());
    // The same text goes into the bridge's engine state, so what Copy reads can later be compared
    // byte for byte with what Paste asks to load.
    rig.fx.editor.bridge.engineState.assign(copied.begin(), copied.end());
    rig.kick->parameterValueChanged(AM_View_PresetSaver::PORT_PRESET, "Punchy");
    rig.kick->copyModulePreset();
    EXPECT_EQ(rig.selMod(), 3);
    ASSERT_TRUE(AM_View_PresetSaver::clipboard().has_value());
    EXPECT_EQ(AM_View_PresetSaver::clipboard()->name, "Punchy");

    EXPECT_TRUE(rig.kick->canPasteModulePreset());
    // The clipboard remembers the kind of module, so a Kick preset is refused by the Snare saver
    // and its menu shows Paste as off.
    EXPECT_FALSE(rig.snare->canPasteModulePreset());
    rig.click(rig.snare, AM_InputModifier::CONTEXT);
    EXPECT_EQ(rig.menuTitles().at(1), "Paste (off)");

    // Paste is a preset load of the kick's list: the one road every load
    // takes (its undo step, the module's text, the host notice), never the
    // host-state call, which the editor's bridge refuses for a module.
    rig.fx.editor.bridge.calls.clear();
    AM_UndoHistory& history = rig.fx.vm->getUndoHistory();
    const int32_t stepsBefore = history.getStepCount();
    // A name that differs from the copied one, so a change made by the refused paste would be
    // seen.
    rig.kick->setShownName("Before");
    rig.fx.presetEditor.refuseLoads = true;
    rig.kick->pasteModulePreset();
    // The request did reach the editor and was refused there. The name and the undo history may
    // therefore change only once the load has succeeded.
    ASSERT_EQ(rig.fx.presetEditor.requests.size(), 1u);
    EXPECT_EQ(rig.kick->shownName, "Before") << "a refused paste changed the shown name";
    EXPECT_EQ(history.getStepCount(), stepsBefore) << "a refused paste left an undo step";
    ASSERT_FALSE(rig.fx.presetEditor.messageBoxes.empty()) << "a refused paste said nothing";
    // The message has to name the preset that could not be loaded.
    EXPECT_NE(rig.fx.presetEditor.messageBoxes.back().find("Punchy"), std::string::npos);

    rig.fx.presetEditor.refuseLoads = false;
    rig.kick->pasteModulePreset();
    ASSERT_EQ(rig.fx.presetEditor.requests.size(), 2u);
    const AM_PresetLoadRequest& request = rig.fx.presetEditor.requests.back();
    EXPECT_EQ(request.listName, rig.kick->listName);
    EXPECT_EQ(request.name, "Punchy");
    // The patch text in the request equals the text taken from the instrument at the start, so
    // nothing was lost on the way through the clipboard.
    EXPECT_EQ(request.patch, copied);
    EXPECT_EQ(rig.kick->shownName, "Punchy");
    EXPECT_TRUE(rig.fx.editor.bridge.callsOf("state").empty());
}

TEST(PresetSaverClipboard, ALongModulePresetNameIsCutToTheParameter)
{
    SaverRig rig;
    const std::string longName(300, 'n');
    rig.kick->parameterValueChanged(AM_View_PresetSaver::PORT_PRESET, longName.c_str());
    // The name of 300 characters is cut to the 64 the parameter can hold. The check allows fewer,
    // as the exact length is left to the saver.
    EXPECT_LE(rig.kick->shownName.size(), 64u);
    rig.kick->copyModulePreset();
    EXPECT_EQ(AM_View_PresetSaver::clipboard()->name, rig.kick->shownName);
    // Puts the uncut name straight into the saver, past the limit. No check follows: the step
    // passes if drawing 300 characters returns.
    rig.kick->setShownName(longName);
    AM_RecordingContext context;
    rig.kick->draw(context);
}

TEST(PresetSaverDrops, OnlyOneRegularFileOfTheListIsOffered)
{
    SaverRig rig;
    const fs::path folder = AM_Test::makeTempDir("drops");
    const fs::path preset = folder / "Fat Kick.z2o";
    writeFile(preset, "kick preset");
    writeFile(folder / "Other.z2o", "another");
    // The folder and the link both carry the preset extension, so the file name alone cannot
    // decide. The saver has to look at what the path really is.
    fs::create_directories(folder / "Folder.z2o");
    fs::create_symlink(preset, folder / "Link.z2o");
    // The type a drag carries is derived from the parameter's name by the same helper, so the
    // accepted case does not rest on a literal written here.
    const std::string kickType = presetFolderShortNameForModule("KPre");

    // One drag and the answer expected for it. Apart from the first, which is accepted, each case
    // changes one thing, so a refusal points to its cause.
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::string moduleType;
        int32_t allowed;
        std::string text;
    };
    const Case cases[] = {
        {"one preset", {preset.string()}, kickType, AM_Clipboard::kDropUnpack, "Load Kick Preset %1"},
        {"two files", {preset.string(), (folder / "Other.z2o").string()}, kickType, AM_Clipboard::kDropUnpack,
         "Not Allowed"},
        {"another module's preset", {preset.string()}, "Snare", AM_Clipboard::kDropUnpack, "Not Allowed"},
        {"a folder", {(folder / "Folder.z2o").string()}, kickType, AM_Clipboard::kDropUnpack, "Not Allowed"},
        {"a link", {(folder / "Link.z2o").string()}, kickType, AM_Clipboard::kDropUnpack, "Not Allowed"},
        {"no drop allowed", {preset.string()}, kickType, 0, "Not Allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_DragDrop::DragRecord drag;
        AM_Clipboard::Item item;
        item.type = 1;
        item.kind = 5;
        item.payload = c.paths;
        item.setUserData(AM_Clipboard::kShortModuleTypeKey, c.moduleType);
        drag.items.push_back(item);
        drag.allowedOperations = c.allowed;
        const AM_DragDrop::Feedback answer = rig.kick->dragOver(drag);
        EXPECT_EQ(answer.text, c.text);
        if (c.text != "Not Allowed") {
            // The detail is the file name without folder and extension, meant for the %1 in the
            // text.
            EXPECT_EQ(answer.detail, "Fat Kick");
        } else {
            EXPECT_EQ(answer.action, 0);
            // A refusal must hold for the drop as well, as drop can be called without regard to
            // what dragOver answered.
            EXPECT_EQ(rig.kick->drop(drag), 0);
        }
    }
    // A user-data value of another type is refused without throwing.
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item item;
    item.type = 1;
    item.kind = 5;
    item.payload = std::vector<std::string>{preset.string()};
    // The value is a number where the saver expects text. It has to be read with a type check, or
    // this drag would throw.
    item.setUserData(AM_Clipboard::kShortModuleTypeKey, int64_t{5});
    drag.items.push_back(item);
    drag.allowedOperations = AM_Clipboard::kDropUnpack;
    EXPECT_EQ(rig.kick->dragOver(drag).text, "Not Allowed");
}

TEST(PresetSaverDrops, ATuneFileIsOfferedAndLoaded)
{
    SaverRig rig;
    // The list is looked up by the name the saver took from its parameter, which shows that the
    // bridge made one for tune files too.
    ModulePresetList* tuning = rig.fx.editor.bridge.findPresetList(rig.tune->listName.c_str());
    ASSERT_NE(tuning, nullptr);
    const fs::path file = fs::path(AM_Test::makeTempDir("tunes")) / "My Tune.tun";
    writeFile(file, "! My Tune.tun\n!\n1\n!\n2/1\n");
    AM_DragDrop::DragRecord drag;
    AM_Clipboard::Item item;
    item.type = 1;
    // Kind 6 marks a tune file. No module type is attached, and the tuning saver must not ask for
    // one.
    item.kind = 6;
    item.payload = std::vector<std::string>{file.string()};
    drag.items.push_back(item);
    drag.allowedOperations = AM_Clipboard::kDropUnpack;
    const AM_DragDrop::Feedback answer = rig.tune->dragOver(drag);
    EXPECT_EQ(answer.text, "Load Tune File %1");
    EXPECT_EQ(answer.detail, "My Tune");
    // A drop that was taken returns 1, and the saver then shows the file's name without its
    // extension.
    EXPECT_EQ(rig.tune->drop(drag), 1);
    EXPECT_EQ(rig.tune->shownName, "My Tune");
}

TEST(PresetSaverDrops, APatchFileIsOfferedToThePatchSaverOnlyAndLoaded)
{
    SaverRig rig;
    ModulePresetList& list = *rig.fx.list;
    ASSERT_TRUE(rig.fx.savePreset("Saved"));
    const fs::path file = fs::path(AM_Test::makeTempDir("patches")) / "Dropped Patch.z2o";
    // The dropped file is a copy of a patch just saved, so it can really be loaded. Its different
    // path lets the last check tell it from the original.
    fs::copy_file(list.currentPresetPath, file);
    // Builds the same one-file drag with only the kind changed, so a different answer can only
    // come from the kind: 3 for a patch, 5 for a module preset.
    auto dragOf = [&](int32_t kind) {
        AM_DragDrop::DragRecord drag;
        AM_Clipboard::Item item;
        item.type = 1;
        item.kind = kind;
        item.payload = std::vector<std::string>{file.string()};
        drag.items.push_back(item);
        drag.allowedOperations = AM_Clipboard::kDropUnpack;
        return drag;
    };
    AM_DragDrop::DragRecord patch = dragOf(3);
    // Module-preset and tune-file savers take no patch; a patch saver takes no module preset.
    EXPECT_EQ(rig.kick->dragOver(patch).text, "Not Allowed");
    EXPECT_EQ(rig.tune->dragOver(patch).text, "Not Allowed");
    AM_DragDrop::DragRecord asModulePreset = dragOf(5);
    EXPECT_EQ(rig.saver->dragOver(asModulePreset).text, "Not Allowed");

    const AM_DragDrop::Feedback answer = rig.saver->dragOver(patch);
    EXPECT_EQ(answer.text, "Load Preset %1");
    EXPECT_EQ(answer.detail, "Dropped Patch");
    EXPECT_EQ(answer.action, AM_Clipboard::kDropUnpack);
    EXPECT_EQ(rig.saver->drop(patch), 1);
    // The list's current path now points at the dropped file itself, outside its own folder, so
    // the patch was loaded in place and not copied in first.
    EXPECT_EQ(fs::path(list.currentPresetPath), file);
}

} // namespace
