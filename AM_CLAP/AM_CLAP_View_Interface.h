#pragma once
// AM_CLAP_View_Interface: the CLAP editor's bridge. Everything but the host
// side is the shared bridge's; the host hears of edits as parameter events
// that AM_ClapPlugin queues for its next flush or process.

#include "plugin/editor/AM_Base_View_Interface.h"

class AM_CLAP_View_Interface final : public AM_Base_View_Interface {
public:
    using AM_Base_View_Interface::AM_Base_View_Interface;
};
