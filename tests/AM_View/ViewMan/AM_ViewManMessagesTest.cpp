// The view manager's engine messages, MIDI learn through "PCore" "MidiC" and
// the listener side of the view preferences, on a headless editor whose
// bridge records the messages and the MIDI learn blocks it is given.

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_InterComObject.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "platform/AM_SpecialFolders.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>
#include <utility>
#include <vector>

namespace {

// The type TestPane is not built in: MessageRig registers it before the editor opens this script.
// The pane's name matters too, since the preferences pane test looks it up as the expected parent.
constexpr char kSkin[] = "CONTROL type='TestPane' name='MainPane' bounds='0 0 400 300'\n";

// Writes down each change it is told of as "name=value", so an empty list proves that a preference
// was stored without notifying anyone.
struct Listener : AM_View_IPreferenceListener {
    void preferenceChanged(const char* name, const char* value) override
    {
        heard.push_back(std::string(name) + "=" + value);
    }
    std::vector<std::string> heard;
};

// Opens an editor on kSkin with the "PCore" parameters the tests need. The order counts: the
// parameters, the script and the TestPane type are in place before open(), which builds the view
// from them.
struct MessageRig {
    explicit MessageRig(bool withMidiLearn = true)
    {
        // Passing false leaves "MidiC" out of the engine, which is how a test gets a view manager
        // that has no MIDI learn command to write to.
        if (withMidiLearn) {
            editor.engine.addParameter("PCore", "MidiC", "MIDI Learn Cmd", AM_ParamTypeData, 0, 8, 0);
        }
        gfile = editor.engine.addParameter("PCore", "GFile", "Skin File", 1540, 0, 64, 0);
        editor.writeScript(kSkin);
        editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        viewMan = &editor.open(400, 300);
        editor.bridge.messages.clear(); // "COM_VIEW_INITIALIZED" of the opening
    }
    std::vector<AM_HeadlessBridge::Message>& sent() { return editor.bridge.messages; }
    // Filters the bridge's recorded "update" calls by the index of "GFile" and returns their texts
    // in call order, so a repeated write shows up as a repeated entry.
    std::vector<std::string> gfileWrites() const
    {
        std::vector<std::string> texts;
        for (const AM_FakeBridge::Call& call : editor.bridge.callsOf("update")) {
            if (call.index == gfile) {
                texts.push_back(call.text);
            }
        }
        return texts;
    }
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    // Index the engine gave "GFile"; it stays -1 until the constructor has added the parameter.
    int32_t gfile = -1;
};

using Commands = std::vector<std::pair<int32_t, int32_t>>;

} // namespace

// A report has the form "name:value" and changes the stored preference without telling listeners.
// The test first stores a known value, so that a malformed report which got through would show as
// a changed value.
TEST(ViewManMessages, AudioPreferenceReportsAreStoredQuietlyAndBadOnesIgnored)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setPreference("AudioPrefs", "SmoothMidiCtrls", "LIGHT", 0, kPreferenceAudio, false);
    rig.sent().clear(); // the view manager listens and passed the change on to "AudioMan"
    Listener listener;
    vm.addPreferenceListener("AudioPrefs", "SmoothMidiCtrls", 0, &listener);
    AM_LogCapture log;
    // 32 characters is already too long, for the name as well as for the value; both cases are in
    // the list below.
    const std::string longName(32, 'n');
    // In turn: no colon, an empty name, an empty report, a name that is too long and a value that
    // is too long. The last one carries a valid name, so cutting the value instead of refusing it
    // would replace "LIGHT".
    for (const std::string& bad :
         {std::string("SmoothMidiCtrls"), std::string(":OFF"), std::string(""), longName + ":OFF",
          "SmoothMidiCtrls:" + std::string(32, 'v')}) {
        vm.handleComponentMessage("COM_AUDIO_PREF_STATE_REPORT", bad.c_str());
    }
    EXPECT_STREQ(vm.findPreference("AudioPrefs", "SmoothMidiCtrls", 0), "LIGHT");
    EXPECT_EQ(vm.findPreference("AudioPrefs", longName.c_str(), 0), nullptr);

    vm.handleComponentMessage("COM_AUDIO_PREF_STATE_REPORT", "SmoothMidiCtrls:SMOOTH");
    EXPECT_STREQ(vm.findPreference("AudioPrefs", "SmoothMidiCtrls", 0), "SMOOTH");
    // The view manager itself listens to this key and forwards changes to "AudioMan". If a report
    // notified listeners, the engine would be sent its own value again, so both the listener and
    // the message list must stay empty.
    EXPECT_TRUE(listener.heard.empty()) << "a report never travels back to the engine";
    EXPECT_TRUE(rig.sent().empty());

    // This message comes without an argument, so its handler has to cope with null. It turns the
    // larger latency buffer on by storing "YES".
    vm.handleComponentMessage("COM_LATENCY_EMERGENCY", nullptr);
    EXPECT_STREQ(vm.findPreference("AudioPrefs", "BaseLatencyBuffer16", 0), "YES");
    // take() also empties the capture, so the search below sees just what the empty warning logs
    // and not the lines of the earlier messages.
    log.take();
    vm.handleComponentMessage("COM_WARNING_DIALOG", "");
    EXPECT_NE(log.take().find("warning without text"), std::string::npos);
    vm.handleComponentMessage("NO_SUCH_MESSAGE", "x");
    EXPECT_NE(log.take().find("unknown message"), std::string::npos);
    // The listener is a local declared after the rig and is destroyed before it, so it is
    // unregistered here while its pointer is still valid.
    vm.removePreferenceListener("AudioPrefs", "SmoothMidiCtrls", 0, &listener);
}

