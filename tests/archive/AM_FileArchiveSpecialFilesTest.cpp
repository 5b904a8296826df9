// Special files in the place of what a sound set brings: the archive file
// itself, a file inside a folder set, and a file packed into a new set. Each
// kind (FIFO, folder, socket, device, link to nothing, a file above every
// limit) must let the call return at once; the archive's refusal says what is
// there.

#include "archive/AM_FileArchiveReader.h"
#include "archive/AM_FileArchiveWriter.h"

#include "support/AM_SpecialFiles.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

namespace {

namespace fs = boost::filesystem;
using AM_Test::SpecialKind;

constexpr std::chrono::milliseconds kAtOnce = AM_Test::kNotBlocked;

const std::map<SpecialKind, const char*> kWords = {
    {SpecialKind::Fifo, "is a FIFO, not a regular file"},
    {SpecialKind::Folder, "is a folder, not a regular file"},
    {SpecialKind::Socket, "is a socket, not a regular file"},
    {SpecialKind::Device, "is a device, not a regular file"},
    {SpecialKind::DanglingLink, "is a symbolic link to nothing"},
    {SpecialKind::Oversized, "bytes, more than the"},
};

TEST(ArchiveSpecialFiles, SetsAndTheirFilesAreRefusedAtOnce)
{
    const std::string dir = AM_Test::makeTempDir("archive-special");
    const std::string set = dir + "/Folder Set";
    fs::create_directories(set + "/Presets");
    for (const SpecialKind kind : AM_Test::specialKinds()) {
        SCOPED_TRACE(AM_Test::specialKindName(kind));
        {
            // The sound set file itself.
            const AM_Test::SpecialFile archive(dir + "/Odd.tarvo-soundset", kind);
            ASSERT_TRUE(archive.made());
            AM_FileArchive::ZIP::Reader reader;
            bool loaded = true;
            EXPECT_TRUE(
                AM_Test::returnsWithin(kAtOnce, [&] { loaded = reader.load(archive.path()); }, {archive.path()}));
            EXPECT_FALSE(loaded);
            ASSERT_FALSE(reader.diagnostics().empty());
            const std::string& said = reader.diagnostics().back();
            EXPECT_NE(said.find(kWords.at(kind)), std::string::npos) << said;
        }
        {
            // A file of a folder set, at the listing and when its content is asked for.
            ASSERT_TRUE(AM_Test::writeFile(set + "/Presets/a.z2o", "#AM=Drumkrake\n"));
            AM_FileArchive::DIR::Reader reader;
            ASSERT_TRUE(reader.load(set));
            const AM_Test::SpecialFile entry(set + "/Presets/a.z2o", kind);
            ASSERT_TRUE(entry.made());
            std::optional<std::unique_ptr<AM_FileView::Buffer::Impl>> content;
            EXPECT_TRUE(AM_Test::returnsWithin(
                kAtOnce, [&] { content = reader.loadEntry("Presets/a.z2o"); }, {entry.path()}));
            ASSERT_TRUE(content.has_value());
            EXPECT_EQ(*content, nullptr);
            AM_FileArchive::DIR::Reader again;
            EXPECT_TRUE(AM_Test::returnsWithin(kAtOnce, [&] { again.load(set); }, {entry.path()}));
        }
        {
            // A file packed into a new set.
            const AM_Test::SpecialFile source(dir + "/source.z2o", kind);
            ASSERT_TRUE(source.made());
            const std::unique_ptr<AM_FileArchive::Writer> writer =
                AM_FileArchive::createWriter(AM_FileArchive::Type::Zip);
            fs::remove(dir + "/out.zip");
            ASSERT_TRUE(writer->open(dir + "/out.zip"));
            bool added = true;
            EXPECT_TRUE(AM_Test::returnsWithin(
                kAtOnce, [&] { added = writer->addFile("source.z2o", fs::path(source.path()), false); },
                {source.path()}));
            EXPECT_FALSE(added);
            writer->close();
        }
    }
}

} // namespace
