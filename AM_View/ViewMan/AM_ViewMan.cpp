// The view manager: construction, destruction, the process-wide state, the
// object lists and the small operations the controls ask of it.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/AM_Menu.h"
#include "AM_View/Controls/AM_RootView.h"
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"
#include "AM_View/ViewMan/AM_ViewMan_Process.h"
#include "AudioModulesFrame/AM_AudioManager.h"
#include "AudioModulesFrame/AM_MIDIAssign.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_PreferencesText.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "presets/ModulePresetList.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

// --- process-wide state -------------------------------------------------------------

namespace AM_ViewManProcess {
namespace {

// Head of the list of product entries, in the order they were made. An empty list also means that
// no thread is bound yet, which is why both assertEntriesThread and findOrMakeEntry test it.
ProductEntry* gFirstEntry = nullptr;
// The table owns the preference stores. An entry holds just a pointer into it, so deleting an
// entry leaves its store alive until deleteEntries clears the table.
AM_PreferencesView* gStores[AM_ViewMan::MAX_PRODUCTS] = {};
// The thread that made the first entry: the entries are not locked, so
// every editor of the process must use them from the host's main thread.
std::thread::id gEntriesThread;

// While the list is empty the check passes on any thread, because gEntriesThread is set when the
// first entry is made. Builds with NDEBUG drop the check altogether, so callers must keep to the
// rule themselves.
void assertEntriesThread()
{
    assert((!gFirstEntry || gEntriesThread == std::this_thread::get_id()) && "product entries used off the main thread");
}

} // namespace

// Handed out by reference so that the constructor can raise the count in place. The function-local
// static exists from the first call on, whatever the order in which other files' globals are set
// up.
int32_t& viewManagerCount()
{
    static int32_t count = 0;
    return count;
}

// One buffer for the whole process: text written through any view manager is what every other one
// reads next, and the pointer stays the same for the life of the process.
char* authorText()
{
    static char text[AM_PreferencesView::kAuthorSize] = {};
    return text;
}

ProductEntry* findEntry(const char* productName)
{
    assertEntriesThread();
    for (ProductEntry* entry = gFirstEntry; entry; entry = entry->next) {
        // Compares no more bytes than an entry's name can hold before its terminating zero, since
        // the stored name was cut to that size. productName must not be null.
        if (std::strncmp(entry->name, productName, sizeof entry->name - 1) == 0) {
            return entry;
        }
    }
    return nullptr;
}

// Answers the existing entry or appends a new one, so a product has one entry however many editors
// ask. The result is never null, but its preferences stay null when the store table is full and
// holds no store of that name.
ProductEntry* findOrMakeEntry(const char* productName)
{
    if (ProductEntry* found = findEntry(productName)) {
        return found;
    }
    if (!gFirstEntry) {
        // Binds the thread before the entry is linked in, as the check starts to compare threads
        // as soon as the list is not empty. After deleteEntries the next first entry binds its
        // thread anew.
        gEntriesThread = std::this_thread::get_id();
    }
    auto* entry = new ProductEntry();
    copyUtf8Cut(entry->name, productName);
    // The store is found by name in the table, else made in its first free place.
    int32_t freePlace = -1;
    // The search goes on past a free place, because a matching store may sit further back. With
    // another product in place 0, nothing in place 1 and this product in place 2, freePlace
    // becomes 1 but the store of place 2 is taken.
    for (int32_t i = 0; i < AM_ViewMan::MAX_PRODUCTS; ++i) {
        if (!gStores[i]) {
            freePlace = freePlace < 0 ? i : freePlace;
        } else if (std::strcmp(gStores[i]->getProductName(), entry->name) == 0) {
            // Compared with the cut name in the entry, not with productName, as new stores are
            // also made from the cut name.
            entry->preferences = gStores[i];
            break;
        }
    }
    if (!entry->preferences && freePlace >= 0) {
        gStores[freePlace] = new AM_PreferencesView(entry->name);
        entry->preferences = gStores[freePlace];
    }
    if (!gFirstEntry) {
        gFirstEntry = entry;
    } else {
        ProductEntry* last = gFirstEntry;
        while (last->next) {
            last = last->next;
        }
        last->next = entry;
    }
    return entry;
}

// Drops the entries and then the stores they point to. Every pointer got earlier from findEntry or
// getPreferencesView is dangling afterwards, so no view manager may keep one across this call.
void deleteEntries()
{
    assertEntriesThread();
    while (gFirstEntry) {
        // The link is read before the delete, since it is part of the entry that goes.
        ProductEntry* next = gFirstEntry->next;
        delete gFirstEntry;
        gFirstEntry = next;
    }
    for (AM_PreferencesView*& store : gStores) {
        // Free places hold null, which delete ignores. Setting each place to null lets
        // findOrMakeEntry fill it again later.
        delete store;
        store = nullptr;
    }
}

int32_t entryCount()
{
    int32_t count = 0;
    for (const ProductEntry* entry = gFirstEntry; entry; entry = entry->next) {
        ++count;
    }
    return count;
}

int32_t storeCount()
{
    return static_cast<int32_t>(std::count_if(std::begin(gStores), std::end(gStores),
                                              [](const AM_PreferencesView* store) { return store != nullptr; }));
}

} // namespace AM_ViewManProcess

