// Prover closure over terms: what a path's graph learns from the meaning of its terms once all its facts are in.
#include <climits>
#include <cstdint>

#include "absynpp.h"
#include "prattprover_parts.h"
#include "tcutil.h"
#include "warn.h"

namespace {

// Teaches a graph of difference constraints what the meaning of its terms implies. Some steps
// carry distances between the signed and unsigned domains, turn sums into edges and fold
// constants; others replace terms by preferred equal ones and resolve reads, writes and
// projections. They report their findings as new edges and equalities in the same graph, so each
// step can build on what the others left there. The tests for equal, different and disjoint terms
// consult that graph too, and a false from them means only that nothing was proved. The list forms
// at the end run a step over a whole disjunction and store back the graphs that remain.
const int S = Omb_PrattProver_signed_domain;
const int U = Omb_PrattProver_unsigned_domain;

template <class V>
V *dyn(term_t t) {
  return Omb_Absyn_dyn<V>(t);
}

prover_node_t zero_node(prover_graph_t g) { return Omb_PrattProver_zero_node(g); }

// Leaves *d as it was when there is no such edge, so d may be read only after a true result.
bool has_dist(prover_node_t i, prover_node_t j, int domain, int *d) {
  int *p = Omb_PrattProver_find_dist(i, j, domain);
  if (p) *d = *p;
  return p != nullptr;
}

}  // namespace

// Relies on the enum keeping Gt to Lte and UGt to ULte as unbroken runs; an operator inserted
// inside either run would count as a relation here.
bool Omb_PrattProver_is_relation(primop_t p) {
  return (p >= Omb_Absyn_Gt && p <= Omb_Absyn_Lte) || (p >= Omb_Absyn_UGt && p <= Omb_Absyn_ULte);
}

// ---------------------------------------------------------------------------
// Signed and unsigned facts

namespace {

// The range of n's term given the graph's node z of zero.
int range_from_zero(prover_node_t z, prover_node_t n) {
  // Returns 1 when the term is known to have its top bit clear, -1 when it is known to have it
  // set, and 0 when the bounds against zero settle neither.
  int d;
  // The edge says 0 - n <= -2^31, so n is at least 2^31 as an unsigned number, which is a negative
  // one when read as signed.
  if (has_dist(z, n, U, &d) && d == INT_MIN) return -1;
  // A distance is an int, so a non-negative one bounds n by at most INT_MAX, where both readings
  // of n agree.
  if (has_dist(n, z, U, &d) && d >= 0) return 1;
  if (has_dist(z, n, S, &d) && d <= 0) return 1;
  if (has_dist(n, z, S, &d) && d <= -1) return -1;
  return 0;
}

}  // namespace

int Omb_PrattProver_range_of_term(prover_graph_t g, prover_node_t n) { return range_from_zero(zero_node(g), n); }

// Copies distances between the two domains for pairs of nodes known to lie in the same half of the
// 32-bit range.
void Omb_PrattProver_associate_ud_sd_in_graph(void *, prover_graph_t g) {
  // A graph with a node has the node of zero (every new node is bounded
  // against it), and a node's own term maps to that node: z is looked up once
  // and the edges are set between the nodes themselves.
  if (g->nodes == nullptr) return;
  prover_node_t z = zero_node(g);
  // The range of each node by its index. A range reads only the edges between
  // z and the node, and the walk sets only edges from n, so after setting n to
  // v only v's range (when n is z) or n's (when v is z) can change, and that
  // one is read again: each range read is the one of the graph at that point.
  // The nodes do not change during the walk (edges between nodes only).
  unsigned char buf[Omb_PrattProver_max_nodes];
  signed char *range = reinterpret_cast<signed char *>(buf);
  for (prover_node_t n = g->nodes; n; n = n->next) range[n->index] = static_cast<signed char>(range_from_zero(z, n));
  auto set = [&](prover_node_t n, prover_node_t v, int d, int domain) {
    Omb_PrattProver_set_dist(g, n, v, d, domain);
    if (n == z)
      range[v->index] = static_cast<signed char>(range_from_zero(z, v));
    else if (v == z)
      range[n->index] = static_cast<signed char>(range_from_zero(z, n));
  };
  for (prover_node_t n = g->nodes; n; n = n->next) {
    // With n's half unknown, its differences may not carry over, so its edges stay in their own
    // domain.
    int r = range[n->index];
    if (r == 0) continue;
    // Within one half, the signed and unsigned differences are the same number: 5 and 3 differ by
    // 2 in both. Across halves they are not: 0xFFFFFFFF - 1 is 0xFFFFFFFE as unsigned but -2 as
    // signed. Hence an edge is copied only when both ranges match.
    Omb_PrattProver_each_edge(n, U, [&](prover_node_t v, int d) {
      if (range[v->index] == r) set(n, v, d, S);
    });
    Omb_PrattProver_each_edge(n, S, [&](prover_node_t v, int d) {
      if (range[v->index] == r) set(n, v, d, U);
    });
  }
}

