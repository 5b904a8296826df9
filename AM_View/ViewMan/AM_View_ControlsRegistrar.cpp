/*
 * Keeps one list of control types and one set of shared value formatters for the whole process,
 * and makes controls from them. The first acquire builds and fills both, and the release of the
 * last user deletes them, so pointers handed out here hold only while a user is counted. Lookups
 * by type name go through findType, on which registering, replacing a creator and creating
 * controls all rely. A type without a creator can be found and listed but yields no control. For
 * an engine module, the parameter list is turned into rows of controls bound to their parameters.
 */
#include "AM_View/ViewMan/AM_View_ControlsRegistrar.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "AudioModulesFrame/AM_ValueToString.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

namespace {

// The process-wide registry and the editors that hold it. Only the host's
// main thread opens and closes editors, so neither is locked.
AM_View_ControlsRegistrar* processRegistrar = nullptr;
// Between calls this is above zero exactly while processRegistrar is set; acquire and release
// change the two together.
int32_t processUsers = 0;

// Parameters with any of these flags get no automatic control (hidden from
// menus 0x100, not re-sent by meters 0x10000000).
constexpr uint32_t kNoAutomaticControl = AM_ParamFlagHidden | AM_ParamFlagNotSaved;
// Serves as the left and top border, the gap between neighbours in a row and the strip kept free
// at the right edge.
constexpr float kMargin = 12.0f;
constexpr float kRowGap = 24.0f;

} // namespace

// Members are initialised in the order the class declares them, host first, so host.get() already
// points to a live host when the formatter registry takes it.
AM_View_ControlsRegistrar::AM_View_ControlsRegistrar()
    : host(std::make_unique<AM_ObjectHost>(OBJECT_HOST_CAPACITY, "ObjectHost")),
      sharedObjects(std::make_unique<AM_ValueToStringRegistry>(host.get()))
{
}

AM_View_ControlsRegistrar::~AM_View_ControlsRegistrar()
{
    // The formatters leave the host before it goes.
    sharedObjects.reset();
    types.clear();
    host.reset();
}

void AM_View_ControlsRegistrar::assertMainThread()
{
#ifndef NDEBUG
    // The thread of the first call becomes the owner for the rest of the process, even after the
    // last editor has released the registry.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id() && "the editor's registry and script reader are main-thread only");
#endif
}

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::acquire()
{
    assertMainThread();
    if (!processRegistrar) {
        processRegistrar = new AM_View_ControlsRegistrar();
        processRegistrar->registerBuiltinTypes();
        processRegistrar->registerBuiltinFormatters();
    }
    ++processUsers;
    return processRegistrar;
}

void AM_View_ControlsRegistrar::release()
{
    assertMainThread();
    // Keeps the count from going negative: at -1 the next acquire would return a registry with a
    // count of 0, and its own release would then never delete it.
    if (processUsers <= 0)
        return;
    if (--processUsers == 0) {
        delete processRegistrar;
        processRegistrar = nullptr;
    }
}

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::instance()
{
    assertMainThread();
    return processRegistrar;
}

int32_t AM_View_ControlsRegistrar::getUserCount()
{
    return processUsers;
}

bool AM_View_ControlsRegistrar::registerType(const ControlTypeRecord& record, int32_t tag)
{
    if (findType(record.name))
        return false;
    auto copy = std::make_unique<ControlTypeRecord>(record);
    copy->name[sizeof copy->name - 1] = '\0';
    copy->next = nullptr;
    copy->tag = tag;
    // The new record is linked before it joins the vector, while back() is still the previous last
    // one. Records live on the heap, so a growing vector moves only the owning pointers; the next
    // links and the pointers findType returned stay valid.
    if (!types.empty())
        types.back()->next = copy.get();
    types.push_back(std::move(copy));
    return true;
}

void AM_View_ControlsRegistrar::registerBuiltinTypes()
{
    // Tags start at 1, because getCreatorTag answers 0 for a creator it does not know.
    for (int32_t i = 0; i < kBuiltinControlTypeCount; ++i)
        registerType(kBuiltinControlTypes[i], i + 1);
}

bool AM_View_ControlsRegistrar::setCreator(const char* typeName, AM_ControlFactory creator)
{
    // The cast is allowed because the list holds its records as non-const; findType only hands out
    // a const view of them.
    auto* record = const_cast<ControlTypeRecord*>(findType(typeName));
    if (!record)
        return false;
    record->creator = creator;
    return true;
}

const ControlTypeRecord* AM_View_ControlsRegistrar::findType(const char* typeName) const
{
    if (!typeName)
        return nullptr;
    for (const auto& record : types) {
        // The comparison stays inside the name array, and a typeName too long to fit there with
        // its terminator matches nothing.
        if (std::strncmp(record->name, typeName, sizeof record->name) == 0 &&
            std::strlen(typeName) < sizeof record->name)
            return record.get();
    }
    return nullptr;
}

