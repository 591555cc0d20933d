// Dictionaries: red-black shape and invariants, walk orders, pairwise operations, iterators and marshalling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dict.h"
#include "file.h"

namespace {

using IntDict = dict_t<int, int>;
using Node = Omb_Dict_T<int, int>;

// Binds each key to ten times itself, so ints({3}) maps 3 to 30, and expected values below follow
// from that. Keys go in by list order, which fixes the tree's shape, and an empty list gives an
// empty dictionary.
IntDict ints(std::initializer_list<int> keys) {
  IntDict d = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  for (int k : keys) d = Omb_Dict_insert(d, k, 10 * k);
  return d;
}

// Relies on Omb_Dict_iter visiting keys in ascending order; nothing is sorted here, so a wrong
// walk order shows up as a failed comparison.
std::vector<int> keys_ascending(IntDict d) {
  std::vector<int> out;
  Omb_Dict_iter([&](int k, int) { out.push_back(k); }, d);
  return out;
}

// Black height of t, or -1 when an invariant fails (order, red-red, black height).
int check_rb(Node *t, const int *lo, const int *hi) {
  // An empty tree counts as height 1, so a valid tree of any size gives a positive result and
  // callers need only test for more than 0.
  if (t == nullptr) return 1;
  // lo and hi point at the keys of the ancestors that bound this subtree, and null means no bound
  // on that side. The comparison is strict, so a duplicate key also fails.
  if ((lo && t->key <= *lo) || (hi && t->key >= *hi)) return -1;
  // A red node may not have a red child. The root's own colour is not tested here, so tests that
  // care about it check it themselves.
  if (t->color == Omb_Dict_R &&
      ((t->left && t->left->color == Omb_Dict_R) || (t->right && t->right->color == Omb_Dict_R)))
    return -1;
  // The node's key becomes the upper bound on the left and the lower bound on the right, while the
  // other bound is passed down. This catches a key that suits its parent but not a higher
  // ancestor.
  int l = check_rb(t->left, lo, &t->key), r = check_rb(t->right, &t->key, hi);
  // A failure below is passed up as -1; the sign tests are needed because two failed sides would
  // otherwise look equal.
  if (l < 0 || r < 0 || l != r) return -1;
  // Adds one for a black node. A black 2 over black 1 and 3 gives 1 at the empty leaves, 2 at the
  // children and 3 at the root.
  return l + (t->color == Omb_Dict_B);
}

// Pins the exact result of one rebalancing. Inserting 3 puts a red node under the red 2; the
// rotation lifts 2 and leaves 1 and 3 black, where a scheme that recoloured differently would
// leave them red.
TEST(Dict, AscendingInsertsGiveBlackRootWithTwoBlackChildren) {
  IntDict d = ints({1, 2, 3});
  ASSERT_NE(d.tree, nullptr);
  EXPECT_EQ(d.tree->key, 2);
  EXPECT_EQ(d.tree->color, Omb_Dict_B);
  ASSERT_NE(d.tree->left, nullptr);
  ASSERT_NE(d.tree->right, nullptr);
  EXPECT_EQ(d.tree->left->key, 1);
  EXPECT_EQ(d.tree->right->key, 3);
  EXPECT_EQ(d.tree->left->color, Omb_Dict_B);
  EXPECT_EQ(d.tree->right->color, Omb_Dict_B);
}

// The fixed seed makes a failure repeatable. With 3000 inserts over 1000 possible keys, at least
// 2000 of them rebind a key, so replacement is exercised as much as growth.
TEST(Dict, RandomInsertsKeepInvariantsAndAgreeWithAReference) {
  std::mt19937 rng(7);
  std::map<int, int> ref;
  IntDict d = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  std::vector<IntDict, gc_allocator<IntDict>> versions;  // scanned, so old versions stay alive
  for (int i = 0; i < 3000; ++i) {
    int k = static_cast<int>(rng() % 1000), v = static_cast<int>(rng());
    d = Omb_Dict_insert(d, k, v);
    ref[k] = v;
    // Keeps six versions, at i = 0, 500 and so on up to 2500, to be checked again after the last
    // insert.
    if (i % 500 == 0) versions.push_back(d);
  }
  // Stops the test on a broken tree, since the lookups below mean little if the order is wrong.
  ASSERT_GT(check_rb(d.tree, nullptr, nullptr), 0) << "red-black invariant broken";
  EXPECT_EQ(d.tree->color, Omb_Dict_B);
  EXPECT_EQ(Omb_Dict_cardinality(d), static_cast<int>(ref.size()));
  for (auto [k, v] : ref) EXPECT_EQ(Omb_Dict_lookup(d, k), v) << k;
  for (auto &old : versions) EXPECT_GT(check_rb(old.tree, nullptr, nullptr), 0) << "older version changed";
  // Keys are drawn from 0 to 999, so 5000 is certain to be unbound.
  EXPECT_THROW(Omb_Dict_lookup(d, 5000), Omb_Dict_Absent);
}

TEST(Dict, EveryOlderVersionKeepsItsBindingsThroughLaterRebalancing) {
  // Ascending, descending, zigzag and random keys reach each of the four
  // rotations many times; every version along the way must still hold exactly
  // the bindings it had, in a valid tree.
  std::mt19937 rng(11);
  std::vector<int> ascending, descending, zigzag, random;
  for (int i = 0; i < 300; ++i) {
    ascending.push_back(i);
    descending.push_back(300 - i);
    // Odd steps give i and even steps 1000 - i, so the keys run 1000, 1, 998, 3 and close in from
    // both ends, which makes insertions turn inwards.
    zigzag.push_back(i % 2 ? i : 1000 - i);
    // 300 draws from 500 values can repeat, so this order may also rebind keys.
    random.push_back(static_cast<int>(rng() % 500));
  }
  for (const auto *order : {&ascending, &descending, &zigzag, &random}) {
    IntDict d = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
    std::vector<IntDict, gc_allocator<IntDict>> versions;
    // Holds a full copy of the reference map for each step, so version i has its own expected
    // contents, independent of the dictionary code.
    std::vector<std::map<int, int>> wanted;
    std::map<int, int> ref;
    int step = 0;
    for (int k : *order) {
      // The step number is part of the value, so rebinding a key stores something new and a change
      // leaking into an older version becomes visible.
      d = Omb_Dict_insert(d, k, k * 7 + step++);
      // step has already moved on, hence the - 1: for k = 5 at step 4 both sides store 39, as 35 +
      // 4 and as 35 + 5 - 1.
      ref[k] = k * 7 + step - 1;
      versions.push_back(d);
      wanted.push_back(ref);
    }
    // Runs after the whole order has been inserted, so that every version but the last has had
    // later insertions that could have damaged it.
    for (std::size_t i = 0; i < versions.size(); ++i) {
      ASSERT_GT(check_rb(versions[i].tree, nullptr, nullptr), 0) << "version " << i << " is no longer a valid tree";
      std::map<int, int> got;
      Omb_Dict_iter([&](int k, int v) { got[k] = v; }, versions[i]);
      ASSERT_EQ(got, wanted[i]) << "version " << i << " changed after later inserts";
    }
  }
}

// Whether two trees have the same shape, colours, keys and values.
bool same_tree(Node *a, Node *b) {
  // When either side is empty, the pointers are equal just when both are, so this also ends the
  // recursion before a null node is read.
  if (a == nullptr || b == nullptr) return a == b;
  // Compares contents and not node addresses, so trees built separately can be the same.
  return a->color == b->color && a->key == b->key && a->value == b->value && same_tree(a->left, b->left) &&
         same_tree(a->right, b->right);
}

TEST(Dict, InPlaceInsertBuildsTheTreeOfInsertAndKeepsTheNodeOfABoundKey) {
  // The orders reach each of the four rotations many times, and the random
  // one replaces bound keys too; after every step the tree relinked in place
  // must be the one the persistent insertion builds.
  std::mt19937 rng(5);
  std::vector<int> ascending, descending, zigzag, random;
  for (int i = 0; i < 400; ++i) {
    ascending.push_back(i);
    descending.push_back(400 - i);
    zigzag.push_back(i % 2 ? i : 1000 - i);
    random.push_back(static_cast<int>(rng() % 300));
  }
  for (const auto *order : {&ascending, &descending, &zigzag, &random}) {
    IntDict persistent = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
    // Both start from the empty dictionary, so they have no nodes in common and relinking one
    // cannot disturb the other.
    IntDict in_place = persistent;
    int step = 0;
    for (int k : *order) {
      ++step;
      // Must be taken before the insertion: it is the node that already binds k, or null when k is
      // new.
      Node *holder = Omb_Dict_detail::find(Omb_Core_intcmp, in_place.tree, k);
      persistent = Omb_Dict_insert(persistent, k, k * 3 + step);
      // The result is assigned back because the insertion can bring another node to the root.
      in_place = Omb_Dict_imp_insert(in_place, k, k * 3 + step);
      ASSERT_TRUE(same_tree(persistent.tree, in_place.tree)) << "step " << step << ", key " << k;
      if (holder != nullptr) {
        // Replacing the value of a bound key must write into the existing node, so a pointer to
        // that node stays good across the insertion.
        EXPECT_EQ(Omb_Dict_detail::find(Omb_Core_intcmp, in_place.tree, k), holder) << "a bound key got a new node";
      }
    }
    ASSERT_GT(check_rb(in_place.tree, nullptr, nullptr), 0) << "red-black invariant broken";
  }
}

// Keys that compare by number but are distinct objects.
struct Key {
  int n;
};
// The sign of the difference gives the order. The keys here are 1 to 3, so the subtraction cannot
// overflow.
int keycmp(Key *a, Key *b) { return a->n - b->n; }

TEST(Dict, EqualKeyReplacesStoredKeyAndValueOldVersionKeepsOld) {
  // a and a2 compare as equal but have different addresses, which lets the test tell which object
  // the tree stores.
  static Key a{1}, a2{1}, b{2}, c{3};
  auto d = Omb_Dict_empty<Key *, int>(keycmp);
  d = Omb_Dict_insert(d, &a, 1);
  d = Omb_Dict_insert(d, &b, 2);
  auto d2 = Omb_Dict_insert(d, &a2, 100);
  EXPECT_EQ(Omb_Dict_cardinality(d2), 2);
  EXPECT_EQ(Omb_Dict_lookup(d2, &a), 100);
  EXPECT_EQ(Omb_Dict_lookup(d, &a), 1) << "the old dictionary is unchanged";
  auto l = Omb_Dict_to_list(d2);
  ASSERT_NE(l, nullptr);
  // The list is descending, so its head is the pair for b and the replaced key is in the second
  // cell.
  ASSERT_NE(l->tl, nullptr);
  EXPECT_EQ(l->tl->hd->f0, &a2) << "the stored key object is replaced";
  // Unlike the plain insert, insert_new refuses a key that compares equal to a bound one, even if
  // it is another object.
  EXPECT_THROW(Omb_Dict_insert_new(d, &a2, 5), Omb_Dict_Present);
  EXPECT_EQ(Omb_Dict_lookup(Omb_Dict_insert_new(d, &c, 3), &b), 2);
}

TEST(Dict, WalkOrders) {
  IntDict d = ints({2, 3, 1});
  std::vector<int> folded;
  // The accumulator just keeps the fold going and its final value is dropped; the visiting order
  // is recorded by the lambda's side effect.
  Omb_Dict_fold(
      [&](int k, int, int acc) {
        folded.push_back(k);
        return acc + 1;
      },
      d, 0);
  EXPECT_EQ(folded, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(keys_ascending(d), (std::vector<int>{1, 2, 3}));
  std::vector<int> listed;
  for (auto l = Omb_Dict_to_list(d); l; l = l->tl) listed.push_back(l->hd->f0);
  EXPECT_EQ(listed, (std::vector<int>{3, 2, 1})) << "to_list is descending";

  // The iterator visits a node, its right subtree, then its left subtree.
  std::vector<int> iterated;
  // Inserting 1, 2, 3 puts 2 at the root, so the order node, right, left reads 2, 3, 1 and differs
  // from both ascending and descending.
  auto it = Omb_Dict_make_iter(Omb_Core_heap_region, ints({1, 2, 3}));
  Omb_Core_pair<int, int> slot{};
  while (Omb_Iter_next(it, &slot)) iterated.push_back(slot.f0);
  EXPECT_EQ(iterated, (std::vector<int>{2, 3, 1}));
  EXPECT_FALSE(Omb_Iter_next(Omb_Dict_make_iter(Omb_Core_heap_region, ints({})), &slot));
}

TEST(Dict, IteratorOverLargeTreesVisitsEveryBindingOnce) {
  for (int n : {1, 2, 7, 100, 1000}) {
    // Seeds by size, so each size repeats its own sequence. Random keys may collide, which is why
    // the count below is compared with the cardinality and not with n.
    std::mt19937 rng(n);
    IntDict d = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
    for (int i = 0; i < n; ++i) d = Omb_Dict_insert(d, static_cast<int>(rng() % 100000), i);
    // Descending inserts give the longest paths on the right.
    IntDict desc = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
    for (int i = n; i > 0; --i) desc = Omb_Dict_insert(desc, i, i);
    for (IntDict t : {d, desc}) {
      std::map<int, int> seen;
      // The iterator is built in a region that lasts for one pass of this loop, so it must not be
      // used after the pass ends.
      Omb_Region_scope r;
      auto it = Omb_Dict_make_iter(r.handle(), t);
      Omb_Core_pair<int, int> slot{};
      while (Omb_Iter_next(it, &slot)) seen[slot.f0]++;
      // This and the next line work together: the number of distinct keys shows that none was
      // missed, and the counts of 1 show that none came twice.
      EXPECT_EQ(static_cast<int>(seen.size()), Omb_Dict_cardinality(t)) << n;
      for (auto [k, c] : seen) EXPECT_EQ(c, 1) << k;
    }
  }
}

TEST(Dict, DeleteCopiesWhenUnboundDeleteSameReturnsArgument) {
  IntDict d = ints({1, 2, 3, 4, 5});
  // Deleting the unbound 9 still yields a separate tree with the same bindings, whereas
  // rdelete_same below hands back the very tree it was given.
  IntDict c = Omb_Dict_delete(d, 9);
  EXPECT_NE(c.tree, d.tree) << "a copy";
  EXPECT_EQ(keys_ascending(c), keys_ascending(d));
  EXPECT_EQ(Omb_Dict_rdelete_same(d, 9).tree, d.tree);
  IntDict e = Omb_Dict_delete(d, 3);
  EXPECT_EQ(keys_ascending(e), (std::vector<int>{1, 2, 4, 5}));
  EXPECT_EQ(keys_ascending(Omb_Dict_rdelete_same(d, 1)), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(keys_ascending(d), (std::vector<int>{1, 2, 3, 4, 5})) << "argument unchanged";
  EXPECT_GT(check_rb(e.tree, nullptr, nullptr), 0);
}

TEST(Dict, CopyAndMapKeepShapeMapRunsAscending) {
  IntDict d = ints({5, 1, 9, 3, 7, 2});
  IntDict c = Omb_Dict_copy(d);
  std::vector<int> order;
  dict_t<int, long> m = Omb_Dict_map(
      [&](int v) {
        order.push_back(v);
        return static_cast<long>(v) + 1;
      },
      d);
  // The keys were inserted out of order, so this sequence can come only from an ascending walk,
  // not from insertion order or a top-down one.
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30, 50, 70, 90}));
  // A std::function, since the lambda has to call itself by name. It returns void, as the ASSERT
  // macros need, and a failed ASSERT leaves just the current call.
  std::function<void(Node *, Node *, Omb_Dict_T<int, long> *)> same = [&](Node *a, Node *b, Omb_Dict_T<int, long> *x) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    ASSERT_EQ(a == nullptr, x == nullptr);
    if (!a) return;
    // A copy must have its own nodes even though key, colour and position agree.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->key, b->key);
    EXPECT_EQ(a->color, b->color);
    EXPECT_EQ(x->color, a->color);
    EXPECT_EQ(x->value, a->value + 1);
    same(a->left, b->left, x->left);
    same(a->right, b->right, x->right);
  };
  same(d.tree, c.tree, m.tree);
  // The environment 5 is handed to the function with each value, so key 9 goes from 90 to 95.
  auto mc = Omb_Dict_map_c([](int env, int v) { return v + env; }, 5, d);
  EXPECT_EQ(Omb_Dict_lookup(mc, 9), 95);
}