// ---------------------------------------------------------------------------
// Sums as distances

Omb_PrattProver_Broken Omb_PrattProver_break_term(prover_graph_t g, term_t t, int domain) {
  // Splits t into x + c only when the graph's bounds on x show that the sum cannot wrap in the
  // given domain. Only a constant on the right of a Plus is recognised; otherwise t comes back
  // whole with offset 0.
  auto *b = dyn<Omb_AssnDef_Binop>(t);
  auto *cu = b && b->op == Omb_Absyn_Plus ? dyn<Omb_AssnDef_Uint>(b->right) : nullptr;
  if (cu == nullptr) return {false, t, 0};
  term_t x = b->left;
  int c = static_cast<int>(cu->value);
  prover_node_t nx = Omb_PrattProver_node_of(g, x);
  prover_node_t z = zero_node(g);
  int d;
  bool ok;
  // For c >= 0 an upper bound on x is needed. Signed, c = 4 requires x <= INT_MAX - 4. Unsigned,
  // any bound will do, since x and c are then each at most INT_MAX and their sum stays below 2^32.
  // For c < 0 a lower bound is needed: c = -4 as unsigned requires d <= -4, that is x >= 4, so
  // that taking 4 away does not pass below zero.
  if (c >= 0)
    ok = domain == S ? has_dist(nx, z, S, &d) && d <= INT_MAX - c : has_dist(nx, z, U, &d);
  else
    ok = domain == S ? has_dist(z, nx, S, &d) && static_cast<int64_t>(d) <= static_cast<int64_t>(c) - INT_MIN
                     : has_dist(z, nx, U, &d) && d <= c;
  if (!ok) return {false, t, 0};
  return {true, x, c};
}

// New terms may enter the node list during this walk. The list is kept in term order, so one
// placed before the current node is not visited in this pass.
void Omb_PrattProver_break_term_in_graph(void *, prover_graph_t g) {
  for (prover_node_t n = g->nodes; n; n = n->next) {
    const int domains[2] = {S, U};
    for (int domain : domains) {
      unsigned char bit = domain == S ? 1 : 2;
      // A sum is recorded once per domain. One that could not be split keeps its bit clear and is
      // tried again on the next run, when better bounds may be known.
      if (n->broken & bit) continue;
      Omb_PrattProver_Broken br = Omb_PrattProver_break_term(g, n->term, domain);
      if (!br.ok) continue;
      n->broken |= bit;
      Omb_PrattProver_set_distance(g, n->term, br.x, br.c, domain);
      // The two edges together state equality: for c = 4, (x + 4) - x <= 4 and x - (x + 4) <= -4.
      // INT_MIN has no int negation, so in that case only the first edge is set.
      if (br.c != INT_MIN) Omb_PrattProver_set_distance(g, br.x, n->term, -br.c, domain);
    }
    // Called for its effect as well as its result: it records equalities for the subterms it can
    // fold even when the whole term turns out not to be constant.
    Omb_PrattProver_ConstResult r = Omb_PrattProver_subst_term_with_const(g, n->term);
    if (!r.is_const) continue;
    auto *b = dyn<Omb_AssnDef_Binop>(n->term);
    auto *cu = b && b->op == Omb_Absyn_Plus ? dyn<Omb_AssnDef_Uint>(b->right) : nullptr;
    if (cu == nullptr) continue;
    n->broken = 3;
    // Addition modulo 2^32 can be undone exactly, so no bound on x is needed: x + 4 = 10 gives x =
    // 6, and x + 4 = 2 gives x = 0xFFFFFFFE. Since x is now fixed, both bits were set to stop
    // further splitting of this sum.
    Omb_PrattProver_add_eq(g, b->left, Omb_AssnDef_uint(r.value - cu->value));
  }
}

// ---------------------------------------------------------------------------
// Constant folding

