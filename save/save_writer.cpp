// The save writer's thread: one lock, one queue of the newest counters per
// save file, and two signals, one to the thread (work, hurry, stop) and one
// back to whoever waits for the queue to run dry.
#include "save/save_writer.h"

#include "save/save_disk.h"
#include "save/threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct PendingSave {
    std::filesystem::path path;  // the save file
    SaveData counters;           // the newest progress for it
};

struct Writer {
    std::mutex lock;
    std::condition_variable work;  // to the thread: a save queued, someone waits, or stop
    std::condition_variable done;  // to waiters: nothing queued and nothing being written
    std::vector<PendingSave> queue;  // at most one entry per file, oldest first
    bool writing = false;            // the thread is writing a save right now
    int waiters = 0;                 // callers inside waitForPointSaves
    bool stopping = false;           // the thread ends once the queue is empty
    bool wroteBefore = false;        // lastWriteStartMs holds a real time
    std::uint64_t lastWriteStartMs = 0;  // ms on the steady clock
    std::uint64_t written = 0;           // point saves made
    std::thread thread;

    ~Writer() { stop(); }

    bool idle() const { return queue.empty() && !writing; }

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            work.wait(hold, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and everything is written
            const std::uint64_t now = clockMs();
            const std::uint64_t due = nextPointSaveAt(now, lastWriteStartMs, wroteBefore, waiters > 0 || stopping);
            if (now < due) {
                // Newer counters may arrive meanwhile and fold into this save.
                work.wait_for(hold, std::chrono::milliseconds(due - now));
                continue;
            }
            PendingSave next = std::move(queue.front());
            queue.erase(queue.begin());
            writing = true;
            wroteBefore = true;
            lastWriteStartMs = now;
            hold.unlock();
            writeSaveFile(next.path, next.counters);
            hold.lock();
            writing = false;
            ++written;
            if (idle()) done.notify_all();
        }
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (!thread.joinable()) return;
            stopping = true;
        }
        work.notify_all();
        thread.join();
        const std::lock_guard<std::mutex> hold(lock);
        stopping = false;
    }

    static std::uint64_t clockMs() {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

Writer& writer() {
    static Writer w;
    return w;
}

// Starts the writer's thread; false where the platform has none to give.
bool startWriterThread(Writer& w) {
    if (!kOwnThreads) return false;
    try {
        w.thread = std::thread([&w] { w.run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

std::uint64_t nextPointSaveAt(std::uint64_t nowMs, std::uint64_t lastWriteStartMs, bool wroteBefore,
                              bool someoneWaits) {
    if (!wroteBefore || someoneWaits) return nowMs;
    return std::max(nowMs, lastWriteStartMs + kMinPointSaveGapMs);
}

void queuePointSave(const std::filesystem::path& path, const SaveData& counters) {
    Writer& w = writer();
    std::unique_lock<std::mutex> hold(w.lock);
    // Work the thread knows of already (it writes, or waits for the next
    // save's moment) takes the newer counters without waking it: it comes
    // back to the queue by itself. Woken at every point, it cost a busy game
    // under Wine more than the saves themselves.
    const bool news = w.queue.empty();
    const auto same = std::find_if(w.queue.begin(), w.queue.end(),
                                   [&](const PendingSave& p) { return p.path == path; });
    if (same != w.queue.end())
        same->counters = counters;
    else
        w.queue.push_back(PendingSave{path, counters});
    if (!w.thread.joinable() && !startWriterThread(w)) {
        // No thread to be had: the save is made here and now instead.
        std::vector<PendingSave> now = std::move(w.queue);
        w.queue.clear();
        hold.unlock();
        for (const PendingSave& p : now) writeSaveFile(p.path, p.counters);
        return;
    }
    hold.unlock();
    if (news) w.work.notify_one();
}

void waitForPointSaves() {
    Writer& w = writer();
    std::unique_lock<std::mutex> hold(w.lock);
    if (w.idle()) return;
    ++w.waiters;
    w.work.notify_one();
    w.done.wait(hold, [&w] { return w.idle(); });
    --w.waiters;
}

void stopSaveWriter() { writer().stop(); }

std::uint64_t pointSavesWritten() {
    Writer& w = writer();
    const std::lock_guard<std::mutex> hold(w.lock);
    return w.written;
}
