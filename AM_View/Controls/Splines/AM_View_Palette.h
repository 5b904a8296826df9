#pragma once
// AM_View_Palette ("Palette", 24 x 103): a strip of square tool cells that
// another control, the palette's client, offers. A client is any control
// that also derives from iPaletteClient; the palette copies the primary
// client's shown entries (at most 16), draws each as a labelled cell
// (highlighted while on) and hands a click on a clickable cell back to the
// client, which decides what it means and asks for a refresh.
//
// Design notes:
// - Slots: up to eight clients, slot 0 the primary one (the only one that
//   supplies cells and hears clicks). A client is in at most one slot of at
//   most one palette: attaching it elsewhere moves it, a ninth one is
//   refused and keeps its link.
// - Lifetimes: a client's destructor detaches it from its palette; a
//   palette's destructor clears the links of its clients. Neither side is
//   left holding a freed pointer, in either order of destruction.
// - The entry array is read only inside updateEntries (every drawing and
//   every client request runs it); the copies stay when the primary client
//   goes, and are drawn, but clicks do nothing until slot 0 is filled again.
// - Cells are laid out from the bounds' corner, one cell size (the width of
//   a vertical palette, the height of a horizontal one) each, and may lie
//   beyond the palette's edge; a point on an edge two cells share reaches both.
// - GUI script: one 'client' PROPERTY line per filled slot, written with
//   the slot number and read by name (the id is not used: lines fill the
//   first empty slots in order).
// - Threads: the editor (host main) thread only.

#include "AM_View/AM_ViewControl.h"

#include <cstdint>

class AM_View_Palette;

/// One cell a palette client offers (copied whole by the palette).
struct PaletteEntry {
    /// Four-character code chosen by the client ('Cut '); 0 ends the list.
    uint32_t id = 0;
    /// Drawn in the cell; zero-terminated.
    char label[60] = {};
    /// 0: the entry gets no cell and takes no room.
    uint8_t shown = 0;
    /// Clients set it to 1; the palette does not read it.
    uint8_t reserved = 0;
    /// Non-zero: the cell is drawn highlighted.
    uint8_t on = 0;
    /// 1 (an independent switch) or 2 (one of a set of exclusive modes): the
    /// cell takes clicks; any other value: it is only drawn.
    uint32_t kind = 0;
};

/// The side a control adds beside AM_ViewControl to serve a palette.
class iPaletteClient {
public:
    iPaletteClient() = default;
    iPaletteClient(const iPaletteClient&) = delete;
    iPaletteClient& operator=(const iPaletteClient&) = delete;

    /// [main] Detaches the client from its palette, if any.
    virtual ~iPaletteClient();

    /// [main] The client's first entry; the array ends at the first entry
    /// whose id is 0 and must stay valid while updateEntries runs.
    virtual const PaletteEntry* getPaletteEntries() = 0;

    /// [main] A clickable cell was clicked; requested is the opposite of the
    /// entry's on flag at the time of the click.
    virtual void paletteEntryClicked(uint32_t id, bool requested) = 0;

    /// [main] The palette the client is attached to, or null.
    AM_View_Palette* getPalette() const { return palette; }

private:
    friend class AM_View_Palette;
    /// Written only by the palettes.
    AM_View_Palette* palette = nullptr;
};

class AM_View_Palette : public AM_ViewControl {
public:
    static constexpr int32_t MAX_CLIENTS = 8;
    static constexpr int32_t MAX_ENTRIES = 16;
    static constexpr int32_t COLOUR_BACKGROUND = 0;
    static constexpr int32_t COLOUR_BORDER = 1;
    static constexpr int32_t COLOUR_HIGHLIGHT = 2;
    static constexpr int32_t COLOUR_TEXT = 3;
    static constexpr int32_t GRAPHIC_BACKGROUND = 0;
    /// Command of the "Palette Clients" entries (kind in the low 16 bits).
    static constexpr int32_t CLIENT_COMMAND = 16;

    /// [main] "Palette <id>": vertical, no clients, no cells; four colours,
    /// three graphics, no ports, no timer.
    AM_View_Palette(AM_ViewManBase* viewMan, const float rect[4]);
    /// [main] Clears the links of the clients that point here.
    ~AM_View_Palette() override;
    /// [main] The registry entry "Palette".
    static AM_ViewControl* create(AM_ViewManBase* viewMan, const float rect[4]);

    const char* getTypeName() const override { return "Palette"; }
    /// [main] "Vertical", then the base rows.
    int32_t getPropertyNames(PropertyEntry* out) override;

    /// [main] Attach: the client leaves its slots here (and its old palette)
    /// and takes the first empty slot; with none free it stays unattached
    /// and its link unchanged. Detach: it leaves its slots here.
    virtual void setClient(iPaletteClient* client, bool attach);
    /// [main] Whether any slot holds the client.
    virtual bool isClient(const iPaletteClient* client) const;
    /// [main] Copies the primary client's shown entries and lays out their
    /// cells (nothing without a primary client), then redraws.
    virtual void updateEntries();

    /// [main] A click on the cells: each clickable cell containing the point
    /// (edges included) goes to the primary client. False without one.
    bool mouseDown(const float point[2], int32_t modifiers) override;
    /// [main] None of these does anything (the wheel does not reach the parent).
    void mouseDrag(const float point[2]) override;
    void mouseUp(const float point[2]) override;
    void doubleClick(const float point[2], int32_t modifiers) override;
    void mouseWheel(float step, int32_t modifiers) override;
    void onTimer() override;
    void draw(AM_Context& context) override;

    /// [main] The base entries, then the "Palette Clients" submenu: every
    /// palette client of the editor not being disposed, ticked when here.
    int32_t buildEditMenu(const float point[2], bool show) override;
    /// [main] A "Palette Clients" entry attaches or detaches its client.
    bool handleMenuCommand(const float point[2], int32_t menuTag, int32_t index, const AM_MenuEntry& entry) override;
    /// [main] The base lines, then one 'client' line per filled slot.
    void writeLayoutProperties(std::FILE* file) override;
    /// [main] 'client': the named control, when it is a palette client, is
    /// attached; a name that finds nothing goes to the base.
    void readLayoutProperty(const char* key, int32_t id, const char* value) override;

    iPaletteClient* getClient(int32_t slot) const;
    int32_t getEntryCount() const { return entryCount; }
    const PaletteEntry& getEntry(int32_t i) const { return entries[i & (MAX_ENTRIES - 1)]; }
    const float* getCellRect(int32_t i) const { return cellRects[i & (MAX_ENTRIES - 1)]; }

    bool vertical = true;

private:
    void addClientEntries(int32_t submenu, AM_ViewControl* node);

    iPaletteClient* clients[MAX_CLIENTS] = {};
    PaletteEntry entries[MAX_ENTRIES] = {};
    float cellRects[MAX_ENTRIES][4] = {};
    int32_t entryCount = 0;
};