// One lock for all editors of the process. It is recursive, so a thread that already holds it, as
// the destructor does around completeClosing, can lock it again without blocking itself.
std::recursive_mutex& AM_ViewMan::getGuiMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

int32_t AM_ViewMan::getOpenViewManagerCount()
{
    return AM_ViewManProcess::viewManagerCount();
}

// A snapshot that changes nothing: it counts entries and used store places by walking them and
// makes neither. Stores can be fewer than entries once the table is full.
AM_ViewMan::ProcessCounts AM_ViewMan::getProcessCounts()
{
    ProcessCounts counts;
    counts.viewManagers = AM_ViewManProcess::viewManagerCount();
    counts.productEntries = AM_ViewManProcess::entryCount();
    counts.preferenceStores = AM_ViewManProcess::storeCount();
    counts.registrarAlive = AM_View_ControlsRegistrar::instance() != nullptr;
    return counts;
}

// --- construction and destruction -------------------------------------------------------

AM_ViewMan::AM_ViewMan(AM_View_Interface* bridge, void* owner)
    : viewInterface(bridge), editorOwner(owner), mainThread(std::this_thread::get_id())
{
    // Counted before anything else is built; the counted mark records that this object has a share
    // in the process-wide number.
    ++AM_ViewManProcess::viewManagerCount();
    counted = true;
    // The host must exist before the lines below: setHost, the audio manager and later every added
    // control, colour and graphic are given this pointer.
    viewHost = new AM_ObjectHost(HOST_CAPACITY, "ViewHost");
    setHost(viewHost);
    AM_View_ControlsRegistrar::acquire();
    registrarTaken = true;
    if (viewInterface) {
        viewInterface->connect(this);
    }
    // The editor's own engine-side objects, on the editor's host.
    guiAudioMan = new AM_AudioMan(viewHost, 2, 0);
    guiAudioMan->createCoreObjects();
    if (viewInterface) {
        // Raises the operation counter by one and keeps the value from before the raise. If the
        // parameter reads 4, uiOpCount stays 4 and 5 is sent. A missing parameter leaves both
        // alone.
        if (const ParamDef* uiOp = viewInterface->findParameterIndex("PCore", "UI_op")) {
            uiOpCount = static_cast<int32_t>(viewInterface->getParameterValue(uiOp->index, false));
            const float raised = static_cast<float>(uiOpCount + 1);
            viewInterface->updateParameter(uiOp->index, &raised);
        }
        if (const ParamDef* updCplx = viewInterface->findParameterIndex("PCore", "updCplx")) {
            // Only the index is kept, so later uses need no look-up by name.
            updCplxParameter = updCplx->index;
        }
    }
}

