/* Run time of the emitted C: the frame stack, exceptions, checks, fat pointers, regions and allocation. */
#include "ombrt.h"

#include <gc/gc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Supports running programs with exceptions, checked pointers and memory that is either garbage
   collected or released by region. Handlers and regions share one linked stack of frames, so a
   throw unwinds it from the top, freeing the regions it passes, until it can jump to a handler.
   Failed checks and failed allocations enter that same path through the throw functions. The stack
   top and the last exception with its place are statics shared by the whole process, and pushes
   and pops must nest. */
char Omb_Null_Exception[15] = "Null_Exception";
char Omb_Array_bounds[13] = "Array_bounds";
char Omb_Match_Exception[16] = "Match_Exception";
char Omb_Bad_alloc[10] = "Bad_alloc";
char Omb_Assert_Exception[17] = "Assert_Exception";

static struct _omb_exn_head null_exn = {Omb_Null_Exception};
static struct _omb_exn_head bounds_exn = {Omb_Array_bounds};
static struct _omb_exn_head match_exn = {Omb_Match_Exception};
/* Static like the others, so throwing it needs no memory at the moment memory has run out. */
static struct _omb_exn_head badalloc_exn = {Omb_Bad_alloc};
static struct _omb_exn_head assert_exn = {Omb_Assert_Exception};

/* A fault of the run time itself (frames popped out of order): never the
   program's exception, so it is reported and ends the process. */
static _OMB_NORETURN void fatal(const char *what) {
  fflush(stdout);
  fprintf(stderr, "run time: %s\n", what);
  fflush(stderr);
  exit(2);
}

/* ------------------------------------------------------------------------
   The frame stack */

static struct _RuntimeStack *top_frame = NULL;

/* The next link is read before its page is freed. Clearing the fields leaves an empty region,
   whose next allocation would fetch a new page; pointers into the old pages are dead. */
static void free_region(struct _RegionHandle *r) {
  struct _RegionPage *p = r->pages;
  while (p != NULL) {
    struct _RegionPage *next = p->next;
    GC_FREE(p);
    p = next;
  }
  r->pages = NULL;
  r->offset = r->last_plus_one = NULL;
  r->used_bytes = 0;
}

/* Pops the innermost frame, freeing it when it is a region. */
static struct _RuntimeStack *pop_frame(void) {
  struct _RuntimeStack *f = top_frame;
  if (f == NULL) fatal("pop of an empty frame stack");
  top_frame = f->next;
  /* Only the pages are freed, not the handle, so callers can still read the returned frame. The
     cast needs the frame to be the handle's first member. */
  if (f->kind == _OMB_REGION_FRAME) free_region((struct _RegionHandle *)f);
  return f;
}

/* The jump buffer must be filled by setjmp before anything throws, since a throw jumps straight to
   it. */
void _push_handler(struct _handler_cons *h) {
  h->s.kind = _OMB_HANDLER_FRAME;
  h->s.next = top_frame;
  top_frame = &h->s;
}

void _pop_handler(void) {
  if (top_frame == NULL || top_frame->kind != _OMB_HANDLER_FRAME) fatal("_pop_handler: no handler frame on top");
  pop_frame();
}

/* Pops n + 1 frames, so n = 0 pops one. Kinds are not checked, and regions among them are freed. */
void _npop_handler(int n) {
  for (int i = 0; i <= n; i++) pop_frame();
}

void _push_region(struct _RegionHandle *r) {
  r->s.kind = _OMB_REGION_FRAME;
  r->s.next = top_frame;
  top_frame = &r->s;
}

void _pop_region(void) {
  if (top_frame == NULL || top_frame->kind != _OMB_REGION_FRAME) fatal("_pop_region: no region frame on top");
  pop_frame();
}

/* ------------------------------------------------------------------------
   Exceptions */

static void *exn_thrown = NULL;
static const char *exn_file = "";
static int exn_line = 0;

static _OMB_NORETURN void raise_exn(void) {
  while (top_frame != NULL) {
    struct _RuntimeStack *f = pop_frame();
    /* The handler is already popped when control reaches it, so a throw from inside it goes to the
       next outer one. The 1 makes setjmp return non-zero, which tells the throw apart from the
       first pass. */
    if (f->kind == _OMB_HANDLER_FRAME) longjmp(((struct _handler_cons *)f)->handler, 1);
  }
  /* By now all regions have been freed, so an exception object must not live in one. */
  const char *name = exn_thrown ? ((struct _omb_exn_head *)exn_thrown)->tag : "(null)";
  fflush(stdout);
  fprintf(stderr, "Uncaught exception %s thrown\n from around %s:%d\n", name, exn_file, exn_line);
  fflush(stderr);
  exit(1);
}

