// The module grid over the fake bridge with a fake rack: structures in
// (accepted or refused whole), what each edit sends back byte for byte
// (toggle, swap, insert, "same", the cell and add menus), the selection
// messages and the attach links.

#include "AM_View/Controls/Patch/AM_View_Grid.h"

#include "AM_View/support/AM_BroadcastSpy.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_RecordingContext.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The rack as the grid sees it: every showMember call, in order.
class FakeRack : public AM_ViewControl, public AM_View_RackMembers {
public:
    // The name is what the "clientRack" layout property is matched against.
    explicit FakeRack(AM_ViewManBase* viewMan) : AM_ViewControl(viewMan, nullptr) { setName("Rack 1"); }
    // The "Attach Rack" menu picks its candidates by this type name.
    const char* getTypeName() const override { return "Rack"; }
    // Records "name:mode". In these tests mode 1 reports an active module, 0 an inactive one, and
    // 2 asks for the module to be brought into view.
    void showMember(const char* memberName, int32_t mode) override
    {
        calls.push_back(std::string(memberName) + ":" + std::to_string(mode));
    }
    std::vector<std::string> calls;
};

// Keeps the module name of each message 78 as it arrives (the pointer is
// the sender's, valid during delivery only).
class SelectionSpy : public AM_BroadcastSpy {
public:
    using AM_BroadcastSpy::AM_BroadcastSpy;
    void handleMessage(AM_Object* sender, int32_t code, int32_t value, void* pointer) override
    {
        // Copies the text at once, since the pointer does not outlive the call. Messages without a
        // name are left out of the list but still reach the base class.
        if (code == AM_ControlMessage::SHOW_PANE_GROUP && pointer) {
            selected.emplace_back(value, static_cast<const char*>(pointer));
        }
        AM_BroadcastSpy::handleMessage(sender, code, value, pointer);
    }
    // Pairs of value and module name, in order of arrival: 1 when the module becomes selected, 0
    // when it is deselected.
    std::vector<std::pair<int32_t, std::string>> selected;
};

// Builds an empty structure with a valid tag. The zeroed start matters because structures are
// compared as raw bytes, including the cells nobody filled. The counts are not checked here.
AM_GridStructure layout(int32_t columns, int32_t rows)
{
    AM_GridStructure s{};
    s.tag = AM_GridStructure::TAG;
    s.columns = columns;
    s.rows = rows;
    return s;
}

void put(AM_GridStructure& s, int32_t column, int32_t row, const char* name, uint32_t flags)
{
    // Clears the whole field first, so that no bytes of a longer earlier name remain behind the
    // terminator and upset a byte comparison. The name must fit in seven characters.
    std::memset(s.cells[row][column].name, 0, 8);
    std::memcpy(s.cells[row][column].name, name, std::strlen(name));
    s.cells[row][column].flags = flags;
}

// Covers the full size of the structure, unused cells included, so a stray change anywhere in it
// makes a comparison fail.
std::vector<uint8_t> bytesOf(const AM_GridStructure& s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    return {p, p + sizeof s};
}

constexpr uint32_t ON = AM_GridCell::ACTIVE;
// The input bit of another column is this one shifted left by the column number: IN0 << 2 is
// column 2.
constexpr uint32_t IN0 = AM_GridCell::INPUT_0;

// Sets up a grid with its parameter connected and a rack attached, so a test needs only to feed it
// a structure and act on it. The three control pointers are borrowed; nothing in this struct
// deletes them.
struct GridRig : AM_ControlRig {
    AM_View_Grid* grid = nullptr;
    FakeRack* rack = nullptr;
    SelectionSpy* spy = nullptr;
    int32_t structureIndex = -1;

