// Buttons, panels and the HUD, checked by their pixels.
#include "ui/layout.h"
#include "render/text.h"
#include "render/widgets.h"
#include "save/save_path.h"
#include "test_support.h"

#include <string_view>
#include <utility>
#include <vector>

namespace {

// The background for these tests: a pixel that is still exactly this colour after a draw counts as
// untouched.
constexpr SDL_Color kWhite{255, 255, 255, 255};

class Widgets : public HeadlessSdl {
protected:
    // The base set-up has to come first, because clearing draws through the renderer. Tests that
    // never clear for themselves, such as PanelFrame, rely on starting from white.
    void SetUp() override {
        HeadlessSdl::SetUp();
        clearTo(kWhite);
    }
};

// The first row and column, scanning from (x, y) right and down, whose
// pixel is not the given fill: where the label's ink starts.
SDL_Point firstInk(const SDL_FRect& r, SDL_Color fill) {
    // Row and column are found independently, so the result is the top-left corner of the ink's
    // bounding box and need not be an ink pixel itself. It stays (-1, -1) when no ink is found.
    SDL_Point p{-1, -1};
    // One pixel is left out on each side so that a button's outline is not taken for ink: a box at
    // (200, 300) of 100 x 44 is searched from (201, 301), 98 wide and 42 high.
    const int x0 = static_cast<int>(r.x) + 1, y0 = static_cast<int>(r.y) + 1;
    const int x1 = static_cast<int>(r.x + r.w) - 1, y1 = static_cast<int>(r.y + r.h) - 1;
    SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
    // The surface holds only the area, so its pixel (i, j) is (x0 + i, y0 + j) on the target. The
    // caller owns it and must destroy it.
    SDL_Surface* s = SDL_RenderReadPixels(gRenderer, &area);
    for (int j = 0; j < area.h; ++j)
        for (int i = 0; i < area.w; ++i) {
            Uint8 cr, cg, cb, ca;
            SDL_ReadSurfacePixel(s, i, j, &cr, &cg, &cb, &ca);
            if (cr == fill.r && cg == fill.g && cb == fill.b) continue;
            // Rows run downwards, so the first hit settles y, while a later row may still hold ink
            // further left and x needs the minimum over all rows.
            if (p.y < 0) p.y = y0 + j;
            if (p.x < 0 || x0 + i < p.x) p.x = x0 + i;
        }
    SDL_DestroySurface(s);
    return p;
}

// A save that failed adds one line below the slot's, in the points' colour,
// and changes no other pixel of the HUD; without a failure there is none.
TEST_F(Widgets, AFailedSaveAddsItsLineAndNothingElse) {
    const Layout l = computeLayout(960, 540, false, false);
    const auto hud = [&](std::string_view notSaved) {
        // Emptied before each drawing, so that the cache lookups below speak only of the HUD just
        // drawn.
        clearTextCache();
        clearTo(kWhite);
        drawHud(HudLines{42, 3, 1, notSaved}, l.shopButton, l.saveButton, l.savesButton);
        std::vector<SDL_Color> pixels;
        const SDL_Rect area{0, 0, 960, 140};
        SDL_Surface* shot = SDL_RenderReadPixels(gRenderer, &area);
        for (int y = 0; y < area.h; ++y)
            for (int x = 0; x < area.w; ++x) {
                SDL_Color c{};
                SDL_ReadSurfacePixel(shot, x, y, &c.r, &c.g, &c.b, &c.a);
                pixels.push_back(c);
            }
        SDL_DestroySurface(shot);
        return pixels;
    };
    const std::vector<SDL_Color> saved = hud({});
    // An empty reason must not leave the bare prefix on screen.
    EXPECT_EQ(gTextCache.entries.count(textCacheKey("NOT SAVED: ", kHudPointsColor)), 0u);
    const std::vector<SDL_Color> failed = hud("disk full");
    EXPECT_TRUE(gTextCache.entries.count(textCacheKey("NOT SAVED: disk full", kHudPointsColor)));
    int changedInLine = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 960; ++x) {
            // The pixels were pushed row by row, 960 to a row, so (5, 2) is at 1925.
            const std::size_t i = static_cast<std::size_t>(y * 960 + x);
            if (sameColor(saved[i], failed[i])) continue;
            const bool inLine = y >= kHudNotSavedY && y < kHudNotSavedY + kLabelLineHeight && x >= kHudX && x < 400;
            ASSERT_TRUE(inLine) << "pixel (" << x << ", " << y << ") changed outside the new line";
            // The line may only cover background; a changed pixel that was not white before means
            // it overlaps other HUD content.
            ASSERT_TRUE(sameColor(saved[i], kWhite)) << "the new line is drawn over something at (" << x << ", " << y << ")";
            // Only exact matches count; blended pixels at the edges of the glyphs do not.
            changedInLine += sameColor(failed[i], kHudPointsColor);
        }
    EXPECT_GT(changedInLine, 30) << "the line's text in the points' colour";
}

}  // namespace

