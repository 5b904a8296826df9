#pragma once
// The editor of the preset inspector's and the tagger's tests: the preset
// views' fixture over a database whose tag model is the tag filter's
// vocabulary (tests/data/presets/Fixture_TagFilter.tags, optionally with
// more "Bass" tags), the "PCore" meta texts in the editor's engine, and
// helpers for the presets they show: a ".z2o" preset saved into the list's
// folder and registered with the database (with tags in its rows and its
// meta block), a row of another format, a preset loaded from outside.

#include "AM_View/support/AM_PresetViewFixture.h"
#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_SearchLists.h"
#include "presets/AM_TagModel.h"
#include "presets/AM_TagRows.h"
#include "presets/AM_Tags.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace AM_PresetTagTest {

// Group ids follow the description's keys: 0 Favourites, 1 Categories,
// 2 Drums, 3 Bass, 4 Keys, 5 Character (pairs), 6 Features.
constexpr int64_t kCategories = 1;
constexpr int64_t kDrums = 2;
constexpr int64_t kBass = 3;
constexpr int64_t kCharacter = 5;
constexpr int64_t kFeatures = 6;
constexpr int64_t kDrumsHead = 20000;
constexpr int64_t kKick = 20001;
constexpr int64_t kSnare = 20002;
constexpr int64_t kBassHead = 30000;
constexpr int64_t kSub = 30001;
constexpr int64_t kKeysHead = 40000;
constexpr int64_t kBright = 50000;
constexpr int64_t kDark = 50001;
constexpr int64_t kWarm = 50002;
constexpr int64_t kMono = 60000;
constexpr int64_t kArp = 60001;
/// The first of the extra "Bass" tags ("B1", "B2", ...).
constexpr int64_t kFirstExtraBass = 30002;

/// The "PCore" texts of the editor's engine, as the skin binds them.
inline const char* const kCoreTexts[] = {"PFile", "PFold", "MetaA", "MetaD", "MetaH",
                                         "MetaCat", "MetaF", "MetaCha", "MetaB"};

/// Builds the tags database of the vocabulary and loads it as the
/// database's tag model, as a scan start would.
inline void loadVocabulary(AM_Presets::Database& database, bool displaysGroups, int extraBassTags)
{
    const std::string path = AM_Test::makeTempDir("presettags") + "/PresetTags.tagsdb";
    {
        const AM_Sqlite::Database tagsDb(path);
        AM_Tags::createTables(tagsDb, "PresetTags");
        AM_Tags::readDescription(tagsDb, AM_Test::readFile(AM_Test::dataPath("presets/Fixture_TagFilter.tags")),
                                 "Fixture_TagFilter.tags");
        for (int i = 0; i < extraBassTags; ++i) {
            AM_Presets::insertTag(tagsDb, kFirstExtraBass + i, "B" + std::to_string(i + 1), kBass, std::nullopt);
        }
    }
    const AM_Sqlite::Database main(":memory:");
    main.exec("ATTACH DATABASE '" + path + "' AS tagsDB;");
    AM_Tags::Description& tags = implOf(database).tags;
    tags.clear();
    tags.load(main);
    tags.displaysGroups = displaysGroups;
}

/// The main tables of a database file (as the scan start makes them) and
/// its search history, on the fixture's in-memory database.
inline void createTables(AM_Presets::Database& database)
{
    AM_Presets::Database::Impl& impl = implOf(database);
    impl.connection.exec(
        "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,lastUp INT,"
        "count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate INT NO NULL);"
        "INSERT INTO main.globals VALUES(8, 'Drumkrake', 0, 0, 1, 0, 0, 0);"
        "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT NULL,"
        "path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
        "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);");
    impl.searchHistory = std::make_shared<AM_Presets::SearchHistory>(database, 10);
}

struct Options {
    bool displaysGroups = true;
    int extraBassTags = 0;
    bool skinEditor = false;
};

