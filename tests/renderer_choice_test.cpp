// The renderer the game draws with: the choice over real device strings,
// when vsync is asked for, the remembered answer, the asking process, and
// the renderer actually made on SDL's offscreen driver (opengl on Mesa's
// llvmpipe here) and dummy driver.
#include "app/device_probe.h"
#include "app/renderer_choice.h"
#include "test_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child process whose failures fail the test. The graphics
// driver that the offscreen video driver loads keeps blocks to the end that
// the leak checker would count against the test; the child ends without
// that check.
void inChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (see above)";
}

struct DeviceCase {
    const char* what;
    DrawingDevice device;
    bool software;  // the game takes SDL's software renderer instead
};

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
    for (const DeviceCase& c : kDevices) EXPECT_EQ(wantsSoftwareRenderer(c.device), c.software) << c.what;
}

TEST(RendererChoice, VSyncWhereTheDisplayCanPaceThePresents) {
    struct Case {
        const char* videoDriver;
        const char* accelerationHint;  // SDL_FRAMEBUFFER_ACCELERATION, nullptr when unset
        const char* renderer;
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
        {"dummy", nullptr, "software", false, false},
        {"offscreen", "0", "software", false, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.videoDriver) + ", hint " + (c.accelerationHint ? c.accelerationHint : "unset") +
                                 ", " + c.renderer;
        EXPECT_EQ(presentsThroughTexture(c.videoDriver, c.accelerationHint), c.throughTexture) << what;
        EXPECT_EQ(wantsVSync(c.renderer, c.throughTexture), c.vsync) << what;
    }
}

TEST(DeviceRecord, RoundTripsForItsDisplayOnly) {
    const DrawingDevice d{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"};
    const std::string text = formatDeviceRecord("video= wayland= x11=:0 host=a", d);
    const std::optional<DrawingDevice> back = parseDeviceRecord(text, "video= wayland= x11=:0 host=a");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->renderer, d.renderer);
    EXPECT_EQ(back->vendor, d.vendor);
    EXPECT_EQ(back->device, d.device);
    EXPECT_FALSE(parseDeviceRecord(text, "video= wayland= x11=:1 host=a")) << "another display asks afresh";

    // A name with a line break in it stays on its line.
    const std::string odd = formatDeviceRecord("k", DrawingDevice{"opengl", "two\nlines", "tab\there"});
    const std::optional<DrawingDevice> oddBack = parseDeviceRecord(odd, "k");
    ASSERT_TRUE(oddBack.has_value());
    EXPECT_EQ(oddBack->vendor, "two lines");
    EXPECT_EQ(oddBack->device, "tab here");
}

TEST(DeviceRecord, AnythingButAWholeRecordIsNone) {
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
    for (const auto& c : cases) EXPECT_FALSE(parseDeviceRecord(c.text, "k")) << c.what;
    EXPECT_TRUE(parseDeviceRecord(whole, "k"));
}

// A scratch cache folder for the length of a test.
class ScratchCache : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CACHE_HOME");
        hadCache = old != nullptr;
        if (old) oldCache = old;
        setenv("XDG_CACHE_HOME", home.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadCache)
            setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    ScratchHome home;
    std::string oldCache;
    bool hadCache = false;
};

TEST_F(ScratchCache, RememberedDeviceIsReadFromARegularFileOnly) {
    EXPECT_EQ(deviceRecordPath(), home.path() / "pelterwick" / "drawing-device");
    EXPECT_FALSE(rememberedDevice()) << "nothing remembered yet";
    std::filesystem::create_directories(deviceRecordPath().parent_path());
    writeFile(deviceRecordPath(), formatDeviceRecord(displayKey(), DrawingDevice{"opengl", "Mesa", "llvmpipe"}));
    const std::optional<DrawingDevice> d = rememberedDevice();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->device, "llvmpipe");

    // A FIFO in its place is not waited on.
    std::filesystem::remove(deviceRecordPath());
    ASSERT_EQ(::mkfifo(deviceRecordPath().c_str(), 0600), 0);
    EXPECT_FALSE(rememberedDevice());
}

