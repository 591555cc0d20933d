// Fuzz support: start-up of the run time for a fuzzer, scratch files, and the verdict on what an input raised.
// The collector's thread interface must be declared before anything includes gc.h.
#define GC_THREADS
#include <gc/gc.h>

#include "fuzz_support.h"

#include <pthread.h>
#include <unistd.h>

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
  std::string s = std::string(e.name) + " thrown from around " + e.where.file_name() + ":" + std::to_string(e.where.line());
  if (const string_t *m = message_of(e); m && m->size() > 0) s += " (\"" + std::string(m->curr, strnlen(m->curr, m->size())) + "\")";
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

namespace {
constexpr std::size_t large_stack_bytes = std::size_t{1} << 30;

// The call handed to the large-stack thread, and whether it has returned.
struct Large_stack_call {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  void (*fn)(void *) = nullptr;
  void *arg = nullptr;
  bool done = false;
} large_call;

void *serve_large_stack(void *) {
  Large_stack_call &c = large_call;
  pthread_mutex_lock(&c.lock);
  for (;;) {
    while (c.fn == nullptr) pthread_cond_wait(&c.changed, &c.lock);
    void (*fn)(void *) = c.fn;
    pthread_mutex_unlock(&c.lock);
    fn(c.arg);
    pthread_mutex_lock(&c.lock);
    c.fn = nullptr;
    c.done = true;
    pthread_cond_broadcast(&c.changed);
  }
}
}  // namespace

void omb_fuzz_on_large_stack(void (*fn)(void *), void *arg) {
  static bool started = false;
  if (!started) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, large_stack_bytes);
    pthread_t thread;
    if (GC_pthread_create(&thread, &attr, serve_large_stack, nullptr) != 0)
      omb_fuzz_finding("cannot start a thread with a large stack");
    pthread_attr_destroy(&attr);
    started = true;
  }
  Large_stack_call &c = large_call;
  pthread_mutex_lock(&c.lock);
  c.fn = fn;
  c.arg = arg;
  c.done = false;
  pthread_cond_broadcast(&c.changed);
  while (!c.done) pthread_cond_wait(&c.changed, &c.lock);
  pthread_mutex_unlock(&c.lock);
}
