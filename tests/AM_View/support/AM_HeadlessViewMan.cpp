/*
 * Overrides the points where the view manager would meet a window, so that an editor runs against
 * a cairo surface in memory and leaves records for tests to read. openGUI makes the drawing
 * context that getDrawContext hands out afterwards. Menu and window-copy requests are just stored,
 * while text requests go through the base class first and may then be answered from the queue of
 * scripted texts. The bridge methods log or capture a call and mostly pass it on to the fake
 * bridge.
 */
#include "AM_View/support/AM_HeadlessViewMan.h"

#include "AM_View/Controls/AM_Menu.h"
#include "graphics/linux/AM_Cairo_Context.h"
#include "graphics/linux/AM_GraphicsFolderLoader.h"
#include "presets/ModulePresetList.h"

#include <cmath>
#include <cstring>

AM_HeadlessViewMan::AM_HeadlessViewMan(AM_View_Interface* bridge)
    : AM_ViewMan(bridge, nullptr)
{
    setProductInfo(testProductIdentity());
}

PluginIdentity AM_HeadlessViewMan::testProductIdentity()
{
    PluginIdentity identity;
    std::strcpy(identity.makerName, "tarvo");
    std::strcpy(identity.componentName, "Drumkrake");
    std::strcpy(identity.pluginName, "Drumkrake");
    std::strcpy(identity.displayName, "Drumkrake");
    return identity;
}

// A test that skips closeGUI leaves the closing to AM_ViewMan's destructor,
// which must complete it without the derived part.
AM_HeadlessViewMan::~AM_HeadlessViewMan() = default;

AM_Context* AM_HeadlessViewMan::getDrawContext()
{
    return withholdDrawContext ? nullptr : context.get();
}

void AM_HeadlessViewMan::loadGraphicsFolder(const std::string& folder)
{
    AM_GraphicsFolderLoader::loadGraphicsFolder(this, folder, 0);
}

AM_Context* AM_HeadlessViewMan::createOffscreenContext(const float rect[4])
{
    if (!rect) {
        return nullptr;
    }
    // As the window's view manager makes them: the editor's pixels per unit.
    const float scale = getScale();
    auto offscreen = std::make_unique<AM_Cairo_Context>();
    // The small addition keeps float rounding from costing a pixel: a product of 114.9999 gives
    // 115 instead of 114, while 114.5 still gives 114.
    if (!offscreen->createOwnSurface(static_cast<int32_t>(rect[2] * scale + 1.0e-3f),
                                     static_cast<int32_t>(rect[3] * scale + 1.0e-3f))) {
        return nullptr;
    }
    offscreen->setScale(scale);
    // The caller owns the returned context; on the failure path above the unique_ptr frees it.
    return offscreen.release();
}

void AM_HeadlessViewMan::openGUI(float rect[4])
{
    // The context must exist before the base class opens the editor, so that getDrawContext can
    // already return it during that call. Its surface follows afterwards, from the rectangle and
    // scale as the base call left them.
    context = std::make_unique<AM_Cairo_Context>();
    AM_ViewMan::openGUI(rect);
    if (rect) {
        // Sizes are rounded down but kept at 1 or more: 400.7 gives 400 and 0.5 gives 1. With a
        // null rectangle the context stays without a surface of its own.
        context->createOwnSurface(std::max(1, static_cast<int32_t>(std::floor(rect[2]))),
                                  std::max(1, static_cast<int32_t>(std::floor(rect[3]))));
        context->setScale(getScale());
    }
}

int32_t AM_HeadlessViewMan::runMenu(int32_t value, int32_t tag)
{
    menuRuns.emplace_back(value, tag);
    return 0;
}

void AM_HeadlessViewMan::queueWindowCopy(const float rect[4])
{
    // A null rectangle is stored as an empty vector, which keeps it countable and distinct from
    // four numbers.
    windowCopies.push_back(rect ? std::vector<float>(rect, rect + 4) : std::vector<float>{});
}

void AM_HeadlessViewMan::requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    // Recorded before the request is opened, so an answer cannot alter it first. The length is
    // bounded by bufferSize, so a buffer without a terminator is not read past its end.
    if (buffer && bufferSize > 0) {
        offeredTexts.emplace_back(buffer, strnlen(buffer, static_cast<size_t>(bufferSize)));
    }
    AM_ViewMan::requestTextInput(client, bufferSize, buffer, data);
    // A scripted text is used up only if the base class really opened the request. It is copied
    // and popped before finishing, so a request opened from within finishTextInput would take the
    // next text, not the same one.
    if (isTextInputOpen() && !scriptedTexts.empty()) {
        const std::string text = scriptedTexts.front();
        scriptedTexts.pop_front();
        finishTextInput(false, text.c_str());
    }
}

AM_ViewControl* AM_HeadlessViewMan::createControl(const char* typeName, const float* rect)
{
    // A null type name is looked up as the empty string, since the map key cannot be built from
    // null.
    const auto found = testTypes.find(typeName ? typeName : "");
    if (found == testTypes.end()) {
        return AM_ViewMan::createControl(typeName, rect);
    }
    // The registered size applies only when the caller gives no rectangle, and the control then
    // sits at the origin.
    const float defaultRect[4] = {0.0f, 0.0f, found->second.width, found->second.height};
    return found->second.factory(this, rect ? rect : defaultRect);
}

void AM_HeadlessViewMan::registerTestType(const char* typeName, AM_ControlFactory factory, float width, float height)
{
    // Registering a name again replaces its factory and size.
    testTypes[typeName] = TestType{factory, width, height};
}

void AM_HeadlessBridge::refreshAllControls()
{
    // Logged before the call is passed on, so entries caused by the fake bridge's own work come
    // after this one.
    if (idleLog) {
        idleLog->push_back("refresh");
    }
    AM_FakeBridge::refreshAllControls();
}

void AM_HeadlessBridge::pollMessages()
{
    if (idleLog) {
        idleLog->push_back("poll");
    }
    AM_FakeBridge::pollMessages();
}

void AM_HeadlessBridge::updateModuleUsage(bool force)
{
    if (idleLog) {
        idleLog->push_back("notify");
    }
    AM_FakeBridge::updateModuleUsage(force);
}

bool AM_HeadlessViewMan::setClipboardText(const char* text)
{
    clipboardText = text ? text : "";
    return true;
}

void AM_HeadlessBridge::updateParameter(int32_t index, const void* value)
{
    if (idleLog) {
        idleLog->push_back("update " + std::to_string(index));
    }
    const ParamDef* record = getParameterRecord(index, false);
    // Such a block is captured and goes no further, though the log above still shows the update.
    // The value must point to at least two int32_t words; memcpy reads them without asking for
    // alignment. A null value falls through to the fake bridge.
    if (record && value && record->shortNameView() == "MidiC") {
        int32_t words[2];
        std::memcpy(words, value, sizeof words);
        midiCommands.emplace_back(words[0], words[1]);
        return;
    }
    AM_FakeBridge::updateParameter(index, value);
}

ModulePresetList* AM_HeadlessBridge::findPresetList(const char* name)
{
    // The test's list answers only to its exact long name; other names, and null, go to the fake
    // bridge.
    if (presetList && name && presetList->longName == name) {
        return presetList;
    }
    return AM_FakeBridge::findPresetList(name);
}

bool AM_HeadlessBridge::sendMessage(const char* targets, const char* message, const char* argument)
{
    // Null arguments are stored as empty strings, and sending always reports success.
    messages.push_back(Message{targets ? targets : "", message ? message : "", argument ? argument : ""});
    return true;
}
