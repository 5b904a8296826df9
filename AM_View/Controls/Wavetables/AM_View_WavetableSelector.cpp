/*
 * Lets the user choose a wavetable from a menu or step through the library, and sends the choice
 * to the engine as a fixed-size record. An arriving record is resolved against the root of the
 * shared WaveTableLibrary into fullPath, which then feeds the two text lines, the search for the
 * current tree node and the file manager command. Tree nodes are looked up again for each action,
 * and menu entries carry relative paths, so a rebuild between two actions is harmless to them. In
 * large library mode the menu is split: folders from the upper half of the control, files from the
 * lower.
 */
#include "AM_View/Controls/Wavetables/AM_View_WavetableSelector.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_ControlUndo.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/AM_VisibleWalk.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AM_View/Controls/Text/AM_TextLayout.h"
#include "AM_View/Controls/Wavetables/WaveTableTree.h"
#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_CustomParams.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/operations.hpp>
#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const int32_t kFileTypes[] = {AM_ParamTypeData, AM_ParamTypeRawData};
const int32_t kStatusTypes[] = {AM_ParamTypeMeter};
const PortDefinition kPorts[] = {{0, "Wavetable File", 2, kFileTypes}, {1, "Wavetable Status", 1, kStatusTypes}};
const PortDefinition kListeners[] = {
    {0, "Prev Folder", 0, nullptr}, {1, "Next Folder", 0, nullptr}, {2, "Prev Table", 0, nullptr},
    {3, "Next Table", 0, nullptr}};
const char kColourSlots[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kGraphicSlots[][32] = {"WavetableSelectorBackground", "WavetableSelectorArrowPrevOff",
                                  "WavetableSelectorArrowPrevOn", "WavetableSelectorArrowNextOff"};

// Prefills the term dialog until a dialog writes another term into formulaRecord.
constexpr char kDefaultFormula[] = "sin(pi*2*phase)";
constexpr char kUndoTitle[] = "Change Wave Table";

// The path of a record taken relative to folder: leading "/" dropped, no
// ".." component, the lexical result inside the folder; none otherwise.
std::optional<fs::path> resolveInside(const fs::path& folder, std::string_view text)
{
    // With a leading slash the text would be an absolute path instead of one below folder:
    // "/Factory/Saw" is taken as "Factory/Saw".
    while (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
    }
    const fs::path relative{std::string(text)};
    // Whole components are compared, so a name such as "a..b" passes, while "a/../b" is refused
    // even though it would end inside the folder.
    for (const fs::path& element : relative) {
        if (element == "..") {
            return std::nullopt;
        }
    }
    // Both sides are normalised and then compared element by element. A plain text prefix would
    // accept "/data/tables2" as lying inside "/data/tables"; here "tables2" differs from "tables"
    // and the result is none.
    const fs::path base = folder.lexically_normal();
    const fs::path joined = (folder / relative).lexically_normal();
    auto b = base.begin();
    auto j = joined.begin();
    for (; b != base.end(); ++b, ++j) {
        // A trailing "." of the normal form ends the folder's elements.
        if (*b == "." && std::next(b) == base.end()) {
            break;
        }
        if (j == joined.end() || *b != *j) {
            return std::nullopt;
        }
    }
    return joined;
}

// The last component of a record's path text (its file name).
std::string lastComponent(std::string_view text)
{
    // Trailing slashes go first, otherwise "Bank/Saw/" would yield an empty name instead of "Saw".
    // A text of slashes alone gives an empty string.
    while (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    const size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

float floatAt(const void* value)
{
    float number = 0.0f;
    // Copying the bytes makes no demand on the alignment or declared type of the untyped pointer;
    // it must point to at least the size of a float.
    std::memcpy(&number, value, sizeof number);
    return number;
}

} // namespace

// --- the record ---------------------------------------------------------------------

std::string_view WavetableFileRecord::pathText() const
{
    // The length is bounded by the array, so a path that fills all its bytes without a terminator
    // is still read within the record.
    return std::string_view(path, strnlen(path, PATH_BYTES));
}

WavetableFileRecord WavetableFileRecord::make(std::string_view pathText, uint32_t location, uint32_t kind)
{
    WavetableFileRecord made;
    // A longer text is cut rather than refused, and the last byte of path is left out of the copy
    // for the terminator.
    const size_t length = std::min(pathText.size(), PATH_BYTES - 1);
    std::memcpy(made.path, pathText.data(), length);
    made.location = location;
    made.kind = kind;
    return made;
}

// --- creation -----------------------------------------------------------------------

AM_ViewControl* AM_View_WavetableSelector::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_WavetableSelector(owner, rect);
}

AM_View_WavetableSelector::AM_View_WavetableSelector(AM_ViewManBase* owner, const float rect[4])
    : AM_FontControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 2, kPorts, 4, kListeners, 5, kColourSlots, 4, kGraphicSlots, true);
    // Just the path matters here, as the text the dialog starts with; handleMessage builds the
    // record again with KIND_FORMULA before it is sent.
    formulaRecord = WavetableFileRecord::make(kDefaultFormula, 0, 0);
}

