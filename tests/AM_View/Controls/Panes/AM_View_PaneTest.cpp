// The pane: layers and the page switch, the layer parameter (sent and
// polled), collapsing, rack reordering, dragging, named layers, hide on
// init, page links, and its script lines, including the bounds a skin's
// layer and graphics lines are held to.

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "AM_View/support/AM_EditorRig.h"
#include "AM_View/support/AM_FakeGraphics.h"
#include "AM_View/support/AM_GraphicScript.h"
#include "AM_View/support/AM_LogCapture.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_RectShapes.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests drive panes through direct calls, messages, timer ticks, presses and script lines,
// then read back the pane's state, its written script or the parameter updates the fake bridge
// recorded. PaneRig registers the parameters, connects the editor and makes panes and children;
// the helpers after it turn a pane into script text and feed such text back. Layers are counted
// from zero and a layer mask has one bit for each, so layer 2 is 0x4. Layer names count from one,
// so layer 0 starts as "Layer 1".
constexpr uint32_t ALL = AM_ViewControl::ALL_LAYERS;

// A container that records the presses its children hand up.
class RecordingParent : public AM_TestPane {
public:
    using AM_TestPane::AM_TestPane;
    // Returning true lets the rack test see that the member passes on its parent's answer, as a
    // press on a member's edge returns false. The counter shows that the press really came up
    // here.
    bool mouseDown(const float*, int32_t) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

struct PaneRig : AM_EditorRig {
    int32_t page = -1;
    int32_t layerParameter = -1;
    int32_t meterParameter = -1;

    PaneRig()
    {
        // The upper end of 128 is what the page link test relies on: a link to page 999 has to
        // arrive as 128.
        page = engine.addParameter("PCore", "PAGE", "PAGE", 0, 0, 128);
        engine.addParameter("PCore", "GScale", "GUI Scale", 0, -3, 10);
        // Both parameters span 0 to 31, the valid layer indices, so a value can serve as a layer
        // number directly. The first is one the pane sends to; the second is a meter that it
        // polls.
        layerParameter = engine.addParameter("Mod", "Lay", "Layer", 0, 0, 31);
        meterParameter = engine.addParameter("Mod", "LayM", "Layer meter", 3, 0, 31);
        connect();
    }

    // Without a parent the pane becomes a top control. With one it is added under the mask ALL,
    // which a pane parent takes to mean its current layer, so the parent's layer at the time of
    // the call matters.
    AM_View_Pane* pane(float x = 0, float y = 0, float w = 200, float h = 100, AM_ViewControl* parent = nullptr)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = new AM_View_Pane(&viewMan, rect);
        if (parent) {
            parent->addChildControl(made, ALL, false);
        } else {
            viewMan.addTopControl(made, nullptr);
        }
        return made;
    }

    // Pass single bits to pin a child to given layers, such as 0x2 for layer 1. ALL is not kept as
    // it stands by a pane: the child lands on the layer that is current when it is added.
    template <class Control = AM_TestKnob>
    Control* child(AM_ViewControl& parent, uint32_t mask, float x = 10, float y = 10, float w = 20, float h = 20)
    {
        const float rect[4] = {x, y, w, h};
        auto* made = new Control(&viewMan, rect);
        parent.addChildControl(made, mask, false);
        return made;
    }

    // Filtering by index keeps updates of other parameters out, and the values stay in the order
    // they were sent. An empty result means that nothing was sent to this parameter.
    std::vector<float> updatesOf(int32_t index)
    {
        std::vector<float> values;
        for (const auto& call : bridge.callsOf("update")) {
            if (call.index == index) {
                values.push_back(call.value);
            }
        }
        return values;
    }
};

std::string written(AM_View_Pane& pane)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    pane.writeLayoutControl(file);
    pane.writeLayoutProperties(file);
    // The stream sets text and size when it is flushed or closed, so neither may be read before
    // this call. The buffer then belongs to the caller, who copies it and releases it with free.
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

// The text of key='...' in line, empty when missing.
std::string attribute(const std::string& line, const std::string& key)
{
    const size_t start = line.find(key + "='");
    if (start == std::string::npos) {
        return {};
    }
    // Skips the key, the equals sign and the opening quote: for id='2' that is four characters on
    // from the start of "id". If the closing quote is missing, the rest of the line is returned.
    const size_t from = start + key.size() + 2;
    return line.substr(from, line.find('\'', from) - from);
}

