// The edit-menus control: input by mode, bindings and their captions, the
// menus it opens for its target, text capacity, the colour strip and the
// clipboard, the "iterate" property; and the control base's inspector
// filling the skin's rows with edit-menus controls.

#include "AM_View/Controls/Editors/AM_EditMenus.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ShapeTestSupport.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using AM_ShapeTest::RecordingContext;

// Drives the edit-menus control the way a user would and checks what reaches the storage behind
// it. Tests bind a control to an integer, text, property row, slot, port or colour component, then
// call its mouse methods directly and look at the bound variable, the messages its owner received
// or the recorded menu table. A menu is answered by choosing an entry by number, and the control
// picks up changes made by others in onTimer. The colour clipboard and the selected module are
// static, so tests that change them put them back. An option list such as this one ends with an
// empty string.
const FixedString32 kThree[] = {makeFixedString32("a"), makeFixedString32("b"), makeFixedString32("c"),
                                makeFixedString32("")};

/// A control with a float, a text and a boolean row; counts message 109 and
/// records unknownProperty and fillInspector.
class Owner : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]) { return new Owner(viewMan, rect); }
    // Fills three rows of the caller's array and returns their count, so the array needs room for
    // at least three. The rows hold the addresses of the members below: an edit through a row
    // changes this object at once, and a row must not be used after its owner is gone.
    int32_t getPropertyNames(PropertyEntry* out) override
    {
        out[0] = makePropertyRow("depth", PropertyEntry::FLOAT, &depth, 0, 1, 0.5f, 0.25f);
        out[1] = makePropertyRow("title", PropertyEntry::TEXT, title, 0, 200, 0, 0);
        // The 200 above is far more than title can hold, so the row has to state the real size as
        // well. The eight bytes include the closing zero, which leaves seven characters.
        out[1].capacity = kTitleBytes;
        out[2] = makePropertyRow("on", PropertyEntry::BOOLEAN, &on, 0, 1, 0, 1);
        return 3;
    }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::VALUE_CHANGED) {
            ++changes109;
        }
        // Counting must not replace the normal handling: the inspector test sends message 108
        // through here and expects the base to set the colour slot.
        AM_TestKnob::handleMessage(sender, type, value, data);
    }
    void unknownProperty(const char* key) override { unknown.emplace_back(key); }
    // Only counts, so a menu choice in these tests does not rebuild rows. The inspector test names
    // the base class in its call to get the real filling.
    void fillInspector() override { ++inspections; }

    static constexpr int32_t kTitleBytes = 8;
    float depth = 0.5f;
    // Exactly the row's capacity, on the heap: a write past it is an ASan report.
    std::unique_ptr<char[]> titleStore{new char[kTitleBytes]()};
    // Members are initialised in the order they are declared, so this has to stay below
    // titleStore. The new[] with () zeroes the bytes, which makes the title start as an empty
    // string.
    char* title = titleStore.get();
    bool on = false;
    int32_t changes109 = 0;
    int32_t inspections = 0;
    std::vector<std::string> unknown;
};

// A connected view with one visible top pane and two engine modules. The order of the addModule
// calls gives the module numbers: Oscillator is 0 and Envelope is 1, which the parameter menu test
// relies on when it selects module 1.
struct Rig : AM_EditorRig {
    AM_ViewControl* top = nullptr;
    // Lies inside a control made by menus() with its default size, which spans x 10 to 70 and y 10
    // to 26.
    const float point[2] = {20, 20};

    Rig()
    {
        engine.addModule("Osc", "Oscillator");
        engine.addParameter("Osc", "Pitch", "Osc Pitch", 1, -24, 24);
        engine.addModule("Env", "Envelope");
        engine.addParameter("Env", "Attack", "Env Attack", 1, 0, 10);
        connect();
        const float whole[4] = {0, 0, 400, 300};
        top = AM_TestPane::create(&viewMan, whole);
        top->setName("Top");
        viewMan.addTopControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    // Places every control at the same spot, so several in one rig overlap. That does no harm
    // here, because tests call the control's methods directly instead of sending a press through
    // the top pane. Edit mode is switched off so that the control is in its normal state; the
    // iterate test turns it back on.
    AM_View_EditMenus* menus(float width = 60, float height = 16, AM_ViewControl* parent = nullptr)
    {
        const float rect[4] = {10, 10, width, height};
        auto* made = static_cast<AM_View_EditMenus*>(AM_View_EditMenus::create(&viewMan, rect));
        (parent ? parent : top)->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setEditMode(false);
        return made;
    }
    Owner* owner(const char* name = "Owner")
    {
        const float rect[4] = {200, 200, 40, 40};
        auto* made = new Owner(&viewMan, rect);
        top->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(name);
        return made;
    }
    // A null title becomes an empty string instead of being skipped, so positions keep matching
    // the table. Position i here is entry i + 1 for chooseMenuEntry.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            out.emplace_back(entry.title ? entry.title : "");
        }
        return out;
    }
};

