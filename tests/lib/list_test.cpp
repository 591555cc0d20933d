// Lists: construction, mapping over several lists, folding, sorting, search and in-place relinking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list.h"

namespace {

// The elements of an int list, for comparisons in one expression.
std::vector<int> elems(list_t<int> l) {
  // Walks the tail pointers until null, so the empty list gives an empty vector; the list must not
  // be circular.
  std::vector<int> v;
  for (; l; l = l->tl) v.push_back(l->hd);
  return v;
}

// Builds from the last element back, because cons puts its element in front of the list built so
// far: for {1, 2} it first makes the cell of 2, then the cell of 1 pointing to it. With empty
// braces the loop does not run and the result is nullptr, the empty list.
list_t<int> ints(std::initializer_list<int> xs) {
  list_t<int> l = nullptr;
  for (auto it = xs.end(); it != xs.begin();) l = Omb_List_cons<int>(*--it, l);
  return l;
}

using V = std::vector<int>;

// The comparator handed to the sort, merge and delete functions below; negative, zero and positive
// results mean less, equal and greater.
int icmp(int a, int b) { return Omb_Core_intcmp(a, b); }

TEST(List, ConstructionAndAccess) {
  EXPECT_EQ(elems(Omb_List_list(1, 2, 3)), (V{1, 2, 3}));
  // The element type is spelled out because there is no argument to deduce it from.
  EXPECT_EQ(Omb_List_list<int>(), nullptr);
  {
    // The list made in r is read inside this block, before r goes out of scope.
    Omb_Region_scope r;
    EXPECT_EQ(elems(Omb_List_rlist(r, 4, 5)), (V{4, 5}));
  }
  EXPECT_EQ(Omb_List_length(ints({})), 0);
  EXPECT_EQ(Omb_List_length(ints({7, 8, 9})), 3);
  EXPECT_EQ(Omb_List_hd(ints({7, 8})), 7);
  EXPECT_EQ(elems(Omb_List_tl(ints({7, 8}))), (V{8}));
  EXPECT_THROW(Omb_List_hd(ints({})), Omb_Null_Exception);
  EXPECT_THROW(Omb_List_tl(ints({})), Omb_Null_Exception);

  list_t<int> tail = ints({2, 3});
  list_t<int> front = Omb_List_cons(1, tail);
  EXPECT_EQ(elems(front), (V{1, 2, 3}));
  // Comparing the values alone would also pass for copied cells, so sharing is checked on the
  // pointer.
  EXPECT_EQ(front->tl, tail) << "cons shares the tail";
  // A bare nullptr has no element type to deduce, so the cast supplies it.
  EXPECT_EQ(elems(Omb_List_cons(9, static_cast<list_t<int>>(nullptr))), (V{9}));
  {
    Omb_Region_scope r;
    list_t<int> rfront = Omb_List_rcons(r, 0, tail);
    EXPECT_EQ(elems(rfront), (V{0, 2, 3}));
    EXPECT_EQ(rfront->tl, tail) << "rcons shares the tail";
  }

  list_t<int> x = ints({1, 2});
  list_t<int> c = Omb_List_copy(x);
  EXPECT_EQ(elems(c), elems(x));
  EXPECT_NE(c, x) << "copy makes new cells";
  EXPECT_EQ(Omb_List_copy(ints({})), nullptr);
}

TEST(List, ArraysBothWays) {
  int a[] = {10, 20, 30, 40};
  Omb_bounded<int> arr = Omb_Core_mkfat(a, 4);
  EXPECT_EQ(elems(Omb_List_from_array(arr)), (V{10, 20, 30, 40}));
  // The pointer carries its bound along: two steps in, two of the four elements are left.
  EXPECT_EQ(elems(Omb_List_from_array(arr + 2)), (V{30, 40})) << "from the current position";
  EXPECT_EQ(Omb_List_from_array(arr + 4), nullptr) << "at the end";
  // Moving the pointer outside the buffer does not throw; from_array finds no elements there and
  // returns the empty list.
  EXPECT_EQ(Omb_List_from_array(arr - 1), nullptr) << "below the buffer";

  Omb_bounded<int> back = Omb_List_to_array(ints({5, 6, 7}));
  // Stops the test on a wrong size, since the lines below index into the array.
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], 5);
  EXPECT_EQ(back[2], 7);
  EXPECT_THROW(back[3], Omb_Array_bounds);
  EXPECT_EQ(Omb_List_to_array(ints({})).size(), 0u);
}

