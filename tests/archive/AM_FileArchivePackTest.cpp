#include "archive/AM_FileArchivePack.h"

#include "AM_SoundsetFixtures.h"
#include "platform/AM_FileUtilities.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace fs = boost::filesystem;
using namespace AM_ArchiveJobTest;
using namespace AM_SoundsetTest;
using AM_FileArchive::MainThreadSide;
using AM_FileArchive::OverwriteMode;
using AM_FileArchive::SharedProgress;
using AM_FileArchive::VerifyThreadContext;
using Texts = std::vector<std::string>;

namespace {

std::mutex trashMutex;
int trashCalls = 0;
bool refuseTrash = false;

bool trashStandIn(const char* path, std::string& errorText)
{
    const std::lock_guard<std::mutex> lock(trashMutex);
    ++trashCalls;
    if (refuseTrash) {
        errorText = "Unable to find or create trash directory";
        return false;
    }
    const fs::path bin = fs::path(AM_Test::tempHome()) / "Trash";
    fs::create_directories(bin);
    fs::rename(path, bin / (std::to_string(trashCalls) + "-" + fs::path(path).filename().string()));
    return true;
}

std::atomic<int> flushes{0};
std::atomic<int> closes{0};
std::atomic<int> flushesBeforeClose{-1};

void countWrites(AM_FileArchiveTesting::WriterEvent event)
{
    if (event == AM_FileArchiveTesting::WriterEvent::Flush) {
        ++flushes;
    } else {
        if (closes++ == 0)
            flushesBeforeClose = flushes.load();
    }
}

void ignoreOpen(const std::string&) {}

// A shared progress that calls `onText` with every new status line first.
class HookedProgress final : public AM_FileArchive::Progress {
public:
    std::function<void(const std::string&)> onText;
    SharedProgress inner;

    void setText(const std::string& text) override
    {
        if (onText)
            onText(text);
        inner.setText(text);
    }
    void setProgress(float percent) override { inner.setProgress(percent); }
    void setFinished() override { inner.setFinished(); }
    void setCurrentItem(std::int32_t item) override { inner.setCurrentItem(item); }
    void setItemCount(std::int32_t count) override { inner.setItemCount(count); }
    std::string text() const override { return inner.text(); }
    float progress() const override { return inner.progress(); }
    bool isFinished() const override { return inner.isFinished(); }
    std::int32_t currentItem() const override { return inner.currentItem(); }
    std::int32_t itemCount() const override { return inner.itemCount(); }
};

// Every entry of a ZIP file: its stored name and size.
std::map<std::string, zip_uint64_t> zipEntries(const fs::path& path)
{
    std::map<std::string, zip_uint64_t> entries;
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
        entries[stat.name] = stat.size;
    }
    zip_discard(archive);
    return entries;
}

// The names in `folder` (one level).
Texts namesIn(const fs::path& folder)
{
    Texts names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Pack : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("pack");
        trashCalls = 0;
        refuseTrash = false;
        flushes = 0;
        closes = 0;
        flushesBeforeClose = -1;
        AM_FileUtilitiesTesting::setTrashFunction(trashStandIn);
        AM_FileArchiveTesting::setWriterObserver(countWrites);
        AM_FileArchiveTesting::setReportOpener(ignoreOpen);
    }
    void TearDown() override
    {
        AM_FileUtilitiesTesting::setTrashFunction(nullptr);
        AM_FileArchiveTesting::setWriterObserver(nullptr);
        AM_FileArchiveTesting::setReportOpener(nullptr);
    }

    // Starts the job on its own thread and plays the main thread until it
    // has finished; every state the context took is recorded.
    std::shared_ptr<VerifyThreadContext> run(const std::vector<fs::path>& sources, OverwriteMode mode,
                                             std::vector<std::string> answers = {},
                                             std::shared_ptr<AM_FileArchive::Progress> progress = nullptr)
    {
        auto context = makeContext();
        context->overwriteMode = AM_FileArchive::modeValue(mode);
        states = {context->state.load()};
        context->onStateChange = [this](std::int32_t state) {
            const std::lock_guard<std::mutex> lock(statesMutex);
            states.push_back(state);
        };
        shared = std::make_shared<SharedProgress>();
        main = ScriptedMain{std::move(answers), {}};
        main.attach(*context);
        AM_FileArchive::verifyAndPackArchive(AM_FileArchive::Type::Soundset, sources, AM_FileArchive::Verbose::Off,
                                             progress ? progress : shared, context);
        // The pump reads the progress as the info display will, between ticks.
        MainThreadSide side(context);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (side.tick() != MainThreadSide::Tick::Finished) {
            seenText = shared->text();
            seenPercent = shared->progress();
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the worker never finished";
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return context;
    }

    Texts history() const { return shared->history(); }

    std::vector<std::int32_t> recordedStates()
    {
        const std::lock_guard<std::mutex> lock(statesMutex);
        return states;
    }

    fs::path dir;
    std::shared_ptr<SharedProgress> shared;
    std::string seenText;
    float seenPercent = 0.0f;
    ScriptedMain main;
    std::mutex statesMutex;
    std::vector<std::int32_t> states;
};

} // namespace

