// StderrToFile with POSIX descriptors. See stderr_file.h.
#include "stderr_file.h"

#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

StderrToFile::StderrToFile(const std::filesystem::path& file) {
    drainStandardStreams();  // what was queued before goes where it was meant to
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(fd, STDERR_FILENO) != STDERR_FILENO) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(fd);
}

StderrToFile::~StderrToFile() { restore(); }

void StderrToFile::restore() {
    if (saved_ < 0) return;
    drainStandardStreams();
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}
