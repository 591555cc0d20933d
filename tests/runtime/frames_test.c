/* The handler and region frame stack: throws through several frames, pops, rethrows, the uncaught report and main. */
#include "rt_test.h"

static struct _omb_exn_head my_exn = {Omb_Match_Exception};

/* Regions opened by the recursion below, to look at after the throw. */
static struct _RegionHandle *opened[8];
static int depth_reached;

/* Opens a region per level, allocates in it, and throws at the bottom. */
static void descend(int depth) {
  struct _RegionHandle r = _new_region(0, "level");
  _push_region(&r);
  opened[depth] = &r;
  int *cell = _region_malloc(&r, _OMB_ALIASABLE, sizeof(int));
  *cell = depth;
  char *big = _region_malloc(&r, _OMB_ALIASABLE, 10000); /* a page of its own */
  big[9999] = 1;
  depth_reached = depth;
  if (depth == 4) {
    rt_line = __LINE__, _throw(&my_exn);
  }
  if (depth < 7) descend(depth + 1);
  _pop_region();
}

static void descend_under_handlers(void *arg) {
  (void)arg;
  descend(0);
}

static void test_throw_through_regions(void) {
  /* Pages of regions freed by the throw: read before their frames die. */
  struct _handler_cons outer;
  _push_handler(&outer);
  if (setjmp(outer.handler)) {
    CHECK(0); /* the inner handler catches first */
    return;
  }
  char *tag = rt_catch(descend_under_handlers, NULL);
  CHECK(tag == Omb_Match_Exception);
  CHECK(Omb_Core_get_exn_thrown() == &my_exn);
  CHECK(_exn_thrown_line() == rt_line);
  CHECK(depth_reached == 4);
  /* Only the outer handler is left: popping it must succeed. */
  _pop_handler();
}

/* Every region frame passed is freed: regions checked from inside the
   handler of a frame above them, while their storage is still on the stack. */
static int pages_after[5];
static void deepest(struct _RegionHandle **rs, int n) {
  if (n == 3) {
    struct _handler_cons h;
    _push_handler(&h);
    if (setjmp(h.handler)) {
      for (int i = 0; i < 3; i++) pages_after[i] = (int)_region_page_count(rs[i]);
      return;
    }
    struct _RegionHandle a = _new_region(1, "a"), b = _new_region(1, "b"), c = _new_region(0, "c");
    rs[0] = &a, rs[1] = &b, rs[2] = &c;
    _push_region(&a);
    _region_malloc(&a, _OMB_ALIASABLE, 8);
    _push_region(&b);
    _region_calloc(&b, _OMB_REFCNT, 4, 4);
    _push_region(&c);
    _region_vmalloc(&c, 5000);
    CHECK(_region_page_count(&a) == 1 && _region_page_count(&c) == 1);
    _throw(&my_exn);
  }
  deepest(rs, n + 1);
}

static void test_regions_freed_by_throw(void) {
  struct _RegionHandle *rs[3];
  for (int i = 0; i < 3; i++) pages_after[i] = -1;
  deepest(rs, 0);
  CHECK(pages_after[0] == 0 && pages_after[1] == 0 && pages_after[2] == 0);
}

static void test_npop_and_pop(void) {
  struct _handler_cons h1, h2;
  struct _RegionHandle r = _new_region(1, "r");
  _push_handler(&h1);
  _push_region(&r);
  _region_malloc(&r, _OMB_ALIASABLE, 16);
  _push_handler(&h2);
  CHECK(_region_page_count(&r) == 1);
  /* A jump leaving three frames pops 2 + 1 of them and frees the region. */
  _npop_handler(2);
  CHECK(_region_page_count(&r) == 0);

  /* The stack is empty again: a throw now has no handler, so check it in a child. */
  struct _RegionHandle q = _new_region(0, "q");
  _push_region(&q);
  int *x = _region_malloc(&q, _OMB_REFCNT, sizeof(int));
  CHECK(*_refcnt_word(x) == 1);
  _pop_region();
  CHECK(_region_page_count(&q) == 0);

  /* _npop_handler(0) pops exactly the innermost frame: a throw then arrives at the outer one. */
  struct _handler_cons a, b;
  volatile int at_a = 0, at_b = 0;
  _push_handler(&a);
  if (setjmp(a.handler)) {
    at_a = 1;
  } else {
    _push_handler(&b);
    if (setjmp(b.handler)) {
      at_b = 1;
    } else {
      _npop_handler(0);
      _throw(&my_exn);
    }
  }
  CHECK(at_a && !at_b);
}

static void rethrower(void *arg) {
  (void)arg;
  struct _handler_cons h;
  _push_handler(&h);
  if (setjmp(h.handler)) {
    void *e = Omb_Core_get_exn_thrown();
    _rethrow(e); /* keeps the first throw's position */
  }
  rt_line = __LINE__, _throw(&my_exn);
}

static void *rt_exn_arg;
static void rethrow_arg(void *arg) {
  (void)arg;
  rt_line = __LINE__, _rethrow(rt_exn_arg);
}

static void test_rethrow(void) {
  CHECK_RAISES(Omb_Match_Exception, rethrower, NULL);
  /* A value that was not the last thrown takes the position of the rethrow. */
  static struct _omb_exn_head other = {Omb_Bad_alloc};
  rt_exn_arg = &other;
  CHECK_RAISES(Omb_Bad_alloc, rethrow_arg, NULL);
}

enum { UNCAUGHT_LINE = __LINE__ + 1 };
static void uncaught_null(void *arg) { *_check_null((int *)arg) = 0; }

static void uncaught_after_region(void *arg) {
  (void)arg;
  struct _RegionHandle r = _new_region(1, "r");
  _push_region(&r);
  _throw_fn(&my_exn, "prog.c", 42);
}

static void test_uncaught(void) {
  char err[512];
  int status = rt_in_child(uncaught_null, NULL, err, sizeof err);
  char want[512];
  snprintf(want, sizeof want, "Uncaught exception Null_Exception thrown\n from around %s:%d\n", __FILE__,
           UNCAUGHT_LINE);
  CHECK(status == 1);
  CHECK(strcmp(err, want) == 0);
  status = rt_in_child(uncaught_after_region, NULL, err, sizeof err);
  CHECK(status == 1);
  CHECK(strcmp(err, "Uncaught exception Match_Exception thrown\n from around prog.c:42\n") == 0);
}

int Omb_main(int argc, struct _fat_ptr argv) {
  /* The test runs as: program alpha "two words" "". The array has one more
     entry, null, as C's argv. */
  CHECK(argc == 4);
  CHECK(_get_fat_size(argv, sizeof(struct _fat_ptr)) == 5);
  struct _fat_ptr *args = (struct _fat_ptr *)argv.curr;
  CHECK(_get_fat_size(args[1], 1) == 6 && strcmp((char *)args[1].curr, "alpha") == 0);
  CHECK(_get_fat_size(args[2], 1) == 10 && strcmp((char *)args[2].curr, "two words") == 0);
  CHECK(_get_fat_size(args[3], 1) == 1 && args[3].curr[0] == 0);
  CHECK(args[4].curr == NULL && args[4].base == NULL && args[4].last_plus_one == NULL);

  test_throw_through_regions();
  test_regions_freed_by_throw();
  test_npop_and_pop();
  test_rethrow();
  test_uncaught();
  RT_DONE();
}
