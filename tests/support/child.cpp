// Child processes for tests: fork, redirect the standard streams to files, wait, read them back.
#include "child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Runs test code or programs in forked processes whose standard streams are temporary files, so a
// child can write any amount without blocking on a pipe nobody drains. Both public runners pass a
// callable to one shared fork routine; the callable ends the child itself, and the parent reads
// the files only after waitpid. The other helpers deal with what children leave around:
// directories under one root made before main, and /proc scans that find, await or kill processes
// by working directory.
extern char **environ;

namespace {

std::string slurp_fd(int fd) {
  std::string s;
  // The child's dup2 copy shares this descriptor's offset, which therefore stands after the
  // child's last write; without the rewind the read would find nothing.
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

int temp_fd(const std::string &contents = "") {
  char name[] = "/tmp/ombtest.XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) std::abort();
  // With the name gone the file lives only through its descriptors, so nothing stays in /tmp
  // however the test ends.
  unlink(name);
  if (!contents.empty() && write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
    std::abort();
  // Back to the start, or a child reading this as standard input would meet end of file at once.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

ChildResult run(const std::function<void()> &in_child, const std::string &input) {
  // Text still buffered at the fork would be copied into the child, and its own flush would write
  // it again into the captured output.
  std::fflush(nullptr);
  int in = temp_fd(input), out = temp_fd(), err = temp_fd();
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    in_child();
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ChildResult r;
  // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = slurp_fd(out);
  r.err = slurp_fd(err);
  close(in);
  close(out);
  close(err);
  return r;
}

}  // namespace

ChildResult run_in_child(const std::function<int()> &body, const std::string &input) {
  return run(
      [&] {
        int status = body();
        // _exit does not flush stdio, so output body left in buffers would be lost without this.
        std::fflush(nullptr);
        _exit(status);
      },
      input);
}

ChildResult run_program(const std::vector<std::string> &argv, const std::string &input, const std::string &cwd,
                        const std::vector<std::string> &env) {
  return run(
      [&] {
        // This comes before execvp, so a relative program path is resolved from cwd. 126 marks a
        // failed chdir, 127 a failed start.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // putenv keeps the pointer it is given, hence the copy, which is never freed because exec
        // replaces the process memory.
        for (const auto &e : env) putenv(strdup(e.c_str()));
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // Returns only on failure, so the message below lands in the captured standard error. argv
        // must hold at least the program name.
        execvp(args[0], args.data());
        std::perror(args[0]);
        _exit(127);
      },
      input);
}

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << "cannot read " << path;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

namespace {

// One directory holds every directory temp_dir makes in a test process and in
// the children it forks. It is made before main, so that a child never makes
// its own, and removed with what it holds when the test process ends (a
// child leaves by _exit or is not its owner).
struct TempRoot {
  pid_t owner = getpid();
  std::string path;
  TempRoot() {
    char name[] = "/tmp/ombtest.dir.XXXXXX";
    if (!mkdtemp(name)) std::abort();
    path = name;
  }
  ~TempRoot() {
    if (getpid() != owner) return;
    std::error_code ec;
    // The error_code form ignores a failed removal; an exception leaving a destructor would end
    // the process.
    std::filesystem::remove_all(path, ec);
  }
};

TempRoot temp_root;

}  // namespace

std::string temp_dir() {
  std::string pattern = temp_root.path + "/XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) std::abort();
  return name.data();
}

// Standard error without the words of the run-time libraries: the
// collector's warnings (heap exhausted), when asked, and the notice that a
// sanitizer build's run time gives as a process ends on a very large stack.
std::string without_foreign_notices(const std::string &err, bool collector_warnings) {
  std::string kept;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (collector_warnings && line.rfind("GC Warning: ", 0) == 0) continue;
    if (line.find("WARNING: ASan is ignoring requested __asan_handle_no_return") != std::string::npos ||
        line == "False positive error reports may follow" ||
        line == "For details see https://github.com/google/sanitizers/issues/189")
      continue;
    kept += line + "\n";
  }
  // The loop ends every kept line with a newline, so "a\nb" has become "a\nb\n"; this takes the
  // extra one off.
  if (!err.empty() && err.back() != '\n' && !kept.empty()) kept.pop_back();
  return kept;
}

std::string processes_in(const std::string &dir) {
  std::string found;
  char real[4096];
  // The cwd links in /proc hold resolved paths, so dir must be resolved too before comparing. A
  // missing dir gives an empty listing.
  if (realpath(dir.c_str(), real) == nullptr) return found;
  DIR *proc = opendir("/proc");
  if (!proc) return found;
  while (dirent *e = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    char cwd[4096];
    ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/cwd").c_str(), cwd, sizeof cwd);
    // readlink adds no terminator, so n sets the length. Processes that have gone or cannot be
    // inspected give -1 and are skipped; comm supplies the newline that ends each entry.
    if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == real)
      found += std::string(e->d_name) + " " + read_file("/proc/" + std::string(e->d_name) + "/comm");
  }
  closedir(proc);
  return found;
}

std::string processes_left_in(const std::string &dir) {
  std::string running;
  for (int i = 0; i < 500; ++i) {
    running = processes_in(dir);
    if (running.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return running;
}

void kill_processes(const std::string &listing) {
  for (std::size_t at = 0; at < listing.size();) {
    // stol stops at the space: "412 sh\n" yields 412, and the search for the newline then moves to
    // the next entry.
    kill(static_cast<pid_t>(std::stol(listing.substr(at))), SIGKILL);
    at = listing.find('\n', at);
    at = at == std::string::npos ? listing.size() : at + 1;
  }
}

// A timeout returns just as success does, so callers must check for the file themselves if they
// depend on it.
void wait_for_file(const std::string &path) {
  struct stat st {};
  for (int i = 0; i < 6000 && stat(path.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int wait_for_child(pid_t pid) {
  int status = 0;
  // -1 means pid could not be waited for, for instance because it was already reaped.
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
