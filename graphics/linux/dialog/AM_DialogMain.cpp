// The helper program "dialog": shows one menu or dialog for the editor with
// GTK 3 and prints the answer on its standard output (the wire format is
// AM_DialogProtocol.h; both sides share it).
//
// Texts on the command line are data: GTK gets no command-line arguments
// (so a title such as "--display=..." steers nothing), labels are set as
// plain text (no mnemonics, no markup), and the program never runs a shell.
#include "graphics/linux/AM_DialogProtocol.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace AM_DialogProtocol;

constexpr const char* kHelp =
    "usage: dialog COMMAND ARGUMENTS...\n"
    "Shows one menu or dialog of the Drumkrake editor and prints the answer on\n"
    "the standard output; nothing is printed when the user cancels.\n"
    "\n"
    "  menu ITEM...          a pop-up menu at the pointer; prints the chosen index\n"
    "  text-input            a line of text; prints it\n"
    "  save-preset NAME AUTHOR TEXT2 TEXT3\n"
    "                        the save-preset form; prints the four fields, each\n"
    "                        followed by a zero byte\n"
    "  message TITLE TEXT BUTTON...\n"
    "  msgv2 TITLE KIND TEXT BUTTON...\n"
    "                        a message box (KIND: info, Question, Warning, Error or\n"
    "                        empty); prints the chosen button's text. With TEXT\n"
    "                        empty the TITLE is the message.\n"
    "  file-select TITLE FOLDER PATTERN FILTER-NAME\n"
    "                        a file to open; prints its path\n"
    "\n"
    "Menu items:\n"
    "  /                     a separator\n"
    "  +TITLE ITEM... -      a sub-menu\n"
    "  *TITLE INDEX          a checked entry\n"
    "  #TITLE INDEX          a checkable entry, not checked\n"
    "  @TITLE INDEX PNG      an entry with an icon\n"
    "  TITLE INDEX           a plain entry; a plain title that is \"/\" or \"-\" or\n"
    "                        starts with + * # @ or \\ is given with a leading \\,\n"
    "                        which is dropped\n"
    "  INDEX is 0 to 8191. Extension: \"~INDEX\" marks an unavailable entry, shown\n"
    "  greyed; it cannot be chosen.\n"
    "\n"
    "Exit status: 0 shown (answered or cancelled), 1 no display, 2 a bad command line.\n";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "dialog: %s (dialog --help lists the commands)\n", message.c_str());
    return 2;
}

void printAnswer(const std::string& answer)
{
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
}

// A text as GTK may show it: GTK refuses text that is not UTF-8, so bytes
// that are not become U+FFFD instead of an empty label. (Answers are the
// texts as given.)
std::string shown(const std::string& text)
{
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
}

// --- menu --------------------------------------------------------------------

struct MenuRun {
    int chosen = -1;
    GMainLoop* loop = nullptr;
};

void onItemActivate(GtkMenuItem* item, gpointer data)
{
    auto* run = static_cast<MenuRun*>(data);
    run->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "am-index"));
}

gboolean quitLoop(gpointer data)
{
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
}

void onMenuDeactivate(GtkMenuShell*, gpointer data)
{
    // The chosen item's activate comes after the menu closes: quit later.
    g_idle_add(quitLoop, static_cast<MenuRun*>(data)->loop);
}

GtkWidget* labelledItem(const MenuItem& item)
{
    if (item.iconPath.empty())
        return gtk_menu_item_new_with_label(shown(item.title).c_str());
    GtkWidget* menuItem = gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_scale(item.iconPath.c_str(), 16, 16, TRUE, nullptr);
    if (icon) {
        gtk_box_pack_start(GTK_BOX(box), gtk_image_new_from_pixbuf(icon), FALSE, FALSE, 0);
        g_object_unref(icon);
    }
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new(shown(item.title).c_str()), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(menuItem), box);
    return menuItem;
}

GtkWidget* buildMenu(const std::vector<MenuItem>& items, MenuRun& run)
{
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem& item : items) {
        GtkWidget* widget = nullptr;
        switch (item.kind) {
        case MenuItem::Separator:
            widget = gtk_separator_menu_item_new();
            break;
        case MenuItem::SubMenu:
            widget = gtk_menu_item_new_with_label(shown(item.title).c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), buildMenu(item.children, run));
            break;
        case MenuItem::Checked:
        case MenuItem::Checkable:
            widget = gtk_check_menu_item_new_with_label(shown(item.title).c_str());
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.kind == MenuItem::Checked);
            break;
        case MenuItem::Plain:
            widget = labelledItem(item);
            break;
        }
        if (item.kind != MenuItem::Separator && item.kind != MenuItem::SubMenu) {
            g_object_set_data(G_OBJECT(widget), "am-index", GINT_TO_POINTER(item.index));
            if (item.unavailable)
                gtk_widget_set_sensitive(widget, FALSE);
            else
                g_signal_connect(widget, "activate", G_CALLBACK(onItemActivate), &run);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);
    return menu;
}

