// Arbitrary bytes as the multi-handle XY pad's "ContextMenu" block. The
// first byte chooses Allow Disable, which handles are present and the size
// of the "Command" block (4, 8 or 3 bytes); the next three give the block
// parameter's maximum (up to the bridge's limit); the rest is the engine's
// block, shorter or longer than the maximum. A context click builds the
// menu, the fake view manager's table takes it, and up to 64 of its entries
// are chosen. The menu must stay within the table's limits with titles of
// at most 27 bytes, and only a 4-byte "Command" block may receive words.

#include "AM_View/Controls/Pads/AM_MultiXYRig.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Items and submenus of a menu model, titles checked on the way.
void count(const AM_Menu::Menu& menu, size_t& items, size_t& subMenus)
{
    for (const auto& item : menu.items) {
        ++items;
        check(item->title.size() <= AM_MultiXYMenu::TEXT_CHARACTERS || item->title.rfind("Enable XY", 0) == 0);
        if (const auto* sub = dynamic_cast<const AM_Menu::Menu*>(item.get())) {
            ++subMenus;
            count(*sub, items, subMenus);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return 0;
    }
    const uint8_t flags = data[0];
    const size_t maximum =
        (static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 | static_cast<size_t>(data[3]) << 16) %
        (AM_View_Interface::MAX_TEXT_BYTES + 1);
    const size_t commandSizes[3] = {4, 8, 3};
    const size_t commandBytes = commandSizes[(flags >> 5) % 3];
    AM_MultiXYRig rig(maximum, commandBytes);
    AM_View_MultiXY* pad = rig.pad();
    pad->allowDisable = (flags & 0x10) != 0;
    for (int32_t i = 0; i < AM_MultiXYRig::N; ++i) {
        if (flags & (1 << i)) {
            rig.bindHandles(pad, {i}, true);
        }
    }
    rig.bindMenu(pad);
    rig.setBytes(rig.menu, std::vector<uint8_t>(data + 4, data + size));

    rig.contextMenu(pad);
    const AM_Menu::Menu* held = rig.viewMan.heldMenu();
    check(held != nullptr);
    size_t items = 0;
    size_t subMenus = 0;
    count(*held, items, subMenus);
    check(items <= static_cast<size_t>(AM_MenuTable::MAX_ENTRIES - 1));
    check(subMenus <= static_cast<size_t>(AM_MenuTable::MAX_SUBMENUS));
    check(rig.viewMan.getMenuTable().refusedCount() == 0);

    const int32_t shown = rig.viewMan.getMenuTable().itemCount();
    for (int32_t index = 1; index <= shown && index <= 64; ++index) {
        rig.viewMan.chooseMenuEntry(index);
    }
    for (const AM_FakeBridge::Call& sent : rig.updatesOf(rig.command)) {
        check(commandBytes == 4 && sent.text.size() == 4);
    }
    return 0;
}
