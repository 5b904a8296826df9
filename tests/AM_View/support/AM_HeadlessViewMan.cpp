#include "AM_View/support/AM_HeadlessViewMan.h"

#include "graphics/linux/AM_Cairo_Context.h"
#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <cstring>

AM_HeadlessViewMan::AM_HeadlessViewMan(AM_View_Interface* bridge)
    : AM_ViewMan(bridge, nullptr)
{
    PluginIdentity identity;
    std::strcpy(identity.makerName, "tarvo");
    std::strcpy(identity.componentName, "Drumkrake");
    std::strcpy(identity.pluginName, "Drumkrake");
    std::strcpy(identity.displayName, "Drumkrake");
    setProductInfo(identity);
}

// A test that skips closeGUI leaves the closing to AM_ViewMan's destructor,
// which must complete it without the derived part.
AM_HeadlessViewMan::~AM_HeadlessViewMan() = default;

AM_Context* AM_HeadlessViewMan::getDrawContext()
{
    return context.get();
}

AM_Context* AM_HeadlessViewMan::createOffscreenContext(const float rect[4])
{
    if (!rect) {
        return nullptr;
    }
    auto offscreen = std::make_unique<AM_Cairo_Context>();
    if (!offscreen->createOwnSurface(static_cast<int32_t>(rect[2]), static_cast<int32_t>(rect[3]))) {
        return nullptr;
    }
    return offscreen.release();
}

void AM_HeadlessViewMan::openGUI(float rect[4])
{
    context = std::make_unique<AM_Cairo_Context>();
    AM_ViewMan::openGUI(rect);
    if (rect) {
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
    windowCopies.push_back(rect ? std::vector<float>(rect, rect + 4) : std::vector<float>{});
}

void AM_HeadlessViewMan::requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    AM_ViewMan::requestTextInput(client, bufferSize, buffer, data);
    if (isTextInputOpen() && !scriptedTexts.empty()) {
        const std::string text = scriptedTexts.front();
        scriptedTexts.pop_front();
        finishTextInput(false, text.c_str());
    }
}

AM_ViewControl* AM_HeadlessViewMan::createControl(const char* typeName, const float* rect)
{
    const auto found = testTypes.find(typeName ? typeName : "");
    if (found == testTypes.end()) {
        return AM_ViewMan::createControl(typeName, rect);
    }
    const float defaultRect[4] = {0.0f, 0.0f, found->second.width, found->second.height};
    return found->second.factory(this, rect ? rect : defaultRect);
}

void AM_HeadlessViewMan::registerTestType(const char* typeName, AM_ControlFactory factory, float width, float height)
{
    testTypes[typeName] = TestType{factory, width, height};
}

bool AM_HeadlessBridge::sendMessage(const char* targets, const char* message, const char* argument)
{
    messages.push_back(Message{targets ? targets : "", message ? message : "", argument ? argument : ""});
    return true;
}

// --- the editor -------------------------------------------------------------------

AM_HeadlessEditor::AM_HeadlessEditor()
{
    engine.addParameter("PCore", "UI_op", "UI Operations", AM_ParamTypeInteger, 0, 1000000, 4);
    engine.addParameter("PCore", "GScale", "GUI Scale", AM_ParamTypeInteger, -3, 10, 0);
    resourceFolder = AM_Test::makeTempDir("resources");
}

AM_HeadlessEditor::~AM_HeadlessEditor()
{
    destroy();
}

void AM_HeadlessEditor::writeScript(const std::string& text)
{
    writeFile("Drumkrake.txt", text);
}

void AM_HeadlessEditor::writeFile(const std::string& name, const std::string& text)
{
    AM_Test::writeFile(resourceFolder + "/" + name, text);
}

void AM_HeadlessEditor::copyFixture(const std::string& relativeFolder)
{
    const boost::filesystem::path folder(AM_Test::dataPath(relativeFolder));
    for (const auto& item : boost::filesystem::directory_iterator(folder)) {
        if (boost::filesystem::is_regular_file(item.path())) {
            boost::filesystem::copy_file(item.path(), boost::filesystem::path(resourceFolder) / item.path().filename(),
                                         boost::filesystem::copy_options::overwrite_existing);
        }
    }
}

AM_HeadlessViewMan& AM_HeadlessEditor::make()
{
    if (!viewMan) {
        viewMan = std::make_unique<AM_HeadlessViewMan>(&bridge);
    }
    return *viewMan;
}

AM_HeadlessViewMan& AM_HeadlessEditor::open(float width, float height)
{
    AM_HeadlessViewMan& made = make();
    if (skinEditor) {
        PluginIdentity identity = made.getProductInfo();
        identity.skinEditorEnabled = true;
        made.setProductInfo(identity);
    }
    made.setResourcePath(AM_ViewResource::FOLDER, resourceFolder);
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = width;
    rect[3] = height;
    made.openGUI(rect);
    return made;
}

void AM_HeadlessEditor::close()
{
    if (viewMan) {
        viewMan->closeGUI();
    }
}

void AM_HeadlessEditor::destroy()
{
    viewMan.reset();
}
