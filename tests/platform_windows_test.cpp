// What the game's platform layer does on Windows that POSIX systems do
// differently: without HOME the saves go to the profile folder, the drawing
// device's record is kept in the local application data folder, and the
// console's events are delivered as the system delivers them to the game's
// process: a thread of their own at kernelbase's CtrlRoutine, which calls
// the handlers the process set. Ctrl+C and Ctrl+Break ask the game to end
// and return at once; the console closed (logoff and shutdown too) asks the
// same, but its handler must not return before the last save is over, since
// Windows ends the process when it does, and must return as soon as that
// save is over.
#include "app/device_probe.h"
#include "platform/process.h"
#include "save/save_path.h"
#include "save_path_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system_windows.h"  // the system's header, its narrowing macros off

namespace {

TEST_F(SavePath, WithoutHomeTheProfileFolder) {
    setHome(std::nullopt);
    setEnvironment(kProfile, "C:\\Users\\Zo\u00eb");
    // The working folder is often the game's own, read-only one there.
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "C:/Users/Zo\u00eb/.config/Pelterwick/save.dat");
    setHome("D:\\home");
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "D:/home/.config/Pelterwick/save.dat") << "HOME comes first";
}

class CacheFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("LOCALAPPDATA")) oldCache = old;
    }
    void TearDown() override {
        if (oldCache)
            setEnvironment("LOCALAPPDATA", oldCache->c_str());
        else
            unsetEnvironment("LOCALAPPDATA");
    }
    ScratchHome home;
    std::optional<std::string> oldCache;
};

TEST_F(CacheFolder, TheDeviceRecordIsKeptInTheLocalApplicationData) {
    setEnvironment("LOCALAPPDATA", home.path().string().c_str());
    EXPECT_EQ(deviceRecordPath(), home.path() / "Pelterwick" / "drawing-device");
    unsetEnvironment("LOCALAPPDATA");
    EXPECT_TRUE(deviceRecordPath().empty()) << "no folder to remember in";
}

using Clock = std::chrono::steady_clock;

constexpr DWORD kHandlerReturnsMs = 1000;  // the handlers' return, once they may
constexpr DWORD kStillSavingMs = 300;     // a last save that takes this long still holds the handler
constexpr auto kEndAskedWithin = std::chrono::seconds(5);

// Delivers the event as Windows does, on a thread of its own; its handle.
HANDLE deliver(DWORD event) {
    const HMODULE kernelbase = ::GetModuleHandleW(L"kernelbase.dll");
    const FARPROC found = kernelbase ? ::GetProcAddress(kernelbase, "CtrlRoutine") : nullptr;
    if (!found) return nullptr;
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(found));
    return ::CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(static_cast<DWORD_PTR>(event)), 0, nullptr);
}

// True once the frame loop would see the end asked for; false after the deadline.
bool endAsked() {
    for (const auto deadline = Clock::now() + kEndAskedWithin; Clock::now() < deadline; ::Sleep(1))
        if (takeEndRequest()) return true;
    return false;
}

TEST(WindowsConsoleEvents, CtrlCAndCtrlBreakAskTheGameToEnd) {
    catchEndSignals();
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        SCOPED_TRACE(event == CTRL_C_EVENT ? "Ctrl+C" : "Ctrl+Break");
        const HANDLE handler = deliver(event);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(::WaitForSingleObject(handler, kHandlerReturnsMs), WAIT_OBJECT_0) << "the handler did not return";
        DWORD handled = 0;
        ::GetExitCodeThread(handler, &handled);
        EXPECT_NE(handled, 0u) << "no handler took the event: the system's default would end the game at once";
        EXPECT_TRUE(endAsked());
        ::CloseHandle(handler);
    }
    EXPECT_TRUE(releaseEndSignals());
}

TEST(WindowsConsoleEvents, TheConsoleClosedWaitsForTheLastSaveAndNotLonger) {
    catchEndSignals();
    const HANDLE handler = deliver(CTRL_CLOSE_EVENT);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(endAsked());
    // The frame loop ends and the last save is under way: the handler waits.
    EXPECT_EQ(::WaitForSingleObject(handler, kStillSavingMs), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the handler returned before the last save was over: Windows would end the game then";
    const auto saved = Clock::now();
    EXPECT_EQ(exitCodeAfterLastSave(true), 0);
    EXPECT_EQ(::WaitForSingleObject(handler, kHandlerReturnsMs), WAIT_OBJECT_0)
        << "the last save is over, yet the handler still waits: the game ends only when Windows gives up on it";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - saved).count();
    std::printf("the handler of the console's close returned %lld ms after the last save\n", static_cast<long long>(ms));
    ::CloseHandle(handler);
    releaseEndSignals();
}

}  // namespace
