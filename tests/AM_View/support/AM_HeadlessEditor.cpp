// The headless editor of the tests: an engine, its recording bridge and a
// headless view manager over a resource folder in the test's temporary home.

#include "AM_View/support/AM_HeadlessViewMan.h"

#include "support/AM_TestSupport.h"

#include <boost/filesystem/operations.hpp>

AM_HeadlessEditor::AM_HeadlessEditor()
{
    // Both parameters are registered before a view manager can exist, because that is first built
    // in make().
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
    // Subfolders are not entered. A file of the same name is replaced, so a script written before
    // copyFixture can be lost, while one written after it wins.
    for (const auto& item : boost::filesystem::directory_iterator(folder)) {
        if (boost::filesystem::is_regular_file(item.path())) {
            boost::filesystem::copy_file(item.path(), boost::filesystem::path(resourceFolder) / item.path().filename(),
                                         boost::filesystem::copy_options::overwrite_existing);
        }
    }
}

AM_HeadlessViewMan& AM_HeadlessEditor::make()
{
    // Built on first use, so a test can call make(), adjust the view manager and then open() the
    // same one. After destroy() the next call builds a new one.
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
    // The rectangle is kept in a member, so the array handed to openGUI outlives this call.
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = width;
    rect[3] = height;
    made.openGUI(rect);
    return made;
}

void AM_HeadlessEditor::close()
{
    // The object survives closing and its records stay readable; a later open() uses it again.
    if (viewMan) {
        viewMan->closeGUI();
    }
}

void AM_HeadlessEditor::destroy()
{
    viewMan.reset();
}
