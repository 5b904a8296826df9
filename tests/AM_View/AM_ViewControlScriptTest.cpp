// The control base's GUI-script lines: the exact CONTROL, PROPERTY,
// PARAMETER and LISTENER text, the PROPERTY reader (slots, rows, prototype,
// unknown keys, outside input) and a byte-identical round trip through the
// minimal line feeder; cloning with children and the clone modes.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A choice row stores the index into this table, so the order matters: align = 1 stands for
// 'center' and align = 2 is written as 'right'. The indexes 0 to 2 match the range given to the
// row in getPropertyNames.
const char kAlign[][32] = {"left", "center", "right", ""};

/// A knob with a property table of every kind; records the keys that reach
/// unknownProperty and what cloned was given.
class ScriptKnob : public AM_TestKnob {
public:
    ScriptKnob(AM_ViewManBase* viewMan, const float rect[4])
        : AM_TestKnob(viewMan, rect)
    {
        // Replaces the creator that AM_TestKnob names for itself, so that the control points to
        // the factory of its own class. The clone tests cast the copied knobs to ScriptKnob and
        // read its members.
        setCreator(&create);
    }
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4])
    {
        return new ScriptKnob(viewMan, rect);
    }
    const char* getTypeName() const override { return "ScriptKnob"; }
    // The rows hold pointers to this knob's members, so they are good only while the knob lives.
    // Their order is also the order in which the PROPERTY lines appear. The four numbers after the
    // member are lowest, highest, default and step, and the count returned must match the rows
    // filled.
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = makePropertyRow("gain", PropertyEntry::FLOAT, &gain, 0, 1, 0, 0.001f);
        // Differs from gain in its step, so the same value shows what the step does to the written
        // text: 0.333333 becomes 0.33 here and 0.33333 for gain.
        out[1] = makePropertyRow("coarse", PropertyEntry::FLOAT, &coarse, 0, 1, 0, 0.1f);
        out[2] = makePropertyRow("align", PropertyEntry::INTEGER, &align, 0, 2, 0, 1, kAlign);
        // The default 3 equals the member's starting value, so an untouched knob writes no line
        // for count. Change one without the other and the expected texts below gain a line.
        out[3] = makePropertyRow("count", PropertyEntry::INTEGER, &count, 0, 99, 3, 1);
        out[4] = makePropertyRow("label", PropertyEntry::TEXT, label, 0, 200, 0, 0);
        // The upper limit 200 says nothing about the size of the array, so the reader needs the
        // real capacity. With 16 bytes it can keep 15 characters and the terminator.
        out[4].capacity = sizeof label;
        out[5] = makePropertyRow("flag", PropertyEntry::BOOLEAN, &flag, 0, 1, 0.5f, 1);
        return 6;
    }
    void unknownProperty(const char* key) override { unknown.emplace_back(key); }
    void cloned(AM_ViewControl* copy) override { clonedInto = copy; }

    float gain = 0.0f;
    float coarse = 0.0f;
    int32_t align = 0;
    int32_t count = 3;
    char label[16] = "knob";
    bool flag = false;
    std::vector<std::string> unknown;
    // Not owned: the copy belongs to its parent. It stays null until cloned is called, which the
    // clone tests use as proof that the call took place.
    AM_ViewControl* clonedInto = nullptr;
};

/// Text written to a memory stream by one call.
template <typename Write>
std::string captured(Write write)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    // The stream must be closed before the text is read, because open_memstream sets buffer and
    // size only on a flush or close. The buffer comes from malloc and is ours to free once the
    // string has copied it.
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

/// An editor with modules Osc (Pitch, Fine) and Env (Pitch, Depth), the
/// colour "red", the graphic "KnobImg", and a top pane "Top" at (100, 50).
struct Rig : AM_EditorRig {
    AM_ViewControl* top = nullptr;
    int32_t oscPitch = 0;
    int32_t oscFine = 0;
    int32_t envPitch = 0;

