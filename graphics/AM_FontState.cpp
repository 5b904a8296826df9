#include "graphics/AM_FontState.h"

#include "ObjectLibrary/AM_Logger.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Key of the FreeType reference a cairo face holds.
const cairo_user_data_key_t FACE_REFERENCE_KEY{};

void releaseFaceReference(void* face)
{
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Faces the last released state left to cairo (tests read it).
std::atomic<int32_t> keptAtLastRelease{0};

// Created at load, as the text drawing expects the library to be there
// before the first editor opens.
[[maybe_unused]] const AM_FontState& loadedState = AM_FontState::shared();

} // namespace

AM_FontState::AM_FontState(InitFunction init)
{
    const int error = init ? init(&library) : FT_Init_FreeType(&library);
    if (error != 0 || !library) {
        logMessage("Failed to initialize Freetype: %d", error);
        library = nullptr;
    }
}

AM_FontState::~AM_FontState()
{
    // cairo belongs to the host and outlives us: its cache of scaled fonts
    // (and any context or font still alive) can hold a cairo face after the
    // cache lets go of it, and finalises it whenever it likes, possibly
    // after this shared object is unloaded. So no face leaves here with a
    // destroy callback of ours still attached, and a FreeType face (or the
    // library, whose end closes every face) is closed only when cairo held
    // nothing of it. What cairo keeps is left to it, once per unload.
    std::vector<FT_Face> kept;
    {
        std::lock_guard<std::mutex> lock(cairoFaceMutex);
        for (auto& entry : cairoFaces) {
            cairo_font_face_t* cairoFace = entry.second;
            const bool onlyOurs = cairo_font_face_get_reference_count(cairoFace) <= 1;
            auto* face = static_cast<FT_Face>(cairo_font_face_get_user_data(cairoFace, &FACE_REFERENCE_KEY));
            // Replacing the user data runs the callback now, while our code
            // is loaded: it drops the cairo face's FreeType reference.
            cairo_font_face_set_user_data(cairoFace, &FACE_REFERENCE_KEY, nullptr, nullptr);
            if (!onlyOurs && face) {
                kept.push_back(face);
            }
            cairo_font_face_destroy(cairoFace);
        }
        cairoFaces.clear();
    }
    std::lock_guard<std::mutex> lock(faceMutex);
    for (auto& entry : faces) {
        if (std::find(kept.begin(), kept.end(), entry.second) == kept.end()) {
            FT_Done_Face(entry.second);
        }
    }
    faces.clear();
    keptAtLastRelease.store(static_cast<int32_t>(kept.size()), std::memory_order_relaxed);
    if (library && kept.empty()) {
        FT_Done_FreeType(library);
    }
    library = nullptr;
}

int32_t AM_FontState::getKeptAtLastRelease()
{
    return keptAtLastRelease.load(std::memory_order_relaxed);
}

AM_FontState& AM_FontState::shared()
{
    static AM_FontState state;
    return state;
}

FT_Face AM_FontState::faceForFileLocked(const std::string& path)
{
    if (!library || path.empty()) {
        return nullptr;
    }
    const auto found = faces.find(path);
    if (found != faces.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || !face) {
        return nullptr;
    }
    faces.emplace(path, face);
    return face;
}

FT_Face AM_FontState::faceForFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(faceMutex);
    return faceForFileLocked(path);
}

cairo_font_face_t* AM_FontState::cairoFaceForFile(const std::string& path)
{
    std::lock_guard<std::mutex> cairoLock(cairoFaceMutex);
    const auto found = cairoFaces.find(path);
    if (found != cairoFaces.end()) {
        return found->second;
    }
    const auto refuse = [&](const char* reason) -> cairo_font_face_t* {
        if (!path.empty() && refusedFiles.insert(path).second) {
            logMessage("font file %s cannot be used (%s): cairo's default font draws in its place", path, reason);
        }
        return nullptr;
    };
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> faceLock(faceMutex);
        if (!library) {
            return nullptr; // logged when FreeType failed to start
        }
        face = faceForFileLocked(path);
        if (!face) {
            return refuse("FreeType cannot read it");
        }
        if (FT_Reference_Face(face) != 0) {
            return refuse("FreeType refused a reference");
        }
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &FACE_REFERENCE_KEY, face, &releaseFaceReference) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        return refuse("cairo refused its face");
    }
    cairoFaces.emplace(path, cairoFace);
    return cairoFace;
}

std::size_t AM_FontState::getNumFaces() const
{
    std::lock_guard<std::mutex> lock(faceMutex);
    return faces.size();
}

std::size_t AM_FontState::getNumCairoFaces() const
{
    std::lock_guard<std::mutex> lock(cairoFaceMutex);
    return cairoFaces.size();
}