TEST_F(Widgets, LabelInsetOnEveryButtonHeight) {
    // Where "I" starts when drawn straight at a known spot: the font's own
    // margins, which the buttons add to their inset.
    drawText(100, 100, "I", kButtonText);
    // The search starts at (100, 100), just where the text was drawn, so bare minus 100 is the
    // font's own margin.
    const SDL_Point bare = firstInk(SDL_FRect{99, 99, 40, 40}, kWhite);
    // Without ink the result would be -1, and every offset worked out from it below would be
    // meaningless.
    ASSERT_GE(bare.x, 100);

    for (float h : {44.0f, 40.0f, 42.0f, 38.0f}) {
        clearTo(kWhite);
        const Button b{SDL_FRect{200, 300, 100, h}, "I"};
        drawButton(b, true);
        const SDL_Point ink = firstInk(b.rect, kButtonFill);
        EXPECT_EQ(ink.x - 200, bare.x - 100 + 10) << "height " << h;
        // The label's 22-pixel line is centred in the height: 44 gives 11 above it, 40 gives 9, 42
        // gives 10 and 38 gives 8.
        EXPECT_EQ(ink.y - 300, bare.y - 100 + static_cast<int>((h - 22) / 2)) << "height " << h;
    }
}

TEST_F(Widgets, EnabledAndDisabledLooks) {
    struct Case {
        bool enabled;
        SDL_Color fill, text;
    } cases[] = {{true, kButtonFill, kButtonText}, {false, kDisabledFill, kDisabledText}};
    for (const Case& c : cases) {
        clearTo(kWhite);
        const Button b{SDL_FRect{100, 100, 200, 44}, "MMMM"};
        drawButton(b, c.enabled);
        EXPECT_TRUE(sameColor(readPixel(280, 140), c.fill)) << c.enabled;
        EXPECT_TRUE(sameColor(readPixel(100, 100), kOutlineColor));
        // The far edges are exclusive: 100 + 200 - 1 = 299 and 100 + 44 - 1 = 143 are the last
        // pixels inside.
        EXPECT_TRUE(sameColor(readPixel(299, 143), kOutlineColor));
        EXPECT_TRUE(sameColor(readPixel(200, 100), kOutlineColor));
        EXPECT_TRUE(gTextCache.entries.count(textCacheKey("MMMM", c.text))) << c.enabled;
        // The darkest pixel of the label is its text colour.
        SDL_Color darkest = c.fill;
        // The scan starts at the label's inset, 10 across and 11 down, and stays clear of the
        // outline, which could otherwise win as the darkest pixel.
        for (int x = 110; x < 170; ++x)
            for (int y = 111; y < 135; ++y) {
                const SDL_Color p = readPixel(x, y);
                // Brightness is the sum of the channels, so this needs a text colour darker than
                // the fill in both cases.
                if (p.r + p.g + p.b < darkest.r + darkest.g + darkest.b) darkest = p;
            }
        EXPECT_TRUE(sameColor(darkest, c.text)) << colorText(darkest);
    }
}