unsigned Omb_PrattProver_eval_binop(primop_t p, unsigned a, unsigned b) {
  // Both readings of the operands are at hand: Div and Mod use the signed ones, while UDiv, UMod
  // and the right shift use the unsigned ones. Sums, differences and products are unsigned so that
  // they wrap modulo 2^32 instead of overflowing an int.
  int sa = static_cast<int>(a), sb = static_cast<int>(b);
  switch (p) {
    case Omb_Absyn_Plus: return a + b;
    case Omb_Absyn_Times: return a * b;
    case Omb_Absyn_Minus: return a - b;
    // A zero divisor folds to 0 and INT_MIN / -1 wraps; the search never
    // asks for a zero divisor (such a term is left unfolded).
    case Omb_Absyn_Div:
      if (sb == 0) return 0;
      if (sb == -1) return 0u - a;
      return static_cast<unsigned>(sa / sb);
    case Omb_Absyn_Mod:
      // Every remainder by -1 is 0, and computing INT_MIN % -1 directly would be undefined.
      if (sb == 0 || sb == -1) return 0;
      return static_cast<unsigned>(sa % sb);
    case Omb_Absyn_Eq: return a == b;
    case Omb_Absyn_Neq: return a != b;
    case Omb_Absyn_Bitand: return a & b;
    case Omb_Absyn_Bitor: return a | b;
    case Omb_Absyn_Bitxor: return a ^ b;
    // The count is reduced modulo 32 because C++ leaves a shift by 32 or more undefined for a
    // 32-bit operand; a count of 33 shifts by 1.
    case Omb_Absyn_Bitlshift: return a << (b % 32);
    case Omb_Absyn_Bitlrshift: return a >> (b % 32);
    case Omb_Absyn_UDiv: return b == 0 ? 0 : a / b;
    case Omb_Absyn_UMod: return b == 0 ? 0 : a % b;
    default:
      Omb_Warn_impos(Omb_lit("Invalid binop %s during constant evaluation"), Omb_String_pa(Omb_Absynpp_prim2string(p)));
  }
}

unsigned Omb_PrattProver_eval_unop(primop_t p, unsigned a) {
  switch (p) {
    case Omb_Absyn_Plus: return a;
    case Omb_Absyn_Minus: return 0u - a;
    case Omb_Absyn_Not: return a == 0;
    case Omb_Absyn_Bitnot: return ~a;
    default:
      Omb_Warn_impos(Omb_lit("Invalid unop %s during constant evaluation"), Omb_String_pa(Omb_Absynpp_prim2string(p)));
  }
}

// Either domain may pin the node to a constant; the signed one is asked first and the unsigned one
// only if that fails.
Omb_PrattProver_NodeConst Omb_PrattProver_equal_node_const(prover_node_t n, prover_node_t z) {
  Omb_PrattProver_NodeConst r = Omb_PrattProver_eq_node_const(n, z, S);
  if (r.is_const) return r;
  return Omb_PrattProver_eq_node_const(n, z, U);
}

namespace {

bool divides_by_zero(primop_t op, unsigned divisor) {
  return divisor == 0 && (op == Omb_Absyn_Div || op == Omb_Absyn_Mod || op == Omb_Absyn_UDiv || op == Omb_Absyn_UMod);
}

}  // namespace

// Folds t from the bottom up and records the equalities found on the way. The value counts only
// when is_const is set. A non-null rewritten is a term equal to t with a subterm replaced, which
// the caller one level up uses to rebuild its own term.
Omb_PrattProver_ConstResult Omb_PrattProver_subst_term_with_const(prover_graph_t g, term_t t) {
  term_t rewritten = t;
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value: return {true, static_cast<Omb_AssnDef_Uint *>(t)->value, nullptr};
    case Omb_AssnDef_Unop::tag_value: {
      auto *u = static_cast<Omb_AssnDef_Unop *>(t);
      // eval_unop has no case for Numelts, so such a term can be constant only through its own
      // node, looked up at the end.
      if (u->op == Omb_Absyn_Numelts) break;
      Omb_PrattProver_ConstResult r = Omb_PrattProver_subst_term_with_const(g, u->arg);
      if (r.is_const) {
        unsigned v = Omb_PrattProver_eval_unop(u->op, r.value);
        Omb_PrattProver_add_eq(g, t, Omb_AssnDef_uint(v));
        return {true, v, nullptr};
      }
      break;
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *b = static_cast<Omb_AssnDef_Binop *>(t);
      // eval_binop has no cases for the ordering relations, so they must leave here before any
      // folding.
      if (Omb_PrattProver_is_relation(b->op)) break;
      Omb_PrattProver_ConstResult r1 = Omb_PrattProver_subst_term_with_const(g, b->left);
      Omb_PrattProver_ConstResult r2 = Omb_PrattProver_subst_term_with_const(g, b->right);
      // Each call starts again from the original operands and overwrites rewritten, so the last
      // form added is the one handed up. The constants are added last and so win over merely
      // rewritten operands. With x = 3 and y = 4, the term x + y is recorded as equal to 3 + y and
      // to x + 4, and the result is the constant 7.
      auto add = [&](term_t l, term_t r) {
        rewritten = Omb_AssnDef_binop(b->op, l, r, b->type);
        Omb_PrattProver_add_eq(g, t, rewritten);
      };
      if (r1.rewritten) add(r1.rewritten, b->right);
      if (r2.rewritten) add(b->left, r2.rewritten);
      if (r1.is_const) add(Omb_AssnDef_uint(r1.value), b->right);
      if (r2.is_const) add(b->left, Omb_AssnDef_uint(r2.value));
      if (r1.is_const && r2.is_const && !divides_by_zero(b->op, r2.value))
        return {true, Omb_PrattProver_eval_binop(b->op, r1.value, r2.value), nullptr};
      break;
    }
    default: break;
  }
  // t is a node's term or one of its subterms, so the graph has the node of
  // zero (every node has edges to it) and looking it up makes nothing.
  prover_node_t nt = Omb_PrattProver_node_of(g, t);
  Omb_PrattProver_NodeConst c = Omb_PrattProver_equal_node_const(nt, zero_node(g));
  return {c.is_const, c.is_const ? c.value : 0xbad, rewritten == t ? nullptr : rewritten};
}

