// The font-list scan over temporary trees of empty files, the list's life
// across editors, and the font-control base: preferences, the editor
// menu, selections and the "font" line.

#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/AM_Font.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// Checks how fonts are found on disk, how long the resulting list lives, and what each font
// control stores, offers in its menu and writes out. The list is shared state behind AM_Font: the
// first control made with a fonts folder fills it, later ones share it, and the end of the last
// one empties it. A test that needs fonts therefore creates the files before the control and keeps
// a control alive while it reads the list. TestText is a small concrete control whose selection
// links can be set by hand.
class TestText : public AM_FontControl {
public:
    TestText(AM_ViewManBase* viewMan, const float rect[4])
        : AM_FontControl(viewMan, rect)
    {
        nameAfterType();
    }
    const char* getTypeName() const override { return "TestText"; }
    void linkSelected(AM_ViewControl* next) { nextSelected = next; }
    void select() { state |= STATE_SELECTED; }
};

constexpr float kRect[4] = {0, 0, 60, 12};
constexpr float kPoint[2] = {5, 5};

// Missing parent folders are created too. A failed assertion returns from this helper only; the
// calling test carries on.
void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(AM_Test::writeFile(file.string(), ""));
}

// Follows the sibling links from the head, so the result keeps the list's own order and tests can
// compare it directly. An empty list gives an empty vector.
std::vector<std::string> fontNames()
{
    std::vector<std::string> names;
    for (AM_Tree* node = AM_Font::getFontList(); node; node = node->getNextSibling()) {
        names.emplace_back(static_cast<AM_Font*>(node)->getName());
    }
    return names;
}

// A view manager whose "Fonts" folder is a fresh temporary folder.
struct FontRig {
    fs::path fonts{AM_Test::makeTempDir("fonts")};
    AM_FakeViewMan viewMan;
    FontRig() { viewMan.resourcePaths[AM_ResourceFolder::FONTS] = fonts.string(); }
    // The control keeps using this rig's view manager, so it must be destroyed before the rig.
    // Declaring it after the rig in a test ensures that.
    std::unique_ptr<TestText> make() { return std::make_unique<TestText>(&viewMan, kRect); }
};

TEST(FontScan, ExactExtensionSortedDepthLimitedAndCut)
{
    FontRig rig;
    // Extensions match by case, so this file must not appear in the result; neither may the bare
    // ".ttf" nor the folder named like a font below.
    touch(rig.fonts / "b.TTF");
    touch(rig.fonts / "sub" / "c.ttf");
    touch(rig.fonts / "A.ttf");
    touch(rig.fonts / ".ttf");
    fs::create_directories(rig.fonts / "folder.ttf");
    fs::path deep = rig.fonts;
    // Builds d1/d2/.../d9 with one font in each folder, which puts level9.ttf one folder beyond
    // the deepest one scanned.
    for (int level = 1; level <= 9; ++level) {
        deep /= "d" + std::to_string(level);
        touch(deep / ("level" + std::to_string(level) + ".ttf"));
    }
    // Of these 40 characters the list keeps the first 31.
    touch(rig.fonts / (std::string(40, 'x') + ".ttf"));
    // A link back to the top adds nothing twice; a link to a file counts.
    fs::create_directory_symlink(rig.fonts, rig.fonts / "sub" / "loop");
    fs::create_symlink(rig.fonts / "A.ttf", rig.fonts / "sub" / "linked.ttf");

    auto control = rig.make();
    // Each folder sorted by name: "d2" comes before "level1.ttf"; level 9 is too deep.
    const std::vector<std::string> expected = {
        "A",      "level8", "level7", "level6", "level5", "level4", "level3",
        "level2", "level1", "c",      "linked", std::string(31, 'x'),
    };
    // "A.ttf" sorts before "d1", and inside d1 the whole of d2 is walked before level1.ttf. The
    // same holds at each level, so the deepest font comes out first.
    EXPECT_EQ(fontNames(), expected);
    // After the loop deep ends in d9, so its parent is d8, the folder that holds level8.ttf.
    EXPECT_EQ(AM_Font::findFont("level8")->getPath(), (deep.parent_path() / "level8.ttf").string());
}

TEST(FontScan, StopsAtTheLimitWithOneLine)
{
    FontRig rig;
    for (int i = 0; i < AM_Font::MAX_FONTS + 5; ++i) {
        char file[32];
        // Zero padding makes name order equal number order. The files run from f00000 to f04100,
        // and the first 4096 end at f04095.
        std::snprintf(file, sizeof file, "f%05d.ttf", i);
        touch(rig.fonts / file);
    }
    // Capturing must start before the control is made, because its construction runs the scan that
    // logs.
    AM_LogCapture log;
    auto control = rig.make();
    EXPECT_EQ(fontNames().size(), static_cast<size_t>(AM_Font::MAX_FONTS));
    EXPECT_EQ(fontNames().back(), "f04095");
    const std::string logged = log.take();
    EXPECT_NE(logged.find("more than 4096 fonts"), std::string::npos) << logged;
    // The second search starts one character past the first hit, so finding nothing proves the
    // line was logged once.
    EXPECT_EQ(logged.find("more than", logged.find("more than") + 1), std::string::npos) << logged;
}

