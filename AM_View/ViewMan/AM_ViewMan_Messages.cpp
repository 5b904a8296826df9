// The view manager: the engine's messages to the editor, MIDI learn through
// "PCore" "MidiC", the product's MIDI assignment file, and the listener side
// of the view preferences (the definitions the preferences menu shows and
// what a change does: a skin requested, the gamma applied, an audio
// preference passed to the engine). The preset views' keys are listed after
// the editor's; the views read them when they need them.
//
// Every message text comes from outside the editor: names and values that do
// not fit their 31-character fields, a warning without text and unknown
// names are ignored with a logged line, and a clipboard reply is cut and
// escaped so that it can never frame a message of its own.

#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/Graphs/AM_View_MultiDataGraph.h"
#include "AM_View/ViewMan/MessageBoxes/AM_View_BaseModalMessageBox.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_SharedTables.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_MidiControllerNames.h"
#include "graphics/AM_Graphic.h"
#include "presets/ModulePresetList.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kCore[] = "PCore";
constexpr char kAudioMan[] = "AudioMan";
constexpr char kAudioPrefs[] = "AudioPrefs";
constexpr char kAllViews[] = "AllViews";
constexpr char kDefaultSkin[] = "DefaultSkin";
constexpr char kGraphicsGamma[] = "Graphics Gamma";
constexpr size_t kFieldCharacters = 31;
constexpr int32_t kMaxSkinNames = 20;
constexpr size_t kSkinNameCharacters = 30;

// Length of text cut to at most limit bytes without splitting a UTF-8 sequence.
size_t cutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

FixedString32 fixed(std::string_view text, size_t limit)
{
    return makeFixedString32(text.substr(0, cutLength(text, limit)));
}

PreferenceDefinition define(const char* group, const char* name, std::string_view defaultValue, int32_t kind,
                            uint8_t flag, std::span<const FixedString32> choices)
{
    PreferenceDefinition definition;
    definition.group = makeFixedString32(group);
    definition.name = makeFixedString32(name);
    definition.defaultValue = fixed(defaultValue, kFieldCharacters);
    definition.kind = kind;
    definition.flag = flag;
    definition.choices = choices.data();
    definition.choiceCount = static_cast<int32_t>(choices.size());
    return definition;
}

// The option lists and definitions, built once for the process.
struct ViewPreferenceTables {
    std::array<FixedString32, kGammaCount> gammaNames{};
    std::vector<FixedString32> controllerNames = makeMidiControllerNameList();
    // In the order getPreferenceDefinitions hands them out; "Scroll
    // Horizontal", read by the preset views, comes last and is not handed out.
    std::vector<PreferenceDefinition> definitions;
    // The skin choice: one record for the process, following the themes of
    // the editor that asked last.
    std::array<FixedString32, kMaxSkinNames> skinNames{};
    PreferenceDefinition skin;

    ViewPreferenceTables()
    {
        for (int32_t i = 0; i < kGammaCount; ++i) {
            gammaNames[static_cast<size_t>(i)] = makeFixedString32(kGammaNames[i]);
        }
        const auto controller = [this](size_t index) {
            return index < controllerNames.size() ? controllerNames[index].view() : std::string_view("None");
        };
        definitions = {
            define(kAudioPrefs, "BaseLatencyBuffer16", "YES", kPreferenceAudio, 1, NoYesNames),
            define(kAudioPrefs, "SmoothMidiCtrls", "LIGHT", kPreferenceAudio, 1, SmoothingNames),
            define(kAudioPrefs, "Control A Default", controller(2), kPreferenceAudio, 1, controllerNames),
            define(kAudioPrefs, "Control B Default", controller(11), kPreferenceAudio, 1, controllerNames),
            define(kAllViews, kGraphicsGamma, "neutral", kPreferenceSavedView, 1, gammaNames),
            define("All", "MouseWheel Raster", "YES", kPreferenceSavedView, 1, NoYesNames),
            define(kAllViews, "DefaultUISize", "100%", kPreferenceSavedView, 0, UiSizeNames),
            define(kAllViews, "KeyControl", "NO", kPreferenceSavedView, 1, NoYesNames),
            define(kAllViews, "Text Antialiasing", "YES", kPreferenceSavedView, 1, NoYesNames),
            define(kAudioPrefs, "NKS Auto Map", "NO", kPreferenceAudio, 1, NoYesNames),
            define(kAudioPrefs, "NKS Colour Fit", "NO", kPreferenceAudio, 1, NoYesNames),
            define("All", "Scroll Horizontal", "standard", 4, 1, StandardInvertedNames),
        };
        skin = define(kAllViews, kDefaultSkin, "", kPreferenceSavedView, 0, {});
        skin.choices = skinNames.data();
    }
};

