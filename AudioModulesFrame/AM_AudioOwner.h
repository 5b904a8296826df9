#pragma once
// AM_AudioOwner: what audio objects and circuits ask of the audio manager that
// owns them. The audio manager implements it; every audio object keeps its
// owner and reaches parameters, the engine record and the randomize generator
// through it. It extends the framework base's owner (the plug-in identity).

#include "AudioModulesFrame/AM_FramePeers.h"

class AM_CircuitObject;
struct EngineData;
struct ParamDef;
struct AM_InstanceRandom;

class AM_AudioOwner : public AM_AudioManOwner {
public:
    ~AM_AudioOwner() override = default;

    // [audio, main] The instance's engine record; none before the core objects exist.
    virtual EngineData* getEngineData() = 0;

    // [main, audio] Sets a catalogue parameter (a public parameter number when
    // byPublic); integer types are rounded, meters ignored, an equal value or an
    // index outside the catalogue changes nothing.
    virtual void setParameterValue(int index, bool byPublic, float value) = 0;
    // [any] The current value of a catalogue (or public) parameter; 0 outside it.
    virtual float getParameterValue(int index, bool byPublic) = 0;
    // [any] The catalogue definition of a parameter; none outside the catalogue.
    virtual const ParamDef* getParameterDef(int index, bool byPublic) = 0;
    // [any] The catalogue index of a module's own parameter, -1 when none.
    virtual int findParameterIndex(int moduleId, int indexInModule) = 0;

    // [main, audio] Passes kind (1 value changed, 2 preset name changed, 8
    // controller A or B changed) and a parameter index to the host's callback.
    virtual void notifyHost(int kind, int index) = 0;
    // [main] A circuit's routing parameter changed; nothing in this system.
    virtual void routingChanged(AM_CircuitObject* /*circuit*/, int /*index*/, int /*value*/) {}

    // [main] The generator of randomize (two 16-bit multiply-with-carry lanes).
    virtual AM_InstanceRandom& getInstanceRandom() = 0;
};
