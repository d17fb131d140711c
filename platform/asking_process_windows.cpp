// The asking process on Windows: the game's own executable
// (GetModuleFileNameW) started anew with CreateProcessW, handed one pipe for
// its answer as its standard output and no other handle (the save folder's
// lock included), no console, at a low priority; the answer read with a
// deadline; and its own footing once it runs. See asking_process.h.
#include "platform/asking_process.h"

#include "platform/process.h"
#include "platform/system_windows.h"
#include "platform/threads.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace {

constexpr const wchar_t* kRecordDir = L"Pelterwick";
constexpr const wchar_t* kRecordName = L"drawing-device";
constexpr const char* kCacheVariable = "LOCALAPPDATA";
constexpr DWORD kLongestPath = 32768;  // characters of a path the system takes
constexpr auto kAnswerPoll = std::chrono::milliseconds(5);
constexpr std::size_t kReadChunk = 512;

std::string envOr(const char* name) {
    const std::optional<std::filesystem::path> value = pathFromEnvironment(name);
    if (!value) return {};
    const std::u8string text = value->u8string();
    return std::string(text.begin(), text.end());
}

// The running program's file.
std::wstring ownProgram() {
    std::wstring path(kLongestPath, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), kLongestPath);
    if (length == 0 || length >= kLongestPath) return {};
    path.resize(length);
    return path;
}

// This process's environment block with the asking process's mark set to
// mode: NAME=value strings, each ending in a zero, and one zero more.
std::wstring markedEnvironment(std::string_view mode) {
    const std::wstring mark = wideOf(kProbeModeVariable) + L"=";
    std::wstring block;
    wchar_t* env = ::GetEnvironmentStringsW();
    for (const wchar_t* e = env; e && *e; e += std::wcslen(e) + 1) {
        if (_wcsnicmp(e, mark.c_str(), mark.size()) == 0) continue;
        block += e;
        block += L'\0';
    }
    if (env) ::FreeEnvironmentStringsW(env);
    block += mark + wideOf(mode);
    block += L'\0';
    block += L'\0';
    return block;
}

// Ends the asking process after kProbeGiveUpS, whatever it is waiting for.
// Without a thread to be had the process asks without a deadline.
void giveUpLater() {
    runDetached([] {
        std::this_thread::sleep_for(std::chrono::seconds(kProbeGiveUpS));
        ::ExitProcess(1);
    });
}

}  // namespace

std::optional<int> takeAskingRole() {
    const std::optional<bool> answering = takeProbeMode();
    if (!answering) return std::nullopt;
    const bool answers = *answering;
    // Its answer goes to its standard output, a pipe; nothing else.
    int answerFd = -1;
    const HANDLE channel = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (answers && channel && channel != INVALID_HANDLE_VALUE && ::GetFileType(channel) == FILE_TYPE_PIPE)
        answerFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(channel), _O_WRONLY | _O_BINARY);
    if (!answers) ::SetPriorityClass(::GetCurrentProcess(), IDLE_PRIORITY_CLASS);
    giveUpLater();
    return answerFd;
}

void endAskingProcess(bool answered) { ::ExitProcess(answered ? 0 : 1); }

ProcessId startAskingProcess(int answerFd) {
    if (std::getenv(kProbeModeVariable)) return -1;  // never a chain of them
    std::wstring program = ownProgram();
    if (program.empty()) return -1;

    // The one handle it inherits: a duplicate of the answer's channel, made
    // inheritable for this start alone.
    HANDLE channel = nullptr;
    if (answerFd >= 0) {
        const HANDLE given = reinterpret_cast<HANDLE>(::_get_osfhandle(answerFd));
        if (given == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), given, ::GetCurrentProcess(), &channel, 0, TRUE,
                               DUPLICATE_SAME_ACCESS))
            return -1;
    }
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<unsigned char> listRoom(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listRoom.data());
    bool ready = ::InitializeProcThreadAttributeList(list, 1, 0, &listSize) != 0;
    // An empty list would pass every inheritable handle: without a channel
    // nothing is inherited at all.
    if (ready && channel)
        ready = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &channel, sizeof channel,
                                            nullptr, nullptr) != 0;

    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = nullptr;
    start.StartupInfo.hStdOutput = channel;
    start.StartupInfo.hStdError = nullptr;
    start.lpAttributeList = list;
    std::wstring commandLine = L"\"" + program + L"\"";
    std::wstring env = markedEnvironment(answerFd >= 0 ? kProbeAnswers : kProbeInBackground);
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW |
                        (answerFd >= 0 ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS);
    PROCESS_INFORMATION started{};
    const bool made = ready && ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                                channel ? TRUE : FALSE, flags, env.data(), nullptr,
                                                &start.StartupInfo, &started) != 0;
    if (ready) ::DeleteProcThreadAttributeList(list);
    if (channel) ::CloseHandle(channel);
    if (!made) return -1;
    // Nobody waits for its end: the system forgets it once it is over.
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return static_cast<ProcessId>(started.dwProcessId);
}

DeviceProbe startDeviceProbe(bool wantAnswer) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (wantAnswer && !::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return {};
    int readFd = -1;
    int writeFd = -1;
    if (wantAnswer) {
        readFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
        writeFd = ::_open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
        if (readFd < 0 || writeFd < 0) {
            if (readFd >= 0) ::_close(readFd); else ::CloseHandle(readEnd);
            if (writeFd >= 0) ::_close(writeFd); else ::CloseHandle(writeEnd);
            return {};
        }
    }
    const ProcessId started = startAskingProcess(writeFd);
    if (writeFd >= 0) ::_close(writeFd);
    if (started < 0) {
        if (readFd >= 0) ::_close(readFd);
        return {};
    }
    return DeviceProbe(readFd);
}

std::string readProbeAnswer(DeviceProbe& probe, int waitMs, std::size_t maxBytes) {
    if (probe.answerFd < 0) return {};
    using Clock = std::chrono::steady_clock;
    const HANDLE pipe = reinterpret_cast<HANDLE>(::_get_osfhandle(probe.answerFd));
    std::string text;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    char buffer[kReadChunk];
    // An anonymous pipe cannot be waited on with a deadline: it is looked at
    // until something is there, or the writer has closed it.
    while (pipe != INVALID_HANDLE_VALUE && Clock::now() < deadline && text.size() <= maxBytes) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // the asking process is done
        if (available == 0) {
            std::this_thread::sleep_for(kAnswerPoll);
            continue;
        }
        DWORD n = 0;
        if (!::ReadFile(pipe, buffer, static_cast<DWORD>(std::min<std::size_t>(available, sizeof buffer)), &n, nullptr) ||
            n == 0)
            break;
        text.append(buffer, n);
    }
    ::_close(probe.answerFd);
    probe.answerFd = -1;
    return text;
}

std::string displayIdentity() {
    wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, host, &length)) length = 0;
    return "video=" + envOr("SDL_VIDEO_DRIVER") + " host=" + utf8Of(std::wstring_view(host, length));
}

std::filesystem::path deviceRecordPath() {
    const std::optional<std::filesystem::path> cache = pathFromEnvironment(kCacheVariable);
    if (!cache || cache->empty()) return {};
    return *cache / kRecordDir / kRecordName;
}


void closeAnswerChannel(int fd) { ::_close(fd); }
