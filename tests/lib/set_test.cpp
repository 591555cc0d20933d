// Sets: sorted contents, shared tails, the in-place updates, binary operations and the set order.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "set.h"

namespace {

using IntSet = set_t<int>;

// tail points at the null link to be filled next, so the first cell needs no special case and the
// numbers keep their order. With no numbers the loop never runs and the result is null, the empty
// list.
list_t<int> list_of(std::initializer_list<int> xs) {
  list_t<int> first = nullptr;
  list_t<int> *tail = &first;
  for (int x : xs) {
    *tail = Omb_List_list<int>(x);
    tail = &(*tail)->tl;
  }
  return first;
}

// Copies the numbers out in the order the set lists them, so that order, count and values are all
// checked by one vector comparison.
std::vector<int> elems(IntSet s) {
  std::vector<int> out;
  for (auto l = Omb_Set_to_list(s); l; l = l->tl) out.push_back(l->hd);
  return out;
}

// The numbers may be unsorted or repeated here; sorting and dropping them is left to
// Omb_Set_from_list.
IntSet set_of(std::initializer_list<int> xs) { return Omb_Set_from_list(Omb_Core_intcmp, list_of(xs)); }

TEST(Set, FromListSortsAndDropsDuplicates) {
  struct Case {
    std::initializer_list<int> in;
    std::vector<int> want;
  };
  const Case cases[] = {
      {{3, 1, 3, 3, 2}, {1, 2, 3}},
      {{}, {}},
      {{5}, {5}},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (auto &c : cases) {
    // The list is kept by name so that it can be walked again after the call. A sort that relinked
    // these cells would show up there as another order or a shorter walk.
    list_t<int> in = list_of(c.in);
    IntSet s = Omb_Set_from_list(Omb_Core_intcmp, in);
    EXPECT_EQ(elems(s), c.want);
    // The count is that of distinct elements: {3, 1, 3, 3, 2} passes five numbers and must answer
    // 3.
    EXPECT_EQ(Omb_Set_cardinality(s), static_cast<int>(c.want.size()));
    EXPECT_EQ(Omb_Set_is_empty(s), c.want.empty());
    std::vector<int> again;
    for (auto l = in; l; l = l->tl) again.push_back(l->hd);
    EXPECT_EQ(again, std::vector<int>(c.in)) << "the argument list is unchanged";
  }
}

// Distinct objects that compare by number: which one a set keeps is visible.
struct Item {
  int n;
};
// The difference must fit an int, as it does for the 0, 1 and 2 used in these tests.
int itemcmp(Item *a, Item *b) { return a->n - b->n; }

TEST(Set, FromListKeepsTheFirstOfEqualElements) {
  static Item a{1}, b{1}, c{0};
  list_t<Item *> l = Omb_List_list<Item *>(&a, &c, &b);
  set_t<Item *> s = Omb_Set_from_list(itemcmp, l);
  // Stops the test on failure, because the next check follows the link to a second cell. c sorts
  // first, so that cell holds whichever of a and b was kept.
  ASSERT_EQ(Omb_Set_cardinality(s), 2);
  EXPECT_EQ(s->elements->tl->hd, &a);
}

TEST(Set, InsertAndDeleteShareAndReturnTheArgument) {
  IntSet s = set_of({1, 3, 5, 7});
  // Both checks compare the records, not their contents: inserting a present element or deleting
  // an absent one hands back the argument itself.
  EXPECT_EQ(Omb_Set_insert(s, 3), s);
  EXPECT_EQ(Omb_Set_delete(s, 4), s);
  IntSet t = Omb_Set_insert(s, 4);
  EXPECT_EQ(elems(t), (std::vector<int>{1, 3, 4, 5, 7}));
  EXPECT_EQ(Omb_Set_cardinality(t), 5);
  // t is 1, 3, 4, 5, 7 and s is 1, 3, 5, 7, so three steps in t and two in s must arrive at the
  // same cell, the one holding 5.
  EXPECT_EQ(t->elements->tl->tl->tl, s->elements->tl->tl) << "the tail after the new cell is shared";
  EXPECT_NE(t->elements, s->elements) << "the cells before it are copied";
  EXPECT_EQ(elems(s), (std::vector<int>{1, 3, 5, 7}));
  IntSet d = Omb_Set_delete(s, 3);
  EXPECT_EQ(elems(d), (std::vector<int>{1, 5, 7}));
  EXPECT_EQ(Omb_Set_cardinality(d), 3);
  // Only the cell before the deleted 3 is new; the second cell of d is the third of s, holding 5.
  EXPECT_EQ(d->elements->tl, s->elements->tl->tl);
  EXPECT_EQ(elems(Omb_Set_insert(Omb_Set_empty(Omb_Core_intcmp), 2)), (std::vector<int>{2}));
  EXPECT_EQ(elems(Omb_Set_insert(s, 9)), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(elems(Omb_Set_insert(s, 0)), (std::vector<int>{0, 1, 3, 5, 7}));
  Omb_Region_scope r;
  EXPECT_EQ(elems(Omb_Set_rinsert(r, Omb_Set_rempty(r, Omb_Core_intcmp), 6)), (std::vector<int>{6}));
}

TEST(Set, InPlaceUpdates) {
  IntSet s = Omb_Set_empty(Omb_Core_intcmp);
  // The order reaches the different places of an insertion: into the empty set (5), at the front
  // (1, 0), at the end (9, 10), in the middle (3), and a duplicate 5 that must not be counted.
  for (int x : {5, 1, 9, 5, 3, 10, 0}) Omb_Set_imp_insert(s, x);
  EXPECT_EQ(elems(s), (std::vector<int>{0, 1, 3, 5, 9, 10}));
  EXPECT_EQ(Omb_Set_cardinality(s), 6);
  EXPECT_EQ(Omb_Set_imp_delete(s, 4), 4);
  EXPECT_EQ(Omb_Set_cardinality(s), 6);
  // Removes the first, a middle and the last element in turn. The variable s is never reassigned,
  // so each change must be visible through the same record.
  for (int x : {0, 5, 10}) EXPECT_EQ(Omb_Set_imp_delete(s, x), x);
  EXPECT_EQ(elems(s), (std::vector<int>{1, 3, 9}));
  EXPECT_EQ(Omb_Set_cardinality(s), 3);

  // With numbers the stored element and the one passed in look alike; two objects with equal n
  // tell them apart by address.
  static Item a{1}, a2{1};
  set_t<Item *> items = Omb_Set_singleton(itemcmp, &a);
  EXPECT_EQ(Omb_Set_imp_delete(items, &a2), &a) << "answers the stored element";
  EXPECT_TRUE(Omb_Set_is_empty(items));
}

TEST(Set, UnionIntersectionDifference) {
  IntSet a = set_of({1, 3}), b = set_of({2, 3, 4}), e = set_of({});
  IntSet u = Omb_Set_union_two(a, b);
  EXPECT_EQ(elems(u), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Omb_Set_cardinality(u), 4);
  EXPECT_EQ(u->elements->tl->tl->tl, b->elements->tl->tl) << "the cell holding 4 is the second set's";
  // When both arguments are the same set, or one is empty, the answer is an argument itself and no
  // new record.
  EXPECT_EQ(Omb_Set_union_two(a, a), a);
  EXPECT_EQ(Omb_Set_union_two(e, b), b);
  EXPECT_EQ(Omb_Set_union_two(a, e), a);
  EXPECT_EQ(elems(Omb_Set_union_two(set_of({1, 2, 5, 6}), set_of({2, 3}))), (std::vector<int>{1, 2, 3, 5, 6}));

  static Item x1{1}, x2{1};
  set_t<Item *> p = Omb_Set_singleton(itemcmp, &x1), q = Omb_Set_singleton(itemcmp, &x2);
  EXPECT_EQ(Omb_Set_union_two(p, q)->elements->hd, &x1) << "an element in both is taken from s1";
  EXPECT_EQ(Omb_Set_intersect(p, q)->elements->hd, &x1);

  IntSet i = Omb_Set_intersect(set_of({1, 2, 3, 5}), set_of({2, 5, 7}));
  EXPECT_EQ(elems(i), (std::vector<int>{2, 5}));
  EXPECT_EQ(Omb_Set_cardinality(i), 2);
  EXPECT_EQ(Omb_Set_intersect(a, a), a);
  EXPECT_EQ(Omb_Set_intersect(e, a), e);
  EXPECT_EQ(Omb_Set_intersect(a, e), e);

  EXPECT_EQ(Omb_Set_diff(a, e), a);
  IntSet same = Omb_Set_diff(a, set_of({7}));
  EXPECT_NE(same, a) << "a new record even when nothing was removed";
  EXPECT_EQ(elems(same), elems(a));
  // The second set has 0 below and 6 above the first one's range, so elements without a partner
  // must be skipped at both ends while 2 and 5 are removed.
  IntSet d = Omb_Set_diff(set_of({1, 2, 3, 4, 5}), set_of({0, 2, 5, 6}));
  EXPECT_EQ(elems(d), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Omb_Set_cardinality(d), 3);
}

TEST(Set, UnionOfASetWithOneItContainsSharesTheLargerList) {
  struct Case {
    std::initializer_list<int> s1, s2, want;
    int shared;  // 1 or 2: whose list the union is; 0: a merge of both
  };
  const Case cases[] = {
      {{1, 2, 3}, {2}, {1, 2, 3}, 1},          {{2}, {1, 2, 3}, {1, 2, 3}, 2},
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 1},    {{1, 3}, {1, 2, 3, 4}, {1, 2, 3, 4}, 2},
      {{1, 2, 3, 4}, {4}, {1, 2, 3, 4}, 1},    {{1, 4}, {2, 3}, {1, 2, 3, 4}, 0},
      {{1, 2, 5}, {2, 5, 6}, {1, 2, 5, 6}, 0},
  };
  for (const Case &c : cases) {
    IntSet s1 = set_of(c.s1), s2 = set_of(c.s2);
    // Taken before the union because its list may be an argument's own cells; a merge that wrote
    // into them would change s1 or s2.
    std::vector<int> before1 = elems(s1), before2 = elems(s2);
    IntSet u = Omb_Set_union_two(s1, s2);
    EXPECT_EQ(elems(u), std::vector<int>(c.want)) << c.shared;
    EXPECT_EQ(Omb_Set_cardinality(u), static_cast<int>(c.want.size()));
    EXPECT_NE(u, s1);
    EXPECT_NE(u, s2) << "a new record";
    // With 0 nothing is said about the cells, since a merge may still end in a tail of one
    // argument.
    if (c.shared != 0) {
      EXPECT_EQ(u->elements, c.shared == 1 ? s1->elements : s2->elements);
    }
    EXPECT_EQ(elems(s1), before1);
    EXPECT_EQ(elems(s2), before2);
  }
  // Equal elements that are different words are taken from s1, so the list
  // of a larger s2 is not shared.
  static Item x1{1}, x2{1}, y{2};
  set_t<Item *> p = Omb_Set_singleton(itemcmp, &x1);
  set_t<Item *> q = Omb_Set_insert(Omb_Set_singleton(itemcmp, &x2), &y);
  set_t<Item *> u = Omb_Set_union_two(p, q);
  EXPECT_EQ(u->elements->hd, &x1);
  EXPECT_EQ(u->elements->tl->hd, &y);
  EXPECT_EQ(q->elements->hd, &x2) << "s2 unchanged";
}

TEST(Set, SubsetOrderAndChoose) {
  struct Case {
    std::initializer_list<int> s1, s2;
    bool subset;
  };
  // {0} and {1} have equal sizes, so counting alone cannot decide; {2, 5} matches at 2 and fails
  // only when 5 lies beyond the last element.
  const Case cases[] = {
      {{}, {}, true},
      {{}, {1, 2}, true},
      {{1}, {}, false},
      {{2, 4}, {1, 2, 3, 4}, true},
      {{2, 5}, {1, 2, 3, 4}, false},
      {{0}, {1}, false},
      {{1, 2}, {1, 2}, true},
  };
  for (auto &c : cases) EXPECT_EQ(Omb_Set_subset(set_of(c.s1), set_of(c.s2)), c.subset);

  // Comparing elements first would put {5} after {1, 2}; one element against two decides before
  // that.
  EXPECT_LT(Omb_Set_setcmp(set_of({5}), set_of({1, 2})), 0) << "cardinality first";
  EXPECT_EQ(Omb_Set_setcmp(set_of({5}), set_of({1, 2})), -1);
  EXPECT_GT(Omb_Set_setcmp(set_of({1, 3}), set_of({1, 2})), 0);
  EXPECT_EQ(Omb_Set_setcmp(set_of({1, 3}), set_of({1, 3})), 0);
  EXPECT_TRUE(Omb_Set_equals(set_of({3, 1}), set_of({1, 3})));

  EXPECT_EQ(Omb_Set_choose(set_of({7, 2})), 2);
  EXPECT_THROW(Omb_Set_choose(set_of({})), Omb_Set_Absent);
  EXPECT_TRUE(Omb_Set_member(set_of({1, 4}), 4));
  EXPECT_FALSE(Omb_Set_member(set_of({1, 4}), 3));
}

TEST(Set, WalksAscend) {
  IntSet s = set_of({4, 2, 8});
  std::vector<int> seen;
  // The accumulator records the order as digits: 0, 2, 24, 248. Another order would give another
  // number.
  EXPECT_EQ(Omb_Set_fold(
                [&](int x, int acc) {
                  seen.push_back(x);
                  return acc * 10 + x;
                },
                s, 0),
            248);
  Omb_Set_iter([&](int x) { seen.push_back(x); }, s);
  Omb_Set_iter_c([&](int env, int x) { seen.push_back(env + x); }, 100, s);
  // The environment 2 is handed to each call, giving 0 + 4 + 8 + 16 = 28.
  EXPECT_EQ(Omb_Set_fold_c([](int env, int x, int acc) { return acc + env * x; }, 2, s, 0), 28);
  // One log holds three walks in turn: the fold, the plain iteration, and the one that adds its
  // environment of 100.
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 2, 4, 8, 102, 104, 108}));
  Omb_Region_scope r;
  auto it = Omb_Set_make_iter(r, s);
  std::vector<int> iterated;
  int x = 0;
  while (Omb_Iter_next(it, &x)) iterated.push_back(x);
  EXPECT_EQ(iterated, (std::vector<int>{2, 4, 8}));
}

}  // namespace