AM_ViewMan::~AM_ViewMan()
{
    // A host that destroys the editor without closing it: the closing is
    // completed here, so the process-wide counts stay true and the product's
    // last editor still saves its preferences.
    if (!closed) {
        // The lock covers just the closing and is released at the end of this block, before the
        // menu table is closed below.
        std::lock_guard<std::recursive_mutex> lock(getGuiMutex());
        completeClosing();
    }
    menuTable.close();
}

void AM_ViewMan::assertMainThread() const
{
    // Compares with the thread that ran the constructor, so the editor must be made on the thread
    // that will use it.
    assert(std::this_thread::get_id() == mainThread && "view manager used off its main thread");
}

// Takes the messages meant for the view manager itself and passes the others to the base class.
// The branches return early, so a message handled here never reaches AM_Object::handleMessage.
void AM_ViewMan::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    // The answer goes through data: the sender passes the address of an int32_t, which becomes 1
    // when a view manager is there. Without data the message falls through to the base.
    if (type == AM_ControlMessage::VIEW_MAN_PRESENT && data) {
        *static_cast<int32_t*>(data) = 1;
        return;
    }
    // Tested before the general FORGET_CONTROL branch, since graphics send the same message. The
    // copied graphic needs none of the control clean-up and is finished here.
    if (type == AM_ControlMessage::FORGET_CONTROL && sender && copiedGraphic &&
        sender == static_cast<AM_Object*>(copiedGraphic)) {
        // A graphic that goes must not be pasted afterwards.
        copiedGraphic = nullptr;
        return;
    }
    if (type == AM_ControlMessage::FORGET_CONTROL && sender) {
        // A control that goes takes its menu, its overlay place and its text
        // request with it: a late answer must not reach it.
        if (menuTable.owner() && static_cast<AM_Object*>(menuTable.owner()) == sender) {
            // The menu is closed while the table still knows its owner; the owner is forgotten
            // after that.
            closeMenu();
            menuTable.forgetOwner();
        }
        // The sender is inside its destructor: compared as an object only.
        for (int32_t i = 0; overlayPanes && i < MAX_OVERLAY_PANES; ++i) {
            if (overlayPanes[i] && static_cast<AM_Object*>(overlayPanes[i]) == sender) {
                removeOverlayPane(overlayPanes[i]);
                break;
            }
        }
        // Links of the input routing that would dangle.
        auto drop = [sender](AM_ViewControl*& link) {
            if (link && static_cast<AM_Object*>(link) == sender) {
                link = nullptr;
            }
        };
        drop(targetBeam.dropTarget);
        drop(gestureEndControl);
        drop(navigationAnchor);
        drop(renameTarget);
        drop(hoverControl);
        drop(treeViewTarget);
        if (focusControl && static_cast<AM_Object*>(focusControl) == sender) {
            focusControl = nullptr;
            // The result of the press belonged to the control that goes, so it is cleared along
            // with the focus.
            mouseDownResult = false;
        }
        if (textInputClient && static_cast<AM_Object*>(textInputClient) == sender) {
            // The request ends without a TEXT_INPUT_FINISHED message, as its receiver is being
            // destroyed. With the client null, an answer that still arrives makes finishTextInput
            // return before it touches the buffer.
            textInputClient = nullptr;
            textInputBuffer = nullptr;
            textInputData = nullptr;
            textInputState = 0;
            // Kept from falling below zero, so a request that was already counted off does no
            // harm.
            textInputRequests = std::max(0, textInputRequests - 1);
        }
        forgetControl(sender);
        return;
    }
    if (type == kPresetMessageCurrentPresetChanged) {
        // A preset was loaded, saved or renamed: the controls refresh at the next idle.
        requestInterfaceRefresh();
        return;
    }
    AM_Object::handleMessage(sender, type, value, data);
}

// A direct call for the same clean-up as the message, so that both ways of reporting a destroyed
// control run the same code.
void AM_ViewMan::controlDestroyed(AM_ViewControl* control)
{
    if (control) {
        handleMessage(static_cast<AM_Object*>(control), AM_ControlMessage::FORGET_CONTROL, 0, nullptr);
    }
}

const char* AM_ViewMan::getName() const
{
    return "ViewMan";
}