// The argument of a clipboard request is the name of the asker, and the reply is addressed to that
// name. The limits apply to the reply: the clipboard itself takes the full 2000 characters.
TEST(ViewManMessages, ClipboardRepliesAreCutEscapedAndAddressedToTheAsker)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.handleComponentMessage("COPY_STRING_TO_CLIPBOARD", std::string(2000, 'c').c_str());
    EXPECT_EQ(vm.clipboardText.size(), 2000u);
    const std::string asker(40, 'a');
    vm.handleComponentMessage("REQUEST_STRING_FROM_CLIPBOARD", asker.c_str());
    ASSERT_EQ(rig.sent().size(), 1u);
    // The asker's 40 characters are cut to 31, and the 2000 characters of text to 959 in the
    // argument checked below.
    EXPECT_EQ(rig.sent()[0].targets, std::string(31, 'a'));
    EXPECT_EQ(rig.sent()[0].message, "STRING_FROM_CLIPBOARD_PASTED");
    EXPECT_EQ(rig.sent()[0].argument, std::string(959, 'c'));

    // A text that holds the ring's framing reaches its target as one message
    // with the text it had (the ring reads the doubled backslash back).
    const std::string forged = "x\\@AudioMan\\#COM_SET_AUDIO_PREF\\+evil \\\\@ end\\";
    // The text holds all three framing marks (backslash with @, # and +), an already doubled
    // backslash before an @, and a lone backslash at the very end, where it could run into
    // whatever follows.
    vm.clipboardText = forged;
    vm.handleComponentMessage("REQUEST_STRING_FROM_CLIPBOARD", "Label 3");
    ASSERT_EQ(rig.sent().size(), 2u);
    // Frames the recorded reply by hand as target, message and argument and gives it to the real
    // parser, so the escaping is checked against the code that has to undo it.
    const std::string framed = "\\@Label 3\\#STRING_FROM_CLIPBOARD_PASTED\\+" + rig.sent()[1].argument;
    AM_InterComObject::Parsed parsed;
    AM_InterComObject::parse(framed.c_str(), static_cast<int>(framed.size()), parsed);
    // A count of one shows that the "AudioMan" inside the pasted text was not taken for a second
    // target.
    ASSERT_EQ(parsed.targetCount, 1);
    EXPECT_STREQ(parsed.targets[0], "Label 3");
    EXPECT_STREQ(parsed.message, "STRING_FROM_CLIPBOARD_PASTED");
    EXPECT_EQ(parsed.argument, forged);

    vm.handleComponentMessage("REQUEST_STRING_FROM_CLIPBOARD", "");
    EXPECT_EQ(rig.sent().size(), 2u) << "nobody to answer";
}

