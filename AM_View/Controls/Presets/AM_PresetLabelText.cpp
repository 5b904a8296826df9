// The preset views' shared text settings and their script lines.

#include "AM_View/Controls/Presets/AM_PresetLabelText.h"

#include "ObjectLibrary/AM_FormattedText.h"

#include <cmath>
#include <cstring>

void AM_PresetLabelText::setText(const char* newText, std::size_t limit)
{
    const char* from = newText ? newText : "";
    text.assign(from, limit == std::string::npos ? std::strlen(from) : strnlen(from, limit));
}

bool AM_PresetLabelText::setSize(float newSize)
{
    if (!std::isfinite(newSize) || newSize <= 0.0f) {
        return false;
    }
    size = newSize;
    return true;
}

bool AM_PresetLabelText::setVOffset(float newOffset)
{
    if (!std::isfinite(newOffset)) {
        return false;
    }
    vOffset = newOffset;
    return true;
}

void AM_PresetLabelText::copySettings(const AM_PresetLabelText& from)
{
    alignment = from.alignment;
    vAlignment = from.vAlignment;
    size = from.size;
    vOffset = from.vOffset;
}

void AM_PresetLabelText::writeLines(std::FILE* file, const std::string& self, const char* prefix) const
{
    const auto line = [&](const std::string& key, const std::string& value) {
        std::fputs(formatText("\nPROPERTY control='%s' name='%s' id='0' value='%s'", self, key, value).c_str(), file);
    };
    const std::string start(prefix);
    line("labeltext", AM_ViewControl::scriptName(text.c_str()));
    line(start + "Alignment", formatText("%d", alignment));
    line(start + "VAlignment", formatText("%d", vAlignment));
    line(start + "Size", formatText("%.2f", static_cast<double>(size)));
    line(start + "VOffset", formatText("%.2f", static_cast<double>(vOffset)));
}

bool AM_PresetLabelText::readLine(std::string_view key, const char* value, const char* prefix, std::size_t textLimit)
{
    if (key == "labeltext") {
        setText(value, textLimit);
        return true;
    }
    const std::string_view start(prefix);
    if (!key.starts_with(start)) {
        return false;
    }
    const std::string_view setting = key.substr(start.size());
    int32_t whole = 0;
    float number = 0.0f;
    if (setting == "Alignment" || setting == "VAlignment") {
        if (std::sscanf(value, "%d", &whole) == 1) {
            (setting == "Alignment" ? alignment : vAlignment) = whole;
        }
    } else if (setting == "Size") {
        if (std::sscanf(value, "%f", &number) == 1) {
            setSize(number);
        }
    } else if (setting == "VOffset") {
        if (std::sscanf(value, "%f", &number) == 1) {
            setVOffset(number);
        }
    } else {
        return false;
    }
    return true;
}

AM_PresetTextView::AM_PresetTextView(AM_ViewManBase* owner, const float rect[4], const char* prefix,
                                     std::size_t limit)
    : AM_ViewControl(owner, rect), labelPrefix(prefix), labelLimit(limit)
{
}

void AM_PresetTextView::cloned(AM_ViewControl* newControl)
{
    AM_ViewControl::cloned(newControl);
    if (auto* copy = dynamic_cast<AM_PresetTextView*>(newControl)) {
        copy->label.copySettings(label);
        copy->invalidate();
    }
}

void AM_PresetTextView::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    AM_ViewControl::writeLayoutProperties(file);
    label.writeLines(file, scriptName(name), labelPrefix);
}

void AM_PresetTextView::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    if (label.readLine(key, value, labelPrefix, labelLimit)) {
        invalidate();
    } else {
        AM_ViewControl::readLayoutProperty(key, id, value);
    }
}
