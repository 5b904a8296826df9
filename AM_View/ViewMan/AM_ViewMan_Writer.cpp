// The view manager: the GUI-script writer. The skin editor's "save changes"
// writes the whole editor back to the script it edits, and a pane's "save to
// file" writes the pane's contents as a template beside it. Both are GUI
// scripts that read back into the same tree.
//
// A saved skin is the user's work: the text is composed in memory first and
// then replaces the file through a temporary file beside it (written, synced,
// renamed), so a full disk, a read-only folder or a crash leaves the old file
// as it was. Values that a script line cannot hold between its quotes are
// refused with a logged line instead of breaking the file.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "platform/AM_AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Messages of the writer: disposed controls let go (37), colours and
// graphics write their lines (39), graphics their further lines and
// controls their property lines (40).

// A stdio stream into memory: the object writers all write to a FILE*.
class ScriptBuffer {
public:
    ScriptBuffer() : file(open_memstream(&data, &size)) {}
    ~ScriptBuffer()
    {
        if (file) {
            std::fclose(file);
        }
        std::free(data);
    }
    ScriptBuffer(const ScriptBuffer&) = delete;
    ScriptBuffer& operator=(const ScriptBuffer&) = delete;

    std::FILE* get() const { return file; }
    // The text written so far; false when the stream could not be made or
    // ran out of memory.
    bool take(std::string& text)
    {
        if (!file) {
            return false;
        }
        const bool ok = std::ferror(file) == 0 && std::fclose(file) == 0;
        file = nullptr;
        if (ok) {
            text.assign(data ? data : "", size);
        }
        return ok;
    }

private:
    char* data = nullptr;
    size_t size = 0;
    std::FILE* file = nullptr;
};

void put(std::FILE* file, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), file);
}

// Template names become file names beside the script.
const char* refusedTemplateName(const char* name)
{
    if (!name || !*name) {
        return "it is empty";
    }
    if (std::strchr(name, '/')) {
        return "it holds '/'";
    }
    if (name[0] == '.') {
        return "it begins with '.'";
    }
    if (std::strstr(name, "..")) {
        return "it holds '..'";
    }
    return nullptr;
}

} // namespace

std::string AM_ViewMan::scriptBanner(ScriptSection section)
{
    static const char* const titles[] = {
        "\n*\t\t\t\t\t   Default/Pref Properties           *",
        "\n*\t\t\t\t\t   Colours                           *",
        "\n*\t\t\t\t\t Graphics                            *",
        "\n*\t\t\t\t\t Controls                            *",
        "\n*\t\t\t\t\t Controls                           *",
        "\n*\t\t\t\t\tProperties                           *",
    };
    const std::string blankLine = "\n*" + std::string(55, ' ') + "*";
    return "\n\n/" + std::string(56, '*') + blankLine + titles[static_cast<int32_t>(section)] + blankLine + "\n"
           + std::string(56, '*') + "/";
}

bool AM_ViewMan::isScriptValue(const char* text)
{
    return !text || !std::strpbrk(text, "'\t\n\r");
}

