// The parts of files.h that are the same on every system, written once over
// the calls each system's file makes: the loops that write a whole text and
// read a bounded start, and the atomic replace's bookkeeping and its two
// halves together.
#include "platform/files.h"
#include "platform/files_parts.h"

#include <cerrno>
#include <string>
#include <utility>

bool writeAllWith(const WriteCall& write, std::string_view text) {
    while (!text.empty()) {
        const std::ptrdiff_t n = write(text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // Nothing written and no error: asking again would loop for ever.
            errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool readStartWith(const ReadCall& read, std::size_t maxBytes, FileStart& start) {
    // One byte more than is asked for tells whether the file goes on.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const std::ptrdiff_t n = read(text.data() + got, text.size() - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    start.kind = FileStartKind::Read;
    start.goesOn = got > maxBytes;
    text.resize(start.goesOn ? maxBytes : got);
    start.text = std::move(text);
    return true;
}

FileStart failedStart(std::string reason) {
    FileStart start;
    start.kind = FileStartKind::Failed;
    start.reason = std::move(reason);
    return start;
}

ReplaceResult endStage(StagedFile& staged, const ReplaceResult& written) {
    if (written.step == ReplaceStep::Done)
        staged.pending = true;
    else
        removeFile(staged.temp);
    return written;
}

bool takePending(StagedFile& staged) {
    const bool pending = staged.pending;
    staged.pending = false;
    return pending;
}

void discardReplacement(StagedFile& staged) {
    if (takePending(staged)) removeFile(staged.temp);
}

ReplaceResult replaceFileAtomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                                    std::string_view contents) {
    StagedFile staged;
    const ReplaceResult written = stageReplacement(target, temp, contents, staged);
    if (written.step != ReplaceStep::Done) return written;
    ReplaceResult renamed = commitReplacement(staged);
    renamed.syncs += written.syncs;
    if (renamed.step == ReplaceStep::Done || renamed.step == ReplaceStep::Keep) renamed.identity = written.identity;
    return renamed;
}