TEST(EditMenus, AValueOfRangeZeroToOneTogglesWithOrWithoutOptions)
{
    // The cast is needed because a braced list in a range-for must have one element type; a bare
    // nullptr beside kThree would not compile.
    for (const FixedString32* options : {static_cast<const FixedString32*>(nullptr), kThree}) {
        SCOPED_TRACE(options ? "options" : "plain");
        Rig rig;
        Owner* owner = rig.owner();
        AM_View_EditMenus* control = rig.menus();
        int32_t bound = 0;
        // The range decides, not the list: even with three options a value from 0 to 1 flips on a
        // press and opens no menu. Two presses take it 0, 1, 0 and send the owner two change
        // messages.
        control->bindValue(owner, "Switch", &bound, options, 0, 1);
        EXPECT_FALSE(control->mouseDown(rig.point, 0));
        EXPECT_EQ(bound, 1);
        EXPECT_FALSE(control->mouseDown(rig.point, 0));
        EXPECT_EQ(bound, 0);
        EXPECT_TRUE(rig.viewMan.menuRuns.empty());
        EXPECT_EQ(owner->changes109, 2);
        EXPECT_EQ(control->getBoundCaption(), "Switch");
    }
}

TEST(EditMenus, DragRaisesOneStepPerFivePixelsAndDropsTheRest)
{
    Rig rig;
    AM_View_EditMenus* control = rig.menus();
    int32_t bound = 3;
    control->bindValue(rig.owner(), nullptr, &bound, nullptr, 0, 16);
    const float start[2] = {20, 100};
    // The press returns true here, unlike the toggle and menu presses, because a drag is to
    // follow.
    ASSERT_TRUE(control->mouseDown(start, 0));
    // 100 - 88 is 12 pixels up, which makes two whole steps of five: 3 + 2 = 5. The two pixels
    // left over are lost, since the next distance is measured from 88.
    const float up12[2] = {20, 88};
    control->mouseDrag(up12);
    EXPECT_EQ(bound, 5);
    const float up2More[2] = {20, 86}; // 2 from the new start: nothing
    control->mouseDrag(up2More);
    EXPECT_EQ(bound, 5);
    // The move of two pixels left the start at 88, so this is 88 - 83 = 5 and one more step. If
    // each small move shifted the start, only 3 pixels would count and a slow drag would never
    // change the value.
    const float up5[2] = {20, 83};
    control->mouseDrag(up5);
    EXPECT_EQ(bound, 6);
    // The wheel goes past the range only until the value is clamped.
    control->mouseWheel(30, 0);
    // Each of the two wheel turns is larger than the whole range of 16, so the value ends on a
    // limit, and the bound variable never keeps a number outside 0 to 16.
    EXPECT_EQ(bound, 16);
    EXPECT_EQ(control->getValue(), 16);
    control->mouseWheel(-40, 0);
    EXPECT_EQ(bound, 0);
    // A change made elsewhere shows at the next tick.
    bound = 9;
    control->onTimer();
    EXPECT_EQ(control->getValue(), 9);
}

TEST(EditMenus, OptionsOpenAMenuWithTheCurrentEntryCheckedAndAChoiceSetsTheValue)
{
    Rig rig;
    Owner* owner = rig.owner();
    AM_View_EditMenus* control = rig.menus();
    int32_t bound = 1;
    control->bindValue(owner, nullptr, &bound, kThree, 0, 2);
    EXPECT_FALSE(control->mouseDown(rig.point, 0));
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(rig.viewMan.menuRuns.size(), 1u);
    // The check mark shows the current option; runMenu's value is a mode word
    // (0x4 lists the alternates), so the entry's number does not go there.
    EXPECT_EQ(rig.viewMan.menuRuns[0].first, 0);
    EXPECT_NE(rig.viewMan.menuTable()[1].flags & AM_MenuTable::CHECKED, 0u);
    // Entries are numbered from 1 and option values from 0, so entry 3 is "c" and stores 2.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(3));
    EXPECT_EQ(bound, 2);
    // Choosing an option also asks the target to fill its inspector again, so that other rows can
    // follow the new value.
    EXPECT_EQ(owner->inspections, 1);
}

