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

// What the reference renders keep of a sound: at 48 kHz in 128-frame host
// blocks from a fresh instance, past the start-up mute and fade-in, its key
// alone (held a second, then half a second of release) and then, from
// another fresh instance, the "basic" pattern for one bar; every 32nd frame,
// left and right interleaved.
struct KeptRender {
    static constexpr float kRate = 48000.0f;
    static constexpr int kPreRoll = 2048;
    static constexpr long kKeyHeld = 48000;
    static constexpr long kKeyTotal = 72000;
    static constexpr long kPatternFrames = 96000;   // one bar at 120 BPM
    static constexpr int kStride = 32;

    // "key render at frame N left" or "pattern at frame N right" for an index of the kept values.
    static std::string where(std::size_t index)
    {
        const std::size_t keyFrames = static_cast<std::size_t>((kKeyTotal + kStride - 1) / kStride);
        const std::size_t frame = index / 2;
        const bool key = frame < keyFrames;
        return std::string(key ? "key render" : "pattern") + " at frame " +
               std::to_string((key ? frame : frame - keyFrames) * kStride) + (index % 2 == 0 ? " left" : " right");
    }
};

// [main] The kept render of `preset` (nullptr: the default patch) on `key`;
// empty when the preset does not load. `slept` counts the renders in which
// the instance went to sleep (a sleeping instance would be reset by the note).
inline std::vector<float> renderKept(const FactoryPreset* preset, int key, int* slept = nullptr)
{
    PlainFloatingPoint plain;
    std::vector<float> kept;
    for (int take = 0; take < 2; ++take) {
        Player player(KeptRender::kRate);
        if (preset != nullptr && !loadPreset(player, preset->text))
            return {};
        player.render(KeptRender::kPreRoll, false);
        if (take == 0) {
            playNotes(player, {{0, key, 100}, {KeptRender::kKeyHeld, key, 0}}, KeptRender::kKeyTotal);
        } else {
            playNotes(player, basicPattern(KeptRender::kRate, KeptRender::kPatternFrames), KeptRender::kPatternFrames);
        }
        if (slept != nullptr)
            *slept += player.instance->getSleepCount() != 0 ? 1 : 0;
        for (std::size_t i = 0; i < player.left.size(); i += KeptRender::kStride) {
            kept.push_back(player.left[i]);
            kept.push_back(player.right[i]);
        }
    }
    return kept;
}

} // namespace DrumkrakeTest
