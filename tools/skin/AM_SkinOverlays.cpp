// The overlay panes over the pages: the preset browser, the tag pane, the
// module preset lists a module-preset saver shows, and the links pane; and
// the top bar's buttons that open the browser, the tag pane and the
// preferences. Every overlay is hidden when the editor opens; its button or
// its own close button shows and hides it.
//
// The browser's partners are found by name from the browser (its subtree,
// then its following siblings): the three column stacks follow it inside
// "PresetBrowserOVL" and are laid out by it ("columns" 4: the folder tree
// one share, the preset list two or three, the preset information one).

#include "tools/skin/AM_SkinLayout.h"
#include "tools/skin/AM_SkinWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace AM_SkinLayout::detail {

namespace {

constexpr float kBarHeight = 22.0f;

// Buttons' panes, written after the overlays: a "clientpane" line names a
// control the reader must already have.
std::vector<std::pair<std::string, std::string>>& pendingPanes()
{
    static std::vector<std::pair<std::string, std::string>> list;
    return list;
}

// The overlays' own colours, and the browser's database indicator looks.
void writeOverlayColours(Writer& out)
{
    const char* colours[][2] = {
        {"overlayBack", "1a1e24ff"},        {"overlayFrame", "f0a23cff"},  {"listBack", "14171bff"},
        {"listHilite", "8a5d22ff"},         {"scrollBar", "5a6675ff"},     {"tagOn", "f0a23cff"},
        {"Scan Off:Background", "2e353fff"}, {"Scan Off:Frame", "4d5766ff"}, {"Scan Off:Text", "a9b3bfff"},
        {"Scan Off:Progress", "4d5766ff"},  {"Scan On :Background", "3b4450ff"}, {"Scan On :Frame", "f0a23cff"},
        {"Scan On :Text", "dde3eaff"},      {"Scan On :Progress", "8a5d22ff"},
    };
    for (const auto& colour : colours) {
        out.line("COLOUR name='%s' rgba='%s'", colour[0], colour[1]);
    }
    out.blank();
}

// A caption over a control, clicks going through to it.
void caption(Writer& out, const std::string& owner, float w, float h, const char* text)
{
    out.label(owner + "Label", 2, 0, w - 4, h, owner, text, "textLight", 12, 1, true);
}

// A button that toggles its pane (lit while the pane is shown).
void paneButton(Writer& out, const std::string& name, float x, float y, float w, const std::string& parent,
                const char* text, const char* pane)
{
    out.control("Button On-Off", name, x, y, w, kBarHeight, parent, 0xffffffffu);
    out.colours(name, {"buttonOff", "border", "none", "accentDim"});
    pendingPanes().emplace_back(name, pane);
    caption(out, name, w, kBarHeight, text);
}

// A button the browser sets up (action, value shown) with its caption.
void browserButton(Writer& out, const std::string& name, float x, float y, float w, const std::string& parent,
                   const char* text)
{
    out.control("Button On-Off", name, x, y, w, kBarHeight, parent, 0xffffffffu);
    out.colours(name, {"buttonOff", "border", "none", "accentDim"});
    caption(out, name, w, kBarHeight, text);
}

// An overlay pane: hidden at the start, framed, with its title and a close
// button; a child of `parent` (hidden with it).
void overlayPane(Writer& out, const std::string& name, float x, float y, float w, float h, const char* title,
                 const char* parent = "Skin")
{
    out.blank();
    out.control("Pane", name, x, y, w, h, parent, 0xffffffffu);
    out.colours(name, {"overlayBack", "overlayFrame"});
    out.property(name, "hideOnInit", 0, "YES");
    out.label(name + " Title", 8, 8, 300, kBarHeight, name, title, "accent", 14, 0, false);
    paneButton(out, name + " Close", w - 40, 8, 32, name, "X", name.c_str());
}

void writeBrowser(Writer& out)
{
    const std::string ovl = "PresetBrowserOVL";
    out.blank();
    out.line("// The preset browser: mode buttons, search field and database state above,");
    out.line("// the folder tree (or the tag filter), the preset list and the preset");
    out.line("// information in columns, the display root, restore and save below.");
    out.control("Pane", ovl, 0, Metrics::PAGE_TOP, Metrics::WIDTH, Metrics::PAGE_HEIGHT, "Skin", 0xffffffffu);
    out.colours(ovl, {"overlayBack", "overlayFrame"});
    out.property(ovl, "hideOnInit", 0, "YES");

    // The browser spans the rows above and below its columns (its margins),
    // so a press on the display path label, which lets presses through,
    // reaches it: a right click there opens the display-root menu.
    out.control("PresetBrowser", "PresetBrowser", 0, 8, Metrics::WIDTH, 520, ovl, 0xffffffffu);
    // The database indicator's looks, ready and scanning: without them its
    // word was drawn dark on the dark bar.
    out.colours("PresetBrowser", {"none", "none", "Scan Off:Background", "Scan Off:Frame", "Scan Off:Text",
                                  "Scan Off:Progress", "Scan On :Background", "Scan On :Frame", "Scan On :Text",
                                  "Scan On :Progress"});
    out.property("PresetBrowser", "columns", 0, "4");
    out.property("PresetBrowser", "spacing", 0, "6");
    out.property("PresetBrowser", "margin H", 0, "8");
    out.property("PresetBrowser", "margin V", 0, "28");

    // The columns (the browser sets their bounds); their views fill them.
    const auto stack = [&](const std::string& name, float x, float w, const std::string& parent) {
        out.control("Layout-Stack", name, x, 40, w, 456, parent, 0xffffffffu);
        out.property(name, "Resize Type H", 0, "1");
        out.property(name, "Resize Type V", 0, "1");
    };
    stack("_PresetManagerStack", 8, 291, ovl);
    stack("_PresetManagerFrameStack", 0, 291, "_PresetManagerStack");
    out.control("PresetManager", "_PresetManagerView", 0, 0, 291, 456, "_PresetManagerFrameStack", 0xffffffffu);
    out.colours("_PresetManagerView", {"listBack", "textLight", "listHilite", "textLight", "border", "scrollBar"});
    stack("_TagFilterFrameStack", 0, 291, "_PresetManagerStack");
    out.control("TagFilter", "_TagFilterView", 0, 0, 291, 456, "_TagFilterFrameStack", 0xffffffffu);
    out.property("_TagFilterView", "Resize Type H", 0, "1");
    out.property("_TagFilterView", "Resize Type V", 0, "1");
    out.colours("_TagFilterView", {"listBack", "border", "groupBack", "accent", "border", "border", "border",
                                   "buttonOff", "border", "textLight", "tagOn", "tagOn", "textDark", "pairBack",
                                   "border", "textDim", "displayBack", "border", "scrollBar"});
    stack("_PresetSelectorStack", 305, 583, ovl);
    out.control("PresetSelector", "_PresetSelectorView", 0, 0, 583, 456, "_PresetSelectorStack", 0xffffffffu);
    out.colours("_PresetSelectorView", {"listBack", "textLight", "listHilite", "textLight", "border", "scrollBar"});
    stack("_PresetInspectorStack", 894, 298, ovl);
    out.control("PresetInspector", "_PresetInspectorView", 0, 0, 298, 456, "_PresetInspectorStack", 0xffffffffu);
    out.colours("_PresetInspectorView", {"listBack", "border", "groupBack", "accent", "border", "border", "buttonOff",
                                         "border", "textLight", "none", "textLight", "none", "textDim", "none",
                                         "textDim", "displayBack", "border", "scrollBar"});

    // The browser looks its partners up after itself in the tree.
    browserButton(out, "_DirectoryButton", 8, 8, 96, ovl, "Folders");
    browserButton(out, "_SearchButton", 108, 8, 96, ovl, "Search");
    out.control("TextInput", "_SearchTextInput", 212, 8, 380, kBarHeight, ovl, 0xffffffffu);
    out.colours("_SearchTextInput",
                {"listBack", "displayBack", "textLight", "textInactive", "textDim", "textInactive", "accent"});
    // The words searched read at the size of the rows they find.
    out.property("_SearchTextInput", "FontSize", 0, "11");
    out.control("StateButton", "_DatabaseUpdateIndicator", 600, 8, 80, kBarHeight, ovl, 0xffffffffu);
    browserButton(out, "_ShowJunkButton", 688, 8, 96, ovl, "Hide Junk");
    browserButton(out, "_ShowTagInspectorButton", 788, 8, 96, ovl, "Tag Info");
    browserButton(out, "_ViewMenuButtonPS", 1064, 8, 88, ovl, "View");
    browserButton(out, "_ViewMenuButtonPI", 1064, 8, 88, ovl, "View");
    paneButton(out, "BrowserClose", 1160, 8, 32, ovl, "X", ovl.c_str());

    out.control("Layout-Stack", "_DisplayRootStack", 8, 506, 400, kBarHeight, ovl, 0xffffffffu);
    out.label("_DisplayPathLabel", 0, 0, 400, kBarHeight, "_DisplayRootStack", "/", "textDim", 12, 0, true);
    browserButton(out, "_RestoreButton", 416, 506, 80, ovl, "Restore");
    out.label("_RestoreLabel", 504, 506, 300, kBarHeight, ovl, "", "textDim", 12, 0, false);
    paneButton(out, "BrowserLinks", 812, 506, 80, ovl, "Links", "GeneralLinkOVL");
    paneButton(out, "BrowserTags", 900, 506, 92, ovl, "Tags", "TagPane");
    // The patch saver: a click opens the save dialog, a right click the
    // patch formats and the tag pane's entry.
    out.control("PresetSaver", "PatchSaver", 1000, 506, 192, kBarHeight, ovl, 0xffffffffu);
    out.colours("PatchSaver", {"buttonOff", "border", "textLight", "accentDim", "textLight"});
    out.record("PCore", "PForm");
    out.parameter("PatchSaver", "Format", "PCore", "PForm");
    caption(out, "PatchSaver", 192, kBarHeight, "Save Preset...");
}

void writeTagPane(Writer& out)
{
    const float w = 720.0f;
    overlayPane(out, "TagPane", 240, 100, w, 440, "Tags of the current preset");
    struct Group {
        const char* code;
        const char* heading;
    };
    const Group groups[] = {{"MetaCat", "Categories"}, {"MetaF", "Features"}, {"MetaCha", "Character"}};
    float x = 8.0f;
    for (const Group& group : groups) {
        const std::string name = std::string("Tagger ") + group.code;
        out.label(name + " Heading", x, 40, 228, 18, "TagPane", group.heading, "textLight", 12, 0, false);
        out.control("PresetTagger", name, x, 60, 228, 368, "TagPane", 0xffffffffu);
        out.colours(name, {"listBack", "border", "textLight", "tagOn", "textDark"});
        out.property(name, "Rows", 0, "16");
        out.record("PCore", group.code);
        out.parameter(name, "meta text", "PCore", group.code);
        x += 236.0f;
    }
}

// The lists a module-preset saver opens: its folders, its presets and the
// name of the list shown.
void writeModulePresets(Writer& out)
{
    overlayPane(out, "ModulePresetsOVL", 240, Metrics::PAGE_TOP, 720, Metrics::PAGE_HEIGHT, "Module Presets");
    out.label("_PresetType", 320, 8, 300, kBarHeight, "ModulePresetsOVL", "", "textDim", 12, 0, false);
    out.control("PresetManager", "_PresetFolders", 8, 40, 300, 488, "ModulePresetsOVL", 0xffffffffu);
    out.colours("_PresetFolders", {"listBack", "textLight", "listHilite", "textLight", "border", "scrollBar"});
    out.control("PresetSelector", "_ModulePresets", 316, 40, 396, 488, "ModulePresetsOVL", 0xffffffffu);
    out.colours("_ModulePresets", {"listBack", "textLight", "listHilite", "textLight", "border", "scrollBar"});
}

void writeLinks(Writer& out)
{
    // Opened from the browser, it is part of the browser's overlay: closing
    // the browser takes it away too, so it never stays over a page.
    overlayPane(out, "GeneralLinkOVL", 400, 100 - Metrics::PAGE_TOP, 400, 120, "Links", "PresetBrowserOVL");
    out.control("Button On-Off", "LinksMenuButton", 8, 48, 384, 28, "GeneralLinkOVL", 0xffffffffu);
    out.colours("LinksMenuButton", {"buttonOff", "border"});
    out.property("LinksMenuButton", "ActionID", 0, "5F776562");
    out.property("LinksMenuButton", "PushOnly", 0, "Yes");
    caption(out, "LinksMenuButton", 384, 28, "Pages, guide and sound sets...");
}

} // namespace

void topBarBrowserButton(Writer& out, float x, float y, const std::string& parent)
{
    paneButton(out, "BrowseButton", x, y + 1, 58, parent, "Browse", "PresetBrowserOVL");
}

void topBarTagsButton(Writer& out, float x, float y, const std::string& parent)
{
    paneButton(out, "TagsButton", x, y + 1, 50, parent, "Tags", "TagPane");
}

void topBarPreferencesButton(Writer& out, float x, float y, const std::string& parent)
{
    // 'pref': the view manager shows the preferences pane.
    barButton(out, "PreferencesButton", x, y, 56, "70726566", "Prefs", parent);
}

void writeOverlays(Writer& out)
{
    out.blank();
    out.line("// The overlay panes, hidden until their buttons show them.");
    writeOverlayColours(out);
    writeBrowser(out);
    writeTagPane(out);
    writeModulePresets(out);
    writeLinks(out);
    out.blank();
    for (const auto& [button, pane] : pendingPanes()) {
        out.property(button, "clientpane", 1, pane);
    }
    pendingPanes().clear();
}

} // namespace AM_SkinLayout::detail
