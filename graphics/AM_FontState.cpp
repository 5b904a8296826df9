#include "graphics/AM_FontState.h"

#include "ObjectLibrary/AM_Logger.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Key of the FreeType reference a cairo face holds.
const cairo_user_data_key_t FACE_REFERENCE_KEY{};

void releaseFaceReference(void* face)
{
    FT_Done_Face(static_cast<FT_Face>(face));
}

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
    {
        std::lock_guard<std::mutex> lock(cairoFaceMutex);
        for (auto& entry : cairoFaces) {
            cairo_font_face_destroy(entry.second);
        }
        cairoFaces.clear();
    }
    std::lock_guard<std::mutex> lock(faceMutex);
    for (auto& entry : faces) {
        FT_Done_Face(entry.second);
    }
    faces.clear();
    if (library) {
        FT_Done_FreeType(library);
        library = nullptr;
    }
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
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> faceLock(faceMutex);
        face = faceForFileLocked(path);
        if (!face || FT_Reference_Face(face) != 0) {
            return nullptr;
        }
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(cairoFace, &FACE_REFERENCE_KEY, face, &releaseFaceReference) !=
            CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(cairoFace);
        FT_Done_Face(face);
        return nullptr;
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
