#pragma once
// A minimal line feeder for the control lines of a GUI script, standing in
// for the view manager's reader in tests and the control-script fuzz
// target: CONTROL lines make controls of the fake view manager's types and
// attach them to the parent they name (searched from the first top
// control), PROPERTY lines go to readLayoutProperty with the reader's
// position set, PARAMETER lines to connectPortByName and LISTENER lines to
// setListener. A line naming a control with a quote or a control character
// in its name, or an unknown control, type or parent, is refused with a
// logged line. Other records are skipped.

#include <string_view>

class AM_FakeViewMan;

/// Applies the control records of the text; `file` names it in log lines.
void AM_applyControlScript(AM_FakeViewMan& viewMan, std::string_view text, const char* file = "test script");
