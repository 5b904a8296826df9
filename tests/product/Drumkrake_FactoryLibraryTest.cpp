// The factory preset library as it ships (presets/factory/*.z2o): every file
// loads whole into a fresh instance and sounds at the key its usage text
// names, the sounds differ from each other, the meta blocks parse and use
// only tags of the shipped vocabulary, and every sound keeps the library's
// limits of level, velocity and peak as the factory tool's --stats measures
// them (AM_FactoryMeasure).

#include "Drumkrake_TestPlayer.h"

#include "presets/factory/AM_FactoryMeasure.h"

#include "AudioModulesFrame/AM_FFT.h"
#include "presets/AM_Parser.h"
#include "presets/AM_Sqlite.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_Tags.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = boost::filesystem;

constexpr float kRate = 48000.0f;
constexpr int kLeadIn = 1024;                          // silence before the note
constexpr int kHeld = static_cast<int>(1.2f * kRate);  // the key is held this long
constexpr int kTotal = static_cast<int>(2.5f * kRate);
constexpr int kFrame = 512;                            // fingerprint frames and FFT size
constexpr int kBands = 8;

fs::path repositoryPath(const char* relative)
{
    return fs::path(AM_TEST_DATA_DIR) / ".." / ".." / relative;
}

struct Preset {
    std::string name;
    std::string text;
    AM_Parser::MetaDelegate meta;
    AM_Parser::WalkEnd walkEnd = AM_Parser::WalkEnd::skipped;
    int key = -1;
};

std::vector<Preset> loadLibrary()
{
    std::vector<Preset> library;
    for (const fs::directory_entry& entry : fs::directory_iterator(repositoryPath("presets/factory"))) {
        if (entry.path().extension() != ".z2o")
            continue;
        Preset preset;
        preset.name = entry.path().stem().string();
        preset.text = AM_Test::readFile(entry.path().string());
        preset.walkEnd = AM_Parser::walkMetaBlock(preset.text, preset.meta);
        const std::string marker = "MIDI note ";
        const std::size_t at = preset.meta.usage.find(marker);
        if (at != std::string::npos && at + marker.size() < preset.meta.usage.size() &&
            std::isdigit(static_cast<unsigned char>(preset.meta.usage[at + marker.size()])))
            preset.key = std::atoi(preset.meta.usage.c_str() + at + marker.size());
        library.push_back(std::move(preset));
    }
    std::sort(library.begin(), library.end(), [](const Preset& a, const Preset& b) { return a.name < b.name; });
    return library;
}

// The parameter lines of a patch text behind its meta block and before its
// binary section, each prefixed with its module section, sorted.
std::vector<std::string> parameterLines(std::string_view text)
{
    const std::size_t body = text.find("\n#AM=");
    std::vector<std::string> lines;
    std::string module;
    std::size_t at = body == std::string_view::npos ? text.size() : body + 1;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // The binary section (data parameters' blocks) ends the lines: its
        // encoded bytes are no parameter lines.
        if (line.starts_with("$$$$"))
            break;
        if (line.starts_with("#cm="))
            module = std::string(line.substr(4));
        else if (!line.empty() && line[0] != '#')
            lines.push_back(module + ":" + std::string(line));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Log energies of kBands octave bands (from 94 Hz up) in consecutive frames of
// the mono mix relative to the loudest one, held above -70 dB: how the sound's
// spectrum moves over time, whatever its level.
std::vector<float> fingerprint(const std::vector<float>& left, const std::vector<float>& right)
{
    AM_FFT fft(kFrame);
    std::vector<float> frame(kFrame);
    std::vector<AM_FFT::Complex> bins(static_cast<std::size_t>(fft.getBinCount()));
    std::vector<float> bands;
    for (std::size_t start = 0; start + kFrame <= left.size(); start += kFrame) {
        for (int i = 0; i < kFrame; ++i)
            frame[static_cast<std::size_t>(i)] = 0.5f * (left[start + i] + right[start + i]);
        fft.forward(frame.data(), bins.data());
        for (int band = 0; band < kBands; ++band) {
            double energy = 0.0;
            for (int bin = 1 << band; bin < (2 << band) && bin < fft.getBinCount(); ++bin)
                energy += static_cast<double>(bins[bin].real) * bins[bin].real +
                          static_cast<double>(bins[bin].imag) * bins[bin].imag;
            bands.push_back(static_cast<float>(10.0 * std::log10(energy + 1.0e-12)));
        }
    }
    const float loudest = *std::max_element(bands.begin(), bands.end());
    for (float& band : bands)
        band = std::max(band - loudest, -70.0f);
    return bands;
}

// Root mean square of the fingerprints' difference in dB, over the frames in
// which either sound is above its floor (silence on both sides does not count).
float distance(const std::vector<float>& a, const std::vector<float>& b)
{
    const float floorA = *std::min_element(a.begin(), a.end());
    const float floorB = *std::min_element(b.begin(), b.end());
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t frame = 0; frame + kBands <= std::min(a.size(), b.size()); frame += kBands) {
        const auto sounds = [&](const std::vector<float>& print, float floor) {
            return std::any_of(print.begin() + static_cast<std::ptrdiff_t>(frame),
                               print.begin() + static_cast<std::ptrdiff_t>(frame + kBands),
                               [floor](float band) { return band > floor; });
        };
        if (!sounds(a, floorA) && !sounds(b, floorB))
            continue;
        for (std::size_t i = frame; i < frame + kBands; ++i)
            sum += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
        count += kBands;
    }
    return count > 0 ? static_cast<float>(std::sqrt(sum / static_cast<double>(count))) : 0.0f;
}

