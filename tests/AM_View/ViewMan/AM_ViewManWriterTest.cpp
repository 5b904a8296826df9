// The GUI-script writer: the whole editor saved to its script (golden text,
// idempotence, failures that must leave the old file), templates of a
// pane's contents, and values a script line cannot hold.

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/ViewMan/AM_GuiScriptReader.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "platform/AM_AtomicFile.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An editor with the skin editor on, over the writer's fixture skin (or a
// text of the test's own).
struct WriterRig {
    explicit WriterRig(const std::string& script = {})
    {
        editor.skinEditor = true;
        editor.engine.addParameter("VCF1", "Cutoff", "Cutoff", 1, 20.0f, 20000.0f, 1000.0f);
        if (script.empty()) {
            editor.copyFixture("gui_script/writer");
        } else {
            editor.writeScript(script);
        }
        viewMan = &editor.open(400.0f, 300.0f);
    }
    std::string scriptPath() const { return editor.resourceFolder + "/Drumkrake.txt"; }
    std::string saved()
    {
        viewMan->writeGuiScript();
        return AM_Test::readFile(scriptPath());
    }
    AM_ViewControl* find(const char* name) const
    {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
};

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

AM_AtomicFile::Stage failingStage;
bool failAtStage(AM_AtomicFile::Stage stage)
{
    return stage == failingStage;
}

struct FaultHookGuard {
    explicit FaultHookGuard(AM_AtomicFile::Stage stage)
    {
        failingStage = stage;
        AM_AtomicFileTesting::setFaultHook(&failAtStage);
    }
    ~FaultHookGuard() { AM_AtomicFileTesting::setFaultHook(nullptr); }
};

} // namespace

// The saved fixture skin, byte for byte: banners, the DEFAULT line, the nine
// unmarked built-in colours, graphics, controls, properties, ObjectInstance.
TEST(ViewManWriter, SavesTheFixtureEditorAsTheGoldenText)
{
    WriterRig rig;
    const std::string text = rig.saved();
    const std::string golden = AM_Test::dataPath("gui_script/writer/saved.txt");
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(AM_Test::writeFile(golden, text));
    }
    EXPECT_EQ(text, AM_Test::readFile(golden));

    // The banner's exact form, independent of the golden file.
    EXPECT_EQ(AM_ViewMan::scriptBanner(AM_ViewMan::ScriptSection::COLOURS),
              "\n\n/********************************************************"
              "\n*                                                       *"
              "\n*\t\t\t\t\t   Colours                           *"
              "\n*                                                       *"
              "\n********************************************************/");
    EXPECT_EQ(countOf(text, "\n\nCOLOUR name='WireC"), 6);
    EXPECT_EQ(countOf(text, "\n\nCOLOUR name='CC "), 3);
    EXPECT_EQ(countOf(text, "name='grey40'"), 0) << "marked built-in colours are not written";
    EXPECT_NE(text.find("\n\nDEFAULT type='AllViews' property='Theme Mode' id='0' value='dark'"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n\nV_PROPERTY name='ObjectInstance' id='0' value='42'\n"));
    // A saved skin never reads as one cut short.
    EXPECT_FALSE(AM_GuiScriptReader::cutShort("saved.txt", text).has_value());
}

// Parse, write, parse, write gives the same text: nothing is lost or added
// on the way round.
TEST(ViewManWriter, SavingASavedScriptAgainIsIdempotent)
{
    std::string first;
    {
        WriterRig rig;
        first = rig.saved();
    }
    WriterRig again(first);
    EXPECT_EQ(again.saved(), first);
    EXPECT_TRUE(again.viewMan->getInstallationIssues().size() <= 1u); // only the missing EditorSetup.txt
}

// A failure at any step of the replacement (a read-only folder refuses the
// temporary file, a full disk the write) leaves the old file byte-identical,
// keeps the undo history and logs one line.
TEST(ViewManWriter, AFailedSaveLeavesTheOldFileAndTheHistory)
{
    for (const AM_AtomicFile::Stage stage : {AM_AtomicFile::Stage::OpenTemporary, AM_AtomicFile::Stage::Write,
                                             AM_AtomicFile::Stage::Sync, AM_AtomicFile::Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        WriterRig rig;
        const std::string before = AM_Test::readFile(rig.scriptPath());
        AM_ViewControl* knob = rig.find("Cutoff");
        ASSERT_NE(knob, nullptr);
        rig.viewMan->addUndoRecord(new AM_ViewControl_BoundsUndo(knob, "move", false));
        knob->moveBy(5.0f, 0.0f, false, false);
        rig.viewMan->closeUndoStep();
        ASSERT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);

        AM_LogCapture log;
        {
            FaultHookGuard fault(stage);
            rig.viewMan->writeGuiScript();
        }
        EXPECT_EQ(AM_Test::readFile(rig.scriptPath()), before);
        EXPECT_EQ(countOf(log.take(), "not saved"), 1);
        EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
        for (const auto& entry : boost::filesystem::directory_iterator(rig.editor.resourceFolder))
            EXPECT_EQ(entry.path().filename().string().find(".am-new-"), std::string::npos) << entry.path();

        // The same save goes through once the disk lets it, and keeps the history too.
        rig.viewMan->writeGuiScript();
        EXPECT_NE(AM_Test::readFile(rig.scriptPath()), before);
        EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
    }
}

TEST(ViewManWriter, AReadOnlyFolderIsNotWrittenInto)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders (the refused temporary file is tested by injection)";
    }
    WriterRig rig;
    const std::string before = AM_Test::readFile(rig.scriptPath());
    rig.find("Cutoff")->moveBy(5.0f, 0.0f, false, false);
    ASSERT_EQ(::chmod(rig.editor.resourceFolder.c_str(), 0555), 0);
    rig.viewMan->writeGuiScript();
    EXPECT_EQ(rig.viewMan->writeControlTemplate(rig.find("Box")), 0);
    ::chmod(rig.editor.resourceFolder.c_str(), 0755);
    EXPECT_EQ(AM_Test::readFile(rig.scriptPath()), before);
}

