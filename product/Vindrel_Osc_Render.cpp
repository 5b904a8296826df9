#include "product/Vindrel_Osc.h"

#include "AudioModulesFrame/AM_Circuit.h"
#include "AudioModulesFrame/AM_EngineData.h"

#include <algorithm>

// Until the oscillator, filter and sequencer stages are in place both
// variants render the voice silent; they keep the routine contract (outputs
// stored, not added; CV rows written; the reset flag cleared at the end).

namespace {

// The voice's span of both output channels and of both CV rows is written
// silent, and the note state counts as started.
void renderSilentVoice(int startChunk, int chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (entry == nullptr || engine == nullptr || entry->voiceData == nullptr || entry->globalData == nullptr)
        return;
    startChunk = std::clamp(startChunk, 0, 4);
    chunkCount = std::clamp(chunkCount, 0, 4 - startChunk);
    auto* state = static_cast<OscVoiceState*>(entry->voiceData);
    auto* params = static_cast<Vindrel_OscParams*>(entry->globalData);
    const int channel = entry->outputChannel;
    if (engine->channelBuffers != nullptr && channel + 1 < engine->channelBufferCount) {
        std::fill_n(engine->channel(channel) + 16 * startChunk, 16 * chunkCount, 0.0f);
        std::fill_n(engine->channel(channel + 1) + 16 * startChunk, 16 * chunkCount, 0.0f);
    }
    const int row = params->outputRow;
    if (engine->controlBus != nullptr && row >= 0 && row + 1 < engine->signalSlotCount) {
        std::fill_n(engine->controlRow(row) + 4 * startChunk, 4 * chunkCount, 0.0f);
        std::fill_n(engine->controlRow(row + 1) + 4 * startChunk, 4 * chunkCount, 0.0f);
    }
    state->cvLast[0] = 0.0f;
    state->cvLast[1] = 0.0f;
    state->resetFlag = 0;
}

} // namespace

void Vindrel_Osc::renderVoiceTuned(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk != nullptr && chunkCount != nullptr)
        renderSilentVoice(*startChunk, *chunkCount, entry, engine);
}

void Vindrel_Osc::renderVoiceDirect(int* startChunk, int* chunkCount, CircuitChainEntry* entry, EngineData* engine)
{
    if (startChunk != nullptr && chunkCount != nullptr)
        renderSilentVoice(*startChunk, *chunkCount, entry, engine);
}