TEST(List, TabulateCallsInAscendingOrder) {
  // Records the argument of each call, because a list built from the back would hold the same
  // values and hide a changed call order.
  std::vector<int> seen;
  auto l = Omb_List_tabulate(4, [&seen](int i) {
    seen.push_back(i);
    return i * i;
  });
  EXPECT_EQ(elems(l), (V{0, 1, 4, 9}));
  EXPECT_EQ(seen, (V{0, 1, 2, 3}));
  // A count of zero or below gives the empty list without one call of the function.
  for (int n : {0, -3}) {
    bool called = false;
    EXPECT_EQ(Omb_List_tabulate(n,
                                [&called](int i) {
                                  called = true;
                                  return i;
                                }),
              nullptr);
    EXPECT_FALSE(called) << n;
  }
  // The _c forms take a function and a separate environment pointer, which arrives as the
  // function's first argument. Here it points to base, so indices 0 to 2 give 100 to 102.
  int base = 100;
  auto lc = Omb_List_tabulate_c(
      3, [](int *b, int i) { return *b + i; }, &base);
  EXPECT_EQ(elems(lc), (V{100, 101, 102}));
}

TEST(List, MapKeepsOrderAndCallsFirstToLast) {
  // The mapped function has a side effect and another result type than its argument: 500 is
  // recorded in seen and becomes the length 3 in the result.
  std::vector<int> seen;
  auto m = Omb_List_map(
      [&seen](int x) {
        seen.push_back(x);
        return std::to_string(x).size();
      },
      ints({5, 50, 500}));
  EXPECT_EQ(seen, (V{5, 50, 500}));
  EXPECT_EQ(Omb_List_nth(m, 2), 3u);
  int k = 3;
  EXPECT_EQ(elems(Omb_List_map_c([](int *e, int x) { return *e * x; }, &k, ints({1, 2}))), (V{3, 6}));
  EXPECT_EQ(Omb_List_map([](int x) { return x; }, ints({})), nullptr);
}

// A mismatch is thrown after f has run over the common prefix, or at once
// when exactly one list is empty.
TEST(List, SeveralListsMismatch) {
  // calls is how often f has run when the function returns or throws. For {1, 2} against {1, 2, 3}
  // it runs on (1, 1) and (2, 2), then one list is at its end and the other is not, so 2 calls
  // come before the throw.
  struct Case {
    std::initializer_list<int> x, y;
    int calls;
    bool throws;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, 2, true}, {{1, 2, 3}, {1, 2}, 2, true}, {{}, {1}, 0, true},
      {{1}, {}, 0, true},           {{}, {}, 0, false},           {{1, 2}, {3, 4}, 2, false},
  };
  for (auto &c : cases) {
    int calls = 0;
    auto f = [&calls](int a, int b) {
      ++calls;
      return a + b;
    };
    list_t<int> x = ints(c.x), y = ints(c.y);
    if (c.throws) {
      // The results computed before the mismatch do not reach the caller, but the calls of f have
      // happened, so a function with side effects leaves them behind.
      EXPECT_THROW(Omb_List_map2(f, x, y), Omb_List_List_mismatch);
      EXPECT_EQ(calls, c.calls) << "map2";
      // f counts through a reference to this one variable, so it goes back to zero before each
      // function under test.
      calls = 0;
      EXPECT_THROW(Omb_List_iter2(f, x, y), Omb_List_List_mismatch);
      EXPECT_EQ(calls, c.calls) << "iter2";
      calls = 0;
      // The wrapper drops the environment argument 0 and forwards to f, which keeps the count in
      // the same variable.
      EXPECT_THROW(Omb_List_app2_c([&f](int, int a, int b) { return f(a, b); }, 0, x, y), Omb_List_List_mismatch);
      EXPECT_EQ(calls, c.calls) << "app2_c";
      EXPECT_THROW(Omb_List_zip(x, y), Omb_List_List_mismatch);
      // x is passed again as the third list, so the difference in length is between x and y alone.
      EXPECT_THROW(Omb_List_map3([](int a, int b, int z) { return a + b + z; }, x, y, x), Omb_List_List_mismatch);
    } else {
      EXPECT_EQ(Omb_List_length(Omb_List_map2(f, x, y)), Omb_List_length(x));
      EXPECT_EQ(calls, c.calls);
    }
  }
  // Each list has its own decimal place, so a swapped argument would show: 1, 3, 5 gives 135 and
  // 2, 4, 6 gives 246.
  EXPECT_EQ(elems(Omb_List_map3([](int a, int b, int c) { return a * 100 + b * 10 + c; }, ints({1, 2}), ints({3, 4}),
                                ints({5, 6}))),
            (V{135, 246}));
  EXPECT_THROW(Omb_List_zip3(ints({1}), ints({1}), ints({})), Omb_List_List_mismatch);
}

