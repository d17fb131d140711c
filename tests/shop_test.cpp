// The shop: what each offer costs, when it can be bought, what a purchase
// changes, saves and prints, and how the offers are drawn.
#include "app/frame.h"
#include "ui/layout.h"
#include "render/text.h"
#include "save/save_path.h"
#include "test_support.h"
#include "ui/input.h"
#include "ui/shop.h"
#include "world/kids.h"

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Expected colours are compared exactly, both as pixels read back and as part of text cache keys,
// so a change to the shop's palette has to be repeated here.
constexpr SDL_Color kWhite{255, 255, 255, 255};
constexpr SDL_Color kEnabledFill{255, 224, 235, 255};
constexpr SDL_Color kGreyedFill{225, 225, 230, 255};
constexpr SDL_Color kEnabledText{75, 35, 55, 255};
constexpr SDL_Color kGreyedText{130, 130, 135, 255};
constexpr SDL_Color kPointsLine{25, 25, 35, 255};

enum class Offer { HireKid, MoreKids, SpeedUp };

const char* offerName(Offer o) {
    switch (o) {
    case Offer::HireKid: return "HIRE KID";
    case Offer::MoreKids: return "MORE KIDS";
    case Offer::SpeedUp: return "SPEED UP";
    }
    // Reached only by a value outside the enumerators. Leaving default out of the switch lets a
    // compiler warn when a new offer has no case.
    return "?";
}

// Hands back a reference into the layout, so the layout has to outlive every use of the result.
const Button& offerButton(const Layout& l, Offer o) {
    switch (o) {
    case Offer::HireKid: return l.hireKidButton;
    case Offer::MoreKids: return l.moreKidsButton;
    case Offer::SpeedUp: return l.speedUpButton;
    }
    return l.hireKidButton;
}

float centreX(const SDL_FRect& r) { return r.x + 0.5f * r.w; }
float centreY(const SDL_FRect& r) { return r.y + 0.5f * r.h; }

// A pixel of the button's fill: top right, clear of the outline and the label.
SDL_Color fillOf(const Button& b) {
    // Reads what has been drawn so far, so the shop must be drawn before the call. For a button
    // whose right edge is at 300 and top at 100, it reads pixel (297, 103).
    return readPixel(static_cast<int>(b.rect.x + b.rect.w) - 3, static_cast<int>(b.rect.y) + 3);
}

// The whole file is compared as one string, so order and the final newline count too: saveText(75,
// 2, 0) is the header line, then 75, 2 and 0, each on a line of its own.
std::string saveText(int points, int kids, int upgrades) {
    return "PELTERWICK_SAVE_1\n" + std::to_string(points) + "\n" + std::to_string(kids) + "\n" +
           std::to_string(upgrades) + "\n";
}

// The text cache serves as a record of what was drawn. The key includes the colour, so a label
// drawn greyed does not count as the same label drawn enabled. An entry speaks for the latest
// drawing only if the cache was cleared just before it.
bool cached(const std::string& text, SDL_Color color) {
    return gTextCache.entries.count(textCacheKey(text, color)) == 1;
}

// The shop open, the save panel closed, at the start window size.
class ShopScreen : public HeadlessSdl {
protected:

    // Sets the counters directly instead of earning or buying them, so a test can start from any
    // state, such as 100 kids, without printing or saving anything on the way.
    static Game openShop(int points, int kids, int upgrades) {
        Game g = freshGame(0);
        g.progress.points = points;
        g.progress.helperCount = kids;
        g.progress.speedUpgrades = upgrades;
        // Has to follow the helperCount line: the helpers are built from that count, and the tests
        // expect one helper for each kid.
        resetHelpers(g.helpers, g.progress.helperCount, 0);
        g.shopOpen = true;
        return g;
    }

};

}  // namespace