TEST(Dict, FilterDifferenceAndForall) {
  IntDict d = ints({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(keys_ascending(Omb_Dict_filter([](int k, int) { return k % 2 == 0; }, d)), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(keys_ascending(Omb_Dict_filter_c([](int env, int k, int) { return k > env; }, 4, d)),
            (std::vector<int>{5, 6}));
  // Key 9 is not bound in d and is simply ignored; 2 and 3 are removed whatever their values.
  EXPECT_EQ(keys_ascending(Omb_Dict_difference(d, ints({2, 3, 9}))), (std::vector<int>{1, 4, 5, 6}));

  std::vector<int> seen;
  auto below4 = [&](int, int k, int) {
    seen.push_back(k);
    return k < 4;
  };
  EXPECT_FALSE(Omb_Dict_forall_c(below4, 0, d));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4})) << "stops at the first false";
  // With no bindings the predicate is never asked, and the answer is true.
  EXPECT_TRUE(Omb_Dict_forall_c(below4, 0, ints({})));

  IntDict other = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  // Key 2 gets the value it has in d, 20, while key 5 gets 0 against 50. Key 5 alone therefore
  // makes the first check false, and deleting it makes the second true.
  other = Omb_Dict_insert(other, 2, 20);
  other = Omb_Dict_insert(other, 5, 0);
  EXPECT_FALSE(Omb_Dict_forall_intersect([](int, int x, int y) { return x == y; }, d, other));
  EXPECT_TRUE(Omb_Dict_forall_intersect([](int, int x, int y) { return x == y; }, d, Omb_Dict_delete(other, 5)))
      << "keys absent from d2 count as true";
}