ViewPreferenceTables& tables()
{
    static ViewPreferenceTables built;
    return built;
}

// Definitions handed out: all but the last ("Scroll Horizontal").
std::span<const PreferenceDefinition> listedDefinitions()
{
    const std::vector<PreferenceDefinition>& all = tables().definitions;
    return {all.data(), all.size() - 1};
}

// At most limit bytes of an outside text for a log line.
std::string shown(const char* text, size_t limit)
{
    return text ? std::string(text, cutLength(std::string_view(text, strnlen(text, limit + 1)), limit))
                : std::string();
}

bool fitsField(std::string_view text)
{
    return text.size() <= kFieldCharacters;
}

} // namespace

// --- engine messages -------------------------------------------------------------------

void AM_ViewMan::queueComponentMessageBox(const char* kind, const char* text)
{
    const std::string_view which(kind ? kind : "");
    if (which == "latency") {
        queueMessageBox(std::make_unique<AM_View_BaseLatencyEmergencyMessageBox>(this));
    } else if (which == "wavetable") {
        queueMessageBox(std::make_unique<AM_View_WavetableFileMissingMessageBox>(this, text));
    } else if (which == "warning") {
        constexpr char kTitle[] = "Warning";
        queueMessageBox(std::make_unique<AM_View_SimpleMessageBox>(this, kTitle, sizeof kTitle - 1, text));
    } else {
        logMessage("ViewMan: %s message box requested: %s\n", shown(kind, 40).c_str(), shown(text, 200).c_str());
    }
}

void AM_ViewMan::queueMessageBox(std::unique_ptr<AM_View_BaseModalMessageBox> box)
{
    queueJob(std::move(box));
}

AM_ViewControl* AM_ViewMan::createModalBlockerPane()
{
    return AM_View_BaseModalMessageBox::createModalBlockerPane(*this);
}

bool AM_ViewMan::queueBuiltinMessageBox(MessageBoxRequest request)
{
    queueMessageBox(std::make_unique<AM_View_RequestMessageBox>(this, std::move(request)));
    return true;
}

void AM_ViewMan::handleComponentMessage(const char* message, const char* argument)
{
    assertMainThread();
    if (!message) {
        return;
    }
    const std::string_view name(message, strnlen(message, kFieldCharacters + 1));
    const char* text = argument ? argument : "";
    if (name == "COM_AUDIO_PREF_STATE_REPORT") {
        const std::string_view report(text);
        const size_t colon = report.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return;
        }
        const std::string key(report.substr(0, colon));
        const std::string value(report.substr(colon + 1));
        if (!fitsField(key) || !fitsField(value)) {
            logMessage("ViewMan: audio preference report ignored, a text over 31 characters (%s)\n", shown(key.c_str(), 40).c_str());
            return;
        }
        // Quietly: a listener told would send the value back to the engine.
        setPreferenceQuietly(kAudioPrefs, key.c_str(), value.c_str(), 0, kPreferenceAudio, true);
    } else if (name == "COM_LATENCY_EMERGENCY") {
        queueComponentMessageBox("latency", nullptr);
        setPreferenceQuietly(kAudioPrefs, "BaseLatencyBuffer16", "YES", 0, kPreferenceAudio, true);
    } else if (name == "COM_WAVETABLE_MISSING") {
        queueComponentMessageBox("wavetable", text);
    } else if (name == "COM_WARNING_DIALOG") {
        if (!*text) {
            logMessage("ViewMan: warning without text ignored\n");
            return;
        }
        queueComponentMessageBox("warning", text);
    } else if (name == "REQUEST_STRING_FROM_CLIPBOARD") {
        const std::string_view asking(text);
        if (asking.empty() || !viewInterface) {
            return;
        }
        const std::string target(asking.substr(0, cutLength(asking, COMPONENT_NAME_CHARACTERS)));
        const std::string clipboard = getClipboardText();
        const std::string_view cut(clipboard.data(), cutLength(clipboard, CLIPBOARD_REPLY_CHARACTERS));
        // "\@", "\#" and "\+" frame the ring's messages: each gets its
        // backslash doubled, which the ring reads back as the plain text.
        std::string reply;
        reply.reserve(cut.size() + 16);
        for (size_t i = 0; i < cut.size(); ++i) {
            reply.push_back(cut[i]);
            if (cut[i] == '\\' && i + 1 < cut.size() && (cut[i + 1] == '@' || cut[i + 1] == '#' || cut[i + 1] == '+')) {
                reply.push_back('\\');
            }
        }
        viewInterface->sendMessage(target.c_str(), "STRING_FROM_CLIPBOARD_PASTED", reply.c_str());
    } else if (name == "COPY_STRING_TO_CLIPBOARD") {
        setClipboardText(text);
    } else {
        logMessage("ViewMan: unknown message ignored: %s\n", shown(message, 40).c_str());
    }
}