class FactoryLibrary : public testing::Test {
protected:
    static void SetUpTestSuite() { library = new std::vector<Preset>(loadLibrary()); }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }
    static std::vector<Preset>* library;
};

std::vector<Preset>* FactoryLibrary::library = nullptr;

TEST_F(FactoryLibrary, MetaBlocksParseAndUseOnlyTheShippedVocabulary)
{
    ASSERT_GE(library->size(), 24u);
    // The vocabulary as the tags database the preset database attaches holds it.
    const fs::path built = fs::path(AM_Test::makeTempDir("factory")) / "Drumkrake_TagList.tagsdb";
    ASSERT_EQ(AM_Tags::createDatabase(built, repositoryPath("presets/data/Drumkrake_TagList.tags"),
                                      repositoryPath("presets/data/Drumkrake_TagList.nksmap")),
              built);
    const AM_Sqlite::Database connection(":memory:");
    connection.exec("ATTACH DATABASE '" + built.string() + "' AS tagsDB;");
    AM_Tags::Description vocabulary;
    vocabulary.load(connection);
    const AM_Tags::TagGroup* categories = vocabulary.findGroupByStoredName("Categories");
    ASSERT_NE(categories, nullptr);

    std::map<std::string, int> categoriesUsed;
    for (const Preset& preset : *library) {
        SCOPED_TRACE(preset.name);
        EXPECT_EQ(preset.walkEnd, AM_Parser::WalkEnd::complete);
        EXPECT_FALSE(preset.meta.author.empty());
        EXPECT_FALSE(preset.meta.description.empty());
        EXPECT_GE(preset.key, 24);
        EXPECT_LE(preset.key, 96);
        bool hasCategory = false;
        for (const AM_Parser::MetaDelegate::Tag& tag : preset.meta.tags) {
            SCOPED_TRACE(tag.key + " " + tag.subCategory + ":" + tag.name);
            const bool category = tag.key == "Categories";
            const AM_Tags::TagGroup* group =
                vocabulary.findGroupByStoredName(category ? tag.subCategory : tag.key);
            ASSERT_NE(group, nullptr);
            if (category) {
                EXPECT_EQ(group->parent.value_or(-1), categories->id);
                hasCategory = true;
                ++categoriesUsed[tag.subCategory];
            }
            EXPECT_NE(AM_Tags::findMappingEntry(group->tags, tag.name), nullptr);
        }
        EXPECT_TRUE(hasCategory);
    }
    // The kinds of sound the library promises.
    for (const char* kind : {"Kick", "Snare", "Clap", "Hi-Hat", "Cymbal", "Tom", "Percussion", "FX", "Loop"}) {
        EXPECT_GT(categoriesUsed[kind], 0) << kind;
    }
}

TEST_F(FactoryLibrary, EachPresetLoadsWholeSoundsAtItsKeyAndDiffersFromTheOthers)
{
    ASSERT_FALSE(library->empty());
    DrumkrakeTest::PlainFloatingPoint plain;
    std::vector<std::vector<float>> prints;
    for (const Preset& preset : *library) {
        SCOPED_TRACE(preset.name);
        ASSERT_GE(preset.key, 0);
        DrumkrakeTest::Player player(kRate);
        ASSERT_TRUE(player.instance->loadPatchFromMemory(preset.text.c_str(),
                                                         static_cast<std::int32_t>(preset.text.size()), 0));
        // Every value of the file took effect: the instance writes each of
        // its parameter lines back unchanged (a value the catalogue no longer
        // takes, or a line it no longer knows, shows here).
        const std::vector<std::string> written = parameterLines(player.instance->getPatch(false, nullptr).view());
        for (const std::string& line : parameterLines(preset.text)) {
            EXPECT_TRUE(std::binary_search(written.begin(), written.end(), line)) << line;
        }

        player.render(kLeadIn);
        player.note(static_cast<float>(preset.key), 100.0f);
        player.render(kHeld);
        player.note(static_cast<float>(preset.key), 0.0f);
        player.render(kTotal - kLeadIn - kHeld);
        float peak = 0.0f;
        int broken = 0;
        for (const std::vector<float>* channel : {&player.left, &player.right}) {
            for (float x : *channel) {
                broken += std::isfinite(x) ? 0 : 1;
                peak = std::max(peak, std::fabs(x));
            }
        }
        EXPECT_EQ(broken, 0);
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 1.0f);
        prints.push_back(fingerprint(player.left, player.right));
    }

    // Every two sounds differ clearly in how their spectrum moves.
    constexpr float kMinimumDistanceDb = 4.0f;
    for (std::size_t a = 0; a < prints.size(); ++a) {
        for (std::size_t b = a + 1; b < prints.size(); ++b) {
            EXPECT_GT(distance(prints[a], prints[b]), kMinimumDistanceDb)
                << (*library)[a].name << " and " << (*library)[b].name;
        }
    }
}

