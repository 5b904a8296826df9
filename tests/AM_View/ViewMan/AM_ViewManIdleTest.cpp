// The view manager's idle on a headless editor: timer clients (a removal
// during the walk is deferred), preset steps one per idle, the job queue one
// job at a time, and the delayed rescale.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "graphics/linux/AM_CairoTestSupport.h"
#include "presets/AM_PresetListTestKit.h"
#include "presets/ModulePresetList.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/linux/AM_Cairo_Graphic.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kSkin[] = "CONTROL type='Layout-Stack' name='Main' bounds='0 0 400 300'\n";

struct Client : AM_TimerClient {
    Client(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    bool onTimerTick() override
    {
        log.push_back(name);
        if (removeOther) {
            list->removeTimerClient(removeOther);
        }
        return stay;
    }
    std::vector<std::string>& log;
    const char* name;
    bool stay = true;
    AM_TimerClient* removeOther = nullptr;
    AM_TimerClientList* list = nullptr;
};

struct Job : AM_ViewJob {
    Job(std::vector<std::string>& log, const char* name, bool starts) : log(log), name(name), starts(starts) {}
    ~Job() override { log.push_back(std::string(name) + " deleted"); }
    bool start() override { return log.push_back(std::string(name) + " start"), starts; }
    void show() override { log.push_back(std::string(name) + " show"); }
    bool isDone() override { return done; }
    std::vector<std::string>& log;
    const char* name;
    bool starts;
    bool done = false;
};

class ScaleWatcher : public AM_ViewControl {
public:
    using AM_ViewControl::AM_ViewControl;
    const char* getTypeName() const override { return "ScaleWatcher"; }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::SCALE_CHANGED) {
            ++scaleMessages;
        }
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    int32_t scaleMessages = 0;
};

// A skin image that notes, when it loads, how many images the loader's run
// had loaded before its pass (0, 10, 20: the pass it belongs to) and the name
// of the thread that loads it.
class WatchedImage : public AM_Cairo_Graphic {
public:
    WatchedImage(AM_ViewMan& viewMan, const std::string& path, const std::string& file)
        : AM_Cairo_Graphic(&viewMan, path, file.c_str(), 0), loader(viewMan.getImageLoader())
    {
    }
    void load() override
    {
        if (!isLoaded() && !loadedBefore.exchange(true)) {
            countBefore = loader.getLoadedCount();
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name; // read after the loader is joined
        }
        AM_Cairo_Graphic::load();
    }
    AM_ImageLoader& loader;
    std::atomic<bool> loadedBefore{false};
    std::atomic<int32_t> countBefore{-1};
    std::string threadName;
};

// 25 PNG files of 24 x 24 written with cairo (the tests carry no binary
// images), each an unloaded image graphic "img N" of the editor.
std::vector<WatchedImage*> addFixtureImages(AM_ViewMan& viewMan)
{
    const std::string folder = AM_Test::makeTempDir("images");
    std::vector<WatchedImage*> images;
    for (int32_t i = 0; i < 25; ++i) {
        const std::string file = "img " + std::to_string(i) + ".png";
        AM_CairoTest::writePng(folder + "/" + file, 24, 24, 0x204080ffu + static_cast<uint32_t>(i) * 0x08000000u);
        auto* image = new WatchedImage(viewMan, folder + "/" + file, file); // owned by the graphic chain
        viewMan.addGraphic(image);
        images.push_back(image);
    }
    return images;
}

void waitForTheLoader(AM_ViewMan& viewMan)
{
    // Bounded so that a hung loader fails the test instead of the suite.
    for (int32_t i = 0; i < 20000 && viewMan.getImageLoader().isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(viewMan.getImageLoader().isRunning());
}

// Notes each idle step it takes part in: its timer call (the timer chain),
// its wheel gesture's end, its drawing and the scale message.
class StepWatcher : public AM_ViewControl {
public:
    StepWatcher(AM_ViewManBase* owner, const float rect[4], std::vector<std::string>& log)
        : AM_ViewControl(owner, rect), log(log)
    {
        setNeedsTimer(true);
    }
    const char* getTypeName() const override { return "StepWatcher"; }
    void onTimer() override { log.push_back("chain tick"); }
    void endWheelGesture() override { log.push_back("gesture end"); }
    void drawInRect(AM_Context&, const float*, bool, bool, bool) override { log.push_back("draw"); }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == AM_ControlMessage::SCALE_CHANGED) {
            log.push_back("scale");
        }
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    std::vector<std::string>& log;
};

