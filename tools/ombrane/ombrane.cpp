// The compiler as preprocessor: runs the system C preprocessor on one file and writes plain line markers.
//
//   ombrane [-D... | -I... | -B...]* -E -o OUT -x omb IN
//   ombrane -print-include-dir
//
// The preprocessor is started directly with an argument vector (no shell).
// It searches the user's -I folders, then the stand-in's own standard headers
// (the folder ombrane-include beside the executable), never the system's.
// Its line markers are rewritten to the form  # N "name" , the name escaped
// as in a C string; the lines of IN itself carry IN's name exactly as given.
// The exit status is the preprocessor's.
//
// The preprocessor may use at most OMBRANE_MEMORY_LIMIT megabytes of address
// space (4096 by default), so that an input such as an endless device fails
// soon, with a message saying so, instead of taking the machine's memory. An
// interrupt, a quit, a termination or a hang-up is passed on to it, and the
// stand-in ends by the same signal once it has ended.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../lib/child_signal.h"

namespace {

const char usage[] =
    "usage: ombrane [-D<name>[=<value>]] [-I<dir>] [-B<dir>] -E -o <out> -x omb <in> | -print-include-dir\n";

constexpr unsigned long default_memory_mb = 4096;
const char memory_variable[] = "OMBRANE_MEMORY_LIMIT";

[[noreturn]] void fail_usage() {
  std::fputs(usage, stderr);
  std::exit(2);
}

// The folder of the standard headers: ombrane-include in the folder of this
// executable, wherever it was built or installed.
std::string include_dir() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      std::fprintf(stderr, "ombrane: cannot find its own executable: %s\n", std::strerror(errno));
      std::exit(1);
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string exe(buf.data(), n);
      return exe.substr(0, exe.rfind('/')) + "/ombrane-include";
    }
    buf.resize(buf.size() * 2);
  }
}

// Reads a marker's quoted file name, undoing the backslash escapes of a C
// string (the preprocessor writes a newline as \n, a quote as \"). Returns
// the position after the closing quote, or npos.
std::size_t read_quoted(const std::string &line, std::size_t at, std::string &name) {
  if (at >= line.size() || line[at] != '"') return std::string::npos;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return i + 1;
    if (c != '\\' || i + 1 == line.size()) {
      name += c;
      continue;
    }
    c = line[++i];
    if (c >= '0' && c <= '7') {
      int v = 0;
      for (int k = 0; k < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7'; ++k, ++i)
        v = v * 8 + (line[i] - '0');
      --i;
      name += static_cast<char>(v);
      continue;
    }
    switch (c) {
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      case 't': name += '\t'; break;
      case 'a': name += '\a'; break;
      case 'b': name += '\b'; break;
      case 'f': name += '\f'; break;
      case 'v': name += '\v'; break;
      default: name += c;
    }
  }
  return std::string::npos;
}

// A file name as a marker's quoted text: a backslash, a quote, a newline and
// a carriage return are escaped as in C (\\, \", \n, \r), every other control
// byte as three octal digits, so that the marker stays on one line and reads
// back to the exact name.
std::string quoted(const std::string &name) {
  std::string q = "\"";
  for (unsigned char c : name) {
    if (c == '\\' || c == '"') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c == '\n') {
      q += "\\n";
    } else if (c == '\r') {
      q += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      char oct[5];
      std::snprintf(oct, sizeof oct, "\\%03o", c);
      q += oct;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

// Rewrites one line: a marker "# N "name" flags" becomes "# N "name"", the
// name written by quoted(); the lines of the input carry its name as given.
std::string rewrite(const std::string &line, const std::string &cpp_name, const std::string &in_name) {
  if (line.size() < 4 || line[0] != '#' || line[1] != ' ') return line;
  std::size_t i = 2;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  if (i == 2 || i >= line.size() || line[i] != ' ') return line;
  std::string name;
  if (read_quoted(line, i + 1, name) == std::string::npos) return line;
  return line.substr(0, i) + " " + quoted(name == cpp_name ? in_name : name);
}

// Writes a line whole: it may hold NUL bytes (inside a string literal, say).
bool write_line(const std::string &line, FILE *to) {
  return std::fwrite(line.data(), 1, line.size(), to) == line.size();
}

// The preprocessor while it runs, for the signal handler. It leads a process
// group of its own, so that a signal passed on to that group also reaches the
// compiler pass the preprocessor runs, which outlives its parent otherwise.
volatile sig_atomic_t cpp_pid = 0;

void pass_on(int sig) {
  const pid_t child = cpp_pid;
  if (child > 0) Omb_signal_and_await(-child, child, sig);
  signal(sig, SIG_DFL);
  raise(sig);
}

void pass_on_ending_signals() {
  struct sigaction sa {};
  sa.sa_handler = pass_on;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored when the stand-in started stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

// The preprocessor's memory limit in megabytes: OMBRANE_MEMORY_LIMIT when
// set, a positive decimal number, else the default.
unsigned long memory_limit_mb() {
  const char *v = std::getenv(memory_variable);
  if (v == nullptr || *v == '\0') return default_memory_mb;
  char *end = nullptr;
  errno = 0;
  unsigned long mb = std::strtoul(v, &end, 10);
  if (errno != 0 || *end != '\0' || mb == 0 || *v < '0' || *v > '9' || mb > (~0ul >> 20)) {
    std::fprintf(stderr, "ombrane: %s must be a positive number of megabytes, not \"%s\"\n", memory_variable, v);
    std::exit(2);
  }
  return mb;
}

// Lowers this process's address-space limit to mb megabytes (never above
// the hard limit, never raising a lower one).
void limit_memory(unsigned long mb) {
  rlimit lim{};
  if (getrlimit(RLIMIT_AS, &lim) != 0) return;
  rlim_t want = static_cast<rlim_t>(mb) << 20;
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < want) want = lim.rlim_max;
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur <= want) return;
  lim.rlim_cur = want;
  setrlimit(RLIMIT_AS, &lim);
}

// Copies the preprocessor's messages, held in fd, to standard error; whether
// they tell of memory running out.
bool pass_messages(int fd) {
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) return false;
  std::string all;
  char chunk[1 << 14];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  std::fwrite(all.data(), 1, all.size(), stderr);
  std::fflush(stderr);
  return all.find("out of memory") != std::string::npos || all.find("memory exhausted") != std::string::npos;
}

}  // namespace