// Each record is a pair of parameter index and command number. The test compares these records
// with the view manager's own waiting list, which can differ from them once the list is full.
TEST(ViewManMessages, MidiLearnCommandsWriteTheirRecords)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // Nine parameters, 10 to 18, are offered to a list that holds eight. Parameter 17 is the
    // eighth and gets in; 18 does not, yet its record {18, 3} is still written, hence nine
    // commands against a count of eight.
    for (int32_t p = 10; p < 19; ++p) {
        vm.addMidiLearn(p);
    }
    EXPECT_EQ(vm.getMidiCaptureCount(), 8);
    EXPECT_TRUE(vm.isMidiCaptured(17));
    EXPECT_FALSE(vm.isMidiCaptured(18));
    ASSERT_EQ(rig.editor.bridge.midiCommands.size(), 9u);
    EXPECT_EQ(rig.editor.bridge.midiCommands.back(), std::make_pair(18, 3));

    // Dropping the nine records lets the comparison further down start with the cancel.
    rig.editor.bridge.midiCommands.clear();
    vm.cancelMidiLearn();
    EXPECT_EQ(vm.getMidiCaptureCount(), 0);
    vm.startMidiLearn(7);
    EXPECT_EQ(vm.getMidiCaptureCount(), 1);
    EXPECT_TRUE(vm.isMidiCaptured(7));
    vm.midiUnlearn(7);
    EXPECT_FALSE(vm.isMidiCaptured(7));
    // Puts a parameter back on the waiting list, so that the count of 0 after "rmaM" shows the
    // command emptied it.
    vm.startMidiLearn(9);
    vm.executeCommand(AM_ViewMan::commandCode("rmaM"), nullptr);
    // In call order: the cancel writes {-1, 1}, the start command with no parameter; starting 7
    // gives {7, 1}; unlearning it gives {7, 0}; starting 9 gives {9, 1}; and "rmaM" gives {0, 4}.
    EXPECT_EQ(rig.editor.bridge.midiCommands, (Commands{{-1, 1}, {7, 1}, {7, 0}, {9, 1}, {0, 4}}));
    EXPECT_EQ(vm.getMidiCaptureCount(), 0);

    // Without "MidiC" nothing happens at all, the waiting list included.
    MessageRig bare(false);
    // Puts one entry on the list directly, without a command. The count of 1 below then covers
    // both directions: the cancel did not remove 5 and the add did not append 6.
    bare.viewMan->setMidiCapture(5);
    bare.viewMan->cancelMidiLearn();
    bare.viewMan->addMidiLearn(6);
    bare.viewMan->clearAllMidiAssignments();
    EXPECT_EQ(bare.viewMan->getMidiCaptureCount(), 1);
    EXPECT_TRUE(bare.editor.bridge.midiCommands.empty());
}

// The product's map is read from its file, and read again only after the
// audio side saved a new generation of it.
TEST(ViewManMessages, MidiAssignmentsLoadIntoTheProductsMapOncePerSave)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const PluginIdentity& identity = vm.getProductInfo();
    std::optional<boost::filesystem::path> folder;
    ASSERT_TRUE(getSpecialFolderPathForPlugin(folder, kFolderSupport, 0, &identity, kFolderNoCheck) && folder);
    // Deletes the product's support folder with all its contents, so that the first load starts
    // without a folder whatever an earlier run left behind.
    boost::filesystem::remove_all(*folder);
    vm.loadMidiAssignments();
    EXPECT_EQ(vm.getMidiAssignMap(), nullptr) << "no support folder, no path";

    // The folder has to exist before the file path is asked for, because without it there is no
    // path to get.
    boost::filesystem::create_directories(*folder);
    const auto path = AM_MIDIAssign::getFilePath(identity.makerName, identity.componentName, identity.pluginName);
    ASSERT_TRUE(path);
    const std::string header = "// Global MidiCC Map\n\n\n";
    AM_Test::writeFile(path->string(), header + "0:7=none, normal, 0, Continuous7bit, No\n");
    vm.loadMidiAssignments();
    ASSERT_NE(vm.getMidiAssignMap(), nullptr);
    EXPECT_EQ(vm.getMidiAssignMap()->getCount(), 1);
    // Rewrites the file without its one assignment but not through AM_MIDIAssign::save(). A plain
    // write does not count as a new generation, so the loaded map keeps its entry.
    AM_Test::writeFile(path->string(), header);
    vm.loadMidiAssignments();
    EXPECT_EQ(vm.getMidiAssignMap()->getCount(), 1) << "the same generation is not read again";
    AM_MIDIAssign saved;
    // Saving an empty map through the class does start a new generation. The file again holds no
    // assignments, but this time the next load reads it and the count drops to 0.
    ASSERT_TRUE(AM_MIDIAssign::save(*path, saved, nullptr));
    vm.loadMidiAssignments();
    EXPECT_EQ(vm.getMidiAssignMap()->getCount(), 0);
}