    // The size is given as the parameter's maximum. 780 is three 4-byte header fields plus 16 rows
    // of 4 cells at 12 bytes each: 12 + 768. Passing another number yields a parameter the grid
    // has to refuse.
    explicit GridRig(float structureBytes = 780)
    {
        addType("Grid", &AM_View_Grid::create, 200, 100, CAPTION_BELOW);
        // The order of this list matters: the add menu follows it, so MIX1 is offered before LFO1.
        for (const char* module : {"OSC1", "OSC2", "FLT1", "FLT2", "DLY1", "MIX1", "LFO1"}) {
            engine.addModule(module);
        }
        structureIndex = engine.addParameter("PCore", "GStr", "Grid Structure", AM_View_Grid::PARAMETER_TYPE, 0, structureBytes);
        connect();
        const float rect[4] = {0, 0, 200, 160};
        grid = make<AM_View_Grid>("Grid", rect);
        rack = new FakeRack(&viewMan);
        top->addChildControl(rack, AM_ViewControl::ALL_LAYERS, false);
        spy = new SelectionSpy(&viewMan);
        top->addChildControl(spy, AM_ViewControl::ALL_LAYERS, false);
        grid->connectParameter(0, find("PCore", "GStr"));
        grid->attachControl(rack);
    }

    // Loads the starting structure and then forgets the traffic this caused, so that later checks
    // see what the edit itself produced. A test that checks the loading has to call
    // parameterValueChanged() directly.
    void receive(const AM_GridStructure& s)
    {
        grid->parameterValueChanged(0, &s);
        rack->calls.clear();
        bridge.calls.clear();
        spy->clear();
        // The spy's own list is separate from the record in its base class and needs its own
        // clearing.
        spy->selected.clear();
    }

    /// The structure last sent to the engine, byte for byte.
    std::vector<uint8_t> sent() const
    {
        const auto updates = bridge.callsOf("update");
        // With no update the result is empty, which cannot equal the bytes of a structure, so a
        // comparison fails instead of reading past the list.
        if (updates.empty()) {
            return {};
        }
        const std::string& text = updates.back().text;
        // Copies by iterators because the string holds raw bytes; reading it as C text would stop
        // at the first zero.
        return {text.begin(), text.end()};
    }

    /// Cell (column, row) of the grid's bounds: its centre.
    static void centre(int32_t columns, int32_t rows, int32_t column, int32_t row, float out[2])
    {
        // 200 and 160 are the grid's width and height from the constructor, and its origin is 0,
        // 0. In a 4 x 4 layout, cell (2, 1) gives x = 2.5 * 200 / 4 = 125 and y = 1.5 * 160 / 4 =
        // 60.
        out[0] = (static_cast<float>(column) + 0.5f) * 200.0f / static_cast<float>(columns);
        out[1] = (static_cast<float>(row) + 0.5f) * 160.0f / static_cast<float>(rows);
    }

    // Presses, moves once and releases. With the same cell as start and end it amounts to a click.
    void drag(int32_t columns, int32_t rows, int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow)
    {
        float from[2];
        float to[2];
        centre(columns, rows, fromColumn, fromRow, from);
        centre(columns, rows, toColumn, toRow, to);
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // remaining checks.
        ASSERT_TRUE(grid->mouseDown(from, 0));
        grid->mouseDrag(to);
        grid->mouseUp(to);
    }

    std::vector<std::pair<int32_t, std::string>> selections() const
    {
        return spy->selected;
    }
};

} // namespace

