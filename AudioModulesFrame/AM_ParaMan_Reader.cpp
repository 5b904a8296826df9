// Patch reader of the parameter manager, first half: the frame of a read
// (start, meta block, product check, binary section, end steps). The lines
// themselves are read in AM_ParaMan_ReaderLines.cpp.

#include "AudioModulesFrame/AM_ParaManReader.h"

#include "AudioModulesFrame/AM_AudioOwner.h"
#include "AudioModulesFrame/AM_BinarySection.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_EngineData.h"
#include "AudioModulesFrame/PatchConverter.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_TextUtils.h"

#include <utf8.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <string>

namespace {

constexpr int kMessagePatchApplied = AM_MsgPatchApplied;
constexpr int kCodePageWindows1252 = 2;
constexpr std::size_t kShortMetaLimit = 127;  // author and bank of 8-bit texts
constexpr std::size_t kLongMetaLimit = 511;   // description and usage of 8-bit texts

// The manager's text buffer of each meta key.
constexpr AM_ParaMan::MetaText kBufferOfKey[AM_PatchMeta::kKeyCount] = {
    AM_ParaMan::kBank,       AM_ParaMan::kAuthor,   AM_ParaMan::kDescription, AM_ParaMan::kUsage,
    AM_ParaMan::kCategories, AM_ParaMan::kFeatures, AM_ParaMan::kCharacter};

// A meta value as UTF-8. Texts that do not announce UTF-8 (older products
// wrote 8-bit text) are taken as Windows-1252 unless they already are valid
// UTF-8 (converted tells which); invalid sequences in announced UTF-8 become
// U+FFFD.
std::string metaTextAsUtf8(std::string text, bool countsAsUtf8, bool& converted)
{
    // Only the Windows-1252 branch sets this to true. readMetaBlock goes by it when it decides
    // whether the old length limits apply, so text returned unchanged or merely repaired must
    // leave it false.
    converted = false;
    if (utf8::is_valid(text.begin(), text.end()))
        return text;
    // A lone byte 0xE9 is not valid UTF-8. Unannounced, it is converted from Windows-1252; in
    // announced UTF-8 it falls through to the repair below and turns into U+FFFD.
    if (!countsAsUtf8) {
        converted = true;
        return convertCodePageToUtf8(text.size(), reinterpret_cast<const unsigned char*>(text.data()),
                                     kCodePageWindows1252);
    }
    std::string repaired;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

// The count after "$$$$" as "%d" reads it; -1 when it is no number or out of range.
int64_t sectionByteCount(const char* at, const char* end)
{
    // Leading white space, line breaks included, is passed as "%d" does, and reading stops at the
    // first character that is no digit. A minus sign is honoured, so "-5" gives -5, which the
    // caller's range check turns down.
    while (at < end && std::isspace(static_cast<unsigned char>(*at)))
        ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    int64_t count = 0;
    int digits = 0;
    while (at < end && *at >= '0' && *at <= '9') {
        count = count * 10 + (*at - '0');
        ++at;
        // At most ten digits are taken, leading zeros included, which keeps count at or below
        // 9999999999 and far from an int64 overflow. "00000000001" has eleven digits and gives -1,
        // not 1.
        if (++digits > 10)
            return -1;
    }
    if (digits == 0)
        return -1;
    return negative ? -count : count;
}

} // namespace

// ---------------------------------------------------------------------------
// Frame of a read

AM_PatchReadResult AM_ParaMan::readPatch(const char* text, int length, int mode)
{
    // Every refusal returns this separate result, so a caller sees its problem bits without a read
    // having started.
    AM_PatchReadResult refused;
    refused.problems = AM_PatchProblemNoText;
    if (text == nullptr || length <= 0 || store == nullptr)
        return refused;
    if (mode < AM_PatchReadPreset || mode > AM_PatchReadHostState) {
        logMessage("AM_ParaMan::readPatch: unknown mode %d read as a preset load\n", mode);
        mode = AM_PatchReadPreset;
    }
    // The mutex is recursive because a read can start another one on the same thread; other
    // threads wait here until the outer read has finished. The depth below is looked at under this
    // lock.
    const std::lock_guard<std::recursive_mutex> writers(writerMutex);
    // Depth counts from -1: if that is the value before the call, this read runs at depth 0.
    // Depths 0 to kMaxPatchReadDepth - 1 are accepted. The log counts from 1, hence the + 2 in its
    // message.
    const int depthBefore = std::max(patchLoadDepth.load(std::memory_order_relaxed), -1);
    if (depthBefore + 1 >= kMaxPatchReadDepth) {
        logMessage("AM_ParaMan::readPatch: patch reads nested %d deep, the inner one is refused\n", depthBefore + 2);
        refused.problems |= AM_PatchProblemNesting;
        return refused;
    }

    PatchRead read;
    startRead(read, text, length, mode);
    // A preset or a host state that names a product but holds no parameter
    // line of this one is refused before it changes anything: read, it would
    // reset the whole instance to defaults. (The instance's own texts and
    // module presets are not checked.)
    const bool checked = !read.moduleSelected && (mode == AM_PatchReadPreset || mode == AM_PatchReadHostState);
    // This has to come before the Restore guard and the marks below, as a refused text returns
    // without touching them. What it finds on the way (meta block, start of the lines, product
    // name) stays in read and is used again later.
    if (checked && refusesForeignText(read, refused))
        return refused;

    // Given back at the end, also when an exception ends the read early; a
    // nested read keeps the outer read's marks.
    struct Restore {
        AM_ParaMan& manager;
        bool reading;
        int module;
        int position;
        int depth;
        bool wasLoading;
        ~Restore()
        {
            manager.currentModule = module;
            manager.patchTextPosition = position;
            manager.patchLoadDepth.store(depth, std::memory_order_relaxed);
            // finishRead raises loading around the converter's finish and the last broadcast and
            // lowers it by hand. An exception in between would leave it raised; this puts back the
            // value from before the read.
            manager.loading.store(wasLoading, std::memory_order_relaxed);
            manager.patchReading = reading;
        }
    } restore{*this, patchReading, currentModule, patchTextPosition, depthBefore,
              loading.load(std::memory_order_relaxed)};
    patchReading = true;
    patchLoadDepth.store(depthBefore + 1, std::memory_order_relaxed);

    try {
        readAll(read);
    } catch (const std::exception& error) {
        logMessage("AM_ParaMan::readPatch: reading ended early: %s\n", error.what());
        read.result.problems |= AM_PatchProblemException;
        // The loop in finishRead that uses up the pending marks was not reached or not completed.
        // Dropping the marks lets the parameters still waiting keep their present values instead
        // of being reset because of a text read only in part.
        if (read.defaults == PatchRead::kReset)
            markAllPending(false);
    }
    // Placed after the catch so that the machine also returns to the spares when the read ended
    // early. The pointer is null if the text had no script to run, which giveBackScriptMachine
    // accepts.
    giveBackScriptMachine(std::move(read.machine));
    return read.result;
}

void AM_ParaMan::startRead(PatchRead& read, const char* text, int length, int mode)
{
    read.text = text;
    read.length = length;
    const void* zero = std::memchr(text, 0, static_cast<std::size_t>(length));
    // The text ends at its first zero byte, while length may go on behind it with raw binary data.
    // With length 100 and a zero at 60, textEnd is 60 and decodeBinarySection looks for blocks in
    // the rest.
    read.textEnd = zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - text) : length;
    read.mode = mode;
    // A selectedModule of 0 counts as no selection, so the text is then read for the whole
    // instance.
    read.moduleSelected = selectedModule > 0;
    // Module presets may set parameters flagged AM_ParamFlagNotSaved; in the other modes
    // skipsParameter passes over those too.
    read.skipMask = mode == AM_PatchReadModulePreset ? AM_ParamFlagNotSavedNotLearnable
                                                     : AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable;
    // kKeep leaves unmentioned parameters alone. kUndecided turns into kReset at the first "#cm"
    // line, unless a "#defaults" line or a converter that does not accept has settled it before.
    // So the header lines must come before the first module line to have their say without marks
    // being set first.
    read.defaults = read.moduleSelected || mode == AM_PatchReadModulePreset ? PatchRead::kKeep : PatchRead::kUndecided;
}