AM_View_WavetableSelector::~AM_View_WavetableSelector()
{
    // requestTextInput was given this control and the buffer inside formulaRecord, so a dialog
    // that is still open must let go of both before they disappear.
    if (viewMan) {
        viewMan->forgetTextInput(this);
    }
}

std::optional<fs::path> AM_View_WavetableSelector::wavetableFolder(AM_ViewManBase* owner)
{
    std::optional<fs::path> folder;
    // The result comes back through folder, which stays empty if the call does not fill it;
    // callers must test it before use.
    getSpecialFolderPathForPlugin(folder, kFolderWavetables, 0, owner ? owner->getProductRecord() : nullptr,
                                  kFolderCreate);
    return folder;
}

void AM_View_WavetableSelector::rebuildWavetableTree(bool force)
{
    // An existing tree is kept unless force is set, so actions can call this first just to make
    // sure that there is a tree. Forced calls come from the refresh command and the library
    // message.
    if (WaveTableLibrary::root() && !force) {
        return;
    }
    WaveTableLibrary::rebuild(force, wavetableFolder(viewMan));
}

// --- ports and the record -------------------------------------------------------------

void AM_View_WavetableSelector::connectParameter(int32_t port, const ParamDef* p)
{
    // parameterValueChanged copies a whole record out of the parameter's block, so a smaller block
    // would be read past its end. The refusal returns before the base is called, which leaves the
    // port's connection as it was.
    if (port == PORT_FILE && p && getPortDefinition(port)->accepts(p->type) &&
        AM_View_Interface::blockBytesOf(*p) < sizeof(WavetableFileRecord)) {
        logMessage("%s: parameter %s holds %d bytes, a wavetable record needs %d; not connected", name,
                   p->longNameView(), static_cast<int32_t>(AM_View_Interface::blockBytesOf(*p)),
                   static_cast<int32_t>(sizeof(WavetableFileRecord)));
        return;
    }
    AM_FontControl::connectParameter(port, p);
}

void AM_View_WavetableSelector::parameterValueChanged(int32_t port, const void* value)
{
    if (port == PORT_FILE && value) {
        // The order matters: resolveFullPath needs both the new record and the root of the tree,
        // so the copy and the rebuild come before it.
        std::memcpy(&record, value, sizeof record);
        rebuildWavetableTree(false);
        resolveFullPath();
    }
    AM_FontControl::parameterValueChanged(port, value);
}

void AM_View_WavetableSelector::resolveFullPath()
{
    // Cleared first, so that each early return below leaves it empty, which the rest of the class
    // takes as "no file in the library". A formula record holds a term in its path field and must
    // not be resolved as a path.
    fullPath.clear();
    if (record.kind == WavetableFileRecord::KIND_FORMULA) {
        return;
    }
    const WaveTableTree* root = WaveTableLibrary::root();
    if (!root || root->getNodeName().empty()) {
        return;
    }
    if (const std::optional<fs::path> inside = resolveInside(root->getNodeName(), record.pathText())) {
        fullPath = inside->string();
    }
}

void AM_View_WavetableSelector::sendRecord(const WavetableFileRecord& sent)
{
    // The engine takes the whole block; what follows the record is zero.
    const ParamDef* p = getPortParameter(PORT_FILE);
    // The larger of the two sizes keeps the copy below inside the block whatever size the
    // parameter reports; without a parameter the block is exactly one record.
    const size_t blockBytes = p ? std::max(AM_View_Interface::blockBytesOf(*p), sizeof sent) : sizeof sent;
    std::vector<uint8_t> block(blockBytes, 0);
    std::memcpy(block.data(), &sent, sizeof sent);
    setPortValue(PORT_FILE, block.data());
}

