#pragma once
// View_ButtonActionClient: the button side of button actions. A button
// (its second base) binds actions by a text "control name->action text":
// the control of that name below the first top control is asked for its
// provider part, and every action of it whose text matches is bound.
//
// Design notes:
// - Bound actions are held as a plain pointer beside the action's life
//   token; perform and the queries skip (and forget) an action whose token
//   expired, so a button outlives its provider harmlessly.
// - A binding names one control, so two providers with actions of the same
//   text are told apart by the control name.
// - Threads: the editor (host main) thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_ViewManBase;
class View_ButtonAction;

class View_ButtonActionClient {
public:
    View_ButtonActionClient() = default;
    virtual ~View_ButtonActionClient() = default;

    /// [main] Binds the actions a binding text names ("%s->%s": control
    /// name, action text), searched from viewMan's first top control; the
    /// number bound. A text without "->", an unknown control or a control
    /// without a provider part binds nothing and reports nothing.
    int32_t bindActions(AM_ViewManBase* viewMan, const char* binding);
    /// [main] Binds one action (its life token is kept); null is ignored.
    void bindAction(View_ButtonAction* action);
    /// [main] Forgets every binding.
    void unbindAll();
    /// [main] Performs every bound action that still lives; the number performed.
    int32_t performActions();
    /// [main] Whether action is bound and alive (an edit menu marks it).
    bool isBound(const View_ButtonAction* action);
    /// [main] The live bound actions.
    int32_t getNumBound();
    /// [main] The live bound actions in binding order (a button writes them).
    std::vector<View_ButtonAction*> getBoundActions();

    /// [main] Every action of every provider below viewMan's first top
    /// control, in tree order, each with its key refreshed (setText) so that
    /// a renamed provider shows its new name.
    static std::vector<View_ButtonAction*> listAvailableActions(AM_ViewManBase* viewMan);

private:
    struct Binding {
        View_ButtonAction* action = nullptr;
        std::weak_ptr<const void> life;
    };
    /// [main] Drops the bindings whose action is gone.
    void forgetDead();
    std::vector<Binding> bindings;
};
