// Fuzz support: start-up of the run time for a fuzzer, scratch files, and the verdict on what an input raised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core.h"

// Starts the collector and binds the standard streams once; diagnostics
// written to Omb_stderr go to /dev/null unless OMB_FUZZ_VERBOSE is set.
void omb_fuzz_init();

// Ends the run as a finding: the message on the real standard error, then abort().
[[noreturn]] void omb_fuzz_finding(const std::string &what);

// "Name thrown from around file:line".
std::string omb_fuzz_describe(const Omb_Exn &e);

// A fresh directory of this process for scratch files, made once.
const std::string &omb_fuzz_dir();
// Writes the bytes (after prefix) to the file at path, replacing it.
void omb_fuzz_write(const std::string &path, const std::string &prefix, const std::uint8_t *data, std::size_t size);

// A bounded string holding a collected copy of s and a NUL.
string_t omb_fuzz_string(const std::string &s);

// An input handed to a lexing buffer at most `chunk` bytes per refill.
struct omb_fuzz_reader {
  const std::uint8_t *data;
  std::size_t size, pos, chunk;
};
// The buffer's read function over an omb_fuzz_reader.
int omb_fuzz_read_chunk(string_t buffer, int n, omb_fuzz_reader *r);

// Makes the main stack as large as the one the tool runs on (1 GiB), so
// that deep nesting in an input is met as the tool meets it rather than on
// the usual 8 MB: when the stack limit is lower, raises it and starts the
// program again with the same arguments (from LLVMFuzzerInitialize).
void omb_fuzz_use_large_stack(char **argv);

// Runs body; an exception of one of the classes Allowed is an accepted end of
// the input (the function returns its name), any other exception a finding
// that names the stage. Null when body returned.
template <class... Allowed, class Body>
const char *omb_fuzz_guard(const char *stage, Body &&body) {
  try {
    body();
    return nullptr;
  } catch (const Omb_Exn &e) {
    if ((... || (dynamic_cast<const Allowed *>(&e) != nullptr))) return e.name;
    omb_fuzz_finding(std::string(stage) + ": " + omb_fuzz_describe(e));
  } catch (const std::exception &e) {
    omb_fuzz_finding(std::string(stage) + ": C++ exception " + e.what());
  } catch (...) {
    omb_fuzz_finding(std::string(stage) + ": an exception of unknown type");
  }
}
