// Where the save slots live: turns a slot number into its file's path under
// $HOME/.config/Pelterwick. Computes names only; touches nothing on disk.
#include "save/save_path.h"

#include "platform/process.h"

#include <optional>
#include <string>

namespace {

constexpr const char* kHomeVariable = "HOME";
constexpr const char* kBaseWithoutHome = ".";
constexpr const char* kConfigDirName = ".config";
constexpr const char* kGameDirName = "Pelterwick";
constexpr int kFirstSlot = 1;
constexpr const char* kFirstSlotFileName = "save.dat";
constexpr const char* kSlotFilePrefix = "save-slot-";
constexpr const char* kSlotFileSuffix = ".dat";

std::string slotFileName(int slot) {
    if (slot == kFirstSlot) return kFirstSlotFileName;
    return kSlotFilePrefix + std::to_string(slot) + kSlotFileSuffix;
}

}  // namespace

int activeSaveSlot = 1;

std::filesystem::path getSaveFolder() {
    // An empty HOME stays empty: the path then starts at ".config" with no
    // leading separator. operator/ adds no separator after an empty base or
    // after one that already ends in a separator.
    // Without HOME, the system's own home folder where it has one that HOME
    // does not name (Windows), else the working folder.
    std::optional<std::filesystem::path> home = pathFromEnvironment(kHomeVariable);
    if (!home) home = homeWhereUnset();
    std::filesystem::path path = home ? *home : std::filesystem::path(kBaseWithoutHome);
    path /= kConfigDirName;
    path /= kGameDirName;
    return path;
}

std::filesystem::path getSavePathForSlot(int slot) { return getSaveFolder() / slotFileName(slot); }

std::filesystem::path getSavePath() { return getSavePathForSlot(activeSaveSlot); }
