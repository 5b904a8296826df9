// What each format's host hears of the product editor's edits, under an X
// server of the test's own, driven with xdotool in the project's CLAP, VST3
// and VST2 test hosts: every value inside its parameter's begin and end,
// never an empty gesture, no value twice in a row, and keys on the control
// under the pointer only.

#include "AM_XvfbSupport.h"

#include "integration/AM_TestHost.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using AM_TestHost::Format;
using AM_TestHost::Instance;
using AM_TestHost::Kind;

// Centres of controls of the first page at scale 1 (the layout of tools/skin).
constexpr int kKnobX = 449 + 19, kKnobY = 111 + 19;       // VCC Porta
constexpr int kOtherKnobX = 99 + 19, kOtherKnobY = 197 + 19; // VCC FTun
constexpr int kSwitchX = 378 + 22, kSwitchY = 120 + 10;   // VCC PortaM
constexpr int kChoiceX = 86 + 32, kChoiceY = 119 + 11;    // VCC Mode

void installEditorFiles()
{
    namespace fs = boost::filesystem;
    const fs::path home(std::getenv("HOME"));
    const fs::path data = home / ".tarvo" / "Drumkrake.data";
    fs::create_directories(data / "GUI");
    fs::create_directories(home / ".tarvo" / "Drumkrake" / "Data");
    fs::create_directories(home / ".tarvo" / "Drumkrake" / "Support");
    for (const char* name : {"Drumkrake.txt", "DrumkrakeSkin.txt", "Drumkrakedefault.txt"}) {
        fs::copy_file(fs::path(AM_PRODUCT_GUI_DIR) / name, data / "GUI" / name, fs::copy_options::overwrite_existing);
    }
    fs::copy_file(AM_DIALOG_PROGRAM, data / "dialog", fs::copy_options::overwrite_existing);
    fs::permissions(data / "dialog", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exe |
                                         fs::perms::others_read | fs::perms::others_exe);
}

std::string modulePath(Kind kind)
{
    const std::string dir = AM_DRUMKRAKE_DIR;
    switch (kind) {
    case Kind::Clap: return dir + "/Drumkrake.clap";
    case Kind::Vst3: return dir + "/Drumkrake.vst3";
    case Kind::Vst2: return dir + "/Drumkrake.so";
    }
    return dir;
}

// One host event: kind 'B', 'V' or 'E', the host's parameter id, the value.
struct Heard {
    char kind;
    std::string id;
    double value;
};

std::vector<Heard> parse(const std::vector<std::string>& lines)
{
    std::vector<Heard> out;
    for (const std::string& line : lines) {
        const size_t space = line.find(' ', 2);
        Heard heard{line[0], line.substr(2, space == std::string::npos ? std::string::npos : space - 2), 0.0};
        if (heard.kind == 'V' && space != std::string::npos) {
            heard.value = std::atof(line.c_str() + space + 1);
        }
        out.push_back(heard);
    }
    return out;
}

// Every value inside its parameter's begin and end, every gesture with at
// least one value, no value equal to the one before it: "" when so, else
// what breaks the rule.
std::string gestureFault(const std::vector<Heard>& events)
{
    std::set<std::string> open;
    std::set<std::string> edited;
    std::vector<std::pair<std::string, double>> last;
    for (const Heard& e : events) {
        if (e.kind == 'B') {
            if (!open.insert(e.id).second) {
                return "a second begin of " + e.id;
            }
            edited.erase(e.id);
        } else if (e.kind == 'V') {
            if (open.count(e.id) == 0) {
                return "a value of " + e.id + " outside begin and end";
            }
            for (auto& [id, value] : last) {
                if (id == e.id && value == e.value) {
                    return "the same value of " + e.id + " twice";
                }
            }
            std::erase_if(last, [&](const auto& entry) { return entry.first == e.id; });
            last.emplace_back(e.id, e.value);
            edited.insert(e.id);
        } else if (e.kind == 'E') {
            if (open.erase(e.id) == 0) {
                return "an end of " + e.id + " without its begin";
            }
            if (edited.count(e.id) == 0) {
                return "an empty gesture of " + e.id;
            }
        }
    }
    return open.empty() ? "" : "a gesture left open";
}

