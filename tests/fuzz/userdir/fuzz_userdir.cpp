// Fuzzes the reading of what the user-dir command prints (the desktop and
// download folders). The answer must be the fallback or an absolute path of
// printable characters that fits the folder texts.

#include "platform/AM_SpecialFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    const std::string output(reinterpret_cast<const char*>(data), size);
    const std::string home = "/home/user";
    const std::string folder = folderFromUserDirOutput(output, home, "Desktop");
    if (folder == home + "/Desktop")
        return 0;
    if (folder.empty() || folder.front() != '/' || folder.size() > 4095 || folder == "/")
        std::abort();
    for (const char c : folder)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            std::abort();
    return 0;
}
