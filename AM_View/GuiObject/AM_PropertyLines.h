#pragma once
// The GUI-script lines of property tables, shared by every writer and
// reader of them: GR_PROPERTY lines of graphics and stack layers, PROPERTY
// lines of controls.
//
//   GR_PROPERTY graphic='Knob' name='Exposure' id='0' value='1.50'
//   PROPERTY control='Cutoff' name='align' id='0' value='right'
//
// Design notes:
// - Written: a FLOAT row when it differs from its default ("%.2f", or
//   "%.5f" when its step is below 0.01; NaN always differs), an INTEGER row
//   when it differs from its truncated default (its choice name, or "%d"
//   without choices or for a value outside them), a BOOLEAN row when it
//   differs from (default == 1.0) ("YES"/"NO"), a TEXT row always.
// - Read: every row of the name is applied in order. FLOAT ("%f") and TEXT
//   rows store and the search goes on; INTEGER, choice and BOOLEAN rows
//   store and end it. An INTEGER or choice value outside the row's
//   min..max takes the truncated default. BOOLEAN is true only for exactly
//   "YES".
// - Script lines come from skins and themes, which can come from outside: a
//   TEXT row takes at most capacity - 1 bytes (cut at a character boundary,
//   with one logged line), a value that does not read as its kind leaves a
//   number row unchanged (or a choice at its default) with one logged line.
//   Nothing throws; nothing is written past a row's member.
// - Threads: the editor (host main) thread, as the script reader and writer.

#include "AM_View/GuiObject/AM_GuiObject.h"

#include <cstdint>
#include <cstdio>

/// Where a script line came from, for the reader's log lines; the file may be
/// null and the line 0 when the caller does not know them.
struct AM_ScriptPosition {
    const char* file = nullptr;
    int32_t line = 0;
};

namespace AM_PropertyLines {

/// [main] Writes the rows of the table that are to be written, each as
/// "\n<keyword> <ownerKey>='<ownerName>' name='<row>' id='<id>' value='<text>'".
/// Nothing for a null file; rows without a value pointer are skipped.
void writeRows(std::FILE* file, const char* keyword, const char* ownerKey, const char* ownerName, int32_t id,
               const PropertyEntry* rows, int32_t count);

/// [main] The rows that writeRows leaves out because they hold their table
/// default, where the owner starts at another value (starts[i]; NaN when
/// the row starts at its default): a reader that keeps the start value for
/// a missing line would read them back changed. Each is written as
/// writeRows writes it against a default of its start value.
void writeRowsAtTableDefault(std::FILE* file, const char* keyword, const char* ownerKey, const char* ownerName,
                             int32_t id, const PropertyEntry* rows, const float* starts, int32_t count);

/// [main] Applies value to the rows named `name`, as the header says; log
/// lines name the owner and the position. Returns true when an INTEGER,
/// choice or BOOLEAN row ended the search; false when no row matched or only
/// FLOAT and TEXT rows did (a control's reader then goes on to its own keys).
bool applyValue(PropertyEntry* rows, int32_t count, const char* name, const char* value, const char* ownerName,
                const AM_ScriptPosition& where);

/// [any] The finite number at the start of text (after blanks and a '+'),
/// as "%f" reads it ("12abc" reads 12); false, and out unchanged, when the
/// text does not begin with one or it is infinite or NaN.
bool readNumber(const char* text, float& out);

/// [any] The whole number at the start of text, as "%d" reads it; false, and
/// out unchanged, when there is none or it does not fit 32 bits.
bool readWholeNumber(const char* text, int32_t& out);

/// [main] The prefix of a log line about a script line: "<file> line <n>: ",
/// "line <n>: " or "" as far as the position is known.
std::string positionPrefix(const AM_ScriptPosition& where);

} // namespace AM_PropertyLines
