// The palette with test clients: the cells it lays out from the primary
// client's entries, the clicks it hands back, its eight client slots and
// their lifetimes (either side destroyed first), the "Palette Clients"
// submenu and the 'client' script lines.

#include "AM_View/Controls/Splines/AM_View_Palette.h"

#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs four characters into one number, the first in the highest byte: "Cut " gives 0x43757420.
// The parameter takes exactly four characters and the terminator, so a text of another length does
// not compile and short names need spaces. The casts to unsigned char keep a character above 127
// from spreading its sign into the higher bytes.
constexpr uint32_t code(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

constexpr uint32_t kCut = code("Cut ");
// The one-letter ids are the plain character value, not a packed code: 'L' is 0x4C, not code("L
// ").
constexpr uint32_t kLine = 'L';
constexpr uint32_t kSpline = 'S';
constexpr uint32_t kQuad = 'Q';
constexpr uint32_t kSwitch = code("HS  ");

// Builds one row of a client's list. Kind 2 is a mode, kind 1 a switch and kind 0 takes no click.
// A row with id 0 ends the list, so a real entry needs another id.
PaletteEntry entry(uint32_t id, const char* label, uint32_t kind, bool shown = true, bool on = false)
{
    PaletteEntry e;
    e.id = id;
    // Copies at most one character less than the label holds, so a longer text is cut off instead
    // of running into the fields behind it.
    std::strncpy(e.label, label, sizeof e.label - 1);
    e.shown = shown ? 1 : 0;
    e.reserved = 1;
    e.on = on ? 1 : 0;
    e.kind = kind;
    return e;
}

/// A control that serves a palette as the unordered spline editor does:
/// the modes 'Cut ', 'L', 'S', 'Q' (kind 2) and the switch 'HS  ' (kind 1),
/// its mode and switch lighting their entries. A test may replace the list
/// (then the mode rules still apply to the ids they know).
class TestPaletteClient : public AM_ViewControl, public iPaletteClient {
public:
    TestPaletteClient(AM_ViewManBase* owner, const float rect[4])
        : AM_ViewControl(owner, rect)
    {
        nameAfterType();
        setCreator(&create);
        registerColourGraphicSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
        // Ends with an id 0 row. The palette gets a bare pointer without a count, so this row is
        // what tells it where to stop.
        list = {entry(kCut, "Cut", 2), entry(kLine, "L", 2),  entry(kSpline, "S", 2),
                entry(kQuad, "Q", 2),  entry(kSwitch, "HS", 1), entry(0, "", 0)};
    }
    static AM_ViewControl* create(AM_ViewManBase* owner, const float rect[4])
    {
        return new TestPaletteClient(owner, rect);
    }
    const char* getTypeName() const override { return "TestPaletteClient"; }

    // Brings the on marks up to date before handing out the list, so mode and switchOn are the one
    // source for what is lit. Entries with other ids keep the mark a test gave them. The pointer
    // leads into the vector and goes stale once a test replaces or extends the list.
    const PaletteEntry* getPaletteEntries() override
    {
        for (PaletteEntry& e : list) {
            if (e.id == kCut || e.id == kLine || e.id == kSpline || e.id == kQuad) {
                e.on = e.id == mode ? 1 : 0;
            } else if (e.id == kSwitch) {
                e.on = switchOn ? 1 : 0;
            }
        }
        ++entryRequests;
        return list.data();
    }
    void paletteEntryClicked(uint32_t id, bool requested) override
    {
        clicks.emplace_back(id, requested);
        // A mode reacts only to a request to turn on. With 'L' lit, a click brings (kLine, false):
        // it is recorded, the mode stays, and the refresh below lights 'L' again. The switch takes
        // either value.
        if (requested && (id == kCut || id == kLine || id == kSpline || id == kQuad)) {
            mode = id;
        } else if (id == kSwitch) {
            switchOn = requested;
        }
        // The palette shows copies of the entries, so it has to be told to fetch them again.
        // Without an attached palette there is nothing to refresh.
        if (AM_View_Palette* palette = getPalette()) {
            palette->updateEntries();
        }
    }

    std::vector<PaletteEntry> list;
    uint32_t mode = kSpline;
    bool switchOn = false;
    int32_t entryRequests = 0;
    std::vector<std::pair<uint32_t, bool>> clicks;
};

struct PaletteRig : AM_ControlRig {
    // Made while the base class, and with it viewMan, already exists. The constructor hands them
    // to the view manager with addColour, so they are not deleted here.
    AM_Colour* back = new AM_Colour(&viewMan, "back", 0x202020FF);
    AM_Colour* frame = new AM_Colour(&viewMan, "frame", 0x808080FF);
    AM_Colour* lit = new AM_Colour(&viewMan, "lit", 0xFFA000FF);
    AM_Colour* ink = new AM_Colour(&viewMan, "ink", 0xFFFFFFFF);

    PaletteRig()
    {
        addType("Palette", &AM_View_Palette::create, 24, 103);
        addType("TestPaletteClient", &TestPaletteClient::create, 100, 50);
        viewMan.rootView = top;
        for (AM_Colour* c : {back, frame, lit, ink}) {
            viewMan.addColour(c);
        }
    }

    AM_View_Palette* palette(float x = 10, float y = 20, float w = 24, float h = 103)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = make<AM_View_Palette>("Palette", rect);
        made->setColourSlot(back, AM_View_Palette::COLOUR_BACKGROUND);
        made->setColourSlot(frame, AM_View_Palette::COLOUR_BORDER);
        made->setColourSlot(lit, AM_View_Palette::COLOUR_HIGHLIGHT);
        made->setColourSlot(ink, AM_View_Palette::COLOUR_TEXT);
        return made;
    }
    TestPaletteClient* client() { return make<TestPaletteClient>("TestPaletteClient"); }

    /// Takes a control out of the tree and destroys it (the tree would
    /// destroy its following siblings with it).
    static void destroy(AM_ViewControl* control)
    {
        control->removeFromTree();
        delete control;
    }
};

