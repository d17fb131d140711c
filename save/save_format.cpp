// The text of a save file: writing the four lines and reading them back,
// with the load limits applied. Pure functions; no disk.
#include "save/save_format.h"

#include <algorithm>
#include <cstddef>
#include <locale>
#include <sstream>

namespace {

constexpr char kLineEnd = '\n';
constexpr int kMinCounter = 0;
// What a stream skips as white space in the C locale.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

}  // namespace

std::string formatSave(const SaveData& progress) {
    std::string text(kSaveTag);
    text += kLineEnd;
    for (int value : {progress.points, progress.helperCount, progress.speedUpgrades}) {
        text += std::to_string(std::max(value, kMinCounter));
        text += kLineEnd;
    }
    return text;
}

SaveParse parseSave(std::string_view text, SaveData& out, bool prefixOnly) {
    if (prefixOnly) {
        // Keep only what ends in white space: every word left is whole.
        const std::size_t lastSpace = text.find_last_of(kWhiteSpace);
        text = lastSpace == std::string_view::npos ? std::string_view{} : text.substr(0, lastSpace + 1);
    }
    // The first line runs to the first newline or to the end of the text and
    // is compared untrimmed: a stray space or CR makes it a different line.
    if (text.empty()) return SaveParse::NotRecognized;
    const std::size_t lineEnd = text.find(kLineEnd);
    if (text.substr(0, lineEnd) != kSaveTag) return SaveParse::NotRecognized;
    if (lineEnd == std::string_view::npos) return SaveParse::Incomplete;

    // The numbers are read the way a stream reads an int: white space of any
    // kind skipped, an optional sign, and a failure on anything that is not
    // a number or does not fit. What follows the third number is ignored.
    std::istringstream numbers{std::string(text.substr(lineEnd + 1))};
    numbers.imbue(std::locale::classic());
    int points = 0;
    int helperCount = 0;
    int speedUpgrades = 0;
    if (!(numbers >> points >> helperCount >> speedUpgrades)) return SaveParse::Incomplete;

    out.points = std::max(points, kMinCounter);
    out.helperCount = std::clamp(helperCount, kMinCounter, kMaxLoadedKids);
    out.speedUpgrades = std::clamp(speedUpgrades, kMinCounter, kMaxLoadedUpgrades);
    return SaveParse::Ok;
}
