// The meta-block walk of AM_Parser and the collecting MetaDelegate.

#include "presets/AM_Parser.h"

#include "ObjectLibrary/AM_TextUtils.h"

#include <limits>

namespace AM_Parser {

// These base bodies let a delegate override only the callbacks it needs. Ones that report content
// do nothing, and the answers keep the stricter walk, where a text without a header is skipped.
void Delegate::favourites(std::int32_t) {}
void Delegate::beginKey(std::string_view) {}
void Delegate::beginSubCategory(std::string_view, std::string_view, std::string_view) {}
void Delegate::addValue(std::string_view, std::string_view, std::string_view, std::string_view, std::int32_t) {}
bool Delegate::endBlock() { return true; }
bool Delegate::autoSubCategory() { return false; }
bool Delegate::requiresHeader() { return true; }
void Delegate::setDisplaysGroups(bool) {}
std::optional<std::int32_t> Delegate::favouritesCount() { return std::nullopt; }

namespace {

// Means "no position yet". Zero cannot serve, because a name may start at byte 0 of a text without
// a header.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kHeaderLength = 7;

// Plain ASCII ranges, independent of the locale. Bytes of other characters neither start nor end a
// name, but stay in it when they lie between two ASCII letters or digits.
bool isLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The name being collected: first and last letter or digit, first '/' after
// the first letter or digit.
struct NameSpan {
    // All three are offsets into the whole text. `last` and `slash` are only set once `start` is,
    // so testing `start` tells whether a name is pending.
    std::size_t start = kNone;
    std::size_t last = kNone;
    std::size_t slash = kNone;

    void reset() { *this = NameSpan{}; }
    // A name of one letter or digit is not reported at its end byte.
    bool reportable() const { return start != kNone && last > start; }
};

enum class State { key, freeText, twoLevelList, flatList };

// A single forward pass, used for one run. Each step moves pos_ on by at least one byte, which is
// what ends the loop, and names are passed on as views into the text, not copies.
class Walk {
public:
    Walk(std::string_view text, Delegate& delegate) : text_(text), delegate_(delegate) {}

    WalkEnd run()
    {
        const std::string_view head = text_.substr(0, kHeaderLength);
        hasHeader_ = text_.size() >= kHeaderLength && (head == "/*@meta" || head == "/*@Meta");
        if (hasHeader_) {
            pos_ = kHeaderLength;
            headerMode_ = 3;
        }
        // Lower bound for the backslash count before an opening quote, so that the count never
        // runs back into the header.
        walkStart_ = pos_;
        if (delegate_.requiresHeader() && !hasHeader_)
            return WalkEnd::skipped;
        while (pos_ < text_.size()) {
            // Tested before each step, so no state has to look for the end itself. A free text
            // still open here is dropped without an addValue.
            if (atBlockEnd(pos_)) {
                if (hasHeader_)
                    delegate_.endBlock();
                return WalkEnd::complete;
            }
            step();
        }
        delegate_.endBlock();
        // Only a walk back in the key state with nothing collected is complete: a text that stops
        // right after "Bank:" is in free text and so truncated.
        return state_ == State::key && name_.start == kNone ? WalkEnd::complete : WalkEnd::truncated;
    }

private:
    bool atBlockEnd(std::size_t at) const
    {
        return text_[at] == '*' && at + 1 < text_.size() && text_[at + 1] == '/';
    }

    bool quoteCounts(std::size_t at) const
    {
        // An apostrophe within a line, as in "don't", therefore stays part of the text.
        const bool lineStart = at > 0 && isLineBreak(text_[at - 1]);
        const bool lineEnd = at + 1 == text_.size() || isLineBreak(text_[at + 1]);
        return lineStart || lineEnd;
    }

    // An odd run of backslashes right before `at` (not before `from`) escapes it.
    bool escaped(std::size_t at, std::size_t from) const
    {
        // Pairs of backslashes stand for themselves: one before the quote escapes it, two leave it
        // active, three escape it again.
        std::size_t count = 0;
        while (at > from && text_[at - 1] == '\\') {
            --at;
            ++count;
        }
        return count % 2 == 1;
    }

