/* Run time of the emitted C: bounded pointers, checks, the handler and region frame stack, allocation. */
#ifndef OMBRT_H
#define OMBRT_H

/* Emitted C is built for 32-bit x86 (gcc -m32): int, long and pointers are
   four bytes, long double twelve. */

#include <setjmp.h>
#include <stddef.h>

/* ------------------------------------------------------------------------
   Types the emitted code names */

/* A bounded pointer: the current position and the buffer [base, end) it
   points into. Only accesses are checked; the position may leave the buffer. */
struct _fat_ptr {
  unsigned char *curr;
  unsigned char *base;
  unsigned char *last_plus_one;
};

/* A frame of the run-time stack: a handler or a region. */
struct _RuntimeStack {
  int kind; /* _OMB_HANDLER_FRAME or _OMB_REGION_FRAME */
  struct _RuntimeStack *next;
};
#define _OMB_HANDLER_FRAME 0
#define _OMB_REGION_FRAME 1

/* One exception-handler frame; an arriving exception longjmps to handler. */
struct _handler_cons {
  struct _RuntimeStack s;
  jmp_buf handler;
};

/* A page of a region; the objects follow the header. */
struct _RegionPage {
  struct _RegionPage *next;
  unsigned size; /* bytes after the header */
};

/* One region: an arena of collected pages that the region frees when it ends. */
struct _RegionHandle {
  struct _RuntimeStack s;
  struct _RegionPage *pages; /* newest first */
  unsigned char *offset;     /* the next free byte of the newest page */
  unsigned char *last_plus_one;
  unsigned used_bytes;
  unsigned reap; /* 0: objects may also be freed one by one; 1: a plain arena */
  const char *name;
};

/* The head of every exception value: the address of its tag array, which
   holds the exception's name. */
struct _omb_exn_head {
  char *tag;
};

/* The exceptions the run time raises itself; their tag arrays. */
extern char Omb_Null_Exception[15];
extern char Omb_Array_bounds[13];
extern char Omb_Match_Exception[16];
extern char Omb_Bad_alloc[10];
extern char Omb_Assert_Exception[17];
/* Their values as a catch clause reads them: the tag array's address only. */
struct Omb_Null_Exception_exn_struct {
  char *tag;
};
struct Omb_Array_bounds_exn_struct {
  char *tag;
};
struct Omb_Match_Exception_exn_struct {
  char *tag;
};
struct Omb_Bad_alloc_exn_struct {
  char *tag;
};
struct Omb_Assert_Exception_exn_struct {
  char *tag;
};

/* ------------------------------------------------------------------------
   Exceptions and the frame stack */

#define _OMB_NORETURN __attribute__((noreturn))

void _push_handler(struct _handler_cons *h);
void _pop_handler(void);
/* Pops n + 1 frames, handlers and regions alike, freeing the regions. */
void _npop_handler(int n);
void _push_region(struct _RegionHandle *r);
void _pop_region(void);

/* Raises e: frees every region frame up to the innermost handler, pops that
   handler and jumps to it. With no handler, reports the exception and exits 1. */
_OMB_NORETURN void *_throw_fn(void *e, const char *file, int line);
/* The same, keeping the position of e's first throw when e is the exception
   last thrown. */
_OMB_NORETURN void *_rethrow_fn(void *e, const char *file, int line);
_OMB_NORETURN void *_throw_null_fn(const char *file, int line);
_OMB_NORETURN void *_throw_arraybounds_fn(const char *file, int line);
_OMB_NORETURN void *_throw_badalloc_fn(const char *file, int line);
_OMB_NORETURN void *_throw_match_fn(const char *file, int line);
_OMB_NORETURN void *_throw_assert_fn(const char *file, int line);
#define _throw(e) _throw_fn((e), __FILE__, __LINE__)
#define _rethrow(e) _rethrow_fn((e), __FILE__, __LINE__)
#define _throw_null() _throw_null_fn(__FILE__, __LINE__)
#define _throw_arraybounds() _throw_arraybounds_fn(__FILE__, __LINE__)
#define _throw_badalloc() _throw_badalloc_fn(__FILE__, __LINE__)
#define _throw_match() _throw_match_fn(__FILE__, __LINE__)
#define _throw_assert() _throw_assert_fn(__FILE__, __LINE__)

