// What hosts show of the instrument's parameters, read from the built module
// by the test hosts: VST3 units that group the parameters as the CLAP module
// paths do, and the controller pages an NKS host gets from the VST2 effect.

#include "integration/AM_TestHost.h"

#ifdef AM_DRUMKRAKE_DIR

#include "nks/NKS_Chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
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

// The host's list keeps each module's parameters together (LFO1's depth
// source, id 146, once came after the delay module); the ids stay.
TEST(InstrumentNames, EachModulesParametersStandTogetherInTheHostsList)
{
    for (const auto& [kind, file] : {std::pair{Kind::Clap, "Drumkrake.clap"}, std::pair{Kind::Vst3, "Drumkrake.vst3"}}) {
        SCOPED_TRACE(file);
        std::shared_ptr<Format> format;
        auto instance = make(kind, file, format);
        ASSERT_TRUE(instance);
        std::vector<std::string> order; // the groups as the list meets them
        std::set<uint32_t> ids;
        for (const ParamInfo& param : instance->params()) {
            if (param.id >= 0x7E000000u)
                continue;
            ids.insert(param.id);
            if (order.empty() || order.back() != param.group) {
                EXPECT_EQ(std::find(order.begin(), order.end(), param.group), order.end())
                    << param.name << " (" << param.id << ") stands apart from its module " << param.group;
                order.push_back(param.group);
            }
        }
        EXPECT_EQ(ids.size(), *ids.rbegin() + 1) << "every id once, none new";
    }
}

// What a host shows of a value: its unit, at the precision the engine
// holds it (a float widened to double read 4.099999904632568), and a text
// it is given back reads as the value again.
TEST(InstrumentNames, ValueTextsCarryTheirUnitAndParseBack)
{
    std::shared_ptr<Format> format;
    auto clap = make(Kind::Clap, "Drumkrake.clap", format);
    ASSERT_TRUE(clap);
    const auto params = engineParams(*clap);
    const ParamInfo* rightDelay = nullptr;
    int withUnit = 0;
    for (const auto& [id, param] : params) {
        SCOPED_TRACE(param.group + " / " + param.name);
        if (param.group.find("Delay") != std::string::npos && param.name == "Right")
            rightDelay = &param;
        // The range and default as the float holds them: the double's
        // shortest text is the float's.
        for (const double v : {param.minValue, param.maxValue, param.defaultValue}) {
            char asDouble[32] = {}, asFloat[32] = {};
            std::to_chars(asDouble, asDouble + sizeof asDouble, v);
            std::to_chars(asFloat, asFloat + sizeof asFloat, static_cast<float>(v));
            EXPECT_STREQ(asDouble, asFloat);
        }
        if (param.stepped)
            continue;
        std::string text;
        ASSERT_TRUE(clap->valueToText(id, param.defaultValue, text));
        double back = 0;
        ASSERT_TRUE(clap->textToValue(id, text, back)) << text;
        const double step = (param.maxValue - param.minValue) * 0.006 + 0.01;
        EXPECT_NEAR(back, param.defaultValue, step) << text;
        withUnit += !text.empty() && !std::isdigit(static_cast<unsigned char>(text.back())) ? 1 : 0;
    }
    EXPECT_GT(withUnit, 50) << "units in the value texts";
    ASSERT_NE(rightDelay, nullptr);
    ASSERT_TRUE(clap->setParam(rightDelay->id, 4.1));
    double value = 0;
    ASSERT_TRUE(clap->paramValue(rightDelay->id, value));
    EXPECT_EQ(value, 4.1) << "the float's own 4.1, not its binary expansion";
    std::string text;
    ASSERT_TRUE(clap->valueToText(rightDelay->id, value, text));
    EXPECT_EQ(text, "4.10 16ths");
    double back = 0;
    ASSERT_TRUE(clap->textToValue(rightDelay->id, "6 16ths", back));
    EXPECT_EQ(back, 6.0);
}

} // namespace

#endif // AM_DRUMKRAKE_DIR