bool AM_ParaMan::refusesForeignText(PatchRead& read, AM_PatchReadResult& refused)
{
    const std::string_view whole(read.text, static_cast<std::size_t>(read.textEnd));
    read.metaBlock = AM_PatchMeta::findBlock(whole);
    read.metaBlockFound = true;
    read.linesStart = read.metaBlock.anyValue ? static_cast<int>(read.metaBlock.linesStart) : 0;
    const std::size_t mark = whole.find("#AM=", static_cast<std::size_t>(read.linesStart));
    read.namesProduct = mark != std::string_view::npos;
    // The name must be followed by the end of the text or a control character such as a line
    // break. For a product called "Foo", "#AM=Foo" matches and "#AM=Foo2" does not.
    read.namesThisProduct = read.namesProduct && whole.substr(mark + 4).starts_with(productName()) &&
                            (mark + 4 + productName().size() == whole.size() ||
                             static_cast<unsigned char>(whole[mark + 4 + productName().size()]) < 0x20);
    read.namesOtherProduct = read.namesProduct && !read.namesThisProduct;
    // A text without "#AM=" passes, and so does another product's text that holds at least one
    // parameter line of this one. A text naming this very product is refused as well if it holds
    // none.
    if (read.namesProduct && !holdsOwnParameterLine(read)) {
        refused.problems = AM_PatchProblemForeign;
        refused.report = "not a patch of this product";
        const std::string product(productName());
        logMessage("AM_ParaMan::readPatch: %s (it holds no parameter line of %s)\n", refused.report.c_str(),
                   product.c_str());
        return true;
    }
    // With -1 no parameter index can equal it, so noteParameterRead does not set reachedWriterEnd
    // for texts of other products or texts naming none.
    read.writerLastLine = read.namesThisProduct ? writerLastLine() : -1;
    return false;
}