// Feeds every PROPERTY line of the text to the control, as the reader does.
void readLines(AM_ViewControl& control, const std::string& text)
{
    // The control='...' part is not looked at, so every line goes to the control passed in,
    // whatever name it carries. A line without a numeric id makes std::stoi throw. The last line
    // may end without a newline.
    size_t at = 0;
    while ((at = text.find("PROPERTY ", at)) != std::string::npos) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        control.readLayoutProperty(attribute(line, "name").c_str(), std::stoi(attribute(line, "id")),
                                   attribute(line, "value").c_str());
        at += line.size();
    }
}

TEST(PaneLayers, NewPaneAndCreatedLayers)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    EXPECT_STREQ(pane->getTypeName(), "Pane");
    EXPECT_EQ(std::strncmp(pane->getName(), "Pane ", 5), 0);
    EXPECT_EQ(pane->getNumLayers(), 1);
    EXPECT_STREQ(pane->getLayerName(0), "Layer 1");
    pane->createLayer();
    pane->createLayer();
    EXPECT_EQ(pane->getNumLayers(), 3);
    // A new layer becomes the current one at once, which is why tests that need layer 0 switch
    // back after creating layers.
    EXPECT_STREQ(pane->getLayerName(pane->getCurrentLayer()), "Layer 3");

    // Thirty-two at most: the count never wraps past the tables.
    for (int i = 0; i < 40; ++i) {
        // Three layers exist, so forty more calls would make 43. The surplus calls change nothing:
        // the count stops at 32 and the current layer at the last index, 31.
        pane->createLayer();
    }
    EXPECT_EQ(pane->getNumLayers(), 32);
    EXPECT_EQ(pane->getCurrentLayer(), 31);
}

TEST(PaneLayers, ChildOnCurrentLayerAndSwitching)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->createLayer();
    pane->createLayer();
    ASSERT_EQ(pane->getCurrentLayer(), 2);
    auto* onTwo = rig.child(*pane, ALL);
    auto* everywhere = rig.child(*pane, 0x7);
    // Added under ALL while layer 2 was current, the child got 1 << 2 = 4. The other child keeps
    // its explicit mask 0x7, which covers layers 0 to 2, so it stays shown after the switch.
    EXPECT_EQ(onTwo->getLayerMask(), 4u);
    EXPECT_TRUE(onTwo->isShown(false));

    pane->setCurrentLayer(0);
    EXPECT_FALSE(onTwo->isShown(false));
    EXPECT_TRUE(everywhere->isShown(false));
    // Message 45 went to the controls with the new layer.
    EXPECT_NE(std::find(onTwo->messages.begin(), onTwo->messages.end(), 45), onTwo->messages.end());

    // An index outside the layers is ignored, not held to the nearest one: 40 leaves layer 0
    // current where clamping would have moved to layer 2.
    pane->setCurrentLayer(40);
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    pane->setCurrentLayer(-3);
    EXPECT_EQ(pane->getCurrentLayer(), 0);
}

TEST(PaneLayers, LayerParameterSentAndFollowed)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->createLayer();
    pane->createLayer();
    pane->connectParameter(0, rig.bridge.getParameterRecord(rig.layerParameter, false));
    pane->setCurrentLayer(2);
    // One switch sends exactly one update. A parameter the pane can send to needs no polling, so
    // no timer is asked for, unlike with the meter in the next test.
    EXPECT_EQ(rig.updatesOf(rig.layerParameter), std::vector<float>{2.0f});
    EXPECT_EQ(pane->getCurrentLayer(), 2);
    EXPECT_FALSE(pane->needsTimer());
}