void *_throw_fn(void *e, const char *file, int line) {
  exn_thrown = e;
  exn_file = file;
  exn_line = line;
  raise_exn();
}

void *_rethrow_fn(void *e, const char *file, int line) {
  /* Rethrowing the current exception keeps the place of its first throw; a different object
     records the new place. */
  if (e != exn_thrown) {
    exn_thrown = e;
    exn_file = file;
    exn_line = line;
  }
  raise_exn();
}

void *_throw_null_fn(const char *file, int line) { _throw_fn(&null_exn, file, line); }
void *_throw_arraybounds_fn(const char *file, int line) { _throw_fn(&bounds_exn, file, line); }
void *_throw_badalloc_fn(const char *file, int line) { _throw_fn(&badalloc_exn, file, line); }
void *_throw_match_fn(const char *file, int line) { _throw_fn(&match_exn, file, line); }
void *_throw_assert_fn(const char *file, int line) { _throw_fn(&assert_exn, file, line); }

void *Omb_Core_get_exn_thrown(void) { return exn_thrown; }
const char *_exn_thrown_file(void) { return exn_file; }
int _exn_thrown_line(void) { return exn_line; }

/* ------------------------------------------------------------------------
   Checks */

void *_check_known_subscript_null_fn(void *p, unsigned bound, unsigned size, unsigned index, const char *file,
                                     int line) {
  if (p == NULL) _throw_null_fn(file, line);
  /* The index is unsigned, so a negative one arrives as a huge value and fails here too. With
     bound 10 and size 4, index 9 gives p + 36 and 10 throws. */
  if (index >= bound) _throw_arraybounds_fn(file, line);
  return (unsigned char *)p + size * index;
}

void *_check_known_subscript_notnull_fn(void *p, unsigned bound, unsigned size, unsigned index, const char *file,
                                        int line) {
  if (index >= bound) _throw_arraybounds_fn(file, line);
  return (unsigned char *)p + size * index;
}

void *_check_fat_subscript_fn(struct _fat_ptr a, unsigned size, unsigned index, const char *file, int line) {
  /* The index arrives as the int the emitted C passes (negative reaches back
     from the current position); the element's address is computed exactly,
     in 64 bits, since index * size cut to the 32-bit address space could
     land in the buffer from far past its end. */
  long long at = (long long)(uintptr_t)a.curr + (long long)(int)index * (long long)size;
  /* A null base raises Array_bounds, not Null_Exception. For a buffer from 1000 to 1040 with curr
     at 1008 and size 4, index -2 reaches 1000 and passes, while -3 and 8 throw. */
  if (a.base == NULL || at < (long long)(uintptr_t)a.base || at >= (long long)(uintptr_t)a.last_plus_one)
    _throw_arraybounds_fn(file, line);
  return (void *)(uintptr_t)at;
}

/* ------------------------------------------------------------------------
   Fat pointers */

struct _fat_ptr _tag_fat(const void *p, unsigned size, unsigned count) {
  struct _fat_ptr r;
  r.curr = r.base = (unsigned char *)p;
  r.last_plus_one = r.base + size * count;
  return r;
}

void *_untag_fat_ptr(struct _fat_ptr a, unsigned size, unsigned count) {
  (void)size;
  (void)count;
  return a.curr;
}

void *_untag_fat_ptr_check_bound_fn(struct _fat_ptr a, unsigned size, unsigned count, const char *file, int line) {
  /* A null position passes through unchecked. Otherwise size * count bytes must remain after it,
     computed in 64 bits so the product cannot wrap: with 32 bytes left and size 4, a count of 8
     passes and 9 throws. */
  if (a.curr != NULL && (a.curr < a.base || a.curr > a.last_plus_one ||
                         (unsigned long long)(a.last_plus_one - a.curr) < (unsigned long long)size * count))
    _throw_arraybounds_fn(file, line);
  return a.curr;
}

struct _fat_ptr _check_fat_at_base_fn(struct _fat_ptr a, const char *file, int line) {
  if (a.curr != a.base) _throw_arraybounds_fn(file, line);
  return a;
}

unsigned _get_fat_size(struct _fat_ptr a, unsigned size) {
  /* A position outside the buffer has no elements left; the size test also prevents a division by
     zero. */
  if (a.curr < a.base || a.curr >= a.last_plus_one || size == 0) return 0;
  return (unsigned)(a.last_plus_one - a.curr) / size;
}

/* The position moved by delta elements. It may leave the buffer, so it is
   moved as an unsigned address, modulo the address space, which C's pointer
   arithmetic does not allow outside an object; the checks of an access
   compare addresses, not pointers. */