void AM_View_WavetableSelector::selectFile(const std::string& relativePath)
{
    // A name without a wavetable extension is dropped silently and nothing reaches the engine. The
    // path must be relative to the library root, as resolveFullPath joins it to that root again.
    if (!WaveTableTree::hasWavetableExtension(fs::path(relativePath).filename())) {
        return;
    }
    sendRecord(WavetableFileRecord::make(relativePath, WavetableFileRecord::LOCATION_WAVETABLE_FOLDER,
                                         WavetableFileRecord::KIND_FILE));
}

// --- display ------------------------------------------------------------------------------

void AM_View_WavetableSelector::updateDisplayTexts()
{
    if (record.kind == WavetableFileRecord::KIND_NONE) {
        copyUtf8Cut(firstLine, "Click here to");
        copyUtf8Cut(secondLine, "Browse Wavetables");
        return;
    }
    const std::string_view text = record.pathText();
    if (record.kind == WavetableFileRecord::KIND_FORMULA) {
        // The dots are added to short terms as well, so they do not tell whether anything was cut.
        const std::string term = std::string(text.substr(0, utf8CutLength(text, TERM_SHOWN_BYTES))) + "...";
        copyUtf8Cut(secondLine, term);
        copyUtf8Cut(firstLine, "<formula>");
        return;
    }
    const WaveTableTree* root = WaveTableLibrary::root();
    // An empty fullPath means a refused path only when the library has a named root. Without one
    // nothing could be resolved, and the record's location decides below.
    if (fullPath.empty() && root && !root->getNodeName().empty()) {
        // The record names a place outside the wavetable folder: shown as
        // missing, and never looked up.
        copyUtf8Cut(secondLine, lastComponent(text));
        copyUtf8Cut(firstLine, "File Not Found");
        return;
    }
    fs::path shown(fullPath);
    // A path of fewer than 5 bytes is replaced by the "Factory" folder, so the second line reads
    // "Factory". As a folder is no regular file, the default case below then puts "<empty>" above
    // it.
    if (fullPath.size() < 5) {
        if (const std::optional<fs::path> folder = wavetableFolder(viewMan)) {
            shown = *folder / "Factory";
        }
    }
    copyUtf8Cut(secondLine, shown.filename().string());
    switch (record.location) {
    case WavetableFileRecord::LOCATION_NOT_FOUND:
        copyUtf8Cut(firstLine, "File Not Found");
        break;
    case WavetableFileRecord::LOCATION_PRESET_FOLDER:
        copyUtf8Cut(firstLine, "Preset Diretcory");
        break;
    case WavetableFileRecord::LOCATION_EMBEDDED:
        copyUtf8Cut(firstLine, "Embedded in Preset");
        break;
    default: {
        boost::system::error_code error;
        // The error_code form does not throw, so a failed query counts as a missing file. For
        // ".../Bank/Saw.wav" that exists, the first line becomes "Bank" above "Saw.wav".
        const bool exists = !shown.empty() && fs::is_regular_file(shown, error) && !error;
        copyUtf8Cut(firstLine, exists ? shown.parent_path().filename().string() : std::string("<empty>"));
        break;
    }
    }
}

// Returns the length that is left after dropping one character from the end. For the bytes 61 C3
// A9 ("aé") the walk goes back from A9 to C3, finds one valid character and returns 1; for 61 C3,
// a character cut short, it removes the single byte C3 and also returns 1.
size_t AM_View_WavetableSelector::withoutLastCharacter(const char* text, size_t length)
{
    if (length == 0) {
        return 0;
    }
    size_t start = length - 1;
    // Continuation bytes have the top bits 10. Three steps back are enough, because a UTF-8
    // character has at most four bytes, and start > 0 keeps the walk inside the text.
    for (int back = 0; start > 0 && back < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back) {
        --start;
    }
    // A whole, valid character goes at once; anything else one byte.
    const char* begin = text + start;
    const char* end = text + length;
    // The check has to come before unchecked::next, which trusts its input and could run past the
    // end on a broken sequence.
    if (utf8::is_valid(begin, end)) {
        const char* walk = begin;
        utf8::unchecked::next(walk);
        if (walk == end) {
            return start;
        }
    }
    return length - 1;
}

