// am_factory_presets: makes the factory preset library from its recipes with
// the instrument itself. For each recipe a fresh product instance takes the
// common settings and the recipe's own through the parameter services; its
// patch text, with the meta block of the recipe put in front, becomes
// "<name>.z2o" in the output folder.
//
//   am_factory_presets FOLDER      writes every preset into FOLDER
//   am_factory_presets --list      prints the catalogue: module, code, range, named values
//   am_factory_presets --stats     renders every recipe at its key and prints
//                                  level, length, pitch and brightness
//   am_factory_presets --render FOLDER   writes those renders as WAVE files
//
// A setting that names an unknown parameter or value, or lies outside its
// range, stops the tool with a message: the recipes must follow the catalogue.

#include "presets/factory/AM_FactoryRecipes.h"

#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_MidiEvent.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "presets/AM_MetaBlockWriter.h"
#include "product/Drumkrake_AudioMan.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Failure {
    std::string message;
};

std::unique_ptr<Drumkrake_AudioMan> makeInstance()
{
    auto instance = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    instance->createCoreObjects();
    if (!instance->isProductInstance() || instance->getInitState() != AM_AudioMan::kReady)
        throw Failure{"the product instance could not be built"};
    return instance;
}

void shutDown(std::unique_ptr<Drumkrake_AudioMan>& instance)
{
    instance->beginShutdown();
    instance.reset();
}

// The next entry of a settings text: "Module.Param=value", the value quoted
// when it holds blanks.
struct Setting {
    std::string module;
    std::string parameter;
    std::string value;
};

std::vector<Setting> parseSettings(std::string_view text)
{
    std::vector<Setting> settings;
    std::size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        if (at >= text.size())
            break;
        const std::size_t dot = text.find('.', at);
        const std::size_t equals = text.find('=', at);
        if (dot == std::string_view::npos || equals == std::string_view::npos || dot > equals)
            throw Failure{"malformed setting at \"" + std::string(text.substr(at, 40)) + "\""};
        Setting setting{std::string(text.substr(at, dot - at)), std::string(text.substr(dot + 1, equals - dot - 1)), {}};
        at = equals + 1;
        if (at < text.size() && text[at] == '\'') {
            const std::size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos)
                throw Failure{"unterminated quote in setting " + setting.module + "." + setting.parameter};
            setting.value = std::string(text.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            const std::size_t end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), blank) -
                                    text.begin();
            setting.value = std::string(text.substr(at, end - at));
            at = end;
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

void setValue(Drumkrake_AudioMan& instance, const std::string& module, const std::string& parameter,
              const std::string& value)
{
    const std::string where = module + "." + parameter;
    const int index = instance.getParameterIndex(module.c_str(), parameter.c_str());
    const ParamDef* record = index >= 0 ? instance.getParameterRecord(index, false) : nullptr;
    if (record == nullptr)
        throw Failure{"unknown parameter " + where};
    char* end = nullptr;
    float number = std::strtof(value.c_str(), &end);
    if (value.empty() || *end != '\0') {
        const FixedString32* names = nullptr;
        const int count = instance.getParameterValueNames(index, &names, false);
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            found = names[i].view() == value ? i : -1;
        if (found < 0)
            throw Failure{where + " has no value named \"" + value + "\""};
        number = record->minimum + static_cast<float>(found);
    }
    if (number < record->minimum || number > record->maximum)
        throw Failure{where + "=" + value + " lies outside " + std::to_string(record->minimum) + ".." +
                      std::to_string(record->maximum)};
    instance.setParameterValue(index, false, number);
    if (std::fabs(instance.getParameterValue(index, false) - number) > 1.0e-3f)
        throw Failure{where + " did not take the value " + value};
}

// "Seq1.Steps=..." and "Seq1.Steps2=...": the step values of snapshot 1 or 2.
void setSteps(Drumkrake_AudioMan& instance, int snapshot, const std::string& list)
{
    int step = 1;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (step > 16)
            throw Failure{"more than 16 steps in Seq1.Steps"};
        setValue(instance, "Seq1", "V" + std::to_string(snapshot) + "_" + std::to_string(step),
                 list.substr(at, comma - at));
        ++step;
        at = comma + 1;
    }
}

void applySettings(Drumkrake_AudioMan& instance, std::string_view text)
{
    for (const Setting& setting : parseSettings(text)) {
        if (setting.module == "Seq1" && setting.parameter == "Steps")
            setSteps(instance, 1, setting.value);
        else if (setting.module == "Seq1" && setting.parameter == "Steps2")
            setSteps(instance, 2, setting.value);
        else
            setValue(instance, setting.module, setting.parameter, setting.value);
    }
}

std::string noteName(int key)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[key % 12]) + std::to_string(key / 12 - 2);
}

AM_PresetMeta metaOf(const AM_FactoryRecipe& recipe)
{
    AM_PresetMeta meta;
    meta.author = AM_FactoryRecipes::kAuthor;
    meta.description = recipe.description;
    meta.usage = std::string(recipe.usage) + (recipe.usage[0] != '\0' ? " " : "") + "Play it on MIDI note " +
                 std::to_string(recipe.key) + " (" + noteName(recipe.key) + ").";
    meta.categories = recipe.categories;
    meta.features = recipe.features;
    meta.character = recipe.character;
    return meta;
}

