// Pointer input: left presses and finger touches become click points, and
// each click goes to the first thing that takes it. One physical press is
// one click: SDL's copies of a press in the other event kind are dropped.
#include "ui/input.h"

#include "save/save_slots.h"
#include "ui/layout.h"
#include "ui/save_panel.h"
#include "ui/shop.h"
#include "world/game.h"
#include "world/tomatoes.h"

bool isCopiedTouch(SDL_TouchID touchID) {
    return touchID == SDL_PEN_TOUCHID || touchID == SDL_MOUSE_TOUCHID;
}

SDL_FPoint logicalPointer(float x, float y, float logicalPerUnit) {
    return SDL_FPoint{x * logicalPerUnit, y * logicalPerUnit};
}

void pumpEvents(Game& g, Saves& saves, const Layout& layout, std::uint64_t now, float logicalPerUnit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_EVENT_QUIT:
            g.running = false;
            break;
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
            // A touch also arrives as a finger event; its mouse copy would act twice.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            {
                const SDL_FPoint p = logicalPointer(e.button.x, e.button.y, logicalPerUnit);
                routeClick(g, saves, layout, p.x, p.y, now);
            }
            break;
        case SDL_EVENT_FINGER_DOWN:
            // A pen tap, and a mouse press while SDL copies the mouse to touch,
            // also arrive as a left press, which is routed instead.
            if (isCopiedTouch(e.tfinger.touchID)) break;
            routeClick(g, saves, layout, e.tfinger.x * static_cast<float>(layout.winW),
                       e.tfinger.y * static_cast<float>(layout.winH), now);
            break;
        default:
            break;
        }
    }
}

void routeClick(Game& g, Saves& saves, const Layout& layout, float x, float y, std::uint64_t now) {
    if (insideButton(x, y, layout.savesButton.rect)) {
        g.savePanelOpen = !g.savePanelOpen;
        if (g.savePanelOpen) g.slotFiles = readSlotFiles();  // the markers it shows until it closes
    } else if (insideButton(x, y, layout.saveButton.rect)) {
        handleSaveButton(g, saves);
    } else if (g.savePanelOpen) {
        handleSavePanelClick(g, saves, layout, x, y, now);
    } else if (insideButton(x, y, layout.shopButton.rect)) {
        g.shopOpen = !g.shopOpen;
    } else if (g.shopOpen) {
        handleShopClick(g, saves, layout, x, y, now);
    } else {
        throwTomato(g.tomatoes, windowSize(layout), SDL_FPoint{x, y}, now, bobRect(g.bob.bobX, layout));
    }
}