// ---------------------------------------------------------------------------
// Replacing terms by better equal terms

bool Omb_PrattProver_is_var_term(term_t t) { return t->tag == Omb_AssnDef_LogicVar::tag_value; }

// A strict preference: a constant comes before an Addr, that before an Alloc, that before the
// other kinds, and a variable comes last. Among variables the smaller id wins. Terms of equal rank
// are not better than each other, so two equal terms cannot each be chosen to replace the other.
bool Omb_PrattProver_better_term(term_t a, term_t b) {
  if (auto *va = dyn<Omb_AssnDef_LogicVar>(a)) {
    auto *vb = dyn<Omb_AssnDef_LogicVar>(b);
    return vb && va->id < vb->id;
  }
  if (b->tag == Omb_AssnDef_LogicVar::tag_value) return true;
  if (a->tag == Omb_AssnDef_Uint::tag_value) return b->tag != Omb_AssnDef_Uint::tag_value;
  if (b->tag == Omb_AssnDef_Uint::tag_value) return false;
  if (a->tag == Omb_AssnDef_Addr::tag_value) return b->tag != Omb_AssnDef_Addr::tag_value;
  if (b->tag == Omb_AssnDef_Addr::tag_value) return false;
  if (a->tag == Omb_AssnDef_Alloc::tag_value) return b->tag != Omb_AssnDef_Alloc::tag_value;
  if (b->tag == Omb_AssnDef_Alloc::tag_value) return false;
  // Two offsets of the same kind are ranked by their parts; for Offseti both the base and the
  // index have to be better.
  if (auto *fa = dyn<Omb_AssnDef_Offsetf>(a))
    if (auto *fb = dyn<Omb_AssnDef_Offsetf>(b)) return Omb_PrattProver_better_term(fa->base, fb->base);
  if (auto *ia = dyn<Omb_AssnDef_Offseti>(a))
    if (auto *ib = dyn<Omb_AssnDef_Offseti>(b))
      return Omb_PrattProver_better_term(ia->base, ib->base) && Omb_PrattProver_better_term(ia->index, ib->index);
  return false;
}

namespace {

bool is_leaf(term_t t) {
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value:
    case Omb_AssnDef_Const::tag_value:
    case Omb_AssnDef_LogicVar::tag_value: return true;
    default: return false;
  }
}

// The terms an occurrence test has entered, in ascending order of termcmp:
// the sorted list of a set, in an array. A term is looked for and placed as
// the set would (the first element not below it), so the test enters and
// skips the same terms.
struct Visited {
  // items points into local until the set outgrows 32 entries, so a Visited must be passed by
  // pointer: a copy would still point into the original's array.
  term_t *items;
  unsigned size, cap;
  term_t local[32];
  Visited() : items(local), size(0), cap(32) {}
  // Enters t; false when an equal term was there.
  bool enter(term_t t) {
    unsigned at = 0;
    for (; at < size; ++at) {
      int c = Omb_AssnDef_termcmp(t, items[at]);
      if (c == 0) return false;
      if (c < 0) break;
    }
    if (size == cap) {
      auto *more = static_cast<term_t *>(Omb_Region_malloc(Omb_PrattProver_arena, 2 * cap * sizeof(term_t)));
      for (unsigned i = 0; i < size; ++i) more[i] = items[i];
      items = more;
      cap *= 2;
    }
    for (unsigned i = size; i > at; --i) items[i] = items[i - 1];
    items[at] = t;
    ++size;
    return true;
  }
};

