/*
 * Loads real folder trees of tiny PNG files and compares the graphics that result with a short
 * text. The fixture's helpers build the tree below root, load() reads it into the fixture's view
 * manager, and chain() writes out what was added, so one string checks order, names, folder
 * indices and frames together. Tests that expect a message start the log capture before load().
 * Loading adds to the graphics already there, so a test that loads more than once must empty the
 * chain in between.
 */
#include "graphics/linux/AM_GraphicsFolderLoader.h"

#include "AM_CairoTestSupport.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "graphics/linux/AM_Cairo_Graphic.h"
#include "graphics/linux/AM_MultiFrameGraphic.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

/// A skin's image folder in the test's home, filled with tiny PNG files.
class GraphicsFolder : public ::testing::Test {
public:
    // Only the path of Images is set; the folder itself appears with the first png(), folder() or
    // link(). Its parent is a place outside the skin's folder that the link tests can point to.
    void SetUp() override { root = AM_Test::makeTempDir("skin") + "/Images"; }
    // The listing failure isn't stored in the fixture, so without this reset it would outlast the
    // test that set it.
    void TearDown() override { AM_GraphicsFolderLoader::failListingForTesting({}); }

    std::string png(const std::string& relative)
    {
        const fs::path path = fs::path(root) / relative;
        fs::create_directories(path.parent_path());
        AM_CairoTest::writePng(path.string(), 4, 3, 0xff0000ff);
        return path.string();
    }
    void folder(const std::string& relative) { fs::create_directories(fs::path(root) / relative); }
    // The target is stored as written, and a relative one counts from the link's own folder:
    // "../Shared" at Controls/Buttons leads to Images/Shared.
    void link(const std::string& target, const std::string& relative)
    {
        fs::create_directories((fs::path(root) / relative).parent_path());
        fs::create_symlink(target, fs::path(root) / relative);
    }

    int32_t load(int32_t skinIndex = 0) { return AM_GraphicsFolderLoader::loadGraphicsFolder(&viewMan, root, skinIndex); }

    /// "name:folder index" of the chain's graphics, frames in brackets.
    std::string chain()
    {
        std::string text;
        // Goes two levels deep, graphics and their frames, so "Animations:4[01:0 02:0]" is a strip
        // of index 4 with two frames.
        for (AM_Tree* node = viewMan.getFirstGraphic(); node; node = node->getNextSibling()) {
            auto* graphic = AM_asGraphic(node);
            text += std::string(text.empty() ? "" : " ") + graphic->getName() + ":" +
                    std::to_string(graphic->getFolderIndex());
            if (node->getFirstChild()) {
                text += "[";
                for (AM_Tree* frame = node->getFirstChild(); frame; frame = frame->getNextSibling()) {
                    text += std::string(frame == node->getFirstChild() ? "" : " ") + frame->getName() + ":" +
                            std::to_string(AM_asGraphic(frame)->getFolderIndex());
                }
                text += "]";
            }
        }
        return text;
    }

    std::string root;
    AM_FakeViewMan viewMan;
};

TEST_F(GraphicsFolder, FoldersInPathOrderAndStripsOfTheirOwn)
{
    png("Knob.png");
    png("Controls/Fader.png");
    png("Animations/Spin_rot300/02.png");
    png("Animations/Spin_rot300/01.png");
    // The count includes the strip itself: one strip, its two frames and two single images.
    EXPECT_EQ(load(), 5);
    // Paths are in order, Animations before Controls before Knob.png. An image takes the index of
    // the folder directly around it, so the frames in Spin_rot300 get 0 although their strip has
    // 4.
    EXPECT_EQ(chain(), "Animations:4[01:0 02:0] Fader:2 Knob:0");
    auto* strip = dynamic_cast<AM_MultiFrameGraphic*>(viewMan.getFirstGraphic());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getRotation(), 0.0f) << "the sub-folder's name is not read";
    EXPECT_EQ(strip->getFrameCount(), 2);
    auto* knob = dynamic_cast<AM_Cairo_Graphic*>(viewMan.getLastGraphic());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getPath(), root + "/Knob.png");
    EXPECT_FALSE(knob->isLoaded()) << "images load lazily";
    EXPECT_EQ(knob->getHost(), &viewMan.getHost());
}

TEST_F(GraphicsFolder, NamesFilesAndFoldersAsTheyAre)
{
    png("logo.png");
    png("Logo.PNG");
    png("9.png");
    png("10.png");
    png("Readme.png/inner.png");
    png("animations/low.png");
    ASSERT_TRUE(AM_Test::writeFile(root + "/notes.txt", "not an image"));
    folder("Empty");
    EXPECT_EQ(load(3), 6);
    // Order goes by byte value: digits, then capitals, then small letters, with "10" before "9".
    // The ending is matched in either case, the folder Readme.png is entered like any other, and
    // "animations" in small letters is neither a strip nor a category.
    EXPECT_EQ(chain(), "10:0 9:0 Logo:0 inner:0 low:0 logo:0");
    EXPECT_EQ(viewMan.findGraphicInTheme("Logo", 3), viewMan.getFirstGraphic()->getNextSibling()->getNextSibling());
    EXPECT_EQ(viewMan.findGraphicInTheme("Logo", 0), nullptr) << "graphics of skin 3";
}

