// Another program holding a file open the way a virus scanner, an indexer,
// a backup tool or a second game does, for the Windows tests: a process of
// its own (tools/windows/check/hold_file.cpp, beside the tests' executable)
// that holds the file with the sharing given until it is told to let go or
// its time is up. Windows only (file_holder_windows.cpp).
#pragma once

#include <filesystem>
#include <string>

class FileHolder {
public:
    // Starts the holder on file with the sharing given (letters r, w, d: others
    // may read, write, delete or rename it; "-" for none), holding it at most
    // holdMs; returns once it holds the file (holding) or could not.
    FileHolder(const std::filesystem::path& file, const std::string& sharing, unsigned long holdMs);
    ~FileHolder();  // lets go and waits for the holder's end
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    // Asks it to let go now and waits until it has ended; its exit code.
    unsigned long letGo();

    bool holding = false;  // it has the file open

private:
    void* ready_ = nullptr;    // the event it sets once it holds the file
    void* release_ = nullptr;  // the event that tells it to let go
    void* process_ = nullptr;
};
