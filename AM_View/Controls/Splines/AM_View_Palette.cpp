/*
 * Shows the entries of a client control as a row or column of square cells and passes presses on
 * them back to that client. Clients sit in fixed slots: the one in slot 0 supplies the entries and
 * receives the clicks, the others are linked but not asked. Links run both ways, slot to client
 * and client to palette, and the menu, the layout script and a client's destructor all change them
 * through setClient. Drawing refreshes the copied entries and their cells, and a press is tested
 * against those copies.
 */
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlFrame.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace {

const char kColourSlots[][32] = {"Background", "Border", "Highlite", "Text"};
const char kGraphicSlots[][32] = {"PaletteBackground", "PaletteMin", "PaletteMax"};

// The control of the editor whose client side is client, or null (a menu
// entry's client may have gone since the menu was built).
AM_ViewControl* findClientControl(AM_Tree* node, const iPaletteClient* client)
{
    // Depth first over siblings and children. client is only compared, never dereferenced, so a
    // pointer whose object has been deleted can be passed in.
    for (; node; node = node->getNextSibling()) {
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        if (control && dynamic_cast<iPaletteClient*>(control) == client) {
            return control;
        }
        if (AM_ViewControl* below = findClientControl(node->getFirstChild(), client)) {
            return below;
        }
    }
    return nullptr;
}

} // namespace

iPaletteClient::~iPaletteClient()
{
    // Runs after the derived control is destroyed, which works because setClient only compares
    // this pointer and resets the back link.
    if (palette) {
        palette->setClient(this, false);
    }
}

AM_View_Palette::AM_View_Palette(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    // The counts 4 and 3 are the row counts of the two name tables; a row added to a table needs
    // its count raised here.
    registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 4, kColourSlots, 3, kGraphicSlots, false);
}

AM_View_Palette::~AM_View_Palette()
{
    // Clears the back links, since a client that outlives the palette would otherwise call
    // setClient on a deleted object from its own destructor.
    for (iPaletteClient*& client : clients) {
        if (client && client->palette == this) {
            client->palette = nullptr;
        }
        client = nullptr;
    }
}

AM_ViewControl* AM_View_Palette::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Palette(owner, rect);
}

int32_t AM_View_Palette::getPropertyNames(PropertyEntry* out)
{
    // The row points at the member itself; the base class's rows follow from out + 1, and the sum
    // is the total written.
    out[0] = makePropertyRow("Vertical", PropertyEntry::BOOLEAN, &vertical, 0, 1, 1, 1);
    return 1 + AM_ViewControl::getPropertyNames(out + 1);
}

iPaletteClient* AM_View_Palette::getClient(int32_t slot) const
{
    return slot >= 0 && slot < MAX_CLIENTS ? clients[slot] : nullptr;
}

void AM_View_Palette::setClient(iPaletteClient* client, bool attach)
{
    if (!client) {
        return;
    }
    // Attaching also starts by removing the client, so it never holds two slots. With slot 0 free
    // and the client in slot 1, attaching it again moves it to slot 0 and makes it the primary.
    for (iPaletteClient*& slot : clients) {
        if (slot == client) {
            if (client->palette == this) {
                client->palette = nullptr;
            }
            slot = nullptr;
        }
    }
    if (!attach) {
        return;
    }
    for (iPaletteClient*& slot : clients) {
        if (slot) {
            continue;
        }
        // A client belongs to one palette at a time. The old link is dropped only once a free slot
        // is found, so a full palette leaves the client where it was.
        if (client->palette && client->palette != this) {
            client->palette->setClient(client, false);
        }
        client->palette = this;
        slot = client;
        return;
    }
}

bool AM_View_Palette::isClient(const iPaletteClient* client) const
{
    if (!client) {
        return false;
    }
    for (const iPaletteClient* slot : clients) {
        if (slot == client) {
            return true;
        }
    }
    return false;
}

void AM_View_Palette::updateEntries()
{
    if (iPaletteClient* primary = clients[0]) {
        const PaletteEntry* list = primary->getPaletteEntries();
        entryCount = 0;
        // Cells are squares as wide as the column or as high as the row. Horizontal bounds of x
        // 10, y 5, width 200, height 20 give cells at x 10, 30, 50 and so on, each 20 by 20.
        const float size = vertical ? bounds[2] : bounds[3];
        float x = bounds[0];
        float y = bounds[1];
        // The client's list ends at id 0. Hidden entries take no cell, so the ones after them
        // close up, and entries beyond MAX_ENTRIES are dropped.
        for (; list && list->id != 0 && entryCount < MAX_ENTRIES; ++list) {
            if (!list->shown) {
                continue;
            }
            entries[entryCount] = *list;
            float* cell = cellRects[entryCount];
            cell[0] = x;
            cell[1] = y;
            cell[2] = size;
            cell[3] = size;
            ++entryCount;
            (vertical ? y : x) += size;
        }
    }
    invalidate();
}