TEST(EditMenus, TextShowsSixtyTwoCharactersAndTypingNeverPassesTheBoundBuffer)
{
    Rig rig;
    Owner* owner = rig.owner();
    AM_View_EditMenus* control = rig.menus();
    char longText[80];
    // Seventy characters fit in the 80 bytes, so the cut to 62 checked below comes from the
    // control's own display text and not from this buffer.
    std::snprintf(longText, sizeof longText, "%s", std::string(70, 'w').c_str());
    control->bindText(owner, longText, sizeof longText, "Name");
    EXPECT_EQ(std::strlen(control->getText()), 62u);

    // A text row: the input's buffer is the row's capacity (8), not its maximum (200).
    PropertyEntry rows[100];
    owner->getPropertyNames(rows);
    control->bindProperty(owner, &rows[1]);
    EXPECT_EQ(control->getMode(), AM_View_EditMenus::TEXT);
    EXPECT_EQ(control->getTextCapacity(), Owner::kTitleBytes);
    control->doubleClick(rig.point, 0);
    ASSERT_EQ(rig.viewMan.textInputSize, Owner::kTitleBytes);
    // The input edits the owner's bytes directly, with no copy in between, so the size handed over
    // is what keeps typing inside the buffer.
    EXPECT_EQ(rig.viewMan.textInputBuffer, owner->title);
    rig.viewMan.finishTextInput(false, "a title much longer than eight bytes");
    // Eight bytes hold seven characters and the closing zero, so the typed text is cut to "a
    // title".
    EXPECT_STREQ(owner->title, "a title");
    EXPECT_STREQ(control->getText(), "a title");
}

TEST(EditMenus, PropertyRowsOfFloatsAndBooleans)
{
    Rig rig;
    Owner* owner = rig.owner();
    AM_View_EditMenus* control = rig.menus();
    PropertyEntry rows[100];
    owner->getPropertyNames(rows);
    control->bindProperty(owner, &rows[0]);
    EXPECT_EQ(control->getMode(), AM_View_EditMenus::PROPERTY);
    EXPECT_EQ(control->getBoundCaption(), "depth");
    control->mouseWheel(3, 0);
    // The turn would pass the row's maximum, so depth stops at 1. The owner hears of the change
    // through unknownProperty with the row's name.
    EXPECT_FLOAT_EQ(owner->depth, 1.0f);
    EXPECT_EQ(owner->unknown, (std::vector<std::string>{"depth"}));
    // A double click puts back the row's default of 0.5.
    control->doubleClick(rig.point, 0);
    EXPECT_FLOAT_EQ(owner->depth, 0.5f);
    control->bindProperty(owner, &rows[2]);
    // A boolean row flips on a single press, as a plain 0 to 1 value does.
    control->mouseDown(rig.point, 0);
    EXPECT_TRUE(owner->on);
}

