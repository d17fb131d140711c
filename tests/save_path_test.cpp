// Save slot paths: file names by slot, the forms HOME can take, and the
// active slot.
#include "save/save_path.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// ScratchHome puts HOME and activeSaveSlot back when the test ends. On
// Windows USERPROFILE, where the saves go without HOME, is unset for the
// test and put back after it.
class SavePath : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* profile = std::getenv(kProfile)) oldProfile = profile;
        unsetEnvironment(kProfile);
    }
    void TearDown() override {
        if (oldProfile)
            setEnvironment(kProfile, oldProfile->c_str());
        else
            unsetEnvironment(kProfile);
    }
    static constexpr const char* kProfile = "USERPROFILE";
    std::optional<std::string> oldProfile;

    static void setHome(const std::optional<std::string>& home) {
        if (home)
            setEnvironment("HOME", home->c_str());
        else
            unsetEnvironment("HOME");
    }

    ScratchHome scratch;
};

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
    for (const Case& c : cases) EXPECT_EQ(getSavePathForSlot(c.slot).generic_string(), c.path) << c.slot;
}

TEST_F(SavePath, FormsOfHome) {
    struct Case {
        const char* name;
        std::optional<std::string> home;
        const char* path;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "./.config/Pelterwick/save.dat"},
#if !defined(_WIN32)  // Windows's C runtime keeps no variable with an empty value
        {"empty", "", ".config/Pelterwick/save.dat"},
#endif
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

TEST_F(SavePath, WithoutHomeTheProfileFolderWhereTheSystemHasOne) {
    setHome(std::nullopt);
    setEnvironment(kProfile, "C:\\Users\\Zo\u00eb");
#if defined(_WIN32)
    // The working folder is often the game's own, read-only one there.
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "C:/Users/Zo\u00eb/.config/Pelterwick/save.dat");
    setHome("D:\\home");
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "D:/home/.config/Pelterwick/save.dat") << "HOME comes first";
#else
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "./.config/Pelterwick/save.dat") << "HOME is the home here";
#endif
}

TEST_F(SavePath, HomeReadAfreshOnEveryCall) {
    setHome("/home/first");
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "/home/first/.config/Pelterwick/save-slot-3.dat");
    setHome("/home/second");
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "/home/second/.config/Pelterwick/save-slot-3.dat");
    setHome(std::nullopt);
    EXPECT_EQ(getSavePathForSlot(3).generic_string(), "./.config/Pelterwick/save-slot-3.dat");
}

TEST_F(SavePath, ActiveSlotReadAtEachCall) {
    setHome("/home/user");
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save.dat");
    activeSaveSlot = 4;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save-slot-4.dat");
    activeSaveSlot = 9;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save-slot-9.dat");
    activeSaveSlot = 1;
    EXPECT_EQ(getSavePath().generic_string(), "/home/user/.config/Pelterwick/save.dat");
}

TEST_F(SavePath, ComputesWithoutTouchingDisk) {
    for (int slot = 1; slot <= 9; ++slot) getSavePathForSlot(slot);
    getSavePath();
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / ".config"));
}

}  // namespace
