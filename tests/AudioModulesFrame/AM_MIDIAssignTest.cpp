/*
 * Tests the MIDI controller map: parsing and formatting single lines, loading and saving whole
 * files, and the fixed-size tables behind them. FakeProvider plays the parameter catalogue that
 * turns names such as "Osc:Wave" into indexes on load and back into names on save, so most
 * expectations depend on its three parameters and two modules. File tests go through load and save
 * on a temporary path, while tests of limits and malformed input feed loadText directly. Log
 * checks collect their text in gLogged through an observer that has to be installed and removed
 * around the call.
 */
#include "AudioModulesFrame/AM_MIDIAssign.h"

#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ParameterProvider.h"
#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_AtomicFile.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Two modules and three parameters; the oscillator's tune parameter also
// answers to "Pitch".
class FakeProvider : public AM_IParameterProvider
{
public:
    FakeProvider()
    {
        add("Tune", "Tune", 0);
        // The two names lie one after the other, each ended by a zero, with one more zero closing
        // the list. 12 is the full literal: 4 + 1 + 5 + 1 characters and the implicit terminator.
        // This has to follow add, which creates the record and writes only "Tune".
        std::memcpy(parameters[0].shortName, "Tune\0Pitch\0", 12);
        parameters[0].alternativeNames = 1;
        add("Wave", "Waveform", 0);
        add("Att", "Attack", 1);
        addModule("Osc", "Oscillator");
        addModule("Env", "Envelope");
    }
    // Null for an index outside the catalogue is what makes the formatter write "none" for
    // parameter 55. The pointers stay valid because the vector grows only in the constructor.
    const ParamDef* getParameterRecord(std::int32_t index, bool) override
    {
        return index >= 0 && index < static_cast<std::int32_t>(parameters.size()) ? &parameters[index] : nullptr;
    }
    std::int32_t getNumParameters() override { return static_cast<std::int32_t>(parameters.size()); }
    const AM_ModuleDirectoryEntry* getModuleEntry(std::int32_t moduleIndex) override
    {
        return moduleIndex >= 0 && moduleIndex < static_cast<std::int32_t>(modules.size()) ? &modules[moduleIndex]
                                                                                          : nullptr;
    }
        std::int32_t getParameterCount(bool) override { return getNumParameters(); }
    std::int32_t getNumModules() override { return static_cast<std::int32_t>(modules.size()); }
    bool hasBypassParameter() override { return false; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, bool, float) override {}
    const AM_ModuleDirectoryEntry* findModuleEntry(const char* shortName) override
    {
        for (const AM_ModuleDirectoryEntry& module : modules)
            if (std::strcmp(module.shortName, shortName) == 0)
                return &module;
        return nullptr;
    }

private:
    void add(const char* shortName, const char* longName, std::int32_t module)
    {
        ParamDef def{};
        makeParamDef(def, shortName, longName, AM_ParamTypeReal, "", 0.f, 1.f, 0.f);
        // Taken before the push, so the index equals the position in the vector: Tune 0, Wave 1,
        // Att 2. The expected parameter numbers in the tests rest on this order.
        def.index = static_cast<std::int32_t>(parameters.size());
        def.moduleId = module;
        parameters.push_back(def);
    }
    void addModule(const char* shortName, const char* longName)
    {
        AM_ModuleDirectoryEntry module{};
        std::strcpy(module.shortName, shortName);
        std::strcpy(module.longName, longName);
        module.id = static_cast<std::int32_t>(modules.size());
        modules.push_back(module);
    }
    std::vector<ParamDef> parameters;
    std::vector<AM_ModuleDirectoryEntry> modules;
};

constexpr char kHeader[] = "// Global MidiCC Map\n\n\n";

std::string tempFile(const char* name)
{
    return AM_Test::makeTempDir("midiassign") + "/" + name;
}

// Loading nothing and saving it again must reproduce the header exactly, empty lines included.
TEST(MIDIAssign, HeaderOnlyFileRoundTripsByteForByte)
{
    FakeProvider provider;
    const std::string path = tempFile("header.txt");
    ASSERT_TRUE(AM_Test::writeFile(path, kHeader));
    AM_MIDIAssign map;
    ASSERT_TRUE(AM_MIDIAssign::load(path, map, &provider));
    EXPECT_EQ(map.getCount(), 0);
    ASSERT_TRUE(AM_MIDIAssign::save(path, map, &provider));
    EXPECT_EQ(AM_Test::readFile(path), kHeader);
}

