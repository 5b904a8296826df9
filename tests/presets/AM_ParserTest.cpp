/*
 * Drives AM_Parser through tables of inputs and compares the results with written-out
 * expectations. The meta-block tests feed text to parseMetaBlock or walkMetaBlock and watch the
 * walk through delegates: one logs the callbacks as words, one checks that views stay inside the
 * input, and MetaDelegate collects the values. The file-type tests use in-memory bytes, data files
 * and files written to temporary directories, and compare the fields of a TypeScanResult. The
 * scanner test registers entries that last beyond a single call, so it removes them again before
 * it ends.
 */
#include "presets/AM_Parser.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// Writes every callback as one word of a log, so a table row shows the whole
// conversation between the walk and its delegate.
class RecordingDelegate : public AM_Parser::Delegate {
public:
    // The flag is fixed per delegate and handed back by requiresHeader, so the test decides
    // whether a text without the @Meta header is walked or skipped.
    explicit RecordingDelegate(bool needsHeader) : needsHeader_(needsHeader) {}

    void favourites(std::int32_t count) override { add("fav(" + std::to_string(count) + ")"); }
    void beginKey(std::string_view key) override { add("key(" + std::string(key) + ")"); }
    void beginSubCategory(std::string_view key, std::string_view name, std::string_view alt) override
    {
        // The bars are written even around empty fields, so a missing alternative name stays
        // visible: Drums alone gives sub(Categories|Drums|), with Percussion it gives
        // sub(Categories|Drums|Percussion).
        add("sub(" + std::string(key) + "|" + std::string(name) + "|" + std::string(alt) + ")");
    }
    void addValue(std::string_view key, std::string_view sub, std::string_view value, std::string_view alt,
                  std::int32_t mode) override
    {
        // The order is key, sub-category, value, alternative name, mode. An author entry has
        // neither sub-category nor alternative, which reads val(Author||Jane Doe||3) after a
        // header and val(Author||Jane||0) without one.
        add("val(" + std::string(key) + "|" + std::string(sub) + "|" + std::string(value) + "|"
            + std::string(alt) + "|" + std::to_string(mode) + ")");
    }
    bool endBlock() override
    {
        // Logged because some walks stop without this call: a comment terminator in a headerless
        // text leaves a log with no end in it.
        add("end");
        return true;
    }
    bool requiresHeader() override { return needsHeader_; }
    // The position in the log matters here: for CategoriesHidden the walk has to report groups(0)
    // before key(Categories).
    void setDisplaysGroups(bool value) override { add(value ? "groups(1)" : "groups(0)"); }

    std::string log;

private:
    void add(const std::string& word)
    {
        // Only words after the first get a space in front, so the log has no stray blanks and can
        // be compared with a literal as a whole.
        if (!log.empty())
            log += ' ';
        log += word;
    }

    bool needsHeader_;
};

// A fresh delegate per call keeps words from carrying over between table rows. requiresHeader is
// not logged, so an empty result does not show whether it was asked.
std::string parse(const std::string& text, bool needsHeader)
{
    RecordingDelegate delegate(needsHeader);
    AM_Parser::parseMetaBlock(text, delegate);
    return delegate.log;
}

// An empty expected string and the single word end are different outcomes: the first says the text
// was skipped for lack of a header, the second that the walk ran and found nothing to report.
struct MetaCase {
    const char* what;
    std::string text;
    bool needsHeader;
    std::string expected;
};

