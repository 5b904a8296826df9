// Every file the preset library writes is replaced through the confined
// atomic writer (a temporary file of a unique name beside it, a rename): a link or a user's file waiting
// at the old fixed temporary name ("<file>.tmp") is neither followed nor
// overwritten, and a link at the file itself is replaced, never written
// through.

#include "AM_PresetLibraryFixture.h"

#include "presets/AM_PresetFileWriter.h"
#include "support/AM_TestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <functional>

namespace {

namespace fs = boost::filesystem;
using AM_PresetTest::Library;

struct Writer {
    const char* name;
    // Writes the file `target` of `library` anew; true on success.
    std::function<bool(const fs::path& target, const Library& library, AM_Presets::Database::Impl& impl)> write;
    // The file of `library` it writes.
    std::function<fs::path(const Library& library)> target;
    // A piece of what it wrote.
    const char* written;
};

const Writer kWriters[] = {
    {"marks file",
     [](const fs::path&, const Library& library, AM_Presets::Database::Impl& impl) {
         return AM_Presets::Database::Impl::writeMarksFile(impl.connection, library.databaseFile);
     },
     [](const Library& library) { return fs::path(AM_Presets::Database::Impl::marksFileOf(library.databaseFile)); },
     "Kick\n"},
    // Saves, tag and name changes written into presets, exported favourites.
    {"preset file",
     [](const fs::path& target, const Library&, AM_Presets::Database::Impl&) {
         return AM_PresetFileWriter::writeFileSafely(target, "new preset\n").ok;
     },
     [](const Library& library) { return library.folder / "Kick.z2o"; }, "new preset\n"},
};

enum class Planted { LinkAtOldTemporaryName, UserFileAtOldTemporaryName, LinkAtTheFile };

TEST(LibraryWriters, FollowNoLinkAndOverwriteNoFileAtTheirTemporaryNames)
{
    for (const Writer& writer : kWriters) {
        for (const Planted planted :
             {Planted::LinkAtOldTemporaryName, Planted::UserFileAtOldTemporaryName, Planted::LinkAtTheFile}) {
            SCOPED_TRACE(testing::Message() << writer.name << ", case " << static_cast<int>(planted));
            Library library;
            library.write("Kick.z2o", AM_PresetTest::presetText(""));
            std::unique_ptr<AM_Presets::Database> database = library.open();
            ASSERT_TRUE(Library::scanAndWait(*database, library));
            AM_Presets::Database::Impl& impl = implOf(*database);
            // A favourite mark, so the marks file has a line.
            impl.connection.exec("INSERT INTO main.tagMap SELECT presetID, 1 FROM main.presets;");

            const fs::path target = writer.target(library);
            const fs::path oldName = target.string() + ".tmp";
            const fs::path victim = fs::path(AM_Test::makeTempDir("outside")) / "victim.txt";
            ASSERT_TRUE(AM_Test::writeFile(victim.string(), "victim"));
            ASSERT_TRUE(writer.write(target, library, impl));
            switch (planted) {
            case Planted::LinkAtOldTemporaryName: fs::create_symlink(victim, oldName); break;
            case Planted::UserFileAtOldTemporaryName: ASSERT_TRUE(AM_Test::writeFile(oldName.string(), "mine")); break;
            case Planted::LinkAtTheFile:
                fs::remove(target);
                fs::create_symlink(victim, target);
                break;
            }
            const auto entries = [&] { return std::distance(fs::directory_iterator(target.parent_path()), {}); };
            const auto before = entries();

            EXPECT_TRUE(writer.write(target, library, impl)) << "refused by what waits there";
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_NE(AM_Test::readFile(target.string()).find(writer.written), std::string::npos);
            EXPECT_EQ(AM_Test::readFile(victim.string()), "victim");
            if (planted == Planted::LinkAtOldTemporaryName) {
                EXPECT_TRUE(fs::is_symlink(oldName));
            }
            if (planted == Planted::UserFileAtOldTemporaryName) {
                EXPECT_EQ(AM_Test::readFile(oldName.string()), "mine");
            }
            EXPECT_EQ(entries(), before) << "no temporary file is left behind";
        }
    }
}

} // namespace
