// Tests of relations: consistency of relation lists, forgetting and assignment, tests turned into relations, and their text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "absynpp.h"
#include "core.h"
#include "flow_support.h"
#include "kinds.h"
#include "relations.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// The constant is unsigned, so a value such as 4294967295 keeps its 32-bit pattern; the text tests
// expect that one to print as -1.
reln_op_t C(unsigned c) { return Omb_Relations_RConst(c); }
reln_op_t Var(vardecl_t v) { return Omb_Relations_RVar(v); }

// Makes a new relation object at each call. Tests keep the pointer to see operands that
// consistency checking writes back, and to tell a shared relation from an equal copy.
reln_t rel(reln_op_t a, relation_t r, reln_op_t b) { return Omb_new<Omb_Relations_Reln>(a, r, b); }

// The relations in list order, each as its text, separated by ", ".
std::string texts(list_t<reln_t> rs) {
  std::string out;
  // The separator is left out while the text is still empty, so an empty list gives an empty
  // string. The order is that of the list, unlike relns2string, whose expected texts run from the
  // last relation to the first.
  for (; rs; rs = rs->tl) out += (out.empty() ? "" : ", ") + S(Omb_Relations_reln2string(rs->hd));
  return out;
}

exp_t num(int i) { return Omb_Absyn_signed_int_exp(i, 0); }

// Relation lists over x, y, z, the constants and numelts(a), read from a small
// text: each item "l op r" with op one of == != <= <.
struct Terms {
  // Every Terms makes its own declarations, so lists that are to be compared or combined must be
  // parsed by the same object.
  vardecl_t x = local_var("x"), y = local_var("y"), z = local_var("z");
  // A fat pointer carries no bound in its type, so numelts(a) stays a term that relations can
  // speak about instead of reducing to a constant.
  vardecl_t a =
      local_var("a", Omb_Absyn_fatptr_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                           Omb_Absyn_false_type, Omb_Absyn_false_type));

  // Whatever is not one of the four names is read as a decimal constant; std::stoul throws on text
  // that does not start with a number.
  reln_op_t term(const std::string &s) {
    if (s == "x") return Var(x);
    if (s == "y") return Var(y);
    if (s == "z") return Var(z);
    if (s == "numelts(a)") return Omb_Relations_RNumelts(a);
    return C(static_cast<unsigned>(std::stoul(s)));
  }
  // Builds new relation objects on each call, in the order of the text. In "x < 5, 5 < x" the
  // second item is " 5 < x": the blank is skipped (b1 = 1), the next blanks are at 2 and 4, and
  // the parts come out as "5", "<" and "x". Empty text gives the empty list.
  list_t<reln_t> parse(const std::string &text) {
    std::vector<reln_t> items;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find(',', at);
      if (end == std::string::npos) end = text.size();
      std::string item = text.substr(at, end - at);
      // Steps over the comma. After the last item this is one past the size of the text, which
      // ends the loop.
      at = end + 1;
      std::size_t b1 = item.find_first_not_of(' ');
      std::size_t s1 = item.find(' ', b1);
      std::size_t s2 = item.find(' ', s1 + 1);
      std::string l = item.substr(b1, s1 - b1), op = item.substr(s1 + 1, s2 - s1 - 1), r = item.substr(s2 + 1);
      // Any operator other than the first three is taken as <, so a new operator needs its own
      // branch here.
      relation_t rr = op == "=="   ? Omb_Relations_Req
                      : op == "!=" ? Omb_Relations_Rneq
                      : op == "<=" ? Omb_Relations_Rlte
                                   : Omb_Relations_Rlt;
      items.push_back(rel(term(l), rr, term(r)));
    }
    list_t<reln_t> l = nullptr;
    // Adding in front from the last item backwards keeps the order of the text, on which the tests
    // of order and of shared tails depend.
    for (auto it = items.rbegin(); it != items.rend(); ++it) l = Omb_List_cons(*it, l);
    return l;
  }
};