void AM_ViewMan::broadcast(uint32_t mask, int32_t type, int32_t value, void* data)
{
    if (viewHost) {
        viewHost->broadcast(this, mask, type, value, data);
    }
}

void AM_ViewMan::setProductInfo(const PluginIdentity& record)
{
    productInfo = record;
}

// --- product entries ------------------------------------------------------------------

void AM_ViewMan::findProductEntry()
{
    // Called for its effect: the entry exists afterwards. The two getters below only search, so
    // they answer 0 or null for a product that has not been through here.
    AM_ViewManProcess::findOrMakeEntry(productInfo.pluginName);
}

int32_t AM_ViewMan::getProductOpenCount()
{
    const AM_ViewManProcess::ProductEntry* entry = AM_ViewManProcess::findEntry(productInfo.pluginName);
    return entry ? entry->openCount : 0;
}

// Null in two cases: the product has no entry, or its entry got no store because the table was
// full. Callers have to test for it.
AM_PreferencesView* AM_ViewMan::getPreferencesView()
{
    const AM_ViewManProcess::ProductEntry* entry = AM_ViewManProcess::findEntry(productInfo.pluginName);
    return entry ? entry->preferences : nullptr;
}

const char* AM_ViewMan::getAuthorName()
{
    return AM_ViewManProcess::authorText();
}

void AM_ViewMan::setAuthorName(const char* text)
{
    findProductEntry();
    char* author = AM_ViewManProcess::authorText();
    // Null clears the author. Longer text is cut to the buffer's size, and the change shows in
    // every open editor of the process.
    copyUtf8Cut(author, AM_PreferencesView::kAuthorSize, text ? text : "");
}

// --- objects -----------------------------------------------------------------------------

int32_t AM_ViewMan::nextObjectInstance()
{
    // Answers the number before raising it: with 7 stored, the caller gets 7 and the next one 8.
    return objectInstance++;
}

// A null name asks for the head of the list. While the index answers, its result is final and the
// tree is not searched after a miss, so every colour added or renamed during a read has to be
// reported to the index.
AM_GuiObject* AM_ViewMan::findColourObject(const char* name)
{
    if (!name) {
        return firstColour;
    }
    if (nameIndex.answers()) {
        return nameIndex.colourObject(name);
    }
    return AM_GuiObject::findChildByName(firstColour, name);
}

AM_Colour* AM_ViewMan::findColour(const char* name)
{
    // The search goes by name over all GUI objects of the tree; an object of that name that is not
    // a colour gives null here.
    return dynamic_cast<AM_Colour*>(findColourObject(name));
}

void AM_ViewMan::addColour(AM_Colour* colour)
{
    if (!colour) {
        return;
    }
    colour->setHost(viewHost);
    if (!firstColour) {
        // A shortcut that spares walking the list for each new colour. It holds only while
        // lastColour is still the end of the top list: nothing follows it and it has the same
        // parent as the head. Otherwise the colour is appended from the head.
        firstColour = colour;
    } else if (lastColour && !lastColour->getNextSibling() && lastColour->getParent() == firstColour->getParent()) {
        lastColour->appendSibling(colour);
    } else {
        firstColour->appendSibling(colour);
    }
    lastColour = colour;
    // Reported after linking, so that an index in use during a read finds the colour as the tree
    // search would.
    nameIndex.addColours(colour);
}

void AM_ViewMan::addColourElement(AM_Colour* gradient, AM_Colour* element)
{
    if (!gradient || !element) {
        return;
    }
    // The gradient's child list takes the element. firstColour and lastColour stay as they are,
    // because an element is not part of the top list.
    gradient->addChild(element);
    nameIndex.addColours(element);
}

void AM_ViewMan::setNameIndexing(bool reading)
{
    if (reading) {
        // Starts the index from both list heads, so objects from before the read are found as
        // well. Later ones come in through addColour, addColourElement and addGraphic.
        nameIndex.begin(firstColour, firstGraphic);
    } else {
        nameIndex.end();
    }
}

