// Screen layout geometry and the button hit test.
#include "ui/layout.h"
#include "save/save_path.h"
#include "test_support.h"

#include <cmath>
#include <limits>

namespace {

// A failure is reported at the lines in this helper and not at the caller, so the printed values
// are what tells which rectangle was wrong.
void expectRect(const SDL_FRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

}  // namespace

// Bob is 0.7 of the window's width, 672, and 9/16 of that high, 378, which leaves 540 - 378 - 25 =
// 137 above him. The top buttons keep fixed distances from the right edge, such as 960 - 430 =
// 530.
TEST(Layout, StartWindowGeometry) {
    const Layout l = computeLayout(960, 540, false, false);
    EXPECT_EQ(l.winW, 960);
    EXPECT_EQ(l.winH, 540);
    EXPECT_FLOAT_EQ(l.bobW, 672);
    EXPECT_FLOAT_EQ(l.bobH, 378);
    EXPECT_FLOAT_EQ(l.bobY, 137);
    expectRect(l.saveButton.rect, 530, 12, 100, 44);
    expectRect(l.savesButton.rect, 640, 12, 100, 44);
    expectRect(l.shopButton.rect, 810, 12, 135, 44);
    expectRect(l.savePanel, 300, 128, 360, 284);
    // Slots fill three columns row by row, 108 px apart across and 48 px down. Index 4 is the
    // middle one: 320 + 108 = 428 and 178 + 48 = 226.
    expectRect(l.slotButtons[0].rect, 320, 178, 100, 40);
    expectRect(l.slotButtons[2].rect, 536, 178, 100, 40);
    expectRect(l.slotButtons[4].rect, 428, 226, 100, 40);
    expectRect(l.slotButtons[6].rect, 320, 274, 100, 40);
    expectRect(l.slotButtons[8].rect, 536, 274, 100, 40);
    expectRect(l.newSaveButton.rect, 320, 333, 320, 42);
    expectRect(l.shopPanel, 305, 155, 350, 245);
    expectRect(l.hireKidButton.rect, 330, 208, 300, 38);
    expectRect(l.moreKidsButton.rect, 330, 254, 300, 38);
    expectRect(l.speedUpButton.rect, 330, 300, 300, 38);
    EXPECT_EQ(l.hireKidButton.label, "");
    EXPECT_EQ(l.moreKidsButton.label, "");
    EXPECT_EQ(l.speedUpButton.label, "");
    EXPECT_EQ(l.saveButton.label, "SAVE");
    EXPECT_EQ(l.savesButton.label, "SAVES");
    EXPECT_EQ(l.shopButton.label, "SHOP");
    EXPECT_EQ(l.newSaveButton.label, "NEW SAVE");
}

TEST(Layout, SmallOddWindowKeepsHalvesAndFloorsBob) {
    const Layout l = computeLayout(801, 301, false, false);
    EXPECT_FLOAT_EQ(l.bobY, 0);  // 301 - 315.39 - 25 is negative
    // Centring must be done in floats: (801 - 360) / 2 is 220.5, where integer division would give
    // 220 and shift everything in the panel by half a pixel.
    expectRect(l.savePanel, 220.5f, 8.5f, 360, 284);
    expectRect(l.slotButtons[0].rect, 240.5f, 58.5f, 100, 40);
    EXPECT_FLOAT_EQ(l.shopButton.rect.x, 651);
    expectRect(l.shopPanel, 225.5f, 35.5f, 350, 245);
}

// Only Bob's top is clamped at zero. Buttons and panels may get negative positions: the panel
// centred on 0 starts at -180.
TEST(Layout, ZeroSizedWindowFollowsTheFormulas) {
    const Layout l = computeLayout(0, 0, false, false);
    EXPECT_FLOAT_EQ(l.bobW, 0);
    EXPECT_FLOAT_EQ(l.bobY, 0);
    EXPECT_FLOAT_EQ(l.saveButton.rect.x, -430);
    expectRect(l.savePanel, -180, -142, 360, 284);
}

TEST(Layout, LabelsFollowTheFlagsAlone) {
    struct Case {
        bool shopOpen, savePanelOpen;
        const char *shop, *saves;
    } cases[] = {
        {false, false, "SHOP", "SAVES"},
        {true, false, "CLOSE SHOP", "SAVES"},
        {false, true, "SHOP", "CLOSE"},
        {true, true, "CLOSE SHOP", "CLOSE"},
    };
    for (const Case& c : cases) {
        const Layout l = computeLayout(960, 540, c.shopOpen, c.savePanelOpen);
        EXPECT_EQ(l.shopButton.label, c.shop);
        EXPECT_EQ(l.savesButton.label, c.saves);
        EXPECT_EQ(l.saveButton.label, "SAVE");
        EXPECT_EQ(l.newSaveButton.label, "NEW SAVE");
        // Labels count from 1 while the array counts from 0, so slot 1 is slotButtons[0].
        for (int n = 1; n <= 9; ++n) EXPECT_EQ(l.slotButtons[n - 1].label, "SLOT " + std::to_string(n));
    }
}

// All four edges belong to the button, so (110, 60) is inside a button at 10, 20 that measures 100
// by 40. Every comparison with NaN is false, so the test must ask whether the point is within the
// limits; asking whether it is outside and negating the answer would accept NaN.
TEST(InsideButton, EdgesCornersAndNaN) {
    const SDL_FRect r{10, 20, 100, 40};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {10, 20, true},   {110, 60, true},   {110, 20, true},    {10, 60, true},   {60, 40, true},
        {109.9f, 60.1f, false}, {9.9f, 30, false}, {110.1f, 30, false}, {50, 19.9f, false},
        {nan, 30, false}, {50, nan, false},
    };
    for (const Case& c : cases) EXPECT_EQ(insideButton(c.x, c.y, r), c.inside) << c.x << "," << c.y;

    // With inclusive edges a button of zero width still contains the points where x is exactly 5.
    const SDL_FRect line{5, 0, 0, 10};
    EXPECT_TRUE(insideButton(5, 0, line));
    EXPECT_TRUE(insideButton(5, 10, line));
    EXPECT_FALSE(insideButton(5.001f, 5, line));
}
