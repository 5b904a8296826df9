// Arbitrary bytes (0 to 2000) as the grid structure of a parameter of that
// many bytes, and the first 780 of them with the tag set as a structure of
// the right size. The grid must take what holds and refuse the rest whole;
// then every cell gets a press, a drag to another cell and a release, a
// double click and the context menu's first entry, and the grid is drawn.
// Nothing may read or write outside the 780 bytes, hang or crash.

#include "AM_View/Controls/Patch/AM_View_Grid.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void exercise(const uint8_t* data, size_t size)
{
    AM_ControlRig rig;
    rig.addType("Grid", &AM_View_Grid::create, 200, 100);
    for (const char* module : {"OSC1", "FLT1", "DLY1"}) {
        rig.engine.addModule(module);
    }
    const float bytes = static_cast<float>(std::max<size_t>(size, 1));
    rig.engine.addParameter("PCore", "GStr", "Grid Structure", AM_View_Grid::PARAMETER_TYPE, 0, bytes);
    rig.connect();
    const float rect[4] = {0, 0, 200, 160};
    auto* grid = rig.make<AM_View_Grid>("Grid", rect);
    grid->connectParameter(0, rig.find("PCore", "GStr"));
    // An exact-size copy: a read past the value's end is caught.
    std::vector<uint8_t> value(data, data + size);
    const AM_GridStructure before = grid->getStructure();
    grid->parameterValueChanged(0, value.empty() ? nullptr : value.data());
    const bool taken = AM_View_Grid::checkStructure(value.data(), static_cast<int64_t>(size), nullptr);
    if (!taken) {
        check(std::memcmp(&before, &grid->getStructure(), sizeof before) == 0);
        return;
    }
    check(grid->getColumnCount() >= 1 && grid->getColumnCount() <= 4);
    check(grid->getRowCount() >= 1 && grid->getRowCount() <= 16);
    const int32_t columns = grid->getColumnCount();
    const int32_t rows = grid->getRowCount();
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const float at[2] = {(c + 0.5f) * 200.0f / columns, (r + 0.5f) * 160.0f / rows};
            const float to[2] = {((c + 1) % columns + 0.5f) * 200.0f / columns, ((r + 3) % rows + 0.5f) * 160.0f / rows};
            if (grid->mouseDown(at, 0)) {
                grid->mouseDrag(to);
                grid->mouseUp(to);
            }
            grid->doubleClick(at, 0);
            grid->mouseDown(at, AM_InputModifier::CONTEXT);
            const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
            if (table.size() > 1) {
                rig.viewMan.chooseMenuEntry(1);
            }
        }
    }
    AM_RecordingContext context;
    grid->draw(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2000)
        return 0;
    exercise(data, size);
    if (size >= 780) {
        std::vector<uint8_t> tagged(data, data + 780);
        const uint32_t tag = AM_GridStructure::TAG;
        std::memcpy(tagged.data(), &tag, sizeof tag);
        exercise(tagged.data(), tagged.size());
    }
    return 0;
}