// Looks for needle itself by address, not for a term that merely compares equal to it.
bool occurs_in(term_t needle, term_t hay, Visited *visited) {
  if (hay == needle) return true;
  // A term without subterms holds needle only by being it, whatever was
  // visited; and every term equal to it is such a term too, so it need not be
  // entered in visited either.
  if (is_leaf(hay)) return false;
  // A subterm shared by several parents is searched once. Without this, heavily shared terms would
  // be walked again along every path that leads to them.
  if (!visited->enter(hay)) return false;
  auto in = [&](term_t t) { return occurs_in(needle, t, visited); };
  switch (hay->tag) {
    case Omb_AssnDef_Unop::tag_value: return in(static_cast<Omb_AssnDef_Unop *>(hay)->arg);
    case Omb_AssnDef_Cast::tag_value: return in(static_cast<Omb_AssnDef_Cast *>(hay)->arg);
    case Omb_AssnDef_Addr::tag_value: return in(static_cast<Omb_AssnDef_Addr *>(hay)->frame);
    case Omb_AssnDef_Binop::tag_value: {
      auto *b = static_cast<Omb_AssnDef_Binop *>(hay);
      return in(b->left) || in(b->right);
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *s = static_cast<Omb_AssnDef_Select *>(hay);
      return in(s->mem) || in(s->addr);
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *o = static_cast<Omb_AssnDef_Offseti *>(hay);
      return in(o->base) || in(o->index);
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *u = static_cast<Omb_AssnDef_Update *>(hay);
      return in(u->mem) || in(u->addr) || in(u->value);
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *u = static_cast<Omb_AssnDef_AggrUpdate *>(hay);
      return in(u->aggr) || in(u->value);
    }
    case Omb_AssnDef_Aggr::tag_value:
      for (auto l = static_cast<Omb_AssnDef_Aggr *>(hay)->members; l; l = l->tl)
        if (in(l->hd)) return true;
      return false;
    case Omb_AssnDef_Proj::tag_value: return in(static_cast<Omb_AssnDef_Proj *>(hay)->aggr);
    case Omb_AssnDef_Offsetf::tag_value: return in(static_cast<Omb_AssnDef_Offsetf *>(hay)->base);
    case Omb_AssnDef_Tagof::tag_value: return in(static_cast<Omb_AssnDef_Tagof *>(hay)->arg);
    case Omb_AssnDef_Alloc::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Alloc *>(hay);
      return in(a->count) || in(a->frame);
    }
    default: return false;  // Uint, Const, LogicVar
  }
}

}  // namespace

bool Omb_PrattProver_occurs(term_t needle, term_t hay) {
  if (hay == needle) return true;
  if (is_leaf(hay)) return false;
  Visited visited;
  return occurs_in(needle, hay, &visited);
}

// Works in two passes: the first picks a replacement for each node's term, the second equates
// every node's term with its substituted form. A non-zero vars_only limits the first pass to
// variables.
void Omb_PrattProver_subst_close_graph(int vars_only, prover_graph_t g) {
  prover_node_t z = zero_node(g);
  // The table of substitutions, which subst_table also fills with what it
  // has computed; made at the first substitution, so a graph with none
  // allocates nothing.
  hashtable_t<term_t, term_t> tbl = nullptr;
  bool changed = false;
  for (prover_node_t r = g->nodes; r; r = r->next) {
    term_t t = r->term;
    if (vars_only && !Omb_PrattProver_is_var_term(t)) continue;
    term_t s = t;
    // A known constant is the starting choice, and the loop below cannot displace it because
    // better_term ranks nothing above a Uint. Otherwise the choice improves step by step over the
    // equal nodes. If variables 3 and 7 are equal, 7 is mapped to 3, while 3 finds nothing better
    // and stays.
    Omb_PrattProver_NodeConst c = Omb_PrattProver_eq_node_const(r, z, U);
    if (!c.is_const) c = Omb_PrattProver_eq_node_const(r, z, S);
    if (c.is_const) s = Omb_AssnDef_uint(c.value);
    // The tests are pure; the cheapest goes first.
    for (prover_node_t p = g->nodes; p; p = p->next)
      if (Omb_PrattProver_eq_nodes(r, p, U) && Omb_PrattProver_better_term(p->term, s) &&
          !Omb_PrattProver_occurs(s, p->term))
        s = p->term;
    if (s == t) continue;
    if (tbl == nullptr)
      tbl = Omb_Hashtable_rcreate<term_t, term_t>(Omb_PrattProver_arena, 33, Omb_AssnDef_termcmp, Omb_AssnDef_termhash);
    // Earlier substitutions are applied to the replacement first, so the entry made for t does not
    // lead back to terms already replaced.
    term_t v = Omb_AssnDef_subst_table(tbl, s);
    // Mapping t to a term that contains t would make the substitution feed on itself, so such a
    // pair is left out.
    if (Omb_PrattProver_occurs(t, v)) continue;
    Omb_Hashtable_insert(tbl, t, v);
    changed = true;
  }
  if (!changed) return;
  // Runs only once the table holds every choice, since a node's term may contain terms whose
  // replacement was found late in the first pass.
  for (prover_node_t n = g->nodes; n; n = n->next) {
    term_t v = Omb_AssnDef_subst_table(tbl, n->term);
    if (v != n->term) Omb_PrattProver_add_eq(g, n->term, v);
  }
}

