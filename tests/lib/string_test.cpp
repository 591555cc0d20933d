// Strings: bounds and NULs in comparisons, copies, joins, searches, growth and the memory operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "list.h"
#include "string.h"

namespace {

// A fresh heap buffer holding exactly the given bytes (NULs included), bound = their count.
string_t bytes(const std::string &b) {
  // The length comes from the std::string, so no NUL is added: bytes("abc") has a bound of 3,
  // while Omb_lit("abc") has 4 with its NUL.
  string_t s = Omb_Core_new_string(static_cast<unsigned>(b.size()));
  // An empty string makes no memcpy call, so it does not matter what curr is for a bound of 0.
  if (!b.empty()) std::memcpy(s.curr, b.data(), b.size());
  return s;
}
// A heap copy of a literal's bytes and its NUL (so that it may be written).
string_t lit(const char *c) { return bytes(std::string(c, std::strlen(c) + 1)); }

// The whole bound of s as bytes.
std::string all(string_t s) { return std::string(s.curr, s.size()); }
// The content of s.
std::string text(string_t s) { return std::string(s.curr, Omb_strlen(s)); }

// Reduces a result to -1, 0 or 1 where a test cares about the order and not the size of the
// difference; -5 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

// As a signed byte 200 is -56, below the letters; as an unsigned one it is above them. The NUL
// lets the array also be passed as a C string, from which bytes(b200) takes just the one byte.
const char b200[] = {static_cast<char>(200), 0};

TEST(String, LengthsCountUpToTheFirstNulWithinTheBound) {
  EXPECT_EQ(Omb_strlen(Omb_lit("abc")), 3u);
  EXPECT_EQ(Omb_strlen(bytes("abc")), 3u) << "no NUL: the bound";
  // The explicit length is needed: built from the literal alone, the std::string would stop at the
  // first NUL and lose the c.
  EXPECT_EQ(Omb_strlen(bytes(std::string("a\0c", 3))), 1u);
  EXPECT_EQ(Omb_strlen(string_t()), 0u);
  EXPECT_EQ(Omb_strlen(Omb_lit("abc") + 4), 0u) << "past the end";
  EXPECT_EQ(Omb_strlen(Omb_lit("abc") - 1), 0u) << "before the start";
}

// Signs of comparisons; the table gives s and t as raw bytes.
TEST(String, StrcmpTreatsTheEndOfABoundAsNul) {
  struct Case {
    std::string s, t;
    int want;
  };
  const Case cases[] = {
      {std::string("abc\0", 4), "abc", 0},  // unterminated buffer equals the literal
      {"abc", std::string("abc\0", 4), 0},
      {std::string("ab\0", 3), std::string("abc\0", 4), -1},
      {std::string("b\0", 2), std::string("abc\0", 4), 1},
      {std::string(b200, 2), std::string("a\0", 2), -1},  // 200 is a negative signed byte
      {"abc", "abd", -1},
      {"abcd", "abc", 1},
      {std::string("ab\0x", 4), std::string("ab\0y", 4), 0},  // bytes after the NUL do not count
      {"", "", 0},
      {"", "a", -1},
  };
  // Each pair is compared directly and through pointers to the strings, and both ways must agree
  // in sign.
  for (auto &c : cases) {
    string_t s = bytes(c.s), t = bytes(c.t);
    EXPECT_EQ(sign(Omb_strcmp(s, t)), c.want) << c.s << " vs " << c.t;
    EXPECT_EQ(sign(Omb_strptrcmp(&s, &t)), c.want);
  }
  EXPECT_EQ(Omb_strcmp(Omb_lit("b"), Omb_lit("abc")), 1) << "the difference of the first bytes";
  string_t same = bytes("x");
  // The second string ends where it starts, so it holds no bytes. By content "x" would be greater;
  // the answer is 0 because both have the same curr.
  EXPECT_EQ(Omb_strcmp(same, string_t{same.curr, same.base, same.curr}), 0) << "same position, any bounds";
}

TEST(String, BoundedComparisons) {
  struct Case {
    const char *s, *t;
    std::size_t n;
    // The two columns are exact results, not signs. For "abcde" and "abc" with n = 4 the common
    // bytes are equal, and strncmp gives the difference of the full lengths, 5 - 3 = 2, where
    // zstrncmp gives just 1.
    int strncmp, zstrncmp;
  };
  const Case cases[] = {
      {"abc", "abd", 2, 0, 0}, {"abc", "abd", 5, -1, -1}, {"ab", "abc", 5, -1, -1},  {"abcd", "abce", 2, 0, 0},
      {"abc", "abc", 0, 0, 0}, {"abc", "abc", 9, 0, 0},   {"abcde", "abc", 3, 0, 0}, {"abcde", "abc", 4, 2, 1},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_strncmp(Omb_cstring(c.s), Omb_cstring(c.t), c.n), c.strncmp) << c.s << " " << c.t << " " << c.n;
    EXPECT_EQ(Omb_zstrncmp(Omb_cstring(c.s), Omb_cstring(c.t), c.n), c.zstrncmp) << c.s << " " << c.t << " " << c.n;
  }
  EXPECT_EQ(Omb_strncmp(Omb_lit("abc"), Omb_lit("abd"), 5), 'c' - 'd');
  EXPECT_EQ(Omb_zstrncmp(Omb_lit("ab"), Omb_lit("ab"), 10), 0) << "equal bounds";
  // The bytes differ by 'a' - 'z' = -25, which must come back as -1.
  EXPECT_EQ(Omb_zstrncmp(Omb_lit("aa"), Omb_lit("az"), 2), -1) << "the sign only";
}

