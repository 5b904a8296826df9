#pragma once
// A stand-in for the view manager in tests of GUI objects, graphics and
// (later) controls: an object host, object numbers, a colour chain, a graphic
// chain with skins, the LED level and the copied graphic. It implements
// AM_ViewManBase as AM_ViewMan does and nothing more; tests reach its chains
// and host directly.

#include "AM_View/GuiObject/AM_ViewManBase.h"
#include "AudioModulesFrame/AM_Object.h"

#include <cstdint>

class AM_GuiObject;
class AM_Graphic;

class AM_FakeViewMan : public AM_ViewManBase {
public:
    /// A host with room for hostCapacity objects (the view manager's has
    /// 10000; a small one makes registrations move the table).
    explicit AM_FakeViewMan(int32_t hostCapacity = 10000);
    /// Deletes the graphic and colour chains, then the host. A test that runs
    /// an image loader stops it first.
    virtual ~AM_FakeViewMan();

    AM_FakeViewMan(const AM_FakeViewMan&) = delete;
    AM_FakeViewMan& operator=(const AM_FakeViewMan&) = delete;

    int32_t nextObjectInstance() override;
    AM_GuiObject* findColourObject(const char* name) override;
    void addGraphic(AM_Graphic* graphic) override;
    AM_Graphic* getFirstGraphic() override;
    AM_Graphic* findGraphic(const char* name) override;
    AM_Graphic* findGraphicInTheme(const char* name, int32_t skinIndex) override;
    void setLedValue(float level) override;
    AM_Graphic* getCopiedGraphic() override;
    void setCopiedGraphic(AM_Graphic* graphic) override;

    /// Registers the colour and appends it to the colour chain (owned).
    void addColour(AM_GuiObject* colour);

    /// Unlinks one graphic of the chain (first and last follow) and deletes
    /// it with its children.
    void removeGraphic(AM_Graphic* graphic);

    /// Sends a message to every registered object whose mask meets `mask`
    /// (all for 0), as the view manager's own broadcasts do.
    void broadcast(uint32_t mask, int32_t type, int32_t value, void* data);

    AM_ObjectHost& getHost() { return host; }
    AM_Graphic* getLastGraphic() { return lastGraphic; }
    void setCurrentSkin(int32_t skinIndex) { currentSkin = skinIndex; }
    /// The number the next nextObjectInstance() returns.
    void setNextInstance(int32_t next) { nextInstance = next; }

private:
    AM_ObjectHost host;
    int32_t nextInstance = 0;
    int32_t currentSkin = 0;
    AM_GuiObject* firstColour = nullptr;
    AM_Graphic* firstGraphic = nullptr;
    AM_Graphic* lastGraphic = nullptr;
    AM_Graphic* copiedGraphic = nullptr;
};
