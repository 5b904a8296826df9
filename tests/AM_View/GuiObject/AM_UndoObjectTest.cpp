/*
 * Checks which nodes the four tree walkers of AM_GuiObject reach, in what order, and which
 * records' done flags they change. A fixture builds one small tree of undo records that share a
 * log; each record adds its call and name there, so a single comparison of vectors covers both
 * order and reach. The walks differ only in the start node and in whether they go on to the
 * siblings after it. The done flags are read separately, since they never show in the log.
 */
#include "AM_View/GuiObject/AM_UndoObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

/// An undo record that writes every call, with its name, to a shared log.
class RecordingUndo : public AM_UndoObject {
public:
    RecordingUndo(const char* recordName, std::vector<std::string>& calls, bool reportsChange = false)
        : AM_UndoObject(nullptr)
        , log(calls)
        , changed(reportsChange)
    {
        setName(recordName);
    }
    void prepare() override { log.push_back(std::string("prepare ") + getName()); }
    bool capture() override
    {
        log.push_back(std::string("capture ") + getName());
        return changed;
    }
    // Only logs: neither this nor redo() touches the done flag, so a flag that changes during a
    // walk was changed outside these overrides.
    void undo() override { log.push_back(std::string("undo ") + getName()); }
    void redo() override { log.push_back(std::string("redo ") + getName()); }

private:
    // Refers to the fixture's vector, which therefore has to outlive the record.
    std::vector<std::string>& log;
    bool changed;
};

// chain root:  step                           next (a following step)
//              +- a                           +- n1
//              +- b   (reports a change)
//              |  +- b1
//              +- plain (not a record)
//                 +- hidden (a record below a non-record: never walked)
struct Steps {
    // Declared before `root`, so it is destroyed after it: the records hold a reference to this
    // vector.
    std::vector<std::string> log;
    RecordingUndo* step = nullptr;
    std::unique_ptr<AM_Tree> root;

    Steps()
    {
        step = new RecordingUndo("step", log);
        // `root` owns the node from here on; `step` stays as a plain pointer with the concrete
        // type.
        root.reset(step);
        auto* a = new RecordingUndo("a", log);
        // The one record on the walked paths that answers true. b1 comes after it, so its log
        // entry shows whether a walk goes on after a true answer.
        auto* b = new RecordingUndo("b", log, true);
        auto* plain = new AM_GuiObject(nullptr);
        plain->setName("plain");
        step->addChild(a);
        step->addChild(b);
        b->addChild(new RecordingUndo("b1", log));
        step->addChild(plain);
        plain->addChild(new RecordingUndo("hidden", log, true));
        auto* next = new RecordingUndo("next", log);
        step->appendSibling(next);
        next->addChild(new RecordingUndo("n1", log));
    }

    // Searches from `step` and also finds "hidden", "next" and "n1". A node that is not a
    // RecordingUndo, such as "plain", gives null.
    RecordingUndo* find(const char* name)
    {
        return dynamic_cast<RecordingUndo*>(AM_GuiObject::findChildByName(step, name));
    }
};

enum class Walker { VisitAll, AnyChanged, ResetAll, SetAll };

struct WalkCase {
    const char* label;
    Walker walker;
    const char* start;
    // True keeps the walk to `start` and what is below it; false adds the siblings that follow
    // `start`.
    bool onlyThis;
    std::vector<std::string> calls;
};

TEST(UndoWalkers, CallOrderAndReach)
{
    const WalkCase cases[] = {
        {"visitAll, one step", Walker::VisitAll, "step", true,
         {"prepare step", "prepare a", "prepare b", "prepare b1"}},
        {"visitAll, the chain", Walker::VisitAll, "step", false,
         {"prepare step", "prepare a", "prepare b", "prepare b1", "prepare next", "prepare n1"}},
        {"visitAll from a child: its following siblings, not its parent", Walker::VisitAll, "a", false,
         {"prepare a", "prepare b", "prepare b1"}},
        {"resetAll: the record before its children, no following step", Walker::ResetAll, "step", true,
         {"undo step", "undo a", "undo b", "undo b1"}},
        {"setAll, the chain", Walker::SetAll, "step", false,
         {"redo step", "redo a", "redo b", "redo b1", "redo next", "redo n1"}},
        {"anyChanged asks every record after b's true", Walker::AnyChanged, "step", true,
         {"capture step", "capture a", "capture b", "capture b1"}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new tree for each case, so the log holds the calls of one walk only.
        Steps steps;
        RecordingUndo* start = steps.find(c.start);
        ASSERT_NE(start, nullptr);
        switch (c.walker) {
        case Walker::VisitAll:
            AM_GuiObject::visitAll(start, c.onlyThis);
            break;
        case Walker::AnyChanged:
            EXPECT_TRUE(AM_GuiObject::anyChanged(start, c.onlyThis));
            break;
        case Walker::ResetAll:
            AM_GuiObject::resetAll(start, c.onlyThis);
            break;
        case Walker::SetAll:
            AM_GuiObject::setAll(start, c.onlyThis);
            break;
        }
        EXPECT_EQ(steps.log, c.calls);
    }
}

TEST(UndoWalkers, AnyChangedIsFalseWhenNoRecordChanged)
{
    Steps steps;
    EXPECT_FALSE(AM_GuiObject::anyChanged(steps.find("next"), true));
    EXPECT_EQ(steps.log, (std::vector<std::string>{"capture next", "capture n1"}));
    // A null start is accepted and counts as no change.
    EXPECT_FALSE(AM_GuiObject::anyChanged(nullptr, false));
}

TEST(UndoWalkers, ResetAndSetClearAndSetDoneOnTheWalkedRecordsOnly)
{
    Steps steps;
    const std::set<std::string> walked = {"step", "a", "b", "b1"};
    const char* all[] = {"step", "a", "b", "b1", "hidden", "next", "n1"};
    for (const char* name : all) {
        EXPECT_TRUE(steps.find(name)->isDone()) << name << " is done after construction";
    }

    AM_GuiObject::resetAll(steps.step, true);
    for (const char* name : all) {
        // Expects false exactly for the walked names: "a" has count 1, so it must not be done,
        // while "hidden" has count 0 and must still be done.
        EXPECT_EQ(steps.find(name)->isDone(), walked.count(name) == 0) << name;
    }

    AM_GuiObject::setAll(steps.step, true);
    for (const char* name : all) {
        EXPECT_TRUE(steps.find(name)->isDone()) << name;
    }
}

} // namespace
