/*
 * Checks how a controller layout of pages, sections and parameters becomes assignment pages of
 * eight slots. The layout refers to parameter records by pointer, and the id of a slot comes from
 * the record's index. Each resulting slot is flattened into one line of text, so an expected page
 * reads as a table and a mismatch shows the whole slot. The second test covers the limit of eight
 * and the error raised beyond it.
 */
#include "nks/NKS_Chunks.h"

#include "nks/AM_Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The braces zero the other fields, so the index is the one value a test has to choose.
ParamDef record(std::int32_t hostIndex)
{
    ParamDef def{};
    def.publicIndex = hostIndex;
    return def;
}

// One slot as a line: id, name, section, autoname, vflag (absent keys as "-").
std::string describe(const ParameterAssignmetChunk& entry)
{
    std::string out;
    // Presence is asked first because findValue throws for a key that is not set; the dash keeps
    // the columns aligned.
    auto field = [&](const MsgPackKeyValuePairDefinition* key) {
        if (!entry.hasValue(key))
            return std::string("-");
        const MsgPackKeyValuePair& value = entry.findValue(key);
        switch (key->getValueType()) {
        case MsgPackValueType::Int: return std::to_string(value.intValue);
        case MsgPackValueType::Bool: return std::string(value.boolValue ? "true" : "false");
        default: return value.textValue;
        }
    };
    // The order of this list fixes the column order that the expected strings rely on.
    for (const MsgPackKeyValuePairDefinition* key :
         {static_cast<const MsgPackKeyValuePairDefinition*>(&ParameterAssignmetChunkProperty::id),
          static_cast<const MsgPackKeyValuePairDefinition*>(&ParameterAssignmetChunkProperty::name),
          static_cast<const MsgPackKeyValuePairDefinition*>(&ParameterAssignmetChunkProperty::section),
          static_cast<const MsgPackKeyValuePairDefinition*>(&ParameterAssignmetChunkProperty::autoname),
          static_cast<const MsgPackKeyValuePairDefinition*>(&ParameterAssignmetChunkProperty::vflag)})
        out += (out.empty() ? "" : " ") + field(key);
    return out;
}

} // namespace

TEST(NksControllerMapping, SlotsFollowTheLayoutOrderWithSectionsOnTheirFirstRecord)
{
    // Indices 5 and 9 leave gaps on purpose: an id copied from the slot position would not match.
    // The layout below stores the addresses of these records, so they must outlive it.
    const ParamDef a = record(0), b = record(1), c = record(2), d = record(5), e = record(9);
    // The section without parameters uses up no slot: "Off" lands in slot 3, right after "Tone" in
    // slot 2.
    const std::vector<AM_ControllerLayoutPage> layout = {
        {"Main",
         {{"Amp", {{"Level", &a}, {"Pan", &b}, {"Tone", &c}}},
          {"Empty", {}},
          {"Env", {{"Off", nullptr}, {"Attack", &d}, {"Decay", &e}}}}},
        {"Second", {{"Solo", {{"Level", &a}}}}},
        {"Blank", {}},
    };
    const ControllerAssignmentChunk chunk = ControllerAssignmentChunk::fillFromMapping(layout.begin(), layout.end());
    ASSERT_EQ(chunk.pages.size(), 3u);
    // The null record still takes slot 3, but as "unset", without id or section. The name "Env"
    // therefore moves on to "Attack", the first real record of that section. Slots 6 and 7 were
    // not reached and keep the defaults, with autoname and vflag absent instead of false.
    const std::vector<std::string> expected = {
        "0 Level Amp false false", "1 Pan - false false", "2 Tone - false false",  "- unset - false false",
        "5 Attack Env false false", "9 Decay - false false", "- unassigned - - -", "- unassigned - - -",
    };
    for (std::size_t slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(describe(chunk.pages[0][slot]), expected[slot]);
        // A page without sections is still filled up to eight slots.
        EXPECT_EQ(describe(chunk.pages[2][slot]), "- unassigned - - -");
    }
    EXPECT_EQ(describe(chunk.pages[1][0]), "0 Level Solo false false") << "the slot counter starts again";

    // An empty range gives no pages at all, not one blank page.
    const ControllerAssignmentChunk none = ControllerAssignmentChunk::fillFromMapping(layout.end(), layout.end());
    EXPECT_TRUE(none.pages.empty());
}

TEST(NksControllerMapping, ANinthParameterOnAPageThrows)
{
    const ParamDef p = record(3);
    // Eight parameters fill the page exactly and must be accepted.
    std::vector<AM_ControllerLayoutParameter> eight(8, AM_ControllerLayoutParameter("K", &p));
    std::vector<AM_ControllerLayoutPage> layout = {{"P", {{"S", eight}}}};
    EXPECT_EQ(ControllerAssignmentChunk::fillFromMapping(layout.begin(), layout.end()).pages.at(0).size(), 8u);
    // The ninth sits in a second section, so the limit is shown to count across the page and not
    // per section.
    layout[0].sections.push_back({"T", {{"Ninth", &p}}});
    // Caught by hand because the message text matters too; the index in it is zero-based, so the
    // ninth parameter is reported as 8.
    try {
        ControllerAssignmentChunk::fillFromMapping(layout.begin(), layout.end());
        ADD_FAILURE() << "nine parameters accepted";
    } catch (const IndexOutOfBoundsException& error) {
        EXPECT_STREQ(error.what(), "Error: index 8 out of bounds, only 8 params exist");
    }
}
