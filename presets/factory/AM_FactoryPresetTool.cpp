// am_factory_presets: makes the factory preset library from its recipes with
// the instrument itself. For each recipe a fresh product instance takes the
// common settings and the recipe's own through the parameter services; its
// patch text, with the meta block of the recipe put in front, becomes
// "<name>.z2o" in the output folder.
//
//   am_factory_presets FOLDER                  writes every preset into FOLDER
//   am_factory_presets --stats [NAME]          measures the presets (AM_FactoryMeasure) and
//                                              prints level, velocity span, tone change, peaks
//   am_factory_presets --render FOLDER [NAME]  writes those renders as WAVE files
//   am_factory_presets --compare OLD NAME      measures the preset file OLD and the recipe NAME
//                                              side by side (levels, envelope, octave bands)
//   am_factory_presets --list                  prints the catalogue: module, code, range, names
//   am_factory_presets --help                  explains the commands and the figures
//
// A setting that names an unknown parameter or value, or lies outside its
// range, stops the tool with a message: the recipes must follow the catalogue.

#include "presets/factory/AM_FactoryMeasure.h"
#include "presets/factory/AM_FactoryRecipes.h"

#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveTypes.h"
#include "archive/AM_FileArchivePack.h"
#include "platform/AM_ConfinedFolder.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_SoundsetPresetInspector.h"
#include "product/Drumkrake_AudioMan.h"

#include <boost/filesystem/operations.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Thrown by the helpers at whatever depth and caught in main, which prints the message and returns
// 1. Code that holds an instance catches it on the way to shut the instance down first.
struct Failure {
    std::string message;
};

// Hands out an instance that has passed both state checks; the caller owns it and ends it with
// shutDown rather than by letting the pointer go out of scope.
std::unique_ptr<Drumkrake_AudioMan> makeInstance()
{
    auto instance = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    // The core objects have to be created before the init state is read, since the state is asked
    // for as the result of this step.
    instance->createCoreObjects();
    if (!instance->isProductInstance() || instance->getInitState() != AM_AudioMan::kReady)
        throw Failure{"the product instance could not be built"};
    return instance;
}

// Takes the pointer by reference, so the caller's own pointer is null afterwards. beginShutdown
// has to come before reset, as a destroyed object can no longer be told to stop.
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

// Walks the text once with `at` as the cursor, which stands at the start of an entry or on blanks
// between two. "VCC.Trsp=-10 ENV1.Dec=44" gives {VCC, Trsp, -10} and {ENV1, Dec, 44}. An empty
// text gives an empty list; values stay text, because setValue decides between number and name.
std::vector<Setting> parseSettings(std::string_view text)
{
    std::vector<Setting> settings;
    std::size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        // Blanks after the last entry end here. Without this test the searches below would find no
        // dot and report the trailing blanks as a malformed setting.
        if (at >= text.size())
            break;
        // Both searches run on to the end of the text, so the order of the two marks matters as
        // well as their presence. In "Foo=1.5" the first dot is at 5 and the equals sign at 3, so
        // the entry is refused instead of taking "Foo=1" as a module name.
        const std::size_t dot = text.find('.', at);
        const std::size_t equals = text.find('=', at);
        if (dot == std::string_view::npos || equals == std::string_view::npos || dot > equals)
            throw Failure{"malformed setting at \"" + std::string(text.substr(at, 40)) + "\""};
        Setting setting{std::string(text.substr(at, dot - at)), std::string(text.substr(dot + 1, equals - dot - 1)), {}};
        at = equals + 1;
        // A quoted value runs to the next single quote and has no escape, so it cannot contain a
        // single quote itself.
        if (at < text.size() && text[at] == '\'') {
            const std::size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos)
                throw Failure{"unterminated quote in setting " + setting.module + "." + setting.parameter};
            setting.value = std::string(text.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            // With no blank left, find_if returns the end of the text and the last entry runs up
            // to it.
            const std::size_t end = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), blank) -
                                    text.begin();
            setting.value = std::string(text.substr(at, end - at));
            at = end;
        }
        settings.push_back(std::move(setting));
    }
    return settings;
}

