#pragma once
// AM_TestHost: the in-repo plug-in hosts of the tests. Each loads a plug-in
// module with dlopen (the test main has already pointed HOME at a temporary
// folder), enumerates its plug-ins through the format's own entry point and
// drives instances the way a host does. Only our own interface declarations
// are used, so the hosts check the declarations as much as the plug-in.
//
// Design note:
// - One Format per loaded module and plug-in format; instances keep their
//   Format's module alive, so destroying them in any order is safe.
// - Parameter values cross this interface as plain values in the range that
//   ParamInfo gives (a VST2 effect only knows 0 to 1, which it reports).
// - Notes and parameter events are queued with a sample offset and delivered
//   with the next process call, in offset order; setParam applies a value
//   outside processing the way the format does (CLAP flush, VST3 edit
//   controller plus processor queue, VST2 setParameter).
// - The calls are made on the calling thread; the tests call process from the
//   thread they render on and everything else from the test's thread. The
//   CLAP host's thread check names a thread the audio thread while it is
//   inside process or an active instance's params flush, the main thread
//   otherwise.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace AM_TestHost {

enum class Kind { Clap, Vst3, Vst2 };

// How a host answers the editor's own request for a new size (CLAP
// request_resize, VST3 IPlugFrame::resizeView, VST2 audioMasterSizeWindow).
enum class ResizeAnswer {
    Agree,  // agrees and does no more (the default)
    Follow, // agrees and sets the size back: CLAP set_size at its next turn, VST3 onSize inside resizeView
    Refuse, // refuses
    // VST3: agrees, and takes a view that already reports the asked size as
    // resized, leaving its frame as it is (the SDK's sample host does so);
    // the other formats: as Agree
    AgreeWhenChanged,
};

const char* kindName(Kind kind);

struct PluginInfo {
    std::string id;   // CLAP id, VST3 class id as 32 hex digits, VST2 unique id as four characters
    std::string name;
    std::string vendor;
};

struct ParamInfo {
    uint32_t id = 0;
    std::string name;
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    bool stepped = false;
    bool bypass = false;
    // Where a host groups it: the VST3 unit's name, the CLAP module path (empty for VST2).
    std::string group;
};

class Instance {
public:
    virtual ~Instance() = default;

    // Before activate: render offline (CLAP render mode, VST3 offline process
    // mode, VST2 offline process level) instead of in real time.
    virtual void setOffline(bool offline) = 0;
    // Prepares for processing at the rate with blocks of at most maxFrames.
    virtual bool activate(double sampleRate, uint32_t maxFrames) = 0;
    // Stops processing and deactivates (CLAP stop_processing and deactivate,
    // VST3 setProcessing(0) and setActive(0), VST2 effStopProcess and
    // suspend); activate starts again.
    virtual void deactivate() = 0;
    // The format's reset of an active instance (CLAP reset, on the audio
    // side); false for the formats without one.
    virtual bool reset() { return false; }
    // The host's main-thread turn: answers pending main-thread callback
    // requests and fires registered timers once (CLAP); VST3 and VST2 hosts
    // without an editor have nothing to call.
    virtual void idle() = 0;
    // Latency the plug-in reports, in samples (valid after activate).
    virtual uint32_t latency() = 0;

    virtual std::vector<ParamInfo> params() = 0;
    virtual bool paramValue(uint32_t id, double& plainValue) = 0;
    // Sets a value outside processing.
    virtual bool setParam(uint32_t id, double plainValue) = 0;
    virtual bool valueToText(uint32_t id, double plainValue, std::string& text) = 0;
    virtual bool textToValue(uint32_t id, const std::string& text, double& plainValue) = 0;

    virtual bool saveState(std::string& state) = 0;
    virtual bool loadState(const std::string& state) = 0;

    // Events of the next process call, at a sample offset inside it.
    virtual void queueNoteOn(int key, double velocity, uint32_t offset) = 0;
    virtual void queueNoteOff(int key, uint32_t offset) = 0;
    virtual void queueParam(uint32_t id, double plainValue, uint32_t offset) = 0;
    // A MIDI program change (bank 0) of the next process call: a MIDI event
    // (CLAP, VST2) or a point of the Program parameter (VST3).
    virtual void queueProgramChange(int program, uint32_t offset) = 0;

    // One block into two channels; frames may be 0.
    virtual bool process(uint32_t frames, float* left, float* right) = 0;

