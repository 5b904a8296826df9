// The control base's skin-editor menu read from the fake view manager's
// table (titles, commands, flags, submenu numbers) and its commands chosen
// from it; the context menu's lock, MIDI-learn and wheel-raster entries;
// the inspector riders.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The one accepted type matches the type 1 parameters that Rig creates, so every parameter of
// every module fits every port and the entry counts below are plain products.
const int32_t kNumberTypes[] = {1};
const PortDefinition kThreePorts[] = {{0, "p0", 1, kNumberTypes}, {1, "p1", 1, kNumberTypes}, {2, "p2", 1, kNumberTypes}};

/// A control with `count` ports of type 1 (at most three).
class PortsControl : public AM_ViewControl {
public:
    PortsControl(AM_ViewManBase* viewMan, const float rect[4], int32_t count)
        : AM_ViewControl(viewMan, rect)
    {
        nameAfterType();
        // The count is passed along with an array of three definitions, so a larger count would
        // read past its end.
        registerColourGraphicSlots(0, count, kThreePorts, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "PortsControl"; }
    using AM_ViewControl::buildLockMenu;
};

/// A graphic of a chosen size.
class SizedShape : public AM_TestShape {
public:
    // In the initialisers the name outside the brackets is the member and the one inside is the
    // argument, although both are spelled alike.
    SizedShape(AM_ViewManBase* viewMan, const char* name, float w, float h)
        : AM_TestShape(viewMan, 0, name), w(w), h(h)
    {
    }
    float getWidth() override { return w; }
    float getHeight() override { return h; }
    float w;
    float h;
};

/// A pane whose current layer and layer name a test chooses.
class LayeredPane : public AM_TestPane {
public:
    using AM_TestPane::AM_TestPane;
    // Rig::add() calls Control::create() and casts the result to Control. Without this function
    // the inherited create() would be used, and the cast would treat a plain AM_TestPane as a
    // LayeredPane.
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4])
    {
        return new LayeredPane(viewMan, rect);
    }
    int32_t getCurrentLayer() const override { return layer; }
    // The layer number is ignored: one name answers for all layers, and null means that the layer
    // has no name.
    const char* getLayerName(int32_t) override { return layerName; }
    int32_t layer = 0;
    const char* layerName = nullptr;
};

struct Rig : AM_EditorRig {
    AM_ViewControl* top = nullptr;
    // The point handed to the menus as the click position. It lies inside the top pane, which
    // starts at 100, 100, and created controls are placed at it.
    const float point[2] = {150, 120};