const ControlTypeRecord* AM_View_ControlsRegistrar::getFirstType() const
{
    return types.empty() ? nullptr : types.front().get();
}

int32_t AM_View_ControlsRegistrar::getTypeCount() const
{
    return static_cast<int32_t>(types.size());
}

int32_t AM_View_ControlsRegistrar::getCreatorTag(AM_ControlFactory creator) const
{
    if (!creator)
        return 0;
    // Types may share a creator; the one registered first then gives the tag.
    for (const auto& record : types) {
        if (record->creator == creator)
            return record->tag;
    }
    return 0;
}

AM_ViewControl* AM_View_ControlsRegistrar::create(const char* typeName, AM_ViewManBase* viewMan,
                                                  const float* rect) const
{
    const ControlTypeRecord* record = findType(typeName);
    if (!record || !record->creator)
        return nullptr;
    float bounds[4] = {0.0f, 0.0f, record->defaultWidth, record->defaultHeight};
    if (rect)
        std::copy(rect, rect + 4, bounds);
    return record->creator(viewMan, bounds);
}

AM_ValueToStringObject* AM_View_ControlsRegistrar::addSharedObject(std::unique_ptr<AM_ValueToStringObject> object)
{
    if (!object)
        return nullptr;
    return sharedObjects->addValueToStringObject(std::move(object));
}

void AM_View_ControlsRegistrar::registerBuiltinFormatters()
{
    sharedObjects->addStandardFormatters();
    addSharedObject(std::make_unique<AM_BtnValueToStringObject>("bipolarUnipolar", "Bipolar", "Unipolar"));
}

AM_Object* AM_View_ControlsRegistrar::findSharedObject(const char* name) const
{
    return name ? sharedObjects->findValueToStringObject(name) : nullptr;
}

AM_ValueToStringObject* AM_View_ControlsRegistrar::getFirstSharedObject() const
{
    return sharedObjects->getRoot();
}

int32_t AM_View_ControlsRegistrar::getSharedObjectCount() const
{
    return sharedObjects->getCount();
}

// Parameters are visited in index order and placed from left to right. The position moves on only
// after a control was made, so skipped parameters leave no hole in a row.
int32_t AM_View_ControlsRegistrar::createParameterControls(AM_ViewManBase& viewMan, AM_ViewControl* container,
                                                           int32_t module) const
{
    AM_View_Interface* bridge = viewMan.getViewInterface();
    if (!bridge || !container)
        return 0;
    const float usableWidth = container->getBounds()[2] - kMargin;
    float x = kMargin;
    float y = kMargin;
    float rowHeight = 0.0f;
    int32_t made = 0;
    const int32_t count = bridge->getNumParameters();
    for (int32_t index = 0; index < count; ++index) {
        const ParamDef* parameter = bridge->getParameterRecord(index, false);
        if (!parameter || (parameter->flags & kNoAutomaticControl) || parameter->moduleId != module)
            continue;
        const char* kind = nullptr;
        switch (parameter->kind()) {
        case 1:
        case 2:
            kind = "Knob";
            break;
        case 0:
            kind = parameter->minimum == 0.0f && parameter->maximum == 1.0f ? "Button On-Off" : "Display";
            break;
        default:
            // This continues the for loop, not the switch: the parameter gets no control.
            continue;
        }
        const ControlTypeRecord* record = findType(kind);
        if (!record || !record->creator)
            continue;
        const float width = record->defaultWidth;
        const float height = record->defaultHeight;
        // In a container 200 wide the usable width is 188. Controls 60 wide go to x = 12 and 84;
        // the third would end at 156 + 60 = 216, so it starts a new row at x = 12. With a height
        // of 60 that row lies at y = 12 + 60 + 24 = 96. A control wider than the usable width is
        // still placed, at the left margin.
        if (x + width > usableWidth) {
            y += rowHeight + kRowGap;
            x = kMargin;
        }
        // Every control comes from its creator with its own name label; a
        // clone of the kind's first control would be the same control.
        const float rect[4] = {x, y, width, height};
        AM_ViewControl* control = record->creator(&viewMan, rect);
        if (!control)
            continue;
        container->addChildControl(control, AM_ViewControl::ALL_LAYERS, true);
        if (record->captionPlacement != 0)
            control->addCaptionLabel(static_cast<int32_t>(record->captionPlacement));
        // Only port 0 is bound to the parameter; a control without ports stays in place unbound.
        if (control->getNumPorts() > 0)
            control->connectParameter(0, parameter);
        x += width + kMargin;
        rowHeight = std::max(rowHeight, height);
        control->setEditMode(true);
        control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        ++made;
    }
    return made;
}
