// Strings: the C library's string and memory functions over bounded strings, and strings built afresh.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "core.h"

// A string has two lengths: its bound (bytes from the current position to the
// end of its buffer, 0 when the position lies outside it) and its content
// length (bytes before the first NUL within the bound). Comparisons treat the
// end of a bound as a NUL; nothing reads or writes outside a bound. Every new
// string is zero-filled. The r forms allocate in the region given first, the
// rq forms also with an alias qualifier; the plain forms in the collected heap.
// The m twins return a pointer through which the found byte may be written;
// otherwise they behave exactly as the plain ones.

// ---------------------------------------------------------------------------
// Lengths and comparisons: negative, zero or positive; bytes compare as signed
// characters unless said otherwise.

// The content length.
std::size_t Omb_strlen(string_t s);
// C string comparison within the bounds; the same position gives 0 at once.
int Omb_strcmp(string_t s, string_t t);
// Omb_strcmp of the strings pointed to.
int Omb_strptrcmp(string_t *s, string_t *t);
// Comparison of at most n bytes of the contents; a short content gives the
// difference of the content lengths.
int Omb_strncmp(string_t s, string_t t, std::size_t n);
// Comparison of every byte of both bounds, NULs included, then of the bounds.
int Omb_zstrcmp(string_t s, string_t t);
// 0 for the same pointer; else Omb_zstrcmp of the strings pointed to.
int Omb_zstrptrcmp(string_t *s, string_t *t);
// -1, 0 or 1 over at most n bytes of the bounds.
int Omb_zstrncmp(string_t s, string_t t, std::size_t n);
// As Omb_strcmp over the contents, each byte passed through toupper.
int Omb_strcasecmp(string_t s, string_t t);
// As Omb_strncmp, each byte passed through toupper.
int Omb_strncasecmp(string_t s, string_t t, std::size_t n);

// ---------------------------------------------------------------------------
// Concatenation and joining

// Appends t's content to s's in s's own buffer, then a NUL when there is
// room; returns s. Invalid_argument ("strcat") when s lacks the room. The last
// byte of s must stay NUL (Omb_Array_bounds).
string_t Omb_strcat(string_t s, string_t t);
// A new string of bound len(s) + len(t) + 1 holding both contents.
string_t Omb_strconcat(string_t s, string_t t);
string_t Omb_rstrconcat(region_t r, string_t s, string_t t);
// A new string holding all contents in order, NUL-terminated; bound 1 for the empty list.
string_t Omb_strconcat_l(list_t<string_t *> strs);
string_t Omb_rstrconcat_l(region_t r, list_t<string_t *> strs);
// The parts' contents joined into a new string shaped as Omb_aprintf shapes
// its result: the characters, then two zero bytes (bound length + 2); so a
// text joined here is the very text, bound and all, a formatted one was.
string_t Omb_strconcat_parts(std::initializer_list<string_t> parts);
// The contents joined by the separator's content, NUL-terminated; the empty
// list gives a string of bound 0, one element its duplicate.
string_t Omb_str_sepstr(list_t<string_t *> strs, string_t separator);
string_t Omb_rstr_sepstr(region_t r, list_t<string_t *> strs, string_t separator);

// ---------------------------------------------------------------------------
// Copying and duplication

// Copies t's bytes into s until a NUL is copied or n bytes are done, then
// fills the rest of the n bytes with NULs; returns s. Invalid_argument
// ("strncpy") when either bound is below n.
string_t Omb_strncpy(string_t s, string_t t, std::size_t n);
// Copies exactly n bytes, NULs included; Invalid_argument ("zstrncpy") when either bound is below n.
string_t Omb_zstrncpy(string_t s, string_t t, std::size_t n);
// Copies t's content and its NUL into s; returns s. The last byte of s must stay NUL.
string_t Omb_strcpy(string_t s, string_t t);
// A new string of bound len(s) + 1 holding s's content.
string_t Omb_strdup(string_t s);
string_t Omb_rstrdup(region_t r, string_t s);
string_t Omb_rqstrdup(region_t r, aqual_t q, string_t s);

// ---------------------------------------------------------------------------
// Growing and reallocation

// A new buffer of max(n, bound(s)) bytes holding s's bytes up to its first NUL.
string_t Omb_rqrealloc(region_t r, aqual_t q, string_t s, std::size_t n);
string_t Omb_rrealloc(region_t r, string_t s, std::size_t n);
// A new string of max(n, len(s)) bytes holding s's content; when n does not
// exceed the content length of a terminated s, one more byte keeps it terminated.
string_t Omb_expand(string_t s, std::size_t n);
string_t Omb_rexpand(region_t r, string_t s, std::size_t n);
// The growth step of a string used as a growing buffer: a larger copy when
// s's bound is below n, null when s is large enough; a null s gives a new
// string of max(n, 30) bytes.
string_t Omb_cond_rrealloc_str(region_t r, string_t s, std::size_t n);
// Omb_cond_rrealloc_str in the heap; s itself when it is large enough.
string_t Omb_realloc_str(string_t s, std::size_t n);
// s's heap buffer resized to n bytes, the old bytes kept as far as they fit.
string_t Omb_realloc(string_t s, std::size_t n);

// ---------------------------------------------------------------------------
// Substrings and suffixes