// Fault: the list's nodes freed each other recursively; a long chain is
// now freed one font after the other.
TEST(FontScan, LongChainsFreeWithoutRecursion)
{
    AM_Font* head = new AM_Font("0", "");
    AM_Tree* last = head;
    for (int i = 1; i < 50000; ++i) {
        auto* next = new AM_Font("n", "");
        last->appendSibling(next);
        last = next;
    }
    AM_Font::freeChain(head);
    // Reaching this line is the whole check: 50000 nested destructor calls could exhaust the stack
    // and end the process.
    SUCCEED();
}

TEST(FontList, SharedByEditorsAndRebuiltAfterTheLast)
{
    FontRig first;
    touch(first.fonts / "One.ttf");
    AM_FakeViewMan second;
    second.resourcePaths[AM_ResourceFolder::FONTS] = first.fonts.string();

    auto a = first.make();
    auto b = std::make_unique<TestText>(&second, kRect);
    EXPECT_EQ(AM_Font::getFontControlCount(), 2);
    // The list is already built, so this file stays unseen while b keeps the list alive; only the
    // control made after both are gone scans again.
    touch(first.fonts / "Two.ttf");
    a.reset();
    EXPECT_EQ(fontNames(), std::vector<std::string>{"One"});
    b.reset();
    EXPECT_EQ(AM_Font::getFontList(), nullptr);
    EXPECT_EQ(AM_Font::getFontControlCount(), 0);
    auto c = first.make();
    EXPECT_EQ(fontNames(), (std::vector<std::string>{"One", "Two"}));

    // Without a fonts folder nothing is scanned.
    c.reset();
    // The previous control had to go first, or its list would still be there and the null check
    // below would prove nothing.
    AM_FakeViewMan bare;
    TestText none(&bare, kRect);
    EXPECT_EQ(AM_Font::getFontList(), nullptr);
}

TEST(FontControl, FirstConstructionStoresTheDefaults)
{
    AM_FakeViewMan viewMan;
    TestText control(&viewMan, kRect);
    struct Case {
        const char* key;
        float value;
    };
    for (const Case c : {Case{"FontAlignment", 1}, Case{"FontVAlignment", 1}, Case{"FontSize", 9},
                         Case{"FontVOffset", -2}}) {
        SCOPED_TRACE(c.key);
        const auto found = viewMan.preferences.find({"Font", c.key, 0});
        ASSERT_NE(found, viewMan.preferences.end());
        // Compared as a number because the stored text may carry trailing decimals.
        EXPECT_FLOAT_EQ(std::stof(found->second.value), c.value);
        EXPECT_EQ(found->second.kind, 2);
        EXPECT_TRUE(found->second.saved);
    }
    EXPECT_EQ(control.getFontAlignment(), 1);
    EXPECT_FLOAT_EQ(control.getFontVOffset(), -2.0f);

    // Stored values win; a value that is no finite number reads 0.
    viewMan.setPreference("Font", "FontSize", "14", 0, 2, false);
    // Number parsers commonly accept "nan", so this covers the finite check. The result is 0, not
    // the default of -2.
    viewMan.setPreference("Font", "FontVOffset", "nan", 0, 2, false);
    TestText second(&viewMan, kRect);
    EXPECT_FLOAT_EQ(second.getFontSize(), 14.0f);
    EXPECT_FLOAT_EQ(second.getFontVOffset(), 0.0f);
}

TEST(FontControl, SizeMenuChecksOnlyAnExactSize)
{
    FontRig rig;
    touch(rig.fonts / "Alpha.ttf");
    touch(rig.fonts / "Beta.ttf");
    auto control = rig.make();
    control->setFont(AM_Font::findFont("Beta"));
    for (const auto& [size, checked] : {std::pair{9.0f, "9px"}, std::pair{9.5f, ""}}) {
        SCOPED_TRACE(size);
        control->setFontSize(size);
        control->buildEditMenu(kPoint, true);
        EXPECT_EQ(rig.viewMan.getMenuTable().owner(), control.get());
        const int32_t sizes = rig.viewMan.findMenuEntry("Font Size");
        ASSERT_GT(sizes, 0);
        // A submenu heading carries its submenu's number as its tag, and the entries inside repeat
        // that number in the parent bits of their flags. Entry positions count from 1, hence the
        // subtraction for the vector index.
        const int32_t submenu = rig.viewMan.menuTable()[static_cast<size_t>(sizes - 1)].tag;
        int32_t count = 0;
        std::string ticked;
        for (const AM_MenuEntry& entry : rig.viewMan.menuTable()) {
            if (static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK) != submenu) {
                continue;
            }
            ++count;
            EXPECT_EQ(entry.tag, 0x10013);
            EXPECT_NE(entry.flags & (AM_MenuTable::CHECKABLE | AM_MenuTable::TO_SELECTION), 0u);
            if (entry.flags & AM_MenuTable::CHECKED) {
                // Titles are joined, so a second ticked size would lengthen the string and fail
                // the comparison. With 9.5 it must stay empty.
                ticked += entry.title;
            }
        }
        EXPECT_EQ(count, 15);
        EXPECT_EQ(ticked, checked);
        const AM_MenuEntry beta = rig.viewMan.menuTable()[static_cast<size_t>(rig.viewMan.findMenuEntry("Beta") - 1)];
        EXPECT_EQ(beta.tag, 19);
        EXPECT_NE(beta.flags & AM_MenuTable::CHECKED, 0u);
        EXPECT_EQ(beta.data, AM_Font::findFont("Beta"));
    }
}