TEST(Relations, Consistency) {
  struct Case {
    const char *relns;
    bool consistent;
  };
  // A list is consistent when some values of its terms satisfy all its relations together, and the
  // values are integers. With 0 == x and z == 2, y = 1 fits between x and z; with z == 1 no
  // integer is left for y. Constants near 2147483648 and 4294967295 guard against a signed
  // reading, in which 4294967295 would be -1 and less than 5.
  const Case cases[] = {
      {"3 < 3", false},
      {"3 <= 3", true},
      {"3 == 4", false},
      {"3 != 3", false},
      {"5 < 4294967295", true},  // two constants compare unsigned
      {"4294967295 < 5", false},
      {"x < 5, 5 < x", false},
      {"x != 5", true},
      {"x != 5, x <= 5", true},
      {"x != 5, x <= 5, 5 <= x", false},  // both sides of != fail
      {"x != y, x <= y, y <= x", false},
      {"x != y, x <= y", true},
      {"x < y, y < x", false},
      {"x <= y, y <= x", true},
      {"x == y, x < y", false},
      {"x == y, y == z, x != z", false},
      {"x < y, y < z, z < x", false},  // a chain closed into a negative cycle
      {"x < y, y < z, x <= z", true},
      {"x < y, y < z, z <= x", false},
      {"x < y, y < z, z == 2, 0 == x", true},
      {"x < y, y < z, z == 1, 0 == x", false},  // no room for y
      {"x < numelts(a), numelts(a) <= x", false},
      {"x < numelts(a), numelts(a) == 0, 0 <= x", false},
      // Constants at the ends of the 32-bit range stand for their unsigned values.
      {"x < 4294967295, 0 <= x", true},
      {"x == 5, x < 4294967295", true},
      {"x == 4294967295, 4294967294 < x", true},
      {"4294967295 < x, x <= 4294967295", false},
      {"x <= 4294967295, 4294967295 <= x, x != 4294967295", false},
      {"2147483647 < x, x < 2147483648", false},
      {"2147483647 < x, x <= 2147483648", true},
      {"x == 2147483648, x < 2147483647", false},
      {"x == 2147483648, 2147483647 < x", true},
      {"x < 0, 0 <= x", false},
      {"x != 0, x <= 0, 0 <= x", false},
      {"x != 4294967295, 4294967295 <= x, x <= 4294967295", false},
      {"x == 4294967295, y == 0, y < x", true},
  };
  for (const Case &c : cases) {
    // New variables for each case, so that nothing learnt about the terms of one list can affect
    // the next.
    Terms t;
    EXPECT_EQ(Omb_Relations_consistent_relations(t.parse(c.relns)) != 0, c.consistent) << c.relns;
  }
  EXPECT_TRUE(Omb_Relations_consistent_relations(nullptr)) << "the empty list always holds";
}

// The type of p gives a bound of 10, so numelts(p) becomes the constant 10: the first relation
// reads 10 == 10 and holds, the later one reads 10 < 10 and fails.
TEST(Relations, ElementCountsOfBoundedPointersReduceToConstants) {
  vardecl_t p =
      local_var("p", Omb_Absyn_starb_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                          Omb_Absyn_thin_bounds_int(10), Omb_Absyn_false_type, Omb_Absyn_false_type));
  reln_t r = rel(Omb_Relations_RNumelts(p), Omb_Relations_Req, C(10));
  // This call has to come before the checks of the operand, because it is what replaces numelts(p)
  // by 10 inside r.
  EXPECT_TRUE(Omb_Relations_consistent_relations(Omb_List_list(r)));
  EXPECT_EQ(r->rop1.tag, Omb_Relations_RConst_tag) << "the reduced operand is written back";
  EXPECT_EQ(r->rop1.c, 10u);
  EXPECT_FALSE(
      Omb_Relations_consistent_relations(Omb_List_list(rel(C(10), Omb_Relations_Rlt, Omb_Relations_RNumelts(p)))));
  // A pointer of one element keeps its element count as a term.
  vardecl_t q =
      local_var("q", Omb_Absyn_starb_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                          Omb_Absyn_bounds_one(), Omb_Absyn_false_type, Omb_Absyn_false_type));
  // Had the count been replaced by 1, the relation 1 < 5 would be consistent too; the tag checked
  // afterwards is what tells the two apart.
  reln_t s = rel(Omb_Relations_RNumelts(q), Omb_Relations_Rlt, C(5));
  EXPECT_TRUE(Omb_Relations_consistent_relations(Omb_List_list(s)));
  EXPECT_EQ(s->rop1.tag, Omb_Relations_RNumelts_tag);
}

// All relations of the second list must follow from the first. From x < y and y < z follow x < z
// and x <= y, while z < x contradicts them, so one bad relation makes the whole answer false.
TEST(Relations, LogicalImplication) {
  Terms t;
  list_t<reln_t> known = t.parse("x < y, y < z");
  EXPECT_TRUE(Omb_Relations_check_logical_implication(known, t.parse("x < z, x <= y")));
  EXPECT_FALSE(Omb_Relations_check_logical_implication(known, t.parse("x < z, z < x")));
  EXPECT_TRUE(Omb_Relations_check_logical_implication(known, nullptr));
  // With nothing known, x == x still holds by itself but x < y does not, so the pair is not
  // implied.
  EXPECT_FALSE(Omb_Relations_check_logical_implication(nullptr, t.parse("x == x, x < y")));
}

