// Patch writer of the parameter manager: createSetting walks the catalogue and
// reports the patch text piece by piece; writeBinarySection assembles the
// whole text with its compressed binary section into a buffer of its own.

#include "AudioModulesFrame/AM_ParaMan.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/AM_PatchText.h"
#include "ObjectLibrary/AM_TrackedAlloc.h"
#include "platform/AM_ConfinedFolder.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

constexpr int kMessagePatchWriting = AM_MsgPatchWriting;
constexpr int kOptionPrintBinaryState = AM_OptionPrintBinaryState;
// A block's size travels as a signed 32-bit word behind its 16-byte header.
constexpr int64_t kMaxBlockBytes = 0x7fffffff - 16;

std::string_view boundedText(const char* text, std::size_t capacity)
{
    return text != nullptr ? std::string_view(text, strnlen(text, capacity)) : std::string_view();
}

// The module's short name as the module table holds it (the first name of an
// alternatives list).
std::string moduleShortName(const AM_ModuleDirectoryEntry* entry)
{
    return entry != nullptr ? std::string(boundedText(entry->shortName, sizeof entry->shortName)) : std::string();
}

std::string moduleLongName(const AM_ModuleDirectoryEntry* entry)
{
    return entry != nullptr ? std::string(boundedText(entry->longName, sizeof entry->longName)) : std::string();
}

void appendPiece(AM_ParaMan*, const char* text, void* user)
{
    static_cast<std::string*>(user)->append(text);
}

} // namespace

void AM_ParaMan::createSetting(ParamReportProc report, void* user)
{
    std::lock_guard<std::recursive_mutex> guard(writerMutex);
    createSettingLocked(report, user);
}

void AM_ParaMan::createSettingLocked(ParamReportProc report, void* user)
{
    writerBlocks.clear();
    binaryTotal = 0;
    if (report == nullptr) {
        std::puts("AM_ParaMan::createSetting: inParamReportProc is NULL!");
        return;
    }
    // Each piece reaches the report as a zero-terminated text, copied into
    // one buffer that grows to the longest piece; the callable is made once
    // for all the lines it is handed to.
    std::string piece;
    const std::function<void(std::string_view)> put = [&](std::string_view text) {
        piece.assign(text);
        report(this, piece.c_str(), user);
    };
    const bool moduleSelected = selectedModule > 0;
    const bool commented = patchFormat == 2;
    if (!moduleSelected)
        writeMetaBlock(put);
    writeHeaderLines(put, commented);

    currentModule = -1;
    if (moduleSelected)
        std::printf("ParaMan selectedModule: %d\n", selectedModule);
    if (catalogueCount <= 0 || store == nullptr)
        return;
    writeParameterLines(put, moduleSelected, commented);
}

void AM_ParaMan::writeMetaBlock(const std::function<void(std::string_view)>& put)
{
    for (const char* buffer : metaTexts)
        if (buffer == nullptr)
            return;
    auto meta = [&](MetaText which) {
        return boundedText(metaTexts[which], static_cast<std::size_t>(metaCapacities[which]));
    };
    AM_PatchText::MetaTexts texts;
    texts.bank = meta(kBank);
    texts.author = meta(kAuthor);
    texts.description = meta(kDescription);
    texts.usage = meta(kUsage);
    texts.categories = meta(kCategories);
    texts.features = meta(kFeatures);
    texts.character = meta(kCharacter);
    if (AM_PatchText::hasMetaText(texts)) {
        AM_PatchText::writeMetaBlock(texts, put);
        if (!texts.author.empty())
            keepFirstAuthor(texts.author);
    }
}

