// Core: fresh strings, comparisons, array casts, closures and the failed-assertion report.
#include <gtest/gtest.h>

#include "child.h"
#include "core.h"
#include "file.h"
#include "list.h"

namespace {

// The bound is the requested size with no extra byte for a terminator, on the heap and in a region
// alike.
TEST(Core, NewStringsAreZeroedWithExactBound) {
  EXPECT_EQ(Omb_Core_new_string(0).size(), 0u);
  string_t s = Omb_Core_new_string(7);
  EXPECT_EQ(s.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s[i], 0);
  {
    // The string made in this region belongs to the scope, so it is used only inside the block.
    Omb_Region_scope r;
    string_t t = Omb_Core_rnew_string(r, 5);
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t.curr, t.base);
  }
}

TEST(Core, Comparisons) {
  // 97 - (-56) is 153, so 'a' sorts after the byte 200. An unsigned comparison would give the
  // opposite order.
  EXPECT_GT(Omb_Core_charcmp('a', static_cast<char>(200)), 0) << "200 reads as the signed byte -56";
  EXPECT_EQ(Omb_Core_intcmp(3, 5), -2);
  // The result is the plain difference, so its sign gives the order only while that difference
  // fits in an int.
  EXPECT_EQ(Omb_Core_intcmp(INT32_MIN, 1), INT32_MAX) << "the difference wraps";
  // Only the addresses are compared, so the elements need no values. Both lie in one array, which
  // makes their order defined.
  int x[2];
  EXPECT_EQ(Omb_Core_nptrcmp(nullptr, &x[0]), -1);
  EXPECT_EQ(Omb_Core_nptrcmp(&x[0], &x[0]), 0);
  EXPECT_EQ(Omb_Core_ptrcmp(&x[1], &x[0]), 1);
}

// Omb_Core_arrcast gives the raw pointer only if the requested elements all lie between the
// current position and the end, and null otherwise. From p + 3, five of the eight are left, so 5
// succeeds.
TEST(Core, ArrayCastsAndPreviousSize) {
  int buf[8] = {};
  Omb_bounded<int> p = Omb_Core_mkfat(buf, 8);
  EXPECT_EQ(Omb_Core_arrcast(p, 8), buf);
  EXPECT_EQ(Omb_Core_arrcast(p, 9), nullptr);
  EXPECT_EQ(Omb_Core_arrcast(p + 3, 5), buf + 3) << "exactly n*s before the end";
  EXPECT_EQ(Omb_Core_arrcast(p - 1, 1), nullptr) << "below the base";
  EXPECT_EQ(Omb_Core_arrcast(p, 1u << 20), nullptr);
  EXPECT_EQ(Omb_Core_arrcast(Omb_bounded<int>(), 0), nullptr);
  EXPECT_EQ(Omb_Core_arr_prevsize(p + 3), 3u);
  EXPECT_EQ(Omb_Core_arr_prevsize(p + 8), 0u) << "at the end itself";
  EXPECT_EQ(Omb_Core_mkthin(p + 2), buf + 2);
}

// A null option stands for no value and maps to null; otherwise the result holds the mapped value,
// 41 + 1 here.
TEST(Core, OptMap) {
  auto inc = [](int v) { return v + 1; };
  opt_t<int> none = nullptr;
  EXPECT_EQ((Omb_Core_opt_map<int, int>(inc, none)), nullptr);
  auto *some = Omb_new<Omb_Core_Opt<int>>(41);
  EXPECT_EQ((Omb_Core_opt_map<int, int>(inc, some)->v), 42);
}

int add_one(int x) { return x + 1; }
int twice(int x) { return 2 * x; }
// The first part is weighted by ten so that swapped arguments show: (4, 2) gives 42, not 24. The
// environment is ignored, so null is passed for it.
int sum_pair(void *, Omb_Core_pair<int, int> *p) { return p->f0 * 10 + p->f1; }

TEST(Fn, ComposeAppliesTheFirstArgumentFirst) {
  auto g = Omb_Fn_fp2fn(add_one), f = Omb_Fn_fp2fn(twice);
  // (3 + 1) * 2 is 8; the other order would give 7.
  EXPECT_EQ(Omb_Fn_apply(Omb_Fn_compose(g, f), 3), 8);
}

TEST(Fn, CurryAndUncurry) {
  auto f = Omb_Fn_make_fn<Omb_Core_pair<int, int> *, int>(sum_pair, nullptr);
  auto c = Omb_Fn_curry<int, int, int>(f);
  EXPECT_EQ(Omb_Fn_apply(Omb_Fn_apply(c, 4), 2), 42);
  auto u = Omb_Fn_uncurry<int, int, int>(c);
  EXPECT_EQ(Omb_Fn_apply(u, Omb_new<Omb_Core_pair<int, int>>(1, 7)), 17);
}

TEST(Fn, MapFnInOrderAndEmpty) {
  // Static so that the lambda can count without a capture and still convert to a function pointer.
  // It is set to 0 by hand because it outlives a single run of the test.
  static int calls;
  calls = 0;
  auto c = Omb_Fn_make_fn<int, int>(
      [](void *, int x) {
        ++calls;
        return x * x;
      },
      nullptr);
  EXPECT_EQ(Omb_Fn_map_fn(c, list_t<int>(nullptr)), nullptr);
  EXPECT_EQ(calls, 0);
  list_t<int> l = Omb_List_list<int>(2, 3);
  list_t<int> m = Omb_Fn_map_fn(c, l);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->hd, 4);
  ASSERT_NE(m->tl, nullptr);
  EXPECT_EQ(m->tl->hd, 9);
  EXPECT_EQ(m->tl->tl, nullptr);
}

TEST(Iter, NextCallsTheStepWithItsEnvironment) {
  int counter = 0;
  // The iterator pairs an environment with a step function. The step gets the environment back as
  // an untyped pointer and, at the end, returns false without writing the destination.
  iter_t<int> it{&counter, [](void *env, int *dest) {
                   int &n = *static_cast<int *>(env);
                   if (n >= 2) return false;
                   *dest = n++;
                   return true;
                 }};
  int v = -1;
  EXPECT_TRUE(Omb_Iter_next(it, &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(Omb_Iter_next(it, &v));
  EXPECT_FALSE(Omb_Iter_next(it, &v));
}

TEST(Assert, FailedAssertionPrintsOneLineAndExits255) {
  ChildResult r = run_in_child([] {
    // This call must not return: the return below it would give status 0 where 255 is expected.
    Omb___assert_fail(Omb_lit("x > 0"), Omb_lit("lib/thing.cpp"), 42);
    return 0;
  });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "lib/thing.cpp:42: Assertion `x > 0' failed.\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