// Resolves the name, turns the value into a number, checks the range, writes it and reads it back.
// Each of these stages throws on failure, so a return means that the instance holds the value to
// within 0.001.
void setValue(Drumkrake_AudioMan& instance, const std::string& module, const std::string& parameter,
              const std::string& value)
{
    const std::string where = module + "." + parameter;
    const int index = instance.getParameterIndex(module.c_str(), parameter.c_str());
    // A negative index skips the lookup and leaves the record null, so an unknown name and an
    // index without a record end in the same message.
    const ParamDef* record = index >= 0 ? instance.getParameterRecord(index, false) : nullptr;
    if (record == nullptr)
        throw Failure{"unknown parameter " + where};
    char* end = nullptr;
    // strtof leaves `end` at the first character it could not use. "44" is used up and counts as a
    // number; "12dB" stops at the d, so the whole text is then looked up as a value name.
    float number = std::strtof(value.c_str(), &end);
    // The test for an empty value is needed: strtof would leave `end` on the terminator and the
    // empty text would pass as the number 0.
    if (value.empty() || *end != '\0') {
        const FixedString32* names = nullptr;
        const int count = instance.getParameterValueNames(index, &names, false);
        int found = -1;
        // Stops at the first match, which must be exact, including upper and lower case.
        for (int i = 0; i < count && found < 0; ++i)
            found = names[i].view() == value ? i : -1;
        if (found < 0)
            throw Failure{where + " has no value named \"" + value + "\""};
        // Names count upwards from the minimum in steps of one: the third name (index 2) of a
        // parameter with minimum 1 stands for the value 3.
        number = record->minimum + static_cast<float>(found);
    }
    // Checked before the write, so a value out of range stops the run without reaching the
    // instance.
    if (number < record->minimum || number > record->maximum)
        throw Failure{where + "=" + value + " lies outside " + std::to_string(record->minimum) + ".." +
                      std::to_string(record->maximum)};
    instance.setParameterValue(index, false, number);
    // Shows up a value that the instance rounded or changed: if 1.5 were written and 2 came back,
    // the difference of 0.5 would stop the tool.
    if (std::fabs(instance.getParameterValue(index, false) - number) > 1.0e-3f)
        throw Failure{where + " did not take the value " + value};
}

// "Seq1.Steps=..." and "Seq1.Steps2=...": the step values of snapshot 1 or 2.
void setSteps(Drumkrake_AudioMan& instance, int snapshot, const std::string& list)
{
    int step = 1;
    std::size_t at = 0;
    // The bound includes the size so that the item after the last comma is taken too. For "0,7"
    // the cursor goes 0, 2, 4 and the loop ends at 4, past the size of 3. An empty list or a
    // trailing comma therefore passes an empty item to setValue.
    while (at <= list.size()) {
        // Turns "not found" into the end of the list, so the last item needs no case of its own.
        const std::size_t comma = std::min(list.find(',', at), list.size());
        // Comes before the write, so a seventeenth item is never looked up as a parameter; the
        // first sixteen have been written by then.
        if (step > 16)
            throw Failure{"more than 16 steps in Seq1.Steps"};
        setValue(instance, "Seq1", "V" + std::to_string(snapshot) + "_" + std::to_string(step),
                 list.substr(at, comma - at));
        ++step;
        at = comma + 1;
    }
}

// Applies the entries in the order of the text, so a later entry for the same parameter replaces
// an earlier one. instanceFor and the starter kit rely on this to lay settings over a base. Steps
// and Steps2 of Seq1 are shorthand that setSteps expands.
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

// Counts octaves so that key 60 is C3: key 36 gives 36 % 12 = 0 and 36 / 12 - 2 = 1, hence "C1",
// and key 42 gives "F#1". The key must not be negative, since the remainder indexes the table.
std::string noteName(int key)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(names[key % 12]) + std::to_string(key / 12 - 2);
}

AM_PresetMeta metaOf(const AM_FactoryRecipe& recipe, const char* bank)
{
    AM_PresetMeta meta;
    meta.bank = bank;
    meta.author = AM_FactoryRecipes::kAuthor;
    meta.description = recipe.description;
    // The blank goes in only when the recipe has a usage text, so that an empty one does not leave
    // a leading blank. Key 36 adds "Play it on MIDI note 36 (C1)."
    meta.usage = std::string(recipe.usage) + (recipe.usage[0] != '\0' ? " " : "") + "Play it on MIDI note " +
                 std::to_string(recipe.key) + " (" + noteName(recipe.key) + ").";
    meta.categories = recipe.categories;
    meta.features = recipe.features;
    meta.character = recipe.character;
    return meta;
}

