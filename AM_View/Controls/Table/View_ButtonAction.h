#pragma once
// View_ButtonAction: one named action a control offers to buttons elsewhere
// in the editor ("next Page" of a table). The providing control owns it
// (View_AbstractButtonActionProvider); buttons bind it by name through
// View_ButtonActionClient and hold it by a weak life token, so a button
// whose provider went away is left harmless instead of calling freed memory.
//
// Design notes:
// - key = the provider's name (its type name with useTypeName) + ":" + text,
//   rebuilt by every setText; buttons call setText before they list actions,
//   so keys follow a renamed control.
// - Threads: the editor (host main) thread only.

#include <cstdint>
#include <memory>
#include <string>

class View_AbstractButtonActionProvider;

class View_ButtonAction {
public:
    /// [main] Stores the provider (not owned) and the flag, then setText(text).
    View_ButtonAction(View_AbstractButtonActionProvider* provider, const char* text, int32_t useTypeName);
    /// [main] Ends the life token: bound clients see the action as gone.
    virtual ~View_ButtonAction();

    View_ButtonAction(const View_ButtonAction&) = delete;
    View_ButtonAction& operator=(const View_ButtonAction&) = delete;

    /// [main] Runs the action; a button's press calls it.
    virtual void perform() = 0;

    /// [main] Stores text, then rebuilds key from the provider's current
    /// name (or type name) + ":" + text.
    void setText(const char* newText);

    const std::string& getText() const { return text; }
    const std::string& getKey() const { return key; }
    View_AbstractButtonActionProvider* getProvider() const { return provider; }
    bool usesTypeName() const { return useTypeName != 0; }

    /// [main] A token that expires when the action is destroyed; clients
    /// keep it beside their plain pointer and check it before every use.
    std::weak_ptr<const void> getLifeToken() const { return life; }

private:
    View_AbstractButtonActionProvider* provider = nullptr;
    std::string key;
    std::string text;
    int32_t useTypeName = 0;
    std::shared_ptr<const void> life;
};