    // Module m gets the short name "Mm", the long name "Mod m" and a single parameter "P" from 0
    // to 1. With one parameter per module, a menu that lists everything has ports times modules
    // parameter entries.
    explicit Rig(int32_t modules = 2)
    {
        for (int32_t m = 0; m < modules; ++m) {
            const std::string shortName = "M" + std::to_string(m);
            const std::string longName = "Mod " + std::to_string(m);
            engine.addModule(shortName.c_str(), longName.c_str());
            engine.addParameter(shortName.c_str(), "P", (longName + " P").c_str(), 1, 0, 1);
        }
        connect();
        // Without this the editor menu is reduced to the control's name and none of the commands
        // tested here can be found.
        viewMan.editorEnabled = true;
        const float whole[4] = {100, 100, 400, 300};
        top = AM_TestPane::create(&viewMan, whole);
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
    }
    template <typename Control = AM_TestKnob>
    Control* add(AM_ViewControl* parent, const char* name, float x = 110, float y = 110)
    {
        const float rect[4] = {x, y, 100, 20};
        // The cast is unchecked. A type used with add() needs a create() that really makes that
        // type.
        auto* made = static_cast<Control*>(Control::create(&viewMan, rect));
        parent->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(name);
        return made;
    }
    PortsControl* ports(int32_t count)
    {
        // The control keeps the name its constructor gave it, unlike those made by add().
        const float rect[4] = {110, 110, 50, 50};
        auto* made = new PortsControl(&viewMan, rect, count);
        top->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        return made;
    }
    /// Opens the control's editor menu and chooses the entry of that title.
    bool choose(AM_ViewControl* control, const char* title)
    {
        // The menu is rebuilt on each call, so entries reflect the current state of the control.
        // Menu indices start at 1 and a missing title gives -1. The result is false for a missing
        // title, but also for a command that reports itself as not handled, so false does not
        // prove that nothing happened.
        control->buildEditMenu(point, true);
        const int32_t index = viewMan.findMenuEntry(title);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }
    /// The table index of the first command entry with that low code, or -1.
    int32_t indexWithCode(int32_t code) const
    {
        const std::vector<AM_MenuEntry> table = viewMan.menuTable();
        for (size_t i = 0; i < table.size(); ++i) {
            // The low 16 bits of a tag are the command and the bits above them carry a number such
            // as the port. Submenu entries are skipped, since their tag is the submenu's own
            // number and could equal a command code by chance.
            if (!(table[i].flags & AM_MenuTable::SUBMENU) && (table[i].tag & 0xFFFF) == code) {
                // The table counts from 0 but chooseMenuEntry() counts from 1.
                return static_cast<int32_t>(i) + 1;
            }
        }
        return -1;
    }
    /// Entries whose command has that low code.
    std::vector<AM_MenuEntry> withCode(int32_t code) const
    {
        // Entries are copied, so the result stays usable after the menu is built again.
        std::vector<AM_MenuEntry> found;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (!(entry.flags & AM_MenuTable::SUBMENU) && (entry.tag & 0xFFFF) == code) {
                found.push_back(entry);
            }
        }
        return found;
    }
};

uint32_t parentOf(const AM_MenuEntry& entry)
{
    // The flags of an entry also hold the number of the submenu it sits in; this masks out the
    // rest.
    return entry.flags & AM_MenuTable::PARENT_MASK;
}

TEST(ViewControlEditorMenu, ManyModulesShowOnlyTheSelectedModuleAndAFewShowEveryModule)
{
    {
        SCOPED_TRACE("3 ports x 40 modules");
        // 3 ports times 40 modules would give 120 parameter entries, which is too many, so only
        // the selected module is offered. The 100 entries of the second block are still shown in
        // full, which puts the limit somewhere from 100 up to below 120.
        Rig rig(40);
        PortsControl* control = rig.ports(3);
        // The selection is static and shared by all controls. It outlives this rig, which is why
        // the test sets it back to 0 at the end.
        AM_ViewControl::setSelectedModule(7);
        control->buildEditMenu(rig.point, true);
        EXPECT_GT(rig.viewMan.findMenuEntry("Module: Mod 7"), 0);
        const std::vector<AM_MenuEntry> parameters = rig.withCode(6);
        // One parameter of module 7 for each of the three ports.
        ASSERT_EQ(parameters.size(), 3u);
        for (const AM_MenuEntry& entry : parameters) {
            EXPECT_EQ(static_cast<const ParamDef*>(entry.data)->moduleId, 7);
        }
        const std::vector<AM_MenuEntry> modules = rig.withCode(7);
        // Code 7 entries choose the module, one for each of the 40, in module order, so index 7 is
        // the checked one.
        ASSERT_EQ(modules.size(), 40u);
        EXPECT_EQ(modules[7].flags & AM_MenuTable::CHECKED, AM_MenuTable::CHECKED);
        EXPECT_EQ(modules[6].flags & AM_MenuTable::CHECKED, 0u);
        // Choosing another module makes it the selected one; an index out of
        // range falls back to module 0.
        ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Mod 12")));
        EXPECT_EQ(AM_ViewControl::getSelectedModule(), 12);
        AM_ViewControl::setSelectedModule(99);
        control->buildEditMenu(rig.point, true);
        EXPECT_GT(rig.viewMan.findMenuEntry("Module: Mod 0"), 0);
    }
    {
        SCOPED_TRACE("2 ports x 50 modules");
        Rig rig(50);
        PortsControl* control = rig.ports(2);
        control->buildEditMenu(rig.point, true);
        // With every module shown there is no module chooser. The selection of 99 left over from
        // the first block therefore has no effect on this menu.
        EXPECT_EQ(rig.viewMan.findMenuEntry("Module: Mod 0"), -1);
        const std::vector<AM_MenuEntry> parameters = rig.withCode(6);
        ASSERT_EQ(parameters.size(), 100u);
        // findMenuEntry() counts from 1, hence the - 1. The entry opens the submenu of port p1,
        // and its tag is that submenu's number.
        const int32_t portMenu = rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("p1") - 1)].tag;
        for (const AM_MenuEntry& entry : parameters) {
            if ((entry.tag >> 16) == 1) {
                const int32_t module = static_cast<const ParamDef*>(entry.data)->moduleId;
                // The module submenus are numbered straight after their port's submenu: module 0
                // is portMenu + 1 and module 49 is portMenu + 50. Adding a submenu in between
                // would break this relation.
                EXPECT_EQ(parentOf(entry), static_cast<uint32_t>(portMenu + 1 + module));
            }
        }
        // Choosing a parameter connects the port.
        const AM_MenuEntry& chosen = parameters.back();
        control->handleMenuCommand(rig.point, AM_MenuTable::EDITOR_MENU_TAG, 5, chosen);
        // The upper bits of the tag name the port and data points to the parameter, so the entry
        // alone says what must now be connected.
        EXPECT_EQ(control->getPortParameter(chosen.tag >> 16), chosen.data);
    }
    // Puts the shared selection back, so that later tests do not depend on this one having run.
    AM_ViewControl::setSelectedModule(0);
}