void AM_ViewMan::guiObjectRenamed(const AM_GuiObject* object)
{
    nameIndex.renamed(object);
}

void AM_ViewMan::addGraphic(AM_Graphic* graphic)
{
    if (!graphic) {
        return;
    }
    graphic->setHost(viewHost);
    if (lastGraphic) {
        lastGraphic->appendSibling(graphic);
    } else {
        firstGraphic = graphic;
    }
    lastGraphic = graphic;
    nameIndex.addGraphics(graphic);
}

// Looks in the current theme first and then in theme 0. With theme 2 in use, a graphic that only
// theme 0 has is still found; with theme 0 in use, the second search is left out as it would
// repeat the first.
AM_Graphic* AM_ViewMan::findGraphic(const char* name)
{
    if (AM_Graphic* inTheme = findGraphicInTheme(name, currentTheme)) {
        return inTheme;
    }
    return currentTheme != 0 ? findGraphicInTheme(name, 0) : nullptr;
}

AM_Graphic* AM_ViewMan::findGraphicInTheme(const char* name, int32_t skinIndex)
{
    if (name && nameIndex.answers()) {
        return nameIndex.graphic(name, skinIndex);
    }
    return firstGraphic && name ? firstGraphic->findGraphic(name, skinIndex) : nullptr;
}

void AM_ViewMan::setLedValue(float level)
{
    if (firstGraphic) {
        firstGraphic->setLevel(level);
    }
}

// Gives the control its host and, without a parent, links it among the top controls. With a parent
// nothing is linked here: the caller places the control in the tree.
void AM_ViewMan::addTopControl(AM_ViewControl* control, AM_ViewControl* parent)
{
    if (!control) {
        return;
    }
    control->setHost(viewHost);
    if (!parent) {
        if (!firstTopControl) {
            // The first control becomes the head. The test in the next branch keeps a head that is
            // added again from being appended to itself, which would close the list into a ring.
            firstTopControl = control;
        } else if (firstTopControl != control) {
            firstTopControl->appendSibling(control);
        }
    }
    if (control->getFlags() & AM_ViewControl::FLAG_WANTS_TIMER) {
        // Each chain is rebuilt only when the new control asks for it, and after the linking
        // above, since the collection walks the tree from firstTopControl.
        updateTimerChain();
    }
    if (control->getFlags() & AM_ViewControl::FLAG_DISPLAY_CHAIN) {
        updateDisplayChain();
    }
}

AM_ViewControl* AM_ViewMan::createControl(const char* typeName, const float* rect)
{
    assertMainThread();
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar ? registrar->create(typeName, this, rect) : nullptr;
}

const ControlTypeRecord* AM_ViewMan::findControlType(const char* typeName)
{
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar ? registrar->findType(typeName) : nullptr;
}

AM_Object* AM_ViewMan::findSharedObject(const char* name)
{
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar && name ? registrar->findSharedObject(name) : nullptr;
}

const ControlTypeRecord* AM_ViewMan::getControlCreators()
{
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar ? registrar->getFirstType() : nullptr;
}

int32_t AM_ViewMan::getControlTypeCount()
{
    int32_t count = 0;
    for (const ControlTypeRecord* record = getControlCreators(); record; record = record->next) {
        ++count;
    }
    return count;
}

// Counts the index down along the linked list: index 2 takes two steps to the third record. An
// index at or past the end runs out of records and answers null.
const ControlTypeRecord* AM_ViewMan::getControlTypeRecord(int32_t index)
{
    if (index < 0) {
        return nullptr;
    }
    const ControlTypeRecord* record = getControlCreators();
    for (; record && index > 0; --index) {
        record = record->next;
    }
    return record;
}

int32_t AM_ViewMan::getCreatorTag(AM_ControlFactory factory)
{
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar ? registrar->getCreatorTag(factory) : 0;
}

int32_t AM_ViewMan::createParameterControls(AM_ViewControl* container, int32_t module)
{
    const AM_View_ControlsRegistrar* registrar = AM_View_ControlsRegistrar::instance();
    return registrar && container ? registrar->createParameterControls(*this, container, module) : 0;
}