TEST(PackRecords, ArchivesLieBesideTheirSource)
{
    struct Case {
        fs::path source;
        fs::path record;
        fs::path archive;
    };
    const fs::path dir = AM_Test::makeTempDir("records");
    fs::create_directories(dir / "a/Set");
    const Case cases[] = {
        {dir / "a/Set", dir / "a/Set", dir / "a/Set.tarvo-soundset"},
        {dir.string() + "/a/Set/", dir / "a/Set", dir / "a/Set.tarvo-soundset"},
        {dir.string() + "/a/Set//", dir / "a/Set", dir / "a/Set.tarvo-soundset"},
        {dir / "a/Old.zip", dir / "a/Old.zip", dir / "a/Old.tarvo-soundset"},
        {"Set", "Set", "Set.tarvo-soundset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        const std::vector<AM_FileArchive::PackRecord> records = AM_FileArchive::packRecords({c.source});
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].source, c.record);
        EXPECT_EQ(records[0].destinationFolder, c.record.parent_path());
        EXPECT_EQ(AM_FileArchive::packArchivePath(records[0], ".tarvo-soundset"), c.archive);
    }
}

TEST_F(Pack, ArchiveHoldsNoHiddenEntryAndKeepsEmptyFoldersAndFiles)
{
    copyKit(dir / "Kit");
    writeTree(dir / "Kit", {{".git/HEAD", ""},
                            {".git/objects/", ""},
                            {".DS_Store", "finder"},
                            {"Presets/.DS_Store", "finder"},
                            {"Documentation/.drafts/notes.txt", "draft"},
                            {"Documentation/Empty/", ""},
                            {"Tunefiles/empty.tun", ""}});
    // The source given with a trailing "/" packs to the same archive.
    auto context = run({dir.string() + "/Kit/"}, OverwriteMode::Ask);
    EXPECT_EQ(context->errorCount, 0);
    EXPECT_EQ(history().back(), "soundset 'Kit' packed");
    EXPECT_EQ(recordedStates(), (std::vector<std::int32_t>{0, 1, 3}));

    const std::map<std::string, zip_uint64_t> entries = zipEntries(dir / "Kit.tarvo-soundset");
    // No element of a name is hidden: not the first (".git/HEAD"), not one
    // in the middle ("Documentation/.drafts/notes.txt"), not the last.
    for (const auto& [name, size] : entries) {
        EXPECT_NE(name.front(), '.') << name;
        EXPECT_EQ(name.find("/."), std::string::npos) << name;
    }
    EXPECT_FALSE(entries.count(".DS_Store"));
    EXPECT_FALSE(entries.count(".git/"));
    EXPECT_EQ(entries.at("Documentation/Empty/"), 0u);
    EXPECT_EQ(entries.at("Tunefiles/empty.tun"), 0u);
    EXPECT_EQ(entries.at("Wavetables/Kit/a.wav"), 5u);
    EXPECT_EQ(entries.count("config.json"), 1u);
    EXPECT_EQ(namesIn(dir), (Texts{"Kit", "Kit.tarvo-soundset", "Kit.tarvo-soundset-log.txt"}));

    // What was packed verifies and installs like its folder.
    RecordingProgress progress;
    auto again = makeContext();
    EXPECT_TRUE(AM_FileArchive::verifySoundsets({dir / "Kit.tarvo-soundset"}, AM_FileArchive::Verbose::Off, progress,
                                                *again));
}

