#pragma once
// The state of one patch read (AM_ParaMan::readPatch), shared by the reader's
// source files AM_ParaMan_Reader.cpp and AM_ParaMan_ReaderLines.cpp. Not a
// public header.

#include "AudioModulesFrame/AM_MachineCompiler.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_PatchMeta.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct AM_ParaMan::PatchRead {
    // Whether parameters the text does not mention are reset at the end.
    enum Defaults : int { kUndecided = 0, kReset = 1, kKeep = 2 };

    // Saved positions of one list of the modulator reference table ("#nm" and
    // its "#ms" lines, or "#nv" and its "#mv" lines) mapped to this
    // instance's positions.
    struct SourceMap {
        bool present = false;
        std::vector<int32_t> entries;  // one per saved position
        int fill = 0;                  // entries given by name lines so far
        int saved() const noexcept { return static_cast<int>(entries.size()); }
    };

    const char* text = nullptr;
    int length = 0;     // bytes given, raw binary data included
    int textEnd = 0;    // the first zero byte (or length): the end of the lines
    int mode = AM_PatchReadPreset;
    bool moduleSelected = false;
    int defaults = kUndecided;
    uint32_t skipMask = 0;
    int lastMatched = -1;

    SourceMap sources;
    SourceMap subList;

    PatchConverter* converter = nullptr;
    bool translateKeys = false;

    int version = 0;   // "#Vers", 0 none
    int revision = 0;  // the Revision parameter's value, 0 none

    int linesStart = 0;
    // The meta block, found once per read: by the product check of a preset
    // or host state before anything changes, else by readMetaBlock.
    AM_PatchMeta::Block metaBlock;
    bool metaBlockFound = false;
    bool metaRead = false;
    bool metaFound[AM_PatchMeta::kKeyCount] = {};

    // The decoded binary section (owned by this read, so that nested reads
    // never share it), or the raw bytes after the text.
    std::vector<uint8_t> binary;
    const uint8_t* binaryData = nullptr;
    std::size_t binaryBytes = 0;

    std::unique_ptr<AM_MachineCompiler> machine;
    AM_PatchReadResult result;

    // Completeness of a text that names a product ("#AM="): the module
    // section the lines ended in, and whether the writer's last parameter
    // line was among them.
    bool namesProduct = false;
    bool namesThisProduct = false;  // "#AM=" names this instance's product
    bool namesOtherProduct = false; // it names another (whose catalogue is not this one)
    std::string endModule;
    int writerLastLine = -1;
    bool reachedWriterEnd = false;
    bool blockWithoutData = false;  // a block line, and no bytes after the text at all

    // Lines not understood (AM_PatchProblemDamaged): the line being read, the
    // last one counted (a line is counted once) and what the first was.
    int line = 0;
    bool lineCut = false;  // the line runs to the text's end without a line end
    int lastDamagedLine = 0;
    std::string firstDamage;
    // Lines before the product line are a caller's header (any text).
    bool headerDone = false;
    // Lines of a module a module preset may not set are skipped, not counted.
    bool skippingModule = false;
    // The "#AM=" name when it names another product no converter reads.
    std::string otherProduct;
    // Keys given twice (the last wins, and the log says so): the parameters
    // read (by catalogue index), the module sections entered, the header keys.
    std::vector<uint8_t> parametersRead;
    std::vector<int> modulesEntered;
    uint32_t headerKeysRead = 0;
};

// [any] Adds one reported problem's words to a result's report.
inline void addReport(AM_PatchReadResult& result, const std::string& words)
{
    if (!result.report.empty())
        result.report += "; ";
    result.report += words;
}

namespace AM_PatchReaderNames {

// [any] Whether a name field of `size` bytes holds name: the field's text, or
// with `list` any name of its zero-separated list (ended by an empty name).
inline bool fieldHolds(const char* field, std::size_t size, bool list, std::string_view name) noexcept
{
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = strnlen(field + at, size - at);
        if (length == 0)
            return false;
        if (std::string_view(field + at, length) == name)
            return true;
        if (!list)
            return false;
        at += length + 1;
    }
    return false;
}

} // namespace AM_PatchReaderNames