TEST(ViewControlEditorMenu, LayerMaskKeepsItsLastBitAndAllLayersSetsThirtyTwo)
{
    Rig rig;
    AM_TestKnob* knob = rig.add(rig.top, "Knob1");
    knob->setLayerMask(0x1);
    // Layer 1 is bit 0 and the only bit set. Choosing it would clear the mask to 0 and leave the
    // control on no layer, so the mask stays 0x1.
    ASSERT_TRUE(rig.choose(knob, "Layer 1"));
    EXPECT_EQ(knob->getLayerMask(), 0x1u);
    ASSERT_TRUE(rig.choose(knob, "Layer 3"));
    // Layer 3 is bit 2, so 0x1 becomes 0x1 | 0x4 = 0x5.
    EXPECT_EQ(knob->getLayerMask(), 0x5u);
    knob->buildEditMenu(rig.point, true);
    const std::vector<AM_MenuEntry> bits = rig.withCode(15);
    // 32 single layers and the "all layers" entry share one command code. Index 2 is Layer 3,
    // which is checked, and index 1 is Layer 2, which is not.
    ASSERT_EQ(bits.size(), 33u);
    EXPECT_EQ(bits[2].flags & AM_MenuTable::CHECKED, AM_MenuTable::CHECKED);
    EXPECT_EQ(bits[1].flags & AM_MenuTable::CHECKED, 0u);
    ASSERT_TRUE(rig.choose(knob, "all layers"));
    EXPECT_EQ(knob->getLayerMask(), 0xFFFFFFFFu);
}

TEST(ViewControlEditorMenu, SendToBackAndBringToFrontReorderThreeSiblings)
{
    Rig rig;
    AM_ViewControl* pane = rig.add<AM_TestPane>(rig.top, "Pane");
    AM_TestKnob* a = rig.add(pane, "KnobA");
    AM_TestKnob* b = rig.add(pane, "KnobB");
    AM_TestKnob* c = rig.add(pane, "KnobC");
    // The child list runs from back to front. The names lose their first four letters, so "KnobA"
    // appears as "A".
    auto order = [&] {
        std::string names;
        for (AM_Tree* node = pane->getFirstChild(); node; node = node->getNextSibling()) {
            names += std::string(static_cast<AM_ViewControl*>(node)->getName()).substr(4) + " ";
        }
        return names;
    };
    // C moves from last to first place while A and B keep their order. Bringing it to the front
    // again restores A B C, and then moving A gives B C A.
    ASSERT_TRUE(rig.choose(c, "send to back"));
    EXPECT_EQ(order(), "C A B ");
    ASSERT_TRUE(rig.choose(c, "bring to front"));
    EXPECT_EQ(order(), "A B C ");
    ASSERT_TRUE(rig.choose(a, "bring to front"));
    EXPECT_EQ(order(), "B C A ");
    (void)b;
}