// Included files are read, never saved to: the save target stays the main
// script (an INCLUDE used to become the file "save changes" overwrote).
TEST(ViewManWriter, SavesToTheMainScriptNotToAnIncludedFile)
{
    AM_HeadlessEditor editor;
    editor.skinEditor = true;
    const std::string part = "CONTROL type='Label' name='Included' bounds='0 0 50 10' parent='Main'\n";
    editor.writeFile("Part.txt", part);
    editor.writeScript("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\nINCLUDE filename='Part.txt'\n");
    AM_HeadlessViewMan& viewMan = editor.open();
    EXPECT_EQ(viewMan.getGuiScriptPath(), editor.resourceFolder + "/Drumkrake.txt");
    viewMan.writeGuiScript();
    EXPECT_EQ(AM_Test::readFile(editor.resourceFolder + "/Part.txt"), part);
    EXPECT_NE(AM_Test::readFile(editor.resourceFolder + "/Drumkrake.txt").find("name='Included'"), std::string::npos);
}

TEST(ViewManWriter, NothingIsWrittenWithoutAScriptPath)
{
    // An editor without a resource folder, so without a main script.
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan& viewMan = editor.make();
    PluginIdentity identity = viewMan.getProductInfo();
    identity.skinEditorEnabled = true;
    viewMan.setProductInfo(identity);
    float rect[4] = {0.0f, 0.0f, 400.0f, 300.0f};
    viewMan.openGUI(rect);
    ASSERT_TRUE(viewMan.getGuiScriptPath().empty());
    AM_LogCapture log;
    viewMan.writeGuiScript();
    EXPECT_NE(log.take().find("no script file"), std::string::npos);
    AM_ViewControl* pane = viewMan.createControl("Pane", rect);
    viewMan.getRootView()->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    EXPECT_EQ(viewMan.writeControlTemplate(pane), 0);
    EXPECT_TRUE(boost::filesystem::is_empty(editor.resourceFolder));
}