/* The exception being handled, and where it was thrown. */
void *Omb_Core_get_exn_thrown(void);
const char *_exn_thrown_file(void);
int _exn_thrown_line(void);

/* ------------------------------------------------------------------------
   Null and bounds checks; each failure names the file and line of the call.
   A macro names its argument once: checks nest as deep as the expressions
   they guard, and an argument written twice doubles the text at each level. */

#define _check_null(p)                                \
  ({                                                  \
    __auto_type _omb_cn = (p);                        \
    if (!_omb_cn) _throw_null_fn(__FILE__, __LINE__); \
    _omb_cn;                                          \
  })

void *_check_known_subscript_null_fn(void *p, unsigned bound, unsigned size, unsigned index, const char *file,
                                     int line);
void *_check_known_subscript_notnull_fn(void *p, unsigned bound, unsigned size, unsigned index, const char *file,
                                        int line);
void *_check_fat_subscript_fn(struct _fat_ptr a, unsigned size, unsigned index, const char *file, int line);
#define _check_known_subscript_null(p, bound, size, index) \
  _check_known_subscript_null_fn((void *)(p), (bound), (size), (index), __FILE__, __LINE__)
#define _check_known_subscript_notnull(p, bound, size, index) \
  _check_known_subscript_notnull_fn((void *)(p), (bound), (size), (index), __FILE__, __LINE__)
#define _check_fat_subscript(a, size, index) _check_fat_subscript_fn((a), (size), (index), __FILE__, __LINE__)

/* ------------------------------------------------------------------------
   Fat pointers */

struct _fat_ptr _tag_fat(const void *p, unsigned size, unsigned count);
void *_untag_fat_ptr(struct _fat_ptr a, unsigned size, unsigned count);
void *_untag_fat_ptr_check_bound_fn(struct _fat_ptr a, unsigned size, unsigned count, const char *file, int line);
#define _untag_fat_ptr_check_bound(a, size, count) \
  _untag_fat_ptr_check_bound_fn((a), (size), (count), __FILE__, __LINE__)
struct _fat_ptr _check_fat_at_base_fn(struct _fat_ptr a, const char *file, int line);
#define _check_fat_at_base(a) _check_fat_at_base_fn((a), __FILE__, __LINE__)
unsigned _get_fat_size(struct _fat_ptr a, unsigned size);
struct _fat_ptr _fat_ptr_plus(struct _fat_ptr a, unsigned size, int delta);
struct _fat_ptr _fat_ptr_inplace_plus(struct _fat_ptr *a, unsigned size, int delta);
struct _fat_ptr _fat_ptr_inplace_plus_post(struct _fat_ptr *a, unsigned size, int delta);
struct _fat_ptr _fat_ptr_decrease_size(struct _fat_ptr a, unsigned size, unsigned count);

/* ------------------------------------------------------------------------
   Zero-terminated arrays */

unsigned _get_zero_arr_size_char(const void *p, unsigned n);
unsigned _get_zero_arr_size_other(unsigned size, const void *p, unsigned n);
void *_zero_arr_plus_char_fn(const void *p, unsigned n, int delta, const char *file, int line);
void *_zero_arr_plus_other_fn(unsigned size, const void *p, unsigned n, int delta, const char *file, int line);
/* The char forms keep the pointer's own type. */
#define _zero_arr_plus_char(p, n, delta)                                                    \
  ({                                                                                        \
    __auto_type _omb_za = (p);                                                              \
    (__typeof__(_omb_za))_zero_arr_plus_char_fn(_omb_za, (n), (delta), __FILE__, __LINE__); \
  })
#define _zero_arr_plus_other(size, p, n, delta) _zero_arr_plus_other_fn((size), (p), (n), (delta), __FILE__, __LINE__)
#define _zero_arr_inplace_plus_char(pp, delta)                                                         \
  ({                                                                                                   \
    __typeof__(pp) _omb_zp = (pp);                                                                     \
    *_omb_zp = (__typeof__(*_omb_zp))_zero_arr_plus_char_fn(*_omb_zp, 1, (delta), __FILE__, __LINE__); \
  })
#define _zero_arr_inplace_plus_other(size, pp, delta)                                                           \
  ({                                                                                                            \
    __typeof__(pp) _omb_zp = (pp);                                                                              \
    *_omb_zp = (__typeof__(*_omb_zp))_zero_arr_plus_other_fn((size), *_omb_zp, 1, (delta), __FILE__, __LINE__); \
  })