void AM_View_WavetableSelector::drawLine(AM_Context& context, char* text, float top)
{
    const Rect box{bounds[0], top, bounds[2], bounds[3] * 0.5f};
    // The measured width is compared in scaled units, so the box is scaled as well: at scale 2 a
    // box 64 wide allows 128.
    const float limit = box.width * context.getScale();
    fitText(text, [&](const char* shown) { return context.measureText(shown) <= limit; });
    AM_TextLayout::drawTextLine(context, text, box, fontAlignment, fontVAlignment);
}

void AM_View_WavetableSelector::draw(AM_Context& context)
{
    context.setFont(font);
    context.setFontSize(fontSize);
    const Rect area{bounds[0], bounds[1], bounds[2], bounds[3]};
    AM_TextControlSupport::drawBackground(context, area, getGraphic(GRAPHIC_BACKGROUND), getColour(COLOUR_BACKGROUND));
    if (const AM_Colour* border = getColour(COLOUR_BORDER)) {
        context.setColour(border);
        context.strokeRect(Rect{area.x + 0.5f, area.y + 0.5f, area.width - 1.0f, area.height - 1.0f}, 1.0f);
    }
    const AM_Colour* ink = getColour(COLOUR_TEXT);
    // Without a text colour the control still shows its background and border, but neither line.
    if (!ink) {
        return;
    }
    context.setColour(ink);
    // The lines are built again on each draw that gets here, so code that changes record or
    // fullPath has just to invalidate the control.
    updateDisplayTexts();
    const float top = area.y + fontVOffset;
    // While browsing, the first line names the browsed folder and the second still names the
    // loaded wavetable.
    drawLine(context, browsing ? browsedFolderName : firstLine, top);
    drawLine(context, secondLine, top + area.height * 0.5f);
}

// --- stepping -------------------------------------------------------------------------------

const WaveTableTree* AM_View_WavetableSelector::currentNode()
{
    const WaveTableTree* root = WaveTableLibrary::root();
    // Null when no file is resolved or the tree does not hold it; callers must allow for both.
    return fullPath.empty() ? nullptr : WaveTableTree::findByPath(root, fullPath);
}

void AM_View_WavetableSelector::listenedValueChanged(int32_t slot, const void* value)
{
    // Zero is ignored, so a button that goes to 1 and back to 0 makes one step, not two.
    if (!value || floatAt(value) == 0.0f) {
        return;
    }
    // The undo record has to be added before the step, as the step sends the new value.
    addWaveTableUndo();
    switch (slot) {
    case PREV_FOLDER:
        stepWavetable(true, true);
        break;
    case NEXT_FOLDER:
        stepWavetable(true, false);
        break;
    case PREV_TABLE:
        stepWavetable(false, true);
        break;
    case NEXT_TABLE:
        stepWavetable(false, false);
        break;
    default:
        break;
    }
    invalidate();
}

void AM_View_WavetableSelector::stepWavetable(bool byFolder, bool backwards)
{
    rebuildWavetableTree(false);
    const WaveTableTree* root = WaveTableLibrary::root();
    const WaveTableTree* current = currentNode();
    WaveTableNeighbours neighbours;
    // Without a current file the root takes its place as the starting point for the search.
    neighbours.current = current ? current : root;
    WaveTableTree::collectNeighbours(root, neighbours);
    const WaveTableTree* target = byFolder ? (backwards ? neighbours.previousFolderFile : neighbours.nextFolderFile)
                                           : (backwards ? neighbours.previousFile : neighbours.nextFile);
    // At either end the step wraps around: forwards to the first file of the library, backwards to
    // the last. Folder steps wrap to the same two files.
    if (!target) {
        target = backwards ? neighbours.lastFile : neighbours.firstFile;
    }
    // No first or last file either means that the library holds no file to step to.
    if (!target) {
        return;
    }
    // Set before sending, so that a quick second step starts from this file and does not depend on
    // the record having come back.
    fullPath = WaveTableTree::fullPath(target).string();
    selectFile(WaveTableTree::relativePath(target).string());
}

void AM_View_WavetableSelector::addWaveTableUndo()
{
    if (const ParamDef* p = getPortParameter(PORT_FILE); p && viewMan) {
        viewMan->addUndoRecord(new AM_ViewControl_ParameterUndo(viewMan, kUndoTitle, p, this));
    }
}

// opened must repeat the condition under which addWaveTableUndo adds a record (a file parameter
// and a view manager); otherwise this would close a step that was never opened here.
void AM_View_WavetableSelector::closeWaveTableUndo(bool opened)
{
    if (opened && viewMan) {
        viewMan->closeUndoStep();
    }
}

