// What keeps a file in the browser: the page's files live in its memory
// (emscripten's MEMFS), and the page mirrors every file under HOME in the
// browser's local storage, putting them back before the game starts
// (tools/web/pre.js): a replace is kept once the storage holds the new file.
// The page's files have no hard links and no disk to sync to. See storage.h.
#include "platform/storage.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <string>

namespace {

constexpr const char* kStorageRefused = "the browser's storage refused it: ";

}  // namespace

int syncDescriptor(int, int&) { return 0; }  // the storage is written through instead

void syncFolder(const std::filesystem::path&, int&) {}

std::string keepForLaterRuns() {
    const int kept = EM_ASM_INT({ return Module['pelterwickPersist'] ? Module['pelterwickPersist']() : 1; });
    if (kept) return {};
    return kStorageRefused + std::string(emscripten_run_script_string("String(Module['pelterwickStorageError'])"));
}

int linkEntry(const std::filesystem::path&, const std::filesystem::path&) { return ENOTSUP; }

// Only the page's one thread touches its files: looking first is enough.
int renameRefusingTaken(const std::filesystem::path&, const std::filesystem::path&) { return ENOSYS; }
