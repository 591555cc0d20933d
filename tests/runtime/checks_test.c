/* The null, bounds and zero-termination checks, fat-pointer arithmetic and allocation, each firing and not. */
#include "rt_test.h"

/* Shared by the cases below: index i of ints holds 10 + i, and text is four bytes long with its
   terminator. The cases only move over them or read them, so their order does not matter. */
static int ints[4] = {10, 11, 12, 13};
static char text[] = "abc";

/* The assignment and the checked call share one source line, as in the other cases. CHECK_RAISES
   compares rt_line with the line recorded at the throw, so splitting this statement could make the
   two differ. The comma operator ensures that rt_line is set first. */
static void deref_null(void *p) { rt_line = __LINE__, *_check_null((int *)p) = 1; }
static void known_null(void *p) { rt_line = __LINE__, _check_known_subscript_null(p, 4, sizeof(int), 1); }
static void known_at(void *i) {
  rt_line = __LINE__, _check_known_subscript_notnull(ints, 4, sizeof(int), *(unsigned *)i);
}
static void fat_at(void *i) {
  struct _fat_ptr a = _tag_fat(ints, sizeof(int), 4);
  /* The pointer starts at element 1, so the argument i reaches element 1 + i: -1 is the base and
     still valid, while 3 is one past the end. */
  a = _fat_ptr_plus(a, sizeof(int), 1);
  rt_line = __LINE__, _check_fat_subscript(a, sizeof(int), *(int *)i);
}
static void fat_null(void *unused) {
  (void)unused;
  struct _fat_ptr a = {0, 0, 0};
  rt_line = __LINE__, _check_fat_subscript(a, sizeof(int), 0);
}
static void at_base(void *delta) {
  /* The move itself is not checked. Only the call below tells whether the pointer still stands at
     its base, which holds for a delta of 0. */
  struct _fat_ptr a = _fat_ptr_plus(_tag_fat(ints, sizeof(int), 4), sizeof(int), *(int *)delta);
  rt_line = __LINE__, _check_fat_at_base(a);
}
static void untag_bound(void *count) {
  /* From element 1, three of the four elements remain, so a count of 3 passes and 4 raises. */
  struct _fat_ptr a = _fat_ptr_plus(_tag_fat(ints, sizeof(int), 4), sizeof(int), 1);
  rt_line = __LINE__, _untag_fat_ptr_check_bound(a, sizeof(int), *(unsigned *)count);
}
static void zplus_char(void *delta) { rt_line = __LINE__, _zero_arr_plus_char(text, 1, *(int *)delta); }
static void zplus_char_null(void *unused) {
  (void)unused;
  char *p = 0;
  rt_line = __LINE__, _zero_arr_plus_char(p, 1, 1);
}
/* The terminator is element 2, so from the start a move by 2 is the furthest allowed. */
static short shorts[] = {5, 6, 0};
static void zplus_other(void *delta) {
  rt_line = __LINE__, _zero_arr_plus_other(sizeof(short), shorts, 1, *(int *)delta);
}
static void zplus_known0(void *unused) {
  (void)unused;
  /* With no element known to be present, even a move by 0 raises. */
  rt_line = __LINE__, _zero_arr_plus_char(text, 0, 0);
}
static void times(void *ab) {
  unsigned *v = ab;
  rt_line = __LINE__, _check_times(v[0], v[1]);
}
static void big_alloc(void *unused) {
  (void)unused;
  /* The product is 0x100010000, which needs more than 32 bits. Cut to 32 bits it would be 0x10000,
     a small block that passes for the large one, so the multiplication must be checked before
     allocating. */
  rt_line = __LINE__, _ombcalloc(0x10000u, 0x10001u);
}
static void match(void *unused) {
  (void)unused;
  rt_line = __LINE__, _throw_match();
}
static void assertion(void *unused) {
  (void)unused;
  rt_line = __LINE__, _throw_assert();
}
static void bounds(void *unused) {
  (void)unused;
  rt_line = __LINE__, _throw_arraybounds();
}