struct Rig {
    /// `beforeOpen` (when given) adds further engine parameters before the editor opens.
    explicit Rig(const std::string& skin, Options options = {},
                 std::function<void(AM_PresetViewFixture&)> beforeOpen = {})
        : fx(skin, true, 600, 500, options.skinEditor, [options, beforeOpen](AM_PresetViewFixture& fixture) {
              loadVocabulary(*fixture.database, options.displaysGroups, options.extraBassTags);
              createTables(*fixture.database);
              for (const char* name : kCoreTexts) {
                  fixture.editor.engine.addParameter("PCore", name, name, AM_ParamTypeText, 0, 512);
              }
              if (beforeOpen) {
                  beforeOpen(fixture);
              }
          })
    {
    }

    AM_Presets::Database::Impl& db() { return implOf(*fx.database); }

    /// Saves preset `name` (a ".z2o" file in the list's folder, registered
    /// with the database) and makes it current; its tags go into its rows
    /// and its meta block. The preset's id.
    int64_t saveTagged(const std::string& name, const std::vector<int64_t>& tags)
    {
        if (!searchPathAdded) {
            db().addSearchPath("/Local", *fx.list->listFolder());
            searchPathAdded = true;
        }
        EXPECT_TRUE(fx.savePreset(name));
        EXPECT_TRUE(fx.list->currentPresetId.has_value()) << name << " has no database id";
        const int64_t id = fx.list->currentPresetId.value_or(-1);
        for (const int64_t tag : tags) {
            EXPECT_EQ(db().addTag(id, tag), AM_Presets::AddTagResult::added);
        }
        fx.list->writePresetMetaToFile(id);
        return id;
    }
    /// A database row of another format (".nksf") in "/Local", made current.
    int64_t otherFormatPreset(const std::string& name)
    {
        const int64_t id = db().insertPresetRow(name, 2, "/Local", 0, "Someone", "", "", "Bank A");
        fx.list->currentPresetId = id;
        fx.list->currentPresetName = name;
        fx.list->currentPresetExtension = ".nksf";
        return id;
    }
    /// A preset loaded from outside the library: no database id.
    void outsidePreset(const std::string& name)
    {
        fx.list->currentPresetId.reset();
        fx.list->currentPresetName = name;
        fx.list->currentPresetPath = "/elsewhere/" + name + ".z2o";
    }

    /// Writes a "PCore" text of the editor's engine as the engine's echo would.
    void setCore(const char* name, const std::string& text)
    {
        const ParamDef* record = fx.editor.bridge.findParameterIndex("PCore", name);
        ASSERT_NE(record, nullptr) << name;
        fx.editor.bridge.updateParameter(record->index, text.c_str());
    }
    /// The text of a "PCore" parameter of the editor's engine.
    std::string editorCore(const char* name)
    {
        const ParamDef* record = fx.editor.bridge.findParameterIndex("PCore", name);
        return record ? fx.editor.engine.texts.at(static_cast<size_t>(record->index)) : std::string("<none>");
    }
    /// The text the list wrote into the instrument's "PCore" parameter.
    std::string listCore(const char* name) { return fx.instrument->coreText(name); }

    /// The preset's rows of main.tagMap, ascending.
    std::vector<int64_t> tagRows(int64_t id)
    {
        std::vector<int64_t> rows;
        AM_Sqlite::Statement query(db().connection, "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;");
        query.bindInt64(1, id);
        while (query.step() == SQLITE_ROW) {
            rows.push_back(query.columnInt64(0));
        }
        return rows;
    }
    /// The meta block of the current preset's file.
    AM_PresetMeta fileMeta() { return AM_MetaBlockWriter::readPresetMeta(AM_Test::readFile(fx.list->currentPresetPath)); }
    std::string fileText() { return AM_Test::readFile(fx.list->currentPresetPath); }

    void idle(int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i) {
            fx.vm->idle();
        }
    }

    AM_PresetViewFixture fx;
    bool searchPathAdded = false;
};

} // namespace AM_PresetTagTest
