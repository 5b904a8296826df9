// The MIDI assignment table over the product's own instrument: end to end
// with the audio side's handling of the table's messages and its file in the
// test's home, the parameter menu of the whole catalogue within the menu
// table's limits, and golden images of a five-row table at scale 1 and 2.

#include "AM_MidiAssignTableRig.h"

#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "AudioModulesFrame/AM_PreferencesAudio.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "product/Drumkrake_AudioMan.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// The editor bridge of the product with the adapters' message path: the
/// texts go to the instance's audio manager.
class ProductBridge : public AM_EngineBridge {
public:
    // The base class gets the same object, but the reference is kept a second time with its own
    // type, so getAudioMan() can hand it out without a cast.
    explicit ProductBridge(Drumkrake_AudioMan& instrument)
        : AM_EngineBridge(instrument)
        , product(instrument)
    {
    }
    AM_AudioMan* getAudioMan() override { return &product; }

private:
    // Not owned. The bridge must be gone before the instrument is, which ~ProductRig sees to.
    Drumkrake_AudioMan& product;
};

/// The instrument, its editor side and the table, in the test's home.
struct ProductRig {
    std::unique_ptr<Drumkrake_AudioMan> product;
    std::unique_ptr<ProductBridge> bridge;
    AM_FakeViewMan viewMan;
    // The editor's own copy of the assignments, apart from the audio side's map. In this rig it is
    // filled from the file alone, so a row seen in the table has made the whole round trip.
    AM_MIDIAssign editorMap;
    AM_View_MidiAssignMenu* table = nullptr;

    ProductRig()
    {
        product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
        const PluginIdentity* identity = product->getPluginIdentity();
        // Missing parent directories are created too, and existing ones are no error, so a second
        // rig in the same home works.
        boost::filesystem::create_directories(AM_Test::tempHome() + "/.tarvo/" + identity->componentName +
                                              "/Support");
        product->setPluginFormat("CLAP");
        product->setHostName("Test Host");
        product->createCoreObjects();
        // The audio side's map is process-wide: start from an empty one.
        product->getSharedPreferences()->getMidiAssignMap().clear();
        bridge = std::make_unique<ProductBridge>(*product);
        viewMan.bridge = bridge.get();
        viewMan.formatters.addStandardFormatters();
        bridge->connect(&viewMan);
        viewMan.midiMap = &editorMap;
        // Plays the editor's part in a reload: it reads the file into editorMap and then notes the
        // generation this copy belongs to. Without a path the map and the counter stay as they
        // are.
        viewMan.onLoadMidiAssignments = [this] {
            if (const auto path = filePath()) {
                AM_MIDIAssign::load(*path, editorMap, bridge.get());
                viewMan.loadedMidiAssignCounter = AM_MIDIAssign::getGeneration();
            }
        };
        const float rect[4] = {0, 0, 430, 12};
        table = static_cast<AM_View_MidiAssignMenu*>(AM_View_MidiAssignMenu::create(&viewMan, rect));
        viewMan.addTopControl(table, nullptr);
        table->setEditMode(false);
    }
    ~ProductRig()
    {
        // The order matters: the controls go while the view manager and bridge still exist, the
        // bridge goes before the instrument it refers to, and the shared map is emptied while the
        // instrument can still reach it, so the next rig does not inherit rows.
        viewMan.deleteControls();
        bridge.reset();
        product->getSharedPreferences()->getMidiAssignMap().clear();
        product->beginShutdown();
        product.reset();
    }
    // The load hook captures this and the view manager holds pointers to members, so a copy would
    // point into the original rig.
    ProductRig(const ProductRig&) = delete;
    ProductRig& operator=(const ProductRig&) = delete;

