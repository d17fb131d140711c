// Click routing and event handling: which action a click reaches, and which
// events are clicks at all.
#include "app/frame.h"
#include "platform/process.h"
#include "ui/layout.h"
#include "save/save_path.h"
#include "test_support.h"
#include "ui/input.h"

#include <cstddef>
#include <iostream>
#include <string>

namespace {

using Point = SDL_FPoint;
const Point kOnSaves = startButtons().saves;
const Point kOnSave = startButtons().save;
const Point kOnShop = startButtons().shop;
const Point kOnSlot2 = startButtons().slot2;
const Point kOnHireKid = startButtons().hireKid;
const Point kOnSpeedUp = startButtons().speedUp;
constexpr Point kAway{480, 470};  // no button, no panel

void pushFinger(float nx, float ny) {
    SDL_Event e{};
    e.type = SDL_EVENT_FINGER_DOWN;
    e.tfinger.touchID = 7;
    e.tfinger.fingerID = 1;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    ASSERT_TRUE(SDL_PushEvent(&e));
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&e));
}

class Routing : public HeadlessSdl {
protected:
    void SetUp() override {
        HeadlessSdl::SetUp();
        layout = computeLayout(960, 540, false, false);
    }
    ScratchHome home;
    Saves saves;
    Game g = freshGame(0);
    Layout layout;
};

}  // namespace

TEST_F(Routing, PrecedenceOfEveryRule) {
    struct Case {
        const char* what;
        bool savePanelOpen, shopOpen;
        Point at;
        bool expectSavePanel, expectShop;
        std::size_t tomatoes;
        const char* console;
    } cases[] = {
        {"SAVES opens the save panel", false, false, kOnSaves, true, false, 0, ""},
        {"SAVES closes it", true, false, kOnSaves, false, false, 0, ""},
        {"SAVES works with the shop open", false, true, kOnSaves, true, true, 0, ""},
        {"SAVE saves with panels closed", false, false, kOnSave, false, false, 0, "Saved slot 1!\n"},
        {"SAVE saves with the save panel open", true, false, kOnSave, true, false, 0, "Saved slot 1!\n"},
        {"SAVE saves with the shop open", false, true, kOnSave, false, true, 0, "Saved slot 1!\n"},
        {"the save panel swallows SHOP", true, false, kOnShop, true, false, 0, ""},
        {"the save panel swallows other clicks", true, false, kAway, true, false, 0, ""},
        {"SHOP opens the shop", false, false, kOnShop, false, true, 0, ""},
        {"SHOP closes the shop", false, true, kOnShop, false, false, 0, ""},
        {"the shop swallows other clicks", false, true, kAway, false, true, 0, ""},
        {"both open: SHOP does nothing", true, true, kOnShop, true, true, 0, ""},
        {"a free click throws", false, false, kAway, false, false, 1, ""},
    };
    for (const Case& c : cases) {
        g = freshGame(0);
        g.savePanelOpen = c.savePanelOpen;
        g.shopOpen = c.shopOpen;
        StreamCapture out(std::cout);
        routeClick(g, saves, layout, c.at.x, c.at.y, 100);
        EXPECT_EQ(g.savePanelOpen, c.expectSavePanel) << c.what;
        EXPECT_EQ(g.shopOpen, c.expectShop) << c.what;
        EXPECT_EQ(g.tomatoes.size(), c.tomatoes) << c.what;
        EXPECT_EQ(out.text(), c.console) << c.what;
    }
}

TEST_F(Routing, ButtonEdgesCountAsInside) {
    routeClick(g, saves, layout, 945, 56, 0);  // SHOP's bottom-right corner
    EXPECT_TRUE(g.shopOpen);
    routeClick(g, saves, layout, 810, 12, 0);  // its top-left corner
    EXPECT_FALSE(g.shopOpen);
    routeClick(g, saves, layout, 945.5f, 56, 0);  // just outside: a throw
    EXPECT_EQ(g.tomatoes.size(), 1u);
}