void AM_ViewMan::relayToAll(int32_t value, void* data)
{
    broadcast(0, AM_ControlMessage::RELAY, value, data);
}

void AM_ViewMan::setViewOrigin(float x, float y)
{
    if (!firstTopControl) {
        return;
    }
    const float* bounds = firstTopControl->getBounds();
    // The offset is the wanted position less the control's own: with x at 100 and bounds starting
    // at 20 it is 80.
    mouseOffset[0] = x - bounds[0];
    mouseOffset[1] = y - bounds[1];
    if (AM_Context* context = getDrawContext()) {
        context->setOrigin(mouseOffset[0], mouseOffset[1]);
    }
}

// Changes one control's selected state and then collects the chain of selected controls afresh. A
// null control clears the selection whatever on says.
void AM_ViewMan::selectControl(AM_ViewControl* control, bool on)
{
    if (!control) {
        selection = nullptr;
        if (firstTopControl) {
            firstTopControl->updateSelection(nullptr, nullptr, false, true);
        }
        return;
    }
    const uint32_t locked = AM_ViewControl::STATE_LOCKED | AM_ViewControl::STATE_NO_LOCK_ENTRY;
    // The root view and controls with either lock bit are refused, and the present selection stays
    // as it was.
    if (control == rootView || (control->getState() & locked)) {
        return;
    }
    const uint32_t state = control->getState();
    control->setState(on ? (state | AM_ViewControl::STATE_SELECTED) : (state & ~AM_ViewControl::STATE_SELECTED));
    control->invalidate();
    selection = nullptr;
    if (auto* first = rootView ? asControl(rootView->getFirstChild()) : nullptr) {
        // tail holds the address where the next link is to be written, at first the head itself.
        // The head must be null before this, so that a tree without selected controls leaves an
        // empty chain.
        AM_ViewControl** tail = &selection;
        first->updateSelection(&tail, nullptr, false, false);
    }
}

// An empty selection does not block recording; a second selected control does.
bool AM_ViewMan::isRecordingHistory()
{
    // Clones follow their prototype only while a single control is selected.
    return constructionHistory && !(selection && selection->getNextSelected());
}

// Builds the chain anew instead of patching it, so that links to controls no longer in the tree
// are not carried over. The head is cleared first, as an empty tree may write nothing to it.
void AM_ViewMan::updateTimerChain()
{
    timerChain = nullptr;
    AM_ViewControl** tail = &timerChain;
    AM_ViewControl::collectTimerChain(firstTopControl, &tail);
}

void AM_ViewMan::updateDisplayChain()
{
    displayChain = nullptr;
    AM_ViewControl** tail = &displayChain;
    AM_ViewControl::collectDisplayChain(firstTopControl, &tail);
}

AM_MIDIAssign* AM_ViewMan::getMidiAssignMap()
{
    AM_PreferencesView* store = getPreferencesView();
    return store ? store->findMidiAssignMap() : nullptr;
}

// Null only when the product has no store, since the store hands its map out by reference.
// getMidiAssignMap can also answer null for a store that has no map.
AM_MIDIAssign* AM_ViewMan::obtainMidiAssignMap()
{
    AM_PreferencesView* store = getPreferencesView();
    return store ? &store->getMidiAssignMap() : nullptr;
}

bool AM_ViewMan::isWaitingForMidiLearn(int32_t parameterIndex)
{
    // Limits the search to 8 values even if more were counted. After resetMidiCapture the range is
    // empty, so asking for the filler -1 answers false.
    const int32_t count = std::min(midiLearnCount, 8);
    return std::find(midiLearnValues, midiLearnValues + count, parameterIndex) != midiLearnValues + count;
}

void AM_ViewMan::resetMidiCapture()
{
    std::fill(std::begin(midiLearnValues), std::end(midiLearnValues), -1);
    midiLearnCount = 0;
}

AM_ViewSlot* AM_ViewMan::getViewSlot(int32_t index)
{
    return index == 0 || index == 1 ? &viewSlots[index] : nullptr;
}