// HIRE KID costs 25, MORE KIDS 25 * (kids + 1) and SPEED UP 40 + 30 * upgrades. With 3 kids the
// next costs 100, so 99 points are refused and 130 leave 30. With 10 upgrades the next costs 340,
// so 400 points leave 60.
TEST_F(ShopScreen, OffersAtTheirPriceBoundaries) {
    struct Case {
        Offer offer;
        int points, kids, upgrades;
        // This one flag decides both the fill expected before the click and whether a save file is
        // expected after it, which ties the look of an offer to its effect.
        bool buys;
        int pointsAfter, kidsAfter, upgradesAfter;
        std::string line;
    } cases[] = {
        {Offer::HireKid, 24, 0, 0, false, 24, 0, 0, ""},
        {Offer::HireKid, 25, 0, 0, true, 0, 1, 0, "You hired your first kid!\n"},
        {Offer::HireKid, 30, 0, 2, true, 5, 1, 2, "You hired your first kid!\n"},
        {Offer::MoreKids, 49, 1, 0, false, 49, 1, 0, ""},
        {Offer::MoreKids, 50, 1, 0, true, 0, 2, 0, "Helper hired! Total: 2\n"},
        {Offer::MoreKids, 99, 3, 1, false, 99, 3, 1, ""},
        {Offer::MoreKids, 130, 3, 1, true, 30, 4, 1, "Helper hired! Total: 4\n"},
        {Offer::SpeedUp, 39, 1, 0, false, 39, 1, 0, ""},
        {Offer::SpeedUp, 40, 1, 0, true, 0, 1, 1, "Throwing speed upgraded!\n"},
        {Offer::SpeedUp, 69, 2, 1, false, 69, 2, 1, ""},
        {Offer::SpeedUp, 100, 2, 2, true, 0, 2, 3, "Throwing speed upgraded!\n"},
        {Offer::SpeedUp, 400, 1, 10, true, 60, 1, 11, "Throwing speed upgraded!\n"},  // past the floor
        // No kid yet: only the first kid is for sale, however rich.
        {Offer::MoreKids, 5000, 0, 0, false, 5000, 0, 0, ""},
        {Offer::SpeedUp, 5000, 0, 0, false, 5000, 0, 0, ""},
        // After the first kid, HIRE KID is off for good.
        {Offer::HireKid, 25, 1, 0, false, 25, 1, 0, ""},
        {Offer::HireKid, 5000, 3, 2, false, 5000, 3, 2, ""},
        // Nothing past what a save loads back: 100 kids, 100 upgrades.
        {Offer::MoreKids, 2500, 99, 0, true, 0, 100, 0, "Helper hired! Total: 100\n"},
        {Offer::MoreKids, 2525, 100, 0, false, 2525, 100, 0, ""},
        {Offer::MoreKids, 1000000, 100, 100, false, 1000000, 100, 100, ""},
        {Offer::SpeedUp, 3010, 1, 99, true, 0, 1, 100, "Throwing speed upgraded!\n"},
        {Offer::SpeedUp, 3040, 1, 100, false, 3040, 1, 100, ""},
        {Offer::SpeedUp, 1000000, 100, 100, false, 1000000, 100, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(offerName(c.offer)) + " with " + std::to_string(c.points) + " points, " +
                     std::to_string(c.kids) + " kids, " + std::to_string(c.upgrades) + " upgrades");
        // A new home for each row, because a refused purchase is checked by the save directory not
        // existing, and a file left by an earlier row would break that.
        ScratchHome home;
        Saves saves;
        Layout l = computeLayout(960, 540, true, false);
        Game g = openShop(c.points, c.kids, c.upgrades);

        // Drawn enabled exactly when a click buys.
        clearTo(kWhite);
        // Drawn before the click, since a purchase can change the answer: hiring with exactly 25
        // points leaves 0 points and 1 kid, and HIRE KID would then be grey.
        drawShopContents(g, l);
        const SDL_Color fill = fillOf(offerButton(l, c.offer));
        EXPECT_TRUE(sameColor(fill, c.buys ? kEnabledFill : kGreyedFill)) << colorText(fill);

        StreamCapture out(std::cout);
        StreamCapture err(std::cerr);
        const SDL_FRect& r = offerButton(l, c.offer).rect;
        // The click's time is passed in, not read from a clock, so the throw time checked below is
        // exact: 7000 + 1000 = 8000.
        routeClick(g, saves, l, centreX(r), centreY(r), 7000);

        EXPECT_EQ(g.progress.points, c.pointsAfter);
        EXPECT_EQ(g.progress.helperCount, c.kidsAfter);
        EXPECT_EQ(g.progress.speedUpgrades, c.upgradesAfter);
        // Compared whole, so a refused purchase must print nothing and a successful one must print
        // its line once.
        EXPECT_EQ(out.text(), c.line);
        EXPECT_EQ(err.text(), "");
        EXPECT_TRUE(g.shopOpen) << "a purchase leaves the shop open";
        EXPECT_TRUE(g.tomatoes.empty()) << "a click in the shop throws nothing";
        // The helper list and the saved count must agree. This is an ASSERT because back() below
        // would be undefined on an empty list; a failure ends the whole test, not just this row.
        ASSERT_EQ(g.helpers.size(), static_cast<std::size_t>(c.kidsAfter));
        if (c.kidsAfter > c.kids) {
            EXPECT_EQ(g.helpers.back().nextThrow, 8000u) << "the new kid throws a second after the purchase";
            EXPECT_EQ(g.helpers.back().throwPoseUntil, 0u);
        }
        // The file is read right after the click without waiting, so a purchase must have written
        // its save by the time routeClick returns. A fresh Saves writes to slot 1.
        if (c.buys)
            EXPECT_EQ(readTextFile(getSavePathForSlot(1)), saveText(c.pointsAfter, c.kidsAfter, c.upgradesAfter));
        else
            EXPECT_FALSE(std::filesystem::exists(home.saveDir())) << "a refused purchase saves nothing";
    }
}

