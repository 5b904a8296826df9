// The parameter catalogue of a new instance, record by record, against the
// reviewed file tests/data/product/parameter-catalogue.txt. Hosts, patches,
// presets and MIDI assignments address parameters by these names, indexes,
// ranges and flag bits, so any change to a module table shows up here as a
// diff to review. AM_UPDATE_GOLDEN=1 rewrites the file:
//   AM_UPDATE_GOLDEN=1 build/tests/product/product_tests --gtest_filter=DrumkrakeCatalogue.*

#include "Drumkrake_TestPlayer.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr const char* kGoldenFile = "product/parameter-catalogue.txt";

// Reals with nine significant digits: every float reads back to itself.
std::string real(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

std::string describeCatalogue(Drumkrake_AudioMan& instance)
{
    std::ostringstream out;
    out << "# index module code \"long name\" \"unit\" type minimum maximum default curve flags public order"
           " sourceRule sourceMask\n";
    for (int index = 0; index < instance.getNumParameters(); ++index) {
        const ParamDef* def = instance.getParameterRecord(index, false);
        if (def == nullptr) {
            out << index << " missing\n";
            continue;
        }
        AM_AudioObject* module = instance.findModuleByIndex(def->moduleId);
        out << index << ' ' << (module != nullptr ? module->getShortName() : "?") << ' ' << def->shortNameView()
            << " \"" << def->longNameView() << "\" \"" << def->unitView() << "\" " << def->type << ' '
            << real(def->minimum) << ' ' << real(def->maximum) << ' ' << real(def->defaultValue) << ' '
            << real(def->curve) << ' ' << hex(def->flags) << ' ' << def->publicIndex << ' ' << def->order << ' '
            << hex(static_cast<std::uint32_t>(def->sourceRule)) << ' ';
        for (int word = 0; word < 4; ++word)
            out << (word > 0 ? ":" : "") << hex(def->allowedSourceMask[word]);
        out << '\n';
    }
    return out.str();
}

TEST(DrumkrakeCatalogue, EveryRecordMatchesTheReviewedCatalogue)
{
    auto instance = DrumkrakeTest::makeInstance();
    const std::string actual = describeCatalogue(*instance);
    const std::string path = AM_Test::dataPath(kGoldenFile);
    if (const char* update = std::getenv("AM_UPDATE_GOLDEN"); update != nullptr && std::strcmp(update, "1") == 0) {
        ASSERT_TRUE(AM_Test::writeFile(path, actual)) << path;
        return;
    }
    const std::string expected = AM_Test::readFile(path);
    ASSERT_FALSE(expected.empty()) << "no catalogue " << path << " (AM_UPDATE_GOLDEN=1 writes it)";
    // Line by line, so that a failure names the records that changed.
    std::istringstream want(expected);
    std::istringstream got(actual);
    std::string wantLine;
    std::string gotLine;
    int line = 0;
    int differences = 0;
    while (std::getline(want, wantLine)) {
        ++line;
        if (!std::getline(got, gotLine))
            gotLine = "<missing>";
        if (wantLine != gotLine && ++differences <= 20)
            ADD_FAILURE() << "line " << line << "\n  expected: " << wantLine << "\n  actual:   " << gotLine;
    }
    while (std::getline(got, gotLine)) {
        ++line;
        if (++differences <= 20)
            ADD_FAILURE() << "line " << line << " is new: " << gotLine;
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
