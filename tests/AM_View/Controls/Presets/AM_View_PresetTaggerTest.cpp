// The preset tagger over a real "Presets" list and database (the tag
// filter's vocabulary): click sequences with the cells they leave set and
// what they wrote into the database rows, the preset file's meta block and
// the list's "PCore" texts; the guards that keep a click from writing; the
// cell geometry and the message of the two-column layout.

#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"

#include "AM_View/Controls/Presets/AM_PresetTagRig.h"
#include "AM_View/support/AM_LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace AM_PresetTagTest;

constexpr char kSkin[] =
    "CONTROL type='Pane' name='Main' bounds='0 0 600 500'\n"
    "CONTROL type='PresetTagger' name='CatTagger' bounds='10 10 220 100' parent='Main'\n"
    "CONTROL type='PresetTagger' name='FeatTagger' bounds='240 10 100 100' parent='Main'\n"
    "CONTROL type='PresetTagger' name='CharTagger' bounds='350 10 200 100' parent='Main'\n"
    "PARAMETER control='CatTagger' port='meta text' module='PCore' parameter='MetaCat'\n"
    "PARAMETER control='FeatTagger' port='meta text' module='PCore' parameter='MetaF'\n"
    "PARAMETER control='CharTagger' port='meta text' module='PCore' parameter='MetaCha'\n";

/// A click: on main cell `index`, or (sub) on cell `index` of the open
/// sub-group's column.
struct Click {
    int index;
    bool sub = false;
};

struct TaggerRig : Rig {
    explicit TaggerRig(Options options = {}) : Rig(kSkin, options)
    {
        categories = fx.find<AM_View_PresetTagger>("CatTagger");
        features = fx.find<AM_View_PresetTagger>("FeatTagger");
        character = fx.find<AM_View_PresetTagger>("CharTagger");
    }
    /// The preset saved with its tags; the taggers follow its meta block
    /// through their ports, as after a load.
    int64_t load(const std::vector<int64_t>& tags)
    {
        const int64_t id = saveTagged("Tagged", tags);
        fx.list->updateTagParameters(kMono); // the list's texts, as a load writes them
        const AM_PresetMeta meta = fileMeta();
        setCore("MetaCat", meta.categories);
        setCore("MetaF", meta.features);
        setCore("MetaCha", meta.character);
        return id;
    }
    void click(AM_View_PresetTagger* tagger, Click at)
    {
        const std::vector<AM_View_PresetTagger::Cell> cells = at.sub ? tagger->subGroupCells() : tagger->mainCells();
        ASSERT_LT(static_cast<size_t>(at.index), cells.size());
        const Rect& r = cells[static_cast<size_t>(at.index)].rect;
        const float point[2] = {r.x + r.width / 2, r.y + r.height / 2};
        tagger->mouseDown(point, 0);
    }
    AM_View_PresetTagger* categories = nullptr;
    AM_View_PresetTagger* features = nullptr;
    AM_View_PresetTagger* character = nullptr;
};

