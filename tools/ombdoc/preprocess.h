// Preprocessing one input, as the documentation tool and the checking stages' driver both do it: a private scratch file and the preprocessor command run through the shell.
#pragma once

#include <string>

#include "core.h"

// The private file that receives one input's preprocessed text: created by
// the tool itself, exclusively (never through an existing name or link), in
// the temporary folder ($TMPDIR, else /tmp), and removed by the tool because
// it made it. Messages still name it as the input's own ".omp".
class Omb_scratch_file {
 public:
  Omb_scratch_file() = default;
  Omb_scratch_file(const Omb_scratch_file &) = delete;
  Omb_scratch_file &operator=(const Omb_scratch_file &) = delete;
  ~Omb_scratch_file();
  // False, with the reason, when no such file can be made.
  bool create(std::string *why);
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

// How running the preprocessor ended.
struct Omb_preprocess_result {
  bool ok;              // the command succeeded
  int interrupt;        // SIGINT or SIGQUIT when the command died of one: the run stops by it
  std::string why;      // on failure, a reason beyond the command's own messages, or empty
};

// The bytes of a string up to its first NUL or its bound, for system calls and messages.
std::string Omb_plain_string(string_t s);

// Runs "%s %s -E -o %s -x omb %s" through the shell: the compiler command, the
// -D, -I and -B words (newest first, as the command line was read) joined by
// blanks, the output file and the input, all but the command quoted for the
// shell. A failure that is no interrupt prints "\nError: preprocessing\n".
Omb_preprocess_result Omb_preprocess(string_t command, list_t<string_t *> words_newest_first, string_t output,
                                     string_t input);
