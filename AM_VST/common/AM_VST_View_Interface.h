#pragma once
// AM_VST_View_Interface: the VST2 editor's bridge. Everything but the host
// side is the shared bridge's; the host hears of edits through the effect's
// begin-edit, automate and end-edit calls.

#include "plugin/editor/AM_Base_View_Interface.h"

class AM_VST_View_Interface final : public AM_Base_View_Interface {
public:
    using AM_Base_View_Interface::AM_Base_View_Interface;
};
