// The launcher of the helper program against a stand-in "dialog" script in
// the test's home: it records the arguments it was given and prints a
// canned answer (and, when asked, floods its standard error or sleeps).
#include "graphics/linux/AM_DialogHelper.h"
#include "graphics/linux/AM_ModuleDirectory.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ChildProcess.h"
#include "support/AM_TestSupport.h"
#include "AM_DialogStandIn.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/stat.h>

namespace {

using namespace AM_DialogProtocol;
using Arguments = std::vector<std::string>;

// At file scope because the log observer is a plain function and can capture nothing.
std::string logged;
void collectLog(const char* text, std::size_t length)
{
    logged.append(text, length);
}

// Every test works on the helper's real path below the test's home and puts a script there as the
// helper. The files beside it are the means of control: argv shows what it was called with, and
// flood and sleep change how it behaves.
class DialogHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        logged.clear();
        AM_LoggerTesting::setWriteObserver(collectLog);
        helperPath = AM_DialogHelper::getDialogHelperPath();
        folder = helperPath.substr(0, helperPath.rfind('/'));
    }
    // Without this the observer would go on collecting the log of tests that do not use this
    // fixture.
    void TearDown() override { AM_LoggerTesting::setWriteObserver(nullptr); }

    // The stand-in helper (AM_DialogStandIn.h) at helperPath.
    void installStub(const std::string& answer, mode_t mode = 0755) { AM_DialogStandIn::install(helperPath, answer, mode); }
    void setAnswer(const std::string& answer) { AM_DialogStandIn::setAnswer(helperPath, answer); }
    // Holds the latest run only, so a test has to look before it starts the next helper.
    Arguments recordedArguments() const { return AM_DialogStandIn::recordedArguments(helperPath); }
    // Idle ticks until nothing runs any more.
    void pollUntilIdle(AM_DialogHelper& helper)
    {
        // Gives up after 1000 rounds of 5 ms, about 5 seconds, so a helper that never ends fails
        // the test instead of hanging it. The ASSERT below leaves only this function; the calling
        // test goes on.
        for (int i = 0; i < 1000 && helper.runningCount() > 0; ++i) {
            helper.poll();
            ::usleep(5000);
        }
        ASSERT_EQ(helper.runningCount(), 0u);
    }
    std::optional<int> menuAnswer(const std::string& answer)
    {
        setAnswer(answer);
        AM_DialogHelper helper;
        // Longer than 8192 rows on purpose, so that the answer 8192 lies inside this table and is
        // still expected to be refused.
        std::vector<MenuRow> table(8200);
        table[0] = {"MainMenu", 0, ""};
        table[1] = {"Copy", 0, ""};
        // No answer can produce -99, so it remains only if the callback never ran, which keeps
        // that case apart from an empty answer.
        std::optional<int> chosen = -99;
        EXPECT_TRUE(helper.startMenu(table, 0, [&](std::optional<int> index) { chosen = index; }));
        pollUntilIdle(helper);
        return chosen;
    }

    std::string helperPath;
    std::string folder;
};

TEST_F(DialogHelper, LivesInTheUserRootFolder)
{
    EXPECT_EQ(helperPath, AM_Test::tempHome() + "/.tarvo/Drumkrake.data/dialog");
    // Holds before any helper has been installed.
    EXPECT_TRUE(boost::filesystem::is_directory(folder));
}