TEST(MIDIAssign, ParsesAssignmentLines)
{
    struct Case
    {
        const char* line;
        bool ok;
        // The defaults let a refused line state only its text and false; the fields are not
        // compared for those rows.
        int channel = 0, controller = 0, parameter = 0, mode = 0, page = 0, type = 0, pageOnly = 0;
    };
    // Keywords are case-sensitive, and an unknown one gives 0 without refusing the line: "Normal",
    // "Bogus" and "yes" all end as 0. "Pitch" finds parameter 0 through its alternative name.
    // Osc:Tune on controller 200 is accepted but gets parameter -1, though on controller 11 it
    // resolves to 0. Page 300 is cut to a byte, 44. An unknown short module name such as Lfo
    // refuses the line, whereas LongModuleName is accepted with parameter -1.
    const Case cases[] = {
        {"1:74=Osc:Wave, normal, 0, Continuous7bit, No //Oscillator:Waveform", true, 1, 74, 1, 1, 0, 2, 0},
        {"1:74=Osc:Wave, normal, 0, Continuous7bit, No //Renamed:In The Comment", true, 1, 74, 1, 1, 0, 2, 0},
        {"0:7=none, normal, 0, Continuous7bit, No //no parameter", true, 0, 7, -1, 1, 0, 2, 0},
        {"2:200=Osc:Tune, fine, 3, Encoder64, Yes", true, 2, 200, -1, 3, 3, 1, 1},
        {"1:10=Osc:Pitch, Normal, 0, Bogus, yes", true, 1, 10, 0, 0, 0, 0, 0},
        {"1:11=Osc:Tune x, integer, 1, Encoder127, Yes", true, 1, 11, 0, 2, 1, 0, 1},
        {"16:1=Env:Att, fineSelected, 300, Continuous14bit, No", true, 16, 1, 2, 7, 300 & 0xff, 3, 0},
        {"  3:4=LongModuleName:P, semitone, 0, Encoder64, No", true, 3, 4, -1, 5, 0, 1, 0},
        {"1:13=Lfo:Rate, normal, 0, Continuous7bit, No", false},
        {"1:13=Osc:Nope, normal, 0, Continuous7bit, No", false},
        {"17:1=none, normal, 0, Continuous7bit, No", false},
        {"-1:1=none, normal, 0, Continuous7bit, No", false},
        {"99999999999:1=none, normal, 0, Continuous7bit, No", false},
        {"a:b=c, d, 0, e, f", false},
        {"1:2=none, normal, 0, Continuous7bit, ", false},
        {"1:2=none normal 0 Continuous7bit No", false},
        {"// Global MidiCC Map", false},
        {"", false},
    };
    FakeProvider provider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MidiAssignment record{};
        // The marker value 77 must survive, which shows that the parser fills in the parsed fields
        // and leaves the runtime state alone.
        record.runtimeState = 77;
        ASSERT_EQ(AM_MIDIAssign::parseAssignment(c.line, &record, &provider), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(record.channel, c.channel);
        EXPECT_EQ(record.controller, c.controller);
        EXPECT_EQ(record.parameter, c.parameter);
        EXPECT_EQ(record.mode, c.mode);
        EXPECT_EQ(record.page, c.page);
        EXPECT_EQ(record.type, c.type);
        EXPECT_EQ(record.pageOnly, c.pageOnly);
        EXPECT_EQ(record.parsedA, 1);
        EXPECT_EQ(record.parsedB, 1);
        EXPECT_EQ(record.runtimeState, 77);
    }
    // The same kind of line parses above, so the refusal here comes from the null record.
    EXPECT_FALSE(AM_MIDIAssign::parseAssignment("0:7=none, normal, 0, Continuous7bit, No", nullptr, &provider));
}

