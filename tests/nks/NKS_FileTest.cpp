/*
 * Checks reading and writing of whole preset files, from RIFF framing down to the four chunks and
 * the way a save replaces a file on disk. Small helpers build chunks and containers as byte
 * strings, so that tests can reorder, drop or damage single parts. Other tests go through real
 * temporary folders and use a fault hook to make a step fail or to watch it. The hook stays
 * installed until it is replaced, so each test that sets it clears it after the save.
 */
#include "nks/NKS_File.h"

#include "nks/AM_Exception.h"
#include "platform/AM_ConfinedFolder.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Lowest byte first, as RIFF stores its numbers: 1 becomes 01 00 00 00.
std::string le32(std::uint32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(value >> shift);
    return out;
}

// The id must have four characters, as exactly four are copied. The length field counts the body
// alone, while an odd body gets one zero byte after it: "xyz" has length 3 but takes 12 bytes with
// its header.
std::string chunk(const char* id, const std::string& body)
{
    return std::string(id, 4) + le32(static_cast<std::uint32_t>(body.size())) + body
           + (body.size() % 2 != 0 ? std::string(1, '\0') : std::string());
}

// The length covers the four form letters and the chunks, not the eight bytes before them.
std::string riff(const std::string& chunks, const char* form = "NIKS")
{
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + form + chunks;
}

// Short text form of MessagePack, good for up to 31 bytes.
std::string raw(const std::string& text)
{
    return std::string(1, static_cast<char>(0xa0 + text.size())) + text;
}

// Sets every value that writing insists on: the three required texts, a bank, one page of default
// slots and the plugin number. Tests that need invalid data start from an empty object or edit the
// bytes instead.
void fill(NKS_Data& data)
{
    data.setSoundInfoValue(&SoundInfoChunkProperty::name, "Kick");
    data.setSoundInfoValue(&SoundInfoChunkProperty::vendor, "V");
    data.setSoundInfoValue(&SoundInfoChunkProperty::deviceType, "INST");
    data.addBankChainEntry("Drums");
    data.controllerAssignment.pages.emplace_back(8);
    data.pluginInfo.setIntValue(&PluginInfoChunkProperty::vstMagic, 1234);
    const std::string patch = makeNksPatchData("Kick", "abc");
    data.setPatchData(reinterpret_cast<const std::uint8_t*>(patch.data()), patch.size());
}

// Each string is a complete chunk with id, length and any pad byte, ready to be joined in any
// order.
struct Parts
{
    std::string nisi, nica, plid, pchk;
};

// Lets the real writer produce the bodies, then frames them again one by one. The four empty
// sub-chunks have to be added first, because the writer fills existing ones and throws when they
// are absent.
Parts writtenParts()
{
    NKS_Data data;
    fill(data);
    NKS_RiffFile file("NIKS");
    for (const char* id : {"NISI", "NICA", "PLID", "PCHK"})
        file.addSubChunk(id, 0);
    NKS_File(&file, &data).write();
    auto body = [&](const char* id) {
        const auto& bytes = file.getSubChunk(id)->body;
        return chunk(id, std::string(bytes.begin(), bytes.end()));
    };
    return {body("NISI"), body("NICA"), body("PLID"), body("PCHK")};
}