struct IdleRig {
    IdleRig(int32_t* updCplx = nullptr, int32_t* target = nullptr)
    {
        if (updCplx && target) {
            *updCplx = editor.engine.addParameter("PCore", "updCplx", "update complex", AM_ParamTypeInteger, 0, 100000);
            *target = editor.engine.addParameter("VCF1", "Cut", "Cutoff", AM_ParamTypeReal, 0.0f, 1.0f, 0.25f);
        }
        editor.writeScript(kSkin);
        viewMan = &editor.open(400, 300);
        viewMan->setRescaleCountdown(0);
    }
    AM_HeadlessEditor editor;
    AM_HeadlessViewMan* viewMan = nullptr;
};

} // namespace

TEST(ViewManIdle, TimerClientsLeaveAfterTheWalk)
{
    IdleRig rig;
    std::vector<std::string> log;
    Client a(log, "a"), b(log, "b"), c(log, "c");
    a.list = rig.viewMan;
    a.removeOther = &b; // asked during the walk: b still gets this tick
    c.stay = false;
    for (Client* client : {&a, &b, &c, &a}) {
        rig.viewMan->addTimerClient(client);
    }
    EXPECT_EQ(rig.viewMan->getTimerClientCount(), 3);
    rig.viewMan->idle();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rig.viewMan->getTimerClientCount(), 1);
    log.clear();
    a.removeOther = nullptr;
    rig.viewMan->idle();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    rig.viewMan->removeTimerClient(&a);
    rig.viewMan->removeTimerClient(&a); // not there: nothing
    EXPECT_EQ(rig.viewMan->getTimerClientCount(), 0);
}

TEST(ViewManIdle, PresetStepsJobsAndTheRescaleTakeOneIdleEach)
{
    std::vector<std::string> log; // outlives the jobs the closing deletes
    IdleRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setPendingPresetSteps(-3);
    vm.queueJob(std::make_unique<Job>(log, "broken", false));
    auto shown = std::make_unique<Job>(log, "box", true);
    Job* box = shown.get();
    vm.queueJob(std::move(shown));
    vm.queueJob(std::make_unique<Job>(log, "later", true));

    const float rect[4] = {0, 0, 10, 10};
    auto* watcher = new ScaleWatcher(&vm, rect); // owned by the tree
    vm.getRootView()->addChildControl(watcher, AM_ViewControl::ALL_LAYERS, false);
    vm.setRescaleCountdown(5);

    for (int idle = 1; idle <= 5; ++idle) {
        vm.idle();
        EXPECT_EQ(vm.getPendingPresetSteps(), std::min(0, -3 + idle));
        EXPECT_EQ(watcher->scaleMessages, idle == 5 ? 1 : 0) << "idle " << idle;
    }
    // A box that cannot be built is dropped; the next waits for the next idle.
    EXPECT_EQ(log, (std::vector<std::string>{"broken start", "broken deleted", "box start", "box show"}));
    EXPECT_EQ(vm.getCurrentJob(), box);
    box->done = true;
    log.clear();
    vm.idle();
    EXPECT_EQ(log, (std::vector<std::string>{"box deleted", "later start", "later show"}));
    vm.idle();
    EXPECT_EQ(watcher->scaleMessages, 1) << "the rescale runs once";
}

TEST(ViewManIdle, TheImageLoaderStartsOnceThePresetListIsReadyAndCloseJoinsIt)
{
    IdleRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    // A long first wait keeps the run going until closeGUI stops it.
    vm.setImageLoaderTiming(AM_ImageLoader::Timing{std::chrono::milliseconds(60000), std::chrono::milliseconds(1)});
    ASSERT_TRUE(vm.isImageLoadRequested());
    vm.idle();
    EXPECT_FALSE(vm.getImageLoader().isRunning()) << "not before the preset list is ready";
    vm.setPresetListReady();
    vm.idle();
    EXPECT_TRUE(vm.getImageLoader().isRunning());
    EXPECT_FALSE(vm.isImageLoadRequested());
    vm.closeGUI();
    EXPECT_FALSE(vm.getImageLoader().isRunning());
}

