// Which save slots hold a save. An entry of any kind at a slot's path (a
// file, a directory, a link to nothing) counts as a save; a query that fails
// for another reason than a missing entry leaves the slot unknown.
#include "save/save_slots.h"

#include "save/save_path.h"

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

std::string slotMarker(int slot) {
    if (slot == activeSaveSlot) return kInUseMarker;
    return slotState(slot) == SlotState::Taken ? kSavedMarker : "";
}
