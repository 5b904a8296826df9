#pragma once
// AM_View_ControlsRegistrar: the process-wide control-type registry. It maps
// every type name a GUI script, the skin editor or the view manager may
// create ("Knob", "Pane", "Button On-Off" ...) to a creator, a default size
// and the placement of an automatic name label, and it holds the editor's
// shared named objects (the value formatters PARAMETER lines name).
//
// Design notes:
// - Data: the 83 built-in rows (AM_BuiltinControlTypes.h) are copied into the
//   type list in registration order; a row whose class is not in this build
//   has no creator, keeps its name and size, and creates no control.
// - Life: acquire() by the first editor of the process creates the registry
//   and registers the built-in types and formatters; every further editor
//   only counts. release() by the last editor destroys it, so the next editor
//   builds it anew. Types and formatters are never removed in between.
// - Lookups compare type names exactly, with case ("knob" is not "Knob").
// - Ownership: type records and shared objects belong to the registry; the
//   controls it creates belong to the caller until they join a tree.
// - Threads: the host's main thread only; nothing here locks (debug builds
//   assert the thread).

#include "AM_View/AM_ViewControl.h"
#include "AudioModulesFrame/ObjectTree/AM_Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_ValueToStringObject;
class AM_ValueToStringRegistry;
class AM_ViewManBase;

// ControlTypeRecord, one registered control type, is declared with the
// view-manager interface (AM_View/GuiObject/AM_ViewManBase.h).

class AM_View_ControlsRegistrar {
public:
    /// Placement codes of captionPlacement.
    static constexpr uint32_t CAPTION_CENTRED_BELOW = 0x1700;
    static constexpr uint32_t CAPTION_LEFT_BELOW = 0x1100;
    /// Places of the registry's object host.
    static constexpr int32_t OBJECT_HOST_CAPACITY = 256;

    /// [main] An empty registry: no types, no shared objects, its object host
    /// "ObjectHost". Tests build their own; editors share the process one.
    AM_View_ControlsRegistrar();
    /// [main] Frees the type records, the shared objects and the host.
    virtual ~AM_View_ControlsRegistrar();

    AM_View_ControlsRegistrar(const AM_View_ControlsRegistrar&) = delete;
    AM_View_ControlsRegistrar& operator=(const AM_View_ControlsRegistrar&) = delete;

    // --- The process-wide registry -------------------------------------------

    /// [main] An editor opens (AM_ViewMan::openGUI's registerBuiltins): the
    /// first call of the process (or the first after the last release)
    /// creates the registry and registers the built-in types and the value
    /// formatters; every call counts one user. Returns the registry.
    static AM_View_ControlsRegistrar* acquire();
    /// [main] An editor closes (closeGUI): one user less; the last one
    /// destroys the registry. A release without an acquire is ignored.
    static void release();
    /// [main] The registry while an editor holds it, else null.
    static AM_View_ControlsRegistrar* instance();
    /// [main] Editors holding the registry now.
    static int32_t getUserCount();

    // --- Types ----------------------------------------------------------------

    /// [main] Appends a copy of record with that tag (next cleared) unless a
    /// type of its name is registered; false then (the first one stays).
    bool registerType(const ControlTypeRecord& record, int32_t tag);
    /// [main] registerType for the 83 built-in rows in order (tag = row number).
    void registerBuiltinTypes();
    /// [main] Gives a registered type another creator (name, size, label and
    /// tag stay): tests stand a test class in for a class this build lacks,
    /// for as long as the registry lives. False for a type not registered.
    bool setCreator(const char* typeName, AM_ControlFactory creator);
    /// [main] The record of exactly that name, or null (also for null).
    const ControlTypeRecord* findType(const char* typeName) const;
    /// [main] The first record in registration order (the skin editor lists
    /// them through next), null while empty.
    const ControlTypeRecord* getFirstType() const;
    /// [main] Number of registered types.
    int32_t getTypeCount() const;
    /// [main] The tag of the record whose creator is creator; 0 when none.
    int32_t getCreatorTag(AM_ControlFactory creator) const;

    /// [main] A new, unattached control of that type: the creator gets rect
    /// unchanged, or (0, 0, default width, default height) without one.
    /// Null for a type that is not registered or has no creator in this build.
    AM_ViewControl* create(const char* typeName, AM_ViewManBase* viewMan, const float* rect) const;

    // --- Shared named objects (the value formatters) --------------------------

    /// [main] Registers a formatter unless one of its name is registered:
    /// answers the registered one of that name (the offered one is deleted
    /// when it was refused). The registered one joins the object host.
    AM_ValueToStringObject* addSharedObject(std::unique_ptr<AM_ValueToStringObject> object);
    /// [main] The 13 formatters, in order: "generic", "ratio", "hertz",
    /// "msec", "percent", "mix", "balance", "dbval", "ips", "onoff", "empty",
    /// "onetwo", "bipolarUnipolar".
    void registerBuiltinFormatters();
    /// [main] The shared object of that name, or null.
    AM_Object* findSharedObject(const char* name) const;
    /// [main] The head of the shared objects (their sibling chain), or null.
    AM_ValueToStringObject* getFirstSharedObject() const;
    int32_t getSharedObjectCount() const;
    AM_ObjectHost& getObjectHost() { return *host; }

    /// [main] Debug builds: asserts that every call comes from the thread of
    /// the first call (the host's main thread). Nothing in release builds.
    static void assertMainThread();

    // --- Controls for a module's parameters ------------------------------------

    /// [main] One control per parameter of engine module `module` inside
    /// container (in edit mode, visible on all layers): types 1 and 2 get a
    /// "Knob", type 0 with range 0..1 a "Button On-Off", other type 0 a
    /// "Display"; other types, parameters with a flag of 0x10000100 and
    /// parameters of other modules none. Rows of (default size + 12) from
    /// (12, 12), wrapped when a control would pass the container's width
    /// minus 12; the first control of a kind gets its name label, the
    /// further ones are clones of it. Returns the number of controls made.
    int32_t createParameterControls(AM_ViewManBase& viewMan, AM_ViewControl* container, int32_t module) const;

private:
    std::unique_ptr<AM_ObjectHost> host;
    std::vector<std::unique_ptr<ControlTypeRecord>> types;
    std::unique_ptr<AM_ValueToStringRegistry> sharedObjects;
};
