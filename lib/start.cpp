// Process entry: starts the run time, binds the standard streams, hands the arguments to Omb_main.
//
// Omb_main runs on a thread of its own with a large stack: tree walks recurse
// once per level of nesting, and a declaration nested a hundred thousand deep
// is still a file the tool must read. Should even that stack run out, the
// process says its last words (runtime.h) and exits with status 1 instead of
// dying by a signal.
#define GC_THREADS
#include <gc/gc.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core.h"
#include "file.h"

int Omb_main(int argc, Omb_bounded<string_t> argv);

// Two unless the program defines its own count.
[[gnu::weak]] unsigned Omb_collector_markers() { return 2; }

namespace {

constexpr std::size_t main_stack_bytes = std::size_t{1} << 30;
// The inaccessible gap below that stack. A frame larger than the gap (a
// sanitizer build's printer takes about 11 KB per level of an expression)
// could step over it into the mapping below, the collected heap, and write
// there unseen; every frame is far smaller than this gap, so the first
// access past the stack's end faults within it.
constexpr std::size_t stack_guard_bytes = std::size_t{1} << 20;
constexpr std::size_t alt_stack_bytes = 64 * 1024;

struct MainCall {
  int argc;
  char **argv;
  int status;
};

// The low end of the stack Omb_main runs on, for the overflow report.
char *stack_low = nullptr;

[[noreturn]] void uncaught(const char *name, const char *file, unsigned line) {
  std::fflush(stdout);
  std::fprintf(stderr, "Uncaught exception %s thrown from around %s:%d\n", name, file, static_cast<int>(line));
  std::fflush(stderr);
  std::exit(1);
}

// A fault within the guard gap below the stack's low end (or its first page)
// is the stack running out; any other fault is left to the default action.
void on_fault(int sig, siginfo_t *info, void *) {
  char *at = static_cast<char *>(info->si_addr);
  if (stack_low != nullptr && at < stack_low + 4096 && at >= stack_low - stack_guard_bytes) {
    Omb_Runtime_say_last_words(true);
    _exit(1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void watch_stack_overflow() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void *addr = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
      stack_low = static_cast<char *>(addr);
    }
    pthread_attr_destroy(&attr);
  }
  // The handler needs a stack of its own: the thread's is the one exhausted.
  // A sanitizer run time may have given the thread one already; it is kept.
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0) return;
  if (current.ss_flags & SS_DISABLE) {
    stack_t alt{};
    alt.ss_sp = std::malloc(alt_stack_bytes);
    alt.ss_size = alt_stack_bytes;
    if (alt.ss_sp == nullptr || sigaltstack(&alt, nullptr) != 0) return;
  }
  struct sigaction sa {};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);
}

void *run_main(void *p) {
  auto *call = static_cast<MainCall *>(p);
  Omb_Runtime_note_program_thread();
  watch_stack_overflow();
  try {
    // argc + 1 bounded strings, the last one null.
    int argc = call->argc;
    auto *words = static_cast<string_t *>(Omb_Runtime_gc_malloc(sizeof(string_t) * (argc + 1)));
    for (int i = 0; i < argc; ++i) words[i] = Omb_cstring(call->argv[i]);
    words[argc] = string_t();
    call->status = Omb_main(argc, Omb_bounded<string_t>::of(words, argc + 1));
    std::fflush(stdout);
  } catch (const Omb_Exn &e) {
    uncaught(e.name, e.where.file_name(), e.where.line());
  } catch (const std::bad_alloc &) {
    uncaught(Omb_Bad_alloc_val.name, __FILE__, __LINE__);
  }
  return nullptr;
}

// A standard descriptor that is closed is taken by /dev/null opened for
// reading, before anything else is opened: a file opened later must not
// become standard output or standard error, and writes to them still fail.
void hold_closed_std_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = open("/dev/null", O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  hold_closed_std_descriptors();
  Omb_Runtime_set_last_words("ombdoc: input nested too deeply: out of stack\n", nullptr);
  // Marking takes as many threads as Omb_collector_markers() gives, unless
  // GC_MARKERS says otherwise: two by default (the collecting thread and one
  // helper), as a helper thread per processor, started when the entry's
  // thread is, cost more than it saved (about a third of a documentation run
  // on a 50,000-line file), while a single helper costs a documentation run
  // nothing measurable; the checking driver, whose collections mark 40 MB and
  // more, asks for more.
  const char *markers = std::getenv("GC_MARKERS");
  if (markers == nullptr || *markers == '\0') GC_set_markers_count(Omb_collector_markers());
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  MainCall call{argc, argv, 0};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, main_stack_bytes);
  pthread_attr_setguardsize(&attr, stack_guard_bytes);
  pthread_t thread;
  if (GC_pthread_create(&thread, &attr, run_main, &call) != 0) {
    // No thread to be had: run on this one, with its own stack.
    pthread_attr_destroy(&attr);
    run_main(&call);
    return call.status;
  }
  pthread_attr_destroy(&attr);
  // An interrupt, a quit, a termination or a hang-up is taken by the thread
  // that runs the program, so that a handler the program installs for it
  // runs beside the state it reads (the child process it passes it on to).
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  GC_pthread_join(thread, nullptr);
  return call.status;
}
