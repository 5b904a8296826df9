#pragma once
// The MIDI assignment table over the fake view manager and the real message
// ring: what the table sends to "Preferences" lands in the ring's engine
// side (engineSide.preferences, "<message> <argument>"). The editor's map is
// the rig's own; a test adds modules and parameters, then calls build().

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Table/MidiAssignMenuTable.h"
#include "AM_View/support/AM_InterComRig.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct MidiTableRig : AM_InterComTest::Rig {
    AM_MIDIAssign map;
    AM_View_MidiAssignMenu* table = nullptr;

    MidiTableRig() { viewMan.midiMap = &map; }
    ~MidiTableRig() { viewMan.deleteControls(); }

    /// Module short name and long name.
    void module(const char* shortName, const char* longName) { engine.addModule(shortName, longName); }
    /// A continuous 0..1 parameter of a module.
    int32_t parameter(const char* moduleName, const char* shortName, const char* longName)
    {
        return engine.addParameter(moduleName, shortName, longName, 1, 0.0f, 1.0f);
    }

    /// Connects the bridge again (it copies the records) and makes the table.
    void build()
    {
        bridge.connect(&viewMan);
        const float rect[4] = {10, 20, 430, 12};
        table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&viewMan, rect));
        viewMan.addTopControl(table, nullptr);
        table->setEditMode(false);
    }

    /// An assignment of the map.
    void assign(int32_t parameterIndex, uint8_t channel, uint8_t controller, uint8_t mode = 1, uint8_t type = 2)
    {
        MidiAssignment record{};
        record.channel = channel;
        record.controller = controller;
        record.parameter = parameterIndex;
        record.mode = mode;
        record.type = type;
        ASSERT_TRUE(map.append(record));
    }

    /// The point of a cell: column c, displayed row r.
    std::vector<float> cell(int32_t c, int32_t r) const
    {
        const float* bounds = table->getBounds();
        AbstractTableColumn* column = table->getColumn(c);
        return {bounds[0] + column->getX() + 2.0f,
                bounds[1] + table->getHeaderOffsetY() + static_cast<float>(r) * table->getRowPitch() + 1.0f};
    }
    /// The point of toolbar button b.
    std::vector<float> button(int32_t b) const
    {
        const float* bounds = table->getBounds();
        TableToolbarButton* target = table->getToolbarButton(b);
        return {bounds[0] + target->getX() + 2.0f, bounds[1] + table->getHeaderOffsetY() + target->getY() + 1.0f};
    }
    void press(const std::vector<float>& point)
    {
        table->mouseDown(point.data(), 0);
        table->mouseUp(point.data());
    }
    /// Chooses the entry of the open menu by title; false when it is not there.
    bool choose(const char* title)
    {
        const int32_t index = viewMan.findMenuEntry(title);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }
    /// The text of column c for data row i.
    std::string text(int32_t c, int32_t row)
    {
        if (c == 0) {
            return table->parameterText(row);
        }
        return static_cast<MidiAssignMenuTableColumn_Enum*>(table->getColumn(c))->midiCellText(row);
    }
    /// The record a sent line names, read against the editor's catalogue.
    MidiAssignment parse(const std::string& line)
    {
        MidiAssignment record{};
        EXPECT_TRUE(AM_MIDIAssign::parseAssignment(line.c_str(), &record, &bridge)) << line;
        return record;
    }
    /// The messages sent to "Preferences" since the last call.
    std::vector<std::string> sent()
    {
        std::vector<std::string> out = engineSide.preferences;
        engineSide.preferences.clear();
        return out;
    }
};