static void test_null_and_known_subscripts(void) {
  int x = 0;
  CHECK_RAISES(Omb_Null_Exception, deref_null, NULL);
  CHECK_RETURNS(deref_null, &x);
  CHECK(x == 1);
  CHECK(_check_null(&x) == &x);
  CHECK_RAISES(Omb_Null_Exception, known_null, NULL);
  CHECK(_check_known_subscript_null(ints, 4, sizeof(int), 3) == &ints[3]);
  /* As an unsigned number, -1 is the largest value there is, so it fails the same upper bound test
     as 4. */
  unsigned in = 3, out = 4, neg = (unsigned)-1;
  CHECK_RETURNS(known_at, &in);
  CHECK_RAISES(Omb_Array_bounds, known_at, &out);
  CHECK_RAISES(Omb_Array_bounds, known_at, &neg);
  /* An array element of 2 ints: the size is the sub-array's. */
  int pairs[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  CHECK(_check_known_subscript_notnull(pairs, 3, 2 * sizeof(int), 2) == pairs[2]);
}

static void test_fat_pointers(void) {
  struct _fat_ptr a = _tag_fat(ints, sizeof(int), 4);
  CHECK(a.curr == (unsigned char *)ints && a.base == a.curr && a.last_plus_one == (unsigned char *)(ints + 4));
  CHECK(*(int *)_check_fat_subscript(a, sizeof(int), 3) == 13);
  int idx[] = {0, 2, 3, -1, -2};
  CHECK_RETURNS(fat_at, &idx[0]);
  CHECK_RETURNS(fat_at, &idx[1]);
  CHECK_RAISES(Omb_Array_bounds, fat_at, &idx[2]); /* 1 + 3 is one past the end */
  CHECK_RETURNS(fat_at, &idx[3]);                  /* back at the base */
  CHECK_RAISES(Omb_Array_bounds, fat_at, &idx[4]);
  CHECK_RAISES(Omb_Array_bounds, fat_null, NULL); /* a null fat pointer fails the bounds test */

  /* The size counts from the current position to the end: from element 3 one is left, and at the
     end none. A pointer before its base has size 0 too, not 5. */
  CHECK(_get_fat_size(a, sizeof(int)) == 4);
  CHECK(_get_fat_size(_fat_ptr_plus(a, sizeof(int), 3), sizeof(int)) == 1);
  CHECK(_get_fat_size(_fat_ptr_plus(a, sizeof(int), 4), sizeof(int)) == 0);
  CHECK(_get_fat_size(_fat_ptr_plus(a, sizeof(int), -1), sizeof(int)) == 0);

  struct _fat_ptr b = a;
  /* The plain form answers the moved pointer and the post form the one before the move. b goes
     from 0 to 2 and back to 1, and the checks below go on using it at element 1. */
  struct _fat_ptr r = _fat_ptr_inplace_plus(&b, sizeof(int), 2);
  CHECK(r.curr == (unsigned char *)(ints + 2) && b.curr == r.curr);
  r = _fat_ptr_inplace_plus_post(&b, sizeof(int), -1);
  CHECK(r.curr == (unsigned char *)(ints + 2) && b.curr == (unsigned char *)(ints + 1));

  CHECK(_untag_fat_ptr(b, sizeof(int), 4) == ints + 1);
  unsigned fits = 3, past = 4;
  CHECK_RETURNS(untag_bound, &fits);
  CHECK_RAISES(Omb_Array_bounds, untag_bound, &past);
  struct _fat_ptr none = {0, 0, 0};
  /* A null pointer passes through as NULL even though one element is asked for. A pointer that is
     not null would have its bound checked. */
  CHECK(_untag_fat_ptr_check_bound(none, sizeof(int), 1) == NULL);

  int zero = 0, one = 1;
  CHECK_RETURNS(at_base, &zero);
  CHECK_RAISES(Omb_Array_bounds, at_base, &one);

  /* Only the end moves; the current position and the base stay. Taking 5 off four elements stops
     at the base and does not run below it. */
  struct _fat_ptr d = _fat_ptr_decrease_size(a, sizeof(int), 1);
  CHECK(d.last_plus_one == (unsigned char *)(ints + 3) && d.curr == a.curr);
  d = _fat_ptr_decrease_size(a, sizeof(int), 5);
  CHECK(d.last_plus_one == d.base);
}

static void test_zero_terminated(void) {
  CHECK(_get_zero_arr_size_char(NULL, 1) == 0);
  CHECK(_get_zero_arr_size_char(text, 1) == 4); /* "abc" and its terminator */
  CHECK(_get_zero_arr_size_char(text + 3, 1) == 1);
  CHECK(_get_zero_arr_size_char(text, 3) == 4);
  /* The first argument is the element size and decides how many bytes must be zero to end the
     array. The cases cover 2, 4, 8 and 12 bytes, and each count includes the terminator. */
  CHECK(_get_zero_arr_size_other(sizeof(short), shorts, 1) == 3);
  int zi[] = {7, 8, 9, 0};
  CHECK(_get_zero_arr_size_other(sizeof(int), zi, 2) == 4);
  long long zl[] = {1, 0};
  CHECK(_get_zero_arr_size_other(sizeof(long long), zl, 1) == 2);
  long double zd[] = {1.5L, 2.5L, 0.0L};
  CHECK(sizeof(long double) == 12);
  CHECK(_get_zero_arr_size_other(sizeof(long double), zd, 1) == 3);

  /* The entries serve both arrays: from the start of text, 3 is the terminator and 4 is past it,
     while in shorts 3 is already past the terminator at 2. */
  int d[] = {0, 3, 4, -1, 1};
  CHECK(_zero_arr_plus_char(text, 1, 3) == text + 3); /* onto the terminator */
  CHECK_RETURNS(zplus_char, &d[0]);
  CHECK_RETURNS(zplus_char, &d[1]);
  CHECK_RAISES(Omb_Array_bounds, zplus_char, &d[2]); /* past the terminator */
  CHECK_RAISES(Omb_Array_bounds, zplus_char, &d[3]);
  CHECK_RAISES(Omb_Null_Exception, zplus_char_null, NULL);
  CHECK_RAISES(Omb_Array_bounds, zplus_known0, NULL);
  CHECK(_zero_arr_plus_other(sizeof(short), shorts, 1, 2) == shorts + 2);
  CHECK_RETURNS(zplus_other, &d[4]);
  CHECK_RAISES(Omb_Array_bounds, zplus_other, &d[1]);
  /* Known elements are not read again: three known, move by one. */
  CHECK(_zero_arr_plus_char(text + 2, 3, 1) == text + 3);
  /* The char form keeps the pointer's type, of an array its element's, and nests. */
  const char *cp = text;
  _Static_assert(__builtin_types_compatible_p(__typeof__(_zero_arr_plus_char(cp, 1, 1)), const char *), "");
  _Static_assert(__builtin_types_compatible_p(__typeof__(_zero_arr_plus_char(text, 1, 1)), char *), "");
  CHECK(_zero_arr_plus_char(_zero_arr_plus_char(cp, 1, 1), 1, 1) == text + 2);

  /* p moves by 2 and then by 1, and so ends on the terminator. The post form answers text + 2, the
     place before its move. */
  char *p = text;
  CHECK(_zero_arr_inplace_plus_char(&p, 2) == text + 2 && p == text + 2);
  CHECK(_zero_arr_inplace_plus_post_char(&p, 1) == text + 2 && p == text + 3);
  short *s = shorts;
  CHECK(_zero_arr_inplace_plus_other(sizeof(short), &s, 1) == shorts + 1 && s == shorts + 1);
  CHECK(_zero_arr_inplace_plus_post_other(sizeof(short), &s, 1) == shorts + 1 && s == shorts + 2);
}

static void test_allocation(void) {
  /* The first pair multiplies to 0x10000000, which is accepted. One more is refused although it
     fits 32 bits, so the limit is lower than overflow. The last pair gives 0x200000000, which
     would wrap to 0 in 32 bits. */
  unsigned ok[] = {0x1000, 0x10000}, over[] = {0x10000001, 1}, wraps[] = {0x10000, 0x10000 * 2};
  CHECK_RETURNS(times, ok);
  CHECK(_check_times(0x1000, 0x10000) == 0x10000000u);
  CHECK_RAISES(Omb_Bad_alloc, times, over);
  CHECK_RAISES(Omb_Bad_alloc, times, wraps);
  CHECK_RAISES(Omb_Bad_alloc, big_alloc, NULL);

  int **pp = _omballoc(sizeof(int *) * 4);
  /* Memory for pointers must come back zeroed, so that unset entries read as null. */
  CHECK(pp != NULL && pp[3] == NULL);
  char *a = _ombcalloc_atomic(10, 3);
  int zero = 1;
  /* Combining with & keeps zero at 1 only if all 10 * 3 bytes are 0. */
  for (int i = 0; i < 30; i++) zero &= a[i] == 0;
  CHECK(zero);
  char *b = _omballoc_atomic(16);
  b[15] = 1;
  CHECK(_ombcalloc(4, 4) != NULL);

  /* A counted block starts with one reference, held by the pointer just returned. The count is
     found through that pointer and is separate from the elements, which the zeroed form below
     leaves at 0. */
  int *rc = _aqual_malloc(_OMB_REFCNT, sizeof(int));
  CHECK(*_refcnt_word(rc) == 1);
  int *rz = _aqual_calloc(_OMB_REFCNT, sizeof(int), 3);
  CHECK(*_refcnt_word(rz) == 1 && rz[0] == 0 && rz[2] == 0);
  int *un = _aqual_malloc(_OMB_UNIQUE, sizeof(int));
  CHECK(un != NULL);
  /* A null region handle is the collected heap. */
  int *h = _region_malloc(NULL, _OMB_ALIASABLE, sizeof(int));
  CHECK(h != NULL);
}

static void test_raisers(void) {
  CHECK_RAISES(Omb_Match_Exception, match, NULL);
  CHECK_RAISES(Omb_Assert_Exception, assertion, NULL);
  CHECK_RAISES(Omb_Array_bounds, bounds, NULL);
}

int Omb_main(int argc, struct _fat_ptr argv) {
  (void)argc;
  (void)argv;
  /* A failed check is counted and the run goes on, so one run reports as many failures as it can.
     RT_DONE turns the count into the return value, 0 or 1. */
  test_null_and_known_subscripts();
  test_fat_pointers();
  test_zero_terminated();
  test_allocation();
  test_raisers();
  RT_DONE();
}