void AM_ViewMan::setViewSlotValue(int32_t index, int32_t value, void* data)
{
    AM_ViewSlot* slot = getViewSlot(index);
    if (!slot) {
        return;
    }
    // Only the low 8 bits are kept: 256 is stored as 0.
    slot->value = static_cast<uint8_t>(value);
    if (displayChain) {
        displayChain->handleMessage(this, AM_ControlMessage::VIEW_SLOT, index, data);
    }
}

void AM_ViewMan::requestInterfaceNotify(bool force)
{
    interfaceNotifyPending = true;
    // A forced request stays forced: a later call without force does not take it back while the
    // notification is pending.
    interfaceNotifyValue = interfaceNotifyValue || force;
}

// Hides the pane shown before, when it has another name, and shows the wanted one. Asking for the
// same pane again sends only the show message.
void AM_ViewMan::showPane(const char* name)
{
    if (!name || !firstTopControl) {
        return;
    }
    char wanted[32] = {};
    // Cut before the comparison, because the stored name was cut the same way. Comparing the full
    // text would make a long name differ from itself and hide its own pane.
    copyUtf8Cut(wanted, name);
    if (currentPaneName[0] && std::strcmp(wanted, currentPaneName) != 0) {
        broadcast(2048, AM_ControlMessage::SHOW_PANE_GROUP, 0, currentPaneName);
    }
    // Copies the whole field, zeros included, so currentPaneName must not be larger than wanted.
    // The hide message above has to go out first, as it carries the old name in this same field.
    std::memcpy(currentPaneName, wanted, sizeof currentPaneName);
    broadcast(2048, AM_ControlMessage::SHOW_PANE_GROUP, 1, currentPaneName);
}

void AM_ViewMan::addRecentParameter(int32_t parameterIndex)
{
    // A ring of ten places: the eleventh parameter has count 10, lands in place 0 and overwrites
    // the oldest.
    recentParameters[recentParameterCount % 10] = parameterIndex;
    ++recentParameterCount;
}

int32_t AM_ViewMan::getRecentParameter(int32_t n)
{
    if (n < 1 || n > 10 || n > recentParameterCount) {
        return -1;
    }
    // n is 1 for the newest. With 13 added, n = 1 gives (13 - 1 + 10) % 10 = 2, the place written
    // when the count was 12. Adding 10 keeps the sum from going negative.
    return recentParameters[(recentParameterCount - n + 10) % 10];
}

void AM_ViewMan::snapToGrid(float point[2])
{
    // The grid is the root view's: its offset (nothing when the grid is
    // hidden or the point lies far from a line) moves the point onto it.
    auto* root = dynamic_cast<AM_RootView*>(rootView);
    float offset[2] = {0.0f, 0.0f};
    if (root && point && root->snapToGrid(point, offset)) {
        point[0] += offset[0];
        point[1] += offset[1];
    }
}

// --- the formatters' owner ----------------------------------------------------------------

bool AM_ViewMan::getCurrentControlChangeFlags(uint32_t& flags) const
{
    if (!focusControl) {
        return false;
    }
    flags = static_cast<uint32_t>(mouseModifiers);
    return true;
}

const ParamDef* AM_ViewMan::getParameterRecord(int32_t index) const
{
    return viewInterface ? viewInterface->getParameterRecord(index, false) : nullptr;
}

const char* AM_ViewMan::getModuleShortName(int32_t moduleId) const
{
    const AM_ModuleDirectoryEntry* module = viewInterface ? viewInterface->getModuleEntry(moduleId) : nullptr;
    return module ? module->shortName : nullptr;
}

// Keeps one request at a time. The buffer belongs to the client and must stay valid until
// finishTextInput or forgetTextInput ends the request.
void AM_ViewMan::requestTextInput(AM_ViewControl* client, int32_t bufferSize, char* buffer, void* data)
{
    if (textInputClient) {
        // A pending request is cancelled before the arguments are checked, so its client is told
        // even when the new request turns out to be unusable.
        finishTextInput(true, nullptr);
    }
    if (!client || !buffer || bufferSize < 1) {
        return;
    }
    textInputClient = client;
    textInputBuffer = buffer;
    textInputSize = bufferSize;
    textInputData = data;
    ++textInputRequests;
}