TEST(FontControl, ChoicesReachTheWholeSelection)
{
    FontRig rig;
    touch(rig.fonts / "Alpha.ttf");
    auto a = rig.make();
    auto b = rig.make();
    auto c = rig.make();
    auto outside = rig.make();
    for (TestText* control : {a.get(), b.get(), c.get()}) {
        control->select();
    }
    a->linkSelected(b.get());
    b->linkSelected(c.get());
    rig.viewMan.setSelection(a.get());

    // The menu opens on the middle control of the chain a, b, c, so the choice has to reach the
    // one before it as well as the one after.
    b->buildEditMenu(kPoint, true);
    EXPECT_TRUE(rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("Alpha")));
    for (TestText* control : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(control->getFont(), AM_Font::findFont("Alpha"));
    }
    EXPECT_EQ(outside->getFont(), nullptr);

    b->buildEditMenu(kPoint, true);
    rig.viewMan.chooseMenuEntry(rig.viewMan.findMenuEntry("28px"));
    for (TestText* control : {a.get(), b.get(), c.get()}) {
        EXPECT_FLOAT_EQ(control->getFontSize(), 28.0f);
    }
    // Entry 0 (the control's name) is answered and changes nothing; the
    // table itself routes no index 0 (the root) from the window.
    EXPECT_TRUE(b->handleMenuCommand(kPoint, AM_MenuTable::EDITOR_MENU_TAG, 0, AM_MenuEntry{}));
    EXPECT_FLOAT_EQ(b->getFontSize(), 28.0f);
    EXPECT_FALSE(rig.viewMan.chooseMenuEntry(0));
    // The view manager outlives the controls here, so it must let go of the selection before they
    // are destroyed.
    rig.viewMan.setSelection(nullptr);
}

std::string written(AM_FontControl& control)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    control.writeLayoutProperties(file);
    // The stream's buffer and size are only dependable after a flush or close, so the string is
    // built afterwards. The buffer then belongs to the caller and needs free.
    std::fclose(file);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

// Fault: a "font" line naming a font that is not installed was dropped,
// so saving the skin lost it; the name is now kept and written back.
TEST(FontControl, FontLineRoundTripsKnownAndUnknownNames)
{
    FontRig rig;
    touch(rig.fonts / "NotoSans-Regular.ttf");
    auto control = rig.make();
    control->setName("L");
    for (const char* fontName : {"NotoSans-Regular", "Missing Sans"}) {
        SCOPED_TRACE(fontName);
        const std::string line = std::string("\nPROPERTY control='L' name='font' id='0' value='") + fontName + "'";
        control->readLayoutProperty("font", 0, fontName);
        // For the missing font both sides are null; the line and the clone below then rely on the
        // kept name alone.
        EXPECT_EQ(control->getFont(), AM_Font::findFont(fontName));
        EXPECT_EQ(written(*control), line);
        auto clone = rig.make();
        control->cloned(clone.get());
        EXPECT_EQ(clone->getFontName(), fontName);
    }
    EXPECT_EQ(control->getFont(), nullptr);

    // The table rows go through the base: out of range falls back to 1.
    control->readLayoutProperty("FontAlignment", 0, "right");
    control->readLayoutProperty("FontVAlignment", 0, "7");
    control->readLayoutProperty("FontSize", 0, "12");
    EXPECT_EQ(control->getFontAlignment(), 2);
    EXPECT_EQ(control->getFontVAlignment(), 1);
    // Setting no font also drops the kept name "Missing Sans", so no "font" line is expected
    // below.
    control->setFont(nullptr);
    // Size 12 and alignment 2 differ from the starting 9 and 1 and are written. The vertical
    // alignment fell back to its starting 1, so it gets no line.
    EXPECT_EQ(written(*control), "\nPROPERTY control='L' name='FontSize' id='0' value='12.00'"
                                 "\nPROPERTY control='L' name='FontAlignment' id='0' value='right'");
}

} // namespace
