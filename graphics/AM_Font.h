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
// - Threads: the editor (host main) thread only, under the GUI mutex; the
//   font list has no lock of its own.

#include "AM_View/GuiObject/AM_GuiObject.h"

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

private:
    std::string path;
    cairo_font_face_t* cairoFace = nullptr;
};
