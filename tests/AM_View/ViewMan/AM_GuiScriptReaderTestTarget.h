#pragma once
// A small editor for the GUI-script reader's tests and fuzz target: the fake
// view manager with a control-type registry of its own (test controls under
// the built-in names "Knob", "Pane" and "Label", the other rows as built),
// an editRootControl pane as first top control, the fake engine and bridge,
// and the reader's target operations recorded for the tests to read.

#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AM_View/ViewMan/AM_GuiScriptReader.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AM_View/support/AM_FakeBridge.h"
#include "AM_View/support/AM_FakeViewMan.h"
#include "AM_View/support/AM_TestControls.h"
#include "graphics/AM_Colour.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

/// "Knob": the test knob that also records every PROPERTY line it is given.
class AM_ScriptProbeKnob : public AM_TestKnob {
public:
    using AM_TestKnob::AM_TestKnob;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4])
    {
        auto* knob = new AM_ScriptProbeKnob(viewMan, rect);
        knob->setCreator(&create);
        return knob;
    }
    void readLayoutProperty(const char* key, int32_t id, const char* value) override
    {
        properties.emplace_back(key, id, value);
        AM_TestKnob::readLayoutProperty(key, id, value);
    }
    std::vector<std::tuple<std::string, int32_t, std::string>> properties;
};

/// "Pane": the test container, recording its PROPERTY lines too.
class AM_ScriptProbePane : public AM_TestPane {
public:
    using AM_TestPane::AM_TestPane;
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4])
    {
        auto* pane = new AM_ScriptProbePane(viewMan, rect);
        pane->setCreator(&create);
        return pane;
    }
    void readLayoutProperty(const char* key, int32_t id, const char* value) override
    {
        properties.emplace_back(key, id, value);
        AM_TestPane::readLayoutProperty(key, id, value);
    }
    std::vector<std::tuple<std::string, int32_t, std::string>> properties;
};

class AM_ScriptTestEditor : public AM_FakeViewMan, public AM_GuiScriptTarget {
public:
    struct Theme {
        std::string file;
        std::string name;
        int32_t kind = 0;
        bool hasEditorSetup = false;
    };

    AM_ScriptTestEditor()
    {
        bridge = &fakeBridge;
        formatters.addStandardFormatters();
        registerTestType("Knob", &AM_ScriptProbeKnob::create);
        registerTestType("Pane", &AM_ScriptProbePane::create);
        registerTestType("Label", &AM_TestLabel::create);
        registrar.registerBuiltinTypes();
        AM_createBuiltinColours(*this, *this);
        const float rect[4] = {0.0f, 0.0f, 400.0f, 300.0f};
        editRoot = new AM_ScriptProbePane(this, rect);
        editRoot->setName("editRootControl");
        addTopControl(editRoot, nullptr);
        editRoot->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
    }
    ~AM_ScriptTestEditor() override { deleteControls(); }

    /// The engine's records go to the bridge (after parameters were added).
    void connectEngine() { fakeBridge.connect(this); }

    AM_ViewControl* createControl(const char* typeName, const float* rect) override
    {
        return registrar.create(typeName, this, rect);
    }

    // AM_GuiScriptTarget
    std::string getResourceFolder() override { return resourceFolder; }
    const ControlTypeRecord* findControlType(const char* typeName) override { return registrar.findType(typeName); }
    void addColour(AM_Colour* colour) override { AM_FakeViewMan::addColour(colour); }
    int32_t getCurrentTheme() override { return getCurrentSkin(); }
    void setCurrentTheme(int32_t kind) override { setCurrentSkin(kind); }
    void addTheme(const char* file, const char* name, int32_t kind, bool hasEditorSetup) override
    {
        for (const Theme& theme : themes) {
            if (theme.file == file)
                return;
        }
        themes.push_back({file, name, kind, hasEditorSetup});
    }
    bool findThemeByName(const char* name, std::string& file, int32_t& kind) override
    {
        for (const Theme& theme : themes) {
            if (theme.name == name) {
                file = theme.file;
                kind = theme.kind;
                return true;
            }
        }
        return false;
    }
    void getDefaultSkin(std::string& file, int32_t& kind) override
    {
        file = defaultSkinFile;
        kind = defaultSkinKind;
    }
    void setObjectInstance(int32_t next) override { setNextInstance(next); }
    void setAuthorName(const char* text) override { author = text; }
    void setGuiScriptPath(const std::string& path) override { guiScriptPath = path; }
    void setEditedScriptPath(const std::string& path) override { editedScriptPath = path; }
    void showInstallationIssue(const char* message) override { installationIssues.emplace_back(message); }
    AM_ViewControl* getRootView() override { return rootView; }
    void resetModalDepth() override { ++modalDepthResets; }
    void logScriptProblem(const std::string& text) override { problems.push_back(text); }

    /// Whether any logged line holds the text.
    bool logged(const std::string& text) const
    {
        for (const std::string& line : problems) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    /// Reads a text as the editor would (not editable unless asked).
    void read(const std::string& text, bool editable = false)
    {
        reader.parseGuiScript(text.data(), static_cast<int32_t>(text.size()), editable, "test.txt");
    }

    /// The control of that name below the first top control, or null.
    template <class Control = AM_ViewControl>
    Control* find(const char* name)
    {
        return dynamic_cast<Control*>(AM_GuiObject::findChildByName(editRoot, name));
    }

    AM_FakeEngine engine;
    AM_FakeBridge fakeBridge{engine};
    AM_View_ControlsRegistrar registrar;
    AM_ScriptProbePane* editRoot = nullptr;
    AM_ViewControl* rootView = nullptr;
    std::string resourceFolder;
    std::string defaultSkinFile = "Drumkrakedefault.txt";
    int32_t defaultSkinKind = 0;
    std::vector<Theme> themes;
    std::string author;
    std::string guiScriptPath;
    std::string editedScriptPath;
    std::vector<std::string> installationIssues;
    std::vector<std::string> problems;
    int32_t modalDepthResets = 0;
    AM_GuiScriptReader reader{*this, *this};

private:
    void registerTestType(const char* name, AM_ControlFactory creator)
    {
        for (const ControlTypeRecord& row : kBuiltinControlTypes) {
            if (std::strcmp(row.name, name) == 0) {
                ControlTypeRecord copy = row;
                copy.creator = creator;
                registrar.registerType(copy, 0);
            }
        }
    }
};
