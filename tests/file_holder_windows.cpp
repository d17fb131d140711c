// The holder of a file as another program: see file_holder.h.
#include "file_holder.h"

#include <atomic>
#include <string>

#include "platform/system_windows.h"  // the system's header, its narrowing macros off

namespace {

constexpr const wchar_t* kHolderExe = L"pelterwick_hold_file.exe";  // beside the tests' executable
constexpr DWORD kHolderStartMs = 20000;  // a first Wine start of a program takes its while
constexpr DWORD kHolderEndMs = 20000;

std::filesystem::path besideThisProgram(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / name;
}

}  // namespace

FileHolder::FileHolder(const std::filesystem::path& file, const std::string& sharing, unsigned long holdMs) {
    // The process id keeps names apart between test programs running at once, and the counter
    // between holders within this one, so no two holders share an event.
    static std::atomic<int> made{0};
    const std::wstring stem =
        L"pelterwick-test-hold-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    const std::wstring readyName = stem + L"-ready";
    const std::wstring releaseName = stem + L"-release";
    // Both events are manual-reset and start unsignalled: once set they stay set, so a signal sent
    // before the other side waits is not lost. They exist before the process starts, because it
    // receives only their names.
    ready_ = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    release_ = ::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    std::wstring command = L"\"" + besideThisProgram(kHolderExe).wstring() + L"\" \"" + file.wstring() + L"\" " +
                           std::wstring(sharing.begin(), sharing.end()) + L" " + readyName + L" " + releaseName + L" " +
                           std::to_wstring(holdMs);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // On failure process_ stays null and holding false; letGo() then returns MAXDWORD, and the
    // destructor still closes whichever events were made.
    if (!ready_ || !release_ ||
        !::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    // Waiting on the process as well ends the wait at once if the holder exits without getting the
    // file. When both are signalled the lower index wins, so ready_ must come first.
    const HANDLE either[2] = {ready_, process_};
    holding = ::WaitForMultipleObjects(2, either, FALSE, kHolderStartMs) == WAIT_OBJECT_0;
}

FileHolder::~FileHolder() {
    letGo();
    if (process_) ::CloseHandle(process_);
    if (ready_) ::CloseHandle(ready_);
    if (release_) ::CloseHandle(release_);
}

// May be called again, as the destructor does after an explicit call: the process handle is still
// open, so an ended holder's exit code can be read once more.
unsigned long FileHolder::letGo() {
    if (!process_) return MAXDWORD;
    ::SetEvent(release_);
    DWORD code = MAXDWORD;
    if (::WaitForSingleObject(process_, kHolderEndMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process_, &code);
    else
        ::TerminateProcess(process_, MAXDWORD);  // its own handle: nothing else is touched
    return code;
}