static unsigned char *moved(unsigned char *curr, unsigned size, int delta) {
  /* With 32-bit addresses, a delta of -1 and size 4 add 0xFFFFFFFC, which wraps to four bytes
     back. */
  return (unsigned char *)((uintptr_t)curr + size * (uintptr_t)(unsigned)delta);
}

struct _fat_ptr _fat_ptr_plus(struct _fat_ptr a, unsigned size, int delta) {
  a.curr = moved(a.curr, size, delta);
  return a;
}

struct _fat_ptr _fat_ptr_inplace_plus(struct _fat_ptr *a, unsigned size, int delta) {
  a->curr = moved(a->curr, size, delta);
  return *a;
}

struct _fat_ptr _fat_ptr_inplace_plus_post(struct _fat_ptr *a, unsigned size, int delta) {
  struct _fat_ptr old = *a;
  a->curr = moved(a->curr, size, delta);
  return old;
}

struct _fat_ptr _fat_ptr_decrease_size(struct _fat_ptr a, unsigned size, unsigned count) {
  unsigned long long bytes = (unsigned long long)size * count;
  /* Removing more than the whole buffer leaves it empty instead of moving the end below the base.
     curr stays where it was. */
  if (a.last_plus_one < a.base || (unsigned long long)(a.last_plus_one - a.base) < bytes)
    a.last_plus_one = a.base;
  else
    a.last_plus_one -= bytes;
  return a;
}

/* ------------------------------------------------------------------------
   Zero-terminated arrays */

static int is_zero_elt(const unsigned char *p, unsigned size) {
  switch (size) {
    case 1: return *p == 0;
    case 2: return *(const unsigned short *)p == 0;
    case 4: return *(const unsigned *)p == 0;
    case 8: return *(const unsigned long long *)p == 0;
    case 12: return *(const long double *)p == 0; /* the padding bytes are not part of the value */
    default:
      for (unsigned i = 0; i < size; i++)
        if (p[i] != 0) return 0;
      return 1;
  }
}

unsigned _get_zero_arr_size_other(unsigned size, const void *p, unsigned n) {
  if (p == NULL) return 0;
  /* The n known elements, then every non-zero one after them, then the terminator. */
  const unsigned char *q = (const unsigned char *)p;
  /* Starts at the last known element, since that may itself be the terminator. For "abc" with n =
     2 the scan begins at 'b' and returns 4, terminator included. */
  unsigned i = n == 0 ? 0 : n - 1;
  while (!is_zero_elt(q + i * size, size)) i++;
  return i + 1;
}

unsigned _get_zero_arr_size_char(const void *p, unsigned n) { return _get_zero_arr_size_other(1, p, n); }

void *_zero_arr_plus_other_fn(unsigned size, const void *p, unsigned n, int delta, const char *file, int line) {
  if (p == NULL) _throw_null_fn(file, line);
  if (delta < 0 || n == 0) _throw_arraybounds_fn(file, line);
  const unsigned char *q = (const unsigned char *)p;
  /* Elements before the target must be non-zero, so the result may point at the terminator but not
     past it: in "abc" with n = 1, delta 3 passes and 4 throws. Elements before the last known one
     are not read. */
  for (int i = (int)n - 1; i < delta; i++)
    if (is_zero_elt(q + (unsigned)i * size, size)) _throw_arraybounds_fn(file, line);
  return (void *)(q + (unsigned)delta * size);
}

void *_zero_arr_plus_char_fn(const void *p, unsigned n, int delta, const char *file, int line) {
  return _zero_arr_plus_other_fn(1, p, n, delta, file, line);
}

/* ------------------------------------------------------------------------
   Allocation */

/* The largest single request, and the collector's own failure. */
#define MAX_ALLOC 0x10000000u

static void *gc_alloc(unsigned n, int atomic, int zero, const char *file, int line) {
  if (n > MAX_ALLOC) _throw_badalloc_fn(file, line);
  /* Atomic memory is not scanned by the collector, so it must not hold the only pointer to a heap
     object. It also arrives uncleared, unlike GC_MALLOC's, hence the memset below. An empty
     request still gets one byte. */
  void *p = atomic ? GC_MALLOC_ATOMIC(n ? n : 1) : GC_MALLOC(n ? n : 1);
  if (p == NULL) _throw_badalloc_fn(file, line);
  if (atomic && zero) memset(p, 0, n);
  return p;
}

unsigned _check_times_fn(unsigned a, unsigned b, const char *file, int line) {
  /* Multiplied in 64 bits: 65536 * 65536 would wrap to 0 in 32 bits and pass the limit. */
  unsigned long long r = (unsigned long long)a * b;
  if (r > MAX_ALLOC) _throw_badalloc_fn(file, line);
  return (unsigned)r;
}

