// The renderer the game draws with: the choice over real device strings,
// when vsync is asked for, and the remembered answer's record. (The asking
// process and the renderer made on this machine: renderer_choice_posix_test.cpp.)
#include "app/device_probe.h"
#include "app/renderer_choice.h"
#include "test_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Checks, table by table, the pure decisions behind picking a renderer: strings and flags go in,
// an answer comes out, and no window or device is opened. A device's reported names decide whether
// software drawing is taken, then the video driver, the acceleration hint and the renderer decide
// whether vsync is asked for. The last two tests cover the text record that remembers a device:
// formatDeviceRecord writes it under a key, and parseDeviceRecord gives it back only for that key
// and only when the record is whole. The tests share no changing state, so they can run in any
// order.
struct DeviceCase {
    const char* what;
    DrawingDevice device;
    bool software;  // the game takes SDL's software renderer instead
};

// The rows come in near pairs, so that no single word can settle the answer. "LLVM" also stands in
// the radeonsi and SVGA3D names, which are GPUs, and "VMware, Inc." is the vendor of both an
// llvmpipe row and a GPU row. For zink and D3D12 the deciding part is inside the parentheses, so a
// match on the start of the name would not do. Empty names count as no evidence of CPU drawing and
// give false.
const DeviceCase kDevices[] = {
    {"Mesa llvmpipe", {"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
    {"llvmpipe of an older Mesa", {"opengl", "VMware, Inc.", "llvmpipe (LLVM 11.0.1, 256 bits)"}, true},
    {"llvmpipe through OpenGL ES", {"opengles2", "Mesa", "llvmpipe (LLVM 19.1.7, 256 bits)"}, true},
    {"Mesa softpipe", {"opengl", "Mesa/X.org", "softpipe"}, true},
    {"Mesa's classic swrast", {"opengl", "Mesa Project", "Software Rasterizer"}, true},
    {"zink on llvmpipe", {"opengl", "Mesa", "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))"}, true},
    {"D3D12 on the Basic Render Driver", {"opengl", "Microsoft Corporation", "D3D12 (Microsoft Basic Render Driver)"}, true},
    {"SwiftShader", {"opengles2", "Google Inc.", "Google SwiftShader"}, true},
    {"Vulkan on lavapipe", {"vulkan", "", "llvmpipe (LLVM 15.0.6, 256 bits)"}, true},
    {"Intel", {"opengl", "Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}, false},
    {"AMD radeonsi", {"opengl", "AMD", "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)"}, false},
    {"NVIDIA", {"opengl", "NVIDIA Corporation", "NVIDIA GeForce GTX 1080/PCIe/SSE2"}, false},
    {"virgl", {"opengl", "Red Hat", "virgl (NVIDIA GeForce RTX 3060/PCIe/SSE2)"}, false},
    {"VMware SVGA3D", {"opengl", "VMware, Inc.", "SVGA3D; build: RELEASE;  LLVM;"}, false},
    {"zink on a GPU", {"opengl", "Mesa", "zink Vulkan 1.3(AMD Radeon RX 6600 (RADV NAVI23) (MESA_RADV))"}, false},
    {"D3D12 on a GPU", {"opengl", "Microsoft Corporation", "D3D12 (NVIDIA GeForce RTX 3060)"}, false},
    {"Vulkan on a GPU", {"vulkan", "", "AMD Radeon RX 6600 (RADV NAVI23)"}, false},
    {"an OpenGL device that gave no name", {"opengl", "", ""}, false},
    {"SDL's GPU renderer, whose device has no name", {"gpu", "", ""}, false},
    {"the software renderer itself", {"software", "", ""}, false},
};

TEST(RendererChoice, SoftwareWhereTheDeviceDrawsOnTheCpu) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const DeviceCase& c : kDevices) EXPECT_EQ(wantsSoftwareRenderer(c.device), c.software) << c.what;
}

TEST(RendererChoice, VSyncWhereTheDisplayCanPaceThePresents) {
    struct Case {
        const char* videoDriver;
        const char* accelerationHint;  // SDL_FRAMEBUFFER_ACCELERATION, nullptr when unset
        const char* renderer;
        // Serves twice: as the answer expected from presentsThroughTexture and as the input to
        // wantsVSync.
        bool throughTexture;
        bool vsync;
    } cases[] = {
        {"x11", "0", "software", false, false},       // the game's choice without a GPU on X11
        {"x11", "false", "software", false, false},
        {"x11", nullptr, "software", true, true},     // SDL's own framebuffer texture, on a GPU renderer
        {"x11", "1", "software", true, true},
        {"x11", "opengl", "software", true, true},
        {"wayland", "0", "software", true, true},     // Wayland has no framebuffer of its own
        {"wayland", nullptr, "opengl", true, true},
        {"x11", nullptr, "opengl", true, true},
        {"x11", "0", "vulkan", false, true},          // only the software renderer's presents depend on it
        {"windows", "0", "software", false, false},   // the game's choice without a GPU on Windows
        {"windows", nullptr, "software", true, true},
        {"dummy", nullptr, "software", false, false},
        {"offscreen", "0", "software", false, false},
    };
    for (const Case& c : cases) {
        // An unset hint is a null pointer, which must not be added to a std::string, so a word
        // stands in for it.
        const std::string what = std::string(c.videoDriver) + ", hint " + (c.accelerationHint ? c.accelerationHint : "unset") +
                                 ", " + c.renderer;
        EXPECT_EQ(presentsThroughTexture(c.videoDriver, c.accelerationHint), c.throughTexture) << what;
        // Takes the table's value, not the result of the call above, so a mistake in one function
        // is not reported as a mistake in the other. With "x11" and "0", throughTexture is false:
        // "software" then gets no vsync, while "vulkan" still does.
        EXPECT_EQ(wantsVSync(c.renderer, c.throughTexture), c.vsync) << what;
    }
}

TEST(DeviceRecord, RoundTripsForItsDisplayOnly) {
    const DrawingDevice d{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"};
    const std::string text = formatDeviceRecord("video= wayland= x11=:0 host=a", d);
    const std::optional<DrawingDevice> back = parseDeviceRecord(text, "video= wayland= x11=:0 host=a");
    // Stops the test here when nothing was parsed, since the lines below dereference the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->renderer, d.renderer);
    EXPECT_EQ(back->vendor, d.vendor);
    EXPECT_EQ(back->device, d.device);
    // The same text is parsed with a key that differs in one character, x11=:1 for x11=:0.
    EXPECT_FALSE(parseDeviceRecord(text, "video= wayland= x11=:1 host=a")) << "another display asks afresh";

    // A name with a line break in it stays on its line.
    const std::string odd = formatDeviceRecord("k", DrawingDevice{"opengl", "two\nlines", "tab\there"});
    // The record holds one field per line, so a raw line break in the vendor would split it in
    // two. The break and the tab each come back as a space, which means such names do not return
    // exactly as they went in.
    const std::optional<DrawingDevice> oddBack = parseDeviceRecord(odd, "k");
    ASSERT_TRUE(oddBack.has_value());
    EXPECT_EQ(oddBack->vendor, "two lines");
    EXPECT_EQ(oddBack->device, "tab here");
}

TEST(DeviceRecord, AnythingButAWholeRecordIsNone) {
    // Short known values, so that the handwritten records below can repeat them and differ from a
    // good record in one respect.
    const std::string whole = formatDeviceRecord("k", DrawingDevice{"opengl", "v", "d"});
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another tag", "PELTERWICK_SAVE_1\nkey=k\nrenderer=opengl\nvendor=v\ndevice=d\n"},
        {"cut short", whole.substr(0, whole.size() - 1)},
        {"a field missing", "PELTERWICK_DRAWING_DEVICE_1\nkey=k\nrenderer=opengl\ndevice=d\n"},
        {"no renderer", "PELTERWICK_DRAWING_DEVICE_1\nkey=k\nrenderer=\nvendor=v\ndevice=d\n"},
        {"fields out of order", "PELTERWICK_DRAWING_DEVICE_1\nrenderer=opengl\nkey=k\nvendor=v\ndevice=d\n"},
    };
    // Asked with the same key the records carry, so a differing key cannot be what turns them
    // down.
    for (const auto& c : cases) EXPECT_FALSE(parseDeviceRecord(c.text, "k")) << c.what;
    // The counterpart to the loop: the uncut text parses under "k", so the "cut short" row fails
    // for its one lost character alone.
    EXPECT_TRUE(parseDeviceRecord(whole, "k"));
}


}  // namespace
