// AM_ArchiveReceiver: drag evaluation and answers, the jobs a drop starts,
// the install into the preset library with its report, the hand-over of a
// running job when the editor closes, and the install from the file dialog.

#include "AM_View/ViewMan/AM_ArchiveReceiver.h"

#include "AM_View/ViewMan/AM_ViewMan.h"
#include "ObjectLibrary/AM_Logger.h"
#include "archive/AM_FileArchiveAcceptance.h"
#include "archive/AM_FileArchiveInstall.h"
#include "archive/AM_FileArchivePack.h"
#include "archive/AM_FileArchiveUnpack.h"
#include "archive/AM_FileArchiveVerify.h"
#include "platform/AM_DesktopOpener.h"
#include "platform/AM_SpecialFolders.h"
#include "presets/AM_Parser.h"
#include "presets/AM_PresetDatabase.h"
#include "presets/AM_PresetLibraryImport.h"
#include "presets/ModulePresetList.h"
#include "presets/PresetFolder.h"
#include "AudioModulesFrame/AM_CustomParams.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace fs = boost::filesystem;

namespace {

constexpr char kPresetListName[] = "Presets";

std::vector<fs::path> toPaths(const std::vector<std::string>& texts)
{
    return std::vector<fs::path>(texts.begin(), texts.end());
}

// The path list of the first item of `kind`; null when there is none.
const std::vector<std::string>* firstPathsOfKind(const AM_DragDrop::DragRecord& drag, std::int32_t kind)
{
    for (const AM_Clipboard::Item& item : drag.items) {
        if (item.kind != kind)
            continue;
        if (const auto* paths = std::get_if<0>(&item.payload))
            return paths;
    }
    return nullptr;
}

AM_FileArchive::ProductIdentity productIdentity(const AM_ViewMan& viewMan)
{
    const PluginIdentity& info = viewMan.getProductInfo();
    return AM_FileArchive::ProductIdentity{info.componentName, info.pluginName,
                                           static_cast<std::uint32_t>(info.productVersion)};
}

// The "Presets" list's database when it is ready, else null.
std::shared_ptr<AM_Presets::Database> readyDatabase(ModulePresetList* list)
{
    if (!list || !list->database || list->databaseState() != AM_Presets::ScanState::ready)
        return nullptr;
    return list->database;
}

// Answers of the preset side that verification asks of a pack job: the
// product's own presets are accepted by the parser's type detection.
class ParserInspector final : public AM_FileArchive::PresetInspector {
public:
    explicit ParserInspector(std::string product) : product_(std::move(product)) {}
    std::optional<std::int32_t> productKind(const std::string& product) const override
    {
        return product == product_ ? std::optional<std::int32_t>(0) : std::nullopt;
    }
    Detection detectFileType(const fs::path& entry, const std::uint8_t* bytes, std::size_t size,
                             const std::string& product, const std::string& module, bool nksMode) const override
    {
        const AM_Parser::TypeScanResult found = AM_Parser::detectFileType(entry, bytes, size, product, module, nksMode);
        return Detection{found.type, found.text};
    }
    std::pair<std::string, std::string> authorAndBank(const std::uint8_t* bytes, std::size_t size) const override
    {
        AM_Parser::MetaDelegate meta;
        AM_Parser::parseMetaBlock(std::string_view(reinterpret_cast<const char*>(bytes), size), meta);
        return {meta.author, meta.bank};
    }
    std::optional<std::string> moduleShortName(const std::string&) const override { return std::nullopt; }

private:
    std::string product_;
};

} // namespace

std::string chosenPathOfAnswer(std::string answer)
{
    if (!answer.empty() && answer.back() == '\n') {
        answer.pop_back();
        if (!answer.empty() && answer.back() == '\r')
            answer.pop_back();
    }
    return answer;
}

AM_ArchiveReceiver::AM_ArchiveReceiver(AM_ViewMan& owner)
    : viewMan(owner)
{
    viewMan.addTimerClient(this);
}

