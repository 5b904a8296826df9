/*
 * Checks the translation between favourite keys and mark numbers in both directions, and then the
 * scan of whole favourites files that builds on it. A mark is 0 for "Junk", the number for a
 * favourite and -1 for a key that is neither. The scan hands back the header fields, the marks and
 * an optional error, and fields read before a failure stay filled.
 */
#include "presets/AM_FavouritesFile.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace {

TEST(FavouritesFile, MarkNumbersOfKeys)
{
    struct Case {
        std::string key;
        std::int32_t mark;
    };
    // The rows pin a lenient reading: one character of whatever kind behind "Favourite" is passed
    // over, then a number is read and the rest ignored. So "FavouriteX7" gives 7 and "Favourite
    // 3abc" gives 3, while 0, 100 and a missing number give -1. Upper and lower case matter.
    const Case cases[] = {
        {"Junk", 0},         {"Favourite 1", 1},  {"Favourite 99", 99}, {"Favourite 100", -1},
        {"Favourite 0", -1}, {"Favourite", -1},   {"Favourite ", -1},   {"FavouriteX7", 7},
        {"Favourite  5", 5}, {"Favourite 3abc", 3}, {"favourite 3", -1}, {"junk", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(AM_Presets::favouriteMarkOfKey(c.key), c.mark);
    }
}

TEST(FavouritesFile, MarkNames)
{
    struct Case {
        std::int32_t mark;
        const char* name;
    };
    // The two directions have different limits: the key "Favourite 99" reads as 99, but mark 99
    // has no name and gives "?". The largest mark named here is 98.
    const Case cases[] = {{-1, "None"}, {0, "Junk"}, {1, "Favourite 1"}, {98, "Favourite 98"},
                          {99, "?"},    {-2, "?"},   {1000, "?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        EXPECT_EQ(AM_Presets::favouriteName(c.mark), c.name);
        // The name reads back as its mark.
        if (c.mark >= 0 && c.name[0] != '?') {
            EXPECT_EQ(AM_Presets::favouriteMarkOfKey(c.name), c.mark);
        }
    }
}

TEST(FavouritesFile, ScanReadsHeaderAndMarks)
{
    const auto info = AM_Presets::scanFavouritesFile(AM_Test::dataPath("presets/favourites.tarvo-fav"));
    EXPECT_FALSE(info.error.has_value());
    EXPECT_EQ(info.manufacturer, "tarvo");
    EXPECT_EQ(info.mainProduct, "Drumkrake");
    EXPECT_EQ(info.subProduct, "Drumkrake");
    // The 0 of "Junk" comes last because "J" sorts behind "F".
    EXPECT_EQ(info.marks, (std::vector<std::int32_t>{1, 12, 0}));

    // Written when no favourites exist: no "tag-category-fav" member, no error.
    const auto empty = AM_Presets::scanFavouritesFile(AM_Test::dataPath("presets/other-module.tarvo-fav"));
    EXPECT_FALSE(empty.error.has_value());
    EXPECT_EQ(empty.subProduct, "Skerl");
    EXPECT_TRUE(empty.marks.empty());
}

// Marks come in the byte order of the keys, not in the order of the file.
TEST(FavouritesFile, ScanVisitsKeysInByteOrder)
{
    const std::string dir = AM_Test::makeTempDir("favorder");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/order.tarvo-fav",
                                   R"({"manufacturer":"t","main_product":"m","sub_product":"s","tag-category-fav":)"
                                   R"({"Favourite 2":[],"Junk":[],"Favourite 100":[],"Extra":[]}})"));
    const auto info = AM_Presets::scanFavouritesFile(dir + "/order.tarvo-fav");
    EXPECT_FALSE(info.error.has_value());
    // In byte order the keys are "Extra", "Favourite 100", "Favourite 2", "Junk", since '1' sorts
    // before '2'. Unknown and out-of-range keys keep their place as -1 and are not dropped.
    EXPECT_EQ(info.marks, (std::vector<std::int32_t>{-1, -1, 2, 0}));
}

TEST(FavouritesFile, MalformedFilesReportAnError)
{
    const std::string dir = AM_Test::makeTempDir("fav");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/array.tarvo-fav",
                                   "{\"manufacturer\":\"t\",\"main_product\":\"m\",\"sub_product\":\"s\","
                                   "\"tag-category-fav\":[1,2]}"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/number.tarvo-fav",
                                   "{\"manufacturer\":\"t\",\"main_product\":3,\"sub_product\":\"s\"}"));
    const auto array = AM_Presets::scanFavouritesFile(dir + "/array.tarvo-fav");
    // An array where an object is expected is no error: each of its two elements counts as an
    // unknown key and gives -1.
    EXPECT_FALSE(array.error.has_value());
    EXPECT_EQ(array.marks, (std::vector<std::int32_t>{-1, -1}));

    const std::string truncated = AM_Test::dataPath("presets/truncated.tarvo-fav");
    struct Case {
        std::string path;
        std::string manufacturer; // read before the failure
    };
    // A FIFO would block the read, a folder is no file: both refused unread.
    ASSERT_EQ(::mkfifo((dir + "/pipe.tarvo-fav").c_str(), 0600), 0);
    // Only the file with a number as "main_product" keeps a manufacturer: that field is read
    // first, so its "t" is there when the next one fails.
    const Case cases[] = {{truncated, ""},
                          {dir + "/number.tarvo-fav", "t"},
                          {dir + "/missing.tarvo-fav", ""},
                          {dir + "/pipe.tarvo-fav", ""},
                          {dir, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto info = AM_Presets::scanFavouritesFile(c.path);
        // Must be fatal, as the next line dereferences the error.
        ASSERT_TRUE(info.error.has_value());
        EXPECT_EQ(info.error->rfind("Error scanning favourites file " + c.path + " - ", 0), 0u) << *info.error;
        EXPECT_EQ(info.manufacturer, c.manufacturer);
    }
}

} // namespace
