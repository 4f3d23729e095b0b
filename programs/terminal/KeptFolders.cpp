#include "programs/terminal/KeptFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace grulk {

namespace {

// The home folder: $HOME when it is an absolute path, else the password
// database's; empty when neither is known.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') return entry->pw_dir;
    return {};
}

// An XDG folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
std::string xdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return std::string(value) + "/grulk";
    const std::string home = homeFolder();
    if (home.empty()) return {};
    return home + "/" + fallback + "/grulk";
}

}  // namespace

std::string stateFolder() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string dataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string makeFolder(const std::string& folder) {
    if (folder.empty()) return "no HOME to keep files in";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return folder + ": " + error.message();
    return {};
}

}  // namespace grulk