void AM_ParaMan::readAll(PatchRead& read)
{
    // A module preset changes only a part of the instance, so the authorship texts, the outdated
    // mark and running smoothing stay as they are.
    if (read.mode != AM_PatchReadModulePreset) {
        outdated = 0.0f;
        std::memset(firstAuthor, 0, sizeof firstAuthor);
        std::memset(firstPatchName, 0, sizeof firstPatchName);
        cancelSmoothing();
    }
    // The same message goes out twice in a read: here with revision 0 and no data, before anything
    // is parsed, and from finishRead with the revision and a pointer to the mode.
    broadcast(0, kMessagePatchApplied, 0, nullptr);
    if (read.mode != AM_PatchReadModulePreset)
        readMetaBlock(read);
    if (!read.moduleSelected)
        checkProduct(read);
    // Must run before readLines: a data parameter's line holds only a block number, and
    // applyBinaryBlock fetches that block from binaryData at once, even if the section stands at
    // the end of the text.
    decodeBinarySection(read);
    readLines(read);
    finishRead(read);
    if (read.namesProduct)
        checkCompleteness(read);
    reportDamage(read);
}

void AM_ParaMan::readMetaBlock(PatchRead& read)
{
    const std::string_view text(read.text, static_cast<std::size_t>(read.textEnd));
    if (!read.metaBlockFound) {
        read.metaBlock = AM_PatchMeta::findBlock(text);
        read.metaBlockFound = true;
    }
    const AM_PatchMeta::Block& block = read.metaBlock;
    // The start of the lines is set before the early return below, since a read into a selected
    // module has to skip the block as well.
    read.linesStart = block.anyValue ? static_cast<int>(block.linesStart) : 0;
    if (block.anyValue && !block.closed) {
        logMessage("AM_ParaMan::readPatch: the meta block has no \"*/\" after its values\n");
        read.result.problems |= AM_PatchProblemMetaEnd;
    }
    // With a module selected the instance's own texts are kept. metaRead stays unset, so
    // finishRead does not clear or generate any either, even if a "#defaults=yes" line turned the
    // reset on.
    if (read.moduleSelected)
        return;
    read.metaRead = true;

    std::string values[AM_PatchMeta::kKeyCount];
    for (int key = 0; key < AM_PatchMeta::kKeyCount; ++key) {
        const AM_PatchMeta::Value& value = block.values[key];
        // Recorded before the text is converted: a value dropped by an exception below still
        // counts as given, and finishRead does not take its key for a missing one.
        read.metaFound[key] = value.found;
        if (!value.found)
            continue;
        bool converted = false;
        try {
            std::string unescaped = AM_PatchMeta::unescape(value.raw(text));
            values[key] = metaTextAsUtf8(std::move(unescaped), block.countsAsUtf8, converted);
        } catch (const std::exception& error) {
            logMessage("AM_ParaMan::readPatch: meta text %s dropped: %s\n", AM_PatchMeta::keyText(AM_PatchMeta::Key(key)),
                       error.what());
            values[key].clear();
            read.result.problems |= AM_PatchProblemMetaText;
        }
        // 8-bit texts of older products are held to the sizes of their time;
        // UTF-8 texts (a header before the meta block included) keep their length.
        if (converted) {
            const bool shortText = key == AM_PatchMeta::kAuthor || key == AM_PatchMeta::kBank;
            const bool longText = key == AM_PatchMeta::kDescription || key == AM_PatchMeta::kUsage;
            if (shortText || longText)
                values[key] = std::string(
                    AM_PatchMeta::cutAtUtf8Boundary(values[key], shortText ? kShortMetaLimit : kLongMetaLimit));
        }
    }

    auto wanted = [&](AM_PatchMeta::Key key) {
        // One byte is added for the terminating zero, and the size is held below the int range
        // before the cast.
        return static_cast<int>(std::min<std::size_t>(values[key].size() + 1, 0x7fffffff - 16));
    };
    // The arguments follow this function's own order (author first, bank last), not the key order,
    // in which the bank comes first. The buffers are enlarged before the loop below fetches their
    // pointers and capacities.
    ensureMetaCapacity(wanted(AM_PatchMeta::kAuthor), wanted(AM_PatchMeta::kDescription),
                       wanted(AM_PatchMeta::kUsage), wanted(AM_PatchMeta::kCategories),
                       wanted(AM_PatchMeta::kFeatures), wanted(AM_PatchMeta::kCharacter),
                       wanted(AM_PatchMeta::kBank));
    for (int key = 0; key < AM_PatchMeta::kKeyCount; ++key) {
        const MetaText buffer = kBufferOfKey[key];
        char* target = metaTexts[buffer];
        const int capacity = metaCapacities[buffer];
        if (target == nullptr || capacity <= 0)
            continue;
        // Zeroing the whole buffer first provides the terminator, as at most capacity - 1 bytes
        // are copied. It also leaves no remains of a longer earlier text, and empties the buffer
        // of a key the block does not give.
        std::memset(target, 0, static_cast<std::size_t>(capacity));
        const std::string_view kept =
            AM_PatchMeta::cutAtUtf8Boundary(values[key], static_cast<std::size_t>(capacity - 1));
        std::memcpy(target, kept.data(), kept.size());
    }
}