    Rig()
    {
        // The order of these four calls is what the clone modes count along: from Osc Pitch, one
        // step leads to Osc Fine, two to Env Pitch, and sixteen run past the end. Both modules
        // have a "Pitch", so a short name alone does not identify a parameter.
        oscPitch = engine.addParameter("Osc", "Pitch", "Osc Pitch", 1, -24, 24);
        oscFine = engine.addParameter("Osc", "Fine", "Osc Fine", 1, -1, 1);
        envPitch = engine.addParameter("Env", "Pitch", "Env Pitch", 1, -24, 24);
        engine.addParameter("Env", "Depth", "Env Depth", 1, 0, 1);
        connect();
        viewMan.addColour(new AM_Colour(&viewMan, "red", 0xFF0000FF));
        viewMan.addGraphic(new AM_TestShape(&viewMan, 0, "KnobImg"));
        // Registered under the name that getTypeName returns, so that a CONTROL line with
        // type='ScriptKnob' can be turned back into a control. The knob helper below calls the
        // constructor directly and does not go through this table.
        viewMan.registerControlType("ScriptKnob", &ScriptKnob::create, 40, 40);
        viewMan.registerControlType("TestPane", &AM_TestPane::create, 200, 200);
        const float whole[4] = {100, 50, 300, 200};
        top = AM_TestPane::create(&viewMan, whole);
        // The scripts refer to this pane as parent='Top', and it is not part of the written text
        // itself. Every rig must therefore provide it under the same name before a script is read.
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
    }
    // Takes x and y in view coordinates, not relative to the parent, since the last argument of
    // addChildControl is false. In Top at (100, 50), a knob at (110, 60) is thus written with the
    // bounds 10 10. The parent owns the knob; the pointer returned is for use only while the rig
    // lives.
    ScriptKnob* knob(AM_ViewControl* parent, const char* name, float x, float y)
    {
        const float rect[4] = {x, y, 40, 40};
        auto* made = new ScriptKnob(&viewMan, rect);
        parent->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(name);
        return made;
    }
    AM_ViewControl* pane(AM_ViewControl* parent, const char* name, float x, float y)
    {
        const float rect[4] = {x, y, 150, 100};
        AM_ViewControl* made = AM_TestPane::create(&viewMan, rect);
        parent->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(name);
        return made;
    }
    // Writes everything below Top in two passes, controls first and properties second, so a
    // property naming another control, such as a prototype, comes after the CONTROL lines. The
    // walk begins at the first child and goes on to its siblings. Top needs at least one child.
    std::string script()
    {
        auto* first = static_cast<AM_ViewControl*>(top->getFirstChild());
        return captured([&](std::FILE* f) {
            first->writeControlsTree(f);
            first->writePropertiesTree(f);
        });
    }
};

TEST(ViewControlScript, ControlLinesGiveRelativeBoundsSlotsAndParameters)
{
    Rig rig;
    ScriptKnob* knob = rig.knob(rig.top, "Cutoff", 110, 60);
    knob->setLayerMask(0x5);
    // Fills one of four colour slots and, on the next line, one of two graphic slots. The empty
    // slots are written too, with 'none', which makes six PROPERTY lines in the expected text.
    knob->setColourSlot(rig.viewMan.findColour("red"), 1);
    knob->setGraphicSlot(rig.viewMan.findGraphic("KnobImg"), 0);
    // The Osc module also has a "Pitch", so the expected PARAMETER line has to give module='Env'
    // to tell the two apart.
    knob->connectParameter(0, rig.find("Env", "Pitch"));
    const std::string text = captured([&](std::FILE* f) { knob->writeLayoutControl(f); });
    EXPECT_EQ(text, "\n\nCONTROL type='ScriptKnob' name='Cutoff' bounds='10.00 10.00 40.00 40.00' parent='Top' "
                    "layerMask='5'"
                    "\nPROPERTY control='Cutoff' name='colours' id='0' value='none'"
                    "\nPROPERTY control='Cutoff' name='colours' id='1' value='red'"
                    "\nPROPERTY control='Cutoff' name='colours' id='2' value='none'"
                    "\nPROPERTY control='Cutoff' name='colours' id='3' value='none'"
                    "\nPROPERTY control='Cutoff' name='graphics' id='0' value='KnobImg'"
                    "\nPROPERTY control='Cutoff' name='graphics' id='1' value='none'"
                    "\nPARAMETER control='Cutoff' port='value' module='Env' parameter='Pitch' valuestring='generic'");
    // Message 39 writes the same lines; a control outside edit mode ignores it.
    EXPECT_EQ(captured([&](std::FILE* f) { knob->handleMessage(nullptr, 39, 0, f); }), text);
    knob->setEditMode(false);
    EXPECT_EQ(captured([&](std::FILE* f) { knob->handleMessage(nullptr, 39, 0, f); }), "");
}