TEST_F(Pack, FlushesAfterEveryHundredFiles)
{
    std::map<std::string, std::string> files{{"config.json", manifest("Many")}};
    for (int index = 1; index < 250; ++index)
        files["Tunefiles/" + std::string(index < 10 ? "00" : index < 100 ? "0" : "") + std::to_string(index) +
              ".tun"] = "x";
    writeTree(dir / "Many", files);
    run({dir / "Many"}, OverwriteMode::Ask);
    EXPECT_EQ(flushesBeforeClose.load(), 2);
    EXPECT_EQ(closes.load(), 1);
    EXPECT_EQ(zipEntries(dir / "Many.tarvo-soundset").size(), 251u); // 250 files and "Tunefiles/"
}

TEST_F(Pack, FileUnreadableMidJobLeavesTheOldArchiveAndNoTemporaryFile)
{
    std::map<std::string, std::string> files{{"config.json", manifest("Many")}};
    for (int index = 100; index < 250; ++index)
        files["Tunefiles/" + std::to_string(index) + ".tun"] = "x";
    writeTree(dir / "Many", files);
    ASSERT_TRUE(AM_Test::writeFile((dir / "Many.tarvo-soundset").string(), "old many"));
    auto progress = std::make_shared<HookedProgress>();
    const fs::path victim = dir / "Many/Tunefiles/200.tun";
    progress->onText = [&](const std::string& text) {
        // After verification, once the archive is open: the file becomes a FIFO.
        if (text == "packing 'Many'") {
            fs::remove(victim);
            ASSERT_EQ(::mkfifo(victim.c_str(), 0600), 0);
        }
    };
    auto context = run({dir / "Many"}, OverwriteMode::Replace, {}, progress);
    EXPECT_EQ(flushesBeforeClose.load(), -1) << "never closed";
    EXPECT_GE(flushes.load(), 1); // a flush had written part of it
    EXPECT_EQ(context->errorCount, 1);
    EXPECT_EQ(progress->inner.history().back(),
              "could not pack 'Many': could not get file 'Tunefiles/200.tun' in archive '" +
                  (dir / "Many.tarvo-soundset").string() + "'.");
    // The old archive is neither trashed nor touched.
    EXPECT_EQ(namesIn(dir), (Texts{"Many", "Many.tarvo-soundset", "Many.tarvo-soundset-log.txt"}));
    EXPECT_EQ(AM_Test::readFile((dir / "Many.tarvo-soundset").string()), "old many");
    EXPECT_EQ(trashCalls, 0);
    EXPECT_TRUE(progress->isFinished());
}

TEST_F(Pack, FailedVerificationWritesNothing)
{
    copyKit(dir / "Kit");
    writeTree(dir / "Kit", {{"Loose.txt", "x"}});
    copyKit(dir / "Good");
    auto context = run({dir / "Good", dir / "Kit"}, OverwriteMode::Ask);
    EXPECT_EQ(history().back(), "soundset verification failed");
    EXPECT_EQ(recordedStates(), (std::vector<std::int32_t>{0, 1, 3}));
    ASSERT_EQ(context->results.size(), 2u);
    EXPECT_EQ(context->results[1].problems, Texts{"'Loose.txt' file not recognized"});
    EXPECT_EQ(namesIn(dir), (Texts{"Good", "Good.tarvo-soundset-log.txt", "Kit", "Kit.tarvo-soundset-log.txt"}));
    EXPECT_EQ(flushes.load() + closes.load(), 0);
}

