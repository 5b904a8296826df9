/*
 * Verifies variations of one fixture sound set and compares the problems, the manifest lines and
 * the written report text for text. Each row of the table changes a copy of the fixture, may zip
 * it, and is run by the one parameterized test; the helpers above it build the expected lines so
 * that a row spells out little more than its difference. The verifier fills a context with one
 * result per source, and finalize() has to run before the log is read. Opening a report goes
 * through a replaceable function, which is swapped out so that no test opens a real viewer. Single
 * tests after the table cover empty and bad sources, progress, verbose output, stopping and the
 * end of the job.
 */
#include "archive/AM_FileArchiveVerify.h"

#include "AM_SoundsetFixtures.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <optional>

namespace fs = boost::filesystem;
using namespace AM_ArchiveJobTest;
using namespace AM_SoundsetTest;
using Texts = std::vector<std::string>;

namespace {

// Put in place of the report opener for the table's tests, whose interest ends at the log file.
void ignoreOpen(const std::string&) {}

// The fixture's manifest with `version` (absent: the key left out), `title`
// and `extra` keys.
std::string config(const std::optional<std::string>& version, const std::string& title = "Kit",
                   const std::string& extra = "", const std::string& subProducts = "[\"Drumkrake\"]")
{
    // The arguments are pasted in as they are, without escaping. `extra` therefore has to bring
    // its own leading comma, as in ", \"factory_content\": \"yes\"", and `subProducts` is a whole
    // JSON array. An empty `version` still writes the key, with the value "", which is a format
    // problem; an absent one gives the "missing key" problem instead.
    return "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"Drumkrake\", "
           "\"sub_product\": " + subProducts +
           (version ? ", \"min_product_version\": \"" + *version + "\"" : std::string()) + ", \"title\": \"" +
           title + "\", \"author\": \"Ann\", \"revision\": 3" + extra + "}";
}

// The manifest lines of config(): the version line only when it passed.
Texts headerLines(const std::optional<std::string>& version, const std::string& title = "Kit",
                  const std::string& subProducts = "'Drumkrake'")
{
    // The order is the verifier's and matters, since whole vectors are compared. `subProducts`
    // comes with its quotes, so two products are passed as "'Drumkrake', 'Boomer'" and an empty
    // list shows as [''].
    Texts lines{"'config.json' found.",
                "config: key 'type' has value 'tarvo-soundset'.",
                "config: key 'manufacturer' has value 'tarvo'.",
                "config: key 'main_product' has value 'Drumkrake'.",
                "config: key 'sub_product' has values: [" + subProducts + "]."};
    // A version that fails its check yields a problem and no line here, so rows with a bad version
    // pass std::nullopt even though their config has the key.
    if (version)
        lines.push_back("config: key 'min_product_version' has value '" + *version + "'.");
    for (const std::string& line : {"config: key 'title' has value '" + title + "'.",
                                    std::string("config: key 'author' has value 'Ann'."),
                                    std::string("config: key 'copyright' not set."),
                                    std::string("config: key 'description' not set."),
                                    std::string("config: key 'revision' has value '3'.")})
        lines.push_back(line);
    return lines;
}

// The expected lines are kept in groups by folder so that a row can drop or replace one group and
// keep the others.
const Texts kDocumentation{"documentation file: 'Documentation/Readme.txt'"};
// The NKS preset, its preview and the plain preset. A row that removes the two NKS folders can't
// use this group and lists its preset lines itself.
const Texts kNks{"nks preset 'NKS Presets/Drumkrake/Bank/Snare.nksf' (verified)",
                 "nks preview 'NKS Previews/Drumkrake/Bank/Snare.nksf.ogg' found",
                 "preset 'Presets/Drumkrake/Bank/Snare.z2o' (verified)"};
const Texts kTunefile{"tunefile: 'Tunefiles/a.tun'"};
// The folder "Kit" has to match the set's title. With the title "Big Kit" this file turns into a
// problem and the line goes; in the rows whose manifest gives no title the line stays.
const Texts kWavetable{"wavetable file: 'Wavetables/Kit/a.wav'"};

// Appends the parts in the order given, without sorting, so the caller has to name them in the
// listing's order.
Texts join(std::initializer_list<Texts> parts)
{
    Texts all;
    for (const Texts& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The lines of the fixture's files, in the listing's order.
Texts entryLines()
{
    // Listing order is by path: Documentation, NKS Presets, NKS Previews, Presets, Tunefiles,
    // Wavetables. The lines about config.json come before these, wherever that file sorts.
    return join({kDocumentation, kNks, kTunefile, kWavetable});
}

std::string formatProblem(const std::string& version)
{
    return "config: key 'min_product_version' value '" + version +
           "' has not the correct format of 'x', 'x.x' or 'x.x.x'";
}

// One row of the table. `config` left absent keeps the fixture's manifest, which is not the same
// as an empty string. `problems` also decides the verdict: an empty list means the set must pass.
// Problems and manifest lines are complete lists, so one line more or less fails the row.
struct Case {
    const char* what;
    std::optional<std::string> config; // replaces config.json ("" removes it)
    std::map<std::string, std::string> add;
    Texts remove;
    bool zip;
    Texts problems;
    Texts manifest;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class VerifySets : public ::testing::TestWithParam<Case> {
protected:
    // The opener is replaced before a test can reach finalize(), which may open the report.
    void SetUp() override
    {
        AM_FileArchiveTesting::setReportOpener(ignoreOpen);
        dir = AM_Test::makeTempDir("verifysets");
    }
    void TearDown() override { AM_FileArchiveTesting::setReportOpener(nullptr); }
    fs::path dir;
};

// The report a result's lines give.
std::string report(const std::string& path, const Texts& problems, const Texts& manifest)
{
    // Rebuilds the layout independently of the verifier. The path is the source as it was passed
    // in, so a zipped set is reported with its ".zip".
    std::string text = "verify for path " + path;
    if (problems.empty()) {
        text += " passed.\n\n";
    } else {
        text += " reported " + std::to_string(problems.size()) + " problem(s):\n\n";
        for (const std::string& problem : problems)
            text += problem + "\n";
        // The last problem has already ended its own line, so these two line ends leave two blank
        // lines before "manifest:", where a passed report has one.
        text += "\n\n";
    }
    text += "manifest:\n\n";
    for (const std::string& line : manifest)
        text += line + "\n";
    return text;
}

} // namespace

TEST(VerifyReportText, PassedAndFailedReportsReadExactly)
{
    // The report writer's layout, spelt out once; the table below builds its
    // expected files with report().
    EXPECT_EQ(report("/a/Kit", {}, {"M"}), "verify for path /a/Kit passed.\n\nmanifest:\n\nM\n");
    // Spelt out with two problems and no manifest lines: the heading stays even when nothing
    // follows it.
    EXPECT_EQ(report("/a/Kit", {"P", "Q"}, {}),
              "verify for path /a/Kit reported 2 problem(s):\n\nP\nQ\n\n\nmanifest:\n\n");
}

TEST_P(VerifySets, ReportReadsExactly)
{
    const Case& c = GetParam();
    const fs::path folder = dir / "Kit";
    // A fresh copy per row, so that a row's changes can't reach the next one.
    copyKit(folder);
    if (c.config) {
        if (c.config->empty())
            fs::remove(folder / "config.json");
        else
            ASSERT_TRUE(AM_Test::writeFile((folder / "config.json").string(), *c.config));
    }
    // Removal comes before adding, so a row may clear a folder and then put files of its own into
    // it.
    for (const std::string& name : c.remove)
        fs::remove_all(folder / name);
    writeTree(folder, c.add);
    fs::path source = folder;
    // Zipping comes last, after the changes, and the folder is left beside the zip. The kind of
    // source can matter: ".DS_Store" is skipped in a folder but reported as not recognized in a
    // ZIP.
    if (c.zip) {
        source = dir / "Kit.zip";
        zipFolder(folder, source);
    }

    auto context = makeContext();
    RecordingProgress progress;
    // The verdict is the return value, so unlike unpacking there is no worker to wait for and the
    // progress can live on the stack.
    const bool passed = AM_FileArchive::verifySoundsets({source}, AM_FileArchive::Verbose::Off, progress, *context);
    EXPECT_EQ(passed, c.problems.empty());
    ASSERT_EQ(context->results.size(), 1u);
    EXPECT_EQ(context->results[0].problems, c.problems);
    EXPECT_EQ(context->results[0].manifestLines, c.manifest);

    // Writes the log next to the source, with the suffix added to the full name: "Kit.zip" gives
    // "Kit.zip.tarvo-soundset-log.txt". Reading it before this call would find no report of this
    // run.
    context->finalize();
    EXPECT_EQ(AM_Test::readFile(source.string() + ".tarvo-soundset-log.txt"),
              report(source.string(), c.problems, c.manifest));
    EXPECT_EQ(progress.percents().back(), 100.0f);
    EXPECT_EQ(progress.texts().at(0), "verifying '" + source.string() + "'");
}

// In these rows a file with a problem gets no manifest line. The product is the second part of a
// path, so "Presets/x.z2o" is reported as product 'x.z2o', and factory_content lifts the subfolder
// rule for "Presets/Drumkrake/x.z2o" but not that one. The NKS extension depends on the product:
// Drumkrake wants ".nksf", Boomer ".nksfx". Without a readable sub_product no product is
// supported, so the fixture's three product files become problems, while documentation, tunefile
// and wavetable still get their lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifySets,
    ::testing::Values(
        Case{"the fixture passes", {}, {}, {}, false, {}, join({headerLines("1.2"), entryLines()})},
        Case{"zipped it passes", {}, {}, {}, true, {}, join({headerLines("1.2"), entryLines()})},
        Case{"version 1", config("1"), {}, {}, false, {}, join({headerLines("1"), entryLines()})},
        Case{"version 1.2.3", config("1.2.3"), {}, {}, false, {}, join({headerLines("1.2.3"), entryLines()})},
        Case{"version 1.2.3.4", config("1.2.3.4"), {}, {}, false, {formatProblem("1.2.3.4")},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version 1..2", config("1..2"), {}, {}, false, {formatProblem("1..2")},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version .1", config(".1"), {}, {}, false, {formatProblem(".1")},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version 1.", config("1."), {}, {}, false, {formatProblem("1.")},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version empty", config(""), {}, {}, false, {formatProblem("")},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version 1.a",
             config("1.a"),
             {},
             {},
             false,
             {"config: key 'min_product_version' has invalid string value '1.a'."},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"version missing",
             config(std::nullopt),
             {},
             {},
             false,
             {"config: missing key 'min_product_version'."},
             join({headerLines(std::nullopt), entryLines()})},
        Case{"a preset directly in its product folder",
             {},
             {{"Presets/Drumkrake/x.z2o", "preset Ann Basics"}},
             {"NKS Presets", "NKS Previews"},
             false,
             {"'Presets/Drumkrake/x.z2o' requires a subfolder."},
             join({headerLines("1.2"), kDocumentation, {"preset 'Presets/Drumkrake/Bank/Snare.z2o' (verified)"},
                   kTunefile, kWavetable})},
        Case{"factory_content lifts the subfolder rule",
             config("1.2", "Kit", ", \"factory_content\": \"yes\""),
             {{"Presets/Drumkrake/x.z2o", "preset Ann Basics"}, {"Presets/x.z2o", "preset Ann Basics"}},
             {"NKS Presets", "NKS Previews"},
             false,
             {"in path 'Presets/x.z2o' product 'x.z2o' not supported."},
             join({headerLines("1.2"), kDocumentation,
                   {"preset 'Presets/Drumkrake/Bank/Snare.z2o' (verified)",
                    "preset 'Presets/Drumkrake/x.z2o' (verified)"},
                   kTunefile, kWavetable})},
        Case{"a product folder that is no sub-product",
             {},
             {{"Presets/Boomer/Bank/x.z2o", "preset Ann Basics"}},
             {},
             false,
             {"in path 'Presets/Boomer/Bank/x.z2o' product 'Boomer' not supported."},
             join({headerLines("1.2"), entryLines()})},
        Case{"detector verdicts and meta data",
             {},
             {{"Presets/Drumkrake/Bank/Other.z2o", "other:Fenko"},
              {"Presets/Drumkrake/Bank/Mod.z2o", "module:fx"},
              {"Presets/Drumkrake/Bank/Help.z2o", "support"},
              {"Presets/Drumkrake/Bank/What.z2o", "garbage"},
              {"Presets/Drumkrake/Bank/NoAuthor.z2o", "preset"},
              {"Presets/Drumkrake/Bank/NoBank.z2o", "preset Ann"}},
             {"NKS Presets", "NKS Previews"},
             false,
             {"'Presets/Drumkrake/Bank/Mod.z2o' wrong module name, found: 'fx' expected: 'main'",
              "preset 'Presets/Drumkrake/Bank/NoAuthor.z2o' requires Author name.",
              "preset 'Presets/Drumkrake/Bank/NoBank.z2o' requires Bank name.",
              "'Presets/Drumkrake/Bank/Other.z2o' wrong product name, found: 'Fenko' expected: 'Drumkrake'",
              "'Presets/Drumkrake/Bank/What.z2o' unknown or misplaced file"},
             join({headerLines("1.2"), kDocumentation,
                   {"'Presets/Drumkrake/Bank/Help.z2o' is support file. Please check if it is required.",
                    "preset 'Presets/Drumkrake/Bank/Snare.z2o' (verified)"},
                   kTunefile, kWavetable})},
        Case{"NKS extensions follow the product's kind, and both kinds need NKS presets",
             config("1.2", "Kit", "", "[\"Drumkrake\", \"Boomer\"]"),
             {{"Presets/Boomer/Bank/Kick.z2o", "preset Ann Basics"},
              {"NKS Presets/Boomer/Bank/Kick.nksf", "nks"},
              {"NKS Presets/Drumkrake/Bank/Tom.nksfx", "nks"},
              {"NKS Presets/Drumkrake/Bank/Odd.nksf", "other:Fenko"}},
             {},
             false,
             {"'NKS Presets/Boomer/Bank/Kick.nksf' extension should be '.nksfx' but is '.nksf'",
              "'NKS Presets/Drumkrake/Bank/Odd.nksf' wrong product name, found: 'Fenko' expected: 'Drumkrake'",
              "'NKS Presets/Drumkrake/Bank/Tom.nksfx' extension should be '.nksf' but is '.nksfx'",
              "not all preset subproducts have nks presets."},
             join({headerLines("1.2", "Kit", "'Drumkrake', 'Boomer'"), kDocumentation,
                   {"nks preset 'NKS Presets/Drumkrake/Bank/Snare.nksf' (verified)",
                    "nks preview 'NKS Previews/Drumkrake/Bank/Snare.nksf.ogg' found",
                    "preset 'Presets/Boomer/Bank/Kick.z2o' (verified)",
                    "preset 'Presets/Drumkrake/Bank/Snare.z2o' (verified)"},
                   kTunefile, kWavetable})},
        Case{"wavetables need the set's title as their folder",
             config("1.2", "Big Kit"),
             {{"Wavetables/Big Kit/b.tvm", "T"}, {"Wavetables/c.wav", "W"}},
             {},
             false,
             {"'Wavetables/Kit/a.wav' requires subfolder of same name as soundset: 'Big Kit'.",
              "'Wavetables/c.wav' requires a subfolder."},
             join({headerLines("1.2", "Big Kit"), kDocumentation, kNks, kTunefile,
                   {"wavetable file: 'Wavetables/Big Kit/b.tvm'"}})},
        Case{"previews are named after their NKS preset",
             {},
             {{"NKS Previews/Drumkrake/Bank/p.ogg", "o"}, {"NKS Previews/Drumkrake/Bank/p.wav", "o"}},
             {},
             false,
             {"'NKS Previews/Drumkrake/Bank/p.ogg' ogg file requires extension '.nksf.ogg' or '.nksfx.ogg'",
              "'NKS Previews/Drumkrake/Bank/p.wav' unknown file in directory"},
             join({headerLines("1.2"), entryLines()})},
        Case{"the metadata file is skipped in a folder",
             {},
             {{".DS_Store", "x"}, {"Presets/.DS_Store", "x"}},
             {},
             false,
             {},
             join({headerLines("1.2"), entryLines()})},
        Case{"the metadata file is reported in a ZIP",
             {},
             {{".DS_Store", "x"}},
             {},
             true,
             {"'.DS_Store' file not recognized"},
             join({headerLines("1.2"), entryLines()})},
        Case{"a non-string sub_product element ends the manifest checks",
             config("1.2", "Kit", "", "[\"Drumkrake\", 3]"),
             {},
             {},
             false,
             {"config: file malformed: '[json.exception.type_error.302] type must be string, but is number'",
              "soundset has no key 'sub_product'.",
              "in path 'NKS Presets/Drumkrake/Bank/Snare.nksf' product 'Drumkrake' not supported.",
              "in path 'NKS Previews/Drumkrake/Bank/Snare.nksf.ogg' product 'Drumkrake' not supported.",
              "in path 'Presets/Drumkrake/Bank/Snare.z2o' product 'Drumkrake' not supported."},
             join({{"'config.json' found.", "config: key 'type' has value 'tarvo-soundset'.",
                    "config: key 'manufacturer' has value 'tarvo'.",
                    "config: key 'main_product' has value 'Drumkrake'."},
                   kDocumentation, kTunefile, kWavetable})},
        Case{"no config.json",
             std::string(),
             {},
             {},
             false,
             {"config: file 'config.json' not found", "soundset has no key 'sub_product'.",
              "in path 'NKS Presets/Drumkrake/Bank/Snare.nksf' product 'Drumkrake' not supported.",
              "in path 'NKS Previews/Drumkrake/Bank/Snare.nksf.ogg' product 'Drumkrake' not supported.",
              "in path 'Presets/Drumkrake/Bank/Snare.z2o' product 'Drumkrake' not supported."},
             join({kDocumentation, kTunefile, kWavetable})},
        Case{"module presets without sub-products expect the product \"\"",
             config("1.2", "Kit", "", "[]"),
             {{"Modules/Kicks/k.z2o", "preset Ann Basics"}, {"Modules/Snares/s.z2o", "preset Ann Basics"}},
             {"Presets", "NKS Presets", "NKS Previews"},
             false,
             {"preset 'Modules/Kicks/k.z2o', subproduct  not supported",
              "'Modules/Snares/s.z2o' could not determine module shortname for 'Snares'."},
             {"'config.json' found.", "config: key 'type' has value 'tarvo-soundset'.",
              "config: key 'manufacturer' has value 'tarvo'.", "config: key 'main_product' has value 'Drumkrake'.",
              "config: key 'sub_product' has values: [''].", "config: key 'min_product_version' has value '1.2'.",
              "config: key 'title' has value 'Kit'.", "config: key 'author' has value 'Ann'.",
              "config: key 'copyright' not set.", "config: key 'description' not set.",
              "config: key 'revision' has value '3'.", "documentation file: 'Documentation/Readme.txt'",
              "tunefile: 'Tunefiles/a.tun'", "wavetable file: 'Wavetables/Kit/a.wav'"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest takes letters, digits and underscores in a parameter's name and needs the
        // names to be unique. "version 1.2.3" becomes "version_1_2_3". Two labels that differ just
        // in punctuation would clash, so a new row needs a label that still differs afterwards;
        // "version 1" and "version 1." do, as the dot adds an underscore. The cast is needed
        // because std::isalnum() is undefined for negative char values.
        std::string name;
        for (const char character : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        return name;
    });

// With nothing to verify nothing can fail, so the verdict is true although no result exists.
// Callers can't take true to mean that a set was looked at.
TEST(VerifySoundsets, NoSourcesPassWithoutResults)
{
    auto context = makeContext();
    RecordingProgress progress;
    EXPECT_TRUE(AM_FileArchive::verifySoundsets({}, AM_FileArchive::Verbose::Off, progress, *context));
    EXPECT_TRUE(context->results.empty());
}

// A bad source makes the whole verdict false but doesn't end the run: the second source still gets
// its own result, in the order of the paths. A path that is no archive and a ".zip" that can't be
// read give different texts.
TEST(VerifySoundsets, MissingAndUnreadableSourcesFailWithTheirLine)
{
    const fs::path dir = AM_Test::makeTempDir("verifybad");
    ASSERT_TRUE(AM_Test::writeFile((dir / "Broken.zip").string(), "not a zip"));
    auto context = makeContext();
    RecordingProgress progress;
    EXPECT_FALSE(AM_FileArchive::verifySoundsets({dir / "none.txt", dir / "Broken.zip"},
                                                 AM_FileArchive::Verbose::Off, progress, *context));
    ASSERT_EQ(context->results.size(), 2u);
    EXPECT_EQ(context->results[0].problems,
              Texts{"'" + (dir / "none.txt").string() + "' has not archive format or doesn't exists."});
    EXPECT_EQ(context->results[1].problems, Texts{"'" + (dir / "Broken.zip").string() + "' failed to load."});
}

TEST(VerifySoundsets, OneEntryIsAllOfTheStep)
{
    const fs::path dir = AM_Test::makeTempDir("verifyone");
    // The listing has two entries, the folder "Tunefiles" and the file in it.
    writeTree(dir / "Solo", {{"Tunefiles/a.tun", "x"}});
    auto context = makeContext();
    RecordingProgress progress;
    AM_FileArchive::verifySoundsets({dir / "Solo"}, AM_FileArchive::Verbose::Off, progress, *context);
    // The folder entry and the file: 0 then 100; a lone file gives 100 at once.
    EXPECT_EQ(progress.percents(), (std::vector<float>{0.0f, 100.0f}));
    writeTree(dir / "Flat", {{"a.tun", "x"}});
    // A recorder of its own, since the first one still holds the percentages of the run before.
    // The context is reused, as the checks here look at progress alone.
    RecordingProgress flat;
    AM_FileArchive::verifySoundsets({dir / "Flat"}, AM_FileArchive::Verbose::Off, flat, *context);
    EXPECT_EQ(flat.percents(), (std::vector<float>{100.0f}));
}

// The three problems of "Solo" are the missing config.json, the sub_product key that is missing
// with it, and "Loose.txt", which fits no known folder.
TEST(VerifySoundsets, VerboseRunsPrintEachReportAndAStopLeavesNoResult)
{
    const fs::path dir = AM_Test::makeTempDir("verifyverbose");
    writeTree(dir / "Solo", {{"Loose.txt", "x"}});
    auto context = makeContext();
    RecordingProgress progress;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(AM_FileArchive::verifySoundsets({dir / "Solo"}, AM_FileArchive::Verbose::On, progress, *context));
    // Ends the capture that began before the call. finalize() hasn't run yet, so the text found
    // here was printed by the verification itself.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("verify for path " + (dir / "Solo").string() + " reported 3 problem(s):"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("'Loose.txt' file not recognized"), std::string::npos);

    // The result of the first run has to go, or the emptiness check below would say nothing about
    // the stopped run.
    context->results.clear();
    // The stop is asked for before the call, so neither of the two sources gets a result and the
    // verdict is false. A false verdict alone therefore doesn't mean that problems were found.
    context->requestStop();
    EXPECT_FALSE(AM_FileArchive::verifySoundsets({dir / "Solo", dir / "Solo"}, AM_FileArchive::Verbose::Off,
                                                 progress, *context));
    EXPECT_TRUE(context->results.empty());
}

// A verification on its own (the context as made, showReport 1) ends its
// job and opens even a clean report; in the archive receiver's
// verify-and-pack job (showReport 0) packing ends the job and a clean report
// stays closed. Regression: every context was made with 0, so a clean
// verification never showed its report.
TEST(VerifySoundsets, AVerificationOnItsOwnEndsItsJobAndOpensEveryReport)
{
    // The opener is a lambda without captures, so it can reach the list just because that is
    // static. A static list also outlives the test, hence the clear() when it is run again.
    static Texts opened;
    opened.clear();
    AM_FileArchiveTesting::setReportOpener([](const std::string& path) { opened.push_back(path); });
    const fs::path dir = AM_Test::makeTempDir("verifyalone");
    copyKit(dir / "Kit");
    // The log lies next to the "Kit" folder and not in it, so the second round verifies the same
    // files as the first.
    const std::string report = (dir / "Kit").string() + ".tarvo-soundset-log.txt";
    for (const std::int32_t showReport : {1, 0}) {
        SCOPED_TRACE(showReport);
        opened.clear();
        auto context = makeContext();
        // Has to be set before the verification, which decides by it whether to end the job, and
        // stays in force for finalize(), which decides whether to open the report.
        context->showReport = showReport;
        RecordingProgress progress;
        ASSERT_TRUE(AM_FileArchive::verifySoundsets({dir / "Kit"}, AM_FileArchive::Verbose::Off, progress, *context));
        EXPECT_EQ(progress.isFinished(), showReport == 1);
        // State 3 is a job that has ended. With showReport 0 the state is still 0 after a passed
        // verification, which leaves the context free for the packing that follows.
        EXPECT_EQ(context->state.load(), showReport == 1 ? 3 : 0);
        context->finalize();
        EXPECT_EQ(opened, showReport == 1 ? Texts{report} : Texts{});
    }
    // Checks a context straight from its constructor, as the loop above sets the value itself and
    // would not notice a changed default.
    EXPECT_EQ(AM_FileArchive::VerifyThreadContext().showReport, 1) << "a context is made for a verification on its own";
    // This test has no fixture with a TearDown(), so it puts the opener back itself; otherwise
    // later reports would still go to the static list.
    AM_FileArchiveTesting::setReportOpener(nullptr);
}
