// Growable arrays: the capacity sequence, count-checked access, deletion and removal, copies, appends and maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xarray.h"

namespace {

using IntX = xarray_t<int>;

// Reads the size of the backing storage, not the number of elements in use, so the tests can watch
// growth. An array without storage gives 0.
int cap(IntX x) { return static_cast<int>(x->elements.size()); }

std::vector<int> elems(IntX x) {
  std::vector<int> out;
  // Iteration stops at the count, so spare slots never reach out: an array with capacity 10
  // holding two values yields just those two.
  Omb_Xarray_iter([&](int v) { out.push_back(v); }, x);
  return out;
}

// The message of the Invalid_argument that f throws, or "" when none.
template <class F>
std::string invalid(F f) {
  // Only this exception type is caught. Another one leaves the helper and fails the calling test.
  // The text is copied into the std::string before the exception object dies.
  try {
    f();
  } catch (const Omb_Core_Invalid_argument &e) {
    return e.msg.curr;
  }
  // In the misuse table, a call that wrongly succeeds yields this empty text, which differs from
  // each wanted message.
  return "";
}

TEST(Xarray, CapacityRunsTenThenDoubles) {
  IntX x = Omb_Xarray_create_empty<int>();
  EXPECT_EQ(cap(x), 0);
  EXPECT_TRUE(x->elements.is_null()) << "made empty: no storage";
  std::vector<int> caps;
  // 41 appends are the fewest that show three doublings: index 10 brings 20 slots, index 20 brings
  // 40 and index 40 brings 80.
  for (int i = 0; i < 41; ++i) {
    int at = Omb_Xarray_add_ind(x, i);
    EXPECT_EQ(at, i);
    caps.push_back(cap(x));
  }
  EXPECT_EQ(caps[0], 10);
  EXPECT_EQ(caps[9], 10);
  EXPECT_EQ(caps[10], 20) << "the eleventh append doubles";
  EXPECT_EQ(caps[20], 40);
  EXPECT_EQ(caps[40], 80);
  // Every value must survive the moves to larger storage.
  for (int i = 0; i < 41; ++i) EXPECT_EQ(Omb_Xarray_get(x, i), i);

  // The storage is full from the start, so the very next append has to grow it, from 1 slot to 2.
  IntX s = Omb_Xarray_singleton(1, 7);
  EXPECT_EQ(Omb_Xarray_length(s), 1);
  EXPECT_EQ(cap(s), 1);
  Omb_Xarray_add(s, 8);
  EXPECT_EQ(cap(s), 2);
  EXPECT_EQ(elems(s), (std::vector<int>{7, 8}));

  // The first argument sets the capacity only. The -1 fills the slots and does not count as an
  // element, so the length is 0 and the fourth append doubles 3 to 6.
  IntX c = Omb_Xarray_create(3, -1);
  EXPECT_EQ(Omb_Xarray_length(c), 0);
  for (int i = 0; i < 4; ++i) Omb_Xarray_add(c, i);
  EXPECT_EQ(cap(c), 6);
  // Doubling a capacity of 0 would give no room, so this append checks that growth from zero still
  // works and answers index 0.
  EXPECT_EQ(Omb_Xarray_add_ind(Omb_Xarray_create(0, 0), 5), 0);
}

TEST(Xarray, MisuseRaisesWithItsText) {
  IntX x = Omb_Xarray_create(10, 0);
  Omb_Xarray_add(x, 1);
  Omb_Xarray_add(x, 2);
  struct Case {
    std::string got, want;
  };
  // The calls run in order while the table is built, all on the same x with two elements. Because
  // each must fail before it changes anything, the later entries can rely on a length of 2.
  const Case cases[] = {
      {invalid([&] { Omb_Xarray_get(x, 2); }), "Xarray::get: bad index"},  // at the count, below the capacity
      {invalid([&] { Omb_Xarray_get(x, -1); }), "Xarray::get: bad index"},
      {invalid([&] { Omb_Xarray_set(x, 2, 0); }), "Xarray::set: bad index"},
      {invalid([&] { Omb_Xarray_delete(x, 3); }), "number deleted is greater than length of xarray"},
      {invalid([&] { Omb_Xarray_delete(x, -1); }), "number deleted is negative"},
      {invalid([&] { Omb_Xarray_remove(x, 2); }), "xarray index out of bounds"},
      {invalid([&] { Omb_Xarray_remove(x, -1); }), "xarray index out of bounds"},
      {invalid([&] { Omb_Xarray_create(-1, 0); }), "xarrays must have a non-negative size buffer"},
      {invalid([&] { Omb_Xarray_singleton(0, 0); }), "singleton xarray must have size >=1"},
  };
  for (auto &c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(elems(x), (std::vector<int>{1, 2})) << "unchanged after failed operations";
}

TEST(Xarray, DeleteRemoveReuse) {
  IntX x = Omb_Xarray_create_empty<int>();
  for (int i = 0; i < 5; ++i) Omb_Xarray_add(x, i);
  // Removing index 1 closes the gap: 2, 3 and 4 each move down one place. The next removal takes
  // the last element, where nothing has to move.
  Omb_Xarray_remove(x, 1);
  EXPECT_EQ(elems(x), (std::vector<int>{0, 2, 3, 4}));
  Omb_Xarray_remove(x, 3);
  EXPECT_EQ(elems(x), (std::vector<int>{0, 2, 3}));
  Omb_Xarray_set(x, 0, 9);
  EXPECT_EQ(Omb_Xarray_get(x, 0), 9);
  // A number equal to the length is the largest allowed, and here it empties the array. The misuse
  // test shows that one more is refused.
  Omb_Xarray_delete(x, 3);
  EXPECT_EQ(Omb_Xarray_length(x), 0);
  EXPECT_EQ(cap(x), 10) << "the capacity stays";
  // Unlike deletion, this gives up the storage too, so the next append starts again at 10 slots.
  Omb_Xarray_reuse(x);
  EXPECT_EQ(cap(x), 0);
  Omb_Xarray_add(x, 1);
  EXPECT_EQ(cap(x), 10);
}

TEST(Xarray, CopiesAndAppends) {
  int raw[3] = {4, 5, 6};
  IntX x = Omb_Xarray_from_array(Omb_bounded<int>::of(raw, 3));
  EXPECT_EQ(cap(x), 3);
  EXPECT_EQ(elems(x), (std::vector<int>{4, 5, 6}));
  raw[0] = 0;
  EXPECT_EQ(Omb_Xarray_get(x, 0), 4) << "a copy";
  EXPECT_TRUE(Omb_Xarray_from_array(Omb_bounded<int>())->elements.is_null());

  Omb_bounded<int> a = Omb_Xarray_to_array(x);
  EXPECT_EQ(a.size(), 3u);
  a[0] = 99;
  EXPECT_EQ(Omb_Xarray_get(x, 0), 4) << "an independent copy";
  // The size of the result follows the count, here 0, and not the capacity of 5.
  EXPECT_EQ(Omb_Xarray_to_array(Omb_Xarray_create(5, 1)).size(), 0u);

  IntX y = Omb_Xarray_create(4, 0);
  Omb_Xarray_add(y, 7);
  IntX xy = Omb_Xarray_append(x, y);
  // The capacities are added, 3 + 4 = 7, although only 3 + 1 = 4 slots hold elements.
  EXPECT_EQ(cap(xy), 7);
  EXPECT_EQ(elems(xy), (std::vector<int>{4, 5, 6, 7}));
  // Slot 6 is read straight from the storage, since the checked access refuses an index at or
  // above the count of 4.
  EXPECT_EQ(xy->elements[6], 4) << "spare slots hold x1's first slot";
  IntX ey = Omb_Xarray_append(Omb_Xarray_create_empty<int>(), y);
  EXPECT_EQ(ey->elements[3], 7) << "or x2's when x1 has no storage";
  EXPECT_EQ(cap(Omb_Xarray_append(Omb_Xarray_create_empty<int>(), Omb_Xarray_create_empty<int>())), 0);

  Omb_Region_scope r;
  IntX rx = Omb_Xarray_rfrom_array(r, Omb_bounded<int>::of(raw, 3));
  EXPECT_EQ(Omb_Xarray_rto_array(r, rx).size(), 3u);
}

TEST(Xarray, MapCallsOncePerSlotOnElementZeroFirst) {
  IntX x = Omb_Xarray_create(4, 0);
  for (int v : {1, 2, 3}) Omb_Xarray_add(x, v);
  std::vector<int> calls;
  xarray_t<long> m = Omb_Xarray_map(
      [&](int v) {
        calls.push_back(v);
        return 10L * v;
      },
      x);
  // The new storage has four slots, and each is first filled with a call on element zero, giving
  // four calls with 1. Elements 1 and 2 then get their own calls, so a function with side effects
  // runs 4 + 2 = 6 times for three elements.
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 1, 1, 2, 3}));
  EXPECT_EQ(Omb_Xarray_length(m), 3);
  EXPECT_EQ(m->elements.size(), 4u);
  EXPECT_EQ(Omb_Xarray_get(m, 2), 30L);
  IntX mc = Omb_Xarray_map_c([](int env, int v) { return env + v; }, 100, x);
  EXPECT_EQ(elems(mc), (std::vector<int>{101, 102, 103}));
  int called = 0;
  // With a count of 0 there is no element zero to fill from, so the function is not called and the
  // result has no storage, despite the capacity of 5.
  IntX none = Omb_Xarray_map(
      [&](int v) {
        ++called;
        return v;
      },
      Omb_Xarray_create(5, 0));
  EXPECT_EQ(called, 0);
  EXPECT_EQ(cap(none), 0);

  std::vector<int> seen;
  Omb_Xarray_app_c(
      [&](int env, int v) {
        seen.push_back(env * v);
        return 0;
      },
      2, x);
  Omb_Xarray_iter_c([&](int env, int v) { seen.push_back(env + v); }, 2, x);
  Omb_Xarray_app(
      [&](int v) {
        seen.push_back(-v);
        return 0;
      },
      x);
  // The three walks append in turn: 2 * v, then 2 + v, then -v, each in index order.
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 6, 3, 4, 5, -1, -2, -3}));
}

TEST(Xarray, HoldsCollectedPointersAcrossGrowth) {
  xarray_t<string_t *> x = Omb_Xarray_create_empty<string_t *>();
  // 2000 appends take the capacity from 10 through eight doublings to 2560. Once the loop ends,
  // the array's storage is what keeps the strings reachable, so the collector must find pointers
  // in it, also after each move.
  for (int i = 0; i < 2000; ++i) {
    auto *s = Omb_new<string_t>(Omb_Core_new_string(16));
    (*s)[0] = static_cast<char>('a' + i % 26);
    Omb_Xarray_add(x, s);
  }
  GC_gcollect();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ((*Omb_Xarray_get(x, i))[0], static_cast<char>('a' + i % 26)) << i;
}

}  // namespace
