// Fuzz target: the documentation tool documenting one file of arbitrary bytes, pairing and output included.
//
// Omb_process_file runs as in the tool, except that its preprocessing step is
// answered in the process: the command it hands to system() is recognised by
// the compiler name "ombfuzz-pp", and the preprocessed file becomes the input
// after a line marker naming the input file. Any exception that leaves
// Omb_process_file would end the tool, so every one is a finding.
#include <dlfcn.h>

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
std::string input_path, output_path;
string_t input_string;
const std::uint8_t *current_data = nullptr;
std::size_t current_size = 0;
}  // namespace

// The C library's system(), with the fuzzer's preprocessor answered here.
extern "C" int system(const char *command) {
  if (command && std::strncmp(command, compiler, sizeof compiler - 1) == 0) {
    omb_fuzz_write(output_path, "# 1 \"" + input_path + "\"\n", current_data, current_size);
    return 0;
  }
  using system_fn = int (*)(const char *);
  static system_fn real = reinterpret_cast<system_fn>(dlsym(RTLD_NEXT, "system"));
  if (real == nullptr) omb_fuzz_finding("the C library's system() cannot be found");
  return real(command);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
  // Tree walks recurse once per level of nesting: the tool's stack size.
  omb_fuzz_use_large_stack(*argv);
  omb_fuzz_init();
  input_path = omb_fuzz_dir() + "/in.omb";
  output_path = omb_fuzz_dir() + "/in.omp";
  input_string = omb_fuzz_string(input_path);
  if (std::getenv("OMB_FUZZ_VERBOSE") == nullptr && std::freopen("/dev/null", "w", stdout) == nullptr)
    omb_fuzz_finding("cannot send standard output to /dev/null");
  // What Omb_main sets before the first file.
  Omb_ombrane_file = omb_fuzz_string(compiler);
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
