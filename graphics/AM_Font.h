#pragma once
// A font of the editor: one TrueType file, named after the file, and the
// cairo font face the drawing context made of it on first use.
//
// Design notes:
// - The font list: every font of the process hangs in one sibling chain
//   whose head is the process-wide font list; the fonts folder scan of the
//   font controls fills it, and drawing contexts find fonts in it by name
//   ("NotoSans-Regular" is the default font). The head owns the chain.
// - cairoFace: null until a drawing context first selects the font; the font
//   then holds one reference, released when it goes. The face itself lives
//   on in the process-wide face cache (AM_FontState.h).
// - The scan (scanFontFolder): the fonts folder is outside input. Regular
//   files (links followed) whose name ends in exactly ".ttf" become fonts
//   named after the rest of the name (cut to 31 bytes on a character
//   boundary); each folder is read sorted by name, at most MAX_DEPTH levels
//   below the fonts folder, every real folder once (a link cycle adds
//   nothing), and at most MAX_FONTS fonts, with one logged line when more
//   are there. No exception leaves it.
// - Lifetime: the first font control of the process (count 0) scans the
//   fonts folder into a fresh list; the last one to go frees the list, one
//   font after the other (no recursion, however long the chain).
// - Threads: the editor (host main) thread, under the GUI mutex. The font
//   list and the font-control count are also guarded by a mutex of their
//   own, and debug builds assert that acquire and release come from the
//   thread that built the list.

#include "AM_View/GuiObject/AM_GuiObject.h"

#include <cstdint>
#include <optional>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

class AM_Font : public AM_GuiObject {
public:
    /// [main] A font named `fontName` (cut to 31 characters) for the file at
    /// `fontPath` (may be empty), without a cairo face and without a view
    /// manager.
    AM_Font(const char* fontName, std::string fontPath);

    /// [main] Releases the font's reference to its cairo face; the fonts
    /// after it in its chain go with it.
    ~AM_Font() override;

    /// [main] The font file's full path; empty for a font without a file.
    const std::string& getPath() const { return path; }

    /// [main] The cairo face the drawing context made, or null.
    cairo_font_face_t* getCairoFace() const { return cairoFace; }

    /// [main] Takes a reference to face (null allowed) and drops the one it
    /// held. The drawing context calls it once per font.
    void setCairoFace(cairo_font_face_t* face);

    /// [main] The head of the process-wide font list, null when empty.
    static AM_Font* getFontList();

    /// [main] Makes `head` the font list's head and returns the old head,
    /// which the caller then owns (the font controls delete it when the last
    /// of them goes).
    static AM_Font* replaceFontList(AM_Font* head);

    /// [main] Appends the font (a font without siblings) to the font list;
    /// the list owns it from then on.
    static void appendToFontList(AM_Font* font);

    /// [main] The font of that name in the font list (exact, case-sensitive), or null.
    static AM_Font* findFont(const char* name);

    /// Most fonts one scan lists.
    static constexpr int32_t MAX_FONTS = 4096;
    /// Folder levels below the fonts folder that a scan enters (files up
    /// to eight folders down are found).
    static constexpr int32_t MAX_DEPTH = 8;

    /// [main] Appends the fonts found below folder to the font list (design
    /// notes); returns how many were added.
    static int32_t scanFontFolder(const std::string& folder);

    /// [main] A font control is being built: while none lives, the old
    /// list is freed and, with a folder that is set and not empty, the
    /// folder is scanned into a new one; then the count goes up.
    static void acquireFontList(const std::optional<std::string>& folder);

    /// [main] A font control goes: the count goes down, and the last one frees the list.
    static void releaseFontList();

    /// [main] The number of live font controls.
    static int32_t getFontControlCount();

    /// [main] Deletes a chain of fonts one after the other.
    static void freeChain(AM_Font* head);

private:
    std::string path;
    cairo_font_face_t* cairoFace = nullptr;
};
