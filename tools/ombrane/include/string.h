/* Strings and memory blocks. Strings are zero-terminated and never null;
   blocks of a given length are not zero-terminated. Every function that
   writes or reads a given length takes its buffer bounded and throws
   Array_bounds when the length runs past it, and strcpy and strcat throw
   when the copy would not fit: none of them writes or reads beyond the
   buffer. */
#ifndef __omb_string_h
#define __omb_string_h
#define __omb_need_size_t
#include <ombrane/types.h>
#include <ombrane/bounds.h>
namespace ombrane_c {
extern "C" {
void @memcpy(void @@nozeroterm, const void @@nozeroterm, size_t);
void @memmove(void @@nozeroterm, const void @@nozeroterm, size_t);
void @memset(void @@nozeroterm, int, size_t);
int memcmp(const void @@nozeroterm, const void @@nozeroterm, size_t);
char @strcpy(char @, const char @);
char @strncpy(char @@nozeroterm, const char @, size_t);
char @strcat(char @, const char @);
char @strncat(char @, const char @, size_t);
size_t strxfrm(char *@nozeroterm, const char @, size_t);
}
}
extern "C" {
int strcmp(const char @, const char @);
int strncmp(const char @, const char @, size_t);
int strcoll(const char @, const char @);
char *strchr(const char @, int);
char *strrchr(const char @, int);
size_t strcspn(const char @, const char @);
size_t strspn(const char @, const char @);
char *strpbrk(const char @, const char @);
char *strstr(const char @, const char @);
char *strtok(char *, const char @);
char @strerror(int);
size_t strlen(const char @);
char *strdup(const char @);
char *strndup(const char @, size_t);
size_t strnlen(const char @, size_t);
}

/* Blocks: n bytes of each buffer. memcpy, memmove and memset are macros
   that refuse a destination whose elements hold pointers, then call the
   checked function; the source has the destination's element type. */
#define memcpy(d, s, n) (__omb_plain_bytes(d), __omb_memcpy((d), (s), (n)))
#define memmove(d, s, n) (__omb_plain_bytes(d), __omb_memmove((d), (s), (n)))
#define memset(d, c, n) (__omb_plain_bytes(d), __omb_memset((d), (c), (n)))
static inline `a ?@nozeroterm`r __omb_memcpy(`a ?@nozeroterm`r d, const `a ?@nozeroterm s, size_t n) {
  if (n > numelts(d) || n > numelts(s)) throw new Array_bounds;
  if (n != 0) (ombrane_c::memcpy)((void @@nozeroterm)d, (const void @@nozeroterm)s, n);
  return d;
}
static inline `a ?@nozeroterm`r __omb_memmove(`a ?@nozeroterm`r d, const `a ?@nozeroterm s, size_t n) {
  if (n > numelts(d) || n > numelts(s)) throw new Array_bounds;
  if (n != 0) (ombrane_c::memmove)((void @@nozeroterm)d, (const void @@nozeroterm)s, n);
  return d;
}
static inline `a ?@nozeroterm`r __omb_memset(`a ?@nozeroterm`r d, int c, size_t n) {
  if (n > numelts(d)) throw new Array_bounds;
  if (n != 0) (ombrane_c::memset)((void @@nozeroterm)d, c, n);
  return d;
}
static inline int memcmp(const `a ?@nozeroterm p, const `b ?@nozeroterm q, size_t n) {
  if (n > numelts(p) || n > numelts(q)) throw new Array_bounds;
  if (n == 0) return 0;
  return ombrane_c::memcmp((const void @@nozeroterm)p, (const void @@nozeroterm)q, n);
}
/* The first of the n characters of s equal to c, or null. */
static inline char ?@nozeroterm`r memchr(char ?@nozeroterm`r s, int c, size_t n) {
  if (n > numelts(s)) throw new Array_bounds;
  for (size_t i = 0; i < n; i++)
    if (s[i] == (char)c) return s + i;
  return NULL;
}

/* Strings: the destination is zero-terminated and keeps its terminator. */
static inline char ?`r strcpy(char ?`r d, const char @s) {
  if (strlen(s) >= numelts(d)) throw new Array_bounds;
  ombrane_c::strcpy((char @)d, s);
  return d;
}
static inline char ?`r strcat(char ?`r d, const char @s) {
  size_t used = strlen((const char @)d);
  if (strlen(s) >= numelts(d) - used) throw new Array_bounds;
  ombrane_c::strcat((char @)d, s);
  return d;
}
/* At most n characters of s, then a terminator. */
static inline char ?`r strncat(char ?`r d, const char @s, size_t n) {
  size_t used = strlen((const char @)d);
  if (strnlen(s, n) >= numelts(d) - used) throw new Array_bounds;
  ombrane_c::strncat((char @)d, s, n);
  return d;
}
/* Exactly n characters are written, padded with zeros. */
static inline char ?@nozeroterm`r strncpy(char ?@nozeroterm`r d, const char @s, size_t n) {
  if (n > numelts(d)) throw new Array_bounds;
  if (n != 0) ombrane_c::strncpy((char @@nozeroterm)d, s, n);
  return d;
}
static inline size_t strxfrm(char ?@nozeroterm d, const char @s, size_t n) {
  return ombrane_c::strxfrm(__omb_chars(d, n), s, n);
}
#endif
