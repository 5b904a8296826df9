#pragma once
// The choice lists of the editor controls' inspector rows, one copy each in
// the program: 32-byte names ended by an empty name, as
// PropertyEntry::choices takes them. Constant, so any unit reads them
// without building anything.

/// The "dot shape" row of the step, stage, point and scale editors.
inline constexpr char DotShapeNames[3][32] = {"square", "circle", ""};
