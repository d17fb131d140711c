// The layer of tomatoes that can no longer change: the misses at the front
// of the list whose animation is over (and everything launched before
// them), composited on the CPU into tiles made only where such misses lie,
// and drawn as a few copies instead of one a miss.
//
// Before it is drawn the layer is checked against the front of the tomato
// list, so a list that lost or gained tomatoes (or a copied game drawn with
// the same pictures) is never drawn from a layer that no longer matches it.
#pragma once

#include "render/sprite_pixels.h"
#include "render/tile_compositor.h"
#include "world/tomato.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The settled tomatoes at the front of the list, composited.
struct SettledLayer {
    TileGrid grid{kLayerTileSize, {}, {}};  // in the device pixels of the set's scale
    int bakedMisses = 0;                    // misses in it: they and every tomato before them
    float lastBakedX = 0, lastBakedY = 0;   // px, target of the last miss in it
};

// What a settled miss shows: the animation's last frame at the drawn size.
// The layer is made in the device pixels of the sprite's scale.
struct SettledPicture {
    const SplatSprite* sprite = nullptr;       // the last frame's
    const OpaquePixels* pixels = nullptr;      // its trimmed pixels at full opacity
    float spriteW = 0;                         // device px, the tomatoes' drawn width
    int frameCount = 0;                        // frames of the animation
    float scale = 1.0f;                        // device pixels per logical pixel of the tomatoes' positions
};

// How far the layer reaches into the list.
struct Baked {
    std::size_t first = 0;  // index of the first tomato the layer does not hold
    bool caughtUp = true;   // every settled miss at the front is in the layer
    long pixels = 0;        // work done
};

// The index of the first tomato of the list at now that the layer does not
// hold; nothing when the list no longer starts with what it holds.
std::optional<std::size_t> layerReach(const SettledLayer& layer, const std::vector<Tomato>& tomatoes,
                                      std::uint64_t now, int frameCount);

// Brings the layer up to date with the settled front of tomatoes at now,
// baking misses until budget pixels of work are done; a layer that no
// longer matches the front of the list is dropped first. A budget of 0
// only checks it.
Baked bakeSettledFront(SettledLayer& layer, const SettledPicture& picture, const std::vector<Tomato>& tomatoes,
                       std::uint64_t now, long budget);

void drawLayer(const SettledLayer& layer, const DevicePlacement& at);

// Bytes of pixels the layer holds, its textures' included.
std::size_t layerBytes(const SettledLayer& layer);

// Destroys the layer's textures and empties it.
void clearLayer(SettledLayer& layer);