TEST(MIDIAssign, FormatsAssignmentLines)
{
    struct Case
    {
        MidiAssignment record;
        const char* line;
    };
    // Mode and type numbers without a keyword are written as digits (mode 9, type 7), and a
    // parameter the provider does not know becomes "none". The text after the slashes holds the
    // long names; it is for the reader only, as the parser takes nothing from it.
    const Case cases[] = {
        {{1, 74, 0, 1, 1, 0, 0, 2, 1, 1, 0}, "1:74=Osc:Wave, normal, 0, Continuous7bit, No //Oscillator:Waveform\n"},
        {{2, 5, 0, 0, 6, 4, 9, 3, 0, 0, 1}, "2:5=Osc:Tune, selected, 4, Continuous14bit, Yes //Oscillator:Tune\n"},
        {{0, 7, 0, -1, 1, 0, 0, 2, 1, 1, 0}, "0:7=none, normal, 0, Continuous7bit, No //no parameter\n"},
        {{0, 200, 0, -1, 0, 0, 0, 0, 1, 1, 0}, "0:200=none, none, 0, Encoder127, No //no parameter\n"},
        {{3, 1, 0, 55, 9, 0, 0, 7, 1, 1, 1}, "3:1=none, 9, 0, 7, Yes //no parameter\n"},
    };
    FakeProvider provider;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char line[AM_MIDIAssign::kLineBufferSize];
        const int length = AM_MIDIAssign::formatAssignment(AM_TextBuffer{line, sizeof line}, c.record, &provider);
        EXPECT_EQ(std::string(line, static_cast<std::size_t>(length)), c.line);
    }
    // The buffer takes 11 characters and the terminator. The result is the length actually
    // written, not the length the full line would have had.
    char small[12];
    EXPECT_EQ(AM_MIDIAssign::formatAssignment(AM_TextBuffer{small, sizeof small}, cases[0].record, &provider), 11);
    EXPECT_STREQ(small, "1:74=Osc:Wa");
}

// Shows what one load and save changes. The page name is cut to 23 characters, the line with the
// unknown module is dropped, and the misleading comment is replaced by the real long names.
// Controller 200 loses its parameter and is written as "none". "Osc:Pitch" comes back under its
// main name "Osc:Tune", and the miswritten "Normal" as mode "none".
TEST(MIDIAssign, LoadThenSaveKeepsWhatTheCatalogueKnows)
{
    FakeProvider provider;
    const std::string path = tempFile("map.txt");
    ASSERT_TRUE(AM_Test::writeFile(path, std::string(kHeader) +
                                             "Page1:Drums with a much longer name, 2, 0, 0, 3\n"
                                             "Page2:Bass, 1, 1, 1, 1\n"
                                             "1:74=Osc:Wave, normal, 0, Continuous7bit, No //Wrong:Comment\n"
                                             "1:75=Lfo:Rate, normal, 0, Continuous7bit, No //Lfo:Rate\n"
                                             "2:200=Osc:Tune, fine, 3, Encoder64, Yes //Oscillator:Tune\n"
                                             "5:1=Osc:Pitch, Normal, 2, Encoder127, Yes\n"));
    AM_MIDIAssign map;
    ASSERT_TRUE(AM_MIDIAssign::load(path, map, &provider));
    EXPECT_EQ(map.getCount(), 3);
    EXPECT_EQ(map.getPageCount(), 2);
    EXPECT_STREQ(map.pageAt(0).name, "Drums with a much longe");
    ASSERT_TRUE(AM_MIDIAssign::save(path, map, &provider));
    EXPECT_EQ(AM_Test::readFile(path), std::string(kHeader) +
                                           "Page1:Drums with a much longe, 2, 0, 0, 3\n"
                                           "Page2:Bass, 1, 1, 1, 1\n"
                                           "1:74=Osc:Wave, normal, 0, Continuous7bit, No //Oscillator:Waveform\n"
                                           "2:200=none, fine, 3, Encoder64, Yes //no parameter\n"
                                           "5:1=Osc:Tune, none, 2, Encoder127, Yes //Oscillator:Tune\n");

    // A file without page lines keeps the pages the map had.
    ASSERT_TRUE(AM_Test::writeFile(path, std::string(kHeader) + "1:1=none, normal, 0, Continuous7bit, No\n"));
    ASSERT_TRUE(AM_MIDIAssign::load(path, map, &provider));
    // The assignments are replaced, not added to: three before this load, one after it.
    EXPECT_EQ(map.getCount(), 1);
    EXPECT_EQ(map.getPageCount(), 2);

    // A missing file leaves the map as it was.
    EXPECT_FALSE(AM_MIDIAssign::load(path + ".missing", map, &provider));
    EXPECT_EQ(map.getCount(), 1);
}