    std::optional<boost::filesystem::path> filePath()
    {
        const PluginIdentity* identity = product->getPluginIdentity();
        return AM_MIDIAssign::getFilePath(identity->makerName, identity->componentName, identity->pluginName);
    }
    // A point just inside the cell: 2 units right of the column's left edge and 1 below the row's
    // top. Row 2, for example, lies at header offset + 2 * pitch + 1. The row is not checked, so
    // the new row is reached with the number of assignments as its index.
    std::vector<float> cell(int32_t c, int32_t r) const
    {
        const float* bounds = table->getBounds();
        return {bounds[0] + table->getColumn(c)->getX() + 2.0f,
                bounds[1] + table->getHeaderOffsetY() + static_cast<float>(r) * table->getRowPitch() + 1.0f};
    }
    // A full gesture of press, one move and release. A positive distance goes up the screen and
    // raises the value, so the distance is subtracted from y.
    void drag(int32_t c, int32_t r, float up)
    {
        const std::vector<float> from = cell(c, r);
        const float to[2] = {from[0], from[1] - up};
        table->mouseDown(from.data(), 0);
        table->mouseDrag(to);
        table->mouseUp(to);
    }
    /// Opens the parameter menu of row r and chooses its k-th parameter;
    /// the chosen record.
    const ParamDef* chooseParameter(int32_t r, size_t k)
    {
        const std::vector<float> at = cell(0, r);
        table->mouseDown(at.data(), 0);
        table->mouseUp(at.data());
        // A copy of the entries, so the returned record does not depend on what the choice does to
        // the menu.
        const std::vector<AM_MenuEntry> entries = viewMan.menuTable();
        size_t seen = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            // The low 16 bits of a tag hold the kind. The counter steps only on parameter entries
            // because && stops early: with a module title, P0 and P1 in the menu, k = 1 skips the
            // title, counts P0 and stops at index 2.
            if ((entries[i].tag & 0xFFFF) == AM_View_MidiAssignMenu::KIND_PARAMETER && seen++ == k) {
                // Menu choices are numbered from 1, so the entry at index 2 is chosen as 3.
                viewMan.chooseMenuEntry(static_cast<int32_t>(i) + 1);
                return static_cast<const ParamDef*>(entries[i].data);
            }
        }
        // This records a failure but does not end the test, so callers must check the result for
        // null before they use it.
        ADD_FAILURE() << "no parameter " << k;
        return nullptr;
    }
    std::string expectedName(const ParamDef& d)
    {
        const std::string name(d.longNameView());
        // With a single module the table leaves out the module name; otherwise the cell reads
        // "Module:Parameter".
        if (table->singleModule.size() == 1) {
            return name;
        }
        return AM_View_MidiAssignMenu::moduleLongName(bridge->getModuleEntry(d.moduleId)) + ":" + name;
    }
    std::string text(int32_t c, int32_t row)
    {
        // The cast is unchecked. It suits the value columns 1 to 4 asked for here, but not column
        // 5, which is a trigger column.
        return static_cast<MidiAssignMenuTableColumn_Enum*>(table->getColumn(c))->midiCellText(row);
    }
};