std::set<std::string> idsOf(const std::vector<Heard>& events)
{
    std::set<std::string> ids;
    for (const Heard& e : events) {
        ids.insert(e.id);
    }
    return ids;
}

std::vector<double> valuesOf(const std::vector<Heard>& events)
{
    std::vector<double> values;
    for (const Heard& e : events) {
        if (e.kind == 'V') {
            values.push_back(e.value);
        }
    }
    return values;
}

bool xdo(const std::vector<std::string>& arguments)
{
    return AM_Test::xdotool(arguments);
}

std::string num(int v)
{
    return std::to_string(v);
}

class EditorGestures : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        installEditorFiles();
        std::string error;
        format = Format::open(GetParam(), modulePath(GetParam()), error);
        ASSERT_TRUE(format) << error;
        instance = format->create(0);
        ASSERT_TRUE(instance);
    }
    void TearDown() override
    {
        if (instance) {
            instance->closeEditor();
        }
        instance.reset();
        format.reset();
    }
    // The editor's turns until it handled the input sent so far.
    bool caughtUp(AM_Test::Xvfb& server)
    {
        return AM_Test::caughtUp(server, [&] { instance->editorIdle(); });
    }
    // What the host heard during action, the editor's turns included: until
    // a gesture has ended when the action makes one (else until the editor
    // handled all the action's input, after which nothing may have been
    // heard).
    std::vector<Heard> heardDuring(AM_Test::Xvfb& server, const std::function<void()>& action, bool gesture)
    {
        const size_t before = instance->editorEvents().size();
        const auto since = [&] {
            const std::vector<std::string> all = instance->editorEvents();
            return parse(std::vector<std::string>(
                all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()));
        };
        action();
        if (gesture) {
            const auto ended = [&] {
                const std::vector<Heard> heard = since();
                return !heard.empty() && heard.back().kind == 'E';
            };
            until(server, ended, "the gesture's end");
        } else {
            caughtUp(server);
        }
        return since();
    }
    // The editor's turns until `done`; a failure naming `what` when it never comes.
    bool until(AM_Test::Xvfb& server, const std::function<bool()>& done, const std::string& what)
    {
        return AM_Test::waitUntil(xcb_get_file_descriptor(server.client), [&] { instance->editorIdle(); }, done, what);
    }
    // A press at (x, y), moves of dy pixels each, and the release there.
    void drag(AM_Test::Xvfb& server, int x, int y, const std::vector<int>& moves)
    {
        ASSERT_TRUE(AM_Test::pastDoubleClickTime(server, [&] { instance->editorIdle(); }));
        ASSERT_TRUE(xdo({"mousemove", "--sync", num(x), num(y), "mousedown", "1"}));
        ASSERT_TRUE(caughtUp(server));
        int at = y;
        for (int dy : moves) {
            at += dy;
            ASSERT_TRUE(xdo({"mousemove", "--sync", num(x), num(at)}));
            ASSERT_TRUE(caughtUp(server));
        }
        ASSERT_TRUE(xdo({"mouseup", "1"}));
    }
    std::shared_ptr<Format> format;
    std::unique_ptr<Instance> instance;
};