void AM_ParaMan::checkProduct(PatchRead& read)
{
    // Searched after the meta block: a description may mention "#AM=".
    const std::string_view text(read.text, static_cast<std::size_t>(read.textEnd));
    const std::size_t at = text.find("#AM=", static_cast<std::size_t>(read.linesStart));
    if (at == std::string_view::npos)
        return;
    // The name runs to the first control character, but over 32 bytes at most. Bytes from 0x80 up
    // belong to it because of the unsigned comparison.
    std::size_t end = at + 4;
    while (end < text.size() && end < at + 4 + 32 && static_cast<unsigned char>(text[end]) >= 0x20)
        ++end;
    const std::string_view name = text.substr(at + 4, end - at - 4);
    if (name == productName())
        return;
    PatchConverter* converter = converterFor(name);
    if (converter == nullptr) {
        // Its lines of this product's modules are read (the text was not
        // refused, so it holds some); the load is reported.
        if (owner == nullptr || !owner->isPatchFamilyProduct(name))
            read.otherProduct = std::string(name);
        return;
    }
    // readProductLine meets the same "#AM=" line again later; it compares with this pointer and
    // does not call begin a second time.
    read.converter = converter;
    converter->begin();
    // Settles the choice before any module line: readModuleLine switches to the reset only from
    // kUndecided. A "#defaults=yes" line can still turn it on.
    if (!converter->accepts())
        read.defaults = PatchRead::kKeep;
}

