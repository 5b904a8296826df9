#pragma once
// AM_EditorHostLink: what the editor asks of its format adapter's host. The
// bridge calls it on the main thread while the user edits; each adapter
// forwards to its host (CLAP parameter events through flush or process,
// VST3 beginEdit/performEdit/endEdit, VST2 begin-edit, automate, end-edit).
// The bridge keeps the gestures balanced, so an adapter sees an end only
// after a begin of the same parameter. A preset the editor loads is
// announced once, after the engine holds it (CLAP params rescan of values
// and texts, VST3 restartComponent(kParamValuesChanged), VST2
// audioMasterUpdateDisplay).

#include <cstdint>

class AM_EditorHostLink {
public:
    virtual ~AM_EditorHostLink() = default;
    /// [main] A user gesture on host parameter hostIndex begins.
    virtual void beginGesture(std::uint32_t hostIndex) = 0;
    /// [main] The edited value (plain) of host parameter hostIndex, inside a gesture.
    virtual void performEdit(std::uint32_t hostIndex, double plainValue) = 0;
    /// [main] The gesture on host parameter hostIndex ends.
    virtual void endGesture(std::uint32_t hostIndex) = 0;
    /// [main] The editor wants width x height device pixels; false when the host refused.
    virtual bool requestResize(int width, int height) = 0;
    /// [main] The editor read a preset or an earlier state into the engine (the
    /// preset selector, previous and next, a menu, undo of a load): every value
    /// and value text may have changed, and what the host set before is older.
    /// Once per load; the adapter tells its host once.
    virtual void presetLoaded() = 0;
    /// [main] The editor's X connection died (the server went away): the
    /// adapter takes the connection's descriptor out of its host's event loop
    /// now, before the editor closes the connection. The editor then stays
    /// closed until the host opens it again.
    virtual void editorConnectionLost() {}
};
