// The information label at its largest: six meta texts at the lengths it
// reads (126 characters of MetaA, 510 of each other text), which join to
// 2686 of the 4094 characters it could keep. Measured: building the text from the engine
// (unescaping, joining), the label's word wrapping and the left shortening
// of the whole text with the cairo back end's measuring, and a full drawing
// of the label (wrapped into 400 units) at scale 1 and 2.

#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/support/AM_EditorRig.h"
#include "graphics/linux/AM_Cairo_Context.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct InfoLabel {
    AM_EditorRig rig;
    AM_View_Label* label = nullptr;
    AM_Cairo_Context context;

    explicit InfoLabel(float scale)
    {
        const int32_t metaA = rig.engine.addParameter("PCore", "MetaA", "MetaA", AM_ParamTypeText, 0, 128);
        for (const char* name : {"MetaD", "MetaH"}) {
            rig.engine.addParameter("PCore", name, name, AM_ParamTypeText, 0, 4096);
        }
        const int32_t metaCat = rig.engine.addParameter("PCore", "MetaCat", "MetaCat", AM_ParamTypeText, 0, 4096);
        for (const char* name : {"MetaF", "MetaCha"}) {
            rig.engine.addParameter("PCore", name, name, AM_ParamTypeText, 0, 4096);
        }
        const std::string words = "Punchy kick with a long tail, tuned low.\\n Layered noise: bright; ";
        for (int32_t i = metaA; i <= metaCat + 2; ++i) {
            std::string text;
            while (text.size() < 510) {
                text += words;
            }
            rig.engine.texts[static_cast<size_t>(i)] = text.substr(0, i == metaA ? 126 : 510);
        }
        rig.connect();
        const float rect[4] = {0, 0, 400, 12};
        label = new AM_View_Label(&rig.viewMan, rect);
        label->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        label->setEditMode(false);
        label->metaDisplay = true;
        label->updateMetaDisplay();
        context.createOwnSurface(static_cast<int32_t>(400 * scale), static_cast<int32_t>(2400 * scale));
        context.setScale(scale);
        context.setClipRect(Rect{0, 0, 400, 2400});
    }
    ~InfoLabel() { delete label; }
};

void buildText(benchmark::State& state)
{
    InfoLabel info(1.0f);
    for (auto _ : state) {
        info.label->updateMetaDisplay();
        benchmark::DoNotOptimize(info.label->getLongText());
    }
}
BENCHMARK(buildText);

void wrapAndTruncate(benchmark::State& state)
{
    InfoLabel info(static_cast<float>(state.range(0)));
    const std::string text = info.label->getLongText();
    info.context.setFontSize(9);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AM_TextLayout::wrapLabelLines(info.context, text, 400));
        benchmark::DoNotOptimize(
            AM_TextLayout::truncateText(info.context, text.substr(0, 255), AM_TextLayout::TRUNCATE_LEFT, 360));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(wrapAndTruncate)->Arg(1)->Arg(2);

void drawLabel(benchmark::State& state)
{
    InfoLabel info(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        info.context.clear();
        info.label->draw(info.context);
    }
    state.counters["lines"] = (info.label->getTargetHeight() - 10.0f) / 13.0f;
}
BENCHMARK(drawLabel)->Arg(1)->Arg(2);

} // namespace
BENCHMARK_MAIN();