TEST(EditMenus, SlotAndPortBindingsNameWhatIsMissing)
{
    Rig rig;
    Owner* owner = rig.owner();
    AM_View_EditMenus* control = rig.menus();
    struct Case {
        const char* label;
        std::function<void()> bind;
        const char* caption;
        const char* text;
        bool opensMenu; // a press does nothing without a slot or port
    };
    // One control is bound again for each case, so a caption or target left over from the case
    // before would show up as a failure. A null target gets a "no ..." caption, while an index the
    // target does not have gets "n/a". The text " . " also stands for a valid slot or port with
    // nothing assigned, so only the caption and the menu tell those cases apart.
    const Case cases[] = {
        {"colour, no target", [&] { control->bindColourSlot(nullptr, 0); }, "no colour object", " . ", false},
        {"colour slot 9", [&] { control->bindColourSlot(owner, 9); }, "n/a", " . ", false},
        {"colour slot 2", [&] { control->bindColourSlot(owner, 2); }, "Text", " . ", true},
        {"graphic, no target", [&] { control->bindGraphicSlot(nullptr, 0); }, "no graphic object", " . ", false},
        {"graphic slot 1", [&] { control->bindGraphicSlot(owner, 1); }, "Frame", " . ", true},
        {"port, no target", [&] { control->bindPort(nullptr, 0); }, "no parameters", " . ", false},
        {"port 3", [&] { control->bindPort(owner, 3); }, "n/a", " . ", false},
        {"port 0", [&] { control->bindPort(owner, 0); }, "value", " . ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.bind();
        EXPECT_EQ(control->getBoundCaption(), c.caption);
        EXPECT_STREQ(control->getText(), c.text);
        // The runs add up in the view manager, so they are cleared to count this press alone.
        rig.viewMan.menuRuns.clear();
        control->mouseDown(rig.point, 0);
        EXPECT_EQ(rig.viewMan.menuRuns.size(), c.opensMenu ? 1u : 0u);
    }
}

TEST(EditMenus, TheTargetsMenusAssignColoursAndParameters)
{
    Rig rig;
    auto* red = new AM_Colour(&rig.viewMan, "red", 0xFF0000FF);
    rig.viewMan.addColour(red);
    Owner* owner = rig.owner();
    AM_View_EditMenus* control = rig.menus();
    control->bindColourSlot(owner, 1);
    control->mouseDown(rig.point, 0);
    // The table belongs to the target, not to the edit-menus control. The choice therefore goes
    // straight to the owner, and the control shows the new name only after its next tick.
    EXPECT_EQ(rig.viewMan.getMenuTable().owner(), owner);
    const std::vector<std::string> colours = rig.titles();
    ASSERT_GE(colours.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(colours.begin(), colours.begin() + 4),
              (std::vector<std::string>{"None", "-", "Standard", "Default"}));
    // The entry is looked up by title, because only the first four titles of the list are fixed
    // here.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("red")));
    EXPECT_EQ(owner->getColour(1), red);
    control->onTimer();
    EXPECT_STREQ(control->getText(), "red");

    AM_ViewControl::setSelectedModule(1);
    control->bindPort(owner, 0);
    control->mouseDown(rig.point, 0);
    // A heading with the selected module comes first, then all modules, then the parameters of the
    // selected one. "Osc Pitch" is absent because module 1 is selected.
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"Module: Envelope", "Oscillator", "Envelope", "Env Attack"}));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Env Attack")));
    EXPECT_EQ(owner->getPortParameter(0), rig.find("Env", "Attack"));
    control->onTimer();
    EXPECT_STREQ(control->getText(), "Env: Env Attack");
    // The selection is shared by all controls, so it goes back to 0 for the tests that follow.
    AM_ViewControl::setSelectedModule(0);
}

TEST(EditMenus, TheColourClipboardOffersPasteOnlyWhenFull)
{
    // The clipboard outlives a single test. Without this, a colour copied earlier would add
    // "paste" to the first menu.
    AM_View_EditMenus::clearColourClipboard();
    Rig rig;
    auto* source = new AM_Colour(&rig.viewMan, "source", 0x336699FF);
    auto* target = new AM_Colour(&rig.viewMan, "target", 0x000000FF);
    rig.viewMan.addColour(source);
    rig.viewMan.addColour(target);
    AM_View_EditMenus* control = rig.menus();
    control->bindColourComponent(rig.owner(), source, AM_View_EditMenus::GREEN);
    // Green is the second byte of 0x336699FF: 0x66, which is 102.
    EXPECT_EQ(control->getValue(), 102);
    EXPECT_FALSE(control->mouseDown(rig.point, 0x2));
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"copy"}));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(1));
    EXPECT_TRUE(AM_View_EditMenus::isColourClipboardFull());
    control->bindColourComponent(rig.owner("Other"), target, AM_View_EditMenus::RED);
    control->mouseDown(rig.point, 0x2);
    EXPECT_EQ(rig.titles(), (std::vector<std::string>{"copy", "paste"}));
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(2));
    // Paste replaces the whole colour, although the control is bound to the red component alone.
    EXPECT_EQ(target->getPackedRGBA(), 0x336699FFu);
    control->onTimer();
    EXPECT_EQ(control->getValue(), 0x33);
    // Dragging right by 10 pixels adds 10 to the red component's value.
    EXPECT_TRUE(control->mouseDown(rig.point, 0));
    const float right[2] = {rig.point[0] + 10, rig.point[1]};
    control->mouseDrag(right);
    EXPECT_EQ(control->getValue(), 0x33 + 10);
    // 0x33 is 51, so the component is now 61 and the colour holds 61 / 255, about 0.239.
    EXPECT_NEAR(target->getRed(), (0x33 + 10) / 255.0f, 1e-6);
    AM_View_EditMenus::clearColourClipboard();
}