TEST(PresetTagger, ClickSequences)
{
    struct Case {
        const char* name;
        Options options;
        int tagger; // 0 categories, 1 features, 2 character
        std::vector<int64_t> tags;
        std::vector<Click> clicks;
        std::vector<int64_t> expected; // presetTags, the rows and the texts alike
        std::string categoriesText;    // of the meta block and the list's "MetaCat"
        std::string messageBox;        // the list's box, "" none
    };
    const Case cases[] = {
        {"a sub-tag removes the head tag", {}, 0, {kDrumsHead}, {{0}, {0, true}}, {kKick}, "Drums:Kick", ""},
        {"clearing the last sub-tag restores the head tag", {}, 0, {kKick}, {{0}, {0, true}}, {kDrumsHead}, "Drums:Drums", ""},
        {"a second sub-tag keeps the first", {}, 0, {kKick}, {{0}, {1, true}}, {kKick, kSnare}, "Drums:Kick,Drums:Snare", ""},
        {"the open sub-group's cell clears its sub-tags first",
         {},
         0,
         {kKick, kSnare, kSub},
         {{0}, {0}},
         {kSub},
         "Bass:Sub",
         ""},
        {"and then sets the head tag", {}, 0, {kKick, kSub}, {{0}, {0}, {0}}, {kDrumsHead, kSub}, "Drums:Drums,Bass:Sub", ""},
        {"a click on another sub-group only opens it", {}, 0, {kKick}, {{1}}, {kKick}, "Drums:Kick", ""},
        {"a pair clears its partner", {}, 2, {kBright, kMono}, {{1}}, {kDark}, "", ""},
        {"a flat cell toggles", {}, 1, {kMono}, {{1}, {0}}, {kArp}, "", ""},
        {"the eleventh category tag is refused",
         {false, 10},
         0,
         {kKick, kSnare, kSub, 30002, 30003, 30004, 30005, 30006, 30007, 30008},
         {{0}},
         {kKick, kSnare, kSub, 30002, 30003, 30004, 30005, 30006, 30007, 30008},
         "Drums:Kick,Drums:Snare,Bass:Sub,Bass:B1,Bass:B2,Bass:B3,Bass:B4,Bass:B5,Bass:B6,Bass:B7",
         "Tag could not be set.|Preset exceeded maximum number of category tags."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaggerRig rig(c.options);
        AM_View_PresetTagger* tagger = c.tagger == 0 ? rig.categories : c.tagger == 1 ? rig.features : rig.character;
        ASSERT_NE(tagger, nullptr);
        const int64_t id = rig.load(c.tags);
        for (const Click& click : c.clicks) {
            rig.click(tagger, click);
        }
        EXPECT_EQ(tagger->presetTags, c.expected);
        // The rows of the tagger's group (categories 20000 to 49999, character 5xxxx, features 6xxxx).
        const int64_t first = c.tagger == 0 ? 20000 : c.tagger == 1 ? 60000 : 50000;
        const int64_t last = c.tagger == 0 ? 49999 : first + 9999;
        std::vector<int64_t> rows;
        for (const int64_t row : rig.tagRows(id)) {
            if (row >= first && row <= last) {
                rows.push_back(row);
            }
        }
        EXPECT_EQ(rows, c.expected) << "the rows";
        EXPECT_EQ(rig.fileMeta().categories, c.categoriesText) << "the meta block";
        if (c.tagger == 0) {
            EXPECT_EQ(rig.listCore("MetaCat"), c.categoriesText) << "the list's PCore text";
        }
        const std::vector<std::string>& boxes = rig.fx.presetEditor.messageBoxes;
        if (c.messageBox.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{c.messageBox});
        }
    }
}

TEST(PresetTagger, TextsFollowEachChange)
{
    TaggerRig rig;
    rig.load({kBright, kMono});
    rig.click(rig.character, {1});
    EXPECT_EQ(rig.fileMeta().character, "Dark");
    EXPECT_EQ(rig.listCore("MetaCha"), "Dark");
    EXPECT_EQ(rig.fileMeta().features, "Mono") << "other groups stay";
    rig.click(rig.features, {0});
    EXPECT_EQ(rig.fileMeta().features, "");
    EXPECT_EQ(rig.listCore("MetaF"), "");
}

TEST(PresetTagger, AClickOnASharedEdgeChangesOneTag)
{
    TaggerRig rig;
    const int64_t id = rig.load({});
    const std::vector<AM_View_PresetTagger::Cell> cells = rig.features->mainCells();
    ASSERT_GE(cells.size(), 2u);
    ASSERT_EQ(cells[0].rect.y + cells[0].rect.height, cells[1].rect.y) << "the cells share an edge";
    const float edge[2] = {cells[0].rect.x + 5, cells[1].rect.y};
    rig.features->mouseDown(edge, 0);
    EXPECT_EQ(rig.features->presetTags, std::vector<int64_t>{kMono});
    EXPECT_EQ(rig.tagRows(id), std::vector<int64_t>{kMono});
}

TEST(PresetTagger, NothingIsWrittenWhereTheFileCannotFollow)
{
    struct Case {
        const char* name;
        int kind; // 0 database state 3, 1 a preset of another format
    };
    for (const Case c : {Case{"database not ready", 0}, Case{"another format", 1}}) {
        SCOPED_TRACE(c.name);
        TaggerRig rig;
        int64_t id = rig.load({kMono});
        const std::string before = rig.fileText();
        if (c.kind == 0) {
            rig.fx.forceState(3);
        } else {
            id = rig.otherFormatPreset("Imported");
        }
        const std::vector<int64_t> rowsBefore = rig.tagRows(id);
        AM_LogCapture log;
        rig.click(rig.features, {1});
        EXPECT_EQ(rig.features->presetTags, std::vector<int64_t>{kMono}) << "the cells keep their state";
        EXPECT_EQ(rig.tagRows(id), rowsBefore);
        EXPECT_EQ(AM_Test::readFile(rig.fx.list->listFolder()->string() + "/Tagged.z2o"), before);
        const std::string logged = log.take();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find("were not changed"), std::string::npos) << logged;
    }
    {
        SCOPED_TRACE("no database id: the cells only");
        TaggerRig rig;
        rig.load({kMono});
        rig.outsidePreset("Outside");
        rig.click(rig.features, {1});
        EXPECT_EQ(rig.features->presetTags, (std::vector<int64_t>{kMono, kArp}));
    }
}

