// One pass of the frame loop: the clock's step, the layout, the events, the
// world, the save after a point, and the drawing.
#include "app/frame.h"

#include "app/game.h"
#include "app/layout.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_file.h"
#include "ui/input.h"
#include "ui/save_panel.h"
#include "ui/shop.h"
#include "world/bob.h"
#include "world/kids.h"
#include "world/sprite_cache.h"
#include "world/tomatoes.h"

float frameDt(std::uint64_t now, std::uint64_t lastTicks) {
    const float dt = static_cast<float>(now - lastTicks) / 1000.0f;
    return dt > kMaxDt ? kMaxDt : dt;
}

Layout updateFrame(Game& g, std::uint64_t now, int winW, int winH, bool drawn) {
    g.lastTicks = g.now;
    g.now = now;
    g.dt = frameDt(now, g.lastTicks);

    Layout layout = computeLayout(winW, winH, g.shopOpen, g.savePanelOpen, drawn);
    pumpEvents(g, layout, now);

    g.scoredThisFrame = false;
    updateBob(g, now, g.dt, layout);
    updateHelpers(g, now, layout);
    updateTomatoes(g, now, g.dt, layout);
    if (g.scoredThisFrame) queueSaveGame(g.points, g.helperCount, g.speedUpgrades);
    return layout;
}

void runFrame(Game& g, std::uint64_t now, int winW, int winH) {
    Layout layout = updateFrame(g, now, winW, winH);
    drawFrame(g, layout, now);
}

void drawFrame(const Game& g, Layout& layout, std::uint64_t now) {
    setDrawColor(kBackgroundColor);
    SDL_RenderClear(gRenderer);
    drawBob(g, now, layout);
    drawHelpers(g, now, layout);
    drawTomatoes(g, now, layout.winW);
    drawHud(g, layout);
    // With both panels open every click goes to the save panel, so it is the
    // one drawn on top: what the player sees is what the click reaches.
    if (g.shopOpen) {
        drawPanelFrame(layout.shopPanel);
        drawShopContents(g, layout);
    }
    if (g.savePanelOpen) {
        drawPanelFrame(layout.savePanel);
        drawSavePanelContents(layout);
    }
    // Pictures for the window's width are made in small steps after frames.
    advanceSprites(g.sprites, spriteSources(g, layout), g.tomatoes, now, layout.winW);
}

SpriteSources spriteSources(const Game& g, const Layout& layout) {
    // The renderer draws Bob at the whole pixels below his float size.
    return SpriteSources{{g.bobIdleTexture, g.bobEatTexture},
                         {static_cast<int>(layout.bobW), static_cast<int>(layout.bobH)},
                         &g.splatFrames};
}