// Each row pins the complete callback sequence, so an additional, missing or swapped call fails
// it. Values expect mode 3 in the rows with a header and mode 0 in the headerless ones.
TEST(ParserMetaBlock, WalksKeysAndValuesAsTheDelegatesRelyOn)
{
    // Worked row: in 'A,Bass,Warm,C' the first comma finds only one character collected, too short
    // for a name, so collecting goes on and the entry becomes A,Bass. Warm then ends normally at
    // its comma, and the lone C before the closing quote is dropped. The same minimum lets the key
    // X run on through its colon and line break into Features.
    const MetaCase cases[] = {
        {"free text with header", "/*@Meta\n\nAuthor:\n'Jane Doe'\n\n*/\n\n#AM=x\n", true,
         "key(Author) val(Author||Jane Doe||3) end"},
        {"lower-case header", "/*@meta\nBank:\n'B1'\n*/", true, "key(Bank) val(Bank||B1||3) end"},
        {"no header, header required: nothing at all", "Author:\n'Jane'\n", true, ""},
        {"six bytes are no header", "/*@Met", true, ""},
        {"no header, header not required", "Author:\n'Jane'\n", false, "key(Author) val(Author||Jane||0) end"},
        {"CategoriesHidden acts as Categories", "CategoriesHidden:\n'Drums:Kick,'\n", false,
         "groups(0) key(Categories) sub(Categories|Drums|) val(Categories|Drums|Kick||0) end"},
        {"two-level list with a repeated sub-category",
         "/*@Meta\nCategories:\n'Drums:Kick,Drums:Snare,Bass:Sub'\n*/", true,
         "key(Categories) sub(Categories|Drums|) val(Categories|Drums|Kick||3) val(Categories|Drums|Snare||3) "
         "sub(Categories|Bass|) val(Categories|Bass|Sub||3) end"},
        {"entries before the first sub-category have none", "Categories:\n'Loose,Drums:Kick'\n", false,
         "key(Categories) val(Categories||Loose||0) sub(Categories|Drums|) val(Categories|Drums|Kick||0) end"},
        {"a quote inside a line is part of the name", "Features:\n'Warm,It's,Dark'\n", false,
         "key(Features) val(Features||Warm||0) val(Features||It's||0) val(Features||Dark||0) end"},
        {"a quote at the start of a line closes", "Features:\n'Warm,\n'\nCharacter:\n'Soft'\n", false,
         "key(Features) val(Features||Warm||0) key(Character) val(Character||Soft||0) end"},
        {"free text over two lines, CR line ends", "Description:\r'first\r\nsecond'\r\n", false,
         "key(Description) val(Description||first\r\nsecond||0) end"},
        {"an escaped quote at a line end stays in the free text", "Description:\n'say \\'\nhi'\n", false,
         "key(Description) val(Description||say \\'\nhi||0) end"},
        {"an escaped backslash before the closing quote", "Author:\n'back\\\\'\nBank:\n'B'\n", false,
         "key(Author) val(Author||back\\\\||0) key(Bank) val(Bank||B||0) end"},
        {"a key state quote opens nothing", "'Author:\n'Jo'\n", false, "key(Author) val(Author||Jo||0) end"},
        {"// comments in keys and lists",
         "// a comment: with colon\nFeatures:\n'Warm, // note, not an entry\nDark,'\n", false,
         "key(Features) val(Features||Warm||0) val(Features||Dark||0) end"},
        {"/ starts alternative names", "Features:\n'Warm/Hot/Toasty,Dark /Black'\n", false,
         "key(Features) val(Features||Warm|Hot/Toasty|0) val(Features||Dark|Black|0) end"},
        {"alternative names of a sub-category", "Categories:\n'Drums/Percussion:Kick'\n", false,
         "key(Categories) sub(Categories|Drums|Percussion) val(Categories|Drums|Kick||0) end"},
        {"a one-character name keeps collecting", "Features:\n'A,Bass,Warm,C'\n", false,
         "key(Features) val(Features||A,Bass||0) val(Features||Warm||0) end"},
        {"a one-character key keeps collecting", "X:\nFeatures:\n'Warm'\n", false,
         "key(X:\nFeatures) val(X:\nFeatures||Warm||0) end"},
        {"names run from the first to the last letter or digit", "Features:\n'  -Warm 2-  ,\t(Dark)'\n", false,
         "key(Features) val(Features||Warm 2||0) val(Features||Dark||0) end"},
        {"*/ with header ends the walk, even in free text", "/*@Meta\nAuthor:\n'Jo*/e'\n", true,
         "key(Author) end"},
        {"*/ without header ends without endBlock", "Features:\n'Warm,*/Dark,'\n", false,
         "key(Features) val(Features||Warm||0)"},
        {"*/ inside a // comment ends the walk", "/*@Meta\n// note */\nAuthor:\n'Jo'\n", true, "end"},
        {"favourites number", "Favourites:\n  12\nFeatures:\n'a1'\n", false,
         "key(Favourites) fav(12) key(Features) val(Features||a1||0) end"},
        {"favourites without digits give 0", "Favourites:x1:\n", false, "key(Favourites) fav(0) key(x1) end"},
        {"favourites saturate", "Favourites: 99999999999\n", false, "key(Favourites) fav(2147483647) end"},
        {"truncated inside a list", "/*@Meta\nFeatures:\n'Warm,Da", true, "key(Features) val(Features||Warm||3) end"},
        {"truncated inside free text", "/*@Meta\nAuthor:\n'Jane", true, "key(Author) end"},
        {"header only", "/*@Meta", true, "end"},
        {"empty text", "", false, "end"},
    };
    for (const MetaCase& c : cases) {
        // Names the row in the failure output; the EXPECT below lets the remaining rows run after
        // a mismatch.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text, c.needsHeader), c.expected);
    }
}

