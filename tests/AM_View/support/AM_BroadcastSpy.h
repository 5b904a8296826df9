#pragma once
// A control that records every message it hears (sender, code, value,
// pointer), in order, for the tests of controls that talk by broadcast.
// Add it to the tree like any control; the view manager's host then
// delivers every broadcast to it.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_BroadcastSpy : public AM_ViewControl {
public:
    struct Message {
        AM_Object* sender = nullptr;
        int32_t code = 0;
        int32_t value = 0;
        void* pointer = nullptr;
        /// The pointer read as a text, for the codes that carry one (70 to
        /// 73, 111 to 124 but 117), else empty.
        std::string text;
    };

    explicit AM_BroadcastSpy(AM_ViewManBase* viewMan) : AM_ViewControl(viewMan, nullptr) { setName("BroadcastSpy"); }
    const char* getTypeName() const override { return "BroadcastSpy"; }
    void handleMessage(AM_Object* sender, int32_t code, int32_t value, void* pointer) override
    {
        const bool text = pointer && ((code >= 70 && code <= 73) || (code >= 111 && code <= 124 && code != 117));
        messages.push_back(Message{sender, code, value, pointer, text ? static_cast<const char*>(pointer) : ""});
        AM_ViewControl::handleMessage(sender, code, value, pointer);
    }

    /// The codes heard, in order; only those in `only` when it is not empty.
    std::vector<int32_t> codes(const std::vector<int32_t>& only = {}) const
    {
        std::vector<int32_t> out;
        for (const Message& message : messages) {
            bool wanted = only.empty();
            for (const int32_t code : only) {
                wanted = wanted || code == message.code;
            }
            if (wanted) {
                out.push_back(message.code);
            }
        }
        return out;
    }
    /// The messages of one code.
    std::vector<Message> of(int32_t code) const
    {
        std::vector<Message> out;
        for (const Message& message : messages) {
            if (message.code == code) {
                out.push_back(message);
            }
        }
        return out;
    }
    void clear() { messages.clear(); }

    std::vector<Message> messages;
};