int runMenu(const std::vector<std::string>& arguments)
{
    std::vector<MenuItem> items;
    std::string error;
    if (!parseMenuDescription(arguments, items, error))
        return usageError("menu: " + error);
    if (items.empty())
        return 0;
    MenuRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    GtkWidget* menu = buildMenu(items, run);
    g_signal_connect(menu, "deactivate", G_CALLBACK(onMenuDeactivate), &run);

    // A pop-up needs a window of this program to grab the pointer from: a
    // tiny transparent one under the pointer, which the menu is placed at.
    GtkWidget* anchor = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(anchor), 1, 1);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    int x = 0;
    int y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_move(GTK_WINDOW(anchor), x, y);
    gtk_widget_show(anchor);
    while (gtk_events_pending())
        gtk_main_iteration();
    gtk_menu_attach_to_widget(GTK_MENU(menu), anchor, nullptr);
    // GTK places and grabs a pop-up from the event that opened it; the
    // program has none, so it makes the press that would have.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(anchor)));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 1;
    trigger->button.x_root = x;
    trigger->button.y_root = y;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
    gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    gdk_event_free(trigger);
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    gtk_widget_destroy(anchor);
    if (run.chosen >= 0)
        printAnswer(std::to_string(run.chosen));
    return 0;
}

// --- dialogs -------------------------------------------------------------------

GtkWidget* newDialog(const char* title)
{
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), title);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_MOUSE);
    return dialog;
}

void addButton(GtkWidget* dialog, const std::string& label, int response)
{
    GtkWidget* button = gtk_button_new_with_label(shown(label).c_str());
    gtk_widget_set_can_default(button, TRUE);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, response);
}

int runTextInput()
{
    GtkWidget* dialog = newDialog("Enter text");
    addButton(dialog, "Cancel", GTK_RESPONSE_CANCEL);
    addButton(dialog, "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_entry_set_max_length(GTK_ENTRY(entry), 1023);
    gtk_container_set_border_width(GTK_CONTAINER(dialog), 8);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    // OK ends the answer with a line end, so an empty text ("\n") differs
    // from Cancel (no answer): an empty search, for one, clears the search.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK)
        printAnswer(std::string(gtk_entry_get_text(GTK_ENTRY(entry))) + "\n");
    gtk_widget_destroy(dialog);
    return 0;
}

int runSavePreset(const std::vector<std::string>& arguments)
{
    if (arguments.size() > 5)
        return usageError("save-preset takes NAME AUTHOR DESCRIPTION USAGE [NAME_BYTES]");
    GtkWidget* dialog = newDialog("Save preset");
    addButton(dialog, "Cancel", GTK_RESPONSE_CANCEL);
    addButton(dialog, "Save", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 8);
    static constexpr const char* labels[4] = {"Name", "Author", "Description", "Usage"};
    int limits[4] = {63, 127, 511, 511};
    // The caller's name limit in bytes: as characters it can only be lower
    // (the answer is cut to the bytes by the caller as well).
    if (arguments.size() == 5) {
        const long nameBytes = std::strtol(arguments[4].c_str(), nullptr, 10);
        if (nameBytes > 0 && nameBytes < limits[0])
            limits[0] = static_cast<int>(nameBytes);
    }
    GtkWidget* entries[4];
    for (int row = 0; row < 4; ++row) {
        GtkWidget* label = gtk_label_new(labels[row]);
        gtk_widget_set_halign(label, GTK_ALIGN_END);
        entries[row] = gtk_entry_new();
        gtk_entry_set_max_length(GTK_ENTRY(entries[row]), limits[row]);
        gtk_entry_set_activates_default(GTK_ENTRY(entries[row]), TRUE);
        gtk_widget_set_hexpand(entries[row], TRUE);
        if (static_cast<std::size_t>(row) < arguments.size())
            gtk_entry_set_text(GTK_ENTRY(entries[row]), shown(arguments[static_cast<std::size_t>(row)]).c_str());
        gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), entries[row], 1, row, 1, 1);
    }
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE, 0);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        SavePresetFields fields;
        std::string* texts[4] = {&fields.name, &fields.author, &fields.secondMeta, &fields.thirdMeta};
        for (int row = 0; row < 4; ++row)
            *texts[row] = gtk_entry_get_text(GTK_ENTRY(entries[row]));
        printAnswer(formatSavePresetAnswer(fields));
    }
    gtk_widget_destroy(dialog);
    return 0;
}