TEST(Dict, UnionAndIntersect) {
  int calls = 0;
  auto combine = [&](int, int, int x, int y) {
    ++calls;
    return x + y;
  };
  IntDict a = ints({1, 2, 3}), b = ints({3, 4});
  // Compares tree pointers, so an equal but rebuilt tree would fail.
  EXPECT_EQ(Omb_Dict_union_two_c(combine, 0, a, a).tree, a.tree);
  EXPECT_EQ(Omb_Dict_intersect_c(combine, 0, a, a).tree, a.tree);
  EXPECT_EQ(calls, 0) << "a dictionary with itself is returned without calling f";

  IntDict u = Omb_Dict_union_two_c(combine, 0, a, b);
  EXPECT_EQ(keys_ascending(u), (std::vector<int>{1, 2, 3, 4}));
  // Key 3 is the one key in both, and combine adds its two values, 30 + 30. Other keys keep the
  // value they had.
  EXPECT_EQ(Omb_Dict_lookup(u, 3), 60);
  // With one side empty, the other side's tree is returned as it is, without copying.
  EXPECT_EQ(Omb_Dict_union_two_c(combine, 0, ints({}), b).tree, b.tree);
  EXPECT_EQ(Omb_Dict_union_two_c(combine, 0, a, ints({})).tree, a.tree);
  // f returning x itself keeps the accumulator's node.
  IntDict keep = Omb_Dict_union_two_c([](int, int, int x, int) { return x; }, 0, a, ints({1, 2}));
  EXPECT_EQ(keep.tree, a.tree);

  IntDict i = Omb_Dict_intersect_c(combine, 0, a, b);
  EXPECT_EQ(keys_ascending(i), (std::vector<int>{3}));
  EXPECT_EQ(Omb_Dict_lookup(i, 3), 60);
  // Key 2 is the one shared key, so it sits at the root: 2 + 20 + 20 = 42.
  EXPECT_EQ(Omb_Dict_intersect([](int k, int x, int y) { return k + x + y; }, a, ints({2, 9})).tree->value, 42);

  IntDict empty = ints({});
  EXPECT_EQ(Omb_Dict_intersect_c(combine, 0, a, empty).tree, nullptr);
  auto keycmp_rev = [](int x, int y) { return y - x; };
  // The unary plus turns the captureless lambda into a plain function pointer, which can be
  // compared by address further down.
  dict_t<int, int> rev = Omb_Dict_empty<int, int>(+keycmp_rev);
  rev = Omb_Dict_insert(rev, 1, 1);
  IntDict fromEmpty = Omb_Dict_intersect_c(combine, 0, empty, rev);
  EXPECT_TRUE(Omb_Dict_is_empty(fromEmpty));
  EXPECT_EQ(fromEmpty.compare, rev.compare) << "the result takes d2's compare";
}

