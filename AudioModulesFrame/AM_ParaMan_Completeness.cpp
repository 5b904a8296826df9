// Patch reader of the parameter manager: whether a text is a patch of this
// product at all (checked before anything changes), whether it holds all
// its writer wrote, and whether every line was understood (both checked
// after the read, reported, never refused).
//
// Damage: the writer writes every line as key=value with a key the reader
// knows and a value of its parameter's type, one record per line. A line
// that breaks this (a flipped byte in a name, a value, a module header or a
// line break) is counted by noteDamage where the reader meets it, once per
// line, and the read reports the count and the first one. Unknown module and
// parameter names count only in texts of this product (or of none): another
// product's text names modules of its own catalogue.
//
// The patch text has no length or checksum of its own, so a cut is seen by
// its signs: the writer ends every line (and the text) with a line end, puts
// no zero byte inside the text, writes a valid binary section whenever it
// writes block lines, and writes every module in catalogue order, the
// catalogue's last saved parameter last. Texts of older versions may lack
// modules added since: the layout is compared only for the versions the
// owner names (AM_AudioOwner::getPatchLayoutVersion).

#include "AudioModulesFrame/AM_ParaManReader.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_PatchLineReader.h"
#include "ObjectLibrary/AM_Logger.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using AM_PatchReaderNames::fieldHolds;

constexpr std::string_view kProductMark = "#AM=";

// The text's "#AM=" after the meta block (whose texts may mention it), npos when none.
std::size_t productMark(std::string_view text, std::size_t from)
{
    return text.find(kProductMark, from);
}

// The product name after "#AM=" as the reader's product check takes it.
std::string_view markedName(std::string_view text, std::size_t mark)
{
    std::size_t end = mark + kProductMark.size();
    while (end < text.size() && end < mark + kProductMark.size() + 32 && static_cast<unsigned char>(text[end]) >= 0x20)
        ++end;
    return text.substr(mark + kProductMark.size(), end - mark - kProductMark.size());
}

bool isLineBreak(char c) noexcept
{
    return c == '\n' || c == '\r';
}

// Line number (from 1) of the last character before `end` that is not a
// blank or a line break: the line on which the text's content stops.
int lineOfEnd(const char* text, int end) noexcept
{
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || isLineBreak(text[end - 1])))
        --end;
    int line = 1;
    for (int at = 0; at < end; ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 >= end || text[at + 1] != '\n')))
            ++line;
    }
    return line;
}

} // namespace

bool AM_ParaMan::holdsOwnParameterLine(const PatchRead& read)
{
    const std::string_view text(read.text, static_cast<std::size_t>(read.textEnd));
    const std::size_t mark = productMark(text, static_cast<std::size_t>(read.linesStart));
    if (mark == std::string_view::npos)
        return true;
    // Another product's converter knows its module and parameter names.
    const std::string_view name = markedName(text, mark);
    if (name != productName() && converterFor(name) != nullptr)
        return true;
    AM_PatchLineReader lines(read.text, read.textEnd);
    lines.setPosition(static_cast<int>(mark));
    int module = -1;
    for (;;) {
        const AM_PatchLineReader::Event event = lines.next();
        if (event == AM_PatchLineReader::Event::End)
            return false;
        // A script may set any parameter: the text counts as this product's.
        if (event == AM_PatchLineReader::Event::Script)
            return true;
        if (!lines.hasSeparator() || lines.value().empty())
            continue;
        const std::string_view key = lines.key();
        if (key == "#cm") {
            std::string_view value = lines.value();
            if (value == "COsc1")
                value = "OSC1";
            else if (value == "COsc2")
                value = "OSC2";
            module = findModuleByShortName(value);
            continue;
        }
        if (module < 0 || key.starts_with('#'))
            continue;
        AM_AudioObject* object = moduleById(module);
        if (object == nullptr)
            continue;
        const int base = object->getParameterBase();
        const int count = object->getNumParameters(false);
        if (count <= 0 || base < 0 || base > catalogueCount - count)
            continue;
        for (int k = base; k < base + count; ++k) {
            const ParamDef& def = catalogue[k];
            if (fieldHolds(def.shortName, sizeof def.shortName, def.alternativeNames != 0, key))
                return true;
        }
    }
}

int AM_ParaMan::writerLastLine() const noexcept
{
    // The writer's last value line whatever the state: data parameters get a
    // line only when they hold bytes, instance settings only without
    // "0Instnc", and meters and unsaved parameters never.
    const uint32_t skipped = AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagInstanceSetting;
    for (int k = catalogueCount - 1; k >= 0; --k) {
        const ParamDef& def = catalogue[k];
        if (def.type == AM_ParamTypeMeter || def.type == AM_ParamTypeData || def.type > AM_ParamTypeParamIndex)
            continue;
        if ((entryFlags(k) & skipped) != 0)
            continue;
        return k;
    }
    return -1;
}

