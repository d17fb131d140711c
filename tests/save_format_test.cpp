// Save file text: what the reader accepts, rejects and limits, and what the
// writer produces.
#include "save/save_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

// Must stay above kParseCases: both are set up at run time in order of definition within this
// file, and the table builds its texts from this string. Being a std::string, it also lets the
// rows join pieces with +.
const std::string kTag = "PELTERWICK_SAVE_1";
// All three are negative, which the reader's lower limit of 0 rules out for a loaded counter, and
// they differ, so a write to any single field shows up.
constexpr SaveData kUntouched{-77, -88, -99};  // values parseSave never produces

// One input text with the result it must give. The text is a std::string rather than a char
// pointer so that it can hold a NUL byte, as the NulAfterTag row needs.
struct ParseCase {
    const char* name;
    std::string text;
    SaveParse outcome;
    SaveData values;  // meaningful for Ok only
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a parameter;
// without it, it would fall back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

// Rows are grouped by outcome: Ok, NotRecognized, Incomplete. The limits apply only to numbers
// that fit an int: 250 helpers load as 100, and -5 points as 0, but 2147483648 is Incomplete, not
// cut down to INT_MAX. Junk matters by position: "4x" as the third number still gives 4, while
// "12abc" as the first leaves "abc" where the second number is due. Carriage returns are accepted
// after numbers but not after the tag, whose line must match exactly.
const ParseCase kParseCases[] = {
    {"ThreeLines", kTag + "\n12\n3\n4\n", SaveParse::Ok, {12, 3, 4}},
    {"OneLineWithSpaces", kTag + "\n12 3 4\n", SaveParse::Ok, {12, 3, 4}},
    {"BlankLinesAndTabsBetween", kTag + "\n\n12\n\n\t3\n \n4\n", SaveParse::Ok, {12, 3, 4}},
    {"FifthLineIgnored", kTag + "\n12\n3\n4\nanything at all\n", SaveParse::Ok, {12, 3, 4}},
    {"JunkRightAfterThirdNumber", kTag + "\n12\n3\n4x\n", SaveParse::Ok, {12, 3, 4}},
    {"NoFinalNewline", kTag + "\n12\n3\n4", SaveParse::Ok, {12, 3, 4}},
    {"CrLfAfterNumbers", kTag + "\n12\r\n3\r\n4\r\n", SaveParse::Ok, {12, 3, 4}},
    {"PlusSign", kTag + "\n+7\n+3\n+4\n", SaveParse::Ok, {7, 3, 4}},
    {"LeadingZeros", kTag + "\n0012\n03\n004\n", SaveParse::Ok, {12, 3, 4}},
    {"NegativePointsBecomeZero", kTag + "\n-5\n3\n4\n", SaveParse::Ok, {0, 3, 4}},
    {"IntMinPointsBecomeZero", kTag + "\n-2147483648\n3\n4\n", SaveParse::Ok, {0, 3, 4}},
    {"TooManyKidsLimited", kTag + "\n12\n250\n4\n", SaveParse::Ok, {12, 100, 4}},
    {"KidsJustOverLimit", kTag + "\n12\n101\n4\n", SaveParse::Ok, {12, 100, 4}},
    {"LimitsThemselvesKept", kTag + "\n0\n100\n100\n", SaveParse::Ok, {0, 100, 100}},
    {"NegativeKidsBecomeZero", kTag + "\n12\n-3\n4\n", SaveParse::Ok, {12, 0, 4}},
    {"NegativeUpgradesBecomeZero", kTag + "\n12\n3\n-1\n", SaveParse::Ok, {12, 3, 0}},
    {"TooManyUpgradesLimited", kTag + "\n12\n3\n2147483647\n", SaveParse::Ok, {12, 3, 100}},
    {"IntMaxPointsKept", kTag + "\n2147483647\n3\n4\n", SaveParse::Ok, {INT_MAX, 3, 4}},

    {"TrailingSpaceOnTag", kTag + " \n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"TrailingCrOnTag", kTag + "\r\n12\r\n3\r\n4\r\n", SaveParse::NotRecognized, {}},
    {"LeadingSpaceOnTag", " " + kTag + "\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"LowerCaseTag", "pelterwick_save_1\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"OtherFormatVersion", "PELTERWICK_SAVE_2\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"TagWithMoreAfterIt", kTag + "0\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"TagCutShort", "PELTERWICK_SAVE_\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"NulAfterTag", kTag + std::string(1, '\0') + "\n12\n3\n4\n", SaveParse::NotRecognized, {}},
    {"NumbersOnTagLine", kTag + " 12 3 4\n", SaveParse::NotRecognized, {}},
    {"EmptyFile", "", SaveParse::NotRecognized, {}},
    {"NewlineOnly", "\n", SaveParse::NotRecognized, {}},
    {"BlankLineBeforeTag", "\n" + kTag + "\n12\n3\n4\n", SaveParse::NotRecognized, {}},

    {"TagOnly", kTag + "\n", SaveParse::Incomplete, {}},
    {"TagWithoutNewline", kTag, SaveParse::Incomplete, {}},
    {"TagAndTwoNumbers", kTag + "\n12\n3\n", SaveParse::Incomplete, {}},
    {"LetterInMiddle", kTag + "\n12\nx\n4\n", SaveParse::Incomplete, {}},
    {"NumberWithJunkGlued", kTag + "\n12abc\n3\n4\n", SaveParse::Incomplete, {}},
    {"LoneMinusSign", kTag + "\n-\n3\n4\n", SaveParse::Incomplete, {}},
    {"DecimalPoint", kTag + "\n1.5\n3\n4\n", SaveParse::Incomplete, {}},
    {"ElevenDigits", kTag + "\n12345678901\n3\n4\n", SaveParse::Incomplete, {}},
    {"JustAboveIntMax", kTag + "\n2147483648\n3\n4\n", SaveParse::Incomplete, {}},
    {"JustBelowIntMin", kTag + "\n12\n-2147483649\n4\n", SaveParse::Incomplete, {}},
    {"HugeUpgrades", kTag + "\n12\n3\n99999999999999999999999\n", SaveParse::Incomplete, {}},
};

// Holds no state; it only ties the parameter type to the test, and each row runs on a fresh
// instance.
class SaveFormatParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SaveFormatParse, OutcomeAndValues) {
    const ParseCase& c = GetParam();
    // Starts from the marker values so that a parse which fails after reading some numbers, such
    // as TagAndTwoNumbers, is caught if it has stored any of them.
    SaveData out = kUntouched;
    // Fatal on mismatch, because the expected values below are picked by the expected outcome and
    // would mean nothing after a different one.
    ASSERT_EQ(parseSave(c.text, out), c.outcome);
    // For any outcome but Ok the caller's data must come back unchanged, so the row's own values
    // are ignored.
    const SaveData& expected = c.outcome == SaveParse::Ok ? c.values : kUntouched;
    EXPECT_EQ(out.points, expected.points);
    EXPECT_EQ(out.helperCount, expected.helperCount);
    EXPECT_EQ(out.speedUpgrades, expected.speedUpgrades);
}

// The row name becomes part of the test name, so names in kParseCases must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, SaveFormatParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    SaveData counters;
    std::string text;
};

TEST(SaveFormatWrite, ExactText) {
    // The writer raises negative counters to 0 but applies no upper limit: 101 helpers are written
    // as 101, and it is left to the reader to bring them down to 100.
    const FormatCase cases[] = {
        {{-3, 2, 1}, kTag + "\n0\n2\n1\n"},
        {{0, 0, 0}, kTag + "\n0\n0\n0\n"},
        {{12, 101, 4}, kTag + "\n12\n101\n4\n"},
        {{INT_MIN, -1, -100}, kTag + "\n0\n0\n0\n"},
        {{INT_MAX, INT_MAX, INT_MAX}, kTag + "\n2147483647\n2147483647\n2147483647\n"},
        {{1000000, 10, 7}, kTag + "\n1000000\n10\n7\n"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatSave(SaveData{c.counters.points, c.counters.helperCount, c.counters.speedUpgrades}),
                  c.text);
    }
}

// Whatever is written reads back as the same counters after the load limits.
TEST(SaveFormatWrite, ReadsBackThroughLimits) {
    // The two sides differ wherever a limit acts on the way out or on the way back in.
    struct RoundTrip {
        SaveData written;
        SaveData loaded;
    };
    // In {7, 101, 250} the text keeps 101 and 250 and reading turns both into 100; in {-3, 2, 1}
    // the text already holds 0.
    const RoundTrip cases[] = {
        {{12, 3, 4}, {12, 3, 4}},
        {{0, 0, 0}, {0, 0, 0}},
        {{INT_MAX, 100, 100}, {INT_MAX, 100, 100}},
        {{-3, 2, 1}, {0, 2, 1}},
        {{7, 101, 250}, {7, 100, 100}},
        {{INT_MIN, INT_MIN, INT_MIN}, {0, 0, 0}},
    };
    for (const RoundTrip& c : cases) {
        const std::string text = formatSave(SaveData{c.written.points, c.written.helperCount, c.written.speedUpgrades});
        SaveData out = kUntouched;
        ASSERT_EQ(parseSave(text, out), SaveParse::Ok) << text;
        EXPECT_EQ(out.points, c.loaded.points) << text;
        EXPECT_EQ(out.helperCount, c.loaded.helperCount) << text;
        EXPECT_EQ(out.speedUpgrades, c.loaded.speedUpgrades) << text;
    }
}

// The start of a longer file: a word that runs to the end of the start may go
// on beyond it, so it is not read; the outcome is that of a file ending just
// before it, and never a number cut short.
TEST(SaveFormatParsePrefix, AWordAtTheCutIsNotRead) {
    // Two texts here have another outcome than in kParseCases, where they are whole files. Ending
    // in "4" without a newline is Ok there but Incomplete here, since the 4 could be the start of
    // 45. The bare tag is Incomplete there but NotRecognized here, since its line might go on. A
    // single space after the last number is enough to show that it is finished.
    const ParseCase cases[] = {
        {"WholeSaveEndingInNewline", kTag + "\n12\n3\n4\n", SaveParse::Ok, {12, 3, 4}},
        {"MoreAfterTheNumbers", kTag + "\n12\n3\n4\nmore that goes on", SaveParse::Ok, {12, 3, 4}},
        {"LastNumberAtTheCut", kTag + "\n12\n3\n4", SaveParse::Incomplete, {}},
        {"LastNumberCutShort", kTag + "\n12\n3\n45", SaveParse::Incomplete, {}},
        {"SpaceAfterLastNumber", kTag + "\n12\n3\n4 ", SaveParse::Ok, {12, 3, 4}},
        {"FirstNumberAtTheCut", kTag + "\n\n  12", SaveParse::Incomplete, {}},
        {"TagLineAtTheCut", kTag, SaveParse::NotRecognized, {}},
        {"TagCutShort", kTag.substr(0, 10), SaveParse::NotRecognized, {}},
        {"OtherFirstLine", "PELTERWICK_SAVE_2\n1 2 3\n", SaveParse::NotRecognized, {}},
    };
    for (const ParseCase& c : cases) {
        SaveData out = kUntouched;
        // The third argument marks the text as the start of a longer file. The rows run in a plain
        // loop, so the name is added to each message, and a wrong outcome here also ends the test
        // for the rows after it.
        ASSERT_EQ(parseSave(c.text, out, true), c.outcome) << c.name;
        const SaveData& expected = c.outcome == SaveParse::Ok ? c.values : kUntouched;
        EXPECT_EQ(out.points, expected.points) << c.name;
        EXPECT_EQ(out.helperCount, expected.helperCount) << c.name;
        EXPECT_EQ(out.speedUpgrades, expected.speedUpgrades) << c.name;
    }
}

}  // namespace