// SDL on the offscreen video driver, whose default renderer is opengl on
// Mesa (llvmpipe on this machine), with no renderer named by the player;
// each case runs in a child process of its own.
class OffscreenSdl : public ScratchCache {
protected:
    void SetUp() override {
        ScratchCache::SetUp();
        for (const char* name : {"SDL_VIDEO_DRIVER", "SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"}) {
            const char* v = std::getenv(name);
            saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(name);
        }
        setenv("SDL_VIDEO_DRIVER", "offscreen", 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        ScratchCache::TearDown();
    }
    // The name of the renderer createGameRenderer makes for a new window,
    // and whether it was asked for vsync; in the child.
    static std::pair<std::string, int> gameRenderer(const std::optional<DrawingDevice>& known) {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            ADD_FAILURE() << SDL_GetError();
            return {};
        }
        SDL_Window* window = SDL_CreateWindow("Pelterwick", 320, 240, 0);
        SDL_Renderer* renderer = window ? createGameRenderer(window, known) : nullptr;
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        std::pair<std::string, int> made{renderer ? SDL_GetRendererName(renderer) : "", 0};
        if (renderer) SDL_GetRenderVSync(renderer, &made.second);
        return made;
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(OffscreenSdl, TheDefaultRendererOnTheCpuIsReplacedBySoftware) {
    inChild([] {
        // What the default renderer is here decides what the game must do.
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_Window* window = SDL_CreateWindow("Pelterwick", 320, 240, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* plain = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(plain, nullptr) << SDL_GetError();
        const DrawingDevice here = askDrawingDevice(plain);
        ASSERT_EQ(here.renderer, "opengl") << "the offscreen driver's default renderer";
        ASSERT_TRUE(wantsSoftwareRenderer(here)) << "this machine has no GPU: " << here.device;
        SDL_DestroyRenderer(plain);
        SDL_DestroyWindow(window);
        SDL_Quit();

        EXPECT_EQ(gameRenderer(std::nullopt).first, "software") << "asked, and replaced";
    });
}

TEST_F(OffscreenSdl, AKnownGpuKeepsTheDefaultRendererWithVSync) {
    inChild([] {
        const auto [name, vsync] = gameRenderer(DrawingDevice{"opengl", "Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"});
        EXPECT_EQ(name, "opengl");
        EXPECT_EQ(vsync, 1) << "asked for vsync";
    });
}

TEST_F(OffscreenSdl, AKnownCpuDeviceGoesStraightToSoftware) {
    inChild([] {
        EXPECT_EQ(gameRenderer(DrawingDevice{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"}).first, "software");
    });
}

TEST_F(OffscreenSdl, ARendererThePlayerNamesIsKept) {
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    inChild([] {
        EXPECT_EQ(gameRenderer(DrawingDevice{"opengl", "Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)"}).first, "opengl");
    });
}

TEST_F(OffscreenSdl, TheAskingProcessAnswersAndRemembers) {
    DeviceProbe probe = startDeviceProbe(true);
    ASSERT_GE(probe.answerFd, 0);
    const std::optional<DrawingDevice> answer = awaitDeviceProbe(probe);
    ASSERT_TRUE(answer.has_value()) << "no answer within " << kProbeWaitMs << " ms";
    EXPECT_EQ(answer->renderer, "opengl");
    EXPECT_NE(answer->device, "");
    EXPECT_EQ(probe.answerFd, -1) << "the pipe is closed";
    const std::optional<DrawingDevice> remembered = rememberedDevice();
    ASSERT_TRUE(remembered.has_value()) << "the answer is remembered for this display";
    EXPECT_EQ(remembered->device, answer->device);
}

}  // namespace
