// One pass of the frame loop: the clock's step, the layout, the events, the
// world, the save after a point, and the drawing.
#include "app/frame.h"

#include "platform/process.h"
#include "render/bob_draw.h"
#include "render/kids_draw.h"
#include "render/pictures.h"
#include "render/renderer.h"
#include "render/text.h"
#include "render/tomatoes_draw.h"
#include "render/widgets.h"
#include "save/save_file.h"
#include "save/save_path.h"
#include "ui/input.h"
#include "ui/layout.h"
#include "ui/save_panel.h"
#include "ui/shop.h"
#include "world/bob.h"
#include "world/game.h"
#include "world/kids.h"
#include "world/tomatoes.h"

float frameDt(std::uint64_t now, std::uint64_t lastTicks) {
    const float dt = static_cast<float>(now - lastTicks) / 1000.0f;
    return dt > kMaxDt ? kMaxDt : dt;
}

Layout updateFrame(Game& g, std::uint64_t now, int winW, int winH, const WindowScale& scale) {
    g.lastTicks = g.now;
    g.now = now;
    g.dt = frameDt(now, g.lastTicks);

    const Layout layout = computeLayout(winW, winH, g.shopOpen, g.savePanelOpen);
    pumpEvents(g, layout, now, logicalPerWindowUnit(scale));
    if (takeEndRequest()) g.running = false;  // as closing the window: the last save follows

    updateBob(g.bob, g.rng, now, g.dt, layout.bobW, layout.winW);
    const SDL_FRect bob = bobRect(g.bob.bobX, layout);
    updateHelpers(g.helpers, g.tomatoes, g.progress, now, bob, windowSize(layout));
    const TomatoEvents events = updateTomatoes(g.tomatoes, g.splatDelays, now, g.dt, bob, g.progress.points);
    if (events.bobAte) g.bob.bobLastEat = now;
    g.scoredThisFrame = events.scored;
    // The point save goes to the slot in use, whose marker is always "*".
    if (g.scoredThisFrame) queueSaveGame(g.progress);
    return layout;
}

void runFrame(Game& g, Pictures& pictures, std::uint64_t now, int winW, int winH, const WindowScale& scale) {
    const Layout layout = updateFrame(g, now, winW, winH, scale);
    drawFrame(g, pictures, layout, now, scale.displayScale);
}

void drawFrame(const Game& g, Pictures& pictures, const Layout& layout, std::uint64_t now, float scale) {
    // Everything below draws in logical pixels; text and the prepared
    // pictures are made for the device's pixels.
    SDL_SetRenderScale(gRenderer, scale, scale);
    useTextScale(scale);
    setDrawColor(kBackgroundColor);
    SDL_RenderClear(gRenderer);
    drawBob(g.bob, pictures, now, bobRect(g.bob.bobX, layout), scale);
    drawHelpers(g.helpers, g.progress.helperCount, now, windowSize(layout));
    drawTomatoes(g.tomatoes, pictures, now, layout.winW, scale);
    drawHud(HudLines{g.progress.points, g.progress.helperCount, activeSaveSlot}, layout.shopButton, layout.saveButton,
            layout.savesButton);
    // With both panels open every click goes to the save panel, so it is the
    // one drawn on top: what the player sees is what the click reaches.
    if (g.shopOpen) {
        drawPanelFrame(layout.shopPanel);
        drawShopContents(g, layout);
    }
    if (g.savePanelOpen) {
        drawPanelFrame(layout.savePanel);
        drawSavePanelContents(g, layout);
    }
    // Pictures for the window's width are made in small steps after frames.
    advanceSprites(pictures.sprites, spriteSources(pictures, layout, scale), g.tomatoes, now, layout.winW, scale);
}

SpriteSources spriteSources(const Pictures& pictures, const Layout& layout, float scale) {
    // The renderer draws Bob at the whole device pixels below his float size.
    return SpriteSources{{pictures.bobIdleTexture, pictures.bobEatTexture},
                         {static_cast<int>(layout.bobW * scale), static_cast<int>(layout.bobH * scale)},
                         &pictures.splatFrames};
}
