/* Wide characters and their strings, and conversions from and to
   multibyte characters. Wide strings are zero-terminated; the functions that
   fill or read a buffer of a given length take it bounded and throw
   Array_bounds when the length runs past it. */
#ifndef __omb_wchar_h
#define __omb_wchar_h
#define __omb_need_size_t
#define __omb_need_wchar_t
#define __omb_need_wint_t
#define __omb_need_mbstate_t
#define __omb_need_FILE
#define __omb_need_va_list
#include <ombrane/types.h>
#include <ombrane/bounds.h>
#define WCHAR_MIN __omb_v_WCHAR_MIN
#define WCHAR_MAX __omb_v_WCHAR_MAX
#define WEOF __omb_v_WEOF
extern "C" {
struct tm;

/* Formatted wide input and output. The forms that take their arguments as
   C varargs are left out: nothing checks a wide format against its
   arguments, so a conversion could read what was never passed. */
int vfwprintf(FILE @, const wchar_t @@zeroterm, va_list);
int vfwscanf(FILE @, const wchar_t @@zeroterm, va_list);
int vswscanf(const wchar_t @@zeroterm, const wchar_t @@zeroterm, va_list);
int vwprintf(const wchar_t @@zeroterm, va_list);
int vwscanf(const wchar_t @@zeroterm, va_list);

/* Wide characters of streams. */
wint_t fgetwc(FILE @);
wint_t fputwc(wchar_t, FILE @);
int fputws(const wchar_t @@zeroterm, FILE @);
int fwide(FILE @, int);
wint_t getwc(FILE @);
wint_t getwchar(void);
wint_t putwc(wchar_t, FILE @);
wint_t putwchar(wchar_t);
wint_t ungetwc(wint_t, FILE @);

/* Numeric conversions. */
double wcstod(const wchar_t @@zeroterm, wchar_t *@zeroterm *);
float wcstof(const wchar_t @@zeroterm, wchar_t *@zeroterm *);
long double wcstold(const wchar_t @@zeroterm, wchar_t *@zeroterm *);
long wcstol(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);
long long wcstoll(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);
unsigned long wcstoul(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);
unsigned long long wcstoull(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);

/* Wide strings, zero-terminated and never null. */
int wcscmp(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
int wcscoll(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
int wcsncmp(const wchar_t @@zeroterm, const wchar_t @@zeroterm, size_t);
wchar_t *@zeroterm wcschr(const wchar_t @@zeroterm, wchar_t);
size_t wcscspn(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
size_t wcslen(const wchar_t @@zeroterm);
wchar_t *@zeroterm wcspbrk(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
wchar_t *@zeroterm wcsrchr(const wchar_t @@zeroterm, wchar_t);
size_t wcsspn(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
wchar_t *@zeroterm wcsstr(const wchar_t @@zeroterm, const wchar_t @@zeroterm);
wchar_t *@zeroterm wcstok(wchar_t *@zeroterm, const wchar_t @@zeroterm, wchar_t *@zeroterm @);

/* Conversions between multibyte and wide characters. */
wint_t btowc(int);
int wctob(wint_t);
int mbsinit(const mbstate_t *);
size_t mbrlen(const char *, size_t, mbstate_t *);
size_t mbrtowc(wchar_t *, const char *, size_t, mbstate_t *);
}

namespace ombrane_c {
extern "C" {
int vswprintf(wchar_t *@nozeroterm, size_t, const wchar_t @@zeroterm, va_list);
wchar_t *fgetws(wchar_t @@nozeroterm, int, FILE @);
wchar_t @wcscpy(wchar_t @@zeroterm, const wchar_t @@zeroterm);
wchar_t @wcsncpy(wchar_t @@nozeroterm, const wchar_t @@zeroterm, size_t);
wchar_t @wcscat(wchar_t @@zeroterm, const wchar_t @@zeroterm);
wchar_t @wcsncat(wchar_t @@zeroterm, const wchar_t @@zeroterm, size_t);
size_t wcsxfrm(wchar_t *@nozeroterm, const wchar_t @@zeroterm, size_t);
int wmemcmp(const wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemcpy(wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemmove(wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemset(wchar_t @@nozeroterm, wchar_t, size_t);
size_t wcsftime(wchar_t @@nozeroterm, size_t, const wchar_t @@zeroterm, const struct tm @);
size_t wcrtomb(char *@nozeroterm, wchar_t, mbstate_t *);
size_t mbsrtowcs(wchar_t *@nozeroterm, const char *@, size_t, mbstate_t *);
size_t wcsrtombs(char *@nozeroterm, const wchar_t *@zeroterm @, size_t, mbstate_t *);
}
}

/* The C view of n wide characters of a buffer, null when n is 0. */
static inline wchar_t *@nozeroterm`r __omb_wchars(wchar_t ?@nozeroterm`r b, size_t n) {
  if (n > numelts(b)) throw new Array_bounds;
  if (n == 0) return NULL;
  return (wchar_t @@nozeroterm)b;
}

/* Formatted wide output into a buffer of n wide characters. */
static inline int vswprintf(wchar_t ?@nozeroterm s, size_t n, const wchar_t @@zeroterm fmt, va_list ap) {
  return ombrane_c::vswprintf(__omb_wchars(s, n), n, fmt, ap);
}

/* A line of at most n - 1 wide characters and its terminator; the buffer, or
   null at the end of the stream. */
static inline wchar_t ?@nozeroterm`r fgetws(wchar_t ?@nozeroterm`r s, int n, FILE @f) {
  if (n < 0 || (size_t)n > numelts(s)) throw new Array_bounds;
  if (n == 0) return NULL;
  if (ombrane_c::fgetws((wchar_t @@nozeroterm)s, n, f) == NULL) return NULL;
  return s;
}

/* Wide strings: the destination is zero-terminated and keeps its
   terminator. */
static inline wchar_t ?@zeroterm`r wcscpy(wchar_t ?@zeroterm`r d, const wchar_t @@zeroterm s) {
  if (wcslen(s) >= numelts(d)) throw new Array_bounds;
  ombrane_c::wcscpy((wchar_t @@zeroterm)d, s);
  return d;
}
static inline wchar_t ?@zeroterm`r wcscat(wchar_t ?@zeroterm`r d, const wchar_t @@zeroterm s) {
  size_t used = wcslen((const wchar_t @@zeroterm)d);
  if (wcslen(s) >= numelts(d) - used) throw new Array_bounds;
  ombrane_c::wcscat((wchar_t @@zeroterm)d, s);
  return d;
}
static inline wchar_t ?@zeroterm`r wcsncat(wchar_t ?@zeroterm`r d, const wchar_t @@zeroterm s, size_t n) {
  size_t used = wcslen((const wchar_t @@zeroterm)d);
  size_t add = wcslen(s);
  if (add > n) add = n;
  if (add >= numelts(d) - used) throw new Array_bounds;
  ombrane_c::wcsncat((wchar_t @@zeroterm)d, s, n);
  return d;
}
/* Exactly n wide characters are written, padded with zeros. */
static inline wchar_t ?@nozeroterm`r wcsncpy(wchar_t ?@nozeroterm`r d, const wchar_t @@zeroterm s, size_t n) {
  if (n > numelts(d)) throw new Array_bounds;
  if (n != 0) ombrane_c::wcsncpy((wchar_t @@nozeroterm)d, s, n);
  return d;
}
static inline size_t wcsxfrm(wchar_t ?@nozeroterm d, const wchar_t @@zeroterm s, size_t n) {
  return ombrane_c::wcsxfrm(__omb_wchars(d, n), s, n);
}
static inline size_t wcsftime(wchar_t ?@nozeroterm s, size_t max, const wchar_t @@zeroterm fmt, const struct tm @t) {
  if (max > numelts(s)) throw new Array_bounds;
  if (max == 0) return 0;
  return ombrane_c::wcsftime((wchar_t @@nozeroterm)s, max, fmt, t);
}

/* Wide blocks: n wide characters of each buffer. */
static inline wchar_t ?@nozeroterm`r wmemchr(wchar_t ?@nozeroterm`r s, wchar_t c, size_t n) {
  if (n > numelts(s)) throw new Array_bounds;
  for (size_t i = 0; i < n; i++)
    if (s[i] == c) return s + i;
  return NULL;
}
static inline int wmemcmp(const wchar_t ?@nozeroterm p, const wchar_t ?@nozeroterm q, size_t n) {
  if (n > numelts(p) || n > numelts(q)) throw new Array_bounds;
  if (n == 0) return 0;
  return ombrane_c::wmemcmp((const wchar_t @@nozeroterm)p, (const wchar_t @@nozeroterm)q, n);
}
static inline wchar_t ?@nozeroterm`r wmemcpy(wchar_t ?@nozeroterm`r d, const wchar_t ?@nozeroterm s, size_t n) {
  if (n > numelts(d) || n > numelts(s)) throw new Array_bounds;
  if (n != 0) ombrane_c::wmemcpy((wchar_t @@nozeroterm)d, (const wchar_t @@nozeroterm)s, n);
  return d;
}
static inline wchar_t ?@nozeroterm`r wmemmove(wchar_t ?@nozeroterm`r d, const wchar_t ?@nozeroterm s, size_t n) {
  if (n > numelts(d) || n > numelts(s)) throw new Array_bounds;
  if (n != 0) ombrane_c::wmemmove((wchar_t @@nozeroterm)d, (const wchar_t @@nozeroterm)s, n);
  return d;
}
static inline wchar_t ?@nozeroterm`r wmemset(wchar_t ?@nozeroterm`r d, wchar_t c, size_t n) {
  if (n > numelts(d)) throw new Array_bounds;
  if (n != 0) ombrane_c::wmemset((wchar_t @@nozeroterm)d, c, n);
  return d;
}