// Keeps the filled rectangles in drawing order, so that tests can address them by index: the
// strip's columns come first and the marker's two rectangles last.
std::vector<AM_ShapeTest::Call> fills(const RecordingContext& context)
{
    std::vector<AM_ShapeTest::Call> out;
    for (const AM_ShapeTest::Call& call : context.calls) {
        if (call.what == "fillRect") {
            out.push_back(call);
        }
    }
    return out;
}

TEST(EditMenus, TheStripMarksTheComponentAndCopesWithOneAndNoPixels)
{
    Rig rig;
    auto* colour = new AM_Colour(&rig.viewMan, "hued", 0xFF0000FF);
    rig.viewMan.addColour(colour);
    colour->setHsv(180, 1, 1);
    // Derives red, green and blue from the values set just before. The colour, created red, is
    // cyan afterwards.
    colour->hsvToRgb();
    {
        AM_View_EditMenus* control = rig.menus(102, 16);
        control->bindColourComponent(rig.owner(), colour, AM_View_EditMenus::HUE);
        EXPECT_EQ(control->getValue(), 180);
        RecordingContext context;
        control->draw(context);
        const std::vector<AM_ShapeTest::Call> calls = fills(context);
        // One pixel of border on each side leaves 102 - 2 = 100 columns with a fill each, followed
        // by the marker's two rectangles.
        ASSERT_EQ(calls.size(), 100u + 2u);
        // Hue 180 of 360 is half of the strip, which is 50 pixels from its left edge at x = 11.
        const Rect& marker = calls[100].rect;
        EXPECT_FLOAT_EQ(marker.x + marker.width / 2 - 0.5f, 11 + 50 - 1); // the middle of the strip
        EXPECT_FLOAT_EQ(calls[101].rect.x, marker.x + 1);
        // The colour itself has no red by now, so this inner rectangle is not filled with the
        // colour being edited.
        EXPECT_FLOAT_EQ(calls[101].colour.red, 1.0f);
        // The strip runs from hue 0 (red) to 360 over its width.
        EXPECT_FLOAT_EQ(calls[0].colour.red, 1.0f);
        EXPECT_FLOAT_EQ(calls[0].colour.green, 0.0f);
    }
    {
        AM_View_EditMenus* control = rig.menus(3, 16); // a strip of one pixel
        control->bindColourComponent(rig.owner("Red"), colour, AM_View_EditMenus::RED);
        RecordingContext context;
        control->draw(context);
        const std::vector<AM_ShapeTest::Call> calls = fills(context);
        // One column and the marker's two rectangles. A scale that divided by the number of
        // columns less one would divide by zero at this width.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_FLOAT_EQ(calls[0].rect.width, 1.0f);
        EXPECT_FLOAT_EQ(calls[0].colour.red, 0.0f); // the component at 0
    }
    {
        AM_View_EditMenus* control = rig.menus(2, 16); // no strip at all
        control->bindColourComponent(rig.owner("None"), colour, AM_View_EditMenus::SATURATION);
        RecordingContext context;
        control->draw(context);
        EXPECT_EQ(fills(context).size(), 2u); // only the marker
    }
    {
        AM_View_EditMenus* control = rig.menus(52, 16); // the alpha bar
        control->bindColourComponent(rig.owner("Alpha"), colour, AM_View_EditMenus::ALPHA);
        RecordingContext context;
        control->draw(context);
        const std::vector<AM_ShapeTest::Call> calls = fills(context);
        // Alpha is drawn as one bar across the inner width, 52 - 2 = 50, without columns or a
        // marker, since the colour is fully opaque.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FLOAT_EQ(calls[0].rect.width, 50.0f);
    }
}

