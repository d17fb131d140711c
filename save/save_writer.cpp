// The save writer's thread. See save_writer.h.
#include "save/save_writer.h"

#include "platform/threads.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace {

bool idle(const SaveWriter& w) { return w.queue.empty() && !w.writing; }

void run(SaveWriter& w, SaveDisk& disk) {
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.work.wait(hold, [&w] { return w.stopping || !w.queue.empty(); });
        if (w.queue.empty()) return;  // stopping, and everything is written
        const std::uint64_t now = w.clock();
        const std::uint64_t due = nextPointSaveAt(now, w.lastWriteStartMs, w.wroteBefore, w.waiters > 0 || w.stopping);
        if (now < due) {
            // Newer counters may arrive meanwhile and fold into this save.
            w.work.wait_for(hold, std::chrono::milliseconds(due - now));
            continue;
        }
        PendingSave next = std::move(w.queue.front());
        w.queue.erase(w.queue.begin());
        w.writing = true;
        w.wroteBefore = true;
        w.lastWriteStartMs = now;
        hold.unlock();
        writeSaveFile(disk, next.path, next.counters);
        hold.lock();
        w.writing = false;
        ++w.written;
        if (idle(w)) w.done.notify_all();
    }
}

// Starts the writer's thread; false where the platform has none to give.
bool startWriterThread(SaveWriter& w, SaveDisk& disk) {
    if (!kOwnThreads) return false;
    try {
        w.thread = std::thread([&w, &disk] { run(w, disk); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

std::uint64_t steadyClockMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SaveWriter::~SaveWriter() { stopSaveWriter(*this); }

std::uint64_t nextPointSaveAt(std::uint64_t nowMs, std::uint64_t lastWriteStartMs, bool wroteBefore,
                              bool someoneWaits) {
    if (!wroteBefore || someoneWaits) return nowMs;
    return std::max(nowMs, lastWriteStartMs + kMinPointSaveGapMs);
}

void queuePointSave(SaveWriter& w, SaveDisk& disk, const std::filesystem::path& path, const SaveData& counters) {
    std::unique_lock<std::mutex> hold(w.lock);
    // Work the thread knows of already (it writes, or waits for the next
    // save's moment) takes the newer counters without waking it: it comes
    // back to the queue by itself. Woken at every point, it cost a busy game
    // under Wine more than the saves themselves.
    const bool news = w.queue.empty();
    const auto same =
        std::find_if(w.queue.begin(), w.queue.end(), [&](const PendingSave& p) { return p.path == path; });
    if (same != w.queue.end())
        same->counters = counters;
    else
        w.queue.push_back(PendingSave{path, counters});
    if (!w.thread.joinable() && !startWriterThread(w, disk)) {
        // No thread to be had: the save is made here and now instead.
        std::vector<PendingSave> now = std::move(w.queue);
        w.queue.clear();
        hold.unlock();
        for (const PendingSave& p : now) writeSaveFile(disk, p.path, p.counters);
        return;
    }
    hold.unlock();
    if (news) w.work.notify_one();
}

void waitForPointSaves(SaveWriter& w) {
    std::unique_lock<std::mutex> hold(w.lock);
    if (idle(w)) return;
    ++w.waiters;
    w.work.notify_one();
    w.done.wait(hold, [&w] { return idle(w); });
    --w.waiters;
}

void stopSaveWriter(SaveWriter& w) {
    {
        const std::lock_guard<std::mutex> hold(w.lock);
        if (!w.thread.joinable()) return;
        w.stopping = true;
    }
    w.work.notify_all();
    w.thread.join();
    const std::lock_guard<std::mutex> hold(w.lock);
    w.stopping = false;
}

std::uint64_t pointSavesWritten(SaveWriter& w) {
    const std::lock_guard<std::mutex> hold(w.lock);
    return w.written;
}