GtkMessageType messageType(const std::string& kind)
{
    if (kind == "info")
        return GTK_MESSAGE_INFO;
    if (kind == "Question")
        return GTK_MESSAGE_QUESTION;
    if (kind == "Warning")
        return GTK_MESSAGE_WARNING;
    if (kind == "Error")
        return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_OTHER;
}

int runMessage(const std::string& title, const std::string& kind, const std::string& text,
               std::vector<std::string> buttons)
{
    if (buttons.empty())
        buttons.emplace_back("OK");
    // The single-message form puts the message in the title and leaves the
    // text empty: the title is the message then.
    const std::string& primary = text.empty() ? title : text;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(kind), GTK_BUTTONS_NONE, "%s",
                                               shown(primary).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), text.empty() ? "Drumkrake" : shown(title).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    for (std::size_t i = 0; i < buttons.size(); ++i)
        addButton(dialog, buttons[i], static_cast<int>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(buttons.size() - 1));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (response >= 0 && static_cast<std::size_t>(response) < buttons.size())
        printAnswer(buttons[static_cast<std::size_t>(response)]);
    gtk_widget_destroy(dialog);
    return 0;
}

int runFileSelect(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 4)
        return usageError("file-select takes TITLE FOLDER PATTERN FILTER-NAME");
    GtkWidget* dialog = gtk_file_chooser_dialog_new(shown(arguments[0]).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
                                                    nullptr);
    addButton(dialog, "Cancel", GTK_RESPONSE_CANCEL);
    addButton(dialog, "Open", GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    if (!arguments[1].empty() && g_file_test(arguments[1].c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), arguments[1].c_str());
    if (!arguments[2].empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_add_pattern(filter, arguments[2].c_str());
        gtk_file_filter_set_name(filter, shown(arguments[3].empty() ? arguments[2] : arguments[3]).c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            printAnswer(path);
            g_free(path);
        }
    }
    gtk_widget_destroy(dialog);
    return 0;
}

} // namespace

// LeakSanitizer's suppressions when the helper is built with the sanitizers:
// GTK, GLib, fontconfig and the libraries below them keep type tables,
// caches and parsed configuration for the life of the process, and a helper
// ends right after its one dialog. Allocations with none of these in their
// stack are still reported. The sanitizer runtime calls the function by
// name; nothing else does.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libharfbuzz.so\nleak:libgdk_pixbuf\n"
           "leak:libdconf.so\nleak:libatk\nleak:libepoxy.so\n";
}

// ThreadSanitizer's, likewise: pango starts fontconfig's set-up on a thread
// of its own, and the system libraries are not instrumented, so their own
// locking is invisible to the sanitizer and reads as races, and GLib's type
// locks as an inversion (such reports ended the helper before its menu was
// shown). Reports with none of these in their stack still end it.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libpango\nrace:libglib-2.0.so\nrace:libgobject-2.0.so\nrace:libgio-2.0.so\n"
           "race:libgtk-3.so\nrace:libgdk-3.so\nrace:libcairo.so\nrace:libharfbuzz.so\nrace:libdconf.so\n"
           "deadlock:libglib-2.0.so\ndeadlock:libgobject-2.0.so\ndeadlock:libgio-2.0.so\ndeadlock:libgtk-3.so\n"
           "deadlock:libgdk-3.so\ndeadlock:libpango\ndeadlock:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.empty())
        return usageError("no command");
    const std::string command = arguments.front();
    arguments.erase(arguments.begin());
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    static const char* const known[] = {"menu", "text-input", "save-preset", "message", "msgv2", "file-select"};
    bool isKnown = false;
    for (const char* name : known)
        isKnown = isKnown || command == name;
    if (!isKnown)
        return usageError("unknown command \"" + command + "\"");
    if ((command == "message" && arguments.size() < 2) || (command == "msgv2" && arguments.size() < 3))
        return usageError(command + " needs a title and a text");

    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "dialog: cannot open the display\n");
        return 1;
    }
    if (command == "menu")
        return runMenu(arguments);
    if (command == "text-input")
        return runTextInput();
    if (command == "save-preset")
        return runSavePreset(arguments);
    if (command == "message")
        return runMessage(arguments[0], "Question", arguments[1],
                          std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    if (command == "msgv2")
        return runMessage(arguments[0], arguments[1], arguments[2],
                          std::vector<std::string>(arguments.begin() + 3, arguments.end()));
    return runFileSelect(arguments);
}
