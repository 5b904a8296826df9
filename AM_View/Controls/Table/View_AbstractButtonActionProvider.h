#pragma once
// View_AbstractButtonActionProvider: the part of a control that offers named
// actions to buttons (View_ButtonAction). Mixed into a control as a second
// base; the control publishes it through getButtonActionProvider. The
// provider owns its actions and never knows the buttons bound to them: a
// binding is made by name and checked through each action's life token.
//
// Threads: the editor (host main) thread only.

#include <cstdint>
#include <vector>

class View_ButtonAction;

class View_AbstractButtonActionProvider {
public:
    View_AbstractButtonActionProvider() = default;
    /// [main] Deletes every action, in list order.
    virtual ~View_AbstractButtonActionProvider();

    View_AbstractButtonActionProvider(const View_AbstractButtonActionProvider&) = delete;
    View_AbstractButtonActionProvider& operator=(const View_AbstractButtonActionProvider&) = delete;

    /// [main] Appends every action of this provider, in order, to out; the
    /// provider keeps them.
    virtual void appendActions(std::vector<View_ButtonAction*>& out);
    /// [main] The name that keys the actions: a control's own name.
    virtual const char* getProviderName() = 0;
    /// [main] The control's type name.
    virtual const char* getProviderTypeName() = 0;

    /// [main] Takes ownership of an action (the provider's setup calls it).
    void addAction(View_ButtonAction* action);
    int32_t getNumActions() const { return static_cast<int32_t>(actions.size()); }

protected:
    std::vector<View_ButtonAction*> actions;
};