    // Loads a preset file the way the format's preset loading does (CLAP:
    // the preset-load extension with a file location and no load key); true
    // when the plug-in told the host it loaded it. Formats without one answer false.
    virtual bool loadPreset(const std::string& /*file*/) { return false; }
    // What the plug-in told the host in words so far (CLAP: the host log's
    // lines and the preset-load errors, in that order); empty for a format
    // that has no such channel.
    virtual std::vector<std::string> hostMessages() { return {}; }

    // The names of the programs a host offers (VST3: the root unit's
    // program list through IUnitInfo; VST2: effGetProgramNameIndexed over
    // numPrograms); empty for a format without programs.
    virtual std::vector<std::string> programNames() { return {}; }
    // Selects a program the way the format's hosts do (VST3: the Program
    // parameter in the next block; VST2: effSetProgram); false where there is none.
    virtual bool selectProgram(int /*index*/) { return false; }
    // A MIDI channel message of 2 or 3 bytes in the next process call (CLAP
    // and VST2 events; VST3: a control change as a point of the parameter
    // the MIDI mapping names); false for a message the format does not carry.
    virtual bool queueMidi(const uint8_t* /*bytes*/, size_t /*size*/, uint32_t /*offset*/) { return false; }
    // VST2: sends an NKS host's vendor-specific request for the controller
    // pages from a host that supports it (or, with hostSupportsNks false,
    // from one that does not) and keeps the bytes the effect hands back;
    // true when it answered.
    virtual bool nksControllerPages(bool /*hostSupportsNks*/, std::string& /*bytes*/) { return false; }

    // The plug-in's editor through the format's own calls (CLAP gui, VST3
    // IPlugView, VST2 effEdit); false where the format or module has none.
    // editorSize answers what the host reads before it embeds.
    virtual bool editorSize(int& /*width*/, int& /*height*/) { return false; }
    virtual bool openEditor(uint32_t /*parentWindow*/) { return false; }
    virtual bool showEditor(bool /*visible*/) { return false; }
    // The host's main-thread turn for the editor: its descriptor when
    // readable, its timer, and (VST2) the idle call.
    virtual void editorIdle() {}
    virtual void closeEditor() {}
    // What the host heard of the editor's edits, oldest first: "B <id>",
    // "V <id> <plain value>", "E <id>".
    virtual std::vector<std::string> editorEvents() { return {}; }
    // Descriptors and timers the editor has registered with the host now.
    virtual int editorRegistrations() { return 0; }
    // What the plug-in asked the host to read again, oldest first: CLAP
    // "rescan <flags>" (params rescan), VST3 "restart <flags>"
    // (restartComponent), VST2 "update display" (audioMasterUpdateDisplay).
    virtual std::vector<std::string> hostRereads() { return {}; }
    // How the host answers the editor's size requests from now on.
    virtual void setResizeAnswer(ResizeAnswer /*answer*/) {}
    // The sizes the editor asked for, oldest first.
    virtual std::vector<std::pair<int, int>> editorResizeRequests() { return {}; }
    // The host's scale of the editor's content (CLAP set_scale, VST3
    // IPlugViewContentScaleSupport); false where the format or plug-in takes none.
    virtual bool setEditorScale(double /*scale*/) { return false; }
    // VST3: one more view of the same instance, attached in the same frame,
    // as hosts that show an instance's editor twice do; closeEditor leaves
    // it. False where the format has no such thing.
    virtual bool openSecondEditor(uint32_t /*parentWindow*/) { return false; }
    // VST3: terminates the component (the controller too when split) while
    // the second view stays attached; the host releases that view only when
    // the instance goes. Nothing but editorRegistrations is asked after it.
    virtual void terminateWithSecondEditorOpen() {}
};

class Format {
public:
    virtual ~Format() = default;

    // Opens a module: a .clap file, a .vst3 bundle (or its inner .so) or a VST2 .so.
    static std::shared_ptr<Format> open(Kind kind, const std::string& path, std::string& error);

    virtual std::vector<PluginInfo> plugins() = 0;
    // A new instance of the plug-in at the index, or null.
    virtual std::unique_ptr<Instance> create(size_t index) = 0;
};

// The loaded module file; dlclose on destruction.
class Module {
public:
    static std::shared_ptr<Module> load(const std::string& path, std::string& error);
    ~Module();

    void* symbol(const char* name) const;
    void* handle() const { return handle_; }
    const std::string& path() const { return path_; }

private:
    Module(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

std::shared_ptr<Format> openClap(const std::string& path, std::string& error);
std::shared_ptr<Format> openVst3(const std::string& path, std::string& error);
std::shared_ptr<Format> openVst2(const std::string& path, std::string& error);

} // namespace AM_TestHost
