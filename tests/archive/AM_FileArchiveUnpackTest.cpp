#include "archive/AM_FileArchiveUnpack.h"

#include "AM_ArchiveJobHelpers.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_FileUtilities.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <zip.h>

#include <mutex>

namespace fs = boost::filesystem;
using namespace AM_ArchiveJobTest;
using AM_FileArchive::MainThreadSide;
using AM_FileArchive::OverwriteMode;
using AM_FileArchive::PackThreadContext;

namespace {

// The trash stand-in: moves the path into the test home's "Trash" folder
// (or refuses, when `refuseTrash` is set) and records it.
std::mutex trashMutex;
std::vector<std::string> trashed;
// Has to be set before run(), since the worker may reach the trash step at once.
bool refuseTrash = false;

// The file-level mutex lets this be called from the worker's thread. A refusal fills errorText and
// leaves both the path and the list untouched; that text later shows up word for word in the
// progress line.
bool trashStandIn(const char* path, std::string& errorText)
{
    const std::lock_guard<std::mutex> lock(trashMutex);
    if (refuseTrash) {
        errorText = "Unable to find or create trash directory";
        return false;
    }
    const fs::path bin = fs::path(AM_Test::tempHome()) / "Trash";
    fs::create_directories(bin);
    // The count in front keeps two folders of the same name apart: the first "Kit" becomes
    // "0-Kit", a second one "1-Kit". The entry is recorded after the rename, so a rename that
    // throws leaves no record.
    fs::rename(path, bin / (std::to_string(trashed.size()) + "-" + fs::path(path).filename().string()));
    trashed.push_back(path);
    return true;
}

// Holds what the last run() left behind. A second run() in the same test replaces progress and
// main, so checks on the first run have to come before it.
class Unpack : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = AM_Test::makeTempDir("unpack");
        trashed.clear();
        refuseTrash = false;
        AM_FileUtilitiesTesting::setTrashFunction(trashStandIn);
    }
    // The hooks are set through free functions and outlive the test object, so they are cleared
    // here even for tests that set no fault.
    void TearDown() override
    {
        AM_FileUtilitiesTesting::setTrashFunction(nullptr);
        AM_ConfinedFolderTesting::setFaultHook(nullptr);
    }

    // The source folder has the prefix "src-" so that the zip's default target stays free:
    // makeKit("Kit") zips "src-Kit" into "Kit.zip", which unpacks to "Kit" in the same folder. The
    // tree holds four files with bytes and one empty file, a count that the write-fault test
    // relies on. With withFolders false the zip lists files without folder entries.
    fs::path makeKit(const std::string& name, bool withFolders = true)
    {
        const fs::path folder = dir / ("src-" + name);
        writeTree(folder, {{"config.json", manifest(name)},
                           {"Presets/Drumkrake/Bank/a.z2o", "kick"},
                           {"Presets/Drumkrake/Bank/empty.z2o", ""},
                           {".hidden", "h"},
                           {"__MACOSX/x", "fork"}});
        const fs::path zip = dir / (name + ".zip");
        zipFolder(folder, zip, withFolders);
        return zip;
    }

    // Drives one job from start to end. The answers are used for the questions the worker asks;
    // with none given, a test expects no question. The finished context is returned for its error
    // count.
    std::shared_ptr<PackThreadContext> run(const std::vector<fs::path>& paths, std::optional<fs::path> destination,
                                           OverwriteMode mode = OverwriteMode::Ask,
                                           std::vector<std::string> answers = {})
    {
        // Context and progress are shared pointers because the worker holds them too. Mode and
        // scripted answers are attached before unpack() starts the job, as the worker may need
        // either straight away.
        auto context = std::make_shared<PackThreadContext>();
        context->overwriteMode = AM_FileArchive::modeValue(mode);
        progress = std::make_shared<RecordingProgress>();
        main = ScriptedMain{std::move(answers), {}};
        main.attach(*context);
        AM_FileArchive::unpack(paths, std::move(destination), AM_FileArchive::Verbose::Off, progress, context);
        MainThreadSide side(context);
        // The worker waits for an answer when it asks something, so this thread has to keep
        // pumping; just waiting for the end would hang on the first question.
        EXPECT_TRUE(main.pumpUntilFinished(side)) << "the worker never finished";
        EXPECT_TRUE(progress->isFinished());
        return context;
    }

    fs::path dir;
    std::shared_ptr<RecordingProgress> progress;
    ScriptedMain main;
};