AM_ArchiveReceiver::~AM_ArchiveReceiver()
{
    viewMan.removeTimerClient(this);
    job.reset();
    // A check still running is waited for (the future's own destructor
    // would too); its answer is dropped.
    if (pendingCheck.valid())
        pendingCheck.wait();
}

AM_FileArchive::ThreadContext* AM_ArchiveReceiver::getJobContext() const
{
    return job ? job->context().get() : nullptr;
}

bool AM_ArchiveReceiver::isArchiveOperationRunning() const
{
    const AM_FileArchive::ThreadContext* context = getJobContext();
    return pendingCheck.valid() || (context && context->thread.joinable());
}

void AM_ArchiveReceiver::checkThenInstall(const fs::path& path)
{
    pendingPath = path;
    pendingCheck = std::async(std::launch::async, [path, identity = productIdentity(viewMan)] {
        return AM_FileArchive::checkArchives({path}, identity, true);
    });
}

void AM_ArchiveReceiver::showRefusal(AM_ViewMan& viewMan, const fs::path& path, const std::string& reason)
{
    std::string text = "Soundarchive '" + path.stem().string() + "' not compatible";
    if (!reason.empty())
        text += "\n" + reason;
    viewMan.startMessageBox("Could not Install", text, {"OK"}, 4, nullptr);
}

// --- Drags --------------------------------------------------------------------------------

bool AM_ArchiveReceiver::checkArchives(const std::vector<fs::path>& paths)
{
    const AM_FileArchive::ArchiveCheck check = AM_FileArchive::checkArchives(paths, productIdentity(viewMan));
    if (!check.description.empty() || paths.empty())
        description = check.description;
    return check.accepted;
}

void AM_ArchiveReceiver::dragEntered(AM_DragDrop::DragRecord& drag)
{
    packMode = false;
    if (const std::vector<std::string>* archives = firstPathsOfKind(drag, AM_Parser::kScanSoundSet)) {
        incompatible = !checkArchives(toPaths(*archives));
        evaluated = true;
        checkedPaths = *archives;
        return;
    }
    const std::vector<std::string>* folders = firstPathsOfKind(drag, AM_Parser::kScanFolder);
    if (!folders)
        return;
    bool failed = false;
    for (const std::string& folder : *folders) {
        boost::system::error_code error;
        if (!fs::exists(fs::path(folder) / "config.json", error)) {
            failed = true;
            break;
        }
        // One path at a time: the description is that of the last one examined.
        if (!checkArchives({fs::path(folder)})) {
            failed = true;
            break;
        }
    }
    incompatible = failed;
    evaluated = true;
    packMode = true;
    checkedPaths = *folders;
}

AM_DragDrop::Feedback AM_ArchiveReceiver::dragOver(AM_DragDrop::DragRecord& drag)
{
    AM_DragDrop::Feedback answer;
    answer.text = kLabelNotAllowed;
    if (const AM_DragDrop::ArchiveReceiver* installed = viewMan.getArchiveReceiver();
        installed && installed->isArchiveOperationRunning())
        return answer;
    ModulePresetList* presets = viewMan.findPresetListNamed(kPresetListName);
    if (!readyDatabase(presets)) {
        answer.text = kLabelBlocked;
        return answer;
    }
    if (isArchiveOperationRunning()) {
        answer.text = kLabelBusy;
        return answer;
    }
    if (!evaluated)
        return answer;
    answer.detail = description;
    if (incompatible) {
        answer.text = kLabelIncompatible;
        return answer;
    }
    if ((drag.heldKeys & AM_Clipboard::kDropAlternateKey) == 0)
        answer.text = kLabelInstall;
    else
        answer.text = packMode ? kLabelPack : kLabelUnpack;
    const std::int32_t allowed = drag.allowedOperations;
    const bool copyPreferred = (drag.heldKeys & AM_Clipboard::kDropToggleKey) != 0;
    const std::int32_t first = copyPreferred ? AM_Clipboard::kDropCopy : AM_Clipboard::kDropMove;
    const std::int32_t second = copyPreferred ? AM_Clipboard::kDropMove : AM_Clipboard::kDropCopy;
    std::int32_t action = 0;
    if (allowed & first)
        action = first;
    else if (allowed & second)
        action = second;
    else if (allowed & AM_Clipboard::kDropUnpack)
        action = AM_Clipboard::kDropUnpack;
    answer.action = action;
    return answer;
}

