// The sound-set archive receiver over a real "Presets" list: its drag answers
// over fake drag records (labels, actions, the blocked and busy cases), the
// drop that acts on the evaluated list only, a job's question and end on the
// view manager's tick (the receiver leaves the slot and is deleted after the
// walk), and an install into a scanned library with its report.

#include "AM_View/ViewMan/AM_ArchiveReceiver.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "archive/AM_FileArchiveWriter.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetDatabaseImpl.h"
#include "presets/AM_PresetLibraryFixture.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolder.h"

#include "support/AM_TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr char kSkin[] = "CONTROL type='TestPane' name='Main' bounds='0 0 400 300'\n";

// Pastes both arguments into the JSON without escaping, so they must not contain quotes or
// backslashes. `product` fills main_product only; sub_product stays "Drumkrake" even for a set of
// another product.
std::string manifest(const std::string& title, const std::string& product = "Drumkrake")
{
    return "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"" + product +
           "\", \"sub_product\": \"Drumkrake\", \"title\": \"" + title +
           "\", \"min_product_version\": \"0.0.0\", \"revision\": 1}";
}

// Creates missing parent folders first. The stream is a temporary that closes at the end of its
// statement, so the text is on disk when the function returns.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << text;
}

// A sound-set folder `name` holding presets under User/<title>.
fs::path makeSetFolder(const fs::path& parent, const std::string& name, const std::string& title,
                       const std::vector<std::string>& presets, const std::string& product = "Drumkrake")
{
    // `name` is only the folder on disk, and so also the stem of a zip made from it; `title` goes
    // into the manifest and the path below User. Keeping them different lets a test see which one
    // a label shows.
    const fs::path folder = parent / name;
    writeFile(folder / "config.json", manifest(title, product));
    for (const std::string& preset : presets)
        writeFile(folder / "Presets/Drumkrake/User" / title / (preset + ".z2o"),
                  AM_PresetTest::presetText("Author:\n'Tester'\n\nBank:\n'Test Bank'\n\nCharacter:\n'\nBright\n'\n"));
    return folder;
}

// The folder zipped as "<folder>.tarvo-soundset".
fs::path zipSet(const fs::path& folder)
{
    // The archive lands beside its folder: "sets/Kit" becomes "sets/Kit.tarvo-soundset".
    const fs::path zip = folder.string() + ".tarvo-soundset";
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Soundset);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(writer->open(zip));
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        // Directories get no entry of their own, so an empty folder leaves no trace in the
        // archive.
        if (fs::is_regular_file(it->path())) {
            // Entry names are relative to the folder, which puts config.json at the top of the
            // archive and not below the folder's name.
            EXPECT_TRUE(writer->addFile(it->path().lexically_relative(folder), it->path(), false));
        }
    }
    EXPECT_TRUE(writer->close());
    return zip;
}

// Stores the paths as strings in one item. An empty `paths` still makes an item of the given kind,
// with an empty list.
AM_Clipboard::Item item(std::int32_t kind, std::vector<fs::path> paths)
{
    AM_Clipboard::Item made;
    made.type = 1;
    made.kind = kind;
    std::vector<std::string> texts;
    for (const fs::path& path : paths)
        texts.push_back(path.string());
    made.payload = std::move(texts);
    return made;
}

// `allowed` is a bit mask of the actions the drag source permits: 6 offers 2 (move) and 4 (copy),
// 0 offers nothing. `keys` joins kAlternate and kToggle in the same way.
AM_DragDrop::DragRecord drag(std::vector<AM_Clipboard::Item> items, std::int32_t keys, std::int32_t allowed)
{
    AM_DragDrop::DragRecord record;
    record.items = std::move(items);
    record.heldKeys = keys;
    record.allowedOperations = allowed;
    return record;
}