// ---------------------------------------------------------------------------
// Memory and aggregates

namespace {

// The first aggregate term of the graph whose node is equal to x's node.
term_t equal_aggregate(prover_graph_t g, term_t x) {
  // Nodes are compared in the unsigned domain, and the first match in term order is taken.
  prover_node_t nx = Omb_PrattProver_node_of(g, x);
  for (prover_node_t n = g->nodes; n; n = n->next)
    if (n->term->tag == Omb_AssnDef_Aggr::tag_value && Omb_PrattProver_eq_nodes(n, nx, U)) return n->term;
  return nullptr;
}

}  // namespace

// Equates terms with simpler ones where the graph settles which address or aggregate is meant. The
// original term stays in the graph.
void Omb_PrattProver_reduce_terms(void *, prover_graph_t g) {
  for (prover_node_t n = g->nodes; n; n = n->next) {
    term_t t = n->term;
    switch (t->tag) {
      case Omb_AssnDef_Select::tag_value: {
        auto *s = static_cast<Omb_AssnDef_Select *>(t);
        auto *u = dyn<Omb_AssnDef_Update>(s->mem);
        if (u == nullptr) break;
        // A read from an updated memory gives the written value when the addresses are equal, and
        // skips the write when they are disjoint. When neither is proved the write may or may not
        // be seen, so nothing is recorded.
        if (Omb_PrattProver_equal_terms(g, u->addr, s->addr))
          Omb_PrattProver_add_eq(g, t, u->value);
        else if (Omb_PrattProver_address_disjoint(g, u->addr, s->addr))
          Omb_PrattProver_add_eq(g, t, Omb_AssnDef_select(u->mem, s->addr, s->type));
        break;
      }
      case Omb_AssnDef_Update::tag_value: {
        auto *u = static_cast<Omb_AssnDef_Update *>(t);
        auto *inner = dyn<Omb_AssnDef_Update>(u->mem);
        if (inner == nullptr) break;
        // A second write to the same address hides the first. Disjoint writes are swapped only
        // when the inner address sorts lower, which leaves the higher one inside; the swapped term
        // therefore fails the same test and is not swapped back. Writes made in either order thus
        // reach one common form.
        if (Omb_PrattProver_equal_terms(g, inner->addr, u->addr))
          Omb_PrattProver_add_eq(g, t, Omb_AssnDef_update(inner->mem, u->addr, u->value));
        else if (Omb_PrattProver_address_disjoint(g, inner->addr, u->addr) &&
                 Omb_AssnDef_termcmp(inner->addr, u->addr) < 0)
          Omb_PrattProver_add_eq(
              g, t, Omb_AssnDef_update(Omb_AssnDef_update(inner->mem, u->addr, u->value), inner->addr, inner->value));
        break;
      }
      case Omb_AssnDef_Proj::tag_value: {
        auto *p = static_cast<Omb_AssnDef_Proj *>(t);
        // Replaces the operand by an explicit aggregate known to be equal to it, so that its
        // members can be seen by the projection.
        if (term_t a = equal_aggregate(g, p->aggr))
          Omb_PrattProver_add_eq(g, t, Omb_AssnDef_proj(a, p->index, p->type));
        break;
      }
      case Omb_AssnDef_AggrUpdate::tag_value: {
        auto *p = static_cast<Omb_AssnDef_AggrUpdate *>(t);
        if (term_t a = equal_aggregate(g, p->aggr))
          Omb_PrattProver_add_eq(g, t, Omb_AssnDef_aggr_update(a, p->index, p->value));
        break;
      }
      case Omb_AssnDef_Tagof::tag_value: {
        auto *p = static_cast<Omb_AssnDef_Tagof *>(t);
        if (term_t a = equal_aggregate(g, p->arg)) Omb_PrattProver_add_eq(g, t, Omb_AssnDef_tagof_tm(a));
        break;
      }
      default: break;
    }
  }
}

// ---------------------------------------------------------------------------
// Equal, different and disjoint terms

