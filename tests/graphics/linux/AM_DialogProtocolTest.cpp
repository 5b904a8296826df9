// The helper program's wire format: command lines written and parsed back,
// and the answers read.
#include "graphics/linux/AM_DialogProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace AM_DialogProtocol;
using Arguments = std::vector<std::string>;

// A row's place in the vector is the index that gets written for it, and row 0 is the main menu
// itself. The low bits of the flags say which menu a row belongs to: 0 is the main menu and 1 the
// first sub-menu row, so Small and Large belong to Size.
std::vector<MenuRow> exampleTable()
{
    return {
        {"MainMenu", 0, ""},
        {"Copy", 0, ""},
        {"", AM_MenuTable::SEPARATOR, ""},
        {"Snap", AM_MenuTable::CHECKED | AM_MenuTable::CHECKABLE, ""},
        {"Size", AM_MenuTable::SUBMENU, ""},
        {"Small", 1, ""},
        {"Large", 1, ""},
    };
}

TEST(DialogMenu, TheCopySnapSizeExample)
{
    // The separator becomes a bare "/" but still uses up index 2, so Snap is 3. Size is written as
    // "+Size" without an index, its rows 5 and 6 follow, and the last "-" closes it.
    EXPECT_EQ(menuArguments(exampleTable(), 0),
              (Arguments{"menu", "Copy", "1", "/", "*Snap", "3", "+Size", "Small", "5", "Large", "6", "-"}));
    // Three plain entries: "menu" and three title/index pairs.
    EXPECT_EQ(menuArguments({{"MainMenu", 0, ""}, {"A", 0, ""}, {"B", 0, ""}, {"C", 0, ""}}, 0).size(), 7u);
}

TEST(DialogMenu, KindsAlternatesAndSelfSubMenus)
{
    // Rows that are left out still count. Self holds index 5 though it is never written, so Greyed
    // stays 6, and the "~" before that number marks it unavailable.
    const std::vector<MenuRow> table{
        {"MainMenu", 0, ""},
        {"Tick", AM_MenuTable::CHECKABLE, ""},
        {"Kick", 0, "/skin/kick.png"},
        {"Move", AM_MenuTable::HAS_ALTERNATE, ""},
        {"Move all", AM_MenuTable::ALTERNATE, ""},
        {"Self", AM_MenuTable::SUBMENU | 1, ""}, // sub-menu 1 inside itself: never written
        {"Greyed", AM_MenuTable::UNAVAILABLE, ""},
    };
    // Without the flag, row 3 is written and its alternate in row 4 is skipped. An entry with an
    // icon takes three words: marked title, index and path.
    EXPECT_EQ(menuArguments(table, 0),
              (Arguments{"menu", "#Tick", "1", "@Kick", "2", "/skin/kick.png", "Move", "3", "Greyed", "~6"}));
    // With the flag, row 4 replaces row 3 and brings its own index, so the answer tells which of
    // the two commands was chosen.
    EXPECT_EQ(menuArguments(table, AM_MenuTable::SHOW_ALTERNATES),
              (Arguments{"menu", "#Tick", "1", "@Kick", "2", "/skin/kick.png", "Move all", "4", "Greyed", "~6"}));
}

// Fault: a title such as "-" or "+x" shifted the menu, so the answered index
// ran another command. Only plain titles are escaped; control characters
// become spaces everywhere.
TEST(DialogMenu, TitleEscapeRule)
{
    // "/" and "-" are escaped only as the whole title, since "/Snare" and "-3 dB" can't be taken
    // for a separator or a closing mark. A leading "+", "*", "#", "@" or backslash is escaped
    // whatever follows it. Cleaning comes first: "\n-" turns into " -", which is no longer a lone
    // "-" and needs no escape.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "\\/"},         {"-", "\\-"},         {"+x", "\\+x"},       {"*", "\\*"},
        {"#2", "\\#2"},       {"@Kick", "\\@Kick"}, {"\\x", "\\\\x"},     {"/Snare", "/Snare"},
        {"-3 dB", "-3 dB"},   {"Kick-2", "Kick-2"}, {"", ""},             {"a\tb\nc\x7f", "a b c "},
        {"\n-", " -"},
    };
    for (const auto& [title, argument] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(plainTitleArgument(title), argument);
        // The round trip gives back the cleaned title, not the given one, because a control
        // character that became a space can't be restored.
        EXPECT_EQ(unescapePlainTitle(plainTitleArgument(title)), cleanTitle(title));
    }
    // Titles that look like marks stand beside a real sub-menu and a checked row, so an escaped
    // title and a true mark meet in one command line.
    std::vector<MenuRow> table{{"MainMenu", 0, ""}, {"-", 0, ""}, {"+x", 0, ""}, {"Sub", AM_MenuTable::SUBMENU, ""},
                               {"/", 1, ""},        {"a\nb", AM_MenuTable::CHECKED, ""}};
    const Arguments written = menuArguments(table, 0);
    // "\\-" is the entry in row 1, while the bare "-" after index 4 closes Sub. Sub itself is row
    // 3 and its index isn't written.
    EXPECT_EQ(written, (Arguments{"menu", "\\-", "1", "\\+x", "2", "+Sub", "\\/", "4", "-", "*a b", "5"}));

    // The helper reads back exactly the entries and indices that were written.
    std::vector<MenuItem> items;
    std::string error;
    // The parser takes only the description, so the command word "menu" is skipped.
    ASSERT_TRUE(parseMenuDescription(Arguments(written.begin() + 1, written.end()), items, error)) << error;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].title, "-");
    EXPECT_EQ(items[0].index, 1);
    EXPECT_EQ(items[1].title, "+x");
    EXPECT_EQ(items[1].index, 2);
    // The kind and the number of children are asserted, not just expected, because the next lines
    // index into children.
    ASSERT_EQ(items[2].kind, MenuItem::SubMenu);
    ASSERT_EQ(items[2].children.size(), 1u);
    EXPECT_EQ(items[2].children[0].title, "/");
    EXPECT_EQ(items[2].children[0].index, 4);
    EXPECT_EQ(items[3].kind, MenuItem::Checked);
    EXPECT_EQ(items[3].index, 5);
}

