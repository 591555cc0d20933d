/* What the standard headers' checked functions share. The C library's
   functions that take a buffer and a length are declared in the namespace
   ombrane_c, out of the program's sight; the headers declare in their place
   functions of the same names that take the buffer bounded, check the length
   against it, and throw Array_bounds before the C function could overflow
   it. A program that wants the C function itself declares it in an extern
   "C" block of its own.

   For a buffer whose element type is a type variable, numelts counts bytes:
   such an element has no size of its own, and the C library's lengths are
   byte counts too. */
#ifndef __omb_bounds_h
#define __omb_bounds_h
#define __omb_need_size_t
#include <ombrane/types.h>

/* The C view of the first n bytes of a buffer: null when n is 0 (the buffer
   may then be empty or null), else the buffer's own address once it is known
   to hold n bytes. */
static inline void *@nozeroterm`r __omb_bytes(`a ?@nozeroterm`r b, size_t n) {
  if (n > numelts(b)) throw new Array_bounds;
  if (n == 0) return NULL;
  return (void @@nozeroterm)b;
}
static inline const void *@nozeroterm`r __omb_cbytes(const `a ?@nozeroterm`r b, size_t n) {
  if (n > numelts(b)) throw new Array_bounds;
  if (n == 0) return NULL;
  return (const void @@nozeroterm)b;
}

/* The same for n characters of a character buffer. */
static inline char *@nozeroterm`r __omb_chars(char ?@nozeroterm`r b, size_t n) {
  if (n > numelts(b)) throw new Array_bounds;
  if (n == 0) return NULL;
  return (char @@nozeroterm)b;
}

/* Functions that write raw bytes into a buffer take it only when its
   elements are plain bits: bytes written over a pointer would forge it. The
   test is made where the call is written, while the element type is known:
   the buffer must convert to bytes, which only a buffer of elements holding
   no pointers does, and its element must have a size, which void (the
   element of a pointer that may point to anything) does not. Neither
   operand of sizeof is evaluated, so the buffer's expression runs once. */
#define __omb_plain_bytes(b) ((void)(sizeof((const char ?@nozeroterm)(b)) + sizeof(*(b))))

/* The size of an element of a buffer, where the call is written: functions
   that take an element size tie it to the buffer's element type. */
#define __omb_elt_size(b) sizeof(*(b))

/* The room of count elements of size bytes each in a buffer of room bytes,
   without the product's overflow. */
static inline int __omb_fits(size_t size, size_t count, size_t room) {
  return count == 0 || size <= room / count;
}
#endif