// Returns an instance holding the recipe's sound; the caller must shut it down.
std::unique_ptr<Drumkrake_AudioMan> instanceFor(const AM_FactoryRecipe& recipe)
{
    auto instance = makeInstance();
    // The failure is caught to shut the instance down properly and to put the recipe's name in
    // front, because setValue knows the parameter but not which recipe asked for it.
    try {
        // The common settings go first, so a recipe needs to list just what differs from them.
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
    // Collects all lost settings before throwing, so one run names the full list for this recipe.
    std::string lost;
    for (const Setting& setting : parseSettings(recipe.settings)) {
        if (setting.module == "Seq1" && setting.parameter.starts_with("Steps"))
            continue; // step values are plain real parameters, written like the others
        // The name is known to exist here: `made` took the same settings through setValue, which
        // throws for an unknown parameter.
        const int index = made.getParameterIndex(setting.module.c_str(), setting.parameter.c_str());
        // The tolerance of 0.01 is ten times the one in setValue, so a small rounding in the
        // written text is not counted as a loss.
        if (std::fabs(loaded->getParameterValue(index, false) - made.getParameterValue(index, false)) > 1.0e-2f)
            lost += " " + setting.module + "." + setting.parameter;
    }
    // Comes before the throw below, so that the loaded instance is shut down on both outcomes.
    shutDown(loaded);
    if (!lost.empty())
        throw Failure{std::string(recipe.name) + ": not kept by the patch text:" + lost};
}

// The one way from a recipe to preset text: build the instance, let it write its patch, put the
// meta block in front and load the result back as a check. The preset files, the measurements and
// the starter kit all use it, so what is measured is made the same way as what is written.
std::string presetText(const AM_FactoryRecipe& recipe, const char* bank = AM_FactoryRecipes::kBank)
{
    auto instance = instanceFor(recipe);
    const AM_PatchTextBuffer patch = instance->getPatch(false, nullptr);
    if (patch.empty()) {
        shutDown(instance);
        throw Failure{std::string(recipe.name) + ": the instance wrote no patch"};
    }
    const std::optional<std::string> text = AM_MetaBlockWriter::rewriteMetaBlock(patch.view(), metaOf(recipe, bank));
    if (!text) {
        shutDown(instance);
        throw Failure{std::string(recipe.name) + ": the meta block could not be written"};
    }
    try {
        // Checks the text with its meta block, the very text that is returned, and not the bare
        // patch.
        checkKept(recipe, *text, *instance);
    } catch (const Failure&) {
        shutDown(instance);
        throw;
    }
    shutDown(instance);
    return *text;
}

// Written beside the target under a unique name and renamed over it, so an
// interrupted run keeps the old file and no link there is followed.
void writeFile(const std::string& path, const std::string& text)
{
    // The return value is an errno code with 0 for success, so strerror can explain it.
    if (const int error = AM_ConfinedFolder::replaceFile(path, text); error != 0)
        throw Failure{"cannot write " + path + ": " + std::strerror(error)};
}

// The project's own sound set: a few factory presets re-voiced (their
// recipe with a few settings after it), written as a set folder and packed
// by the sound-set pack job into "<folder>/Drumkrake Starter Kit.tarvo-soundset".
struct Revoicing {
    // Must equal the name of a factory recipe character for character; otherwise writeStarterKit
    // stops.
    const char* factoryName;
    // Becomes the name of the preset file as well, so it has to be usable as a file name.
    const char* name;
    const char* description;
    // These are new values and not offsets: "VCC.Trsp=3" sets 3, whatever the factory recipe had
    // there.
    const char* settings; // applied after the factory recipe's own
};
constexpr Revoicing kStarterKit[] = {
    {"Kick 808 Deep", "Kick Deeper Still", "The long sine kick tuned down a minor third, with a longer tail.",
     "VCC.Trsp=-10 ENV1.Dec=44 ENV1.Rel=44"},
    {"Snare Electronic", "Snare Tight Crack", "The electronic snare tuned up, shorter and drier.",
     "VCC.Trsp=3"},
    {"Hi-Hat Closed", "Hi-Hat Glassy", "The closed hi-hat pitched up for a thin, glassy tick.", "VCC.Trsp=5"},
    {"Clap Snap", "Clap Low Snap", "The snapping clap tuned down for a heavier hand.", "VCC.Trsp=-4"},
};
// Serves as the folder name, the archive name and the title in config.json, where it is inserted
// without escaping. It must therefore contain no quote, backslash or slash.
constexpr char kStarterKitTitle[] = "Drumkrake Starter Kit";

// Rebuilds the set folder from nothing, fills it, runs the pack job and then looks for signs of
// failure in what the job left behind. The unpacked folder stays beside the archive.
void writeStarterKit(const std::string& folder)
{
    namespace fs = boost::filesystem;
    const fs::path set = fs::path(folder) / kStarterKitTitle;
    // Clears what an earlier run left, so a preset since renamed or dropped from the kit is not
    // packed again. Everything under that folder is lost, including files put there by hand.
    fs::remove_all(set);
    const fs::path presets = set / "Presets" / "Drumkrake" / "Starter Kit";
    // Creates the parent folders too, among them the set folder itself, so this has to come before
    // config.json is written into it.
    fs::create_directories(presets);
    writeFile((set / "config.json").string(),
              std::string("{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": "
                          "\"Drumkrake\", \"sub_product\": \"Drumkrake\", \"min_product_version\": \"1.0.0\", "
                          "\"revision\": 1, \"author\": \"tarvo\", \"title\": \"") +
                  kStarterKitTitle + "\"}\n");
    for (const Revoicing& voice : kStarterKit) {
        // Kept in a variable because `from` is an iterator into it and is read further down.
        const auto recipes = AM_FactoryRecipes::all();
        const auto from = std::find_if(recipes.begin(), recipes.end(), [&](const AM_FactoryRecipe& recipe) {
            return std::strcmp(recipe.name, voice.factoryName) == 0;
        });
        if (from == recipes.end())
            throw Failure{std::string("no factory recipe ") + voice.factoryName};
        // The blank keeps the recipe's last entry apart from the first added one. The string must
        // outlive the presetText call, since recipe.settings below is just a pointer into it.
        const std::string settings = std::string(from->settings) + " " + voice.settings;
        // A copy, so the catalogue entry is left alone. Key, categories, usage, features and
        // character carry over from the factory sound.
        AM_FactoryRecipe recipe = *from;
        recipe.name = voice.name;
        recipe.description = voice.description;
        recipe.settings = settings.c_str();
        writeFile((presets / (std::string(voice.name) + ".z2o")).string(), presetText(recipe, "Starter Kit"));
    }
    // The project's own verify-and-pack job, as the editor's "Pack Soundset" runs it.
    auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
    auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
    context->manufacturer = "tarvo";
    context->mainProduct = "Drumkrake";
    context->productName = "Drumkrake";
    context->showReport = 0;
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Replace);
    context->presets = std::make_shared<AM_SoundsetPresetInspector>("Drumkrake");
    // The outcome is read from the shared progress and context objects afterwards, so both must
    // stay alive here and not just inside the job.
    AM_FileArchive::packSoundsets(AM_FileArchive::Type::Soundset, {set}, AM_FileArchive::Verbose::Off, progress,
                                  context);
    std::string problems;
    for (const std::string& line : progress->history())
        if (!line.empty() && line.find("could not") != std::string::npos)
            problems += "\n  " + line;
    // The last history line is expected to report the packing; if it does not say "packed", it is
    // quoted as a problem. An empty history adds nothing here and is left to the tests below.
    if (!progress->history().empty() && progress->history().back().find("packed") == std::string::npos)
        problems += "\n  " + progress->history().back();
    for (const AM_FileArchive::VerifyResult& result : context->results)
        for (const std::string& problem : result.problems)
            problems += "\n  " + problem;
    const fs::path archive = fs::path(folder) / (std::string(kStarterKitTitle) + ".tarvo-soundset");
    // The job counts as done when no problem text was gathered, the error count is zero and the
    // archive is really on disk; any one of these failing stops the tool.
    if (!problems.empty() || context->errorCount != 0 || !fs::exists(archive))
        throw Failure{"the starter kit was not packed: " + context->firstError + problems};
    std::printf("%s\n", archive.string().c_str());
}

