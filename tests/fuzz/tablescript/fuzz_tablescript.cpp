// Arbitrary text as PROPERTY lines for three test tables ("A", "B", "C")
// and a pane ("P") below a root: any key, id and value, links included.
// Lines whose name starts with '@' drive a table between them: '@press',
// '@drag', '@release', '@double' at (id, value) relative to the table,
// '@wheel' by id, '@page' to id, '@newrow' (id 0 closes), '@rows' resizes
// the shared rows to id (0 to 5000), '@mode' sets every mode value to id
// (the enumeration index), '@draw' draws the tables. Whatever the text:
// the keys stay inside their ranges, the chain stays a line without rings,
// at most one table of the chain has a current row, and a drawing leaves
// every first row inside the rows.

#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Table/AM_TestTable.h"

#include "AM_View/support/AM_FakeViewMan.h"
#include "fuzz/AM_FuzzScriptLines.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using AM_FuzzScript::check;
using AM_FuzzScript::SoftContext;
using AM_FuzzScript::wholeNumber;

float number(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

void checkTable(AM_TestTable& table)
{
    check(table.getFontAlignment() >= 0 && table.getFontAlignment() <= 2);
    check(table.getFontVAlignment() >= 0 && table.getFontVAlignment() <= 2);
    check(table.getMaxDisplayedRows() >= 1 && table.getMaxDisplayedRows() <= 70);
    check(table.getRowPitch() > 0.0f);
    // The chain is a line: walking the masters ends within the three tables.
    int32_t steps = 0;
    for (AM_View_AbstractTableControl* t = &table; t; t = t->getMasterTable()) {
        check(++steps <= 3);
        check(!t->getSlaveTable() || t->getSlaveTable()->getMasterTable() == t ||
              t->getSlaveTable()->getMasterTable() == nullptr);
    }
    int32_t current = 0;
    steps = 0;
    for (AM_View_AbstractTableControl* t = table.getHeadTable(); t && ++steps <= 3; t = t->getSlaveTable()) {
        current += t->getCurrentRow() != -1 ? 1 : 0;
    }
    check(current <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    AM_FakeViewMan viewMan;
    viewMan.addColour(new AM_Colour(&viewMan, "black", 0x000000ff));
    viewMan.addColour(new AM_Colour(&viewMan, "white", 0xffffffff));
    AM_TestTableRows rows;
    rows.reset(40);

    const float rootRect[4] = {0, 0, 2000, 2000};
    auto* root = new AM_View_Pane(&viewMan, rootRect);
    viewMan.addTopControl(root, nullptr);
    root->setName("Root");
    AM_TestTable* tables[3] = {};
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        const float rect[4] = {static_cast<float>(i) * 500.0f, 0, 10, 10};
        tables[i] = new AM_TestTable(&viewMan, rect, &rows, i == 2);
        tables[i]->setName(names[i]);
        tables[i]->createPageActions();
        root->addChildControl(tables[i], AM_ViewControl::ALL_LAYERS, false);
    }
    const float paneRect[4] = {0, 1500, 100, 100};
    auto* pane = new AM_View_Pane(&viewMan, paneRect);
    pane->setName("P");
    root->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    root->setEditMode(false);

    SoftContext screen;
    screen.setSize(64, 64);
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    AM_FuzzScript::forEachLine(text, [&](std::string_view line) {
        AM_FuzzScript::PropertyLine property;
        if (!AM_FuzzScript::readPropertyLine(line, property)) {
            return;
        }
        const auto& [target, key, id, value] = property;
        auto* table = dynamic_cast<AM_TestTable*>(AM_GuiObject::findChildByName(root, target.c_str()));
        if (!table) {
            return;
        }
        const int32_t whole = wholeNumber(id);
        const float* origin = table->getBounds();
        const float point[2] = {origin[0] + static_cast<float>(whole), origin[1] + number(value)};
        if (key == "@press") {
            table->handlePress(point, 0);
        } else if (key == "@drag") {
            table->handleDrag(point);
        } else if (key == "@release") {
            table->handleRelease(point);
        } else if (key == "@double") {
            table->handleDoubleClick(point, 0);
        } else if (key == "@wheel") {
            table->mouseWheel(static_cast<float>(whole), 0);
        } else if (key == "@page") {
            table->setPage(whole);
        } else if (key == "@newrow") {
            table->setNewRowShown(whole != 0);
        } else if (key == "@rows") {
            rows.reset(whole < 0 ? 0 : (whole > 5000 ? 5000 : whole));
        } else if (key == "@mode") {
            for (int32_t& mode : rows.mode) {
                mode = whole;
            }
        } else if (key == "@draw") {
            for (AM_TestTable* each : tables) {
                each->draw(screen);
                check(each->getFirstRow() >= 0);
                check(each->getFirstRow() <= rows.count() + 1);
            }
        } else {
            table->readLayoutProperty(key.c_str(), whole, value.c_str());
        }
        for (AM_TestTable* each : tables) {
            checkTable(*each);
        }
    });
    for (AM_TestTable* each : tables) {
        each->draw(screen);
    }
    viewMan.deleteControls();
    return 0;
}
