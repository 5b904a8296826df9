// The sound of every factory preset and of the default patch, held against
// stored renders: each plays its own key alone (held a second, then released)
// and the render tool's "basic" pattern for one bar, at 48 kHz in 128-frame
// host blocks from a fresh instance (Drumkrake_FactorySounds.h). A render
// matches its reference under the sound rule (Drumkrake_SoundRule.h: no
// sample off by more than 1e-4, the difference's RMS under 1e-5). The
// references are rewritten only for a deliberate change of the sound, with
//   AM_UPDATE_GOLDEN=1 build/tests/product/product_tests --gtest_filter=FactoryRender.*
// and the commit names the change and the measured figures (the run prints
// them for every sound that moved). And the alias measurement: the helper on
// signals whose folding is known, then the presets' high notes.

#include "Drumkrake_AliasMeasure.h"
#include "Drumkrake_FactorySounds.h"
#include "Drumkrake_SoundRule.h"

#include "product/Vindrel_Osc.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DrumkrakeTest;

constexpr int32_t kNoisePink = 2;                 // the source list's "Pink" and "White"
constexpr int32_t kNoiseWhite = 3;

std::filesystem::path factoryFolder()
{
    return std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory";
}

bool updating()
{
    const char* update = std::getenv("AM_UPDATE_GOLDEN");
    return update != nullptr && std::strcmp(update, "1") == 0;
}

// [main] Holds a kept render against its stored reference (AM_UPDATE_GOLDEN=1
// first prints how far the reference moves, then rewrites it).
void compareWithReference(const std::string& name, const std::vector<float>& kept)
{
    SCOPED_TRACE(name);
    ASSERT_FALSE(kept.empty()) << "the preset did not load";
    const std::string file = "product/factory/" + name + ".f32";
    const auto readReference = [&] {
        const std::string bytes = AM_Test::readFile(AM_Test::dataPath(file));
        std::vector<float> reference(bytes.size() / sizeof(float));
        std::memcpy(reference.data(), bytes.data(), reference.size() * sizeof(float));
        return reference;
    };
    if (updating()) {
        const SoundComparison moved = compareSound(kept, readReference());
        if (moved.worst > 0.0 || !moved.sameLength)
            std::printf("moved  %-24s %s\n", name.c_str(), describe(moved).c_str());
        ASSERT_TRUE(AM_Test::writeFile(AM_Test::dataPath(file),
                                       std::string(reinterpret_cast<const char*>(kept.data()),
                                                   kept.size() * sizeof(float))));
    }
    const SoundComparison comparison = compareSound(kept, readReference());
    EXPECT_TRUE(comparison.matches()) << file << ": " << describe(comparison)
                                      << " (worst in the " << KeptRender::where(comparison.worstAt) << ")";
}

TEST(FactoryRender, EveryPresetAndTheDefaultPatchSoundAsTheirReferences)
{
    const std::vector<FactoryPreset> presets = loadFactoryPresets(factoryFolder());
    ASSERT_GE(presets.size(), 32u);
    int slept = 0;
    compareWithReference("Default Patch", renderKept(nullptr, 60, &slept));
    for (const FactoryPreset& preset : presets) {
        ASSERT_GE(preset.key, 0) << preset.name;
        compareWithReference(preset.name, renderKept(&preset, preset.key, &slept));
    }
    // The renders never sleep: a sleeping instance would be reset by the note.
    EXPECT_EQ(slept, 0);
}

// --- alias energy -------------------------------------------------------------------------

// A sawtooth of `hz` for `seconds` at `rate`: with `partials` 0 the naive one
// (a jump each cycle, folding), otherwise summed from its partials below `partials` Hz.
std::vector<float> sawtooth(double hz, double seconds, double rate, double partials)
{
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double x = 0.0;
        if (partials <= 0.0) {
            x = 2.0 * phase - 1.0;
        } else {
            for (int k = 1; k * hz < partials; ++k)
                x -= (2.0 / (3.141592653589793 * k)) * std::sin(6.283185307179586 * k * phase);
        }
        out[i] = static_cast<float>(0.5 * x);
        phase += hz / rate;
        phase -= std::floor(phase);
    }
    return out;
}

// Without the latency buffer, blocks of whole chunks go the direct road: the
// default patch sounds the same, bit for bit, whatever their size (runs of
// chunks in one call at 128 frames, single chunks at 16, mixed at 48).
TEST(BlockSizes, TheDirectRoadSoundsTheSameAtEveryBlockSize)
{
    std::vector<float> renders[3][2];
    const int blocks[3] = {128, 16, 48};
    for (int k = 0; k < 3; ++k) {
        DrumkrakeTest::Player player;
        player.instance->setOption(1, 0);
        player.note(60.0f, 100.0f);
        player.render(48 * 40, true, blocks[k]);
        player.note(64.0f, 80.0f, 32);  // beyond a 16-frame block: it waits for its frame
        player.render(48 * 200, true, blocks[k]);
        player.note(60.0f, 0.0f);
        player.render(48 * 160, true, blocks[k]);
        renders[k][0] = player.left;
        renders[k][1] = player.right;
    }
    EXPECT_GT(*std::max_element(renders[0][0].begin(), renders[0][0].end()), 1e-2f);
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(blocks[k]);
        EXPECT_TRUE(renders[k][0] == renders[0][0]);
        EXPECT_TRUE(renders[k][1] == renders[0][1]);
    }
}