bool Omb_PrattProver_equal_terms(prover_graph_t g, term_t t1, term_t t2) {
  // Goes from cheap to costly: the same term, the same constant, equal nodes, then equal operands
  // under the same operator. The test is not read-only, because folding the constants records
  // equalities in g.
  if (t1 == t2) return true;
  // Folding comes before the node comparison, so equalities it records can already count there.
  Omb_PrattProver_ConstResult c1 = Omb_PrattProver_subst_term_with_const(g, t1);
  Omb_PrattProver_ConstResult c2 = Omb_PrattProver_subst_term_with_const(g, t2);
  if (c1.is_const && c2.is_const && c1.value == c2.value) return true;
  if (Omb_PrattProver_equal_nodes(Omb_PrattProver_node_of(g, t1), Omb_PrattProver_node_of(g, t2))) return true;
  // From here on the terms are compared part by part. Kinds without a case below, such as Addr or
  // Offseti, can be equal only through the tests above.
  if (t1->tag != t2->tag) return false;
  auto eq = [g](term_t a, term_t b) { return Omb_PrattProver_equal_terms(g, a, b); };
  switch (t1->tag) {
    case Omb_AssnDef_Unop::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Unop *>(t1), *b = static_cast<Omb_AssnDef_Unop *>(t2);
      return a->op == b->op && eq(a->arg, b->arg);
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Binop *>(t1), *b = static_cast<Omb_AssnDef_Binop *>(t2);
      return a->op == b->op && eq(a->left, b->left) && eq(a->right, b->right);
    }
    case Omb_AssnDef_Cast::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Cast *>(t1), *b = static_cast<Omb_AssnDef_Cast *>(t2);
      return Omb_Tcutil_typecmp(a->type, b->type) == 0 && eq(a->arg, b->arg);
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Select *>(t1), *b = static_cast<Omb_AssnDef_Select *>(t2);
      return eq(a->mem, b->mem) && eq(a->addr, b->addr);
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Update *>(t1), *b = static_cast<Omb_AssnDef_Update *>(t2);
      return eq(a->mem, b->mem) && eq(a->addr, b->addr) && eq(a->value, b->value);
    }
    case Omb_AssnDef_Aggr::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Aggr *>(t1), *b = static_cast<Omb_AssnDef_Aggr *>(t2);
      auto l1 = a->members, l2 = b->members;
      for (; l1 && l2; l1 = l1->tl, l2 = l2->tl)
        if (!eq(l1->hd, l2->hd)) return false;
      // Aggregates of different lengths are never the same value.
      if (l1 || l2) return false;
      return a->is_union == b->is_union && a->tag == b->tag;
    }
    case Omb_AssnDef_Proj::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Proj *>(t1), *b = static_cast<Omb_AssnDef_Proj *>(t2);
      return a->index == b->index && eq(a->aggr, b->aggr);
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *a = static_cast<Omb_AssnDef_AggrUpdate *>(t1), *b = static_cast<Omb_AssnDef_AggrUpdate *>(t2);
      return a->index == b->index && eq(a->aggr, b->aggr) && eq(a->value, b->value);
    }
    case Omb_AssnDef_Tagof::tag_value:
      return eq(static_cast<Omb_AssnDef_Tagof *>(t1)->arg, static_cast<Omb_AssnDef_Tagof *>(t2)->arg);
    default: return false;
  }
}

namespace {

// x != c from a bound on x. The constant is read in the domain of the edge:
// every node has the unsigned edge 0 from zero, so reading c as signed there
// would make every x differ from each c of -2 or less.
bool bound_excludes(prover_node_t x, prover_node_t z, unsigned c, int domain) {
  // 64 bits hold every unsigned c, and keep cv - 1 and -(cv + 1) from overflowing at the ends of
  // the range, as for a signed c of INT_MIN.
  int64_t cv = domain == S ? static_cast<int64_t>(static_cast<int>(c)) : static_cast<int64_t>(c);
  int d;
  // With c = 10, an upper bound of 8 or less or a lower bound of 12 or more excludes c; bounds of
  // 9 and 11 do not settle it here.
  if (has_dist(x, z, domain, &d) && d < cv - 1) return true;     // x <= d < c - 1
  if (has_dist(z, x, domain, &d) && d < -(cv + 1)) return true;  // x >= -d > c + 1
  return false;
}

}  // namespace

// Tries constants, then distances, then the shape of the terms as addresses.
bool Omb_PrattProver_neq_terms(prover_graph_t g, term_t t1, term_t t2) {
  auto *u1 = dyn<Omb_AssnDef_Uint>(t1);
  auto *u2 = dyn<Omb_AssnDef_Uint>(t2);
  if (u1 && u2) return u1->value != u2->value;
  if (u1 || u2) {
    unsigned c = u1 ? u1->value : u2->value;
    prover_node_t x = Omb_PrattProver_node_of(g, u1 ? t2 : t1);
    prover_node_t z = zero_node(g);
    return bound_excludes(x, z, c, U) || bound_excludes(x, z, c, S);
  }
  prover_node_t n1 = Omb_PrattProver_node_of(g, t1), n2 = Omb_PrattProver_node_of(g, t2);
  const int domains[2] = {U, S};
  for (int domain : domains) {
    int d;
    // A distance of -2 or less puts n1 strictly below n2, so they cannot be equal; the next line
    // tests the opposite direction.
    if (has_dist(n1, n2, domain, &d) && d < -1) return true;
    if (has_dist(n2, n1, domain, &d) && d < -1) return true;
  }
  return Omb_PrattProver_address_disjoint(g, t1, t2);
}