// Checks that the offers as computed and the offers as drawn agree for the same counters. A label
// shows the next price even when the offer is off: 0 kids still reads MORE KIDS - 25, and 100 kids
// reads 2525.
TEST_F(ShopScreen, LabelsAndPointsLineFollowTheCounters) {
    struct Case {
        int points, kids, upgrades;
        std::string moreKids, speedUp;
        bool hireOn, moreOn, speedOn;
    } cases[] = {
        {0, 0, 0, "MORE KIDS - 25", "SPEED UP - 40", false, false, false},
        {25, 0, 0, "MORE KIDS - 25", "SPEED UP - 40", true, false, false},
        {50, 1, 0, "MORE KIDS - 50", "SPEED UP - 40", false, true, true},
        {70, 2, 1, "MORE KIDS - 75", "SPEED UP - 70", false, false, true},
        {100, 3, 2, "MORE KIDS - 100", "SPEED UP - 100", false, true, true},
        {1234, 9, 5, "MORE KIDS - 250", "SPEED UP - 190", false, true, true},
        {1000000, 100, 100, "MORE KIDS - 2525", "SPEED UP - 3040", false, false, false},
        {1000000, 99, 99, "MORE KIDS - 2500", "SPEED UP - 3010", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, " + std::to_string(c.kids) + " kids, " +
                     std::to_string(c.upgrades) + " upgrades");
        ScratchHome home;
        Saves saves;
        const Layout l = computeLayout(960, 540, true, false);
        const Game g = openShop(c.points, c.kids, c.upgrades);
        // The cache is global and outlives each row. Without clearing it, labels from earlier rows
        // would satisfy the checks below and push the count past six.
        clearTextCache();
        clearTo(kWhite);
        drawShopContents(g, l);

        // The tests rely on the order of the offers: HIRE KID, MORE KIDS, SPEED UP. The two arrays
        // below are lined up with it.
        const ShownOffers offers = shopOffers(g.progress, l);
        EXPECT_EQ(offers[0].button.label, "HIRE KID - 25");
        EXPECT_EQ(offers[1].button.label, c.moreKids);
        EXPECT_EQ(offers[2].button.label, c.speedUp);
        const Button* rects[] = {&l.hireKidButton, &l.moreKidsButton, &l.speedUpButton};
        const bool on[] = {c.hireOn, c.moreOn, c.speedOn};
        for (int i = 0; i < 3; ++i) {
            const Button& b = offers[static_cast<std::size_t>(i)].button;
            EXPECT_EQ(offers[static_cast<std::size_t>(i)].enabled, on[i]) << b.label;
            // The rectangle offered must be the one in the layout, so that what is drawn and what
            // is clicked are the same place.
            EXPECT_TRUE(SDL_RectsEqualFloat(&b.rect, &rects[i]->rect)) << b.label;
            EXPECT_TRUE(sameColor(fillOf(b), on[i] ? kEnabledFill : kGreyedFill)) << b.label;
            EXPECT_TRUE(cached(b.label, on[i] ? kEnabledText : kGreyedText)) << b.label;
        }
        EXPECT_TRUE(cached("TOMATO SHOP", SDL_Color{210, 55, 85, 255}));
        EXPECT_TRUE(cached("Points: " + std::to_string(c.points), kPointsLine));
        EXPECT_TRUE(cached("Kids pop up and throw automatically!", SDL_Color{80, 70, 90, 255}));
        // An exact count also catches extra text, such as one label drawn in both colours, which
        // the single lookups above would let through.
        EXPECT_EQ(gTextCache.entries.size(), 6u) << "title, points, three labels and the hint";
    }
}

