// The text controls inside the real view manager (headless, over an
// off-screen surface): made from a GUI script through the registry, a bound
// label edited through the view manager's text request with a scripted
// answer, a cancelled request, and the registry's name labels.

#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n"
                         "CONTROL type='Label' name='Note' bounds='10 10 100 12' parent='Main'\n"
                         "PARAMETER control='Note' port='Text' module='Osc' parameter='Note'\n"
                         "CONTROL type='TextInput' name='Search' bounds='10 40 100 12' parent='Main'\n"
                         "PROPERTY control='Search' name='labeltext' id='0' value='kick'\n";

struct EditorRig {
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
    int32_t note = -1;
    EditorRig()
    {
        note = editor.engine.addParameter("Osc", "Note", "Osc Note", AM_ParamTypeText, 0, 64);
        editor.engine.texts[static_cast<size_t>(note)] = "first";
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
    }
    template <typename Control>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), name));
    }
};

TEST(TextControlsEditor, ABoundLabelTakesAScriptedTextOnceAsOneUndoStep)
{
    EditorRig rig;
    auto* label = rig.find<AM_View_Label>("Note");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getEditLength(), 64);
    EXPECT_STREQ(label->getLongText(), "first");
    EXPECT_STREQ(rig.find<AM_View_TextInput>("Search")->getText(), "kick");

    rig.viewMan->getUndoHistory().clearUndoHistory();
    rig.editor.bridge.calls.clear();
    rig.viewMan->scriptedTexts.push_back("second");
    const float point[2] = {20, 15};
    rig.viewMan->mouseDoubleClick(point, 0);
    const auto updates = rig.editor.bridge.callsOf("update");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].text, "second");
    EXPECT_EQ(rig.editor.engine.texts[static_cast<size_t>(rig.note)], "second");
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);

    rig.editor.bridge.calls.clear();
    rig.viewMan->mouseDoubleClick(point, 0);
    EXPECT_TRUE(rig.viewMan->isTextInputOpen());
    rig.viewMan->cancelText();
    EXPECT_TRUE(rig.editor.bridge.calls.empty()) << "a cancel leaves the bridge log empty";
    EXPECT_EQ(rig.viewMan->getUndoHistory().getStepCount(), 1);
}

TEST(TextControlsEditor, TheRegistrysNameLabelsSitAgainstTheirControl)
{
    EditorRig rig;
    const float rect[4] = {100, 50, 64, 12};
    AM_ViewControl* display = rig.viewMan->createControl("ValueDisplay", rect);
    ASSERT_NE(dynamic_cast<AM_View_ValueDisplay*>(display), nullptr);
    rig.viewMan->getRootView()->addChildControl(display, AM_ViewControl::ALL_LAYERS, false);
    const ControlTypeRecord* record = rig.viewMan->findControlType("ValueDisplay");
    ASSERT_NE(record, nullptr);
    display->addCaptionLabel(static_cast<int32_t>(record->captionPlacement));
    auto* label = dynamic_cast<AM_View_Label*>(display->getFirstChild());
    ASSERT_NE(label, nullptr);
    const float* b = label->getBounds();
    EXPECT_EQ(b[0], 100.0f);
    EXPECT_EQ(b[1], 62.0f);
    EXPECT_EQ(b[2], 64.0f);
    EXPECT_EQ(b[3], 12.0f);
    EXPECT_STREQ(label->getText(), display->getName());
    for (const char* type : {"Label", "TextInput", "Header", "StateButton"}) {
        SCOPED_TRACE(type);
        AM_ViewControl* made = rig.viewMan->createControl(type, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getTypeName(), type);
        delete made;
    }
}

} // namespace

TEST(TextControlsEditor, EachNewTextControlTakesTheFontPreferencesAsTheyAreThen)
{
    EditorRig rig;
    const float rect[4] = {0, 0, 40, 12};
    std::vector<std::unique_ptr<AM_ViewControl>> made;
    const auto make = [&] {
        made.emplace_back(AM_View_Label::create(rig.viewMan, rect));
        return static_cast<AM_View_Label*>(made.back().get());
    };
    const AM_View_Label* first = make();
    EXPECT_EQ(first->getFontSize(), 9.0f);
    EXPECT_EQ(first->getFontVOffset(), -2.0f);
    EXPECT_EQ(first->getFontAlignment(), 1);
    EXPECT_STREQ(rig.viewMan->findPreference("Font", "FontSize", 0), "9.000000") << "made by the first";

    rig.viewMan->setPreference("Font", "FontSize", "14", 0, 2, false);
    rig.viewMan->setPreference("Font", "FontVAlignment", "2", 0, 2, false);
    for (int i = 0; i < 2; ++i) {
        const AM_View_Label* next = make();
        EXPECT_EQ(next->getFontSize(), 14.0f);
        EXPECT_EQ(next->getFontVAlignment(), 2);
        EXPECT_EQ(next->getFontVOffset(), -2.0f);
    }
    rig.viewMan->setPreference("Font", "FontSize", "big", 0, 2, false);
    EXPECT_EQ(make()->getFontSize(), 0.0f) << "a stored value that does not read";
}
