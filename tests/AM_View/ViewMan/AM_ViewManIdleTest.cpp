// The view manager's idle on a headless editor: timer clients (a removal
// during the walk is deferred), preset steps one per idle, the job queue one
// job at a time, and the delayed rescale.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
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
        if (type == AM_ViewMan::MSG_SCALE_CHANGED) {
            ++scaleMessages;
        }
        AM_ViewControl::handleMessage(sender, type, value, data);
    }
    int32_t scaleMessages = 0;
};

struct IdleRig {
    IdleRig()
    {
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