    std::string_view nameText() const
    {
        // Needs a pending name. In "Lead / Solo" the slash is at 5, so the end moves from 11 to 5
        // and then over the blank to 4, giving "Lead". The loop stops at the latest behind the
        // first character, which is a letter or digit.
        std::size_t end = name_.last + 1;
        if (name_.slash != kNone && name_.slash < end) {
            // The name ends at its last letter or digit before the '/'.
            end = name_.slash;
            while (end > name_.start && !isLetterOrDigit(text_[end - 1]))
                --end;
        }
        return text_.substr(name_.start, end - name_.start);
    }

    std::string_view alternativeText() const
    {
        if (name_.slash == kNone || name_.slash >= name_.last)
            return {};
        // For "Lead / Solo" this takes 5 bytes from offset 6, " Solo": the blank behind the slash
        // is kept. A slash with no letter or digit after it gives no alternative names.
        return text_.substr(name_.slash + 1, name_.last - name_.slash);
    }

    // "//": skip to the line break (left for the caller) or to a "*/".
    void skipComment()
    {
        while (pos_ < text_.size() && !isLineBreak(text_[pos_]) && !atBlockEnd(pos_))
            ++pos_;
    }

    // Shared by the key and list states: comment, alternative names, name bounds.
    void collect(char c)
    {
        if (c == '/') {
            // Checked before the single slash, so a comment opens no alternative names. The
            // pending name is left as it is and can still be ended by a comma on a later line.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                skipComment();
                return;
            }
            // Only the first slash splits the name; "A/B/C" gives the name "A" and the
            // alternatives "B/C".
            if (name_.start != kNone && name_.slash == kNone)
                name_.slash = pos_;
        } else if (isLetterOrDigit(c)) {
            if (name_.start == kNone)
                name_.start = pos_;
            // Moves only on letters and digits, so blanks and punctuation at the end of a name
            // fall away without trimming.
            name_.last = pos_;
        }
        ++pos_;
    }

    void enterKeyState()
    {
        // key_ and subCategory_ are left alone, because the callers still report a value under
        // key_ after this switch.
        state_ = State::key;
        name_.reset();
        quoteOpen_ = false;
    }

    void endKey()
    {
        std::string_view key = nameText();
        name_.reset();
        if (key == "CategoriesHidden") {
            // Sent before beginKey, so the delegate knows about the hidden groups before the list
            // starts. From here on both spellings share one path.
            delegate_.setDisplaysGroups(false);
            key = "Categories";
        }
        key_ = key;
        // A sub-category belongs to one key only and must not carry over into the next list.
        subCategory_ = {};
        quoteOpen_ = false;
        delegate_.beginKey(key_);
        // The comparison is case-sensitive: "bank" would be read as a flat list.
        if (key_ == "Bank" || key_ == "Usage" || key_ == "Author" || key_ == "Description")
            state_ = State::freeText;
        else if (key_ == "Categories")
            state_ = State::twoLevelList;
        else if (key_ == "Favourites")
            readNumber();
        else
            state_ = State::flatList;
    }