bool AM_View_Palette::mouseDown(const float point[2], int32_t)
{
    iPaletteClient* primary = clients[0];
    if (!primary) {
        return false;
    }
    // Ids and states first: a client's answer refreshes the copies.
    struct Hit {
        uint32_t id;
        bool requested;
    };
    Hit hits[MAX_ENTRIES];
    int32_t count = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const float* cell = cellRects[i];
        const PaletteEntry& entry = entries[i];
        const bool inside = cell[0] <= point[0] && point[0] <= cell[0] + cell[2] && cell[1] <= point[1] &&
                            point[1] <= cell[1] + cell[3];
        // Both cell edges count as inside, so a press on a shared edge can hit two neighbours.
        // Only kinds 1 and 2 react, and the request is the opposite of the entry's present state.
        if (inside && (entry.kind == 1 || entry.kind == 2)) {
            hits[count++] = Hit{entry.id, entry.on == 0};
        }
    }
    // The primary is compared again before each call because a click handler may detach or replace
    // it.
    for (int32_t i = 0; i < count && clients[0] == primary; ++i) {
        primary->paletteEntryClicked(hits[i].id, hits[i].requested);
    }
    return true;
}

// The palette acts on the press alone; these empty overrides keep base class handling from
// running.
void AM_View_Palette::mouseDrag(const float*) {}

void AM_View_Palette::mouseUp(const float*) {}

void AM_View_Palette::doubleClick(const float*, int32_t) {}

void AM_View_Palette::mouseWheel(float, int32_t) {}

void AM_View_Palette::onTimer() {}

void AM_View_Palette::draw(AM_Context& context)
{
    // Refreshed first, so the cells follow the current bounds and orientation and the highlights
    // the client's current states.
    updateEntries();
    const Rect whole{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_ControlFrame::draw(*this, context, whole, GRAPHIC_BACKGROUND, COLOUR_BACKGROUND, COLOUR_BORDER);
    AM_Colour* highlight = getColour(COLOUR_HIGHLIGHT);
    AM_Colour* text = getColour(COLOUR_TEXT);
    for (int32_t i = 0; i < entryCount; ++i) {
        const float* c = cellRects[i];
        const Rect cell{c[0], c[1], c[2], c[3]};
        if (entries[i].on && highlight) {
            context.setColour(highlight);
            context.fillRect(cell);
        }
        if (text) {
            // The extra zero byte ends the text even when the label fills its whole array.
            char label[sizeof entries[i].label + 1] = {};
            std::memcpy(label, entries[i].label, sizeof entries[i].label);
            context.setFontSize(8.0f);
            context.setColour(text);
            context.drawText(label, cell, 1, true);
        }
    }
}

void AM_View_Palette::addClientEntries(int32_t submenu, AM_ViewControl* node)
{
    for (; node; node = dynamic_cast<AM_ViewControl*>(node->getNextSibling())) {
        auto* client = dynamic_cast<iPaletteClient*>(node);
        if (client && !(node->getState() & STATE_DISPOSED)) {
            const uint32_t flags = isClient(client) ? AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED : 0u;
            // The entry carries the iPaletteClient pointer, not the control's address, which can
            // differ; handleMenuCommand must cast it back to the same type.
            viewMan->addMenuItem(submenu, CLIENT_COMMAND, node->getName(), 0, flags, client);
        }
        addClientEntries(submenu, dynamic_cast<AM_ViewControl*>(node->getFirstChild()));
    }
}

int32_t AM_View_Palette::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menus) {
        // The base items are added without showing the menu, so the submenu can still join them.
        AM_ViewControl::buildEditMenu(point, false);
        const int32_t submenu = menus.addSubMenu(0, "Palette Clients", 0, false);
        addClientEntries(submenu, menus.getRootView());
    });
}

bool AM_View_Palette::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                        const AM_MenuEntry& entry)
{
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == CLIENT_COMMAND) {
        auto* client = static_cast<iPaletteClient*>(entry.data);
        // The client is looked up in the view tree before use; one that has gone is ignored, but
        // the command still counts as handled.
        if (client && viewMan && findClientControl(viewMan->getRootView(), client)) {
            setClient(client, !isClient(client));
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_Palette::writeLayoutProperties(std::FILE* file)
{
    AM_ViewControl::writeLayoutProperties(file);
    if (!file) {
        return;
    }
    const std::string own = scriptName(name);
    for (int32_t k = 0; k < MAX_CLIENTS; ++k) {
        // A client is stored by its control's name, so empty slots and clients that are not view
        // controls write no row.
        if (auto* control = dynamic_cast<AM_ViewControl*>(clients[k])) {
            std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", own.c_str(), k,
                         scriptName(control->getName()).c_str());
        }
    }
}

void AM_View_Palette::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "client") == 0 && viewMan) {
        AM_GuiObject* found = AM_GuiObject::findChildByName(viewMan->getRootView(), value);
        if (found) {
            if (auto* client = dynamic_cast<iPaletteClient*>(found)) {
                // The id is not used: clients take the first free slot in the order their rows are
                // read, which is the slot order they were written in.
                setClient(client, true);
            }
            // A control that is found but is no palette client still uses up the row; an unknown
            // name goes on to the base reader.
            return;
        }
    }
    AM_ViewControl::readLayoutProperty(key, id, value);
}