// Negating swaps the operands as well as flipping the relation: not (x < y) is y <= x. Flipping
// alone would give x <= y, which is not the opposite. For == and != the swap changes nothing in
// meaning but shows in the operand order.
TEST(Relations, NegationAndFlipping) {
  struct Case {
    relation_t r, flipped;
  };
  const Case cases[] = {{Omb_Relations_Req, Omb_Relations_Rneq},
                        {Omb_Relations_Rneq, Omb_Relations_Req},
                        {Omb_Relations_Rlt, Omb_Relations_Rlte},
                        {Omb_Relations_Rlte, Omb_Relations_Rlt}};
  Terms t;
  for (const Case &c : cases) {
    EXPECT_EQ(Omb_Relations_flip_relation(c.r), c.flipped) << c.r;
    reln_t n = Omb_Relations_negate(Omb_Core_heap_region, rel(Var(t.x), c.r, Var(t.y)));
    EXPECT_EQ(n->rop1.vd, t.y);
    EXPECT_EQ(n->relation, c.flipped);
    EXPECT_EQ(n->rop2.vd, t.x);
  }
}

// Where nothing changes, the result must be the very list passed in, so many checks here compare
// list pointers and not contents.
TEST(Relations, AddingJoiningAndApproximatingKeepIdentity) {
  Terms t;
  list_t<reln_t> l = t.parse("x < y, y <= z");
  EXPECT_EQ(Omb_Relations_add_relation(nullptr, Var(t.x), Omb_Relations_Rlt, Var(t.y), l), l);
  // A relation not yet in the list goes in front and the old list becomes its tail, so l itself is
  // left as it was.
  list_t<reln_t> l2 = Omb_Relations_add_relation(nullptr, Var(t.x), Omb_Relations_Req, C(3), l);
  EXPECT_EQ(l2->tl, l);
  EXPECT_EQ(texts(l2), "x == 3, x < y, y <= z");

  EXPECT_EQ(Omb_Relations_join_relns(nullptr, l, l), l);
  // The second list has another order and one relation more, yet it contains both relations of l,
  // so l comes back.
  EXPECT_EQ(Omb_Relations_join_relns(nullptr, l, t.parse("y <= z, x < y, 1 < 2")), l) << "nothing dropped";
  EXPECT_EQ(texts(Omb_Relations_join_relns(nullptr, l2, t.parse("y <= z, x == 3"))), "y <= z, x == 3")
      << "common relations in the reverse of the first list's order";
  EXPECT_EQ(Omb_Relations_join_relns(nullptr, l, nullptr), nullptr);

  // The answer is true when the relations of the second list are all in the first: l2 has x == 3
  // on top of l, so it holds in this direction and fails in the other.
  EXPECT_TRUE(Omb_Relations_relns_approx(l2, l));
  EXPECT_FALSE(Omb_Relations_relns_approx(l, l2));
  EXPECT_TRUE(Omb_Relations_relns_approx(nullptr, nullptr));
  // Unlike the join, this comparison depends on order: the same two relations the other way round
  // do not count as the same list.
  EXPECT_TRUE(Omb_Relations_same_relns(l, t.parse("x < y, y <= z")));
  EXPECT_FALSE(Omb_Relations_same_relns(l, t.parse("y <= z, x < y")));
  EXPECT_FALSE(Omb_Relations_same_relns(l, l2));

  // The copy holds relation objects of its own, so rewriting an operand in one list does not show
  // in the other.
  list_t<reln_t> copy = Omb_Relations_copy_relns(nullptr, l);
  EXPECT_NE(copy->hd, l->hd);
  EXPECT_TRUE(Omb_Relations_same_relns(copy, l));
}

// Lists long enough to be searched through an index join and compare as
// short ones do: the common relations in the reverse of the first list's
// order, the first list itself when nothing is dropped, and a relation over a
// type matched by unification.
TEST(Relations, LongListsJoinAndApproximateAsShortOnesDo) {
  Terms t;
  // The even numbers run from 38 down to 0 because the join returns common relations in the
  // reverse of the order of a. One string can then both build b and serve as the expected text.
  std::string all, evens_backwards;
  for (int i = 0; i < 40; ++i) all += (i ? ", x != " : "x != ") + std::to_string(i);
  for (int i = 38; i >= 0; i -= 2) evens_backwards += (i != 38 ? ", x != " : "x != ") + std::to_string(i);
  list_t<reln_t> a = t.parse(all + ", y < z"), b = t.parse(evens_backwards + ", y < z");
  // A type variable still open, which can become any type it is unified with. It matches the
  // unsigned int in b only if the join unifies the two types instead of comparing them as they
  // stand.
  type_t ev = Omb_Absyn_new_evar(Omb_Kinds_mko, Omb_new<Omb_Core_Opt<list_t<tvar_t>>>(nullptr));
  a = Omb_List_cons(rel(Omb_Relations_RType(ev), Omb_Relations_Rlte, C(1)), a);
  b = Omb_List_cons(rel(Omb_Relations_RType(Omb_Absyn_uint_type), Omb_Relations_Rlte, C(1)), b);

  list_t<reln_t> j = Omb_Relations_join_relns(nullptr, a, b);
  // The common relations are the 20 even constants, y < z and the one over a type, 22 in all. The
  // odd constants of a are dropped.
  ASSERT_EQ(Omb_List_length(j), 22);
  // The 7 is the length of "y < z, ", which was last in a and so comes first here.
  EXPECT_EQ(texts(j).substr(0, 7 + evens_backwards.size()), "y < z, " + evens_backwards);
  EXPECT_EQ(Omb_List_nth(j, 21), a->hd) << "the relation over a type is kept, last";
  EXPECT_EQ(Omb_Absyn_compress(ev), Omb_Absyn_uint_type) << "the type relation matched by unifying";

  // The earlier join has already bound the open type variable, so the relations over a type agree
  // from here on.
  EXPECT_EQ(Omb_Relations_join_relns(nullptr, b, a), b) << "every relation of b is in a";
  EXPECT_TRUE(Omb_Relations_relns_approx(a, b));
  EXPECT_FALSE(Omb_Relations_relns_approx(b, a)) << "x != 1 is missing from b";
  // The even constants are all in a, but x < z is not: one missing relation among many must still
  // be found.
  EXPECT_FALSE(Omb_Relations_relns_approx(a, t.parse(evens_backwards + ", x < z")));
}