// An editor whose "Presets" list has a scanned library (file, WAL) on the
// list's own folder as "/Local", and a folder of sets beside it.
struct ReceiverRig {
    ReceiverRig()
    {
        // Clears what an earlier rig left in the same home, so every test starts without user
        // presets.
        fs::remove_all(AM_Test::tempHome() + "/.tarvo");
        presetFolder = fs::path(AM_Test::tempHome()) / ".tarvo/Drumkrake/UserPresets/Drumkrake";
        fs::create_directories(presetFolder);
        database = std::shared_ptr<AM_Presets::Database>(
            library.open(library.databaseFile, {{"/Local", presetFolder}}));
        // The scan has to be over before a test begins, because the receiver blocks drags while
        // the library is not ready.
        EXPECT_TRUE(AM_PresetTest::Library::scanAndWait(*database, library));
        list = std::make_unique<ModulePresetList>(presetEditor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                  database);
        // The bridge gets a plain pointer; the rig keeps ownership and has to clear it before the
        // list goes.
        editor.bridge.presetList = list.get();
        editor.writeScript(kSkin);
        // kSkin places a control of type "TestPane", so the type is registered before the editor
        // opens.
        editor.make().registerTestType("TestPane", &AM_TestPane::create, 400, 300);
        viewMan = &editor.open(400, 300);
        sets = AM_Test::makeTempDir("sets");
    }
    // Takes things down in the reverse of their use: first the editor, which can reach the list
    // through the bridge, then the bridge's pointer, then the list itself. A scan still under way
    // is waited for before the instrument is torn down.
    ~ReceiverRig()
    {
        editor.destroy();
        editor.bridge.presetList = nullptr;
        list.reset();
        AM_PresetTest::Library::waitForScan(*database);
        AM_PresetListTest::tearDown(instrument);
    }
    // Gives the tests the database's internals, so they can force a scan state, add delegates or
    // run its timer tick by hand.
    AM_Presets::Database::Impl& impl() { return implOf(*database); }

    // Ticks the view manager's timer clients until `done` or 20 s.
    template <typename Done>
    bool tickUntil(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The condition is tested before each tick, so no further tick runs once it is seen to
        // hold. A wait that sees state 2 thus leaves the worker's question for a later tick, and a
        // condition that is true at the start costs no tick at all.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            viewMan->tickTimerClients();
            // Gives the worker thread time between ticks instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The order of these members matters: presetEditor binds to *instrument while the rig is being
    // constructed, and the list, made later, uses both presetEditor and the database.
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    AM_PresetListTest::TestEditor presetEditor{*instrument};
    AM_PresetTest::Library library;
    fs::path presetFolder;
    std::shared_ptr<AM_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    AM_HeadlessEditor editor;
    // Belongs to `editor`. The tests go on using it after closeGUI(), but it must not be used
    // after editor.destroy().
    AM_HeadlessViewMan* viewMan = nullptr;
    fs::path sets;
};

constexpr std::int32_t kAlternate = AM_Clipboard::kDropAlternateKey;
constexpr std::int32_t kToggle = AM_Clipboard::kDropToggleKey;

} // namespace

