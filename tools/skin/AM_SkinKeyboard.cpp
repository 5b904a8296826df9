/*
 * Draws the keyboard picture, the held top key and the twelve held semitones with cairo and saves
 * each as a PNG. writeImages gives each image a Surface of its own size, has a draw function fill
 * it, and calls save, which encodes in memory before it replaces the file. blackLeft places both
 * the painted black keys and the holes in the held white keys, so the two stay aligned. The first
 * failure ends the run and leaves the images already saved in place.
 */
#include "tools/skin/AM_SkinKeyboard.h"

#include "platform/AM_ConfinedFolder.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace AM_SkinKeyboard {

namespace {

// A semitone's index here is its white key's place in the octave: semitone 7 is at index 4, so its
// left edge is 4 x 20 = 80.
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};

// Owns both handles. The context is made from the surface, so surface must be declared first; a
// copy would release the same handles twice.
struct Surface {
    cairo_surface_t* surface;
    cairo_t* cr;
    Surface(float w, float h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h))),
          cr(cairo_create(surface))
    {
    }
    ~Surface()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

void colour(cairo_t* cr, unsigned rgb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

// The left edge of a black key of the octave, from the octave's start.
float blackLeft(int blackIndex)
{
    // For the first black key: 0.13 x 140 - 6 = 12.2.
    return BLACK_CENTRES[static_cast<size_t>(blackIndex)] * 7.0f * WHITE_WIDTH - BLACK_WIDTH / 2.0f;
}

// cairo may deliver the PNG in several pieces, so each call appends.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool save(Surface& image, const std::string& folder, const char* name, std::string& error)
{
    cairo_surface_flush(image.surface);
    const std::string path = folder + "/" + name + ".png";
    std::string png;
    if (cairo_surface_write_to_png_stream(image.surface, appendToString, &png) != CAIRO_STATUS_SUCCESS) {
        error = "cannot encode " + path;
        return false;
    }
    if (const int failure = AM_ConfinedFolder::replaceFile(path, png); failure != 0) {
        error = "cannot write " + path + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

// Five of these repeat skin colours set in AM_SkinLayout.cpp (kWhite is textLight, kSeparator
// border, kBlack skinBack, kBlackEdge knobFace, kHeld accent); change them together.
constexpr unsigned kWhite = 0xdde3ea;
constexpr unsigned kWhiteShade = 0xb9c1cb;
constexpr unsigned kSeparator = 0x4d5766;
constexpr unsigned kBlack = 0x1d2126;
constexpr unsigned kBlackEdge = 0x3b4450;
constexpr unsigned kHeld = 0xf0a23c;

void drawKeyboard(cairo_t* cr)
{
    colour(cr, kWhite);
    cairo_paint(cr);
    // A soft shade at the keys' bottom, then the separators.
    colour(cr, kWhiteShade);
    cairo_rectangle(cr, 0, HEIGHT - 6.0, WIDTH, 6.0);
    cairo_fill(cr);
    colour(cr, kSeparator);
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i <= WHITE_KEYS; ++i) {
        // The outer lines move in to 0.5 and 719.5, so their full width of 1 stays inside the
        // picture.
        const double x = std::min(static_cast<double>(i) * WHITE_WIDTH, WIDTH - 0.5) + (i == 0 ? 0.5 : 0.0);
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, HEIGHT);
    }
    cairo_stroke(cr);
    for (int octave = 0; octave < WHITE_KEYS / 7; ++octave) {
        for (int b = 0; b < 5; ++b) {
            const double left = octave * 7.0 * WHITE_WIDTH + blackLeft(b);
            colour(cr, kBlack);
            cairo_rectangle(cr, left, 0, BLACK_WIDTH, BLACK_HEIGHT);
            cairo_fill(cr);
            colour(cr, kBlackEdge);
            cairo_rectangle(cr, left + 2.0, BLACK_HEIGHT - 5.0, BLACK_WIDTH - 4.0, 3.0);
            cairo_fill(cr);
        }
    }
}

// A held white key of the semitone, transparent where black keys cover it
// (the top key has no black neighbour).
void drawHeldWhite(cairo_t* cr, int semitone)
{
    colour(cr, kHeld, 0.85);
    cairo_rectangle(cr, 1, 0, WHITE_WIDTH - 1.0, HEIGHT);
    cairo_fill(cr);
    if (semitone < 0) {
        return;
    }
    // The semitone must be a white one; writeImages sends the black ones to drawHeldBlack.
    const int white = static_cast<int>(std::find(std::begin(kWhiteSemitones), std::end(kWhiteSemitones), semitone) -
                                       std::begin(kWhiteSemitones));
    const float keyLeft = static_cast<float>(white) * WHITE_WIDTH;
    // CLEAR erases instead of painting. For semitone 2 the key starts at 20, so the holes run from
    // -7.8 to 4.2 and from 16 to 28, clipped at the image's edges.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    for (int b = 0; b < 5; ++b) {
        const float left = blackLeft(b) - keyLeft;
        if (left < WHITE_WIDTH && left + BLACK_WIDTH > 0.0f) {
            cairo_rectangle(cr, left, 0, BLACK_WIDTH, BLACK_HEIGHT);
        }
    }
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void drawHeldBlack(cairo_t* cr)
{
    colour(cr, kHeld);
    cairo_rectangle(cr, 0, 0, BLACK_WIDTH, BLACK_HEIGHT);
    cairo_fill(cr);
}

} // namespace

std::vector<std::string> imageNames()
{
    std::vector<std::string> names = {BACKGROUND, TOP_KEY};
    names.insert(names.end(), HELD_KEYS.begin(), HELD_KEYS.end());
    return names;
}

bool writeImages(const std::string& folder, std::string& error)
{
    {
        Surface image(WIDTH, HEIGHT);
        drawKeyboard(image.cr);
        if (!save(image, folder, BACKGROUND, error)) {
            return false;
        }
    }
    {
        Surface image(WHITE_WIDTH, HEIGHT);
        drawHeldWhite(image.cr, -1);
        if (!save(image, folder, TOP_KEY, error)) {
            return false;
        }
    }
    for (int s = 0; s < 12; ++s) {
        const bool black = std::find(std::begin(kBlackSemitones), std::end(kBlackSemitones), s) != std::end(kBlackSemitones);
        Surface image(black ? BLACK_WIDTH : WHITE_WIDTH, black ? BLACK_HEIGHT : HEIGHT);
        if (black) {
            drawHeldBlack(image.cr);
        } else {
            drawHeldWhite(image.cr, s);
        }
        if (!save(image, folder, HELD_KEYS[static_cast<size_t>(s)], error)) {
            return false;
        }
    }
    return true;
}

} // namespace AM_SkinKeyboard
