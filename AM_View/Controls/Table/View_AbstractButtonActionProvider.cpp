/*
 * Keeps a control's button actions in the order they were added and deletes them with the
 * provider.
 */
#include "AM_View/Controls/Table/View_AbstractButtonActionProvider.h"

#include "AM_View/Controls/Table/View_ButtonAction.h"

View_AbstractButtonActionProvider::~View_AbstractButtonActionProvider()
{
    for (View_ButtonAction* action : actions) {
        delete action;
    }
    actions.clear();
}

void View_AbstractButtonActionProvider::appendActions(std::vector<View_ButtonAction*>& out)
{
    out.insert(out.end(), actions.begin(), actions.end());
}

void View_AbstractButtonActionProvider::addAction(View_ButtonAction* action)
{
    // Add an action only once: the destructor deletes each entry of the list.
    if (action) {
        actions.push_back(action);
    }
}
