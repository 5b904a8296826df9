#pragma once
// The page side's controls beyond the module panels: the page selector over
// "MainPane" with the size-and-gamma switch beside it, the modulation
// sources (one assigner per source) and the modulation table, the
// on-screen keyboard with its images, and the specialised editors the
// panels hold where the engine has their data (the mapper's steps, the
// scope's levels, the sequencer's snapshot morph).
// Threads: main only.

#include "tools/skin/AM_SkinKeyboard.h"
#include "tools/skin/AM_SkinWriter.h"

#include <string>
#include <vector>

namespace AM_SkinLayout::detail {

/// The page bar under the top bar: a "LayerSelector" of MainPane's pages
/// with a title over each cell, and the "GSwitch" at its right end. The
/// selector's pane line comes after MainPane (writePageSelectorPane).
void writePageBar(Writer& out, const std::vector<std::string>& titles);
void writePageSelectorPane(Writer& out);

/// The sources' names as the editor names them (the value texts of the
/// widest source selector), each with its number; "none" (0) left out.
std::vector<std::pair<int, std::string>> modulationSources(Writer& out);

/// The pages whose source selectors get a cable's input plug: they show the
/// sources panel with its output plugs. (The LFO page shows it too; its
/// depth source is Mod Wheel in the init patch, and a cable drawn at every
/// opening is left out until a restored cable keeps its colour.)
inline constexpr int SOURCE_PAGES[] = {1, 4, 5};
/// The grid of assigners: columns of SOURCE_WIDTH, rows of SOURCE_HEIGHT.
/// A cable plug's side.
inline constexpr float PLUG_SIZE = 14.0f;
inline constexpr float SOURCE_WIDTH = 96.0f;
inline constexpr float SOURCE_HEIGHT = 22.0f;
inline constexpr int SOURCE_COLUMNS = 4;
void writeSources(Writer& out, float x, float y, const std::string& parent);
/// A source's cable output plug "Wire@<source>" at (x, y) of parent.
void writeSourcePlug(Writer& out, const std::string& source, float x, float y, const std::string& parent);
float sourcesHeight(Writer& out);

inline constexpr float TABLE_WIDTH = 323.0f;
inline constexpr float TABLE_HEIGHT = 149.0f;
void writeModulationTable(Writer& out, float x, float y, const std::string& parent);

/// The keyboard over the voice circuit's note ports and key scale: the keys,
/// and under them the strip of the key scale's buttons.
inline constexpr float KEY_SCALE_ROW = 14.0f;
inline constexpr float KEYBOARD_HEIGHT = AM_SkinKeyboard::HEIGHT + KEY_SCALE_ROW;
/// Writes it at (x, y) of parent.
void writeKeyboard(Writer& out, float x, float y, const std::string& parent);
/// The keyboard's image lines (the files lie in the GUI folder's Images).
void writeKeyboardGraphics(Writer& out);

inline constexpr float MAPPER_STEPS_WIDTH = 266.0f;
inline constexpr float MAPPER_STEPS_HEIGHT = 110.0f;
void writeMapperSteps(Writer& out, float x, float y, const std::string& parent);

inline constexpr float SCOPE_WIDTH = 512.0f;
inline constexpr float SCOPE_HEIGHT = 150.0f;
void writeScopeGraph(Writer& out, float x, float y, const std::string& parent);

/// The colours and graphics these controls use (in the header's graphics).
void writePageGraphics(Writer& out);

inline constexpr float DIAL_SIZE = 100.0f;
void writeMorphDial(Writer& out, float x, float y, const std::string& parent);
/// The dial's snapshot entries: each step of the eight sequencer snapshots.
inline constexpr int SNAPSHOT_STEPS = 16;
void writeSnapshotEntries(Writer& out, const std::string& dial);

} // namespace AM_SkinLayout::detail
