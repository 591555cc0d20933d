// Preprocessing one input: the private scratch file, the preprocessor command and the shell quoting of its words.
#include "preprocess.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "child_signal.h"
#include "file.h"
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

// Runs cmd with /bin/sh -c, its standard output on standard error, and waits
// for it; the wait status, or -1 with errno set when it cannot be started.
// While it runs it is the child that the ending signals are passed on to;
// they are held back until it is known as such.
int run_shell(const char *cmd) {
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

}  // namespace

Omb_preprocess_result Omb_preprocess(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input) {
  list_t<string_t *> words = Omb_List_cons<string_t *>(Omb_new<string_t>(Omb_lit("")), nullptr);
  for (auto l = Omb_List_rev(words_newest_first); l; l = l->tl)
    words = Omb_List_cons<string_t *>(Omb_sh_escape_stringptr(l->hd), words);
  string_t args = Omb_str_sepstr(Omb_List_imp_rev(words), Omb_lit(" "));
  // The shell gives way to the command (exec), so that a signal passed on to
  // the child reaches the preprocessor itself.
  string_t cmd = Omb_aprintf(Omb_lit("exec %s %s -E -o %s -x omb %s"), Omb_String_pa(Omb_sh_escape_string(command)),
                             Omb_String_pa(args), Omb_String_pa(Omb_sh_escape_string(output)),
                             Omb_String_pa(Omb_sh_escape_string(input)));
  std::fflush(nullptr);
  const int status = run_shell(cmd.curr);
  if (status == 0) return {true, 0, ""};
  const int err = errno;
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