// --- status and messages ----------------------------------------------------------------------

void AM_View_WavetableSelector::onTimer()
{
    if (!getPortParameter(PORT_STATUS) || !isShown(true)) {
        return;
    }
    // The status is polled, and an unchanged one ends the tick here, so a resting control is not
    // redrawn.
    const float status = getPortDisplayValue(PORT_STATUS);
    if (status == lastStatus) {
        return;
    }
    lastStatus = status;
    // At this status the file record is read again from its port, which also resolves the path
    // afresh; other changes of status just redraw.
    if (status == 1.0f) {
        parameterValueChanged(PORT_FILE, getPortValuePointer(PORT_FILE));
    }
    invalidate();
}

void AM_View_WavetableSelector::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if (type == AM_ControlMessage::TEXT_INPUT_FINISHED && formulaInputPending) {
        // Only a text that was entered is sent; a cancel changes nothing.
        formulaInputPending = false;
        if (value == 0) {
            // What an earlier, longer term left after the new one's end goes.
            formulaRecord = WavetableFileRecord::make(formulaRecord.pathText(), 0, WavetableFileRecord::KIND_FORMULA);
            sendRecord(formulaRecord);
        }
        return;
    }
    if (type == kPresetMessageLibraryChanged) {
        // Forced, since the existing tree would otherwise be kept and miss the change.
        rebuildWavetableTree(true);
        return;
    }
    AM_FontControl::handleMessage(sender, type, value, data);
}

void AM_View_WavetableSelector::setVisible(bool visibleNow, uint32_t layers, bool withSiblings)
{
    keepVisibleWalkNested(this);
    // Compared with the state after the base call, because a call may leave the control's shown
    // state as it was; browsing ends when that state really changes.
    const bool before = isShown(false);
    AM_FontControl::setVisible(visibleNow, layers, withSiblings);
    if (browsing && isShown(false) != before) {
        browsing = false;
    }
}

// --- menus ----------------------------------------------------------------------------------

bool AM_View_WavetableSelector::mouseDown(const float point[2], int32_t)
{
    if (!viewMan) {
        return false;
    }
    rebuildWavetableTree(false);
    const WaveTableTree* root = WaveTableLibrary::root();
    const WaveTableTree* current = currentNode();
    // Entries of the last menu point into this container, so it is emptied only when a new menu is
    // about to be built.
    menuTargets.clear();
    viewMan->openMenu(this, point, 0);
    const WaveTableTree* level = root;
    // Skips levels that offer no choice: if the root holds just one folder, the menu starts with
    // that folder's content. In a library with a single file, level ends on the file itself.
    while (level && level->firstChildNode() && !level->firstChildNode()->nextSiblingNode()) {
        level = level->firstChildNode();
    }
    if (!WaveTableLibrary::isLargeLibraryMode()) {
        if (level && level->firstChildNode()) {
            addWavetableMenuItems(level->firstChildNode(), 0, current, true);
        } else if (level) {
            // Here level has no children: it is a lone file or an empty root, and it becomes one
            // entry without its siblings.
            addWavetableMenuItems(level, 0, current, false);
        }
    } else if (point[1] < bounds[1] + bounds[3] * 0.5f) {
        // Upper half in large library mode: choosing a folder sets what the lower half will list.
        addWavetableFolderItems(level, 0, current, true);
    } else {
        addBrowsedFolderItems(level, current);
    }
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    viewMan->addMenuItem(0, COMMAND_REFRESH, "Refresh Wavetables", 0, AM_MenuTable::CHECKABLE, nullptr);
    viewMan->addMenuItem(0, COMMAND_SHOW_IN_FILE_MANAGER, "Show in File Manager", 0, AM_MenuTable::CHECKABLE,
                         nullptr);
    if (record.kind != WavetableFileRecord::KIND_NONE) {
        viewMan->addMenuItem(0, COMMAND_UNLOAD, "Unload Current", 0, AM_MenuTable::CHECKABLE, nullptr);
    }
    viewMan->runMenu(0, 0);
    return true;
}

void AM_View_WavetableSelector::doubleClick(const float point[2], int32_t modifiers)
{
    // The second press of a quick pair opens the menu just as a single press does.
    mouseDown(point, modifiers);
}

// The press does all the work through the menu, so a drag or release has nothing left to do, and
// the base's handlers do not run.
void AM_View_WavetableSelector::mouseDrag(const float*) {}