TEST(ViewManIdle, TheLoaderInstallsTwentyFiveImagesTenAtATimeOnItsNamedThread)
{
    IdleRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setImageLoaderTiming(AM_ImageLoader::Timing{std::chrono::milliseconds(0), std::chrono::milliseconds(1)});
    const std::vector<WatchedImage*> images = addFixtureImages(vm);
    for (WatchedImage* image : images) {
        image->addReference(); // as a pane of the skin would
    }
    vm.setPresetListReady();
    vm.idle();
    waitForTheLoader(vm);
    // It ends only after a pass that loads nothing, with all of them loaded.
    EXPECT_EQ(vm.getImageLoader().getLoadedCount(), 25);
    std::vector<int32_t> passes(3, 0);
    for (WatchedImage* image : images) {
        EXPECT_TRUE(image->isLoaded());
        EXPECT_EQ(image->getWidth(), 24);
        EXPECT_EQ(image->threadName, "com.tarvo.Drumk") << "the name keeps its first 15 characters";
        const int32_t before = image->countBefore;
        ASSERT_TRUE(before == 0 || before == 10 || before == 20) << before;
        ++passes[static_cast<size_t>(before / 10)];
    }
    EXPECT_EQ(passes, (std::vector<int32_t>{10, 10, 5}));
    vm.idle();
    EXPECT_FALSE(vm.getImageLoader().isRunning()) << "one run per construction";
    vm.closeGUI();
}

// Under ThreadSanitizer: the loader decodes the skin's images while the
// editor thread rebuilds the tree from a script whose panes draw those
// images, and redraws it, several times over.
TEST(ViewManIdle, ATreeRebuildWhileTheLoaderRunsSharesNoUnguardedState)
{
    IdleRig rig;
    AM_HeadlessViewMan& vm = *rig.viewMan;
    vm.setImageLoaderTiming(AM_ImageLoader::Timing{std::chrono::milliseconds(0), std::chrono::milliseconds(2)});
    const std::vector<WatchedImage*> images = addFixtureImages(vm);
    std::string skin = "CONTROL type='Pane' name='Theme' bounds='0 0 400 300'\n";
    for (int32_t i = 0; i < 25; ++i) {
        const std::string name = "P" + std::to_string(i);
        skin += "CONTROL type='Pane' name='" + name + "' bounds='" + std::to_string(i % 5 * 80) + " " +
                std::to_string(i / 5 * 60) + " 80 60' parent='Theme'\n";
        skin += "PROPERTY control='" + name + "' name='graphics' id='0' value='img " + std::to_string(i) + "'\n";
    }
    // The run starts over all 25 (the idle's redraw would load drawn images itself).
    for (WatchedImage* image : images) {
        image->addReference();
    }
    vm.setPresetListReady();
    vm.idle();
    ASSERT_FALSE(vm.isImageLoadRequested()) << "the run started";
    for (int32_t round = 0; round < 6 || vm.getImageLoader().isRunning(); ++round) {
        vm.createRootView();
        ASSERT_TRUE(vm.parseGuiScriptText(skin, nullptr, 0));
        vm.redrawAll();
        vm.idle();
        ASSERT_LT(round, 20000) << "the loader never ended";
    }
    waitForTheLoader(vm);
    for (WatchedImage* image : images) {
        EXPECT_TRUE(image->isLoaded());
    }
    vm.closeGUI();
}

