/*
 * Writes a game's text to a file of its own in the state folder, and later finds the latest such
 * file. The two functions share nothing but the folder and the file name's shape: newestHangUpSave
 * knows a save by the "hangup-" prefix and the ".grk" ending that saveAtHangUp gives it, so these
 * must change together.
 */
#include "app/HangupSaves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/KeptFolders.h"
#include "platforms/terminal/DiskFiles.h"

namespace grulk {

std::string saveAtHangUp(const std::string& savedText, std::string& errorText) {
    const std::string folder = stateFolder();
    errorText = makeFolder(folder);
    if (!errorText.empty()) return {};
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Each attempt changes only the last number: process 4321 tries names ending in
    // "-4321-00.grk", then "-4321-01.grk", as long as the name is found taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%d-%02d.grk", static_cast<int>(getpid()), attempt);
        const std::string path = folder + "/hangup-" + stamp + suffix;
        errorText = createFileOnDisk(path, savedText);
        if (errorText.empty()) return path;
        struct stat info {};
        // lstat does not follow links, so a link that leads nowhere still counts as a taken name.
        if (lstat(path.c_str(), &info) != 0) break;  // the name was free: a real failure
    }
    // errorText still holds the last attempt's error here.
    return {};
}

std::optional<std::string> newestHangUpSave() {
    const std::string folder = stateFolder();
    std::error_code error;
    std::optional<std::string> newest;
    std::filesystem::file_time_type newestTime{};
    // Given an error code, the iterator does not throw for a folder it cannot open but starts at
    // its end, so the result is then empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("hangup-", 0) != 0 || entry.path().extension() != ".grk" || !entry.is_regular_file(error))
            continue;
        const auto time = entry.last_write_time(error);
        // With equal times the greater path wins, which puts attempt 01 ahead of 00 within one
        // process and second.
        if (!newest || time > newestTime || (time == newestTime && entry.path().string() > *newest)) {
            newest = entry.path().string();
            newestTime = time;
        }
    }
    return newest;
}

}  // namespace grulk
