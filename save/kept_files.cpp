// Files kept aside. See kept_files.h.
#include "save/kept_files.h"

#include "platform/files.h"

#include <string>

namespace {

// Keeps a file under a numbered name beside it, by hard link or by move. keepAside tries the names
// of keptPath from 1 upward without looking first whether one is free: the link or rename itself
// reports a taken name, so nothing can slip in between a check and its use.
constexpr const char* kKeptSuffix = ".bad";  // then ".bad.2", ".bad.3", ...
constexpr int kMostKeptNames = 100000;       // kept names tried before a keep gives up
constexpr const char* kAllKeptNamesTaken = "every kept name is taken";

}  // namespace

std::filesystem::path keptPath(const std::filesystem::path& path, int number) {
    std::filesystem::path name = path;
    name += kKeptSuffix;
    if (number > 1) {
        name += ".";
        name += std::to_string(number);
    }
    return name;
}

KeptEntry keepAside(const std::filesystem::path& path, bool keepAtPath) {
    for (int number = 1; number <= kMostKeptNames; ++number) {
        const std::filesystem::path name = keptPath(path, number);
        // Starting as Unsupported sends a keep without keepAtPath straight to the rename.
        NameChange change{NameOutcome::Unsupported, {}};
        if (keepAtPath) change = addHardLink(path, name);
        if (change.outcome == NameOutcome::Done) return {KeptEntry::Linked, name, {}};
        if (change.outcome == NameOutcome::Unsupported) {
            // Its outcome replaces the link's, so the checks below serve both.
            change = renameNoReplace(path, name);
            if (change.outcome == NameOutcome::Done) return {KeptEntry::Moved, name, {}};
        }
        if (change.outcome == NameOutcome::Taken) continue;   // the next number
        if (change.outcome == NameOutcome::Missing) return {}; // gone already: nothing to keep
        // Other failures end the search at once; only a taken name leads to the next number.
        return {KeptEntry::Failed, name, change.reason};
    }
    return {KeptEntry::Failed, keptPath(path, kMostKeptNames), kAllKeptNamesTaken};
}