TEST(DialogMenu, ParsesEveryKindAndRefusesMalformedLines)
{
    std::vector<MenuItem> items;
    std::string error;
    // Each "-" closes the innermost open sub-menu, so the two at the end close Deep and then Size.
    // "~4" sets both the index 4 and the unavailable mark. Six entries remain at the top level, as
    // Deep and Small are nested.
    ASSERT_TRUE(parseMenuDescription({"Copy", "1", "/", "*Snap", "3", "#Grid", "~4", "@Kick", "7", "/k.png", "+Size",
                                      "+Deep", "Small", "5", "-", "-"},
                                     items, error))
        << error;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[1].kind, MenuItem::Separator);
    EXPECT_EQ(items[3].kind, MenuItem::Checkable);
    EXPECT_TRUE(items[3].unavailable);
    EXPECT_EQ(items[3].index, 4);
    EXPECT_EQ(items[4].iconPath, "/k.png");
    ASSERT_EQ(items[5].children.size(), 1u);
    EXPECT_EQ(items[5].children[0].children[0].index, 5);

    // In order: a title without an index, an index that is no number, one past the highest index
    // 8191, a negative one, a sub-menu left open, a close with nothing open, and an icon entry
    // without its path.
    const Arguments malformed[] = {
        {"Copy"}, {"Copy", "x"}, {"Copy", "8192"}, {"Copy", "-1"}, {"+Size", "A", "1"}, {"-"}, {"@Kick", "1"},
    };
    for (const Arguments& arguments : malformed) {
        SCOPED_TRACE(arguments.front());
        EXPECT_FALSE(parseMenuDescription(arguments, items, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DialogAnswers, MenuIndex)
{
    // The number is reduced to 16 bits before the range check, so 65537 comes out as 1 while 8192
    // is refused. Reading stops at the first non-digit, which makes "3x" 3 and "abc" 0. Only an
    // empty answer or an index out of range gives no value.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8191", 8191}, {"8192", std::nullopt}, {"-1", std::nullopt}, {"abc", 0}, {" 12\n", 12},
        {"+7", 7},      {"", std::nullopt},     {"65537", 1},          {"3x", 3},
    };
    for (const auto& [answer, index] : cases) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(parseMenuAnswer(answer), index);
    }
}

TEST(DialogAnswers, TextCutAndLineEnd)
{
    EXPECT_EQ(parseTextAnswer("Hello\n", 64), "Hello");
    EXPECT_EQ(parseTextAnswer("Hello\r\n", 64), "Hello");
    EXPECT_EQ(parseTextAnswer("Hello\n\n", 64), "Hello\n"); // only one line end is dropped
    // The limit counts a closing zero byte, so 5 leaves room for four characters. In the next case
    // 4 leaves three bytes, which would end on the first half of "é", so that half is dropped too.
    EXPECT_EQ(parseTextAnswer("abcdefgh", 5), "abcd");
    EXPECT_EQ(parseTextAnswer("ab\xC3\xA9", 4), "ab"); // "é" is not split
    EXPECT_EQ(parseTextAnswer("ab\xE2\x82\xAC", 5), "ab"); // nor "€"
    // Fuzz find: stray continuation bytes (no lead byte) cut the text back
    // to nothing; they are cut as plain bytes.
    EXPECT_EQ(parseTextAnswer("\t\x9d\x9d\x9d\x9d\x9d\x9d\x9d\x9d", 9), "\t\x9d\x9d\x9d\x9d\x9d\x9d\x9d");
    // No output at all means Cancel and gives no value, unlike the lone line end below, which is
    // an empty text.
    EXPECT_EQ(parseTextAnswer("", 64), std::nullopt);
    // OK on an empty entry (an empty search clears the search) is no Cancel.
    EXPECT_EQ(parseTextAnswer("\n", 64), "");
    EXPECT_EQ(parseTextAnswer("\r\n", 64), "");
    // A cap of 1023 bytes holds even when the caller's limit is larger.
    EXPECT_EQ(parseTextAnswer(std::string(2000, 'a'), 4096)->size(), 1023u);
}

