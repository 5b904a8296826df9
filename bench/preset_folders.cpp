// The folder tree of a preset list over a generated library of 20,000
// presets with marks and tags in 1,050 folders (50 banks of 20 sets of 20
// presets, the folders on disk and in the folder cache):
// - BuildLocalFolders: ModulePresetList::buildLocalFolders from the folder
//   cache (database folders); aim: well under 200 ms.
// - BuildLocalFoldersFromDisk: the same tree read from disk (no database).
// - CountShownFolders/N: the counts (getPresetCount, one SQL count each) of
//   N folders in display order (40: a browser's screen of rows; 1051: every
//   folder); "folders/s" is folders counted per second, against the 10 ms
//   that refreshDisplayedItems spends per tick.
// - SearchCount, SearchList: a search item folder's count and list for a
//   two-term search with one tag term and one excluded tag ("preset 12
//   #Kick:Electronic", Kick:808 excluded) under the root; aim: each well
//   under 50 ms.
// - RecountSearchFolders: update (one count each) of the ten item folders
//   of a full search history.

#include "preset_library.h"

#include "AudioModulesFrame/AM_CustomParams.h"
#include "presets/AM_PresetListEditor.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetDBFolder.h"
#include "presets/PresetFSFolder.h"
#include "presets/PresetSearchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBanks = 50;
constexpr int kSetsPerBank = 20;
constexpr int kPresetsPerSet = 20;

// The editor as the preset list sees it, doing nothing.
class QuietEditor : public AM_PresetListEditor {
public:
    QuietEditor()
    {
        std::strcpy(identity.componentName, "Drumkrake");
        std::strcpy(identity.pluginName, "Drumkrake");
    }
    void addTimerClient(AM_TimerClient*) override {}
    void removeTimerClient(AM_TimerClient*) override {}
    void broadcast(std::int32_t, std::int32_t, void*) override {}
    std::string showMessageBox(const std::string&, const std::string&, const std::vector<std::string>&,
                               std::int32_t) override
    {
        return "OK";
    }
    std::int32_t fileExistsChoice() override { return kFileExistsCancel; }
    std::int32_t findParameterIndex(const char*, const char*) override { return -1; }
    bool sendParameterData(std::int32_t, std::string_view) override { return false; }
    void sendMessage(const char*, const char*, const char*) override {}
    std::int32_t getSaveFormat() override { return 1; }
    std::vector<std::uint8_t> getStateInfo(const char*) override { return {}; }
    bool loadPreset(const AM_PresetLoadRequest&) override { return false; }
    const PluginIdentity* getPluginIdentity() override { return &identity; }
    std::string getPreference(const char*, const char*) override { return {}; }
    void setPreference(const char*, const char*, const char*) override {}
    void setPresetListReady() override {}

    PluginIdentity identity;
};

// The library below a home of its own: the list's folder is its "/Local".
struct FolderBench {
    AM_BenchPresets::GeneratedLibrary library{
        "am-bench-folders", AM_BenchPresets::LibraryShape{kBanks, kSetsPerBank, kPresetsPerSet, 20001, true},
        "home/.tarvo/Drumkrake/UserPresets/Drumkrake"};
    QuietEditor editor;

    FolderBench()
    {
        ::setenv("HOME", (library.root / "home").c_str(), 1);
        implOf(*library.database).state.store(6);
    }

    std::unique_ptr<ModulePresetList> makeList(bool withDatabase)
    {
        return std::make_unique<ModulePresetList>(editor, "Presets", "Presets", kPresetListAllFormats, 0,
                                                  withDatabase ? library.database : nullptr);
    }
};

FolderBench& bench()
{
    static FolderBench shared;
    return shared;
}

// "Local" and the folders below it (the root's search folders are not of the tree built).
std::int64_t localFolderCount(PresetFolder& local)
{
    std::int64_t count = 0;
    forEachFolder(&local, [&count](PresetFolder*) { ++count; });
    return count;
}

void buildLocal(benchmark::State& state, bool withDatabase)
{
    std::unique_ptr<ModulePresetList> list = bench().makeList(withDatabase);
    const bool fromDatabase = dynamic_cast<PresetDBFolder*>(list->getLocalFolder()) != nullptr;
    if (fromDatabase != withDatabase)
        state.SkipWithError("Local is not of the expected kind");
    for (auto _ : state)
        list->buildLocalFolders();
    PresetFolder* local = list->getLocalFolder();
    const std::int64_t folders = local != nullptr ? localFolderCount(*local) : 0;
    if (folders != 1 + kBanks * (kSetsPerBank + 1))
        state.SkipWithError("unexpected folder count");
    state.counters["folders"] = static_cast<double>(folders);
}

void BM_BuildLocalFolders(benchmark::State& state)
{
    buildLocal(state, true);
}
BENCHMARK(BM_BuildLocalFolders)->Unit(benchmark::kMillisecond);

