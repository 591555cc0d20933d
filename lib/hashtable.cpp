// Hash tables: mutable chained maps with caller-given hash and compare; newest entry first, growth to 2n+1 buckets.
#include "hashtable.h"

#include <cstdio>

// Holds the table code that needs no template parameters: string hashes, and a histogram printer
// fed with lengths gathered by the header's template.
int Omb_Hashtable_hash_string(string_t s) {
  std::uint32_t h = 0;
  unsigned shift = 0;
  std::size_t n = s.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes from 0x80 up also flip the bits above their own: 0x80 at shift 0 XORs in 0xFFFFFF80.
    auto byte = static_cast<std::int32_t>(static_cast<signed char>(s.curr[i]));
    h ^= static_cast<std::uint32_t>(byte) << shift;
    shift = shift == 24 ? 0 : shift + 8;
  }
  return static_cast<int>(h);
}

int Omb_Hashtable_hash_stringptr(string_t *s) { return Omb_Hashtable_hash_string(*s); }

namespace Omb_Hashtable_detail {

void put_text(file_t f, const char *s) { Omb_fputs(s, f); }

void print_hist(Omb_bounded<int> lengths) {
  std::size_t n = lengths.size();
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += lengths[i];
  // With no entries, each share is then 0 / 1, printed as 0, not 0 / 0.
  if (sum == 0) sum = 1;
  char line[96];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%d: %d (%g pct)\n", static_cast<int>(i), lengths[i], lengths[i] * 100.0 / sum);
    put_text(Omb_stderr, line);
  }
}

}  // namespace Omb_Hashtable_detail