TEST(ArchiveReceiver, DragAnswersFollowTheEvaluationTheKeysAndTheAllowedActions)
{
    ReceiverRig rig;
    const fs::path kit = makeSetFolder(rig.sets, "Kit Folder", "Big Kit", {"Kick"});
    const fs::path archive = zipSet(kit);
    const fs::path untitled = rig.sets / "Loose Drums";
    // Has no title, so the label has to fall back on the archive's file name: "Loose
    // Drums.tarvo-soundset" shows as "Loose Drums". Its sub_product is a list here, where
    // manifest() writes a single string.
    writeFile(untitled / "config.json", "{\"type\": \"tarvo-soundset\", \"main_product\": \"Drumkrake\", "
                                        "\"sub_product\": [\"Drumkrake\"]}");
    const fs::path untitledZip = zipSet(untitled);
    // Differs from an accepted set in main_product only, which is enough for "not compatible".
    const fs::path foreign = zipSet(makeSetFolder(rig.sets, "Other", "Other Kit", {"A"}, "Boomer"));
    const fs::path bare = rig.sets / "No Manifest";
    fs::create_directories(bare);

    struct Case {
        const char* name;
        std::vector<AM_Clipboard::Item> items;
        std::int32_t keys;
        std::int32_t allowed;
        const char* label;
        const char* detail;
        std::int32_t action;
    };
    const std::int32_t setKind = AM_Parser::kScanSoundSet;
    const std::int32_t folderKind = AM_Parser::kScanFolder;
    // The alternate key picks the verb (unpack for an archive, pack for a folder) and the toggle
    // key picks copy. With 6 allowed the action is 2, or 4 with the toggle key; if only 1 is
    // allowed it is 1 whatever the keys. One folder without a manifest refuses the whole drag,
    // though the label still names the first folder.
    const Case cases[] = {
        {"archive, move preferred", {item(setKind, {archive})}, 0, 6, "install '%1'", "Big Kit", 2},
        {"archive, copy key", {item(setKind, {archive})}, kToggle, 6, "install '%1'", "Big Kit", 4},
        {"archive, alternate", {item(setKind, {archive})}, kAlternate, 6, "unpack '%1'", "Big Kit", 2},
        {"archive without title: its stem", {item(setKind, {untitledZip})}, 0, 4, "install '%1'", "Loose Drums", 4},
        {"folder, alternate, only 1", {item(folderKind, {kit})}, kAlternate, 1, "pack '%1'", "Big Kit", 1},
        {"folder, copy key, only 1", {item(folderKind, {kit})}, kAlternate | kToggle, 1, "pack '%1'", "Big Kit", 1},
        {"nothing allowed", {item(folderKind, {kit})}, 0, 0, "install '%1'", "Big Kit", 0},
        {"second folder without manifest", {item(folderKind, {kit, bare})}, 0, 6, "'%1' not compatible", "Big Kit", 0},
        {"another product", {item(setKind, {foreign})}, 0, 6, "'%1' not compatible", "Other Kit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new receiver for each case, because an evaluation outlives the drag that made it.
        // dragEntered() evaluates the items and dragOver() answers from that result, so the two
        // must come in this order.
        AM_ArchiveReceiver receiver(*rig.viewMan);
        AM_DragDrop::DragRecord record = drag(c.items, c.keys, c.allowed);
        receiver.dragEntered(record);
        const AM_DragDrop::Feedback answer = receiver.dragOver(record);
        EXPECT_EQ(answer.text, c.label);
        EXPECT_EQ(answer.detail, c.detail);
        EXPECT_EQ(answer.action, c.action);
    }

    // A drag with neither kind keeps the earlier evaluation (pack mode cleared).
    AM_ArchiveReceiver receiver(*rig.viewMan);
    AM_DragDrop::DragRecord folders = drag({item(folderKind, {kit})}, kAlternate, 6);
    receiver.dragEntered(folders);
    AM_DragDrop::DragRecord other = drag({item(AM_Parser::kScanPatch, {kit / "x.z2o"})}, kAlternate, 6);
    receiver.dragEntered(other);
    EXPECT_TRUE(receiver.isEvaluated());
    EXPECT_EQ(receiver.dragOver(other).text, "unpack '%1'") << "only the pack mode went";
    // The checked list still names the folder of the first drag, not the patch file of the second.
    EXPECT_EQ(receiver.getCheckedPaths(), std::vector<std::string>{kit.string()});

    // An empty folder list with the alternate key: true, nothing started.
    AM_DragDrop::DragRecord empty = drag({item(folderKind, {})}, kAlternate, 6);
    receiver.dragEntered(empty);
    EXPECT_EQ(receiver.drop(empty), 1);
    EXPECT_EQ(receiver.getJobContext(), nullptr);

    // While the library is not ready every drag is blocked and a drop refused.
    rig.impl().state.store(AM_Presets::ScanState::scanning);
    // The same archive, keys and actions as in the first case of the table, so the forced scan
    // state alone accounts for the refusal.
    AM_DragDrop::DragRecord blocked = drag({item(setKind, {archive})}, 0, 6);
    receiver.dragEntered(blocked);
    EXPECT_EQ(receiver.dragOver(blocked).text, "blocked during preset scan");
    EXPECT_EQ(receiver.dragOver(blocked).action, 0);
    EXPECT_EQ(receiver.drop(blocked), 0);
    EXPECT_EQ(receiver.getJobContext(), nullptr);
    // Takes back the forced state before the rig's destructor waits for the library.
    rig.impl().state.store(AM_Presets::ScanState::ready);
}

// Unpacking onto an existing folder asks: the question runs on a tick, the
// worker goes on, and the tick after state 3 finishes the job once, empties
// the slot and deletes the receiver after the walk.
TEST(ArchiveReceiver, AJobsQuestionRunsOnATickAndItsEndRetiresTheReceiver)
{
    ReceiverRig rig;
    const fs::path kit = makeSetFolder(rig.sets, "Big Kit", "Big Kit", {"Kick"});
    const fs::path archive = zipSet(kit); // unpacks into the existing "Big Kit"

    // Counted before either receiver exists, so the final count shows which of them are still in
    // the timer list.
    const int32_t timersBefore = rig.viewMan->getTimerClientCount();
    auto owned = std::make_unique<AM_ArchiveReceiver>(*rig.viewMan);
    // Taken before ownership moves to the view manager. It dangles once the slot has been emptied
    // and the receiver deleted, so neither it nor `context` is used after that wait.
    AM_ArchiveReceiver* receiver = owned.get();
    rig.viewMan->setArchiveReceiver(std::move(owned));
    AM_DragDrop::DragRecord record = drag({item(AM_Parser::kScanSoundSet, {archive})}, kAlternate, 6);
    receiver->dragEntered(record);
    ASSERT_EQ(receiver->drop(record), 1);
    AM_FileArchive::ThreadContext* context = receiver->getJobContext();
    ASSERT_NE(context, nullptr);
    // A shared copy, so the progress can still be read after the receiver is gone.
    const std::shared_ptr<AM_FileArchive::SharedProgress> progress = receiver->getProgress();
    ASSERT_TRUE(rig.tickUntil([&] { return context->state.load() == 2; })) << "the worker asks";

    // Meanwhile the slot's running job makes every receiver answer "Not
    // Allowed" (also the slot's own, as the file dialog's receiver does).
    AM_ArchiveReceiver second(*rig.viewMan);
    // Created outside the slot and without a job of its own: its refusal comes from the job of the
    // receiver in the slot.
    second.dragEntered(record);
    EXPECT_EQ(second.dragOver(record).text, "Not Allowed");
    EXPECT_EQ(receiver->dragOver(record).text, "Not Allowed");
    EXPECT_TRUE(rig.viewMan->isPresetSystemBusy());

    // These ticks answer the pending question, let the worker finish and then retire the receiver.
    ASSERT_TRUE(rig.tickUntil([&] { return rig.viewMan->getArchiveReceiver() == nullptr; }));
    EXPECT_FALSE(rig.viewMan->isPresetSystemBusy());
    EXPECT_TRUE(fs::exists(kit / "config.json")) << "the question was answered Skip";
    EXPECT_TRUE(progress->isFinished());
    EXPECT_EQ(rig.viewMan->getTimerClientCount(), timersBefore + 1) << "the receiver left the timer list (the second stays)";
}

TEST(ArchiveReceiver, ASecondReceiverWithARunningJobOfItsOwnSaysSo)
{
    ReceiverRig rig;
    const fs::path kit = makeSetFolder(rig.sets, "Big Kit", "Big Kit", {"Kick"});
    const fs::path archive = zipSet(kit);
    AM_ArchiveReceiver receiver(*rig.viewMan); // not in the slot
    AM_DragDrop::DragRecord record = drag({item(AM_Parser::kScanSoundSet, {archive})}, kAlternate, 6);
    receiver.dragEntered(record);
    ASSERT_EQ(receiver.drop(record), 1);
    AM_FileArchive::ThreadContext* context = receiver.getJobContext();
    ASSERT_TRUE(rig.tickUntil([&] { return context->state.load() == 2; }));
    // The slot is empty here, so the answer comes from the receiver's own job, with a different
    // text from the "Not Allowed" that a job in the slot causes.
    const AM_DragDrop::Feedback answer = receiver.dragOver(record);
    EXPECT_EQ(answer.text, "operation in progress");
    EXPECT_EQ(answer.action, 0);
    // The receiver lives on the stack and never enters the slot, so the end of the job shows in
    // its context becoming null. Waiting for it here means the job has ended before the receiver
    // is destroyed.
    EXPECT_TRUE(rig.tickUntil([&] { return receiver.getJobContext() == nullptr; }));
}

// A drag of an archive and a folder checks the archive: the drop installs the
// archive, never the unchecked folder.
TEST(ArchiveReceiver, AMixedDragInstallsOnlyTheCheckedListIntoTheLibrary)
{
    ReceiverRig rig;
    // Kick exists in the library with a favourite mark before the install.
    const fs::path kickFile = rig.presetFolder / "User/Big Kit/Kick.z2o";
    // Differs from the copy in the archive: "Dark" here, "Bright" there.
    writeFile(kickFile, AM_PresetTest::presetText("Character:\n'\nDark\n'\n"));
    ASSERT_TRUE(rig.impl().addPresetFile(kickFile.parent_path(), "Kick", ".z2o").inserted);
    const std::int64_t kick = *rig.impl().getPresetIDForPath(kickFile);
    // Ties tag 1 to the preset's id. If the install gave Kick a new id, this row would no longer
    // belong to it, which is why both the id and the tag are checked afterwards.
    rig.impl().connection.exec("INSERT INTO main.tagMap VALUES(" + std::to_string(kick) + ", 1);");

    const fs::path archive = zipSet(makeSetFolder(rig.sets, "Kit", "Big Kit", {"Kick", "Snare"}));
    const fs::path unchecked = makeSetFolder(rig.sets, "Unchecked", "Unchecked Kit", {"Tom"});
    std::vector<std::string> log;
    AM_PresetTest::CallRecorder recorder("A", log);
    // The database keeps a pointer to this local object, so it is removed again before the test
    // ends.
    rig.impl().addDelegate(&recorder, nullptr);

    // The folder comes first on purpose of the check: choosing the archive cannot be a matter of
    // taking the first item.
    AM_DragDrop::DragRecord record = drag(
        {item(AM_Parser::kScanFolder, {unchecked}), item(AM_Parser::kScanSoundSet, {archive})}, 0, 6);
    // Goes through the view manager, with no receiver set by hand. It returns the chosen action, 2
    // out of the allowed 6, and writes the label into the record.
    ASSERT_EQ(rig.viewMan->dragOver(record), 2);
    EXPECT_EQ(record.feedback.text, "install '%1'");
    ASSERT_EQ(rig.viewMan->drop(record), 1);
    ASSERT_NE(rig.viewMan->getArchiveReceiver(), nullptr) << "the job's receiver stays in the slot";
    // Already true when drop() returns, before any tick, so other drags are blocked from the start
    // of the install.
    EXPECT_EQ(rig.impl().state.load(), AM_Presets::ScanState::scanning);
    ASSERT_TRUE(rig.tickUntil([&] { return rig.viewMan->getArchiveReceiver() == nullptr; }));
    // The empty slot ends the job but not the rescan, so that is waited for separately. The
    // database's own tick follows, and only then are the state and the ids read.
    AM_PresetTest::Library::waitForScan(*rig.database);
    rig.impl().onTimerTick();

    EXPECT_EQ(rig.impl().state.load(), AM_Presets::ScanState::ready);
    EXPECT_EQ(rig.impl().getScanState(), 0);
    EXPECT_EQ(rig.impl().getPresetIDForPath(kickFile), kick);
    EXPECT_TRUE(rig.impl().hasTag(kick, 1)) << "the favourite mark stays";
    EXPECT_TRUE(rig.impl().getPresetIDForPath(rig.presetFolder / "User/Big Kit/Snare.z2o"));
    EXPECT_FALSE(fs::exists(rig.presetFolder / "User/Unchecked Kit")) << "the folder item was never checked";
    // Asks only that each entry occurs; their order and any further entries are left open.
    EXPECT_THAT(log, testing::IsSupersetOf({"A state 2", "A state 6", "A content", "A list", "A folders"}));
    rig.impl().removeDelegate(&recorder);
    ASSERT_NE(rig.list->rootFolder->findByName("Big Kit", false), nullptr);
    // Takes the part after the last slash, so a path ending in "/User/Big Kit" gives "Big Kit".
    EXPECT_EQ(rig.list->currentFolderPath.substr(rig.list->currentFolderPath.rfind('/') + 1), "Big Kit");
}

// The editor closes while the worker waits for its question (unpacking onto
// an existing folder, packing onto an existing archive): the question is
// answered as cancelled, nothing waits for ever.
class ArchiveReceiverClosing : public testing::TestWithParam<bool> {};

TEST_P(ArchiveReceiverClosing, ClosingTheEditorDuringAQuestionDoesNotHang)
{
    const bool packing = GetParam();
    ReceiverRig rig;
    const fs::path kit = makeSetFolder(rig.sets, "Big Kit", "Big Kit", {"Kick"});
    // Leaves the folder and its archive side by side, which sets up both conflicts: unpacking
    // meets the existing folder, and packing meets the existing archive.
    const fs::path archive = zipSet(kit);
    auto owned = std::make_unique<AM_ArchiveReceiver>(*rig.viewMan);
    AM_ArchiveReceiver* receiver = owned.get();
    rig.viewMan->setArchiveReceiver(std::move(owned));
    AM_DragDrop::DragRecord record =
        packing ? drag({item(AM_Parser::kScanFolder, {kit})}, kAlternate, 6)
                : drag({item(AM_Parser::kScanSoundSet, {archive})}, kAlternate, 6);
    receiver->dragEntered(record);
    ASSERT_FALSE(receiver->isIncompatible());
    ASSERT_EQ(receiver->drop(record), 1);
    std::shared_ptr<AM_FileArchive::SharedProgress> progress = receiver->getProgress();
    AM_FileArchive::ThreadContext* context = receiver->getJobContext();
    // Also stops at state 3, so a worker that ends without asking is noticed at once and not after
    // 20 seconds.
    ASSERT_TRUE(rig.tickUntil([&] { return context->state.load() == 2 || context->state.load() == 3; }));
    // Lets such a finished job retire its receiver. The next assertion then fails and prints the
    // progress text and the log file, which tell why no question came.
    if (context->state.load() == 3)
        rig.tickUntil([&] { return rig.viewMan->getArchiveReceiver() == nullptr; });
    ASSERT_EQ(rig.viewMan->getArchiveReceiver(), receiver) << progress->text() << " "
                                        << AM_Test::readFile(kit.string() + ".tarvo-soundset-log.txt");
    const auto started = std::chrono::steady_clock::now();
    // No tick runs between seeing state 2 and this call, so the question is still open when the
    // editor closes.
    rig.viewMan->closeGUI();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // From here `receiver` and `context` may no longer be used; the shared progress still may.
    EXPECT_EQ(rig.viewMan->getArchiveReceiver(), nullptr);
    EXPECT_TRUE(progress->isFinished());
    EXPECT_TRUE(fs::exists(packing ? archive : kit / "config.json")) << "the cancelled question kept it";
}

// The instance with index 0 unpacks (false) and the one with index 1 packs (true).
INSTANTIATE_TEST_SUITE_P(UnpackAndPack, ArchiveReceiverClosing, testing::Values(false, true));

// The editor closes while an install runs: the main thread does not wait
// for it; whoever outlives the editor (here the bridge, as the instance's
// core) ticks the job to its end, and the library ends ready and rescanned.
TEST(ArchiveReceiver, AnInstallOutlivesItsEditorAndStillLeavesTheLibraryReady)
{
    ReceiverRig rig;
    std::vector<std::string> presets;
    // Enough files to keep the worker busy while the editor closes; the last one, P299, is looked
    // up at the end.
    for (int index = 0; index < 300; ++index)
        presets.push_back("P" + std::to_string(index));
    const fs::path archive = zipSet(makeSetFolder(rig.sets, "Kit", "Big Kit", presets));
    // Makes the bridge take over the running job when the editor closes. The adopted job is then
    // the test's to tick.
    rig.editor.bridge.adoptsArchiveJobs = true;
    AM_DragDrop::DragRecord record = drag({item(AM_Parser::kScanSoundSet, {archive})}, 0, 6);
    rig.viewMan->dragOver(record);
    ASSERT_EQ(rig.viewMan->drop(record), 1);
    const auto started = std::chrono::steady_clock::now();
    rig.viewMan->closeGUI();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_EQ(rig.editor.bridge.adoptedJobs.size(), 1u) << "the job went to the instance";
    EXPECT_EQ(rig.viewMan->getArchiveReceiver(), nullptr);

    std::unique_ptr<AM_FileArchive::MainThreadSide>& job = rig.editor.bridge.adoptedJobs.front();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The editor's timer no longer drives the job, so the loop calls tick() itself until it
    // reports Finished or 30 seconds have passed.
    while (job->tick() != AM_FileArchive::MainThreadSide::Tick::Finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Destroys the job, which also ends the life of the reference `job`.
    rig.editor.bridge.adoptedJobs.clear();
    AM_PresetTest::Library::waitForScan(*rig.database);
    rig.impl().onTimerTick();
    EXPECT_EQ(rig.impl().state.load(), AM_Presets::ScanState::ready);
    EXPECT_EQ(rig.impl().getScanState(), 0);
    EXPECT_TRUE(rig.impl().getPresetIDForPath(rig.presetFolder / "User/Big Kit/P299.z2o"));
}

namespace {

// Counts the transactions the install's worker opens (the library's own
// writes on the main thread and the rescan's are not counted).
int beginHook(AM_SqliteTesting::Operation operation, const char* sql, void* context)
{
    // Room for 15 characters and the terminator. The prefix compared below has exactly 15, so it
    // just fits.
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    // The operation is tested first, so `sql` is read for exec calls only. rfind with position 0
    // is a prefix test: "BEGIN IMMEDIATE" counts, a BEGIN later in the text does not.
    if (operation == AM_SqliteTesting::Operation::exec && std::string(sql).rfind("BEGIN", 0) == 0 &&
        std::string(name).rfind("com.tarvo.insta", 0) == 0)
        ++*static_cast<int*>(context);
    return 0;
}

// A control on the root that logs the modules message 73 names.
class ModuleListener : public AM_ViewControl {
public:
    ModuleListener(AM_ViewManBase* owner, std::vector<std::string>& log) : AM_ViewControl(owner, kRect), log(log)
    {
        setFlags(getFlags() | 2048);
    }
    const char* getTypeName() const override { return "ModuleListener"; }
    // For the one message of interest `data` is read as a C string holding a module name, and its
    // text is copied into the log. Every message, logged or not, goes on to the base class.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::READ_PRESET_FOLDERS && data)
            log.push_back(static_cast<const char*>(data));
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    // Static, because it is passed to the base constructor before any member of this object
    // exists.
    static constexpr float kRect[4] = {0, 0, 10, 10};
    std::vector<std::string>& log;
};

} // namespace

// A set without presets: the import opens no transaction, but the report
// still refreshes the library, tells the views of each changed module and
// selects the set's folder under "User".
TEST(ArchiveReceiver, AnInstallWithoutPresetsStillRefreshesTheLibraryAndNamesTheModules)
{
    ReceiverRig rig;
    fs::create_directories(rig.presetFolder / "User/Module Kit");
    // Brings the folder just created into the list, so the report has a "Module Kit" to select
    // although the set holds no presets.
    rig.list->buildLocalFolders(false);
    const fs::path folder = rig.sets / "Module Kit";
    writeFile(folder / "config.json", manifest("Module Kit"));
    // The names of the folders directly under Modules, "Kicks" and "Snares", are what the listener
    // is expected to receive.
    writeFile(folder / "Modules/Kicks/kick.txt", "module data");
    writeFile(folder / "Modules/Snares/snare.txt", "module data");
    std::vector<std::string> modules;
    auto* listener = new ModuleListener(rig.viewMan, modules);
    rig.viewMan->getRootView()->addChildControl(listener, AM_ViewControl::ALL_LAYERS, false);
    std::vector<std::string> log;
    AM_PresetTest::CallRecorder recorder("A", log);
    rig.impl().addDelegate(&recorder, nullptr);
    // Drops whatever registering the delegate may have logged, since the first five entries are
    // compared by position below.
    log.clear();

    int begins = 0;
    // Set only after the preparations, so nothing done before the drop can be counted.
    AM_SqliteTesting::setFaultHook(&beginHook, &begins);
    // Without the alternate key a plain folder is installed directly, with no archive in between.
    AM_DragDrop::DragRecord record = drag({item(AM_Parser::kScanFolder, {folder})}, 0, 6);
    rig.viewMan->dragOver(record);
    ASSERT_EQ(rig.viewMan->drop(record), 1);
    const bool ended = rig.tickUntil([&] { return rig.viewMan->getArchiveReceiver() == nullptr; });
    // Removed before the result is asserted: a failing ASSERT leaves the test at once, and the
    // hook would keep a pointer to the dead local `begins`. That is why the outcome is held in
    // `ended` first.
    AM_SqliteTesting::setFaultHook(nullptr, nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(begins, 0) << "no transaction without presets";
    EXPECT_EQ(modules, (std::vector<std::string>{"Kicks", "Snares"}));
    // Guards the range begin() + 5 in the next check.
    ASSERT_GE(log.size(), 5u);
    // Here the order counts: state changes first, then content, list and folders. Entries after
    // the fifth are ignored.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 5),
              (std::vector<std::string>{"A state 2", "A state 6", "A content", "A list", "A folders"}));
    EXPECT_EQ(rig.list->currentFolderPath.substr(rig.list->currentFolderPath.rfind('/') + 1), "Module Kit");
    // The rescan may still be running after the slot is empty, so it has to end before the final
    // state is read.
    AM_PresetTest::Library::waitForScan(*rig.database);
    rig.impl().onTimerTick();
    EXPECT_EQ(rig.impl().state.load(), AM_Presets::ScanState::ready);
    rig.impl().removeDelegate(&recorder);
}
