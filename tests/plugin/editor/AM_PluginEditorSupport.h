#pragma once
// Shared by the plug-in editor's tests: the real instrument's adapter core,
// a host link that records what the host hears, and the rule that tells
// which catalogue parameters the editor must offer a control for.

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_PluginDescription.h"
#include "plugin/editor/AM_Base_View_Interface.h"
#include "plugin/editor/AM_EditorHostLink.h"
#include "product/AM_PluginAdapterCore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Records begin ("B <index>"), edits ("V <index> <value>"), ends ("E <index>")
// and preset loads ("P").
class RecordingHost : public AM_EditorHostLink {
public:
    void beginGesture(std::uint32_t index) override { events.push_back("B " + std::to_string(index)); }
    void performEdit(std::uint32_t index, double value) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "V %u %g", index, value);
        events.emplace_back(text);
    }
    void endGesture(std::uint32_t index) override { events.push_back("E " + std::to_string(index)); }
    bool requestResize(int width, int height) override
    {
        resizes.push_back({width, height});
        return true;
    }
    void presetLoaded() override { events.emplace_back("P"); }
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> resizes;
};

#ifdef AM_PRODUCT_FONT_FILES
// The editor's fonts linked into a folder of the test's home, as the
// install links them, so texts are drawn and measured in the product's
// fonts (NotoSans-Regular the default).
inline std::string installProductFonts()
{
    const std::string folder = std::string(std::getenv("HOME")) + "/Fonts";
    ::mkdir(folder.c_str(), 0755);
    const std::string files = AM_PRODUCT_FONT_FILES;
    for (size_t at = 0; at < files.size();) {
        const size_t end = std::min(files.find(':', at), files.size());
        const std::string file = files.substr(at, end - at);
        const std::string link = folder + file.substr(file.rfind('/'));
        ::symlink(file.c_str(), link.c_str());
        at = end + 1;
    }
    return folder;
}
#endif

inline std::unique_ptr<AM_PluginAdapterCore> makeInstrumentCore()
{
    return AM_PluginAdapterCore::create(kDrumkrakePluginId, AM_PluginAdapterCore::Format::Clap, "test host", nullptr,
                                        nullptr);
}

// Opens the product's skin in viewMan as the plug-in does (the engine's
// product record without the skin editor, the product's resource folder);
// rect is the size asked for and becomes the size opened.
inline void openProductEditor(AM_ViewMan& viewMan, AM_PluginAdapterCore& core, float rect[4])
{
    PluginIdentity identity = *core.engine().getProductInfo();
    identity.skinEditorEnabled = false;
    viewMan.setProductInfo(identity);
    viewMan.setResourcePath(AM_ViewResource::FOLDER, AM_PRODUCT_GUI_DIR);
#ifdef AM_PRODUCT_IMAGES_DIR
    viewMan.setResourcePath(AM_ViewResource::GRAPHICS, AM_PRODUCT_IMAGES_DIR);
#endif
    viewMan.openGUI(rect);
}

// Closes the editor and lets the view manager go before its bridge.
template <class ViewMan>
void closeProductEditor(std::unique_ptr<ViewMan>& viewMan, std::unique_ptr<AM_Base_View_Interface>& bridge)
{
    if (viewMan) {
        viewMan->closeGUI();
    }
    viewMan.reset();
    bridge.reset();
}

// The control of that name in the editor's tree, or null.
inline AM_ViewControl* findProductControl(AM_ViewMan& viewMan, const char* name)
{
    return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findChildByName(viewMan.getFirstTopControl(), name));
}

// Whether the editor must give a parameter a control: every parameter a
// patch stores and a user sets. Left out: the intercom, meters and data,
// what a patch does not store (0x100, 0x400) or the instance keeps (0x8000),
// and the core's revision stamp and LED colour, which the engine sets itself,
// and the modulation table's depths.
inline bool needsControl(AM_AudioMan& engine, const ParamDef& record)
{
    const AM_ModuleDirectoryEntry* module = engine.getModuleEntry(record.moduleId);
    const std::string moduleName = module ? module->shortName : "";
    const int kind = record.kind();
    if (moduleName == "iCom" || kind == AM_ParamTypeMeter || kind == AM_ParamTypeData)
        return false;
    if (record.flags & (AM_ParamFlagNotSaved | AM_ParamFlagNotSavedNotLearnable | AM_ParamFlagInstanceSetting))
        return false;
    if (moduleName == "PCore" && (std::strcmp(record.shortName, "Rev") == 0 || std::strcmp(record.shortName, "LED") == 0))
        return false;
    // A depth that its module's source selector names and hosts cannot
    // automate (the VCAs' "ModDpt") is set in the modulation table's row of
    // that selector, not by a control of its own.
    if ((record.flags & AM_ParamFlagPublic) == 0) {
        for (std::int32_t index = 0; index < engine.getNumParameters(); ++index) {
            const ParamDef* selector = engine.getParameterRecord(index, false);
            if (selector && selector->moduleId == record.moduleId && (selector->flags & AM_ParamFlagSourceSelector) &&
                selector->linkedNameView() == record.shortNameView())
                return false;
        }
    }
    return true;
}