TEST(ViewControlEditorMenu, SizeToFitTakesTheGraphicsSizeInOneUndoStep)
{
    Rig rig;
    auto* graphic = new SizedShape(&rig.viewMan, "Wide", 64, 32);
    rig.viewMan.addGraphic(graphic);
    AM_TestKnob* knob = rig.add(rig.top, "Knob1", 120, 130);
    // The graphic sits in slot 1, so the entry must be offered for a slot other than the first.
    knob->setGraphicSlot(graphic, 1);
    knob->buildEditMenu(rig.point, true);
    // There is one size entry for each fitting graphic, titled with the graphic's name. The test
    // picks it by code because other entries may carry the same title.
    const std::vector<AM_MenuEntry> fits = rig.withCode(21);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_STREQ(fits[0].title, "Wide");
    // The entry reports the command as not handled, as the base table says.
    EXPECT_FALSE(rig.viewMan.chooseMenuEntry(rig.indexWithCode(21)));
    const float* bounds = knob->getBounds();
    // The position stays at 120, 130; only width and height take the graphic's 64 by 32.
    EXPECT_FLOAT_EQ(bounds[0], 120);
    EXPECT_FLOAT_EQ(bounds[1], 130);
    EXPECT_FLOAT_EQ(bounds[2], 64);
    EXPECT_FLOAT_EQ(bounds[3], 32);
    // One undo brings back both 100 and 20, so width and height were recorded in the same step.
    rig.viewMan.undoHistory.undo();
    EXPECT_FLOAT_EQ(knob->getBounds()[2], 100);
    EXPECT_FLOAT_EQ(knob->getBounds()[3], 20);
}

TEST(ViewControlEditorMenu, EntriesFollowWhatTheControlIs)
{
    Rig rig;
    // The registry entry supplies the title, the function that makes the control and its starting
    // size of 30 by 30. The pane's menu below offers and uses it.
    rig.viewMan.registerControlTypeRecord("TestKnob", &AM_TestKnob::create, 30, 30, 0);
    AM_TestKnob* knob = rig.add(rig.top, "Knob1");
    knob->buildEditMenu(rig.point, true);
    // A knob is no container, so it has neither the entry for new controls nor the one that
    // selects children.
    EXPECT_EQ(rig.viewMan.findMenuEntry("create control"), -1);
    EXPECT_GT(rig.viewMan.findMenuEntry("locked"), 0);
    EXPECT_EQ(rig.viewMan.findMenuEntry("Select Children"), -1);
    EXPECT_GT(rig.viewMan.findMenuEntry("Listeners"), 0);

    // This state bit removes the lock entry altogether; it does not lock the control.
    knob->setState(knob->getState() | AM_ViewControl::STATE_NO_LOCK_ENTRY);
    knob->buildEditMenu(rig.point, true);
    EXPECT_EQ(rig.viewMan.findMenuEntry("locked"), -1);

    // A container offers the registry's types; the new control lands at the
    // point, relative to the container.
    AM_ViewControl* pane = rig.add<AM_TestPane>(rig.top, "Pane", 120, 100);
    ASSERT_TRUE(rig.choose(pane, "TestKnob"));
    // The pane was empty, so its first child is the new control. The cast also proves that the
    // registered function was the one used.
    auto* made = dynamic_cast<AM_TestKnob*>(pane->getFirstChild());
    ASSERT_NE(made, nullptr);
    // Bounds are in view coordinates: the point 150, 120 is 30, 20 from the pane's corner at 120,
    // 100, and it comes back as 150, 120.
    EXPECT_FLOAT_EQ(made->getBounds()[0], 150);
    EXPECT_FLOAT_EQ(made->getBounds()[1], 120);
    EXPECT_FLOAT_EQ(made->getBounds()[2], 30);
    // The new control is already in edit state, without a further command.
    EXPECT_TRUE(made->getState() & AM_ViewControl::STATE_EDIT);
    ASSERT_TRUE(rig.choose(pane, "Select Children"));
    ASSERT_EQ(rig.viewMan.selectCalls.size(), 1u);
    EXPECT_EQ(rig.viewMan.selectCalls[0].first, made);

    // Without the skin editor the menu holds the control's name only.
    rig.viewMan.editorEnabled = false;
    pane->buildEditMenu(rig.point, true);
    // Just the name entry is left, even for a container with a child, which would otherwise add
    // several entries.
    ASSERT_EQ(rig.viewMan.menuTable().size(), 1u);
    EXPECT_STREQ(rig.viewMan.menuTable()[0].title, "Pane");
}

