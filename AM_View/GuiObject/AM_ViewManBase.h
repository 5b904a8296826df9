#pragma once
// What GUI objects below the control framework ask of their view manager.
//
// The view manager lives in AM_View/, above graphics/; colours and graphics
// reach it only through this interface, so graphics/ never includes the
// control framework. AM_ViewMan implements it; tests use the fake view
// manager of tests/AM_View/support.
//
// Design notes:
// - Graphic chain: the view manager keeps every graphic of the editor in one
//   sibling chain (first and last graphic); a graphic's own children hang
//   below it. The chain owns its graphics (deleting the first deletes all),
//   and the view manager deletes it only after stopping the image loader
//   (graphics/AM_ImageLoader.h).
// - Graphic categories: a fixed table of 9 names that gives a graphic's
//   folder index its meaning; the table is the same for every view manager,
//   so the base answers it.
// - Threads: every operation runs on the editor (host main) thread.

#include <cstdint>

class AM_GuiObject;
class AM_Graphic; // graphics/AM_Graphic.h, known here by pointer only

/// Number of graphic categories (folder indexes 0 to 8).
inline constexpr int32_t kGraphicCategoryCount = 9;

/// The category names, 32-byte entries ended by an empty one: 0 "no path",
/// 1 "Shapes", 2 "Controls", 3 "Panes", 4 "Animations", 5 "Icons",
/// 6 "Stickers", 7 "Other", 8 "Stacks".
extern const char kGraphicCategoryNames[kGraphicCategoryCount + 1][32];

class AM_ViewManBase {
public:
    /// [main] Returns the running object number, then increments it (the
    /// first call returns 0). Every GUI object built with a view manager
    /// takes its id from it at construction.
    virtual int32_t nextObjectInstance() = 0;

    /// [main] The colour of that name anywhere in the colour forest, gradient
    /// elements included (depth-first by name), or null; a null name asks for
    /// the first colour. Automatic colour naming calls it to skip used names.
    virtual AM_GuiObject* findColourObject(const char* name) = 0;

    /// [main] Registers the graphic with the view manager's object host and
    /// appends it after the last graphic of the chain (it becomes first and
    /// last when the chain is empty). The chain owns it from then on. Called
    /// by the folder loader and the GUI-script reader after construction.
    virtual void addGraphic(AM_Graphic* graphic) = 0;

    /// [main] The head of the graphic chain, null when empty; the chain is
    /// walked through the graphics' next links.
    virtual AM_Graphic* getFirstGraphic() = 0;

    /// [main] The graphic of that name in the current skin, else in skin 0,
    /// else null (AM_Graphic::findGraphic from the first graphic).
    virtual AM_Graphic* findGraphic(const char* name) = 0;

    /// [main] The graphic of that name and skin index, or null.
    virtual AM_Graphic* findGraphicInTheme(const char* name, int32_t skinIndex) = 0;

    /// [main] Hands the LED level to the first graphic's setLevel, which
    /// passes it along the chain (multi-frame graphics keep it). The editor
    /// bridge calls it when the engine's LED parameter changes.
    virtual void setLedValue(float level) = 0;

    /// [main] The graphic that the composite view's "Copy Graphic" stored and
    /// the edit-menus control pastes; null at start. Not owned.
    virtual AM_Graphic* getCopiedGraphic() = 0;
    virtual void setCopiedGraphic(AM_Graphic* graphic) = 0;

    /// [main] 9: the number of graphic categories.
    virtual int32_t getGraphicCategoryCount();

    /// [main] The index of the category named exactly `name`; 0 ("no path")
    /// when none is, or for a null name.
    virtual int32_t findGraphicCategory(const char* name);

    /// [main] The category's name; "no path" for an index outside 0 to 8.
    virtual const char* getGraphicCategoryName(int32_t index);

protected:
    ~AM_ViewManBase() = default;
};
