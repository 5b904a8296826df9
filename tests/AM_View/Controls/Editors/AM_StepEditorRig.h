#pragma once
// The fixture of the step editor's tests: the value-views rig with
// "GenericStep" registered, a module "MMap1" of the fake engine with the
// step block, the running step, the step count and the style, read-only
// wave parameters, and a 170 x 110 editor at (0, 0): a plot of 160 x 100
// at (5, 5), so that 16 steps are 10 pixels wide and a value v lies at
// y = 55 - 50 v.

#include "AM_View/Controls/AM_ValueViewsRig.h"

#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

struct AM_StepEditorRig : AM_ValueViewsRig {
    /// What the engine offers; a negative maximum leaves the parameter out.
    struct Setup {
        float blockBytes = 512;
        float numMaximum = 32; // a plain count (17: an index)
        float numValue = 16;
        bool stepMode = true;
        bool wave = false;
        std::vector<float> engineSteps; // the block's first values (the rest 0)
    };

    int32_t steps = -1;
    int32_t meter = -1;
    int32_t num = -1;
    int32_t mode = -1;
    int32_t waveMode = -1;
    int32_t waveValue = -1;
    AM_View_StepEditor* editor = nullptr;

    AM_StepEditorRig() : AM_StepEditorRig(Setup{}) {}
    explicit AM_StepEditorRig(const Setup& setup, bool bind = true)
    {
        addType("GenericStep", &AM_View_StepEditor::create, 132, 68, CAPTION_BELOW);
        AM_SharedRandom::instance().reset();
        AM_View_StepEditor::clearClipboard();
        if (setup.blockBytes >= 0) {
            steps = engine.addParameter("MMap1", "Stps", "Steps", 2308, 0, setup.blockBytes);
            std::string bytes(static_cast<size_t>(setup.blockBytes), '\0');
            if (!setup.engineSteps.empty()) {
                std::memcpy(bytes.data(), setup.engineSteps.data(),
                            std::min(bytes.size(), setup.engineSteps.size() * sizeof(float)));
            }
            engine.texts[static_cast<size_t>(steps)] = bytes;
        }
        meter = engine.addParameter("MMap1", "Run", "Running", AM_ParamTypeMeter, 0, 127, 0);
        if (setup.numMaximum >= 0) {
            num = engine.addParameter("MMap1", "Num", "Number", AM_ParamTypeInteger, 0, setup.numMaximum,
                                      setup.numValue);
        }
        if (setup.stepMode) {
            mode = engine.addParameter("MMap1", "SMod", "Step Mode", AM_ParamTypeInteger, 0, 2, 0);
        }
        if (setup.wave) {
            waveMode = engine.addParameter("MMap1", "WMod", "Wave Mode", AM_ParamTypeMeter, 0, 1, 1);
            waveValue = engine.addParameter("MMap1", "WVal", "Wave Value", AM_ParamTypeMeter, -2, 2, 0);
        }
        connect();
        const float rect[4] = {0, 0, 170, 110};
        editor = make<AM_View_StepEditor>("GenericStep", rect);
        if (bind) {
            bindAll();
        }
    }

    /// Binds every port whose parameter the engine has; "StepMode" at the
    /// engine's style (0, stairs, unless a test set it).
    void bindAll()
    {
        // The block first: a plain count's value then decides the count.
        const std::pair<int32_t, const char*> ports[] = {{AM_View_StepEditor::PORT_STEPS, "Stps"},
                                                         {AM_View_StepEditor::PORT_NUM_STEPS, "Num"},
                                                         {AM_View_StepEditor::PORT_METER, "Run"},
                                                         {AM_View_StepEditor::PORT_STEP_MODE, "SMod"},
                                                         {AM_View_StepEditor::PORT_WAVE_MODE, "WMod"},
                                                         {AM_View_StepEditor::PORT_WAVE_VALUE, "WVal"}};
        for (const auto& [port, shortName] : ports) {
            if (const ParamDef* p = find("MMap1", shortName)) {
                editor->connectParameter(port, p);
            }
        }
    }