#define _zero_arr_inplace_plus_post_char(pp, delta)                                                    \
  ({                                                                                                   \
    __typeof__(pp) _omb_zp = (pp);                                                                     \
    __typeof__(*_omb_zp) _omb_old = *_omb_zp;                                                          \
    *_omb_zp = (__typeof__(*_omb_zp))_zero_arr_plus_char_fn(_omb_old, 1, (delta), __FILE__, __LINE__); \
    _omb_old;                                                                                          \
  })
#define _zero_arr_inplace_plus_post_other(size, pp, delta)                                                      \
  ({                                                                                                            \
    __typeof__(pp) _omb_zp = (pp);                                                                              \
    __typeof__(*_omb_zp) _omb_old = *_omb_zp;                                                                   \
    *_omb_zp = (__typeof__(*_omb_zp))_zero_arr_plus_other_fn((size), _omb_old, 1, (delta), __FILE__, __LINE__); \
    _omb_old;                                                                                                   \
  })

/* ------------------------------------------------------------------------
   Allocation: the collected heap, regions and alias qualifiers (0 aliasable,
   1 unique, 2 reference-counted). A failed request raises Bad_alloc. */

#define _OMB_ALIASABLE 0u
#define _OMB_UNIQUE 1u
#define _OMB_REFCNT 2u
/* The handle of the unique qualifier, Core::unique_qual. */
#define Omb_Core_unique_qual _OMB_UNIQUE

void *_omballoc_fn(unsigned n, const char *file, int line);
void *_omballoc_atomic_fn(unsigned n, const char *file, int line);
void *_ombcalloc_fn(unsigned a, unsigned b, const char *file, int line);
void *_ombcalloc_atomic_fn(unsigned a, unsigned b, const char *file, int line);
unsigned _check_times_fn(unsigned a, unsigned b, const char *file, int line);
#define _omballoc(n) _omballoc_fn((n), __FILE__, __LINE__)
#define _omballoc_atomic(n) _omballoc_atomic_fn((n), __FILE__, __LINE__)
#define _ombcalloc(a, b) _ombcalloc_fn((a), (b), __FILE__, __LINE__)
#define _ombcalloc_atomic(a, b) _ombcalloc_atomic_fn((a), (b), __FILE__, __LINE__)
#define _check_times(a, b) _check_times_fn((a), (b), __FILE__, __LINE__)

struct _RegionHandle _new_region(unsigned reap, const char *name);
void *_region_malloc_fn(struct _RegionHandle *r, unsigned q, unsigned n, const char *file, int line);
void *_region_calloc_fn(struct _RegionHandle *r, unsigned q, unsigned a, unsigned b, const char *file, int line);
void *_region_vmalloc_fn(struct _RegionHandle *r, unsigned n, const char *file, int line);
void *_aqual_malloc_fn(unsigned q, unsigned n, const char *file, int line);
void *_aqual_calloc_fn(unsigned q, unsigned a, unsigned b, const char *file, int line);
#define _region_malloc(r, q, n) _region_malloc_fn((r), (q), (n), __FILE__, __LINE__)
#define _fast_region_malloc(r, q, n) _region_malloc_fn((r), (q), (n), __FILE__, __LINE__)
#define _region_calloc(r, q, a, b) _region_calloc_fn((r), (q), (a), (b), __FILE__, __LINE__)
#define _region_vmalloc(r, n) _region_vmalloc_fn((r), (n), __FILE__, __LINE__)
#define _aqual_malloc(q, n) _aqual_malloc_fn((q), (n), __FILE__, __LINE__)
#define _aqual_calloc(q, a, b) _aqual_calloc_fn((q), (a), (b), __FILE__, __LINE__)

/* The reference count in front of an object allocated reference-counted. */
unsigned *_refcnt_word(void *p);
/* The number of live pages of a region (for tests and statistics). */
unsigned _region_page_count(struct _RegionHandle *r);

/* ------------------------------------------------------------------------
   The program: main starts the collector and calls Omb_main with the
   arguments as a fat array of fat strings. */

/* Declared without a parameter list: a program's main may take (argc, argv)
   or nothing. */
int Omb_main();

#endif
