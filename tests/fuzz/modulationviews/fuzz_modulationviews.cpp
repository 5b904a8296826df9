// Arbitrary bytes as PROPERTY lines for a modulation assigner (control='A')
// and a modulation table (control='T'), and as value lines
// (control='<module>' name='<parameter>' value='<number>') for the fake
// matrix slots and selectors. The assigner then publishes, drops on a
// destination and ticks; the table refreshes, opens its assign menu and
// takes its first entry, drags and resets a depth and deletes a row; both
// are drawn and written. Nothing may crash or pass a buffer; the texts stay
// within their 31 characters and no written line has an odd number of quotes.

#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/Modulation/AM_ModulationRig.h"
#include "fuzz/AM_FuzzScriptLines.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using AM_FuzzScript::check;

void checkQuotesPaired(const std::string& script)
{
    AM_FuzzScript::forEachLine(script, [](std::string_view line) {
        size_t quotes = 0;
        for (char c : line) {
            quotes += c == '\'' ? 1 : 0;
        }
        check(quotes % 2 == 0);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    AM_ModulationRig rig;
    rig.addType("ModulationTable", &AM_View_ModulationTable::create, 430, 12);
    rig.connectAll();
    const float assignerRect[4] = {300, 250, 64, 12};
    AM_View_ModAssigner* assigner = rig.assigner("LFO1", assignerRect);
    const float knobRect[4] = {20, 20, 48, 48};
    auto* knob = rig.bound<AM_View_Knob>("Knob", "Osc", "Cut", knobRect);
    const float tableRect[4] = {10, 100, 300, 12};
    auto* table = rig.make<AM_View_ModulationTable>("ModulationTable", tableRect);

    AM_FuzzScript::forEachLine(body, [&](std::string_view text) {
        AM_FuzzScript::PropertyLine line;
        if (!AM_FuzzScript::readPropertyLine(text, line)) {
            return;
        }
        const int32_t id = AM_FuzzScript::wholeNumber(line.id);
        if (line.control == "A") {
            assigner->readLayoutProperty(line.name.c_str(), id, line.value.c_str());
        } else if (line.control == "T") {
            table->readLayoutProperty(line.name.c_str(), id, line.value.c_str());
        } else if (const ParamDef* p = rig.find(line.control.c_str(), line.name.c_str())) {
            rig.engine.values[static_cast<size_t>(p->index)] = std::strtof(line.value.c_str(), nullptr);
        }
    });
    check(std::strlen(assigner->getModSource()) <= 31);
    check(std::strlen(assigner->getDisplayText()) <= 31);

    const float press[2] = {assignerRect[0] + 4, assignerRect[1] + 4};
    const float drop[2] = {knobRect[0] + 24, knobRect[1] + 24};
    assigner->mouseDown(press, 0);
    assigner->mouseDrag(drop);
    assigner->mouseUp(drop);
    rig.viewMan.closeUndoStep();
    AM_ControlRig::tick(assigner, 3);
    assigner->mouseDown(press, AM_InputModifier::CONTEXT);
    rig.viewMan.closeMenu();

    AM_ControlRig::tick(table, 16);
    table->setNewRowShown(true);
    table->openAssignMenu(press);
    for (int32_t i = 1; i < static_cast<int32_t>(rig.viewMan.menuTable().size()); ++i) {
        const AM_MenuEntry entry = rig.viewMan.menuTable()[static_cast<size_t>(i)];
        if ((entry.tag & 0xFFFF) == AM_View_ModulationTable::OWN_KIND && entry.data) {
            rig.viewMan.chooseMenuEntry(i);
            break;
        }
    }
    rig.viewMan.closeMenu();
    AbstractTableColumnInteraction* depth = table->getColumn(AM_View_ModulationTable::COLUMN_DEPTH)->getInteraction();
    const float at[2] = {0, 0};
    const float move[2] = {37, -5};
    for (int32_t row = 0; row <= table->getNumRows(); ++row) {
        depth->mouseDown(at, 0, row);
        depth->mouseDrag(at, move);
        depth->mouseUp(0);
        depth->setRow(row);
        depth->doubleClick(at, 0);
        rig.viewMan.closeUndoStep();
    }
    if (table->getNumRows() > 0) {
        table->getColumn(AM_View_ModulationTable::COLUMN_DELETE)->getInteraction()->mouseDown(at, 0, 0);
    }

    AM_FuzzScript::SoftContext context;
    assigner->draw(context);
    knob->drawOverlay(context);
    table->draw(context);
    checkQuotesPaired(AM_ControlRig::scriptOf(assigner));
    checkQuotesPaired(AM_ControlRig::scriptOf(table));
    rig.viewMan.deleteControls();
    return 0;
}
