/*
 * Exercises SharedProgress, the object through which one thread reports text, a progress value and
 * item counts while another thread reads them. The first three tests stay on one thread and pin
 * the starting values, the rule by which a text line enters the history, and that finishing
 * freezes nothing. The last test lets a writer thread race the main thread and afterwards counts
 * the history to show that no line was lost.
 */
#include "archive/AM_FileArchiveProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using AM_FileArchive::SharedProgress;
using Texts = std::vector<std::string>;

TEST(SharedProgress, NewObjectIsEmptyAndUnfinished)
{
    const SharedProgress progress;
    EXPECT_EQ(progress.text(), "");
    EXPECT_EQ(progress.progress(), 0.0f);
    EXPECT_EQ(progress.currentItem(), 0);
    EXPECT_EQ(progress.itemCount(), 0);
    EXPECT_FALSE(progress.isFinished());
    // The history starts with one empty line, not with no lines, so its last element equals text()
    // from the beginning.
    EXPECT_EQ(progress.history(), Texts{""});
}

TEST(SharedProgress, HistoryKeepsEveryLineThatDiffersFromItsPredecessor)
{
    struct Case {
        const char* what;
        Texts calls;
        Texts history;
    };
    // The expected histories include that initial empty line, which is why an empty first call
    // adds nothing. Only the direct predecessor counts: the second "A" in A, B, A is added again.
    const Case cases[] = {
        {"the same line twice adds it once", {"A", "A"}, {"", "A"}},
        {"A, B, A adds three lines", {"A", "B", "A"}, {"", "A", "B", "A"}},
        {"an empty line first changes nothing", {""}, {""}},
        {"a line differing only in length counts", {"A", "A "}, {"", "A", "A "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedProgress progress;
        for (const std::string& text : c.calls)
            progress.setText(text);
        EXPECT_EQ(progress.history(), c.history);
        EXPECT_EQ(progress.text(), c.history.back());
    }
}

TEST(SharedProgress, FinishedStaysWhileValuesStillChange)
{
    SharedProgress progress;
    progress.setFinished();
    progress.setProgress(42.5f);
    progress.setCurrentItem(2);
    progress.setItemCount(3);
    progress.setText("later");
    EXPECT_TRUE(progress.isFinished());
    EXPECT_EQ(progress.progress(), 42.5f);
    EXPECT_EQ(progress.currentItem(), 2);
    EXPECT_EQ(progress.itemCount(), 3);
    EXPECT_EQ(progress.text(), "later");
}

TEST(SharedProgress, ReaderCopiesWhileTheWriterGrowsTheHistory)
{
    // Run under ThreadSanitizer: the history reallocates while the reader
    // copies the newest line.
    SharedProgress progress;
    std::atomic<bool> done{false};
    std::atomic<bool> readerStarted{false};
    std::thread writer([&] {
        // On a loaded machine the writer could otherwise finish before the
        // reader's first look, and nothing would overlap.
        while (!readerStarted)
            std::this_thread::yield();
        for (int index = 0; index < 20000; ++index) {
            progress.setText("file " + std::to_string(index));
            progress.setProgress(static_cast<float>(index % 100));
            progress.setCurrentItem(index);
        }
        progress.setFinished();
        done = true;
    });
    std::size_t looks = 0;
    do {
        // The writer waits for this flag, so its first setText comes after the reader has entered
        // the loop.
        readerStarted = true;
        const std::string text = progress.text();
        // The text may still be empty here, as the reader can look before the writer's first line.
        EXPECT_TRUE(text.empty() || text.rfind("file ", 0) == 0) << text;
        ++looks;
    } while (!done || !progress.isFinished());
    writer.join();
    EXPECT_GT(looks, 0u);
    EXPECT_EQ(progress.text(), "file 19999");
    // 20000 lines, no two neighbours equal, plus the initial empty one.
    EXPECT_EQ(progress.history().size(), 20001u);
}
