#pragma once
// A stand-in for the GUI-script reader's GRAPHIC and GR_PROPERTY records,
// for tests and the graphic-script fuzz target: each record is tokenized as
// the reader does (AttributeLine) and applied to the fake view manager's
// graphics as the reader will. A GRAPHIC line of a shape type makes that
// shape (AM_createShape) in the current skin, "stack" a stack graphic,
// "blur" and "hsv" its adjustment layers (AM_createStackFilter), and
// another type other than "png" an AM_TestShape. COLOUR and
// COL_ELEMENT lines make or set colours (rgba 0 included).

#include <string_view>

class AM_FakeViewMan;

/// Applies every GRAPHIC and GR_PROPERTY record of the text; other records
/// are skipped. `file` names the text in log lines.
void AM_applyGraphicScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file = "test script");