TEST(ViewControlEditorMenu, LockedRenameAndColourCommands)
{
    Rig rig;
    auto* red = new AM_Colour(&rig.viewMan, "red", 0xFF0000FF);
    rig.viewMan.addColour(red);
    AM_TestKnob* knob = rig.add(rig.top, "Knob1");
    ASSERT_TRUE(rig.choose(knob, "locked"));
    EXPECT_TRUE(knob->getState() & AM_ViewControl::STATE_LOCKED);
    knob->buildEditMenu(rig.point, true);
    // The menu was built again after the command, so the check mark comes from the control's state
    // and not from the chosen entry.
    EXPECT_EQ(rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("locked") - 1)].flags &
                  AM_MenuTable::CHECKED,
              AM_MenuTable::CHECKED);
    // Rename asks for a text input on the name itself; its answer (67) renames.
    rig.choose(knob, "Rename Control");
    // The pending rename is static, so there is one for all controls. It has to be cleared once
    // the answer arrives, as checked below.
    EXPECT_EQ(AM_ViewControl::getPendingRename(), knob);
    EXPECT_EQ(rig.viewMan.textInputClient, knob);
    EXPECT_EQ(rig.viewMan.textInputSize, 32);
    // The input works on the control's own name buffer and not on a copy, which ties the size of
    // 32 to that buffer.
    EXPECT_EQ(rig.viewMan.textInputBuffer, knob->getName());
    // The text ends in a line break as typed input may, and the break must not become part of the
    // name.
    rig.viewMan.finishTextInput(false, "Renamed Knob\n");
    EXPECT_STREQ(knob->getName(), "Renamed Knob");
    EXPECT_EQ(AM_ViewControl::getPendingRename(), nullptr);
    // Every colour answers into the slot's submenu; choosing it fills the slot.
    knob->buildEditMenu(rig.point, true);
    const std::vector<AM_MenuEntry> colours = rig.withCode(18);
    bool offered = false;
    // Other colours may be offered under the same code, so the test looks for red among them
    // instead of expecting a fixed count or place.
    for (const AM_MenuEntry& entry : colours) {
        offered = offered || entry.data == red;
    }
    EXPECT_TRUE(offered);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("red")));
    EXPECT_EQ(knob->getColour(0), red);
}

// The expected titles are compared in menu order, separators included. The hidden flag comes last
// and has a default, so the cases without it can leave it out.
struct LockCase {
    const char* label;
    std::vector<std::vector<float>> params; // {type, min, max, flags}
    bool learnPane;
    const char* raster;
    std::vector<std::string> titles;
    bool learnPaneHidden = false;
};