// Prints each parameter as Module.Param, the form that parseSettings reads, so an entry can be
// carried over into a recipe.
void listCatalogue()
{
    auto instance = makeInstance();
    for (int i = 0; i < instance->getNumParameters(); ++i) {
        const ParamDef* record = instance->getParameterRecord(i, false);
        const AM_ModuleDirectoryEntry* module = instance->getModuleEntry(record->moduleId);
        const FixedString32* names = nullptr;
        const int count = instance->getParameterValueNames(i, &names, false);
        std::string values;
        // Builds " [A|B|C]" from three names: the first brings the opening bracket, the last the
        // closing one. Without names the text stays empty and nothing is printed after the
        // default.
        for (int k = 0; k < count; ++k)
            values += (k == 0 ? " [" : "|") + std::string(names[k].view()) + (k + 1 == count ? "]" : "");
        std::printf("%s.%s \"%s\" %g..%g default %g%s\n", module != nullptr ? module->shortName : "?",
                    std::string(record->shortNameView()).c_str(), std::string(record->longNameView()).c_str(),
                    record->minimum, record->maximum, record->defaultValue, values.c_str());
    }
    shutDown(instance);
}

struct Measured {
    // Points into the catalogue and is read after the loop that set it, so the storage behind
    // AM_FactoryRecipes::all() must outlive the call.
    const AM_FactoryRecipe* recipe;
    AM_FactoryMeasure::Figures figures;
    AM_FactoryMeasure::Stereo renders;  // kept when asked for
};

