// The control base: its GUI-script lines (CONTROL, PROPERTY, PARAMETER and
// LISTENER), the PROPERTY reader and cloning.
//
// Script lines come from skins and themes, which can come from outside: a
// slot id beyond the slots, a prototype that is missing or would make a
// cycle, and an overlong text are refused or cut with one logged line
// naming the reader's position; nothing throws and no buffer is passed.

#include "AM_View/AM_ViewControl.h"

#include "AM_View/AM_View_Interface.h"
#include "AudioModulesFrame/AM_AudioObject.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// Rows a property table may fill (the inspector's room).
constexpr int32_t kPropertyRoom = 100;
// The cloning modes: 0 none, 1 to 16 "Param +k", 17 "next Module".
constexpr int32_t kNextModuleMode = 17;

// One position for the whole process: the reader sets it before handing over a line, and
// readLayoutProperty uses it for its messages.
AM_ScriptPosition scriptPosition;

// Controls made by the clone operation that runs now: a clone placed among
// its original's siblings must not be cloned again by a sibling walk.
std::vector<AM_ViewControl*> clonesInProgress;
// Zero means that the next clone call is the outermost one, which empties the list. The failing
// returns in clone come before the increment, so the count stays balanced.
int32_t cloneDepth = 0;

// The text goes out as bytes and not as a format, so a '%' in a name stays as it is.
void writeText(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// The length is bounded by the field, so a fixed array filled to its last byte without a
// terminator is not read past its end. Null gives an empty string.
std::string boundedName(const char* text, size_t field)
{
    return text ? std::string(text, strnlen(text, field)) : std::string();
}

// The module record's name as findModuleEntry looks it up: its first name.
std::string moduleName(const AM_ModuleDirectoryEntry* module)
{
    return module ? boundedName(module->shortName, sizeof module->shortName) : std::string();
}

} // namespace

// Makes a name fit between the single quotes of a script line: at most 64 bytes, with control
// characters and quotes replaced. For example, Bob's becomes Bob_s; a quote left in would end the
// value early.
std::string AM_ViewControl::scriptName(const char* text)
{
    std::string written = boundedName(text, 64);
    for (char& c : written) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20, so
        // non-ASCII text would turn into underscores without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\'') {
            c = '_';
        }
    }
    return written;
}

void AM_ViewControl::setScriptPosition(const AM_ScriptPosition& where)
{
    scriptPosition = where;
}

// The reference is to the shared position, so what it shows changes with the next
// setScriptPosition.
const AM_ScriptPosition& AM_ViewControl::getScriptPosition()
{
    return scriptPosition;
}

// Writes this control and the siblings after it, each followed by its children, so a parent's
// CONTROL line stands before the lines that name it as parent. A control that is not writable is
// left out with its whole subtree.
void AM_ViewControl::writeControlsTree(std::FILE* file)
{
    // The siblings one after the other: a long row of children needs no
    // deep recursion.
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        AM_ViewControl* control = asControl(node);
        if (!control || !control->isWritable()) {
            continue;
        }
        control->writeLayoutControl(file);
        if (AM_ViewControl* child = asControl(control->getFirstChild())) {
            child->writeControlsTree(file);
        }
    }
}

// Takes the same walk and skips the same subtrees as writeControlsTree. It is a walk of its own
// because prototype and LISTENER lines name other controls, which may stand anywhere in the tree,
// even after this one.
void AM_ViewControl::writePropertiesTree(std::FILE* file)
{
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        AM_ViewControl* control = asControl(node);
        if (!control || !control->isWritable()) {
            continue;
        }
        control->writeLayoutProperties(file);
        if (AM_ViewControl* child = asControl(control->getFirstChild())) {
            child->writePropertiesTree(file);
        }
    }
}