void AM_ParaMan::decodeBinarySection(PatchRead& read)
{
    // Every "$$$$" after the meta block (whose texts may hold "$$$$") with a
    // count of 1 .. 1000000 is tried; a later valid section replaces an
    // earlier one. Each decodes into a buffer of its own, so a refused section
    // never spoils one taken before.
    const char* text = read.text;
    const int end = read.textEnd;
    // Texts of 50 bytes or fewer are not searched. For longer ones the limit is textEnd - 50 steps
    // counted from linesStart; with textEnd 1000 that is 950 steps, wherever the lines begin.
    if (end > 50) {
        const int steps = end - 50;
        int at = read.linesStart;
        for (int step = 0; step < steps && at < end; ++step) {
            // A stretch without '$' is passed at once, counted as the steps
            // a character at a time would have taken (the limit on steps
            // decides which sections are looked at).
            if (text[at] != '$') {
                const void* dollar = std::memchr(text + at, '$', static_cast<std::size_t>(end - at));
                const int next = dollar != nullptr ? static_cast<int>(static_cast<const char*>(dollar) - text) : end;
                // The loop's own ++step supplies the missing one. From at = 10 to a '$' at 25, 14
                // is added here and 1 by the loop, together the 15 characters passed.
                step += next - at - 1;
                at = next;
                continue;
            }
            if (end - at >= 4 && std::memcmp(text + at, "$$$$", 4) == 0) {
                const int64_t count = sectionByteCount(text + at + 4, text + end);
                if (count >= 1 && count <= kMaxBinarySectionBytes) {
                    std::vector<uint8_t> bytes(static_cast<std::size_t>(count) + 16, 0);
                    const AM_BinarySection::DecodeResult decoded = AM_BinarySection::decode(
                        text + at + 4, static_cast<std::size_t>(end - at - 4), static_cast<uint64_t>(count),
                        bytes.data(), bytes.size());
                    if (decoded.valid) {
                        read.binary = std::move(bytes);
                        // The buffer is 16 zero bytes longer than the announced count. Only the
                        // decoded bytes are counted here, so the walk in applyBinaryBlock does not
                        // enter that padding.
                        read.binaryBytes = static_cast<std::size_t>(decoded.bytesDecoded);
                        read.result.binarySection = true;
                    } else {
                        // The problem is noted even if another section of the text decodes well.
                        read.result.problems |= AM_PatchProblemBinarySection;
                    }
                } else {
                    logMessage("AM_ParaMan::readPatch: a binary section at %d with a byte count outside 1 .. %d "
                               "not read\n",
                               at, kMaxBinarySectionBytes);
                    read.result.problems |= AM_PatchProblemBinarySection;
                }
                // Only the mark is passed, not the data behind it, so the search goes on inside
                // the section's own characters.
                at += 4;
                continue;
            }
            // Fewer than four '$' in a row are no mark. The run and the character after it, which
            // cannot be a '$', are passed in one step: "$$x" moves on by 3. This may go beyond the
            // end, which the loop condition checks.
            int run = 1;
            while (run < 3 && at + run < end && text[at + run] == '$')
                ++run;
            at += run + 1;
        }
    }
    if (read.result.binarySection) {
        // Taken only after the search, because each further valid section replaces the buffer. It
        // points into read and is valid as long as read is.
        read.binaryData = read.binary.data();
        return;
    }
    // Raw layout: the bytes after the text's zero, from R = text length + 1
    // rounded up to a multiple of 4, up to the given length.
    const int64_t raw = (static_cast<int64_t>(read.textEnd) + 1 + 3) & ~int64_t{3};
    // With textEnd 60 the data starts at 64, with textEnd 64 at 68. A text without a zero byte has
    // textEnd equal to length, so the start lies beyond it; binaryData is then not set here, and
    // no bytes are taken from behind the caller's text.
    if (raw < read.length) {
        read.binaryData = reinterpret_cast<const uint8_t*>(read.text) + raw;
        read.binaryBytes = static_cast<std::size_t>(read.length - raw);
    }
}