void BM_BuildLocalFoldersFromDisk(benchmark::State& state)
{
    buildLocal(state, false);
}
BENCHMARK(BM_BuildLocalFoldersFromDisk)->Unit(benchmark::kMillisecond);

void BM_CountShownFolders(benchmark::State& state)
{
    std::unique_ptr<ModulePresetList> list = bench().makeList(true);
    std::vector<PresetFolder*> shown;
    forEachFolder(list->getLocalFolder(), [&shown](PresetFolder* folder) { shown.push_back(folder); });
    shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::size_t>(state.range(0))));
    std::int64_t counted = 0;
    std::int64_t presets = 0;
    for (auto _ : state) {
        presets = 0;
        for (PresetFolder* folder : shown)
            presets += folder->getPresetCount();
        counted += static_cast<std::int64_t>(shown.size());
    }
    if (shown.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("fewer folders than asked for");
    state.counters["presets"] = static_cast<double>(presets);
    state.counters["folders/s"] = benchmark::Counter(static_cast<double>(counted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountShownFolders)->Arg(40)->Arg(1 + kBanks * (kSetsPerBank + 1))->Unit(benchmark::kMillisecond);

// The item folders of the history, after the history is made to hold `lines`
// (newest first); tagsExcluded of the first line's search set to `excluded`.
std::vector<PresetSearchItemFolder*> historyFolders(ModulePresetList& list, const std::vector<std::string>& lines,
                                                    const std::vector<std::int64_t>& excluded)
{
    AM_Presets::SearchHistory& history = *implOf(*bench().library.database).searchHistory;
    history.performAction("Clear");
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        history.addSearch(*line, {}, {});
    if (!history.items.empty() && !excluded.empty()) {
        history.items.front()->tagsExcluded = excluded;
        history.update(history.items.front());
    }
    std::vector<PresetSearchItemFolder*> folders;
    for (PresetFolder* child : list.rootFolder->getChildren()) {
        if (child->getName() != "Search History")
            continue;
        for (PresetFolder* item : child->getChildren())
            folders.push_back(static_cast<PresetSearchItemFolder*>(item));
    }
    return folders;
}

// The id of a tag of the product's vocabulary, -1 when there is none.
std::int64_t tagIdOf(const char* groupName, const char* tagName)
{
    const AM_Tags::TagGroup* group = implOf(*bench().library.database).tags.findGroupByStoredName(groupName);
    if (group == nullptr)
        return -1;
    for (const AM_Tags::Tag& tag : group->tags) {
        if (tag.name == tagName)
            return tag.id;
    }
    return -1;
}

PresetSearchItemFolder* tagSearchFolder(ModulePresetList& list, benchmark::State& state)
{
    const std::int64_t electronic = tagIdOf("Kick", "Electronic");
    const std::int64_t excluded = tagIdOf("Kick", "808");
    const std::vector<PresetSearchItemFolder*> folders =
        historyFolders(list, {"preset 12 #Kick:Electronic"}, {excluded});
    if (folders.size() != 1 || electronic < 0 || excluded < 0 ||
        folders.front()->item->tagsIncluded != std::vector<std::int64_t>{electronic}) {
        state.SkipWithError("the search did not resolve its tag");
        return nullptr;
    }
    return folders.front();
}

void BM_SearchCount(benchmark::State& state)
{
    std::unique_ptr<ModulePresetList> list = bench().makeList(true);
    PresetSearchItemFolder* folder = tagSearchFolder(*list, state);
    if (folder == nullptr)
        return;
    std::int32_t count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = folder->getPresetCount());
    state.counters["presets"] = count;
}
BENCHMARK(BM_SearchCount)->Unit(benchmark::kMillisecond);

void BM_SearchList(benchmark::State& state)
{
    std::unique_ptr<ModulePresetList> list = bench().makeList(true);
    PresetSearchItemFolder* folder = tagSearchFolder(*list, state);
    if (folder == nullptr)
        return;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = folder->getPresetList().size();
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SearchList)->Unit(benchmark::kMillisecond);

void BM_RecountSearchFolders(benchmark::State& state)
{
    std::unique_ptr<ModulePresetList> list = bench().makeList(true);
    std::vector<std::string> lines;
    for (int n = 0; n < 10; ++n)
        lines.push_back("preset " + std::to_string(n * 11) + (n % 2 == 0 ? " #Kick:Electronic" : " author:7"));
    const std::vector<PresetSearchItemFolder*> folders = historyFolders(*list, lines, {});
    if (folders.size() != 10) {
        state.SkipWithError("the history does not hold ten searches");
        return;
    }
    for (auto _ : state) {
        for (PresetSearchItemFolder* folder : folders)
            folder->update();
    }
    state.counters["folders"] = static_cast<double>(folders.size());
}
BENCHMARK(BM_RecountSearchFolders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