void AM_ArchiveReceiver::dragLeft(AM_DragDrop::DragRecord&)
{
}

std::int32_t AM_ArchiveReceiver::drop(AM_DragDrop::DragRecord& drag)
{
    if (viewMan.isPresetSystemBusy() || !evaluated || incompatible)
        return 0;
    const bool alternate = (drag.heldKeys & AM_Clipboard::kDropAlternateKey) != 0;
    if (!alternate) {
        if (checkedPaths.empty())
            return 0;
        install(toPaths(checkedPaths), AM_FileArchive::Verbose::On);
        return 1;
    }
    if (packMode) {
        if (checkedPaths.empty())
            return 1; // nothing to pack: done
        return startPack(checkedPaths) ? 1 : 0;
    }
    if (checkedPaths.empty())
        return 0;
    return startUnpack(checkedPaths) ? 1 : 0;
}

// --- Jobs ---------------------------------------------------------------------------------

std::shared_ptr<AM_FileArchive::SharedProgress>
AM_ArchiveReceiver::beginJob(std::shared_ptr<AM_FileArchive::ThreadContext> context)
{
    // A question of the job is a message box on the main thread; the box is
    // shown at once (the worker waits for its answer).
    context->ask = [this](const AM_FileArchive::Question& question) {
        return viewMan.showMessageBox(question.title, question.text, question.buttons, question.kind);
    };
    job = std::make_unique<AM_FileArchive::MainThreadSide>(std::move(context));
    progress = std::make_shared<AM_FileArchive::SharedProgress>();
    // The display copies the pointer while the broadcast runs; this copy
    // lives until the broadcast has returned.
    std::shared_ptr<AM_FileArchive::Progress> published = progress;
    viewMan.broadcast(0, AM_ControlMessage::PROGRESS, 0, &published);
    return progress;
}

bool AM_ArchiveReceiver::startPack(const std::vector<std::string>& paths)
{
    auto context = std::make_shared<AM_FileArchive::VerifyThreadContext>();
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Ask);
    const PluginIdentity& info = viewMan.getProductInfo();
    context->manufacturer = info.makerName;
    context->mainProduct = info.componentName;
    context->productName = info.pluginName;
    context->isInstrument = info.isInstrument;
    context->presets = std::make_shared<ParserInspector>(info.pluginName);
    context->showReport = 0;
    std::shared_ptr<AM_FileArchive::SharedProgress> shown = beginJob(context);
    AM_FileArchive::verifyAndPackArchive(AM_FileArchive::Type::Soundset, toPaths(paths), AM_FileArchive::Verbose::On,
                                         shown, context);
    return true;
}

bool AM_ArchiveReceiver::startUnpack(const std::vector<std::string>& paths)
{
    auto context = std::make_shared<AM_FileArchive::PackThreadContext>();
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Ask);
    std::shared_ptr<AM_FileArchive::SharedProgress> shown = beginJob(context);
    AM_FileArchive::unpack(toPaths(paths), std::nullopt, AM_FileArchive::Verbose::On, shown, context);
    return true;
}

