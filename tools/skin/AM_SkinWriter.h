#pragma once
// The skin generator's script writer, shared by the files of the layout
// description: CONTROL, PROPERTY and PARAMETER lines with the checks the
// generator promises (unique names of at most 31 bytes, parameters the engine
// knows, short forms that name a control), and the top bar's push button.
// Threads: main only.

#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace AM_SkinLayout::detail {

/// Short forms of long names that do not fit a cell, by "Module:Code"
/// ("*:Code" for every module).
const std::map<std::string, std::string>& shortForms();

class Writer {
public:
    explicit Writer(AM_AudioMan& engine)
        : engine(engine)
    {
        for (int32_t i = 0; i < engine.getNumParameters(); ++i) {
            const ParamDef* record = engine.getParameterRecord(i, false);
            const AM_ModuleDirectoryEntry* module = record ? engine.getModuleEntry(record->moduleId) : nullptr;
            if (module) {
                records[std::string(module->shortName) + ":" + record->shortName] = record;
            }
        }
    }

    void line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
        text += '\n';
    }
    void blank() { text += '\n'; }
    void control(const char* type, const std::string& name, float x, float y, float w, float h,
                 const std::string& parent, unsigned mask)
    {
        if (!names.insert(name).second || name.size() > 31) {
            throw std::runtime_error("two controls named '" + name + "', or a name of more than 31 bytes");
        }
        line("CONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f' parent='%s' layerMask='%x'", type,
             name.c_str(), x, y, w, h, parent.c_str(), mask);
    }
    void property(const std::string& control, const char* key, int id, const std::string& value)
    {
        line("PROPERTY control='%s' name='%s' id='%d' value='%s'", control.c_str(), key, id, value.c_str());
    }
    void colours(const std::string& control, std::initializer_list<const char*> list)
    {
        int id = 0;
        for (const char* colour : list) {
            property(control, "colours", id++, colour);
        }
    }
    void parameter(const std::string& control, const char* port, const std::string& module, const std::string& code)
    {
        line("PARAMETER control='%s' port='%s' module='%s' parameter='%s'", control.c_str(), port, module.c_str(),
             code.c_str());
    }
    // A one-line label: left (0), centred (1) or right (2) in its box.
    void label(const std::string& name, float x, float y, float w, float h, const std::string& parent,
               const std::string& shown, const char* colour, float size, int alignment, bool clickThrough)
    {
        control("Label", name, x, y, w, h, parent, 0xffffffffu);
        colours(name, {"none", colour});
        property(name, "labeltext", 0, shown);
        property(name, "displayTextSize", 0, number(size));
        property(name, "labelTextAlignment", 0, std::to_string(alignment));
        property(name, "labelTextVAlignment", 0, "1");
        property(name, "displayTextVOffset", 0, "0");
        if (clickThrough) {
            property(name, "clickThrough", 0, "yes");
        }
    }
    static std::string number(float v)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(v));
        return buffer;
    }

    const ParamDef& record(const std::string& module, const std::string& code)
    {
        auto found = records.find(module + ":" + code);
        if (found == records.end()) {
            throw std::runtime_error("the engine has no parameter " + module + ":" + code);
        }
        return *found->second;
    }
    std::string labelOf(const std::string& module, const std::string& code)
    {
        const std::map<std::string, std::string>& forms = shortForms();
        const std::string name(record(module, code).longNameView());
        for (const std::string& key : {module + ":" + code, "*:" + code}) {
            if (auto found = forms.find(key); found != forms.end()) {
                usedForms.insert(key);
                const std::string& form = found->second;
                // A short form is the plain name's last words, never another name.
                if (form.size() >= name.size() || name.compare(name.size() - form.size(), form.size(), form) != 0 ||
                    name[name.size() - form.size() - 1] != ' ') {
                    throw std::runtime_error("the short form \"" + form + "\" of " + module + ":" + code +
                                             " is not the end of its name \"" + name + "\"");
                }
                return form;
            }
        }
        return name;
    }

    /// A source selector's cell as written (for the cable plugs placed by
    /// writeCablePlugs): its control, the cell in its parent, the page.
    struct SelectorCell {
        std::string control;
        std::string parent;
        std::string module;
        std::string code;
        float x, y, width;
        int page;
    };
    void noteSelectorCell(const std::string& control, const std::string& parent, const std::string& module,
                          const std::string& code, float x, float y, float width)
    {
        const ParamDef& p = record(module, code);
        if ((p.flags & AM_ParamFlagSourceSelector) && !(p.flags & AM_ParamFlagChoicesAreSubList)) {
            selectorCells.push_back({control, parent, module, code, x, y, width, page});
        }
    }

    AM_AudioMan& engine;
    int page = 0; // the page being written (1..8), 0 outside the pages
    std::vector<SelectorCell> selectorCells;
    std::map<std::string, const ParamDef*> records;
    std::set<std::string> names;
    std::set<std::string> usedForms;
    std::string text;
};


// A push button of the top bar with its centred caption.
inline void barButton(Writer& out, const std::string& name, float x, float y, float w, const char* action,
               const char* caption, const std::string& parent)
{
    out.control("Button On-Off", name, x, y, w, 24.0f, parent, 0xffffffffu);
    out.colours(name, {"buttonOff", "border"});
    out.property(name, "ActionID", 0, action);
    out.property(name, "PushOnly", 0, "Yes");
    const std::string label = name + "Label";
    out.control("Label", label, 2.0f, 4.0f, w - 4.0f, 16.0f, name, 0xffffffffu);
    out.colours(label, {"none", "textLight"});
    out.property(label, "labeltext", 0, caption);
    out.property(label, "displayTextSize", 0, "12");
    out.property(label, "parentLabel", 0, "yes");
    out.property(label, "clickThrough", 0, "yes");
}

/// The overlay panes over the pages (written after the pages).
void writeOverlays(Writer& out);
/// The patch cables' input plugs: one in the cell of each source selector
/// on the pages that show the sources' output plugs (after the pages).
void writeCablePlugs(Writer& out);
/// The top bar's buttons that open the preset browser, the tag pane and the
/// preferences pane, at (x, y) of parent.
void topBarBrowserButton(Writer& out, float x, float y, const std::string& parent);
void topBarTagsButton(Writer& out, float x, float y, const std::string& parent);
void topBarPreferencesButton(Writer& out, float x, float y, const std::string& parent);

} // namespace AM_SkinLayout::detail