void AM_ParaMan::writeHeaderLines(const std::function<void(std::string_view)>& put, bool commented)
{
    // Header lines and the modulator reference table.
    static const PluginIdentity fallbackIdentity;
    const PluginIdentity* identity = getOwner() != nullptr ? getOwner()->getProductInfo() : nullptr;
    if (identity == nullptr)
        identity = &fallbackIdentity;
    put(AM_PatchText::productLine(boundedText(identity->pluginName, sizeof identity->pluginName)));
    put(AM_PatchText::versionLine(engine != nullptr ? engine->patchVersion : patchVersion));
    put(AM_PatchText::kEndianLine);
    if (commented)
        put(AM_PatchText::kModulatorTableComment);
    const int sourceLines = sources != nullptr ? sourceCount : 0;
    put(AM_PatchText::sourceCountLine(false, sourceLines));
    for (int s = 0; s < sourceLines; ++s)
        put(AM_PatchText::sourceNameLine(false, boundedText(sources[s].name, sizeof sources[s].name)));
    const int subLines = subList != nullptr ? subListCount : 0;
    put(AM_PatchText::sourceCountLine(true, subLines));
    for (int s = 0; s < subLines; ++s)
        put(AM_PatchText::sourceNameLine(true, boundedText(subList[s].name, sizeof subList[s].name)));
}

void AM_ParaMan::writeParameterLines(const std::function<void(std::string_view)>& put, bool moduleSelected,
                                     bool commented)
{
    const uint32_t skipMask = AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable |
                              (doNotSaveInstance != 0 ? AM_ParamFlagInstanceSetting : 0u);
    bool write = true;
    std::string moduleName;
    for (int i = 0; i < catalogueCount; ++i) {
        const ParamDef& def = catalogue[i];
        if (moduleSelected && def.moduleId != selectedModule && !isInsideSelectedModule(def.moduleId))
            continue;
        const uint32_t flags = entryFlags(i);
        if (def.type == AM_ParamTypeMeter || (flags & skipMask) != 0)
            continue;
        if (def.moduleId != currentModule) {
            currentModule = def.moduleId;
            const AM_ModuleDirectoryEntry* entry =
                getOwner() != nullptr ? getOwner()->getModuleInfo(def.moduleId) : nullptr;
            moduleName = moduleShortName(entry);
            AM_AudioObject* object = moduleById(def.moduleId);
            const bool active = object == nullptr || object->isActiveFor(def.moduleId);
            if (!active && patchCompression != 0 && !moduleSelected) {
                write = false;
                continue;
            }
            // A module whose object cannot be found is written as an active one.
            write = true;
            if (commented)
                put(AM_PatchText::moduleComment(moduleLongName(entry)));
            put(AM_PatchText::moduleLine(moduleName, moduleSelected));
        }
        if (!write)
            continue;
        writeValueLine(i, def, flags, put, commented);
        if ((flags & AM_ParamFlagLocked) != 0)
            put(AM_PatchText::lockLine(moduleName, def.shortNameView()));
    }
}

bool AM_ParaMan::isInsideSelectedModule(int moduleId)
{
    // Parameters of a module inside the selected container (a circuit) belong
    // to the module preset too.
    AM_AudioObject* module = moduleById(moduleId);
    for (AM_AudioObject* up = module != nullptr ? module->getAudioParent() : nullptr; up != nullptr;
         up = up->getAudioParent()) {
        if (up->getId() == selectedModule && (up->getFlags() & AM_AudioFlagContainer) != 0)
            return true;
    }
    return false;
}

void AM_ParaMan::keepFirstAuthor(std::string_view author)
{
    // The first author and, once somebody else saves the patch, the name it had
    // then (MidiA, MidiP).
    if (firstAuthor[0] == '\0') {
        const std::size_t length = std::min<std::size_t>(author.size(), 254);
        std::memcpy(firstAuthor, author.data(), length);
        firstAuthor[length] = '\0';
    }
    if (author != boundedText(firstAuthor, sizeof firstAuthor) && firstPatchName[0] == '\0') {
        const std::size_t length = std::min<std::size_t>(strnlen(patchFileName, sizeof patchFileName), 126);
        std::memcpy(firstPatchName, patchFileName, length);
        firstPatchName[length] = '\0';
    }
}