TEST_F(Routing, OnlyLeftPressesAndFingersAreClicks) {
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_RIGHT);
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_MIDDLE);
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_X1);
    pushMouse(kOnShop.x, kOnShop.y, SDL_BUTTON_RIGHT);
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_LEFT, 0, SDL_EVENT_MOUSE_BUTTON_UP);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = 10;
    motion.motion.y = 10;
    SDL_PushEvent(&motion);
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    SDL_PushEvent(&key);
    pumpEvents(g, saves, layout, 0);
    EXPECT_TRUE(g.tomatoes.empty());
    EXPECT_FALSE(g.shopOpen);
    EXPECT_TRUE(g.running);

    pushMouse(kAway.x, kAway.y, SDL_BUTTON_LEFT, 0);
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_LEFT, SDL_PEN_MOUSEID);  // a pen press is a real press
    pumpEvents(g, saves, layout, 0);
    EXPECT_EQ(g.tomatoes.size(), 2u);
}

TEST_F(Routing, OneTapIsOneAction) {
    // A touch arrives as its finger event and as a synthetic left press.
    pushMouse(kOnShop.x, kOnShop.y, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    pushFinger(kOnShop.x / 960.0f, kOnShop.y / 540.0f);
    pumpEvents(g, saves, layout, 0);
    EXPECT_TRUE(g.shopOpen) << "routed twice, the tap would toggle the shop back shut";

    g.shopOpen = false;
    pushMouse(kAway.x, kAway.y, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    pushFinger(0.5f, 0.5f);
    pumpEvents(g, saves, layout, 0);
    ASSERT_EQ(g.tomatoes.size(), 1u);
    EXPECT_FLOAT_EQ(g.tomatoes[0].targetX, 480);  // the finger's point, scaled to the window
    EXPECT_FLOAT_EQ(g.tomatoes[0].targetY, 270);
}

TEST_F(Routing, FingerUsesThisFramesWindowSize) {
    const Layout wide = computeLayout(1200, 600, false, false);
    pushFinger(0.25f, 0.75f);
    pumpEvents(g, saves, wide, 0);
    ASSERT_EQ(g.tomatoes.size(), 1u);
    EXPECT_FLOAT_EQ(g.tomatoes[0].targetX, 300);
    EXPECT_FLOAT_EQ(g.tomatoes[0].targetY, 450);
}

TEST_F(Routing, ClicksOfOneDrainSeeEachOther) {
    // A double click on SHOP leaves it as it was; two free clicks throw two
    // tomatoes launched at the same now.
    pushMouse(kOnShop.x, kOnShop.y);
    pushMouse(kOnShop.x, kOnShop.y);
    pushMouse(kAway.x, kAway.y);
    pushMouse(kAway.x + 10, kAway.y);
    pumpEvents(g, saves, layout, 1234);
    EXPECT_FALSE(g.shopOpen);
    ASSERT_EQ(g.tomatoes.size(), 2u);
    EXPECT_EQ(g.tomatoes[0].frameStartedAt, 1234u);
    EXPECT_EQ(g.tomatoes[1].frameStartedAt, 1234u);

    // SAVES then a slot button in one drain selects the slot.
    StreamCapture out(std::cout);
    pushMouse(kOnSaves.x, kOnSaves.y);
    pushMouse(kOnSlot2.x, kOnSlot2.y);
    pumpEvents(g, saves, layout, 1300);
    EXPECT_EQ(activeSaveSlot, 2);
    EXPECT_FALSE(g.savePanelOpen);
    EXPECT_EQ(out.text(), "Selected save slot 2!\n");
}

TEST_F(Routing, QuitFinishesTheDrainAndTheFrame) {
    g.shopOpen = true;
    g.progress.points = 30;
    pushQuit();
    pushQuit();
    pushMouse(kOnHireKid.x, kOnHireKid.y);  // queued after the quit: still bought
    StreamCapture out(std::cout);
    updateAndDraw(g, saves, blankPictures(), runs, 500, 960, 540);
    EXPECT_FALSE(g.running);
    EXPECT_EQ(g.progress.helperCount, 1);
    EXPECT_EQ(g.progress.points, 5);
    EXPECT_EQ(out.text(), "You hired your first kid!\n");
}

// A request to end (an end signal: SIGTERM, SIGINT, a hang-up; on Windows
// the console's events) is a quit request like closing the window: the frame
// it is seen in still runs to its end, and the game is not ended by the
// request itself.
TEST_F(Routing, EndRequestsEndTheGameLikeAQuit) {
    std::uint64_t now = 500;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        g.running = true;
        g.shopOpen = true;
        g.progress = SaveData{30, 0, 0};
        requestEnd();
        pushMouse(kOnHireKid.x, kOnHireKid.y);
        StreamCapture out(std::cout);
        updateAndDraw(g, saves, blankPictures(), runs, now += 10, 960, 540);
        EXPECT_FALSE(g.running);
        EXPECT_EQ(g.progress.helperCount, 1);
        EXPECT_EQ(out.text(), "You hired your first kid!\n");

        g.running = true;  // one request ends one game
        updateAndDraw(g, saves, blankPictures(), runs, now += 10, 960, 540);
        EXPECT_TRUE(g.running);
    }
}

TEST_F(Routing, APenTapOrAMouseCopiedToTouchIsOneAction) {
    // SDL reports some presses twice: as a left press and as a finger touch.
    // The left press is routed; the finger copy is dropped. A real touch
    // screen's finger, and the mouse copy of a real touch, keep their tests
    // above.
    struct Case {
        const char* what;
        SDL_MouseID mouseWhich;  // the left press's device
        SDL_TouchID touchID;     // the finger event's device
    } cases[] = {
        {"a pen tap", SDL_PEN_MOUSEID, SDL_PEN_TOUCHID},
        {"a mouse press copied to touch", 0, SDL_MOUSE_TOUCHID},
    };
    for (const Case& c : cases) {
        for (const bool fingerFirst : {false, true}) {
            const std::string what = std::string(c.what) + (fingerFirst ? ", finger queued first" : "");
            auto pushBoth = [&](Point at) {
                SDL_Event finger{};
                finger.type = SDL_EVENT_FINGER_DOWN;
                finger.tfinger.touchID = c.touchID;
                finger.tfinger.fingerID = 1;
                finger.tfinger.x = at.x / 960.0f;
                finger.tfinger.y = at.y / 540.0f;
                if (fingerFirst) {
                    ASSERT_TRUE(SDL_PushEvent(&finger));
                }
                pushMouse(at.x, at.y, SDL_BUTTON_LEFT, c.mouseWhich);
                if (!fingerFirst) {
                    ASSERT_TRUE(SDL_PushEvent(&finger));
                }
            };
            // On SHOP: acted on twice, the shop would open and shut again.
            g = freshGame(0);
            pushBoth(kOnShop);
            pumpEvents(g, saves, layout, 0);
            EXPECT_TRUE(g.shopOpen) << what;

            // Away from the buttons: one tomato, at the press's own point.
            g = freshGame(0);
            pushBoth({kAway.x + 3, kAway.y - 7});
            pumpEvents(g, saves, layout, 0);
            ASSERT_EQ(g.tomatoes.size(), 1u) << what;
            EXPECT_EQ(g.tomatoes[0].targetX, kAway.x + 3) << what;
            EXPECT_EQ(g.tomatoes[0].targetY, kAway.y - 7) << what;

            // On SPEED UP in the open shop, with points for two upgrades
            // (40 and 70): bought once, not twice.
            g = freshGame(0);
            g.shopOpen = true;
            g.progress.helperCount = 1;
            g.progress.points = 40 + 70;
            StreamCapture out(std::cout);
            pushBoth(kOnSpeedUp);
            pumpEvents(g, saves, layout, 0);
            EXPECT_EQ(g.progress.speedUpgrades, 1) << what;
            EXPECT_EQ(g.progress.points, 70) << what;
            EXPECT_EQ(out.text(), "Throwing speed upgraded!\n") << what;
        }
    }

    // Only those two devices are copies: any other touch id is a real finger.
    EXPECT_TRUE(isCopiedTouch(SDL_PEN_TOUCHID));
    EXPECT_TRUE(isCopiedTouch(SDL_MOUSE_TOUCHID));
    for (const SDL_TouchID real : {SDL_TouchID{1}, SDL_TouchID{7}, SDL_TouchID{0x7fffffff}})
        EXPECT_FALSE(isCopiedTouch(real)) << real;
}