void AM_ViewControl::writeLayoutControl(std::FILE* file)
{
    if (state & STATE_DISPOSED) {
        std::printf("%s OUTPUTTING DESPITE DISPOSEFLAG!!!!\n", name);
    }
    const char* typeName = getTypeName();
    if (!typeName) {
        std::printf("\n# unspecified control %s", name);
        return;
    }
    if (!file) {
        return;
    }
    const std::string self = scriptName(name);
    // The PROPERTY, PARAMETER and LISTENER lines use the same cleaned name, so they still agree
    // with the CONTROL line; but the control comes back under the changed name, hence the message.
    if (self != boundedName(name, sizeof name)) {
        logMessage("control '%s': quotes and control characters of its name are written as '_'", self);
    }
    // Position is relative to the parent while width and height are taken from bounds as they are.
    // clone hands its factory four values of the same form.
    std::string text = formatText("\n\nCONTROL type='%s' name='%s' bounds='%.2f %.2f %.2f %.2f'", scriptName(typeName),
                                  self, getRelativeX(), getRelativeY(), bounds[2], bounds[3]);
    if (AM_ViewControl* up = asControl(parent)) {
        text += formatText(" parent='%s'", scriptName(up->getName()));
    }
    text += formatText(" layerMask='%x'", layerMask);
    // Empty slots get a line too: readLayoutProperty turns "none" into a null slot, so an empty
    // slot is stated and not just left out.
    for (int32_t i = 0; i < getNumColourSlots(); ++i) {
        const AM_Colour* colour = getColour(i);
        text += formatText("\nPROPERTY control='%s' name='colours' id='%d' value='%s'", self, i,
                           colour ? scriptName(colour->getName()) : std::string("none"));
    }
    for (int32_t i = 0; i < getNumGraphicSlots(); ++i) {
        const AM_Graphic* graphic = getGraphic(i);
        text += formatText("\nPROPERTY control='%s' name='graphics' id='%d' value='%s'", self, i,
                           graphic ? scriptName(graphic->getName()) : std::string("none"));
    }
    AM_View_Interface* bridge = getBridge();
    // A port is written only if it has a parameter and a definition. Without a bridge no port is,
    // since the lookup of the unshifted parameter needs it.
    for (const PortRecord& port : ports) {
        if (!port.parameter || !port.definition || !bridge) {
            continue;
        }
        // The script names the parameter before the layer or voice offset.
        const ParamDef* written = bridge->getParameterRecord(port.parameter->index - port.indexOffset, false);
        // The lookup subtracts the port's offset: a parameter with index 120 on a port with
        // indexOffset 20 is written as the one with index 100. If there is no record at that
        // index, the port gets no line.
        if (!written) {
            continue;
        }
        text += formatText("\nPARAMETER control='%s' port='%s' module='%s' parameter='%s'", self,
                           scriptName(port.definition->name),
                           scriptName(moduleName(bridge->getModuleEntry(written->moduleId)).c_str()),
                           scriptName(std::string(written->shortNameView()).c_str()));
        if (port.formatter) {
            text += formatText(" valuestring='%s'", scriptName(port.formatter->getName()));
        }
    }
    writeText(file, text);
}

void AM_ViewControl::writeLayoutProperties(std::FILE* file)
{
    if (!file) {
        return;
    }
    const std::string self = scriptName(name);
    // On reading, this line takes effect only for a control in STATE_EDIT, and only if a control
    // of that name can be found by then.
    if (prototype) {
        writeText(file, formatText("\nPROPERTY control='%s' name='prototype' id='0' value='%s'", self,
                                   scriptName(prototype->getName())));
    }
    // A LISTENER line needs both ends: the listening port of this control, and the owner and
    // definition of the port it watches. A slot that lacks one of them is skipped.
    for (int32_t slot = 0; slot < getNumListeners(); ++slot) {
        const PortRecord* watched = listeners[static_cast<size_t>(slot)];
        const PortDefinition* own = getListenerDefinition(slot);
        if (!watched || !watched->owner || !watched->definition || !own) {
            continue;
        }
        writeText(file, formatText("\nLISTENER control='%s' port='%s' listento='%s' extport='%s'", self,
                                   scriptName(own->name), scriptName(watched->owner->getName()),
                                   scriptName(watched->definition->name)));
    }
    std::array<PropertyEntry, kPropertyRoom> rows{};
    // getPropertyNames is given no size, so an override must itself keep to the 100 rows of the
    // table. The clamp bounds only what is read afterwards: -1 becomes 0 and 120 becomes 100.
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, kPropertyRoom);
    AM_PropertyLines::writeRows(file, "PROPERTY", "control", self.c_str(), 0, rows.data(), count);
}

