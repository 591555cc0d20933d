// Fuzz target: the documentation tool documenting one file of arbitrary bytes, pairing and output included.
//
// Omb_process_file runs as in the tool, in this process, except that its preprocessing step is
// answered in the process: the shell the tool spawns for a command that
// starts with "exec ombfuzz-pp" is never started, the preprocessed file is
// written here as the input after a line marker naming the input file, and
// the wait for that shell reports success. Any exception that leaves
// Omb_process_file would end the tool, so every one is a finding.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "absynpp.h"
#include "fuzz_support.h"
#include "ombdoc.h"
#include "preprocess.h"
#include "pp.h"
#include "run.h"

namespace {
const char compiler[] = "ombfuzz-pp";
std::string input_path;
string_t input_string;
const std::uint8_t *current_data = nullptr;
std::size_t current_size = 0;

// The process id handed out for a preprocessing answered here: above every
// id the kernel gives, so that no real child is ever taken for it.
constexpr pid_t answered_pid = 0x7ffffff0;

// The file that the command's -o names: the word after " -o ", bare or
// quoted as the tool quotes for the shell ('...', a quote written '\'').
std::string output_word(const char *command) {
  const char *at = std::strstr(command, " -o ");
  if (at == nullptr) omb_fuzz_finding(std::string("no -o in the preprocessor command: ") + command);
  std::string word;
  for (const char *p = at + 4; *p != '\0' && *p != ' ';) {
    if (*p == '\'') {
      for (++p; *p != '\0' && *p != '\''; ++p) word += *p;
      if (*p == '\'') ++p;
    } else if (*p == '\\' && p[1] != '\0') {
      word += p[1];
      p += 2;
    } else {
      word += *p++;
    }
  }
  return word;
}
}  // namespace

// The C library's posix_spawn(), with the fuzzer's preprocessor answered here.
extern "C" int posix_spawn(pid_t *pid, const char *path, const posix_spawn_file_actions_t *actions,
                           const posix_spawnattr_t *attr, char *const argv[], char *const envp[]) {
  const std::string answered = std::string("exec ") + compiler + " ";
  if (argv != nullptr && argv[0] != nullptr && argv[1] != nullptr && argv[2] != nullptr &&
      std::strcmp(argv[1], "-c") == 0 && std::strncmp(argv[2], answered.c_str(), answered.size()) == 0) {
    omb_fuzz_write(output_word(argv[2]), "# 1 \"" + input_path + "\"\n", current_data, current_size);
    if (pid != nullptr) *pid = answered_pid;
    return 0;
  }
  using spawn_fn = int (*)(pid_t *, const char *, const posix_spawn_file_actions_t *, const posix_spawnattr_t *,
                           char *const[], char *const[]);
  static spawn_fn real = reinterpret_cast<spawn_fn>(dlsym(RTLD_NEXT, "posix_spawn"));
  if (real == nullptr) omb_fuzz_finding("the C library's posix_spawn() cannot be found");
  return real(pid, path, actions, attr, argv, envp);
}

// The C library's waitpid(), which reports the answered preprocessing as a
// command that ended with status 0.
extern "C" pid_t waitpid(pid_t pid, int *status, int options) {
  if (pid == answered_pid) {
    if (status != nullptr) *status = 0;
    return pid;
  }
  using wait_fn = pid_t (*)(pid_t, int *, int);
  static wait_fn real = reinterpret_cast<wait_fn>(dlsym(RTLD_NEXT, "waitpid"));
  if (real == nullptr) omb_fuzz_finding("the C library's waitpid() cannot be found");
  return real(pid, status, options);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
  // Tree walks recurse once per level of nesting: the tool's stack size.
  omb_fuzz_use_large_stack(*argv);
  omb_fuzz_init();
  input_path = omb_fuzz_dir() + "/in.omb";
  input_string = omb_fuzz_string(input_path);
  if (std::getenv("OMB_FUZZ_VERBOSE") == nullptr && std::freopen("/dev/null", "w", stdout) == nullptr)
    omb_fuzz_finding("cannot send standard output to /dev/null");
  // What Omb_main sets before the first file.
  Omb_ombrane_file = omb_fuzz_string(compiler);
  // Each file is documented in this process, where the fuzzer sees its
  // coverage and its faults, not in a child of its own.
  Omb_document_apart = false;
  Omb_PP_tex_output = 1;
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Absynpp_print_for_ombdoc = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  omb_fuzz_write(input_path, "", data, size);
  current_data = data;
  current_size = size;
  // Each input is a run of its own: the memo tables, counters and line
  // records of the one before are dropped.
  Omb_Run_reset();
  omb_fuzz_guard<>("documenting a file", [&] { Omb_process_file(input_string); });
  std::fflush(stdout);
  return 0;
}
