#pragma once
// The editor skin's layout description and the writer that turns it into the
// GUI script product/gui/DrumkrakeSkin.txt. The description is the page list
// below (AM_SkinLayout.cpp): each page holds framed module panels, each panel
// rows of groups, each group a run of cells; a cell is one parameter (its
// control is chosen from the catalogue record: a knob for a continuous value,
// a switch for on/off, a choice box for a list, a meter for a meter), a
// source selector with the depth it drives (one framed pair), or the
// sequencer's step editor. Labels are the parameter's long name unless the
// short-form table names it otherwise; panel titles come from one table.
//
// Design notes:
// - Geometry is in editor units at scale 1; every cell of a row has the same
//   height, so labels line up across groups and panels.
// - The writer refuses (throws std::runtime_error naming the cell) a
//   parameter the engine does not know, a panel that leaves its page or
//   overlaps another, and a label that the short-form table names for no
//   cell, or a control name longer than the script's 31 bytes; so the
//   description and the catalogue cannot drift apart quietly.
// - A choice box is wide when its longest value name has more than eight
//   characters; the editor's tests measure every name against its box.
// - Threads: main only (the engine instance is the caller's).

#include <string>
#include <vector>

class AM_AudioMan;

namespace AM_SkinLayout {

/// One measure of the layout, in editor units at scale 1.
struct Metrics {
    static constexpr float WIDTH = 1200.0f;
    static constexpr float HEIGHT = 600.0f;
    static constexpr float PAGE_TOP = 64.0f;
    static constexpr float PAGE_HEIGHT = 536.0f;
    static constexpr float CELL_WIDTH = 68.0f;
    static constexpr float WIDE_CELL_WIDTH = 88.0f;
    static constexpr float CELL_HEIGHT = 70.0f;
    static constexpr float KNOB_SIZE = 38.0f;
    static constexpr float LABEL_HEIGHT = 15.0f;
    static constexpr float LABEL_FONT = 11.0f;
    static constexpr float TITLE_FONT = 12.0f;
    static constexpr float GROUP_GAP = 10.0f;
    static constexpr float GROUP_CAPTION = 16.0f;
    static constexpr float PANEL_PADDING = 8.0f;
    static constexpr float PANEL_TITLE = 22.0f;
};

/// [any] The page tab texts, in page order (page n is layer "#page<n>").
const std::vector<std::string>& pageTitles();

/// [any] A source selector and the depth it drives, as "Module:Code" pairs, in
/// layout order (what the editor's tests check for adjacency).
std::vector<std::pair<std::string, std::string>> sourceDepthPairs();

/// [main] The whole GUI script for engine's catalogue (long names, types,
/// ranges, value names); throws std::runtime_error as the design notes say.
std::string generateSkin(AM_AudioMan& engine);

} // namespace AM_SkinLayout
