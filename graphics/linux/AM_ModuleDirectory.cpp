/*
 * Finds the folder for a module by name: one fixed name maps to a special folder, and any other is
 * checked, appended to the Modules folder and created there if needed. The result is set only
 * after the last check, so a false return on that path leaves it empty.
 */
#include "graphics/linux/AM_ModuleDirectory.h"

#include "ObjectLibrary/AM_Logger.h"
#include "platform/AM_SpecialFolders.h"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <sys/stat.h>

bool findModuleDirectory(std::optional<boost::filesystem::path>& result, int factory, const std::string& maker,
                         const std::string& product, const std::string& sub, const std::string& moduleName)
{
    result.reset();
    if (moduleName == "Tuning")
        return getSpecialFolderPath(result, kFolderTunefiles, factory, maker, product, sub, kFolderCreate);
    // The name comes from a patch or a skin: one component only, so that it
    // can never name a folder outside Modules.
    if (moduleName.empty() || moduleName == "." || moduleName == ".."
        || moduleName.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        // c_str() ends at a zero byte, so a name refused for holding one is logged only up to it.
        logMessage("module folder name '%s' refused: not one path component", moduleName.c_str());
        return false;
    }
    std::optional<boost::filesystem::path> modules;
    if (!getSpecialFolderPath(modules, kFolderModules, factory, maker, product, sub, kFolderCreate) || !modules)
        return false;
    const boost::filesystem::path folder = *modules / moduleName;
    // EEXIST is the usual case from the second call on. It is also reported when a plain file has
    // that name, which is why the directory test follows.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    boost::system::error_code error;
    if (!boost::filesystem::is_directory(folder, error))
        return false;
    result = folder;
    return true;
}
