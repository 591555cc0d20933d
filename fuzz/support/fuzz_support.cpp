// Fuzz support: start-up of the run time for a fuzzer, scratch files, and the verdict on what an input raised.
#include "fuzz_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file.h"

void omb_fuzz_init() {
  static bool started = false;
  if (started) return;
  started = true;
  Omb_Runtime_init();
  Omb_File_bind_std_streams();
  if (std::getenv("OMB_FUZZ_VERBOSE") == nullptr) {
    // Diagnostics about the input are expected by the thousand; only the
    // fuzzer's own reports stay on the real standard error.
    if (FILE *null = std::fopen("/dev/null", "w")) Omb_stderr->stream = null;
  }
}

void omb_fuzz_finding(const std::string &what) {
  std::fflush(stdout);
  std::fprintf(stderr, "\n==ombfuzz== FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

namespace {
// The text an exception of the general kinds carries, or null.
const string_t *message_of(const Omb_Exn &e) {
  if (auto *x = dynamic_cast<const Omb_Core_Impossible *>(&e)) return &x->msg;
  if (auto *x = dynamic_cast<const Omb_Core_Failure *>(&e)) return &x->msg;
  if (auto *x = dynamic_cast<const Omb_Core_Invalid_argument *>(&e)) return &x->msg;
  return nullptr;
}
}  // namespace

std::string omb_fuzz_describe(const Omb_Exn &e) {
  std::string s =
      std::string(e.name) + " thrown from around " + e.where.file_name() + ":" + std::to_string(e.where.line());
  if (const string_t *m = message_of(e); m && m->size() > 0)
    s += " (\"" + std::string(m->curr, strnlen(m->curr, m->size())) + "\")";
  return s;
}

const std::string &omb_fuzz_dir() {
  static std::string dir;
  if (dir.empty()) {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ombfuzz-XXXXXX";
    std::string buf = tmpl;
    if (mkdtemp(buf.data()) == nullptr) omb_fuzz_finding("cannot make a scratch directory from " + tmpl);
    dir = buf;
    // The directory goes with the process; libFuzzer ends with exit().
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
  }
  return dir;
}

void omb_fuzz_write(const std::string &path, const std::string &prefix, const std::uint8_t *data, std::size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) omb_fuzz_finding("cannot write the scratch file " + path);
  bool ok = std::fwrite(prefix.data(), 1, prefix.size(), f) == prefix.size() &&
            (size == 0 || std::fwrite(data, 1, size, f) == size);
  if (std::fclose(f) != 0 || !ok) omb_fuzz_finding("cannot write the scratch file " + path);
}

string_t omb_fuzz_string(const std::string &s) {
  string_t out = Omb_Core_new_string(static_cast<unsigned>(s.size() + 1));
  if (!s.empty()) std::memcpy(out.curr, s.data(), s.size());
  return out;
}

void omb_fuzz_use_large_stack(char **argv) {
  constexpr rlim_t large_stack_bytes = rlim_t{1} << 30;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) omb_fuzz_finding("cannot read the stack limit");
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= large_stack_bytes) return;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < large_stack_bytes)
    omb_fuzz_finding("the hard stack limit is below 1 GiB; raise it (ulimit -Hs) to fuzz this target");
  limit.rlim_cur = large_stack_bytes;
  if (setrlimit(RLIMIT_STACK, &limit) != 0) omb_fuzz_finding("cannot raise the stack limit");
  // The main stack's room is laid out when a program starts: start again.
  execv("/proc/self/exe", argv);
  omb_fuzz_finding(std::string("cannot restart with a larger stack: ") + std::strerror(errno));
}

int omb_fuzz_read_chunk(string_t buffer, int n, omb_fuzz_reader *r) {
  std::size_t k = std::min({static_cast<std::size_t>(n), r->chunk, r->size - r->pos});
  if (k) std::memcpy(buffer.check(k), r->data + r->pos, k);
  r->pos += k;
  return static_cast<int>(k);
}
