// The instrument's editor on its own skin (product/gui, 1200 x 600, page 2
// with the most controls shown) over the real instrument's bridge, drawn
// into an off-screen cairo surface. "fullRedraw" redraws the whole editor at
// the size given as the argument in percent (100, 150 and 200, the size
// menu's steps a user picks most), "fullRedrawWithBrowser" the same with the
// preset browser's overlay open (100 and 200); "tenSecondsOfTicks" runs the
// 333 idle ticks of ten seconds at the editor's 30 ms period with nothing
// changing, as the plug-in's editor ticks (the core's timer, the host's
// changes, the preset lists and the product's preset database, then the view
// manager), and reports the share of one core they take ("core_share"; the
// editor should stay at or under 0.003, 0.3 %). HOME points at a temporary
// folder for the run, with the tag files and factory presets the product's
// database scans, as the install puts them.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetManagerImpl.h"
#include "presets/AM_ProductPresetDatabase.h"
#include "product/AM_PluginAdapterCore.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

class OffscreenViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    AM_Context* getDrawContext() override { return context.get(); }
    void openGUI(float rect[4]) override
    {
        context = std::make_unique<AM_Cairo_Context>();
        AM_ViewMan::openGUI(rect);
        context->createOwnSurface(2400, 1200);
    }
    std::unique_ptr<AM_Cairo_Context> context;
};

struct Fixture {
    Fixture()
    {
        home = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("am-bench-home-%%%%%%");
        boost::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        installLibrary();
        core = AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "bench", nullptr,
                                            nullptr);
        bridge = std::make_unique<AM_Base_View_Interface>(*core, nullptr);
        viewMan = std::make_unique<OffscreenViewMan>(bridge.get(), nullptr);
        PluginIdentity identity = *core->engine().getProductInfo();
        identity.skinEditorEnabled = false;
        viewMan->setProductInfo(identity);
        viewMan->setResourcePath(AM_ViewResource::FOLDER, AM_PRODUCT_GUI_DIR);
        float rect[4] = {0, 0, 1200, 600};
        viewMan->openGUI(rect);
        viewMan->setRescaleCountdown(0);
        bridge->setPage(2);
    }
    // The product's preset library as the install leaves it: the tag files in
    // the support folder and the factory presets in the preset folder; the
    // preset manager opens the product's own database over them.
    void installLibrary()
    {
        namespace fs = boost::filesystem;
        const fs::path support = home / ".tarvo" / "Drumkrake" / "Support";
        const fs::path presets = home / ".tarvo" / "Drumkrake" / "Presets" / "Drumkrake";
        fs::create_directories(support);
        fs::create_directories(presets);
        const fs::path shipped = fs::path(AM_FACTORY_PRESET_DIR).parent_path() / "data";
        for (const char* name :
             {"Drumkrake_TagList.tags", "Drumkrake_TagList.nksmap", "Drumkrake_TagList_PredefinedSearches.json"}) {
            fs::copy_file(shipped / name, support / name, fs::copy_options::overwrite_existing);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(AM_FACTORY_PRESET_DIR))) {
            if (entry.path().extension() == ".z2o") {
                fs::copy_file(entry.path(), presets / entry.path().filename(), fs::copy_options::overwrite_existing);
            }
        }
        AM_PresetManagerImpl::instance().setDatabaseSource(std::make_shared<AM_ProductPresetDatabaseSource>());
    }
    // One tick of the plug-in's editor without its window.
    void tick()
    {
        core->onTimer();
        core->drainEditorChanges(nullptr, nullptr);
        bridge->tickPresetLists();
        viewMan->idle();
    }
    ~Fixture()
    {
        viewMan->closeGUI();
        viewMan.reset();
        bridge.reset();
        core.reset();
        AM_PresetManagerImpl::instance().forgetDatabases();
        boost::filesystem::remove_all(home);
    }
    boost::filesystem::path home;
    std::unique_ptr<AM_PluginAdapterCore> core;
    std::unique_ptr<AM_Base_View_Interface> bridge;
    std::unique_ptr<OffscreenViewMan> viewMan;
};

void fullRedraw(benchmark::State& state)
{
    Fixture fixture;
    fixture.viewMan->setScale(static_cast<float>(state.range(0)) / 100.0f);
    fixture.viewMan->redraw(nullptr);
    for (auto _ : state) {
        fixture.viewMan->redrawAll();
    }
}

// The same with the preset browser's overlay open over the page.
void fullRedrawWithBrowser(benchmark::State& state)
{
    Fixture fixture;
    auto* pane = dynamic_cast<AM_ViewControl*>(
        AM_GuiObject::findChildByName(fixture.viewMan->getFirstTopControl(), "PresetBrowserOVL"));
    if (!pane) {
        state.SkipWithError("the skin has no preset browser overlay");
        return;
    }
    pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    fixture.viewMan->setScale(static_cast<float>(state.range(0)) / 100.0f);
    fixture.viewMan->redraw(nullptr);
    for (auto _ : state) {
        fixture.viewMan->redrawAll();
    }
}

void tenSecondsOfTicks(benchmark::State& state)
{
    Fixture fixture;
    std::shared_ptr<AM_Presets::Database> database =
        AM_PresetManagerImpl::instance().getDatabase(fixture.core->engine().getProductInfo());
    if (!database) {
        state.SkipWithError("the product's preset database did not open");
        return;
    }
    // The first scan of the library ends before the idle is measured.
    const auto scanDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (database->state() != AM_Presets::ScanState::ready && std::chrono::steady_clock::now() < scanDeadline) {
        fixture.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (database->state() != AM_Presets::ScanState::ready) {
        state.SkipWithError("the product's preset database did not finish its scan");
        return;
    }
    fixture.viewMan->redrawAll();
    fixture.tick();
    constexpr int kTicks = 10000 / 30;
    double busySeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < kTicks; ++tick) {
            fixture.tick();
        }
        busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["core_share"] = busySeconds / (10.0 * static_cast<double>(state.iterations()));
}

} // namespace

BENCHMARK(fullRedraw)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(fullRedrawWithBrowser)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(tenSecondsOfTicks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
