#pragma once
// Patch texts a test case names and edits: the default patch's text or a
// factory preset's, with `key=value` lines set in chosen sections, for the
// tests that compare a sleeping or silent instance with a fresh one.

#include "Drumkrake_FactorySounds.h"

#include <filesystem>
#include <string>
#include <vector>

namespace DrumkrakeTest {

/// One `key=value` to set in every section "#cm=<section>" ("*": any section).
struct PatchEdit {
    const char* section;
    const char* key;
    const char* value;
};

// [any] text with `key=value` set in every section "#cm=<section>" (a
// section of "*" is any); the other lines kept as they are.
inline std::string setPatchValue(const std::string& text, const std::string& section, const std::string& key,
                                 const std::string& value)
{
    std::string out;
    std::string current;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind("#cm=", 0) == 0)
            current = line.substr(4);
        else if ((section == "*" || current == section) && line.rfind(key + "=", 0) == 0)
            line = key + "=" + value;
        out += line;
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    return out;
}

// [main] The text of preset ("" the default patch's text, otherwise the
// factory preset of that name; empty where there is none) with the edits set.
inline std::string editedPatchText(const char* preset, const std::vector<PatchEdit>& edits)
{
    std::string text;
    if (preset[0] == '\0') {
        text = Drumkrake_AudioMan::defaultPatchText();
    } else {
        for (const FactoryPreset& factory :
             loadFactoryPresets(std::filesystem::path(AM_TEST_DATA_DIR) / ".." / ".." / "presets" / "factory"))
            if (factory.name == preset)
                text = factory.text;
    }
    for (const PatchEdit& edit : edits)
        text = setPatchValue(text, edit.section, edit.key, edit.value);
    return text;
}

} // namespace DrumkrakeTest
