// Strings: bounded comparisons, copies, searches and fresh strings, never touching a byte outside a bound.
#include "string.h"

#include <gc/gc.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "list.h"

namespace {

// The bound, as a raw byte count.
std::size_t bound(string_t s) { return s.size(); }

// Plain char may be signed or unsigned depending on the platform, so the cast fixes the ordering:
// byte 0xE9 reads as -23 everywhere and sorts below every ASCII character.
int sbyte(char c) { return static_cast<signed char>(c); }

// toupper of a byte read as a signed character; the negative ones have no case.
int upper(char c) {
  // std::toupper is defined for unsigned char values and EOF, so a negative value has to bypass
  // it.
  int v = sbyte(c);
  return v < 0 ? v : std::toupper(v);
}

[[noreturn]] void invalid(string_t text) { throw Omb_Core_Invalid_argument(text); }

// A fresh zero-filled string of n bytes in r with qualifier q.
string_t fresh(region_t r, aqual_t q, std::size_t n) {
  // The check comes before the narrowing cast, which would otherwise wrap: with a 32-bit unsigned,
  // a request for 2^32 + 1 bytes would become a one-byte string that callers then overrun.
  if (n > UINT_MAX) throw Omb_Bad_alloc();
  return Omb_Core_rqnew_string(r, q, static_cast<unsigned>(n));
}

// Writes c at s[i] where s is a zero-terminated buffer: its last byte must
// keep its NUL, so a non-NUL byte there fails the bounds check.
void zt_write(string_t s, std::size_t i, char c) {
  // The test looks at the byte currently stored in the last position, so a buffer whose last byte
  // is already non-NUL is treated as not zero-terminated and may be overwritten there.
  if (c != 0 && i + 1 == bound(s) && s[i] == 0) throw Omb_Array_bounds();
  s[i] = c;
}

// The position of the first content byte of s that occurs in set's bound
// (want = true) or does not (want = false); the content length when none.
std::size_t span(string_t s, string_t set, bool want) {
  // The two lengths differ in kind. Content bytes of s are never NUL, so a NUL within set's bound
  // matches nothing, while bytes of set after such a NUL still count as members.
  std::size_t len = Omb_strlen(s), m = bound(set);
  std::size_t i = 0;
  for (; i < len; ++i) {
    // An empty or null set has bound 0 and skips memchr, which must not be handed a null pointer;
    // every byte then counts as absent.
    bool in = m != 0 && std::memchr(set.curr, static_cast<unsigned char>(s.curr[i]), m) != nullptr;
    // For s = "aab" and set = "a", want = true stops at index 2 and want = false stops at index 0.
    if (in != want) break;
  }
  return i;
}

string_t strchr_in(string_t s, char c) {
  // Unlike the C function, a search for NUL finds nothing, so the terminator's position has to
  // come from Omb_strlen.
  if (c == 0) return {};
  std::size_t len = Omb_strlen(s);
  if (len == 0) return {};
  const void *p = std::memchr(s.curr, static_cast<unsigned char>(c), len);
  return p ? s + (static_cast<const char *>(p) - s.curr) : string_t{};
}

string_t strrchr_in(string_t s, char c) {
  if (c == 0) return {};
  // The index is unsigned, so it is tested before being decremented: the body runs for len - 1
  // down to 0, and an empty content never enters it.
  for (std::size_t i = Omb_strlen(s); i-- > 0;)
    if (s.curr[i] == c) return s + static_cast<std::ptrdiff_t>(i);
  return {};
}

string_t strpbrk_in(string_t s, string_t set) {
  std::size_t i = span(s, set, false);
  // span answers the content length when no byte matched, so an index equal to it means not found.
  return i < Omb_strlen(s) ? s + static_cast<std::ptrdiff_t>(i) : string_t{};
}

string_t strstr_in(string_t s, string_t needle, string_t text) {
  if (s.is_null() || needle.is_null()) invalid(text);
  std::size_t l = Omb_strlen(needle);
  if (l == 0) return s;
  // Each occurrence of the needle's first byte is a candidate, and the search resumes one byte
  // later. For "aab" and "ab", offset 0 fails on its second byte and offset 1 matches. A tail
  // shorter than the needle cannot match, because Omb_strncmp then returns the nonzero difference
  // in lengths.
  for (string_t cand = strchr_in(s, needle.curr[0]); !cand.is_null(); cand = strchr_in(cand + 1, needle.curr[0]))
    if (Omb_strncmp(cand, needle, l) == 0) return cand;
  return {};
}

string_t memchr_in(string_t s, char c, std::size_t n, string_t text) {
  // The check runs before the n == 0 exit, so a null s throws even when there is nothing to
  // search. From here on the raw n bytes are searched, so a NUL does not end the search and can
  // itself be found.
  auto *p = static_cast<char *>(omb_string_detail::checked_bytes(s.curr, s.base, s.last_plus_one, n, text));
  if (n == 0) return {};
  const void *q = std::memchr(p, static_cast<unsigned char>(c), n);
  return q ? s + (static_cast<const char *>(q) - s.curr) : string_t{};
}

// Where Omb_strtok resumes; null when no tokenising is under way.
string_t strtok_saved;

}  // namespace