// A full list takes no more relations and comes back as itself; below the
// limit a new relation goes in front of the list, which it shares.
TEST(Relations, AFullListTakesNoMore) {
  Terms t;
  // A limit of 3 lets a short list reach it. Two relations leave room for one more; the third
  // fills the list.
  Scoped_setting<int> limit(Omb_Relations_max_relations, 3);
  list_t<reln_t> two = t.parse("x != 1, x != 0");
  list_t<reln_t> three = Omb_Relations_add_relation(Omb_Core_heap_region, Var(t.x), Omb_Relations_Rneq, C(2), two);
  EXPECT_EQ(texts(three), "x != 2, x != 1, x != 0");
  EXPECT_EQ(three->tl, two) << "room for one more: the list is shared";
  EXPECT_EQ(Omb_Relations_add_relation(Omb_Core_heap_region, Var(t.x), Omb_Relations_Rneq, C(3), three), three);
  EXPECT_EQ(Omb_Relations_add_relation(Omb_Core_heap_region, Var(t.y), Omb_Relations_Rlt, C(3), three), three)
      << "nor one of a variable it holds nothing of";
  // This relation is already in the list, so the same list is the right answer whether or not it
  // is full.
  EXPECT_EQ(Omb_Relations_add_relation(Omb_Core_heap_region, Var(t.x), Omb_Relations_Rneq, C(0), three), three);
}

TEST(Relations, DuplicationCopiesTheRelationsOfTheOldOperand) {
  Terms t;
  list_t<reln_t> l = t.parse("x < y, z <= 3, x == x");
  list_t<reln_t> d = Omb_Relations_duplicate_relation(nullptr, use(t.x), use(t.z), l);
  // The relations of x are repeated for z, and x stays as it was. Going through the list, x < y
  // gives z < y and then x == x gives z == z, with both sides replaced; each goes in front, so the
  // last one made comes first. The older z <= 3 is kept.
  EXPECT_EQ(texts(d), "z == z, z < y, x < y, z <= 3, x == x");
  EXPECT_EQ(Omb_Relations_duplicate_relation(nullptr, Omb_Absyn_null_exp(0), use(t.z), l), l);
  // The warning queue is global. It is emptied before the call so that its head is the warning of
  // this call, and again at the end so that later tests do not find it.
  Omb_Warn_warning_msgs = nullptr;
  Omb_Warn_warning_segs = nullptr;
  exp_t call = Omb_Absyn_fncall_exp(use(t.y), nullptr, 0);
  // A function call cannot be an operand of a relation, so nothing is copied and a warning is
  // queued instead.
  EXPECT_EQ(Omb_Relations_duplicate_relation(nullptr, use(t.x), call, l), l);
  ASSERT_NE(Omb_Warn_warning_msgs, nullptr);
  EXPECT_EQ(S(*Omb_Warn_warning_msgs->hd), "Could not construct relation");
  Omb_Warn_warning_msgs = nullptr;
  Omb_Warn_warning_segs = nullptr;
}