TEST(Dict, IntersectOfLargeDictionariesKeepsInvariants) {
  // b is copied while a is still empty, so it takes the comparison function and none of the keys.
  IntDict a = Omb_Dict_empty<int, int>(Omb_Core_intcmp), b = a;
  for (int i = 0; i < 5000; ++i) a = Omb_Dict_insert(a, i, i);
  for (int i = 0; i < 5000; i += 3) b = Omb_Dict_insert(b, i, 1);
  IntDict i = Omb_Dict_intersect_c([](int, int, int x, int y) { return x + y; }, 0, a, b);
  EXPECT_EQ(Omb_Dict_cardinality(i), Omb_Dict_cardinality(b));
  EXPECT_GT(check_rb(i.tree, nullptr, nullptr), 0);
  // 2997 is a multiple of 3, so both bind it, with 2997 in a and 1 in b.
  EXPECT_EQ(Omb_Dict_lookup(i, 2997), 2998);
}

// d2's keys in the order the intersection meets them: node, right subtree, left subtree.
void node_right_left(Node *t, std::vector<int> &out) {
  // Recurses to the right and loops to the left, which gives the order of the iterator: a tree
  // with 2 over 1 and 3 yields 2, 3, 1.
  for (; t; t = t->left) {
    out.push_back(t->key);
    node_right_left(t->right, out);
  }
}

