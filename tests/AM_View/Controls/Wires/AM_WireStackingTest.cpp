// The cables over the shipping view manager (the headless editor): a cable
// that joins the overlay list raises the cables that pass over its plugs
// above itself, cables that pass over each other's plugs raise each other
// once, not for ever, and a redraw of a rectangle that meets a cable but
// neither of its plugs paints the cable there. In the skin editor, an output
// plug's menu names it after a source of the last source menu that has no
// plug yet, and the input plugs of that source hang their cables from it.

#include "AM_View/Controls/Wires/AM_View_Wires.h"

#include "AM_View/GuiObject/AM_GuiObject.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_MenuTableProbe.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Context.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct StackRig {
    explicit StackRig(const std::string& plugs, bool skinEditor = false)
    {
        AM_Wires::resetForTests();
        editor.skinEditor = skinEditor;
        for (const char* name : {"S1", "S2", "S3"}) {
            sources.push_back(editor.engine.addParameter("Mod1", name, name, AM_ParamTypeInteger, 0, 4, 0));
        }
        editor.writeScript("COLOUR name='grey' rgba='c0c0c0ff'\n"
                           "CONTROL type='Pane' name='Main' bounds='0 0 500 300' parent='root' layerMask='ffffffff'\n"
                           "PROPERTY control='Main' name='colours' id='0' value='grey'\n"
                           "PROPERTY control='Main' name='colours' id='1' value='none'\n" +
                           plugs);
        viewMan = &editor.open(500, 300);
    }
    AM_View_WireIn* plug(const char* name)
    {
        return dynamic_cast<AM_View_WireIn*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
    void select(int32_t source, float value) { editor.bridge.updateParameter(sources[static_cast<size_t>(source)], &value); }
    std::vector<AM_ViewControl*> overlays() const
    {
        std::vector<AM_ViewControl*> out;
        for (int32_t i = 0; viewMan->getOverlayPane(i); ++i) {
            out.push_back(viewMan->getOverlayPane(i));
        }
        return out;
    }

    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    std::vector<int32_t> sources;
};

std::string wireOut(const char* name, int x, int y)
{
    return "CONTROL type='Wire Out' name='" + std::string(name) + "' bounds='" + std::to_string(x) + " " +
           std::to_string(y) + " 24 24' parent='Main'\n";
}

std::string wireIn(const char* name, int x, int y, const char* source)
{
    return "CONTROL type='Wire In' name='" + std::string(name) + "' bounds='" + std::to_string(x) + " " +
           std::to_string(y) + " 24 24' parent='Main'\nPARAMETER control='" + name +
           "' port='Wire Param' module='Mod1' parameter='" + source + "'\n";
}

TEST(WireStacking, ACableOverTheNewCablesPlugsIsRaisedAboveIt)
{
    // B sags from (22, 22) to (382, 22) through (202, 52), right over A's
    // plug; A hangs straight down from (200, 272); C lies far from both.
    StackRig rig(wireOut("Wire@1", 10, 10) + wireIn("B", 370, 10, "S1") + wireOut("Wire@2", 188, 260) +
                 wireIn("A", 188, 40, "S2") + wireOut("Wire@3", 10, 150) + wireIn("C", 100, 150, "S3"));
    AM_View_WireIn* a = rig.plug("A");
    AM_View_WireIn* b = rig.plug("B");
    AM_View_WireIn* c = rig.plug("C");
    ASSERT_TRUE(a && b && c);
    rig.select(0, 1); // B
    rig.select(1, 2); // A: B passes over its plug
    ASSERT_TRUE(a->isPlugged() && b->isPlugged());
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{a, b})) << "B is drawn over A's plug";
    rig.select(2, 3); // C passes over nobody's plug and nobody over its own
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{a, b, c}));
    rig.select(1, 0);
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{b, c})) << "a pulled cable leaves the list";
    rig.select(1, 2);
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{c, a, b})) << "and B is raised again when it is back";
}

TEST(WireStacking, CablesOverEachOthersPlugsRaiseEachOtherOnce)
{
    // X sags from (22, 100) to (382, 100) over Y's plug at (202, 140); Y
    // runs from there to (420, 56) over X's plug at (382, 100).
    StackRig rig(wireOut("Wire@1", 10, 88) + wireIn("X", 370, 88, "S1") + wireOut("Wire@2", 408, 44) +
                 wireIn("Y", 190, 128, "S2"));
    AM_View_WireIn* x = rig.plug("X");
    AM_View_WireIn* y = rig.plug("Y");
    ASSERT_TRUE(x && y);
    rig.select(1, 2); // Y
    rig.select(0, 1); // X raises Y; Y does not raise X back
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{x, y}));
    rig.select(1, 0);
    rig.select(1, 2); // now Y raises X
    EXPECT_EQ(rig.overlays(), (std::vector<AM_ViewControl*>{y, x}));
}

