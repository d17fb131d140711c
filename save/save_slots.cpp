// Which save slots hold a save. An entry of any kind at a slot's path (a
// file, a directory, a link to nothing) counts as a save; a query that fails
// for another reason than a missing entry leaves the slot unknown.
#include "save/save_slots.h"

#include "save/save_path.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kInUseMarker = " *";
constexpr const char* kSavedMarker = " +";

}  // namespace

SlotState slotState(int slot) {
    try {
        std::error_code ec;
        const auto st = std::filesystem::symlink_status(getSavePathForSlot(slot), ec);
        if (st.type() == std::filesystem::file_type::not_found) return SlotState::Free;
        if (ec) return SlotState::Unknown;
        return SlotState::Taken;
    } catch (const std::exception&) {
        return SlotState::Unknown;
    }
}

SlotFiles readSlotFiles() {
    SlotFiles files{};
    for (int n = 1; n <= kSlotCount; ++n) files[static_cast<std::size_t>(n - 1)] = slotState(n);
    return files;
}

void noteSaved(SlotFiles& files, int slot) {
    if (slot >= 1 && slot <= kSlotCount) files[static_cast<std::size_t>(slot - 1)] = SlotState::Taken;
}

std::string slotMarker(int slot, int activeSlot, const SlotFiles& files) {
    if (slot == activeSlot) return kInUseMarker;
    const bool saved = slot >= 1 && slot <= kSlotCount && files[static_cast<std::size_t>(slot - 1)] == SlotState::Taken;
    return saved ? kSavedMarker : "";
}
