#pragma once
// The render tool's files: the preset it reads and the WAV file it writes.
//
// Design note:
// - A preset path is outside input: it is opened without blocking (a FIFO
//   cannot hang the tool), only a regular file is read, and its size is
//   checked against the limit before a byte is read.
// - The WAV file grows block by block in a temporary file beside the target
//   and is renamed over it only when complete, so a failed render leaves an
//   older file of that name intact. Its header is written first: the frame
//   count is known before the render starts.
// - [main] of the tool throughout; nothing is shared.

#include "AudioModulesFrame/AM_PatchText.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Render {

/// The largest preset file the tool reads: the size a preset load reads.
inline constexpr std::uint64_t kMaxPresetBytes = AM_PatchText::kMaxPresetFileBytes;

/// [main] Reads the preset file at `path` whole into `bytes`. On failure
/// answers false and sets `error` to what is wrong, without the path ("is a
/// folder, not a preset file").
bool readPresetFile(const std::string& path, std::string& bytes, std::string& error);

/// [any] Signs that a patch text was cut short or damaged: no line end after
/// its last line, a NUL byte inside. One sentence each, without the path;
/// nothing for the binary preset formats (.fxp and NKS files).
std::vector<std::string> patchTextWarnings(std::string_view bytes);

/// [any] The most frames a stereo WAV file of this sample format holds (its
/// sizes are 32-bit fields).
std::uint64_t maxWavFrames(bool pcm16);

/// A stereo WAV file of 32-bit IEEE float samples (the fmt extension size and
/// a fact chunk, as formats other than PCM require) or 16-bit PCM.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    /// [main] Removes the temporary file unless finish() renamed it.
    ~WavWriter();

    /// [main] Creates the temporary file beside `path` and writes the header
    /// of `frames` frames. False, with `error`, when `path` is no regular file
    /// or its folder takes no new file.
    bool open(const std::string& path, std::uint64_t frames, std::uint32_t sampleRate, bool pcm16,
              std::string& error);
    /// [main] Appends frames; a 16-bit file clips samples beyond full scale.
    bool write(const float* left, const float* right, std::uint32_t frames);
    /// [main] Checks that every frame arrived, closes the file and renames it
    /// over the target.
    bool finish(std::string& error);
    /// [main] The temporary file's path while the file is being written.
    const std::string& temporaryPath() const { return temporary; }

private:
    std::FILE* file = nullptr;
    std::string target;
    std::string temporary;
    std::uint64_t expectedFrames = 0;
    std::uint64_t writtenFrames = 0;
    bool pcm16 = false;
    bool failed = false;
    std::vector<unsigned char> scratch;
};

} // namespace AM_Render
