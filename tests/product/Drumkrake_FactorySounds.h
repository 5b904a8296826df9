#pragma once
// The factory presets as a user plays them, for the reference renders, the
// alias measurement and the per-preset benchmark: each file of a folder read
// whole with the key its usage text names ("MIDI note N"), and the two ways
// of playing one in a Player: its key alone, or the render tool's "basic"
// pattern (key 36 on every beat, 38 on beats 2 and 4, 42 on every eighth
// note, each held a fifth of a beat) at 120 BPM.

#include "Drumkrake_TestPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace DrumkrakeTest {

struct FactoryPreset {
    std::string name;
    std::string text;
    int key = -1;
};

// [main] Every .z2o file of `folder`, sorted by name.
inline std::vector<FactoryPreset> loadFactoryPresets(const std::filesystem::path& folder)
{
    std::vector<FactoryPreset> presets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".z2o")
            continue;
        FactoryPreset preset;
        preset.name = entry.path().stem().string();
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        preset.text = bytes.str();
        const std::string marker = "MIDI note ";
        const std::size_t at = preset.text.find(marker);
        if (at != std::string::npos && at + marker.size() < preset.text.size() &&
            std::isdigit(static_cast<unsigned char>(preset.text[at + marker.size()])))
            preset.key = std::atoi(preset.text.c_str() + at + marker.size());
        presets.push_back(std::move(preset));
    }
    std::sort(presets.begin(), presets.end(),
              [](const FactoryPreset& a, const FactoryPreset& b) { return a.name < b.name; });
    return presets;
}

// [main] Loads a patch text into the player's instance.
inline bool loadPreset(Player& player, const std::string& text)
{
    return player.instance->loadPatchFromMemory(text.c_str(), static_cast<std::int32_t>(text.size()), 0);
}

struct TimedNote {
    long frame;
    int key;
    int velocity;  // 0: note-off
};

// [any] The "basic" pattern's notes over `frames` at `rate`, bar after bar,
// note-ons and note-offs in time order.
inline std::vector<TimedNote> basicPattern(float rate, long frames)
{
    const double framesPerBeat = rate * 60.0 / 120.0;
    const long held = static_cast<long>(framesPerBeat * 0.2);
    std::vector<TimedNote> notes;
    for (long bar = 0; bar * 4 * framesPerBeat < frames; ++bar) {
        for (int step = 0; step < 16; ++step) {
            const long at = std::lround((bar * 4 + step * 0.25) * framesPerBeat);
            const auto add = [&](int key, int velocity) {
                notes.push_back({at, key, velocity});
                notes.push_back({at + held, key, 0});
            };
            if (step % 4 == 0)
                add(36, 120);
            if (step == 4 || step == 12)
                add(38, 110);
            if (step % 2 == 0)
                add(42, step % 4 == 2 ? 90 : 60);
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const TimedNote& a, const TimedNote& b) {
        return a.frame < b.frame;
    });
    return notes;
}

// [audio] Plays `notes` (frames counted from the first frame rendered here)
// over `frames` frames in host blocks of `hostBlock` frames, each event at
// its offset in its block.
inline void playNotes(Player& player, const std::vector<TimedNote>& notes, long frames, bool keep = true,
                      int hostBlock = Player::kHostBlock)
{
    std::size_t next = 0;
    for (long done = 0; done < frames;) {
        const long block = std::min<long>(hostBlock, frames - done);
        while (next < notes.size() && notes[next].frame < done + block) {
            const long offset = std::max(0L, notes[next].frame - done);
            player.note(static_cast<float>(notes[next].key), static_cast<float>(notes[next].velocity),
                        static_cast<int>(offset));
            ++next;
        }
        player.render(static_cast<int>(block), keep, hostBlock);
        done += block;
    }
}

} // namespace DrumkrakeTest