// The "DefaultSkin" choice appears once there is something to choose between: one theme gives 26
// definitions, a second gives 27 with the skin in front. The order is checked as well as the
// names.
TEST(ViewManPreferences, DefinitionsListTheSkinFirstOnceThereAreTwoThemes)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // Returns the names for comparing the list as a whole, together with the definitions
    // themselves for looking at single entries by position.
    const auto names = [&vm]() {
        std::vector<const PreferenceDefinition*> definitions;
        vm.getPreferenceDefinitions(definitions);
        std::vector<std::string> listed;
        for (const PreferenceDefinition* definition : definitions) {
            listed.emplace_back(definition->name.view());
        }
        return std::make_pair(listed, definitions);
    };
    vm.addTheme("/skins/a/Drumkrake.txt", "Classic", 0, false);
    auto [one, oneDefinitions] = names();
    EXPECT_EQ(one, (std::vector<std::string>{"BaseLatencyBuffer16", "SmoothMidiCtrls", "Control A Default",
                                             "Control B Default", "Graphics Gamma", "MouseWheel Raster",
                                             "DefaultUISize", "KeyControl", "Text Antialiasing", "NKS Auto Map",
                                             "NKS Colour Fit", "Folder Expansion Level", "ShowJunk",
                                             "ShowEmptyFolders", "ShowTagInspector", "ShowPresetInspector",
                                             "Always Save Into User Folder", "Generational Save",
                                             "Duplicate Names Folder", "Scan On Startup", "Profile Preset Scan",
                                             "Slow Preset Scan", "Show Folder Icons", "Consolidate Library",
                                             "WireWeight", "WireTransparency"}));
    EXPECT_EQ(oneDefinitions.back()->choiceCount, 4) << "the cables' four transparencies";
    // Positions 2, 3 and 4 are "Control A Default", "Control B Default" and "Graphics Gamma". They
    // hold for the list without the skin entry, which would move each of them up by one.
    EXPECT_EQ(oneDefinitions[2]->defaultValue.view(), "CC 2 Breath");
    EXPECT_EQ(oneDefinitions[3]->defaultValue.view(), "CC 11 Expression");
    EXPECT_EQ(oneDefinitions[2]->choiceCount, 120);
    EXPECT_EQ(oneDefinitions[4]->choiceCount, 5);

    const std::string longName(40, 'L');
    vm.addTheme("/themes/Long.txt", longName.c_str(), 1, false);
    auto [two, twoDefinitions] = names();
    ASSERT_EQ(two.size(), 27u);
    EXPECT_EQ(two.front(), "DefaultSkin");
    const PreferenceDefinition& skin = *twoDefinitions.front();
    EXPECT_EQ(skin.defaultValue.view(), "Classic");
    ASSERT_EQ(skin.choiceCount, 2);
    EXPECT_EQ(skin.choices[1].view(), std::string(30, 'L')) << "skin names hold 30 characters";

    // With these there are 32 themes, but the choices stop at 20. The thirty share the name "T",
    // so the count also shows that equal names are not merged: merged, they would leave three
    // choices.
    for (int i = 0; i < 30; ++i) {
        vm.addTheme(("/themes/t" + std::to_string(i) + ".txt").c_str(), "T", 1, false);
    }
    EXPECT_EQ(names().second.front()->choiceCount, 20);

    struct Handled {
        const char* name;
        bool handled;
    };
    // Handled means that the view manager itself acts on a change of the key. "KeyControl" is in
    // the definitions list and still reports false, so being listed does not imply being handled.
    for (const Handled& h : {Handled{"DefaultSkin", true}, Handled{"Graphics Gamma", true},
                             Handled{"SmoothMidiCtrls", true}, Handled{"NKS Colour Fit", true},
                             Handled{"KeyControl", false}, Handled{"Scroll Horizontal", false}}) {
        EXPECT_EQ(vm.isPreferenceHandled(h.name), h.handled) << h.name;
    }
}

// The preset views' keys were missing from the list: the preferences menu
// did not offer them and an opened editor gave them no value of their own.
TEST(ViewManPreferences, ThePresetViewsKeysGetTheirDefaultsWhenTheEditorOpens)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    struct Row {
        const char* group;
        const char* name;
        // Part of the key besides group and name: "Folder Expansion Level" is stored under 1, the
        // others in this table under 0.
        int32_t id;
        const char* value;
    };
    for (const Row& row : {Row{"PresetManager", "Folder Expansion Level", 1, "top level only"},
                           Row{"PresetBrowser", "ShowJunk", 0, "NO"}, Row{"PresetBrowser", "ShowEmptyFolders", 0, "NO"},
                           Row{"PresetBrowser", "Show Folder Icons", 0, "YES"},
                           Row{"PresetBrowser", "Consolidate Library", 0, "NO"}}) {
        SCOPED_TRACE(row.name);
        // No test code has set these keys, so a value found here was put there by the opening of
        // the editor.
        const char* stored = vm.findPreference(row.group, row.name, row.id);
        ASSERT_NE(stored, nullptr);
        EXPECT_STREQ(stored, row.value);
        EXPECT_FALSE(vm.isPreferenceHandled(row.name)) << "the views read them; the view manager does nothing";
    }
}