TEST(ViewControlScript, PropertyValuesAreWrittenByKindAndOnlyOffTheirDefaults)
{
    Rig rig;
    ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
    // Writes the properties afresh on every call and sees the knob by reference, so the same
    // lambda shows the effect of each change to a member.
    auto lines = [&] { return captured([&](std::FILE* f) { knob->writeLayoutProperties(f); }); };
    // Only the text row differs from nothing: it is always written.
    EXPECT_EQ(lines(), "\nPROPERTY control='K' name='label' id='0' value='knob'");
    knob->gain = 0.333333f;
    knob->coarse = 0.333333f;
    // A choice is written by its name, 'right', and not as the number 2. The count row stays at
    // its default 3 and is therefore missing from the expected lines.
    knob->align = 2;
    knob->flag = true; // a default of 0.5 counts as false
    EXPECT_EQ(lines(), "\nPROPERTY control='K' name='gain' id='0' value='0.33333'"
                       "\nPROPERTY control='K' name='coarse' id='0' value='0.33'"
                       "\nPROPERTY control='K' name='align' id='0' value='right'"
                       "\nPROPERTY control='K' name='label' id='0' value='knob'"
                       "\nPROPERTY control='K' name='flag' id='0' value='YES'");
    // Back at its default, the row loses its line altogether; no value='NO' is written.
    knob->flag = false;
    EXPECT_EQ(lines().find("flag"), std::string::npos);
}