TEST(String, WholeBoundComparisonCountsNuls) {
  struct Case {
    std::string s, t;
    int want;
  };
  const Case cases[] = {
      {std::string("ab\0x", 4), std::string("ab\0y", 4), -1},  // bytes after a NUL take part
      {std::string("ab\0", 3), "ab", 1},                       // then the bounds
      {"abc", "abc", 0},
      {std::string(b200, 1), "a", -1},
  };
  for (auto &c : cases) {
    string_t s = bytes(c.s), t = bytes(c.t);
    EXPECT_EQ(sign(Omb_zstrcmp(s, t)), c.want);
    EXPECT_EQ(sign(Omb_zstrptrcmp(&s, &t)), c.want);
  }
  // The two common bytes are equal, so the result is the difference of the bounds, 2 - 4.
  EXPECT_EQ(Omb_zstrcmp(bytes("ab"), bytes("abcd")), -2);
  string_t *p = nullptr;
  EXPECT_EQ(Omb_zstrptrcmp(p, p), 0) << "the same pointer needs no string";
}

TEST(String, CaseInsensitiveComparisons) {
  struct Case {
    const char *s, *t;
    int cmp;
    std::size_t n;
    int ncmp;
  };
  // '[' is 91 and '{' is 123, the same distance of 32 as between the cases of a letter. Folding by
  // that bit without checking for a letter would make the last pair equal.
  const Case cases[] = {
      {"Hello", "hELLO", 0, 5, 0}, {"abc", "ABD", -1, 2, 0}, {"ab", "ABC", -1, 5, -1},
      {"abc", "AB", 1, 2, 0},      {"a[", "A{", -1, 2, -1},  // '[' < '{' whatever the case of the letters
  };
  for (auto &c : cases) {
    EXPECT_EQ(sign(Omb_strcasecmp(Omb_cstring(c.s), Omb_cstring(c.t))), c.cmp) << c.s << " " << c.t;
    EXPECT_EQ(sign(Omb_strncasecmp(Omb_cstring(c.s), Omb_cstring(c.t), c.n)), c.ncmp) << c.s << " " << c.t;
  }
  EXPECT_EQ(Omb_strcasecmp(bytes("ab"), bytes("ABCD")), -2) << "the difference of the lengths";
}

