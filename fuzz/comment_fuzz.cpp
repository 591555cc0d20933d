// Fuzz target: the documentation-comment scanner over arbitrary bytes, against a direct reading of its patterns.
//
// The bytes are scanned from a string buffer (up to their first NUL, as such
// buffers hold) and from a file-like buffer fed in chunks whose size the
// input chooses. Both scans must give exactly the comments that a plain walk
// over the bytes finds: "/** " or "/*** ", a body in which every run of stars
// is followed by a byte other than '*' and '/', then "*/"; the byte 255 ends
// the input. The scanner must raise nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comment.h"
#include "fuzz_support.h"
#include "lexing.h"

namespace {

struct Found {
  int offset, kind;
  std::string text;
  bool operator==(const Found &) const = default;
};

// Where the body from i closes with "*/": the index of its '*', or npos.
std::size_t body_end(const std::string &s, std::size_t i) {
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 255) return std::string::npos;
    if (c != '*') {
      ++i;
      continue;
    }
    std::size_t run = i;
    while (i < s.size() && s[i] == '*') ++i;
    if (i == s.size() || static_cast<unsigned char>(s[i]) == 255) return std::string::npos;
    if (s[i] == '/') return i - run == 1 ? run : std::string::npos;
    ++i;
  }
  return std::string::npos;
}

std::vector<Found> reference(const std::string &s) {
  std::vector<Found> out;
  for (std::size_t i = 0; i < s.size() && static_cast<unsigned char>(s[i]) != 255;) {
    std::size_t open = s.compare(i, 5, "/*** ") == 0 ? 5 : s.compare(i, 4, "/** ") == 0 ? 4 : 0;
    std::size_t end = open ? body_end(s, i + open) : std::string::npos;
    if (end == std::string::npos) {
      ++i;
      continue;
    }
    out.push_back({static_cast<int>(i), open == 5 ? 1 : 0, s.substr(i + open, end - i - open)});
    i = end + 2;
  }
  return out;
}

std::vector<Found> scan(lexbuf_t lb, std::size_t size) {
  std::vector<Found> out;
  omb_fuzz_guard<>("comment scanner", [&] {
    for (std::size_t n = 0; comment_at_t c = Omb_token(lb); ++n) {
      if (n > size) omb_fuzz_finding("the comment scanner returns more comments than its input has bytes");
      std::size_t len = c->f1->text.size();
      if (len == 0) omb_fuzz_finding("a comment text without its NUL");
      out.push_back({c->f0, c->f1->kind, std::string(c->f1->text.curr, len - 1)});
    }
  });
  return out;
}

void expect_same(const std::vector<Found> &got, const std::vector<Found> &want, const char *how) {
  if (got == want) return;
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  std::string what = std::string(how) + ": comment " + std::to_string(i) + " differs from the patterns' reading (";
  what += i < got.size() ? "scanner: offset " + std::to_string(got[i].offset) : std::string("scanner: none");
  what += i < want.size() ? ", patterns: offset " + std::to_string(want[i].offset) + ")" : ", patterns: none)";
  omb_fuzz_finding(what);
}

const std::size_t chunks[] = {4096, 1, 3, 17, 255, 1000, 4095, 2049};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  omb_fuzz_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);

  // A string buffer holds the text up to its first NUL, and that NUL.
  std::size_t text = std::min(bytes.find('\0'), bytes.size());
  std::string held = bytes.substr(0, text) + '\0';
  string_t s = omb_fuzz_string(bytes.substr(0, text));
  expect_same(scan(Omb_Lexing_from_string(s), held.size()), reference(held), "string buffer");

  // Small chunks cost a window shift per refill; they are kept for short inputs.
  std::size_t chunk = size ? chunks[data[0] % (sizeof chunks / sizeof chunks[0])] : 4096;
  if (chunk < 17 && size > 512) chunk = 17;
  omb_fuzz_reader r{data, size, 0, chunk};
  lexbuf_t lb = Omb_Lexing_from_function(omb_fuzz_read_chunk, &r);
  expect_same(scan(lb, size), reference(bytes), "file buffer");
  return 0;
}
