// What hosts show of the instrument's parameters, read from the built module
// by the test hosts: VST3 units that group the parameters as the CLAP module
// paths do, and the controller pages an NKS host gets from the VST2 effect.

#include "integration/AM_TestHost.h"

#ifdef AM_DRUMKRAKE_DIR

#include "nks/NKS_Chunks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;
using AM_TestHost::ParamInfo;

namespace {

std::unique_ptr<Instance> make(Kind kind, const char* file, std::shared_ptr<Format>& format)
{
    std::string error;
    format = Format::open(kind, std::string(AM_DRUMKRAKE_DIR) + "/" + file, error);
    EXPECT_TRUE(format) << error;
    return format ? format->create(0) : nullptr;
}

// The engine's parameters by id, as a host lists them (the adapters' own beyond them left out).
std::map<uint32_t, ParamInfo> engineParams(Instance& instance)
{
    std::map<uint32_t, ParamInfo> params;
    for (const ParamInfo& param : instance.params())
        if (param.id < 0x7E000000u)
            params[param.id] = param;
    return params;
}

TEST(InstrumentNames, Vst3UnitsGroupTheParametersAsTheClapModulePaths)
{
    std::shared_ptr<Format> vst3Format, clapFormat;
    auto vst3 = make(Kind::Vst3, "Drumkrake.vst3", vst3Format);
    auto clap = make(Kind::Clap, "Drumkrake.clap", clapFormat);
    ASSERT_TRUE(vst3 && clap);
    const auto vst3Params = engineParams(*vst3);
    const auto clapParams = engineParams(*clap);
    ASSERT_EQ(vst3Params.size(), clapParams.size());
    std::map<std::string, std::set<std::string>> titlesByUnit;
    for (const auto& [id, param] : vst3Params) {
        SCOPED_TRACE(param.name);
        ASSERT_TRUE(clapParams.count(id));
        EXPECT_FALSE(param.group.empty());
        EXPECT_EQ(param.group, clapParams.at(id).group);
        // The long name is the title; the unit tells equal titles apart.
        EXPECT_EQ(param.name, clapParams.at(id).name);
        EXPECT_TRUE(titlesByUnit[param.group].insert(param.name).second);
    }
    EXPECT_GT(titlesByUnit.size(), 10u);
}

TEST(InstrumentNames, Vst2HandsAnNksHostTheControllerPages)
{
    std::shared_ptr<Format> vst2Format, vst3Format;
    auto vst2 = make(Kind::Vst2, "Drumkrake.so", vst2Format);
    auto vst3 = make(Kind::Vst3, "Drumkrake.vst3", vst3Format);
    ASSERT_TRUE(vst2 && vst3);
    std::string bytes;
    EXPECT_FALSE(vst2->nksControllerPages(false, bytes)) << "answered a host without NKS support";
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(vst2->nksControllerPages(true, bytes));

    ControllerAssignmentChunk chunk;
    std::stringstream stream(bytes);
    readChunkBody(chunk, stream, bytes.size());
    // Every parameter once, under its long name, in its module's section;
    // each page starts a section, eight knobs at most.
    const auto params = engineParams(*vst3);
    std::map<std::string, size_t> perModule;
    for (const auto& [id, param] : params)
        ++perModule[param.group];
    size_t expectedPages = 0;
    for (const auto& [module, count] : perModule)
        expectedPages += (count + 7) / 8;
    EXPECT_EQ(chunk.pages.size(), expectedPages);
    std::set<uint32_t> seen;
    for (const auto& page : chunk.pages) {
        ASSERT_EQ(page.size(), 8u);
        ASSERT_TRUE(page[0].hasValue(&ParameterAssignmetChunkProperty::id));
        const auto first = uint32_t(page[0].findValue(&ParameterAssignmetChunkProperty::id).intValue);
        ASSERT_TRUE(params.count(first));
        EXPECT_EQ(page[0].findValue(&ParameterAssignmetChunkProperty::section).getStringValue(),
                  params.at(first).group);
        for (const ParameterAssignmetChunk& slot : page) {
            if (!slot.hasValue(&ParameterAssignmetChunkProperty::id)) {
                EXPECT_EQ(slot.findValue(&ParameterAssignmetChunkProperty::name).getStringValue(), "unassigned");
                continue;
            }
            const auto id = uint32_t(slot.findValue(&ParameterAssignmetChunkProperty::id).intValue);
            ASSERT_TRUE(params.count(id));
            EXPECT_TRUE(seen.insert(id).second) << id << " twice";
            EXPECT_EQ(slot.findValue(&ParameterAssignmetChunkProperty::name).getStringValue(), params.at(id).name);
            EXPECT_EQ(params.at(id).group, params.at(first).group) << "a page holds one module";
        }
    }
    EXPECT_EQ(seen.size(), params.size());
}

} // namespace

#endif // AM_DRUMKRAKE_DIR
