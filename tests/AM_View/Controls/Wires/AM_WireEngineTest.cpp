// The plugs over the product's own instrument through the editor bridge:
// the oscillator's source selectors name the outputs, and its two text
// parameters keep the chains and colours in the patch, so that a saved
// patch loaded again brings the chains and colours back on the keeper's
// next tick, and a patch without chains clears them. An editor opened
// afresh over a saved patch draws each cable in the colour it was drawn in.

#include "AM_View/Controls/Wires/AM_View_Wires.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/support/AM_EngineBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParaMan.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "graphics/AM_Colour.h"
#include "product/Drumkrake_AudioMan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const ParamDef* findByLongName(AM_View_Interface& bridge, const char* longName)
{
    for (int32_t i = 0; i < bridge.getNumParameters(); ++i) {
        const ParamDef* p = bridge.getParameterRecord(i, false);
        if (p && p->longNameView() == longName) {
            return p;
        }
    }
    return nullptr;
}

// The instrument as a CLAP host makes it, with the cables' state reset.
std::unique_ptr<Drumkrake_AudioMan> freshProduct()
{
    AM_Wires::resetForTests();
    auto product = std::make_unique<Drumkrake_AudioMan>(kDrumkrakePluginId);
    product->setPluginFormat("CLAP");
    product->setHostName("Test Host");
    product->createCoreObjects();
    return product;
}

// An editor over the product through the editor bridge: two output plugs
// and three input plugs bound to their source selectors; the first input
// plug bound to the chain and colour texts too when bindTexts, else (as the
// skin makes them) the keeper finds the texts by their names.
struct CableEditor {
    CableEditor(Drumkrake_AudioMan& product, bool bindTexts) : bridge(product)
    {
        viewMan.formatters.addStandardFormatters();
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
        for (int32_t i = 0; i < 6; ++i) {
            viewMan.addColour(new AM_Colour(&viewMan, AM_Wires::cableColourName(i).c_str(), 0x102030FF + i));
        }
        sources[0] = findByLongName(bridge, "Out 1");
        sources[1] = findByLongName(bridge, "Out 2");
        sources[2] = findByLongName(bridge, "CV 1");
        const ParamDef* seq = findByLongName(bridge, "WireSequence");
        const ParamDef* cmap = findByLongName(bridge, "WireColorMap");
        if (!sources[0] || !sources[1] || !sources[2] || !seq || !cmap) {
            ADD_FAILURE() << "the instrument's selectors and texts";
            return;
        }
        const std::vector<FixedString32> names = bridge.buildValueNames(sources[0]);
        if (names.size() < 3) {
            ADD_FAILURE() << "the selectors' value names";
            return;
        }
        const float whole[4] = {0, 0, 400, 300};
        AM_ViewControl* top = AM_TestPane::create(&viewMan, whole);
        viewMan.addTopControl(top, nullptr);
        top->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        const auto place = [&](AM_ViewControl* c, float x, float y) {
            const float d[2] = {x - c->getBounds()[0], y - c->getBounds()[1]};
            c->offsetBy(d);
            top->addChildControl(c, AM_ViewControl::ALL_LAYERS, false);
            c->setEditMode(false);
        };
        const float plugRect[4] = {0, 0, 24, 24};
        for (int32_t i = 0; i < 2; ++i) {
            outputs[i] = AM_View_WireOut::create(&viewMan, plugRect);
            place(outputs[i], 10.0f + 60 * i, 10);
            outputs[i]->setName(("Wire@" + std::string(names[static_cast<size_t>(i) + 1].view())).c_str());
        }
        for (int32_t i = 0; i < 3; ++i) {
            plugs[i] = static_cast<AM_View_WireIn*>(AM_View_WireIn::create(&viewMan, plugRect));
            place(plugs[i], 100.0f + 60 * i, 200);
            plugs[i]->connectParameter(AM_View_WireIn::PORT_SOURCE, sources[i]);
        }
        if (bindTexts) {
            plugs[0]->connectParameter(AM_View_WireIn::PORT_SEQUENCE, seq);
            plugs[0]->connectParameter(AM_View_WireIn::PORT_COLOURS, cmap);
        }
        viewMan.broadcast(0, AM_ControlMessage::PREFERENCES, 0, nullptr);
    }
    ~CableEditor() { viewMan.deleteControls(); }
    void drag(AM_ViewControl* from, AM_ViewControl* onto)
    {
        const float a[2] = {from->getBounds()[0] + 12, from->getBounds()[1] + 12};
        const float b[2] = {onto->getBounds()[0] + 12, onto->getBounds()[1] + 12};
        from->handlePress(a, 0);
        from->handleDrag(b);
        from->handleRelease(b);
    }
    AM_FakeViewMan viewMan;
    AM_EngineBridge bridge;
    const ParamDef* sources[3] = {};
    AM_ViewControl* outputs[2] = {};
    AM_View_WireIn* plugs[3] = {};
};