// A new string of bound n + 1: the n bytes of s from start, then a NUL.
// Invalid_argument ("rsubstring") when s has fewer bytes there.
string_t Omb_substring(string_t s, int start, std::size_t n);
string_t Omb_rsubstring(region_t r, string_t s, int start, std::size_t n);
// s without its last bound(old) bytes, which must be old's, followed by the
// bytes of new_suffix and a NUL. Invalid_argument ("replace_suffix") otherwise.
string_t Omb_replace_suffix(string_t s, string_t old_suffix, string_t new_suffix);
string_t Omb_rreplace_suffix(region_t r, string_t s, string_t old_suffix, string_t new_suffix);

// ---------------------------------------------------------------------------
// Searching: a result points into the searched buffer; null when nothing is found.

// The first position of c in s's content; the NUL itself is never found.
string_t Omb_strchr(string_t s, char c);
string_t Omb_mstrchr(string_t s, char c);
// The last position of c in s's content.
string_t Omb_strrchr(string_t s, char c);
string_t Omb_mstrrchr(string_t s, char c);
// The first position in s's content holding any byte of set's bound.
string_t Omb_strpbrk(string_t s, string_t set);
string_t Omb_mstrpbrk(string_t s, string_t set);
// The first position in s where needle's content starts; an empty needle gives s.
string_t Omb_strstr(string_t s, string_t needle);
string_t Omb_mstrstr(string_t s, string_t needle);
// The number of leading content bytes of s that occur (do not occur) in set's bound.
std::size_t Omb_strspn(string_t s, string_t set);
std::size_t Omb_strcspn(string_t s, string_t set);
// The next token of s (or, given a null s, of the string last tokenised),
// its ending delimiter overwritten with NUL; null when no token remains.
string_t Omb_strtok(string_t s, string_t delimiters);

// ---------------------------------------------------------------------------
// Characters and lists

// The characters of s's content, in order.
list_t<char> Omb_explode(string_t s);
list_t<char> Omb_rexplode(region_t r, string_t s);
// A new string of bound length + 1 holding the characters and a NUL.
string_t Omb_implode(list_t<char> chars);

// ---------------------------------------------------------------------------
// Memory operations. Each throws Invalid_argument with its name ("memcpy",
// "memove", "bcopy", "memcmp", "memchr", "mmemchr", "memset", "bzero") when a
// pointer is null or a buffer holds fewer bytes than it touches; with nothing
// to touch, a position outside its buffer fails the bounds check.

namespace omb_string_detail {
// The current address of a buffer checked to hold bytes bytes from it.
void *checked_bytes(const void *curr, const void *base, const void *end, std::size_t bytes, string_t text);
// n * size, or Invalid_argument (text) when the product does not fit.
std::size_t product(std::size_t n, std::size_t size, string_t text);
}  // namespace omb_string_detail

// Copies n * size bytes from s to d; returns d.
template <class T, class U>
Omb_bounded<T> Omb__memcpy(Omb_bounded<T> d, Omb_bounded<U> s, std::size_t n, std::size_t size);
// The same for overlapping buffers.
template <class T, class U>
Omb_bounded<T> Omb__memmove(Omb_bounded<T> d, Omb_bounded<U> s, std::size_t n, std::size_t size);
// Copies n * size bytes from s to d (source first).
template <class T, class U>
void Omb__bcopy(Omb_bounded<U> s, Omb_bounded<T> d, std::size_t n, std::size_t size);
// Compares n bytes as unsigned bytes: -1, 0 or 1 by the first differing byte.
int Omb_memcmp(string_t s, string_t t, std::size_t n);
// The first of the n bytes of s equal to c, or null.
string_t Omb_memchr(string_t s, char c, std::size_t n);
string_t Omb_mmemchr(string_t s, char c, std::size_t n);
// Sets n bytes to c; returns s.
string_t Omb_memset(string_t s, char c, std::size_t n);
// Sets n bytes to 0.
void Omb_bzero(string_t s, std::size_t n);

namespace omb_string_detail {
// Copies bytes bytes; the buffers may overlap.
void copy_bytes(void *d, const void *s, std::size_t bytes);
// Checks both buffers, then copies n * size bytes from s to d.
template <class T, class U>
void copy(Omb_bounded<T> d, Omb_bounded<U> s, std::size_t n, std::size_t size, string_t text) {
  std::size_t bytes = product(n, size, text);
  void *dp = checked_bytes(d.curr, d.base, d.last_plus_one, bytes, text);
  void *sp = checked_bytes(s.curr, s.base, s.last_plus_one, bytes, text);
  copy_bytes(dp, sp, bytes);
}
}  // namespace omb_string_detail

template <class T, class U>
Omb_bounded<T> Omb__memcpy(Omb_bounded<T> d, Omb_bounded<U> s, std::size_t n, std::size_t size) {
  omb_string_detail::copy(d, s, n, size, Omb_lit("memcpy"));
  return d;
}
template <class T, class U>
Omb_bounded<T> Omb__memmove(Omb_bounded<T> d, Omb_bounded<U> s, std::size_t n, std::size_t size) {
  omb_string_detail::copy(d, s, n, size, Omb_lit("memove"));
  return d;
}
template <class T, class U>
void Omb__bcopy(Omb_bounded<U> s, Omb_bounded<T> d, std::size_t n, std::size_t size) {
  omb_string_detail::copy(d, s, n, size, Omb_lit("bcopy"));
}