TEST(PaneLayers, PolledMeterFollowsOnlyChanges)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    // Three calls give four layers, so the last meter value, which rounds to 3, still has a layer
    // to show.
    for (int i = 0; i < 3; ++i) {
        pane->createLayer();
    }
    pane->setCurrentLayer(0);
    pane->connectParameter(0, rig.bridge.getParameterRecord(rig.meterParameter, false));
    EXPECT_TRUE(pane->needsTimer());
    auto& meter = rig.engine.values[static_cast<size_t>(rig.meterParameter)];

    // Meter values are rounded to the nearest layer, so 1.6 selects layer 2. The pane must compare
    // each reading with the last meter reading, not with the current layer: otherwise the next
    // tick after a switch by hand would pull the page back.
    meter = 1.6f;
    pane->onTimer();
    EXPECT_EQ(pane->getCurrentLayer(), 2);
    // A switch by hand is not sent to a meter, and the unchanged meter does
    // not take the page back.
    pane->setCurrentLayer(1);
    EXPECT_TRUE(rig.updatesOf(rig.meterParameter).empty());
    pane->onTimer();
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    meter = 2.2f; // still rounds to 2
    pane->onTimer();
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    meter = 2.6f;
    pane->onTimer();
    EXPECT_EQ(pane->getCurrentLayer(), 3);
}

TEST(PaneLayers, CollapseShrinksAndGrowsTheParent)
{
    PaneRig rig;
    AM_View_Pane* outer = rig.pane(0, 0, 200, 100);
    const float rect[4] = {0, 50, 200, 50};
    auto* folding = static_cast<AM_View_Pane*>(AM_View_Pane::createCollapsible(&rig.viewMan, rect));
    outer->addChildControl(folding, ALL, false);
    EXPECT_STREQ(folding->getTypeName(), "CollPane");
    folding->createLayer();
    // The new layer is already current, so naming it "-" collapses the pane immediately. The
    // parent loses the pane's height, 100 - 50 = 50, and gets it back when a layer with another
    // name is shown.
    folding->setLayerName(1, "-");
    EXPECT_TRUE(folding->isCollapsed());
    EXPECT_FLOAT_EQ(outer->getBounds()[3], 50.0f);
    folding->setCurrentLayer(0);
    EXPECT_FALSE(folding->isCollapsed());
    EXPECT_FLOAT_EQ(outer->getBounds()[3], 100.0f);
}

TEST(PaneLayers, NamedLayerHighlightsOrSwitches)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->createLayer();
    pane->setLayerName(0, "Osc");
    pane->setLayerName(1, "Filter");
    pane->setCurrentLayer(1);
    char osc[] = "Osc";
    char filter[] = "Filter";

    // Without "BackHighlight" the named layer is shown.
    pane->handleMessage(nullptr, 'N', 1, osc);
    EXPECT_EQ(pane->getCurrentLayer(), 0);

    AM_Colour highlight(&rig.viewMan, "hl", 0xff0000ff);
    pane->setColourSlot(&highlight, AM_View_Pane::BACK_HIGHLIGHT);
    pane->handleMessage(nullptr, 'N', 1, osc);
    // The value is 1 for "Osc", which is layer 0, and again for "Filter", which is layer 1, so it
    // is not the index of the named layer. Sending 'N' with 0 clears it.
    EXPECT_EQ(pane->getHighlightLayer(), 1);
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    pane->handleMessage(nullptr, 'N', 1, filter);
    EXPECT_EQ(pane->getHighlightLayer(), 1);
    EXPECT_EQ(pane->getCurrentLayer(), 1);
    pane->handleMessage(nullptr, 'N', 0, filter);
    EXPECT_EQ(pane->getHighlightLayer(), AM_View_Pane::NO_HIGHLIGHT);
    // The colour is a local object that goes away before the rig does, so the slot is emptied
    // first; the pane would otherwise be left with a pointer to a destroyed colour.
    pane->setColourSlot(nullptr, AM_View_Pane::BACK_HIGHLIGHT);
}

TEST(PaneLayers, RevealSwitchesToTheChildsLayerUnlessThePressIsElsewhere)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->createLayer();
    pane->createLayer();
    auto* onOne = rig.child(*pane, 0x2);
    auto* onZero = rig.child(*pane, 0x1);
    pane->setCurrentLayer(0);
    // The child asks its parent to bring it into view. Its mask 0x2 names layer 1, so the pane has
    // to leave layer 0 for it.
    onOne->notifyParent();
    EXPECT_EQ(pane->getCurrentLayer(), 1);

    // The control being pressed lies on layer 0 only: switching to layer 2
    // would hide it under the pointer.
    auto* onTwo = rig.child(*pane, 0x4);
    pane->setCurrentLayer(0);
    rig.viewMan.pressedControl = onZero;
    onTwo->notifyParent();
    EXPECT_EQ(pane->getCurrentLayer(), 0);
    rig.viewMan.pressedControl = nullptr;
}