TEST(List, IterationAndFolds) {
  // The calls below append to this one string in turn, so a single comparison checks their order
  // and count: iter adds 123, app adds 4, iter_c adds ab, app_c adds c, and iter2_c adds 2 * 3 = 6
  // and 3 * 3 = 9.
  std::string trace;
  Omb_List_iter([&trace](int x) { trace += std::to_string(x); }, ints({1, 2, 3}));
  // app accepts a function with a result and drops that result, whereas the function given to iter
  // returns nothing.
  Omb_List_app(
      [&trace](int x) {
        trace += std::to_string(x);
        return 0;
      },
      ints({4}));
  Omb_List_iter_c([](std::string *t, int x) { *t += char('a' + x); }, &trace, ints({0, 1}));
  Omb_List_app_c(
      [](std::string *t, int x) {
        *t += char('a' + x);
        return 1;
      },
      &trace, ints({2}));
  Omb_List_iter2_c([](std::string *t, int a, int b) { *t += std::to_string(a * b); }, &trace, ints({2, 3}),
                   ints({3, 3}));
  EXPECT_EQ(trace, "1234abc69");

  // Subtraction depends on grouping, so it tells a left fold from a right one: ((10 - 1) - 2) - 3
  // = 4.
  auto sub = [](int acc, int x) { return acc - x; };
  EXPECT_EQ(Omb_List_fold_left(sub, 10, ints({1, 2, 3})), 4);
  EXPECT_EQ(Omb_List_fold_left(sub, 10, ints({})), 10);
  // Right fold: 1 - (2 - (3 - 0)) = 2, xn combined first.
  EXPECT_EQ(Omb_List_fold_right([](int x, int acc) { return x - acc; }, ints({1, 2, 3}), 0), 2);
  // The accumulator is passed through unchanged here; the string shows that the function is called
  // on the last element first.
  std::string order;
  Omb_List_fold_right_c(
      [](std::string *o, int x, int acc) {
        *o += std::to_string(x);
        return acc;
      },
      &order, ints({1, 2, 3}), 0);
  EXPECT_EQ(order, "321");
  int radix = 10;
  // The accumulator shifts one decimal place per element: 1, then 12, then 123.
  EXPECT_EQ(Omb_List_fold_left_c([](int *m, int acc, int x) { return acc * *m + x; }, &radix, 0, ints({1, 2, 3})), 123);
}

TEST(List, ReverseAppendFlatten) {
  list_t<int> y = ints({9});
  EXPECT_EQ(elems(Omb_List_rev(ints({1, 2, 3}))), (V{3, 2, 1}));
  list_t<int> ra = Omb_List_revappend(ints({1, 2}), y);
  EXPECT_EQ(elems(ra), (V{2, 1, 9}));
  EXPECT_EQ(ra->tl->tl, y) << "revappend shares its second list";

  list_t<int> x = ints({1, 2});
  list_t<int> a = Omb_List_append(x, y);
  EXPECT_EQ(elems(a), (V{1, 2, 9}));
  EXPECT_EQ(a->tl->tl, y);
  // The two empty cases differ: an empty second list still gives new cells, an empty first list
  // gives y itself. Code that relinks an appended list therefore changes y as well.
  list_t<int> a0 = Omb_List_append(x, ints({}));
  EXPECT_EQ(elems(a0), (V{1, 2}));
  EXPECT_NE(a0, x) << "appending the empty list still copies";
  EXPECT_EQ(Omb_List_append(ints({}), y), y) << "the empty list first gives y itself";

  // The empty list in the middle must leave no trace in the flattened result.
  list_t<list_t<int>> ll = Omb_List_list(ints({1}), ints({}), ints({2, 3}));
  // Kept to compare with the cell of 2 in the result, which would be this very cell if flatten
  // shared its last list the way append does.
  list_t<int> last = ll->tl->tl->hd;
  list_t<int> fl = Omb_List_flatten(ll);
  EXPECT_EQ(elems(fl), (V{1, 2, 3}));
  EXPECT_NE(fl->tl, last) << "the last inner list is copied too";
  EXPECT_EQ(Omb_List_flatten(Omb_List_list<list_t<int>>()), nullptr);
}