// An exception from a delegate has to pass through parseMetaBlock with its type and message
// intact, and the walk has to stop at that callback.
TEST(ParserMetaBlock, DelegateExceptionsLeaveTheCallUnchanged)
{
    class Throwing : public RecordingDelegate {
    public:
        Throwing() : RecordingDelegate(true) {}
        // Throws without logging, so key(Favourites) is the last word: the walk announces the key
        // first and delivers the number afterwards. If the walk went on, key(Bank) and its value
        // would follow.
        void favourites(std::int32_t) override { throw std::runtime_error("favourties can't be defined in presets"); }
    };
    Throwing delegate;
    try {
        AM_Parser::parseMetaBlock("/*@Meta\nAuthor:\n'A1'\nFavourites: 3\nBank:\n'B'\n*/", delegate);
        // Reached only if parseMetaBlock returns normally. Without it a swallowed exception would
        // skip the message check in the handler unnoticed.
        FAIL() << "the exception did not arrive";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "favourties can't be defined in presets");
    }
    // Nothing after the throwing callback ran.
    EXPECT_EQ(delegate.log, "key(Author) val(Author||A1||3) key(Favourites)");
}

// Every view handed out must lie inside the text; ASan sees any read past the
// exact-size copy.
class BoundsDelegate : public AM_Parser::Delegate {
public:
    // Keeps raw pointers into the caller's buffer, which must outlive the delegate. end_ is one
    // past the last byte.
    BoundsDelegate(const char* begin, std::size_t size, bool needsHeader)
        : begin_(begin), end_(begin + size), needsHeader_(needsHeader) {}

    // A key may point outside the text, because CategoriesHidden is reported under the name
    // Categories. Names, values and alternatives have no such exception.
    void beginKey(std::string_view key) override { check(key, true); }
    void beginSubCategory(std::string_view key, std::string_view name, std::string_view alt) override
    {
        check(key, true);
        check(name, false);
        check(alt, false);
    }
    void addValue(std::string_view key, std::string_view sub, std::string_view value, std::string_view alt,
                  std::int32_t mode) override
    {
        check(key, true);
        check(sub, false);
        check(value, false);
        check(alt, false);
        // The walk reports 3 after a header and 0 without one; cut or garbled input must not
        // produce another value.
        EXPECT_TRUE(mode == 0 || mode == 3);
    }
    bool requiresHeader() override { return needsHeader_; }

private:
    void check(std::string_view view, bool mayBeLiteral)
    {
        // Empty views are let through because they may carry a null or unrelated data pointer. The
        // literal is compared by content, so a Categories key that does lie in the text also
        // returns here, before the pointer checks.
        if (view.empty() || (mayBeLiteral && view == "Categories"))
            return;
        EXPECT_GE(view.data(), begin_);
        // The upper comparison is inclusive because a view may end exactly with the text: for ten
        // bytes at address 100, four bytes from 106 end at 110, which equals end_.
        EXPECT_LE(view.data() + view.size(), end_);
    }

    const char* begin_;
    const char* end_;
    bool needsHeader_;
};

void parseExactCopy(const std::string& text, bool needsHeader)
{
    // The vector holds just the bytes, without the terminating null that std::string keeps behind
    // its contents. Reading one byte too far would go unnoticed in the string but leaves the
    // elements here.
    std::vector<char> copy(text.begin(), text.end());
    BoundsDelegate delegate(copy.data(), copy.size(), needsHeader);
    AM_Parser::parseMetaBlock(std::string_view(copy.data(), copy.size()), delegate);
}