TEST(PaneLayers, HideOnInitStaysHiddenInSweeps)
{
    PaneRig rig;
    AM_View_Pane* outer = rig.pane();
    AM_View_Pane* hidden = rig.pane(0, 0, 50, 50, outer);
    AM_View_Pane* shown = rig.pane(50, 0, 50, 50, outer);
    hidden->setHideOnInit(true);
    // Message 'J' is what makes the flag take effect; setting the flag alone is not checked to
    // hide anything. The test sends it to both panes itself and does not count on the outer pane
    // to pass it down.
    outer->handleMessage(nullptr, 'J', 0, nullptr);
    hidden->handleMessage(nullptr, 'J', 0, nullptr);
    EXPECT_FALSE(hidden->isShown(false));
    // Hiding and showing the parent walks over its children. The pane must tell such a passed-down
    // call from one made on itself, because the sweep has to leave it hidden while a direct call
    // shows it.
    outer->setVisible(false, ALL, false);
    outer->setVisible(true, ALL, false);
    EXPECT_FALSE(hidden->isShown(false));
    EXPECT_TRUE(shown->isShown(false));
    // A direct call shows it.
    hidden->setVisible(true, ALL, false);
    EXPECT_TRUE(hidden->isShown(false));
}

// Showing and hiding walk a parent's children one sibling after another: a
// skin of 100k controls under one parent used to take a stack frame per
// sibling (it overflowed under the address sanitizer). Run on a 256 KiB
// stack, the walk still reaches every sibling with its "with siblings" call,
// so a pane that hides on init in the middle of the list stays hidden.
TEST(PaneLayers, AWalkOverAHundredThousandSiblingsNeedsNoDeepStack)
{
    PaneRig rig;
    AM_View_Pane* outer = rig.pane();
    std::vector<AM_ViewControl*> children;
    AM_View_Pane* hidden = nullptr;
    for (int i = 0; i < 100000; ++i) {
        // The pane that hides on init goes in before knob 50000, so the walk has to carry on past
        // it to reach the second half of the list.
        if (i == 50000) {
            hidden = rig.pane(0, 0, 10, 10, outer);
            hidden->setHideOnInit(true);
        }
        children.push_back(rig.child(*outer, ALL));
    }
    // The lambda captures nothing, so the unary plus below can turn it into the plain function
    // pointer that pthread_create takes. The pane therefore travels through the data argument.
    auto run = [](void* data) -> void* {
        auto* pane = static_cast<AM_View_Pane*>(data);
        pane->setVisible(false, ALL, false);
        pane->setVisible(true, ALL, false);
        return nullptr;
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // 256 KiB shared among 100000 siblings is under three bytes each, so any walk that nests one
    // call per sibling must overflow. The size has to be set before the thread is created.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, +run, outer), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // A step of 9999 samples eleven knobs from 0 to 99990, on both sides of the hidden pane. The
    // last knob falls between steps and is checked on its own.
    for (size_t i = 0; i < children.size(); i += 9999) {
        EXPECT_TRUE(children[i]->isShown(false)) << "sibling " << i;
    }
    EXPECT_TRUE(children.back()->isShown(false));
    EXPECT_FALSE(hidden->isShown(false)) << "the pane that hides on init";
}

TEST(PaneLayers, EmbedAdoptsIntoTheGivenLayer)
{
    PaneRig rig;
    AM_View_Pane* outer = rig.pane();
    AM_View_Pane* target = rig.pane(0, 0, 100, 100, outer);
    target->createLayer();
    auto* knob = rig.child(*outer, ALL);
    // For message ';' the sender is the control to adopt and the number is a layer mask, not an
    // index: 0x2 puts the knob on layer 1.
    target->handleMessage(knob, ';', 0x2, nullptr);
    EXPECT_EQ(knob->getParent(), target);
    EXPECT_EQ(knob->getLayerMask(), 0x2u);
    // An ancestor is never adopted (the tree would become a loop).
    target->handleMessage(outer, ';', 0x1, nullptr);
    EXPECT_EQ(target->getParent(), outer);
}

TEST(PaneLayers, ClonedCopyGetsTheLayers)
{
    PaneRig rig;
    auto* back = new AM_TestShape(&rig.viewMan, 0, "back");
    rig.viewMan.addGraphic(back);
    const float rect[4] = {0, 0, 50, 50};
    auto* original = static_cast<AM_View_Pane*>(AM_View_Pane::createCollapsible(&rig.viewMan, rect));
    rig.viewMan.addTopControl(original, nullptr);
    original->readLayoutProperty("layer", 0, "A");
    // Skipping id 1 makes the pane fill the gap: three layers exist afterwards, and the middle one
    // carries the default name "Layer 2", which the copy must show too.
    original->readLayoutProperty("layer", 2, "C");
    original->readLayoutProperty("graphics", 2, "back");
    original->setRackMember(true);
    // The copy starts as a plain pane with one layer, so its layers, its rack flag and its being
    // collapsible can only come from cloned(). The graphic is shared: both panes point to the same
    // object.
    AM_View_Pane* copy = rig.pane();
    original->cloned(copy);
    EXPECT_EQ(copy->getNumLayers(), 3);
    EXPECT_EQ(copy->getCurrentLayer(), 2);
    EXPECT_STREQ(copy->getLayerName(0), "A");
    EXPECT_STREQ(copy->getLayerName(1), "Layer 2");
    EXPECT_STREQ(copy->getLayerName(2), "C");
    EXPECT_EQ(copy->getGraphic(2), back);
    EXPECT_TRUE(copy->isRackMember());
    EXPECT_TRUE(copy->isCollapsible());
}

// --- input -----------------------------------------------------------------------

TEST(PaneInput, PageLinksAreHeldToThePageRange)
{
    struct Case {
        const char* layerName;
        float page; // -1: none sent
    };
    // 999 is held to 128 and -4 to 0, and both are sent. A link that reads as zero, has no number
    // or overflows sends nothing. Since pages are never negative, -1 can mark those cases.
    const Case cases[] = {{"#page3", 3.0f}, {"#page999", 128.0f}, {"#page0", -1.0f}, {"#pagex", -1.0f},
                          {"#page-4", 0.0f}, {"#page99999999999", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layerName);
        PaneRig rig;
        AM_View_Pane* pane = rig.pane();
        pane->setEditMode(false);
        pane->setLayerName(0, c.layerName);
        const float point[2] = {50, 50};
        pane->mouseDown(point, 0);
        const std::vector<float> sent = rig.updatesOf(rig.page);
        if (c.page < 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent, std::vector<float>{c.page});
        }
    }
}