void AM_ArchiveReceiver::install(std::vector<fs::path> paths, AM_FileArchive::Verbose verbose)
{
    auto context = std::make_shared<AM_FileArchive::InstallThreadContext>();
    context->overwriteMode = AM_FileArchive::modeValue(AM_FileArchive::OverwriteMode::Replace);

    std::shared_ptr<AM_Presets::Database> database = readyDatabase(viewMan.findPresetListNamed(kPresetListName));
    if (database)
        AM_Presets::beginInstallation(*database);

    const PluginIdentity& info = viewMan.getProductInfo();
    std::optional<fs::path> backups;
    getSpecialFolderPathForPlugin(backups, kFolderBackups, 0, &info, kFolderMustExist);

    context->finalizeFunction = [this, database, backups](AM_FileArchive::InstallThreadContext& finished) {
        reportInstall(finished, database, backups);
    };
    context->manufacturer = info.makerName;
    context->mainProduct = info.componentName;
    context->subProduct = info.pluginName;

    std::shared_ptr<AM_FileArchive::SharedProgress> shown = beginJob(context);
    // The callback holds only what the worker may use: a copy of the
    // library's connection name and search paths (never the main thread's
    // connection), so the editor's queries go on during the import.
    std::optional<AM_Presets::LibraryImportSetup> setup;
    if (database)
        setup = AM_Presets::prepareLibraryImport(database);
    AM_FileArchive::install(
        std::move(paths), verbose, shown, context,
        [setup](AM_FileArchive::InstallThreadContext* worker, AM_FileArchive::Progress* jobProgress) {
            if (!setup || (worker->replacedPresets.empty() && worker->newPresets.empty()))
                return;
            jobProgress->setText("scanning");
            const AM_Presets::LibraryImportOutcome outcome = AM_Presets::importInstalledPresets(
                *setup, worker->replacedPresets, worker->newPresets,
                [jobProgress](float percent) { jobProgress->setProgress(percent); });
            if (!outcome.committed) {
                ++worker->errorCount;
                if (worker->firstError.empty())
                    worker->firstError = outcome.error;
            }
        });
}

void AM_ArchiveReceiver::reportInstall(AM_FileArchive::InstallThreadContext& context,
                                       const std::shared_ptr<AM_Presets::Database>& database,
                                       const std::optional<fs::path>& backups)
{
    // The boxes do not wait: the rest of the report runs at once. Their
    // answers come after this receiver is gone, so they hold only the view
    // manager (whose closing drops answers still due).
    const bool backupsMade = context.backupsMade;
    AM_ViewMan* owner = &viewMan;
    auto showBackupsBox = [owner, backupsMade, backups] {
        if (!backupsMade)
            return;
        owner->startMessageBox("Installation completed", "Some modified files were found and have been backed up.",
                                {"OK", "Show Backups..."}, 1, [backups](const std::string& answer) {
                                    if (answer == "Show Backups..." && backups && !revealInFileManager(*backups))
                                        logMessage("install: the backups folder could not be shown");
                                });
    };
    if (context.errorCount > 0) {
        const std::string text = context.firstError + "\n\n" + std::to_string(context.errorCount) +
                                 (context.errorCount == 1 ? " error" : " errors") + " during the installation.";
        if (!viewMan.startMessageBox("ERROR During Installation", text, {"OK"}, 4,
                                     [showBackupsBox](const std::string&) { showBackupsBox(); }))
            showBackupsBox();
    } else {
        showBackupsBox();
    }

    if (database)
        AM_Presets::finishInstallation(*database);

    ModulePresetList* presets = viewMan.findPresetListNamed(kPresetListName);
    // The browser's tree follows the new folders before the selection below.
    if (presets)
        presets->buildLocalFolders(true);

    std::vector<std::string> changed(context.installedModules.begin(), context.installedModules.end());
    std::sort(changed.begin(), changed.end());
    for (std::string& name : changed)
        viewMan.broadcast(2048, AM_ControlMessage::READ_PRESET_FOLDERS, 0, name.data());

    if (presets && !context.titles.empty() && !context.titles.back().empty()) {
        if (PresetFolder* user = presets->rootFolder->findByName("User", false)) {
            if (PresetFolder* set = user->findByName(context.titles.back().c_str(), false))
                presets->setSelectedFolder(set, true);
        }
    }
}

