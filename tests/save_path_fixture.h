// A fixture for the save paths: HOME as a test sets it, and the profile
// folder, where Windows keeps the saves without HOME, unset meanwhile.
#pragma once

#include "platform/process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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