TEST(PaneInput, RackEdgesReorderAndTheMiddleGoesToTheParent)
{
    PaneRig rig;
    const float outerRect[4] = {0, 0, 200, 300};
    auto* outer = new RecordingParent(&rig.viewMan, outerRect);
    rig.viewMan.addTopControl(outer, nullptr);
    outer->setVisible(true, ALL, false);
    AM_View_Pane* first = rig.pane(0, 0, 200, 50, outer);
    AM_View_Pane* hiddenOne = rig.pane(0, 50, 200, 50, outer);
    AM_View_Pane* member = rig.pane(0, 100, 200, 50, outer);
    hiddenOne->setVisible(false, ALL, false);
    member->setRackMember(true);

    // The member spans y 100 to 150, so 125 is its middle, while 103 and 147 lie three units
    // inside its edges and ask for a move.
    const float middle[2] = {10, 125};
    EXPECT_TRUE(member->mouseDown(middle, 0));
    EXPECT_EQ(outer->presses, 1);

    const float nearTop[2] = {10, 103};
    EXPECT_FALSE(member->mouseDown(nearTop, 0));
    // One press moves the member past both the hidden pane and the first one, as a step over a
    // hidden neighbour would show no change. The press near the bottom puts it back after the
    // first pane, the next visible one.
    EXPECT_EQ(outer->getFirstChild(), member);
    EXPECT_EQ(member->getNextSibling(), first);
    EXPECT_EQ(first->getNextSibling(), hiddenOne);

    const float nearBottom[2] = {10, 147};
    EXPECT_FALSE(member->mouseDown(nearBottom, 0));
    EXPECT_EQ(outer->getFirstChild(), first);
    EXPECT_EQ(first->getNextSibling(), member);
}