/* Conversions into a buffer: the character's bytes are made in a buffer of
   the longest a character can take, then copied into s when they fit; the
   string conversions write at most n elements of a non-null destination. */
static inline size_t wcrtomb(char ?@nozeroterm s, wchar_t wc, mbstate_t *ps) {
  if (s == NULL) return ombrane_c::wcrtomb(NULL, wc, ps);
  char bytes[__omb_v_MB_LEN_MAX];
  size_t n = ombrane_c::wcrtomb(bytes, wc, ps);
  if (n != (size_t)-1) {
    if (n > numelts(s)) throw new Array_bounds;
    for (size_t i = 0; i < n; i++) s[i] = bytes[i];
  }
  return n;
}
static inline size_t mbsrtowcs(wchar_t ?@nozeroterm d, const char *@ src, size_t n, mbstate_t *ps) {
  if (d == NULL) return ombrane_c::mbsrtowcs(NULL, src, 0, ps);
  return ombrane_c::mbsrtowcs(__omb_wchars(d, n), src, n, ps);
}
static inline size_t wcsrtombs(char ?@nozeroterm d, const wchar_t *@zeroterm @src, size_t n, mbstate_t *ps) {
  if (d == NULL) return ombrane_c::wcsrtombs(NULL, src, 0, ps);
  return ombrane_c::wcsrtombs(__omb_chars(d, n), src, n, ps);
}
#endif