// Does for an object that is not a control what the end of writeLayoutProperties does for one;
// graphic name and id take the place of the control's name and 0.
void AM_ViewControl::writeSkinPropertyLine(std::FILE* file, iView_PropertyInterface* object, const char* graphicName,
                                           int32_t id)
{
    if (!file || !object) {
        return;
    }
    std::array<PropertyEntry, kPropertyRoom> rows{};
    const int32_t count = std::clamp(object->getPropertyNames(rows.data()), 0, kPropertyRoom);
    AM_PropertyLines::writeRows(file, "GR_PROPERTY", "graphic", scriptName(graphicName).c_str(), id, rows.data(),
                                count);
}

// Tries the key in a fixed order: colour slots, graphic slots, the class's own property rows, then
// the prototype. What none of them accepts ends in unknownProperty, whereas a slot id out of range
// is logged here and goes no further.
void AM_ViewControl::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (!key || !value) {
        return;
    }
    // Only a line that is refused needs its position in text.
    const auto where = [] { return AM_PropertyLines::positionPrefix(scriptPosition); };
    const bool none = std::strcmp(value, "none") == 0;
    if (std::strcmp(key, "colours") == 0) {
        // With three colour slots, ids 0 to 2 pass and 3 is refused. The check must come before
        // the cast to size_t below, which would turn a negative id into a huge index.
        if (id < 0 || id >= getNumColourSlots()) {
            logMessage("%scontrol '%s' has %d colour slots: 'colours' id %d is ignored", where(), name,
                       getNumColourSlots(), id);
            return;
        }
        // The slot is written directly, without the redraw, the history message or the detour
        // through the selection that setColourSlot has: a script line concerns this one control.
        colours[static_cast<size_t>(id)] = none || !viewMan ? nullptr : viewMan->findColour(value);
        return;
    }
    if (std::strcmp(key, "graphics") == 0) {
        if (id < 0 || id >= getNumGraphicSlots()) {
            logMessage("%scontrol '%s' has %d graphic slots: 'graphics' id %d is ignored", where(), name,
                       getNumGraphicSlots(), id);
            return;
        }
        AM_Graphic* graphic = none || !viewMan ? nullptr : viewMan->findGraphic(value);
        graphics[static_cast<size_t>(id)] = graphic;
        // A reference is taken for each slot that holds the graphic; "none" or a missing view
        // manager leaves null, which takes none.
        if (graphic) {
            graphic->addReference();
        }
        return;
    }
    std::array<PropertyEntry, kPropertyRoom> rows{};
    const int32_t count = std::clamp(getPropertyNames(rows.data()), 0, kPropertyRoom);
    // The class's rows come before the prototype test, so a row that accepts the key "prototype"
    // would take the line.
    if (AM_PropertyLines::applyValue(rows.data(), count, key, value, name, scriptPosition)) {
        return;
    }
    if ((state & STATE_EDIT) && std::strcmp(key, "prototype") == 0 && viewMan) {
        auto* found = asControl(AM_GuiObject::findChildByName(viewMan->getFirstTopControl(), value));
        // A control that follows itself, directly or through others, would
        // pass every resize round the ring for ever.
        bool cycle = false;
        int32_t steps = 0;
        // Follows the chain from the candidate and looks for this control. If A already follows B
        // and B is told to follow A, the walk starts at A, reaches B, and the ring is found.
        // Naming the control itself is found at the first step. The step limit ends the walk on a
        // chain that never comes to an end.
        for (const AM_ViewControl* c = found; c && !cycle && steps < 10000; c = c->getPrototype(), ++steps) {
            cycle = c == this;
        }
        if (found && !cycle) {
            setPrototype(found);
            return;
        }
        // Only a ring gets here with a control found; a name that matches nothing is left to
        // unknownProperty alone.
        if (found) {
            logMessage("%scontrol '%s' cannot follow '%s': the prototypes would make a ring", where(), name, value);
        }
    }
    unknownProperty(key);
}

