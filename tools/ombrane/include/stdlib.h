/* General utilities: conversions, random numbers, memory, the environment,
   searching and sorting, integer arithmetic and characters. malloc and
   calloc are part of the language; free and realloc are the C library's. */
#ifndef __omb_stdlib_h
#define __omb_stdlib_h
#define __omb_need_size_t
#define __omb_need_wchar_t
#include <ombrane/types.h>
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

/* Memory. */
void free(void *);
void *realloc(void *, size_t);

/* The environment. */
void abort(void) __attribute__((noreturn));
int atexit(void (@`H)(void));
void exit(int) __attribute__((noreturn));
void _Exit(int) __attribute__((noreturn));
char *getenv(const char @);
int setenv(const char @, const char @, int);
int unsetenv(const char @);
int system(const char *);

/* Searching and sorting. */
void *bsearch(const void @, const void *@nozeroterm, size_t, size_t, int (@)(const void @, const void @));
void qsort(void *@nozeroterm, size_t, size_t, int (@)(const void @, const void @));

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
int wctomb(char *@nozeroterm, wchar_t);
size_t mbstowcs(wchar_t *@nozeroterm, const char @, size_t);
size_t wcstombs(char *@nozeroterm, const wchar_t @, size_t);
}
#endif