TEST(String, StrcatAppendsWithinTheBuffer) {
  // Two bytes of content, two to append and one NUL fill the bound of 5 exactly.
  string_t s = bytes(std::string("ab\0\0\0", 5));
  EXPECT_EQ(Omb_strcat(s, Omb_lit("cd")), s);
  EXPECT_EQ(all(s), std::string("abcd\0", 5));

  string_t full = bytes(std::string("ab\0", 3));
  EXPECT_THROW(Omb_strcat(full, Omb_lit("cd")), Omb_Core_Invalid_argument);
  EXPECT_EQ(all(full), std::string("ab\0", 3)) << "nothing written when it does not fit";
  // EXPECT_THROW checks the type alone, so a second call is needed to read the text. It can be
  // repeated because the first one left full as it was.
  try {
    Omb_strcat(full, Omb_lit("cd"));
  } catch (const Omb_Core_Invalid_argument &e) {
    EXPECT_EQ(text(e.msg), "strcat");
  }

  // The d would land in the last byte, which must keep its NUL.
  string_t zt = bytes(std::string("ab\0\0", 4));
  // Here 2 + 2 bytes do not exceed the bound of 4, so the failure comes later and with another
  // exception: c goes to index 2, then d is refused at index 3.
  EXPECT_THROW(Omb_strcat(zt, Omb_lit("cd")), Omb_Array_bounds);
  EXPECT_EQ(all(zt), std::string("abc\0", 4)) << "the c is written first";

  string_t exact = bytes(std::string("ab\0\0", 4));
  Omb_strcat(exact, Omb_lit("c"));
  EXPECT_EQ(all(exact), std::string("abc\0", 4));
}

TEST(String, ConcatenationAndJoining) {
  // The second operand has no NUL, so its bound ends it; the result gets its own: 2 + 3 + 1 = 6
  // bytes.
  string_t c = Omb_strconcat(Omb_lit("ab"), bytes("cde"));
  EXPECT_EQ(all(c), std::string("abcde\0", 6));

  // The list holds pointers to strings, so each one needs a variable that lives as long as the
  // list is used.
  string_t a = Omb_lit("a"), b = Omb_lit("bb"), e = Omb_lit(""), unterminated = bytes("xy");
  auto l = Omb_List_list(&a, &e, &b, &unterminated);
  EXPECT_EQ(all(Omb_strconcat_l(l)), std::string("abbxy\0", 6));
  // With no arguments the element type cannot be deduced and is spelled out. The result is still a
  // real string of one NUL.
  EXPECT_EQ(all(Omb_strconcat_l(Omb_List_list<string_t *>())), std::string("\0", 1));

  string_t sa = Omb_lit("a"), sb = Omb_lit("b"), sc = Omb_lit("c");
  string_t j = Omb_str_sepstr(Omb_List_list(&sa, &sb, &sc), Omb_lit(", "));
  EXPECT_EQ(all(j), std::string("a, b, c\0", 8));
  // Unlike the plain concatenation, joining an empty list gives a string with no bytes at all, not
  // even a NUL.
  EXPECT_EQ(Omb_str_sepstr(Omb_List_list<string_t *>(), Omb_lit(", ")).size(), 0u);
  string_t one = Omb_str_sepstr(Omb_List_list(&sb), Omb_lit(", "));
  EXPECT_EQ(all(one), std::string("b\0", 2));
  EXPECT_NE(one.curr, sb.curr) << "a duplicate";
  {
    Omb_Region_scope r;
    EXPECT_EQ(all(Omb_rstr_sepstr(r, Omb_List_list(&sa, &sb), Omb_lit("--"))), std::string("a--b\0", 5));
    EXPECT_EQ(all(Omb_rstrconcat(r, Omb_lit("x"), Omb_lit("y"))), std::string("xy\0", 3));
  }
  // A typed variable is used since a bare nullptr would not tell Omb_List_list the pointer type.
  string_t *missing = nullptr;
  EXPECT_THROW(Omb_strconcat_l(Omb_List_list(&sa, missing)), Omb_Null_Exception);
}