// ---------------------------------------------------------------------------
// Lengths and comparisons

std::size_t Omb_strlen(string_t s) {
  // A null string or one positioned outside its buffer has size 0 and leaves here, before memchr
  // sees the pointer.
  std::size_t n = s.size();
  if (n == 0) return 0;
  const void *nul = std::memchr(s.curr, 0, n);
  // Without a NUL the whole bound is content, so the result can equal the bound. Callers must test
  // for that before assuming there is a terminator at s[len].
  return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - s.curr) : n;
}

int Omb_strcmp(string_t s, string_t t) {
  if (s.curr == t.curr) return 0;
  std::size_t ls = bound(s), lt = bound(t);
  std::size_t m = ls < lt ? ls : lt;
  // Equal bytes go on unless they end both strings; the first unequal pair
  // decides, a NUL being below every other byte.
  for (std::size_t i = 0; i < m; ++i) {
    const char a = s.curr[i], b = t.curr[i];
    if (a != b) {
      // NUL needs its own cases because bytes compare as signed: by plain subtraction a terminator
      // (0) would rank above a byte such as 0xE9 (-23).
      if (a == 0) return -1;
      if (b == 0) return 1;
      return sbyte(a) - sbyte(b);
    }
    if (a == 0) return 0;
  }
  // The end of a bound acts as a terminating NUL.
  if (ls == lt) return 0;
  // All m shared bytes were equal and non-NUL, so the longer bound's next byte decides. An
  // unterminated "ab" of bound 2 equals "ab" plus NUL of bound 3, but is less than "abc".
  if (ls < lt) return t.curr[m] == 0 ? 0 : -1;
  return s.curr[m] == 0 ? 0 : 1;
}

int Omb_strptrcmp(string_t *s, string_t *t) { return Omb_strcmp(*Omb_check_null(s), *Omb_check_null(t)); }

namespace {
// Shared loop for the exact and the case-blind comparison; key maps each byte to the value
// compared. It works on content lengths, so no NUL reaches key and no special ranking of NUL is
// needed.
int strncmp_by(string_t s, string_t t, std::size_t n, int (*key)(char)) {
  if (n == 0) return 0;
  std::size_t l1 = Omb_strlen(s), l2 = Omb_strlen(t);
  std::size_t m = l1 < l2 ? l1 : l2;
  if (n < m) m = n;
  for (std::size_t i = 0; i < m; ++i) {
    int d = key(s.curr[i]) - key(t.curr[i]);
    if (d != 0) return d;
  }
  // The first m bytes matched, so a content ending before n decides. "ab" against "abc" gives 0
  // for n = 2, but 2 - 3 = -1 for n = 3. Two equal short contents also pass here and give 0.
  if (l1 < n || l2 < n) return static_cast<int>(static_cast<long long>(l1) - static_cast<long long>(l2));
  return 0;
}
}  // namespace

int Omb_strncmp(string_t s, string_t t, std::size_t n) { return strncmp_by(s, t, n, sbyte); }

int Omb_strncasecmp(string_t s, string_t t, std::size_t n) { return strncmp_by(s, t, n, upper); }

