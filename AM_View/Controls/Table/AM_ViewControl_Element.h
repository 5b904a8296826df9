#pragma once
// AM_ViewControl_Element: the base of the parts of a table control that are
// not controls of the tree: its columns and toolbar buttons. An element
// declares colour and graphic slots by name and inspector properties; the
// table merges them into its own slot names and property list, and writes
// into each slot entry the index of the table slot of that name.
//
// Threads: the editor (host main) thread only.

#include "AM_View/GuiObject/AM_GuiObject.h"

#include <cstdint>
#include <string>
#include <vector>

/// One slot an element declares: a name (at most 31 characters) and the
/// member that receives the table's slot index for that name.
struct AM_ElementSlot {
    char name[32] = {};
    int32_t* target = nullptr;
};

/// The graphic slots of an element, as the table collects them.
class IView_GraphicInfoProvider {
public:
    virtual int32_t getNumGraphicSlots() = 0;
    /// [main] Entry i, or null outside the list.
    virtual const AM_ElementSlot* getGraphicSlot(int32_t i) = 0;

protected:
    ~IView_GraphicInfoProvider() = default;
};

/// The colour slots of an element.
class IView_ColourInfoProvider {
public:
    virtual int32_t getNumColourSlots() = 0;
    /// [main] Entry i, or null outside the list.
    virtual const AM_ElementSlot* getColourSlot(int32_t i) = 0;

protected:
    ~IView_ColourInfoProvider() = default;
};

class AM_ViewControl_Element : public iView_PropertyInterface,
                               public IView_GraphicInfoProvider,
                               public IView_ColourInfoProvider {
public:
    AM_ViewControl_Element() = default;
    virtual ~AM_ViewControl_Element() = default;

    AM_ViewControl_Element(const AM_ViewControl_Element&) = delete;
    AM_ViewControl_Element& operator=(const AM_ViewControl_Element&) = delete;

    int32_t getPropertyNames(PropertyEntry* out) override = 0;
    int32_t getNumGraphicSlots() override;
    const AM_ElementSlot* getGraphicSlot(int32_t i) override;
    int32_t getNumColourSlots() override;
    const AM_ElementSlot* getColourSlot(int32_t i) override;

    /// [any] A property name cut to 30 bytes, never inside a UTF-8 character.
    static std::string propertyName(const std::string& name);
    /// Bytes a property name of an element keeps.
    static constexpr size_t PROPERTY_NAME_BYTES = 30;

protected:
    /// [main] Appends a slot entry (the name cut to 31 bytes).
    void addColourSlot(const char* slotName, int32_t* target);
    void addGraphicSlot(const char* slotName, int32_t* target);

    std::vector<AM_ElementSlot> colourSlots;
    std::vector<AM_ElementSlot> graphicSlots;
};