void click(AM_View_Palette* palette, float x, float y)
{
    const float at[2] = {x, y};
    palette->handlePress(at, 0);
    palette->handleRelease(at);
}

TEST(Palette, CellsFollowTheShownEntriesAlongTheStrip)
{
    PaletteRig rig;
    AM_View_Palette* strip = rig.palette();
    TestPaletteClient* client = rig.client();
    // Covers three ways to be treated: entry 2 is not shown, entry 4 has kind 0 but still gets a
    // cell, and entry 5 comes after the end row and must not be read.
    client->list = {entry(1, "a", 2), entry(2, "hidden", 2, false), entry(3, "b", 2), entry(4, "c", 0),
                    entry(0, "", 0), entry(5, "after the end", 2)};
    strip->setClient(client, true);
    strip->updateEntries();
    ASSERT_EQ(strip->getEntryCount(), 3) << "not shown and past the end leave no cell";
    // Cells are squares with the side of the strip's width, 24, placed one after the other from
    // its top: 20, 44, 68. The hidden entry leaves no gap, so id 3 is in the second cell.
    const float expected[3][4] = {{10, 20, 24, 24}, {10, 44, 24, 24}, {10, 68, 24, 24}};
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(strip->getCellRect(i)[k], expected[i][k]) << "cell " << i << " field " << k;
        }
    }
    EXPECT_EQ(strip->getEntry(1).id, 3u);

    strip->vertical = false;
    strip->getBounds()[2] = 103;
    strip->getBounds()[3] = 20;
    // The cells are worked out in updateEntries, so a change of direction or bounds shows in
    // getCellRect after this call. Lying flat, the side is the height of 20, and the third cell
    // starts at x = 10 + 2 x 20 = 50.
    strip->updateEntries();
    EXPECT_FLOAT_EQ(strip->getCellRect(2)[0], 50);
    EXPECT_FLOAT_EQ(strip->getCellRect(2)[1], 20);
    EXPECT_FLOAT_EQ(strip->getCellRect(2)[2], 20);

    // Twenty shown entries give sixteen cells, running past the bounds.
    client->list.clear();
    for (uint32_t i = 1; i <= 20; ++i) {
        client->list.push_back(entry(i, "x", 2));
    }
    client->list.push_back(entry(0, "", 0));
    strip->vertical = true;
    strip->getBounds()[2] = 24;
    strip->updateEntries();
    EXPECT_EQ(strip->getEntryCount(), 16);
    // The sixteenth cell starts at y = 20 + 15 x 24 = 380, well below the strip. The limit is the
    // number of cells, not the room there is.
    EXPECT_FLOAT_EQ(strip->getCellRect(15)[1], 20 + 15 * 24);
}