// Strips offsets from both addresses until the roots can be compared. Each turn removes at least
// one offset, so the loop ends.
bool Omb_PrattProver_address_disjoint(prover_graph_t g, term_t a1, term_t a2) {
  for (;;) {
    int k1 = a1->tag, k2 = a2->tag;
    const int addr = Omb_AssnDef_Addr::tag_value, alloc = Omb_AssnDef_Alloc::tag_value;
    const int offf = Omb_AssnDef_Offsetf::tag_value, offi = Omb_AssnDef_Offseti::tag_value;
    // Offsets already stripped do not matter here: parts of different variables do not overlap,
    // while the same variable proves nothing.
    if (k1 == addr && k2 == addr)
      return static_cast<Omb_AssnDef_Addr *>(a1)->vd != static_cast<Omb_AssnDef_Addr *>(a2)->vd;
    if ((k1 == addr && k2 == alloc) || (k1 == alloc && k2 == addr)) return true;
    if (k1 == alloc && k2 == alloc) {
      auto *x = static_cast<Omb_AssnDef_Alloc *>(a1), *y = static_cast<Omb_AssnDef_Alloc *>(a2);
      // Allocations from the same site with the same id are still apart if their counts are
      // provably different.
      if (x->site != y->site || x->id != y->id) return true;
      return Omb_PrattProver_neq_terms(g, x->count, y->count);
    }
    if (k1 == offf && k2 == offf) {
      auto *x = static_cast<Omb_AssnDef_Offsetf *>(a1), *y = static_cast<Omb_AssnDef_Offsetf *>(a2);
      // Different fields of one base are disjoint. Otherwise the answer rests on the bases alone,
      // and the fields are dropped from both sides.
      if (Omb_PrattProver_equal_terms(g, x->base, y->base) && x->field != y->field) return true;
      a1 = x->base;
      a2 = y->base;
      continue;
    }
    if (k1 == offi && k2 == offi) {
      auto *x = static_cast<Omb_AssnDef_Offseti *>(a1), *y = static_cast<Omb_AssnDef_Offseti *>(a2);
      // Both halves must be proved: different indexes say nothing about elements of bases that are
      // not known to be equal.
      if (Omb_PrattProver_equal_terms(g, x->base, y->base) && Omb_PrattProver_neq_terms(g, x->index, y->index))
        return true;
      a1 = x->base;
      a2 = y->base;
      continue;
    }
    // With offsets of different kinds, one side is stripped at a time, fields first, so that the
    // levels can line up. For p[1].f against p[2], dropping f leaves p[1] against p[2], which the
    // differing indexes then prove disjoint.
    if (k1 == offf)
      a1 = static_cast<Omb_AssnDef_Offsetf *>(a1)->base;
    else if (k2 == offf)
      a2 = static_cast<Omb_AssnDef_Offsetf *>(a2)->base;
    else if (k1 == offi)
      a1 = static_cast<Omb_AssnDef_Offseti *>(a1)->base;
    else if (k2 == offi)
      a2 = static_cast<Omb_AssnDef_Offseti *>(a2)->base;
    else
      return false;
  }
}

// ---------------------------------------------------------------------------
// The list forms

void Omb_PrattProver_associate_ud_sd_in_graphs(prover_graph_t *gs) {
  *gs = Omb_PrattProver_app_graphs(Omb_PrattProver_associate_ud_sd_in_graph, nullptr, *gs);
}
// Takes the address of the list because graphs found contradictory are dropped, so its head may
// change; an empty result stands for False.
void Omb_PrattProver_break_term_in_graphs(prover_graph_t *gs) {
  *gs = Omb_PrattProver_app_graphs(Omb_PrattProver_break_term_in_graph, nullptr, *gs);
}
// Passes 0 for vars_only, so terms of every kind are replaced, not just variables. The lambda
// captures nothing and so converts to the plain function pointer that app_graphs takes.
void Omb_PrattProver_subst_close_graphs(prover_graph_t *gs) {
  *gs = Omb_PrattProver_app_graphs([](void *, prover_graph_t g) { Omb_PrattProver_subst_close_graph(0, g); }, nullptr,
                                   *gs);
}
void Omb_PrattProver_reduce_close_graphs(prover_graph_t *gs) {
  *gs = Omb_PrattProver_app_graphs(Omb_PrattProver_reduce_terms, nullptr, *gs);
}