    void readNumber()
    {
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == ' '))
            ++pos_;
        std::int64_t value = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            // Clamping after each digit keeps the next multiplication by ten far inside 64 bits,
            // however many digits follow.
            if (value > std::numeric_limits<std::int32_t>::max())
                value = std::numeric_limits<std::int32_t>::max();
            ++pos_;
        }
        delegate_.favourites(static_cast<std::int32_t>(value));
        enterKeyState();
    }

    void step()
    {
        const char c = text_[pos_];
        switch (state_) {
        case State::key:
            if (c == ':' && name_.reportable()) {
                ++pos_;
                endKey();
                return;
            }
            collect(c);
            return;
        case State::freeText:
            // Once a value is open, the backslash count stops at its first byte, so nothing before
            // the opening quote can escape the closing one.
            if (c == '\'' && quoteCounts(pos_) && !escaped(pos_, quoteOpen_ ? valueStart_ : walkStart_)) {
                if (!quoteOpen_) {
                    quoteOpen_ = true;
                    valueStart_ = pos_ + 1;
                } else {
                    // The bytes between the quotes go out unchanged, backslashes included;
                    // removing escapes is left to the delegate.
                    const std::string_view value = text_.substr(valueStart_, pos_ - valueStart_);
                    ++pos_;
                    enterKeyState();
                    delegate_.addValue(key_, {}, value, {}, headerMode_);
                    return;
                }
            }
            ++pos_;
            return;
        case State::twoLevelList:
        case State::flatList:
            listStep(c);
            return;
        }
    }

    void listStep(char c)
    {
        if (c == '\'' && quoteCounts(pos_)) {
            ++pos_;
            if (!quoteOpen_) {
                quoteOpen_ = true;
                // Drops whatever was collected between the key's colon and the opening quote, so
                // that it does not become part of the first entry.
                name_.reset();
                return;
            }
            // Name and alternatives are taken before enterKeyState clears the bounds. This reports
            // a last entry that has no comma behind it; after a trailing comma no name is pending
            // and nothing is sent.
            const bool report = name_.reportable();
            const std::string_view value = report ? nameText() : std::string_view{};
            const std::string_view alternative = report ? alternativeText() : std::string_view{};
            const std::string_view subCategory = subCategory_;
            enterKeyState();
            if (report)
                delegate_.addValue(key_, subCategory, value, alternative, headerMode_);
            return;
        }
        // In a flat list a colon falls through to collect and can become part of the entry.
        if (c == ':' && state_ == State::twoLevelList) {
            if (name_.reportable()) {
                const std::string_view sub = nameText();
                const std::string_view alternative = alternativeText();
                name_.reset();
                ++pos_;
                // The sub-category stays in force for all following entries until another name
                // replaces it, so repeating it causes no second callback.
                if (sub != subCategory_) {
                    subCategory_ = sub;
                    delegate_.beginSubCategory(key_, sub, alternative);
                }
                return;
            }
            ++pos_;
            return;
        }
        if (c == ',') {
            if (name_.reportable()) {
                const std::string_view value = nameText();
                const std::string_view alternative = alternativeText();
                name_.reset();
                ++pos_;
                delegate_.addValue(key_, subCategory_, value, alternative, headerMode_);
                return;
            }
            ++pos_;
            return;
        }
        collect(c);
    }

    std::string_view text_;
    Delegate& delegate_;
    std::size_t pos_ = 0;
    std::size_t walkStart_ = 0;
    // Meaningful only while a free text has its quote open.
    std::size_t valueStart_ = 0;
    std::int32_t headerMode_ = 0;
    bool hasHeader_ = false;
    bool quoteOpen_ = false;
    State state_ = State::key;
    NameSpan name_;
    std::string_view key_;
    std::string_view subCategory_;
};

} // namespace

void parseMetaBlock(std::string_view text, Delegate& delegate)
{
    Walk(text, delegate).run();
}

WalkEnd walkMetaBlock(std::string_view text, Delegate& delegate)
{
    return Walk(text, delegate).run();
}

void MetaDelegate::favourites(std::int32_t count)
{
    favouritesNumber = count;
}

void MetaDelegate::beginKey(std::string_view key)
{
    // Chooses the target for the addValue calls that follow, so it has to run before them for each
    // key.
    if (key == "Author")
        freeText_ = &author;
    else if (key == "Usage")
        freeText_ = &usage;
    else if (key == "Description")
        freeText_ = &description;
    else if (key == "Bank")
        freeText_ = &bank;
    else
        freeText_ = nullptr;
}

void MetaDelegate::addValue(std::string_view key, std::string_view subCategory, std::string_view value,
                            std::string_view, std::int32_t)
{
    if (freeText_) {
        *freeText_ = unescapeText(value);
        return;
    }
    // Copies are needed because the views end with the callback. Repeated tags are kept, in the
    // order of the text.
    tags.push_back(Tag{std::string(key), std::string(subCategory), std::string(value)});
}

} // namespace AM_Parser