TEST(Palette, DrawsBackgroundFrameHighlightsAndLabels)
{
    PaletteRig rig;
    AM_View_Palette* strip = rig.palette();
    TestPaletteClient* client = rig.client();
    strip->setClient(client, true);
    AM_RecordingContext context;
    // No updateEntries is needed beforehand. The later draw with a changed list shows that drawing
    // takes the entries from the client anew.
    strip->draw(context);
    EXPECT_EQ(context.drawnTexts(), (std::vector<std::string>{"Cut", "L", "S", "Q", "HS"}));
    EXPECT_EQ(context.fontSizes.back(), 8.0f);
    ASSERT_EQ(context.fills.size(), 3u) << "background, frame and the one lit mode";
    // The frame is set in by half a unit on each side: x = 10 + 0.5 and width 24 - 1 = 23.
    EXPECT_FLOAT_EQ(context.fills[1].rect.x, 10.5f);
    EXPECT_FLOAT_EQ(context.fills[1].rect.width, 23);
    EXPECT_EQ(context.fills[2].rgba, 0xFFA000FFu);
    // The client starts in mode 'S'. The cell at index 2 begins at y = 20 + 2 x 24 = 68.
    EXPECT_FLOAT_EQ(context.fills[2].rect.y, 68) << "'S' is the third cell";

    // Without a highlight colour the on state does not show.
    strip->setColourSlot(nullptr, AM_View_Palette::COLOUR_HIGHLIGHT);
    context.clearRecords();
    context.fills.clear();
    strip->draw(context);
    EXPECT_EQ(context.fills.size(), 2u);

    // No shown entries: background and frame only.
    client->list = {entry(1, "a", 2, false), entry(0, "", 0)};
    context.clearRecords();
    context.fills.clear();
    context.texts.clear();
    strip->draw(context);
    // The hidden entry is skipped and the next row ends the list, so the count falls from five to
    // zero during the draw.
    EXPECT_EQ(strip->getEntryCount(), 0);
    EXPECT_EQ(context.fills.size(), 2u);
    EXPECT_TRUE(context.texts.empty());
}

TEST(Palette, ClicksGoToThePrimaryClient)
{
    PaletteRig rig;
    AM_View_Palette* strip = rig.palette();
    TestPaletteClient* client = rig.client();
    const float inside[2] = {20, 30};
    EXPECT_FALSE(strip->mouseDown(inside, 0)) << "no client: the press is not taken";

    strip->setClient(client, true);
    strip->updateEntries();
    // y = 50 lies in the second cell, which runs from 44 to 68. The click sends the opposite of
    // the entry's on mark, here true.
    click(strip, 20, 50); // "L", off: selects the mode
    EXPECT_EQ(client->clicks, (std::vector<std::pair<uint32_t, bool>>{{kLine, true}}));
    EXPECT_EQ(client->mode, kLine);
    EXPECT_TRUE(strip->getEntry(1).on) << "the client's refresh shows it on";
    EXPECT_FALSE(strip->getEntry(2).on);

    client->clicks.clear();
    click(strip, 20, 50); // "L", now on: requests false, the mode stays
    EXPECT_EQ(client->clicks, (std::vector<std::pair<uint32_t, bool>>{{kLine, false}}));
    EXPECT_EQ(client->mode, kLine);

    client->clicks.clear();
    // The fifth cell starts at 20 + 4 x 24 = 116, so this is y = 121, still inside the strip that
    // ends at 123. The second click sends false because the client's refresh after the first has
    // lit the switch.
    click(strip, 20, 20 + 4 * 24 + 5); // "HS", a switch
    click(strip, 20, 20 + 4 * 24 + 5);
    EXPECT_EQ(client->clicks, (std::vector<std::pair<uint32_t, bool>>{{kSwitch, true}, {kSwitch, false}}));

    // The edge two cells share reaches both; a kind-0 cell takes no click.
    client->list = {entry(1, "a", 2), entry(2, "b", 1), entry(3, "c", 0), entry(0, "", 0)};
    strip->updateEntries();
    client->clicks.clear();
    // The first cell ends at 44 and the second starts there. Both edges count as inside, so one
    // press reaches ids 1 and 2. The next click at y = 80 falls in the third cell, from 68 to 92,
    // whose kind is 0.
    click(strip, 20, 44);
    click(strip, 20, 80);
    EXPECT_EQ(client->clicks, (std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, true}}));

    // A double click does nothing.
    client->clicks.clear();
    strip->handleDoubleClick(inside, 0);
    EXPECT_TRUE(client->clicks.empty());
}