// With 1 kid the next costs 50, so 125 points become 75; the one after costs 75 and leaves 0.
// Charging the first price twice would leave 25. The same layout serves each click, so prices have
// to come from the counters at the time of the click.
TEST_F(ShopScreen, TwoPurchasesInOneFrameArePricedOneAfterTheOther) {
    ScratchHome home;
    Saves saves;
    const Layout l = computeLayout(960, 540, true, false);
    Game g = openShop(125, 1, 0);
    const SDL_FRect& more = l.moreKidsButton.rect;
    StreamCapture out(std::cout);

    routeClick(g, saves, l, centreX(more), centreY(more), 3000);
    EXPECT_EQ(g.progress.points, 75);
    EXPECT_EQ(readTextFile(getSavePathForSlot(1)), saveText(75, 2, 0)) << "the first purchase saves on its own";
    routeClick(g, saves, l, centreX(more), centreY(more), 3000);
    EXPECT_EQ(g.progress.points, 0);
    EXPECT_EQ(g.progress.helperCount, 3);
    EXPECT_EQ(readTextFile(getSavePathForSlot(1)), saveText(0, 3, 0));
    EXPECT_EQ(out.text(), "Helper hired! Total: 2\nHelper hired! Total: 3\n");
    ASSERT_EQ(g.helpers.size(), 3u);
    // Helper 0 is the kid the game started with. Both new ones were bought at 3000, so both are
    // due at 4000.
    EXPECT_EQ(g.helpers[1].nextThrow, 4000u);
    EXPECT_EQ(g.helpers[2].nextThrow, 4000u);

    // A third click finds 0 points against a price of 100.
    routeClick(g, saves, l, centreX(more), centreY(more), 3000);
    EXPECT_EQ(g.progress.helperCount, 3);
    // The capture runs through all three clicks, so unchanged text means the refused one printed
    // nothing.
    EXPECT_EQ(out.text(), "Helper hired! Total: 2\nHelper hired! Total: 3\n");
}

