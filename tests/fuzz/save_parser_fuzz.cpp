// libFuzzer target for the save file reader. Aborts when the reader accepts
// a text whose first line is not the tag, disagrees with an independent
// reading of the three numbers, hands back values outside the load limits,
// touches its output on a rejection, or when an accepted save does not come
// back unchanged through the writer; or when the reading of only the start of
// a text accepts values that the whole text does not hold.
#include "save/save_format.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <string>
#include <string_view>

namespace {

constexpr SaveData kSentinel{-11, -22, -33};

bool sameData(const SaveData& a, const SaveData& b) {
    return a.points == b.points && a.helperCount == b.helperCount &&
           a.speedUpgrades == b.speedUpgrades;
}

// Reads one int the way a stream does in the C locale: leading white space
// skipped, an optional sign, decimal digits, and a failure when there are no
// digits or the value does not fit.
bool readInt(const char*& cursor, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    cursor = end;
    value = static_cast<int>(v);
    return true;
}

// What the reader should make of text, worked out without it.
SaveParse expectedOutcome(std::string_view text, SaveData& values) {
    const std::size_t lineEnd = text.find('\n');
    if (text.empty() || text.substr(0, lineEnd) != kSaveTag) return SaveParse::NotRecognized;
    if (lineEnd == std::string_view::npos) return SaveParse::Incomplete;
    // strtol stops at a NUL byte just as the stream stops at any non-digit.
    const std::string rest(text.substr(lineEnd + 1));
    const char* cursor = rest.c_str();
    int raw[3];
    for (int& v : raw)
        if (!readInt(cursor, v)) return SaveParse::Incomplete;
    values.points = raw[0] < 0 ? 0 : raw[0];
    values.helperCount = raw[1] < 0 ? 0 : (raw[1] > kMaxLoadedKids ? kMaxLoadedKids : raw[1]);
    values.speedUpgrades =
        raw[2] < 0 ? 0 : (raw[2] > kMaxLoadedUpgrades ? kMaxLoadedUpgrades : raw[2]);
    return SaveParse::Ok;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    SaveData out = kSentinel;
    const SaveParse outcome = parseSave(text, out);

    // The same text read as the start of a longer file, cut at every place:
    // whatever it accepts, the whole text holds too.
    for (std::size_t cut = 0; cut <= size; ++cut) {
        SaveData head = kSentinel;
        if (parseSave(text.substr(0, cut), head, true) == SaveParse::Ok) {
            check(outcome == SaveParse::Ok);
            check(sameData(head, out));
        } else {
            check(sameData(head, kSentinel));
        }
    }

    SaveData expected;
    check(outcome == expectedOutcome(text, expected));
    if (outcome != SaveParse::Ok) {
        check(sameData(out, kSentinel));
        return 0;
    }

    check(text.substr(0, text.find('\n')) == kSaveTag);
    check(out.points >= 0);
    check(out.helperCount >= 0 && out.helperCount <= kMaxLoadedKids);
    check(out.speedUpgrades >= 0 && out.speedUpgrades <= kMaxLoadedUpgrades);
    check(sameData(out, expected));

    SaveData again = kSentinel;
    check(parseSave(formatSave(out), again) ==
          SaveParse::Ok);
    check(sameData(again, out));
    return 0;
}