TEST(EditMenus, IterateIsAPropertyAnEditorEntryAndFollowsClones)
{
    Rig rig;
    rig.viewMan.editorEnabled = true;
    AM_View_EditMenus* control = rig.menus();
    control->setName("Row");
    control->setEditMode(true);
    // The number carries the setting and the text is ignored: 1 with "no" still switches it on.
    // Writing it back gives the matching pair, id 1 and "yes".
    control->readLayoutProperty("iterate", 1, "no");
    EXPECT_TRUE(control->getIterate());
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    control->writeLayoutProperties(file);
    // The buffer and size of a memory stream are valid only after a flush or close, so the file is
    // closed before they are read. The buffer then belongs to the caller and is released with
    // free.
    std::fclose(file);
    const std::string written(buffer, size);
    std::free(buffer);
    EXPECT_NE(written.find("\nPROPERTY control='Row' name='iterate' id='1' value='yes'"), std::string::npos);
    auto* copy = dynamic_cast<AM_View_EditMenus*>(control->clone(0, 30, false, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getIterate());
    control->buildEditMenu(rig.point, true);
    // The entry flips the flag, which is on at this point, so choosing it switches it off.
    ASSERT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("iterate")));
    EXPECT_FALSE(control->getIterate());
}

// The strip of a hue control drawn through the cairo back end.
TEST(EditMenusGolden, HueStrip)
{
    AM_FakeViewMan viewMan;
    auto* colour = new AM_Colour(&viewMan, "hued", 0xFF0000FF);
    viewMan.addColour(colour);
    auto* frame = new AM_Colour(&viewMan, "defaultBorder", 0x202020FF);
    viewMan.addColour(frame);
    colour->setHsv(90, 0.8f, 0.9f);
    colour->hsvToRgb();
    const float rect[4] = {2, 2, 116, 16};
    AM_View_EditMenus control(&viewMan, rect);
    // A colour component can be bound without a target; the colour alone is enough to draw the
    // strip.
    control.bindColourComponent(nullptr, colour, AM_View_EditMenus::HUE);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 20);
    {
        // The inner block ends the context before the surface is compared and destroyed.
        AM_Cairo_Context context(surface);
        context.setColourRGBA32(0xF0F0F0FF);
        context.fillRect({0, 0, 120, 20});
        control.draw(context);
    }
    AM_CairoTest::expectMatchesGolden(surface, "edit_menus_strip");
    cairo_surface_destroy(surface);
}

/// A swatch beside the colour rows: keeps what message 107 hands it.
class Swatch : public AM_TestPane {
public:
    Swatch(AM_ViewManBase* viewMan, const float rect[4])
        : AM_TestPane(viewMan, rect)
    {
        // Cloning has to produce another Swatch. The inspector test casts a cloned swatch to this
        // type and reads what it received, which a plain test pane could not provide.
        setCreator(&create);
    }
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]) { return new Swatch(viewMan, rect); }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 107) {
            // The value is the slot's index, the data its colour and the sender the inspected
            // control. The message stops here and is not passed to the base.
            slot = value;
            colour = static_cast<AM_Colour*>(data);
            from = sender;
            return;
        }
        AM_TestPane::handleMessage(sender, type, value, data);
    }
    int32_t slot = -1;
    AM_Colour* colour = nullptr;
    AM_Object* from = nullptr;
};

