/*
 * Builds the lookup key of an action and holds the token that tells clients whether it still
 * lives.
 */
#include "AM_View/Controls/Table/View_ButtonAction.h"

#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"

View_ButtonAction::View_ButtonAction(View_AbstractButtonActionProvider* owner, const char* actionText,
                                     int32_t typeNameFlag)
    : provider(owner)
    , useTypeName(typeNameFlag)
    , life(std::make_shared<int32_t>(0))
{
    setText(actionText);
}

View_ButtonAction::~View_ButtonAction()
{
    life.reset();
}

void View_ButtonAction::setText(const char* newText)
{
    // newText may be this action's own text, as in listAvailableActions; std::string allows
    // assigning from its own buffer.
    text = newText ? newText : "";
    const char* owner = nullptr;
    if (provider) {
        owner = useTypeName ? provider->getProviderTypeName() : provider->getProviderName();
    }
    key = owner ? owner : "";
    key += ":";
    key += text;
}
