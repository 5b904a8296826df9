#pragma once
// Shared fixtures of the install and unpack tests: sound sets made by test
// code (a folder, and the same set zipped by the project's writer), a
// progress object that records what the worker reports, and a pump that
// plays the main thread with scripted answers.

#include "archive/AM_FileArchiveProgress.h"
#include "archive/AM_FileArchiveThreadContext.h"
#include "archive/AM_FileArchiveWriter.h"
#include "ObjectLibrary/AM_Logger.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AM_ArchiveJobTest {

namespace fs = boost::filesystem;

/// Writes `files` (relative name -> content; a name ending in "/" is a
/// folder) below `folder`.
inline void writeTree(const fs::path& folder, const std::map<std::string, std::string>& files)
{
    fs::create_directories(folder);
    for (const auto& [name, content] : files) {
        if (!name.empty() && name.back() == '/') {
            fs::create_directories(folder / name);
            continue;
        }
        fs::create_directories((folder / name).parent_path());
        ASSERT_TRUE(AM_Test::writeFile((folder / name).string(), content)) << name;
    }
}

/// A manifest for the running product's sub-product "Drumkrake".
inline std::string manifest(const std::string& title, int revision = 1,
                            const std::string& subProducts = "\"Drumkrake\"")
{
    return "{\"type\": \"tarvo-soundset\", \"manufacturer\": \"tarvo\", \"main_product\": \"Drumkrake\", "
           "\"sub_product\": " + subProducts + ", \"min_product_version\": \"1.0\", \"title\": \"" + title +
           "\", \"revision\": " + std::to_string(revision) + "}";
}

/// Zips the folder's content with the project's writer (folder entries
/// only when `withFolders`).
inline void zipFolder(const fs::path& folder, const fs::path& zipPath, bool withFolders = true)
{
    std::unique_ptr<AM_FileArchive::Writer> writer = AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
    ASSERT_TRUE(writer->open(zipPath));
    std::vector<fs::path> items;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        items.push_back(it->path());
    std::sort(items.begin(), items.end());
    for (const fs::path& item : items) {
        const fs::path name = item.lexically_relative(folder);
        if (fs::is_directory(item)) {
            if (withFolders) {
                ASSERT_TRUE(writer->addDirectory(name)) << name;
            }
        } else {
            ASSERT_TRUE(writer->addFile(name, item, false)) << name;
        }
    }
    ASSERT_TRUE(writer->close());
}

/// Every path below `root` with its content ("<folder>" for folders,
/// "-> target" for links), for before/after comparisons.
inline std::map<std::string, std::string> snapshot(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root))
        return tree;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            tree[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            tree[name] = "<folder>";
        else
            tree[name] = AM_Test::readFile(it->path().string());
    }
    return tree;
}

/// Records what a worker reports; safe for the worker and the test thread.
class RecordingProgress final : public AM_FileArchive::Progress {
public:
    void setText(const std::string& text) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (texts_.empty() || texts_.back() != text)
            texts_.push_back(text);
    }
    void setProgress(float percent) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        percents_.push_back(percent);
    }
    void setFinished() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    void setCurrentItem(std::int32_t item) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        current_ = item;
    }
    void setItemCount(std::int32_t count) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        count_ = count;
    }
    std::string text() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_.empty() ? std::string() : texts_.back();
    }
    float progress() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return percents_.empty() ? 0.0f : percents_.back();
    }
    bool isFinished() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return finished_;
    }
    std::int32_t currentItem() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }
    std::int32_t itemCount() const override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

    /// Every status line, oldest first.
    std::vector<std::string> texts() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    /// The newest status line.
    std::string last() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return texts_.empty() ? std::string() : texts_.back();
    }
    /// Every percentage set, in order.
    std::vector<float> percents() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return percents_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<float> percents_;
    bool finished_ = false;
    std::int32_t current_ = 0;
    std::int32_t count_ = 0;
};

/// Plays the main thread: every question is recorded and answered from
/// `answers` in turn (empty once they run out: a closed dialog).
struct ScriptedMain {
    std::vector<std::string> answers;
    std::vector<AM_FileArchive::Question> asked;

    void attach(AM_FileArchive::ThreadContext& context)
    {
        context.ask = [this](const AM_FileArchive::Question& question) {
            asked.push_back(question);
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : std::string();
        };
    }

    /// Ticks `side` until the job has finished; false when it hangs (a
    /// minute without end: a stuck worker, not a measure of speed).
    bool pumpUntilFinished(AM_FileArchive::MainThreadSide& side)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (side.tick() != AM_FileArchive::MainThreadSide::Tick::Finished) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

/// Waits until `condition` holds (a minute at most); false when it never did.
template <class Condition>
bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The logger's message count, to count the lines a step logs.
inline int loggedMessages()
{
    return AM_LoggerTesting::messageCount();
}

} // namespace AM_ArchiveJobTest
