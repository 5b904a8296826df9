// The MIDI assignment table inside the editor's view manager: the registry
// makes it, its rows are the preferences store's map (made empty when there
// is none), and a new generation reloads that map from the product's file.

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Table/MidiAssignMenuTable.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(MidiAssignTableViewMan, TheRegistryMakesItOverTheStoresMapAndTheFile)
{
    boost::filesystem::create_directories(AM_Test::tempHome() + "/.tarvo/Drumkrake/Support");
    AM_HeadlessEditor editor;
    editor.engine.addModule("Osc", "Oscillator");
    editor.engine.addParameter("Osc", "Wave", "Waveform", 1, 0.0f, 1.0f);
    AM_HeadlessViewMan& viewMan = editor.open();
    if (AM_MIDIAssign* earlier = viewMan.getMidiAssignMap()) {
        earlier->clear(); // the store lives as long as the process
    }
    std::unique_ptr<AM_ViewControl> made(viewMan.createControl("MidiAssignMenu", nullptr));
    auto* table = dynamic_cast<AM_View_MidiAssignMenu*>(made.get());
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->getTypeName(), "MidiAssignMenu");
    EXPECT_EQ(table->getNumRows(), 0);
    EXPECT_NE(viewMan.getMidiAssignMap(), nullptr) << "made empty on first use";

    const auto path = AM_MIDIAssign::getFilePath("tarvo", "Drumkrake", "Drumkrake");
    ASSERT_TRUE(path);
    ASSERT_TRUE(AM_Test::writeFile(path->string(), "// Global MidiCC Map\n\n\n"
                                                   "5:7=Osc:Wave, fine, 0, Continuous14bit, No //Oscillator:Waveform\n"));
    table->textMessage("MIDI_ASSIGN_MAP_CHANGED", "1");
    ASSERT_EQ(table->getNumRows(), 1);
    EXPECT_EQ(table->parameterText(0), "Waveform");
    auto text = [table](int32_t column) {
        return static_cast<MidiAssignMenuTableColumn_Enum*>(table->getColumn(column))->midiCellText(0);
    };
    EXPECT_EQ(text(1), "5");
    EXPECT_EQ(text(2), "07+39");
    EXPECT_EQ(text(3), "fine");
    viewMan.getMidiAssignMap()->clear();
}

} // namespace
