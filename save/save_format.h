// The text of a save file and its reading, with no disk involved.
#pragma once

#include "world/progress.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kSaveTag = "PELTERWICK_SAVE_1";
inline constexpr int kMaxLoadedKids = 100;
inline constexpr int kMaxLoadedUpgrades = 100;

enum class SaveParse {
    Ok,             // all three numbers read; values already range-limited
    NotRecognized,  // no first line, or a first line other than the tag
    Incomplete,     // the tag is right but the numbers cannot all be read
};

// The whole file for this progress: the tag and three lines; negative
// counters are written as 0.
std::string formatSave(const SaveData& progress);

// Reads a save file's text. On Ok, out holds the values after the load
// limits (points at least 0, kids and upgrades within 0..100); otherwise out
// is untouched. prefixOnly: text is only the start of a longer file, so a
// word that runs up to the end of text may go on beyond it; such a word is
// not read, as if the file ended just before it.
SaveParse parseSave(std::string_view text, SaveData& out, bool prefixOnly = false);
