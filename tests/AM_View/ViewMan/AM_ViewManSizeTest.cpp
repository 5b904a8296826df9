// The editor's readers of outside data stay linear in their input: a skin of
// many records and a preferences file of many keys open and close in a time
// that grows with the input, not with its square. Each test compares the
// thread's CPU time at two sizes ten times apart, so the machine's speed and
// load cancel out: linear growth gives about ten, the quadratic readers these
// replaced gave a hundred and more (a 100k-record skin took a minute).

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AM_View/support/AM_HeadlessViewMan.h"
#include "AM_View/support/AM_LogCapture.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>

namespace {

// Ten times the input may cost at most this many times the time. Linear
// readers measure 10-21 here (the large tree no longer fits in the caches,
// and other processes share them), and up to 30 on a loaded machine; the
// quadratic ones gave a hundred and more.
constexpr double kGrowthBound = 45.0;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Phases {
    double open = 0.0;
    double close = 0.0;
};

// The CPU time of opening and of closing an editor on `script`, after
// `prepare` (the best of two runs: the small size is the noisier one).
Phases timeEditor(const std::string& script, const std::function<void()>& prepare = {})
{
    Phases best{1e9, 1e9};
    for (int run = 0; run < 2; ++run) {
        if (prepare) {
            prepare();
        }
        AM_HeadlessEditor editor;
        editor.writeScript(script);
        editor.make();
        const double start = threadSeconds();
        editor.open();
        const double opened = threadSeconds();
        editor.close();
        const double closed = threadSeconds();
        best.open = std::min(best.open, opened - start);
        best.close = std::min(best.close, closed - opened);
    }
    return best;
}

constexpr char kMain[] = "CONTROL type='Pane' name='Main' bounds='0 0 400 300'\n";

std::string skinOf(int count, const char* kind)
{
    std::string script = kMain;
    script.reserve(static_cast<size_t>(count) * 120u);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (std::string(kind) == "controls") {
            script += "CONTROL type='Label' name='L" + n + "' bounds='0 0 40 12' parent='Main'\n";
            script += "PROPERTY control='L" + n + "' name='colours' id='0' value='none'\n";
        } else if (std::string(kind) == "colours") {
            script += "COLOUR name='c" + n + "' rgba='3c6a9cff'\n";
        } else {
            script += "GRAPHIC name='g" + n + "' type='rounded rect' path='3'\n";
        }
    }
    return script;
}

void expectLinear(const Phases& small, const Phases& large, const char* what)
{
    EXPECT_LT(large.open, kGrowthBound * std::max(small.open, 1e-4))
        << what << ": opening took " << small.open << " s and then " << large.open << " s";
    EXPECT_LT(large.close, kGrowthBound * std::max(small.close, 1e-4))
        << what << ": closing took " << small.close << " s and then " << large.close << " s";
}

std::string preferencesFolder()
{
    return AM_Test::tempHome() + "/.tarvo/Drumkrake/Support";
}

std::string preferencesFile()
{
    return preferencesFolder() + "/com.tarvo.Drumkrake.Preferences.txt";
}

// A preferences file of `count` distinct keys nothing in the product asks for.
void writeJunkPreferences(int count)
{
    boost::filesystem::create_directories(preferencesFolder());
    std::string text = "V_PROPERTY name='Author' id='0' value=''\n";
    text.reserve(static_cast<size_t>(count) * 64u);
    for (int i = 0; i < count; ++i) {
        text += "V_PROPERTY name='Preference' id='" + std::to_string(i % 7) + "' value='Junk:Key" + std::to_string(i) +
                ":" + std::to_string(i) + "'\n";
    }
    ASSERT_TRUE(AM_Test::writeFile(preferencesFile(), text));
}

} // namespace

// 100k Labels with a PROPERTY each under one parent (the sibling list used
// to be walked to its end for every new child), and 100k colours or
// graphics (closing used to search the object table for each one).
TEST(ViewManSize, ManyRecordsOpenAndCloseInLinearTime)
{
    for (const char* kind : {"controls", "colours", "graphics"}) {
        SCOPED_TRACE(kind);
        const Phases small = timeEditor(skinOf(10000, kind));
        const Phases large = timeEditor(skinOf(100000, kind));
        expectLinear(small, large, kind);
    }
}

// 50k distinct unknown keys: each used to be searched for in a list of all
// the others, and all of them were written back for the next open to pay
// again. Now the store finds keys by an index, and keys nothing asks for
// are written back only up to a cap, with a logged line.
TEST(ViewManSize, ManyPreferenceKeysReadInLinearTimeAndAreNotAllWrittenBack)
{
    const Phases small = timeEditor(kMain, [] { writeJunkPreferences(5000); });
    AM_LogCapture log;
    const Phases large = timeEditor(kMain, [] { writeJunkPreferences(50000); });
    expectLinear(small, large, "preference keys");

    const std::string written = AM_Test::readFile(preferencesFile());
    EXPECT_LT(std::count(written.begin(), written.end(), '\n'), 5000) << "the file kept the junk";
    const std::string logged = log.take();
    EXPECT_NE(logged.find("not written back"), std::string::npos) << logged;
}