// Goes through the real event queue and a whole frame instead of calling routeClick, to show that
// input is handled before the shop is drawn.
TEST_F(ShopScreen, APurchaseShowsInTheSameFrame) {
    ScratchHome home;
    Saves saves;
    const Layout l = computeLayout(960, 540, true, false);
    Game g = openShop(115, 1, 0);
    g.helpers[0].nextThrow = 99999;  // no kid throws in this frame
    // The clicks must be handled in the order they were queued; the order of the printed lines
    // below confirms it.
    pushMouse(centreX(l.speedUpButton.rect), centreY(l.speedUpButton.rect));    // 40: 75 left
    pushMouse(centreX(l.moreKidsButton.rect), centreY(l.moreKidsButton.rect));  // 50: 25 left
    clearTextCache();
    StreamCapture out(std::cout);
    // The window size has to match the layout above, or the queued clicks would miss the buttons.
    updateAndDraw(g, saves, blankPictures(), runs, 500, 960, 540);

    EXPECT_EQ(out.text(), "Throwing speed upgraded!\nHelper hired! Total: 2\n");
    EXPECT_EQ(g.progress.points, 25);
    EXPECT_TRUE(cached("Points: 25", kPointsLine));
    // The absent entries matter as much as the present ones: they show that nothing was drawn from
    // the counters as they stood before the clicks.
    EXPECT_FALSE(cached("Points: 115", kPointsLine));
    EXPECT_TRUE(cached("HIRE KID - 25", kGreyedText));
    EXPECT_TRUE(cached("MORE KIDS - 75", kGreyedText));
    EXPECT_TRUE(cached("SPEED UP - 70", kGreyedText));
    EXPECT_FALSE(cached("MORE KIDS - 50", kEnabledText));
    EXPECT_FALSE(cached("SPEED UP - 40", kEnabledText));
    // With 25 points left, both offers are out of reach: the next kid costs 75 and the next
    // upgrade 70.
    EXPECT_TRUE(sameColor(fillOf(l.moreKidsButton), kGreyedFill));
    EXPECT_TRUE(sameColor(fillOf(l.speedUpButton), kGreyedFill));
    EXPECT_EQ(readTextFile(getSavePathForSlot(1)), saveText(25, 2, 1));
}

// With 5000 points and 1 kid, both MORE KIDS and SPEED UP are affordable, so a click that wrongly
// reached either would show in the counters. The misses lie as close as half a pixel from a
// button.
TEST_F(ShopScreen, ClicksOffTheOffersDoNothing) {
    ScratchHome home;
    Saves saves;
    const Layout l = computeLayout(960, 540, true, false);
    const SDL_FRect& p = l.shopPanel;
    const SDL_FRect& hire = l.hireKidButton.rect;
    const SDL_FRect& more = l.moreKidsButton.rect;
    const SDL_FRect& speed = l.speedUpButton.rect;
    struct Case {
        const char* where;
        float x, y;
    } cases[] = {
        {"between HIRE KID and MORE KIDS", centreX(hire), hire.y + hire.h + 4},
        {"between MORE KIDS and SPEED UP", centreX(more), more.y + more.h + 4},
        {"just below SPEED UP", centreX(speed), speed.y + speed.h + 0.5f},
        {"just left of MORE KIDS", more.x - 0.5f, centreY(more)},
        {"on the title", p.x + 30, p.y + 15},
        {"on the hint line", p.x + 60, p.y + 215},
        {"in the panel's corner", p.x + 2, p.y + p.h - 2},
        {"outside the panel, below it", 436, 470},
        {"outside the panel, top left", 20, 100},
        {"outside the panel, bottom right", 950, 530},
    };
    for (const Case& c : cases) {
        // A fresh game for each place keeps one wrong hit from upsetting the cases after it. The
        // home is shared, since none of these clicks may write to it.
        Game g = openShop(5000, 1, 0);
        StreamCapture out(std::cout);
        routeClick(g, saves, l, c.x, c.y, 1000);
        EXPECT_TRUE(g.tomatoes.empty()) << c.where;
        EXPECT_EQ(g.progress.points, 5000) << c.where;
        EXPECT_EQ(g.progress.helperCount, 1) << c.where;
        EXPECT_EQ(g.progress.speedUpgrades, 0) << c.where;
        EXPECT_EQ(g.helpers.size(), 1u) << c.where;
        EXPECT_TRUE(g.shopOpen) << c.where;
        EXPECT_FALSE(g.savePanelOpen) << c.where;
        EXPECT_EQ(out.text(), "") << c.where;
    }
    // Has to stay ahead of the purchase below, which does create a save.
    EXPECT_FALSE(std::filesystem::exists(home.saveDir()));

    // An offer's edge is still the offer.
    Game g = openShop(50, 1, 0);
    StreamCapture out(std::cout);
    // The bottom right corner, at exactly x + w and y + h, counts as inside. The 50 points pay for
    // exactly one kid.
    routeClick(g, saves, l, more.x + more.w, more.y + more.h, 1000);
    EXPECT_EQ(g.progress.helperCount, 2);
    EXPECT_EQ(out.text(), "Helper hired! Total: 2\n");
}