void AM_ParaMan::finishRead(PatchRead& read)
{
    int32_t autoTag = 0;
    // Without an owner or a stored preference no tags are made. Below, 1 replaces the features
    // text in every case and 2 only when the meta block gave none.
    if (owner == nullptr || !owner->findPreferenceValue("Auto Tag Features", autoTag))
        autoTag = 0;

    // Module presets never reset what they do not mention.
    if (read.defaults == PatchRead::kReset && read.mode != AM_PatchReadModulePreset) {
        if (read.metaRead) {
            for (int key = 0; key < AM_PatchMeta::kKeyCount; ++key) {
                const MetaText buffer = kBufferOfKey[key];
                if (!read.metaFound[key] && metaTexts[buffer] != nullptr)
                    std::memset(metaTexts[buffer], 0, static_cast<std::size_t>(metaCapacities[buffer]));
            }
            const bool featuresGiven = read.metaFound[AM_PatchMeta::kFeatures];
            if (owner != nullptr && (autoTag == 1 || (autoTag == 2 && !featuresGiven))) {
                const std::string tags = owner->generateFeatureTags();
                if (!tags.empty() && tags.size() < 0x7fffffff - 16) {
                    const int needed = static_cast<int>(tags.size()) + 1;
                    // The other capacities are passed back as they are, so only the features
                    // buffer is asked to grow. Its pointer is read again afterwards, as the buffer
                    // may have moved.
                    if (metaCapacities[kFeatures] < needed)
                        ensureMetaCapacity(metaCapacities[kAuthor], metaCapacities[kDescription],
                                           metaCapacities[kUsage], metaCapacities[kCategories], needed,
                                           metaCapacities[kCharacter], metaCapacities[kBank]);
                    std::memset(metaTexts[kFeatures], 0, static_cast<std::size_t>(metaCapacities[kFeatures]));
                    std::memcpy(metaTexts[kFeatures], tags.data(), tags.size());
                }
            }
        }
        if (read.version != 0)
            setPatchVersion(read.version, false);
        const float argument = engine != nullptr ? engine->sampleRate : kOwnArgument;
        for (int k = 0; k < catalogueCount; ++k) {
            const uint32_t flags = entryFlags(k);
            // Pending marks are set for the whole catalogue when the reset is chosen, and each
            // parameter line that is found clears its own. What is still marked here was not
            // mentioned, or had a value that rejectValue turned down.
            if ((flags & AM_ParamFlagPending) == 0)
                continue;
            // Cleared before the exceptions below, so that locked and unsaved parameters, which
            // keep their values, do not carry the mark out of this read. The test uses the copy in
            // flags.
            clearCatalogueFlags(k, AM_ParamFlagPending);
            if ((flags & (AM_ParamFlagLocked | AM_ParamFlagInstanceSetting | AM_ParamFlagNotSavedNotLearnable |
                          AM_ParamFlagNotSaved)) != 0)
                continue;
            const ParamDef& def = catalogue[k];
            const int kind = def.kind();
            if (kind == AM_ParamTypeInteger || kind == AM_ParamTypeReal || kind == AM_ParamTypeRealFixed ||
                kind == AM_ParamTypeParamIndex) {
                setParameterValue(k, true, def.defaultValue, argument);
                if (owner != nullptr)
                    owner->notifyHost(AM_HostParameterChanged, k);
            } else if (kind == AM_ParamTypeData) {
                // The module is offered the default first. Only if it does not take it, and the
                // parameter is a text, is an empty string set; its length of 1 is the terminating
                // zero. Other data kinds then keep their content.
                AM_AudioObject* module = moduleById(def.moduleId);
                if (module != nullptr && !module->triggerParameter(def.indexInModule, def.defaultValue) &&
                    def.type == AM_ParamTypeText)
                    setDataParameter(k, "", 1);
            }
        }
    }

    // Comes after the reset loop, so that a value the converter sets in finish is not overwritten
    // by a default.
    if (read.converter != nullptr) {
        // exchange keeps the former value, so a nested read does not lower a flag that the outer
        // one has raised.
        const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
        read.converter->finish();
        loading.store(wasLoading, std::memory_order_relaxed);
    }
    // A copy on the stack, because the broadcast hands out a pointer to it; the pointer is good
    // only during that call.
    int32_t mode = read.mode;
    const bool wasLoading = loading.exchange(true, std::memory_order_relaxed);
    // read.revision is set by applyReadValue from a "Revision" parameter of 101 or more. A text
    // without one is announced with this program's kRevision.
    broadcast(0, kMessagePatchApplied, read.revision != 0 ? read.revision : kRevision, &mode);
    loading.store(wasLoading, std::memory_order_relaxed);
    if (read.mode != AM_PatchReadModulePreset)
        markStateApplied();
}