// Forgetting i does not drop i < numelts(a). The operand is replaced by a fresh type variable
// standing for the old value, so what was known of the other side in relation to it survives.
TEST(Relations, KillingAVariableLeavesFreshTerms) {
  Terms t;
  vardecl_t i = local_var("i");
  list_t<reln_t> l = Omb_List_list(rel(Var(i), Omb_Relations_Rlt, Omb_Relations_RNumelts(t.a)));
  EXPECT_EQ(Omb_Relations_reln_kill_var(nullptr, l, t.x), l) << "nothing mentions x";
  list_t<reln_t> k = Omb_Relations_reln_kill_var(nullptr, l, i);
  ASSERT_EQ(Omb_List_length(k), 1);
  ASSERT_EQ(k->hd->rop1.tag, Omb_Relations_RType_tag);
  EXPECT_EQ(k->hd->rop2.tag, Omb_Relations_RNumelts_tag);
  EXPECT_TRUE(Omb_Absyn_is<Omb_Absyn_VarType>(Omb_Absyn_compress(k->hd->rop1.t)));
  // A second kill, of the count's variable, makes a term of its own.
  list_t<reln_t> k2 = Omb_Relations_reln_kill_var(nullptr, k, t.a);
  ASSERT_EQ(k2->hd->rop2.tag, Omb_Relations_RType_tag);
  EXPECT_NE(Omb_Absyn_compress(k2->hd->rop2.t), Omb_Absyn_compress(k2->hd->rop1.t));
  EXPECT_FALSE(Omb_Relations_same_relop(k2->hd->rop1, k2->hd->rop2));
  // If both forgotten operands became the same term t, the relation would read t < t and the list
  // would be inconsistent.
  EXPECT_TRUE(Omb_Relations_consistent_relations(k2)) << "two forgotten values are two terms";
  // Two kills of the same variable in turn leave unrelated terms as well.
  list_t<reln_t> k3 = Omb_Relations_reln_kill_var(nullptr, Omb_List_cons(rel(Var(i), Omb_Relations_Rlt, C(0)), k), i);
  // The older term is at least 5 and the newer one is below 0. They can hold together only when
  // the second kill makes a new term instead of using the first one again.
  EXPECT_TRUE(Omb_Relations_consistent_relations(Omb_List_cons(rel(C(5), Omb_Relations_Rlte, k->hd->rop1), k3)))
      << texts(k3);
}

TEST(Relations, ForgottenTermsTakeTheNamesAndIdentitiesOfTwoFreshVariables) {
  // A kill takes two fresh variables' names and identities whether it makes
  // one term or two, so the variables made after it are numbered the same.
  auto fresh = [] {
    // A new variable gets its name when it is made and its identity in a separate step; the test
    // follows both counters.
    tvar_t tv = Omb_Tcutil_new_tvar(Omb_Kinds_kind_to_bound(Omb_Kinds_ik));
    Omb_Tcutil_add_tvar_identity(tv);
    return tv;
  };
  // The name is one character followed by the number, so the first character is cut off before
  // reading it.
  auto number = [](tvar_t tv) { return std::stoi(S(*tv->name).substr(1)); };
  auto term_var = [](reln_op_t rop) { return Omb_Absyn_as<Omb_Absyn_VarType>(Omb_Absyn_compress(rop.t))->tv; };
  Terms t;
  vardecl_t i = local_var("i");
  struct Case {
    const char *what;
    reln_op_t killed;  // the side of the relation that mentions i
    int offset;        // of its term among the two
  };
  // The first of the two fresh variables stands for the old value and the second for the old
  // count. If the variable made before the kill has number 10, the value gets 11, the count 12,
  // and the next variable 13 in both cases.
  const Case cases[] = {{"the value", Var(i), 0}, {"the count", Omb_Relations_RNumelts(i), 1}};
  for (const Case &c : cases) {
    tvar_t before = fresh();
    list_t<reln_t> k =
        Omb_Relations_reln_kill_var(nullptr, Omb_List_list(rel(c.killed, Omb_Relations_Rlt, Var(t.x))), i);
    tvar_t after = fresh();
    ASSERT_EQ(k->hd->rop1.tag, Omb_Relations_RType_tag) << c.what;
    tvar_t made = term_var(k->hd->rop1);
    EXPECT_EQ(number(made), number(before) + 1 + c.offset) << c.what;
    EXPECT_EQ(made->identity, before->identity + 1 + c.offset) << c.what;
    EXPECT_EQ(number(after), number(before) + 3) << c.what;
    EXPECT_EQ(after->identity, before->identity + 3) << c.what;
  }
}

