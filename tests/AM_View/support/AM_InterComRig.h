#pragma once
// The editor bridge over a real message ring: the fake adapter bridge whose
// "iCom" parameters are those of a real AM_InterComObject (its "MSGqd" is
// the ring's pending count, reading "iMSGt" pops, writing "iMSG" dispatches
// on the engine side), a view manager that records what the drain hands it,
// and editor controls that record their messages. Shared by the bridge's
// message tests and the message fuzz target.

#include "AM_View/support/AM_FakeBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "AudioModulesFrame/AM_EngineTestKit.h"
#include "AudioModulesFrame/AM_InterComObject.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace AM_InterComTest {

// An engine object that records the text commands it is sent.
class EngineListener : public AM_EngineTest::FakeModule {
public:
    using FakeModule::FakeModule;
    void textCommand(const char* command, const char* argument) override
    {
        seen.push_back(std::string(getShortName()) + " " + command + " " + argument);
    }
    std::vector<std::string> seen;
};

// The audio manager's side of the ring: one named engine object "PCore",
// and the "Preferences" messages, which `onPreferences` may answer (as the
// MIDI map routine does, by posting into the ring).
class EngineSide : public AM_InterComOwner {
public:
    AM_AudioObject* findMessageTarget(const char* name) override
    {
        return core && std::strcmp(name, "PCore") == 0 ? core : nullptr;
    }
    void applyPreferencesMessage(const char* message, const char* argument) override
    {
        preferences.push_back(std::string(message) + " " + argument);
        if (onPreferences) {
            onPreferences(message, argument);
        }
    }
    EngineListener* core = nullptr;
    std::vector<std::string> preferences;
    std::function<void(const char*, const char*)> onPreferences;
};

class Bridge : public AM_FakeBridge {
public:
    Bridge(AM_FakeEngine& fakeEngine, AM_InterComObject& messageRing) : AM_FakeBridge(fakeEngine), ring(messageRing)
    {
        message = fakeEngine.addParameter("iCom", "iMSG", "intercom MSG", 1540, 0, 511, 1);
        transmit = fakeEngine.addParameter("iCom", "iMSGt", "MSG transmit", 1540, 0, 511, 1);
        queued = fakeEngine.addParameter("iCom", "MSGqd", "messages queued", 3, 0, 64, 0);
    }
    const void* getParameterValuePointer(int32_t index) override
    {
        if (index == queued) {
            return ring.getParameterValuePointer(2);
        }
        if (index == transmit) {
            const auto* text = static_cast<const char*>(ring.getParameterData(1));
            return text ? snapshotText(index, text, AM_InterComObject::kSlotSize) : nullptr;
        }
        return AM_FakeBridge::getParameterValuePointer(index);
    }
    // The adapters' path: the text and its length straight to "iCom".
    bool writeMessageText(const ParamDef& record, const char* text, size_t length) override
    {
        sentLengths.push_back(length);
        return record.index == message && ring.dispatchText(text, length + 1);
    }

    AM_InterComObject& ring;
    int32_t message = -1;
    int32_t transmit = -1;
    int32_t queued = -1;
    std::vector<size_t> sentLengths;
};

// Records the messages for "ViewMan" and the class-group broadcasts.
class ViewMan : public AM_FakeViewMan {
public:
    void handleComponentMessage(const char* message, const char* argument) override
    {
        received.push_back(std::string("ViewMan ") + message + " " + argument);
        if (onMessage) {
            onMessage(message, argument);
        }
    }
    std::vector<std::string> received;
    std::function<void(const char*, const char*)> onMessage;
};

// An editor control that records its named messages and the class-group
// messages (8) it hears, read from the bridge as receivers do.
class Listening : public AM_TestLabel {
public:
    Listening(AM_ViewManBase* owner, const char* controlName, std::vector<std::string>& journal)
        : AM_TestLabel(owner, kRect), log(journal)
    {
        setName(controlName);
    }
    void textMessage(const char* message, const char* argument) override
    {
        log.push_back(std::string(getName()) + " " + message + " " + argument);
    }
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override
    {
        if (type == 8) {
            AM_View_Interface* bridge = getViewMan()->getViewInterface();
            log.push_back(std::string(getName()) + " group " + bridge->getCurrentMessage() + " " +
                          bridge->getCurrentArgument());
        }
        AM_TestLabel::handleMessage(sender, type, value, data);
    }

private:
    static constexpr float kRect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
    std::vector<std::string>& log;
};

// Everything of one test, in an order that lets the controls go first.
struct Rig {
    AM_EngineTest::TestOwner owner;
    EngineSide engineSide;
    AM_ObjectHost engineHost{256, "AudioHost"};
    AM_InterComObject* ring = new AM_InterComObject(&owner, &engineSide);
    AM_FakeEngine engine;
    Bridge bridge{engine, *ring};
    ViewMan viewMan;
    std::vector<std::string> controlLog; // what the controls heard, in order

    Rig()
    {
        engineSide.core = new EngineListener(&owner, "PCore: Core");
        ring->add(engineSide.core);
        ring->setHost(&engineHost);
        viewMan.bridge = &bridge;
        bridge.connect(&viewMan);
    }
    ~Rig()
    {
        viewMan.deleteControls();
        delete ring;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A top-level control of that name.
    Listening* addControl(const char* name)
    {
        auto* control = new Listening(&viewMan, name, controlLog);
        viewMan.addTopControl(control, nullptr);
        return control;
    }
};

} // namespace AM_InterComTest
