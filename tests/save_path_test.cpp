// Save slot paths: file names by slot, the forms HOME can take, and the
// active slot. (What each system adds: platform_posix_test.cpp and
// platform_windows_test.cpp.)
#include "save/save_path.h"

#include "save_path_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Slot 1 alone gets the plain save.dat. Other numbers go into the name as they stand, with no
// clamping to 1 to 9: 0 gives save-slot-0.dat, and -2 keeps its sign after the hyphen, giving
// save-slot--2.dat.
TEST_F(SavePath, FileNameBySlot) {
    struct Case {
        int slot;
        const char* path;
    };
    const Case cases[] = {
        {1, "/home/user/.config/Pelterwick/save.dat"},
        {2, "/home/user/.config/Pelterwick/save-slot-2.dat"},
        {7, "/home/user/.config/Pelterwick/save-slot-7.dat"},
        {9, "/home/user/.config/Pelterwick/save-slot-9.dat"},
        {0, "/home/user/.config/Pelterwick/save-slot-0.dat"},
        {10, "/home/user/.config/Pelterwick/save-slot-10.dat"},
        {-2, "/home/user/.config/Pelterwick/save-slot--2.dat"},
        {INT_MIN, "/home/user/.config/Pelterwick/save-slot--2147483648.dat"},
    };
    setHome("/home/user");
    // generic_string() writes forward slashes on Windows too, so one table serves both systems.
    for (const Case& c : cases) EXPECT_EQ(getSavePathForSlot(c.slot).generic_string(), c.path) << c.slot;
}

// The unset row falls back to "." only because SetUp has also removed USERPROFILE, which Windows
// would use instead.
TEST_F(SavePath, FormsOfHome) {
    struct Case {
        const char* name;
        // nullopt makes setHome remove the variable, which is not the same as setting it to an
        // empty string.
        std::optional<std::string> home;
        const char* path;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "./.config/Pelterwick/save.dat"},
        {"plain", "/home/user", "/home/user/.config/Pelterwick/save.dat"},
        {"trailing separator", "/home/user/", "/home/user/.config/Pelterwick/save.dat"},
        {"root", "/", "/.config/Pelterwick/save.dat"},
        {"relative", "games/me", "games/me/.config/Pelterwick/save.dat"},
        {"with spaces", "/home/a b", "/home/a b/.config/Pelterwick/save.dat"},
        {"non-ASCII", "/home/zo\u00eb", "/home/zo\u00eb/.config/Pelterwick/save.dat"},
    };
    for (const Case& c : cases) {
        setHome(c.home);
        EXPECT_EQ(getSavePathForSlot(1).generic_string(), c.path) << c.name;
    }
}

// The slot stays at 3 while HOME changes, so a path or home folder cached by the first call would
// still show /home/first and fail.
TEST_F(SavePath, HomeReadAfreshOnEveryCall) {
    setHome("/home/first");
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "/home/first/.config/Pelterwick/save-slot-3.dat");
    setHome("/home/second");
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "/home/second/.config/Pelterwick/save-slot-3.dat");
    setHome(std::nullopt);
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "./.config/Pelterwick/save-slot-3.dat");
}

// The first check counts on activeSaveSlot being 1 when the test starts.
TEST_F(SavePath, ActiveSlotReadAtEachCall) {
    setHome("/home/user");
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save.dat");
    activeSaveSlot = 4;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save-slot-4.dat");
    activeSaveSlot = 9;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save-slot-9.dat");
    // Going back to 1 must drop the number again after slots 4 and 9.
    activeSaveSlot = 1;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save.dat");
}

// HOME is not set here, since pointing it away from scratch would leave the last check nothing to
// catch.
TEST_F(SavePath, ComputesWithoutTouchingDisk) {
    for (int slot = 1; slot <= 9; ++slot) getSavePathForSlot(slot);
    getSavePath();
    // .config is the topmost folder the path adds, so its absence rules out anything made below
    // it.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / ".config"));
}

}  // namespace