TEST(List, ImpOperationsRelinkCells) {
  list_t<int> x = ints({1, 2, 3});
  // The cells are noted before the reversal, because afterwards x is the last cell and the others
  // can't be reached from it.
  list_t<int> c1 = x, c2 = x->tl, c3 = x->tl->tl;
  list_t<int> r = Omb_List_imp_rev(x);
  EXPECT_EQ(r, c3) << "returns the former last cell";
  EXPECT_EQ(r->tl, c2);
  EXPECT_EQ(c2->tl, c1);
  EXPECT_EQ(c1->tl, nullptr);
  EXPECT_EQ(Omb_List_imp_rev(ints({})), nullptr);

  list_t<int> a = ints({1, 2}), b = ints({3});
  // a itself is changed and now runs on into b.
  list_t<int> j = Omb_List_imp_append(a, b);
  EXPECT_EQ(j, a);
  EXPECT_EQ(a->tl->tl, b) << "b linked after the last cell";
  // With no cell to hang b on, the result is b, so callers must use the return value and not their
  // old first pointer.
  EXPECT_EQ(Omb_List_imp_append(ints({}), b), b);

  // imp_merge takes cells from both lists, no new ones.
  list_t<int> m1 = ints({1, 4}), m2 = ints({2, 3, 5});
  // The cells in the order the merge should give, values 1, 2, 3, 4, 5. They are collected
  // beforehand because the merge rewrites the tail pointers that lead to them.
  list_t<int> cells[] = {m1, m2, m2->tl, m1->tl, m2->tl->tl};
  list_t<int> m = Omb_List_imp_merge(icmp, m1, m2);
  EXPECT_EQ(elems(m), (V{1, 2, 3, 4, 5}));
  for (auto *cell : cells) {
    EXPECT_EQ(m, cell);
    m = m->tl;
  }
}

// A value with a key for sorting and a tag telling equal keys apart.
struct Item {
  int key;
  char tag;
};
// Keys come from single digits in the tests, so the difference can't overflow.
int item_cmp(Item *a, Item *b) { return a->key - b->key; }

std::string tags(list_t<Item *> l) {
  std::string s;
  for (; l; l = l->tl) s += l->hd->tag;
  return s;
}

// The text must consist of whole pairs of digit and tag, since the loop steps by two and looks for
// the closing NUL at the digit positions alone. cons leaves the pairs in reverse, which the final
// in-place reversal puts right; the empty text gives the empty list.
list_t<Item *> items(const char *text) {  // "3a1b" -> (3,a) (1,b)
  list_t<Item *> l = nullptr;
  for (const char *p = text; *p; p += 2) l = Omb_List_cons<Item *>(Omb_new<Item>(*p - '0', p[1]), l);
  return Omb_List_imp_rev(l);
}

