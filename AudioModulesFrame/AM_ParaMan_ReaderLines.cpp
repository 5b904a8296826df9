// Patch reader of the parameter manager, second half: the logical lines of a
// patch text (header lines, the modulator reference table, module and
// parameter lines, locks, options, binary blocks) and its script blocks.

#include "AudioModulesFrame/AM_ParaManReader.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_PatchLineReader.h"
#include "AudioModulesFrame/ParamKeyWords.h"
#include "AudioModulesFrame/PatchConverter.h"
#include "ObjectLibrary/AM_Logger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

namespace {

using AM_PatchReaderNames::fieldHolds;

// An integer as "%d" reads it from the start of text (sign and digits); false
// when there is none. Values beyond 18 digits are held at the int64 range.
bool parseInteger(std::string_view text, int64_t& value)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t number = 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (digits < 18)
            number = number * 10 + (text[at] - '0');
        ++digits;
        ++at;
    }
    if (digits == 0)
        return false;
    value = negative ? -number : number;
    return true;
}

// A hexadecimal number as "%X" reads it (upper or lower case digits).
bool parseHex(std::string_view text, uint32_t& value)
{
    uint32_t number = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        if (digit < 0)
            break;
        number = (number << 4) | static_cast<uint32_t>(digit);
        ++digits;
    }
    if (digits == 0)
        return false;
    value = number;
    return true;
}

// A real as "%f" reads it from the start of text.
bool parseReal(std::string_view text, float& value)
{
    const std::string copy(text);
    char* end = nullptr;
    const float number = std::strtof(copy.c_str(), &end);
    if (end == copy.c_str())
        return false;
    value = number;
    return true;
}

// Whether the whole text is an integer as the writer writes one: a sign and digits.
bool isWholeInteger(std::string_view text)
{
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (at >= text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the whole text is a real: a sign, digits with a decimal point
// (digits on at least one side), an exponent; or what the writer writes for
// values that are no finite number ("NaN", "inf", "-inf").
bool isWholeReal(std::string_view text)
{
    if (text == "NaN" || text == "inf" || text == "-inf")
        return true;
    std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponentStart = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        if (at == exponentStart)
            return false;
    }
    return at == text.size();
}

bool isWholeHex(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!isDigit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f'))
            return false;
    }
    return true;
}

// Whether a value holds a second "=" outside single quotes: two records run
// together where a line break was lost.
bool holdsSecondRecord(std::string_view value)
{
    bool quoted = false;
    for (const char c : value) {
        if (c == '\'')
            quoted = !quoted;
        else if (c == '=' && !quoted)
            return true;
    }
    return false;
}

// A piece of a damaged line for the report (which reaches host logs and
// terminals): in quotes, at most 40 characters and "...", control and 8-bit
// bytes as \xNN (the names and values the writer writes are ASCII).
std::string quotedText(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size() && at < kShown; ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c >= 0x7f) {
            static constexpr char kDigits[] = "0123456789abcdef";
            quoted += "\\x";
            quoted += kDigits[c >> 4];
            quoted += kDigits[c & 15];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    if (text.size() > kShown)
        quoted += "...";
    return quoted + "\"";
}

// "module:parameter" split at the colons among the first eight characters:
// the module name ends at the first, the parameter name begins after the last.
bool splitReference(std::string_view value, std::string_view& module, std::string_view& parameter)
{
    const std::string_view head = value.substr(0, 8);
    const std::size_t first = head.find(':');
    if (first == std::string_view::npos)
        return false;
    const std::size_t last = head.rfind(':');
    module = value.substr(0, first);
    parameter = value.substr(last + 1);
    return true;
}

std::string withoutBlanks(std::string_view name)
{
    std::string result;
    for (const char c : name) {
        if (c != ' ' && c != '\t')
            result += c;
    }
    return result;
}

struct NameSwap {
    const char* left;
    const char* right;
};

