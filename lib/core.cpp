// Core: fresh strings, standard comparisons, array casts and the failed-assertion report.
#include "core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file.h"

// Backs the non-template declarations of core.h. The string makers all return a pointer positioned
// at its base with a bound of exactly n, so a caller wanting a terminating NUL must count it in n.
// The assertion report ends the process.
const Omb_Core_Not_found Omb_Core_Not_found_val;
const Omb_Core_Unreachable Omb_Core_Unreachable_val;

string_t Omb_Core_new_string(unsigned n) {
  auto *p = static_cast<char *>(Omb_Runtime_gc_malloc_atomic(n));
  return {p, p, p + n};
}

string_t Omb_Core_rnew_string(region_t r, unsigned n) { return Omb_Core_rqnew_string(r, Omb_Core_aliasable_qual, n); }

// The qualifier goes unused: unique and aliasable strings get the same storage.
string_t Omb_Core_rqnew_string(region_t r, aqual_t, unsigned n) {
  auto *p = static_cast<char *>(Omb_Region_malloc_atomic(r, n));
  return {p, p, p + n};
}

// Unsigned subtraction keeps overflow defined: INT_MIN against 1 wraps to INT_MAX.
int Omb_Core_intcmp(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }

int Omb_Core_charcmp(char a, char b) { return static_cast<signed char>(a) - static_cast<signed char>(b); }

int Omb_Core_nptrcmp(const void *a, const void *b) {
  auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x == y ? 0 : (x > y ? 1 : -1);
}

int Omb_Core_ptrcmp(const void *a, const void *b) { return Omb_Core_nptrcmp(a, b); }

void *Omb_Core_arrcast_raw(const void *curr, const void *base, const void *end, unsigned n, unsigned s) {
  // With n below 2^20 and s below 2^12, the product stays under 2^32 and cannot overflow.
  if (n >= (1u << 20)) return nullptr;
  if (s >= (1u << 12)) return nullptr;
  auto c = reinterpret_cast<std::uintptr_t>(curr);
  std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * s;
  // A wrapped sum would look small and slip past the end test below.
  if (c + bytes < c) return nullptr;
  if (curr == nullptr) return nullptr;
  if (c < reinterpret_cast<std::uintptr_t>(base)) return nullptr;
  // From byte 8 of a 40-byte array, eight 4-byte elements fit exactly; nine are refused.
  if (reinterpret_cast<std::uintptr_t>(end) < c + bytes) return nullptr;
  return const_cast<void *>(curr);
}

namespace {
// Writes the content of s (up to its bound or first NUL) to the C stream.
void put_content(string_t s, FILE *out) {
  std::size_t n = s.size();
  const char *p = s.curr;
  std::size_t len = 0;
  while (len < n && p[len]) ++len;
  // Written by length, since the content may lack a NUL within its bound.
  std::fwrite(p, 1, len, out);
}
}  // namespace

void Omb___assert_fail(string_t text, string_t file, unsigned line) {
  FILE *err = Omb_stderr->stream ? Omb_stderr->stream : stderr;
  put_content(file, err);
  std::fprintf(err, ":%u: Assertion `", line);
  put_content(text, err);
  std::fputs("' failed.\n", err);
  std::fflush(err);
  std::exit(-1);
}