void AM_ParaMan::checkCompleteness(PatchRead& read)
{
    bool cut = false;
    // Zero bytes after the text are padding (or the raw layout's blocks, which
    // start at R with their magic); anything else after a zero byte was cut off.
    int contentEnd = read.length;
    while (contentEnd > 0 && read.text[contentEnd - 1] == '\0')
        --contentEnd;
    if (read.textEnd < contentEnd) {
        const int64_t raw = (static_cast<int64_t>(read.textEnd) + 1 + 3) & ~int64_t{3};
        bool rawLayout = raw + 4 <= read.length;
        for (int64_t at = read.textEnd; rawLayout && at < raw; ++at)
            rawLayout = read.text[at] == '\0';
        rawLayout = rawLayout && (std::memcmp(read.text + raw, "cbMA", 4) == 0 || std::memcmp(read.text + raw, "AMbc", 4) == 0);
        cut = !rawLayout;
    }
    // The writer ends its last line (and the binary section) with a line end.
    int end = read.textEnd;
    while (end > 0 && (read.text[end - 1] == ' ' || read.text[end - 1] == '\t'))
        --end;
    if (end > 0 && !isLineBreak(read.text[end - 1]))
        cut = true;
    // A section the writer wrote is whole, and it writes one with its block lines.
    if ((read.result.problems & AM_PatchProblemBinarySection) != 0 || read.blockWithoutData)
        cut = true;
    if (read.namesThisProduct && owner != nullptr && read.version != 0 &&
        read.version >= owner->getPatchLayoutVersion() && read.writerLastLine >= 0 && !read.reachedWriterEnd)
        cut = true;
    if (!cut)
        return;

    const int line = lineOfEnd(read.text, read.textEnd);
    const std::string words =
        read.endModule.empty() ? "incomplete patch: ends before its first module, line " + std::to_string(line)
                               : "incomplete patch: ends in module " + read.endModule + ", line " + std::to_string(line);
    addReport(read.result, words);
    read.result.problems |= AM_PatchProblemIncomplete;
    logMessage("AM_ParaMan::readPatch: %s\n", words.c_str());
}

void AM_ParaMan::noteDamage(PatchRead& read, const std::string& what)
{
    // A line is counted once, whatever else is wrong with it.
    if (read.lineCut || (read.line == read.lastDamagedLine && read.result.damagedLines > 0))
        return;
    read.lastDamagedLine = read.line;
    if (read.result.damagedLines++ == 0) {
        read.result.firstDamagedLine = read.line;
        read.firstDamage = what;
    }
}

void AM_ParaMan::reportDamage(PatchRead& read)
{
    // A count of names that the name lines do not fill: the missing
    // positions map to no source.
    for (const PatchRead::SourceMap* map : {&read.sources, &read.subList}) {
        if (map->present && map->fill < map->saved())
            logMessage("AM_ParaMan::readPatch: %s=%d announces %d names, %d follow\n",
                       map == &read.sources ? "#nm" : "#nv", map->saved(), map->saved(), map->fill);
    }
    if (read.result.damagedLines > 0) {
        const int count = read.result.damagedLines;
        const std::string words = "damaged patch: " + std::to_string(count) + (count == 1 ? " line" : " lines") +
                                  " not understood, the first on line " + std::to_string(read.result.firstDamagedLine) +
                                  " (" + read.firstDamage + ")";
        addReport(read.result, words);
        read.result.problems |= AM_PatchProblemDamaged;
        logMessage("AM_ParaMan::readPatch: %s\n", words.c_str());
    }
    const int32_t newest = owner != nullptr ? owner->getNewestPatchVersion() : INT32_MAX;
    if (read.version != 0 && read.version > newest) {
        const std::string words = formatText("written by a newer version (#Vers=%X, this one knows %X at most): "
                                             "read as far as it is understood",
                                             read.version, newest);
        addReport(read.result, words);
        read.result.problems |= AM_PatchProblemNewerVersion;
        logMessage("AM_ParaMan::readPatch: %s\n", words.c_str());
    }
    if (!read.otherProduct.empty()) {
        const std::string words =
            "names another product (\"" + read.otherProduct + "\"): read as a patch of " + std::string(productName());
        addReport(read.result, words);
        read.result.problems |= AM_PatchProblemOtherProduct;
        logMessage("AM_ParaMan::readPatch: %s\n", words.c_str());
    }
}