TEST(Palette, EightSlotsAndMovingClients)
{
    PaletteRig rig;
    AM_View_Palette* first = rig.palette();
    AM_View_Palette* second = rig.palette(50);
    std::vector<TestPaletteClient*> clients;
    for (int32_t i = 0; i < 9; ++i) {
        clients.push_back(rig.client());
    }
    for (int32_t i = 0; i < 8; ++i) {
        first->setClient(clients[static_cast<size_t>(i)], true);
    }
    first->setClient(clients[8], true);
    // All eight slots are taken. The refusal must leave both sides unlinked, which is why the
    // client's own link is checked too.
    EXPECT_FALSE(first->isClient(clients[8])) << "a ninth client is refused";
    EXPECT_EQ(clients[8]->getPalette(), nullptr);

    second->setClient(clients[8], true);
    // Client 3 is still attached to the first palette. A client has one palette at a time, so
    // attaching it here also empties its old slot there.
    second->setClient(clients[3], true);
    EXPECT_FALSE(first->isClient(clients[3])) << "attached elsewhere, it moves";
    EXPECT_EQ(clients[3]->getPalette(), second);
    EXPECT_EQ(second->getClient(1), clients[3]);
    EXPECT_EQ(first->getClient(4), clients[4]) << "the others keep their slots";
    EXPECT_EQ(first->getClient(3), nullptr);

    first->setClient(clients[0], false);
    EXPECT_EQ(first->getClient(0), nullptr) << "slot 0 stays empty until the next attachment";
    EXPECT_EQ(clients[0]->getPalette(), nullptr);
    // Slots 0 and 3 are both free now, and the client goes into the lower one. Attaching it once
    // more must not put it into slot 3 as well.
    first->setClient(clients[0], true);
    EXPECT_EQ(first->getClient(0), clients[0]);
    first->setClient(clients[0], true);
    EXPECT_EQ(first->getClient(0), clients[0]) << "attached again: one slot";
    EXPECT_EQ(first->getClient(3), nullptr);
}

TEST(Palette, EitherSideMayGoFirst)
{
    PaletteRig rig;
    // The client goes: the palette keeps its copies, and clicks do nothing.
    AM_View_Palette* strip = rig.palette();
    TestPaletteClient* client = rig.client();
    strip->setClient(client, true);
    strip->updateEntries();
    // The client's destruction has to clear the palette's slot, or the palette would go on calling
    // a deleted object.
    PaletteRig::destroy(client);
    EXPECT_EQ(strip->getClient(0), nullptr);
    EXPECT_FALSE(strip->isClient(client));
    AM_RecordingContext context;
    strip->draw(context);
    EXPECT_EQ(context.texts.size(), 5u) << "the copies are still drawn";
    const float at[2] = {20, 30};
    // The cells still exist as copies, but with no primary client there is nobody to hand a click
    // to, so the press is not taken.
    EXPECT_FALSE(strip->mouseDown(at, 0));

    // The palette goes: its clients' links are cleared, and their own
    // destruction later touches nothing of it.
    AM_View_Palette* other = rig.palette(50);
    TestPaletteClient* a = rig.client();
    TestPaletteClient* b = rig.client();
    other->setClient(a, true);
    other->setClient(b, true);
    // Two clients are attached, so clearing just the primary one's link would leave b pointing at
    // the deleted palette.
    PaletteRig::destroy(other);
    EXPECT_EQ(a->getPalette(), nullptr);
    EXPECT_EQ(b->getPalette(), nullptr);
    PaletteRig::destroy(a);
    // b lost its palette above and can be attached to another one. Its slot there is 0, which the
    // first client's destruction had freed.
    strip->setClient(b, true);
    PaletteRig::destroy(b);
    EXPECT_EQ(strip->getClient(0), nullptr);
}