void *_omballoc_fn(unsigned n, const char *file, int line) { return gc_alloc(n, 0, 0, file, line); }
void *_omballoc_atomic_fn(unsigned n, const char *file, int line) { return gc_alloc(n, 1, 0, file, line); }
void *_ombcalloc_fn(unsigned a, unsigned b, const char *file, int line) {
  return gc_alloc(_check_times_fn(a, b, file, line), 0, 1, file, line);
}
void *_ombcalloc_atomic_fn(unsigned a, unsigned b, const char *file, int line) {
  return gc_alloc(_check_times_fn(a, b, file, line), 1, 1, file, line);
}

/* Regions. Pages come from the collector, which scans them (region objects
   may point into the heap); a region's end frees them at once. */
#define REGION_PAGE 4096u

/* Holds no pages yet and is not on the stack. Push it only at its final address, since the stack
   links to the handle itself. */
struct _RegionHandle _new_region(unsigned reap, const char *name) {
  struct _RegionHandle r;
  memset(&r, 0, sizeof r);
  r.s.kind = _OMB_REGION_FRAME;
  r.reap = reap;
  r.name = name;
  return r;
}

static void *region_alloc(struct _RegionHandle *r, unsigned n, const char *file, int line) {
  if (n > MAX_ALLOC) _throw_badalloc_fn(file, line);
  unsigned need = (n + 7u) & ~7u;
  if (need == 0) need = 8;
  /* Allocation just advances offset within the newest page. When the request does not fit, a new
     page takes over and the rest of the old one stays unused; a request above REGION_PAGE gets a
     page of its own size. */
  if (r->offset == NULL || (unsigned)(r->last_plus_one - r->offset) < need) {
    unsigned size = need > REGION_PAGE ? need : REGION_PAGE;
    struct _RegionPage *p = GC_MALLOC(sizeof(struct _RegionPage) + 8 + size);
    if (p == NULL) _throw_badalloc_fn(file, line);
    p->next = r->pages;
    p->size = size;
    r->pages = p;
    /* Rounding up to a multiple of 8 skips at most 7 bytes, covered by the extra 8 requested
       above. */
    r->offset = (unsigned char *)(((unsigned long)(p + 1) + 7u) & ~7ul);
    r->last_plus_one = r->offset + size;
  }
  void *obj = r->offset;
  r->offset += need;
  r->used_bytes += need;
  return obj;
}

/* An object with its count word in front when q is reference-counted. */
static void *with_count(unsigned char *raw, unsigned q) {
  /* The count starts at 1. It takes 8 bytes, not 4, so the object behind it keeps its 8-byte
     alignment. */
  if (q != _OMB_REFCNT) return raw;
  *(unsigned *)raw = 1;
  return raw + 8;
}
static unsigned count_room(unsigned q) { return q == _OMB_REFCNT ? 8 : 0; }

void *_region_malloc_fn(struct _RegionHandle *r, unsigned q, unsigned n, const char *file, int line) {
  /* Tested before the count's room is added, or a size near the top of unsigned would wrap to a
     small one. */
  if (n > MAX_ALLOC) _throw_badalloc_fn(file, line);
  unsigned room = count_room(q) + n;
  unsigned char *raw = r == NULL ? gc_alloc(room, 0, 0, file, line) : region_alloc(r, room, file, line);
  return with_count(raw, q);
}

/* Needs no clearing because GC_MALLOC returns zeroed memory and a region does not hand out the
   same bytes twice. */
void *_region_calloc_fn(struct _RegionHandle *r, unsigned q, unsigned a, unsigned b, const char *file, int line) {
  /* Heap and region memory both arrive zeroed. */
  return _region_malloc_fn(r, q, _check_times_fn(a, b, file, line), file, line);
}

void *_region_vmalloc_fn(struct _RegionHandle *r, unsigned n, const char *file, int line) {
  return _region_malloc_fn(r, _OMB_ALIASABLE, n, file, line);
}

void *_aqual_malloc_fn(unsigned q, unsigned n, const char *file, int line) {
  return _region_malloc_fn(NULL, q, n, file, line);
}

void *_aqual_calloc_fn(unsigned q, unsigned a, unsigned b, const char *file, int line) {
  return _region_malloc_fn(NULL, q, _check_times_fn(a, b, file, line), file, line);
}

/* Valid only for objects allocated with _OMB_REFCNT; for others these bytes are not a count. */
unsigned *_refcnt_word(void *p) { return (unsigned *)((unsigned char *)p - 8); }

unsigned _region_page_count(struct _RegionHandle *r) {
  unsigned n = 0;
  for (struct _RegionPage *p = r->pages; p != NULL; p = p->next) n++;
  return n;
}