TEST(WireOverlayPass, ARedrawOfTheCablesMiddleAlonePaintsTheCableThere)
{
    StackRig rig(wireOut("Wire@1", 10, 10) + wireIn("B", 370, 10, "S1"));
    AM_View_WireIn* b = rig.plug("B");
    ASSERT_NE(b, nullptr);
    rig.select(0, 1);
    rig.viewMan->redraw(nullptr);
    const Point* points = nullptr;
    int32_t count = 0;
    b->getCablePoints(&points, &count);
    ASSERT_GT(count, 8);
    AM_Context* context = rig.viewMan->getDrawContext();
    ASSERT_NE(context, nullptr);
    const auto pixel = [&](Point p) {
        context->beginPixelAccess();
        const PixelBGRA got = context->getPixels()[static_cast<int32_t>(p.y) * context->getStride() +
                                                   static_cast<int32_t>(p.x)];
        context->endPixelAccess();
        return std::vector<int32_t>{got.red, got.green, got.blue};
    };
    const Point middle = points[count / 2];
    const Point nearPlug = points[count - 2]; // by the output plug (the input plug repaints with its colour)
    const auto middleBefore = pixel(middle);

    // Both places painted over behind the view manager's back; then only
    // the middle, far from both plugs, is drawn again.
    const std::vector<int32_t> blue = {0, 0, 255};
    context->setClipRect(Rect{0, 0, 500, 300});
    context->setColourRGBA32(0x0000FFFF);
    for (const Point p : {middle, nearPlug}) {
        context->fillRect(Rect{p.x - 2, p.y - 2, 4, 4});
    }
    ASSERT_EQ(pixel(middle), blue);
    const float dirty[4] = {middle.x - 5, middle.y - 5, 10, 10};
    rig.viewMan->invalidateRect(dirty);
    rig.viewMan->redraw(nullptr);
    const auto middleAfter = pixel(middle);
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(middleAfter[c], middleBefore[c], 16) << "the cable is painted where only its middle was dirty";
    }
    EXPECT_EQ(pixel(nearPlug), blue) << "and nothing else is";
}

// The sources "0" to "4" of S1; "1" has its plug. The skin editor's menu of
// the spare plug offers the others after the base entries, only once an
// input plug's source menu was shown; the one chosen names the plug, which
// the skin then keeps, and the input plug of that source plugs into it.
TEST(WireEditMenu, ASparePlugTakesTheNameOfASourceWithoutAPlug)
{
    StackRig rig(wireOut("Wire@1", 10, 10) + wireOut("Spare", 10, 100) + wireIn("B", 370, 10, "S1"), true);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    auto* spare = dynamic_cast<AM_View_WireOut*>(AM_GuiObject::findChildByName(vm.getFirstTopControl(), "Spare"));
    AM_View_WireIn* b = rig.plug("B");
    ASSERT_TRUE(spare && b);
    ASSERT_TRUE(vm.isEditMode());
    const float onSpare[2] = {22, 112};
    const auto sourceEntries = [&vm, &onSpare] {
        vm.mouseDown(onSpare, AM_InputModifier::CONTEXT);
        vm.mouseUp(onSpare);
        std::vector<std::string> titles;
        const std::vector<AM_MenuEntry> entries = vm.getMenuEntries();
        for (const AM_MenuEntry& entry : entries) {
            if (entry.tag == AM_View_WireOut::MENU_CREATE_PLUG && !(entry.flags & AM_MenuTable::PARENT_MASK)) {
                titles.emplace_back(entry.title);
            }
        }
        return titles;
    };
    EXPECT_TRUE(sourceEntries().empty()) << "no source menu was shown yet";
    EXPECT_EQ(vm.getMenuOwner(), spare);
    EXPECT_GT(AM_MenuTableProbe::findUnder(vm.getMenuEntries(), 0, "Rename Control"), 0) << "the base entries";

    vm.setEditMode(false);
    const float onB[2] = {382, 22};
    vm.mouseDown(onB, AM_InputModifier::CONTEXT);
    vm.mouseUp(onB);
    ASSERT_EQ(vm.getMenuOwner(), b) << "B's source menu";
    vm.closeMenu();
    vm.setEditMode(true);

    EXPECT_EQ(sourceEntries(), (std::vector<std::string>{"0", "2", "3", "4"}));
    const std::vector<std::string> top = AM_MenuTableProbe::titlesUnder(vm.getMenuEntries(), 0);
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(top[top.size() - 5], "-") << "a separator between the base entries and the sources";
    ASSERT_TRUE(vm.chooseMenuEntry(AM_MenuTableProbe::findUnder(vm.getMenuEntries(), 0, "3")));
    EXPECT_STREQ(spare->getName(), "Wire@3");
    EXPECT_EQ(sourceEntries(), (std::vector<std::string>{"0", "2", "4"}));

    rig.select(0, 3);
    EXPECT_EQ(b->getOutput(), spare) << "B's cable hangs from the renamed plug";
    vm.writeGuiScript();
    const std::string saved = AM_Test::readFile(rig.editor.resourceFolder + "/Drumkrake.txt");
    EXPECT_NE(saved.find("CONTROL type='Wire Out' name='Wire@3'"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("name='Spare'"), std::string::npos);
}

} // namespace