TEST(Grid, AStructureReportsEachModuleActiveOnlyInsideTheUsedPart)
{
    GridRig rig;
    AM_GridStructure s = layout(2, 10);
    put(s, 0, 0, "OSC1", ON);
    put(s, 1, 0, "OSC2", 0);
    put(s, 0, 12, "FLT1", ON); // below the used rows
    put(s, 3, 1, "DLY1", ON);  // right of the used columns
    // Goes past receive(), which would clear the calls checked next.
    rig.grid->parameterValueChanged(0, &s);
    // The order is row by row across the full array: DLY1 in row 1 comes before FLT1 in row 12.
    // Modules outside the used 2 x 10 part are reported with 0 although their active flag is set.
    EXPECT_EQ(rig.rack->calls, (std::vector<std::string>{"OSC1:1", "OSC2:0", "DLY1:0", "FLT1:0"}));
    EXPECT_TRUE(rig.bridge.isModuleEnabled("OSC1"));
    EXPECT_FALSE(rig.bridge.isModuleEnabled("OSC2"));
    EXPECT_FALSE(rig.bridge.isModuleEnabled("FLT1"));
    EXPECT_FALSE(rig.bridge.isModuleEnabled("DLY1"));
    EXPECT_EQ(rig.grid->getColumnCount(), 2);
    EXPECT_EQ(rig.grid->getRowCount(), 10);
}

