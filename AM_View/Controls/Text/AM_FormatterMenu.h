#pragma once
// The skin editor's "Value To String" submenu that the knob and the button
// share: one item per value formatter the controls registrar keeps as a
// shared object, checked on the port's own, the formatter as the item's
// data. A chosen item is taken only when its data is one of those
// formatters, so a stray item of the same tag changes nothing.

#include <cstdint>

class AM_ValueToStringObject;
class AM_ViewControl;
class AM_ViewManBase;
struct AM_MenuEntry;

/// [main] The head of the shared formatters' chain (found from "generic"),
/// or null when the view manager shares none.
AM_ValueToStringObject* AM_firstSharedFormatter(AM_ViewManBase& viewMan);

/// [main] Adds the submenu "Value To String" under parent to the open menu:
/// a port without a formatter gets "generic" first; then one item per
/// shared formatter with tag, its name, flags 0x60000 on the port's
/// formatter (by name) and 0x20000 on the others. Answers the submenu's
/// number, or -1 when the table refused it or the control has no such port.
/// A control with a submenu per port group names each by title.
int32_t AM_addFormatterMenu(AM_ViewControl& control, int32_t port, int32_t parent, int32_t tag,
                            const char* title = "Value To String");

/// [main] The shared formatter an item of that submenu carries; null for
/// an item whose data is none of them.
AM_ValueToStringObject* AM_chosenFormatter(AM_ViewManBase& viewMan, const AM_MenuEntry& entry);
