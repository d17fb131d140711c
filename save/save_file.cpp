// Saving and loading the active slot's file. A save writes a temporary file
// beside the save, forces it to disk and renames it over the old one, so the
// file on disk is always a whole save, the previous one or the new one, even
// after a crash or a power cut. Problems become one line on stderr.
#include "save/save_file.h"

#include "save/save_format.h"
#include "save/save_path.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kTempSuffix = ".tmp";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

constexpr const char* kOpenForWriteFailed = "Could not open save file for writing.";
constexpr const char* kFinishWriteFailed = "Could not finish writing save file.";
constexpr const char* kSaveFailedPrefix = "Save failed: ";
constexpr const char* kNotRecognized = "Save file format not recognized. Starting fresh.";
constexpr const char* kIncomplete = "Save file was incomplete. Starting fresh.";
constexpr const char* kLoadedPrefix = "Save loaded! Points: ";
constexpr const char* kLoadedHelpers = ", helpers: ";
constexpr const char* kLoadedUpgrades = ", speed upgrades: ";
constexpr const char* kLoadFailedPrefix = "Load failed: ";

// Writes all of text to fd, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes, syncs and closes the temporary file; false if any step failed.
// The descriptor is closed in every case.
bool finishTempFile(int fd, std::string_view text) {
    bool ok = writeAll(fd, text);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Makes the rename itself durable. Best effort: the new save is already in
// place, so a failure here changes nothing the player could act on.
void syncDirectory(const std::filesystem::path& dir) {
    const std::filesystem::path where = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void saveGame(int points, int helperCount, int speedUpgrades) {
    try {
        const std::filesystem::path target = getSavePath();
        std::filesystem::create_directories(target.parent_path());
        const std::string temp = target.string() + kTempSuffix;
        const std::string text = formatSave(points, helperCount, speedUpgrades);

        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
        if (fd < 0) {
            std::cerr << kOpenForWriteFailed << "\n";
            return;
        }
        if (!finishTempFile(fd, text)) {
            std::cerr << kFinishWriteFailed << "\n";
            return;
        }
        std::filesystem::rename(temp, target);
        syncDirectory(target.parent_path());
    } catch (const std::exception& e) {
        std::cerr << kSaveFailedPrefix << e.what() << "\n";
    }
}

void loadGame(int& points, int& helperCount, int& speedUpgrades) {
    try {
        std::ifstream in(getSavePath());
        if (!in.is_open()) return;  // no save yet: a fresh start, silently
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

        SaveData data;
        switch (parseSave(text, data)) {
        case SaveParse::NotRecognized:
            std::cerr << kNotRecognized << "\n";
            return;
        case SaveParse::Incomplete:
            std::cerr << kIncomplete << "\n";
            return;
        case SaveParse::Ok:
            break;
        }
        points = data.points;
        helperCount = data.helperCount;
        speedUpgrades = data.speedUpgrades;
        std::cout << kLoadedPrefix << points << kLoadedHelpers << helperCount << kLoadedUpgrades
                  << speedUpgrades << "\n";
    } catch (const std::exception& e) {
        std::cerr << kLoadFailedPrefix << e.what() << "\n";
    }
}
