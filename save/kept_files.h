// Files kept aside under names of their own, never replaced or removed: a
// save that failed to load, one another program put in place, a stray entry
// at the lock file's name.
#pragma once

#include <filesystem>
#include <string>

// The kept names of a file that is kept aside: path + ".bad" for number 1,
// then path + ".bad.2", ".bad.3", ... A save never replaces anything that
// stands at a kept name.
std::filesystem::path keptPath(const std::filesystem::path& path, int number = 1);

// Keeps the entry at path aside under its first free kept name, never
// replacing anything there: by a hard link when keepAtPath is set (path
// holds it too until something is renamed over it), otherwise, or where no
// hard link can be made, by moving it there.
struct KeptEntry {
    enum How { Nothing, Linked, Moved, Failed } how = Nothing;  // Nothing: path was gone
    std::filesystem::path name;  // the kept name, unless Nothing
    std::string reason;          // the system's words, on Failed
};
KeptEntry keepAside(const std::filesystem::path& path, bool keepAtPath);