// Forgetting a variable and adding a relation search a list only down to a
// tail found earlier not to mention the variable. A relation that consistency
// checking rewrites in place can come to mention a variable, and the lists
// holding it are searched again after that.
TEST(Relations, SearchesStopAtTailsKnownNotToMentionTheVariable) {
  Terms t;
  vardecl_t n = local_var("n");
  vardecl_t p = local_var(
      "p", Omb_Absyn_starb_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                Omb_Absyn_thin_bounds_exp(use(n)), Omb_Absyn_false_type, Omb_Absyn_false_type));
  for (bool named_before : {false, true}) {
    // This relation goes into no list. It makes n an operand once before the searches, so the
    // second round covers a variable already named in a relation.
    if (named_before) rel(Var(n), Omb_Relations_Rlt, C(3));
    list_t<reln_t> l = Omb_List_list(rel(Omb_Relations_RNumelts(p), Omb_Relations_Rlt, C(5)));
    // The order of the steps matters: this search finds the list free of n, the consistency check
    // then turns numelts(p) into n inside the same relation, and the later searches must not trust
    // the first answer.
    EXPECT_EQ(Omb_Relations_reln_kill_var(nullptr, l, n), l) << "nothing mentions n yet";
    ASSERT_TRUE(Omb_Relations_consistent_relations(l));
    ASSERT_EQ(texts(l), "n < 5") << "numelts(p) is written back as n";
    EXPECT_EQ(Omb_Relations_add_relation(nullptr, Var(n), Omb_Relations_Rlt, C(5), l), l) << named_before;
    list_t<reln_t> k = Omb_Relations_reln_kill_var(nullptr, l, n);
    // A stale answer would return l itself and leave n < 5 standing after n has changed.
    ASSERT_NE(k, l) << named_before;
    EXPECT_EQ(k->hd->rop1.tag, Omb_Relations_RType_tag) << named_before;
  }

  // Lists made on a tail that a kill of x has just searched or made.
  list_t<reln_t> kept = t.parse("y < z, z <= 4");
  ASSERT_EQ(Omb_Relations_reln_kill_var(nullptr, kept, t.x), kept);
  // The result of a kill no longer mentions x, since its operand has become a fresh term. It
  // serves as a tail beside one that was searched and found free of x.
  list_t<reln_t> made = Omb_Relations_reln_kill_var(nullptr, t.parse("y < z, x < y"), t.x);
  for (list_t<reln_t> tail : {kept, made}) {
    list_t<reln_t> above = Omb_List_cons(rel(Var(t.x), Omb_Relations_Req, Var(t.y)), tail);
    list_t<reln_t> k = Omb_Relations_reln_kill_var(nullptr, above, t.x);
    ASSERT_EQ(Omb_List_length(k), Omb_List_length(above));
    // The relation put on top of the tail mentions x, so it must be found even though the search
    // may stop right below it.
    EXPECT_EQ(Omb_List_nth(k, Omb_List_length(k) - 1)->rop1.tag, Omb_Relations_RType_tag)
        << "the kill's list is in reverse order: " << texts(k);
    EXPECT_EQ(Omb_Relations_add_relation(nullptr, Var(t.x), Omb_Relations_Req, Var(t.y), above), above);
    list_t<reln_t> other = Omb_List_cons(rel(Var(t.y), Omb_Relations_Rneq, C(1)), tail);
    EXPECT_EQ(Omb_Relations_reln_kill_var(nullptr, other, t.x), other);
    EXPECT_EQ(Omb_Relations_add_relation(nullptr, Var(t.y), Omb_Relations_Rlt, Var(t.z), other), other)
        << "y < z lies in the tail";
    // The tail is free of x, so x < z cannot be in it and goes in front without a copy of the
    // list.
    list_t<reln_t> added = Omb_Relations_add_relation(nullptr, Var(t.x), Omb_Relations_Rlt, Var(t.z), other);
    EXPECT_EQ(added->tl, other);
    EXPECT_EQ(texts(added).substr(0, 5), "x < z");
  }

  // What the searches learnt is dropped when a function's analysis ends; the
  // answers stay, the lists are searched through.
  Omb_Relations_forget_clean_tails();
  // Forgetting what was learnt may cost another search but must not change an answer, so the
  // earlier checks are repeated on the same tail.
  EXPECT_EQ(Omb_Relations_reln_kill_var(nullptr, kept, t.x), kept);
  list_t<reln_t> above = Omb_List_cons(rel(Var(t.x), Omb_Relations_Rlt, Var(t.z)), kept);
  EXPECT_EQ(Omb_Relations_add_relation(nullptr, Var(t.y), Omb_Relations_Rlt, Var(t.z), above), above);
  list_t<reln_t> k = Omb_Relations_reln_kill_var(nullptr, above, t.x);
  EXPECT_EQ(Omb_List_nth(k, Omb_List_length(k) - 1)->rop1.tag, Omb_Relations_RType_tag) << texts(k);
}

TEST(Relations, TheOldValueAndTheOldCountStayTwoTerms) {
  // p != 0 and n == numelts(p); after p changes, n == 0 can still hold.
  vardecl_t p =
      local_var("p", Omb_Absyn_fatptr_type(Omb_Absyn_sint_type, Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type, noq(),
                                           Omb_Absyn_false_type, Omb_Absyn_false_type));
  vardecl_t n = local_var("n");
  // After the kill this reads t1 != 0 and n == t2, with a fresh term for the old pointer and
  // another for its old count. If one term stood for both, adding n == 0 would give t == 0 against
  // t != 0 and rule out a case that can happen.
  list_t<reln_t> l =
      Omb_List_list(rel(Var(p), Omb_Relations_Rneq, C(0)), rel(Var(n), Omb_Relations_Req, Omb_Relations_RNumelts(p)));
  list_t<reln_t> k = Omb_Relations_reln_kill_var(nullptr, l, p);
  list_t<reln_t> test = Omb_List_cons(rel(Var(n), Omb_Relations_Req, C(0)), k);
  EXPECT_TRUE(Omb_Relations_consistent_relations(test)) << texts(test);
}