TEST(ViewManIdle, PendingPresetStepsLoadOnePresetPerIdleThroughThePresetList)
{
    std::unique_ptr<AM_PresetListTest::TestInstrument> instrument = AM_PresetListTest::makeInstrument();
    {
        AM_PresetListTest::TestEditor presets(*instrument); // outlives the bridge's lists
        IdleRig rig;
        AM_HeadlessViewMan& vm = *rig.viewMan;
        vm.setPresetListEditor(&presets);
        rig.editor.bridge.addModulePresetList("Presets", "Presets", kPresetListAllFormats, 0);
        ModulePresetList* list = rig.editor.bridge.findPresetList("Presets");
        ASSERT_NE(list, nullptr);
        for (const auto& [name, gain] : {std::pair{"Alpha", 1.0f}, std::pair{"b", 2.0f}, std::pair{"gamma", 3.0f}}) {
            instrument->setValue("Gain", gain);
            ASSERT_TRUE(list->savePatch(name, false)) << name;
        }
        ASSERT_EQ(list->currentPresetName, "gamma");
        // Three steps back from "gamma": "b", "Alpha", then round to "gamma".
        vm.setPendingPresetSteps(-3);
        const struct {
            int32_t stepsLeft;
            const char* name;
            float gain;
        } idles[] = {{-2, "b", 2.0f}, {-1, "Alpha", 1.0f}, {0, "gamma", 3.0f}, {0, "gamma", 3.0f}};
        for (const auto& expected : idles) {
            vm.idle();
            EXPECT_EQ(vm.getPendingPresetSteps(), expected.stepsLeft);
            EXPECT_EQ(list->currentPresetName, expected.name);
            EXPECT_EQ(instrument->value("Gain"), expected.gain);
        }
        vm.setPendingPresetSteps(1);
        vm.idle();
        EXPECT_EQ(list->currentPresetName, "Alpha") << "a positive count steps forward";
        rig.editor.destroy();
        rig.editor.bridge.clearModulePresetLists();
    }
    AM_PresetListTest::tearDown(instrument);
}

TEST(ViewManIdle, OneIdleTakesItsStepsInOrder)
{
    int32_t updCplx = -1;
    int32_t target = -1;
    std::vector<std::string> log; // outlives the job the closing deletes
    IdleRig rig(&updCplx, &target);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    const float rect[4] = {10, 10, 40, 40};
    auto* watcher = new StepWatcher(&vm, rect, log); // owned by the tree
    vm.addTopControl(watcher, nullptr);
    watcher->setEditMode(false); // the timer chain leaves out controls in edit mode
    vm.requestTimerChainUpdate();
    vm.scheduleGestureEnd(watcher);
    for (int32_t tick = 1; tick < AM_ViewMan::GESTURE_END_TICKS; ++tick) {
        vm.tickGestureEnd(); // the gesture's last tick falls to the idle
    }
    Client client(log, "client");
    vm.addTimerClient(&client);
    vm.queueJob(std::make_unique<Job>(log, "box", true));
    vm.requestInterfaceRefresh();
    vm.requestTheme(0);
    rig.editor.engine.setParameterValue(updCplx, false, static_cast<float>(target));
    vm.invalidateRect(rect);
    vm.setRescaleCountdown(1);
    rig.editor.bridge.idleLog = &log;
    vm.idle();
    rig.editor.bridge.idleLog = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"refresh", "poll", "box start", "box show", "update " + std::to_string(target),
                                             "notify", "gesture end", "client", "chain tick", "draw", "scale"}));
    EXPECT_EQ(vm.getPendingTheme(), -1) << "the theme request is taken";
    vm.removeTimerClient(&client);
}

TEST(ViewManIdle, UpdCplxResendsOnlyAParameterOfThisEngine)
{
    // The stored value names a parameter: a garbled or stale one must not
    // reach the bridge as an index.
    int32_t updCplx = -1;
    int32_t target = -1;
    IdleRig rig(&updCplx, &target);
    AM_HeadlessViewMan& vm = *rig.viewMan;
    std::vector<std::string> log;
    rig.editor.bridge.idleLog = &log;
    for (const float stored : {99999.0f, -4.0f, 0.0f, static_cast<float>(target)}) {
        SCOPED_TRACE(stored);
        log.clear();
        rig.editor.engine.setParameterValue(updCplx, false, stored);
        vm.idle();
        const bool resent = std::find(log.begin(), log.end(), "update " + std::to_string(target)) != log.end();
        EXPECT_EQ(resent, stored == static_cast<float>(target));
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("update", 0) == 0; }),
                  resent ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(rig.editor.engine.getParameterValue(target, false), 0.25f) << "set to its own value";
    rig.editor.bridge.idleLog = nullptr;
}
