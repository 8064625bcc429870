#include "platform/library_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace muv {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting thread looks again, and runs the pump in between.
constexpr auto kLookEvery = std::chrono::milliseconds(2);

std::mutex pumpMutex;
std::function<void()> waitingPump;
thread_local bool pumping = false;

// The pump once, or a short sleep where there is none (or it is running already further up).
void BetweenLooks() {
    std::function<void()> pump;
    if (!pumping) {
        std::lock_guard<std::mutex> lock(pumpMutex);
        pump = waitingPump;
    }
    if (pump) {
        pumping = true;
        pump();
        pumping = false;
    }
    std::this_thread::sleep_for(kLookEvery / 2);
}

}  // namespace

struct LibraryThread::Shared {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable finished;
    std::deque<std::pair<uint64_t, std::function<void()>>> queue;
    uint64_t lastQueued = 0;
    uint64_t lastDone = 0;
    // The job that overran its deadline; none while 0 or once it is done.
    uint64_t overran = 0;
    bool ending = false;
    bool busy = false;

    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return ending || !queue.empty(); });
            if (queue.empty()) return;
            auto [id, job] = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A library's failure is the job's to report; the thread goes on with the next one.
            }
            job = nullptr;  // what the job held goes here, not under the lock
            lock.lock();
            busy = false;
            lastDone = id;
            finished.notify_all();
        }
    }

    uint64_t Queue(std::function<void()> job) {
        const uint64_t id = ++lastQueued;
        queue.emplace_back(id, std::move(job));
        work.notify_one();
        return id;
    }
};

LibraryThread::LibraryThread(const char* name) : shared_(std::make_shared<Shared>()) {
    std::thread thread([shared = shared_] { shared->Loop(); });
    pthread_setname_np(thread.native_handle(), name);
    thread.detach();
}

LibraryThread::~LibraryThread() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->ending = true;
    shared_->work.notify_one();
}

bool LibraryThread::Run(std::function<void()> job, Milliseconds deadline) {
    const Clock::time_point until = Clock::now() + deadline;
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.overran > s.lastDone) return false;
    const uint64_t id = s.Queue(std::move(job));
    for (;;) {
        if (s.finished.wait_for(lock, kLookEvery, [&] { return s.lastDone >= id; })) return true;
        if (Clock::now() >= until) {
            s.overran = id;
            return false;
        }
        lock.unlock();
        BetweenLooks();
        lock.lock();
    }
}

void LibraryThread::Post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->Queue(std::move(job));
}

bool LibraryThread::Stuck() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->overran > shared_->lastDone;
}

LibraryThread& LibraryThread::Alsa() {
    // Never destroyed: at the program's end it may still be inside a library that does not answer.
    static LibraryThread* thread = new LibraryThread("muv-alsa");
    return *thread;
}

LibraryThread& LibraryThread::Server() {
    static LibraryThread* thread = new LibraryThread("muv-sound-srv");
    return *thread;
}

void SetWaitingPump(std::function<void()> pump) {
    std::lock_guard<std::mutex> lock(pumpMutex);
    waitingPump = std::move(pump);
}

bool WaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        BetweenLooks();
    }
}

}  // namespace muv
