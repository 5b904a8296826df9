// The cairo back end drawing what an editor page holds: 200 text labels
// and 100 images scaled to their slots, into an editor of 1000 x 700 units
// at GUI scale 1 and 2 (a surface of 1000 x 700 or 2000 x 1400 pixels).
// "pages/s" counts whole pages per second; the images are decoded once,
// before the timing, as the image loader does ahead of the first drawing.

#include "graphics/AM_Font.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_Cairo_Graphic.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Draws one fixed page again and again to time text alone, pictures alone and both together. A
// shared Page holds the pictures and label strings, and its two draw methods only read them. Each
// benchmark makes an Editor, a surface with a scaled context on it, then clears, draws and flushes
// it in each pass. The grids in the draw methods fill the width and height set here, so they must
// change together.
constexpr int PAGE_WIDTH = 1000;
constexpr int PAGE_HEIGHT = 700;

struct Page {
    std::string folder;
    std::vector<std::unique_ptr<AM_Cairo_Graphic>> images;
    std::vector<std::string> labels;

    Page()
    {
        folder = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bench-cairo-%%%%%%")).string();
        boost::filesystem::create_directories(folder);
        // Ten knob and button pictures of 48 to 120 pixels, drawn ten times each.
        for (int i = 0; i < 10; ++i) {
            const int side = 48 + 8 * i;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
            cairo_t* cr = cairo_create(surface);
            cairo_arc(cr, side / 2.0, side / 2.0, side * 0.45, 0, 6.2832);
            cairo_set_source_rgba(cr, 0.2 + 0.05 * i, 0.3, 0.4, 0.9);
            cairo_fill(cr);
            cairo_destroy(cr);
            const std::string path = folder + "/knob" + std::to_string(i) + ".png";
            cairo_surface_write_to_png(surface, path.c_str());
            cairo_surface_destroy(surface);
            images.push_back(std::make_unique<AM_Cairo_Graphic>(nullptr, path, "knob.png", 0));
            images.back()->load();
        }
        for (int i = 0; i < 200; ++i) {
            char text[48];
            // Label 9 reads "Osc 2 Cutoff 373 Hz". The last one, with 7403 Hz, has 20 characters,
            // well within the buffer.
            std::snprintf(text, sizeof(text), "Osc %d Cutoff %d Hz", i % 8 + 1, 40 + 37 * i);
            labels.emplace_back(text);
        }
    }
    ~Page() { boost::filesystem::remove_all(folder); }

    void drawLabels(AM_Cairo_Context& context) const
    {
        context.setColourRGBA(0.9f, 0.9f, 0.85f, 1.0f);
        context.setFontSize(11.0f);
        for (int i = 0; i < 200; ++i) {
            // Ten columns of 100 units and twenty rows of 35 fill the page: label 37 stands in
            // column 7, row 3, at (700, 105).
            const Rect box{static_cast<float>(i % 10) * 100.0f, static_cast<float>(i / 10) * 35.0f, 96.0f, 16.0f};
            context.drawTextInRect(labels[i].c_str(), box, i % 3, true);
        }
    }

    void drawImages(AM_Cairo_Context& context) const
    {
        for (int i = 0; i < 100; ++i) {
            const float side = 40.0f + static_cast<float>(i % 5) * 6.0f; // scaled to its slot
            const Rect slot{static_cast<float>(i % 10) * 100.0f + 20.0f, static_cast<float>(i / 10) * 70.0f + 10.0f,
                            side, side};
            // Picture and size both follow from the column, and each picture is drawn smaller than
            // it is stored: column 0 goes from 48 to 40 pixels, column 9 from 120 to 64 at scale
            // 1.
            images[i % 10]->draw(context, slot, nullptr, nullptr, 0.0f, static_cast<float>(i % 4) * 10.0f, 1.0f);
        }
    }
};

const Page& page()
{
    static const Page shared;
    return shared;
}

struct Editor {
    explicit Editor(int scale)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PAGE_WIDTH * scale, PAGE_HEIGHT * scale))
        , context(surface)
    {
        context.setScale(static_cast<float>(scale));
    }
    ~Editor() { cairo_surface_destroy(surface); }
    // Must stay declared before context: members are built in this order, and context is
    // constructed from the surface.
    cairo_surface_t* surface;
    AM_Cairo_Context context;
};

void useDefaultFont()
{
    // The benchmark library may call a benchmark function several times, so the lookup comes first
    // to keep the font from being added twice.
    if (!AM_Font::findFont("NotoSans-Regular")) {
        AM_Font::appendToFontList(
            new AM_Font("NotoSans-Regular", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"));
    }
}

void BM_Labels(benchmark::State& state)
{
    useDefaultFont();
    Editor editor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        editor.context.clear();
        page().drawLabels(editor.context);
        // Completes pending drawing inside the timed loop, so that its cost is counted.
        cairo_surface_flush(editor.surface);
    }
    // A rate counter is divided by the elapsed time: 500 passes in 2 seconds show as 250.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Labels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Images(benchmark::State& state)
{
    Editor editor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        editor.context.clear();
        page().drawImages(editor.context);
        cairo_surface_flush(editor.surface);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Images)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Page(benchmark::State& state)
{
    useDefaultFont();
    Editor editor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        editor.context.clear();
        // Pictures go first so that the labels lie on top of them.
        page().drawImages(editor.context);
        page().drawLabels(editor.context);
        cairo_surface_flush(editor.surface);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Page)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
