// Console lines: the queues of the standard streams and their threads, and
// the direct write of every other stream. See console.h.
#include "platform/console.h"

#include "platform/console_parts.h"
#include "platform/files.h"
#include "platform/threads.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>

struct ConsoleQueueState {
    explicit ConsoleQueueState(int descriptor) : fd(descriptor) {}

    struct Line {
        std::string text;         // with its newline
        std::uint64_t counts = 0;  // the lines a count line says; 0 for any other line
    };

    const int fd;
    std::mutex lock;
    std::condition_variable wake;     // a line queued, or the queue stopped
    std::condition_variable written;  // the queue is empty and nothing is being written
    std::deque<Line> lines;
    std::size_t bytes = 0;       // the text of lines
    std::uint64_t dropped = 0;   // lines dropped since the last count line was queued
    bool writing = false;        // the thread is in a write
    bool stopped = false;
};

namespace {

using State = ConsoleQueueState;

bool idle(const State& s) { return s.lines.empty() && !s.writing; }

void writeLines(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock<std::mutex> hold(s.lock);
    for (;;) {
        s.wake.wait(hold, [&] { return !s.lines.empty() || s.stopped; });
        if (s.lines.empty()) return;  // stopped, and all written
        State::Line line = std::move(s.lines.front());
        s.lines.pop_front();
        s.bytes -= line.text.size();
        s.writing = true;
        hold.unlock();
        const bool took = writeAll(s.fd, line.text);
        hold.lock();
        s.writing = false;
        // A line the stream refused is one more to count (a count line, the
        // lines it counted); the next line queued says them.
        if (!took) s.dropped += line.counts > 0 ? line.counts : 1;
        if (idle(s)) s.written.notify_all();
    }
}

// The queues of the process's standard output and error: made at their
// first line, and never destroyed, since their threads may still be in a
// write when the process ends.
std::mutex gStandardLock;
ConsoleQueue* gStandard[2] = {nullptr, nullptr};
bool gStandardTried[2] = {false, false};
bool gForked = false;  // this is a process forked from the game: every line is written at once
std::streambuf* const kStandardBuffers[2] = {std::cout.rdbuf(), std::cerr.rdbuf()};

void drainAtExit() { drainStandardStreams(); }

}  // namespace

void drainStandardStreams() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConsoleDrainMs);
    for (ConsoleQueue* queue : gStandard) {
        if (!queue) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        drainConsoleQueue(*queue, std::max(left, std::chrono::milliseconds(0)));
    }
}

namespace {

void beforeFork() {
    gStandardLock.lock();
    for (ConsoleQueue* queue : gStandard)
        if (queue) queue->state->lock.lock();
}

void afterForkInParent() {
    for (ConsoleQueue* queue : gStandard)
        if (queue) queue->state->lock.unlock();
    gStandardLock.unlock();
}

// The new process has no thread of the queues: its lines go at once, and
// what the game had queued is the game's to write.
void afterForkInChild() {
    gForked = true;
    afterForkInParent();
}

// The queue of std::cout (0) or std::cerr (1), made at its first line;
// nullptr where lines are written at once.
ConsoleQueue* standardQueue(int which) {
    const std::lock_guard<std::mutex> hold(gStandardLock);
    if (gForked) return nullptr;
    if (!gStandardTried[which]) {
        gStandardTried[which] = true;
        if (!gStandardTried[1 - which]) std::atexit(drainAtExit);
        ConsoleQueue queue = startConsoleQueue(which == 0 ? 1 : 2);
        if (queue.state) gStandard[which] = new ConsoleQueue(std::move(queue));
    }
    return gStandard[which];
}

ConsoleQueue* queueFor(std::ostream& stream) {
    if (!kOwnThreads || !consoleMayWait()) return nullptr;
    const int which = &stream == &std::cout ? 0 : &stream == &std::cerr ? 1 : -1;
    if (which < 0 || stream.rdbuf() != kStandardBuffers[which]) return nullptr;
    return standardQueue(which);
}

std::mutex gDirectLock;  // lines written at once never mix either

// Every fork of the process is seen from the start, also one before the
// first line.
const bool kForksSeen = [] {
    aroundForks(beforeFork, afterForkInParent, afterForkInChild);
    return true;
}();

}  // namespace

ConsoleQueue startConsoleQueue(int fd) {
    ConsoleQueue queue{std::make_shared<State>(fd)};
    if (!runDetached([state = queue.state] { writeLines(state); })) return {};
    return queue;
}

bool queueLine(ConsoleQueue& queue, std::string_view text) {
    State& s = *queue.state;
    std::string line = std::string(text) + "\n";
    const std::lock_guard<std::mutex> hold(s.lock);
    if (s.bytes + line.size() > kConsoleQueueBytes) {
        ++s.dropped;
        return false;
    }
    if (s.dropped > 0) {  // over the bound by this one short line at most
        std::string count = std::string(kDroppedLinesPrefix) + std::to_string(s.dropped) + "\n";
        s.bytes += count.size();
        s.lines.push_back({std::move(count), s.dropped});
        s.dropped = 0;
    }
    s.bytes += line.size();
    s.lines.push_back({std::move(line), 0});
    s.wake.notify_one();
    return true;
}

bool drainConsoleQueue(ConsoleQueue& queue, std::chrono::milliseconds patience) {
    State& s = *queue.state;
    std::unique_lock<std::mutex> hold(s.lock);
    return s.written.wait_for(hold, patience, [&] { return idle(s); });
}

std::uint64_t droppedLines(ConsoleQueue& queue) {
    State& s = *queue.state;
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.dropped;
}

void stopConsoleQueue(ConsoleQueue& queue) {
    State& s = *queue.state;
    const std::lock_guard<std::mutex> hold(s.lock);
    s.stopped = true;
    s.wake.notify_one();
}

void writeLine(std::ostream& stream, const std::string& text) {
    if (ConsoleQueue* queue = queueFor(stream)) {
        queueLine(*queue, text);
        return;
    }
    const std::lock_guard<std::mutex> hold(gDirectLock);
    stream << text + "\n";
    // A failed write leaves the stream refusing every later line; only this
    // line is lost.
    if (!stream) stream.clear();
}
