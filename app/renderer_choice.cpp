// The renderer the game draws with: the rule over the device's names, and
// the SDL calls that ask a renderer for them and make the chosen one.
#include "app/renderer_choice.h"

#include <SDL3/SDL_vulkan.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kSoftwareRenderer = "software";

// Names, as drivers put them in their GL_RENDERER or device name strings,
// of rasterizers that run on the CPU.
constexpr std::array<std::string_view, 9> kCpuRasterizers = {
    "llvmpipe",             // Mesa (GL, zink, and lavapipe's Vulkan device)
    "lavapipe",
    "softpipe",             // Mesa's reference rasterizer
    "swrast",               // Mesa's classic software driver,
    "software rasterizer",  //   whose GL_RENDERER reads so
    "swiftshader",          // Google's CPU rasterizer
    "basic render driver",  // Microsoft's, under D3D12 on WSL
    "gdi generic",          // Microsoft's OpenGL 1.1
    "software renderer",
};

// The browser's video driver (emscripten): the page's animation frames pace
// the game, and a 2D canvas is the software renderer's framebuffer.
constexpr std::string_view kBrowserVideoDriver = "emscripten";

// Video drivers whose windows SDL can give a framebuffer of their own.
constexpr std::array<std::string_view, 4> kNativeFramebufferDrivers = {"x11", "windows", "dummy", "offscreen"};

// GL string names.
constexpr unsigned kGlVendor = 0x1F00;
constexpr unsigned kGlRenderer = 0x1F01;

// The head of Vulkan's VkPhysicalDeviceProperties, which the driver fills in
// full: room for the whole record is given below.
struct VulkanDeviceHead {
    std::uint32_t apiVersion, driverVersion, vendorID, deviceID;
    std::int32_t deviceType;
    char deviceName[256];
};
constexpr std::size_t kVulkanPropertiesRoom = 4096;  // the record is under 1 KiB

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isFalseHint(const char* hint) {
    const std::string h = lowered(hint);
    return h == "0" || h == "false" || h == kSoftwareRenderer;
}

std::string glString(unsigned name) {
    using GetString = const unsigned char* (*)(unsigned);
    const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return {};
    const unsigned char* s = get(name);
    return s ? reinterpret_cast<const char*>(s) : std::string{};
}

std::string vulkanDeviceName(SDL_Renderer* renderer) {
    const SDL_PropertiesID props = SDL_GetRendererProperties(renderer);
    void* instance = SDL_GetPointerProperty(props, SDL_PROP_RENDERER_VULKAN_INSTANCE_POINTER, nullptr);
    void* physical = SDL_GetPointerProperty(props, SDL_PROP_RENDERER_VULKAN_PHYSICAL_DEVICE_POINTER, nullptr);
    const auto getInstanceProc = reinterpret_cast<void* (*)(void*, const char*)>(SDL_Vulkan_GetVkGetInstanceProcAddr());
    if (!instance || !physical || !getInstanceProc) return {};
    const auto getProperties =
        reinterpret_cast<void (*)(void*, void*)>(getInstanceProc(instance, "vkGetPhysicalDeviceProperties"));
    if (!getProperties) return {};
    alignas(8) std::array<unsigned char, kVulkanPropertiesRoom> room{};
    getProperties(physical, room.data());
    VulkanDeviceHead head;
    std::memcpy(&head, room.data(), sizeof head);
    head.deviceName[sizeof head.deviceName - 1] = '\0';
    return head.deviceName;
}

SDL_Renderer* createSoftwareRenderer(SDL_Window* window) {
    // On X11 and Windows the software renderer's picture goes to the window
    // as it is, not through an OpenGL texture drawn on the CPU again. A
    // player's own SDL_FRAMEBUFFER_ACCELERATION still wins over this.
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    if (videoDriver && (std::string_view(videoDriver) == "x11" || std::string_view(videoDriver) == "windows"))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, kSoftwareRenderer.data());
}

// SDL's default renderer, or the software one where that draws on the CPU.
SDL_Renderer* createForDevice(SDL_Window* window, const std::optional<DrawingDevice>& known) {
    if (known) {
        if (wantsSoftwareRenderer(*known))
            if (SDL_Renderer* software = createSoftwareRenderer(window)) return software;
        return SDL_CreateRenderer(window, nullptr);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer || !wantsSoftwareRenderer(askDrawingDevice(renderer))) return renderer;
    SDL_DestroyRenderer(renderer);
    if (SDL_Renderer* software = createSoftwareRenderer(window)) return software;
    return SDL_CreateRenderer(window, nullptr);
}

}  // namespace

bool wantsSoftwareRenderer(const DrawingDevice& d) {
    if (d.renderer == kSoftwareRenderer) return false;  // it is that one already
    const std::string device = lowered(d.device);
    return std::any_of(kCpuRasterizers.begin(), kCpuRasterizers.end(),
                       [&](std::string_view name) { return device.find(name) != std::string::npos; });
}

bool presentsThroughTexture(std::string_view videoDriver, const char* accelerationHint) {
    // SDL never accelerates the dummy driver's framebuffer nor the
    // browser's; elsewhere the hint decides when it is set, and SDL tries a
    // texture when it is not.
    if (videoDriver == "dummy" || videoDriver == kBrowserVideoDriver) return false;
    const bool native = std::find(kNativeFramebufferDrivers.begin(), kNativeFramebufferDrivers.end(),
                                  videoDriver) != kNativeFramebufferDrivers.end();
    if (accelerationHint && *accelerationHint) return !(native && isFalseHint(accelerationHint));
    return true;
}

bool wantsVSync(std::string_view videoDriver, std::string_view rendererName, bool throughTexture) {
    if (videoDriver == kBrowserVideoDriver) return false;
    return rendererName != kSoftwareRenderer || throughTexture;
}

DrawingDevice askDrawingDevice(SDL_Renderer* renderer) {
    DrawingDevice d;
    const char* name = SDL_GetRendererName(renderer);
    d.renderer = name ? name : "";
    if (d.renderer == "opengl" || d.renderer == "opengles2") {
        d.vendor = glString(kGlVendor);
        d.device = glString(kGlRenderer);
    } else if (d.renderer == "vulkan") {
        d.device = vulkanDeviceName(renderer);
    }
    return d;
}

bool playerNamedRenderer() {
    const char* named = std::getenv(SDL_HINT_RENDER_DRIVER);
    return named && *named;
}

SDL_Renderer* createGameRenderer(SDL_Window* window, const std::optional<DrawingDevice>& known) {
    SDL_Renderer* renderer =
        playerNamedRenderer() ? SDL_CreateRenderer(window, nullptr) : createForDevice(window, known);
    if (!renderer) return nullptr;
    const char* name = SDL_GetRendererName(renderer);
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    const std::string_view driver = videoDriver ? videoDriver : "";
    if (wantsVSync(driver, name ? name : "",
                   presentsThroughTexture(driver, SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))))
        SDL_SetRenderVSync(renderer, 1);  // where the display cannot, the game goes on without
    return renderer;
}
