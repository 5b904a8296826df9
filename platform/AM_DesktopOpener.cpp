/*
 * Starts the desktop's opener program as a detached child process with one target. Paths are made
 * absolute first; a reveal then picks the folder to show and goes through openExternally. The
 * program path is the shared state here: a mutex guards it, and each start takes its own copy, so
 * a later change affects only the starts that follow.
 */
#include "platform/AM_DesktopOpener.h"

#include "platform/AM_ChildProcess.h"

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <mutex>

namespace fs = boost::filesystem;

namespace {

std::mutex& openerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& openerPath()
{
    static std::string path = kDefaultDesktopOpenerPath;
    return path;
}

// A web address: a scheme of a letter and letters, digits, '+', '-' or '.',
// followed by "://". Anything else is taken as a path.
bool isWebAddress(const std::string& target)
{
    const std::size_t colon = target.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    // The cast keeps bytes above 127 from reaching isalpha as negative values, for which its
    // behaviour is undefined.
    if (!std::isalpha(static_cast<unsigned char>(target[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

void setDesktopOpenerPath(const std::string& program)
{
    std::lock_guard<std::mutex> lock(openerMutex());
    openerPath() = program;
}

std::string desktopOpenerPath()
{
    std::lock_guard<std::mutex> lock(openerMutex());
    return openerPath();
}

bool openExternally(const std::string& target)
{
    if (target.empty())
        return false;
    std::string argument = target;
    if (!isWebAddress(target)) {
        boost::system::error_code error;
        const fs::path absolute = fs::absolute(fs::path(target), fs::current_path(error));
        if (error)
            return false;
        argument = absolute.string();
    }

    AM_ChildProcess process;
    process.program = desktopOpenerPath();
    // By the argv convention the program's own name comes first: /usr/bin/xdg-open gives
    // "xdg-open", then the target.
    process.arguments = {fs::path(process.program).filename().string(), argument};
    process.detached = true;
    return process.start();
}

bool revealInFileManager(const fs::path& path)
{
    const fs::file_status status = fs::status(path);
    boost::system::error_code error;
    const fs::path absolute = fs::absolute(path, fs::current_path(error));
    if (error)
        return false;
    if (fs::is_directory(status))
        return openExternally(absolute.string());
    // For /a/b.wav this opens /a.
    return openExternally(absolute.parent_path().string());
}
