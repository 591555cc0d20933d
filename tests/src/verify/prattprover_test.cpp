// Tests of the constraint prover: difference-constraint graphs and their closure, implications that hold and that do not, and the term-level steps.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "file.h"
#include "flags.h"
#include "helpers.h"
#include "prattprover.h"
#include "prattprover_parts.h"

namespace {

const int S = Omb_PrattProver_signed_domain;
const int U = Omb_PrattProver_unsigned_domain;

term_t var(int id, type_opt_t t = nullptr) { return Omb_AssnDef_logicvar(nullptr, id, t); }
term_t n(unsigned v) { return Omb_AssnDef_uint(v); }
term_t X() { return var(1); }
term_t Y() { return var(2); }
term_t Z() { return var(3); }

// The distance of the edge a to b, or "none".
std::string dist(prover_graph_t g, term_t a, term_t b, int domain) {
  int *d = Omb_PrattProver_lookup_dist(Omb_PrattProver_term2node(g, a), Omb_PrattProver_term2node(g, b), domain);
  return d ? std::to_string(*d) : "none";
}

bool raises(const std::function<void()> &f) {
  try {
    f();
  } catch (const Omb_PrattProver_Inconsistent &) {
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Graphs

TEST(PrattProverGraph, InsertionKeepsTheSmallestEdgeAndSeesTwoEdgeCycles) {
  prover_graph_t g = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(g, X(), Y(), 3, S);
  EXPECT_FALSE(raises([&] { Omb_PrattProver_set_distance(g, Y(), X(), -3, S); })) << "x - y = 3 is consistent";
  Omb_PrattProver_set_distance(g, X(), Y(), 7, S);
  EXPECT_EQ(dist(g, X(), Y(), S), "3") << "a weaker edge leaves the stronger one";
  EXPECT_TRUE(raises([&] { Omb_PrattProver_set_distance(g, Y(), X(), -4, S); }));
  EXPECT_EQ(dist(g, X(), Y(), U), "none") << "the unsigned edges are apart";

  prover_graph_t h = Omb_PrattProver_true_graph();
  EXPECT_FALSE(raises([&] { Omb_PrattProver_set_distance(h, X(), X(), 5, S); }));
  EXPECT_TRUE(raises([&] { Omb_PrattProver_set_distance(h, X(), X(), -1, S); }));
  EXPECT_EQ(dist(h, X(), X(), U), "0") << "a node is at distance 0 from itself";
}

TEST(PrattProverGraph, SumsCountByTheirTrueSign) {
  struct Case {
    int a, b;
    bool overflowed;
    int value;
  };
  const Case cases[] = {
      {INT_MAX, 1, true, 1},        {INT_MIN, -1, true, -1},       {INT_MAX, INT_MAX, true, 1},
      {INT_MIN, INT_MIN, true, -1}, {INT_MAX, INT_MIN, false, -1}, {5, -3, false, 2},
  };
  for (const Case &c : cases) {
    Omb_PrattProver_Sum s = Omb_PrattProver_is_signed_overflow(c.a, c.b);
    EXPECT_EQ(s.overflowed, c.overflowed) << c.a << " + " << c.b;
    EXPECT_EQ(s.value, c.value) << c.a << " + " << c.b;
  }
}

TEST(PrattProverGraph, ClosureAddsChainsAndFindsNegativeCycles) {
  prover_graph_t g = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(g, X(), Y(), 2, S);
  Omb_PrattProver_set_distance(g, Y(), Z(), 3, S);
  Omb_PrattProver_johnson(g);
  EXPECT_EQ(dist(g, X(), Z(), S), "5");
  EXPECT_EQ(dist(g, X(), Z(), U), "none");
  EXPECT_EQ(dist(g, X(), Y(), S), "2") << "the original edges come back unchanged";

  prover_graph_t c = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(c, X(), Y(), 1, U);
  Omb_PrattProver_set_distance(c, Y(), Z(), 1, U);
  Omb_PrattProver_set_distance(c, Z(), X(), -3, U);
  EXPECT_TRUE(raises([&] { Omb_PrattProver_johnson(c); }));

  // Edges at the 32-bit ends: the sums count by their true sign.
  prover_graph_t e = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(e, X(), Y(), INT_MIN, S);
  Omb_PrattProver_set_distance(e, Y(), Z(), INT_MIN, S);
  EXPECT_FALSE(raises([&] { Omb_PrattProver_set_distance(e, Z(), Y(), INT_MAX, U); })) << "the other domain";
  EXPECT_TRUE(raises([&] { Omb_PrattProver_set_distance(e, Y(), X(), INT_MAX, S); })) << "INT_MIN + INT_MAX is -1";
  prover_graph_t f = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(f, X(), Y(), INT_MAX, U);
  Omb_PrattProver_set_distance(f, Y(), Z(), INT_MAX, U);
  Omb_PrattProver_set_distance(f, Z(), X(), INT_MIN + 1, U);
  EXPECT_FALSE(raises([&] { Omb_PrattProver_johnson(f); })) << "INT_MAX + INT_MAX does not wrap into a negative cycle";
  EXPECT_EQ(dist(f, Y(), X(), U), "0") << "y - z <= INT_MAX and z - x <= INT_MIN + 1";
}

// The shortest distance from u to v is far above INT_MAX: u - w <= INT_MAX and
// w - v <= 2^30, with u's potential near INT_MIN. Converted back in 32 bits it
// wrapped to a negative distance, a false fact that refuted v - u <= 2^30.
TEST(PrattProverGraph, LongPathsNeverWrapIntoFalseFacts) {
  term_t u = var(10), w = var(11), v = var(12), x = var(13);
  prover_graph_t g = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(g, x, u, INT_MIN + 5, S);
  Omb_PrattProver_set_distance(g, u, w, INT_MAX, S);
  Omb_PrattProver_set_distance(g, w, v, 1 << 30, S);
  Omb_PrattProver_johnson(g);
  std::string d = dist(g, u, v, S);
  EXPECT_TRUE(d == "none" || std::stoll(d) >= 0) << "u - v <= " << d;
  EXPECT_FALSE(raises([&] { Omb_PrattProver_set_distance(g, v, u, 1 << 30, S); }));
  EXPECT_EQ(dist(g, x, u, S), std::to_string(INT_MIN + 5));
}

TEST(PrattProverGraph, OversizedTermsCopiesAndDroppedGraphs) {
  term_t big = Omb_AssnDef_plus(X(), Y(), nullptr);
  prover_node_t a, b;
  {
    Scoped_setting<int> small(Omb_Flags_max_vc_term_size, 2);
    prover_graph_t g = Omb_PrattProver_true_graph();
    a = Omb_PrattProver_term2node(g, big);
    b = Omb_PrattProver_term2node(g, big);
  }
  EXPECT_NE(a, b) << "an oversized term gets a new node at every request";
  EXPECT_NE(a->term, big);

  prover_graph_t h = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(h, X(), Y(), 4, S);
  prover_graph_t copy = Omb_PrattProver_copy_graphs(h);
  Omb_PrattProver_set_distance(copy, X(), Y(), 1, S);
  Omb_PrattProver_set_distance(copy, Y(), Z(), 1, S);
  EXPECT_EQ(dist(h, X(), Y(), S), "4");
  EXPECT_EQ(Omb_PrattProver_num_of_nodes(h), 3) << "x, y and zero";
  EXPECT_EQ(dist(copy, X(), Y(), S), "1");

  prover_graph_t g1 = Omb_PrattProver_true_graph(), g2 = Omb_PrattProver_true_graph();
  g1->next = g2;
  prover_graph_t left = Omb_PrattProver_app_graphs(
      [](void *, prover_graph_t g) {
        if (g->next) Omb_PrattProver_set_distance(g, X(), X(), -1, S);
      },
      nullptr, g1);
  EXPECT_EQ(left, g2);
  EXPECT_EQ(Omb_PrattProver_num_graphs(left), 1);
}

// An equality is four facts, each asking for the nodes of its terms: an
// oversized term gets a new node at each of them. Between two other terms
// the four are the edges of distance 0 both ways in both domains, and the
// first that closes a negative cycle ends it.
TEST(PrattProverGraph, EqualitiesOfOversizedAndOtherTerms) {
  term_t big = Omb_AssnDef_plus(X(), Y(), nullptr);
  prover_graph_t g = Omb_PrattProver_true_graph();
  bool ok;
  {
    Scoped_setting<int> small(Omb_Flags_max_vc_term_size, 2);
    // (an id no new variable of this run reaches)
    ok = Omb_PrattProver_add_eq_consistent(g, big, var(1 << 30));
  }
  EXPECT_TRUE(ok);
  EXPECT_EQ(Omb_PrattProver_num_of_nodes(g), 6) << "four new variables, the other and zero";

  prover_graph_t h = Omb_PrattProver_true_graph();
  EXPECT_TRUE(Omb_PrattProver_add_eq_consistent(h, X(), Y()));
  for (int domain : {U, S}) {
    EXPECT_EQ(dist(h, X(), Y(), domain), "0") << domain;
    EXPECT_EQ(dist(h, Y(), X(), domain), "0") << domain;
  }
  prover_graph_t f = Omb_PrattProver_true_graph();
  Omb_PrattProver_set_distance(f, X(), Y(), -1, U);
  EXPECT_FALSE(Omb_PrattProver_add_eq_consistent(f, X(), Y())) << "x < y in the unsigned domain";
  EXPECT_EQ(dist(f, X(), Y(), U), "-1");
  EXPECT_EQ(dist(f, Y(), X(), U), "0") << "set, then found to close the cycle";
  EXPECT_EQ(dist(f, X(), Y(), S), "none") << "the facts after it are not set";
  EXPECT_EQ(dist(f, Y(), X(), S), "none");
}

// A graph outgrows the room its tables start with several times over; its
// copies keep every edge, and closing the chain finds every sum along it.
TEST(PrattProverGraph, ChainsOfManyNodesGrowCopyAndClose) {
  const int len = 40;
  prover_graph_t g = Omb_PrattProver_true_graph();
  for (int i = 0; i + 1 < len; ++i) Omb_PrattProver_set_distance(g, var(100 + i), var(101 + i), 1, U);
  EXPECT_EQ(Omb_PrattProver_num_of_nodes(g), len + 1) << "the chain and zero";
  prover_graph_t c = Omb_PrattProver_copy_graphs(g);
  for (int i = 0; i + 1 < len; ++i) EXPECT_EQ(dist(c, var(100 + i), var(101 + i), U), "1") << i;
  Omb_PrattProver_johnson(c);
  EXPECT_EQ(dist(c, var(100), var(100 + len - 1), U), std::to_string(len - 1));
  EXPECT_EQ(dist(c, var(110), var(120), U), "10");
  EXPECT_EQ(dist(c, var(120), var(110), U), "none") << "the chain goes one way";
  EXPECT_EQ(dist(g, var(100), var(102), U), "none") << "the original stays open";
  EXPECT_TRUE(raises([&] { Omb_PrattProver_set_distance(c, var(100 + len - 1), var(100), -len, U); }))
      << "a closed chain sees the cycle its last edge makes";
}

// A chain of negative edges set from its far end, so that each round of the
// shortest paths reaches one node further, closed by an edge back: the
// potentials need nearly as many rounds as there are nodes, and a cycle is
// negative only by its last unit.
TEST(PrattProverGraph, LongChainsOfNegativeEdgesAndTheirCycles) {
  const int len = 40;
  struct Case {
    int back;  // the edge from the chain's end to its start
    bool negative;
  };
  const Case cases[] = {{INT_MAX, false}, {len - 1, false}, {len - 2, true}, {0, true}};
  for (const Case &c : cases) {
    prover_graph_t g = Omb_PrattProver_true_graph();
    for (int i = len - 1; i > 0; --i) Omb_PrattProver_set_distance(g, var(200 + i - 1), var(200 + i), -1, S);
    Omb_PrattProver_set_distance(g, var(200 + len - 1), var(200), c.back, S);
    EXPECT_EQ(raises([&] { Omb_PrattProver_johnson(g); }), c.negative) << "back " << c.back;
    if (!c.negative) {
      EXPECT_EQ(dist(g, var(200), var(200 + len - 1), S), std::to_string(1 - len)) << "back " << c.back;
      EXPECT_EQ(dist(g, var(210), var(220), S), "-10") << "back " << c.back;
    }
  }
}

// ---------------------------------------------------------------------------
// Implications

assn_t slt(term_t a, term_t b) { return Omb_AssnDef_slt(a, b); }
assn_t slte(term_t a, term_t b) { return Omb_AssnDef_slte(a, b); }
assn_t ult(term_t a, term_t b) { return Omb_AssnDef_ult(a, b); }
assn_t ulte(term_t a, term_t b) { return Omb_AssnDef_ulte(a, b); }
assn_t eq(term_t a, term_t b) { return Omb_AssnDef_eq(a, b); }
assn_t neq(term_t a, term_t b) { return Omb_AssnDef_neq(a, b); }
assn_t conj(assn_t a, assn_t b) { return Omb_AssnDef_and(a, b); }
assn_t disj(assn_t a, assn_t b) { return Omb_AssnDef_or(a, b); }
assn_t tt() { return &Omb_AssnDef_true_assn; }
term_t plus(term_t a, term_t b) { return Omb_AssnDef_plus(a, b, Omb_Absyn_sint_type); }

TEST(PrattProverProve, ImplicationsThatHoldAndThatDoNot) {
  struct Case {
    const char *what;
    assn_t ctxt, goal;
    bool want;
  };
  term_t ux = var(20, Omb_Absyn_uint_type);
  const Case cases[] = {
      {"x < 5 |- x <= 4", slt(X(), n(5)), slte(X(), n(4)), true},
      {"x == 3 |- x != 3", eq(X(), n(3)), neq(X(), n(3)), false},
      {"|- 0 U<= x", tt(), ulte(n(0), X()), true},
      {"x < y, y < z |- x < z", conj(slt(X(), Y()), slt(Y(), Z())), slt(X(), Z()), true},
      {"x < y, y <= z |- x + 1 <= z", conj(slt(X(), Y()), slte(Y(), Z())), slte(X(), Z()), true},
      {"x < y |- y < x", slt(X(), Y()), slt(Y(), X()), false},
      {"x <= y, y <= x |- x == y", conj(slte(X(), Y()), slte(Y(), X())), eq(X(), Y()), true},
      {"x U< 10 |- x S< 10", ult(X(), n(10)), slt(X(), n(10)), true},
      {"x S< 10 |- x U< 10", slt(X(), n(10)), ult(X(), n(10)), false},
      {"0 <= x < 10 |- x U< 10", conj(slte(n(0), X()), slt(X(), n(10))), ult(X(), n(10)), true},
      {"x == 3, y == 4 |- x + y == 7", conj(eq(X(), n(3)), eq(Y(), n(4))), eq(plus(X(), Y()), n(7)), true},
      {"x == 3, y == 4 |- x + y == 8", conj(eq(X(), n(3)), eq(Y(), n(4))), eq(plus(X(), Y()), n(8)), false},
      {"x <= 100 |- x < x + 1", slte(X(), n(100)), slt(X(), plus(X(), n(1))), true},
      {"|- x < x + 1 (it wraps)", tt(), slt(X(), plus(X(), n(1))), false},
      {"x == y |- x + z == y + z", eq(X(), Y()), eq(plus(X(), Z()), plus(Y(), Z())), true},
      {"unsigned x != 0 |- 0 U< x", neq(ux, n(0)), ult(n(0), ux), true},
      {"x != 0 |- 0 S< x", neq(X(), n(0)), slt(n(0), X()), false},
      {"x == 1 or x == 2 |- 0 < x < 3", disj(eq(X(), n(1)), eq(X(), n(2))), conj(slt(n(0), X()), slt(X(), n(3))), true},
      {"x, y U>= 2^31, x U< y |- x S< y",
       conj(conj(ulte(n(0x80000000u), X()), ulte(n(0x80000000u), Y())), ult(X(), Y())), slt(X(), Y()), true},
      {"x U>= 2^31, y U< 2^31, x U< y |- x S< y",
       conj(conj(ulte(n(0x80000000u), X()), ult(Y(), n(0x80000000u))), ult(X(), Y())), slt(X(), Y()), false},
      {"5 S< 3 is false", slt(n(5), n(3)), Omb_AssnDef_prim(X(), Omb_AssnDef_SLt, X()), true},
      {"3 U< 4294967295 |- x < x", ult(n(3), n(4294967295u)), Omb_AssnDef_prim(X(), Omb_AssnDef_SLt, X()), false},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_PrattProver_constraint_prove(c.ctxt, c.goal), c.want) << c.what;
}

TEST(PrattProverProve, FactsOfConstantsAtTheEdges) {
  prover_graph_t g = Omb_PrattProver_true_graph();
  Omb_PrattProver_add_constraint(g, n(0x80000000u), Omb_AssnDef_ULte, X());
  EXPECT_EQ(dist(g, Omb_AssnDef_zero(), X(), U), std::to_string(INT_MIN));
  prover_graph_t h = Omb_PrattProver_true_graph();
  Omb_PrattProver_add_constraint(h, X(), Omb_AssnDef_ULte, n(0x80000000u));
  EXPECT_EQ(dist(h, X(), Omb_AssnDef_zero(), U), "none");
  EXPECT_TRUE(raises([&] { Omb_PrattProver_add_constraint(h, X(), Omb_AssnDef_ULt, n(0)); }));
  EXPECT_TRUE(raises([&] { Omb_PrattProver_add_constraint(h, n(INT_MAX), Omb_AssnDef_SLt, X()); }));
  EXPECT_TRUE(raises([&] { Omb_PrattProver_add_constraint(h, n(5), Omb_AssnDef_SLt, n(3)); }));
}

TEST(PrattProverProve, SplitsUpToThePathLimitThenWidens) {
  // The proof needs a split of the context and one of the negated goal.
  assn_t ctxt = disj(eq(X(), n(1)), eq(X(), n(2)));
  assn_t goal = conj(slt(n(0), X()), slt(X(), n(3)));
  {
    Scoped_setting<int> one_path(Omb_Flags_max_vc_paths, 1);
    EXPECT_FALSE(Omb_PrattProver_constraint_prove(ctxt, goal)) << "the second disjunction is widened away";
  }
  EXPECT_TRUE(Omb_PrattProver_constraint_prove(ctxt, goal));

  // Forty disjunctions: the search stays within its budget and ends.
  assn_t many = tt();
  for (int i = 0; i < 40; ++i) many = conj(many, disj(eq(var(100 + i), n(0)), eq(var(100 + i), n(1))));
  EXPECT_FALSE(Omb_PrattProver_inconsist(many));
  EXPECT_TRUE(Omb_PrattProver_inconsist(conj(many, slt(var(139), n(0))))) << "its first split refutes both sides";
}

TEST(PrattProverProve, GivesUpOnAGraphOfTooManyNodes) {
  // x0 < x1 < ... < xk, so x0 < xk: one node a variable (and one for 0).
  const auto chain = [](int k) {
    assn_t a = tt();
    for (int i = 0; i < k; ++i) a = conj(a, slt(var(200 + i), var(201 + i)));
    return a;
  };
  const int fits = static_cast<int>(Omb_PrattProver_max_nodes) - 8;
  EXPECT_TRUE(Omb_PrattProver_constraint_prove(chain(fits), slt(var(200), var(200 + fits))));
  const int too_many = static_cast<int>(Omb_PrattProver_max_nodes) + 8;
  EXPECT_FALSE(Omb_PrattProver_constraint_prove(chain(too_many), slt(var(200), var(200 + too_many))))
      << "not proved, and no exception leaves the prover";
  EXPECT_FALSE(Omb_PrattProver_inconsist(conj(chain(too_many), slt(var(200 + too_many), var(200)))));
}

// Placing the i-th variable of a chain compares it with the nodes before
// it, each comparison costing 1 (the size of a variable): the chain of 40
// costs about 800 of each refutation's work.
TEST(PrattProverProve, GivesUpOnARefutationPastItsWork) {
  assn_t chain = tt();
  for (int i = 0; i < 40; ++i) chain = conj(chain, slt(var(300 + i), var(301 + i)));
  assn_t contradiction = conj(chain, slt(var(340), var(300)));
  {
    Scoped_setting<unsigned long> starved(Omb_PrattProver_max_work, 100);
    EXPECT_FALSE(Omb_PrattProver_inconsist(contradiction)) << "not refuted, and no exception leaves the prover";
  }
  Scoped_setting<unsigned long> enough(Omb_PrattProver_max_work, 2000);
  EXPECT_TRUE(Omb_PrattProver_inconsist(contradiction));
  EXPECT_TRUE(Omb_PrattProver_inconsist(contradiction)) << "each refutation has the whole budget";
  EXPECT_EQ(Omb_PrattProver_work_left, ULONG_MAX) << "unbounded outside a refutation";
}

type_t int_ptr(unsigned bound, bool nullable) {
  return Omb_Absyn_pointer_type(Omb_Absyn_sint_type, Omb_Absyn_empty_tqual(0), Omb_Absyn_heap_rgn_type,
                                nullable ? Omb_Absyn_true_type : Omb_Absyn_false_type, Omb_Absyn_thin_bounds_int(bound),
                                Omb_Absyn_false_type, nullptr, Omb_Absyn_false_type, Omb_Absyn_al_qual_type);
}

TEST(PrattProverProve, ElementCountsOfPointers) {
  term_t p = var(60), q = var(61, int_ptr(5, true)), r = var(62, int_ptr(5, false));
  term_t numelts = Omb_AssnDef_numelts_term(Omb_AssnDef_offseti(p, n(1), nullptr));
  struct Case {
    const char *what;
    assn_t ctxt, goal;
    bool want;
  };
  const Case cases[] = {
      {"numelts(p) >= 5 |- numelts(p + 1) >= 4", ulte(n(5), Omb_AssnDef_numelts_term(p)), ult(n(3), numelts), true},
      {"numelts(p) >= 5 |- numelts(p + 1) >= 5", ulte(n(5), Omb_AssnDef_numelts_term(p)), ult(n(4), numelts), false},
      {"|- numelts(p) <= 2147483646", tt(), ulte(Omb_AssnDef_numelts_term(p), n(2147483646)), true},
      {"nullable q @numelts(5), q != 0 |- numelts(q) >= 5", ult(n(0), q), ult(n(4), Omb_AssnDef_numelts_term(q)), true},
      {"nullable q @numelts(5) |- numelts(q) >= 5", tt(), ult(n(4), Omb_AssnDef_numelts_term(q)), false},
      {"r @numelts(5) |- numelts(r) >= 5 and r != 0", tt(), conj(ult(n(4), Omb_AssnDef_numelts_term(r)), ult(n(0), r)),
       true},
  };
  for (const Case &c : cases) EXPECT_EQ(Omb_PrattProver_constraint_prove(c.ctxt, c.goal), c.want) << c.what;
}

TEST(PrattProverProve, ReportsWhatItCannotProveWhenAsked) {
  bool proved, unproved;
  std::string quiet, told;
  {
    Scoped_setting<int> report(Omb_Flags_print_unprovable, 1);
    testing::internal::CaptureStderr();
    proved = Omb_PrattProver_constraint_prove(slt(X(), n(5)), slte(X(), n(4)));
    Omb_fflush(Omb_stderr);
    quiet = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    unproved = Omb_PrattProver_constraint_prove(slt(X(), n(5)), slte(X(), n(3)));
    Omb_fflush(Omb_stderr);
    told = testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(proved);
  EXPECT_EQ(quiet, "");
  EXPECT_FALSE(unproved);
  std::string dag = ::S(Omb_AssnDef_assn2dag(conj(slt(X(), n(5)), Omb_AssnDef_not(slte(X(), n(3))))));
  EXPECT_EQ(told, "unable to prove inconsistency of \n" + dag + "\n");
}

// ---------------------------------------------------------------------------
// Closure over terms

TEST(PrattProverClose, SumsConstantsAndDomains) {
  prover_graph_t g = Omb_PrattProver_true_graph();
  term_t x1 = plus(X(), n(1));
  Omb_PrattProver_add_constraint(g, X(), Omb_AssnDef_SLte, n(100));
  Omb_PrattProver_term2node(g, x1);
  Omb_PrattProver_break_term_in_graph(nullptr, g);
  EXPECT_EQ(dist(g, x1, X(), S), "1");
  EXPECT_EQ(dist(g, X(), x1, S), "-1");

  prover_graph_t h = Omb_PrattProver_true_graph();
  Omb_PrattProver_term2node(h, x1);
  Omb_PrattProver_break_term_in_graph(nullptr, h);
  EXPECT_EQ(dist(h, x1, X(), S), "none") << "without a bound x + 1 may wrap";

  prover_graph_t k = Omb_PrattProver_true_graph();
  Omb_PrattProver_add_constraint(k, X(), Omb_AssnDef_ULte, n(10));
  Omb_PrattProver_add_constraint(k, Y(), Omb_AssnDef_ULte, n(10));
  Omb_PrattProver_set_distance(k, X(), Y(), 3, S);
  Omb_PrattProver_associate_ud_sd_in_graph(nullptr, k);
  EXPECT_EQ(dist(k, X(), Y(), U), "3");

  struct Fold {
    primop_t op;
    unsigned a, b, want;
  };
  const Fold folds[] = {
      {Omb_Absyn_Plus, 0xffffffffu, 1, 0},          {Omb_Absyn_Div, 0x80000000u, 0xffffffffu, 0x80000000u},
      {Omb_Absyn_Mod, 0x80000000u, 0xffffffffu, 0}, {Omb_Absyn_Bitlshift, 1, 33, 2},
      {Omb_Absyn_Bitlrshift, 0x80000000u, 31, 1},   {Omb_Absyn_UDiv, 7, 0, 0},
  };
  for (const Fold &f : folds) EXPECT_EQ(Omb_PrattProver_eval_binop(f.op, f.a, f.b), f.want) << f.op;
}

TEST(PrattProverClose, EqualDifferentAndDisjointTerms) {
  prover_graph_t g = Omb_PrattProver_true_graph();
  Omb_PrattProver_add_constraint(g, X(), Omb_AssnDef_SLte, n(3));
  Omb_PrattProver_add_constraint(g, n(7), Omb_AssnDef_SLte, Y());
  EXPECT_TRUE(Omb_PrattProver_neq_terms(g, X(), n(5)));
  EXPECT_TRUE(Omb_PrattProver_neq_terms(g, n(5), Y()));
  EXPECT_FALSE(Omb_PrattProver_neq_terms(g, X(), n(3)));
  Omb_PrattProver_johnson(g);
  EXPECT_TRUE(Omb_PrattProver_neq_terms(g, X(), Y())) << "x - y <= -4 once closed";
  // Every node is at least 0 unsigned: that says nothing about -2 (4294967294).
  EXPECT_FALSE(Omb_PrattProver_neq_terms(g, Z(), n(0xfffffffeu)));
  EXPECT_FALSE(Omb_PrattProver_neq_terms(g, Z(), n(0xfffffff0u)));

  term_t p = var(30);
  term_t pm2 = Omb_AssnDef_offseti(p, n(0xfffffffeu), nullptr);
  term_t pz = Omb_AssnDef_offseti(p, Z(), nullptr);
  EXPECT_FALSE(Omb_PrattProver_address_disjoint(g, pm2, pz)) << "p[-2] and p[z] may be the same element";
  EXPECT_TRUE(
      Omb_PrattProver_address_disjoint(g, Omb_AssnDef_offseti(p, X(), nullptr), Omb_AssnDef_offseti(p, Y(), nullptr)));
  EXPECT_TRUE(
      Omb_PrattProver_address_disjoint(g, Omb_AssnDef_offsetf(p, 0, nullptr), Omb_AssnDef_offsetf(p, 1, nullptr)));
  vardecl_t a = Omb_Absyn_new_vardecl(0, local("a"), Omb_Absyn_sint_type, nullptr, nullptr);
  vardecl_t b = Omb_Absyn_new_vardecl(0, local("b"), Omb_Absyn_sint_type, nullptr, nullptr);
  EXPECT_TRUE(Omb_PrattProver_address_disjoint(g, Omb_AssnDef_addr(a, var(40)), Omb_AssnDef_addr(b, var(40))));
  EXPECT_FALSE(Omb_PrattProver_address_disjoint(g, Omb_AssnDef_addr(a, var(40)), Omb_AssnDef_addr(a, var(40))));
  EXPECT_TRUE(Omb_PrattProver_equal_terms(g, plus(X(), n(1)), plus(X(), n(1))));
  term_t one = Omb_AssnDef_struct_aggr(L<term_t>({X()}), nullptr);
  term_t two = Omb_AssnDef_struct_aggr(L<term_t>({X(), Y()}), nullptr);
  EXPECT_FALSE(Omb_PrattProver_equal_terms(g, one, two)) << "a shorter aggregate is not a prefix of a longer one";
}

// A store at p[z] and a load at p[-2]: unless z is known to differ from -2 the
// load must not be read as a load of the older memory.
TEST(PrattProverClose, ReadsThroughUpdatesOnlyAtProvablyOtherAddresses) {
  term_t p = var(50), m = var(51), v = var(52);
  term_t pm2 = Omb_AssnDef_offseti(p, n(0xfffffffeu), nullptr);
  term_t load = Omb_AssnDef_select(Omb_AssnDef_update(m, Omb_AssnDef_offseti(p, Z(), nullptr), v), pm2, nullptr);
  assn_t goal = eq(load, Omb_AssnDef_select(m, pm2, nullptr));
  EXPECT_FALSE(Omb_PrattProver_constraint_prove(tt(), goal));
  EXPECT_TRUE(Omb_PrattProver_constraint_prove(conj(slte(n(0), Z()), slt(Z(), n(10))), goal));

  term_t same = Omb_AssnDef_select(Omb_AssnDef_update(m, Omb_AssnDef_offseti(p, Z(), nullptr), v),
                                   Omb_AssnDef_offseti(p, X(), nullptr), nullptr);
  EXPECT_TRUE(Omb_PrattProver_constraint_prove(eq(X(), Z()), eq(same, v)));
}

// ---------------------------------------------------------------------------
// Equalities with constants

// Every node of g in order with its edges of each domain in the order they are
// visited: what the later steps of a proof read.
std::string edges_of(prover_graph_t g) {
  std::string out;
  for (prover_node_t v = g->nodes; v; v = v->next) {
    out += ::S(Omb_AssnDef_term2string(v->term)) + ":";
    for (int domain : {U, S})
      Omb_PrattProver_each_edge(v, domain, [&](prover_node_t w, int d) {
        out += " " + ::S(Omb_AssnDef_term2string(w->term)) + (domain == U ? " U" : " S") + std::to_string(d);
      });
    out += "\n";
  }
  return out;
}

// An equality of a term and a constant is the four facts x U<= c, c U<= x,
// x S<= c, c S<= x (in the order of its operands), each an edge between x and
// zero or nothing: the same edges in the same order, ended by the same
// contradiction, as making the four facts one by one, for an oversized x
// (a new node at every request) too.
TEST(PrattProverConstants, EqualitiesWithAConstantAreTheirFourFacts) {
  const unsigned constants[] = {0, 5, 0x7fffffffu, 0x80000000u, 0xfffffffbu, 0xffffffffu};
  // Facts already there: none; x >= 6 (unsigned), refuting c <= 5 at its first
  // unsigned fact; x <= -1 signed, refuting x = c >= 0 at a signed one.
  const std::function<void(prover_graph_t)> before[] = {
      [](prover_graph_t) {},
      [](prover_graph_t g) { Omb_PrattProver_add_constraint(g, n(6), Omb_AssnDef_ULte, var(1 << 29)); },
      [](prover_graph_t g) { Omb_PrattProver_add_constraint(g, var(1 << 29), Omb_AssnDef_SLt, n(0)); },
  };
  const auto four = [](prover_graph_t g, term_t a, term_t b) {
    return Omb_PrattProver_add_constraint_consistent(g, a, Omb_AssnDef_ULte, b) &&
           Omb_PrattProver_add_constraint_consistent(g, b, Omb_AssnDef_ULte, a) &&
           Omb_PrattProver_add_constraint_consistent(g, a, Omb_AssnDef_SLte, b) &&
           Omb_PrattProver_add_constraint_consistent(g, b, Omb_AssnDef_SLte, a);
  };
  // Variables of ids no new variable reaches; and the new variables start
  // past the ids the other tests name, whose types would add facts.
  term_t v = var(1 << 29), w = var((1 << 29) + 1);
  while (Omb_Absyn_dyn<Omb_AssnDef_LogicVar>(Omb_AssnDef_fresh_var(nullptr, nullptr))->id < 1000) {
  }
  const int usual_size = Omb_Flags_max_vc_term_size;
  for (bool oversized : {false, true})
    for (unsigned c : constants)
      for (const auto &set_up : before)
        for (bool c_first : {false, true}) {
          term_t x = oversized ? Omb_AssnDef_plus(v, w, nullptr) : v;
          term_t a = c_first ? n(c) : x, b = c_first ? x : n(c);
          prover_graph_t g = Omb_PrattProver_true_graph(), h = Omb_PrattProver_true_graph();
          bool got, want;
          {
            Scoped_setting<int> size(Omb_Flags_max_vc_term_size, oversized ? 2 : usual_size);
            set_up(g);
            set_up(h);
            got = Omb_PrattProver_add_eq_consistent(g, a, b);
            want = four(h, a, b);
          }
          // A new variable's name differs; the shapes must not.
          std::string what = std::to_string(c) + (c_first ? " = x" : " x =") + (oversized ? " oversized" : "");
          EXPECT_EQ(got, want) << what;
          EXPECT_EQ(Omb_PrattProver_num_of_nodes(g), Omb_PrattProver_num_of_nodes(h)) << what;
          if (!oversized) {
            EXPECT_EQ(edges_of(g), edges_of(h)) << what;
          }
        }
}

}  // namespace
