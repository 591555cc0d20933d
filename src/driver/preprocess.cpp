// Preprocessing one input: the private scratch file, the preprocessor command and the shell quoting of its words.
#include "preprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "child_signal.h"
#include "file.h"
#include "lineno.h"
#include "list.h"
#include "printf.h"
#include "runtime.h"
#include "string.h"

string_t Omb_ombrane_file = Omb_lit("ombrane");
list_t<string_t *> Omb_ombargs = nullptr;

void Omb_set_ombrane_file(string_t s) { Omb_ombrane_file = s; }
void Omb_add_ombarg(string_t s) { Omb_ombargs = Omb_List_cons<string_t *>(Omb_new<string_t>(s), Omb_ombargs); }

argoption_t *Omb_ombrane_option() {
  return Omb_Arg_option(Omb_lit("-ombrane"), 0, Omb_lit(" <file>"), Omb_Arg_StringArg_spec(Omb_set_ombrane_file),
                        Omb_lit("Use <file> as the ombrane compiler"));
}

list_t<argoption_t *> Omb_ombarg_options() {
  return Omb_List_list<argoption_t *>(
      Omb_Arg_option(Omb_lit("-D"), 1, Omb_lit("<name>[=<value>]"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Pass definition to preprocessor")),
      Omb_Arg_option(Omb_lit("-I"), 1, Omb_lit("<dir>"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Add to the list of directories to search for include files")),
      Omb_Arg_option(Omb_lit("-B"), 1, Omb_lit("<file>"), Omb_Arg_FlagName_spec(Omb_add_ombarg),
                     Omb_lit("Add to the list of directories to search for compiler files")));
}

std::string Omb_plain_string(string_t s) {
  std::size_t bound = s.size();
  return bound ? std::string(s.curr, strnlen(s.curr, bound)) : std::string();
}

Omb_scratch_file::~Omb_scratch_file() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool Omb_scratch_file::create(std::string *why) {
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/ombdoc-XXXXXX.omp";
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) {
    *why = std::string("cannot create a temporary file in ") + name.substr(0, name.rfind('/')) + ": " +
           std::strerror(errno);
    return false;
  }
  close(fd);
  path_ = name;
  return true;
}

volatile sig_atomic_t Omb_child_to_signal = 0;

sigset_t Omb_ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
  return set;
}

namespace {

// An ending signal is passed on to the child at work, which ends the same
// way; once it has ended, the scratch file of the input at work is removed
// and the process ends by the same signal.
void on_ending_signal(int sig) {
  if (Omb_Runtime_pass_to_program_thread(sig)) return;
  Omb_signal_child(sig);
  Omb_Runtime_say_last_words(false);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void Omb_pass_on_ending_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_ending_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored when the tool started (nohup, a background job) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void Omb_signal_child(int sig) {
  const pid_t child = Omb_child_to_signal;
  if (child > 0) Omb_signal_and_await(child, child, sig);
}

namespace {

bool shell_safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_-+=.,/:@%", c) != nullptr;
}

}  // namespace

bool Omb_is_other_special(char c) { return c != '\0' && std::strchr("\t\n \"&();<>\\^|", c) != nullptr; }

string_t Omb_sh_escape_string(string_t s) {
  std::size_t n = Omb_strlen(s), quotes = 0;
  bool safe = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (s.curr[i] == '\'') ++quotes;
    if (!shell_safe(s.curr[i])) safe = false;
  }
  if (safe) return s;
  // 'text' with every ' written as '\'' (close, escaped quote, reopen).
  string_t out = Omb_Core_new_string(static_cast<unsigned>(n + 3 * quotes + 3));
  char *p = out.curr;
  *p++ = '\'';
  for (std::size_t i = 0; i < n; ++i) {
    if (s.curr[i] == '\'') {
      std::memcpy(p, "'\\''", 4);
      p += 4;
    } else {
      *p++ = s.curr[i];
    }
  }
  *p++ = '\'';
  return out;
}

string_t *Omb_sh_escape_stringptr(string_t *s) { return Omb_new<string_t>(Omb_sh_escape_string(*s)); }

namespace {

// SIGINT or SIGQUIT when the command died of one (or its shell reports so, by
// 128 plus the signal), else 0.
int interrupt_of(int status) {
  int sig = 0;
  if (WIFSIGNALED(status))
    sig = WTERMSIG(status);
  else if (WIFEXITED(status) && WEXITSTATUS(status) > 128)
    sig = WEXITSTATUS(status) - 128;
  return sig == SIGINT || sig == SIGQUIT ? sig : 0;
}

// Whether the command names a program that the shell finds.
bool command_found(const std::string &cmd) {
  if (cmd.empty()) return false;
  if (cmd.find('/') != std::string::npos) return access(cmd.c_str(), X_OK) == 0;
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0;;) {
    std::size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (access(((dir.empty() ? "." : dir) + "/" + cmd).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    at = colon + 1;
  }
}

extern "C" char **environ;

// Starts cmd with /bin/sh -c, its standard output on standard error; its
// process, or -1 with errno set when it cannot be started. From then it is
// the child that the ending signals are passed on to; they are held back
// until it is known as such.
pid_t spawn_shell(const char *cmd) {
  const sigset_t ending = Omb_ending_signals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &ending, &before);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigmask(&attr, &before);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  char sh[] = "sh", dash_c[] = "-c";
  char *argv[] = {sh, dash_c, const_cast<char *>(cmd), nullptr};
  pid_t pid = 0;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err == 0) Omb_child_to_signal = pid;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return pid;
}

// Waits for the child started by spawn_shell; its wait status, or -1 with
// errno set. Safe in a signal handler.
int await_shell(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      Omb_child_to_signal = 0;
      return -1;
    }
  }
  Omb_child_to_signal = 0;
  return status;
}

