// Feeds arbitrary bytes to the meta-block walk (with and without required
// header) and checks that every view it hands out lies inside the input; then
// rewrites the block and checks that the bytes behind the old block survive
// and that the new block reads back.

#include "presets/AM_MetaBlockWriter.h"
#include "presets/AM_Parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

class CheckingDelegate : public AM_Parser::Delegate {
public:
    CheckingDelegate(const char* begin, std::size_t size, bool needsHeader)
        : begin_(begin), end_(begin + size), needsHeader_(needsHeader) {}

    void beginKey(std::string_view key) override { check(key); }
    void beginSubCategory(std::string_view key, std::string_view name, std::string_view alt) override
    {
        check(key);
        check(name);
        check(alt);
    }
    void addValue(std::string_view key, std::string_view sub, std::string_view value, std::string_view alt,
                  std::int32_t mode) override
    {
        check(key);
        check(sub);
        check(value);
        check(alt);
        if (mode != 0 && mode != 3)
            std::abort();
    }
    bool requiresHeader() override { return needsHeader_; }

private:
    void check(std::string_view view) const
    {
        if (view.empty() || view == "Categories")
            return;
        if (view.data() < begin_ || view.data() + view.size() > end_)
            std::abort();
    }

    const char* begin_;
    const char* end_;
    bool needsHeader_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy without terminator: reads past the end are caught.
    const std::vector<char> text(data, data + size);
    const std::string_view view(text.data(), text.size());
    for (bool needsHeader : {true, false}) {
        CheckingDelegate delegate(text.data(), text.size(), needsHeader);
        AM_Parser::parseMetaBlock(view, delegate);
    }
    AM_Parser::MetaDelegate collected;
    AM_Parser::parseMetaBlock(view, collected);

    // Rewrite with texts taken from the input itself (tags as plain names).
    AM_PresetMeta meta;
    meta.author = collected.author;
    meta.description = collected.description;
    meta.bank = std::string(view.substr(0, 40));
    const std::optional<std::string> rewritten = AM_MetaBlockWriter::rewriteMetaBlock(view, meta);
    if (!rewritten)
        return 0;
    const AM_PresetMeta read = AM_MetaBlockWriter::readPresetMeta(*rewritten);
    std::string storedBank = meta.bank;
    std::erase(storedBank, '\0'); // the writer leaves zero bytes out
    if (read.bank.empty() != storedBank.empty())
        std::abort();
    const bool hadBlock = size >= 7 && (view.substr(0, 7) == "/*@Meta" || view.substr(0, 7) == "/*@meta");
    const std::string_view body = hadBlock ? view.substr(view.find("*/", 7) + 2) : view;
    const std::string_view newText(*rewritten);
    if (newText.size() < body.size() || newText.substr(newText.size() - body.size()) != body)
        std::abort();
    return 0;
}
