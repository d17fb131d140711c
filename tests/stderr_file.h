// Standard error's descriptor pointed at a file for a while, and back: what
// the game writes there, from any thread, lands in the file.
#pragma once

#include <filesystem>

class StderrToFile {
public:
    explicit StderrToFile(const std::filesystem::path& file);
    ~StderrToFile();
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

    bool redirected() const { return saved_ >= 0; }
    // Points standard error back where it was; the destructor does it too.
    void restore();

private:
    int saved_ = -1;  // the descriptor standard error had, kept open meanwhile
};
