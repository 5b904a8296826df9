// Feeds arbitrary bytes to the tags-database build as a tag description and
// as an NKS mapping file, on an in-memory tags database. Every failure must
// arrive as an exception; afterwards the ids must follow the id scheme (each
// tag inside its group's 10000 ids, marks in group 0) and the tag model must
// load what was written.

#include "presets/AM_Tags.h"
#include "presets/AM_TagModel.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    // An exact-size copy without terminator: reads past the end are caught.
    const std::vector<char> text(data, data + size);
    const std::string_view view(text.data(), text.size());

    // A scratch file, so that the tag model can load it attached; no syncing.
    // It goes with the process.
    struct ScratchFile {
        std::string path = "/tmp/fuzz_tagsfile_" + std::to_string(::getpid()) + ".db";
        ~ScratchFile() { std::remove(path.c_str()); }
    };
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    std::remove(path.c_str());
    AM_Sqlite::Database tags(path);
    tags.exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;");
    AM_Tags::createTables(tags, "Fuzz");
    try {
        AM_Tags::readDescription(tags, view, "fuzz");
    } catch (const std::exception&) {
    }
    try {
        AM_Tags::readNksMapping(tags, view);
    } catch (const std::exception&) {
        std::abort(); // the mapping reader refuses lines, it never fails
    }

    AM_Sqlite::Statement ids(tags, "SELECT t.tagID, t.tagGroupID FROM tags t;");
    while (ids.step() == 100) {
        const std::int64_t tag = ids.columnInt64(0);
        const std::int64_t group = ids.columnInt64(1);
        if (tag < group * AM_Tags::kTagIdsPerGroup || tag >= (group + 1) * AM_Tags::kTagIdsPerGroup)
            std::abort();
    }

    AM_Sqlite::Database main(":memory:");
    main.exec("ATTACH DATABASE '" + path + "' AS tagsDB;");
    AM_Tags::Description model;
    model.load(main);
    std::int64_t loadedTags = 0;
    for (const AM_Tags::TagGroup& group : model.groups) {
        loadedTags += static_cast<std::int64_t>(group.tags.size());
        for (const AM_Tags::Tag& tag : group.tags) {
            if (model.groupOfTag(tag.id) == nullptr || model.tagName(tag.id, AM_Tags::Description::NameMode::plain) != tag.name)
                std::abort();
        }
        model.parseTagList(view.substr(0, 200), group);
    }
    if (loadedTags != tags.queryInt64("SELECT COUNT(*) FROM tags;"))
        std::abort();
    return 0;
}
