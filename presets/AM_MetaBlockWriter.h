#pragma once
// Writing and replacing the "/*@Meta" block of ".z2o" preset texts.
//
// Block layout (the same as the parameter manager writes): "/*@Meta\n\n",
// then for each non-empty text, in this order, its key line, the text in
// single quotes and a blank line:
//   Bank, Author, Description, Usage   backslash-escaped (escapeText)
//   Categories, Features, Character    as stored ("Drums:Kick,Drums:Snare")
// and "*/\n\n". No texts at all give no block.
//
// Design note:
// - Rewriting touches only the leading block: every byte behind its "*/" is
//   kept as it was, so the parameter lines and the binary section of a
//   preset survive untouched.
// - The block ends at its first "*/" for the meta parser and the patch reader
//   alike, so a "*/" inside a text is written as "* /"; zero bytes, which end
//   a patch text for its reader, are left out.
// - No state; any thread.

#include <optional>
#include <string>
#include <string_view>

/// The seven meta texts of a preset.
struct AM_PresetMeta {
    std::string bank;
    std::string author;
    std::string description;
    std::string usage;
    std::string categories;
    std::string features;
    std::string character;
};

namespace AM_MetaBlockWriter {

/// [any] The complete block for `meta`, "*/\n\n" included; empty when all
/// seven texts are empty (zero bytes not counted).
std::string buildMetaBlock(const AM_PresetMeta& meta);

/// [any] `text` with its leading meta block (a "/*@Meta" or "/*@meta" header
/// at byte 0 up to the first "*/") replaced by the block of `meta`, or with
/// the block put in front when the text has none. With no text to write the
/// block and the blank line the writer put behind it go. No result when the
/// text starts a block that never ends (a truncated file): rewriting it would
/// lose the patch. Called by the preset list when it changes a preset's meta
/// data on disk [main].
std::optional<std::string> rewriteMetaBlock(std::string_view text, const AM_PresetMeta& meta);

/// [any] The meta texts of `text` as the meta parser reads them (free texts
/// unescaped; tag lists joined again as "Sub:Tag" entries separated by ",").
AM_PresetMeta readPresetMeta(std::string_view text);

} // namespace AM_MetaBlockWriter