TEST(DialogAnswers, SavePresetFields)
{
    // The length is given because the text contains zero bytes. 32 stops just before the last
    // zero, so the last field is also read when nothing ends it. Spaces around the author are
    // trimmed.
    const auto fields = parseSavePresetAnswer(std::string("Snare\0  Ann Author \0Second\0Third\0", 32));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, "Snare");
    EXPECT_EQ(fields->author, "Ann Author");
    EXPECT_EQ(fields->secondMeta, "Second");
    EXPECT_EQ(fields->thirdMeta, "Third");

    // Fields that the answer doesn't reach are left empty, and the answer still counts as given.
    const auto partial = parseSavePresetAnswer(std::string("Only\0By", 7));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->author, "By");
    EXPECT_EQ(partial->thirdMeta, "");

    // The name is cut to 63 bytes and the author to 127, each by its own limit.
    const auto longOnes = parseSavePresetAnswer(std::string(100, 'n') + '\0' + std::string(200, 'a'));
    EXPECT_EQ(longOnes->name.size(), 63u);
    EXPECT_EQ(longOnes->author.size(), 127u);
    EXPECT_EQ(parseSavePresetAnswer(""), std::nullopt);
    // Fuzz find: the author was trimmed before its cut, so a cut could end
    // it in a space.
    const auto cutAuthor = parseSavePresetAnswer(std::string("N\0", 2) + std::string(126, 'a') + "  b");
    // The author has 129 bytes. The cut to 127 leaves 126 letters and one space, and trimming
    // after the cut removes that space.
    EXPECT_EQ(cutAuthor->author, std::string(126, 'a'));

    const SavePresetFields written{"N", "A", "B", "C"};
    // Each field is ended by a zero, the last one included, which makes 8 bytes for four letters.
    EXPECT_EQ(formatSavePresetAnswer(written), std::string("N\0A\0B\0C\0", 8));
}

// Fault: the form's name went unchecked into a file name.
TEST(DialogAnswers, PresetNameRule)
{
    // A slash, a leading dot and control characters, 0x7f among them, are refused. An empty name
    // and a dot at the end are allowed.
    const std::pair<const char*, bool> cases[] = {
        {"Snare 808", true}, {"", true},       {"a/b", false}, {"../x", false},
        {".hidden", false},  {"a\tb", false},  {"x.", true},   {"Kick\x7f", false},
    };
    for (const auto& [name, allowed] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(presetNameAllowed(name), allowed);
    }
}

TEST(DialogAnswers, FileExistsAndFileSelect)
{
    // The word must match exactly. Even a line end after it turns Backup into Cancel, unlike the
    // text answer, which drops one line end.
    EXPECT_EQ(parseFileExistsAnswer("Backup\n"), kFileExistsCancel);
    EXPECT_EQ(parseFileExistsAnswer("Backup"), kFileExistsBackup);
    EXPECT_EQ(parseFileExistsAnswer("Overwrite"), kFileExistsOverwrite);
    EXPECT_EQ(parseFileExistsAnswer(""), kFileExistsCancel);
    // The path ends at the first zero byte: 21 of the 26 bytes are kept.
    EXPECT_EQ(parseFileSelectAnswer(std::string("/tmp/a.tarvo-soundset\0junk", 26)), "/tmp/a.tarvo-soundset");
    EXPECT_EQ(parseFileSelectAnswer(""), std::nullopt);
    EXPECT_EQ(parseFileSelectAnswer(std::string(5000, 'p'))->size(), 4096u);
}