// Pins the delay to the millisecond: bought at 4000, the kid does nothing at 4999 and throws at
// 5000, so a throw is due as soon as the time equals nextThrow.
TEST_F(ShopScreen, ABoughtKidThrowsFirstOneSecondLater) {
    ScratchHome home;
    Saves saves;
    const Layout l = computeLayout(960, 540, true, false);
    Game g = openShop(25, 0, 0);
    StreamCapture out(std::cout);
    routeClick(g, saves, l, centreX(l.hireKidButton.rect), centreY(l.hireKidButton.rect), 4000);
    ASSERT_EQ(g.progress.helperCount, 1);
    // Calling updateHelpers directly, not a whole frame, means the tomato counts here reflect
    // throws alone.
    updateHelpers(g.helpers, g.tomatoes, g.progress, 4999, bobRect(g.bob.bobX, l), windowSize(l));
    EXPECT_TRUE(g.tomatoes.empty());
    updateHelpers(g.helpers, g.tomatoes, g.progress, 5000, bobRect(g.bob.bobX, l), windowSize(l));
    ASSERT_EQ(g.tomatoes.size(), 1u);
    EXPECT_FLOAT_EQ(g.tomatoes[0].startX, 35);

    // The first hire used up all 25 points, and the second kid costs 50.
    g.progress.points = 50;
    routeClick(g, saves, l, centreX(l.moreKidsButton.rect), centreY(l.moreKidsButton.rect), 5200);
    updateHelpers(g.helpers, g.tomatoes, g.progress, 6199, bobRect(g.bob.bobX, l), windowSize(l));
    // The count stays at 1 only while the first kid, who threw at 5000, has not thrown again. The
    // check at 6200 depends on that too, so a much shorter throwing interval would break both.
    EXPECT_EQ(g.tomatoes.size(), 1u);
    updateHelpers(g.helpers, g.tomatoes, g.progress, 6200, bobRect(g.bob.bobX, l), windowSize(l));
    ASSERT_EQ(g.tomatoes.size(), 2u);
    EXPECT_FLOAT_EQ(g.tomatoes[1].startX, 960 - 35) << "the second kid stands at the right edge";
    EXPECT_EQ(out.text(), "You hired your first kid!\nHelper hired! Total: 2\n");
}

// The purchase is not rolled back: 60 points less 50 leave 10, the kid stays and the usual line is
// printed, with the failure reported separately on the error stream.
TEST_F(ShopScreen, APurchaseStandsWhenItsSaveFails) {
    ScratchHome home;
    Saves saves;
    // A plain file where a directory is needed keeps the save directory from being created beneath
    // it. It must be in place before the click.
    writeFile(home.path() / ".config", "not a directory");
    const Layout l = computeLayout(960, 540, true, false);
    Game g = openShop(60, 1, 0);
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    routeClick(g, saves, l, centreX(l.moreKidsButton.rect), centreY(l.moreKidsButton.rect), 100);
    EXPECT_EQ(g.progress.points, 10);
    EXPECT_EQ(g.progress.helperCount, 2);
    EXPECT_EQ(g.helpers.size(), 2u);
    EXPECT_EQ(out.text(), "Helper hired! Total: 2\n");
    // rfind with position 0 tests for a prefix, so the rest of the message may vary.
    EXPECT_EQ(err.text().rfind("Save failed: ", 0), 0u) << err.text();
}
