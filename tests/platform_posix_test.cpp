// What the game's platform layer does on POSIX systems that Windows does
// differently: HOME set and empty is a home, HOME is the only home, the
// drawing device's record is kept in the XDG cache folder, and a zero-width
// text is shaped away (SDL_ttf with HarfBuzz).
#include "app/device_probe.h"
#include "render/text.h"
#include "save/save_path.h"
#include "save_path_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

namespace {

TEST_F(SavePath, AnEmptyHomeIsARelativeHome) {
    // Windows's C runtime keeps no variable with an empty value.
    setHome("");
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), ".config/Pelterwick/save.dat");
}

TEST_F(SavePath, WithoutHomeTheWorkingFolderAndNeverTheProfile) {
    setHome(std::nullopt);
    setEnvironment(kProfile, "C:\\Users\\Zo\u00eb");
    EXPECT_EQ(getSavePathForSlot(1).generic_string(), "./.config/Pelterwick/save.dat") << "HOME is the home here";
}

// The drawing device's record: in $XDG_CACHE_HOME, else in $HOME/.cache,
// else nowhere.
class CacheFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) oldCache = old;
    }
    void TearDown() override {
        if (oldCache)
            setEnvironment("XDG_CACHE_HOME", oldCache->c_str());
        else
            unsetEnvironment("XDG_CACHE_HOME");
    }
    ScratchHome home;
    std::optional<std::string> oldCache;
};

TEST_F(CacheFolder, TheDeviceRecordIsKeptInTheUsersCacheFolder) {
    setEnvironment("XDG_CACHE_HOME", (home.path() / "cache").c_str());
    EXPECT_EQ(deviceRecordPath(), home.path() / "cache" / "pelterwick" / "drawing-device");
    unsetEnvironment("XDG_CACHE_HOME");
    EXPECT_EQ(deviceRecordPath(), home.path() / ".cache" / "pelterwick" / "drawing-device");
    setEnvironment("XDG_CACHE_HOME", "");
    EXPECT_EQ(deviceRecordPath(), home.path() / ".cache" / "pelterwick" / "drawing-device") << "empty is unset";
    unsetEnvironment("XDG_CACHE_HOME");
    unsetEnvironment("HOME");
    EXPECT_TRUE(deviceRecordPath().empty()) << "no folder to remember in";
}

class ZeroWidthText : public HeadlessSdl {};

// A zero-width space alone renders to nothing where SDL_ttf shapes with
// HarfBuzz: reported at every draw, and nothing cached.
TEST_F(ZeroWidthText, RendersToNothingAndIsReportedEveryTime) {
    constexpr SDL_Color kInk{10, 10, 10, 255};
    StreamCapture err(std::cerr);
    drawText(0, 0, "\xE2\x80\x8B", kInk);
    drawText(0, 0, "\xE2\x80\x8B", kInk);
    EXPECT_EQ(err.text(), "Text rendering failed: Text has zero width\nText rendering failed: Text has zero width\n");
    EXPECT_TRUE(gTextCache.entries.empty());
}

}  // namespace
