// File names: plain strings with "/" as the separator, scanned over their whole bound.
#include "filename.h"

#include <cstring>

#include "string.h"

namespace {

// The index of the last byte equal to c within the bound, or -1.
std::ptrdiff_t last_index(string_t s, char c) {
  // The index is signed so that a bound of 0 starts at -1 and skips the loop.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(s.size()) - 1; i >= 0; --i)
    if (s.curr[i] == c) return i;
  return -1;
}

}  // namespace

string_t Omb_Filename_concat(string_t dir, string_t name) {
  std::size_t d = Omb_strlen(dir), n = Omb_strlen(name);
  // Room for both parts, the separator and one last byte that the copies leave untouched: "ab" and
  // "c" give 2 + 1 + 1 + 1 = 5.
  string_t r = Omb_Core_new_string(static_cast<unsigned>(d + 1 + n + 1));
  if (d) std::memcpy(r.curr, dir.curr, d);
  r.curr[d] = '/';
  if (n) std::memcpy(r.curr + d + 1, name.curr, n);
  return r;
}

string_t Omb_Filename_chop_extension(string_t name) {
  std::ptrdiff_t i = last_index(name, '.');
  if (i < 0) throw Omb_Core_Invalid_argument(Omb_lit("chop_extension"));
  return Omb_substring(name, 0, static_cast<std::size_t>(i));
}

string_t Omb_Filename_dirname(string_t name) {
  std::ptrdiff_t i = last_index(name, '/');
  if (i < 0) return Omb_Core_new_string(0);
  // The index of the slash doubles as the length before it: "a/b/c" has i = 3 and yields "a/b".
  return Omb_substring(name, 0, static_cast<std::size_t>(i));
}

string_t Omb_Filename_basename(string_t name) {
  std::ptrdiff_t i = last_index(name, '/');
  std::size_t n = name.size();
  // Without a slash i is -1, so the start is 0 and the length the full n.
  return Omb_substring(name, static_cast<int>(i + 1), n - static_cast<std::size_t>(i + 1));
}

bool Omb_Filename_check_suffix(string_t name, string_t suffix) {
  std::ptrdiff_t i = static_cast<std::ptrdiff_t>(name.size()) - 1;
  std::ptrdiff_t j = static_cast<std::ptrdiff_t>(suffix.size()) - 1;
  for (; i >= 0 && j >= 0; --i, --j)
    if (name.curr[i] != suffix.curr[j]) return false;
  // True only if the suffix ran out; a suffix longer than the name leaves j >= 0, and an empty one
  // always matches.
  return j < 0;
}

string_t Omb_Filename_gnuify(string_t name) {
  std::size_t n = name.size();
  auto slash = [](char c) { return c == '\\' ? '/' : c; };
  if (n > 1 && name.curr[1] == ':') {
    // Two slashes come in and the colon goes, so n + 1 bytes are written and one is left over.
    string_t r = Omb_Core_new_string(static_cast<unsigned>(n + 2));
    r.curr[0] = '/';
    r.curr[1] = '/';
    r.curr[2] = name.curr[0];
    // Starts past the colon, each byte moving up by one: "C:\x" becomes "//C/x".
    for (std::size_t k = 2; k < n; ++k) r.curr[k + 1] = slash(name.curr[k]);
    return r;
  }
  string_t r = Omb_Core_new_string(static_cast<unsigned>(n + 1));
  for (std::size_t k = 0; k < n; ++k) r.curr[k] = slash(name.curr[k]);
  return r;
}
