// Feeds arbitrary bytes to the tags-database build as a tag description and
// as an NKS mapping file, on an in-memory tags database. Every failure must
// arrive as an exception; afterwards the ids must follow the id scheme (each
// tag inside its group's 10000 ids, marks in group 0) and the tag model must
// load what was written.

#include "presets/AM_Tags.h"
#include "presets/AM_TagModel.h"

#include <unistd.h>

#include <cstdint>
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

    // Built once per process (the target ran at 33 inputs/s while it made a
    // file database and its tables for every input): an in-memory tags
    // database with its tables, attached as tagsDB to the connection the
    // readers and the tag model run on, as on the preset database's
    // connection (the readers' unqualified table names find the attached
    // tables). Each input runs in a transaction that is rolled back, so the
    // next one finds the empty tables createTables left; the statements are
    // prepared once.
    struct TagsDatabase {
        std::string name = "file:/fuzz-tagsfile-" + std::to_string(::getpid()) + "?vfs=memdb";
        AM_Sqlite::Database tables{name.c_str(), AM_Sqlite::kOpenUri};
        AM_Sqlite::Database main{":memory:", AM_Sqlite::kOpenUri};
        AM_Sqlite::StatementReuse reuse{main};
        TagsDatabase()
        {
            AM_Tags::createTables(tables, "Fuzz");
            AM_Sqlite::Statement attach(main, "ATTACH DATABASE ? AS tagsDB;");
            attach.bindText(1, name);
            attach.stepDone();
        }
    };
    static const TagsDatabase database;
    const AM_Sqlite::Database& tags = database.main;
    const AM_Sqlite::Database& main = database.main;
    const AM_Sqlite::Transaction rolledBack(main);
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
