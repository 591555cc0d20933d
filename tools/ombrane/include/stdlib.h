/* General utilities: conversions, random numbers, memory, the environment,
   searching and sorting, integer arithmetic and characters. malloc and
   calloc are part of the language, and so is their memory: the collector
   owns it, so free gives nothing back to the C library, and there is no
   realloc (allocate anew and copy). The functions that take an array or a
   buffer and a length take it bounded and throw Array_bounds when the length
   runs past it. */
#ifndef __omb_stdlib_h
#define __omb_stdlib_h
#define __omb_need_size_t
#define __omb_need_wchar_t
#include <ombrane/types.h>
#include <ombrane/bounds.h>
#define EXIT_SUCCESS __omb_v_EXIT_SUCCESS
#define EXIT_FAILURE __omb_v_EXIT_FAILURE
#define RAND_MAX __omb_v_RAND_MAX
extern "C" {
typedef struct {
  int quot; __omb_pad(div_t, quot)
  int rem; __omb_pad(div_t, rem)
} div_t;
typedef struct {
  long quot; __omb_pad(ldiv_t, quot)
  long rem; __omb_pad(ldiv_t, rem)
} ldiv_t;
typedef struct {
  long long quot; __omb_pad(lldiv_t, quot)
  long long rem; __omb_pad(lldiv_t, rem)
} lldiv_t;

/* Numeric conversions. */
double atof(const char @);
int atoi(const char @);
long atol(const char @);
long long atoll(const char @);
double strtod(const char @, char **);
float strtof(const char @, char **);
long double strtold(const char @, char **);
long strtol(const char @, char **, int);
long long strtoll(const char @, char **, int);
unsigned long strtoul(const char @, char **, int);
unsigned long long strtoull(const char @, char **, int);

/* Random numbers. */
int rand(void);
void srand(unsigned int);

/* The environment. */
void abort(void) __attribute__((noreturn));
int atexit(void (@`H)(void));
void exit(int) __attribute__((noreturn));
void _Exit(int) __attribute__((noreturn));
char *getenv(const char @);
int setenv(const char @, const char @, int);
int unsetenv(const char @);
int system(const char *);

/* Integer arithmetic. */
int abs(int);
long labs(long);
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);

/* Multibyte characters. */
int mblen(const char *, size_t);
int mbtowc(wchar_t *, const char *, size_t);
}

namespace ombrane_c {
extern "C" {
const `a *`r bsearch(const `a @, const `a @@nozeroterm`r, size_t, size_t, int (@)(const `a @, const `a @));
void qsort(`a @@nozeroterm, size_t, size_t, int (@)(const `a @, const `a @));
int wctomb(char *@nozeroterm, wchar_t);
size_t mbstowcs(wchar_t *@nozeroterm, const char @, size_t);
size_t wcstombs(char *@nozeroterm, const wchar_t @@zeroterm, size_t);
}
}

/* Memory. An alias-free pointer given to free is consumed, so that no later
   use of it is accepted; the collector takes back the memory of every
   pointer once nothing reaches it. */
static inline void free(const `a ?@nozeroterm@aqual(`q) p : RESTRICTED >= `q) __attribute__((consume(1))) {}

/* Searching and sorting: n elements of size bytes each. The size must be
   that of the array's element, else the C library would move and compare
   bytes across the elements' bounds (splitting the pointers they hold) and
   hand the comparison an element that runs past the array: qsort and
   bsearch are macros that compare the size with the element's where the
   call is written, and pass a size that no array can hold when they differ,
   so that the checked function throws Array_bounds. */
#define __omb_tied_size(base, size) \
  ({ size_t __omb_z = (size); __omb_z == __omb_elt_size(base) ? __omb_z : (size_t)-1; })
#define qsort(base, n, size, cmp) __omb_qsort((base), (n), __omb_tied_size(base, size), (cmp))
#define bsearch(key, base, n, size, cmp) __omb_bsearch((key), (base), (n), __omb_tied_size(base, size), (cmp))
static inline void __omb_qsort(`a ?@nozeroterm base, size_t n, size_t size, int (@cmp)(const `a @, const `a @)) {
  if (!__omb_fits(size, n, numelts(base))) throw new Array_bounds;
  if (n == 0 || size == 0) return;
  (ombrane_c::qsort)((`a @@nozeroterm)base, n, size, cmp);
}
static inline const `a *`r __omb_bsearch(const `a @key, const `a ?@nozeroterm`r base, size_t n, size_t size,
                                        int (@cmp)(const `a @, const `a @)) {
  if (!__omb_fits(size, n, numelts(base))) throw new Array_bounds;
  if (n == 0 || size == 0) return NULL;
  return (ombrane_c::bsearch)(key, (const `a @@nozeroterm)base, n, size, cmp);
}

/* Multibyte characters: n elements of the destination; a null destination
   asks for the length only. */
static inline size_t mbstowcs(wchar_t ?@nozeroterm d, const char @s, size_t n) {
  if (d == NULL) return ombrane_c::mbstowcs(NULL, s, 0);
  if (n > numelts(d)) throw new Array_bounds;
  if (n == 0) return 0;
  return ombrane_c::mbstowcs((wchar_t @@nozeroterm)d, s, n);
}
static inline size_t wcstombs(char ?@nozeroterm d, const wchar_t @@zeroterm s, size_t n) {
  if (d == NULL) return ombrane_c::wcstombs(NULL, s, 0);
  return ombrane_c::wcstombs(__omb_chars(d, n), s, n);
}
/* The character's bytes are made in a buffer of the longest a character
   can take, then copied into s when they fit. */
static inline int wctomb(char ?@nozeroterm s, wchar_t wc) {
  if (s == NULL) return ombrane_c::wctomb(NULL, wc);
  char bytes[__omb_v_MB_LEN_MAX];
  int n = ombrane_c::wctomb(bytes, wc);
  if (n > 0) {
    if ((size_t)n > numelts(s)) throw new Array_bounds;
    for (int i = 0; i < n; i++) s[i] = bytes[i];
  }
  return n;
}
#endif