std::unique_ptr<Drumkrake_AudioMan> instanceFor(const AM_FactoryRecipe& recipe)
{
    auto instance = makeInstance();
    try {
        applySettings(*instance, AM_FactoryRecipes::base());
        applySettings(*instance, recipe.settings);
    } catch (const Failure& failure) {
        shutDown(instance);
        throw Failure{std::string(recipe.name) + ": " + failure.message};
    }
    return instance;
}

// Every setting of the recipe must survive the patch text: a parameter that
// the patch writer leaves out would be lost when the preset is loaded.
void checkKept(const AM_FactoryRecipe& recipe, const std::string& text, Drumkrake_AudioMan& made)
{
    auto loaded = makeInstance();
    if (!loaded->loadPatchFromMemory(text.c_str(), static_cast<std::int32_t>(text.size()), 0)) {
        shutDown(loaded);
        throw Failure{std::string(recipe.name) + ": the written patch does not load"};
    }
    std::string lost;
    for (const Setting& setting : parseSettings(recipe.settings)) {
        if (setting.module == "Seq1" && setting.parameter.starts_with("Steps"))
            continue; // step values are plain real parameters, written like the others
        const int index = made.getParameterIndex(setting.module.c_str(), setting.parameter.c_str());
        if (std::fabs(loaded->getParameterValue(index, false) - made.getParameterValue(index, false)) > 1.0e-2f)
            lost += " " + setting.module + "." + setting.parameter;
    }
    shutDown(loaded);
    if (!lost.empty())
        throw Failure{std::string(recipe.name) + ": not kept by the patch text:" + lost};
}

std::string presetText(const AM_FactoryRecipe& recipe)
{
    auto instance = instanceFor(recipe);
    const AM_PatchTextBuffer patch = instance->getPatch(false, nullptr);
    if (patch.empty()) {
        shutDown(instance);
        throw Failure{std::string(recipe.name) + ": the instance wrote no patch"};
    }
    const std::optional<std::string> text = AM_MetaBlockWriter::rewriteMetaBlock(patch.view(), metaOf(recipe));
    if (!text) {
        shutDown(instance);
        throw Failure{std::string(recipe.name) + ": the meta block could not be written"};
    }
    try {
        checkKept(recipe, *text, *instance);
    } catch (const Failure&) {
        shutDown(instance);
        throw;
    }
    shutDown(instance);
    return *text;
}

// Written beside the target and renamed over it, so an interrupted run keeps the old file.
void writeFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.flush())
            throw Failure{"cannot write " + temporary};
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw Failure{"cannot rename " + temporary + " to " + path};
}

void listCatalogue()
{
    auto instance = makeInstance();
    for (int i = 0; i < instance->getNumParameters(); ++i) {
        const ParamDef* record = instance->getParameterRecord(i, false);
        const AM_ModuleDirectoryEntry* module = instance->getModuleEntry(record->moduleId);
        const FixedString32* names = nullptr;
        const int count = instance->getParameterValueNames(i, &names, false);
        std::string values;
        for (int k = 0; k < count; ++k)
            values += (k == 0 ? " [" : "|") + std::string(names[k].view()) + (k + 1 == count ? "]" : "");
        std::printf("%s.%s \"%s\" %g..%g default %g%s\n", module != nullptr ? module->shortName : "?",
                    std::string(record->shortNameView()).c_str(), std::string(record->longNameView()).c_str(),
                    record->minimum, record->maximum, record->defaultValue, values.c_str());
    }
    shutDown(instance);
}

// The recipe's note (held 1.5 s, 3 s in all, velocity 110) rendered at 48 kHz
// through the block routine, as a host plays it.
struct Render {
    static constexpr float kRate = 48000.0f;
    static constexpr int kBlock = 128;
    static constexpr int kLeadIn = kBlock * 8;
    std::vector<float> left;
    std::vector<float> right;
};

Render render(const AM_FactoryRecipe& recipe)
{
    auto instance = instanceFor(recipe);
    EngineData& engine = *instance->getEngineData();
    engine.sampleRate = Render::kRate;
    engine.inverseSampleRate = 1.0f / Render::kRate;
    engine.sampleRateDouble = Render::kRate;
    engine.secondsPerSample = 1.0 / Render::kRate;
    engine.sampleRateInt = static_cast<int>(Render::kRate);
    instance->resetProcessing();
    const unsigned savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    Render result;
    float hostLeft[Render::kBlock];
    float hostRight[Render::kBlock];
    const int total = static_cast<int>(3.0f * Render::kRate);
    const int release = Render::kLeadIn + static_cast<int>(1.5f * Render::kRate) / Render::kBlock * Render::kBlock;
    for (int done = 0; done < total; done += Render::kBlock) {
        if (done == Render::kLeadIn)
            instance->addMidiEvent(AM_MidiEvent::kNote, 0, 0, static_cast<float>(recipe.key), 110.0f);
        if (done == release)
            instance->addMidiEvent(AM_MidiEvent::kNote, 0, 0, static_cast<float>(recipe.key), 0.0f);
        engine.frameCount = Render::kBlock;
        engine.inputChannels[0] = engine.inputChannels[1] = nullptr;
        engine.outputChannels[0] = hostLeft;
        engine.outputChannels[1] = hostRight;
        instance->processBlock();
        result.left.insert(result.left.end(), hostLeft, hostLeft + Render::kBlock);
        result.right.insert(result.right.end(), hostRight, hostRight + Render::kBlock);
    }
    _mm_setcsr(savedCsr);
    shutDown(instance);
    return result;
}