// Names of modulation sources in older texts and products (blanks removed),
// each pair swapped both ways, applied in this order.
constexpr NameSwap kSourceSwaps[] = {
    {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"}, {"Voice", "StackVoice"},
    {"ADSR1", "Env1"},          {"ADSR2", "Env2"},      {"ADSR3", "Env3"},       {"ADSR4", "Env4"},
    {"BreathCtrl", "ControlA"}, {"Expression", "ControlB"}, {"Breath", "CtrlA"}, {"Xpress", "CtrlB"}};
constexpr std::size_t kSubListSwapFirst = 4;  // the sub-list uses the ADSR/Env pairs only
constexpr std::size_t kSubListSwapCount = 4;

std::string applySwaps(std::string name, std::size_t first, std::size_t count)
{
    for (std::size_t i = first; i < first + count; ++i) {
        if (name == kSourceSwaps[i].left)
            name = kSourceSwaps[i].right;
        else if (name == kSourceSwaps[i].right)
            name = kSourceSwaps[i].left;
    }
    return name;
}

std::string_view sourceName(const ModulationSource& source)
{
    return {source.name, strnlen(source.name, sizeof source.name)};
}

// Position of name in a source list: exactly, then with blanks removed on
// both sides after the swaps; -1 when neither finds it.
int findSourceName(const ModulationSource* list, int count, std::string_view name, std::size_t swapFirst,
                   std::size_t swapCount)
{
    if (list == nullptr)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (sourceName(list[i]) == name)
            return i;
    }
    const std::string plain = withoutBlanks(name);
    const std::string swapped = applySwaps(plain, swapFirst, swapCount);
    for (const std::string& wanted : {plain, swapped}) {
        for (int i = 0; i < count; ++i) {
            if (withoutBlanks(sourceName(list[i])) == wanted)
                return i;
        }
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Lines and scripts

void AM_ParaMan::readLines(PatchRead& read)
{
    AM_PatchLineReader lines(read.text, read.textEnd);
    lines.setPosition(read.linesStart);
    int line = 1;
    for (int at = 0; at < read.linesStart; ++at) {
        if (read.text[at] == '\n' || (read.text[at] == '\r' && (at + 1 >= read.textEnd || read.text[at + 1] != '\n')))
            ++line;
    }
    lines.setLineNumber(line);
    patchNamed = 1;
    for (;;) {
        const AM_PatchLineReader::Event event = lines.next();
        if (event == AM_PatchLineReader::Event::End)
            break;
        if (event == AM_PatchLineReader::Event::Script) {
            runScript(read, lines);
            continue;
        }
        read.line = lines.lineOfLastLine();
        // A last line without its line end was cut: the text is reported
        // incomplete, its line is not counted as damaged as well.
        read.lineCut = lines.position() >= read.textEnd && read.textEnd > 0 && read.text[read.textEnd - 1] != '\n' &&
                       read.text[read.textEnd - 1] != '\r';
        if (!lines.hasSeparator() || lines.value().empty()) {
            // The writer writes every line as key=value (a caller's header
            // before the product line aside). A product line naming nothing
            // is said, wherever it stands.
            if (lines.key() == "#AM")
                logMessage("AM_ParaMan::readPatch: line %d: #AM= names no product\n", read.line);
            else if (read.headerDone)
                noteDamage(read, (lines.hasSeparator() ? "no value: " : "no \"=\": ") + quotedText(lines.key()));
            continue;
        }
        readLine(read, lines.key(), lines.value());
    }
}

void AM_ParaMan::runScript(PatchRead& read, AM_PatchLineReader& lines)
{
    const int start = lines.position();
    const int available = lines.end() - start;
    if (available <= 0 || keyWords == nullptr) {
        lines.setPosition(lines.end());
        return;
    }
    if (!read.machine)
        read.machine = takeScriptMachine();
    // Scripts may read the text position and move it forwards (past their own
    // block) to skip a part of the text.
    patchTextPosition = start;
    const int32_t consumed = read.machine->compileAndRun(read.text + start, lines.lineNumber(), available);
    if (read.machine->lastError() != 0)
        read.result.problems |= AM_PatchProblemScript;
    int next = start + (consumed > 0 ? consumed : 0);
    if (patchTextPosition != start) {
        if (patchTextPosition >= next && patchTextPosition <= lines.end()) {
            next = patchTextPosition;
        } else {
            logMessage("AM_ParaMan::readPatch: a script moved the text position to %d (block ends at %d); ignored\n",
                       patchTextPosition, next);
            read.result.problems |= AM_PatchProblemScriptPosition;
        }
    }
    lines.setPosition(next);
    lines.setLineNumber(read.machine->currentLine());
}

std::unique_ptr<AM_MachineCompiler> AM_ParaMan::takeScriptMachine()
{
    if (spareMachineCount > 0) {
        std::unique_ptr<AM_MachineCompiler> machine = std::move(spareMachines[--spareMachineCount]);
        machine->reset(keyWords);
        return machine;
    }
    return std::unique_ptr<AM_MachineCompiler>(new AM_MachineCompiler(keyWords));
}

void AM_ParaMan::giveBackScriptMachine(std::unique_ptr<AM_MachineCompiler> machine)
{
    if (!machine)
        return;
    // Detached like a deleted machine: the last one of the reads running
    // clears the keyword manager.
    machine->reset(nullptr);
    if (spareMachineCount < kMaxPatchReadDepth)
        spareMachines[spareMachineCount++] = std::move(machine);
}

namespace {

// A line read as it says that still deserves a word in the log.
void logOddLine(int line, const std::string& words)
{
    logMessage("AM_ParaMan::readPatch: line %d: %s\n", line, words.c_str());
}

} // namespace

void AM_ParaMan::readLine(PatchRead& read, std::string_view key, std::string_view value)
{
    if (holdsSecondRecord(value))
        noteDamage(read, "two records in one line: " + quotedText(std::string(key) + "=" + std::string(value)));
    noteHeaderKey(read, key);
    if (key == "#AM") {
        readProductLine(read, value);
    } else if (key == "#nm" || key == "#nv") {
        readSourceCount(read, key, value);
    } else if (key == "#ms" || key == "#mv") {
        readSourceName(read, key == "#mv", value);
    } else if (key == "#defaults") {
        readDefaultsLine(read, value);
    } else if (key == "#Vers") {
        readVersionLine(read, value);
    } else if (key == "#patchname") {
        if (value == "no")
            patchNamed = 0;
        else if (value == "yes")
            patchNamed = 1;
        else
            noteDamage(read, "#patchname is neither yes nor no: " + quotedText(value));
    } else if (key == "#Endian") {
        // Written, not read: every binary block tells its byte order by its magic.
    } else if (key == "#lock") {
        readLockLine(read, value);
    } else if (key == "#cm") {
        read.headerDone = true;
        readModuleLine(read, value);
    } else if (!readParameterLine(read, key, value) && !readOptionLine(key, value) && !read.skippingModule &&
               !read.namesOtherProduct) {
        if (currentModule >= 0)
            noteDamage(read, "no parameter " + quotedText(key) + " in module " + read.endModule);
        else if (!read.endModule.empty())
            noteDamage(read, quotedText(key) + " in the unknown module " + quotedText(read.endModule));
        else
            noteDamage(read, "unknown line " + quotedText(key));
    }
}

void AM_ParaMan::noteHeaderKey(PatchRead& read, std::string_view key)
{
    constexpr std::string_view kHeaderKeys[] = {"#AM", "#nm", "#nv", "#Vers", "#defaults", "#patchname"};
    for (std::size_t k = 0; k < std::size(kHeaderKeys); ++k) {
        if (key != kHeaderKeys[k])
            continue;
        if (read.headerKeysRead & (1u << k))
            logOddLine(read.line, std::string(key) + " is given twice: the last one counts");
        read.headerKeysRead |= 1u << k;
    }
}

void AM_ParaMan::readProductLine(PatchRead& read, std::string_view value)
{
    read.headerDone = true;
    if (read.moduleSelected || value == productName())
        return;
    PatchConverter* converter = converterFor(value);
    // The product check before the lines has begun it already when the
    // text names it once.
    if (converter != nullptr && converter != read.converter) {
        read.converter = converter;
        converter->begin();
    }
}

void AM_ParaMan::readSourceCount(PatchRead& read, std::string_view key, std::string_view value)
{
    int64_t count = 0;
    if (!isWholeInteger(value))
        noteDamage(read, std::string(key) + " is no number: " + quotedText(value));
    if (!parseInteger(value, count) || count == 0)
        return;
    if (count < 0 || count > kMaxSavedSources) {
        logMessage("AM_ParaMan::readPatch: %s=%s ignored (0 .. %d names)\n", std::string(key).c_str(),
                   std::string(value).c_str(), kMaxSavedSources);
        read.result.problems |= AM_PatchProblemSourceCount;
        return;
    }
    PatchRead::SourceMap& map = key == "#nm" ? read.sources : read.subList;
    map.present = true;
    map.entries.assign(static_cast<std::size_t>(count), 0);  // a second count replaces the first map
    map.fill = 0;
    if (key == "#nm" && read.converter == nullptr && count == 13 && productName() == "DampfgartenVA") {
        if (PatchConverter* converter = converterFor("Tabulonk")) {
            read.converter = converter;
            converter->begin();
            if (!converter->accepts())
                read.defaults = PatchRead::kKeep;
        }
    }
}

void AM_ParaMan::readDefaultsLine(PatchRead& read, std::string_view value)
{
    if (read.mode == AM_PatchReadModulePreset)
        return;  // module presets never reset what they do not mention
    if (value == "no") {
        if (read.defaults == PatchRead::kReset)
            markAllPending(false);
        read.defaults = PatchRead::kKeep;
    } else if (value == "yes") {
        if (read.defaults != PatchRead::kReset)
            markAllPending(true);
        read.defaults = PatchRead::kReset;
    } else {
        noteDamage(read, "#defaults is neither yes nor no: " + quotedText(value));
    }
}

void AM_ParaMan::readVersionLine(PatchRead& read, std::string_view value)
{
    uint32_t version = 0;
    if (!isWholeHex(value))
        noteDamage(read, "#Vers is no version: " + quotedText(value));
    if (!parseHex(value, version) || version == 0)
        return;
    read.version = static_cast<int>(version);
    if (read.converter != nullptr)
        read.converter->setVersion(read.version);
}

void AM_ParaMan::readLockLine(PatchRead& read, std::string_view value)
{
    if (read.mode != AM_PatchReadReapply)
        return;
    std::string_view module;
    std::string_view parameter;
    if (!splitReference(value, module, parameter))
        return;
    const int index = findParameterByName(module, parameter);
    if (index < 0) {
        // One stale lock must not end the reading: the end steps would
        // reset every parameter not read yet.
        std::printf("#lock, no Param found : '%.*s:%.*s'\n", static_cast<int>(module.size()), module.data(),
                    static_cast<int>(parameter.size()), parameter.data());
        read.result.problems |= AM_PatchProblemLock;
        return;
    }
    setCatalogueFlags(index, AM_ParamFlagLocked);
}

void AM_ParaMan::readSourceName(PatchRead& read, bool subList, std::string_view name)
{
    PatchRead::SourceMap& map = subList ? read.subList : read.sources;
    if (!map.present || map.fill >= map.saved())
        return;
    int position = -1;
    if (subList) {
        position = findSourceName(this->subList, subListCount, name, kSubListSwapFirst, kSubListSwapCount);
    } else {
        position = findSourceName(sources, sourceCount, name, 0, std::size(kSourceSwaps));
        if (position < 0 && name == "KeyFollow2")
            position = findSourceName(sources, sourceCount, "KeyFollow", 0, 0);
    }
    // A source name that this product's text holds and no source of the
    // instance answers to (after the old names' swaps) was damaged; another
    // product's names may be its own.
    if (position < 0 && !read.namesOtherProduct)
        noteDamage(read, std::string(subList ? "#mv" : "#ms") + " names no modulation source: " + quotedText(name));
    map.entries[static_cast<std::size_t>(map.fill)] = position >= 0 ? position : 0;
    ++map.fill;
}

void AM_ParaMan::readModuleLine(PatchRead& read, std::string_view name)
{
    currentModule = -1;
    read.endModule = std::string(name);
    read.translateKeys = false;
    read.skippingModule = false;
    if (!read.moduleSelected) {
        if (read.defaults == PatchRead::kUndecided) {
            read.defaults = PatchRead::kReset;
            markAllPending(true);
        }
        if (name == "COsc1")
            name = "OSC1";
        else if (name == "COsc2")
            name = "OSC2";
        if (read.converter != nullptr) {
            const std::string module(name);
            read.translateKeys = (read.converter->enterModule(module.c_str()) & PatchConverter::kTranslateKeys) != 0;
        }
        currentModule = findModuleByShortName(name);
        if (currentModule < 0 && !read.namesOtherProduct)
            noteDamage(read, "unknown module " + quotedText(name));
        if (currentModule >= 0) {
            if (std::find(read.modulesEntered.begin(), read.modulesEntered.end(), currentModule) !=
                read.modulesEntered.end())
                logOddLine(read.line,
                           "the section of module " + quotedText(name) + " is given twice: its last lines count");
            else
                read.modulesEntered.push_back(currentModule);
        }
        return;
    }
    const std::string text(name);
    AM_AudioObject* selected = moduleById(selectedModule);
    if (selected != nullptr && selected->matchesShortName(text.c_str())) {
        currentModule = selectedModule;
        return;
    }
    const int match = findModuleByShortName(name);
    for (AM_AudioObject* object = match >= 0 ? moduleById(match) : nullptr; object != nullptr;
         object = object->getAudioParent()) {
        if (object->getId() == selectedModule) {
            currentModule = match;
            return;
        }
    }
    // Lines of a module the selected one does not hold are skipped; the rest
    // of the text is still read.
    logMessage("AM_ParaMan::readPatch: module %s is not part of the selected module %d\n", text.c_str(),
               selectedModule);
    read.result.problems |= AM_PatchProblemModule;
    read.skippingModule = true;
}

bool AM_ParaMan::readParameterLine(PatchRead& read, std::string_view key, std::string_view value)
{
    if (currentModule < 0)
        return false;
    AM_AudioObject* module = moduleById(currentModule);
    if (module == nullptr)
        return false;
    std::string translated;
    if (read.translateKeys && read.converter != nullptr) {
        const std::string original(key);
        if (const char* answer = read.converter->translateKey(original.c_str())) {
            translated = answer;
            key = translated;
        }
    }
    const int found = findModuleParameter(read, module, key);
    if (found < 0)
        return false;
    noteParameterRead(read, found, key);
    if (skipsParameter(read, found))
        return true;
    float number = 0.0f;
    if (readParameterValue(read, found, value, number))
        applyReadValue(read, found, module == this, number);
    return true;
}

int AM_ParaMan::findModuleParameter(PatchRead& read, AM_AudioObject* module, std::string_view key)
{
    const int base = module->getParameterBase();
    const int count = module->getNumParameters(false);
    if (count <= 0 || base < 0 || base > catalogueCount - count)
        return -1;
    // From the parameter after the last one matched, wrapping round: a text in
    // catalogue order finds each parameter at the first try.
    int start = read.lastMatched + 1;
    if (start < base || start >= base + count)
        start = base;
    for (int step = 0; step < count; ++step) {
        const int k = base + (start - base + step) % count;
        const ParamDef& def = catalogue[k];
        if (fieldHolds(def.shortName, sizeof def.shortName, def.alternativeNames != 0, key))
            return k;
    }
    return -1;
}

void AM_ParaMan::noteParameterRead(PatchRead& read, int index, std::string_view key)
{
    read.lastMatched = index;
    if (!read.moduleSelected) {
        if (read.parametersRead.empty())
            read.parametersRead.assign(static_cast<std::size_t>(catalogueCount), 0);
        if (read.parametersRead[static_cast<std::size_t>(index)])
            logOddLine(read.line, "parameter " + quotedText(key) + " of module " + read.endModule +
                                 " is given twice: the last one counts");
        read.parametersRead[static_cast<std::size_t>(index)] = 1;
    }
    read.reachedWriterEnd = read.reachedWriterEnd || index == read.writerLastLine;
    clearCatalogueFlags(index, AM_ParamFlagPending);
}

bool AM_ParaMan::skipsParameter(const PatchRead& read, int index)
{
    const uint32_t flags = entryFlags(index);
    const bool reapply = read.mode == AM_PatchReadReapply;
    if ((flags & AM_ParamFlagLocked) != 0 && !reapply)
        return true;
    if ((flags & AM_ParamFlagInstanceSetting) != 0 && !reapply && read.mode != AM_PatchReadHostState)
        return true;
    if ((catalogue[index].sourceRule & 0x2) != 0 && read.moduleSelected)
        return true;
    return (flags & read.skipMask) != 0;
}

bool AM_ParaMan::readParameterValue(PatchRead& read, int index, std::string_view value, float& number)
{
    const ParamDef& def = catalogue[index];
    // Every data kind (raw, text, step table) takes its block, as the writer
    // writes one for each.
    switch (def.kind() == AM_ParamTypeData ? AM_ParamTypeData : def.type) {
    case AM_ParamTypeInteger:
        if (!value.empty() && value.front() == '\'') {
            number = readChoiceValue(read, index, value);
            return true;
        }
        return readWholeValue(read, index, value, number);
    case AM_ParamTypeReal:
    case AM_ParamTypeRealFixed:
        if (!isWholeReal(value) || !parseReal(value, number))
            return rejectValue(read, index, "no number", value);
        return true;
    case AM_ParamTypeData:
        if (!isWholeInteger(value))
            return rejectValue(read, index, "no block number", value);
        applyBinaryBlock(read, index, value);
        return false;
    case AM_ParamTypeParamIndex: {
        std::string_view targetModule = value;
        std::string_view targetParameter;
        const bool split = splitReference(value, targetModule, targetParameter);
        if (targetModule == "none") {
            number = -1.0f;
            return true;
        }
        const int target = split ? findParameterByName(targetModule, targetParameter) : -1;
        if (target < 0)
            return rejectValue(read, index, "no such parameter", value);
        number = static_cast<float>(target);
        return true;
    }
    default:
        return false;  // meters and types above 5 have no value line
    }
}

bool AM_ParaMan::rejectValue(PatchRead& read, int index, const char* what, std::string_view value)
{
    // A value that is not understood sets nothing: the parameter counts as
    // unmentioned (reset with them when the text resets those).
    noteDamage(read, std::string(what) + " for " + std::string(catalogue[index].shortNameView()) + ": " +
                         quotedText(value));
    if (read.defaults == PatchRead::kReset)
        setCatalogueFlags(index, AM_ParamFlagPending);
    return false;
}

float AM_ParaMan::readChoiceValue(PatchRead& read, int index, std::string_view value)
{
    const ParamDef& def = catalogue[index];
    const std::size_t close = value.find('\'', 1);
    if (close == std::string_view::npos || close + 1 != value.size())
        noteDamage(read, "an unclosed choice for " + std::string(def.shortNameView()) + ": " + quotedText(value));
    const std::string_view choice = value.substr(1, close == std::string_view::npos ? value.npos : close - 1);
    const FixedString32* names = nullptr;
    const int choices = getCatalogueParameterOptions(index, &names);
    int position = -1;
    for (int i = 0; i < choices && names != nullptr && position < 0; ++i) {
        if (names[i].view() == choice)
            position = i;
    }
    if (position < 0)
        noteDamage(read, "no choice " + quotedText(choice) + " of " + std::string(def.shortNameView()));
    return position >= 0 ? def.minimum + static_cast<float>(position) : 0.0f;
}

bool AM_ParaMan::readWholeValue(PatchRead& read, int index, std::string_view value, float& number)
{
    int64_t whole = 0;
    if (!isWholeInteger(value) || !parseInteger(value, whole))
        return rejectValue(read, index, "no whole number", value);
    const uint32_t flags = entryFlags(index);
    if ((flags & AM_ParamFlagChoicesAreSubList) != 0) {
        // A sub-list selector: a saved position maps through "#mv"; no
        // other position (a negative one included) selects anything.
        const PatchRead::SourceMap& map = read.subList;
        whole = map.present && whole >= 0 && whole < map.saved() ? map.entries[static_cast<std::size_t>(whole)] : 0;
    } else if ((flags & AM_ParamFlagSourceSelector) != 0) {
        const PatchRead::SourceMap& map = read.sources;
        if (map.present && whole >= 0 && whole < map.saved()) {
            whole = map.entries[static_cast<std::size_t>(whole)];
        } else if (whole < 0) {
            whole = 0;
        } else {
            // Beyond the saved list: the same distance from the end of
            // this instance's list.
            const int saved = map.present ? map.saved() : 0;
            if (whole > saved)
                whole = whole - saved + sourceCount;
            if (static_cast<double>(whole) > static_cast<double>(catalogue[index].maximum))
                whole = 0;
        }
    }
    number = static_cast<float>(whole);
    return true;
}

void AM_ParaMan::applyReadValue(PatchRead& read, int index, bool ownParameter, float number)
{
    if (ownParameter && catalogue[index].longNameView() == "Revision" && number >= 101.0f) {
        // A value past the integers (a damaged text) counts as the largest one.
        constexpr float kLargestInt = 2147483520.0f;  // the largest float below 2^31
        const int readRevision = number > kLargestInt ? std::numeric_limits<int>::max() : static_cast<int>(number);
        revision = readRevision;
        outdated = readRevision >= 12102 ? 1.0f : 0.0f;
        read.revision = readRevision;
    }
    if (number != getParameter(index, false)) {
        const float argument = engine != nullptr ? engine->sampleRate : kOwnArgument;
        if (read.mode == AM_PatchReadModulePreset)
            setParameter(index, true, number, argument);
        else
            setParameterValue(index, true, number, argument);
        if (owner != nullptr)
            owner->notifyHost(AM_HostParameterChanged, index);
        ++read.result.valuesSet;
    }
}

bool AM_ParaMan::readOptionLine(std::string_view key, std::string_view value)
{
    if (key.empty() || key.front() != '!')
        return false;
    if (!optionLinesEnabled || owner == nullptr) {
        logMessage("AM_ParaMan::readPatch: option line %s ignored (option lines are off)\n", std::string(key).c_str());
        // Understood, but not taken.
        return key == "!EDITOR" || key == "!DEBUG_SOME_MIDI_NOTE_CASES" || key == "!PRINT_PUBLIC_PARAMS" ||
               key == "!PRINT_BINARY_STATE" || key == "!SMOOTH_MIDI_CTRLS";
    }
    struct Option {
        const char* key;
        const char* value;
        int index;
        int setting;
    };
    static constexpr Option kOptions[] = {{"!EDITOR", "YES", 0, 1},
                                          {"!DEBUG_SOME_MIDI_NOTE_CASES", "YES", 5, 1},
                                          {"!PRINT_PUBLIC_PARAMS", "YES", 2, 1},
                                          {"!PRINT_BINARY_STATE", "YES", 3, 1},
                                          {"!SMOOTH_MIDI_CTRLS", "OFF", 4, 0},
                                          {"!SMOOTH_MIDI_CTRLS", "LIGHT", 4, 1},
                                          {"!SMOOTH_MIDI_CTRLS", "SMOOTH", 4, 2}};
    for (const Option& option : kOptions) {
        if (key == option.key && value == option.value) {
            owner->setOption(option.index, option.setting);
            return true;
        }
    }
    return false;
}

void AM_ParaMan::applyBinaryBlock(PatchRead& read, int index, std::string_view value)
{
    int64_t block = 0;
    if (!parseInteger(value, block))
        return;
    auto refuse = [&](const char* why) {
        logMessage("AM_ParaMan::readPatch: binary block %s of %s not applied: %s\n", std::string(value).c_str(),
                   std::string(catalogue[index].shortNameView()).c_str(), why);
        read.result.problems |= AM_PatchProblemBlock;
    };
    if (read.binaryData == nullptr || block < 0) {
        read.blockWithoutData = read.blockWithoutData || read.binaryData == nullptr;
        refuse(read.binaryData == nullptr ? "the text has no binary data" : "negative block number");
        return;
    }
    auto word = [&](std::size_t at, bool swapped) {
        const uint8_t* bytes = read.binaryData + at;
        return swapped ? (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3]
                       : (uint32_t{bytes[3]} << 24) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[0];
    };
    // Walk the blocks within the bytes the section defined; every header and
    // payload is checked before it is used.
    const std::size_t total = read.binaryBytes;
    std::size_t at = 0;
    for (int64_t number = 0;; ++number) {
        if (total - at < 16) {
            refuse("beyond the binary data");
            return;
        }
        const bool swapped = std::memcmp(read.binaryData + at, "AMbc", 4) == 0;
        if (!swapped && std::memcmp(read.binaryData + at, "cbMA", 4) != 0) {
            refuse("the blocks end before it");
            return;
        }
        const auto size = static_cast<int32_t>(word(at + 4, swapped));
        if (size < 0 || static_cast<std::size_t>(size) > total - at - 16) {
            refuse("a block size beyond the binary data");
            return;
        }
        if (number == block) {
            if (size == 0) {
                // An empty block sets nothing (length 0 would mean the whole
                // capacity), except that a text it names is empty: a patch
                // whose text is empty must not keep the text of the patch before.
                if (catalogue[index].type == AM_ParamTypeText && setDataParameter(index, "", 1))
                    ++read.result.valuesSet;
                return;
            }
            std::vector<uint8_t> payload(read.binaryData + at + 16, read.binaryData + at + 16 + size);
            if (swapped && (entryFlags(index) & AM_ParamFlagEditorOnly3) == 0) {
                for (std::size_t w = 0; w + 4 <= payload.size(); w += 4) {
                    std::swap(payload[w], payload[w + 3]);
                    std::swap(payload[w + 1], payload[w + 2]);
                }
            }
            if (setDataParameter(index, payload.data(), size))
                ++read.result.valuesSet;
            else
                refuse("refused by the parameter");
            return;
        }
        at += 16 + static_cast<std::size_t>(size);
    }
}