TEST_F(DialogHelper, MenuCommandLineAndAnswers)
{
    installStub("5");
    AM_DialogHelper helper;
    // The position in this table is the number the helper gets for a row and prints when the row
    // is chosen. Row 0 is the menu itself and is not passed on.
    const std::vector<MenuRow> table{{"MainMenu", 0, ""}, {"Copy", 0, ""},  {"", AM_MenuTable::SEPARATOR, ""},
                                     {"Snap", AM_MenuTable::CHECKED, ""},  {"Size", AM_MenuTable::SUBMENU, ""},
                                     {"Small", 1, ""},     {"Large", 1, ""}, {"-", 0, ""}};
    std::optional<int> chosen;
    // Counted because the callback has to run exactly once, however many polls it takes.
    int calls = 0;
    ASSERT_TRUE(helper.startMenu(table, 0, [&](std::optional<int> index) {
        chosen = index;
        ++calls;
    }));
    EXPECT_EQ(helper.runningCount(), 1u);
    pollUntilIdle(helper);
    // Plain rows are sent as label and index, while the separator "/" and the submenu title
    // "+Size" carry no index. A lone "-" closes the submenu, so the label "-" of row 7 has to be
    // escaped with a backslash. A checked row is marked with "*".
    EXPECT_EQ(recordedArguments(),
              (Arguments{"menu", "Copy", "1", "/", "*Snap", "3", "+Size", "Small", "5", "Large", "6", "-", "\\-", "7"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, 5);
}

TEST_F(DialogHelper, MenuAnswersOutsideTheTableDispatchNothing)
{
    installStub("");
    // 8191 is the highest index let through. A newline after the number does no harm, but text
    // that is no number, a negative one or no text at all gives an empty result.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8191", 8191}, {"8192", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"1\n", 1},
    };
    for (const auto& [answer, expected] : cases) {
        SCOPED_TRACE(answer);
        // An empty result still means that the callback was called; otherwise -99 would come back.
        EXPECT_EQ(menuAnswer(answer), expected);
    }
}

TEST_F(DialogHelper, TextInput)
{
    installStub("");
    // The buffer size includes room for a terminating zero, so 5 keeps four characters of
    // "abcdefgh". No output at all means cancelled, while a single newline is an empty text that
    // was confirmed. Only the newline at the end is removed, not the one inside the text.
    const struct {
        std::string answer;
        int bufferSize;
        std::optional<std::string> text;
    } cases[] = {
        {"Hello\n", 64, "Hello"}, {"abcdefgh", 5, "abcd"}, {"", 64, std::nullopt}, {"\n", 64, ""},
        {"one\ntwo", 64, "one\ntwo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        setAnswer(c.answer);
        AM_DialogHelper helper;
        std::optional<std::string> text = "untouched";
        ASSERT_TRUE(helper.startTextInput(c.bufferSize, [&](std::optional<std::string> answer) { text = answer; }));
        pollUntilIdle(helper);
        EXPECT_EQ(text, c.text);
        // The size of the buffer is not passed to the helper; the answer is cut on this side.
        EXPECT_EQ(recordedArguments(), (Arguments{"text-input"}));
    }
}

// Fault: a text input whose helper did not start left the caller's modal
// state raised for good; it ends as cancelled at once now.
TEST_F(DialogHelper, FailedTextInputStartIsCancelledAtOnce)
{
    AM_DialogHelper helper;
    int calls = 0;
    std::optional<std::string> text = "untouched";
    EXPECT_FALSE(helper.startTextInput(64, [&](std::optional<std::string> answer) {
        text = answer;
        ++calls;
    }));
    // No poll has happened, so the callback ran inside startTextInput() itself.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, std::nullopt);
}

// Fault: the helper ran from wherever the file was, whoever could write it.
TEST_F(DialogHelper, StartCheckRefusesAndLogsOnce)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // In 0757 all others may write and in 0775 the group may, while 0644 lacks the execute bits.
    // Each of these is a reason to refuse, though the script itself would work.
    const Case cases[] = {
        {"missing", [] {}},
        {"world-writable", [this] { installStub("1", 0757); }},
        {"group-writable", [this] { installStub("1", 0775); }},
        {"not executable", [this] { installStub("1", 0644); }},
        {"a folder", [this] { ASSERT_TRUE(boost::filesystem::create_directory(helperPath)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a script or a folder at this path. Removing argv as well
        // makes its presence at the end a proof that the helper ran.
        boost::filesystem::remove_all(helperPath);
        boost::filesystem::remove(folder + "/argv");
        c.prepare();
        // Emptied after the preparation, so that the line counted below can only come from the
        // start.
        logged.clear();
        AM_DialogHelper helper;
        std::vector<std::string> problems;
        helper.onProblem = [&](const std::string& line) { problems.push_back(line); };
        bool answered = false;
        EXPECT_FALSE(helper.startMenu({{"MainMenu", 0, ""}, {"A", 0, ""}}, 0, [&](std::optional<int>) { answered = true; }));
        EXPECT_EQ(helper.runningCount(), 0u);
        // A menu that cannot start does not call back at all, unlike a text input, which reports
        // itself as cancelled.
        EXPECT_FALSE(answered);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(helperPath), std::string::npos);
        // One newline stands for one log line. It is counted before the blocking calls below make
        // further attempts.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
        EXPECT_EQ(helper.promptFileExists(), kFileExistsCancel);
        EXPECT_EQ(helper.showMessageBox("T", "X", {"OK"}, 1), "");
        EXPECT_FALSE(boost::filesystem::exists(folder + "/argv")); // the stand-in never ran
    }
}

TEST_F(DialogHelper, SavePresetFieldsAndNameRule)
{
    // The answer is four fields, each ended by a zero byte, so the length must be given: 7 + 6 + 4
    // + 6 = 23.
    installStub(std::string("My Kit\0 Ann \0Two\0Three\0", 23));
    AM_DialogHelper helper;
    std::optional<AM_SavePresetAnswer> answer;
    ASSERT_TRUE(helper.startSavePreset("Old", "Ann", "2", "3", [&](const AM_SavePresetAnswer& a) { answer = a; }));
    pollUntilIdle(helper);
    EXPECT_EQ(recordedArguments(), (Arguments{"save-preset", "Old", "Ann", "2", "3"}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fields.name, "My Kit");
    // The blanks around the name were removed.
    EXPECT_EQ(answer->fields.author, "Ann");
    EXPECT_EQ(answer->fields.thirdMeta, "Three");
    EXPECT_FALSE(answer->nameRefused);

    // Fault: the name went unchecked into a file name. Refused, with a
    // message box (the stand-in's next run) saying so.
    setAnswer(std::string("../evil\0A\0B\0C\0", 14));
    // Emptied before each run, or the answer of the run before could pass for a new one.
    answer.reset();
    ASSERT_TRUE(helper.startSavePreset("Old", "A", "B", "C", [&](const AM_SavePresetAnswer& a) { answer = a; }));
    pollUntilIdle(helper);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->nameRefused);
    // The other fields arrive even though the name was refused.
    EXPECT_EQ(answer->fields.secondMeta, "B");
    // The message box overwrote the recorded arguments of the form, so waiting until idle also
    // covered this second helper.
    const Arguments box = recordedArguments();
    ASSERT_GE(box.size(), 5u);
    EXPECT_EQ(box[0], "msgv2");
    EXPECT_EQ(box[2], "Warning");

    // The form's name limit goes to the helper and bounds the answer.
    setAnswer(std::string("A much longer name\0A\0B\0C\0", 25));
    answer.reset();
    // The last argument is the limit for the name. It appears as a sixth argument to the helper,
    // which the calls without a limit do not have, and it cuts the 18 characters of the answer to
    // "A much".
    ASSERT_TRUE(helper.startSavePreset(
        "Old", "A", "B", "C", [&](const AM_SavePresetAnswer& a) { answer = a; }, 6));
    pollUntilIdle(helper);
    EXPECT_EQ(recordedArguments(), (Arguments{"save-preset", "Old", "A", "B", "C", "6"}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->fields.name, "A much");

    // Cancelled (nothing said): no answer at all.
    setAnswer("");
    answer.reset();
    ASSERT_TRUE(helper.startSavePreset("Old", "A", "B", "C", [&](const AM_SavePresetAnswer& a) { answer = a; }));
    pollUntilIdle(helper);
    // Cancelling the form leaves the callback uncalled, while a cancelled text input does call
    // back, with an empty value.
    EXPECT_FALSE(answer);
}

TEST_F(DialogHelper, BlockingDialogs)
{
    installStub("Backup\n");
    AM_DialogHelper helper;
    // The button's name has to match exactly: with a newline after it, "Backup" is not recognised
    // and counts as cancel.
    EXPECT_EQ(helper.promptFileExists(), kFileExistsCancel);
    const Arguments prompt = recordedArguments();
    ASSERT_EQ(prompt.size(), 6u);
    EXPECT_EQ(prompt[0], "message");
    EXPECT_EQ(prompt[1], "File already exists");
    setAnswer("Backup");
    EXPECT_EQ(helper.promptFileExists(), kFileExistsBackup);
    setAnswer("Overwrite");
    EXPECT_EQ(helper.promptFileExists(), kFileExistsOverwrite);

    setAnswer("No");
    // The 2 reaches the helper as the heading "Question", between title and text.
    EXPECT_EQ(helper.showMessageBox("Title", "Text", {"Yes", "No"}, 2), "No");
    EXPECT_EQ(recordedArguments(), (Arguments{"msgv2", "Title", "Question", "Text", "Yes", "No"}));
    setAnswer(std::string(300, 'b'));
    // An answer of 300 characters is cut to 127.
    EXPECT_EQ(helper.showMessageBox("T", "X", {"OK"}, 0).size(), 127u);
    helper.showMessageDialog("Saved");
    EXPECT_EQ(recordedArguments(), (Arguments{"msgv2", "Saved", "", "OK"}));

    setAnswer("/home/u/kit.tarvo-soundset");
    EXPECT_EQ(helper.selectFile("Select tarvo Soundset", "/home/u", "*.tarvo-soundset", "tarvo Soundset"),
              "/home/u/kit.tarvo-soundset");
    EXPECT_EQ(recordedArguments(),
              (Arguments{"file-select", "Select tarvo Soundset", "/home/u", "*.tarvo-soundset", "tarvo Soundset"}));
    setAnswer("");
    // No output means that no file was chosen, and that is an empty optional, not an empty path.
    EXPECT_EQ(helper.selectFile("T", "/", "*", "all"), std::nullopt);
}

// Fault: the pipes were read only after the helper ended, and standard error
// never: a helper that writes more than a pipe holds hung the editor.
TEST_F(DialogHelper, OneMebibyteOnStandardErrorDoesNotBlock)
{
    installStub("Overwrite");
    ASSERT_TRUE(AM_Test::writeFile(folder + "/flood", "1"));
    AM_DialogHelper helper;
    EXPECT_EQ(helper.promptFileExists(), kFileExistsOverwrite);
    setAnswer("4");
    std::optional<int> chosen;
    // The same flood once more for a menu, which is read through poll() and not by a blocking
    // call.
    ASSERT_TRUE(helper.startMenu({{"MainMenu", 0, ""}, {"A", 0, ""}, {"B", 0, ""}, {"C", 0, ""}, {"D", 0, ""}}, 0,
                                 [&](std::optional<int> index) { chosen = index; }));
    pollUntilIdle(helper);
    EXPECT_EQ(chosen, 4);
}

TEST_F(DialogHelper, BlockingDialogGivesUpAfterItsTimeout)
{
    installStub("Overwrite");
    ASSERT_TRUE(AM_Test::writeFile(folder + "/sleep", "30"));
    AM_DialogHelper helper;
    helper.setBlockingTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(helper.promptFileExists(), kFileExistsCancel);
    EXPECT_NE(logged.find("gave no answer"), std::string::npos);
}

// Fault: callbacks of helpers killed as the editor closed still ran into
// receivers that were gone.
TEST_F(DialogHelper, KillAllDropsTheCallbacks)
{
    installStub("1");
    // Keeps both helpers running until killAll(), so that neither callback can have been due
    // before.
    ASSERT_TRUE(AM_Test::writeFile(folder + "/sleep", "30"));
    AM_DialogHelper helper;
    bool called = false;
    ASSERT_TRUE(helper.startMenu({{"MainMenu", 0, ""}, {"A", 0, ""}}, 0, [&](std::optional<int>) { called = true; }));
    ASSERT_TRUE(helper.startTextInput(8, [&](std::optional<std::string>) { called = true; }));
    helper.poll();
    EXPECT_EQ(helper.runningCount(), 2u);
    helper.killAll();
    EXPECT_EQ(helper.runningCount(), 0u);
    // The poll after the kill is the point of the test: it must not deliver the killed helpers'
    // answers late.
    helper.poll();
    EXPECT_FALSE(called);
}

// Fault: a module name of ".." or "/" reached outside the Modules folder.
TEST(ModuleDirectory, OneComponentOnly)
{
    const std::string base = AM_Test::tempHome() + "/.tarvo/Drumkrake";
    std::optional<boost::filesystem::path> result;
    ASSERT_TRUE(findModuleDirectory(result, 0, "", "", "", "Osc"));
    EXPECT_EQ(result->string(), base + "/Modules/Osc");
    EXPECT_TRUE(boost::filesystem::is_directory(*result));
    ASSERT_TRUE(findModuleDirectory(result, 0, "", "", "", "Osc")); // exists already
    // This name is a special case and leads to Tunefiles beside the Modules folder, not to a
    // folder inside it.
    ASSERT_TRUE(findModuleDirectory(result, 0, "", "", "", "Tuning"));
    EXPECT_EQ(result->string(), base + "/Tunefiles");

    // The empty name and "." would stand for the Modules folder itself. The last name holds a zero
    // byte, at which a C function would end the path, so that it would mean "a".
    for (const std::string& name : Arguments{"..", ".", "", "/", "a/b", "../x", "/etc", std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(findModuleDirectory(result, 0, "", "", "", name));
        // The result still held a path from the calls above, so a refusal has to empty it.
        EXPECT_FALSE(result);
    }
    // A file where the folder should be.
    ASSERT_TRUE(AM_Test::writeFile(base + "/Modules/Plain", "x"));
    // The name is acceptable here, but a regular file occupies the place and no folder can be had.
    EXPECT_FALSE(findModuleDirectory(result, 0, "", "", "", "Plain"));
}

} // namespace

namespace {

// cmake --install puts the helper where the launcher looks, mode 0755.
TEST(DialogInstall, PutsTheHelperInTheUserRootFolder)
{
    std::string output;
    const std::string scratch = AM_Test::makeTempDir("dialog-install");
    // Runs the install step in a cmake process of its own, limited to the dialog component. The
    // build folder is joined on by the compiler, so AM_BUILD_DIR has to be a string literal.
    ASSERT_TRUE(captureCommandOutput({AM_CMAKE_COMMAND, "-DBUILD_DIR=" AM_BUILD_DIR, "-DSCRATCH=" + scratch,
                                      "-DCOMPONENT=dialog", "-P", AM_INSTALL_SCRIPT},
                                     output, 65536))
        << output;
    const std::string installed = AM_Test::tempHome() + "/.tarvo/Drumkrake.data/dialog";
    EXPECT_EQ(AM_DialogHelper::getDialogHelperPath(), installed);
    struct stat info {};
    ASSERT_EQ(::stat(installed.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of them may be set
    // either.
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    std::string why;
    EXPECT_TRUE(AM_DialogHelper::checkHelper(installed, why)) << why;
    // The installed program answers --help without a display.
    ASSERT_TRUE(captureCommandOutput({installed, "--help"}, output, 65536));
    EXPECT_NE(output.find("~INDEX"), std::string::npos);
}

} // namespace
