#pragma once
// Process-wide font state of the text drawing: the FreeType library and two
// caches of font faces opened from font files, shared by every editor of
// the process because opening a face is expensive.
//
// Design notes:
// - Lifecycle: the shared state is created when the shared object loads
//   (FreeType initialised then; a failure is logged once and text falls
//   back to cairo's default face) and released at unload: every cairo face
//   first, then every FreeType face, then the library. cairo is the host's
//   and outlives us: a cairo face that cairo still holds at release (a
//   context, a font, cairo's own cache of scaled fonts) loses our destroy
//   callback while our code is loaded, and its FreeType face and the
//   library are left open for cairo instead of being freed under it.
// - Entries are never removed before unload; a font file that cannot be
//   opened is not cached and answers null (use the default face).
// - Locking: each cache has its own mutex; the cairo face mutex is always
//   taken before the face mutex, never the other way round.
// - A cairo face holds a FreeType reference of its own, so a FreeType face
//   stays alive as long as either cache or cairo uses it.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct _cairo_font_face cairo_font_face_t;

class AM_FontState {
public:
    /// FreeType initialisation: FT_Init_FreeType's signature; tests inject failures.
    using InitFunction = int (*)(FT_Library* library);

    /// [main] Initialises FreeType with init (null: FT_Init_FreeType); on an
    /// error or no library logs "Failed to initialize Freetype: %d" and
    /// goes on without one.
    explicit AM_FontState(InitFunction init = nullptr);

    /// [main] Releases the cairo faces, then the FreeType faces, then the
    /// library; what cairo still holds is left open (design notes).
    ~AM_FontState();

    AM_FontState(const AM_FontState&) = delete;
    AM_FontState& operator=(const AM_FontState&) = delete;

    /// [any] The process-wide state, created at load.
    static AM_FontState& shared();

    /// [any] The FreeType library, null when initialisation failed.
    FT_Library getLibrary() const { return library; }

    /// [any] The FreeType face of a font file, opened on first use and
    /// cached by path; null without a library, for an empty path or a file
    /// FreeType cannot open.
    FT_Face faceForFile(const std::string& path);

    /// [any] The cairo font face of a font file, made from its FreeType face
    /// on first use and cached by path; null means use cairo's default face
    /// (logged once per file that FreeType or cairo cannot use).
    /// Called by the cairo back end's font selection.
    cairo_font_face_t* cairoFaceForFile(const std::string& path);

    /// [any] Cached entries, for diagnostics and tests.
    std::size_t getNumFaces() const;
    std::size_t getNumCairoFaces() const;

    /// [any] FreeType faces that the last destroyed state left open because
    /// cairo still held their cairo faces (tests).
    static int32_t getKeptAtLastRelease();

private:
    FT_Face faceForFileLocked(const std::string& path);

    FT_Library library = nullptr;
    mutable std::mutex faceMutex;
    std::unordered_map<std::string, FT_Face> faces;
    mutable std::mutex cairoFaceMutex;
    std::unordered_map<std::string, cairo_font_face_t*> cairoFaces;
    std::unordered_set<std::string> refusedFiles; // logged once each; guarded by cairoFaceMutex
};