bool AM_ViewMan::composeGuiScript(std::string& text)
{
    ScriptBuffer buffer;
    std::FILE* file = buffer.get();
    if (!file) {
        return false;
    }
    // Preference defaults: the entries of the second list (those of the
    // preferences file are not the skin's) that a script may set; the
    // others (the font controls' own) would only be refused when read.
    if (AM_PreferencesView* store = getPreferencesView(); store && store->getUnsavedList()) {
        put(file, scriptBanner(ScriptSection::PREFERENCE_DEFAULTS));
        for (const PreferenceEntry* entry = store->getUnsavedList(); entry; entry = entry->next) {
            if (!AM_GuiScriptReader::isScriptPreference(entry->group, entry->name, entry->value)) {
                continue;
            }
            if (!isScriptValue(entry->group) || !isScriptValue(entry->name) || !isScriptValue(entry->value)) {
                logMessage("GUI script: the default %s:%s holds a quote, a tab or a line break and is not written\n",
                           entry->group, entry->name);
                continue;
            }
            std::fprintf(file, "\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'", entry->group, entry->name,
                         entry->id, entry->value);
        }
    }
    if (firstColour) {
        put(file, scriptBanner(ScriptSection::COLOURS));
        broadcast(AM_GuiObject::FLAG_COLOUR, AM_ControlMessage::WRITE_SCRIPT, 0, file);
    }
    if (firstGraphic) {
        put(file, scriptBanner(ScriptSection::GRAPHICS));
        broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_SCRIPT, 0, file);
        broadcast(AM_GuiObject::FLAG_GRAPHIC, AM_ControlMessage::WRITE_FURTHER_SCRIPT, 0, file);
    }
    if (auto* first = rootView ? asControl(rootView->getFirstChild()) : nullptr) {
        put(file, scriptBanner(ScriptSection::CONTROLS));
        first->writeControlsTree(file);
        put(file, scriptBanner(ScriptSection::PROPERTIES));
        broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::WRITE_FURTHER_SCRIPT, 0, file);
    }
    // The last line ends in a line break like every other: the reader takes a
    // file that ends inside a line for one cut short.
    std::fprintf(file, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'\n", objectInstance);
    return buffer.take(text);
}

void AM_ViewMan::writeGuiScript()
{
    assertMainThread();
    if (guiScriptPath.empty()) {
        logMessage("GUI script not saved: the editor has no script file\n");
        return;
    }
    // Controls deleted in the editor (kept for undo) let go of what they
    // link to, so nothing written refers to them.
    if (rootView) {
        rootView->broadcast(AM_GuiObject::FLAG_CONTROL, AM_ControlMessage::PREPARE_WRITE, 0, nullptr);
    }
    std::string text;
    if (!composeGuiScript(text)) {
        logMessage("GUI script '%s' not saved: the text could not be composed; the file is unchanged\n",
                   guiScriptPath.c_str());
        return;
    }
    if (!AM_AtomicFile::replaceFile(guiScriptPath, text)) {
        logMessage("GUI script '%s' not saved: the file could not be replaced; it is unchanged\n",
                   guiScriptPath.c_str());
        return;
    }
    // The undo history stays: its steps still hold after a save.
    updateTimerChain();
}

std::string AM_ViewMan::templatePathFor(const char* name) const
{
    if (guiScriptPath.empty() || refusedTemplateName(name)) {
        return {};
    }
    std::string base = guiScriptPath;
    constexpr char kSuffix[] = ".txt";
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, kSuffix) == 0) {
        base.resize(base.size() - 4);
    }
    return base + name + kSuffix;
}

int32_t AM_ViewMan::writeControlTemplate(AM_ViewControl* control)
{
    assertMainThread();
    if (!control) {
        return 0;
    }
    const std::string name = control->getName();
    if (const char* why = refusedTemplateName(name.c_str())) {
        logMessage("Template of '%s' not written: its name %s\n", name.c_str(), why);
        return 0;
    }
    const std::string path = templatePathFor(name.c_str());
    if (path.empty()) {
        logMessage("Template of '%s' not written: the editor has no script file\n", name.c_str());
        return 0;
    }
    std::string text;
    ScriptBuffer buffer;
    if (auto* first = asControl(control->getFirstChild()); first && buffer.get()) {
        // The children's parent reads "*placeholder*", which a reader
        // replaces by the pane the template goes into.
        control->setName(PLACEHOLDER);
        put(buffer.get(), scriptBanner(ScriptSection::TEMPLATE_CONTROLS));
        first->writeControlsTree(buffer.get());
        put(buffer.get(), scriptBanner(ScriptSection::PROPERTIES));
        first->writePropertiesTree(buffer.get());
        put(buffer.get(), "\n");
        control->setName(name.c_str());
    }
    if (!buffer.take(text)) {
        logMessage("Template '%s' not written: the text could not be composed\n", path.c_str());
        return 0;
    }
    if (!AM_AtomicFile::replaceFile(path, text)) {
        logMessage("Template '%s' not written: the file could not be replaced\n", path.c_str());
        return 0;
    }
    return 1;
}