int Omb_strcasecmp(string_t s, string_t t) {
  if (s.curr == t.curr) return 0;
  std::size_t l1 = Omb_strlen(s), l2 = Omb_strlen(t);
  std::size_t m = l1 < l2 ? l1 : l2;
  for (std::size_t i = 0; i < m; ++i) {
    int d = upper(s.curr[i]) - upper(t.curr[i]);
    if (d != 0) return d;
  }
  // With a common prefix the shorter content is less: "AB" against "abcd" gives 2 - 4 = -2.
  // Callers should rely on the sign alone.
  return static_cast<int>(static_cast<long long>(l1) - static_cast<long long>(l2));
}

int Omb_zstrcmp(string_t s, string_t t) {
  if (s.curr == t.curr) return 0;
  std::size_t ls = bound(s), lt = bound(t);
  std::size_t m = ls < lt ? ls : lt;
  // A NUL is an ordinary byte here and does not stop the loop, so differences after the first
  // terminator count.
  for (std::size_t i = 0; i < m; ++i) {
    int d = sbyte(s.curr[i]) - sbyte(t.curr[i]);
    if (d != 0) return d;
  }
  return static_cast<int>(static_cast<long long>(ls) - static_cast<long long>(lt));
}

int Omb_zstrptrcmp(string_t *s, string_t *t) {
  // The identity test precedes the null checks, so two null pointers compare equal instead of
  // throwing.
  if (s == t) return 0;
  return Omb_zstrcmp(*Omb_check_null(s), *Omb_check_null(t));
}