// Both tables have one slot more than they count: 1024 for 1023 assignments and 128 for 127 pages.
// Once the counted slots are full, each further record overwrites that last slot, so it ends up
// with the final line read: controller 1029 % 128 = 5 and page number 139.
TEST(MIDIAssign, ExtraRecordsLandInTheLastUncountedSlot)
{
    FakeProvider provider;
    std::string text = kHeader;
    for (int i = 0; i < 1030; ++i)
        text += "1:" + std::to_string(i % 128) + "=none, normal, 0, Continuous7bit, No\n";
    for (int i = 0; i < 140; ++i)
        text += "Page" + std::to_string(i) + ":P, 0, 0, 0, 0\n";
    AM_MIDIAssign map;
    AM_MIDIAssign::loadText(text, map, &provider);
    EXPECT_EQ(map.getCount(), 1023);
    EXPECT_EQ(map.assignmentAt(1022).controller, 1022 % 128);
    EXPECT_EQ(map.assignmentAt(1023).controller, 1029 % 128);
    EXPECT_EQ(map.getPageCount(), 127);
    EXPECT_EQ(map.pageAt(127).number, 139);

    const std::string path = tempFile("full.txt");
    // Only counted records are written, so reading the file back gives 1023 and 127 again, without
    // the extra slot.
    ASSERT_TRUE(AM_MIDIAssign::save(path, map, &provider));
    AM_MIDIAssign reread;
    ASSERT_TRUE(AM_MIDIAssign::load(path, reread, &provider));
    EXPECT_EQ(reread.getCount(), 1023);
    EXPECT_EQ(reread.getPageCount(), 127);
}

TEST(MIDIAssign, CraftedFileIsReadWithinBounds)
{
    FakeProvider provider;
    const std::string longText(5000, 'x');
    // Of the page lines only Page2 survives: the overlong name, the number above the int range and
    // the bare "P" are refused. Of the assignments, the one on channel 4 and the last one survive.
    // The explicit length 52 keeps the embedded zero in the string; what follows it on that line
    // must not become a record.
    const std::string text = "Page1:" + longText + ", 1, 2, 3, 4\n"
                             "Page2:\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                             "\xC3\xA9\xC3\xA9, 1, 2, 3, 4\n"
                             "Page2147483648:x, 1, 2, 3, 4\n"
                             "P\n" +
                             std::string("1:1=") + longText + ", normal, 0, Continuous7bit, No\n" +
                             "1:1=Osc:Wave, " + longText + ", 0, Continuous7bit, No\n" +
                             "4:-2147483648=Osc:Wave, normal, -5, Continuous7bit, " + longText + "\n" +
                             "1:2=Osc:" + longText + ", normal, 0, Continuous7bit, No\n" + "\xFF\xFE:%s%s%n\n" +
                             std::string("1:3=none, normal, 0, Continuous7bit, No\0 9:9=hidden\n", 52);
    AM_MIDIAssign map;
    AM_MIDIAssign::loadText(text, map, &provider);
    ASSERT_EQ(map.getPageCount(), 1);
    std::string elevenAccents;
    for (int i = 0; i < 11; ++i)
        elevenAccents += "\xC3\xA9";
    EXPECT_EQ(std::string(map.pageAt(0).name), elevenAccents); // 24 bytes cut to 22, not inside a character
    // Controller -2147483648 ends as 0 with no parameter, even though Osc:Wave exists. Page -5 is
    // stored as a byte, 251.
    ASSERT_EQ(map.getCount(), 2);
    EXPECT_EQ(map.assignmentAt(0).parameter, -1);
    EXPECT_EQ(map.assignmentAt(0).controller, 0);
    EXPECT_EQ(map.assignmentAt(0).page, static_cast<std::uint8_t>(-5));
    EXPECT_EQ(map.assignmentAt(1).controller, 3);
}

// Collects what recordLog receives. It is shared by the log tests, so each clears it before
// installing the observer.
std::string gLogged;
void recordLog(const char* text, std::size_t length)
{
    gLogged.append(text, length);
}

TEST(MIDIAssign, BadLinesAreLoggedWithoutFloodingTheLog)
{
    FakeProvider provider;
    std::string text = std::string(kHeader) + "1:75=Lfo:Rate, normal, 0, Continuous7bit, No\n";
    for (int i = 0; i < 20; ++i)
        text += "garbage\n";
    gLogged.clear();
    AM_LoggerTesting::setWriteObserver(recordLog);
    AM_MIDIAssign map;
    AM_MIDIAssign::loadText(text, map, &provider);
    // Removed before the checks, so that later log output is no longer appended to gLogged.
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_NE(gLogged.find("line 4 skipped, unknown module or parameter"), std::string::npos);
    EXPECT_NE(gLogged.find("line 11 skipped, not an assignment"), std::string::npos);
    EXPECT_EQ(gLogged.find("line 12 "), std::string::npos);
    EXPECT_NE(gLogged.find("13 more lines skipped"), std::string::npos);
}