void AM_ParaMan::writeValueLine(int index, const ParamDef& def, uint32_t flags,
                                const std::function<void(std::string_view)>& put, bool commented)
{
    const std::string_view shortName = def.shortNameView();
    const std::string_view longName = def.longNameView();
    // Every data kind (raw 260, text 1540, the step tables' 2308 ...) is a
    // block: the low byte of the type decides, as everywhere else.
    switch (def.kind() == AM_ParamTypeData ? AM_ParamTypeData : def.type) {
    case AM_ParamTypeInteger: {
        const float value = getParameter(index, false);
        const int32_t printed = AM_PatchText::roundedInteger(value);
        const int32_t choice = AM_PatchText::roundedInteger(value - def.minimum);
        const FixedString32* names = nullptr;
        const int count = getCatalogueParameterOptions(index, &names);
        // A value past the list (or below it) has no name: it is written as a number.
        std::string choiceName;
        const bool named = names != nullptr && choice >= 0 && choice < count;
        if (named)
            choiceName = std::string(names[choice].view());
        put(AM_PatchText::integerLine(shortName, longName, printed, named ? choiceName.c_str() : nullptr,
                                      (flags & AM_ParamFlagChoiceNamesInPatch) != 0, commented));
        break;
    }
    case AM_ParamTypeReal:
    case AM_ParamTypeRealFixed:
        put(AM_PatchText::realLine(shortName, longName, getParameter(index, false), commented));
        break;
    case AM_ParamTypeData: {
        // Only a parameter whose bytes exist gets a block and a number, so the
        // numbers count the blocks actually written and never drift.
        const float capacity = def.maximum;
        if (!(capacity >= 0.0f && static_cast<double>(capacity) <= kMaxBlockBytes) || getDataAddress(index) == nullptr)
            break;
        const int blockIndex = static_cast<int>(writerBlocks.size());
        writerBlocks.push_back(index);
        binaryTotal += static_cast<int64_t>(capacity) + 16;
        setCatalogueFlags(index, AM_ParamFlagPending);
        put(AM_PatchText::blockLine(shortName, longName, blockIndex, commented));
        break;
    }
    case AM_ParamTypeParamIndex: {
        const float value = getParameter(index, false);
        const int target = std::isfinite(value) && value > -1.0f && value < static_cast<float>(catalogueCount)
                               ? static_cast<int>(value)
                               : -1;
        const AM_ModuleDirectoryEntry* entry =
            target >= 0 && getOwner() != nullptr ? getOwner()->getModuleInfo(catalogue[target].moduleId) : nullptr;
        if (entry == nullptr) {
            put(AM_PatchText::assignmentLine(shortName, longName, nullptr, nullptr, commented));
            break;
        }
        const std::string module = moduleShortName(entry);
        const std::string parameter(catalogue[target].shortNameView());
        put(AM_PatchText::assignmentLine(shortName, longName, module.c_str(), parameter.c_str(), commented));
        break;
    }
    default:
        break;
    }
}

