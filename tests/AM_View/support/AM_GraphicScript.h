#pragma once
// A stand-in for the GUI-script reader's GRAPHIC and GR_PROPERTY records,
// for tests and the graphic-script fuzz target: each record is tokenized as
// the reader does (AttributeLine) and applied to the fake view manager's
// graphics as the reader will. A GRAPHIC line of a type other than "png"
// that names no graphic yet makes an AM_TestShape in the current skin (the
// shape classes and stack graphics come with the reader).

#include <string_view>

class AM_FakeViewMan;

/// Applies every GRAPHIC and GR_PROPERTY record of the text; other records
/// are skipped. `file` names the text in log lines.
void AM_applyGraphicScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file = "test script");