// Every recipe (or the one named) made into its preset text and measured as
// the factory test measures the shipped files.
std::vector<Measured> measureRecipes(const char* onlyName, bool keepRenders)
{
    std::vector<Measured> measured;
    for (const AM_FactoryRecipe& recipe : AM_FactoryRecipes::all()) {
        if (onlyName != nullptr && std::strcmp(onlyName, recipe.name) != 0)
            continue;
        std::string error;
        AM_FactoryMeasure::Stereo renders;
        std::optional<AM_FactoryMeasure::Figures> figures =
            AM_FactoryMeasure::measure(presetText(recipe), recipe.key, AM_FactoryMeasure::mustBeHeld(recipe.usage),
                                       error, keepRenders ? &renders : nullptr);
        // The first recipe that cannot be measured ends the run, so a returned list has no gaps.
        if (!figures)
            throw Failure{std::string(recipe.name) + ": " + error};
        measured.push_back({&recipe, std::move(*figures), std::move(renders)});
    }
    // Without this a mistyped name would give an empty table and a successful exit.
    if (onlyName != nullptr && measured.empty())
        throw Failure{std::string("no recipe is named \"") + onlyName + "\""};
    return measured;
}

// One line per sound; a figure outside the library's limits is marked "!".
void printStats(const char* onlyName)
{
    namespace M = AM_FactoryMeasure;
    const std::vector<Measured> measured = measureRecipes(onlyName, false);
    std::vector<float> loudness;
    for (const Measured& m : measured)
        loudness.push_back(m.figures.hard.loudestDb);
    // With a single NAME the median is that sound's own loudness, so the difference is 0 and the
    // loudness mark cannot appear; it takes a run over the whole library to judge this figure.
    const float median = M::median(loudness);
    std::printf("%-24s %3s %6s %6s %6s %6s %6s %13s %6s %6s %5s\n", "", "key", "peak", "loud", "soft", "span",
                "tone", "centroid Hz", "patt", "hold", "len");
    for (const Measured& m : measured) {
        const M::Figures& f = m.figures;
        const std::string_view kind = M::mainKind(m.recipe->categories);
        const bool drum = M::isDrumKind(kind);
        const bool held = M::mustBeHeld(m.recipe->usage);
        // Positive when the 2 second note carries more energy than the 0.1 second one. For a sound
        // that is to be held both notes are equally long, so the column prints 0 and is not
        // marked.
        const float holdEffect = f.longNote.energyDb - f.hard.energyDb;
        // Returns a blank for a good figure, not an empty text, so that the columns stay aligned.
        const auto mark = [](bool bad) { return bad ? '!' : ' '; };
        std::printf("%-24s %3d %6.1f%c%6.1f%c%6.1f %6.1f%c%6.1f%c%6.0f>%-6.0f %6.1f%c%6.1f%c%5.2f%s\n",
                    m.recipe->name, m.recipe->key, f.hard.peakDb, mark(f.hard.peakDb > M::kMaxPeakDb),
                    f.hard.loudestDb,
                    mark(drum && std::fabs(f.hard.loudestDb - median) > M::kMaxLoudnessSpreadDb), f.soft.loudestDb,
                    f.spanDb, mark(f.spanDb < M::kMinSpanDb), f.toneDb,
                    mark(M::velocityShapesTone(kind) && f.toneDb < M::kMinToneDb), f.soft.centroidHz,
                    f.hard.centroidHz, f.patternPeakDb, mark(f.patternPeakDb > M::kMaxPeakDb),
                    held ? 0.0f : holdEffect, mark(!held && std::fabs(holdEffect) > M::kMaxHoldEffectDb),
                    f.hard.lengthSeconds, f.finite ? "" : "  NOT FINITE");
    }
    std::printf("median loudest 50 ms %.1f dB\n", median);
}