TEST(Grid, AStructureThatDoesNotHoldIsRefusedWholeWithOneLine)
{
    struct Case {
        const char* what;
        void (*spoil)(AM_GridStructure&);
    };
    // Each entry breaks one rule: the tag, 1 to 4 columns, a row count that is neither negative
    // nor above 16, and a zero byte within each eight-byte name.
    const Case cases[] = {
        {"tag", [](AM_GridStructure& s) { s.tag = 0x44495247; }},
        {"no columns", [](AM_GridStructure& s) { s.columns = 0; }},
        {"five columns", [](AM_GridStructure& s) { s.columns = 5; }},
        {"negative rows", [](AM_GridStructure& s) { s.rows = -3; }},
        {"seventeen rows", [](AM_GridStructure& s) { s.rows = 17; }},
        {"unterminated name", [](AM_GridStructure& s) { std::memcpy(s.cells[4][2].name, "ABCDEFGH", 8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridRig rig;
        AM_GridStructure good = layout(4, 16);
        put(good, 1, 1, "OSC1", ON);
        rig.receive(good);
        AM_GridStructure bad = good;
        // This extra module is valid in itself. It makes the refused structure differ from the
        // good one, so taking over even a part of it would show.
        put(bad, 2, 2, "FLT1", ON);
        c.spoil(bad);
        // Capturing starts after the good structure has gone in, so the text holds the refusal
        // alone.
        AM_LogCapture log;
        rig.grid->parameterValueChanged(0, &bad);
        EXPECT_EQ(bytesOf(rig.grid->getStructure()), bytesOf(good));
        EXPECT_TRUE(rig.rack->calls.empty());
        const std::string written = log.take();
        EXPECT_NE(written.find("AM_View_Grid::setParameterValue"), std::string::npos);
        // The first and the last line break are at the same position when there is just one.
        EXPECT_EQ(written.find('\n'), written.rfind('\n')) << "one line";
    }

    // A parameter whose size is not the structure's is refused too.
    GridRig rig(2000);
    // The structure itself is sound; the parameter size of 2000 is the sole reason for the
    // refusal.
    AM_GridStructure s = layout(4, 16);
    put(s, 0, 0, "OSC1", ON);
    AM_LogCapture log;
    rig.grid->parameterValueChanged(0, &s);
    EXPECT_TRUE(rig.grid->getStructure().cells[0][0].empty());
    EXPECT_NE(log.take().find("780"), std::string::npos);
}

TEST(Grid, EditsSendTheWholeStructureByteForByte)
{
    // One edit with the structure before it and the one expected after it. The edit is a plain
    // function pointer, so its lambda can capture nothing and repeats the column and row counts of
    // the layout.
    struct Case {
        const char* what;
        AM_GridStructure before;
        void (*edit)(GridRig&);
        AM_GridStructure after;
    };
    std::vector<Case> cases;
    {
        AM_GridStructure b = layout(4, 4);
        put(b, 0, 0, "OSC1", IN0);
        AM_GridStructure a = b;
        // The double click changes the active bit and leaves the input routing as it was.
        a.cells[0][0].flags |= ON;
        cases.push_back({"toggle on by double click", b, [](GridRig& r) {
                             float at[2];
                             GridRig::centre(4, 4, 0, 0, at);
                             r.grid->doubleClick(at, 0);
                         },
                         a});
    }
    {
        AM_GridStructure b = layout(4, 4);
        put(b, 0, 0, "OSC1", ON | IN0);
        put(b, 2, 1, "FLT1", ON | (IN0 << 2));
        AM_GridStructure a = b;
        // Whole cells change places, flags included: OSC1 still takes its input from column 0
        // after landing in column 2.
        std::swap(a.cells[0][0], a.cells[1][2]);
        cases.push_back({"swap in four columns", b, [](GridRig& r) { r.drag(4, 4, 0, 0, 2, 1); }, a});
    }
    {
        AM_GridStructure b = layout(1, 4);
        put(b, 0, 0, "OSC1", ON | IN0);
        put(b, 0, 1, "FLT1", ON | IN0);
        put(b, 0, 2, "DLY1", ON | IN0);
        put(b, 0, 3, "MIX1", ON | IN0);
        AM_GridStructure a = b;
        // With a single column, a drop moves the cell and closes the gap instead of swapping.
        // OSC1, FLT1, DLY1, MIX1 becomes FLT1, DLY1, OSC1, MIX1.
        a.cells[0][0] = b.cells[1][0];
        a.cells[1][0] = b.cells[2][0];
        a.cells[2][0] = b.cells[0][0];
        cases.push_back({"insert in one column", b, [](GridRig& r) { r.drag(1, 4, 0, 0, 0, 2); }, a});
    }
    {
        AM_GridStructure b = layout(4, 4);
        put(b, 0, 1, "FLT1", ON | IN0 | AM_GridCell::SAME);
        AM_GridStructure a = b;
        std::swap(a.cells[1][0], a.cells[1][2]);
        // A cell marked SAME takes its input from the column it stands in, so the move from column
        // 0 to 2 turns IN0 into IN0 << 2. Without the mark, as in the four-column swap, the input
        // would stay.
        a.cells[1][2].flags = ON | (IN0 << 2) | AM_GridCell::SAME;
        cases.push_back({"same follows the drop column", b, [](GridRig& r) { r.drag(4, 4, 0, 1, 2, 1); }, a});
    }
    {
        AM_GridStructure b = layout(4, 4);
        put(b, 1, 1, "FLT1", ON | AM_GridCell::FIXED);
        AM_GridStructure a = b;
        a.cells[1][1].flags &= ~ON;
        cases.push_back({"a click on a fixed cell toggles it", b, [](GridRig& r) { r.drag(4, 4, 1, 1, 1, 1); }, a});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridRig rig;
        rig.receive(c.before);
        c.edit(rig);
        // Checks the message and the grid's own state, since an edit has to change both alike.
        EXPECT_EQ(rig.sent(), bytesOf(c.after));
        EXPECT_EQ(bytesOf(rig.grid->getStructure()), bytesOf(c.after));
    }
}

TEST(Grid, TheCellMenuRoutesRemovesAndToggles)
{
    GridRig rig;
    AM_GridStructure s = layout(3, 4);
    put(s, 1, 1, "FLT1", ON | IN0 | AM_GridCell::HAS_SIDECHAIN);
    put(s, 2, 2, "DLY1", ON | AM_GridCell::FIXED);
    rig.receive(s);
    float at[2];
    GridRig::centre(3, 4, 1, 1, at);
    rig.grid->mouseDown(at, AM_InputModifier::CONTEXT);
    // The three-column layout gives three inputs and three side chains.
    EXPECT_EQ(rig.viewMan.shownTitles(0),
              (std::vector<std::string>{"Input 1", "Input 2", "Input 3", "same", "-", "SideChain 1", "SideChain 2",
                                        "SideChain 3", "-", "active", "-", "remove"}));
    // Choosing an entry uses up the menu, so each further choice is preceded by a new press with
    // the context modifier. Entry numbers count from 1 here; a title that is not found fails the
    // first check.
    auto choose = [&](const char* title) {
        const int32_t entry = rig.viewMan.findMenuEntry(title);
        ASSERT_GT(entry, 0) << title;
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    };
    choose("Input 3");
    // The new input replaces IN0 rather than joining it, and the active and side chain flags
    // survive.
    EXPECT_EQ(rig.grid->getStructure().cells[1][1].flags, ON | (IN0 << 2) | AM_GridCell::HAS_SIDECHAIN);
    rig.grid->mouseDown(at, AM_InputModifier::CONTEXT);
    choose("SideChain 2");
    EXPECT_EQ(rig.grid->getStructure().cells[1][1].flags & AM_GridCell::SIDECHAIN_MASK, AM_GridCell::SIDECHAIN_0 << 1);
    rig.grid->mouseDown(at, AM_InputModifier::CONTEXT);
    choose("same");
    // "same" also resets the input to the cell's own column 1, replacing the column 2 chosen
    // before.
    EXPECT_EQ(rig.grid->getStructure().cells[1][1].flags & (AM_GridCell::INPUT_MASK | AM_GridCell::SAME),
              (IN0 << 1) | AM_GridCell::SAME);
    rig.grid->mouseDown(at, AM_InputModifier::CONTEXT);
    choose("remove");
    // Removing clears the active bit and sets REMOVED. The cell keeps its place in the structure,
    // and the add menu offers cells so marked.
    EXPECT_EQ(rig.grid->getStructure().cells[1][1].flags & (ON | AM_GridCell::REMOVED), AM_GridCell::REMOVED);
    EXPECT_EQ(rig.sent(), bytesOf(rig.grid->getStructure()));

    // A fixed cell offers no "remove".
    GridRig::centre(3, 4, 2, 2, at);
    rig.grid->mouseDown(at, AM_InputModifier::CONTEXT);
    const std::vector<std::string> fixed = rig.viewMan.shownTitles(0);
    EXPECT_EQ(fixed.back(), "active");
    choose("active");
    EXPECT_EQ(rig.grid->getStructure().cells[2][2].flags & ON, 0u);
}

TEST(Grid, SideChainCodesBeyondTheFourColumnsChangeNothing)
{
    GridRig rig;
    AM_GridStructure s = layout(4, 4);
    put(s, 1, 1, "FLT1", ON | AM_GridCell::HAS_SIDECHAIN | AM_GridCell::FIXED);
    rig.receive(s);
    AM_MenuEntry entry;
    // Points at the grid's live cell, not at a copy, so a write by the handler would show up in
    // the comparison with the untouched s. The cast is needed because getStructure() gives
    // read-only access.
    entry.data = const_cast<AM_GridCell*>(&rig.grid->getStructure().cells[1][1]);
    for (int32_t argument : {54, 58, 65}) {
        // The tag packs the command 5 into the low 16 bits and the argument above them. The
        // handler is called directly because the menu for this layout would not offer such codes.
        entry.tag = 5 | (argument << 16);
        const float at[2] = {0, 0};
        rig.grid->handleMenuCommand(at, 0, 1, entry);
        EXPECT_EQ(rig.grid->getStructure().cells[1][1].flags, s.cells[1][1].flags) << argument;
    }
}

TEST(Grid, TheAddMenuPlacesARemovedModuleWhereThePressWas)
{
    GridRig rig;
    AM_GridStructure s = layout(2, 4);
    put(s, 0, 3, "LFO1", AM_GridCell::REMOVED);
    // MIX1 stands to the right of LFO1 in the same row, yet it is listed first below; that tells
    // module order apart from cell order.
    put(s, 1, 3, "MIX1", AM_GridCell::REMOVED | IN0);
    put(s, 0, 0, "OSC1", ON | IN0);
    rig.receive(s);
    float at[2];
    GridRig::centre(2, 4, 1, 1, at); // an empty cell, with the primary button
    rig.grid->mouseDown(at, 0);
    // Listed by the engine's module order: LFO1 was added after MIX1.
    EXPECT_EQ(rig.viewMan.shownTitles(0), (std::vector<std::string>{"MIX1", "LFO1"}));
    const int32_t entry = rig.viewMan.findMenuEntry("MIX1");
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    const AM_GridStructure& now = rig.grid->getStructure();
    EXPECT_STREQ(now.cells[1][1].name, "MIX1");
    // Placing the module drops REMOVED, switches it on and moves its input to the new column, here
    // from column 0 to column 1.
    EXPECT_EQ(now.cells[1][1].flags, ON | (IN0 << 1));
    // The module is moved, not copied: its former cell in row 3 is left empty.
    EXPECT_TRUE(now.cells[3][1].empty());
    EXPECT_STREQ(rig.grid->getSelectedModule(), "MIX1");
    EXPECT_EQ(rig.sent(), bytesOf(now));
}

TEST(Grid, SelectionsArriveAsPairsOfMessage78)
{
    GridRig rig;
    AM_GridStructure s = layout(4, 4);
    put(s, 0, 0, "OSC1", ON | IN0);
    put(s, 1, 0, "OSC2", ON | IN0);
    rig.receive(s);
    float at[2];
    GridRig::centre(4, 4, 0, 0, at);
    rig.grid->mouseDown(at, 0);
    rig.grid->mouseUp(at);
    GridRig::centre(4, 4, 1, 0, at);
    rig.grid->mouseDown(at, 0);
    rig.grid->mouseUp(at);
    // The first click has nothing to deselect and sends one message. The second sends 0 for the
    // old module before 1 for the new one.
    EXPECT_EQ(rig.selections(), (std::vector<std::pair<int32_t, std::string>>{{1, "OSC1"}, {0, "OSC1"}, {1, "OSC2"}}));
    EXPECT_EQ(rig.rack->calls.front(), "OSC1:2") << "brought into view first";
    rig.spy->selected.clear();
    // The point is still the centre of OSC2, which is selected and active; switching it off ends
    // the selection without choosing another module.
    rig.grid->doubleClick(at, 0); // OSC2 off
    EXPECT_EQ(rig.selections(), (std::vector<std::pair<int32_t, std::string>>{{0, "OSC2"}}));
}

TEST(Grid, AttachLinksFromTheScriptAndTheEditMenu)
{
    GridRig rig;
    AM_LogCapture log;
    rig.grid->readLayoutProperty("clientRack", 1, "No Such Rack");
    // The rig had already attached a rack, so null here means that a failed lookup clears the
    // earlier link as well.
    EXPECT_EQ(rig.grid->getClientRack(), nullptr);
    EXPECT_NE(log.take().find("WOOOPS"), std::string::npos);
    rig.grid->readLayoutProperty("clientRack", 1, "Rack 1");
    EXPECT_EQ(rig.grid->getClientRack(), rig.rack);
    const std::string written = AM_captureScript([&](std::FILE* f) { rig.grid->writeLayoutProperties(f); });
    EXPECT_NE(written.find("name='clientRack' id='1' value='Rack 1'"), std::string::npos);
    // Unlinks the rack so that the menu choice below has something to restore.
    rig.grid->attachControl(nullptr);
    EXPECT_EQ(rig.grid->getClientRack(), nullptr);
    // "Attach Rack" lists the controls of type "Rack"; the chosen one becomes the rack.
    const float at[2] = {10, 10};
    rig.grid->buildEditMenu(at, true);
    const int32_t entry = rig.viewMan.findMenuEntry("Rack 1");
    ASSERT_GT(entry, 0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(entry));
    EXPECT_EQ(rig.grid->getClientRack(), rig.rack);
    AM_RecordingContext context;
    // Nothing is compared afterwards; the drawing just has to run through with a rack attached and
    // no structure received.
    rig.grid->draw(context);
}
