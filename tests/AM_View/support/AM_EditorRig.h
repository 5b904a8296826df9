#pragma once
// The editor side of a test in one object: a fake engine, the fake adapter
// bridge over it and the fake view manager that holds the bridge, declared
// so that the view manager (and the controls it owns) goes before the
// bridge and the engine. Tests add parameters to `engine`, then connect().

#include "AM_View/support/AM_FakeBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"

struct AM_EditorRig {
    AM_FakeEngine engine;
    AM_FakeBridge bridge{engine};
    AM_FakeViewMan viewMan;

    AM_EditorRig()
    {
        viewMan.bridge = &bridge;
        viewMan.formatters.addStandardFormatters();
    }

    /// The bridge copies the engine's records and connects to the view manager.
    void connect() { bridge.connect(&viewMan); }

    /// The bridge's record of module and short name (null when missing).
    const ParamDef* find(const char* module, const char* shortName)
    {
        return bridge.findParameterIndex(module, shortName);
    }
};
