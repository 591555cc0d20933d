// A driver run with a preprocessor script of the test's own, given with -ombrane: the folder it runs in, the
// script's reading of its words and the run with the stand-in on PATH.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "child.h"

namespace preprocess_fixture {

// The script's output and input words, as the driver passes them.
inline const std::string read_args = "for a; do [ \"$prev\" = -o ] && out=$a; prev=$a; in=$a; done\n";

// Runs tool with args in dir, the stand-in on PATH and dir/tmp for the scratch file.
inline ChildResult run(const std::string &tool, const std::string &dir, const std::vector<std::string> &args) {
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, "", dir, {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin", "TMPDIR=" + dir + "/tmp"});
}

// A new folder holding a.omb with the program, the executable script pp and tmp/.
inline std::string setup(const std::string &program, const std::string &script) {
  const std::string dir = temp_dir();
  write_file(dir + "/a.omb", program);
  write_file(dir + "/pp", "#!/bin/sh\n" + script);
  EXPECT_EQ(chmod((dir + "/pp").c_str(), 0755), 0);
  EXPECT_EQ(mkdir((dir + "/tmp").c_str(), 0700), 0);
  return dir;
}

// A preprocessing that fails, by its status or a signal, after writing part
// of its output, all of it or nothing: the run of tool (named name in its
// messages) with args on the program reports the failure alone, as when it
// waited for the whole file, and leaves no process behind.
inline void expect_failed_preprocessing_alone(const std::string &tool, const std::string &name,
                                              const std::string &program, const std::vector<std::string> &args) {
  struct Row {
    const char *what, *script, *why;
  };
  const Row rows[] = {
      {"exits with an error after writing part of its output",
       "printf '/** A. */\\nint a;\\nint b c;\\n' > \"$out\"; exit 3\n", "status 3"},
      {"is killed after writing part of its output", "printf 'int b c;\\nint' > \"$out\"; kill -KILL $$\n",
       "ended by signal 9, Killed"},
      {"fails once the parse has met an error in what it wrote",
       "printf 'int b c;\\nint d e;\\n' > \"$out\"; sleep 0.3; exit 2\n", "status 2"},
      {"fails after writing more than a pipe holds", "ombrane \"$@\"; exit 5\n", "status 5"},
      {"ends before writing anything", "exit 4\n", "status 4"},
      {"is killed before writing anything", "kill -KILL $$\n", "ended by signal 9, Killed"},
  };
  for (const Row &row : rows) {
    const std::string dir = setup(program, read_args + row.script);
    ChildResult r = run(tool, dir, args);
    EXPECT_EQ(r.status, 1) << row.what;
    EXPECT_EQ(r.out, "") << row.what;
    EXPECT_EQ(r.err, "\nError: preprocessing\n" + name + ": a.omb: preprocessing failed (" + row.why + ")\n")
        << row.what;
    EXPECT_EQ(processes_in(dir), "") << row.what;
  }
}

}  // namespace preprocess_fixture