TEST(PaneInput, MovableDragStaysInsideTheParent)
{
    PaneRig rig;
    AM_View_Pane* outer = rig.pane(0, 0, 300, 200);
    AM_View_Pane* mover = rig.pane(10, 10, 50, 40, outer);
    // This second child makes the mover no longer the last sibling, so the check after the press
    // proves that the press moved it there.
    rig.pane(100, 100, 50, 40, outer);
    mover->setMovable(true);
    const float press[2] = {20, 20};
    EXPECT_TRUE(mover->mouseDown(press, 0));
    EXPECT_EQ(mover->getNextSibling(), nullptr); // drawn last, on top
    // The pointer was pressed 10 units inside the pane on both axes, and that offset is kept.
    // Hence y is 25 - 10 = 15, while x would be 890 and is held to 300 - 50 = 250, where the right
    // edges meet.
    const float far[2] = {900, 25};
    mover->mouseDrag(far);
    EXPECT_FLOAT_EQ(mover->getBounds()[0], 250.0f);
    EXPECT_FLOAT_EQ(mover->getBounds()[1], 15.0f);
    const float back[2] = {-500, -500};
    mover->mouseDrag(back);
    EXPECT_FLOAT_EQ(mover->getBounds()[0], 0.0f);
    EXPECT_FLOAT_EQ(mover->getBounds()[1], 0.0f);
}

TEST(PaneInput, ClickThroughAndDisabledMenu)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->readLayoutProperty("clickThrough", 0, "YES");
    const float point[2] = {50, 50};
    // In edit mode the pane is still found, or it could not be picked for editing. With edit mode
    // off the same point finds nothing, so a press can go to what lies behind.
    EXPECT_EQ(pane->findControlAt(point, false, nullptr), pane); // edit mode
    pane->setEditMode(false);
    EXPECT_EQ(pane->findControlAt(point, false, nullptr), nullptr);

    pane->readLayoutProperty("disableStandardMenu", 0, "YES");
    EXPECT_FALSE(pane->mouseDown(point, 0x2));
    EXPECT_FALSE(rig.viewMan.isMenuOpen());
}

TEST(PaneInput, DoubleClickAndRenameLayerUseTheTextInput)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    const float point[2] = {5, 5};
    pane->doubleClick(point, 0);
    ASSERT_EQ(rig.viewMan.textRequests.size(), 1u);
    // The request carries the pane's own name storage, so typed text goes straight into the name.
    // Its 32 bytes leave room for 31 characters and the terminator.
    EXPECT_EQ(rig.viewMan.textRequests[0].buffer, pane->getName());
    EXPECT_EQ(rig.viewMan.textRequests[0].bufferSize, 32);
}

// --- slots and script lines ------------------------------------------------------

TEST(PaneScript, GraphicsLinesGoToTheirLayerAndMenusToTheCurrentOne)
{
    PaneRig rig;
    auto* back0 = new AM_TestShape(&rig.viewMan, 0, "back0");
    auto* back2 = new AM_TestShape(&rig.viewMan, 0, "back2");
    rig.viewMan.addGraphic(back0);
    rig.viewMan.addGraphic(back2);
    AM_View_Pane* pane = rig.pane();
    // Reading id 2 on a new pane creates the layers up to it, so the graphics lines that follow
    // find theirs. The id of a graphics line is a layer number, and the lines may come in any
    // order.
    pane->readLayoutProperty("layer", 2, "Third");
    pane->readLayoutProperty("graphics", 2, "back2");
    pane->readLayoutProperty("graphics", 0, "back0");
    EXPECT_EQ(pane->getGraphic(0), back0);
    EXPECT_EQ(pane->getGraphic(2), back2);
    EXPECT_EQ(pane->getGraphic(1), nullptr);
    EXPECT_EQ(pane->getNumGraphicSlots(), 1);

    pane->setCurrentLayer(1);
    // Here the 0 is a slot number, not a layer: there is one slot, and it stands for the current
    // layer's graphic. With layer 1 current, the shape lands there and the other layers keep
    // theirs.
    pane->setGraphicSlot(back0, 0);
    EXPECT_EQ(pane->getGraphic(1), back0);
    pane->readLayoutProperty("graphics", 2, "none");
    EXPECT_EQ(pane->getGraphic(2), nullptr);
}