TEST_F(Pack, ExistingArchiveIsAskedAboutOncePerJob)
{
    copyKit(dir / "Kit");
    copyKit(dir / "Two");
    ASSERT_TRUE(AM_Test::writeFile((dir / "Kit.tarvo-soundset").string(), "old kit"));
    ASSERT_TRUE(AM_Test::writeFile((dir / "Two.tarvo-soundset").string(), "old two"));

    run({dir / "Kit", dir / "Two"}, OverwriteMode::Ask, {"Skip"});
    ASSERT_EQ(main.asked.size(), 1u);
    EXPECT_EQ(main.asked[0].title, "'" + (dir / "Kit.tarvo-soundset").string() + "' already exist in the location.");
    EXPECT_EQ(main.asked[0].text, "What to do?");
    EXPECT_EQ(main.asked[0].buttons, (Texts{"Replace", "Skip"}));
    EXPECT_EQ(recordedStates(), (std::vector<std::int32_t>{0, 1, 2, 1, 3}));
    EXPECT_EQ(AM_Test::readFile((dir / "Kit.tarvo-soundset").string()), "old kit");
    EXPECT_EQ(AM_Test::readFile((dir / "Two.tarvo-soundset").string()), "old two");
    const Texts lines = history();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "packing 'Kit' aborted"), lines.end());
    EXPECT_EQ(lines.back(), "packing 'Two' aborted");
    EXPECT_EQ(trashCalls, 0);

    run({dir / "Kit", dir / "Two"}, OverwriteMode::Ask, {"Replace"});
    EXPECT_EQ(main.asked.size(), 1u);
    EXPECT_EQ(recordedStates(), (std::vector<std::int32_t>{0, 1, 2, 1, 3}));
    EXPECT_EQ(trashCalls, 2);
    EXPECT_EQ(zipEntries(dir / "Kit.tarvo-soundset").count("config.json"), 1u);
    EXPECT_EQ(zipEntries(dir / "Two.tarvo-soundset").count("config.json"), 1u);
    EXPECT_EQ(AM_Test::readFile((fs::path(AM_Test::tempHome()) / "Trash/1-Kit.tarvo-soundset").string()), "old kit");
}

TEST_F(Pack, RefusedTrashStillReplacesAndLogsOneLine)
{
    copyKit(dir / "Kit");
    ASSERT_TRUE(AM_Test::writeFile((dir / "Kit.tarvo-soundset").string(), "old kit"));
    refuseTrash = true;
    const int logged = loggedMessages();
    run({dir / "Kit"}, OverwriteMode::Replace);
    EXPECT_EQ(loggedMessages() - logged, 1);
    EXPECT_EQ(trashCalls, 1);
    EXPECT_EQ(history().back(), "soundset 'Kit' packed");
    EXPECT_EQ(zipEntries(dir / "Kit.tarvo-soundset").count("config.json"), 1u);
    EXPECT_EQ(namesIn(dir), (Texts{"Kit", "Kit.tarvo-soundset", "Kit.tarvo-soundset-log.txt"}));
}

TEST_F(Pack, StoppedWhileTheQuestionWaitsEndsWithoutHanging)
{
    copyKit(dir / "Kit");
    ASSERT_TRUE(AM_Test::writeFile((dir / "Kit.tarvo-soundset").string(), "old kit"));
    auto progress = std::make_shared<SharedProgress>();
    std::weak_ptr<VerifyThreadContext> watched;
    {
        auto context = makeContext();
        watched = context;
        AM_FileArchive::verifyAndPackArchive(AM_FileArchive::Type::Soundset, {dir / "Kit"},
                                             AM_FileArchive::Verbose::Off, progress, context);
        auto side = std::make_unique<MainThreadSide>(context);
        context.reset();
        ASSERT_TRUE(waitFor([&] { return side->context()->state.load() == 2; }));
        side.reset(); // stops and joins
        EXPECT_TRUE(progress->isFinished());
    }
    ASSERT_TRUE(waitFor([&] { return watched.expired(); }));
    EXPECT_EQ(progress->text(), "verify and pack stopped");
    EXPECT_EQ(AM_Test::readFile((dir / "Kit.tarvo-soundset").string()), "old kit");
    EXPECT_EQ(namesIn(dir), (Texts{"Kit", "Kit.tarvo-soundset"}));
}