TEST(ViewControlLockMenu, EntriesByParameter)
{
    // Several rules show in these cases. A range of 5 to 5 can be locked but not learned, and flag
    // 0x8000 removes the lock entry but not the learn entries. Flag 0x800 turns "Lock" into
    // "Locked". With a single learnable parameter the learn entries stand alone; with two, each
    // parameter is listed by name, once for learn and once for unlearn.
    const LockCase cases[] = {
        {"equal minimum and maximum", {{1, 5, 5, 0}}, false, nullptr, {"Lock"}},
        {"a MidiLearnPane", {{1, 0, 1, 0}, {1, 0, 2, 0}}, true, "YES", {"Lock"}},
        // The product keeps the pane in the tree, hidden, once the
        // preferences were opened: knob menus once lost their learn entries.
        {"a hidden MidiLearnPane",
         {{1, 0, 1, 0}},
         true,
         "YES",
         {"Lock", "-", "MIDI Learn", "MIDI Unlearn", "-", "Mouse Wheel in Steps"},
         true},
        {"one assignable, none lockable",
         {{1, 0, 1, 0x8000}},
         false,
         nullptr,
         {"MIDI Learn", "MIDI Unlearn", "Mouse Wheel in Steps"}},
        {"one assignable and lockable",
         {{1, 0, 1, 0}},
         false,
         "YES",
         {"Lock", "-", "MIDI Learn", "MIDI Unlearn", "-", "Mouse Wheel in Steps"}},
        {"a locked one", {{1, 0, 1, 0x800}, {3, 0, 1, 0}}, false, nullptr,
         {"Locked", "-", "MIDI Learn", "MIDI Unlearn", "-", "Mouse Wheel in Steps"}},
        {"three with a text second",
         {{1, 0, 1, 0}, {4, 0, 16, 0}, {2, 0, 1, 0}},
         false,
         "yes",
         {"Lock", "-", "MIDI Learn", "MIDI Unlearn", "p0", "p0", "p2", "p2", "-", "Mouse Wheel in Steps"}},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new view manager for each case keeps panes and preferences of one case out of the
        // next.
        AM_FakeViewMan viewMan;
        const float whole[4] = {0, 0, 100, 100};
        AM_ViewControl* top = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(top, nullptr);
        if (c.learnPane) {
            AM_ViewControl* pane = AM_TestPane::create(&viewMan, whole);
            pane->setName("MidiLearnPane");
            top->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
            // The pane is in the tree either way. Only its visibility differs, and only a visible
            // one may suppress the learn entries.
            pane->setVisible(!c.learnPaneHidden, AM_ViewControl::ALL_LAYERS, false);
        }
        // A null raster leaves the preference unset, which must behave like "off".
        if (c.raster) {
            viewMan.setPreference("All", "MouseWheel Raster", c.raster, 0, 1, false);
        }
        // The vector gets its full size before any address is taken. Growing it inside the loop
        // would move the elements and leave the stored pointers dangling.
        std::vector<ParamDef> defs(c.params.size());
        std::vector<const ParamDef*> pointers;
        for (size_t i = 0; i < c.params.size(); ++i) {
            const std::vector<float>& p = c.params[i];
            makeParamDef(defs[i], "x", ("p" + std::to_string(i)).c_str(), static_cast<int32_t>(p[0]), "", p[1], p[2], 0);
            // The offset of 10 keeps the parameter's index different from its place in the list,
            // so the tag check below cannot pass by mixing up the two.
            defs[i].index = static_cast<int32_t>(i) + 10;
            // Set after makeParamDef(), so that filling in the definition cannot overwrite the
            // flags of the case.
            defs[i].flags = static_cast<uint32_t>(p[3]);
            pointers.push_back(&defs[i]);
        }
        // The lock menu adds its entries to a menu that is already open, so one is opened first,
        // here without a control.
        viewMan.openMenu(nullptr, whole, 0);
        PortsControl::buildLockMenu(0, &viewMan, pointers.data(), static_cast<int32_t>(pointers.size()));
        std::vector<std::string> titles;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            // A null title becomes an empty string, because a std::string must not be built from a
            // null pointer.
            titles.emplace_back(entry.title ? entry.title : "");
        }
        EXPECT_EQ(titles, c.titles);
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (entry.title && std::strcmp(entry.title, "Mouse Wheel in Steps") == 0) {
                // The low 16 bits, 0x1D, are the command, and the upper bits hold 1.
                EXPECT_EQ(entry.tag, 0x1001D);
                // The entry is checked only for the exact text "YES". The case with "yes" in small
                // letters expects no check mark.
                EXPECT_EQ((entry.flags & AM_MenuTable::CHECKED) != 0, c.raster && std::strcmp(c.raster, "YES") == 0);
            }
            if (entry.data && (entry.tag & 0xFFFF) == 26) {
                // The high bits are the parameter's place in the list.
                EXPECT_EQ(static_cast<const ParamDef*>(entry.data), pointers[static_cast<size_t>(entry.tag >> 16)]);
            }
        }
    }
}