// The file used to be mapped through a plain open: a FIFO of that name
// blocked the load until a writer came.
TEST(MIDIAssign, AFifoInPlaceOfTheFileIsRefusedAndLogged)
{
    const std::string path = AM_Test::makeTempDir("midiassign") + "/com.tarvo.Drumkrake.midiassign.txt";
    // Nothing ever opens the other end, so a load that waited for a writer would hang here instead
    // of failing.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    FakeProvider provider;
    AM_MIDIAssign map;
    gLogged.clear();
    AM_LoggerTesting::setWriteObserver(recordLog);
    const bool loaded = AM_MIDIAssign::load(path, map, &provider);
    AM_LoggerTesting::setWriteObserver(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_NE(gLogged.find("ERROR: MIDI assignments not read: '" + path + "': is a FIFO, not a regular file"),
              std::string::npos)
        << gLogged;
}

TEST(MIDIAssign, SavesCountGenerationsAndFailuresKeepTheFile)
{
    FakeProvider provider;
    const std::string path = tempFile("gen.txt");
    AM_MIDIAssign map;
    MidiAssignment record{};
    record.channel = 1;
    record.controller = 7;
    record.parameter = 2;
    ASSERT_TRUE(map.append(record));
    // The counter belongs to the class and other tests save too, so only the difference is
    // checked. Saving unchanged content still counts.
    const std::uint32_t before = AM_MIDIAssign::getGeneration();
    ASSERT_TRUE(AM_MIDIAssign::save(path, map, &provider));
    ASSERT_TRUE(AM_MIDIAssign::save(path, map, &provider));
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), before + 2);
    const std::string saved = AM_Test::readFile(path);

    // Makes the save fail at its rename step. The map is emptied first so that a file replaced by
    // mistake would differ from the saved text; neither the file nor the generation may change.
    AM_AtomicFileTesting::setFaultHook([](AM_AtomicFile::Stage stage) { return stage == AM_AtomicFile::Stage::Rename; });
    map.clear();
    EXPECT_FALSE(AM_MIDIAssign::save(path, map, &provider));
    AM_AtomicFileTesting::setFaultHook(nullptr);
    EXPECT_EQ(AM_MIDIAssign::getGeneration(), before + 2);
    EXPECT_EQ(AM_Test::readFile(path), saved);
}

TEST(MIDIAssign, TableOperationsCheckTheirIndexes)
{
    AM_MIDIAssign map;
    MidiAssignment record{};
    for (int i = 0; i < AM_MIDIAssign::kMaxAssignments; ++i) {
        // The cast wraps after 255, so controllers repeat; append takes equal records, unlike
        // appendUnlessPresent.
        record.controller = static_cast<std::uint8_t>(i);
        ASSERT_TRUE(map.append(record));
    }
    EXPECT_FALSE(map.append(record));
    EXPECT_EQ(map.getCount(), 1023);

    map.clear();
    record = MidiAssignment{};
    record.channel = 1;
    record.controller = 10;
    record.parameter = 4;
    EXPECT_TRUE(map.appendUnlessPresent(record));
    record.type = 3; // the type does not make a learned record different
    EXPECT_FALSE(map.appendUnlessPresent(record));
    record.controller = 11;
    EXPECT_TRUE(map.appendUnlessPresent(record));
    record.controller = 12;
    EXPECT_TRUE(map.append(record));

    // Three records are in the table, with controllers 10, 11 and 12, so 3 is the first index past
    // the end.
    for (const int bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(map.replace(bad, record));
        EXPECT_FALSE(map.remove(bad));
    }
    record.controller = 99;
    record.runtimeState = 5;
    ASSERT_TRUE(map.replace(0, record));
    EXPECT_EQ(map.assignmentAt(0).controller, 99);
    // replace stores the record but resets its runtime state, so the 5 passed in comes back as 0.
    EXPECT_EQ(map.assignmentAt(0).runtimeState, 0);

    // Removal moves the later records down in order and clears the freed slot, which is why index
    // 2 reads controller 0 afterwards.
    ASSERT_TRUE(map.remove(0));
    const std::vector<MidiAssignment> left = map.copyAssignments();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].controller, 11);
    EXPECT_EQ(left[1].controller, 12);
    EXPECT_EQ(map.assignmentAt(2).controller, 0);
}

// The path is empty until the Support folder exists, so the lookup does not create the folder
// itself. The first two arguments choose the folder; the first and third form the file name.
TEST(MIDIAssign, FilePathNeedsTheSupportFolder)
{
    EXPECT_FALSE(AM_MIDIAssign::getFilePath("tarvo", "NoSupportHere", "NoSupportHere"));
    boost::filesystem::create_directories(AM_Test::tempHome() + "/.tarvo/AssignPath/Support");
    const auto path = AM_MIDIAssign::getFilePath("tarvo", "AssignPath", "Kit");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->string(), AM_Test::tempHome() + "/.tarvo/AssignPath/Support/com.tarvo.Kit.midiassign.txt");
}

} // namespace
