// Feeds arbitrary bytes to the ZIP archive reader as a sound-set file. No
// input may crash it, list a name that could leave the folder it is unpacked
// into, or hand out an entry whose size differs from its listing; extraction
// writes only the destination it is given.

#include "archive/AM_FileArchiveReader.h"

#include <boost/filesystem/operations.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = boost::filesystem;

namespace {

const fs::path& scratch()
{
    static const fs::path folder = [] {
        char pattern[] = "/tmp/fuzz-archivereader-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        return fs::path(made);
    }();
    return folder;
}

bool unsafe(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return true;
    // Split by hand: a path's trailing "/" is an element "." to the path
    // library, while a data entry "c/" is a legitimate listed name.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string element = name.substr(start, end - start);
        if (element == "." || element == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const fs::path archive = scratch() / "input.tarvo-soundset";
    const fs::path out = scratch() / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    {
        std::FILE* file = std::fopen(archive.c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    auto reader = AM_FileArchive::createReader(archive);
    AM_FileArchive::Limits limits;
    limits.maxEntrySize = 4 << 20;
    limits.maxTotalSize = 16 << 20;
    reader->setLimits(limits);
    if (!reader->load(archive))
        return 0;
    int extracted = 0;
    for (const AM_FileArchive::Entry& entry : reader->entries()) {
        if (unsafe(entry.name.string()))
            std::abort();
        if (entry.size > limits.maxEntrySize)
            std::abort();
        auto content = reader->loadEntry(entry.name);
        if (content && *content && (*content)->size() != entry.size)
            std::abort();
        if (extracted < 4) {
            const fs::path destination = out / std::to_string(extracted++);
            const bool done = reader->extractEntry(entry.name, destination);
            if (done != fs::exists(destination))
                std::abort();
        }
    }
    reader->close();
    // Nothing but the numbered destinations appeared.
    for (const auto& item : fs::directory_iterator(out)) {
        const std::string name = item.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123") != std::string::npos)
            std::abort();
    }
    return 0;
}