TEST(Relations, Assignment) {
  Terms t;
  vardecl_t n = local_var("n"), e = local_var("e");
  e->escapes = true;
  list_t<reln_t> l = t.parse("x < y");
  // The old y is forgotten before y == 4 is added, giving y == 4, x < t. In the other order the
  // new fact would be forgotten too, and keeping x < y would wrongly claim x < 4.
  list_t<reln_t> a = Omb_Relations_reln_assign_var(nullptr, l, t.y, num(4));
  EXPECT_EQ(a->hd->rop1.vd, t.y);
  EXPECT_EQ(a->hd->rop2.c, 4u);
  EXPECT_EQ(a->tl->hd->rop2.tag, Omb_Relations_RType_tag) << "the old y is forgotten";
  EXPECT_EQ(Omb_Relations_reln_assign_var(nullptr, l, e, num(4)), l) << "an escaping variable";
  // The target is not a plain variable, so there is no term to give a value to and the list comes
  // back unchanged.
  EXPECT_EQ(Omb_Relations_reln_assign_exp(nullptr, l, Omb_Absyn_deref_exp(use(t.x), 0), num(4)), l);
  EXPECT_EQ(Omb_Relations_reln_kill_exp(nullptr, l, num(4)), l);
  EXPECT_EQ(Omb_Relations_reln_kill_exp(nullptr, l, use(t.x))->hd->rop1.tag, Omb_Relations_RType_tag);

  // Builds a calloc expression of int elements with the given count; fat says whether its result
  // is a fat pointer.
  auto alloc = [](exp_t count, bool fat) {
    malloc_info_t mi{
        Omb_Absyn_Calloc, nullptr, nullptr, Omb_new<Omb_Core_Opt<type_t>>(Omb_Absyn_sint_type), count, fat, false};
    return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), 0);
  };
  vardecl_t arr = t.a;
  exp_t cast_n = Omb_Absyn_cast_exp(Omb_Absyn_uint_type, use(n), false, Omb_Absyn_Coerce_none, 0);
  // The cast around the count is looked through, so the relation names n itself.
  EXPECT_EQ(texts(Omb_Relations_reln_assign_var(nullptr, nullptr, arr, alloc(cast_n, true))), "n == numelts(a)");
  EXPECT_EQ(Omb_Relations_reln_assign_var(nullptr, nullptr, arr, alloc(use(n), false)), nullptr) << "thin result";
  // The count is the product n * sizeof(int), which is not an operand a relation can hold, so no
  // element count is recorded.
  exp_t size = Omb_Absyn_times_exp(use(n), Omb_Absyn_sizeoftype_exp(Omb_Absyn_sint_type, 0), 0);
  EXPECT_EQ(Omb_Relations_reln_assign_var(nullptr, nullptr, arr, alloc(size, true)), nullptr) << "a size expression";
  EXPECT_EQ(texts(Omb_Relations_reln_assign_exp(nullptr, nullptr, use(t.x), use(n))), "x == n");
}