TEST(List, MergeSortOrderAndTies) {
  EXPECT_EQ(elems(Omb_List_merge_sort(icmp, ints({3, 1, 2, 1}))), (V{1, 1, 2, 3}));
  EXPECT_EQ(Omb_List_merge_sort(icmp, ints({})), nullptr);
  EXPECT_EQ(elems(Omb_List_merge_sort(icmp, ints({5}))), (V{5}));

  // The cells are dealt alternately, even positions to the first half, and on
  // ties the first half wins: so equal keys may leave in another order.
  struct Case {
    const char *in;
    const char *want;
  };
  // Two more traces: 2a1b2c1d splits into {a,c} and {b,d}, and the second half has the smaller
  // keys, giving bdac. 3a1b2c splits into {a,c}, sorted to c, a, and {b}, giving bca.
  const Case cases[] = {
      {"1a1b", "ab"},     // halves {a} {b}
      {"1a1b1c", "acb"},  // halves {a,c} {b}: sorted {a,c} merged with {b}, a and c first
      {"1a1b1c1d", "acbd"}, {"2a1b2c1d", "bdac"}, {"3a1b2c", "bca"},
  };
  for (auto &c : cases) EXPECT_EQ(tags(Omb_List_merge_sort(item_cmp, items(c.in))), c.want) << c.in;

  list_t<int> x = ints({2, 1});
  list_t<int> s = Omb_List_merge_sort(icmp, x);
  EXPECT_EQ(elems(x), (V{2, 1})) << "merge_sort leaves its argument alone";
  EXPECT_EQ(elems(s), (V{1, 2}));

  list_t<int> y = ints({4, 3, 5, 1});
  // The cells hold 4, 3, 5, 1 in this order, so the one with the smallest value, cells[3], must
  // become the head if values stay in their cells. y is then no longer the start of the list.
  list_t<int> cells[] = {y, y->tl, y->tl->tl, y->tl->tl->tl};
  list_t<int> sorted = Omb_List_rimp_merge_sort(icmp, y);
  EXPECT_EQ(elems(sorted), (V{1, 3, 4, 5}));
  EXPECT_EQ(sorted, cells[3]) << "in-place sort reuses the cells";

  // A long list sorts without deep recursion over its length.
  list_t<int> big = Omb_List_tabulate(20000, [](int i) { return (i * 7919) % 20000; });
  list_t<int> bs = Omb_List_merge_sort(icmp, big);
  int expect = 0;
  // The sorted values must count up from 0; the assertion stops at the first wrong one instead of
  // reporting thousands.
  for (list_t<int> p = bs; p; p = p->tl) ASSERT_EQ(p->hd, expect++);
}

TEST(List, MergeCopiesAndPrefersTheFirstList) {
  // The tie at key 1 goes to a's element, then b's 2d comes before 3c, giving abdc.
  list_t<Item *> a = items("1a3c"), b = items("1b2d");
  list_t<Item *> m = Omb_List_merge(item_cmp, a, b);
  EXPECT_EQ(tags(m), "abdc");
  EXPECT_EQ(tags(a), "ac") << "arguments untouched";
  EXPECT_EQ(tags(b), "bd");
  // Once b has run out, the cell of 3c is the rest of a and could simply be linked in; these
  // checks make sure that it is copied too.
  for (list_t<Item *> p = m; p; p = p->tl) {
    EXPECT_NE(p, a->tl);
    EXPECT_NE(p, b->tl);
  }
  list_t<int> only = ints({1, 2});
  list_t<int> mo = Omb_List_merge(icmp, only, ints({}));
  EXPECT_EQ(elems(mo), (V{1, 2}));
  EXPECT_NE(mo, only) << "merging with the empty list copies";
  // The copy is made whichever of the two lists is empty.
  EXPECT_NE(Omb_List_merge(icmp, ints({}), only), only);

  EXPECT_EQ(tags(Omb_List_imp_merge(item_cmp, items("1a2c"), items("1b2d"))), "abcd");
}

TEST(List, NthAndNthTail) {
  list_t<int> x = ints({10, 20, 30});
  EXPECT_EQ(Omb_List_nth(x, 0), 10);
  EXPECT_EQ(Omb_List_nth(x, 2), 30);
  // Three steps are possible and end at null, where reading the element fails. Index 4 would need
  // a step beyond the end and gets Nth instead, so callers who catch one exception miss the other.
  EXPECT_THROW(Omb_List_nth(x, 3), Omb_Null_Exception) << "the index equal to the length";
  EXPECT_THROW(Omb_List_nth(x, 4), Omb_List_Nth);
  EXPECT_THROW(Omb_List_nth(x, -1), Omb_List_Nth);
  // Unlike nth, nth_tail accepts the length as index: the tail after all elements is the empty
  // list.
  EXPECT_EQ(Omb_List_nth_tail(x, 3), nullptr);
  EXPECT_EQ(Omb_List_nth_tail(x, 1), x->tl);
  EXPECT_EQ(Omb_List_nth_tail(x, 0), x);
  EXPECT_THROW(Omb_List_nth_tail(x, 4), Omb_List_Nth);
  EXPECT_THROW(Omb_List_nth_tail(ints({}), -2), Omb_List_Nth);
}

