// The preset library's questions and messages reach the user of the product:
// the plug-in editor installs the handlers that show them in the boxes of
// the editor opened last (the dialog helper, a stand-in in the test's HOME).
// With no editor open a message is logged and a question counts as
// cancelled.

#include "AM_XvfbSupport.h"

#include "../AM_PluginEditorSupport.h"

#include "ObjectLibrary/AM_Logger.h"
#include "graphics/linux/AM_DialogHelper.h"
#include "graphics/linux/AM_DialogStandIn.h"
#include "plugin/editor/AM_PluginEditor.h"
#include "presets/AM_PresetDialogs.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Kept at file scope because the observer is a free function with no test object to write to.
std::string logged;

// Goes by the length given, not by a closing zero, and appends, so a search covers all that was
// logged since the last clear.
void keepLogged(const char* text, std::size_t length)
{
    logged.append(text, length);
}

} // namespace

// Asks the same kind of question and sends the same message twice, first with an editor open and
// then after it is gone, so the two outcomes can be compared.
TEST(PresetDialogsWindow, TheLibrarysBoxesShowInTheOpenEditorAndAreLoggedWithoutOne)
{
    AM_START_XVFB(server);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    const std::string tarvo = AM_Test::tempHome() + "/.tarvo";
    for (const char* folder : {"/Drumkrake.data/GUI", "/Drumkrake/Data", "/Drumkrake/Support"}) {
        boost::filesystem::create_directories(tarvo + folder);
    }
    // The editor's script must be in place before open; a bare pane is enough, since only the
    // boxes are tested.
    ASSERT_TRUE(AM_Test::writeFile(AM_PluginEditor::resourceFolder() + "/Drumkrake.txt",
                                   "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"));
    const std::string helperPath = AM_DialogHelper::getDialogHelperPath();
    // Installed before any box is asked for; the text given here is the answer expected back from
    // the question below.
    AM_DialogStandIn::install(helperPath, "Keep Both");

    RecordingHost host;
    std::unique_ptr<AM_PluginAdapterCore> core = makeInstrumentCore();
    ASSERT_TRUE(core);
    {
        // The inner scope destroys the editor before the second half, which needs none to be left.
        AM_PluginEditor editor(*core, &host);
        ASSERT_TRUE(editor.open(server.makeParent(400, 300)));
        EXPECT_EQ(showQuestionDialog("'Pads' already exists.", "What to do?", {"Replace", "Keep Both", "Stop"}, 2),
                  "Keep Both");
        EXPECT_EQ(AM_DialogStandIn::recordedArguments(helperPath),
                  (std::vector<std::string>{"msgv2", "'Pads' already exists.", "Question", "What to do?", "Replace",
                                            "Keep Both", "Stop"}));
        showMessageDialog("Preset Database not accessable");
        // The record holds the latest call only: four arguments here, with nothing left of the
        // question's seven.
        EXPECT_EQ(AM_DialogStandIn::recordedArguments(helperPath),
                  (std::vector<std::string>{"msgv2", "Preset Database not accessable", "", "OK"}));
        editor.close();
    }
    // Cleared before the observer is set, so the searches below see only what this half logs.
    logged.clear();
    AM_LoggerTesting::setWriteObserver(&keepLogged);
    EXPECT_EQ(showQuestionDialog("'Pads' already exists.", "What to do?", {"Replace", "Stop"}, 2), "");
    showMessageDialog("Preset Database not accessable");
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_NE(logged.find("answered as cancelled"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Preset message without an open editor: Preset Database not accessable"), std::string::npos)
        << logged;
    // The handlers are set through a static call, so they are emptied here rather than left for
    // tests that run later in the same process.
    AM_PresetDialogs::setHandlers({}, {});
}