// The command line: "exec %s %s -E -o %s -x omb %s", every word quoted.
string_t command_line(string_t command, list_t<string_t *> words_newest_first, string_t output, string_t input) {
  list_t<string_t *> words = Omb_List_cons<string_t *>(Omb_new<string_t>(Omb_lit("")), nullptr);
  for (auto l = Omb_List_rev(words_newest_first); l; l = l->tl)
    words = Omb_List_cons<string_t *>(Omb_sh_escape_stringptr(l->hd), words);
  string_t args = Omb_str_sepstr(Omb_List_imp_rev(words), Omb_lit(" "));
  // The shell gives way to the command (exec), so that a signal passed on to
  // the child reaches the preprocessor itself.
  return Omb_aprintf(Omb_lit("exec %s %s -E -o %s -x omb %s"), Omb_String_pa(Omb_sh_escape_string(command)),
                     Omb_String_pa(args), Omb_String_pa(Omb_sh_escape_string(output)),
                     Omb_String_pa(Omb_sh_escape_string(input)));
}

// What the command's wait status (or -1, errno err) tells, reported as the
// result's comment says.
Omb_preprocess_result result_of(int status, int err, string_t command) {
  if (status == 0) return {true, 0, ""};
  if (status != -1) {
    if (int sig = interrupt_of(status)) return {false, sig, ""};
  }
  Omb_fprintf(Omb_stderr, Omb_lit("\nError: preprocessing\n"));
  if (status == -1) return {false, 0, std::string("cannot run the shell: ") + std::strerror(err)};
  const std::string name = Omb_plain_string(command);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && !command_found(name))
    return {false, 0,
            "the preprocessor command \"" + name +
                "\" was not found; name another with -ombrane <file>, or put build/bin on PATH"};
  if (WIFEXITED(status)) return {false, 0, "preprocessing failed (status " + std::to_string(WEXITSTATUS(status)) + ")"};
  const int sig = WTERMSIG(status);
  return {false, 0, "preprocessing failed (ended by signal " + std::to_string(sig) + ", " + strsignal(sig) + ")"};
}

}  // namespace

Omb_preprocess_result Omb_preprocess(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input) {
  string_t cmd = command_line(command, words_newest_first, output, input);
  std::fflush(nullptr);
  const pid_t pid = spawn_shell(cmd.curr);
  const int status = pid < 0 ? -1 : await_shell(pid);
  return result_of(status, errno, command);
}

// ---------------------------------------------------------------------------
// Preprocessing beside the parse