TEST(List, PredicatesStopEarly) {
  int calls = 0;
  auto pos = [&calls](int x) {
    ++calls;
    return x > 0;
  };
  // The second element settles the answer, so the third is not looked at and calls stays at 2.
  EXPECT_FALSE(Omb_List_forall(pos, ints({1, -1, 2})));
  EXPECT_EQ(calls, 2);
  calls = 0;
  EXPECT_TRUE(Omb_List_exists(pos, ints({-1, 1, 2})));
  EXPECT_EQ(calls, 2);
  // On the empty list forall holds and exists does not.
  EXPECT_TRUE(Omb_List_forall(pos, ints({})));
  EXPECT_FALSE(Omb_List_exists(pos, ints({})));
  int lim = 2;
  EXPECT_TRUE(Omb_List_forall_c([](int *l, int x) { return x < *l; }, &lim, ints({0, 1})));
  EXPECT_FALSE(Omb_List_exists_c([](int *l, int x) { return x > *l; }, &lim, ints({0, 1})));

  // Static, so that the lambda can use its address without a capture.
  static int found = 0;
  auto finder = [](int *l, int x) -> int * { return x == *l ? &found : nullptr; };
  // find_c returns the first non-null result of the function, not the element it was called on.
  EXPECT_EQ(Omb_List_find_c(finder, &lim, ints({1, 2, 3})), &found);
  EXPECT_EQ(Omb_List_find_c(finder, &lim, ints({1, 3})), nullptr);
}

TEST(List, Filter) {
  auto even = [](int x) { return x % 2 == 0; };
  EXPECT_EQ(elems(Omb_List_filter(even, ints({1, 2, 3, 4}))), (V{2, 4}));
  // When nothing passes, the result is the null list.
  EXPECT_EQ(Omb_List_filter(even, ints({1, 3})), nullptr);
  int m = 3;
  EXPECT_EQ(elems(Omb_List_filter_c([](int *k, int x) { return x % *k == 0; }, &m, ints({3, 4, 6}))), (V{3, 6}));
  Omb_Region_scope r;
  EXPECT_EQ(elems(Omb_List_rfilter(r, even, ints({2}))), (V{2}));
}

TEST(List, MembershipAndAssociation) {
  // a and b are equal in value but differ in address, which separates lookup by pointer from
  // lookup through a comparator.
  int a = 1, b = 1, c = 2;
  list_t<int *> l = Omb_List_list(&a, &c);
  EXPECT_TRUE(Omb_List_memq(l, &a));
  EXPECT_FALSE(Omb_List_memq(l, &b)) << "identity, not value";
  auto deref_cmp = [](int *x, int *y) { return *x - *y; };
  EXPECT_TRUE(Omb_List_mem(deref_cmp, l, &b));

  using P = Omb_Core_pair<int *, const char *>;
  // &a is a key twice, and a lookup must give the entry nearer to the front.
  list_t<P *> al = Omb_List_list(Omb_new<P>(&a, "first"), Omb_new<P>(&c, "second"), Omb_new<P>(&a, "third"));
  EXPECT_STREQ(Omb_List_assoc(al, &a), "first");
  EXPECT_THROW(Omb_List_assoc(al, &b), Omb_Core_Not_found);
  EXPECT_STREQ(Omb_List_assoc_cmp(deref_cmp, al, &b), "first");
  EXPECT_TRUE(Omb_List_mem_assoc(al, &c));
  EXPECT_FALSE(Omb_List_mem_assoc(al, &b));
  EXPECT_TRUE(Omb_List_mem_assoc_cmp(deref_cmp, al, &b));
  int z = 9;
  EXPECT_THROW(Omb_List_assoc_cmp(deref_cmp, al, &z), Omb_Core_Not_found);
}

TEST(List, DeleteUnlinksTheFirstMatchOnly) {
  int a = 1, b = 2;
  list_t<int *> l = Omb_List_list(&b, &a, &b, &a);
  // The list is &b, &a, &b, &a and loses its second cell. The first cell stays, so the returned
  // pointer equals l.
  list_t<int *> d = Omb_List_delete(l, &a);
  EXPECT_EQ(d, l);
  EXPECT_EQ(Omb_List_length(d), 3);
  EXPECT_EQ(d->tl->hd, &b);
  EXPECT_EQ(d->tl->tl->hd, &a) << "the second &a stays";

  // Here the head itself goes, so the list now starts at the returned cell, while d still points
  // to the removed one.
  list_t<int *> h = Omb_List_delete(d, &b);
  EXPECT_EQ(h, d->tl) << "removing the first cell gives the second";
  int z = 0;
  list_t<int *> before = h;
  EXPECT_THROW(Omb_List_delete(h, &z), Omb_Core_Not_found);
  EXPECT_EQ(Omb_List_length(before), 2) << "unchanged when nothing matches";
  EXPECT_EQ(elems(Omb_List_delete_cmp(icmp, ints({1, 2, 3}), 2)), (V{1, 3}));
  // The result follows the comparator convention, 0 for the same pointer, and must not be read as
  // a truth value.
  EXPECT_EQ(Omb_List_ptrequal(&a, &a), 0);
  EXPECT_EQ(Omb_List_ptrequal(&a, &b), 1);
}

