// The VST2 editor: effEditGetRect, effEditOpen, effEditIdle and
// effEditClose over the shared plug-in editor, and the editor's gestures as
// the host's begin-edit, automate and end-edit.

#include "AM_VST/common/AM_VST_View_Interface.h"
#include "AM_VST/common/AM_Vst2Plugin.h"
#include "AM_VST/common/AM_VstParameterValues.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "plugin/editor/AM_PluginEditor.h"
#include "product/AM_PluginAdapterCore.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace AM_Vst2 {

intptr_t AM_Vst2Plugin::dispatchEditor(std::int32_t opcode, void* ptr)
{
    switch (opcode) {
    case effEditGetRect: {
        if (!ptr)
            return 0;
        int width = 0;
        int height = 0;
        // Without an editor, a temporary one with no host link is built just to be measured; it is
        // never opened.
        if (editor)
            editor->getSize(width, height);
        else
            AM_PluginEditor(*adapterCore, nullptr).getSize(width, height);
        // ERect holds top, left, bottom and right in 16 bits, so a height of 40000 is capped at
        // 32767 instead of turning negative. The host gets a pointer to the member, whose contents
        // the next call overwrites.
        editorRect = ERect{0, 0, std::int16_t(std::min(height, 32767)), std::int16_t(std::min(width, 32767))};
        *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    }
    case effEditOpen: {
        // The parent window arrives as a window id carried in the pointer, of which the low 32
        // bits are kept.
        const auto parent = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ptr));
        if (parent == 0)
            return 0;
        try {
            if (!editor)
                editor = std::make_unique<AM_PluginEditor>(*adapterCore, static_cast<AM_EditorHostLink*>(this));
            // A second open while the window is up answers 0 and leaves that window alone.
            if (editor->isOpen())
                return 0;
            if (!editor->open(parent, std::make_unique<AM_VST_View_Interface>(*adapterCore, static_cast<AM_EditorHostLink*>(this))))
                return 0;
        } catch (...) {
            // Exceptions stop here; dropping the partly opened editor makes the next open build a
            // new one.
            closeEditor();
            return 0;
        }
        editorRefreshPending.store(false, std::memory_order_release);
        return 1;
    }
    case effEditClose:
        closeEditor();
        return 1;
    case effEditIdle:
        // The core's turn and the recorded host notices run even when no editor is open.
        adapterCore->onTimer();
        tellHost();
        editorIdle();
        return 0;
    default:
        return 0;
    }
}

void AM_Vst2Plugin::editorIdle()
{
    if (!editor || !editor->isOpen())
        return;
    // Taking the flag before refreshing means a value set during the refresh raises it again for
    // the next tick.
    if (editorRefreshPending.exchange(false, std::memory_order_acq_rel))
        editor->refreshAll();
    // VST2 has no event loop of the host: each tick reads the X events.
    editor->processEvents();
    editor->idle();
}

void AM_Vst2Plugin::closeEditor() noexcept
{
    if (editor)
        editor->close();
    editor.reset();
}

void AM_Vst2Plugin::beginGesture(std::uint32_t hostIndex)
{
    callHost(audioMasterBeginEdit, std::int32_t(hostIndex));
}

void AM_Vst2Plugin::performEdit(std::uint32_t hostIndex, double plainValue)
{
    // An index without a record sends nothing. Plain 3 of an integer parameter from 0 to 4 goes
    // out as 0.75.
    if (const ParamDef* def = adapterCore->parameterRecord(hostIndex))
        callHost(audioMasterAutomate, std::int32_t(hostIndex), 0, nullptr,
                 float(AM_Vst::plainToNormalized(*def, plainValue)));
}

void AM_Vst2Plugin::endGesture(std::uint32_t hostIndex)
{
    callHost(audioMasterEndEdit, std::int32_t(hostIndex));
}

void AM_Vst2Plugin::presetLoaded()
{
    // What waited for the next block is older than the preset; the current
    // program follows it.
    waiting.clear();
    followLoadedPreset();
    callHost(audioMasterUpdateDisplay);
}

bool AM_Vst2Plugin::requestResize(int width, int height)
{
    // Sizes of 0 or less are refused without asking the host, and a 0 from the host counts as a
    // refusal.
    return width > 0 && height > 0 && callHost(audioMasterSizeWindow, width, height) != 0;
}

} // namespace AM_Vst2