// ---------------------------------------------------------------------------
// Dynamics: the figures of every shipped preset, measured once per process.

namespace M = AM_FactoryMeasure;

struct Measured {
    std::string name;
    std::string kind;  // the first category's sub-category ("Kick", "FX", ...)
    bool held = false; // its usage asks for the key to be held
    M::Figures figures;
};

std::string mainKind(const Preset& preset)
{
    for (const AM_Parser::MetaDelegate::Tag& tag : preset.meta.tags) {
        if (tag.key == "Categories")
            return tag.subCategory;
    }
    return {};
}

const std::vector<Measured>& measuredLibrary()
{
    static const std::vector<Measured> measured = [] {
        std::vector<Measured> all;
        for (const Preset& preset : loadLibrary()) {
            Measured m{preset.name, mainKind(preset), M::mustBeHeld(preset.meta.usage), {}};
            std::string error;
            std::optional<M::Figures> figures = M::measure(preset.text, preset.key, m.held, error);
            EXPECT_TRUE(figures.has_value()) << preset.name << ": " << error;
            if (figures)
                m.figures = std::move(*figures);
            all.push_back(std::move(m));
        }
        return all;
    }();
    return measured;
}

std::string describe(const Measured& m)
{
    const M::Figures& f = m.figures;
    return m.name + " (" + m.kind + "): peak " + std::to_string(f.hard.peakDb) + ", pattern peak " +
           std::to_string(f.patternPeakDb) + ", loudest 50 ms " + std::to_string(f.hard.loudestDb) + " / " +
           std::to_string(f.soft.loudestDb) + ", tone " + std::to_string(f.toneDb);
}

TEST(FactoryDynamics, EveryPresetKeepsThePeakLoudnessAndVelocityLimits)
{
    const std::vector<Measured>& library = measuredLibrary();
    ASSERT_GE(library.size(), 24u);
    std::vector<float> loudness;
    for (const Measured& m : library)
        loudness.push_back(m.figures.hard.loudestDb);
    const float median = M::median(loudness);
    for (const Measured& m : library) {
        SCOPED_TRACE(describe(m));
        const M::Figures& f = m.figures;
        EXPECT_TRUE(f.finite);
        EXPECT_LE(f.hard.peakDb, M::kMaxPeakDb);
        EXPECT_LE(f.patternPeakDb, M::kMaxPeakDb);
        // FX and loops too: their level follows the key's velocity as well.
        EXPECT_GE(f.spanDb, M::kMinSpanDb);
        if (M::isDrumKind(m.kind)) {
            EXPECT_LE(f.hard.loudestDb, median + M::kMaxLoudnessSpreadDb);
            EXPECT_GE(f.hard.loudestDb, median - M::kMaxLoudnessSpreadDb);
        }
    }
}

TEST(FactoryDynamics, VelocityBrightensKicksSnaresAndHats)
{
    int checked = 0;
    for (const Measured& m : measuredLibrary()) {
        if (!M::velocityShapesTone(m.kind))
            continue;
        SCOPED_TRACE(describe(m));
        EXPECT_GE(m.figures.toneDb, M::kMinToneDb);
        ++checked;
    }
    EXPECT_GE(checked, 9);
}

TEST(FactoryDynamics, EachPresetPlaysAsItsTextsSay)
{
    const Measured* distorted = nullptr;
    for (const Measured& m : measuredLibrary()) {
        SCOPED_TRACE(describe(m));
        // A sound whose usage does not ask for the key to be held plays the
        // same for a short and a long note (a swell that stops with the key
        // would have to say so).
        if (!m.held) {
            EXPECT_NEAR(m.figures.longNote.energyDb, m.figures.hard.energyDb, M::kMaxHoldEffectDb);
        }
        if (m.name == "Kick Distorted")
            distorted = &m;
    }
    // "Dirty and loud": the loudest kick, with the most power above 250 Hz.
    ASSERT_NE(distorted, nullptr);
    const auto dirt = [](const Measured& m) { return M::bandShareDb(m.figures.hard.spectrum, 250.0f, M::kRate); };
    for (const Measured& m : measuredLibrary()) {
        if (m.kind != "Kick" || &m == distorted)
            continue;
        SCOPED_TRACE(describe(m));
        EXPECT_GT(distorted->figures.hard.loudestDb, m.figures.hard.loudestDb + 1.0f);
        EXPECT_GT(dirt(*distorted), dirt(m) + 6.0f);
    }
}

} // namespace