std::unique_ptr<AM_FileArchive::MainThreadSide> AM_ArchiveReceiver::takeJobForClosing()
{
    AM_FileArchive::ThreadContext* context = getJobContext();
    if (!context || !context->thread.joinable())
        return nullptr;
    // Questions can no longer be shown: a waiting one is answered as
    // cancelled, and the job is asked to stop (verifying and packing end at
    // their next check; an install finishes what it applies).
    context->ask = nullptr;
    context->requestStop();
    if (auto* installing = dynamic_cast<AM_FileArchive::InstallThreadContext*>(context)) {
        std::shared_ptr<AM_Presets::Database> database;
        if (ModulePresetList* presets = viewMan.findPresetListNamed(kPresetListName))
            database = presets->database;
        installing->finalizeFunction = [database](AM_FileArchive::InstallThreadContext&) {
            if (database)
                AM_Presets::finishInstallation(*database);
        };
    } else if (auto* verifying = dynamic_cast<AM_FileArchive::VerifyThreadContext*>(context)) {
        // The reports are still written beside the sets; none is opened.
        verifying->showReport = 0;
    }
    return std::move(job);
}

// --- Timer --------------------------------------------------------------------------------

bool AM_ArchiveReceiver::onTimerTick()
{
    if (pendingCheck.valid()) {
        if (pendingCheck.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return true;
        const AM_FileArchive::ArchiveCheck check = pendingCheck.get();
        if (check.accepted) {
            description = check.description;
            install({pendingPath}, AM_FileArchive::Verbose::On);
            return true;
        }
        showRefusal(viewMan, pendingPath, check.reason);
        // Deleted after the timer walk; nothing of this object is used later.
        viewMan.retireArchiveReceiver(this);
        return true;
    }
    if (!job)
        return true;
    if (job->tick() == AM_FileArchive::MainThreadSide::Tick::Finished) {
        job.reset();
        // Deleted after the timer walk; nothing of this object is used later.
        viewMan.retireArchiveReceiver(this);
    }
    return true;
}

// --- The file dialog ----------------------------------------------------------------------

namespace {

// The folder the file dialog starts in: the download folder when it exists,
// else the home folder (an absolute path: the dialog program does not expand "~").
std::string startFolder(const AM_ViewMan& viewMan)
{
    const PluginIdentity& info = viewMan.getProductInfo();
    std::optional<fs::path> downloads;
    if (getSpecialFolderPathForPlugin(downloads, kFolderDownloads, 0, &info, kFolderMustExist) && downloads)
        return downloads->string();
    std::string home;
    if (getHomeFolder(home) && !home.empty())
        return home;
    return "/";
}

void installChosenFile(AM_ViewMan& viewMan, const std::string& chosen)
{
    if (viewMan.isPresetSystemBusy()) {
        logMessage("install: '%s' not installed, the preset library is busy", chosen.c_str());
        return;
    }
    // The answer arrives on the host's main thread: the set is listed and its
    // manifest read on a worker, the receiver's ticks take the outcome.
    auto receiver = std::make_unique<AM_ArchiveReceiver>(viewMan);
    AM_ArchiveReceiver* held = receiver.get();
    viewMan.setArchiveReceiver(std::move(receiver));
    held->checkThenInstall(fs::path(chosen));
}

} // namespace

void installSoundsetWithDialog(AM_ViewMan& viewMan)
{
    if (viewMan.isSoundsetDialogOpen() || viewMan.isPresetSystemBusy())
        return;
    AM_ViewMan* owner = &viewMan;
    const bool started = viewMan.startFileSelection(
        "Select tarvo Soundset", startFolder(viewMan), "*.tarvo-soundset", "tarvo Soundset",
        [owner](std::optional<std::string> answer) {
            owner->setSoundsetDialogOpen(false);
            if (!answer)
                return;
            const std::string chosen = chosenPathOfAnswer(*answer);
            if (chosen.empty())
                return;
            installChosenFile(*owner, chosen);
        });
    if (started)
        viewMan.setSoundsetDialogOpen(true);
}