TEST(Palette, ClientsSubmenuListsAndTogglesTheEditorsClients)
{
    PaletteRig rig;
    AM_View_Palette* strip = rig.palette();
    TestPaletteClient* one = rig.client();
    one->setName("One");
    TestPaletteClient* two = rig.client();
    two->setName("Two");
    TestPaletteClient* gone = rig.client();
    gone->setName("Gone");
    // The control stays in the tree with the flag set, as after a delete in the skin editor, so
    // the menu has to look at the state and not just at the tree.
    gone->setState(gone->getState() | AM_ViewControl::STATE_DISPOSED);
    strip->setClient(two, true);

    const float at[2] = {12, 22};
    strip->buildEditMenu(at, true);
    const std::vector<AM_MenuEntry> table = rig.viewMan.menuTable();
    const int32_t submenu = rig.viewMan.findMenuEntry("Palette Clients");
    ASSERT_GT(submenu, 0);
    const int32_t oneEntry = rig.viewMan.findMenuEntry("One");
    const int32_t twoEntry = rig.viewMan.findMenuEntry("Two");
    ASSERT_GT(oneEntry, 0);
    ASSERT_GT(twoEntry, 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Gone"), -1) << "a disposed control is not offered";
    const AM_MenuEntry& oneRow = table[static_cast<size_t>(oneEntry - 1)];
    const AM_MenuEntry& twoRow = table[static_cast<size_t>(twoEntry - 1)];
    // The low half of the tag holds the command, which the client entries share, so the mask
    // leaves the rest of the tag out.
    EXPECT_EQ(oneRow.tag & 0xFFFF, AM_View_Palette::CLIENT_COMMAND);
    EXPECT_EQ(oneRow.flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED), 0u);
    EXPECT_EQ(twoRow.flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED),
              AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED);
    // An entry names its submenu in the parent bits of its flags, and these match the low half of
    // the submenu's own tag.
    EXPECT_EQ(oneRow.flags & AM_MenuTable::PARENT_MASK, table[static_cast<size_t>(submenu - 1)].tag & 0xFFFF)
        << "inside the submenu";

    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(oneEntry));
    EXPECT_TRUE(strip->isClient(one));
    // The menu is built anew after the first choice, and the entry is looked up again, because
    // entry numbers belong to the table they were found in.
    strip->buildEditMenu(at, true);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Two")));
    // "Two" was attached, so choosing it detaches it, and the client's own link goes with it.
    EXPECT_FALSE(strip->isClient(two));
    EXPECT_EQ(two->getPalette(), nullptr);
}

TEST(Palette, ClientLinesFillTheFirstSlotsAndAreWrittenBySlot)
{
    PaletteRig rig;
    AM_View_Palette* strip = rig.palette();
    const char* const names[] = {"Wave A", "Wave B", "Wave C"};
    for (const char* name : names) {
        // The clients are created and named before any 'client' line is read, since those lines
        // refer to controls by name.
        rig.client()->setName(name);
    }
    const float rect[4] = {0, 0, 10, 10};
    rig.make<AM_View_Palette>("Palette", rect)->setName("Not a client");
    // The id of the line is not used as the slot: 5, 6 and 7 end up in slots 0, 1 and 2 in the
    // order they are read. The line for a control that is no client takes up no slot in between.
    strip->readLayoutProperty("client", 5, "Wave A");
    strip->readLayoutProperty("client", 6, "Wave B");
    strip->readLayoutProperty("client", 9, "Not a client"); // consumed, nothing attached
    strip->readLayoutProperty("client", 7, "Wave C");
    for (int32_t k = 0; k < 3; ++k) {
        // getClient gives the client interface, which has no name. The cast crosses over to the
        // control side of the same object.
        auto* control = dynamic_cast<AM_ViewControl*>(strip->getClient(k));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->getName(), names[k]);
    }
    EXPECT_EQ(strip->getClient(3), nullptr);
    const std::string written = AM_ControlRig::scriptOf(strip);
    const std::string own = strip->getName();
    for (int32_t k = 0; k < 3; ++k) {
        // Written with the slot as id, so 'Wave A', read with id 5, comes out with id 0. Reading
        // such a script again in order gives the same slots.
        const std::string line = "\nPROPERTY control='" + own + "' name='client' id='" + std::to_string(k) +
                                 "' value='" + names[k] + "'";
        EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
    }
    EXPECT_EQ(written.find("name='Vertical'"), std::string::npos) << "vertical is the default";

    strip->readLayoutProperty("Vertical", 0, "NO");
    EXPECT_FALSE(strip->vertical);
    // Written only when it differs from the default, which is why the line appears here and was
    // absent before.
    EXPECT_NE(AM_ControlRig::scriptOf(strip).find("name='Vertical' id='0' value='NO'"), std::string::npos);
    strip->readLayoutProperty("Vertical", 0, "YES");
    EXPECT_TRUE(strip->vertical);
}

} // namespace