TEST(Relations, TestsBecomeRelations) {
  Terms t;
  exp_t x = use(t.x), y = use(t.y);
  struct Case {
    exp_t test;
    const char *want;
  };
  // A test that is constantly true adds nothing. The false one, and tests that cannot be read,
  // give 0 < 0, which no values satisfy. Greater-than tests are turned round, x > y becoming y <
  // x, and a negated test goes through the same swap and flip as negation: not (y < x) is x <= y,
  // and not (x == y) is y != x.
  const Case cases[] = {
      {num(1), ""},
      {num(0), "0 < 0"},
      {Omb_Absyn_fncall_exp(use(t.z), nullptr, 0), "0 < 0"},
      {Omb_Absyn_gt_exp(x, y, 0), "y < x"},
      {Omb_Absyn_gte_exp(x, y, 0), "y <= x"},
      {Omb_Absyn_lt_exp(x, num(3), 0), "x < 3"},
      {Omb_Absyn_eq_exp(x, y, 0), "x == y"},
      {Omb_Absyn_neq_exp(x, y, 0), "x != y"},
      {Omb_Absyn_prim1_exp(Omb_Absyn_Not, Omb_Absyn_gt_exp(x, y, 0), 0), "x <= y"},
      {Omb_Absyn_prim1_exp(Omb_Absyn_Not, Omb_Absyn_eq_exp(x, y, 0), 0), "y != x"},
      {Omb_Absyn_and_exp(Omb_Absyn_gt_exp(x, y, 0), Omb_Absyn_gte_exp(y, num(2), 0), 0), "y < x, 2 <= y"},
      {Omb_Absyn_cast_exp(Omb_Absyn_uint_type, Omb_Absyn_lt_exp(x, y, 0), false, Omb_Absyn_Coerce_none, 0), "x < y"},
      {Omb_Absyn_ult_exp(x, y, 0), "0 < 0"},  // unsigned operators are not read
      {Omb_Absyn_lt_exp(x, Omb_Absyn_fncall_exp(y, nullptr, 0), 0), "0 < 0"},
      {Omb_Absyn_lt_exp(Omb_Absyn_prim1_exp(Omb_Absyn_Numelts, use(t.a), 0), num(-1), 0), "numelts(a) < -1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(texts(Omb_Relations_exp2relns(nullptr, c.test)), c.want) << S(Omb_Absynpp_exp2string(c.test));
}

TEST(Relations, Operands) {
  Terms t;
  reln_op_t op;
  EXPECT_TRUE(Omb_Relations_exp2relnop(num(-1), &op));
  EXPECT_EQ(op.c, 4294967295u) << "the 32-bit value, unsigned";
  vardecl_t esc = local_var("e");
  esc->escapes = true;
  // A recognisable value is put in first, so that a write by the failing call would show.
  op = C(77);
  EXPECT_FALSE(Omb_Relations_exp2relnop(use(esc), &op));
  EXPECT_EQ(op.c, 77u) << "nothing written";
  exp_t three = num(3);
  // A cast is looked through: the operand is the variable x, not the expression around it.
  exp_t cast = Omb_Absyn_cast_exp(Omb_Absyn_sint_type, use(t.x), false, Omb_Absyn_Coerce_none, 0);
  EXPECT_TRUE(Omb_Relations_exp2relnop(cast, &op));
  EXPECT_EQ(op.vd, t.x);
  EXPECT_TRUE(Omb_Relations_exp2relnop(Omb_Absyn_valueof_exp(Omb_Absyn_valueof_type(three), 0), &op));
  EXPECT_EQ(op.tag, Omb_Relations_RConst_tag);
  EXPECT_EQ(op.c, 3u);
  // An expression whose type is a tag type stands for the tag's argument.
  exp_t tagged = use(t.z);
  type_t arg = Omb_Absyn_valueof_type(use(t.y));
  // The type is set by hand because no type checking has run on this expression. It takes
  // precedence over the variable: the operand comes from the tag, which stands for y, and not from
  // z.
  tagged->topt = Omb_Absyn_tag_type(arg);
  EXPECT_TRUE(Omb_Relations_exp2relnop(tagged, &op));
  EXPECT_EQ(op.tag, Omb_Relations_RType_tag);
  // Reducing goes one step further than building the operand: a type operand holding the value of
  // y becomes the variable y.
  EXPECT_EQ(Omb_Relations_reduce_relnop(op).vd, t.y) << "the value of a valueof type";
}

TEST(Relations, InternalErrors) {
  // A constant has no node, and Plus is not a comparison. Both calls are errors of the caller and
  // throw instead of returning a result.
  EXPECT_THROW(Omb_Relations_rop2node(C(1)), Omb_Core_Impossible);
  EXPECT_THROW(Omb_Relations_primop2relation(num(1), Omb_Absyn_Plus, num(2)), Omb_Core_Impossible);
  // The unsigned 1 >= 2 becomes 2 <= 1, hence the relation <=. This function accepts the unsigned
  // operator, although turning a whole test into relations does not read unsigned less-than.
  EXPECT_EQ(Omb_Relations_primop2relation(num(1), Omb_Absyn_UGte, num(2)).f1, Omb_Relations_Rlte);
}

TEST(Relations, Text) {
  Terms t;
  EXPECT_EQ(S(Omb_Relations_relns2string(nullptr)), "true");
  // This text runs from the last relation to the first, joined by &&, while print_relns keeps the
  // list order and puts commas between them. An empty list is "true" here and prints nothing
  // there.
  EXPECT_EQ(S(Omb_Relations_relns2string(t.parse("x < y, z <= 3"))), "z <= 3 && x < y");
  EXPECT_EQ(S(Omb_Relations_relns2string(t.parse("x < y, z <= 3, x != 4294967295"))), "x != -1 && z <= 3 && x < y");
  const char *ops[] = {"==", "!=", "<=", "<"};
  // The names are looked up by number, so this also fixes the order of the relation values from 0
  // to 3.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(S(Omb_Relations_relation2string(static_cast<relation_t>(r))), ops[r]);
  struct Case {
    reln_op_t op;
    const char *want;
  };
  const Case cases[] = {{C(7), "7"},
                        {Var(t.x), "x"},
                        {Omb_Relations_RNumelts(t.a), "numelts(a)"},
                        {Omb_Relations_RParam(2), "param(2)"},
                        {Omb_Relations_RParamNumelts(0), "numelts(param(0))"},
                        {Omb_Relations_RReturn(), "return_value"},
                        {Omb_Relations_RType(Omb_Absyn_sint_type), "int"}};
  for (const Case &c : cases) EXPECT_EQ(S(Omb_Relations_rop2string(c.op)), c.want);
  // print_relns writes to a stream, so its text is read back through the standard error capture.
  EXPECT_EQ(stderr_of([&] { Omb_Relations_print_relns(Omb_stderr, t.parse("x < y, z <= 3")); }), "x < y,z <= 3");
  EXPECT_EQ(stderr_of([&] { Omb_Relations_print_relns(Omb_stderr, nullptr); }), "");
}

}  // namespace