TEST(List, CheckUnique) {
  list_t<Item *> l = items("1a2b2c3d");
  // The keys are in ascending order, so equal ones stand side by side. A null result means no
  // duplicate; otherwise the element is wrapped in v.
  opt_t<Item *> u = Omb_List_check_unique(item_cmp, l);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->v->tag, 'b') << "the first of the two equal neighbours";
  EXPECT_EQ(Omb_List_check_unique(item_cmp, items("1a2b")), nullptr);
  EXPECT_EQ(Omb_List_check_unique(item_cmp, items("")), nullptr);
}

TEST(List, ComparisonAndPrefix) {
  int calls = 0;
  // Returns the plain difference, so the cases show that list_cmp hands the comparator's result
  // on: 5 against 2 gives 3, not 1. A difference in length gives -1 or 1.
  auto cmp = [&calls](int a, int b) {
    ++calls;
    return a - b;
  };
  list_t<int> x = ints({1, 2});
  EXPECT_EQ(Omb_List_list_cmp(cmp, x, x), 0);
  EXPECT_EQ(calls, 0) << "the same cell needs no comparison";
  struct Case {
    std::initializer_list<int> a, b;
    int cmp;
    bool prefix;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, -1, true}, {{1, 2, 3}, {1, 2}, 1, false}, {{}, {1}, -1, true}, {{}, {}, 0, true},
      {{1, 5}, {1, 2}, 3, false},    {{1, 2}, {1, 2}, 0, true},
  };
  for (auto &c : cases) {
    EXPECT_EQ(Omb_List_list_cmp(cmp, ints(c.a), ints(c.b)), c.cmp);
    EXPECT_EQ(Omb_List_list_prefix(cmp, ints(c.a), ints(c.b)), c.prefix);
  }
  // Lists that reach a shared cell are equal from there on.
  list_t<int> shared = ints({5});
  // p and q each have a first cell of their own and then meet. The two 1s need one comparison;
  // after that the cell is the same and the walk can stop.
  list_t<int> p = Omb_List_cons<int>(1, shared), q = Omb_List_cons<int>(1, shared);
  calls = 0;
  EXPECT_EQ(Omb_List_list_cmp(cmp, p, q), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Omb_List_list_prefix(cmp, p, q));
}

TEST(List, ZipAndSplit) {
  Omb_Region_scope r1, r2;
  auto z = Omb_List_rzip(r1, r2, ints({1, 2}), Omb_List_list<const char *>("a", "b"));
  ASSERT_EQ(Omb_List_length(z), 2);
  EXPECT_EQ(z->tl->hd->f0, 2);
  EXPECT_STREQ(z->tl->hd->f1, "b");
  auto [firsts, seconds] = Omb_List_split(z);
  EXPECT_EQ(elems(firsts), (V{1, 2}));
  EXPECT_STREQ(seconds->hd, "a");
  // The empty list splits into two null lists; the pair type has to be named for it.
  auto empty = Omb_List_split(Omb_List_list<Omb_Core_pair<int, int> *>());
  EXPECT_EQ(empty.f0, nullptr);
  EXPECT_EQ(empty.f1, nullptr);

  auto z3 = Omb_List_zip3(ints({1, 2}), ints({3, 4}), ints({5, 6}));
  auto s3 = Omb_List_split3(z3);
  EXPECT_EQ(elems(s3.f0), (V{1, 2}));
  EXPECT_EQ(elems(s3.f1), (V{3, 4}));
  EXPECT_EQ(elems(s3.f2), (V{5, 6}));
}

TEST(List, CallbackExceptionsPassThrough) {
  // A type of its own, so the check can pass only if the callback's exception reaches the caller
  // unchanged.
  struct Boom {};
  EXPECT_THROW(Omb_List_map(
                   [](int x) -> int {
                     if (x == 2) throw Boom{};
                     return x;
                   },
                   ints({1, 2, 3})),
               Boom);
}

}  // namespace