TEST(ViewControlLockMenu, TheContextCommandsLockLearnAndToggleTheRaster)
{
    Rig rig;
    AM_TestKnob* knob = rig.add(rig.top, "Knob1");
    const ParamDef* p = rig.find("M0", "P");
    knob->connectParameter(0, p);
    rig.viewMan.openMenu(knob, rig.point, 0);
    knob->buildParameterMenu(0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Lock")));
    // The lock is read from the bridge's record, so the command must have reached the parameter
    // and not just the menu.
    EXPECT_TRUE(rig.bridge.getParameterRecord(p->index, false)->flags & 0x800u);
    // The menu is not built again between these choices; all of them come from the table opened
    // above.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("MIDI Learn")));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("MIDI Unlearn")));
    // Learn and unlearn go through the same call and differ only in the flag, in the order they
    // were chosen.
    const std::vector<std::pair<int32_t, bool>> learned = {{p->index, true}, {p->index, false}};
    EXPECT_EQ(rig.viewMan.midiLearnCalls, learned);
    // The return value is left unchecked on purpose of the preference check that follows: an unset
    // preference counts as off, so the first choice writes "YES" and the second "NO".
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Mouse Wheel in Steps"));
    EXPECT_STREQ(rig.viewMan.findPreference("All", "MouseWheel Raster", 0), "YES");
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Mouse Wheel in Steps"));
    EXPECT_STREQ(rig.viewMan.findPreference("All", "MouseWheel Raster", 0), "NO");
    // The rebuilt menu shows the lock as set; choosing it again unlocks.
    rig.viewMan.openMenu(knob, rig.point, 0);
    knob->buildParameterMenu(0);
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Locked")));
    EXPECT_FALSE(rig.bridge.getParameterRecord(p->index, false)->flags & 0x800u);
}

TEST(ViewControlInspectorRider, RowsSizeTheContentAndTheRider)
{
    // Heights follow from 20 for each row and 20 for the rider's header. Three rows make a content
    // of 60, and an expanded rider is 20 + 60 = 80 high.
    struct Case {
        const char* label;
        int32_t riderLayer;
        const char* contentLayerName;
        float riderHeight;
    };
    // Either the rider's own layer 1 or a content layer named "-" cuts the rider down to its
    // header of 20.
    const Case cases[] = {
        {"expanded", 0, nullptr, 80},
        {"collapsed", 1, nullptr, 20},
        {"header only", 0, "-", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        auto* rider = rig.add<LayeredPane>(rig.top, "Rider", 110, 110);
        auto* content = rig.add<LayeredPane>(rig.top, "Content", 110, 200);
        // Layer and layer name are set before the call, because placing the rider reads both to
        // choose its height.
        rider->layer = c.riderLayer;
        content->layerName = c.contentLayerName;
        AM_ViewControl::placeInspectorRider(rider, content, 3);
        EXPECT_FLOAT_EQ(rider->getBounds()[3], c.riderHeight);
        // The content is sized and placed alike in all three cases, even when the rider shows only
        // its header. Its top moves from 200 to 110 + 20 = 130, right below that header.
        EXPECT_FLOAT_EQ(content->getBounds()[3], 60);
        EXPECT_FLOAT_EQ(content->getBounds()[1], 130);
    }
    AM_ViewControl::placeInspectorRider(nullptr, nullptr, 3); // nothing to place
}

} // namespace
