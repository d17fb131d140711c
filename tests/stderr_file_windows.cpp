// StderrToFile with the C runtime's descriptors on Windows. See
// stderr_file.h.
#include "stderr_file.h"

#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

constexpr int kStderrFd = 2;

}  // namespace

StderrToFile::StderrToFile(const std::filesystem::path& file) {
    drainStandardStreams();  // what was queued before goes where it was meant to
    const int fd =
        ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return;
    saved_ = ::_dup(kStderrFd);
    if (saved_ >= 0 && ::_dup2(fd, kStderrFd) != 0) {
        ::_close(saved_);
        saved_ = -1;
    }
    ::_close(fd);
}

StderrToFile::~StderrToFile() { restore(); }

void StderrToFile::restore() {
    if (saved_ < 0) return;
    drainStandardStreams();
    ::_dup2(saved_, kStderrFd);
    ::_close(saved_);
    saved_ = -1;
}