void AM_View_WavetableSelector::mouseUp(const float*) {}

void* AM_View_WavetableSelector::menuTargetFor(const WaveTableTree* node)
{
    menuTargets.push_back(MenuTarget{WaveTableTree::relativePath(node).string()});
    // Menu entries keep this address, so menuTargets must be a container whose push_back leaves
    // earlier elements in place. The target stores path text instead of the node, so it stays
    // usable after a rebuild.
    return &menuTargets.back();
}

void AM_View_WavetableSelector::addWavetableMenuItems(const WaveTableTree* node, int32_t parentMenu,
                                                      const WaveTableTree* current, bool withSiblings)
{
    for (; node; node = withSiblings ? node->nextSiblingNode() : nullptr) {
        // Folders with content become submenus; files and empty folders fall through to a plain
        // entry.
        if (node->isFolder() && node->firstChildNode()) {
            const int32_t submenu = viewMan->addSubMenu(parentMenu, node->getName(), 0, true);
            // A refused submenu loses its content, but the loop goes on with the siblings.
            if (submenu != AM_MenuTable::REFUSED) {
                addWavetableMenuItems(node->firstChildNode(), submenu, current, true);
            }
            continue;
        }
        viewMan->addMenuItem(parentMenu, COMMAND_TREE_ITEM, node->getName(), 0,
                             AM_MenuTable::checkable(node == current) | AM_MenuTable::OWNED_TITLE,
                             menuTargetFor(node));
    }
}

void AM_View_WavetableSelector::addWavetableFolderItems(const WaveTableTree* node, int32_t parentMenu,
                                                        const WaveTableTree* current, bool withSiblings)
{
    for (; node; node = withSiblings ? node->nextSiblingNode() : nullptr) {
        // Files and empty folders are left out, as there would be nothing to browse in them.
        if (!node->isFolder() || !node->firstChildNode()) {
            continue;
        }
        const bool holdsCurrent = current && current->parentNode() == node;
        viewMan->addMenuItem(parentMenu, COMMAND_TREE_ITEM, node->getName(), 0,
                             AM_MenuTable::checkable(holdsCurrent) | AM_MenuTable::OWNED_TITLE,
                             menuTargetFor(node));
        // The recursion passes the same parentMenu, so nested folders end up in one flat list, a
        // parent before its subfolders.
        addWavetableFolderItems(node->firstChildNode(), parentMenu, current, true);
    }
}

void AM_View_WavetableSelector::addBrowsedFolderItems(const WaveTableTree* level, const WaveTableTree* current)
{
    const WaveTableTree* folder = nullptr;
    if (browsing) {
        folder = WaveTableTree::findByPath(WaveTableLibrary::root(), browsedFolder);
    } else if (current) {
        folder = current->parentNode();
    }
    // Reached when nothing is browsed or loaded, and also when the browsed folder is no longer in
    // the tree; the list then falls back to the menu's start level.
    if (!folder) {
        folder = level;
    }
    for (const WaveTableTree* child = folder ? folder->firstChildNode() : nullptr; child;
         child = child->nextSiblingNode()) {
        // Subfolders are left out here, because the upper half's menu lists those that have
        // content.
        if (!child->isFolder()) {
            viewMan->addMenuItem(0, COMMAND_TREE_ITEM, child->getName(), 0,
                                 AM_MenuTable::checkable(child == current) | AM_MenuTable::OWNED_TITLE,
                                 menuTargetFor(child));
        }
    }
}