// ---------------------------------------------------------------------------
// Helpers

void AM_ParaMan::markAllPending(bool on) noexcept
{
    for (int k = 0; k < catalogueCount; ++k) {
        if (on)
            setCatalogueFlags(k, AM_ParamFlagPending);
        else
            clearCatalogueFlags(k, AM_ParamFlagPending);
    }
}

std::string_view AM_ParaMan::productName() const noexcept
{
    // The view points into the identity record and owns nothing. Without an owner or a record it
    // is empty. strnlen keeps it inside the field even if the name fills it without a terminating
    // zero.
    const PluginIdentity* identity = owner != nullptr ? owner->getProductInfo() : nullptr;
    if (identity == nullptr)
        return {};
    return {identity->pluginName, strnlen(identity->pluginName, sizeof identity->pluginName)};
}

PatchConverter* AM_ParaMan::converterFor(std::string_view name)
{
    if (owner == nullptr || name.empty())
        return nullptr;
    // A view need not end with a zero, so the name is copied before it is passed on as a C string.
    const std::string product(name);
    return owner->findPatchConverter(product.c_str());
}

int AM_ParaMan::findModuleByShortName(std::string_view name)
{
    if (owner == nullptr || name.empty())
        return -1;
    // The lowest id wins if several modules answer to the name. -1 stands for no match, an empty
    // name or no owner.
    const int count = owner->getModuleCount();
    for (int id = 0; id < count; ++id) {
        const AM_ModuleDirectoryEntry* entry = owner->getModuleInfo(id);
        if (entry != nullptr &&
            AM_PatchReaderNames::fieldHolds(entry->shortName, sizeof entry->shortName, entry->directoryFlag != 0, name))
            return id;
    }
    return -1;
}

int AM_ParaMan::findParameterByName(std::string_view moduleName, std::string_view shortName)
{
    // Returns the index in the whole catalogue, not the one within the module, or -1 if either
    // name finds nothing. Lock lines and parameter references use it, as they may name any module;
    // ordinary parameter lines search only the current module through findModuleParameter.
    const int module = findModuleByShortName(moduleName);
    if (module < 0 || shortName.empty())
        return -1;
    for (int k = 0; k < catalogueCount; ++k) {
        const ParamDef& def = catalogue[k];
        if (def.moduleId == module &&
            AM_PatchReaderNames::fieldHolds(def.shortName, sizeof def.shortName, def.alternativeNames != 0, shortName))
            return k;
    }
    return -1;
}
