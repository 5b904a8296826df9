/*
 * Connects a button to actions that other controls offer. A binding text is resolved to a control,
 * then to its provider, then to the actions with the matching text, which are stored with their
 * life tokens. Expired entries are removed at the start of each query and each press, so the raw
 * pointers are used only while their token holds.
 */
#include "AM_View/Controls/Table/View_ButtonActionClient.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"
#include "AM_View/Controls/Table/View_ButtonAction.h"
#include "AM_View/GuiObject/AM_TreeWalk.h"

#include <algorithm>
#include <cstring>

int32_t View_ButtonActionClient::bindActions(AM_ViewManBase* viewMan, const char* binding)
{
    if (!viewMan || !binding) {
        return 0;
    }
    const char* arrow = std::strstr(binding, "->");
    if (!arrow) {
        return 0;
    }
    // The first arrow splits the text, so a control name can't contain one. "Table->next Page" has
    // it at offset 5: the name is the first 5 characters and the action text starts at 7.
    const std::string controlName(binding, static_cast<size_t>(arrow - binding));
    const std::string actionText(arrow + 2);
    auto* control =
        dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), controlName.c_str()));
    View_AbstractButtonActionProvider* provider = control ? control->getButtonActionProvider() : nullptr;
    if (!provider) {
        return 0;
    }
    std::vector<View_ButtonAction*> offered;
    provider->appendActions(offered);
    int32_t bound = 0;
    for (View_ButtonAction* action : offered) {
        if (action && action->getText() == actionText) {
            bindAction(action);
            // Matches are counted, including actions that were bound before and that bindAction
            // therefore skips.
            ++bound;
        }
    }
    return bound;
}

void View_ButtonActionClient::bindAction(View_ButtonAction* action)
{
    // isBound drops expired entries first. Otherwise a new action created at the address of a
    // deleted one would look bound already and be left out.
    if (action && !isBound(action)) {
        bindings.push_back({action, action->getLifeToken()});
    }
}

void View_ButtonActionClient::unbindAll()
{
    bindings.clear();
}

int32_t View_ButtonActionClient::performActions()
{
    forgetDead();
    // An action may rebuild its provider's state; perform from a copy.
    const std::vector<Binding> now = bindings;
    int32_t performed = 0;
    for (const Binding& binding : now) {
        // The token is tested again for each entry, because an action performed earlier in this
        // loop may have destroyed a later one.
        if (!binding.life.expired()) {
            binding.action->perform();
            ++performed;
        }
    }
    return performed;
}

bool View_ButtonActionClient::isBound(const View_ButtonAction* action)
{
    forgetDead();
    return std::any_of(bindings.begin(), bindings.end(),
                       [action](const Binding& binding) { return binding.action == action; });
}

int32_t View_ButtonActionClient::getNumBound()
{
    forgetDead();
    return static_cast<int32_t>(bindings.size());
}

std::vector<View_ButtonAction*> View_ButtonActionClient::getBoundActions()
{
    forgetDead();
    std::vector<View_ButtonAction*> out;
    for (const Binding& binding : bindings) {
        out.push_back(binding.action);
    }
    return out;
}

void View_ButtonActionClient::forgetDead()
{
    std::erase_if(bindings, [](const Binding& binding) { return binding.life.expired(); });
}

std::vector<View_ButtonAction*> View_ButtonActionClient::listAvailableActions(AM_ViewManBase* viewMan)
{
    std::vector<View_ButtonAction*> out;
    if (!viewMan) {
        return out;
    }
    AM_walkForward(viewMan->getFirstTopControl(), true, [&out](AM_Tree* node) {
        auto* control = dynamic_cast<AM_ViewControl*>(node);
        View_AbstractButtonActionProvider* provider = control ? control->getButtonActionProvider() : nullptr;
        if (provider) {
            const size_t first = out.size();
            provider->appendActions(out);
            // Only the entries this provider just appended are refreshed: with 3 collected before
            // and 2 new ones, i runs over 3 and 4. The text stays the same; setText is called to
            // rebuild the key.
            for (size_t i = first; i < out.size(); ++i) {
                out[i]->setText(out[i]->getText().c_str());
            }
        }
        return false;
    });
    return out;
}
