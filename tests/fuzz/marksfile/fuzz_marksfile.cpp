// Feeds arbitrary bytes as the marks file beside a preset database
// (Database::Impl::readMarksFile). Nothing may throw or crash, every mark
// read is a junk or favourite mark (tag id 0 to 9999), and the marks read
// come back the same through the file's writer and reader.

#include "presets/AM_PresetDatabaseImpl.h"

#include <boost/filesystem/operations.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

namespace {

namespace fs = boost::filesystem;
using Mark = AM_Presets::Database::Impl::CarriedMark;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("fuzz_marksfile_" + std::to_string(::getpid()));
    std::string database = (path / "Presets.db").string();
    Folder() { fs::create_directories(path); }
    ~Folder()
    {
        boost::system::error_code error;
        fs::remove_all(path, error);
    }
};

// The first mark of each preset, as the writer keeps them.
std::vector<Mark> firstOfEach(const std::vector<Mark>& marks)
{
    std::set<std::tuple<std::string, std::string, std::int64_t>> seen;
    std::vector<Mark> kept;
    for (const Mark& mark : marks) {
        if (seen.emplace(mark.path, mark.name, mark.format).second)
            kept.push_back(mark);
    }
    return kept;
}

bool same(const std::vector<Mark>& a, const std::vector<Mark>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].name != b[i].name || a[i].format != b[i].format || a[i].tagID != b[i].tagID)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static Folder folder;
    {
        std::ofstream out(AM_Presets::Database::Impl::marksFileOf(folder.database), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<Mark> read;
    try {
        read = AM_Presets::Database::Impl::readMarksFile(folder.database);
    } catch (...) {
        std::abort();
    }
    for (const Mark& mark : read) {
        if (mark.tagID < 0 || mark.tagID >= 10000)
            std::abort();
    }
    // Through the writer: the marks as a dump the file is made from.
    AM_Sqlite::Database dump(":memory:");
    dump.exec("CREATE TABLE main.presets(presetID INT, name TEXT, path TEXT, format INT);"
              "CREATE TABLE main.tagMap(presetID INT, tagID INT);"
              "CREATE TABLE main.favDump(path TEXT, name TEXT, format INT, tagID INT);");
    AM_Sqlite::Statement insert(dump, "INSERT INTO main.favDump VALUES(?, ?, ?, ?);");
    for (const Mark& mark : read) {
        insert.bindText(1, mark.path);
        insert.bindText(2, mark.name);
        insert.bindInt64(3, mark.format);
        insert.bindInt64(4, mark.tagID);
        insert.stepDone();
        insert.reset();
    }
    if (!AM_Presets::Database::Impl::writeMarksFile(dump, folder.database))
        std::abort();
    if (!same(AM_Presets::Database::Impl::readMarksFile(folder.database), firstOfEach(read)))
        std::abort();
    return 0;
}