TEST(Dict, IntersectBuildsTheTreeThatInsertionsInItsWalkOrderBuild) {
  // Callers (the flow joins) depend on the result's shape, which fixes the
  // order of the next intersection's calls: it must be the tree that
  // persistent insertions of the shared keys, in d2's walk order, build.
  std::mt19937 rng(3);
  std::vector<int> shuffled(300);
  for (int i = 0; i < 300; ++i) shuffled[static_cast<std::size_t>(i)] = i;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  std::vector<int> up, down;
  for (int i = 0; i < 300; ++i) up.push_back(i), down.push_back(299 - i);
  struct Case {
    const char *name;
    std::vector<int> d2_order;
    int d1_step;  // d1 binds the keys that are multiples of this
  };
  const Case cases[] = {{"ascending, all shared", up, 1},
                        {"descending, every other", down, 2},
                        {"shuffled, every third", shuffled, 3},
                        {"shuffled, all shared", shuffled, 1},
                        {"one key", {5}, 1},
                        {"two keys", {8, 4}, 2}};
  for (const Case &c : cases) {
    IntDict d1 = Omb_Dict_empty<int, int>(Omb_Core_intcmp), d2 = d1;
    for (int k = 0; k < 300; k += c.d1_step) d1 = Omb_Dict_insert(d1, k, k);
    for (int k : c.d2_order) d2 = Omb_Dict_insert(d2, k, 1000 * k);
    std::vector<int> calls;
    IntDict got = Omb_Dict_intersect_c(
        [](std::vector<int> *seen, int k, int x, int y) {
          seen->push_back(k);
          return x + y;
        },
        &calls, d1, d2);
    std::vector<int> walk, expected_calls;
    node_right_left(d2.tree, walk);
    IntDict want = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
    for (int k : walk)
      if (Omb_Dict_member(d1, k)) {
        // Repeats by hand what the intersection must have computed: d1 holds k and d2 holds 1000 *
        // k, and the function adds them. For key 8 that is 8008.
        want = Omb_Dict_insert(want, k, k + 1000 * k);
        expected_calls.push_back(k);
      }
    EXPECT_EQ(calls, expected_calls) << c.name;
    // Compares colours and positions as well as bindings, because a valid tree of another shape
    // would change the order of a later walk.
    EXPECT_TRUE(same_tree(got.tree, want.tree)) << c.name;
    EXPECT_GT(check_rb(got.tree, nullptr, nullptr), 0) << c.name;
  }
}