TEST(UnpackWorkList, TargetsLoseOneExtensionOrTwoWithADestination)
{
    // Without a destination one extension goes, so "Two.tar.zip" becomes "Two.tar" next to the
    // archive. With a destination two go, which gives "/d/Two"; "Kit.tarvo-soundset" has one to
    // lose and ends as "Kit" either way.
    const auto work = AM_FileArchive::unpackWorkList({"/s/Kit.tarvo-soundset", "/s/Two.tar.zip"}, std::nullopt);
    EXPECT_EQ(work[0].second, fs::path("/s/Kit"));
    EXPECT_EQ(work[1].second, fs::path("/s/Two.tar"));
    const auto into = AM_FileArchive::unpackWorkList({"/s/Kit.tarvo-soundset", "/s/Two.tar.zip"}, fs::path("/d"));
    EXPECT_EQ(into[0].second, fs::path("/d/Kit"));
    EXPECT_EQ(into[1].second, fs::path("/d/Two"));
}

TEST_F(Unpack, UnpacksEverythingWithoutFolderEntries)
{
    // A zip without folder entries names folders just as parts of file paths, so the parents
    // "Presets/Drumkrake/Bank" have to be made while the files are unpacked. Both rounds must give
    // the same tree.
    for (const bool withFolders : {true, false}) {
        SCOPED_TRACE(withFolders ? "with folder entries" : "files only");
        const fs::path zip = makeKit(withFolders ? "Kit" : "Bare", withFolders);
        auto context = run({zip}, std::nullopt);
        const fs::path target = dir / (withFolders ? "Kit" : "Bare");
        // Comparing with the source folder also shows that ".hidden" and "__MACOSX/x" are unpacked
        // like other files.
        EXPECT_EQ(snapshot(target), snapshot(dir / ("src-" + target.filename().string())));
        // Checked on its own because a file without bytes has to be created although there is
        // nothing to write to it.
        EXPECT_TRUE(fs::is_regular_file(target / "Presets/Drumkrake/Bank/empty.z2o"));
        EXPECT_EQ(progress->last(), "soundset '" + target.filename().string() + "' unpacked");
        EXPECT_EQ(progress->percents().back(), 100.0f);
        EXPECT_EQ(context->errorCount, 0) << context->firstError;
        EXPECT_TRUE(main.asked.empty());
    }
}

TEST_F(Unpack, AsksOnceForTwoExistingTargets)
{
    const fs::path destination = dir / "dest";
    const std::vector<fs::path> zips{makeKit("Kit"), makeKit("Drums")};
    for (const char* name : {"Kit", "Drums"})
        writeTree(destination / name, {{"old.txt", "old"}});

    // One scripted answer serves two existing targets: the question names "Kit", and "Skip" then
    // holds for "Drums" as well, so both end as aborted with their old files in place.
    run(zips, destination, OverwriteMode::Ask, {"Skip"});
    ASSERT_EQ(main.asked.size(), 1u);
    EXPECT_EQ(main.asked[0].title, "'" + (destination / "Kit").string() + "' already exist in the location.");
    EXPECT_EQ(main.asked[0].text, "What to do?");
    EXPECT_EQ(main.asked[0].buttons, (std::vector<std::string>{"Replace", "Skip"}));
    EXPECT_EQ(progress->last(), "unpacking 'Drums' aborted");
    EXPECT_NE(std::find(progress->texts().begin(), progress->texts().end(), "unpacking 'Kit' aborted"),
              progress->texts().end());
    EXPECT_TRUE(fs::exists(destination / "Kit/old.txt"));
    EXPECT_TRUE(trashed.empty());

    // run() starts with a fresh ScriptedMain, so the count of one below belongs to this run alone.
    run(zips, destination, OverwriteMode::Ask, {"Replace"});
    EXPECT_EQ(main.asked.size(), 1u);
    EXPECT_EQ(trashed, (std::vector<std::string>{(destination / "Kit").string(), (destination / "Drums").string()}));
    for (const char* name : {"Kit", "Drums"}) {
        // Replacing means the old folder goes to the trash as a whole before unpacking; a merge
        // into it would leave old.txt behind.
        EXPECT_FALSE(fs::exists(destination / name / "old.txt")) << name;
        EXPECT_EQ(AM_Test::readFile((destination / name / "Presets/Drumkrake/Bank/a.z2o").string()), "kick");
    }
}