TEST(ViewControlScript, ReadingSlotsTakesNamesAndNoneAndLogsIdsBeyondTheSlots)
{
    Rig rig;
    ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
    AM_LogCapture log;
    // The first two lines are valid and the last two have ids outside the slots, one too high and
    // one negative. The file name passed at the end and the line number, counted from 1, must turn
    // up in the log.
    AM_applyControlScript(rig.viewMan,
                          "PROPERTY control='K' name='colours' id='2' value='red'\n"
                          "PROPERTY control='K' name='graphics' id='1' value='KnobImg'\n"
                          "PROPERTY control='K' name='colours' id='1000' value='red'\n"
                          "PROPERTY control='K' name='graphics' id='-1' value='KnobImg'\n",
                          "skin.txt");
    EXPECT_EQ(knob->getColour(2), rig.viewMan.findColour("red"));
    EXPECT_EQ(knob->getGraphic(1), rig.viewMan.findGraphic("KnobImg"));
    const std::string logged = log.take();
    EXPECT_NE(logged.find("skin.txt line 3: control 'K' has 4 colour slots: 'colours' id 1000 is ignored"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("skin.txt line 4:"), std::string::npos) << logged;
    // Calls the reader directly, without the line feeder. The value 'none' empties the slot that
    // the script filled with red above.
    knob->readLayoutProperty("colours", 2, "none");
    EXPECT_EQ(knob->getColour(2), nullptr);
    // The slot keys are dealt with by the control base even when their id is refused, so not even
    // the ids 1000 and -1 are passed on as unknown properties.
    EXPECT_TRUE(knob->unknown.empty());
}

TEST(ViewControlScript, RowsAndKeysThatReachUnknownProperty)
{
    struct Case {
        const char* key;
        const char* value;
        bool editMode;
        // Tells whether unknownProperty is called. Reaching it does not mean that the value was
        // lost: float and text rows store theirs and are still passed on, while integer, choice
        // and boolean rows stop the search.
        bool reaches;
    };
    const Case cases[] = {
        {"nonsense", "1", true, true},     // no row of that name
        {"gain", "0.5", true, true},       // float: stored, then on
        {"label", "hello", true, true},    // text: stored, then on
        {"align", "center", true, false},  // choice ends the search
        {"count", "7", true, false},       // integer ends it
        {"flag", "YES", true, false},      // boolean ends it
        {"prototype", "Other", true, false},
        {"prototype", "Other", false, true}, // outside edit mode
        {"prototype", "Nobody", true, true}, // no such control
        {"prototype", "K", true, true},      // itself: a ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A fresh rig for every case keeps the recorded keys and prototypes apart. Without it, the
        // keys of earlier cases would add to the count checked below.
        Rig rig;
        ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
        // Gives the name "Other" a control to stand for. The case "Nobody" uses a name that no
        // control has.
        rig.knob(rig.top, "Other", 160, 60);
        knob->setEditMode(c.editMode);
        knob->readLayoutProperty(c.key, 0, c.value);
        EXPECT_EQ(knob->unknown.size(), c.reaches ? 1u : 0u);
    }
}

TEST(ViewControlScript, ReadValuesAreBoundedAndCheckedAndNeverWritePastTheirMembers)
{
    Rig rig;
    ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
    ScriptKnob* other = rig.knob(rig.top, "Other", 160, 60);
    AM_LogCapture log;
    knob->readLayoutProperty("align", 0, "middle"); // -1 lies outside [0, 2]: the default
    EXPECT_EQ(knob->align, 0);
    // A choice row takes a number as well as a name: "2" gives the same value as "right" would.
    knob->readLayoutProperty("align", 0, "2");
    EXPECT_EQ(knob->align, 2);
    knob->readLayoutProperty("flag", 0, "yes"); // only exactly YES is true
    EXPECT_FALSE(knob->flag);
    // 70 bytes lie below the row's limit of 200 but above the 16 bytes of label, so it is the
    // capacity that cuts the text, leaving 15 characters.
    const std::string overlong(70, 'x');
    AM_applyControlScript(rig.viewMan, "PROPERTY control='K' name='label' id='0' value='" + overlong + "'", "t.txt");
    EXPECT_EQ(std::string(knob->label), std::string(15, 'x'));
    EXPECT_NE(log.take().find("t.txt line 1: property 'label' of 'K': text of 70 bytes cut to 15"), std::string::npos);
    // A prototype that would close a ring through another control is refused.
    other->readLayoutProperty("prototype", 0, "K");
    knob->readLayoutProperty("prototype", 0, "Other");
    EXPECT_EQ(other->getPrototype(), knob);
    EXPECT_EQ(knob->getPrototype(), nullptr);
    EXPECT_NE(log.take().find("the prototypes would make a ring"), std::string::npos);
}

TEST(ViewControlScript, NamesWithQuotesOrLineEndsAreNeverWrittenAndRefusedOnRead)
{
    Rig rig;
    ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
    // A quote would end the quoted value and a line end would split the CONTROL line. Both come
    // out as underscores, so "it's\nme" is written as 'it_s_me'.
    knob->setName("it's\nme");
    const std::string text = captured([&](std::FILE* f) { knob->writeLayoutControl(f); });
    // With a start position of 0, rfind can match only at the beginning, so this checks a prefix.
    EXPECT_EQ(text.rfind("\n\nCONTROL type='ScriptKnob' name='it_s_me' bounds=", 0), 0u);
    // Skips the two leading line ends and finds the next one. It must be the one before PROPERTY,
    // which shows that the name added no line of its own.
    EXPECT_EQ(text.find("\n", 2), text.find("\nPROPERTY"));

    AM_LogCapture log;
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // written in one piece, \x01b would be the single character 0x1B.
    AM_applyControlScript(rig.viewMan, "CONTROL type='ScriptKnob' name='a\x01" "b' bounds='0 0 10 10' parent='Top'");
    EXPECT_EQ(AM_GuiObject::findChildByName(rig.top, "a\x01" "b"), nullptr);
    EXPECT_NE(log.take().find("CONTROL line refused"), std::string::npos);
}

// A pane with three children, ports, listeners, a prototype, slots and
// properties: written, read into a fresh editor and written again.
TEST(ViewControlScript, APaneWithThreeChildrenRoundTripsByteForByte)
{
    std::string first;
    {
        // The inner block destroys the first editor before the second is built, so only the text
        // in first is carried over.
        Rig rig;
        AM_ViewControl* pane = rig.pane(rig.top, "Panel", 120, 70);
        pane->setLayerMask(0x3);
        ScriptKnob* a = rig.knob(pane, "KnobA", 130, 80);
        ScriptKnob* b = rig.knob(pane, "KnobB", 180, 80);
        ScriptKnob* c = rig.knob(pane, "KnobC", 230, 80);
        a->connectParameter(0, rig.find("Osc", "Pitch"));
        b->connectParameter(0, rig.find("Env", "Pitch"));
        // KnobB's listener is tied to KnobA's port, so the LISTENER line names two controls and
        // both must exist for it to be restored.
        b->setListener(0, a->getPort(0));
        c->setPrototype(a);
        c->setColourSlot(rig.viewMan.findColour("red"), 0);
        c->setGraphicSlot(rig.viewMan.findGraphic("KnobImg"), 1);
        a->gain = 0.25f;
        b->align = 1;
        std::snprintf(c->label, sizeof c->label, "third");
        c->flag = true;
        first = rig.script();
    }
    // The new rig has the same modules, colour, graphic, control types and Top pane, so every name
    // in the script can be found again.
    Rig again;
    AM_applyControlScript(again.viewMan, first);
    const std::string second = again.script();
    EXPECT_EQ(second, first);
    // The comparison above would also hold if both texts lacked these lines. The two searches make
    // sure that the listener and the prototype were written at all.
    EXPECT_NE(first.find("LISTENER control='KnobB' port='watch' listento='KnobA' extport='value'"), std::string::npos);
    EXPECT_NE(first.find("name='prototype' id='0' value='KnobA'"), std::string::npos);
}

TEST(ViewControlScript, AControlThatIsNotWritableIsLeftOutWithItsSubtree)
{
    Rig rig;
    AM_ViewControl* pane = rig.pane(rig.top, "Hidden", 120, 70);
    rig.knob(pane, "Inner", 130, 80);
    rig.knob(rig.top, "Shown", 300, 80);
    // Only the pane is marked. Inner keeps its own settings and is left out because of its parent,
    // while Shown, the pane's sibling, must still be reached by the walk.
    pane->setOfferedAndNotWritten(true, true, false);
    const std::string text = rig.script();
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_NE(text.find("name='Shown'"), std::string::npos);
}

TEST(ViewControlScript, ClonedPaneHasClonedChildrenFollowingTheirOriginals)
{
    Rig rig;
    AM_ViewControl* pane = rig.pane(rig.top, "Panel", 120, 70);
    ScriptKnob* children[3] = {rig.knob(pane, "A", 130, 80), rig.knob(pane, "B", 180, 80), rig.knob(pane, "C", 230, 80)};
    children[1]->gain = 0.75f;
    std::snprintf(children[2]->label, sizeof children[2]->label, "copied");
    children[0]->setColourSlot(rig.viewMan.findColour("red"), 3);

    // The first two arguments are an offset from the original: 120 + 10 gives x = 130 and 70 + 20
    // gives y = 90.
    AM_ViewControl* copy = pane->clone(10, 20, false, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPrototype(), pane);
    EXPECT_EQ(copy->getParent(), rig.top);
    EXPECT_FLOAT_EQ(copy->getBounds()[0], 130);
    EXPECT_FLOAT_EQ(copy->getBounds()[1], 90);
    int32_t index = 0;
    for (AM_Tree* node = copy->getFirstChild(); node; node = node->getNextSibling(), ++index) {
        auto* clone = dynamic_cast<ScriptKnob*>(node);
        ASSERT_NE(clone, nullptr);
        // Must come before children[index] is used, since a fourth clone would read past the
        // array. Together with the count after the loop it demands exactly three clones in the
        // order of the originals.
        ASSERT_LT(index, 3);
        EXPECT_EQ(clone->getPrototype(), children[index]);
        EXPECT_EQ(children[index]->clonedInto, clone);
        // Children keep their place inside the moved copy.
        EXPECT_FLOAT_EQ(clone->getRelativeX(), children[index]->getRelativeX());
    }
    EXPECT_EQ(index, 3);
    auto* secondClone = static_cast<ScriptKnob*>(copy->getFirstChild()->getNextSibling());
    EXPECT_FLOAT_EQ(secondClone->gain, 0.75f);
    EXPECT_STREQ(static_cast<ScriptKnob*>(secondClone->getNextSibling())->label, "copied");
    EXPECT_EQ(static_cast<ScriptKnob*>(copy->getFirstChild())->getColour(3), rig.viewMan.findColour("red"));
    // The original pane's only siblings are the copy: nothing was cloned twice.
    EXPECT_EQ(pane->getNextSibling(), copy);
    EXPECT_EQ(copy->getNextSibling(), nullptr);
}

TEST(ViewControlScript, CloneModesChooseThePortsOfTheCopy)
{
    struct Case {
        const char* label;
        int32_t mode;
        bool keep;
        const char* module; // expected parameter, null: unconnected
        const char* shortName;
    };
    // Every case starts at Osc Pitch, the first of four parameters. The modes 1, 2 and 16 act as
    // steps along them. Mode 17 does not, as 17 steps would run past the end; it finds Pitch in
    // the next module. Mode 0 leaves the choice to the keep flag.
    const Case cases[] = {
        {"empty instance", 0, false, nullptr, nullptr},
        {"keep parameters", 0, true, "Osc", "Pitch"},
        {"Param +1", 1, false, "Osc", "Fine"},
        {"Param +2", 2, false, "Env", "Pitch"},
        {"next Module", 17, false, "Env", "Pitch"},
        {"Param +16 past the end", 16, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        ScriptKnob* knob = rig.knob(rig.top, "K", 110, 60);
        knob->connectParameter(0, rig.find("Osc", "Pitch"));
        rig.viewMan.cloneMode = c.mode;
        rig.viewMan.cloneKeepsParameters = c.keep;
        AM_ViewControl* copy = knob->clone(0, 0, false, nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getPortParameter(0), c.module ? rig.find(c.module, c.shortName) : nullptr);
    }
}

TEST(ViewControlScript, CloningTheSelectionHeadClonesEverySelectedControl)
{
    Rig rig;
    auto* a = rig.knob(rig.top, "A", 110, 60);
    auto* b = rig.knob(rig.top, "B", 160, 60);
    // Builds the selection list a, then b. The clone call is made on a alone, and b must be copied
    // through this link.
    a->linkSelected(b);
    a->setState(a->getState() | AM_ViewControl::STATE_SELECTED);
    AM_ViewControl* copy = a->clone(5, 5, false, nullptr);
    ASSERT_NE(copy, nullptr);
    // The selection moves from the original to its copy, so the copies are what a following edit
    // would act on.
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FALSE(a->isSelected());
    EXPECT_NE(a->clonedInto, nullptr);
    EXPECT_NE(b->clonedInto, nullptr);
    EXPECT_EQ(b->clonedInto->getPrototype(), b);
    // The offset of 5 applies to the other selected controls as well: b stands at 160, its copy at
    // 165.
    EXPECT_FLOAT_EQ(b->clonedInto->getBounds()[0], 165);
    a->linkSelected(nullptr);
}

} // namespace
