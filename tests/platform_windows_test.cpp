// What the game's platform layer does on Windows that POSIX systems do
// differently: without HOME the saves go to the profile folder, and the
// drawing device's record is kept in the local application data folder.
#include "app/device_probe.h"
#include "save/save_path.h"
#include "save_path_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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

}  // namespace