TEST(ParserMetaBlock, TruncatedAndGarbageInputEndsCleanly)
{
    // The appended lines bring in a favourites number, hidden categories, alternative names and a
    // comment inside a list, so that the cuts below fall within those constructs too.
    const std::string full = AM_Test::readFile(AM_Test::dataPath("presets/patch.z2o"))
        + "Favourites: 7\nCategoriesHidden:\n'A/B:C,D//x\n,E'\n";
    // Guards against a missing or nearly empty data file, with which the loop would pass while
    // testing next to nothing.
    ASSERT_GT(full.size(), 100u);
    // Cuts at each byte, from the empty text up to and including the full one. Both settings are
    // needed: a prefix too short to hold the header is skipped when a header is required and
    // walked when it is not.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        parseExactCopy(full.substr(0, length), true);
        parseExactCopy(full.substr(0, length), false);
    }
    // Deterministic pseudo-random bytes weighted towards the bytes the walk reacts to.
    const char interesting[] = "/*@Meta:,'\\\n\r Favourites CategoriesHidden Author 0123456789";
    std::uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds start with a header and every third round requires one, so six rounds cover
        // the four combinations: round 3 has the header it requires, round 0 lacks it, rounds 1
        // and 2 require none.
        std::string text = round % 2 ? "/*@Meta" : "";
        // Lengths cycle from 1 to 97. As 97 shares no factor with 6, each length meets each header
        // combination within 582 rounds.
        const std::size_t length = 1 + round % 97;
        for (std::size_t i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps by definition, so the sequence, and with it any failure,
            // is the same on each run.
            seed = seed * 1664525u + 1013904223u;
            // The low bits of this kind of generator repeat after very short periods, so they are
            // dropped before the value is used.
            const std::uint32_t pick = seed >> 8;
            // Two kinds of pick in three take a character from the table, the third takes an
            // arbitrary byte, which may be null. Subtracting one from sizeof leaves out the
            // table's own terminator.
            text += pick % 3 ? interesting[pick % (sizeof(interesting) - 1)] : static_cast<char>(pick & 0xFF);
        }
        parseExactCopy(text, round % 3 == 0);
    }
}

