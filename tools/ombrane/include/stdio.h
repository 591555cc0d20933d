/* Input and output: streams, files and formatted text. A stream is never
   null where a function uses it; the printf and scanf families carry the
   format attribute, so their calls are checked against the format. The
   functions that fill or read a buffer take it bounded and throw
   Array_bounds when their length runs past it; sprintf and vsprintf are
   bounded by their buffer and throw when the text would not fit. */
#ifndef __omb_stdio_h
#define __omb_stdio_h
#define __omb_need_size_t
#define __omb_need_FILE
#define __omb_need_va_list
#define __omb_need_mbstate_t
#include <ombrane/types.h>
#include <ombrane/bounds.h>
#define EOF __omb_v_EOF
#define BUFSIZ __omb_v_BUFSIZ
#define FILENAME_MAX __omb_v_FILENAME_MAX
#define FOPEN_MAX __omb_v_FOPEN_MAX
#define L_tmpnam __omb_v_L_tmpnam
#define TMP_MAX __omb_v_TMP_MAX
#define SEEK_SET __omb_v_SEEK_SET
#define SEEK_CUR __omb_v_SEEK_CUR
#define SEEK_END __omb_v_SEEK_END
#define _IOFBF __omb_v__IOFBF
#define _IOLBF __omb_v__IOLBF
#define _IONBF __omb_v__IONBF
extern "C" {
typedef struct { int __omb_opaque[__omb_w_fpos_t]; } fpos_t;
extern FILE @stdin;
extern FILE @stdout;
extern FILE @stderr;

/* Files. */
int remove(const char @);
int rename(const char @, const char @);
FILE *tmpfile(void);
FILE *fopen(const char @, const char @);
FILE *freopen(const char *, const char @, FILE @);
FILE *fdopen(int, const char @);
int fclose(FILE @);
int fflush(FILE *);
int fileno(FILE @);

/* Formatted output and input. */
int printf(const char @, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE @, const char @, ...) __attribute__((format(printf, 2, 3)));
int vprintf(const char @, va_list);
int vfprintf(FILE @, const char @, va_list);
int scanf(const char @, ...) __attribute__((format(scanf, 1, 2)));
int fscanf(FILE @, const char @, ...) __attribute__((format(scanf, 2, 3)));
int sscanf(const char @, const char @, ...) __attribute__((format(scanf, 2, 3)));
int vscanf(const char @, va_list);
int vfscanf(FILE @, const char @, va_list);
int vsscanf(const char @, const char @, va_list);

/* Characters and lines. */
int fgetc(FILE @);
int fputc(int, FILE @);
int fputs(const char @, FILE @);
int getc(FILE @);
int getchar(void);
int putc(int, FILE @);
int putchar(int);
int puts(const char @);
int ungetc(int, FILE @);

/* Positions. */
int fgetpos(FILE @, fpos_t @);
int fseek(FILE @, long, int);
int fsetpos(FILE @, const fpos_t @);
long ftell(FILE @);
void rewind(FILE @);

/* Errors. */
void clearerr(FILE @);
int feof(FILE @);
int ferror(FILE @);
void perror(const char *);
}

namespace ombrane_c {
extern "C" {
char *tmpnam(char *@nozeroterm);
int setvbuf(FILE @, char *@nozeroterm, int, size_t);
int snprintf(char *@nozeroterm, size_t, const char @, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf(char *@nozeroterm, size_t, const char @, va_list);
char *fgets(char @@nozeroterm, int, FILE @);
size_t fread(void @@nozeroterm, size_t, size_t, FILE @);
size_t fwrite(const void @@nozeroterm, size_t, size_t, FILE @);
}
}

/* A name of L_tmpnam characters at least is written into a buffer. */
static inline char *tmpnam(char ?@nozeroterm s) {
  if (s == NULL) return ombrane_c::tmpnam(NULL);
  return ombrane_c::tmpnam(__omb_chars(s, L_tmpnam));
}
/* A stream's buffer must outlive the stream, which the C library keeps where
   the collector does not look: the buffer given is checked for its size,
   and the C library allocates a buffer of that size of its own. */
static inline int setvbuf(FILE @f, char ?@nozeroterm buf, int mode, size_t size) {
  if (buf != NULL && size > numelts(buf)) throw new Array_bounds;
  return ombrane_c::setvbuf(f, NULL, mode, size);
}
static inline void setbuf(FILE @f, char ?@nozeroterm buf) {
  setvbuf(f, buf, buf == NULL ? _IONBF : _IOFBF, BUFSIZ);
}

/* Formatted output into a buffer: at most n characters with the terminator;
   the result is the length the whole text needs. The formatting functions
   with variable arguments are macros, so that the C function still sees the
   arguments and its format check still applies; they name each argument
   once. */
#define snprintf(s, n, ...) \
  ({ size_t __omb_n = (n); ombrane_c::snprintf(__omb_chars((s), __omb_n), __omb_n, __VA_ARGS__); })
static inline int vsnprintf(char ?@nozeroterm s, size_t n, const char @fmt, va_list ap) {
  return ombrane_c::vsnprintf(__omb_chars(s, n), n, fmt, ap);
}
/* The whole text with its terminator must fit in the buffer; a longer one is
   cut at the buffer's end and Array_bounds is thrown. */
static inline int __omb_fitted(int written, size_t room) {
  if (written >= 0 && (size_t)written >= room) throw new Array_bounds;
  return written;
}
#define sprintf(s, ...)                                                                 \
  ({ char ?@nozeroterm __omb_s = (s);                                                     \
     size_t __omb_n = numelts(__omb_s);                                                   \
     __omb_fitted((ombrane_c::snprintf)(__omb_chars(__omb_s, __omb_n), __omb_n, __VA_ARGS__), __omb_n); })
static inline int vsprintf(char ?@nozeroterm s, const char @fmt, va_list ap) {
  size_t n = numelts(s);
  return __omb_fitted(ombrane_c::vsnprintf(__omb_chars(s, n), n, fmt, ap), n);
}

/* A line of at most n - 1 characters and its terminator; the buffer, or
   null at the end of the stream. */
static inline char ?@nozeroterm`r fgets(char ?@nozeroterm`r s, int n, FILE @f) {
  if (n < 0 || (size_t)n > numelts(s)) throw new Array_bounds;
  if (n == 0) return NULL;
  if (ombrane_c::fgets((char @@nozeroterm)s, n, f) == NULL) return NULL;
  return s;
}

/* Blocks: count elements of size bytes each. fread is a macro that refuses
   a buffer whose elements hold pointers, then calls the checked function. */
#define fread(p, size, count, f) (__omb_plain_bytes(p), __omb_fread((p), (size), (count), (f)))
static inline size_t __omb_fread(`a ?@nozeroterm p, size_t size, size_t count, FILE @f) {
  if (!__omb_fits(size, count, numelts(p))) throw new Array_bounds;
  if (size == 0 || count == 0) return 0;
  return (ombrane_c::fread)((void @@nozeroterm)p, size, count, f);
}
static inline size_t fwrite(const `a ?@nozeroterm p, size_t size, size_t count, FILE @f) {
  if (!__omb_fits(size, count, numelts(p))) throw new Array_bounds;
  if (size == 0 || count == 0) return 0;
  return ombrane_c::fwrite((const void @@nozeroterm)p, size, count, f);
}
#endif