TEST(String, Copies) {
  // The x bytes make visible which positions a copy leaves alone.
  string_t d = bytes("xxxxxx");
  Omb_strncpy(d, Omb_lit("ab"), 3);
  EXPECT_EQ(all(d), std::string("ab\0xxx", 6));
  // All five bytes are within n, but the z bytes after the NUL must not arrive: a is followed by
  // four NULs, and the x at index 5 is untouched.
  Omb_strncpy(d, bytes(std::string("a\0zzz", 5)), 5);
  EXPECT_EQ(all(d), std::string("a\0\0\0\0x", 6)) << "NUL-filled after the first NUL";
  EXPECT_THROW(Omb_strncpy(d, Omb_lit("ab"), 4), Omb_Core_Invalid_argument) << "source bound below n";
  EXPECT_THROW(Omb_strncpy(bytes("ab"), Omb_lit("abc"), 3), Omb_Core_Invalid_argument) << "destination below n";

  string_t z = bytes("xxxx");
  Omb_zstrncpy(z, bytes(std::string("a\0b", 3)), 3);
  EXPECT_EQ(all(z), std::string("a\0bx", 4)) << "exactly n bytes, NULs included";
  // z has room for four bytes; it is the source, with a bound of 3, that is too short.
  EXPECT_THROW(Omb_zstrncpy(z, Omb_lit("ab"), 4), Omb_Core_Invalid_argument);

  // strcpy into a larger buffer copies through the NUL.
  string_t big = bytes(std::string("zzzzz\0", 6));
  // The destination is larger, so three bytes are written and the z bytes at 3 and 4 stay.
  Omb_strcpy(big, Omb_lit("ab"));
  EXPECT_EQ(all(big), std::string("ab\0zz\0", 6));
  // Into a smaller buffer: the content must fit before the last byte.
  string_t small = bytes(std::string("zzz\0", 4));
  // The source bound of 6 is above the destination's 4, but its content of 3 fits in front of the
  // last byte.
  Omb_strcpy(small, bytes(std::string("abc\0\0\0", 6)));
  EXPECT_EQ(all(small), std::string("abc\0", 4));
  string_t tiny = bytes(std::string("zz\0", 3));
  EXPECT_THROW(Omb_strcpy(tiny, bytes(std::string("abc\0", 4))), Omb_Core_Invalid_argument);
  EXPECT_EQ(all(tiny), std::string("zz\0", 3));
  // An unterminated source of the same bound would overwrite the last NUL.
  string_t same = bytes(std::string("zz\0", 3));
  // With equal bounds the refusal is Omb_Array_bounds, where a source of larger bound gave
  // Omb_Core_Invalid_argument.
  EXPECT_THROW(Omb_strcpy(same, bytes("abc")), Omb_Array_bounds);

  string_t dup = Omb_strdup(bytes(std::string("ab\0cd", 5)));
  EXPECT_EQ(all(dup), std::string("ab\0", 3));
  EXPECT_EQ(all(Omb_strdup(bytes("xy"))), std::string("xy\0", 3)) << "an unterminated source gets its NUL";
  Omb_Region_scope r;
  EXPECT_EQ(all(Omb_rqstrdup(r, Omb_Core_unique_qual, Omb_lit("q"))), std::string("q\0", 2));
}