    /// The engine's value of a number parameter (the running step, the style...).
    void setValue(int32_t index, float value)
    {
        engine.values[static_cast<size_t>(index)] = value;
        bridge.parameterChanged(index, &engine.values[static_cast<size_t>(index)], false);
    }

    /// The middle of step i at value v (the plot's step width: 10 pixels for 16 steps).
    std::array<float, 2> at(float step, float value = 0.0f) const
    {
        const float width = editor->getStepWidth();
        return {5.0f + width * step + width / 2.0f, 55.0f - 50.0f * value};
    }

    bool press(float step, float value, int32_t modifiers = 0)
    {
        const auto p = at(step, value);
        return editor->handlePress(p.data(), modifiers);
    }
    void dragTo(float step, float value)
    {
        const auto p = at(step, value);
        editor->handleDrag(p.data());
    }
    void release(float step, float value)
    {
        const auto p = at(step, value);
        editor->handleRelease(p.data());
    }
    /// A whole gesture: press, a drag step to each point in turn, release at the last.
    void gesture(std::initializer_list<std::pair<float, float>> points, int32_t modifiers = 0)
    {
        auto it = points.begin();
        ASSERT_TRUE(press(it->first, it->second, modifiers));
        std::pair<float, float> last = *it;
        for (++it; it != points.end(); ++it) {
            dragTo(it->first, it->second);
            last = *it;
        }
        release(last.first, last.second);
    }

    /// The values of the engine's block.
    std::vector<float> engineSteps() const
    {
        const std::string& bytes = engine.texts[static_cast<size_t>(steps)];
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
    /// The block updates the bridge was given.
    std::vector<AM_FakeBridge::Call> blockWrites() const
    {
        std::vector<AM_FakeBridge::Call> writes;
        for (const AM_FakeBridge::Call& call : bridge.callsOf("update")) {
            if (call.index == steps) {
                writes.push_back(call);
            }
        }
        return writes;
    }
    std::vector<float> shown() const
    {
        const auto& all = editor->getSteps();
        return std::vector<float>(all.begin(), all.end());
    }
    /// Sets the first values of the editor and of the engine alike.
    void setSteps(const std::vector<float>& values)
    {
        editor->setSteps(values.data(), static_cast<int32_t>(values.size()));
        std::string& bytes = engine.texts[static_cast<size_t>(steps)];
        bytes.assign(reinterpret_cast<const char*>(editor->getSteps().data()), bytes.size());
    }

    /// Opens the context menu with a right-button press; false when refused.
    bool openMenu()
    {
        const auto p = at(0, 0);
        editor->handlePress(p.data(), AM_InputModifier::CONTEXT);
        return !viewMan.menuRuns.empty() && viewMan.isMenuOpen();
    }
    /// Opens the menu and chooses the entry of command `number`.
    bool command(int32_t number)
    {
        if (!openMenu()) {
            return false;
        }
        const std::vector<AM_MenuEntry> table = viewMan.menuTable();
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].tag == AM_View_StepEditor::commandId(number) && !(table[i].flags & AM_MenuTable::SUBMENU)) {
                return viewMan.chooseMenuEntry(static_cast<int32_t>(i) + 1);
            }
        }
        return false;
    }
    /// The open menu as "title" per entry, "Submenu/title" inside a submenu.
    std::vector<std::string> menuItems() const
    {
        const std::vector<AM_MenuEntry> table = viewMan.menuTable();
        std::map<uint32_t, std::string> submenus;
        std::vector<std::string> items;
        for (const AM_MenuEntry& entry : table) {
            const uint32_t parent = entry.flags & AM_MenuTable::PARENT_MASK;
            std::string title = entry.title ? entry.title : "";
            if (entry.flags & AM_MenuTable::CHECKED) {
                title += " (x)";
            }
            if (entry.flags & AM_MenuTable::SUBMENU) {
                submenus[static_cast<uint32_t>(entry.tag)] = title;
            }
            items.push_back(parent ? submenus[parent] + "/" + title : title);
        }
        return items;
    }
};
