// The benchmark's rows in a real window, on Linux and on Windows under Wine
// side by side, from one run: the game's own choice of renderer in a window
// of a private X server, frames at real pace (idle, 100 kids at 960 x 540
// and 1920 x 1080, 5,000 misses), the first frame after the program's start,
// peak memory, and the game minimised (hidden on Linux, where nothing
// minimises a window without a window manager), with the goals the Windows
// game is held to. The Linux side makes them: it starts the X server and
// Wine; the Windows build prints none of them itself.
#pragma once

#include <filesystem>

// self: this benchmark (its --first-frame and --rows window children run
// on Linux); windowsBench: the same benchmark built for Windows, whose
// children run under Wine (its rows are left out, with a line saying why,
// when it or Wine is not there). quick: fewer frames and a shorter span.
void printRealWindowRows(const std::filesystem::path& self, const std::filesystem::path& windowsBench, bool quick);