// Calls preferenceChanged() directly, as a listener would be called, to see where each key leads:
// to a message for the engine, to a theme request with a write to "GFile", or nowhere.
TEST(ViewManPreferences, ChangesReachTheEngineOrRequestTheSkin)
{
    MessageRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.preferenceChanged("SmoothMidiCtrls", "OFF");
    vm.preferenceChanged("KeyControl", "YES");
    vm.preferenceChanged("Scroll Horizontal", "inverted");
    // Three changes give a single message, as "KeyControl" and "Scroll Horizontal" send nothing.
    // The argument has the same "name:value" form as the engine's reports.
    ASSERT_EQ(rig.sent().size(), 1u);
    EXPECT_EQ(rig.sent()[0].targets, "AudioMan");
    EXPECT_EQ(rig.sent()[0].message, "COM_SET_AUDIO_PREF");
    EXPECT_EQ(rig.sent()[0].argument, "SmoothMidiCtrls:OFF");

    vm.addTheme("/skins/a/Drumkrake.txt", "Classic", 0, false);
    vm.addTheme("/themes/Dark1.txt", "Dark", 1, false);
    // Themes are numbered in the order they are added: "Classic" is 0, the two called "Dark" are 1
    // and 2, and the long name is 3. The pending theme checks below rely on these numbers.
    vm.addTheme("/themes/Dark2.txt", "Dark", 1, false);
    const std::string tooLong(64, 'Z');
    vm.addTheme("/themes/Z.txt", tooLong.c_str(), 1, false);
    std::vector<const PreferenceDefinition*> definitions;
    vm.getPreferenceDefinitions(definitions);

    // Makes "Classic" the theme in use, which is what lets the next change be recognised as no
    // change at all, with -1 for nothing pending.
    vm.applyTheme(0);
    vm.preferenceChanged("DefaultSkin", "Classic");
    EXPECT_EQ(vm.getPendingTheme(), -1) << "the theme in use is not requested again";
    vm.preferenceChanged("DefaultSkin", "Dark");
    EXPECT_EQ(vm.getPendingTheme(), 2) << "both are requested, the later wins";
    // One write for each of the two matching themes; the request for "Classic" left none.
    EXPECT_EQ(rig.gfileWrites(), (std::vector<std::string>{"Dark", "Dark"}));

    AM_LogCapture log;
    // The preference carries the name cut to 30 characters, and this still finds theme 3 with its
    // 64. The theme is requested although its name does not go to "GFile", so the switch does not
    // depend on that write.
    vm.preferenceChanged("DefaultSkin", std::string(30, 'Z').c_str());
    EXPECT_EQ(vm.getPendingTheme(), 3);
    EXPECT_EQ(rig.gfileWrites().size(), 2u) << "a name GFile cannot hold is not written";
    EXPECT_NE(log.take().find("too long for GFile"), std::string::npos);
}

// The pane comes from a script of its own, read when it is first shown. Later calls show the
// existing pane again instead of building another.
TEST(ViewManPreferences, ThePreferencesPaneIsReadIntoTheMainPaneOnce)
{
    MessageRig rig;
    // Written after the rig has opened the editor, so the pane cannot have come from the opening.
    // The parent named in the script is a placeholder, and the check below expects the pane under
    // "MainPane".
    rig.editor.writeFile("PreferencesMenu.txt",
                         "CONTROL type='TestPane' name='preferencesPane' bounds='10 10 100 100' "
                         "parent='*placeholder*'\n");
    AM_HeadlessViewMan& vm = *rig.viewMan;
    AM_GuiObject* main = AM_GuiObject::findChildByName(vm.getFirstTopControl(), "MainPane");
    ASSERT_NE(main, nullptr);
    vm.showPreferencesPane();
    auto* pane =
        dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(vm.getFirstTopControl(), "preferencesPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->getParent(), main);
    EXPECT_TRUE(pane->isShown(false));
    // Hiding the pane first gives the second call something to do: it has to make the same pane
    // visible again.
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    vm.showPreferencesPane();
    EXPECT_TRUE(pane->isShown(false));
    EXPECT_EQ(pane->getNextSibling(), nullptr) << "read once";
}