// Copies this control with its children and, through nextSelected, the rest of the selection. The
// copy becomes a child of newParent, or of the original's own parent if that is null. Null is
// returned when there is no factory or parent, or when the factory makes nothing; the tree is then
// unchanged.
AM_ViewControl* AM_ViewControl::clone(float dx, float dy, bool withSiblings, AM_ViewControl* newParent)
{
    AM_ViewControl* up = newParent ? newParent : asControl(parent);
    if (!creator || !up) {
        logMessage("ERROR: couldn't clone %s: %s", name, creator ? "it has no parent" : "it has no factory");
        return nullptr;
    }
    // The offset is added to the position within the parent. Children are cloned with 0, 0, as
    // their parent's copy already carries the shift.
    const float rect[4] = {getRelativeX() + dx, getRelativeY() + dy, bounds[2], bounds[3]};
    AM_ViewControl* copy = creator(viewMan, rect);
    if (!copy) {
        logMessage("ERROR: couldn't clone %s: its factory made nothing", name);
        return nullptr;
    }
    // Only the outermost call empties the list. Nested calls for children, siblings and selected
    // controls add to it, so each of them sees the copies made so far.
    if (cloneDepth == 0) {
        clonesInProgress.clear();
    }
    ++cloneDepth;
    clonesInProgress.push_back(copy);

    copy->setVisible(visible, ALL_LAYERS, true);
    // Slots are filled before setState passes on the selected flag: setColourSlot and
    // setGraphicSlot on a selected control change the whole selection instead of the one slot.
    for (int32_t i = 0; i < std::min(getNumColourSlots(), copy->getNumColourSlots()); ++i) {
        copy->setColourSlot(getColour(i), i);
    }
    for (int32_t i = 0; i < std::min(getNumGraphicSlots(), copy->getNumGraphicSlots()); ++i) {
        copy->setGraphicSlot(getGraphic(i), i);
    }
    up->addChildControl(copy, layerMask, true);
    copy->setState(state);
    copy->setPrototype(this);
    copy->setOfferedAndNotWritten(isOffered(), !isWritable(), false);
    // The copy was given the state with this flag still set, so the mark passes from the original
    // to the copy. Clearing it before setState would leave neither of them marked.
    state &= ~STATE_SELECTED;

    copyPropertyValuesTo(copy);
    connectClonePorts(copy);

    if (AM_ViewControl* child = asControl(firstChild)) {
        // One call covers the whole row of children: with true, the first child goes on to its
        // siblings and puts their copies under the same new parent. A failure here leaves the copy
        // of this control in place.
        if (!child->clone(0, 0, true, copy)) {
            std::printf("ERROR: couldn't clone child of %s\n", name);
        }
    }
    // The hook finds the copy complete, with slots, properties, ports and children; siblings and
    // further selected controls come later.
    cloned(copy);
    if (withSiblings) {
        // Siblings are cloned with false, because this loop already visits the whole row; with
        // true, each would walk the rest of it again.
        for (AM_Tree* node = nextSibling; node; node = node->getNextSibling()) {
            AM_ViewControl* sibling = asControl(node);
            if (!sibling) {
                continue;
            }
            if (std::find(clonesInProgress.begin(), clonesInProgress.end(), sibling) == clonesInProgress.end()) {
                sibling->clone(0, 0, false, newParent);
            }
        }
    }
    // The selection is a linked list, and each clone call takes the next link. The null parent
    // puts each copy beside its own original, and the same dx and dy keep the copies in the same
    // arrangement.
    if (nextSelected && std::find(clonesInProgress.begin(), clonesInProgress.end(), nextSelected) ==
                            clonesInProgress.end()) {
        nextSelected->clone(dx, dy, false, nullptr);
    }
    --cloneDepth;
    return copy;
}