TEST_P(EditorGestures, EveryValueInsideOneGestureAndNoEmptyOne)
{
    AM_START_XVFB(server);
    const xcb_window_t parent = server.makeParent(1200, 600);
    ASSERT_TRUE(instance->openEditor(parent));
    ASSERT_TRUE(caughtUp(server));

    struct Row {
        const char* name;
        std::function<void()> action;
        // Checks beyond the gesture rule, on what the host heard.
        std::function<void(const std::vector<Heard>&)> check;
        bool gesture = true; // the action makes one (heard once it has ended)
    };
    std::vector<double> dragged;
    std::string choiceId;
    const auto nothing = [](const std::vector<Heard>& heard) { EXPECT_TRUE(heard.empty()) << heard.size() << " events"; };
    const auto oneGesture = [](const std::vector<Heard>& heard) {
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_EQ(heard[0].kind, 'B');
        EXPECT_EQ(heard[1].kind, 'V');
        EXPECT_EQ(heard[2].kind, 'E');
        EXPECT_EQ(idsOf(heard).size(), 1u);
    };

    const auto rightClick = [&](int x, int y) {
        return [&, x, y] {
            ASSERT_TRUE(xdo({"mousemove", "--sync", num(x), num(y), "click", "3"}));
            // The menu the press opened goes without a choice.
            ASSERT_TRUE(until(
                server, [&] { return AM_Test::helperMenuHoldsKeyboard(server.client); },
                "the helper's menu holding the keyboard"));
            xdo({"key", "Escape"});
            ASSERT_TRUE(until(server, [&] { return AM_Test::helperWindowsShown() == 0; }, "the helper's menu gone"));
        };
    };
    const Row rows[] = {
        {"a right-click on a knob", rightClick(kKnobX, kKnobY), nothing, false},
        {"a right-click on a switch", rightClick(kSwitchX, kSwitchY), nothing, false},
        {"a knob drag", [&] { drag(server, kKnobX, kKnobY, {-4, -4, -4, -4}); },
         [&](const std::vector<Heard>& heard) {
             EXPECT_EQ(idsOf(heard).size(), 1u);
             dragged = valuesOf(heard);
             EXPECT_FALSE(dragged.empty());
         }},
        {"Ctrl+Z after the drag", [&] { ASSERT_TRUE(xdo({"mousemove", "--sync", num(kKnobX), num(kKnobY), "key", "ctrl+z"})); },
         oneGesture},
        {"Ctrl+Shift+Z redoes the drag", [&] { ASSERT_TRUE(xdo({"key", "ctrl+shift+z"})); },
         [&](const std::vector<Heard>& heard) {
             oneGesture(heard);
             ASSERT_EQ(heard.size(), 3u);
             ASSERT_FALSE(dragged.empty());
             EXPECT_EQ(heard[1].value, dragged.back()) << "the value is back";
         }},
        // Sixty moves of a pixel over a choice of few values: most of them
        // land on the value already set.
        {"a choice dragged a pixel at a time, back and forth",
         [&] {
             std::vector<int> moves(30, -1);
             moves.insert(moves.end(), 10, 1);
             moves.insert(moves.end(), 20, -1);
             drag(server, kChoiceX, kChoiceY, moves);
         },
         [&](const std::vector<Heard>& heard) {
             EXPECT_EQ(idsOf(heard).size(), 1u);
             choiceId = heard.empty() ? "" : heard.front().id;
             const std::vector<double> values = valuesOf(heard);
             EXPECT_FALSE(values.empty());
             EXPECT_EQ(std::set<double>(values.begin(), values.end()).size(), values.size()) << "each value once";
         }},
        {"undo of the choice", [&] { ASSERT_TRUE(xdo({"key", "ctrl+z"})); },
         [&](const std::vector<Heard>& heard) {
             oneGesture(heard);
             EXPECT_EQ(idsOf(heard), std::set<std::string>{choiceId});
         }},
        {"arrow keys over one knob",
         [&] { ASSERT_TRUE(xdo({"mousemove", "--sync", num(kOtherKnobX), num(kOtherKnobY), "key", "Up", "Up", "Down"})); },
         [&](const std::vector<Heard>& heard) {
             EXPECT_EQ(idsOf(heard).size(), 1u) << "only the control under the pointer";
             EXPECT_FALSE(heard.empty());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Heard> heard = heardDuring(server, row.action, row.gesture);
        EXPECT_EQ(gestureFault(heard), "");
        row.check(heard);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorGestures, ::testing::Values(Kind::Clap, Kind::Vst3, Kind::Vst2),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(AM_TestHost::kindName(info.param)); });

} // namespace
