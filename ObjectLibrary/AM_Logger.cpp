#include "ObjectLibrary/AM_Logger.h"

#include "ObjectLibrary/AM_FormattedTextRender.h"
#include "platform/AM_PlatformLog.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guarded by gMutex: the count, the file and the set-up flag. gSetUpDone is
// also read without the lock as a fast path, hence atomic.
std::mutex gMutex;
std::mutex gSetUpMutex;
int gMessageCount = 0;
std::FILE* gLogFile = nullptr;
std::atomic<bool> gSetUpDone{false};
std::atomic<AM_LoggerTesting::WriteObserver> gObserver{nullptr};
std::atomic<AM_LoggerTesting::WriteObserver> gOutputSink{nullptr};
// True on the thread that runs the set-up: its own messages (from the folder
// lookup) go straight to standard error instead of waiting for itself.
thread_local bool tInSetUp = false;

// The platform layer below reports through this sink, so its lines follow the
// logger's rules (and reach the desktop log file) without the platform layer
// depending on the logger.
void logPlatformMessage(const char* text, std::size_t length)
{
    logMessage("%s", std::string(text, length));
}

struct PlatformSinkInstaller
{
    PlatformSinkInstaller() { setPlatformLogSink(&logPlatformMessage); }
};
const PlatformSinkInstaller gPlatformSinkInstaller;

constexpr std::size_t kLineBreakLength = 251;
constexpr std::size_t kLineCapacity = 512;

std::FILE* openNoFollow(const std::string& path, bool create)
{
    int fd;
    if (create) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    } else {
        // Non-blocking so that a FIFO of that name cannot hang the check.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, create ? "w" : "r");
    if (!file)
        ::close(fd);
    return file;
}

// The search for the log file; runs once per process.
std::FILE* findLogFile()
{
    std::optional<boost::filesystem::path> desktop;
    // Check only: the logger never creates the desktop folder.
    if (!getSpecialFolderPath(desktop, kFolderDesktop, 0, "", "", "", kFolderMustExist) || !desktop)
        return nullptr;
    const std::string desktopText = desktop->string();
    std::string name;
    std::FILE* check = openLogFile(desktopText, name, false);
    std::fprintf(stderr, "checking deskTopFile at: %s\n", name.c_str());
    if (check) {
        std::fclose(check);
        std::FILE* file = openNoFollow(name, true);
        std::fprintf(stderr, "deskTopFile found at: %s\n", name.c_str());
        if (!file)
            std::fprintf(stderr, "deskTopFile write protected\n");
        return file;
    }
    const boost::filesystem::path folder = *desktop / kLogFolderName;
    boost::system::error_code error;
    if (boost::filesystem::exists(boost::filesystem::status(folder, error))) {
        std::FILE* file = openLogFile(folder.string(), name, true);
        std::fprintf(stderr, "no deskTopFile found\n");
        return file;
    }
    return nullptr;
}

void runSetUp()
{
    if (gSetUpDone.load(std::memory_order_acquire) || tInSetUp)
        return;
    std::lock_guard<std::mutex> setUpLock(gSetUpMutex);
    if (gSetUpDone.load(std::memory_order_acquire))
        return;
    tInSetUp = true;
    std::FILE* file = findLogFile();
    tInSetUp = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gLogFile = file;
    }
    gSetUpDone.store(true, std::memory_order_release);
}

// The logger's line buffer and its write-out rules.
struct LineSink
{
    explicit LineSink(std::FILE* target) : file(target) {}

    std::FILE* file;
    char line[kLineCapacity];
    std::size_t length = 0;
    char lastWritten = '\0';
    bool wroteAny = false;

    void writeOut()
    {
        if (length == 0)
            return;
        line[length] = '\0';
        if (AM_LoggerTesting::WriteObserver sink = gOutputSink.load(std::memory_order_acquire))
            sink(line, length);
        else
            std::fwrite(line, 1, length, file ? file : stderr);
        if (AM_LoggerTesting::WriteObserver observer = gObserver.load(std::memory_order_acquire))
            observer(line, length);
        lastWritten = line[length - 1];
        wroteAny = true;
        length = 0;
    }
    void flushFile()
    {
        if (file)
            std::fflush(file);
    }
    bool endsLine(char c) const { return c == '\n' || c == '\r' || length >= kLineBreakLength; }

    void literal(char c)
    {
        line[length++] = c;
        if (endsLine(c)) {
            writeOut();
            flushFile();
        }
    }
    void stringChar(char c)
    {
        line[length++] = c;
        if (endsLine(c))
            writeOut();
    }
    // Conversions are appended whole; the line is written out first when
    // they would not fit, so the buffer never overruns.
    void text(const char* s, std::size_t n)
    {
        // Room is kept for one more character and the terminating zero.
        while (n > 0) {
            if (length + n > kLineCapacity - 2)
                writeOut();
            const std::size_t room = kLineCapacity - 2 - length;
            const std::size_t part = n < room ? n : room;
            std::memcpy(line + length, s, part);
            length += part;
            s += part;
            n -= part;
        }
    }
    void finish()
    {
        writeOut();
        if (wroteAny && lastWritten != '\n' && lastWritten != '\r') {
            line[0] = '\n';
            length = 1;
            writeOut();
        }
        flushFile();
    }
};

} // namespace

std::FILE* openLogFile(const std::string& folder, std::string& name, bool create)
{
    name = folder + "/" + kLogFileName;
    std::fprintf(stderr, "log path:'%s'\n", name.c_str());
    return openNoFollow(name, create);
}

void prepareLogger()
{
    runSetUp();
}

void logPrintf(const char* format, FormatArguments table)
{
    if (!format)
        return;
    if (tInSetUp) {
        // A message from inside the log file search itself.
        LineSink sink(nullptr);
        AM_FormatDetail::renderWithRules(sink, format, table, AM_FormatDetail::RenderRules::Logger);
        sink.finish();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gMessageCount > kLogMessageLimit)
            return;
        ++gMessageCount;
    }
    runSetUp();

    std::lock_guard<std::mutex> lock(gMutex);
    LineSink sink(gLogFile);
    AM_FormatDetail::renderWithRules(sink, format, table, AM_FormatDetail::RenderRules::Logger);
    sink.finish();
}

namespace AM_LoggerTesting {

void reset()
{
    std::lock_guard<std::mutex> setUpLock(gSetUpMutex);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLogFile)
        std::fclose(gLogFile);
    gLogFile = nullptr;
    gMessageCount = 0;
    gSetUpDone.store(false, std::memory_order_release);
}

int messageCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gMessageCount;
}

void setWriteObserver(WriteObserver observer)
{
    gObserver.store(observer, std::memory_order_release);
}

void setOutputSink(WriteObserver sink)
{
    gOutputSink.store(sink, std::memory_order_release);
}

} // namespace AM_LoggerTesting
