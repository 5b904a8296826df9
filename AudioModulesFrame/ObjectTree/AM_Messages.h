#pragma once
// The numbered messages objects send each other through their object host
// (AM_Object::broadcast, handleMessage's type). Patches, the editor's
// controls and the modules agree on these numbers: they never change.

#include <cstdint>

enum AM_Message : int32_t {
    AM_MsgHostClosing = 0,        // the object host is going away
    AM_MsgTextCommand = 8,        // a text command from the inter-component message object
    AM_MsgModuleTable = 10,       // data: the module table; each object writes its entry
    AM_MsgNumberSources = 11,     // data: the running modulation-source number
    AM_MsgNumberOutputRows = 12,  // data: the running control-bus row
    AM_MsgDescribeSources = 13,   // data: the source records; each object describes its sources
    AM_MsgNumberObjects = 14,     // data: the object counter
    AM_MsgModuleList = 15,        // data: the module list; each object enters itself
    AM_MsgRefreshRoutines = 16,   // circuits ask again for the process routines (data: a global record or none)
    AM_MsgCommandText = 17,       // data: a command text for the object
    AM_MsgMessageTable = 18,      // data: the object's message table
    AM_MsgEchoAnswer = 25,        // the answer to AM_MsgEcho with value 25
    AM_MsgCircuitCounter = 26,    // data: the circuit counter; circuits take the next number
    AM_MsgCircuitArea = 27,       // data: the circuit area; each circuit writes its entry
    AM_MsgVoicesSilent = 30,      // the voice circuit fell silent
    AM_MsgVoicesReset = 31,       // the voice circuit was reset
    AM_MsgPrintDiagnostics = 32,
    AM_MsgEcho = 33,              // the receiver answers the sender with message `value`
    AM_MsgLabelText = 48,         // data: the object's label text
    AM_MsgMainLoopQuery = 55,     // answered by the main-loop circuit with 55 and value 69
    AM_MsgPatchEdited = 65,       // sent once when the patch edit counter reaches 6
    AM_MsgGateOn = 80,            // a gate opened (data: the voice)
    AM_MsgGateOff = 81,           // a gate closed
    AM_MsgFirstKeyDown = 82,      // the voice circuit's external gate on: the first key went down
    AM_MsgLastKeyUp = 83,         // external gate off: the last key came up
    AM_MsgPatchWriting = 88,      // patch writing begins (value 0) and ends (value 1)
    AM_MsgPatchApplied = 89,      // a patch or state is applied: value 0 before, the revision after
    AM_MsgPresetChangedInEditor = 90,
    AM_MsgReadPatchText = 91,     // data: a patch text to read into the module given as value
    AM_MsgPatchVersion = 98,      // the patch version changed (value: the version)
    AM_MsgRenderMode = 110,       // value: the render mode (AM_RenderMode)
    AM_MsgControllersChanged = 191, // controller A or B was reassigned
    AM_MsgPluginInitState = 197   // data: the plug-in's initialisation state text
};

// Option numbers of the audio manager's option table (setOption, getOption).
enum AM_Option : int32_t {
    AM_OptionBaseLatencyBuffer = 1, // the 16-sample base-latency buffer is on
    AM_OptionPrintCatalogue = 2,    // setting it prints the public parameters to the standard output
    AM_OptionPrintBinaryState = 3,  // the patch writer prints the binary state
    AM_OptionMidiSmoothing = 4      // MIDI controller smoothing of the engine
};

// Values of AM_MsgRenderMode and of the audio manager's render mode.
enum AM_RenderMode : int32_t {
    AM_RenderRealtime = 0,
    AM_RenderOffline = 1
};

// Codes of notifyHost, as the adapters' host callbacks receive them.
enum AM_HostNotification : int {
    AM_HostParameterChanged = 1, // value: the catalogue index of the changed parameter
    AM_HostPatchChanged = 2,     // a program or patch was loaded, or the preset name changed
    AM_HostLatencyChanged = 3,   // value: the latency now reported
    AM_HostControllersChanged = 8 // controller A or B was reassigned
};
