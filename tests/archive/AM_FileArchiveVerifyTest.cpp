#include "archive/AM_FileArchiveVerify.h"

#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using AM_FileArchive::VerifyKeyMap;
using AM_FileArchive::VerifyResult;
using Texts = std::vector<std::string>;

namespace {

// Global because recordOpen is a free function and cannot reach the fixture. An entry is the path,
// a '|' and the file's content at the moment of opening.
std::vector<std::string> opened;

void recordOpen(const std::string& path)
{
    // Every line must already be on disk when the opener starts.
    opened.push_back(path + "|" + AM_Test::readFile(path));
}

class VerifyReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        opened.clear();
        AM_FileArchiveTesting::setReportOpener(recordOpen);
        dir = AM_Test::makeTempDir("verify");
    }
    void TearDown() override { AM_FileArchiveTesting::setReportOpener(nullptr); }
    std::string dir;
};

// Takes a copy, so the caller's list keeps its order. For comparing problems where their order is
// not what is tested.
Texts sorted(Texts texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

TEST_F(VerifyReport, WritesBesideThePathAndOpensOnlyReportsWithProblems)
{
    AM_FileArchive::VerifyThreadContext context;
    context.showReport = 0;  // the archive receiver's verify-and-pack jobs
    // Path, problems, manifest lines. The trailing slash stays in the report's first line but is
    // dropped for its file name, so the report lands beside the folder and not inside it.
    context.results.push_back({dir + "/Kit/", {}, {"M"}});
    // Braces would be altered or rejected if the finished message went through brace-style
    // formatting once more; the expected text has them unchanged.
    context.results.push_back({dir + "/Kit.zip", {"preset '{x}' has no NKS preset counterpart"}, {}});
    context.finalize();

    EXPECT_EQ(AM_Test::readFile(dir + "/Kit.tarvo-soundset-log.txt"),
              "verify for path " + dir + "/Kit/ passed.\n\nmanifest:\n\nM\n");
    const std::string problemReport = "verify for path " + dir +
                                      "/Kit.zip reported 1 problem(s):\n\npreset '{x}' has no NKS preset counterpart\n"
                                      "\n\nmanifest:\n\n";
    // The extension stays in the report's name, so Kit/ and Kit.zip get separate reports.
    EXPECT_EQ(AM_Test::readFile(dir + "/Kit.zip.tarvo-soundset-log.txt"), problemReport);
    // Both reports were written, but with showReport 0 the passed one is not opened.
    EXPECT_EQ(opened, Texts{dir + "/Kit.zip.tarvo-soundset-log.txt|" + problemReport});

    // Without the trailing slash the same file is written; showReport 1, as
    // a context is made, opens it.
    opened.clear();
    // Assigned rather than appended, so this run has one result whatever finalize left behind.
    context.results = {{dir + "/Kit", {}, {}}};
    context.showReport = AM_FileArchive::VerifyThreadContext().showReport;
    ASSERT_EQ(context.showReport, 1);
    context.finalize();
    EXPECT_EQ(AM_Test::readFile(dir + "/Kit.tarvo-soundset-log.txt"),
              "verify for path " + dir + "/Kit passed.\n\nmanifest:\n\n");
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(VerifyReport, UnwritableReportGoesToStandardError)
{
    fs::create_directory(dir + "/Kit.tarvo-soundset-log.txt"); // a folder cannot be opened as a file
    AM_FileArchive::VerifyThreadContext context;
    context.results.push_back({dir + "/Kit", {"bad"}, {}});
    ::testing::internal::CaptureStderr();
    context.finalize();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // Searched for, not compared in full, so other output on standard error does no harm.
    EXPECT_NE(printed.find("reported 1 problem(s):\n\nbad\n"), std::string::npos);
    // The result has a problem and showReport keeps its default of 1, yet without a written file
    // there is nothing to open.
    EXPECT_TRUE(opened.empty());
}

TEST_F(VerifyReport, PlantedLinkIsReplacedNotWrittenThrough)
{
    // A link at the report's name (to a file of the user's) is replaced by the
    // report; the file it pointed to keeps its content.
    ASSERT_TRUE(AM_Test::writeFile(dir + "/victim.txt", "keep me"));
    fs::create_symlink(dir + "/victim.txt", dir + "/Kit.tarvo-soundset-log.txt");
    AM_FileArchive::VerifyThreadContext context;
    context.results.push_back({dir + "/Kit", {"bad"}, {}});
    context.finalize();
    EXPECT_EQ(AM_Test::readFile(dir + "/victim.txt"), "keep me");
    // is_symlink looks at the name itself. Reading the report alone would not tell a new file from
    // a link that was followed.
    EXPECT_FALSE(fs::is_symlink(dir + "/Kit.tarvo-soundset-log.txt"));
    EXPECT_NE(AM_Test::readFile(dir + "/Kit.tarvo-soundset-log.txt").find("bad\n"), std::string::npos);
    EXPECT_EQ(opened.size(), 1u);
}

TEST(VerifyChecks, ProductFolder)
{
    const std::set<std::string> supported{"Kit"};
    struct Case {
        const char* entry;
        bool skipSubfolderTest;
        // The expected return value: true means that a problem was found.
        bool problem;
        const char* line;
        const char* subProduct;
    };
    // Below "Presets" come the product and then a subfolder. "Presets/Kit/x.z2o" has no subfolder,
    // so it is a problem and leaves subProduct empty, unless that test is skipped. An unsupported
    // product is still handed back along with its problem.
    const Case cases[] = {
        {"Presets/Kit/Bank/x.z2o", false, false, "", "Kit"},
        {"Presets/Kit/x.z2o", false, true, "'Presets/Kit/x.z2o' requires a subfolder.", ""},
        {"Presets/x.z2o", false, true, "'Presets/x.z2o' requires a subfolder.", ""},
        {"Presets/Kit/x.z2o", true, false, "", "Kit"},
        {"Presets/Other/Bank/x.z2o", false, true, "in path 'Presets/Other/Bank/x.z2o' product 'Other' not supported.",
         "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        VerifyResult result;
        std::string subProduct;
        EXPECT_EQ(AM_FileArchive::checkProductFolder(supported, c.entry, result, "Presets", subProduct,
                                                     c.skipSubfolderTest),
                  c.problem);
        // An empty `line` has to become an empty list, not a list holding one empty string.
        EXPECT_EQ(result.problems, *c.line ? Texts{c.line} : Texts{});
        EXPECT_EQ(subProduct, c.subProduct);
    }
}

TEST(VerifyChecks, KeysDropTopFoldersAndTwoExtensions)
{
    // The first two folders go, then up to two extensions: "Snare.nksf.ogg" loses both. All three
    // kinds of file end up with one key, by which they can be paired.
    for (const char* entry : {"Presets/Kit/Bank/Snare.z2o", "NKS Presets/Kit/Bank/Snare.nksf",
                              "NKS Previews/Kit/Bank/Snare.nksf.ogg"}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(AM_FileArchive::verifyKey(entry), "Bank/Snare");
    }
}

TEST(VerifyChecks, NamesPairUpAcrossPresetsNksPresetsAndPreviews)
{
    VerifyResult result;
    VerifyKeyMap presets{{"Kit", {"Bank/Snare", "Bank2/Snare"}}};
    VerifyKeyMap nks{{"Kit", {"Bank/Snare"}}};
    // With no previews at all, the missing preview of Bank/Snare is not reported: two problems are
    // expected, not three.
    VerifyKeyMap previews;
    AM_FileArchive::checkNksCounterparts(result, presets, nks, previews, {"Kit"});
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0], "preset name 'Snare' is not unique, appears 2 times.");
    // Two presets named Snare face one NKS preset, so one is left over. Either bank may be the one
    // named.
    EXPECT_TRUE(result.problems[1] == "preset 'Bank/Snare' has no NKS preset counterpart" ||
                result.problems[1] == "preset 'Bank2/Snare' has no NKS preset counterpart")
        << result.problems[1];
    EXPECT_EQ(previews.count("Kit"), 1u); // reading a missing sub-product creates it
}

TEST(VerifyChecks, PreviewsMatchNksPresetsByWholeKey)
{
    VerifyResult result;
    VerifyKeyMap presets{{"Kit", {"Bank/Kick"}}, {"Perc", {"Bank/Clap"}}};
    VerifyKeyMap nks{{"Kit", {"Bank/Kick", "Bank/Tom"}}, {"Perc", {"Bank/Clap"}}, {"Solo", {"Bank/Bell"}}};
    // "Other/Kick" shares its last part with "Bank/Kick" but not the whole key, so it stays
    // unmatched. Perc and Solo have no previews whatever and share one line instead of getting one
    // for each preset.
    VerifyKeyMap previews{{"Kit", {"Bank/Kick", "Other/Kick"}}};
    AM_FileArchive::checkNksCounterparts(result, presets, nks, previews, {"Kit"});
    EXPECT_EQ(sorted(result.problems), sorted({"products Perc, Solo have no NKS previews",
                                               "NKS preset 'Bank/Tom' has no preset counterpart",
                                               "NKS preset 'Bank/Tom' has no NKS preview",
                                               "NKS preview 'Other/Kick' has no NKS preset counterpart"}));

    VerifyResult single;
    // Holds one preset; the map that is empty in the call below is the NKS one.
    VerifyKeyMap noPresets{{"Kit", {"Bank/Kick"}}};
    VerifyKeyMap twoNks{{"Kit", {"Bank/Kick"}}, {"Perc", {"Bank/Clap"}}};
    VerifyKeyMap onePreview{{"Kit", {"Bank/Kick"}}};
    VerifyKeyMap none;
    AM_FileArchive::checkNksCounterparts(single, noPresets, none, onePreview, {"Kit"});
    // One summary line stands in for separate lines about the preset and the preview of Bank/Kick.
    EXPECT_EQ(single.problems,
              Texts{"Archive contains tarvo presets and NKS previews for product Kit, but no NKS presets"});
    VerifyResult missing;
    AM_FileArchive::checkNksCounterparts(missing, none, twoNks, onePreview, {});
    // A single product gives "product ... has", where two gave "products ... have".
    EXPECT_EQ(missing.problems, Texts{"product Perc has no NKS previews"});
}