// A walk is complete only if it ends between entries; an open key, list or free text makes it
// truncated. "Favourites: 3" may end with the text because a number needs no closing quote, while
// "Style:" without a list may not. The row with the comment terminator is complete despite the
// later open quote, since the walk has already stopped.
TEST(ParserMetaBlock, WalkEndTellsCompleteFromTruncatedTexts)
{
    struct Case {
        const char* text;
        AM_Parser::WalkEnd end;
    };
    const Case cases[] = {
        {"Favourites: 3\nStyle:\n'\nHouse, Techno\n'\n// done\n", AM_Parser::WalkEnd::complete},
        {"Favourites: 3", AM_Parser::WalkEnd::complete},
        {"", AM_Parser::WalkEnd::complete},
        {"Style:\n'\nHouse\n'\n*/ anything: '\n", AM_Parser::WalkEnd::complete},
        {"Style:\n'\nHouse, Tech", AM_Parser::WalkEnd::truncated},
        {"Style:\n", AM_Parser::WalkEnd::truncated},
        {"Style:\n'\nHouse\n'\nFeat", AM_Parser::WalkEnd::truncated},
        {"Author:\n'\nhalf a text", AM_Parser::WalkEnd::truncated},
        {"plain words", AM_Parser::WalkEnd::truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The plain MetaDelegate requires a header and none of the rows has one, so each must come
        // back as skipped, the empty text included.
        AM_Parser::MetaDelegate headerless;
        struct NoHeader : AM_Parser::MetaDelegate {
            bool requiresHeader() override { return false; }
        } delegate;
        EXPECT_EQ(AM_Parser::walkMetaBlock(c.text, delegate), c.end);
        EXPECT_EQ(AM_Parser::walkMetaBlock(c.text, headerless), AM_Parser::WalkEnd::skipped);
    }
}

// The expected values mirror presets/patch.z2o, so the two must be changed together. Tags of
// different keys share one list: index 1 belongs to Categories, index 3 to Features.
TEST(ParserMetaBlock, MetaDelegateCollectsTextsAndTags)
{
    AM_Parser::MetaDelegate meta;
    AM_Parser::parseMetaBlock(AM_Test::readFile(AM_Test::dataPath("presets/patch.z2o")), meta);
    EXPECT_EQ(meta.author, "Jane Doe");
    EXPECT_EQ(meta.bank, "Factory");
    EXPECT_EQ(meta.description, "Punchy kick with a 'click'\rand a tail");
    EXPECT_EQ(meta.usage, "");
    // Fatal on a mismatch, because the checks below index up to tags[3].
    ASSERT_EQ(meta.tags.size(), 4u);
    EXPECT_EQ(meta.tags[1].key, "Categories");
    EXPECT_EQ(meta.tags[1].subCategory, "Drums");
    EXPECT_EQ(meta.tags[1].name, "Snare");
    EXPECT_EQ(meta.tags[3].key, "Features");
    EXPECT_EQ(meta.tags[3].name, "Dark");

    AM_Parser::MetaDelegate none;
    // The author entry is well formed, but the text has no header and this delegate requires one,
    // so nothing may be collected.
    AM_Parser::parseMetaBlock("#AM=Drumkrake\nAuthor:\n'x'\n", none);
    EXPECT_TRUE(none.author.empty());
}

// --- file types ---

const std::string kProduct = "Drumkrake";

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Builds a RIFF file of form NIKS whose PCHK chunk carries a program line and then the patch. The
// patch text thus starts well inside the file, and detection has to find it there.
std::string nksFile(const std::string& patch)
{
    std::string body = "NIKS";
    // The explicit length of 8 is needed because the literal contains nulls; without it the string
    // would end after its first byte.
    body += "PCHK" + std::string("\x20\0\0\0\x01\0\0\0", 8) + "#pgm=Kick\n" + patch;
    // RIFF counts the bytes behind the size field, form name included, so body has to be finished
    // before it is measured.
    const std::uint32_t size = static_cast<std::uint32_t>(body.size());
    std::string riff = "RIFF";
    // Writes the size low byte first, as RIFF demands, whatever the host's byte order: 300 is
    // 0x12C and becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        riff += static_cast<char>((size >> (8 * i)) & 0xFF);
    return riff + body;
}

// Verdict 0 is a match, 1 another product, 2 the right product with another module, 3 a support,
// tuning or other-format file without patch text, 4 content or an extension that is not accepted,
// and 5 no bytes. For verdict 2 the text joins product and module, as in Drumkrake:Env.
TEST(ParserFileTypes, DetectFileTypeVerdicts)
{
    const std::string patch = AM_Test::readFile(AM_Test::dataPath("presets/patch.z2o"));
    const std::string module = AM_Test::readFile(AM_Test::dataPath("presets/module-env.z2o"));
    const std::string other = AM_Test::readFile(AM_Test::dataPath("presets/other-product.z2o"));
    struct Case {
        const char* what;
        std::string path;
        std::string content;
        std::string expectedModule;
        bool nksMode;
        std::int32_t verdict;
        std::string text;
        std::string moduleType;
    };
    // Outside NKS mode the extension counts: the same patch matches as Kick.z2o and gives 4 as
    // kick.xyz. In NKS mode the content decides, so an NKS file named Kick.bin matches while a
    // plain patch named Kick.z2o gives 4.
    const Case cases[] = {
        {"own patch", "Kick.z2o", patch, "main", false, 0, "Drumkrake", "main"},
        {"own patch, no module expected", "Kick.z2o", patch, "", false, 0, "Drumkrake", "main"},
        {"upper-case extension", "KICK.Z2O", patch, "main", false, 0, "Drumkrake", "main"},
        {"another product", "Trem.z2o", other, "main", false, 1, "Skerl", "main"},
        {"module preset where the patch is expected", "Soft.z2o", module, "main", false, 2, "Drumkrake:Env", "Env"},
        {"module preset of the expected module", "Soft.z2o", module, "Env", false, 0, "Drumkrake", "Env"},
        {"module preset, expected as numbered short name", "Soft.z2o", module, "Env1", false, 0, "Drumkrake", "Env"},
        {"patch where a module preset is expected", "Kick.z2o", patch, "Env", false, 2, "Drumkrake:main", "main"},
        {"support file", "readme.txt", "notes", "main", false, 3, "", ""},
        {"tuning file", "scale.tun", "! scale", "main", false, 3, "", ""},
        {"other format without patch text", "Kick.aupreset", "<plist>AAAA</plist>", "main", false, 3, "", ""},
        {"other format with foreign patch text", "Trem.fxp", std::string("CcnK\0\0", 6) + other, "main", false, 1,
         "Skerl", "main"},
        {"z2o without header lines", "notes.z2o", "just text\n#AMx=1\n", "main", false, 4, "", ""},
        {"#AM= inside the meta block does not count", "x.z2o", "/*@Meta\n#AM=Drumkrake\n*/\n", "main", false, 4, "",
         ""},
        {"unknown extension", "kick.xyz", patch, "main", false, 4, "", ""},
        {"NKS file of the product", "Kick.nksf", nksFile(patch), "main", false, 0, "Drumkrake", "main"},
        {"NKS file of another product", "Trem.nksfx", nksFile(other), "main", false, 1, "Skerl", "main"},
        {"NKS extension without RIFF form", "Kick.nksf", patch, "main", false, 4, "", ""},
        {"NKS mode decides by content", "Kick.bin", nksFile(patch), "main", true, 0, "Drumkrake", "main"},
        {"NKS mode refuses a plain patch", "Kick.z2o", patch, "main", true, 4, "", ""},
        {"no bytes", "Kick.z2o", "", "main", false, 5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = bytesOf(c.content);
        // The data pointer of an empty vector is unspecified, so null is passed explicitly for the
        // row without bytes.
        const AM_Parser::TypeScanResult result = AM_Parser::detectFileType(
            c.path, bytes.empty() ? nullptr : bytes.data(), bytes.size(), kProduct, c.expectedModule, c.nksMode);
        EXPECT_EQ(result.type, c.verdict);
        EXPECT_EQ(result.text, c.text);
        // The module type is only pinned down for verdicts where a patch was recognised.
        if (c.verdict <= 2) {
            EXPECT_EQ(result.moduleType, c.moduleType);
        }
    }
}

// The path variant has to agree with the in-memory verdicts. An empty file, a missing path and a
// directory all count as no bytes and give 5.
TEST(ParserFileTypes, DetectFileTypeOfFile)
{
    const std::string dir = AM_Test::makeTempDir("detect");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/empty.z2o", ""));
    struct Case {
        std::string path;
        std::int32_t verdict;
    };
    const Case cases[] = {
        {AM_Test::dataPath("presets/patch.z2o"), 0},
        {AM_Test::dataPath("presets/other-product.z2o"), 1},
        {AM_Test::dataPath("presets/module-env.z2o"), 2},
        {AM_Test::dataPath("presets/readme.txt"), 3},
        {AM_Test::dataPath("presets/not-a-patch.z2o"), 4},
        {dir + "/empty.z2o", 5},
        {dir + "/missing.z2o", 5},
        {dir, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AM_Parser::detectFileTypeOfFile(c.path, kProduct, "main").type, c.verdict);
    }
}

// These type numbers are a different scale from the detectFileType verdicts, although both arrive
// in a TypeScanResult: here a directory is 1, a patch 3, a module preset 5, and 0 means the file
// is not accepted.
TEST(ParserFileTypes, ScanFileTypesByExtension)
{
    const std::string dir = AM_Test::makeTempDir("scan");
    // An fxp without patch text is taken as type 4 of the product asked for, whereas the foreign
    // patch text in Trem.vstpreset turns that file into 0.
    ASSERT_TRUE(AM_Test::writeFile(dir + "/Kick.fxp", "CcnK plain chunk"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/KICK.Z2O", AM_Test::readFile(AM_Test::dataPath("presets/patch.z2o"))));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/Trem.vstpreset",
                                   "VST3\n" + AM_Test::readFile(AM_Test::dataPath("presets/other-product.z2o"))));
    struct Case {
        std::string path;
        std::int32_t type;
        std::string text;
        std::string moduleType;
    };
    const Case cases[] = {
        {dir, 1, "", ""},
        {AM_Test::dataPath("presets/patch.z2o"), 3, "Drumkrake", "main"},
        {dir + "/KICK.Z2O", 3, "Drumkrake", "main"},
        {AM_Test::dataPath("presets/module-env.z2o"), 5, "Drumkrake", "Env"},
        {AM_Test::dataPath("presets/not-a-patch.z2o"), 0, "", ""},
        {dir + "/Kick.fxp", 4, "Drumkrake", "main"},
        {dir + "/Trem.vstpreset", 0, "", ""},
        {AM_Test::dataPath("presets/scale.tun"), 6, "", ""},
        {AM_Test::dataPath("presets/presets.zip"), 2, "Drumkrake", "main"},
        {AM_Test::dataPath("presets/modules.zip"), 2, "Drumkrake", "Env"},
        {AM_Test::dataPath("presets/empty.zip"), 2, "", ""},
        {AM_Test::dataPath("presets/broken.zip"), 0, "", ""},
        {AM_Test::dataPath("presets/Drums.tarvo-soundset"), 10, "Drumkrake", "main"},
        {AM_Test::dataPath("presets/favourites.tarvo-fav"), 9, "Drumkrake", ""},
        {AM_Test::dataPath("presets/other-module.tarvo-fav"), 0, "", ""},
        {AM_Test::dataPath("presets/truncated.tarvo-fav"), 0, "", ""},
        {AM_Test::dataPath("presets/readme.txt"), 0, "", ""},
        {dir + "/missing.z2o", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // No expected module is passed, so a module preset is reported with its own type and
        // module instead of as a mismatch.
        const AM_Parser::TypeScanResult result = AM_Parser::scanFileTypes(c.path, kProduct);
        EXPECT_EQ(result.type, c.type);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.moduleType, c.moduleType);
    }
}

// An extension may be given with or without its dot and in either letter case: mid and .WTF are
// registered here, and .mid and .wtf remove the same entries.
TEST(ParserFileTypes, RegisteredScannersRunByLowerCasedExtension)
{
    const std::string dir = AM_Test::makeTempDir("scanners");
    ASSERT_TRUE(AM_Test::writeFile(dir + "/song.MID", "MThd"));
    ASSERT_TRUE(AM_Test::writeFile(dir + "/bad.wtf", "x"));
    // The ASSERTs all stand before the first registration, so an early return cannot leave a
    // scanner behind.
    ASSERT_EQ(::mkfifo((dir + "/pipe.mid").c_str(), 0600), 0);
    std::string seenProduct;
    // The lambda refers to the local seenProduct, so it has to be unregistered before the test
    // returns.
    AM_Parser::registerFileTypeScanner("mid", [&](const fs::path&, std::string_view product) {
        seenProduct = std::string(product);
        return AM_Parser::TypeScanResult{7, "midi", ""};
    });
    AM_Parser::registerFileTypeScanner(".WTF", [](const fs::path&, std::string_view) -> AM_Parser::TypeScanResult {
        // scanFileTypes must turn a scanner's exception into type 0, unlike parseMetaBlock, which
        // lets delegate exceptions through.
        throw std::runtime_error("scanner failed");
    });
    EXPECT_EQ(AM_Parser::scanFileTypes(dir + "/song.MID", kProduct).type, 7);
    EXPECT_EQ(seenProduct, kProduct);
    seenProduct.clear();
    EXPECT_EQ(AM_Parser::scanFileTypes(dir + "/pipe.mid", kProduct).type, 0); // never opened: it would block
    EXPECT_EQ(seenProduct, "");
    EXPECT_EQ(AM_Parser::scanFileTypes(dir + "/bad.wtf", kProduct).type, 0);
    // A null scanner removes the entry, after which song.MID is an unknown type again.
    AM_Parser::registerFileTypeScanner(".mid", nullptr);
    AM_Parser::registerFileTypeScanner(".wtf", nullptr);
    EXPECT_EQ(AM_Parser::scanFileTypes(dir + "/song.MID", kProduct).type, 0);
}

} // namespace