TEST(MidiAssignTableProduct, AssignmentsMadeInTheTableComeBackFromTheFile)
{
    ProductRig rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    // The test picks the parameters 0 and 1 from the menu, so the catalogue must offer at least
    // that many.
    ASSERT_GT(t.assignableParameters.size(), 2u);

    // Channel 16, controller 127, through the new row's drags.
    t.setNewRowShown(true);
    // The map is empty, so the new row is row 0. At 8.5 units a step, 400 units are 47 steps, far
    // past channel 16, and 2000 units are 235 steps, past controller 127; both values stop at
    // their upper end.
    rig.drag(1, 0, 400);
    rig.drag(2, 0, 2000);
    EXPECT_EQ(t.newAssignment.channel, 16);
    EXPECT_EQ(t.newAssignment.controller, 127);
    const ParamDef* first = rig.chooseParameter(0, 0);
    ASSERT_NE(first, nullptr);
    // Choosing the parameter only sends a message. The row appears once the audio side has taken
    // it and the editor has loaded the file again, which polling brings about.
    rig.bridge->pollMessages();
    ASSERT_EQ(t.getNumRows(), 1) << "the audio side's file, reloaded";

    // Channel 1, controller 1: the template kept 16 and 127.
    t.setNewRowShown(true);
    // One assignment exists now, so the new row is row 1. The drags start from the kept 16 and 127
    // and run down to the lower end, 1 for both.
    rig.drag(1, 1, -400);
    rig.drag(2, 1, -2000);
    const ParamDef* second = rig.chooseParameter(1, 1);
    ASSERT_NE(second, nullptr);
    rig.bridge->pollMessages();
    ASSERT_EQ(t.getNumRows(), 2);

    // Drags past the ends change nothing and send nothing.
    const uint32_t generation = AM_MIDIAssign::getGeneration();
    // Row 0 stands at 16 and 127 and is pushed up, row 1 stands at 1 and 1 and is pushed down, so
    // each of the four drags starts at the end it pushes against.
    rig.drag(2, 0, 300);
    rig.drag(1, 0, 300);
    rig.drag(2, 1, -300);
    rig.drag(1, 1, -300);
    rig.bridge->pollMessages();
    // An unchanged generation shows that no drag led to a new version of the map.
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), generation);

    // Any channel, controller 0: only a file (or MIDI learn) brings them.
    {
        AM_MIDIAssign& audioMap = rig.product->getSharedPreferences()->getMidiAssignMap();
        // A copy of the second assignment, so the third row must later show the same parameter
        // name as the second.
        MidiAssignment record = audioMap.copyAssignments().at(1);
        record.channel = 0;
        record.controller = 0;
        ASSERT_TRUE(audioMap.append(record));
    }
    // append() changes only the map in memory; this call is what brings the change to the file and
    // to the editor.
    rig.product->midiAssignMapChanged();
    rig.bridge->pollMessages();

    const std::string file = AM_Test::readFile(rig.filePath()->string());
    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) {
        // Only lines with '=' are assignments here. Each is cut just after the sign, which leaves
        // "channel:controller=" and keeps the check independent of the parameter and mode behind
        // it.
        if (line.find('=') != std::string::npos) {
            lines.push_back(line.substr(0, line.find('=') + 1));
        }
    }
    // The file keeps the order in which the rows were added and is not sorted by channel. The
    // whole text is printed on a mismatch.
    EXPECT_EQ(lines, (std::vector<std::string>{"16:127=", "1:1=", "0:0="})) << file;

    ASSERT_EQ(t.getNumRows(), 3);
    EXPECT_EQ(t.parameterText(0), rig.expectedName(*first));
    EXPECT_EQ(t.parameterText(1), rig.expectedName(*second));
    EXPECT_EQ(t.parameterText(2), rig.expectedName(*second));
    EXPECT_EQ((std::vector<std::string>{rig.text(1, 0), rig.text(1, 1), rig.text(1, 2)}),
              (std::vector<std::string>{"16", "1", "Any"}));
    EXPECT_EQ((std::vector<std::string>{rig.text(2, 0), rig.text(2, 1), rig.text(2, 2)}),
              (std::vector<std::string>{"127", "1", "0"}));
    // Mode and type were never touched, so the first row still has the values of the template.
    EXPECT_EQ(rig.text(3, 0), "normal");
    EXPECT_EQ(rig.text(4, 0), "Continuous7bit");

    // A change and a delete through the audio side.
    rig.drag(1, 2, 9);
    rig.bridge->pollMessages();
    // 9 units are one step of 8.5, which takes the channel from 0, shown as "Any", to 1.
    EXPECT_EQ(rig.text(1, 2), "1");
    const std::vector<float> deleteCell = rig.cell(5, 0);
    t.mouseDown(deleteCell.data(), 0);
    t.mouseUp(deleteCell.data());
    rig.bridge->pollMessages();
    ASSERT_EQ(t.getNumRows(), 2);
    // The row with channel 16 is gone and the others have moved up, so row 0 is now the former row
    // 1. The audio side's count must agree with the table's.
    EXPECT_EQ(rig.text(1, 0), "1");
    EXPECT_EQ(rig.product->getSharedPreferences()->getMidiAssignMap().getCount(), 2);
}

