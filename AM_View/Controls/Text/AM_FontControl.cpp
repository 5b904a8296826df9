/*
 * Gives text controls their font, size, alignment and vertical offset. The constructor starts from
 * the stored preferences, and the layout properties, the edit menu and cloning then change or copy
 * the values. Fonts are plain pointers into a shared list that each control acquires when built
 * and releases when destroyed. A font name that can't be found is remembered, so that saving the
 * layout writes it back.
 */
#include "AM_View/Controls/Text/AM_FontControl.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "graphics/AM_Font.h"

#include <cstdio>
#include <cstring>

const char AM_FontControl::HORIZONTAL_NAMES[4][32] = {"left", "center", "right", ""};
const char AM_FontControl::VERTICAL_NAMES[4][32] = {"top", "center", "bottom", ""};

namespace {

constexpr char kGroup[] = "Font";
// The kind the font preferences are stored with.
constexpr int32_t kPreferenceKind = 2;

// Titles are matched to FONT_SIZES by index in buildEditMenu, so both arrays need the same length
// and order.
const char kSizeTitles[15][8] = {"6px",  "7px",  "8px",  "9px",  "10px", "11px", "12px", "13px",
                                 "14px", "18px", "22px", "28px", "36px", "48px", "72px"};

PropertyEntry row(const char* name, int32_t kind, void* value, float min, float max, float defaultValue,
                  const char (*choices)[32] = nullptr)
{
    return makePropertyRow(name, kind, value, min, max, defaultValue, 1.0f, choices);
}

// The font preferences as the last text control read them: a skin of many
// labels looks them up and parses them once while the preferences stay as
// they were. Each thread keeps its own.
struct FontDefaults {
    AM_ViewManBase::PreferenceStamp stamp;
    int32_t alignment = 0;
    int32_t vAlignment = 0;
    float size = 0.0f;
    float vOffset = 0.0f;
};
thread_local FontDefaults lastFontDefaults;

FontDefaults readFontDefaults(AM_ViewManBase& viewMan)
{
    const AM_ViewManBase::PreferenceStamp before = viewMan.getPreferenceStamp();
    // A revision of 0 is never answered from the cache, so the preferences are then read again.
    // Any other stamp must equal the stored one.
    if (before.revision != 0 && before == lastFontDefaults.stamp) {
        return lastFontDefaults;
    }
    FontDefaults read;
    // The values 1, 1, 9 and -2 in these four reads are also the defaults in getPropertyNames;
    // change them together.
    read.alignment = viewMan.getIntPreference(kGroup, "FontAlignment", 0, 1, kPreferenceKind);
    read.vAlignment = viewMan.getIntPreference(kGroup, "FontVAlignment", 0, 1, kPreferenceKind);
    read.size = viewMan.getFloatPreference(kGroup, "FontSize", 0, 9.0f, kPreferenceKind);
    read.vOffset = viewMan.getFloatPreference(kGroup, "FontVOffset", 0, -2.0f, kPreferenceKind);
    // Entries made just now count as a change: the stamp is taken after them.
    read.stamp = viewMan.getPreferenceStamp();
    lastFontDefaults = read;
    return read;
}

} // namespace

AM_FontControl::AM_FontControl(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    // Without a view manager the members keep their initial values, and the font list is acquired
    // without a path.
    if (viewMan) {
        const FontDefaults defaults = readFontDefaults(*viewMan);
        fontAlignment = defaults.alignment;
        fontVAlignment = defaults.vAlignment;
        fontSize = defaults.size;
        fontVOffset = defaults.vOffset;
    }
    setFont(nullptr);
    AM_Font::acquireFontList(viewMan ? viewMan->getResourcePath(AM_ResourceFolder::FONTS) : std::nullopt);
}

AM_FontControl::~AM_FontControl()
{
    // The pointer is cleared before the release, as the font belongs to the list and may go with
    // it. This release pairs with the acquire in the constructor.
    font = nullptr;
    AM_Font::releaseFontList();
}

void AM_FontControl::setFont(AM_Font* newFont)
{
    font = newFont;
    // Setting a font, even null, forgets the missing name. Code that wants to keep such a name has
    // to store it after this call, as cloned and readLayoutProperty do.
    missingFontName.clear();
}

void AM_FontControl::setFontSize(float size)
{
    fontSize = size;
}

float AM_FontControl::getFontSize() const
{
    return fontSize;
}

void AM_FontControl::setFontAlignment(int32_t alignment)
{
    fontAlignment = alignment;
}

void AM_FontControl::setFontVAlignment(int32_t alignment)
{
    fontVAlignment = alignment;
}

void AM_FontControl::setFontVOffset(float offset)
{
    fontVOffset = offset;
}

std::string AM_FontControl::getFontName() const
{
    return font ? std::string(font->getName()) : missingFontName;
}