AM_PatchTextBuffer AM_ParaMan::writeBinarySection(bool keepProject, const char* header)
{
    std::lock_guard<std::recursive_mutex> guard(writerMutex);
    const int32_t savedProject = patchProject;
    if (!keepProject)
        patchProject = 0;
    broadcast(0, kMessagePatchWriting, 0, nullptr);

    std::string text;
    if (header != nullptr) {
        text = header;
        text += '\n';
    }
    createSettingLocked(appendPiece, &text);

    // Sizes in 64 bits: R is the text end rounded for the section; the size
    // reported without a section keeps the historical R + N (+ N) with zero
    // bytes after the text.
    const bool unrounded = patchFormat < 0;
    const uint64_t textLength = text.size();
    const uint64_t rounded = unrounded ? textLength + 1 : AM_PatchText::alignedEnd(textLength);
    const uint64_t blockBytes = static_cast<uint64_t>(binaryTotal);
    const uint64_t plainSize = rounded + blockBytes * (patchFormat != 0 ? 2 : 1);
    const bool withSection = blockBytes > 0 && (!unrounded || selectedModule > 0);
    uint64_t capacity = std::max<uint64_t>(plainSize, textLength + 2);
    if (withSection)
        capacity = std::max<uint64_t>(capacity, rounded + 1 + AM_PatchText::maxSectionLength(blockBytes));

    char* buffer = static_cast<char*>(AM_TRACKED_ALLOC(capacity));
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer, text.data(), textLength);
    uint64_t length = textLength;
    uint64_t size = plainSize;
    if (withSection) {
        std::vector<uint8_t> blocks = collectBlocks(static_cast<std::size_t>(blockBytes));
        length = AM_PatchText::appendBinarySection(buffer, capacity, textLength, rounded - 1, blocks.data(),
                                                   blockBytes);
        size = length + 2;
    }
    // The marks are consumed whether or not a section was written.
    for (int index : writerBlocks)
        clearCatalogueFlags(index, AM_ParamFlagPending);

    if (getOwner() != nullptr && getOwner()->getOption(kOptionPrintBinaryState) != 0)
        dumpBinaryState(buffer, size);

    broadcast(0, kMessagePatchWriting, 1, nullptr);
    patchProject = savedProject;
    return AM_PatchTextBuffer(buffer, capacity, length, size);
}

std::vector<uint8_t> AM_ParaMan::collectBlocks(std::size_t byteCount)
{
    // Block k of the section belongs to value line k: header "cbMA", size,
    // the definition's minimum and default as stored, then the bytes (zeros
    // when a parameter lost its data since its line was written).
    std::vector<uint8_t> bytes(byteCount, 0);
    std::size_t at = 0;
    for (int index : writerBlocks) {
        const ParamDef& def = catalogue[index];
        const auto capacity = static_cast<int32_t>(def.maximum);
        if (at + 16 + static_cast<std::size_t>(capacity) > byteCount)
            break;
        uint8_t* block = bytes.data() + at;
        std::memcpy(block, "cbMA", 4);
        for (int b = 0; b < 4; ++b)
            block[4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(capacity) >> (8 * b));
        std::memcpy(block + 8, &def.minimum, 4);
        std::memcpy(block + 12, &def.defaultValue, 4);
        if (const void* data = getDataAddress(index))
            std::memcpy(block + 16, data, static_cast<std::size_t>(capacity));
        at += 16 + static_cast<std::size_t>(capacity);
    }
    return bytes;
}

void AM_ParaMan::dumpBinaryState(const char* text, uint64_t size)
{
    // Debugging aid: the text as a C array, to build an initial state into a
    // plug-in, replacing the old file whole.
    const PluginIdentity* identity = getOwner()->getProductInfo();
    std::optional<boost::filesystem::path> folder;
    if (!getSpecialFolderPathForPlugin(folder, 8, 1, identity, 0) || !folder || folder->empty())
        return;
    static const PluginIdentity fallbackIdentity;
    if (identity == nullptr)
        identity = &fallbackIdentity;
    char name[96];
    std::snprintf(name, sizeof name, "%.*s.%X.state.h",
                  static_cast<int>(strnlen(identity->pluginName, sizeof identity->pluginName)),
                  identity->pluginName, static_cast<unsigned>(identity->productVersion));
    std::string contents =
        "int initStateSize = " + std::to_string(static_cast<int>(size)) + ";\n\nchar init_state[] = {\n";
    contents.reserve(contents.size() + size * 5 + size / 32 + 8);
    for (uint64_t i = 0; i < size; ++i) {
        if (i % 32 == 0)
            contents += '\n';
        contents += std::to_string(static_cast<int>(static_cast<signed char>(text[i])));
        contents += ',';
    }
    contents += "\n};\n\n";
    (void)AM_ConfinedFolder::replaceFile(*folder / name, contents);
}
