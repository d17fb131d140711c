// Locks in the browser: each tab has files of its own, so no file can lock
// them. The page takes the browser's Web Lock for the game before the game
// starts (tools/web/pre.js), and a second tab never runs it: every lock the
// game asks for is that one, held already. See lock.h.
#include "platform/lock.h"

LockAttempt lockFolderItself(const std::filesystem::path&) { return {LockState::Held, kNoLock, {}}; }

LockAttempt lockFileAt(const std::filesystem::path&) { return {LockState::Held, kNoLock, {}}; }

void releaseLock(LockHandle) {}