TEST_F(Widgets, EmptyLabelIsAnEmptyBox) {
    drawButton(Button{SDL_FRect{10, 10, 80, 40}, ""}, true);
    EXPECT_TRUE(gTextCache.entries.empty());
    // This spot lies where a label would have been drawn, so it must show plain fill.
    EXPECT_TRUE(sameColor(readPixel(30, 30), kButtonFill));
    EXPECT_TRUE(sameColor(readPixel(10, 30), kOutlineColor));
}

TEST_F(Widgets, PanelFrame) {
    drawPanelFrame(SDL_FRect{50, 60, 200, 100});
    EXPECT_TRUE(sameColor(readPixel(100, 100), kPanelFill));
    EXPECT_TRUE(sameColor(readPixel(50, 60), kOutlineColor));
    EXPECT_TRUE(sameColor(readPixel(249, 159), kOutlineColor));
    // The panel's last column is 249, so this checks that nothing spills past its right edge.
    EXPECT_TRUE(sameColor(readPixel(251, 100), kWhite));
}

TEST_F(Widgets, HudLinesAndButtonsInOrder) {
    ScratchHome home;
    Game g = freshGame(0);
    g.progress.points = 42;
    g.progress.helperCount = 3;
    activeSaveSlot = 7;
    Layout l = computeLayout(960, 540, false, false);
    for (const auto& [text, color] : {std::pair{"TOMATO POINTS: 42", kHudPointsColor},
                                      std::pair{"HELPERS: 3", kHudHelpersColor},
                                      std::pair{"SAVE SLOT: 7", kHudSlotColor},
                                      std::pair{"SHOP", kButtonText}, std::pair{"SAVE", kButtonText},
                                      std::pair{"SAVES", kButtonText}}) {
        clearTo(kWhite);
        // Each text is looked up after a fresh drawing, so an entry left by an earlier pass cannot
        // satisfy the check.
        clearTextCache();
        drawHud(HudLines{g.progress.points, g.progress.helperCount, activeSaveSlot, {}}, l.shopButton, l.saveButton, l.savesButton);
        EXPECT_TRUE(gTextCache.entries.count(textCacheKey(text, color))) << text;
    }
    // These pixels come from the loop's last pass, which is still on the target.
    EXPECT_TRUE(sameColor(readPixel(900, 50), kButtonFill)) << "SHOP";
    EXPECT_TRUE(sameColor(readPixel(730, 50), kButtonFill)) << "SAVES";
    EXPECT_TRUE(sameColor(readPixel(620, 50), kButtonFill)) << "SAVE";

    // With the SAVE button moved over all three lines, only the save-slot
    // line shows: the other two are drawn before the buttons, it after them.
    clearTextCache();
    clearTo(kWhite);
    // The moved button spans the whole area scanned below, so text drawn before it is painted
    // over.
    l.saveButton.rect = SDL_FRect{0, 0, 300, 100};
    drawHud(HudLines{g.progress.points, g.progress.helperCount, activeSaveSlot, {}}, l.shopButton, l.saveButton, l.savesButton);
    int points = 0, helpers = 0, slot = 0;
    for (int x = 15; x < 200; ++x)
        for (int y = 10; y < 85; ++y) {
            const SDL_Color p = readPixel(x, y);
            points += sameColor(p, kHudPointsColor);
            helpers += sameColor(p, kHudHelpersColor);
            slot += sameColor(p, kHudSlotColor);
        }
    // Not one pixel may remain: swapping the drawing order of these lines and the buttons would
    // leave some.
    EXPECT_EQ(points, 0);
    EXPECT_EQ(helpers, 0);
    EXPECT_GT(slot, 20);
}
