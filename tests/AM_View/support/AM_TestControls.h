#pragma once
// Small control classes for tests of the control base: each follows the
// construction sequence of a real control class (factory, type name,
// registerColourGraphicSlots with static tables) and records what the base
// hands it.

#include "AM_View/AM_ViewControl.h"

#include <string>
#include <vector>

/// "TestKnob": one port "value" (types 0, 1, 2, 3, 5, 260, 1540), one
/// listener slot "watch" (types 0, 1), colour slots Background, Frame, Text,
/// Focus and graphic slots Knob, Frame. Records the values and messages it
/// receives.
class AM_TestKnob : public AM_ViewControl {
public:
    AM_TestKnob(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "TestKnob"; }

    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;
    void parameterValueChanged(int32_t port, const void* value) override;
    void listenedValueChanged(int32_t slot, const void* value) override;
    std::span<const AM_OptionItem> getValueNames(int32_t port) override;

    /// Links the selection list as the view manager's selection walk would.
    void linkSelected(AM_ViewControl* next) { nextSelected = next; }
    int32_t redraws() const { return redrawRequests; }
    /// The port listener slot `slot` watches (null: none).
    const PortRecord* watching(size_t slot) const { return listeners.at(slot); }

    std::vector<int32_t> messages;    // every message type received
    int32_t changes = 0;              // calls of parameterValueChanged
    std::vector<float> received;      // values of parameterValueChanged (numbers)
    std::vector<float> listened;      // values of listenedValueChanged
    std::vector<AM_OptionItem> valueNames;
};

/// "TestRange": two ports "low" and "high" (types 0 and 1), no slots.
class AM_TestRange : public AM_ViewControl {
public:
    AM_TestRange(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "TestRange"; }
};

/// "Label": keeps the caption text it is given.
class AM_TestLabel : public AM_ViewControl {
public:
    AM_TestLabel(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "Label"; }
    void takeCaptionText(const char* text) override { caption = text ? text : ""; }
    const char* getCaption() override { return caption.c_str(); }

    std::string caption;
};

/// "TestPane": a container with the graphic slot Knob.
class AM_TestPane : public AM_ViewControl {
public:
    AM_TestPane(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "TestPane"; }
};

/// "TestTimer": wants timer ticks, is in the display chain, and declares the
/// preferences "Speed" (global, "All"), "Look" (per type) and "Spot" (per
/// name), listening to "Speed".
class AM_TestTimer : public AM_ViewControl {
public:
    AM_TestTimer(AM_ViewManBase* viewMan, const float rect[4]);
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);
    const char* getTypeName() const override { return "TestTimer"; }

    void getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>& keys) override;
    void preferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override;
    void preferencesApplied() override { ++applied; }
    void markDisposed() { state |= STATE_DISPOSED; }

    std::vector<std::string> changes; // "name=value"
    int32_t applied = 0;
};