// Ids from a skin outside the 32 layers, and a name longer than a layer
// name, once wrote past the layer table or shifted past 31 bits.
TEST(PaneScript, OutOfRangeLayerIdsAndLongNamesAreHeld)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    AM_LogCapture log;
    // -1 and 32 lie just outside the two ends of the valid range 0 to 31. The count must stay at
    // 1, so a refused id may not create layers on the way.
    for (const int32_t id : {-1, 32, 255}) {
        SCOPED_TRACE(id);
        pane->readLayoutProperty("layer", id, "bad");
        pane->readLayoutProperty("graphics", id, "none");
        pane->setLayerName(id, "bad");
        EXPECT_EQ(pane->getNumLayers(), 1);
    }
    EXPECT_NE(log.take().find("refused"), std::string::npos);

    const std::string longName(100, 'x');
    pane->readLayoutProperty("layer", 31, longName.c_str());
    EXPECT_EQ(pane->getNumLayers(), 32);
    EXPECT_EQ(std::string(pane->getLayerName(31)), std::string(31, 'x'));
    pane->setCurrentLayer(31);
    EXPECT_EQ(pane->getCurrentLayer(), 31);

    // Cut on a character boundary: 15 two-byte characters fit in 31 bytes.
    std::string wide;
    for (int i = 0; i < 20; ++i) {
        wide += "\xc3\xa9";
    }
    pane->setLayerName(3, wide.c_str());
    EXPECT_EQ(std::strlen(pane->getLayerName(3)), 30u);
}

TEST(PaneScript, NewPaneWritesItsConstructionValues)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    pane->setName("Main");
    const std::string text = written(*pane);
    for (const char* expected :
         {"\nPROPERTY control='Main' name='layer' id='0' value='Layer 1'",
          "\nPROPERTY control='Main' name='BlendMode' id='0' value='normal'",
          "\nPROPERTY control='Main' name='Radius' id='0' value='12.00'",
          "\nPROPERTY control='Main' name='isAboveOverlays' id='0' value='NO'"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:" << text;
    }
    // A pane that is not movable writes no line for it, whereas isAboveOverlays is written even
    // when it is "NO". A reader therefore has to take a missing movable line as off.
    EXPECT_EQ(text.find("movable"), std::string::npos);
}