int main(int argc, char **argv) {
  std::string own_dir = include_dir();
  if (argc == 2 && std::strcmp(argv[1], "-print-include-dir") == 0) {
    std::printf("%s\n", own_dir.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  struct stat st;
  if (stat(own_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "ombrane: no standard headers in %s\n", own_dir.c_str());
    return 1;
  }
  std::vector<std::string> cpp_args = {OMB_SYSTEM_CPP, "-nostdinc"};
  int i = 1;
  for (; i < argc; ++i) {
    std::string w = argv[i];
    if (w.rfind("-D", 0) == 0 || w.rfind("-I", 0) == 0) {
      if (w.size() == 2) fail_usage();
      cpp_args.push_back(w);
    } else if (w.rfind("-B", 0) == 0) {
      // Compiler files play no part in preprocessing.
    } else {
      break;
    }
  }
  if (argc - i != 6) fail_usage();
  if (std::strcmp(argv[i], "-E") != 0 || std::strcmp(argv[i + 1], "-o") != 0 || std::strcmp(argv[i + 3], "-x") != 0 ||
      std::strcmp(argv[i + 4], "omb") != 0)
    fail_usage();
  std::string out_name = argv[i + 2], in_name = argv[i + 5];
  if (out_name.empty() || in_name.empty()) fail_usage();

  // A name starting with a dash must not read as an option.
  std::string cpp_name = in_name[0] == '-' ? "./" + in_name : in_name;
  // The headers' folder is an ordinary -I folder, last, and not a system one:
  // the preprocessor puts a line marker at each change between user and
  // system text inside one line, which would split strings to be joined, as
  // in "%" PRId64.
  cpp_args.insert(cpp_args.end(), {"-I" + own_dir, "-x", "c", cpp_name});

  const unsigned long memory_mb = memory_limit_mb();
  // The preprocessor's messages are held until it ends, to be told apart
  // from the stand-in's own; where they cannot be held they go straight on.
  const int messages = memfd_create("ombrane-messages", MFD_CLOEXEC);
  pass_on_ending_signals();
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);

  int pipe_fd[2];
  if (pipe(pipe_fd) != 0) {
    std::perror("ombrane: pipe");
    return 1;
  }
  std::vector<char *> args;
  for (auto &a : cpp_args) args.push_back(a.data());
  args.push_back(nullptr);
  sigprocmask(SIG_BLOCK, &ending, &before);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("ombrane: fork");
    return 1;
  }
  if (pid == 0) {
    setpgid(0, 0);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) signal(sig, SIG_DFL);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    dup2(pipe_fd[1], 1);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    if (messages >= 0) dup2(messages, 2);
    // Nothing is allocated past the limit: a sanitizer's run time in this
    // process may already hold more address space than the limit allows.
    limit_memory(memory_mb);
    execvp(args[0], args.data());
    std::fprintf(stderr, "ombrane: cannot run the preprocessor: %s\n", std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  cpp_pid = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(pipe_fd[1]);
  FILE *from = fdopen(pipe_fd[0], "r");
  FILE *to = std::fopen(out_name.c_str(), "w");
  if (!to) {
    std::fprintf(stderr, "ombrane: cannot write %s: %s\n", out_name.c_str(), std::strerror(errno));
    std::fclose(from);
    waitpid(pid, nullptr, 0);
    pass_messages(messages);
    return 1;
  }
  // Lines are read whole (they may hold NUL bytes); only a line marker is
  // rewritten, every other line is copied as it is.
  bool ok = true;
  char *buf = nullptr;
  std::size_t cap = 0;
  for (ssize_t n; (n = getline(&buf, &cap, from)) > 0;) {
    const auto len = static_cast<std::size_t>(n);
    const bool newline = buf[len - 1] == '\n';
    const std::size_t text = newline ? len - 1 : len;
    if (text >= 4 && buf[0] == '#' && buf[1] == ' ') {
      ok = ok && write_line(rewrite(std::string(buf, text), cpp_name, in_name), to) &&
           (!newline || std::fputc('\n', to) != EOF);
    } else {
      ok = ok && std::fwrite(buf, 1, len, to) == len;
    }
  }
  std::free(buf);
  std::fclose(from);
  ok = (std::fclose(to) == 0) && ok;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  cpp_pid = 0;
  const bool out_of_memory = pass_messages(messages);
  if (!ok) {
    std::fprintf(stderr, "ombrane: error writing %s\n", out_name.c_str());
    return 1;
  }
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return 0;
  if (out_of_memory)
    std::fprintf(stderr,
                 "ombrane: %s: the preprocessor ran out of memory at its limit of %lu MB "
                 "(set %s to a larger number of megabytes to raise it)\n",
                 in_name.c_str(), memory_mb, memory_variable);
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  std::fprintf(stderr, "ombrane: %s: the preprocessor ended by signal %d (%s)\n", in_name.c_str(), WTERMSIG(wstatus),
               strsignal(WTERMSIG(wstatus)));
  return 1;
}
