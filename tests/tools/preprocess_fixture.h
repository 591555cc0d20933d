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

}  // namespace preprocess_fixture
