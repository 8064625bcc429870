// A child process of the test's that does something (keys a rig, takes a name as another account) and then
// stays as it is until the test kills it: what a program that is killed outright, or another one beside
// it, leaves behind.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace muv::test {

// Forks a child that runs `act` and, when it returns true, tells the parent and waits to be killed; what
// `act` made is held by the child until then. The child's pid once `act` has succeeded; -1 (the child
// gone) when it could not be started or `act` failed.
inline pid_t StartWaitingChild(const std::function<bool()>& act) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (!act() || write(ready[1], "r", 1) != 1) _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    const bool done = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!done && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return done ? pid : -1;
}

}  // namespace muv::test
