// The choice lists of the editor and header inspector rows: their exact
// entries and order, the stored texts they turn back into values ("center",
// "circle" in each editor that has a dot shape, "undeline"), the header
// rows bounded by their maxima, the MIDI controller list's first entry, and
// the envelope clipboard as the program loads it.

#include "AM_View/Controls/Editors/AM_MultiStageRig.h"

#include "AM_View/Controls/AM_ChoiceLists.h"
#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AudioModulesFrame/AM_SharedTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Taken while the program loads, before any test can copy an envelope.
const MultiStageEnvelope clipboardAtLoad = AM_View_MultiStage::getClipboard();
const bool clipboardFullAtLoad = AM_View_MultiStage::hasClipboard();

using Names = std::vector<std::string>;

// The names of a choice list up to its empty end entry.
std::vector<std::string> namesOf(const char (*list)[32])
{
    std::vector<std::string> out;
    for (; list && (*list)[0] != '\0'; ++list) {
        out.emplace_back(*list);
    }
    return out;
}

// The row of that name in a control's inspector table.
PropertyEntry rowOf(AM_ViewControl* control, const char* name)
{
    PropertyEntry rows[128];
    const int32_t count = control->getPropertyNames(rows);
    for (int32_t i = 0; i < count; ++i) {
        if (std::string(rows[i].name) == name) {
            return rows[i];
        }
    }
    ADD_FAILURE() << "no row " << name;
    return PropertyEntry{};
}

int32_t valueOf(AM_ViewControl* control, const char* name)
{
    const PropertyEntry row = rowOf(control, name);
    return row.value ? *static_cast<int32_t*>(row.value) : -1;
}

TEST(EditorChoiceLists, TheListsHoldTheirEntriesInOrder)
{
    EXPECT_EQ(namesOf(AM_FontControl::HORIZONTAL_NAMES), (Names{"left", "center", "right"}));
    EXPECT_EQ(namesOf(AM_FontControl::VERTICAL_NAMES), (Names{"top", "center", "bottom"}));
    EXPECT_EQ(namesOf(DotShapeNames), (Names{"square", "circle"}));
    AM_ControlRig rig;
    auto* header = rig.make<AM_ViewControl>("Header");
    const struct {
        const char* row;
        Names names;
        float maximum;
    } header_rows[] = {{"text truncation", {"none", "left"}, 1},
                       {"render style", {"none", "undeline"}, 1},
                       {"triangle position", {"none", "left", "right"}, 2}};
    for (const auto& r : header_rows) {
        SCOPED_TRACE(r.row);
        const PropertyEntry row = rowOf(header, r.row);
        EXPECT_EQ(namesOf(row.choices), r.names);
        EXPECT_EQ(row.max, r.maximum);
    }
    const auto& controllers = midiControllerChoices();
    ASSERT_FALSE(controllers.empty());
    EXPECT_STREQ(controllers.front().c_str(), "None");
}

TEST(EditorChoiceLists, StoredTextsTurnBackIntoValues)
{
    AM_MultiStageRig rig;
    rig.addType("GenericStep", &AM_View_StepEditor::create, 132, 68);
    struct Case {
        const char* type;
        const char* row;
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"GenericStep", "dot shape", "circle", 1}, {"MultiStage", "dot shape", "circle", 1},
        {"Scale4", "dot shape", "circle", 1},      {"MultiStage", "dot shape", "square", 0},
        {"Label", "FontAlignment", "center", 1},   {"Label", "FontAlignment", "right", 2},
        {"Header", "render style", "undeline", 1}, {"Header", "triangle position", "right", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        auto* control = rig.make<AM_ViewControl>(c.type);
        control->readLayoutProperty(c.row, 0, c.text);
        EXPECT_EQ(valueOf(control, c.row), c.value);
    }
}

// The graph styles the data graphs share: a stored text turns back into its
// index only when it matches exactly; anything else is no style, so the
// reader keeps the value it had.
TEST(EditorChoiceLists, GraphStylesMatchOnlyTheirExactTexts)
{
    Names styles;
    for (const FixedString32& name : GraphStyleNames) {
        if (!name.empty()) {
            styles.emplace_back(name.c_str());
        }
    }
    EXPECT_EQ(styles, (Names{"eco", "fast", "glow", "fire", "wind"}));
    EXPECT_TRUE(GraphStyleNames.back().empty()) << "the reader needs the end entry";
    EXPECT_EQ(AM_DataGraphModes::modeOfName("glow"), 2);
    EXPECT_EQ(AM_DataGraphModes::modeOfName("wind"), 4);
    for (const char* text : {"", "Glow", "x", "glow "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AM_DataGraphModes::modeOfName(text), -1);
    }
}

TEST(EditorChoiceLists, TheEnvelopeClipboardIsZeroBeforeAnyCopy)
{
    EXPECT_FALSE(clipboardFullAtLoad);
    EXPECT_EQ(AM_MultiStageRig::bytesOf(clipboardAtLoad), std::string(560, '\0'));
}

} // namespace
