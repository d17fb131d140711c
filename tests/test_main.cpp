// The tests' entry point. The tests start the drawing-device asking process
// as the game does, by running their own program anew: such a start asks
// and ends before any test runs.
#include "app/device_probe.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    runDeviceProbeIfAsked();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
