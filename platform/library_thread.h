// A thread of its own for the calls into a library that can wait on something outside the program with
// no deadline of their own: ALSA and PortAudio wait without end on a sound server that has hung (their
// plug-ins and ALSA's configuration hooks connect to it), on a JACK server's socket that nobody answers,
// or on a device that does not answer. The program's thread hands such a thread its jobs, in order, and
// waits for each no longer than a deadline; a job that overruns is left to finish whenever it can, and
// until it has, the thread takes no job that would wait behind it: every call meanwhile fails at once.
// A job must therefore own (or share) everything it touches, never borrow from the caller's stack.
//
// While the program's thread waits here (or on a child process, WaitUntil), the windows' layer may let
// the program's events other than the operator's input run (SetWaitingPump), so that the windows keep
// answering.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace muv {

class LibraryThread {
public:
    using Milliseconds = std::chrono::milliseconds;

    explicit LibraryThread(const char* name);
    // The thread ends when it is idle; one still in a job is left to it.
    ~LibraryThread();
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;

    // Runs job on the thread and waits for it; true when it ran to its end within the deadline. False at
    // once, without running it, while an earlier job has overrun and not yet returned.
    bool Run(std::function<void()> job, Milliseconds deadline);
    // Queues job without waiting for it (closing what nobody waits on). It runs after the jobs queued
    // before it, however long they take.
    void Post(std::function<void()> job);
    // A job has overrun its deadline and not yet returned.
    bool Stuck() const;

    // The program's threads for ALSA and PortAudio, and for the sound server's client library.
    static LibraryThread& Alsa();
    static LibraryThread& Server();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// What the program's thread does between looks while it waits on a library's thread or a child
// process: by default nothing but sleep a little. The pump is not run again from inside itself.
void SetWaitingPump(std::function<void()> pump);
// Waits until done() holds or the deadline passes, running the pump between looks (every few
// milliseconds); true when done() held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

}  // namespace muv