int32_t AM_FontControl::getPropertyNames(PropertyEntry* out)
{
    // Each row points at the member itself, so an edit changes the control directly. out needs
    // room for four entries.
    out[0] = row("FontSize", PropertyEntry::FLOAT, &fontSize, 7, 100, 9);
    out[1] = row("FontVOffset", PropertyEntry::FLOAT, &fontVOffset, -20, 20, -2);
    out[2] = row("FontAlignment", PropertyEntry::INTEGER, &fontAlignment, 0, 2, 1, HORIZONTAL_NAMES);
    out[3] = row("FontVAlignment", PropertyEntry::INTEGER, &fontVAlignment, 0, 2, 1, VERTICAL_NAMES);
    return 4;
}

bool AM_FontControl::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                       const AM_MenuEntry& entry)
{
    // Index 0 is reported as handled without any change.
    if (index == 0) {
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && AM_MenuTag(entry.tag).code() == FONT_COMMAND) {
        // Both submenus share FONT_COMMAND, and the value part of the tag tells them apart: 1
        // means entry.data points to a float size, anything else means it is the font itself. The
        // two must match what buildEditMenu puts in, or the cast reads the wrong type.
        if (AM_MenuTag(entry.tag).value() == 1) {
            if (entry.data) {
                setFontSize(*static_cast<const float*>(entry.data));
            }
            // After a size change the base class still gets the command, while a font change
            // returns at once.
            invalidate();
        } else {
            setFont(static_cast<AM_Font*>(entry.data));
            invalidate();
            return true;
        }
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

int32_t AM_FontControl::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase&) {
        // The base entries are added with show false, because the caller's show goes to the
        // support helper that runs this function.
        AM_ViewControl::buildEditMenu(point, false);

        constexpr uint32_t entryFlags = AM_MenuTable::CHECKABLE | AM_MenuTable::TO_SELECTION;
        const int32_t fonts = viewMan->addSubMenu(0, "Font", 0, false);
        if (fonts > 0) {
            for (AM_Tree* node = AM_Font::getFontList(); node; node = node->getNextSibling()) {
                auto* listed = static_cast<AM_Font*>(node);
                // The list node itself travels as the entry's data and comes back in
                // handleMenuCommand. The check mark compares pointers, so with a missing font no
                // entry is marked.
                viewMan->addMenuItem(fonts, FONT_COMMAND, listed->getName(), 0,
                                     entryFlags | (listed == font ? AM_MenuTable::CHECKED : 0u), listed);
            }
        }
        const int32_t sizes = viewMan->addSubMenu(0, "Font Size", 0, false);
        if (sizes > 0) {
            for (size_t i = 0; i < std::size(FONT_SIZES); ++i) {
                // The data is the address of the FONT_SIZES element, which outlives the menu.
                // const_cast only fits the parameter type; handleMenuCommand reads the value and
                // doesn't write it. The check mark needs an exact match, so a size of 20, set as a
                // property, marks none.
                viewMan->addMenuItem(sizes, AM_MenuTag::make(FONT_COMMAND, 1), kSizeTitles[i], 0,
                                     entryFlags | (fontSize == FONT_SIZES[i] ? AM_MenuTable::CHECKED : 0u),
                                     const_cast<float*>(&FONT_SIZES[i]));
            }
        }
    });
}

void AM_FontControl::cloned(AM_ViewControl* newControl)
{
    AM_ViewControl::cloned(newControl);
    // A new control of another type gets only what the base class copies.
    auto* twin = dynamic_cast<AM_FontControl*>(newControl);
    if (!twin) {
        return;
    }
    twin->fontAlignment = fontAlignment;
    twin->fontVAlignment = fontVAlignment;
    twin->fontSize = fontSize;
    twin->fontVOffset = fontVOffset;
    twin->setFont(font);
    // This has to follow setFont, which clears the name. A copy of a control with a missing font
    // then still saves that font's name.
    twin->missingFontName = missingFontName;
}

void AM_FontControl::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    // getFontName falls back to the missing name, so a layout naming an absent font "Foo" is saved
    // with "Foo" again. With neither a font nor a name, no font line is written.
    const std::string written = getFontName();
    if (!written.empty()) {
        std::fprintf(file, "\nPROPERTY control='%s' name='font' id='0' value='%s'", name, written.c_str());
    }
    AM_ViewControl::writeLayoutProperties(file);
}

void AM_FontControl::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value && std::strcmp(key, "font") == 0) {
        AM_Font* listed = AM_Font::findFont(value);
        setFont(listed);
        if (!listed) {
            // The unknown name is stored after setFont(nullptr) has cleared the old one.
            missingFontName = value;
        }
    }
    // The base class sees every property, the font key included.
    AM_ViewControl::readLayoutProperty(key, id, value);
}