// Writes straight into the fields that the copy's rows point to, so no setter runs. Rows without a
// value pointer or of differing kinds are skipped, since the kind decides the type that the
// pointers are cast to.
void AM_ViewControl::copyPropertyValuesTo(AM_ViewControl* copy)
{
    // Property values row by row: the copy is of the same class, so its
    // rows come in the same order.
    std::array<PropertyEntry, kPropertyRoom> from{};
    std::array<PropertyEntry, kPropertyRoom> to{};
    const int32_t rowCount = std::min(std::clamp(getPropertyNames(from.data()), 0, kPropertyRoom),
                                      std::clamp(copy->getPropertyNames(to.data()), 0, kPropertyRoom));
    for (int32_t i = 0; i < rowCount; ++i) {
        const PropertyEntry& source = from[static_cast<size_t>(i)];
        const PropertyEntry& target = to[static_cast<size_t>(i)];
        if (!source.value || !target.value || source.kind != target.kind) {
            continue;
        }
        switch (source.kind) {
        case PropertyEntry::FLOAT: *static_cast<float*>(target.value) = *static_cast<const float*>(source.value); break;
        case PropertyEntry::INTEGER:
            *static_cast<int32_t*>(target.value) = *static_cast<const int32_t*>(source.value);
            break;
        case PropertyEntry::BOOLEAN: *static_cast<bool*>(target.value) = *static_cast<const bool*>(source.value); break;
        case PropertyEntry::TEXT:
            // A capacity includes the terminator: a target of 32 takes at most 31 bytes and the
            // zero. The source's capacity bounds the search for its end, and memmove also copes
            // with both rows pointing to the same buffer.
            if (target.capacity > 0 && source.capacity > 0) {
                const char* text = static_cast<const char*>(source.value);
                const size_t length = std::min(strnlen(text, static_cast<size_t>(source.capacity)),
                                               static_cast<size_t>(target.capacity) - 1);
                char* buffer = static_cast<char*>(target.value);
                std::memmove(buffer, text, length);
                buffer[length] = '\0';
            }
            break;
        default: break;
        }
    }
}

// Chooses a parameter for each port the two controls have in common. Keeping the parameters goes
// before any mode; with mode 0 and no keeping, or without a bridge, this method connects nothing.
void AM_ViewControl::connectClonePorts(AM_ViewControl* copy)
{
    AM_View_Interface* bridge = getBridge();
    const int32_t mode = viewMan ? viewMan->getCloneMode() : 0;
    const bool keep = viewMan && viewMan->getCloneKeepsParameters();
    for (int32_t i = 0; bridge && i < std::min(getNumPorts(), copy->getNumPorts()); ++i) {
        const ParamDef* p = ports[static_cast<size_t>(i)].parameter;
        if (!p) {
            continue;
        }
        const ParamDef* target = nullptr;
        if (keep) {
            target = p;
        } else if (mode >= 1 && mode < kNextModuleMode) {
            // The mode itself is the distance: with mode 3, a port on index 40 leads to a copy on
            // index 43. If no record is found there, the copy's port is not connected.
            target = bridge->getParameterRecord(p->index + mode, false);
        } else if (mode >= kNextModuleMode) {
            // Looks for a parameter of the same short name in the module with the next id, so the
            // position of the parameter within its module does not matter.
            const AM_ModuleDirectoryEntry* next = bridge->getModuleEntry(p->moduleId + 1);
            const std::string shortName(p->shortNameView());
            target = next ? bridge->findParameterIndex(moduleName(next).c_str(), shortName.c_str()) : nullptr;
        }
        if (target) {
            copy->connectParameter(i, target);
        }
    }
}