TEST(PresetTagger, LayoutGeometryAndTheShownMessage)
{
    TaggerRig rig;
    EXPECT_TRUE(rig.categories->hierarchical);
    EXPECT_EQ(rig.categories->groupName, "Categories");
    EXPECT_EQ(rig.features->groupName, "Features");
    EXPECT_FALSE(rig.features->hierarchical);

    // Floored to 1/20 on every value.
    float* at = rig.features->getBounds();
    at[0] = 10.03f;
    at[1] = 20.07f;
    at[2] = 100.33f;
    at[3] = 33.33f;
    const std::vector<AM_View_PresetTagger::Cell> cells = rig.features->mainCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_FLOAT_EQ(cells[1].rect.x, 10.0f);
    EXPECT_FLOAT_EQ(cells[1].rect.y, 23.4f);
    EXPECT_FLOAT_EQ(cells[1].rect.width, 100.3f);
    EXPECT_FLOAT_EQ(cells[1].rect.height, 3.3f);
    EXPECT_EQ(cells[1].label, "Arp");

    // The two-column layout tells the browser when it is shown or hidden.
    rig.fx.spy->clear();
    rig.categories->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    rig.categories->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    rig.features->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    const auto shown = rig.fx.spy->of(AM_ControlMessage::TAGGER_SHOWN);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].value, 0);
    EXPECT_EQ(shown[1].value, 1);
    EXPECT_EQ(shown[1].sender, rig.categories);

    // A first drawing opens the first sub-group the preset carries tags of.
    rig.load({kSub});
    EXPECT_EQ(rig.categories->openSubGroup, -1);
    rig.categories->draw(*rig.fx.vm->getDrawContext());
    EXPECT_EQ(rig.categories->openSubGroup, 1);
    ASSERT_EQ(rig.categories->subGroupCells().size(), 1u);
    EXPECT_EQ(rig.categories->subGroupCells()[0].label, "Sub");
}

} // namespace

namespace {

// The editor reads its skin before the list has opened its database (and
// before the database has loaded its tag model): a tagger connected then
// shows its group, and the loaded preset's tags, once the model holds the
// group, instead of staying empty.
TEST(PresetTagger, ATaggerReadBeforeTheDatabaseShowsItsGroupOnceItIsThere)
{
    TaggerRig rig;
    const auto shared = rig.fx.list->database;
    rig.fx.list->database = nullptr;
    const float rect[4] = {10, 200, 200, 100};
    auto* late = dynamic_cast<AM_View_PresetTagger*>(rig.fx.vm->createControl("PresetTagger", rect));
    ASSERT_NE(late, nullptr);
    rig.fx.find<AM_ViewControl>("Main")->addChildControl(late, AM_ViewControl::ALL_LAYERS, false);
    const ParamDef* metaCharacter = rig.fx.editor.bridge.findParameterIndex("PCore", "MetaCha");
    ASSERT_NE(metaCharacter, nullptr);
    late->connectParameter(0, metaCharacter);
    EXPECT_TRUE(late->mainCells().empty()) << "no tag model yet";
    rig.fx.list->database = shared;
    const std::vector<AM_View_PresetTagger::Cell> before = rig.character->mainCells();
    ASSERT_FALSE(before.empty());
    rig.load({before[1].tagId});
    rig.fx.vm->redrawDirtyRects(nullptr);
    rig.fx.vm->invalidateRect(nullptr);
    rig.fx.vm->redraw(nullptr);
    EXPECT_EQ(late->groupName, rig.character->groupName);
    ASSERT_EQ(late->mainCells().size(), before.size());
    EXPECT_EQ(late->presetTags, rig.character->presetTags);
    EXPECT_EQ(late->presetTags, std::vector<int64_t>{before[1].tagId});
}

} // namespace
