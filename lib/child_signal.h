// Passing a signal on to a child process and waiting for it to end, from a
// signal handler: only async-signal-safe calls, no allocation. Header only,
// for the tools that do not link the library as well.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>

// Sends sig to target (the child, or its process group when negative) and
// waits until the child pid has ended, leaving it uncollected for its own
// waiter. A child that outlives the signal for five seconds is killed
// outright (SIGKILL to the same target).
inline void Omb_signal_and_await(pid_t target, pid_t pid, int sig) {
  kill(target, sig);
  const timespec tick{0, 10 * 1000 * 1000};
  for (int waited = 0;; ++waited) {
    siginfo_t info{};
    if (waited == 500) kill(target, SIGKILL);
    int options = WEXITED | WNOWAIT | (waited < 500 ? WNOHANG : 0);
    if (waitid(P_PID, static_cast<id_t>(pid), &info, options) != 0) {
      if (errno == EINTR) continue;
      return;  // collected already: it has ended
    }
    if (info.si_pid != 0) return;
    nanosleep(&tick, nullptr);
  }
}
