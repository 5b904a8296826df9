#pragma once
// The process-wide state every view manager of the process shares (see the
// design note of AM_ViewMan.h). Only the view manager's sources include it.

#include "AudioModulesFrame/AM_Preferences.h"

#include <cstdint>

namespace AM_ViewManProcess {

/// One product's entry: its name, its open editors and its store.
struct ProductEntry {
    char name[32] = {};
    int32_t openCount = 0;
    /// The product's store, also in the 32-place table; null when the table was full.
    AM_PreferencesView* preferences = nullptr;
    ProductEntry* next = nullptr;
};

/// [main] View managers constructed and not yet closed.
int32_t& viewManagerCount();
/// [main] The entry of that product name, or null.
ProductEntry* findEntry(const char* productName);
/// [main] The entry of that product name, made (with its store) when missing.
ProductEntry* findOrMakeEntry(const char* productName);
/// [main] Deletes every entry with its store and empties the table.
void deleteEntries();
/// [main] Number of entries and of stores in the table.
int32_t entryCount();
int32_t storeCount();
/// [main] The author text (127 bytes, terminated).
char* authorText();

} // namespace AM_ViewManProcess
