#pragma once
// AM_PresetLabelText: the text settings the preset manager and the preset
// selector share: the label text and how their rows' texts are drawn (size,
// horizontal and vertical alignment, vertical offset), with their script
// lines. The two controls write the four drawing settings under their own
// key prefix ("labelText..." and "mLabelText..."). AM_PresetTextView is
// their common base: it holds the settings, writes and reads their script
// lines under the control's prefix, hands the four drawing settings to a
// clone, numbers the six colour slots both start with and keeps the scroll
// bar as last drawn (track, thumb and the step in pixels per row or
// column), which presses and drags read.
//
// Design note:
// - A size that is no finite number above 0, or an offset that is no finite
//   number, is not taken (the setting stays); a line whose value does not
//   read as a number changes nothing.
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"
#include "graphics/AM_GraphicsTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct AM_PresetLabelText {
    std::string text;
    int32_t alignment = 0;
    int32_t vAlignment = 1;
    float size = 11.0f;
    float vOffset = -2.0f;

    /// [main] The text, cut to at most `limit` bytes (at its first zero byte the earliest).
    void setText(const char* newText, std::size_t limit = std::string::npos);
    /// [main] false (nothing kept) for a size that is no finite number above 0.
    bool setSize(float newSize);
    /// [main] false (nothing kept) for an offset that is no finite number.
    bool setVOffset(float newOffset);
    /// [main] The four drawing settings of another control (not its text).
    void copySettings(const AM_PresetLabelText& from);

    /// [main] "labeltext", then prefix + "Alignment", "VAlignment", "Size"
    /// and "VOffset", as PROPERTY lines of the control named `self` (already
    /// in script form).
    void writeLines(std::FILE* file, const std::string& self, const char* prefix) const;
    /// [main] Takes one of those lines (the text cut to textLimit); false
    /// when key is none of them.
    bool readLine(std::string_view key, const char* value, const char* prefix,
                  std::size_t textLimit = std::string::npos);
};

class AM_PresetTextView : public AM_ViewControl {
public:
    /// The colour slots both views start with: the background, the rows'
    /// text and highlight, the scroll bar's border and bar.
    enum TextViewColourSlot : int32_t {
        COLOUR_BACKGROUND = 0,
        COLOUR_TEXT,
        COLOUR_HILITE_BACK,
        COLOUR_HILITE_TEXT,
        COLOUR_SCROLL_BORDER,
        COLOUR_SCROLL_BAR,
        TEXT_VIEW_COLOURS
    };

    /// [main] The control's label lines are named after `labelPrefix`; a
    /// label text read from a script is cut to `labelLimit` bytes.
    AM_PresetTextView(AM_ViewManBase* viewMan, const float rect[4], const char* labelPrefix,
                      std::size_t labelLimit = std::string::npos);

    /// [main] The base, then the clone takes the four drawing settings (not the text).
    void cloned(AM_ViewControl* newControl) override;
    /// [main] The base lines, then labeltext and the four label lines.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] A label line (redraws), else the base.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    int32_t getLabelTextAlignment() const { return label.alignment; }
    int32_t getLabelTextVAlignment() const { return label.vAlignment; }
    float getLabelTextSize() const { return label.size; }
    float getLabelTextVOffset() const { return label.vOffset; }

    // [main] The scroll bar as last drawn (the tests read it back).
    const Rect& getScrollTrack() const { return scrollTrack; }
    const Rect& getScrollThumb() const { return scrollThumb; }
    float getScrollStep() const { return scrollStep; }

protected:
    AM_PresetLabelText label;
    /// The scroll bar as last drawn; a step of 0: no bar is shown.
    Rect scrollTrack{};
    Rect scrollThumb{};
    float scrollStep = 0.0f;

private:
    const char* labelPrefix;
    std::size_t labelLimit;
};