TEST(AliasMeasure, ReadsFoldingAndNotTheBandLimitedShape)
{
    // The same band-limited shape at both rates folds nothing.
    EXPECT_LT(aliasEnergyDb(sawtooth(2093.0, 0.5, kAliasLowRate, 20000.0),
                            sawtooth(2093.0, 0.5, kAliasHighRate, 20000.0)), -60.0);
    // A naive sawtooth at key 96 folds loudly at 44.1 kHz, and some even at
    // 176.4 kHz (measured against its band-limited form there).
    const double naive = aliasEnergyDb(sawtooth(2093.0, 0.5, kAliasLowRate, 0.0),
                                       sawtooth(2093.0, 0.5, kAliasHighRate, 80000.0));
    EXPECT_GT(naive, -25.0);
    EXPECT_LT(naive, -3.0);
    // Silence is no alias.
    EXPECT_EQ(aliasEnergyDb(std::vector<float>(22050, 0.0f), std::vector<float>(88200, 0.0f)), -200.0);
}

// [main] Sets every source selector of the oscillator module that names the
// "Pink" or "White" noise to "none" (the ladders' own faint excitation stays).
void silenceNoise(Player& player)
{
    auto* osc = dynamic_cast<Vindrel_Osc*>(AM_AudioObject::findByShortName(player.instance->getMainCircuit(), "PhsIV"));
    ASSERT_NE(osc, nullptr);
    auto* words = reinterpret_cast<int32_t*>(reinterpret_cast<unsigned char*>(osc->getParams()) +
                                             offsetof(Vindrel_OscParams, pmSource));
    for (int w = 0; w < Vindrel_OscParams::kSelectorWords; ++w) {
        if (words[w] == kNoisePink || words[w] == kNoiseWhite)
            words[w] = 0;
    }
    // Written past the parameter manager: the write counts itself.
    AM_countStorageWrite(player.engine().storageWrites);
}

// [main] The sound of one note of `preset` (nullptr: the default patch) at
// `rate`: `seconds` from the note-on, held throughout.
std::vector<float> note(const FactoryPreset* preset, int key, float rate, double seconds, bool withNoise)
{
    PlainFloatingPoint plain;
    Player player(rate);
    if (preset != nullptr && !loadPreset(player, preset->text))
        return {};
    player.render(static_cast<int>(rate * 0.05f), false);
    if (!withNoise)
        silenceNoise(player);
    player.note(static_cast<float>(key), 100.0f);
    player.render(static_cast<int>(rate * seconds));
    std::vector<float> mono(player.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (player.left[i] + player.right[i]);
    return mono;
}

// The folding of everything but the noise, relative to the whole sound: the
// noise sources, white at the base rate by design, have a rate-dependent
// spectrum that the comparison would read as folding.
double aliasOf(const FactoryPreset* preset, int key)
{
    return aliasEnergyDb(note(preset, key, kAliasLowRate, 0.5, false), note(preset, key, kAliasHighRate, 0.5, false),
                         note(preset, key, kAliasHighRate, 0.5, true));
}

// The alias figures of the default patch (keys 60, 96, 108) and of every
// preset (its key and 96) stay at or below those stored in
// tests/data/product/alias-figures.txt (name, key, dB a line; 0.5 dB of
// slack for the processors' rounding, and any figure under kCleanDb counts
// as clean, where a few rounded samples move it by many dB), which
// AM_UPDATE_GOLDEN=1 rewrites when aliasing is mended. The run prints every
// figure.
constexpr double kCleanDb = -60.0;
TEST(AliasMeasure, HighNotesFoldNoMoreThanStored)
{
    const std::vector<FactoryPreset> presets = loadFactoryPresets(factoryFolder());
    std::string measured;
    std::vector<std::pair<std::string, double>> figures;
    const auto measure = [&](const std::string& name, const FactoryPreset* preset, int key) {
        const double db = aliasOf(preset, key);
        char line[128];
        std::snprintf(line, sizeof line, "%s\t%d\t%.1f\n", name.c_str(), key, db);
        measured += line;
        figures.emplace_back(name + "\t" + std::to_string(key), db);
        std::printf("alias  %-24s key %3d  %7.1f dB\n", name.c_str(), key, db);
    };
    for (int key : {60, 96, 108})
        measure("Default Patch", nullptr, key);
    for (const FactoryPreset& preset : presets) {
        measure(preset.name, &preset, preset.key);
        if (preset.key != 96)
            measure(preset.name, &preset, 96);
    }
    const std::string file = "product/alias-figures.txt";
    if (updating()) {
        ASSERT_TRUE(AM_Test::writeFile(AM_Test::dataPath(file), measured));
    }
    std::istringstream stored(AM_Test::readFile(AM_Test::dataPath(file)));
    std::map<std::string, double> bounds;
    for (std::string line; std::getline(stored, line);) {
        const std::size_t tab = line.rfind('\t');
        if (tab != std::string::npos)
            bounds[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
    }
    for (const auto& [what, db] : figures) {
        const auto bound = bounds.find(what);
        ASSERT_NE(bound, bounds.end()) << "no stored figure for " << what << " in " << file;
        EXPECT_LE(db, std::max(bound->second, kCleanDb) + 0.5) << what;
    }
}

} // namespace