TEST(DialogCommandLines, FixedForms)
{
    EXPECT_EQ(textInputArguments(), (Arguments{"dialog", "text-input"}));
    EXPECT_EQ(savePresetArguments("/h/dialog", "N", "A", "B", "C"),
              (Arguments{"/h/dialog", "save-preset", "N", "A", "B", "C"}));
    // The number is optional and goes last, so the places of the four fields are the same with and
    // without it.
    EXPECT_EQ(savePresetArguments("/h/dialog", "N", "A", "B", "C", 31),
              (Arguments{"/h/dialog", "save-preset", "N", "A", "B", "C", "31"}));
    const Arguments exists = fileExistsArguments("/h/dialog");
    // Asserted first, since the lines below index up to the last argument.
    ASSERT_EQ(exists.size(), 7u);
    EXPECT_EQ(exists[1], "message");
    EXPECT_EQ(exists[3], "There is already a preset file with the same name.\nYou can overwrite the existing file or "
                         "create a backup file.");
    // The button words are spelled as parseFileExistsAnswer expects them, so a change here must be
    // made there too.
    EXPECT_EQ((Arguments(exists.begin() + 4, exists.end())), (Arguments{"Cancel", "Backup", "Overwrite"}));
    EXPECT_EQ(messageBoxArguments("T", "X", {"Yes", "No"}, 2), (Arguments{"dialog", "msgv2", "T", "Question", "X", "Yes", "No"}));
    // A kind outside the known range gives an empty word that keeps its place, so the text and
    // buttons after it don't shift.
    EXPECT_EQ(messageBoxArguments("T", "X", {"OK"}, 9), (Arguments{"dialog", "msgv2", "T", "", "X", "OK"}));
    EXPECT_EQ(singleMessageArguments("Saved"), (Arguments{"dialog", "msgv2", "Saved", "", "OK"}));
    EXPECT_EQ(fileSelectArguments("Select tarvo Soundset", "/home/u", "*.tarvo-soundset", "tarvo Soundset"),
              (Arguments{"dialog", "file-select", "Select tarvo Soundset", "/home/u", "*.tarvo-soundset", "tarvo Soundset"}));
    // 0 and 5 lie just outside the known kinds 1 to 4.
    const char* kinds[] = {"", "info", "Question", "Warning", "Error", ""};
    for (int kind = 0; kind <= 5; ++kind)
        EXPECT_STREQ(kindWord(kind), kinds[kind]);
}

} // namespace

#include "AM_View/support/AM_FakeViewMan.h"
#include "graphics/linux/AM_DialogMenuTable.h"

namespace {

// The view manager's own table, built through its menu calls, gives the
// example's command line.
TEST(DialogMenu, RowsFromTheViewManagersTable)
{
    AM_FakeViewMan viewMan;
    const float point[2] = {10.0f, 10.0f};
    viewMan.openMenu(nullptr, point, 0);
    // The tags 1 to 4 given to the items differ from the written indices on purpose of the check:
    // Snap has tag 2 but is written as 3, its place in the table.
    ASSERT_EQ(viewMan.addMenuItem(0, 1, "Copy", 0, 0, nullptr), 1);
    viewMan.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    viewMan.addMenuItem(0, 2, "Snap", 0, AM_MenuTable::CHECKABLE | AM_MenuTable::CHECKED, nullptr);
    // The returned number is the parent for the items below. It must be above 0, as 0 would put
    // them in the main menu.
    const int32_t size = viewMan.addSubMenu(0, "Size", 0, false);
    ASSERT_GT(size, 0);
    viewMan.addMenuItem(size, 3, "Small", 0, 0, nullptr);
    viewMan.addMenuItem(size, 4, "Large", 0, 0, nullptr);
    // The fake lists the entries after the root.
    std::vector<AM_MenuEntry> table = viewMan.menuTable();
    // Without this row each entry would stand one place too low, and Copy would take the root's
    // place at 0.
    table.insert(table.begin(), AM_MenuEntry{"MainMenu", AM_MenuTable::SUBMENU, 0, nullptr, 0, nullptr});
    const std::vector<MenuRow> rows = dialogMenuRows(table.data(), static_cast<int32_t>(table.size()));
    EXPECT_EQ(menuArguments(rows, 0),
              (Arguments{"menu", "Copy", "1", "/", "*Snap", "3", "+Size", "Small", "5", "Large", "6", "-"}));
}

} // namespace

TEST(DialogCommandLines, NamesAreCutToTheFormsLimitOnCharacterBoundaries)
{
    // The form's name limit was once recorded and never applied.
    struct Case {
        std::string text;
        // 0 means no limit.
        std::size_t bytes;
        std::string expected;
    };
    // Here the whole limit can be used, so 4 keeps all of "Kick", with no byte set aside for an
    // end. For "€€" 5 bytes hold one full character and two bytes of the next, so only the first
    // three are kept.
    const Case cases[] = {
        {"Kick 808 Deep", 0, "Kick 808 Deep"},
        {"Kick 808 Deep", 4, "Kick"},
        {"Kick", 4, "Kick"},
        {"Gr\xc3\xbcn", 3, "Gr"},             // "ü" is not split
        {"Gr\xc3\xbcn", 4, "Gr\xc3\xbc"},
        {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac"}, // "€€"
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutToBytes(c.text, c.bytes), c.expected) << c.text << " / " << c.bytes;
}