TEST(Dict, ForallIntersectSharedAgreesAndSkipsWhatTheTreesShare) {
  IntDict base = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  for (int k = 0; k < 200; ++k) base = Omb_Dict_insert(base, k, k);
  // Same bindings as base, but inserted in descending order, so the two trees share no nodes and
  // differ in shape.
  IntDict fresh = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  for (int k = 199; k >= 0; --k) fresh = Omb_Dict_insert(fresh, k, k);
  struct Case {
    const char *name;
    IntDict d1, d2;
  };
  const Case cases[] = {
      {"the same tree", base, base},
      {"a value raised", base, Omb_Dict_insert(base, 50, 51)},
      {"a value lowered", base, Omb_Dict_insert(base, 50, 49)},
      {"lowered on the left side", Omb_Dict_insert(base, 120, 500), base},
      {"new keys on either side", Omb_Dict_insert(base, 300, 0), Omb_Dict_insert(Omb_Dict_insert(base, -4, 0), 77, 1)},
      {"deleted key", Omb_Dict_delete(base, 10), Omb_Dict_insert(base, 11, 0)},
      {"trees built apart", fresh, Omb_Dict_insert(base, 3, 2)},
      {"built apart, a value raised", Omb_Dict_insert(base, 150, 151), fresh},
      {"built apart, each with keys of its own", Omb_Dict_insert(fresh, 400, 1), Omb_Dict_delete(base, 0)},
      {"empty side", base, Omb_Dict_empty<int, int>(Omb_Core_intcmp)},
  };
  for (const Case &c : cases) {
    int plain_calls = 0, shared_calls = 0;
    bool plain = Omb_Dict_forall_intersect(
        [&](int, int x, int y) {
          ++plain_calls;
          return x <= y;
        },
        c.d1, c.d2);
    bool shared = Omb_Dict_forall_intersect_shared(
        [&](int, int x, int y) {
          ++shared_calls;
          return x <= y;
        },
        c.d1, c.d2);
    // The shared walk passes over equal values without asking, so it agrees with the plain one
    // only for a predicate that holds of equal values, as x <= y does.
    EXPECT_EQ(shared, plain) << c.name;
    EXPECT_LE(shared_calls, plain_calls) << c.name;
  }
  int calls = 0;
  auto counted = [&](int, int x, int y) {
    ++calls;
    return x <= y;
  };
  EXPECT_TRUE(Omb_Dict_forall_intersect_shared(counted, base, Omb_Dict_insert(base, 50, 51)));
  EXPECT_EQ(calls, 1) << "only the changed binding is tested";
  // The counter is shared by both checks and has to start again from zero.
  calls = 0;
  EXPECT_FALSE(Omb_Dict_forall_intersect_shared(counted, fresh, Omb_Dict_insert(base, 150, 149)));
  EXPECT_EQ(calls, 1) << "trees of two shapes are walked side by side, and only the differing value is tested";
}

// The nodes of t that are in neither a nor b.
int fresh_nodes(Node *t, Node *a, Node *b) {
  // Collects node addresses, not keys, so a rebuilt node counts as fresh even when it binds the
  // same key to the same value.
  std::vector<Node *> old;
  std::function<void(Node *)> gather = [&](Node *n) {
    if (n == nullptr) return;
    old.push_back(n);
    gather(n->left);
    gather(n->right);
  };
  gather(a);
  gather(b);
  int fresh = 0;
  std::function<void(Node *)> count = [&](Node *n) {
    if (n == nullptr) return;
    if (std::find(old.begin(), old.end(), n) == old.end()) ++fresh;
    count(n->left);
    count(n->right);
  };
  count(t);
  return fresh;
}

// Pairs come out in ascending key order, so two dictionaries with the same bindings compare equal
// whatever their shapes.
std::vector<std::pair<int, int>> bindings(IntDict d) {
  std::vector<std::pair<int, int>> out;
  Omb_Dict_iter([&](int k, int v) { out.emplace_back(k, v); }, d);
  return out;
}

