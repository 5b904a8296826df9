#pragma once
// What GUI objects below the control framework ask of their view manager.
//
// The view manager lives in AM_View/, above graphics/; colours and graphics
// reach it only through this interface, so graphics/ never includes the
// control framework. AM_ViewMan implements it.

#include <cstdint>

class AM_GuiObject;

class AM_ViewManBase {
public:
    /// [main] Returns the running object number, then increments it (the
    /// first call returns 0). Every GUI object built with a view manager
    /// takes its id from it at construction.
    virtual int32_t nextObjectId() = 0;

    /// [main] The colour of that name anywhere in the colour forest, gradient
    /// elements included (depth-first by name), or null; a null name asks for
    /// the first colour. Automatic colour naming calls it to skip used names.
    virtual AM_GuiObject* findColourObject(const char* name) = 0;

protected:
    ~AM_ViewManBase() = default;
};
