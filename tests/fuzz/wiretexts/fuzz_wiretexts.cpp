// Arbitrary bytes as the two texts the keeper of the patch cables reads: the
// input is cut at its first zero byte into a "WireSequence" and a
// "WireColorMap" text, both reach the keeper from outside and are restored
// on its next tick; then a cable is dragged, a chained plug is pulled and
// the keeper stores again. Nothing may crash, loop or pass a buffer, no plug
// may end up linked to itself and the stored chain text stays in its 2048
// characters.

#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "graphics/AM_Colour.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string sequence = input.substr(0, zero);
    const std::string colours = zero == std::string::npos ? std::string() : input.substr(zero + 1);

    AM_Wires::resetForTests();
    AM_ControlRig rig;
    rig.addType("Wire Out", &AM_View_WireOut::create, 24, 24);
    rig.addType("Wire In", &AM_View_WireIn::create, 24, 24);
    for (int32_t i = 0; i < 6; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "S%d", i);
        rig.engine.addParameter("Mod", name, name, AM_ParamTypeInteger, 0, 2, i % 2 ? 1 : 0);
    }
    rig.engine.addParameter("Mod", "WSeq", "WireSequence", AM_ParamTypeText, 0, 2048, 0);
    rig.engine.addParameter("Mod", "Cmap", "WireColorMap", AM_ParamTypeText, 0, 2048, 0);
    rig.connect();
    for (int32_t i = 0; i < 6; ++i) {
        rig.viewMan.addColour(new AM_Colour(&rig.viewMan, AM_Wires::cableColourName(i).c_str(), 0x808080FF));
    }
    const float outRect[4] = {10, 10, 24, 24};
    rig.make<AM_View_WireOut>("Wire Out", outRect)->setName("Wire@1");
    std::vector<AM_View_WireIn*> plugs;
    for (int32_t i = 0; i < 6; ++i) {
        const float rect[4] = {60.0f + 30 * i, 100, 24, 24};
        auto* plug = rig.make<AM_View_WireIn>("Wire In", rect);
        char name[8];
        std::snprintf(name, sizeof name, "S%d", i);
        plug->connectParameter(AM_View_WireIn::PORT_SOURCE, rig.find("Mod", name));
        plugs.push_back(plug);
    }
    AM_View_WireIn* keeper = plugs[0];
    keeper->connectParameter(AM_View_WireIn::PORT_SEQUENCE, rig.find("Mod", "WSeq"));
    keeper->connectParameter(AM_View_WireIn::PORT_COLOURS, rig.find("Mod", "Cmap"));
    rig.viewMan.broadcast(0, AM_ControlMessage::PREFERENCES, 0, nullptr);

    // Chains between the real ids lead the input, so that it meets them.
    std::string ids;
    const auto& table = keeper->getRegistry();
    for (size_t i = 1; i < table.size(); ++i) {
        ids += std::string(table[i].id) + ">" + table[i - 1].id + ":";
    }
    rig.bridge.updateParameter(rig.find("Mod", "WSeq")->index, (ids + sequence).c_str());
    rig.bridge.updateParameter(rig.find("Mod", "Cmap")->index, colours.c_str());
    AM_ControlRig::tick(keeper);
    for (AM_View_WireIn* plug : plugs) {
        check(plug->getLink() != plug);
        check(plug->getColourIndex() >= 0 && plug->getColourIndex() < 6);
    }

    const float at[2] = {plugs[3]->getBounds()[0] + 12, 112};
    const float to[2] = {plugs[1]->getBounds()[0] + 12, 112};
    plugs[3]->handlePress(at, 0);
    plugs[3]->handleDrag(to);
    plugs[3]->handleRelease(to);
    const float away[2] = {380, 280};
    plugs[1]->handlePress(to, 0);
    plugs[1]->handleRelease(away);
    keeper->storeCableLinks(keeper);
    const char* stored = keeper->getSequenceText();
    check(stored && std::strlen(stored) < 2048);
    rig.viewMan.deleteControls();
    return 0;
}
