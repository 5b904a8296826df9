#pragma once
// The display's fixture: the control rig with "Display" and "Knob"
// registered, lists whose value names are "V<value>" (one of them
// "#hidden"), and helpers that bind, press, drag and read the menu table.

#include "AM_View/Controls/Text/AM_View_Display.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"

#include "AM_View/support/AM_ControlRig.h"

#include "AudioModulesFrame/AM_ParamDef.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

struct AM_DisplayRig : AM_ControlRig {
    AM_View_Display* display = nullptr;
    int32_t list = -1;
    /// The value whose name is "#hidden" (none: -1000).
    float hiddenValue = -1000.0f;
    bool connected = false;

    AM_DisplayRig()
    {
        addType("Display", &AM_View_Display::create, 64, 12, CAPTION_LEFT);
        addType("Knob", &AM_View_Knob::create, 48, 48, CAPTION_BELOW);
        addType("Pane", &AM_View_Pane::create, 200, 200);
        bridge.formatter = [this](int32_t, const void* v, char* out, size_t capacity) {
            const float f = *static_cast<const float*>(v);
            std::snprintf(out, capacity, f == hiddenValue ? "#hidden" : "V%.0f", static_cast<double>(f));
        };
    }

    /// Adds the list "Seq" "Mode" minimum..maximum (default def, flags).
    int32_t addList(float minimum, float maximum, float def = 0.0f, uint32_t flags = 0)
    {
        list = engine.addParameter("Seq", "Mode", "Seq Mode", AM_ParamTypeInteger, minimum, maximum, def, flags);
        return list;
    }

    /// Only the given values may be chosen (the record's value mask).
    void maskList(std::initializer_list<int32_t> allowed)
    {
        ParamDef& record = engine.records[static_cast<size_t>(list)];
        record.maskSet = 1;
        std::memset(record.allowedSourceMask, 0, sizeof record.allowedSourceMask);
        for (int32_t v : allowed) {
            record.allowedSourceMask[v / 32] |= 1u << (v % 32);
        }
    }

    /// A display at rect (64 x 12 at the origin when null) bound to the list.
    AM_View_Display* bound(const float* rect = nullptr, AM_ViewControl* parent = nullptr)
    {
        if (!connected) {
            connect();
            connected = true;
        }
        display = make<AM_View_Display>("Display", rect, parent);
        display->connectParameter(AM_View_Display::PORT_VALUE, bridge.getParameterRecord(list, false));
        return display;
    }

    /// Adds the list, connects and binds a display at value.
    AM_View_Display* listDisplay(float minimum, float maximum, float value, uint32_t flags = 0)
    {
        addList(minimum, maximum, 0.0f, flags);
        engine.values[static_cast<size_t>(list)] = value;
        return bound();
    }

    void press(AM_ViewControl* control, float x, float y, int32_t modifiers = 0)
    {
        const float point[2] = {x, y};
        control->handlePress(point, modifiers);
    }

    void dragTo(AM_ViewControl* control, float x, float y)
    {
        const float point[2] = {x, y};
        control->handleDrag(point);
    }

    void release(AM_ViewControl* control, float x, float y)
    {
        const float point[2] = {x, y};
        control->handleRelease(point);
    }

    float engineValue(int32_t index) const { return engine.values[static_cast<size_t>(index)]; }

    /// Titles of the open table's entries under submenu parent.
    std::vector<std::string> titlesUnder(int32_t parent) const
    {
        std::vector<std::string> titles;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (static_cast<int32_t>(entry.flags & AM_MenuTable::PARENT_MASK) == parent) {
                titles.emplace_back(entry.title ? entry.title : "");
            }
        }
        return titles;
    }

    /// Tags of the checked entries of the open table.
    std::vector<int32_t> checkedTags() const
    {
        std::vector<int32_t> tags;
        for (const AM_MenuEntry& entry : viewMan.menuTable()) {
            if (entry.flags & AM_MenuTable::CHECKED) {
                tags.push_back(entry.tag);
            }
        }
        return tags;
    }

    /// Chooses the entry titled title of the open table; false when missing.
    bool choose(const char* title)
    {
        const int32_t index = viewMan.findMenuEntry(title);
        return index > 0 && viewMan.chooseMenuEntry(index);
    }
};
