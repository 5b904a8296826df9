// The fake view manager's answers to panes: text input requests, the
// overlay list kept in ascending overlay level, the scale, off-screen
// contexts from a test's factory, skins and the file commands.

#include "AM_View/support/AM_FakeViewMan.h"

#include "AM_View/AM_OverlayPanes.h"
#include "AM_View/AM_ViewControl.h"

// Overlay, modal and request state lives in public fields that tests read or preset, and these
// methods update it or answer from it without drawing anything. Only closeOverlayPanes acts on the
// control tree, starting from firstTopControl.
void AM_FakeViewMan::addOverlayPane(AM_ViewControl* pane, bool insert, int32_t)
{
    // Removing the pane first keeps it listed at most once, and must precede the search because
    // erasing invalidates iterators.
    removeOverlayPane(pane);
    if (!pane) {
        return;
    }
    auto place = overlays.end();
    if (insert) {
        // The strict comparison puts a pane after those of equal level: level 2 added to 1, 2, 3
        // lands before the 3. Without insert it goes last, whatever its level.
        place = std::find_if(overlays.begin(), overlays.end(), [pane](const AM_ViewControl* listed) {
            return listed->getOverlayLevel() > pane->getOverlayLevel();
        });
    }
    overlays.insert(place, pane);
}

bool AM_FakeViewMan::removeOverlayPane(AM_ViewControl* pane)
{
    const auto found = std::find(overlays.begin(), overlays.end(), pane);
    if (found == overlays.end()) {
        return false;
    }
    overlays.erase(found);
    return true;
}

void AM_FakeViewMan::changeModalDepth(bool enter)
{
    // Leaving at depth 0 stays at 0.
    modalDepth = enter ? modalDepth + 1 : std::max(0, modalDepth - 1);
}

AM_Context* AM_FakeViewMan::createOffscreenContext(const float rect[4])
{
    // Recorded before the factory is consulted, so requests answered with null count too.
    offscreenRequests.push_back({rect[0], rect[1], rect[2], rect[3]});
    return offscreenFactory ? offscreenFactory(rect) : nullptr;
}

const AM_ThemeRecord* AM_FakeViewMan::getTheme(int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < themes.size() ? &themes[static_cast<size_t>(index)] : nullptr;
}

int32_t AM_FakeViewMan::writeControlTemplate(AM_ViewControl* control)
{
    controlTemplates.emplace_back(control ? control->getName() : "");
    return 0;
}

void AM_FakeViewMan::loadInjectScript(int32_t mode, const char* placeholder)
{
    injectedScripts.emplace_back(mode, placeholder ? placeholder : "");
}

void AM_FakeViewMan::closeOverlayPanes(uint8_t state[3], bool close)
{
    closeOverlayPanesBelow(firstTopControl, state, close);
}
