// The marks file: a plain copy of every junk and favourite mark beside the
// database ("<file>.marks"), written at the timer tick after a change of
// marks or rows (once for a batch of them), at the destruction, and after
// each scan. SQLite refuses a file cut shorter than its header says, so the
// marks of a truncated database cannot be read back through SQL; this copy
// carries them to the rebuilt file.
//
// Format: a first line "marks 1", then one line per mark with the tag id,
// the format, the database folder and the preset name separated by tabs.
// A backslash, a tab, a line feed and a carriage return in a text are
// written as "\\", "\t", "\n" and "\r". Lines that do not read are skipped.

#include "presets/AM_PresetDatabaseImpl.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_ConfinedFolder.h"
#include "platform/AM_OutsideFile.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <set>

namespace AM_Presets {

namespace {

constexpr char kHeader[] = "marks 1";
// One line per marked preset: far below this even for a huge library.
constexpr std::uint64_t kMaxMarksFileBytes = 64u << 20;

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Database::Impl::CarriedMark> parseLine(std::string_view line)
{
    std::array<std::string_view, 4> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t tab = line.find('\t');
        if ((tab == std::string_view::npos) != (i + 1 == fields.size()))
            return std::nullopt;
        fields[i] = line.substr(0, tab);
        line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    const auto tagID = number(fields[0]);
    const auto format = number(fields[1]);
    auto path = unescaped(fields[2]);
    auto name = unescaped(fields[3]);
    if (!tagID || !format || !path || !name || *tagID < 0 || *tagID >= AM_Tags::kFirstTagId)
        return std::nullopt;
    return Database::Impl::CarriedMark{std::move(*path), std::move(*name), *format, *tagID};
}

} // namespace

std::string Database::Impl::marksFileOf(const std::string& databaseFile)
{
    return databaseFile + ".marks";
}

std::string Database::Impl::marksFileText(const AM_Sqlite::Database& on)
{
    std::string text = kHeader;
    text += '\n';
    std::set<std::string> written;
    const auto add = [&](AM_Sqlite::Statement& row) {
        std::string line = std::to_string(row.columnInt64(3)) + '\t' + std::to_string(row.columnInt64(2)) + '\t';
        appendEscaped(line, row.columnText(0));
        line += '\t';
        appendEscaped(line, row.columnText(1));
        // One mark per preset: the library's own comes first.
        const std::string key = line.substr(line.find('\t') + 1);
        if (written.insert(key).second)
            text += line + '\n';
    };
    AM_Sqlite::Statement marks(on, "SELECT p.path, p.name, p.format, m.tagID FROM main.presets p JOIN main.tagMap m "
                                   "ON m.presetID = p.presetID WHERE m.tagID >= 0 AND m.tagID < 10000 "
                                   "ORDER BY p.path, p.name, p.format, m.tagID;");
    while (marks.step() == SQLITE_ROW)
        add(marks);
    // Marks waiting in the dump (carried from a damaged file, or saved by a
    // rebuild that has not restored them yet) are marks all the same.
    if (AM_Sqlite::tableExists(on, "main.favDump", "table")) {
        AM_Sqlite::Statement dump(on, "SELECT path, name, format, tagID FROM main.favDump WHERE tagID >= 0 AND "
                                      "tagID < 10000;");
        while (dump.step() == SQLITE_ROW)
            add(dump);
    }
    return text;
}

bool Database::Impl::writeMarksFile(const AM_Sqlite::Database& on, const std::string& databaseFile) noexcept
{
    try {
        const std::string file = marksFileOf(databaseFile);
        // A unique temporary name beside the file, no link followed, renamed
        // over it: a reader meets the old file or the new one, whole.
        if (const int error = AM_ConfinedFolder::replaceFile(file, marksFileText(on)); error != 0) {
            logMessage("preset database: the marks file %s could not be written: %s", file, std::strerror(error));
            return false;
        }
        return true;
    } catch (const std::exception& exception) {
        logMessage("preset database: the marks were not saved to their file: %s", exception.what());
    }
    return false;
}

std::vector<Database::Impl::CarriedMark> Database::Impl::readMarksFile(const std::string& databaseFile) noexcept
{
    std::vector<CarriedMark> marks;
    try {
        const std::string file = marksFileOf(databaseFile);
        const AM_OutsideFile::FileContent content = AM_OutsideFile::readFile(file, {kMaxMarksFileBytes, true});
        if (!content.ok()) {
            if (content.failure != AM_OutsideFile::Failure::Missing)
                logMessage("preset database: the marks file %s was not read: %s", file, content.error);
            return marks;
        }
        std::string_view rest = content.bytes;
        bool first = true;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (first) {
                first = false;
                if (line != kHeader) {
                    logMessage("preset database: %s is not a marks file", file);
                    return marks;
                }
                continue;
            }
            if (auto mark = parseLine(line))
                marks.push_back(std::move(*mark));
        }
    } catch (const std::exception& exception) {
        logMessage("preset database: the marks file was not read: %s", exception.what());
    }
    return marks;
}

void Database::Impl::writeDueMarksFile() noexcept
{
    // Inside a transaction of the caller the marks are not final yet.
    if (!marksFileDue_ || inMemory || sqlite3_get_autocommit(connection.handle()) == 0)
        return;
    marksFileDue_ = !writeMarksFile(connection, filePath_);
}

} // namespace AM_Presets