TEST(Dict, IntersectSharedBindsWhatIntersectBindsAndBuildsOnlyTheChangedPaths) {
  IntDict base = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  for (int k = 0; k < 200; ++k) base = Omb_Dict_insert(base, k, k);
  IntDict apart = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  for (int k = 199; k >= 0; --k) apart = Omb_Dict_insert(apart, k, k);
  IntDict many = base;
  // Raises the 67 multiples of 3 by 7. Rebinding adds no key, so many keeps the shape of base and
  // can be walked alongside it.
  for (int k = 0; k < 200; k += 3) many = Omb_Dict_insert(many, k, k + 7);
  const IntDict empty = Omb_Dict_empty<int, int>(Omb_Core_intcmp);
  struct Case {
    const char *name;
    IntDict d1, d2;
    int most_fresh;  // nodes the answer may build; -1 when the trees are not of one shape
  };
  // Where one operand already holds every larger value, no new node is allowed. With a raise on
  // each side, neither tree holds both 11 and 151, so the paths to keys 10 and 150 may be built,
  // at most 16 nodes.
  const Case cases[] = {
      {"the same tree", base, base, 0},
      {"one value raised in d2", base, Omb_Dict_insert(base, 50, 51), 0},
      {"one value raised in d1", Omb_Dict_insert(base, 50, 51), base, 0},
      {"one raised on each side", Omb_Dict_insert(base, 10, 11), Omb_Dict_insert(base, 150, 151), 16},
      {"a third rebound", base, many, 0},
      {"a third rebound, the other way", many, base, 0},
      {"trees built apart", apart, Omb_Dict_insert(base, 3, 2), -1},
      {"a key more in d2", base, Omb_Dict_insert(base, 300, 0), -1},
      {"a key less in d1", Omb_Dict_delete(base, 10), base, -1},
      {"empty d1", empty, base, -1},
      {"empty d2", base, empty, 0},
  };
  // The larger of two equal values is that value, so skipping equal pairs cannot change the
  // result. A function without this property would make the shared and plain versions disagree.
  auto larger = [](std::vector<int> *seen, int k, int x, int y) {
    seen->push_back(k);
    return x > y ? x : y;
  };
  for (const Case &c : cases) {
    std::vector<int> plain_calls, shared_calls;
    IntDict plain = Omb_Dict_intersect_c(larger, &plain_calls, c.d1, c.d2);
    // Taken before the shared intersection, so the last checks catch a change made by it as well
    // as by the insertions that follow.
    std::vector<std::pair<int, int>> d1_before = bindings(c.d1), d2_before = bindings(c.d2);
    IntDict shared = Omb_Dict_intersect_shared_c(larger, &shared_calls, c.d1, c.d2);
    EXPECT_EQ(bindings(shared), bindings(plain)) << c.name;
    // The keys asked of f are those whose values differ, in the plain walk's order.
    std::vector<int> differing;
    for (int k : plain_calls)
      if (Omb_Dict_lookup(c.d1, k) != Omb_Dict_lookup(c.d2, k)) differing.push_back(k);
    // For operands of different shape, the calls and the new nodes are left unchecked; the
    // bindings and the tree's validity are still checked.
    if (c.most_fresh >= 0) {
      EXPECT_EQ(shared_calls, differing) << c.name;
      EXPECT_LE(fresh_nodes(shared.tree, c.d1.tree, c.d2.tree), c.most_fresh) << c.name;
    }
    EXPECT_GT(check_rb(shared.tree, nullptr, nullptr), 0) << c.name;
    // Insertions into the answer leave both operands as they were.
    IntDict grown = shared;
    // The keys run from -50 to 258 in steps of 7, so they fall below, among and above the keys 0
    // to 199, and both new and existing bindings are touched.
    for (int k = -50; k < 260; k += 7) grown = Omb_Dict_insert(grown, k, -k);
    EXPECT_GT(check_rb(grown.tree, nullptr, nullptr), 0) << c.name;
    EXPECT_EQ(bindings(c.d1), d1_before) << c.name;
    EXPECT_EQ(bindings(c.d2), d2_before) << c.name;
  }
}

TEST(Dict, PairwiseWalksRaiseAbsentAfterSmallerKeys) {
  std::vector<int> seen;
  auto f = [&](int x, int y) { seen.push_back(x + y); };
  // Key 1 is in both and gives 10 + 10 = 20. Key 2 is missing from the second dictionary, so the
  // walk throws there and never reaches 3.
  EXPECT_THROW(Omb_Dict_iter2(f, ints({1, 2, 3}), ints({1, 3})), Omb_Dict_Absent);
  EXPECT_EQ(seen, (std::vector<int>{20}));
  // Key 3 is bound in the second dictionary alone and is ignored. From 100, key 1 adds 100 + 20
  // and key 2 adds 200 + 40, giving 460.
  int sum = Omb_Dict_fold2_c([](int env, int k, int x, int y, int acc) { return acc + env * k + x + y; }, 100,
                             ints({1, 2}), ints({1, 2, 3}), 100);
  EXPECT_EQ(sum, 100 + 100 + 20 + 200 + 40);
  EXPECT_THROW(Omb_Dict_iter2_c([](int, int, int) {}, 0, ints({4}), ints({1})), Omb_Dict_Absent);
}

