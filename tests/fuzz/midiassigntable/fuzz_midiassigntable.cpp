// Bytes as operations on the MIDI assignment table over the real message
// ring: each operation is a byte (its value modulo 8) and its arguments.
//   0 ch cc mode type p p  append a record of any values (parameter: 16 bits, signed)
//   1 n text...            "MIDI_ASSIGN_MAP_CHANGED" with n (0..15) bytes of text
//   2 column row           press that cell (row: displayed row 0..19)
//   3 dy                   drag by dy (signed) from the last press
//   4                      release
//   5 index                choose that entry of the open menu
//   6                      draw, and every cell's text of every row
//   7 row                  remove that record from the map (as a reload would)
// Whatever the bytes: the rows stay within the map's capacity, no cell
// reads outside its names (the sanitizers watch), and a drag leaves the
// channel and controller it moved inside 1..16 and 1..127.

#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Table/MidiAssignMenuTable.h"
#include "AM_View/support/AM_InterComRig.h"
#include "fuzz/AM_FuzzScriptLines.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using AM_FuzzScript::check;

struct TableRig : AM_InterComTest::Rig {
    AM_MIDIAssign map;
    AM_View_MidiAssignMenu* table = nullptr;

    TableRig()
    {
        engine.addModule("E2", "Env 2");
        engine.addModule("LF", "LFO");
        engine.addParameter("E2", "Att", "Attack", 1, 0.0f, 1.0f);
        engine.addParameter("E2", "Dec", "Decay", 1, 0.0f, 1.0f);
        engine.addParameter("LF", "Rate", "Rate", 1, 0.0f, 1.0f);
        bridge.connect(&viewMan);
        viewMan.midiMap = &map;
        viewMan.onLoadMidiAssignments = [this] { ++viewMan.loadedMidiAssignCounter; };
        const float rect[4] = {0, 0, 430, 12};
        table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&viewMan, rect));
        viewMan.addTopControl(table, nullptr);
        table->setEditMode(false);
        table->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    ~TableRig() { viewMan.deleteControls(); }
};

void readAll(AM_View_MidiAssignMenu& table)
{
    const int32_t rows = table.getNumRows();
    check(rows >= 0 && rows <= AM_MIDIAssign::kMaxAssignments);
    for (int32_t row = 0; row <= rows; ++row) {
        (void)table.parameterText(row);
        for (int32_t c = 1; c <= 4; ++c) {
            check(!static_cast<MidiAssignMenuTableColumn_Enum*>(table.getColumn(c))->midiCellText(row).empty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TableRig rig;
    AM_View_MidiAssignMenu& table = *rig.table;
    AM_FuzzScript::SoftContext context;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    float pressed[2] = {0, 0};
    MidiAssignment before{};
    int32_t pressedRow = -1;
    int32_t steps = 0;
    while (at < size && ++steps < 2000) {
        switch (next() % 8) {
        case 0: {
            MidiAssignment record{};
            record.channel = next();
            record.controller = next();
            record.mode = next();
            record.type = next();
            const auto high = static_cast<int16_t>(next() << 8);
            record.parameter = static_cast<int16_t>(high | next());
            rig.map.append(record);
            break;
        }
        case 1: {
            const size_t n = next() % 16;
            std::string text;
            for (size_t i = 0; i < n && at < size; ++i) {
                text.push_back(static_cast<char>(next()));
            }
            table.textMessage("MIDI_ASSIGN_MAP_CHANGED", text.c_str());
            break;
        }
        case 2: {
            const int32_t pressedColumn = next() % 6;
            const int32_t row = next() % 20;
            const float* bounds = table.getBounds();
            pressed[0] = bounds[0] + table.getColumn(pressedColumn)->getX() + 2.0f;
            pressed[1] = bounds[1] + table.getHeaderOffsetY() + static_cast<float>(row) * table.getRowPitch() + 1.0f;
            pressedRow = row + table.getFirstRow();
            table.mouseDown(pressed, 0);
            break;
        }
        case 3: {
            const float to[2] = {pressed[0], pressed[1] + static_cast<float>(static_cast<int8_t>(next()))};
            const MidiAssignment* record = table.recordAt(pressedRow);
            if (record) {
                before = *record;
            }
            table.mouseDrag(to);
            if (record && record == table.recordAt(pressedRow)) {
                // What the drag moved stays inside its range.
                if (record->channel != before.channel) {
                    check(record->channel >= 1 && record->channel <= 16);
                }
                if (record->controller != before.controller) {
                    check(record->controller >= 1 && record->controller <= 127);
                }
            }
            break;
        }
        case 4:
            table.mouseUp(pressed);
            break;
        case 5:
            rig.viewMan.chooseMenuEntry(next());
            break;
        case 6:
            table.draw(context);
            readAll(table);
            break;
        case 7:
            rig.map.remove(next());
            break;
        }
        rig.engineSide.preferences.clear();
    }
    readAll(table);
    return 0;
}