// Mean power of frames [from, to) of both channels (clipped to the render).
double meanPower(const AM_FactoryMeasure::Stereo& sound, std::size_t from, std::size_t to)
{
    to = std::min(to, sound.left.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += 0.5 * (double(sound.left[i]) * sound.left[i] + double(sound.right[i]) * sound.right[i]);
    // A range that is empty, or begins past the end of the render, gives 0 instead of a division
    // by zero; powerDb turns that into -200.
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

// The power of a hit's spectrum in [lowHz, highHz), in dB.
float bandDb(const std::vector<float>& spectrum, float lowHz, float highHz)
{
    // 48000 / 8192 gives bins of about 5.86 Hz, so the band from 31.25 to 62.5 Hz consists of bins
    // 6 to 10.
    const float binHz = AM_FactoryMeasure::kRate / static_cast<float>(AM_FactoryMeasure::kSpectrumFrames);
    double sum = 0.0;
    for (std::size_t bin = 0; bin < spectrum.size(); ++bin) {
        const float hz = static_cast<float>(bin) * binHz;
        // The upper edge is left out, so a bin on the border of two neighbouring bands is counted
        // once.
        if (hz >= lowHz && hz < highHz)
            sum += spectrum[bin];
    }
    return AM_FactoryMeasure::powerDb(sum);
}

// A preset file against the recipe of the same sound: the figures a rebuilt
// recipe must keep, old and new side by side with their difference (dB).
void printComparison(const std::string& oldPath, const char* name)
{
    namespace M = AM_FactoryMeasure;
    const AM_FactoryRecipe* recipe = nullptr;
    for (const AM_FactoryRecipe& candidate : AM_FactoryRecipes::all()) {
        if (std::strcmp(candidate.name, name) == 0)
            recipe = &candidate;
    }
    if (recipe == nullptr)
        throw Failure{std::string("no recipe is named \"") + name + "\""};
    std::ifstream file(oldPath, std::ios::binary);
    if (!file)
        throw Failure{oldPath + " cannot be read"};
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    const std::string oldText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Taken from the recipe and used for both sides, like the key, so that old and new are played
    // the same way whatever usage text the old file carries.
    const bool held = M::mustBeHeld(recipe->usage);
    // The renders hold the hard hit, the soft hit and the pattern end to end; the frame counts in
    // the figures are the offsets for finding each part.
    struct Side {
        M::Figures figures;
        M::Stereo renders;
    };
    Side sides[2];
    // Index 0 is the old file and 1 the new text. The columns, the sign of the difference and the
    // error message below depend on this order.
    const std::string texts[2] = {oldText, presetText(*recipe)};
    for (int k = 0; k < 2; ++k) {
        std::string error;
        std::optional<M::Figures> figures = M::measure(texts[k], recipe->key, held, error, &sides[k].renders);
        if (!figures)
            throw Failure{(k == 0 ? oldPath : std::string(name)) + ": " + error};
        sides[k].figures = std::move(*figures);
    }
    std::printf("%-34s %9s %9s %7s\n", recipe->name, "old", "new", "new-old");
    // The difference is new minus old, so a positive figure means that the rebuilt recipe is
    // louder, longer or brighter.
    const auto row = [](const std::string& what, float before, float after) {
        std::printf("%-34s %9.2f %9.2f %7.2f\n", what.c_str(), before, after, after - before);
    };
    const auto both = [&](auto figure) { return std::pair{figure(sides[0]), figure(sides[1])}; };
    // Runs one figure function on both sides, so a row cannot compare two different quantities.
    const auto print = [&](const std::string& what, auto figure) {
        const auto [before, after] = both(figure);
        row(what, before, after);
    };
    print("peak, velocity 127 (dBFS)", [](const Side& s) { return s.figures.hard.peakDb; });
    print("loudest 50 ms, velocity 127", [](const Side& s) { return s.figures.hard.loudestDb; });
    print("RMS first second, velocity 127", [](const Side& s) {
        return M::powerDb(meanPower(s.renders, 0, static_cast<std::size_t>(M::kRate)));
    });
    print("loudest 50 ms, velocity 20", [](const Side& s) { return s.figures.soft.loudestDb; });
    print("length to -60 dB (s)", [](const Side& s) { return s.figures.hard.lengthSeconds; });
    print("centroid, velocity 127 (kHz)", [](const Side& s) { return s.figures.hard.centroidHz / 1000.0f; });
    for (const float ms : {5.0f, 25.0f, 50.0f, 100.0f, 200.0f, 300.0f, 450.0f, 600.0f}) {
        print("envelope at " + std::to_string(static_cast<int>(ms)) + " ms (10 ms RMS)", [ms](const Side& s) {
            const auto from = static_cast<std::size_t>(ms * 0.001f * M::kRate);
            // The window is 480 frames: the row for 25 ms covers frames 1200 to 1680. The cut at
            // hardFrames keeps a late window of a short hit from reading into the soft hit that
            // follows; a window wholly past the end prints -200.
            const std::size_t to = std::min(from + static_cast<std::size_t>(0.01f * M::kRate), s.figures.hardFrames);
            return M::powerDb(meanPower(s.renders, from, to));
        });
    }
    // Runs in octaves from 31.25 Hz, the last band being 8000 to 16000 Hz. The edges are exact in
    // the sums, while the labels drop the fraction ("31-62").
    for (float low = 31.25f; low < 16000.0f; low *= 2.0f) {
        const float high = low * 2.0f;
        print("band " + std::to_string(static_cast<int>(low)) + "-" + std::to_string(static_cast<int>(high)) +
                  " Hz, first 170 ms",
              [low, high](const Side& s) { return bandDb(s.figures.hard.spectrum, low, high); });
    }
    // Printed apart from the loop because a full octave from 16000 Hz would reach 32000 Hz, beyond
    // the 24000 Hz that a 48 kHz render can hold.
    print("band 16000-24000 Hz, first 170 ms",
          [](const Side& s) { return bandDb(s.figures.hard.spectrum, 16000.0f, 24000.0f); });
    print("pattern peak", [](const Side& s) { return s.figures.patternPeakDb; });
    print("pattern RMS", [](const Side& s) {
        // The pattern lies behind both hits in the render, so their lengths together give its
        // first frame.
        const std::size_t from = s.figures.hardFrames + s.figures.softFrames;
        return M::powerDb(meanPower(s.renders, from, from + s.figures.patternFrames));
    });
    // Two bars at 120 beats per minute: the RMS of each beat.
    for (int beat = 0; beat < 8; ++beat) {
        print("pattern RMS, beat " + std::to_string(beat + 1), [beat](const Side& s) {
            // Half a second, 24000 frames, is one beat; the eight beats cover the four seconds of
            // the pattern. The third beat (index 2) starts 48000 frames into it.
            const auto beatFrames = static_cast<std::size_t>(M::kRate / 2.0f);
            const std::size_t from = s.figures.hardFrames + s.figures.softFrames + beat * beatFrames;
            return M::powerDb(meanPower(s.renders, from, from + beatFrames));
        });
    }
}

// Appends the lowest `bytes` bytes, least significant first, as WAVE files want them whatever the
// byte order of the machine: 18 in four bytes is 12 00 00 00 in hex. More than four bytes would
// shift by the full width of the value, which is undefined.
void putWord(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

// The measured renders of each sound (hard hit, soft hit, pattern) as 32-bit
// float stereo WAVE files, for listening to the recipes.
void writeWaves(const std::string& folder, const char* onlyName)
{
    for (const Measured& m : measureRecipes(onlyName, true)) {
        const AM_FactoryMeasure::Stereo& sound = m.renders;
        // The sizes in a WAVE header are 32-bit numbers and a frame takes 8 bytes, so a render has
        // to stay below about 536 million frames.
        const auto frames = static_cast<std::uint32_t>(sound.left.size());
        std::string out = "RIFF";
        // The size of all that follows this field: 4 for "WAVE", 26 for the format chunk (8 + 18),
        // 12 for the fact chunk (8 + 4), 8 for the data header and 8 per frame. 48000 frames give
        // 50 + 384000 = 384050. A chunk added or changed below has to be counted here too.
        putWord(out, 4 + 26 + 12 + 8 + frames * 8, 4);
        out += "WAVEfmt ";
        // 18 and not 16, because the chunk ends with the two-byte length of an extension, written
        // as 0 below.
        putWord(out, 18, 4);
        putWord(out, 3, 2);  // IEEE float
        putWord(out, 2, 2);
        putWord(out, static_cast<std::uint32_t>(AM_FactoryMeasure::kRate), 4);
        // Bytes per second: 48000 frames of 8 bytes are 384000. The next two fields are the bytes
        // per frame and the bits per sample, and all three must change together with the sample
        // format.
        putWord(out, static_cast<std::uint32_t>(AM_FactoryMeasure::kRate) * 8, 4);
        putWord(out, 8, 2);
        putWord(out, 32, 2);
        putWord(out, 0, 2);
        // This chunk goes with formats other than plain PCM and gives the length in frames, not in
        // single samples.
        out += "fact";
        putWord(out, 4, 4);
        putWord(out, frames, 4);
        out += "data";
        putWord(out, frames * 8, 4);
        for (std::uint32_t i = 0; i < frames; ++i) {
            for (float x : {sound.left[i], sound.right[i]}) {
                std::uint32_t bits = 0;
                // NaN and infinity are written as silence, so the file holds finite samples
                // throughout.
                const float value = std::isfinite(x) ? x : 0.0f;
                // Copies the bit pattern of the float; a conversion to an integer would lose the
                // fraction.
                std::memcpy(&bits, &value, sizeof bits);
                putWord(out, bits, 4);
            }
        }
        writeFile(folder + "/" + m.recipe->name + ".wav", out);
        std::printf("%s.wav\n", m.recipe->name);
    }
}

void printHelp()
{
    // The limits are filled in from the constants that printStats marks by, so the help cannot
    // drift from the marks. The arguments must follow the order of the placeholders: peak,
    // loudness, span, tone, pattern peak (the peak limit a second time) and hold.
    std::printf(
        "am_factory_presets: makes the factory preset library from its recipes\n"
        "(presets/factory/AM_FactoryRecipes.cpp) with the instrument itself.\n"
        "\n"
        "  am_factory_presets FOLDER               write every preset as \"<name>.z2o\" into FOLDER\n"
        "                                          (the library lives in presets/factory)\n"
        "  am_factory_presets --stats [NAME]       measure every preset, or the one named, as the\n"
        "                                          factory test does and print its figures\n"
        "  am_factory_presets --render FOLDER [NAME]  write those renders (velocity 127, velocity 20,\n"
        "                                          the default pattern) as WAVE files into FOLDER\n"
        "  am_factory_presets --compare OLD NAME   measure the preset file OLD and the recipe NAME side\n"
        "                                          by side: levels, envelope, octave bands (a rebuilt\n"
        "                                          recipe against the file it replaces)\n"
        "  am_factory_presets --soundset FOLDER    write the starter kit (factory presets re-voiced)\n"
        "                                          and pack it into FOLDER/Drumkrake Starter Kit.tarvo-soundset\n"
        "  am_factory_presets --list               print the parameter catalogue the recipes use\n"
        "  am_factory_presets --help               print this text\n"
        "\n"
        "--stats columns, levels in dBFS at 48 kHz, each note at the preset's key:\n"
        "  peak  sample peak at velocity 127 (limit %.0f)\n"
        "  loud  loudest 50 ms at velocity 127 (drums and percussion: within %.0f dB of\n"
        "        the median of the presets measured)\n"
        "  soft  loudest 50 ms at velocity 20\n"
        "  span  loud - soft (at least %.0f dB)\n"
        "  tone  the largest gain from velocity 20 to 127 of an octave band's share of\n"
        "        the hit's power, among the bands at or above the soft hit's spectral\n"
        "        centroid that hold at least -30 dB of the hard hit: brighter or more\n"
        "        click at velocity 127 (kicks, snares, hats: at least %.0f dB)\n"
        "  centroid Hz  spectral centroid of the first 170 ms, velocity 20 > 127\n"
        "  patt  sample peak of the render tool's default pattern (limit %.0f)\n"
        "  hold  energy of a note held 2 s against one of 0.1 s (a preset whose usage\n"
        "        does not say \"Hold the key\": within %.1f dB); notes of presets that\n"
        "        say it are held 2 s throughout\n"
        "  len   seconds from the note-on to 60 dB below the peak\n"
        "A figure outside its limit is marked \"!\".\n"
        "\n"
        "Exit status: 0 done, 1 a recipe or a file failed, 2 bad command line.\n",
        AM_FactoryMeasure::kMaxPeakDb, AM_FactoryMeasure::kMaxLoudnessSpreadDb, AM_FactoryMeasure::kMinSpanDb,
        AM_FactoryMeasure::kMinToneDb, AM_FactoryMeasure::kMaxPeakDb, AM_FactoryMeasure::kMaxHoldEffectDb);
}

// Called before any instance is built, so a mistyped folder is reported at once and not after a
// long measurement. stat follows links, so a link to a folder is accepted.
void requireFolder(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw Failure{folder + " is not a folder"};
}
} // namespace

int main(int argc, char** argv)
{
    // Leaves out the program name, so args[i] is argv[i + 1]. The branches test args and pass argv
    // on, because the functions they call want terminated strings.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto usage = [&]() {
        std::fprintf(stderr,
                     "usage: am_factory_presets FOLDER | --stats [NAME] | --render FOLDER [NAME] | --compare OLD NAME | "
                     "--soundset FOLDER | --list | "
                     "--help\n");
        // Returned as a value so that a branch can end with "return usage()"; 2 stands for a bad
        // command line.
        return 2;
    };
    if (args.empty())
        return usage();
    const std::string_view command = args[0];
    try {
        if (command == "--help" || command == "-h") {
            if (args.size() != 1)
                return usage();
            printHelp();
        } else if (command == "--list") {
            if (args.size() != 1)
                return usage();
            listCatalogue();
        } else if (command == "--stats") {
            if (args.size() > 2)
                return usage();
            printStats(args.size() == 2 ? argv[2] : nullptr);
        } else if (command == "--render") {
            if (args.size() < 2 || args.size() > 3)
                return usage();
            requireFolder(argv[2]);
            writeWaves(argv[2], args.size() == 3 ? argv[3] : nullptr);
        } else if (command == "--soundset") {
            if (args.size() != 2)
                return usage();
            requireFolder(argv[2]);
            writeStarterKit(argv[2]);
        } else if (command == "--compare") {
            if (args.size() != 3)
                return usage();
            printComparison(argv[2], argv[3]);
        } else if (command.starts_with("-")) {
            // Any other word with a leading dash is refused here, before the folder case, so a
            // mistyped option is not taken for a folder. A folder whose name begins with a dash
            // can be given as "./-name".
            std::fprintf(stderr, "am_factory_presets: unknown option %s (--help lists the options)\n", argv[1]);
            return 2;
        } else {
            if (args.size() != 1)
                return usage();
            requireFolder(argv[1]);
            // Each preset is written as soon as it is made. If a recipe fails, the run stops there
            // and the files written before it stay in the folder.
            for (const AM_FactoryRecipe& recipe : AM_FactoryRecipes::all()) {
                writeFile(std::string(command) + "/" + recipe.name + ".z2o", presetText(recipe));
                std::printf("%s.z2o\n", recipe.name);
            }
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "am_factory_presets: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