int Omb_zstrncmp(string_t s, string_t t, std::size_t n) {
  if (n == 0) return 0;
  std::size_t ls = bound(s), lt = bound(t);
  std::size_t m = ls < lt ? ls : lt;
  std::size_t k = n < m ? n : m;
  for (std::size_t i = 0; i < k; ++i) {
    int d = sbyte(s.curr[i]) - sbyte(t.curr[i]);
    if (d != 0) return d < 0 ? -1 : 1;
  }
  // If n bytes were all compared, the bounds do not matter. With bounds 3 and 5 and equal shared
  // bytes, n = 3 gives 0, while n = 4 runs past the shorter bound and gives -1.
  if (n <= m || ls == lt) return 0;
  return ls < lt ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Concatenation and joining

string_t Omb_strcat(string_t s, string_t t) {
  std::size_t size = bound(s), slen = Omb_strlen(s), tlen = Omb_strlen(t);
  // slen never exceeds size, so the subtraction cannot wrap. The test leaves out the terminator:
  // size 8, slen 3 and tlen 5 pass here, and zt_write then rejects the fifth byte if the last one
  // holds NUL. By then the four bytes before it have been written.
  if (size - slen < tlen) invalid(Omb_lit("strcat"));
  for (std::size_t i = 0; i < tlen; ++i) zt_write(s, slen + i, t[i]);
  // When the contents fill the buffer exactly there is no position left for a NUL, and the bound
  // itself ends the string.
  if (slen + tlen < size) zt_write(s, slen + tlen, 0);
  return s;
}

string_t Omb_rstrconcat(region_t r, string_t s, string_t t) {
  std::size_t ls = Omb_strlen(s), lt = Omb_strlen(t);
  // The extra byte is never written: fresh returns zeroed memory, so it already serves as the
  // terminator.
  string_t ans = fresh(r, Omb_Core_aliasable_qual, ls + lt + 1);
  if (bound(ans) < ls + lt) throw Omb_Core_Impossible(Omb_lit("rstrconcat 1"));
  if (ls) std::memcpy(ans.curr, s.curr, ls);
  if (lt) std::memcpy(ans.curr + ls, t.curr, lt);
  return ans;
}

string_t Omb_strconcat(string_t s, string_t t) { return Omb_rstrconcat(Omb_Core_heap_region, s, t); }

namespace {
// The content lengths of the elements, measured once in a first pass so that
// the result is allocated once at its final size. Plain memory is enough: it
// holds counts, never a collected pointer.
using lengths_t = std::vector<std::size_t>;

// Callers rely on this pass to reject null elements through Omb_check_null, which is why their
// second walk dereferences hd directly. The list must not change between the two passes, since
// lens is indexed by position.
lengths_t measure(list_t<string_t *> strs, std::size_t *total) {
  lengths_t lens;
  *total = 0;
  for (; strs; strs = strs->tl) {
    std::size_t l = Omb_strlen(*Omb_check_null(strs->hd));
    lens.push_back(l);
    *total += l;
  }
  return lens;
}
}  // namespace

string_t Omb_rstrconcat_l(region_t r, list_t<string_t *> strs) {
  std::size_t total;
  lengths_t lens = measure(strs, &total);
  string_t ans = fresh(r, Omb_Core_aliasable_qual, total + 1);
  std::size_t at = 0;
  for (std::size_t i = 0; strs; strs = strs->tl, ++i) {
    // The count is the element's content length, which contains no NUL, so Omb_strncpy copies
    // exactly that many bytes and adds no padding.
    Omb_strncpy(ans + static_cast<std::ptrdiff_t>(at), *strs->hd, lens[i]);
    at += lens[i];
  }
  return ans;
}

string_t Omb_strconcat_l(list_t<string_t *> strs) { return Omb_rstrconcat_l(Omb_Core_heap_region, strs); }

string_t Omb_strconcat_parts(std::initializer_list<string_t> parts) {
  std::size_t n = 0;
  for (string_t p : parts) n += Omb_strlen(p);
  // The two bytes beyond n are left as allocated; the copy loop fills just the first n.
  string_t r = Omb_Core_new_string(static_cast<unsigned>(n + 2));
  char *at = r.curr;
  for (string_t p : parts) {
    std::size_t k = Omb_strlen(p);
    if (k) std::memcpy(at, p.curr, k);
    at += k;
  }
  return r;
}

string_t Omb_rstr_sepstr(region_t r, list_t<string_t *> strs, string_t separator) {
  if (strs == nullptr) return fresh(r, Omb_Core_aliasable_qual, 0);
  // A single element needs no separator, so the duplicate is made without looking at separator at
  // all.
  if (strs->tl == nullptr) return Omb_rstrdup(r, *Omb_check_null(strs->hd));
  std::size_t total;
  lengths_t lens = measure(strs, &total);
  std::size_t seplen = Omb_strlen(separator);
  // There is one separator fewer than elements. Joining "a", "bc" and "d" with ", " takes 4 + 2 *
  // 2 + 1 = 9 bytes. At least two elements remain at this point, so the subtraction cannot wrap.
  string_t ans = fresh(r, Omb_Core_aliasable_qual, total + (lens.size() - 1) * seplen + 1);
  std::size_t at = 0;
  for (std::size_t i = 0; strs; strs = strs->tl, ++i) {
    Omb_strncpy(ans + static_cast<std::ptrdiff_t>(at), *strs->hd, lens[i]);
    at += lens[i];
    if (strs->tl) {
      Omb_strncpy(ans + static_cast<std::ptrdiff_t>(at), separator, seplen);
      at += seplen;
    }
  }
  return ans;
}

string_t Omb_str_sepstr(list_t<string_t *> strs, string_t separator) {
  return Omb_rstr_sepstr(Omb_Core_heap_region, strs, separator);
}

// ---------------------------------------------------------------------------
// Copying and duplication

string_t Omb_strncpy(string_t s, string_t t, std::size_t n) {
  // Both bounds are checked up front, which lets the loops use raw pointers. t needs n bytes of
  // bound even if its content is shorter.
  if (bound(t) < n || bound(s) < n) invalid(Omb_lit("strncpy"));
  std::size_t i = 0;
  for (; i < n; ++i) {
    char c = t.curr[i];
    s.curr[i] = c;
    if (c == 0) break;
  }
  // The break leaves i on the copied NUL, so padding starts there. For "ab" and n = 5, the first
  // loop stops at i = 2 and this one clears bytes 2 to 4.
  for (; i < n; ++i) s.curr[i] = 0;
  return s;
}

string_t Omb_zstrncpy(string_t s, string_t t, std::size_t n) {
  if (bound(t) < n || bound(s) < n) invalid(Omb_lit("zstrncpy"));
  // memmove lets s and t overlap within one buffer.
  if (n) std::memmove(s.curr, t.curr, n);
  return s;
}

string_t Omb_strcpy(string_t s, string_t t) {
  std::size_t ds = bound(s), ts = bound(t);
  // A larger bound in t does not mean its content is too long, so the content is measured. With s
  // of bound 4, a content of 3 fits the shortened view and gets its NUL at s[3]; a content of 4
  // makes Omb_strncpy throw under its own name, "strncpy".
  if (ds < ts) {
    // Copy into all of s but its last byte, which keeps the terminator's place.
    std::size_t len = Omb_strlen(t);
    string_t shorter{s.curr, s.base, s.last_plus_one - 1};
    Omb_strncpy(shorter, t, len);
    if (len < ds) s[len] = 0;
    return s;
  }
  for (std::size_t i = 0; i < ts; ++i) {
    char c = t.curr[i];
    zt_write(s, i, c);
    if (c == 0) break;
  }
  return s;
}

string_t Omb_rqstrdup(region_t r, aqual_t q, string_t s) {
  std::size_t len = Omb_strlen(s);
  string_t ans = fresh(r, q, len + 1);
  if (len) std::memcpy(ans.curr, s.curr, len);
  return ans;
}

string_t Omb_rstrdup(region_t r, string_t s) { return Omb_rqstrdup(r, Omb_Core_aliasable_qual, s); }

string_t Omb_strdup(string_t s) { return Omb_rstrdup(Omb_Core_heap_region, s); }

// ---------------------------------------------------------------------------
// Growing and reallocation

string_t Omb_rqrealloc(region_t r, aqual_t q, string_t s, std::size_t n) {
  std::size_t b = bound(s);
  // The request can enlarge the buffer but never shrink it: n = 4 for a bound of 10 still gives 10
  // bytes. Bytes of s after its first NUL are not carried over and read as zero.
  string_t ans = fresh(r, q, n > b ? n : b);
  std::size_t len = Omb_strlen(s);
  if (len) std::memcpy(ans.curr, s.curr, len);
  return ans;
}

string_t Omb_rrealloc(region_t r, string_t s, std::size_t n) { return Omb_rqrealloc(r, Omb_Core_aliasable_qual, s, n); }

string_t Omb_rexpand(region_t r, string_t s, std::size_t n) {
  std::size_t len = Omb_strlen(s);
  // A terminated s stays terminated even when n leaves no room for the NUL.
  std::size_t size = n > len ? n : (len < bound(s) ? len + 1 : len);
  string_t ans = fresh(r, Omb_Core_aliasable_qual, size);
  if (len) std::memcpy(ans.curr, s.curr, len);
  return ans;
}

string_t Omb_expand(string_t s, std::size_t n) { return Omb_rexpand(Omb_Core_heap_region, s, n); }

string_t Omb_cond_rrealloc_str(region_t r, string_t s, std::size_t n) {
  std::size_t a = bound(s);
  if (a == 0) return fresh(r, Omb_Core_aliasable_qual, n > 30 ? n : 30);
  // Null here means "keep using s", not failure; callers must test for it before replacing their
  // buffer.
  if (a >= n) return {};
  // Taking the larger of the two keeps repeated small appends cheap while still covering one big
  // jump. From a bound of 60, n = 70 gives max(87, 120) = 120, and n = 100 gives max(125, 120) =
  // 125.
  std::size_t grown = n + n / 4, doubled = 2 * a;
  return Omb_rexpand(r, s, grown > doubled ? grown : doubled);
}

string_t Omb_realloc_str(string_t s, std::size_t n) {
  string_t t = Omb_cond_rrealloc_str(Omb_Core_heap_region, s, n);
  // The result may be s or a separate copy, so callers must continue with the returned string;
  // after a copy, writes through the old one no longer show in it.
  return t.is_null() ? s : t;
}

string_t Omb_realloc(string_t s, std::size_t n) {
  if (!s.is_null() && (s.curr < s.base || s.curr >= s.last_plus_one)) throw Omb_Array_bounds();
  std::size_t old = bound(s);
  char *p = nullptr;
  // Only a whole collected object can be resized in place; a literal, a
  // region's memory or a slice gets a fresh buffer with its bytes copied.
  bool whole = !s.is_null() && n != 0 && s.curr == s.base && GC_base(s.curr) == s.curr && GC_size(s.curr) >= old;
  if (whole) {
    // The collector may move the object, so s and other pointers into the old buffer must not be
    // used afterwards.
    p = static_cast<char *>(GC_REALLOC(s.curr, n));
    if (p == nullptr) throw Omb_Null_Exception();
    // Reallocation does not promise cleared memory for the added tail, and strings rely on zero
    // filling for their terminators.
    if (n > old) std::memset(p + old, 0, n - old);
  } else {
    // Atomic memory is not scanned for pointers, which suits text, and is not cleared either,
    // hence the memset. For n = 0 one byte is still allocated, so the result is non-null with
    // bound 0.
    p = static_cast<char *>(GC_MALLOC_ATOMIC(n ? n : 1));
    if (p == nullptr) throw Omb_Null_Exception();
    std::memset(p, 0, n ? n : 1);
    // The raw bound is copied rather than the content, so bytes after a NUL survive, unlike in
    // Omb_rexpand.
    std::size_t keep = old < n ? old : n;
    if (keep) std::memcpy(p, s.curr, keep);
  }
  return {p, p, p + n};
}

// ---------------------------------------------------------------------------
// Substrings and suffixes

string_t Omb_rsubstring(region_t r, string_t s, int start, std::size_t n) {
  // start may be negative if the position stays inside the buffer. A position outside has bound 0,
  // so any n above 0 is rejected on the next line.
  string_t from = s + start;
  if (bound(from) < n) invalid(Omb_lit("rsubstring"));
  string_t ans = fresh(r, Omb_Core_aliasable_qual, n + 1);
  if (n) std::memcpy(ans.curr, from.curr, n);
  return ans;
}

string_t Omb_substring(string_t s, int start, std::size_t n) {
  return Omb_rsubstring(Omb_Core_heap_region, s, start, n);
}

string_t Omb_rreplace_suffix(region_t r, string_t s, string_t old_suffix, string_t new_suffix) {
  // Bounds are used, not content lengths, so a NUL inside a bound takes part in the match and is
  // kept in the result.
  std::size_t e = bound(s), k = bound(old_suffix), m = bound(new_suffix);
  if (e < k) invalid(Omb_lit("replace_suffix"));
  // The comparison runs backwards from both ends; k <= e was checked above, so e - i cannot wrap.
  for (std::size_t i = 1; i <= k; ++i)
    if (s.curr[e - i] != old_suffix.curr[k - i]) invalid(Omb_lit("replace_suffix"));
  // With bounds 6, 2 and 3 the result takes 6 - 2 + 3 + 1 = 8 bytes, the last being the untouched
  // zero.
  string_t ans = fresh(r, Omb_Core_aliasable_qual, e - k + m + 1);
  if (e > k) std::memcpy(ans.curr, s.curr, e - k);
  if (m) std::memcpy(ans.curr + (e - k), new_suffix.curr, m);
  return ans;
}

string_t Omb_replace_suffix(string_t s, string_t old_suffix, string_t new_suffix) {
  return Omb_rreplace_suffix(Omb_Core_heap_region, s, old_suffix, new_suffix);
}

// ---------------------------------------------------------------------------
// Searching

string_t Omb_strchr(string_t s, char c) { return strchr_in(s, c); }
string_t Omb_mstrchr(string_t s, char c) { return strchr_in(s, c); }
string_t Omb_strrchr(string_t s, char c) { return strrchr_in(s, c); }
string_t Omb_mstrrchr(string_t s, char c) { return strrchr_in(s, c); }
string_t Omb_strpbrk(string_t s, string_t set) { return strpbrk_in(s, set); }
string_t Omb_mstrpbrk(string_t s, string_t set) { return strpbrk_in(s, set); }
// Each twin passes its own name so that the exception identifies the function the caller used.
string_t Omb_strstr(string_t s, string_t needle) { return strstr_in(s, needle, Omb_lit("strstr")); }
string_t Omb_mstrstr(string_t s, string_t needle) { return strstr_in(s, needle, Omb_lit("mstrstr")); }
std::size_t Omb_strspn(string_t s, string_t set) { return span(s, set, true); }
std::size_t Omb_strcspn(string_t s, string_t set) { return span(s, set, false); }

string_t Omb_strtok(string_t s, string_t delimiters) {
  if (s.is_null()) {
    // The resume position is shared by all callers, so starting on a second string abandons the
    // first. The delimiters may differ from call to call.
    if (strtok_saved.is_null()) return {};
    s = strtok_saved;
  }
  // Leading delimiters are skipped, so a run of them yields no empty token. For "a,,b" and ",",
  // the calls give "a", "b", then null.
  std::size_t skip = Omb_strspn(s, delimiters);
  if (skip >= Omb_strlen(s)) {
    strtok_saved = {};
    return {};
  }
  string_t token = s + static_cast<std::ptrdiff_t>(skip);
  string_t end = Omb_mstrpbrk(token, delimiters);
  if (end.is_null()) {
    strtok_saved = {};
  } else {
    // This writes into the caller's string, so it must be writable. The NUL gives the token its
    // end, since the token's bound still reaches to the end of the buffer.
    end[0] = 0;
    // When the delimiter was the last content byte, the saved position has an empty content, and
    // the next call finds nothing and clears the state.
    strtok_saved = end + 1;
  }
  return token;
}

// ---------------------------------------------------------------------------
// Characters and lists

list_t<char> Omb_rexplode(region_t r, string_t s) {
  std::size_t len = Omb_strlen(s);
  omb_list_detail::Builder<char> b(r);
  for (std::size_t i = 0; i < len; ++i) b.add(s.curr[i]);
  return b.first;
}

list_t<char> Omb_explode(string_t s) { return Omb_rexplode(Omb_Core_heap_region, s); }

string_t Omb_implode(list_t<char> chars) {
  // The list is counted first so the string is allocated once; the raw writes below stay within it
  // because both walks cover the same nodes.
  std::size_t n = static_cast<std::size_t>(Omb_List_length(chars));
  string_t ans = fresh(Omb_Core_heap_region, Omb_Core_aliasable_qual, n + 1);
  for (std::size_t i = 0; chars; chars = chars->tl, ++i) ans.curr[i] = chars->hd;
  return ans;
}

// ---------------------------------------------------------------------------
// Memory operations

void *omb_string_detail::checked_bytes(const void *curr, const void *base, const void *end, std::size_t bytes,
                                       string_t text) {
  if (curr == nullptr) invalid(text);
  auto c = static_cast<const char *>(curr), b = static_cast<const char *>(base), e = static_cast<const char *>(end);
  if (bytes == 0) {
    // With nothing to touch, the position one past the end is still accepted, so an empty
    // operation at the end of a buffer succeeds.
    if (c < b || c > e) throw Omb_Array_bounds();
  } else {
    // A position outside the buffer counts as having 0 bytes, so for nonzero requests it fails as
    // an invalid argument rather than as a bounds error.
    std::size_t avail = (c >= b && c < e) ? static_cast<std::size_t>(e - c) : 0;
    if (avail < bytes) invalid(text);
  }
  return const_cast<void *>(curr);
}

std::size_t omb_string_detail::product(std::size_t n, std::size_t size, string_t text) {
  // Dividing the limit avoids computing a product that has already wrapped; a size of 0 is tested
  // first because it would divide by zero.
  if (size != 0 && n > SIZE_MAX / size) invalid(text);
  return n * size;
}

void omb_string_detail::copy_bytes(void *d, const void *s, std::size_t bytes) {
  // memmove for every copy, so that overlapping buffers stay defined.
  if (bytes) std::memmove(d, s, bytes);
}

int Omb_memcmp(string_t s, string_t t, std::size_t n) {
  string_t text = Omb_lit("memcmp");
  // Both buffers must hold n bytes before any comparison, even if the first bytes differ. The
  // unsigned view ranks 0x80 above 0x01, the reverse of Omb_strcmp.
  auto *a = static_cast<unsigned char *>(omb_string_detail::checked_bytes(s.curr, s.base, s.last_plus_one, n, text));
  auto *b = static_cast<unsigned char *>(omb_string_detail::checked_bytes(t.curr, t.base, t.last_plus_one, n, text));
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

string_t Omb_memchr(string_t s, char c, std::size_t n) { return memchr_in(s, c, n, Omb_lit("memchr")); }
string_t Omb_mmemchr(string_t s, char c, std::size_t n) { return memchr_in(s, c, n, Omb_lit("mmemchr")); }

string_t Omb_memset(string_t s, char c, std::size_t n) {
  // The check precedes the test of n, so a null s throws even when no byte is to be set.
  void *p = omb_string_detail::checked_bytes(s.curr, s.base, s.last_plus_one, n, Omb_lit("memset"));
  if (n) std::memset(p, static_cast<unsigned char>(c), n);
  return s;
}

void Omb_bzero(string_t s, std::size_t n) {
  void *p = omb_string_detail::checked_bytes(s.curr, s.base, s.last_plus_one, n, Omb_lit("bzero"));
  if (n) std::memset(p, 0, n);
}
