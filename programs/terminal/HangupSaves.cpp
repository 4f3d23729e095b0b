/*
 * Writes the game in play to a fresh file at a hang-up and later finds the newest one that loads.
 * The name ties the two together: hangUpSaves lists just the regular files called hangup-*.grk, so
 * a damaged one that moveAside has renamed is not met again. A state folder that cannot be opened
 * gives an empty list.
 */
#include "programs/terminal/HangupSaves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/SavedGameFormat.h"
#include "platforms/terminal/DiskFiles.h"
#include "programs/terminal/KeptFolders.h"
#include "records/SavedGame.h"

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
    // For process 4711 the suffix is -4711-00.grk, then -4711-01.grk if that name is taken, up to
    // 99. lstat tells a taken name from another failure, and counts a dangling link as taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%d-%02d.grk", static_cast<int>(getpid()), attempt);
        const std::string path = folder + "/hangup-" + stamp + suffix;
        const Result<void> created = createFileOnDisk(path, savedText);
        errorText = created ? std::string() : created.error();
        if (created) return path;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) break;  // the name was free: a real failure
    }
    return {};
}

std::vector<std::string> hangUpSaves() {
    struct Save {
        std::filesystem::file_time_type time;
        std::string path;
    };
    std::vector<Save> saves;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(stateFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("hangup-", 0) != 0 || entry.path().extension() != ".grk" || !entry.is_regular_file(error))
            continue;
        saves.push_back({entry.last_write_time(error), entry.path().string()});
    }
    // Files of the same time are ordered by path, later first, so the result does not hang on the
    // directory's own order.
    std::sort(saves.begin(), saves.end(),
              [](const Save& a, const Save& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    std::vector<std::string> paths;
    for (const Save& save : saves) paths.push_back(save.path);
    return paths;
}

std::optional<std::string> newestLoadableHangUpSave(std::vector<std::string>& damaged) {
    for (const std::string& path : hangUpSaves()) {
        const Result<FileBytes> file = readFileFromDisk(path, savedGameLimit);
        // A file that cannot be read is passed over, not moved: nothing shows that its content is
        // damaged.
        if (!file) continue;
        GameState state;
        LevelMap map;
        if (!file->truncated && readSavedGameText(file->bytes, state, map).empty()) return path;
        // A damaged game is kept aside, never deleted: the player may want it.
        if (const auto aside = moveAside(path, ".damaged")) damaged.push_back(*aside);
    }
    return std::nullopt;
}

}  // namespace grulk