TEST(Dict, QueriesAndSlots) {
  IntDict d = ints({4});
  // With a single binding there is just one pair to choose, so the result can be checked exactly.
  auto *p = Omb_Dict_rchoose(Omb_Core_heap_region, d);
  EXPECT_EQ(p->f0, 4);
  EXPECT_EQ(p->f1, 40);
  EXPECT_THROW(Omb_Dict_rchoose(Omb_Core_heap_region, ints({})), Omb_Dict_Absent);

  IntDict shared = Omb_Dict_insert(d, 5, 50);
  IntDict d2 = Omb_Dict_insert(shared, 9, 90);
  // Points at the value inside the node, not at a copy, so writing through it changes the binding
  // without an insertion. Unbound keys give null, so test it before use.
  int *slot = Omb_Dict_lookup_opt(shared, 5);
  ASSERT_NE(slot, nullptr);
  *slot = 7;
  // The store is seen through every dictionary sharing the node (5 stayed a leaf of d2).
  int got = 0;
  EXPECT_TRUE(Omb_Dict_lookup_bool(shared, 5, &got));
  EXPECT_EQ(got, 7);
  EXPECT_EQ(Omb_Dict_lookup_opt(d2, 6), nullptr);
  // A value that no binding has, so any store by the failed lookup would show.
  got = -1;
  EXPECT_FALSE(Omb_Dict_lookup_bool(d2, 6, &got));
  EXPECT_EQ(got, -1) << "nothing stored when unbound";
  // Searches with a comparison given by the caller; it must order keys as the dictionary's own
  // does, or the search would turn the wrong way.
  EXPECT_EQ(Omb_Dict_lookup_other(
                d2, [](int a, int b) { return a - b; }, 9),
            90);
  EXPECT_THROW(Omb_Dict_lookup_other(
                   d2, [](int a, int b) { return a - b; }, 8),
               Omb_Dict_Absent);

  IntDict s = Omb_Dict_singleton(Omb_Core_intcmp, 3, 33);
  EXPECT_EQ(s.tree->color, Omb_Dict_B);
  EXPECT_TRUE(Omb_Dict_member(s, 3));
  Omb_Region_scope r;
  IntDict shared_r = Omb_Dict_rshare(r.handle(), s);
  // Sharing keeps the tree itself and changes the region recorded in the dictionary.
  EXPECT_EQ(shared_r.tree, s.tree);
  EXPECT_EQ(shared_r.region, r.handle());
  // Both pairs have key 3, which s already binds to 33, so this shows both that a bound key is
  // replaced and that the list is taken from front to back.
  auto l = Omb_Dict_inserts(s, Omb_List_list<Omb_Core_pair<int, int> *>(Omb_new<Omb_Core_pair<int, int>>(3, 1),
                                                                        Omb_new<Omb_Core_pair<int, int>>(3, 2)));
  EXPECT_EQ(Omb_Dict_lookup(l, 3), 2) << "the last pair for a key wins";
}

// The first parameter is the environment, unused here. The result tells the marshaller whether the
// write succeeded, with -1 as the failure value.
bool write_int(int, file_t f, int x) { return Omb_putw(x, f) != -1; }
int read_int(int, file_t f) { return Omb_getw(f); }

TEST(Dict, MarshalRoundTripAndBadCount) {
  FILE *tmp = std::tmpfile();
  ASSERT_NE(tmp, nullptr);
  // Wraps the C stream without taking it over: the test goes on using tmp directly and closes it
  // itself at the end.
  Omb___cycFILE f{tmp};
  IntDict d = ints({3, 1, 2, 8});
  Omb_Dict_marshal(Omb_Core_heap_region, 0, write_int, write_int, &f, d);
  // Goes back to the start for reading; C also requires a repositioning or flush between writing
  // to a stream and reading from it.
  std::rewind(tmp);
  IntDict back = Omb_Dict_unmarshal(0, Omb_Core_intcmp, read_int, read_int, &f);
  EXPECT_EQ(keys_ascending(back), (std::vector<int>{1, 2, 3, 8}));
  EXPECT_EQ(Omb_Dict_lookup(back, 8), 80);

  std::rewind(tmp);
  // Overwrites the first integer in the file, which unmarshal reads as the number of bindings. The
  // rest of the data stays, so the count alone causes the failure.
  putw(-1, tmp);
  std::rewind(tmp);
  try {
    Omb_Dict_unmarshal(0, Omb_Core_intcmp, read_int, read_int, &f);
    // Reached only if nothing was thrown; without it, a count that was wrongly accepted would let
    // the test pass.
    ADD_FAILURE() << "a count of -1 must fail";
  } catch (const Omb_Core_Failure &e) {
    EXPECT_STREQ(e.msg.curr, "Dict::unmarshal: list length is -1");
  }
  std::fclose(tmp);
}

}  // namespace
