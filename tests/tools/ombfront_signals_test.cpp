// ombfront ended by a signal: the preprocessor it runs ends with it, its scratch file is removed, and it ends as killed by the same signal.
//
// Each run preprocesses a file that includes a FIFO nobody writes, so the
// preprocessor waits for ever; once it has started, the signal goes to
// ombfront's pid (or, as a terminal's Ctrl-C does, to its process group).
// The text before the include may be parsed meanwhile.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child.h"

namespace {

const std::string ombfront = OMB_BINARY_DIR "/tests/ombfront";

std::string entries_of(const std::string &dir) {
  std::string names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names += (names.empty() ? "" : " ") + n;
    }
    closedir(d);
  }
  return names;
}

struct Outcome {
  int status;           // exit status, or 128 + the signal
  std::string running;  // processes left in the folder after ombfront ended
  std::string scratch;  // what is left in its temporary folder
};

// With a head, the preprocessor writes the declarations before the include
// first, and they are parsed while it waits.
Outcome run_killed(int sig, bool group, bool head) {
  const std::string dir = temp_dir(), tmp = temp_dir(), started = temp_dir() + "/started";
  std::string program;
  for (int i = 0; head && i < 20000; ++i) program += "int v" + std::to_string(i) + ";\n";
  write_file(dir + "/a.omb", program + "#include \"fifo\"\nint a;\n");
  write_file(dir + "/pp", "#!/bin/sh\n: > \"$STARTED\"\nexec ombrane \"$@\"\n");
  EXPECT_EQ(chmod((dir + "/pp").c_str(), 0755), 0);
  EXPECT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    if (group) setpgid(0, 0);
    setenv("STARTED", started.c_str(), 1);
    setenv("PATH", OMB_BINARY_DIR "/bin:/usr/bin:/bin", 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    alarm(120);  // a run that hangs ends as killed by SIGALRM
    execl(ombfront.c_str(), "ombfront", "-ombrane", "./pp", "a.omb", static_cast<char *>(nullptr));
    _exit(127);
  }
  wait_for_file(started);
  kill(group ? -pid : pid, sig);
  Outcome r;
  r.status = wait_for_child(pid);
  r.running = processes_left_in(dir);
  r.scratch = entries_of(tmp);
  kill_processes(r.running);  // whatever the run left ends with the test
  return r;
}

TEST(OmbfrontSignals, EndTheWaitingPreprocessorAndTheRunBySameSignal) {
  struct Row {
    int sig;
    bool group;
  };
  const Row rows[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false}, {SIGINT, true}};
  for (const Row &row : rows) {
    const std::string what = std::string(strsignal(row.sig)) + (row.group ? " to the process group" : " to ombfront");
    Outcome r = run_killed(row.sig, row.group, false);
    EXPECT_EQ(r.status, 128 + row.sig) << what << ": ombfront did not end as killed by it";
    EXPECT_EQ(r.running, "") << what << ": the preprocessor ran on without its parent";
    EXPECT_EQ(r.scratch, "") << what << ": the scratch file was left behind";
  }
}

TEST(OmbfrontSignals, EndTheRunWhileWhatThePreprocessorWroteIsParsed) {
  for (int sig : {SIGTERM, SIGINT}) {
    Outcome r = run_killed(sig, false, true);
    EXPECT_EQ(r.status, 128 + sig) << strsignal(sig);
    EXPECT_EQ(r.running, "") << strsignal(sig) << ": the preprocessor ran on without its parent";
    EXPECT_EQ(r.scratch, "") << strsignal(sig) << ": the scratch file was left behind";
  }
}

}  // namespace