bool AM_View_WavetableSelector::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                                  const AM_MenuEntry& entry)
{
    // An index of 0 or less carries no choice; it counts as handled and goes no further.
    if (index <= 0) {
        return true;
    }
    const int32_t kind = AM_MenuTag(entry.tag).code();
    const int32_t sub = AM_MenuTag(entry.tag).highBits();
    if (menuTag == 0 && kind == COMMAND_KIND && sub <= 4) {
        switch (entry.tag) {
        case COMMAND_TREE_ITEM: {
            const auto* target = static_cast<const MenuTarget*>(entry.data);
            // The address is looked up among this control's own targets before it is read, so an
            // entry with foreign data is never dereferenced; it goes to the framework's handler
            // instead.
            const bool ours = std::any_of(menuTargets.begin(), menuTargets.end(),
                                          [target](const MenuTarget& kept) { return &kept == target; });
            if (target && ours) {
                // A copy, so the path stays valid even if menuTargets is cleared while the choice
                // is carried out.
                const MenuTarget chosen = *target;
                chooseMenuTarget(chosen);
                return true;
            }
            break;
        }
        case COMMAND_ENTER_TERM:
            if (entry.title && std::strcmp(entry.title, "Enter Term") == 0 && viewMan) {
                // Set before the request, so that a finish message is recognised even if it
                // arrives during the call. The dialog edits formulaRecord.path directly, with
                // PATH_BYTES as its limit.
                formulaInputPending = true;
                viewMan->requestTextInput(this, static_cast<int32_t>(WavetableFileRecord::PATH_BYTES),
                                          formulaRecord.path, nullptr);
            }
            break;
        case COMMAND_REFRESH:
            rebuildWavetableTree(true);
            return true;
        case COMMAND_SHOW_IN_FILE_MANAGER:
            showInFileManager();
            return true;
        case COMMAND_UNLOAD:
            unloadCurrent();
            return true;
        default:
            break;
        }
    } else if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && kind == EDITOR_IGNORED_KIND) {
        return true;
    }
    // The framework's handler: this control has no font commands.
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_WavetableSelector::chooseMenuTarget(const MenuTarget& target)
{
    rebuildWavetableTree(false);
    const WaveTableTree* root = WaveTableLibrary::root();
    if (!root || root->getNodeName().empty()) {
        return;
    }
    // An empty relative path stands for the root itself.
    const WaveTableTree* node =
        target.relativePath.empty() ? root : WaveTableTree::findByPath(root, WaveTableTree::fullPath(root) / target.relativePath);
    if (!node) {
        // The library changed since the menu was shown and lost the path.
        return;
    }
    if (!node->isFolder() && node != root) {
        browsing = false;
        fullPath = WaveTableTree::fullPath(node).string();
        // Worked out with the same test that addWaveTableUndo uses, so the step is closed exactly
        // when one was opened. The send has to lie between the two calls to belong to that step.
        const bool undo = getPortParameter(PORT_FILE) && viewMan;
        addWaveTableUndo();
        selectFile(WaveTableTree::relativePath(node).string());
        closeWaveTableUndo(undo);
        invalidate();
        return;
    }
    // A chosen folder sends nothing to the engine. In large library mode it becomes the browsed
    // folder; otherwise the choice has no effect.
    if (WaveTableLibrary::isLargeLibraryMode()) {
        browsedFolder = WaveTableTree::fullPath(node).string();
        copyUtf8Cut(browsedFolderName, node->getName());
        browsing = true;
        invalidate();
    }
}

void AM_View_WavetableSelector::unloadCurrent()
{
    const WavetableFileRecord unloaded =
        WavetableFileRecord::make("", WavetableFileRecord::LOCATION_NOT_FOUND, WavetableFileRecord::KIND_NONE);
    // The local state is emptied before the send, so currentNode and the text lines no longer
    // refer to the old file while the new record goes out.
    record = unloaded;
    fullPath.clear();
    const bool undo = getPortParameter(PORT_FILE) && viewMan;
    addWaveTableUndo();
    sendRecord(unloaded);
    closeWaveTableUndo(undo);
}

void AM_View_WavetableSelector::showInFileManager()
{
    // fullPath is empty or inside the wavetable folder (resolveFullPath).
    if (fullPath.empty()) {
        return;
    }
    // The folder that holds the file is shown, not the file itself.
    const fs::path folder = fs::path(fullPath).parent_path();
    if (folder.empty()) {
        return;
    }
    // The exists test reports through error; the handler catches a filesystem_error from the other
    // calls and logs it, so that it does not escape into the menu handling.
    try {
        boost::system::error_code error;
        if (!fs::exists(folder, error) || error) {
            return;
        }
        revealInFileManager(folder);
    } catch (const fs::filesystem_error& failure) {
        logMessage("%s: cannot show '%s': %s", name, folder.string().c_str(), failure.what());
    }
}

int32_t AM_View_WavetableSelector::buildEditMenu(const float point[2], bool show)
{
    // Goes past AM_FontControl to the framework's menu, in line with handleMenuCommand, which does
    // not handle font commands either.
    return AM_ViewControl::buildEditMenu(point, show);
}

int32_t AM_View_WavetableSelector::getPropertyNames(PropertyEntry*)
{
    // No rows at all, not even the font rows of the base, and the output array is left untouched.
    return 0;
}