TEST(String, GrowthAndReallocation) {
  // Content of 3 in a bound of 10; the z bytes after the NUL must not turn up in a grown copy.
  string_t s = bytes(std::string("abc\0zzzzzz", 10));
  string_t g = Omb_cond_rrealloc_str(Omb_Core_heap_region, s, 12);
  EXPECT_EQ(g.size(), 20u) << "twice the bound";
  EXPECT_EQ(all(g), std::string("abc", 3) + std::string(17, '\0')) << "the content only, zero-filled";
  // Twice the bound is only 20, too small for 100, so the size comes from n instead: 100 * 5 / 4 =
  // 125.
  EXPECT_EQ(Omb_cond_rrealloc_str(Omb_Core_heap_region, s, 100).size(), 125u) << "five quarters of n";
  // A null result means no new buffer was made and the caller goes on with s.
  EXPECT_TRUE(Omb_cond_rrealloc_str(Omb_Core_heap_region, s, 10).is_null()) << "large enough";
  string_t fresh = Omb_cond_rrealloc_str(Omb_Core_heap_region, string_t(), 4);
  // A null string has no bound to double: a request for 4 gets 30, while a request for 40 gets
  // just 40 with no extra quarter.
  EXPECT_EQ(fresh.size(), 30u);
  EXPECT_EQ(fresh[0], 0);
  EXPECT_EQ(Omb_cond_rrealloc_str(Omb_Core_heap_region, string_t(), 40).size(), 40u);
  EXPECT_EQ(Omb_realloc_str(s, 5).curr, s.curr) << "kept when large enough";
  EXPECT_EQ(Omb_realloc_str(s, 11).size(), 20u);

  // The c behind the NUL is not content and is lost; the rest of the 6 bytes is zero.
  EXPECT_EQ(all(Omb_rrealloc(Omb_Core_heap_region, bytes(std::string("ab\0c", 4)), 6)), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(Omb_rrealloc(Omb_Core_heap_region, bytes("abcdef"), 2).size(), 6u) << "never below the bound";

  EXPECT_EQ(all(Omb_expand(Omb_lit("ab"), 5)), std::string("ab\0\0\0", 5));
  // The bound of 4 with its NUL wins over the requested 1. The unterminated string below likewise
  // keeps its 3 bytes, and no NUL is added.
  EXPECT_EQ(all(Omb_expand(Omb_lit("abc"), 1)), std::string("abc\0", 4)) << "a terminated string stays terminated";
  EXPECT_EQ(all(Omb_expand(bytes("abc"), 2)), "abc");

  string_t h = bytes("abcd");
  // As with C's realloc, only the returned string is used from here on, not h.
  string_t h2 = Omb_realloc(h, 8);
  EXPECT_EQ(all(h2), std::string("abcd\0\0\0\0", 8));
  // In contrast to Omb_rrealloc this one does cut below the bound, and no NUL is put at the end.
  EXPECT_EQ(all(Omb_realloc(h2, 2)), "ab");
  EXPECT_EQ(Omb_realloc(string_t(), 3).size(), 3u);
  EXPECT_EQ(all(Omb_realloc(Omb_lit("xyz"), 2)), "xy") << "a literal is copied, never resized in place";
  EXPECT_EQ(all(Omb_realloc(bytes("abcd") + 1, 5)), std::string("bcd\0\0", 5)) << "a slice is copied";
  // After + 2 no byte is left in the buffer, so there is nothing to resize from.
  EXPECT_THROW(Omb_realloc(bytes("ab") + 2, 4), Omb_Array_bounds);
  EXPECT_EQ(Omb_realloc(bytes("ab"), 0).size(), 0u);
}

TEST(String, SubstringsAndSuffixes) {
  string_t sub = Omb_substring(Omb_lit("hello"), 1, 3);
  EXPECT_EQ(all(sub), std::string("ell\0", 4));
  EXPECT_THROW(Omb_substring(Omb_lit("hello"), 4, 3), Omb_Core_Invalid_argument) << "only o and the NUL remain";
  // From index 4 the literal still has o and its NUL, so two bytes can be copied; the added NUL
  // makes three.
  EXPECT_EQ(all(Omb_substring(Omb_lit("hello"), 4, 2)), std::string("o\0\0", 3));
  EXPECT_THROW(Omb_substring(Omb_lit("hi"), 7, 1), Omb_Core_Invalid_argument);
  // With a count of 0 the start is not held against the bound, although 7 lies far outside it.
  EXPECT_EQ(all(Omb_substring(Omb_lit("hi"), 7, 0)), std::string("\0", 1));
  EXPECT_THROW(Omb_substring(Omb_lit("hi"), -1, 1), Omb_Core_Invalid_argument) << "before the buffer";
  // The start is relative to curr: 2 - 1 = 1 in the buffer, which gives "el".
  EXPECT_EQ(all(Omb_substring(Omb_lit("hello") + 2, -1, 2)), std::string("el\0", 3)) << "within the buffer";
  try {
    Omb_substring(Omb_lit("hello"), 4, 3);
  } catch (const Omb_Core_Invalid_argument &e) {
    // The text names the region form even though Omb_substring was called.
    EXPECT_EQ(text(e.msg), "rsubstring");
  }

  string_t r = Omb_replace_suffix(Omb_lit("a.omb"), Omb_lit(".omb"), Omb_lit(".omp"));
  EXPECT_EQ(text(r), "a.omp");
  // For "a.omb" one byte stays in front of the suffix, the new suffix has a bound of 5, and one
  // more is added: 1 + 5 + 1 = 7.
  EXPECT_EQ(r.size(), 7u) << "e - k + bound(new) + 1";
  EXPECT_THROW(Omb_replace_suffix(Omb_lit("a.omb"), Omb_lit(".c"), Omb_lit(".o")), Omb_Core_Invalid_argument);
  EXPECT_THROW(Omb_replace_suffix(Omb_lit("b"), Omb_lit(".omb"), Omb_lit(".o")), Omb_Core_Invalid_argument);
  EXPECT_THROW(Omb_replace_suffix(bytes("a.omb"), Omb_lit(".omb"), Omb_lit(".o")), Omb_Core_Invalid_argument)
      << "the old suffix's NUL is compared too";
  // With no NUL on either side the suffix matches byte for byte.
  EXPECT_EQ(text(Omb_replace_suffix(bytes("x.c"), bytes(".c"), bytes(".h"))), "x.h");
}

TEST(String, Searches) {
  string_t s = Omb_lit("hello");
  // Results are compared by curr, since a search answers a position in the same buffer. l is at 2
  // and 3, which separates the first match from the last.
  EXPECT_EQ(Omb_strchr(s, 'l').curr, s.curr + 2);
  EXPECT_EQ(Omb_mstrchr(s, 'l').curr, s.curr + 2);
  EXPECT_EQ(Omb_strrchr(s, 'l').curr, s.curr + 3);
  EXPECT_EQ(Omb_mstrrchr(s, 'h').curr, s.curr);
  EXPECT_TRUE(Omb_strchr(s, 0).is_null()) << "the NUL is never found";
  EXPECT_TRUE(Omb_strrchr(s, 0).is_null());
  EXPECT_TRUE(Omb_strchr(s, 'z').is_null());
  string_t hidden = bytes(std::string("ab\0c", 4));
  EXPECT_TRUE(Omb_strchr(hidden, 'c').is_null()) << "after the content";
  // o is at index 4 of 6 bytes, so o and the NUL remain.
  EXPECT_EQ(Omb_strchr(s, 'o').size(), 2u) << "the result keeps the buffer's bound";

  // The order within the set does not matter: l at 2 is found before o at 4.
  EXPECT_EQ(Omb_strpbrk(s, Omb_lit("ol")).curr, s.curr + 2);
  EXPECT_EQ(Omb_mstrpbrk(s, bytes("o")).curr, s.curr + 4);
  EXPECT_TRUE(Omb_strpbrk(s, Omb_lit("xyz")).is_null());
  EXPECT_TRUE(Omb_strpbrk(s, Omb_lit("")).is_null()) << "the set's NUL matches no content byte";

  EXPECT_EQ(Omb_strspn(s, Omb_lit("eh")), 2u);
  EXPECT_EQ(Omb_strcspn(s, Omb_lit("lo")), 2u);
  EXPECT_EQ(Omb_strcspn(s, Omb_lit("")), 5u);
  // Each letter is in the set, so the count stops only at the end of the content.
  EXPECT_EQ(Omb_strspn(s, Omb_lit("helo")), 5u);

  string_t hay = Omb_lit("aab");
  // The match begins at the first a and fails on the second, so the search has to start again one
  // byte later.
  EXPECT_EQ(Omb_strstr(hay, Omb_lit("ab")).curr, hay.curr + 1);
  EXPECT_EQ(Omb_strstr(hay, Omb_lit("")).curr, hay.curr) << "the empty needle";
  EXPECT_TRUE(Omb_strstr(hay, Omb_lit("abc")).is_null());
  EXPECT_TRUE(Omb_strstr(hay, Omb_lit("ba")).is_null());
  string_t hay2 = Omb_lit("xabab");
  EXPECT_EQ(Omb_mstrstr(hay2, bytes("ab")).curr, hay2.curr + 1) << "an unterminated needle";
  try {
    Omb_strstr(string_t(), Omb_lit("a"));
    // Without this a call that returns normally would skip the handler and the test would pass.
    ADD_FAILURE() << "a null haystack must throw";
  } catch (const Omb_Core_Invalid_argument &e) {
    EXPECT_EQ(text(e.msg), "strstr");
  }
  try {
    Omb_mstrstr(hay, string_t());
    ADD_FAILURE() << "a null needle must throw";
  } catch (const Omb_Core_Invalid_argument &e) {
    EXPECT_EQ(text(e.msg), "mstrstr");
  }
}

TEST(String, StrtokResumesAndClears) {
  // The buffer is a heap copy because strtok writes NULs into it. A null first argument continues
  // from the place the previous call left, so the order of these calls matters.
  string_t buf = lit("  a b");
  string_t delims = Omb_lit(" ");
  string_t t1 = Omb_strtok(buf, delims);
  EXPECT_EQ(text(t1), "a");
  EXPECT_EQ(t1.curr, buf.curr + 2) << "a pointer into the buffer";
  EXPECT_EQ(text(Omb_strtok(string_t(), delims)), "b");
  EXPECT_TRUE(Omb_strtok(string_t(), delims).is_null());
  EXPECT_TRUE(Omb_strtok(string_t(), delims).is_null()) << "stays exhausted";

  string_t only = lit(" ,, ");
  EXPECT_TRUE(Omb_strtok(only, Omb_lit(" ,")).is_null());
  // A new buffer replaces the exhausted one. The comma after x and the one after y become NULs,
  // while the second comma is skipped and stays, and the empty field yields no token.
  string_t csv = lit("x,,y,");
  EXPECT_EQ(text(Omb_strtok(csv, Omb_lit(","))), "x");
  EXPECT_EQ(text(Omb_strtok(string_t(), Omb_lit(","))), "y");
  EXPECT_TRUE(Omb_strtok(string_t(), Omb_lit(",")).is_null());
  EXPECT_EQ(all(csv), std::string("x\0,y\0\0", 6));
}

TEST(String, ExplodeAndImplode) {
  // Stops at the first NUL, so the c is not in the list and the length is 2.
  list_t<char> l = Omb_explode(bytes(std::string("ab\0c", 4)));
  ASSERT_EQ(Omb_List_length(l), 2);
  EXPECT_EQ(l->hd, 'a');
  EXPECT_EQ(l->tl->hd, 'b');
  EXPECT_EQ(Omb_explode(Omb_lit("")), nullptr);
  EXPECT_EQ(all(Omb_implode(Omb_List_list('x', 'y', 'z'))), std::string("xyz\0", 4));
  EXPECT_EQ(all(Omb_implode(Omb_List_list<char>())), std::string("\0", 1));
}

TEST(String, MemoryOperations) {
  string_t d = bytes("......");
  Omb__memcpy(d, Omb_lit("abc"), 3, 1);
  EXPECT_EQ(all(d), "abc...");
  EXPECT_THROW(Omb__memcpy(d, Omb_lit("abc"), 5, 1), Omb_Core_Invalid_argument) << "the source holds 4";
  EXPECT_THROW(Omb__memcpy(bytes("ab"), Omb_lit("abc"), 3, 1), Omb_Core_Invalid_argument);
  EXPECT_EQ(all(d), "abc...") << "unchanged after a refused copy";
  // Source and destination overlap: "abc." moves up by one byte. A plain forward copy would read
  // bytes it had already overwritten and repeat the a.
  Omb__memmove(d + 1, d, 4, 1);
  EXPECT_EQ(all(d), "aabc..");
  // The source comes first here, the reverse of memcpy and memmove.
  Omb__bcopy(Omb_lit("XY"), d + 4, 2, 1);
  EXPECT_EQ(all(d), "aabcXY");

  int src[3] = {1, 2, 3}, dst[3] = {};
  // The count is in elements and the last argument is their size, so three ints are copied whole.
  Omb__memcpy(Omb_Core_mkfat(dst, 3), Omb_Core_mkfat(src, 3), 3, sizeof(int));
  EXPECT_EQ(dst[2], 3);
  EXPECT_THROW(Omb__memcpy(Omb_Core_mkfat(dst, 2), Omb_Core_mkfat(src, 3), 3, sizeof(int)), Omb_Core_Invalid_argument);

  // The texts name the operation, memmove's as "memove".
  struct Case {
    const char *want;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*op)();
  };
  // The rows reach the refusal in different ways: a null string, a destination with no room, a
  // count above the bound, or a start behind the end.
  const Case texts[] = {
      {"memcpy", [] { Omb__memcpy(string_t(), Omb_lit("a"), 1, 1); }},
      {"memove", [] { Omb__memmove(bytes("a"), string_t(), 1, 1); }},
      {"bcopy", [] { Omb__bcopy(Omb_lit("a"), bytes(""), 1, 1); }},
      {"memcmp", [] { Omb_memcmp(Omb_lit("a"), Omb_lit("b"), 3); }},
      {"memchr", [] { Omb_memchr(string_t(), 'a', 1); }},
      {"mmemchr", [] { Omb_mmemchr(Omb_lit("a"), 'a', 3); }},
      {"memset", [] { Omb_memset(bytes("ab"), 'x', 3); }},
      {"bzero", [] { Omb_bzero(bytes("ab") + 3, 1); }},
  };
  for (auto &c : texts) {
    try {
      c.op();
      ADD_FAILURE() << c.want << " did not throw";
    } catch (const Omb_Core_Invalid_argument &e) {
      EXPECT_EQ(text(e.msg), c.want);
    }
  }
  // A count of 0 does not excuse a position outside the buffer: 3 is beyond the end of two bytes,
  // while 2 is the end itself and is accepted.
  EXPECT_THROW(Omb_memset(bytes("ab") + 3, 'x', 0), Omb_Array_bounds) << "nothing to touch, outside the buffer";
  EXPECT_EQ(Omb_memset(bytes("ab") + 2, 'x', 0).size(), 0u) << "at the end with nothing to touch";

  EXPECT_EQ(Omb_memcmp(bytes(b200), Omb_lit("a"), 1), 1) << "unsigned bytes: 200 above a";
  EXPECT_LT(Omb_strcmp(bytes(b200), Omb_lit("a")), 0) << "signed bytes: 200 below a";
  EXPECT_EQ(Omb_memcmp(bytes(std::string("a\0b", 3)), bytes(std::string("a\0c", 3)), 3), -1) << "past NULs";
  EXPECT_EQ(Omb_memcmp(Omb_lit("ab"), Omb_lit("ac"), 1), 0);

  string_t m = bytes(std::string("ab\0cd", 5));
  EXPECT_EQ(Omb_memchr(m, 'c', 5).curr, m.curr + 3) << "searches past a NUL";
  // The count limits the search to indexes 0 to 2, and c is at 3.
  EXPECT_TRUE(Omb_memchr(m, 'c', 3).is_null());
  // A NUL can be found here, unlike with strchr.
  EXPECT_EQ(Omb_mmemchr(m, 0, 5).curr, m.curr + 2);

  string_t z = bytes("abcd");
  // The result is the position passed in, not the start of the buffer, and just the bytes at 1 and
  // 2 change.
  EXPECT_EQ(Omb_memset(z + 1, 'x', 2).curr, z.curr + 1);
  EXPECT_EQ(all(z), "axxd");
  Omb_bzero(z, 4);
  EXPECT_EQ(all(z), std::string(4, '\0'));
}

}  // namespace