// A pane of two labels: two CONTROL lines under "*placeholder*", which read
// into another pane; the pane keeps its name.
TEST(ViewManWriter, ATemplateOfAPaneReadsIntoAnotherPane)
{
    WriterRig rig;
    AM_ViewControl* box = rig.find("Box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(rig.viewMan->writeControlTemplate(box), 1);
    EXPECT_STREQ(box->getName(), "Box");
    const std::string path = rig.editor.resourceFolder + "/DrumkrakeBox.txt";
    const std::string text = AM_Test::readFile(path);
    EXPECT_EQ(countOf(text, "\n\nCONTROL "), 2);
    EXPECT_EQ(countOf(text, "parent='*placeholder*'"), 2);
    EXPECT_NE(text.find(AM_ViewMan::scriptBanner(AM_ViewMan::ScriptSection::TEMPLATE_CONTROLS)), std::string::npos);
    EXPECT_EQ(text.find(AM_ViewMan::scriptBanner(AM_ViewMan::ScriptSection::CONTROLS)), std::string::npos);
    EXPECT_FALSE(AM_GuiScriptReader::cutShort("DrumkrakeBox.txt", text).has_value());

    // Into an empty pane of another editor, under other names.
    WriterRig other("CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                    "CONTROL type='Pane' name='Target' bounds='10 10 200 200' parent='Main'\n");
    std::string copied = text;
    for (const char* name : {"BoxTop", "BoxBottom"}) {
        for (size_t at = copied.find(name); at != std::string::npos; at = copied.find(name, at)) {
            copied.replace(at, std::strlen(name), std::string("Copy") + (name + 3));
        }
    }
    ASSERT_TRUE(other.viewMan->parseGuiScriptText(copied, "Target", 1));
    AM_ViewControl* target = other.find("Target");
    auto* top = dynamic_cast<AM_View_Label*>(other.find("CopyTop"));
    auto* bottom = dynamic_cast<AM_View_Label*>(other.find("CopyBottom"));
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->getParent(), target);
    EXPECT_EQ(bottom->getParent(), target);
    EXPECT_STREQ(top->getText(), "top");
    EXPECT_STREQ(bottom->getText(), "bottom");
}

TEST(ViewManWriter, TemplateNamesAndEmptyControls)
{
    WriterRig rig;
    // A control without children gives an empty file.
    AM_ViewControl* title = rig.find("Title");
    ASSERT_EQ(rig.viewMan->writeControlTemplate(title), 1);
    const std::string empty = rig.editor.resourceFolder + "/DrumkrakeTitle.txt";
    EXPECT_TRUE(boost::filesystem::exists(empty));
    EXPECT_EQ(AM_Test::readFile(empty), "");

    // Names that would leave the folder or hide the file are refused.
    AM_ViewControl* box = rig.find("Box");
    for (const char* name : {"", "../Escape", "a/b", ".hidden", "x..y"}) {
        SCOPED_TRACE(name);
        box->setName(name);
        AM_LogCapture log;
        EXPECT_EQ(rig.viewMan->writeControlTemplate(box), 0);
        EXPECT_NE(log.take().find("not written"), std::string::npos);
    }
    EXPECT_FALSE(boost::filesystem::exists(rig.editor.resourceFolder + "/../DrumkrakeEscape.txt"));
    EXPECT_FALSE(boost::filesystem::exists(rig.editor.resourceFolder + "/Drumkrake.hidden.txt"));

    // A failed write answers 0 (closing used to be taken for success).
    box->setName("Box");
    FaultHookGuard fault(AM_AtomicFile::Stage::Write);
    EXPECT_EQ(rig.viewMan->writeControlTemplate(box), 0);
    EXPECT_FALSE(boost::filesystem::exists(rig.editor.resourceFolder + "/DrumkrakeBox.txt"));
}

// Values holding a quote, a tab or a line break are not written (the reader
// has no escape): the saved file still reads back whole, the control keeps
// its value, and a line names the control.
TEST(ViewManWriter, ValuesAScriptCannotHoldAreRefusedAndLogged)
{
    WriterRig rig;
    auto* title = dynamic_cast<AM_View_Label*>(rig.find("Title"));
    ASSERT_NE(title, nullptr);
    title->setText("it's\nbroken");
    rig.viewMan->setPreference("AllViews", "Tabbed", "a\tb", 0, kPreferenceUnsaved, false);
    AM_LogCapture log;
    const std::string text = rig.saved();
    const std::string logged = log.take();
    EXPECT_NE(logged.find("label 'Title'"), std::string::npos);
    EXPECT_NE(logged.find("AllViews:Tabbed"), std::string::npos);
    EXPECT_STREQ(title->getText(), "it's\nbroken");
    EXPECT_EQ(text.find("name='Tabbed'"), std::string::npos);
    EXPECT_EQ(text.find("it's"), std::string::npos);

    // The file reads back whole; the label has only the text it starts with.
    WriterRig again(text);
    for (const char* name : {"Title", "BoxTop", "BoxBottom", "Cutoff"}) {
        EXPECT_NE(again.find(name), nullptr) << name;
    }
}
