// One pass of the frame loop: the clock's step, the layout, the events, the
// world, the save after a point, and the drawing.
#include "app/frame.h"

#include "platform/console.h"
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

#include <iostream>
#include <string>

namespace {

constexpr const char* kScoredLine = "Tomato Points: ";

}  // namespace

float frameDt(std::uint64_t now, std::uint64_t lastTicks) {
    const float dt = static_cast<float>(now - lastTicks) / 1000.0f;
    return dt > kMaxDt ? kMaxDt : dt;
}

bool updateTomatoesInFrame(Game& g, std::uint64_t now, float dt, const SDL_FRect& bob) {
    const TomatoEvents events = updateTomatoes(g.tomatoes, g.splatDelays, now, dt, bob, g.progress.points);
    if (events.bobAte) g.bob.bobLastEat = now;
    for (const int total : events.scoredTotals) writeLine(std::cout, kScoredLine + std::to_string(total));
    return !events.scoredTotals.empty();
}

FrameStep updateFrame(Game& g, Saves& saves, std::uint64_t now, int winW, int winH, const WindowScale& scale) {
    const float dt = frameDt(now, g.lastTicks);
    g.lastTicks = now;

    FrameStep frame{now, dt, scale.displayScale, computeLayout(winW, winH, g.shopOpen, g.savePanelOpen), false};
    const Layout& layout = frame.layout;
    pumpEvents(g, saves, layout, now, logicalPerWindowUnit(scale));
    if (takeEndRequest()) g.running = false;  // as closing the window: the last save follows

    updateBob(g.bob, g.rng, now, dt, layout.bobW, layout.winW);
    const SDL_FRect bob = bobRect(g.bob.bobX, layout);
    updateHelpers(g.helpers, g.tomatoes, g.progress, now, bob, windowSize(layout));
    // The point save goes to the slot in use, whose marker is always "*".
    frame.scored = updateTomatoesInFrame(g, now, dt, bob);
    if (frame.scored) queueSaveGame(saves, g.progress);
    frame.notSaved = activeSlotSaveProblem(saves);
    return frame;
}

void prepareFrame(Pictures& pictures, const Game& g, const FrameStep& frame) {
    // Everything draws in logical pixels; text and the prepared pictures are
    // made for the device's pixels.
    SDL_SetRenderScale(gRenderer, frame.scale, frame.scale);
    useTextScale(frame.scale);
    // Pictures for the window's width are made in small steps, a step a frame.
    prepareSprites(pictures.sprites, spriteSources(pictures, frame.layout, frame.scale), g.tomatoes, frame.now,
                   frame.layout.winW, frame.scale);
}

void drawFrame(const Game& g, const Pictures& pictures, FadeRuns& runs, const FrameStep& frame) {
    const Layout& layout = frame.layout;
    const std::uint64_t now = frame.now;
    const float scale = frame.scale;
    setDrawColor(kBackgroundColor);
    SDL_RenderClear(gRenderer);
    drawBob(g.bob, pictures, now, bobRect(g.bob.bobX, layout), scale);
    drawHelpers(g.helpers, g.progress.helperCount, now, windowSize(layout));
    drawTomatoes(g.tomatoes, pictures, runs, now, layout.winW, scale);
    drawHud(HudLines{g.progress.points, g.progress.helperCount, activeSaveSlot, saveProblemText(frame.notSaved)},
            layout.shopButton, layout.saveButton, layout.savesButton);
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
}

SpriteSources spriteSources(const Pictures& pictures, const Layout& layout, float scale) {
    // The renderer draws Bob at the whole device pixels below his float size.
    return SpriteSources{{pictures.bobIdleTexture, pictures.bobEatTexture},
                         {static_cast<int>(layout.bobW * scale), static_cast<int>(layout.bobH * scale)},
                         &pictures.splatFrames};
}