// Ends the request, stores the text and then tells the client. A cancelled request, or one without
// text, leaves the client's buffer as it was.
void AM_ViewMan::finishTextInput(bool cancelled, const char* text)
{
    AM_ViewControl* client = textInputClient;
    textInputState = 0;
    if (!client) {
        return;
    }
    // Cleared before the client is called at the end, so that its handler finds no request pending
    // and may start a new one.
    textInputClient = nullptr;
    textInputRequests = std::max(0, textInputRequests - 1);
    // The dialog answers on a later tick: a press still marked as being
    // handled must not keep the next events out.
    inMouseEvent = false;
    if (!cancelled && text) {
        // One byte is kept for the terminating zero: a buffer of 32 takes at most 31 bytes of
        // text.
        const size_t length = strnlen(text, static_cast<size_t>(textInputSize - 1));
        std::memcpy(textInputBuffer, text, length);
        textInputBuffer[length] = '\0';
    }
    textInputBuffer = nullptr;
    if (client == renameTarget) {
        renameTarget = nullptr;
        if (!cancelled) {
            // The dialog's text may be any length: a name keeps 31 bytes,
            // cut on a character boundary.
            client->setName(AM_Menu::cutTitle(renameBuffer, sizeof renameBuffer - 1).c_str());
        }
    }
    // Comes last, so the client already sees the stored text and the new name. The value is 1 for
    // cancelled and 0 for accepted.
    client->handleMessage(this, AM_ControlMessage::TEXT_INPUT_FINISHED, cancelled ? 1 : 0, textInputData);
}

// Ends the request silently: nothing is copied and no message is sent. A client that does not own
// the pending request changes nothing.
void AM_ViewMan::forgetTextInput(AM_ViewControl* client)
{
    if (client && textInputClient == client) {
        textInputClient = nullptr;
        textInputBuffer = nullptr;
        textInputData = nullptr;
        textInputSize = 0;
    }
}

void AM_ViewMan::queueWindowCopy(const float*) {}

void AM_ViewMan::setEditMode(bool on)
{
    editingActive = on && editorEnabled;
    if (editRootControl) {
        // Passes on the resulting state and not the wish, so the control stays out of edit mode
        // while the editor is not enabled.
        editRootControl->setEditMode(editingActive);
    }
}

AM_Context* AM_ViewMan::getDrawContext()
{
    return nullptr;
}

void AM_ViewMan::loadGraphicsFolder(const std::string&) {}

// --- themes -----------------------------------------------------------------------------

void AM_ViewMan::addTheme(const char* file, const char* name, int32_t kind, bool hasEditorSetup)
{
    if (!file) {
        return;
    }
    const boost::filesystem::path path(file);
    for (const AM_ThemeRecord& theme : themes) {
        // Compared as paths, element by element, so a doubled separator does not make a second
        // theme. The first registration stays, with its name and kind.
        if (boost::filesystem::path(theme.file) == path) {
            return;
        }
    }
    themes.push_back(AM_ThemeRecord{file, name ? name : "", kind, hasEditorSetup});
}

const AM_ThemeRecord* AM_ViewMan::getTheme(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(themes.size()) ? &themes[static_cast<size_t>(index)] : nullptr;
}

const AM_ThemeRecord* AM_ViewMan::findThemeByName(const char* name)
{
    if (!name) {
        return nullptr;
    }
    for (const AM_ThemeRecord& theme : themes) {
        if (theme.name == name) {
            return &theme;
        }
    }
    return nullptr;
}

// Copies the record's values out for callers that do not know AM_ThemeRecord. On false, file and
// kind keep what the caller put in them.
bool AM_ViewMan::findThemeByName(const char* name, std::string& file, int32_t& kind)
{
    const AM_ThemeRecord* theme = findThemeByName(name);
    if (!theme) {
        return false;
    }
    file = theme->file;
    kind = theme->kind;
    return true;
}
