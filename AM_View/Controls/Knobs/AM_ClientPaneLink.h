#pragma once
// ClientPaneLink: the record a slider embeds to page through up to eight
// "client" panes at once (a tab strip whose slider switches several panes
// together). It holds the linked panes, keeps the highest page all of them
// have, applies a page to them and writes its GUI-script lines.
//
// Design notes:
// - The panes are not owned. A pane that goes away broadcasts message 38
//   (a disposed control, or any control's destruction through the owner);
//   the owner hands it to forget(), so no slot dangles.
// - maxPage = (smallest layer count of the linked panes, at most 32) - 1,
//   0 with none linked; currentPage never exceeds it after update().
// - Threads: the editor (host main) thread only.

#include <cstdint>
#include <cstdio>

class AM_View_Pane;
class AM_ViewControl;

struct ClientPaneLink {
    static constexpr int32_t MAX_PANES = 8;

    AM_View_Pane* panes[MAX_PANES] = {};
    int32_t maxPage = 0;
    int32_t currentPage = 0;

    /// [main] Links, unlinks or places a pane: slot 1..7 with slot 0 taken
    /// places it there directly (false, no update); a null pane clears all;
    /// a linked pane is unlinked; else it takes the first free slot (false
    /// when all eight are taken). True when the link changed through update.
    bool attach(AM_View_Pane* pane, int32_t slot);
    /// [main] Recomputes maxPage, clamps currentPage, applies it when it changed.
    void update();
    /// [main] currentPage becomes the current layer of every linked pane that has it.
    void apply();
    /// [main] One "clientpane" PROPERTY line per linked pane; nothing without a file.
    void writeLayout(std::FILE* file, const char* controlName) const;
    /// [main] The control is going away (message 38 or its destruction):
    /// every slot holding it is cleared and maxPage recomputed. True when
    /// one did.
    bool forget(const AM_ViewControl* control);
};