TEST(WireEngine, ASavedPatchLoadedAgainRestoresChainsAndColoursOnTheNextTick)
{
    const std::unique_ptr<Drumkrake_AudioMan> product = freshProduct();
    {
        CableEditor editor(*product, true);
        ASSERT_FALSE(testing::Test::HasFailure());
        AM_EngineBridge& bridge = editor.bridge;
        AM_FakeViewMan& viewMan = editor.viewMan;
        const ParamDef* const (&sources)[3] = editor.sources;
        AM_View_WireIn* (&plugs)[3] = editor.plugs;
        const ParamDef* seq = findByLongName(bridge, "WireSequence");
        const auto drag = [&](AM_ViewControl* from, AM_ViewControl* onto) { editor.drag(from, onto); };
        AM_ViewControl* out = editor.outputs[0];
        drag(out, plugs[0]);
        drag(plugs[1], plugs[0]);
        drag(plugs[2], plugs[1]);
        ASSERT_EQ(plugs[2]->getLink(), plugs[1]);
        EXPECT_EQ(product->getParameterValue(sources[2]->index, false), 1.0f) << "the engine's selector follows";
        const auto textOf = [&](const ParamDef* p) {
            return std::string(static_cast<const char*>(bridge.getParameterValuePointer(p->index)));
        };
        const std::string savedChains = textOf(seq);
        EXPECT_EQ(savedChains, std::string(plugs[1]->getId()) + ">" + plugs[0]->getId() + ":" + plugs[2]->getId() +
                                   ">" + plugs[1]->getId() + ":");
        const int32_t colours[3] = {plugs[0]->getColourIndex(), plugs[1]->getColourIndex(), plugs[2]->getColourIndex()};

        // The patch as the instrument writes it, then another patch loaded
        // over it as a host's state load does (the editor hears every value
        // again): the product's default patch, with no chains and no
        // colours, but with the three selectors on the same source.
        const AM_PatchTextBuffer written = product->getPatch(true, nullptr);
        const std::string saved(written.data(), static_cast<size_t>(written.length()));
        const auto load = [&](const std::string& text) {
            const AM_PatchReadResult result =
                product->loadPatchText(text.data(), static_cast<int32_t>(text.size()), AM_PatchReadPreset);
            ASSERT_TRUE(AM_AudioMan::patchTaken(result)) << result.report;
            ASSERT_EQ(result.problems, 0u) << result.report;
            bridge.refreshAllControls();
        };
        std::string sameSources(Drumkrake_AudioMan::defaultPatchText());
        for (const ParamDef* p : sources) {
            const std::string key = "\n" + std::string(p->shortNameView()) + "=";
            for (size_t at = sameSources.find(key); at != std::string::npos; at = sameSources.find(key, at + 1)) {
                const size_t from = at + key.size();
                sameSources.replace(from, sameSources.find('\n', from) - from, "1");
            }
        }
        load(sameSources);
        ASSERT_EQ(textOf(seq), "") << "the default patch's empty chain text is loaded too";
        EXPECT_EQ(plugs[2]->getLink(), plugs[1]) << "the empty chain text waits for the tick";
        plugs[0]->onTimer();
        for (AM_View_WireIn* plug : plugs) {
            EXPECT_EQ(plug->getLink(), nullptr) << "an empty chain text clears every chain";
            EXPECT_TRUE(plug->isPlugged()) << "straight into the output";
        }
        for (AM_View_WireIn* plug : plugs) {
            const std::string other = std::to_string((plug->getColourIndex() + 3) % 6);
            plug->readLayoutProperty("WireColor", 0, other.c_str());
        }

        // The saved patch again: its selectors, chains and colours come back on the next tick.
        load(saved);
        EXPECT_EQ(textOf(seq), savedChains);
        EXPECT_EQ(plugs[2]->getLink(), nullptr) << "restored on the tick, not before";
        plugs[0]->onTimer();
        EXPECT_EQ(product->getParameterValue(sources[2]->index, false), 1.0f);
        EXPECT_EQ(plugs[1]->getLink(), plugs[0]);
        EXPECT_EQ(plugs[2]->getLink(), plugs[1]);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(plugs[i]->getColourIndex(), colours[i]) << "plug " << i;
            EXPECT_EQ(plugs[i]->getColour(AM_View_WireIn::SLOT_WIRE),
                      viewMan.findColour(AM_Wires::cableColourName(colours[i]).c_str()));
        }
        EXPECT_EQ(textOf(seq), savedChains);
    }
}

TEST(WireEngine, AnEditorOpenedOverASavedPatchDrawsEachCableInItsOwnColour)
{
    const std::unique_ptr<Drumkrake_AudioMan> product = freshProduct();
    // Another editor of the process draws a cable first and stays open.
    CableEditor other(*product, false);
    other.drag(other.outputs[0], other.plugs[2]);
    ASSERT_TRUE(other.plugs[2]->isPlugged());

    int32_t colours[2] = {};
    std::string saved;
    {
        CableEditor editor(*product, false);
        editor.drag(editor.outputs[0], editor.plugs[0]);
        editor.drag(editor.outputs[1], editor.plugs[1]);
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(editor.plugs[i]->isPlugged()) << "plug " << i;
            colours[i] = editor.plugs[i]->getColourIndex();
        }
        EXPECT_NE(colours[0], colours[1]) << "two cables, two colours";
        const AM_PatchTextBuffer written = product->getPatch(true, nullptr);
        saved.assign(written.data(), static_cast<size_t>(written.length()));
    }
    // Another patch, then the saved one, as a host's state load does; the
    // editor is opened after it.
    for (const std::string& text : {std::string(Drumkrake_AudioMan::defaultPatchText()), saved}) {
        const AM_PatchReadResult result =
            product->loadPatchText(text.data(), static_cast<int32_t>(text.size()), AM_PatchReadPreset);
        ASSERT_TRUE(AM_AudioMan::patchTaken(result)) << result.report;
    }
    // Opened twice: the first opening's counting moves nothing.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        CableEditor editor(*product, false);
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(editor.plugs[i]->isPlugged()) << "plug " << i;
            EXPECT_EQ(editor.plugs[i]->getColourIndex(), colours[i]) << "plug " << i;
            EXPECT_EQ(editor.plugs[i]->getColour(AM_View_WireIn::SLOT_WIRE),
                      editor.viewMan.findColour(AM_Wires::cableColourName(colours[i]).c_str()))
                << "plug " << i;
        }
    }
}

} // namespace