namespace {

// The one run in flight. Everything here is plain memory: it holds no
// pointer to the collected heap, and the fault handler reads it.
struct Flight {
  bool active = false;  // between the start and finish
  pid_t pid = -1;       // the command, until it is collected
  int pidfd = -1;       // readable once the command has ended
  int watch = -1;       // an inotify descriptor that wakes on each write to the output
  bool ended = false;   // the command is collected: its status is known
  int status = 0;       // its wait status, or -1 with err
  int err = 0;
  bool checked = false;    // ended with success, and the bytes given so far are the file's
  char *output = nullptr;  // the output's path, NUL-terminated
  // The output's stream whose bytes are checked: a descriptor of the file
  // it reads (kept open after the stream is closed, for the check), how
  // many bytes it gave, and their running digest (whole 8-byte words, with
  // the last few bytes pending).
  int read_fd = -1;
  std::uint64_t given = 0;
  std::uint64_t digest = 0;
  std::uint64_t pending = 0;
  // Omb_stderr's own stream while its writes are held, and what was held.
  FILE *real_stderr = nullptr;
  FILE *holding = nullptr;
  char *held = nullptr;
  std::size_t held_len = 0, held_cap = 0;
  // For the out-of-stack case: the report's start, whether the command
  // would be reported as not found, and the signals' descriptions.
  char *prefix = nullptr;
  bool not_found = false;
  char signal_names[65][48] = {};
};
Flight flight;

// The digest of a byte sequence, the same however it is cut into pieces:
// each whole word (little-endian) is mixed in, and the count closes it.
inline std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

void add_to_digest(std::uint64_t *digest, std::uint64_t *pending, std::uint64_t *count, const char *p, std::size_t n) {
  std::uint64_t h = *digest, w = *pending, at = *count;
  const char *end = p + n;
  while (p < end && (at & 7) != 0) {
    w |= std::uint64_t{static_cast<unsigned char>(*p++)} << (8 * (at & 7));
    if ((++at & 7) == 0) {
      h = mix(h, w);
      w = 0;
    }
  }
  for (; end - p >= 8; p += 8, at += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = mix(h, word);
  }
  for (; p < end; ++p, ++at) w |= std::uint64_t{static_cast<unsigned char>(*p)} << (8 * (at & 7));
  *digest = h;
  *pending = w;
  *count = at;
}

inline std::uint64_t closed_digest(std::uint64_t digest, std::uint64_t pending, std::uint64_t count) {
  return mix(mix(digest, pending), count);
}

// Whether the file now under the output's name is the one the checked
// stream reads and begins with the bytes it gave. Safe in a signal handler.
bool given_bytes_are_the_file() {
  if (flight.read_fd < 0) return true;  // nothing read
  struct stat mine {
  }, there{};
  if (fstat(flight.read_fd, &mine) != 0 || stat(flight.output, &there) != 0) return false;
  if (mine.st_dev != there.st_dev || mine.st_ino != there.st_ino) return false;
  if (static_cast<std::uint64_t>(there.st_size) < flight.given) return false;
  static char chunk[1 << 16];
  std::uint64_t digest = 0, pending = 0, count = 0;
  while (count < flight.given) {
    std::uint64_t want = flight.given - count;
    if (want > sizeof chunk) want = sizeof chunk;
    ssize_t n = pread(flight.read_fd, chunk, want, static_cast<off_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    add_to_digest(&digest, &pending, &count, chunk, static_cast<std::size_t>(n));
  }
  return closed_digest(digest, pending, count) == closed_digest(flight.digest, flight.pending, flight.given);
}

ssize_t hold_write(void *, const char *buf, std::size_t n) {
  if (flight.held_len + n > flight.held_cap) {
    std::size_t cap = flight.held_cap ? flight.held_cap : 4096;
    while (cap < flight.held_len + n) cap *= 2;
    char *grown = static_cast<char *>(std::realloc(flight.held, cap));
    if (grown == nullptr) return -1;
    flight.held = grown;
    flight.held_cap = cap;
  }
  std::memcpy(flight.held + flight.held_len, buf, n);
  flight.held_len += n;
  return static_cast<ssize_t>(n);
}

// Ends the holding of Omb_stderr's writes, writing what was held when asked.
void end_holding(bool write_out) {
  if (flight.holding == nullptr) return;
  std::fflush(flight.holding);
  Omb_stderr->stream = flight.real_stderr;
  std::fclose(flight.holding);
  flight.holding = nullptr;
  if (write_out && flight.held_len > 0) {
    std::fwrite(flight.held, 1, flight.held_len, flight.real_stderr);
    std::fflush(flight.real_stderr);
  }
  std::free(flight.held);
  flight.held = nullptr;
  flight.held_len = flight.held_cap = 0;
}

// Collects the command (waiting for it) and checks what was read.
void collect() {
  flight.status = await_shell(flight.pid);
  flight.err = errno;
  flight.pid = -1;
  flight.ended = true;
  flight.checked = flight.status == 0 && given_bytes_are_the_file();
  // Its messages can go out now: the parse's, as the finished file gives them.
  if (flight.checked) end_holding(true);
}

// Waits until more of the output is written or the command has ended.
void wait_for_more() {
  pollfd fds[2] = {{flight.pidfd, POLLIN, 0}, {flight.watch, POLLIN, 0}};
  if (poll(fds, 2, -1) < 0) {
    // Interrupted, the caller reads again; any other failure leaves only
    // the wait for the command's end.
    if (errno != EINTR) collect();
    return;
  }
  if (fds[1].revents != 0) {
    char events[4096];
    while (read(flight.watch, events, sizeof events) > 0) {
    }
  }
  if (fds[0].revents != 0) collect();
}

struct Tail {
  int fd;
  bool checked;  // the output's stream, whose bytes are checked
};

// Reads as far as the output is written; at its end, waits for more until
// the command has ended. The end of the file is the end only when it was
// read after the command was collected.
ssize_t tail_read(void *cookie, char *buf, std::size_t size) {
  auto *t = static_cast<Tail *>(cookie);
  for (;;) {
    ssize_t n = read(t->fd, buf, size);
    if (n > 0) {
      if (t->checked && !flight.ended)
        add_to_digest(&flight.digest, &flight.pending, &flight.given, buf, static_cast<std::size_t>(n));
      return n;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (flight.ended || !flight.active) return 0;
    wait_for_more();
  }
}

int tail_close(void *cookie) {
  auto *t = static_cast<Tail *>(cookie);
  const int r = close(t->fd);
  std::free(t);
  return r;
}

// A stream over fd that reads as the output is written.
file_t tail_stream(int fd, bool checked) {
  auto *t = static_cast<Tail *>(std::malloc(sizeof(Tail)));
  if (t == nullptr) {
    close(fd);
    throw std::bad_alloc();
  }
  *t = Tail{fd, checked};
  cookie_io_functions_t io{tail_read, nullptr, nullptr, tail_close};
  FILE *s = fopencookie(t, "r", io);
  if (s == nullptr) {
    tail_close(t);
    throw std::bad_alloc();
  }
  return Omb_new<Omb___cycFILE>(s);
}

// The line-number module's opening of the output while it is written.
file_t open_redirected(string_t path) {
  const int fd = open(Omb_plain_string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Omb_file_open(path, Omb_lit("r"));
  return tail_stream(fd, false);
}

void say(const char *s) {
  for (std::size_t n = std::strlen(s); n > 0;) {
    ssize_t w = write(2, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}

void say_number(int v) {
  char digits[16];
  char *p = digits + sizeof digits;
  *--p = '\0';
  unsigned u = static_cast<unsigned>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  say(p);
}

// Before the out-of-stack report: the command is waited for, and its failure
// is reported as finish and the driver report it, instead of the overflow.
void before_overflow_report() {
  if (!flight.active) return;
  if (!flight.ended) {
    flight.status = await_shell(flight.pid);
    flight.err = errno;
    flight.ended = true;
    flight.checked = flight.status == 0 && given_bytes_are_the_file();
    if (flight.checked && flight.held_len > 0) {
      ssize_t ignored = write(2, flight.held, flight.held_len);
      (void)ignored;
    }
  }
  const int status = flight.status;
  if (status == 0) return;
  if (status != -1) {
    if (int sig = interrupt_of(status)) {
      unlink(flight.output);
      signal(sig, SIG_DFL);
      raise(sig);
    }
  }
  say("\nError: preprocessing\n");
  say(flight.prefix);
  if (status == -1) {
    say("cannot run the shell: ");
    say(strerror(flight.err));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && flight.not_found) {
    say("the preprocessor command \"");
    say(flight.prefix + std::strlen(flight.prefix) + 1);  // the command's name follows the prefix
    say("\" was not found; name another with -ombrane <file>, or put build/bin on PATH");
  } else if (WIFEXITED(status)) {
    say("preprocessing failed (status ");
    say_number(WEXITSTATUS(status));
    say(")");
  } else {
    const int sig = WTERMSIG(status);
    say("preprocessing failed (ended by signal ");
    say_number(sig);
    say(", ");
    say(sig > 0 && sig < 65 ? flight.signal_names[sig] : "");
    say(")");
  }
  say("\n");
  unlink(flight.output);
  _exit(1);
}

}  // namespace

Omb_preprocessing::Omb_preprocessing(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input, const std::string &report_prefix) {
  string_t cmd = command_line(command, words_newest_first, output, input);
  const std::string out = Omb_plain_string(output), name = Omb_plain_string(command);
  flight = Flight{};
  flight.output = strdup(out.c_str());
  // The prefix, then the command's name, each NUL-terminated.
  flight.prefix = static_cast<char *>(std::malloc(report_prefix.size() + name.size() + 2));
  if (flight.output == nullptr || flight.prefix == nullptr) throw std::bad_alloc();
  std::memcpy(flight.prefix, report_prefix.c_str(), report_prefix.size() + 1);
  std::memcpy(flight.prefix + report_prefix.size() + 1, name.c_str(), name.size() + 1);
  flight.not_found = !command_found(name);
  for (int sig = 1; sig < 65; ++sig) {
    const char *d = strsignal(sig);
    std::snprintf(flight.signal_names[sig], sizeof flight.signal_names[sig], "%s", d ? d : "");
  }
  // Writes to the output wake the reader from the first one on: the watch is
  // set before the command starts.
  flight.watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (flight.watch >= 0 && inotify_add_watch(flight.watch, flight.output, IN_MODIFY | IN_CLOSE_WRITE) < 0) {
    close(flight.watch);
    flight.watch = -1;
  }
  std::fflush(nullptr);
  flight.pid = spawn_shell(cmd.curr);
  flight.active = true;
  if (flight.pid < 0) {
    flight.status = -1;
    flight.err = errno;
    flight.ended = true;
    return;
  }
  flight.pidfd = flight.watch < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, flight.pid, 0));
  if (flight.pidfd < 0) {
    // No way to wait for both: the command is simply waited for, and the
    // output read once it is whole.
    collect();
    return;
  }
  // The messages written from here on wait for the command's status.
  flight.holding = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, hold_write, nullptr, nullptr});
  if (flight.holding == nullptr) {
    collect();
    return;
  }
  std::setvbuf(flight.holding, nullptr, _IONBF, 0);
  std::fflush(Omb_stderr->stream);
  flight.real_stderr = Omb_stderr->stream;
  Omb_stderr->stream = flight.holding;
  Omb_Lineno_open_redirected = open_redirected;
  Omb_Runtime_set_before_report(before_overflow_report);
}

file_t Omb_preprocessing::open_output() {
  const int fd = open(flight.output, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  flight.read_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (flight.read_fd < 0) {
    close(fd);
    return nullptr;
  }
  return tail_stream(fd, true);
}

Omb_preprocess_result Omb_preprocessing::finish(bool *reread) {
  if (!flight.ended) collect();
  Omb_Runtime_set_before_report(nullptr);
  Omb_Lineno_open_redirected = nullptr;
  // Held messages left are those of a failed command, or of a parse of
  // bytes the finished file does not have.
  end_holding(false);
  *reread = flight.status == 0 && !flight.checked;
  for (int fd : {flight.pidfd, flight.watch, flight.read_fd})
    if (fd >= 0) close(fd);
  flight.pidfd = flight.watch = flight.read_fd = -1;
  flight.active = false;
  return result_of(flight.status, flight.err, Omb_cstring(flight.prefix + std::strlen(flight.prefix) + 1));
}

Omb_preprocessing::~Omb_preprocessing() {
  if (flight.active) {
    bool reread = false;
    // Quietly: a run that did not finish reports nothing of it.
    if (!flight.ended) collect();
    flight.status = 0;
    finish(&reread);
  }
  std::free(flight.output);
  std::free(flight.prefix);
  flight.output = flight.prefix = nullptr;
}