TEST_F(GraphicsFolder, StickersCollectEveryFileBelowThemSorted)
{
    png("Stickers/b.png");
    png("Stickers/a.png");
    png("Stickers/Set/c.png");
    png("Stickers/Set/0.png");
    png("Stickers/Animations/x.png");
    // Two strips, four frames in Stickers and one in Animations make seven.
    EXPECT_EQ(load(), 7);
    // A strip folder inside another strip is a graphic of its own.
    EXPECT_EQ(chain(), "Stickers:6[0:0 a:6 b:6 c:0] Animations:4[x:4]");
    AM_Graphic* stickers = viewMan.getFirstGraphic();
    AM_Tree* first = stickers->getFirstChild();
    // Set is read before a.png: its 0.png is the first frame added, the only one with the host.
    EXPECT_EQ(first->getHost(), &viewMan.getHost());
    EXPECT_EQ(stickers->findGraphic("b", 0)->getHost(), nullptr);
}

TEST_F(GraphicsFolder, EscapingCyclicAndUnreadableFoldersAreLoggedAndSkipped)
{
    struct Case {
        const char* name;
        std::function<void(GraphicsFolder&)> make;
        // Part of the expected log message; an empty text means the log isn't checked.
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"cycle", [](GraphicsFolder& f) { f.link("..", "Controls/loop"); }, "read before"},
        {"root", [](GraphicsFolder& f) { f.link("/", "Controls/everything"); }, "outside the skin's folder"},
        {"sibling tree", [](GraphicsFolder& f) { f.link("../../", "Controls/up"); }, "outside the skin's folder"},
        {"file outside",
         [](GraphicsFolder& f) {
             // The path goes through Images, which exists by now because the loop writes its two
             // good images before it calls make.
             AM_CairoTest::writePng(f.root + "/../outside.png", 2, 2, 0xffffffff);
             f.link("../../outside.png", "Controls/outside.png");
         },
         "outside the skin's folder"},
        {"unreadable", [](GraphicsFolder& f) {
             f.png("Locked/secret.png");
             // Makes the listing fail without changing file permissions, which wouldn't stop a
             // test run as root.
             AM_GraphicsFolderLoader::failListingForTesting(fs::path(f.root) / "Locked");
         },
         "cannot be read"},
        {"dangling", [](GraphicsFolder& f) { f.link("nowhere.png", "Controls/gone.png"); }, ""},
        {"link loop", [](GraphicsFolder& f) { f.link("self.png", "Controls/self.png"); }, "skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to give each case a new folder, so the links of one case aren't seen by
        // the next.
        SetUp();
        png("Controls/Fader.png");
        png("Knob.png");
        c.make(*this);
        AM_LogCapture log;
        load();
        const std::string logged = log.take();
        if (*c.logged) {
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
        // The two good images are loaded in each case, and nothing from the skipped entry shows up
        // beside them.
        EXPECT_EQ(chain(), "Fader:2 Knob:0");
        TearDown();
        // The view manager is shared by all cases, so what this one loaded is removed before the
        // next load adds its own.
        while (viewMan.getFirstGraphic()) {
            viewMan.removeGraphic(viewMan.getFirstGraphic());
        }
    }
}

TEST_F(GraphicsFolder, LinksInsideTheSkinAreFollowedOnce)
{
    png("Shared/Button.png");
    link("../Shared", "Controls/Buttons");
    // A link to a file takes its name and index from where the link stands, here Alias in Panes.
    // Reading only once applies to folders: Button.png gives two graphics, one through the linked
    // folder and one through this link.
    link("../Shared/Button.png", "Panes/Alias.png");
    AM_LogCapture log;
    load();
    // Controls/Buttons comes first in path order (its files take the index
    // of "Buttons", no category); the real folder is not read again.
    EXPECT_EQ(chain(), "Button:0 Alias:3");
    // The message is about Shared, which sorts after Controls and was already read through the
    // link there.
    EXPECT_NE(log.take().find("read before"), std::string::npos);
}

TEST_F(GraphicsFolder, DepthIsLimited)
{
    std::string deep;
    // Images counts as level 1, so the first folder below it is d2. Each level holds an image
    // named after it, which shows exactly where reading stops.
    for (int level = 2; level <= AM_GraphicsFolderLoader::MAX_DEPTH + 2; ++level) {
        deep += "d" + std::to_string(level) + "/";
        png(deep + "at" + std::to_string(level) + ".png");
    }
    AM_LogCapture log;
    load();
    // The numbers 16 and 17 are written out, so they must change along with MAX_DEPTH.
    EXPECT_NE(viewMan.findGraphic("at16"), nullptr);
    EXPECT_EQ(viewMan.findGraphic("at17"), nullptr);
    EXPECT_NE(log.take().find("levels deep"), std::string::npos);
}

TEST_F(GraphicsFolder, MissingFolderLoadsNothing)
{
    AM_LogCapture log;
    // SetUp made only the parent folder, so root doesn't exist here. The load returns 0 and names
    // the path in the log.
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(viewMan.getFirstGraphic(), nullptr);
    EXPECT_NE(log.take().find(root), std::string::npos);
}

} // namespace