// --- MIDI learn ------------------------------------------------------------------------

const ParamDef* AM_ViewMan::findMidiLearnParameter()
{
    return viewInterface ? viewInterface->findParameterIndex(kCore, "MidiC") : nullptr;
}

void AM_ViewMan::writeMidiLearnCommand(const ParamDef& record, int32_t parameterIndex, int32_t command)
{
    const int32_t words[2] = {parameterIndex, command};
    viewInterface->updateParameter(record.index, words);
}

void AM_ViewMan::cancelMidiLearn()
{
    if (const ParamDef* record = findMidiLearnParameter()) {
        resetMidiCapture();
        writeMidiLearnCommand(*record, -1, MIDI_LEARN);
    }
}

void AM_ViewMan::startMidiLearn(int32_t parameterIndex)
{
    if (const ParamDef* record = findMidiLearnParameter()) {
        setMidiCapture(parameterIndex);
        writeMidiLearnCommand(*record, parameterIndex, MIDI_LEARN);
    }
}

void AM_ViewMan::addMidiLearn(int32_t parameterIndex)
{
    if (const ParamDef* record = findMidiLearnParameter()) {
        if (midiLearnCount < MIDI_LEARN_SLOTS) {
            midiLearnValues[midiLearnCount++] = parameterIndex;
        }
        // The engine hears of a ninth parameter too; only the list is full.
        writeMidiLearnCommand(*record, parameterIndex, MIDI_LEARN_ADD);
    }
}

void AM_ViewMan::midiUnlearn(int32_t parameterIndex)
{
    if (const ParamDef* record = findMidiLearnParameter()) {
        resetMidiCapture();
        writeMidiLearnCommand(*record, parameterIndex, MIDI_UNLEARN);
    }
}

void AM_ViewMan::clearAllMidiAssignments()
{
    if (const ParamDef* record = findMidiLearnParameter()) {
        resetMidiCapture();
        writeMidiLearnCommand(*record, 0, MIDI_CLEAR_ALL);
    }
}

void AM_ViewMan::setMidiCapture(int32_t parameterIndex)
{
    resetMidiCapture();
    midiLearnValues[0] = parameterIndex;
    midiLearnCount = 1;
}

void AM_ViewMan::loadMidiAssignments()
{
    const auto path =
        AM_MIDIAssign::getFilePath(productInfo.makerName, productInfo.componentName, productInfo.pluginName);
    AM_PreferencesView* store = getPreferencesView();
    if (!path || !store) {
        return;
    }
    // The file changes only when the audio side saves it, which counts a
    // generation: an unchanged one is not read again.
    const int64_t generation = AM_MIDIAssign::getGeneration();
    if (store->findMidiAssignMap() && generation == loadedMidiAssignCounter) {
        return;
    }
    AM_MIDIAssign::load(*path, store->getMidiAssignMap(), viewInterface);
    loadedMidiAssignCounter = generation;
}

// --- view preferences: the listener side ---------------------------------------------------

void AM_ViewMan::getPreferenceDefinitions(std::vector<const PreferenceDefinition*>& definitions)
{
    ViewPreferenceTables& built = tables();
    const int32_t skinCount = std::min(getThemeCount(), kMaxSkinNames);
    for (int32_t j = 0; j < skinCount; ++j) {
        built.skinNames[static_cast<size_t>(j)] = fixed(themes[static_cast<size_t>(j)].name, kSkinNameCharacters);
    }
    if (skinCount >= 2) {
        built.skin.defaultValue = fixed(themes.front().name, kFieldCharacters);
        built.skin.choiceCount = skinCount;
        definitions.push_back(&built.skin);
    }
    for (const PreferenceDefinition& definition : listedDefinitions()) {
        definitions.push_back(&definition);
    }
    // The preset views' own keys, so that the preferences menu lists them
    // and registerViewPreferences gives them their defaults and choices.
    for (const PreferenceDefinition& definition : ModulePresetList::viewPreferenceDefinitions()) {
        definitions.push_back(&definition);
    }
    // The graph modes of the data graphs, once a graph has set their choices.
    for (const PreferenceDefinition* graphs :
         {&AM_View_DataGraph::preferenceDefinition(), &AM_View_MultiDataGraph::preferenceDefinition()}) {
        if (graphs->choiceCount > 0) {
            definitions.push_back(graphs);
        }
    }
    // The patch cables' line style ("Wire In" / "WireWeight", "WireTransparency").
    definitions.push_back(&AM_Wires::preferenceDefinitions()[0]);
    definitions.push_back(&AM_Wires::preferenceDefinitions()[1]);
}