TEST_F(Unpack, RefusedTrashLeavesTheOldFolderAndIsReported)
{
    const fs::path zip = makeKit("Kit");
    writeTree(dir / "Kit", {{"old.txt", "old"}});
    const auto before = snapshot(dir / "Kit");
    refuseTrash = true;
    // Replace mode gets past the question and straight to the trash step, which refuses. The job
    // must then stop for this set, since unpacking on would mix new files into the old folder.
    auto context = run({zip}, std::nullopt, OverwriteMode::Replace);
    EXPECT_EQ(snapshot(dir / "Kit"), before);
    EXPECT_EQ(progress->last(),
              "could not move '" + (dir / "Kit").string() + "' to the trash: Unable to find or create trash directory");
    EXPECT_EQ(context->errorCount, 1);
}

TEST_F(Unpack, TargetThatIsOrHoldsTheArchiveIsRefused)
{
    // A plain folder can be the source as well. Its name has no extension to lose, so without a
    // destination the target is "Plain" itself; with "Plain" as destination it is "Plain/Plain",
    // inside the source. Replacing in either case would touch the very files being read.
    const fs::path source = dir / "Plain";
    writeTree(source, {{"a.txt", "a"}});
    const auto before = snapshot(dir);
    struct Case {
        const char* what;
        std::optional<fs::path> destination;
    };
    for (const Case& c : {Case{"itself", std::nullopt}, Case{"inside", source}}) {
        SCOPED_TRACE(c.what);
        auto context = run({source}, c.destination, OverwriteMode::Replace);
        // rfind() with position 0 matches at the start or not at all, so this checks the beginning
        // of the text and leaves the rest of the reason open.
        EXPECT_EQ(progress->last().rfind("unpacking 'Plain' refused", 0), 0u) << progress->last();
        EXPECT_TRUE(trashed.empty());
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(Unpack, IncompleteUnpackingSaysHowManyFailed)
{
    const fs::path zip = makeKit("Kit");
    // The hook returns an errno value to make an operation fail, or 0 to let it go ahead. Just
    // writes fail here, so folders and the files themselves can still be created.
    AM_ConfinedFolderTesting::setFaultHook([](AM_ConfinedFolderTesting::Operation operation) {
        return operation == AM_ConfinedFolderTesting::Operation::Write ? EIO : 0;
    });
    auto context = run({zip}, std::nullopt);
    // Four files have bytes; the empty one and the folders need no write.
    EXPECT_EQ(progress->last().rfind("soundset 'Kit' unpacked incompletely, 4 of ", 0), 0u) << progress->last();
    EXPECT_EQ(context->errorCount, 4);
    EXPECT_TRUE(fs::is_regular_file(dir / "Kit/Presets/Drumkrake/Bank/empty.z2o"));
}

TEST_F(Unpack, UnreadableArchiveAndMissingDestinationEndTheJob)
{
    ASSERT_TRUE(AM_Test::writeFile((dir / "bad.zip").string(), "junk"));
    auto context = run({dir / "bad.zip"}, std::nullopt);
    EXPECT_EQ(progress->last(), "could not open soundset 'bad.zip': Not a zip archive");
    EXPECT_FALSE(fs::exists(dir / "bad"));

    // A regular file stands where a parent folder is needed, so "file/sub" can't be created,
    // whatever rights the test runs with.
    ASSERT_TRUE(AM_Test::writeFile((dir / "file").string(), "in the way"));
    context = run({makeKit("Kit")}, dir / "file/sub");
    EXPECT_EQ(progress->last(), "could not create folder '" + (dir / "file/sub").string() + "'");
}

TEST_F(Unpack, HostileEntriesStayInsideTheTarget)
{
    // Unpacking filters nothing, yet names and links that lead out of the
    // archive or the target are refused, one logged line each.
    const fs::path outside = dir / "outside";
    writeTree(outside, {{"secret.txt", "secret"}, {"Sub/more.txt", "more"}});
    struct Case {
        const char* what;
        const char* storedName; // a ZIP entry; else a folder archive with a link
        const char* link;
        const char* linkTarget;
    };
    // The first three rows store an entry name that climbs out or is absolute; the last two put a
    // link in a folder archive that points into "outside". The link's name and its target are
    // given apart, as "config.json" leads to "secret.txt".
    const Case cases[] = {
        {"parent", "../x.txt", nullptr, nullptr},
        {"absolute", "/tmp/x.txt", nullptr, nullptr},
        {"backslashes", "a\\..\\..\\x.txt", nullptr, nullptr},
        {"file link", nullptr, "config.json", "secret.txt"},
        {"folder link", nullptr, "Sub", "Sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path archive;
        if (c.storedName) {
            archive = dir / "hostile.zip";
            fs::remove(archive);
            std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
            ASSERT_TRUE(writer->open(archive));
            // A harmless entry goes with the hostile one, so the test also shows that refusing one
            // entry doesn't end the job.
            ASSERT_TRUE(writer->addFile("ok.txt", std::vector<std::uint8_t>{'o', 'k'}, false));
            ASSERT_TRUE(writer->close());
            // The project's writer refuses such names: libzip stores this one.
            int error = 0;
            zip_t* raw = zip_open(archive.c_str(), 0, &error);
            ASSERT_NE(raw, nullptr);
            // The 0 tells libzip not to free the buffer, which is a string literal. After a
            // successful add the archive owns the source, and zip_close() writes the change to
            // disk.
            zip_source_t* source = zip_source_buffer(raw, "x", 1, 0);
            ASSERT_GE(zip_file_add(raw, c.storedName, source, ZIP_FL_ENC_RAW), 0);
            ASSERT_EQ(zip_close(raw), 0);
        } else {
            archive = dir / "hostile-folder.set";
            fs::remove_all(archive);
            writeTree(archive, {{"ok.txt", "ok"}});
            fs::create_symlink(outside / c.linkTarget, archive / c.link);
        }
        const fs::path target = dir / "out";
        // Rounds share the target and the archive names, so leftovers of the round before would
        // spoil the snapshot.
        fs::remove_all(target);
        const auto outsideBefore = snapshot(outside);
        const int loggedBefore = loggedMessages();
        run({archive}, target, OverwriteMode::Replace);
        EXPECT_EQ(loggedMessages() - loggedBefore, 1);
        EXPECT_EQ(snapshot(outside), outsideBefore);
        // The set gets its own folder below the destination, named after the archive without its
        // extension: "out/hostile" or "out/hostile-folder".
        const fs::path unpacked = target / archive.stem();
        EXPECT_EQ(snapshot(unpacked), (std::map<std::string, std::string>{{"ok.txt", "ok"}}));
        for (fs::directory_iterator it(dir), end; it != end; ++it)
            EXPECT_NE(it->path().filename().string().rfind("x.txt", 0), 0u) << it->path();
    }
}

// Doesn't use run(), because the main side has to vanish in the middle of the question. A question
// whose asker is gone must count as "Skip", or the worker would wait for ever.
TEST_F(Unpack, DroppingTheMainSideWhileAQuestionWaitsSkips)
{
    const fs::path zip = makeKit("Kit");
    writeTree(dir / "Kit", {{"old.txt", "old"}});
    auto progress = std::make_shared<RecordingProgress>();
    std::weak_ptr<PackThreadContext> watched;
    {
        auto context = std::make_shared<PackThreadContext>();
        watched = context;
        AM_FileArchive::unpack({zip}, std::nullopt, AM_FileArchive::Verbose::Off, progress, context);
        auto side = std::make_unique<MainThreadSide>(context);
        // From here the side holds this thread's share of the context; the weak pointer watches
        // without keeping it alive.
        context.reset();
        // State 2 is the worker waiting for an answer. Dropping the side sooner would miss the
        // case under test.
        ASSERT_TRUE(waitFor([&] { return side->context()->state.load() == 2; }));
        side.reset();
    }
    // The context expires once the worker has let go of it too, so the progress text is read after
    // the job has ended.
    ASSERT_TRUE(waitFor([&] { return watched.expired(); }));
    EXPECT_EQ(progress->last(), "unpacking 'Kit' aborted");
    EXPECT_TRUE(fs::exists(dir / "Kit/old.txt"));
}

} // namespace