// Level, length, pitch and brightness: what tuning a recipe needs.
void printStats(const AM_FactoryRecipe& recipe)
{
    const Render sound = render(recipe);
    const std::vector<float>& left = sound.left;
    const std::vector<float>& right = sound.right;
    float peak = 0.0f;
    double energy = 0.0;
    double difference = 0.0;
    bool finite = true;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const float mono = 0.5f * (left[i] + right[i]);
        finite = finite && std::isfinite(left[i]) && std::isfinite(right[i]);
        peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        energy += static_cast<double>(mono) * mono;
        if (i > 0) {
            const float previous = 0.5f * (left[i - 1] + right[i - 1]);
            difference += static_cast<double>(mono - previous) * (mono - previous);
        }
    }
    int lastLoud = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::fabs(0.5f * (left[i] + right[i])) > peak * 0.001f)
            lastLoud = static_cast<int>(i);
    }
    // Zero crossings in the 20..120 ms after the note start: twice the pitch of a tonal sound.
    int crossings = 0;
    const std::size_t from = Render::kLeadIn + static_cast<std::size_t>(0.02f * Render::kRate);
    const std::size_t to = from + static_cast<std::size_t>(0.1f * Render::kRate);
    for (std::size_t i = from + 1; i < to && i < left.size(); ++i)
        crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f) ? 1 : 0;
    // Brightness: the rms of the first difference over the rms, as a frequency.
    const double brightness =
        energy > 0.0 ? std::sqrt(difference / energy) * Render::kRate / (2.0 * 3.14159265) : 0.0;
    std::printf("%-28s key %3d  peak %6.3f  rms %7.4f  length %5.2f s  zc-pitch %6.0f Hz  bright %6.0f Hz%s\n",
                recipe.name, recipe.key, peak, std::sqrt(energy / static_cast<double>(left.size())),
                (lastLoud - Render::kLeadIn) / Render::kRate, crossings / 2.0 / 0.1, brightness,
                finite ? "" : "  NOT FINITE");
}

void putWord(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

// The render as a 16-bit stereo WAVE file, for listening to a recipe.
void writeWave(const AM_FactoryRecipe& recipe, const std::string& folder)
{
    const Render sound = render(recipe);
    const auto frames = static_cast<std::uint32_t>(sound.left.size());
    std::string out = "RIFF";
    putWord(out, 36 + frames * 4, 4);
    out += "WAVEfmt ";
    putWord(out, 16, 4);
    putWord(out, 1, 2);
    putWord(out, 2, 2);
    putWord(out, static_cast<std::uint32_t>(Render::kRate), 4);
    putWord(out, static_cast<std::uint32_t>(Render::kRate) * 4, 4);
    putWord(out, 4, 2);
    putWord(out, 16, 2);
    out += "data";
    putWord(out, frames * 4, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (float x : {sound.left[i], sound.right[i]}) {
            const float clipped = std::clamp(std::isfinite(x) ? x : 0.0f, -1.0f, 1.0f);
            putWord(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lrint(clipped * 32767.0f))), 2);
        }
    }
    writeFile(folder + "/" + recipe.name + ".wav", out);
}

} // namespace

int main(int argc, char** argv)
{
    const bool withName = argc == 3 && std::strcmp(argv[1], "--stats") == 0;
    const bool withFolder = argc == 3 && std::strcmp(argv[1], "--render") == 0;
    if (argc != 2 && !withName && !withFolder) {
        std::fprintf(stderr, "usage: %s FOLDER | --list | --stats [NAME] | --render FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::string_view argument = argv[1];
        if (argument == "--list") {
            listCatalogue();
        } else if (argument == "--stats") {
            for (const AM_FactoryRecipe& recipe : AM_FactoryRecipes::all()) {
                if (!withName || std::strcmp(argv[2], recipe.name) == 0)
                    printStats(recipe);
            }
        } else if (withFolder) {
            for (const AM_FactoryRecipe& recipe : AM_FactoryRecipes::all())
                writeWave(recipe, argv[2]);
        } else {
            for (const AM_FactoryRecipe& recipe : AM_FactoryRecipes::all()) {
                writeFile(std::string(argument) + "/" + recipe.name + ".z2o", presetText(recipe));
                std::printf("%s.z2o\n", recipe.name);
            }
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "am_factory_presets: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