// The whole catalogue fits the menu table: nothing is refused.
TEST(MidiAssignTableProduct, TheCataloguesParameterMenuFitsTheMenuTable)
{
    ProductRig rig;
    AM_View_MidiAssignMenu& t = *rig.table;
    t.setNewRowShown(true);
    // With no assignments the new row is row 0, and a click on its first cell opens the full
    // parameter menu.
    const std::vector<float> at = rig.cell(0, 0);
    t.mouseDown(at.data(), 0);
    t.mouseUp(at.data());
    AM_ViewMenuTable& menu = rig.viewMan.getMenuTable();
    EXPECT_EQ(menu.refusedCount(), 0);
    size_t parameters = 0;
    for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
        parameters += (entry.tag & 0xFFFF) == AM_View_MidiAssignMenu::KIND_PARAMETER ? 1 : 0;
    }
    EXPECT_GT(parameters, 0u);
    // The extra 1 demands that at least one place in the table stays free.
    EXPECT_LE(menu.itemCount() + 1, AM_MenuTable::MAX_ENTRIES);
    EXPECT_LE(menu.subMenuCount(), AM_MenuTable::MAX_SUBMENUS);
    // Each module has a submenu of its own, which holds for a catalogue with more than one module;
    // a single module is listed flat.
    EXPECT_EQ(static_cast<size_t>(menu.subMenuCount()), t.moduleNames.size());
}

// --- Golden images ------------------------------------------------------------------

struct GoldenRig : MidiTableRig {
    GoldenRig()
    {
        module("E2", "Env 2");
        module("LF", "LFO");
        const int32_t attack = parameter("E2", "Att", "Attack");
        const int32_t rate = parameter("LF", "Rate", "Rate");
        viewMan.addColour(new AM_Colour(&viewMan, "black", 0x000000ffu));
        viewMan.addColour(new AM_Colour(&viewMan, "white", 0xffffffffu));
        build();
        // The arguments are parameter, channel, controller, mode and type. The rows cover
        // different kinds of text: a 14-bit pair "05+37", plain names, "Any" with "Last Clicked
        // Control", a mode 9 and type 7 that have no names and show as numbers, and a row without
        // a parameter.
        assign(attack, 1, 5, 1, 3);
        assign(rate, 16, 74, 2, 2);
        assign(rate, 0, 0, 6, 0);
        assign(attack, 3, 200, 9, 7);
        assign(-1, 10, 1, 3, 1);
        // Six rows are room for the five assignments and the new row together, so none is scrolled
        // out of the image.
        table->readLayoutProperty("maxDisplayedRows", 0, "6");
        table->readLayoutProperty("offsetXRowIndex", 0, "30");
        table->readLayoutProperty("headerOffsetY", 0, "16");
        colour("Background", 0x202830ffu);
        colour("Border", 0x8090a0ffu);
        colour("Text", 0xe0e0e0ffu);
        colour("BackgroundInactive", 0x303030ffu);
        colour("currentRowBG", 0x2050a0ffu);
        table->setNewRowShown(true);
        table->setCurrentRow(1, true, true);
    }
    void colour(const char* slotName, AM_Rgba32 value)
    {
        // The colour is registered under the slot's own name and then put into that slot of the
        // table.
        auto* made = new AM_Colour(&viewMan, slotName, value);
        viewMan.addColour(made);
        table->setColourSlotByName(made, slotName);
    }
    void expectGolden(float scale, const char* name)
    {
        AM_Cairo_Context screen;
        const float* bounds = table->getBounds();
        // The surface reaches 8 units past the table's right and lower edges, in pixels: a right
        // edge at 430 gives (430 + 8) * 2 = 876 pixels at scale 2.
        AM_CairoTest::makeOwn(screen, static_cast<int>((bounds[0] + bounds[2] + 8) * scale),
                              static_cast<int>((bounds[1] + bounds[3] + 8) * scale));
        screen.setScale(scale);
        screen.setColourRGBA32(0x000000ffu);
        // Opaque black is painted over the whole surface first, so pixels the table leaves alone
        // have a defined value in the comparison.
        screen.fillRect(Rect{0, 0, 2000, 2000});
        table->draw(screen);
        AM_CairoTest::expectMatchesGoldenIn(screen.getOwnSurface(), "table", name);
    }
};

TEST(MidiAssignTableGolden, FiveRowsAtScale1And2)
{
    GoldenRig rig;
    // Both images come from one table but from a fresh context each, so drawing at scale 1 must
    // leave nothing behind that shows at scale 2.
    rig.expectGolden(1.0f, "midi_assign_table");
    rig.expectGolden(2.0f, "midi_assign_table_x2");
}

} // namespace
