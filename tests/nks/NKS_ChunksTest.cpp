/*
 * Checks how the chunk types turn into MessagePack bytes and back, and which states their
 * validation accepts. Expected output is spelled out byte by byte, so key order, header bytes and
 * padding are pinned as well as the values. Each test fills a chunk through its setters or feeds
 * it a hand-built body, then compares bytes, fields or the exception type. Where a chunk is
 * written and read again, a fresh object receives the data, so nothing left over from the first
 * one can hide a loss.
 */
#include "nks/NKS_Chunks.h"

#include "nks/AM_Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One header byte, 0xa0 plus the length, precedes the text: "name" becomes a4 6e 61 6d 65. This
// form holds at most 31 bytes; a longer text would push the header into the range of other types.
std::string raw(const std::string& text)
{
    return std::string(1, static_cast<char>(0xa0 + text.size())) + text;
}

std::string written(MsgPackChunk& chunk)
{
    std::stringstream stream;
    NKS_Packer packer(stream);
    chunk.write(packer);
    return stream.str();
}

// The full body size is passed as the length, so the reader may use every byte of the string.
void read(MsgPackChunk& chunk, const std::string& body)
{
    std::stringstream stream(body);
    readChunkBody(chunk, stream, body.size());
}

// A null section leaves the key unset, which validation treats differently from an empty text.
ParameterAssignmetChunk slot(const char* section)
{
    ParameterAssignmetChunk entry;
    if (section != nullptr)
        entry.setStringValue(&ParameterAssignmetChunkProperty::section, section);
    return entry;
}

} // namespace

TEST(NksChunks, SoundInfoWritesItsEntriesInTableOrder)
{
    SoundInfoChunk info;
    info.bankChain = {"Drums"};
    info.setStringValue(&SoundInfoChunkProperty::deviceType, "INST");
    info.setStringValue(&SoundInfoChunkProperty::vendor, "V");
    info.setStringValue(&SoundInfoChunkProperty::name, "Kick");
    // The setters ran as deviceType, vendor, name, yet the output starts with name. 0x84 announces
    // four pairs and 0x91 a bank chain of one element.
    EXPECT_EQ(written(info), "\x84" + raw("name") + raw("Kick") + raw("vendor") + raw("V") + raw("deviceType")
                                 + raw("INST") + raw("bankchain") + "\x91" + raw("Drums"));

    info.types = {{"Drums", "Kick"}};
    info.modes = {"Punchy"};
    SoundInfoChunk back;
    read(back, written(info));
    EXPECT_EQ(back.bankChain, info.bankChain);
    EXPECT_EQ(back.types, info.types);
    EXPECT_EQ(back.modes, info.modes);

    // An empty first bank makes the chunk invalid even though a second one is given. The stream
    // must still be empty after the throw, so validation has to come before the map header is
    // packed.
    info.bankChain = {"", "Second"};
    std::stringstream stream;
    NKS_Packer packer(stream);
    EXPECT_THROW(info.write(packer), ValueNotSetException);
    EXPECT_EQ(stream.str(), "") << "nothing written before validation";
}

TEST(NksChunks, TypesTakeTheFirstTwoTextsOfEachPath)
{
    SoundInfoChunk info;
    const std::string body = "\x84" + raw("name") + raw("n") + raw("vendor") + raw("v") + raw("deviceType") + raw("d")
                             + raw("types") + "\x93" + "\x93" + raw("A") + raw("B") + raw("C") + "\x91" + raw("X")
                             + "\x90" + raw("bankchain") + "\x91" + raw("b");
    // Map of five entries: fix the header.
    read(info, "\x85" + body.substr(1));
    // The three-text path loses "C", the single text stays alone and the empty path is kept as an
    // empty entry, so positions in the list do not shift.
    const std::vector<std::vector<std::string>> expected = {{"A", "B"}, {"X"}, {}};
    EXPECT_EQ(info.types, expected);

    SoundInfoChunk wrongShape;
    // Here the element of types is a plain text instead of an array of texts, which is an error
    // and not a skipped value.
    const std::string flat = "\x85" + raw("name") + raw("n") + raw("vendor") + raw("v") + raw("deviceType") + raw("d")
                             + raw("types") + "\x91" + raw("A") + raw("bankchain") + "\x91" + raw("b");
    EXPECT_THROW(read(wrongShape, flat), msgpack::type_error);
}

TEST(NksChunks, NeighbouringSectionsMustDiffer)
{
    struct Case { const char* label; std::vector<std::vector<const char*>> pages; bool valid; };
    // An unset section does not end the current one: in "A, none, A" the last A is still compared
    // with the first. Empty texts may repeat, and the comparison does not carry from the end of
    // one page to the start of the next.
    const Case cases[] = {
        {"A B A", {{"A", "B", "A"}}, true},
        {"A A", {{"A", "A"}}, false},
        {"A, none, A", {{"A", nullptr, "A"}}, false},
        {"empty sections repeat", {{"", ""}}, true},
        {"pages start afresh", {{"B", "A"}, {"A", "B"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ControllerAssignmentChunk chunk;
        for (const auto& sections : c.pages) {
            chunk.pages.emplace_back();
            for (const char* section : sections)
                chunk.pages.back().push_back(slot(section));
        }
        if (c.valid)
            EXPECT_TRUE(chunk.doValidateState());
        else
            EXPECT_THROW(chunk.doValidateState(), NotStandardConformException);
    }
    ControllerAssignmentChunk none;
    EXPECT_THROW(none.doValidateState(), ValueNotSetException);
}

TEST(NksChunks, PagesReadAtMostEightEntriesAndWriteEight)
{
    // 0x9a opens an array of ten, each element a one-pair map whose id equals its position, so the
    // ids reveal which entries survive the cut.
    std::string page10 = "\x9a";
    for (int i = 0; i < 10; ++i)
        page10 += "\x81" + raw("id") + static_cast<char>(i);
    const std::string body = "\x81" + raw("ni8") + "\x92" + page10 + "\x93\x80\x80\x80";
    ControllerAssignmentChunk chunk;
    read(chunk, body);
    ASSERT_EQ(chunk.pages.size(), 2u);
    EXPECT_EQ(chunk.pages[0].size(), 8u);
    // Id 7 in the last slot shows that the first eight entries are kept and ids 8 and 9 dropped.
    EXPECT_EQ(chunk.pages[0][7].findValue(&ParameterAssignmetChunkProperty::id).intValue, 7);
    ASSERT_EQ(chunk.pages[1].size(), 3u);
    // The entry was read from an empty map (0x80), so this name is the default a new slot starts
    // with.
    EXPECT_EQ(chunk.pages[1][0].findValue(&ParameterAssignmetChunkProperty::name).getStringValue(), "unassigned");

    // The short page is padded to the eight elements its header declares.
    ControllerAssignmentChunk back;
    read(back, written(chunk));
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[1].size(), 8u);
    // Writing the padded copy again gives the same bytes, so padding does not pile up over
    // repeated saves.
    EXPECT_EQ(written(back), written(chunk));
}

TEST(NksChunks, PluginInfoValidatesWithoutThrowing)
{
    PluginInfoChunk info;
    // A missing magic number is reported by the return value, unlike the other chunks here, whose
    // validation throws.
    EXPECT_FALSE(info.doValidateState());
    info.setIntValue(&PluginInfoChunkProperty::vstMagic, 0x4b69636b);
    EXPECT_TRUE(info.doValidateState());
    // The number follows the 0xce marker as four bytes, highest byte first.
    EXPECT_EQ(written(info), "\x81" + raw("VST.magic") + std::string("\xce\x4b\x69\x63\x6b", 5));
}