// Returns the error text, or an empty string on success. Parsing and reading share one try block,
// so container errors and chunk errors reach the test in the same way.
std::string readText(const std::string& bytes, NKS_Data& data)
{
    try {
        NKS_RiffFile file = NKS_RiffFile::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        NKS_File(&file, &data).read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Failing at the rename means the new content is already written to the temporary file, the last
// moment at which the old file can still be kept. Zero lets the other operations go on.
int failRename(AM_ConfinedFolderTesting::Operation operation)
{
    return operation == AM_ConfinedFolderTesting::Operation::Rename ? EIO : 0;
}

// The folder a save writes into, and the names of the temporary files seen
// there while it writes.
std::string gSaveFolder;
// Global because the hook receives nothing but the operation.
std::vector<std::string> gTemporaryNames;

// Lists the folder at each write, while the temporary file still exists under its own name.
// Returning zero lets the save continue undisturbed.
int recordTemporary(AM_ConfinedFolderTesting::Operation operation)
{
    if (operation == AM_ConfinedFolderTesting::Operation::Write)
        for (const auto& entry : boost::filesystem::directory_iterator(gSaveFolder))
            if (entry.path().filename().string().find(".am-new-") != std::string::npos)
                gTemporaryNames.push_back(entry.path().filename().string());
    return 0;
}

} // namespace

TEST(NksFile, WriteAndReadRoundTripThroughDisk)
{
    const std::string path = AM_Test::makeTempDir("nks") + "/Kick.nksf";
    NKS_Data data;
    fill(data);
    writeNksFile(path, data);
    const std::string bytes = AM_Test::readFile(path);
    // Stops the test early if the file is too short; the substr calls below start at offset 20 at
    // the latest and would throw beyond the end.
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // Offset 8 holds the form and offset 12 the id of the first chunk, so this also pins that the
    // sound description comes first.
    EXPECT_EQ(bytes.substr(8, 8), "NIKSNISI");
    EXPECT_EQ(le32(static_cast<std::uint32_t>(bytes.size() - 8)), bytes.substr(4, 4));
    // The length of the first chunk is at 16 and its body begins at 20.
    EXPECT_EQ(bytes.substr(16 + 4, 4), le32(1)) << "version word";

    NKS_Data back;
    readNksFile(path, 99, back);
    EXPECT_EQ(back.soundInfo.findValue(&SoundInfoChunkProperty::name).getStringValue(), "Kick");
    EXPECT_EQ(back.pluginInfo.findValue(&PluginInfoChunkProperty::vstMagic).intValue, 1234);
    EXPECT_EQ(std::string(back.patchData.begin(), back.patchData.end()), "#pgm=Kick\nabc");
    EXPECT_EQ(back.controllerAssignment.pages.at(0).size(), 8u);

    // A failed save leaves the old file as it was.
    data.setSoundInfoValue(&SoundInfoChunkProperty::name, "Changed");
    // EXPECT_THROW does not leave the test when it fails, so the line that clears the hook is
    // still reached.
    AM_ConfinedFolderTesting::setFaultHook(failRename);
    EXPECT_THROW(writeNksFile(path, data), FormatException);
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    EXPECT_EQ(AM_Test::readFile(path), bytes);
    // Counts the folder entries: just the preset itself may remain.
    EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(boost::filesystem::path(path).parent_path()),
                            boost::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
    // Nothing is set in this object, so validation refuses it, and the existing file must keep its
    // bytes.
    NKS_Data invalid;
    EXPECT_THROW(writeNksFile(path, invalid), ValueNotSetException);
    EXPECT_EQ(AM_Test::readFile(path), bytes);
}

TEST(NksFile, SavingFollowsNoLinkAndOverwritesNoFileAtTheTemporaryNames)
{
    // The writer once wrote "<file>.tmp" through an ofstream: a link planted
    // there was followed and a user's file of that name overwritten. Links and
    // a user file now wait at the old name and at the next unique names.
    namespace fs = boost::filesystem;
    gSaveFolder = AM_Test::makeTempDir("nks-links");
    // Placed in another folder, so a change to it can only come through one of the links.
    const fs::path outside = fs::path(AM_Test::makeTempDir("nks-outside")) / "victim.txt";
    ASSERT_TRUE(AM_Test::writeFile(outside.string(), "victim"));
    const fs::path path = fs::path(gSaveFolder) / "Kick.nksf";
    NKS_Data data;
    fill(data);

    // A first save is watched to learn the temporary name, from which the following ones are
    // worked out.
    gTemporaryNames.clear();
    AM_ConfinedFolderTesting::setFaultHook(recordTemporary);
    writeNksFile(path.string(), data);
    AM_ConfinedFolderTesting::setFaultHook(nullptr);
    ASSERT_EQ(gTemporaryNames.size(), 1u);
    const std::string used = gTemporaryNames.front();
    // The name ends in a dash and a counter. If it ended in -5, the stem would be everything up to
    // the dash, the link would wait at 6 and the user file at 7, so the next save has to move past
    // both.
    const std::size_t dash = used.rfind('-');
    const std::string stem = used.substr(0, dash + 1);
    const int next = std::stoi(used.substr(dash + 1)) + 1;

    const fs::path oldName = fs::path(gSaveFolder) / "Kick.nksf.tmp";
    const fs::path linkName = fs::path(gSaveFolder) / (stem + std::to_string(next));
    const fs::path userFile = fs::path(gSaveFolder) / (stem + std::to_string(next + 1));
    fs::create_symlink(outside, oldName);
    fs::create_symlink(outside, linkName);
    ASSERT_TRUE(AM_Test::writeFile(userFile.string(), "mine"));

    data.setSoundInfoValue(&SoundInfoChunkProperty::name, "Changed");
    writeNksFile(path.string(), data);
    NKS_Data back;
    readNksFile(path.string(), 99, back);
    // Shows that the save succeeded under another name and did not simply give up at the occupied
    // ones.
    EXPECT_EQ(back.soundInfo.findValue(&SoundInfoChunkProperty::name).getStringValue(), "Changed");
    EXPECT_EQ(AM_Test::readFile(outside.string()), "victim");
    EXPECT_EQ(AM_Test::readFile(userFile.string()), "mine");
    // The links must survive as links, and the preset must be a regular file; renaming a link into
    // place would make the last check fail.
    EXPECT_TRUE(fs::is_symlink(oldName));
    EXPECT_TRUE(fs::is_symlink(linkName));
    EXPECT_FALSE(fs::is_symlink(path));
}

TEST(NksFile, ChunksAreFoundByIdInAnyOrder)
{
    const Parts parts = writtenParts();
    // The sound description has an odd length here: its pad byte is not counted.
    ASSERT_EQ(parts.nisi.size() % 2, 0u);
    // The unknown chunk has an odd length, so the reader must skip its pad byte as well or it
    // would miss the next id.
    NKS_Data reversed;
    EXPECT_EQ(readText(riff(parts.pchk + parts.plid + chunk("JUNK", "xyz") + parts.nica + parts.nisi), reversed), "");
    EXPECT_EQ(std::string(reversed.patchData.begin(), reversed.patchData.end()), "#pgm=Kick\nabc");

    // Any version word reads; the last of two chunks with one id wins.
    NKS_Data versions;
    // Version 7 differs from the 1 the writer uses, and the new body replaces the earlier patch
    // data instead of being added to it.
    const std::string pchk7 = chunk("PCHK", le32(7) + "new");
    EXPECT_EQ(readText(riff(parts.nisi + parts.nica + parts.plid + parts.pchk + pchk7), versions), "");
    EXPECT_EQ(std::string(versions.patchData.begin(), versions.patchData.end()), "new");
    NKS_Data empty;
    // A body that holds just the version word is valid and means empty patch data.
    EXPECT_EQ(readText(riff(parts.nisi + parts.nica + parts.plid + chunk("PCHK", le32(1))), empty), "");
    EXPECT_TRUE(empty.patchData.empty());
}

TEST(NksFile, BrokenFilesGiveClearErrors)
{
    const Parts p = writtenParts();
    const std::string good = riff(p.nisi + p.nica + p.plid + p.pchk);
    std::string oversized = good;
    // Offset 16 is the length field of the first chunk, after the 12 header bytes and the chunk
    // id.
    oversized.replace(16, 4, le32(0x7fffffff));
    std::string longRiff = good;
    // The right value is the file size minus 8, so this one claims eight bytes too many.
    longRiff.replace(4, 4, le32(static_cast<std::uint32_t>(good.size())));
    // A well-formed map of three pairs without the name, so the failure has to come from
    // validation and not from parsing.
    const std::string noName = chunk("NISI", le32(1) + "\x83" + raw("vendor") + raw("v") + raw("deviceType") + raw("d")
                                                 + raw("bankchain") + "\x91" + raw("b"));
    struct Case { const char* label; std::string bytes; std::string error; };
    // Messages are compared in full, including trailing line breaks. "ab" is too short for the
    // four-byte version word. The truncated file reports the RIFF length, which shows that the
    // outer length is checked before the last chunk is looked at.
    const Case cases[] = {
        {"not NIKS", riff(p.nisi + p.nica + p.plid + p.pchk, "WAVE"), "Not a NKS file"},
        {"no PLID", riff(p.nisi + p.nica + p.pchk), "Broken NKS file (missing PLID chunk)"},
        {"no PCHK", riff(p.nisi + p.nica + p.plid), "Broken NKS file (missing PCHK chunk)"},
        {"no NISI", riff(p.nica + p.plid + p.pchk), "Broken NKS file (missing NISI chunk)"},
        {"short body", riff(chunk("NISI", "ab") + p.nica + p.plid + p.pchk), "Broken NKS file (NISI chunk too short)"},
        {"chunk length past the end", oversized, "Broken RIFF file (chunk length exceeds the file)"},
        {"RIFF length past the end", longRiff, "Broken RIFF file (RIFF length exceeds the file)"},
        {"truncated", good.substr(0, good.size() - 3), "Broken RIFF file (RIFF length exceeds the file)"},
        {"too short", "RIFF", "Not a RIFF file"},
        {"no name", riff(noName + p.nica + p.plid + p.pchk), "Error! doValidateState missing required property \"name\"\n\n"},
        {"no pages", riff(p.nisi + chunk("NICA", le32(1) + "\x81" + raw("ni8") + "\x90") + p.plid + p.pchk), "no pages!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NKS_Data data;
        EXPECT_EQ(readText(c.bytes, data), c.error);
    }
    NKS_RiffFile file("NIKS");
    NKS_Data data;
    EXPECT_THROW(NKS_File(&file, nullptr), NullPointerException);
    EXPECT_THROW(NKS_File(nullptr, &data), NullPointerException);
    // Both pointers are valid, but the container has no sub-chunks to write into.
    NKS_File bare(&file, &data);
    EXPECT_THROW(bare.write(), FormatException);
}

TEST(NksFile, BankChainHoldsAtMostThreeEntries)
{
    NKS_Data data;
    // Index 2 on an empty chain adds the text at the end, so no blank entries are created before
    // it.
    data.setBankChainEntry("first", 2);
    EXPECT_EQ(data.soundInfo.bankChain, std::vector<std::string>{"first"});
    // Index 3 lies outside the limit of three and throws, whatever the current length.
    EXPECT_THROW(data.setBankChainEntry("x", 3), IndexOutOfBoundsException);
    data.setBankChainEntry("replaced", 0);
    // The chain already has one entry, so "b" and "c" fill it; "d" is dropped without an
    // exception, unlike an index that is too large.
    for (const char* text : {"b", "c", "d"})
        data.addBankChainEntry(text);
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"replaced", "b", "c"}));
}