bool AM_ViewMan::isPreferenceHandled(const char* name)
{
    if (!name) {
        return false;
    }
    const std::string_view wanted(name);
    if (wanted == kDefaultSkin || wanted == kGraphicsGamma) {
        return true;
    }
    for (const PreferenceDefinition& definition : listedDefinitions()) {
        if (definition.kind == kPreferenceAudio && definition.name.view() == wanted) {
            return true;
        }
    }
    return false;
}

void AM_ViewMan::preferenceChanged(const char* name, const char* value)
{
    if (!name || !value) {
        return;
    }
    const std::string_view changed(name);
    const std::string_view text(value);
    if (changed == kDefaultSkin) {
        if (appliedTheme >= 0 && appliedTheme < getThemeCount() && themes[static_cast<size_t>(appliedTheme)].name == text) {
            return;
        }
        const ViewPreferenceTables& built = tables();
        const int32_t skinCount = std::min(getThemeCount(), kMaxSkinNames);
        for (int32_t j = 0; j < skinCount; ++j) {
            if (built.skinNames[static_cast<size_t>(j)].view() != text) {
                continue;
            }
            const std::string& themeName = themes[static_cast<size_t>(j)].name;
            const ParamDef* record = viewInterface ? viewInterface->findParameterIndex(kCore, "GFile") : nullptr;
            if (record && themeName.size() >= SKIN_NAME_CAPACITY) {
                logMessage("ViewMan: skin name too long for GFile (%s...)\n", shown(themeName.c_str(), 40).c_str());
            } else if (record) {
                // The engine copies the parameter's whole capacity: the name
                // travels in a buffer of at least that size, zero padded.
                const float maximum = record->maximum;
                size_t capacity = SKIN_NAME_CAPACITY;
                if (maximum > static_cast<float>(capacity) && maximum <= static_cast<float>(AM_View_Interface::MAX_TEXT_BYTES)) {
                    capacity = static_cast<size_t>(maximum);
                }
                std::vector<char> buffer(capacity, '\0');
                std::memcpy(buffer.data(), themeName.data(), themeName.size());
                viewInterface->updateParameter(record->index, buffer.data());
            }
            requestTheme(j);
        }
        return;
    }
    if (changed == kGraphicsGamma) {
        if (firstGraphic) {
            firstGraphic->adjustmentsChanged(true, getGammaIndex());
        }
        if (!AM_Preferences::isLoading()) {
            redrawAll();
        }
        return;
    }
    for (const PreferenceDefinition& definition : listedDefinitions()) {
        if (definition.kind == kPreferenceAudio && definition.name.view() == changed) {
            if (viewInterface) {
                const std::string report = std::string(changed) + ":" + std::string(text);
                viewInterface->sendMessage(kAudioMan, "COM_SET_AUDIO_PREF", report.c_str());
            }
            return;
        }
    }
}

void AM_ViewMan::removeHandledPreferenceListeners()
{
    std::vector<const PreferenceDefinition*> definitions;
    getPreferenceDefinitions(definitions);
    for (const PreferenceDefinition* definition : definitions) {
        if (isPreferenceHandled(definition->name.c_str())) {
            removePreferenceListener(definition->group.c_str(), definition->name.c_str(), definition->id, this);
        }
    }
}

void AM_ViewMan::showPreferencesPane()
{
    if (!firstTopControl) {
        return;
    }
    constexpr char kPaneName[] = "preferencesPane";
    if (!AM_GuiObject::findChildByName(firstTopControl, kPaneName)) {
        const std::string& file = resourcePaths[AM_ViewResource::PREFERENCES_MENU];
        if (!file.empty()) {
            AM_GuiObject* mainPane = AM_GuiObject::findChildByName(firstTopControl, "MainPane");
            const std::string parent = mainPane ? mainPane->getName() : firstTopControl->getName();
            loadGuiScriptFile(file, 0, parent.c_str());
        }
    }
    if (auto* pane = asControl(AM_GuiObject::findChildByName(firstTopControl, kPaneName))) {
        pane->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        pane->invalidate();
    }
}
