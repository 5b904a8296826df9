/*
 * Keeps a fixed set of linked panes on one common page. attach() and forget() change the slots and
 * then run update(), except when attach() places a pane directly. update() limits the page to what
 * the linked pane with the fewest layers offers, and calls apply() only when that limit moved the
 * page.
 */
#include "AM_View/Controls/Knobs/AM_ClientPaneLink.h"

#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include <algorithm>

bool ClientPaneLink::attach(AM_View_Pane* pane, int32_t slot)
{
    // Direct placement replaces whatever the slot held; the pane counts toward maxPage from the
    // next update() on.
    if (slot >= 1 && slot < MAX_PANES && panes[0]) {
        panes[slot] = pane;
        return false;
    }
    if (!pane) {
        std::fill(std::begin(panes), std::end(panes), nullptr);
        update();
        return true;
    }
    for (AM_View_Pane*& linked : panes) {
        if (linked == pane) {
            linked = nullptr;
            update();
            return true;
        }
    }
    for (AM_View_Pane*& linked : panes) {
        if (!linked) {
            linked = pane;
            update();
            return true;
        }
    }
    return false;
}

void ClientPaneLink::update()
{
    const int32_t old = currentPage;
    int32_t linkedCount = 0;
    int32_t smallest = AM_View_Pane::MAX_LAYERS;
    for (AM_View_Pane* pane : panes) {
        if (pane) {
            ++linkedCount;
            smallest = std::min(smallest, pane->getNumLayers());
        }
    }
    // Panes of 5 and 3 layers give a maxPage of 2. A linked pane without layers would give -1, so
    // the result is held at 0.
    maxPage = linkedCount > 0 ? std::max(smallest - 1, 0) : 0;
    if (currentPage > maxPage) {
        currentPage = maxPage;
    }
    if (currentPage != old) {
        apply();
    }
}

void ClientPaneLink::apply()
{
    for (AM_View_Pane* pane : panes) {
        if (pane && currentPage >= 0 && currentPage < pane->getNumLayers()) {
            pane->setCurrentLayer(currentPage);
        }
    }
}

void ClientPaneLink::writeLayout(std::FILE* file, const char* controlName) const
{
    if (!file) {
        return;
    }
    for (int32_t i = 0; i < MAX_PANES; ++i) {
        if (panes[i]) {
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'",
                         controlName ? controlName : "", i, AM_ViewControl::scriptName(panes[i]->getName()).c_str());
        }
    }
}

bool ClientPaneLink::forget(const AM_ViewControl* control)
{
    bool found = false;
    for (AM_View_Pane*& linked : panes) {
        // The scan goes on after a hit, because direct placement can put one pane into several
        // slots.
        if (linked && static_cast<const AM_ViewControl*>(linked) == control) {
            linked = nullptr;
            found = true;
        }
    }
    if (found) {
        update();
    }
    return found;
}
