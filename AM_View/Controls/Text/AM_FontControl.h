#pragma once
// AM_FontControl: the base of every control that draws text. It carries a
// font of the process-wide font list (graphics/AM_Font.h), a size, a
// horizontal and a vertical alignment and a vertical offset, their
// inspector rows, the skin editor's "Font" and "Font Size" submenus and
// the GUI script's "font" line; the subclasses hand these to the drawing
// context when they draw text.
//
// Design notes:
// - Construction reads the four settings from the preferences ("Font",
//   key, id 0; a missing one is stored with its default: 1, 1, 9, -2) and
//   takes a share of the font list: the first font control of the process
//   scans the view manager's "Fonts" folder (getResourcePath(5)); the last
//   one to go frees the list.
// - A null font draws with the context's default face ("NotoSans-Regular",
//   DejaVu Sans after it). A "font" line that names no listed font keeps
//   its name: the control draws with the default and writes the name back
//   unchanged, so a skin opened where a font is missing loses nothing.
// - The menu entries carry 0x200000: chosen on one of several selected
//   font controls, a font or size goes to all of them.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <string>

class AM_Font;

class AM_FontControl : public AM_ViewControl {
public:
    /// Menu code of the font commands (value 0 a font, 1 a size).
    static constexpr int32_t FONT_COMMAND = 19;
    /// The sizes of the "Font Size" submenu.
    static constexpr float FONT_SIZES[15] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 22, 28, 36, 48, 72};

    /// [main] See the design notes; the font starts null.
    AM_FontControl(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Gives back the share of the font list (the last frees it).
    ~AM_FontControl() override;

    /// [main] The setters only store; they do not redraw. setFont forgets
    /// a kept unknown name.
    virtual void setFont(AM_Font* newFont);
    virtual void setFontSize(float size);
    virtual float getFontSize() const;
    virtual void setFontAlignment(int32_t alignment);
    virtual void setFontVAlignment(int32_t alignment);
    virtual void setFontVOffset(float offset);

    AM_Font* getFont() const { return font; }
    int32_t getFontAlignment() const { return fontAlignment; }
    int32_t getFontVAlignment() const { return fontVAlignment; }
    float getFontVOffset() const { return fontVOffset; }
    /// [main] The name the "font" line writes: the font's, the kept unknown
    /// name, or empty for the default font.
    std::string getFontName() const;

    /// [main] "FontSize", "FontVOffset", "FontAlignment", "FontVAlignment"; 4.
    int32_t getPropertyNames(PropertyEntry* out) override;
    /// [main] The font and size commands of the editor menu, then the base.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The base entries, then the "Font" and "Font Size" submenus.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] The clone gets the four settings and the font (or its kept name).
    void cloned(AM_ViewControl* newControl) override;
    /// [main] The "font" line when a font (or a kept name) is set, then the base lines.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] "font": the listed font of that name (else null, the name
    /// kept); then the base reader for every key.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    /// The alignment choice lists, ended by an empty name.
    static const char HORIZONTAL_NAMES[4][32];
    static const char VERTICAL_NAMES[4][32];

protected:
    AM_Font* font = nullptr;
    int32_t fontAlignment = 1;
    int32_t fontVAlignment = 1;
    float fontSize = 9.0f;
    float fontVOffset = -2.0f;
    /// The name of a "font" line that named no listed font.
    std::string missingFontName;
};