TEST(Inspector, RowsTheSkinLacksAreClonedBelowAndBound)
{
    Rig rig;
    auto* red = new AM_Colour(&rig.viewMan, "red", 0xFF0000FF);
    rig.viewMan.addColour(red);
    // Positions are absolute, not relative to the parent: the first colour row has the same y of
    // 20 as the pane that holds it.
    auto make = [&](AM_ViewControl* parent, const char* name, float y, bool row) {
        const float rect[4] = {10, y, 100, 20};
        AM_ViewControl* made = row ? AM_View_EditMenus::create(&rig.viewMan, rect) : AM_TestPane::create(&rig.viewMan, rect);
        parent->addChildControl(made, AM_ViewControl::ALL_LAYERS, false);
        made->setName(name);
        made->setEditMode(false);
        return made;
    };
    AM_ViewControl* coloursRider = make(rig.top, "*i*ColoursRider", 0, false);
    AM_ViewControl* colours = make(rig.top, "*i*CtrlColours", 20, false);
    make(colours, "*i*CtrlColour0", 20, true);
    const float swatchRect[4] = {120, 20, 20, 20};
    auto* swatch = static_cast<Swatch*>(Swatch::create(&rig.viewMan, swatchRect));
    colours->addChildControl(swatch, AM_ViewControl::ALL_LAYERS, false);
    swatch->setName("*i*Ctrl_Co1");
    AM_ViewControl* propsRider = make(rig.top, "*i*CtrlRider", 200, false);
    AM_ViewControl* props = make(rig.top, "*i*CtrlProps", 220, false);
    make(props, "*i*CtrlName", 220, true);
    // The owner has only three properties, numbered 0 to 2, so this row has nothing to show.
    AM_ViewControl* stale = make(props, "*i*CtrlProperty3", 300, true);

    Owner* owner = rig.owner("Inspected");
    owner->setColourSlot(red, 2);
    // Naming the base class avoids Owner's override, which would only count the call.
    owner->AM_ViewControl::fillInspector();

    // Four colour slots: rows 1 to 3 cloned, 20 below each other, each bound.
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<AM_View_EditMenus*>(
            AM_GuiObject::findChildByName(rig.top, ("*i*CtrlColour" + std::to_string(i)).c_str()));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->getMode(), AM_View_EditMenus::COLOUR_SLOT);
        EXPECT_EQ(row->getBoundCaption(), owner->getColourSlotName(i));
        // The rows were added on all layers, so filling the inspector is what puts a used row on
        // mask 1 and an unused one on mask 4.
        EXPECT_EQ(row->getLayerMask(), 1u);
        EXPECT_FLOAT_EQ(row->getBounds()[1], 20 + 20 * static_cast<float>(i));
    }
    EXPECT_EQ(swatch->slot, 0);
    EXPECT_EQ(swatch->from, owner);
    // Swatch names count from 1 and slots from 0, so "Co3" shows slot 2, the one that was given
    // red.
    auto* thirdSwatch = dynamic_cast<Swatch*>(AM_GuiObject::findChildByName(rig.top, "*i*Ctrl_Co3"));
    ASSERT_NE(thirdSwatch, nullptr);
    EXPECT_EQ(thirdSwatch->colour, red);
    // The rider's own 20 plus four rows of 20 make 100. The pane holding the rows grows to 4 x 20
    // = 80 and keeps its top at 20.
    EXPECT_FLOAT_EQ(coloursRider->getBounds()[3], 100);
    EXPECT_FLOAT_EQ(colours->getBounds()[3], 80);
    EXPECT_FLOAT_EQ(colours->getBounds()[1], 20);

    // The name row and three property rows, cloned at 20 x (i + 1) below it;
    // the skin's fourth property row is not used and is hidden.
    auto* nameRow = dynamic_cast<AM_View_EditMenus*>(AM_GuiObject::findChildByName(rig.top, "*i*CtrlName"));
    ASSERT_NE(nameRow, nullptr);
    EXPECT_EQ(nameRow->getMode(), AM_View_EditMenus::TEXT);
    EXPECT_EQ(nameRow->getTextCapacity(), 32);
    EXPECT_STREQ(nameRow->getText(), "Inspected");
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* row = dynamic_cast<AM_View_EditMenus*>(
            AM_GuiObject::findChildByName(rig.top, ("*i*CtrlProperty" + std::to_string(i)).c_str()));
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(row->getBounds()[1], nameRow->getBounds()[1] + 20 * static_cast<float>(i + 1));
        EXPECT_STREQ(row->getBoundProperty().name, i == 0 ? "depth" : i == 1 ? "title" : "on");
    }
    EXPECT_EQ(stale->getLayerMask(), 4u);
    // The rider's 20 plus the name row and three property rows, 4 x 20, make 100.
    EXPECT_FLOAT_EQ(propsRider->getBounds()[3], 100);

    // A colour chosen at the swatch (108) fills the slot and the inspector again.
    const int32_t before = owner->inspections;
    // The value is the slot and the data the colour. The base handler sets the slot and then calls
    // fillInspector virtually, so Owner's counter rises by one.
    owner->handleMessage(swatch, 108, 1, red);
    EXPECT_EQ(owner->getColour(1), red);
    EXPECT_EQ(owner->inspections, before + 1);
}

} // namespace