TEST(PaneScript, FixtureWritesBackByteForByte)
{
    PaneRig rig;
    // Graphics lines refer to shapes by name, so both shapes have to be registered before the
    // fixture is read.
    rig.viewMan.addGraphic(new AM_TestShape(&rig.viewMan, 0, "tabB"));
    rig.viewMan.addGraphic(new AM_TestShape(&rig.viewMan, 0, "tabC"));
    const std::string fixture = "\nPROPERTY control='Tabs' name='layer' id='0' value='Osc'"
                                "\nPROPERTY control='Tabs' name='layer' id='1' value='Filter'"
                                "\nPROPERTY control='Tabs' name='graphics' id='1' value='tabB'"
                                "\nPROPERTY control='Tabs' name='layer' id='2' value='#page2'"
                                "\nPROPERTY control='Tabs' name='graphics' id='2' value='tabC'"
                                "\nPROPERTY control='Tabs' name='movable' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='hideOnInit' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='RackMember' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='clickThrough' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='disableStandardMenu' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='BlendMode' id='0' value='multiply'"
                                "\nPROPERTY control='Tabs' name='Inset' id='0' value='3.00'"
                                "\nPROPERTY control='Tabs' name='Radius' id='0' value='6.50'"
                                "\nPROPERTY control='Tabs' name='useOffscreen' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='keepOffscreenCached' id='0' value='NO'"
                                "\nPROPERTY control='Tabs' name='isAboveOverlays' id='0' value='NO'"
                                "\nPROPERTY control='Tabs' name='Z Layer' id='0' value='3'"
                                "\nPROPERTY control='Tabs' name='clickThrough' id='0' value='YES'"
                                "\nPROPERTY control='Tabs' name='disableStandardMenu' id='0' value='YES'";
    AM_View_Pane* pane = rig.pane();
    // The writer puts the control's name in each line, so the pane must be called "Tabs" for the
    // bytes to match. The order of the fixture's lines is the writer's order for the same reason.
    pane->setName("Tabs");
    readLines(*pane, fixture);
    EXPECT_EQ(pane->getNumLayers(), 3);
    // The control base writes the CONTROL line, the colour slots and layer
    // 0's graphic before the pane's own lines.
    const std::string baseLines = "\n\nCONTROL type='Pane' name='Tabs' bounds='0.00 0.00 200.00 100.00' layerMask='ffffffff'"
                                  "\nPROPERTY control='Tabs' name='colours' id='0' value='none'"
                                  "\nPROPERTY control='Tabs' name='colours' id='1' value='none'"
                                  "\nPROPERTY control='Tabs' name='colours' id='2' value='none'"
                                  "\nPROPERTY control='Tabs' name='colours' id='3' value='none'"
                                  "\nPROPERTY control='Tabs' name='graphics' id='0' value='none'";
    EXPECT_EQ(written(*pane), baseLines + fixture);
}

TEST(PaneScript, OldCacheKeysAndFlagsReadOnlyTheirWord)
{
    PaneRig rig;
    AM_View_Pane* pane = rig.pane();
    // Only upper-case "YES" and "NO" count; other spellings leave a flag as it was. The cache flag
    // starts on and is written only when off, so its missing line shows that "no" was ignored. The
    // key OScache is read but written back as keepOffscreenCached.
    pane->readLayoutProperty("movable", 0, "yes");
    pane->readLayoutProperty("OScache", 0, "no");
    EXPECT_FALSE(pane->isMovable());
    EXPECT_EQ(written(*pane).find("keepOffscreenCached"), std::string::npos);
    pane->readLayoutProperty("OScache", 0, "NO");
    EXPECT_NE(written(*pane).find("name='keepOffscreenCached' id='0' value='NO'"), std::string::npos);
}

// The rounded pane's look is the shared "defaultRoundRect": written with the
// graphics and found again when the pane's lines are read after a reload.
TEST(PaneScript, RoundedPaneKeepsItsLookAcrossSaveAndReload)
{
    // Only this text outlives the first rig. The second rig starts without the shape, so finding
    // it there proves that the written lines are enough to rebuild it.
    std::string graphicLines;
    {
        PaneRig rig;
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, "defaultBackground", 0x303030ff));
        auto* pane = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(&rig.viewMan, nullptr));
        rig.viewMan.addTopControl(pane, nullptr);
        AM_Graphic* shape = pane->getGraphic(0);
        ASSERT_NE(shape, nullptr);
        EXPECT_STREQ(shape->getName(), "defaultRoundRect");
        EXPECT_STREQ(pane->getTypeName(), "Pane");
        // A second rounded pane shares it.
        auto* again = static_cast<AM_View_Pane*>(AM_View_Pane::createRounded(&rig.viewMan, nullptr));
        rig.viewMan.addTopControl(again, nullptr);
        EXPECT_EQ(again->getGraphic(0), shape);

        char* text = nullptr;
        size_t size = 0;
        std::FILE* file = open_memstream(&text, &size);
        shape->writeScript(file);
        std::fclose(file);
        graphicLines.assign(text, size);
        std::free(text);
    }
    PaneRig reloaded;
    // The graphics come first because the pane's line looks the shape up by name.
    AM_applyGraphicScript(reloaded.viewMan, graphicLines);
    AM_View_Pane* pane = reloaded.pane();
    pane->readLayoutProperty("graphics", 0, "defaultRoundRect");
    ASSERT_NE(pane->getGraphic(0), nullptr);
    EXPECT_STREQ(pane->getGraphic(0)->getTypeName(), "rounded rect");
}

} // namespace
