// Constraint prover: implication by refutation, a depth-first search over disjunctions with the facts of terms and types as edges.
#include "prattprover_parts.h"

#include <climits>

#include "flags.h"
#include "printf.h"
#include "tcutil.h"
#include "warn.h"

namespace {

[[noreturn]] void inconsistent() { throw Omb_PrattProver_Inconsistent(); }

const int S = Omb_PrattProver_signed_domain;
const int U = Omb_PrattProver_unsigned_domain;

void set(prover_graph_t g, term_t a, term_t b, int d, int domain) {
  if (!Omb_PrattProver_set_distance_consistent(g, a, b, d, domain)) inconsistent();
}
bool set_ok(prover_graph_t g, term_t a, term_t b, int d, int domain) {
  return Omb_PrattProver_set_distance_consistent(g, a, b, d, domain);
}
// set_ok from zero to b and from a to zero: the nodes are looked up in the
// same order, zero's through the graph's own.
bool set_from_zero(prover_graph_t g, term_t b, int d, int domain) {
  prover_node_t nz = Omb_PrattProver_zero_node(g);
  prover_node_t nb = Omb_PrattProver_node_of(g, b);
  return Omb_PrattProver_set_dist_consistent(g, nz, nb, d, domain);
}
bool set_to_zero(prover_graph_t g, term_t a, int d, int domain) {
  prover_node_t na = Omb_PrattProver_node_of(g, a);
  prover_node_t nz = Omb_PrattProver_zero_node(g);
  return Omb_PrattProver_set_dist_consistent(g, na, nz, d, domain);
}

Omb_AssnDef_Uint *as_uint(term_t t) { return Omb_Absyn_dyn<Omb_AssnDef_Uint>(t); }

}  // namespace

// ---------------------------------------------------------------------------
// Facts as edges

bool Omb_PrattProver_add_constraint_consistent(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2) {
  auto *u1 = as_uint(t1);
  auto *u2 = as_uint(t2);
  if (u1 && u2) {
    unsigned c1 = u1->value, c2 = u2->value;
    int s1 = static_cast<int>(c1), s2 = static_cast<int>(c2);
    bool holds;
    switch (rel) {
      case Omb_AssnDef_SLte: holds = s1 <= s2; break;
      case Omb_AssnDef_SLt: holds = s1 < s2; break;
      case Omb_AssnDef_ULte: holds = c1 <= c2; break;
      case Omb_AssnDef_ULt: holds = c1 < c2; break;
      default: Omb_Warn_impos(Omb_lit("Vcgen: found bad primop in add_constraint"));
    }
    return holds;
  }
  if (u1) {
    unsigned c1 = u1->value;
    int s1 = static_cast<int>(c1);
    switch (rel) {
      case Omb_AssnDef_SLt:
        if (s1 == INT_MAX) return false;
        ++s1;
        [[fallthrough]];
      case Omb_AssnDef_SLte: return s1 == INT_MIN || set_from_zero(g, t2, -s1, S);
      case Omb_AssnDef_ULt:
        if (c1 == 4294967295u) return false;
        ++c1;
        [[fallthrough]];
      case Omb_AssnDef_ULte:
        if (static_cast<int>(c1) < 0) return set_from_zero(g, t2, INT_MIN, U);
        return set_from_zero(g, t2, -static_cast<int>(c1), U);
      default: Omb_Warn_impos(Omb_lit("Vcgen: found bad primop in add_constraint"));
    }
  }
  if (u2) {
    unsigned c2 = u2->value;
    int s2 = static_cast<int>(c2);
    switch (rel) {
      case Omb_AssnDef_SLte: return set_to_zero(g, t1, s2, S);
      case Omb_AssnDef_SLt:
        if (s2 == INT_MIN) return false;
        return set_to_zero(g, t1, s2 - 1, S);
      case Omb_AssnDef_ULt:
        if (c2 == 0) return false;
        --c2;
        [[fallthrough]];
      case Omb_AssnDef_ULte: return static_cast<int>(c2) < 0 || set_to_zero(g, t1, static_cast<int>(c2), U);
      default: Omb_Warn_impos(Omb_lit("Vcgen: found bad primop in add_constraint"));
    }
  }
  switch (rel) {
    case Omb_AssnDef_SLte: return set_ok(g, t1, t2, 0, S);
    case Omb_AssnDef_SLt: return set_ok(g, t1, t2, -1, S);
    case Omb_AssnDef_ULte: return set_ok(g, t1, t2, 0, U);
    case Omb_AssnDef_ULt: return set_ok(g, t1, t2, -1, U);
    default: Omb_Warn_impos(Omb_lit("Vcgen:found bad primop in add_constraint"));
  }
}

void Omb_PrattProver_add_constraint(prover_graph_t g, term_t t1, prim_relation_t rel, term_t t2) {
  if (!Omb_PrattProver_add_constraint_consistent(g, t1, rel, t2)) inconsistent();
}

namespace {

// x = c, x not a constant, as the four facts add_constraint_consistent makes
// of x U<= c, c U<= x, x S<= c, c S<= x (c_first: of c U<= x, x U<= c,
// c S<= x, x S<= c): each an edge between x's node and zero's, or nothing
// (a bound every value meets). The first edge looks both nodes up as its
// fact would; when both are then in the map, the other facts would find the
// same nodes again and make none, so they are set between those nodes.
// Otherwise (an oversized term, whose every request makes a new node) each
// fact looks its nodes up again.
bool add_eq_const(prover_graph_t g, term_t x, unsigned c, bool c_first) {
  struct Fact {
    bool skip;
    bool from_zero;  // zero to x; else x to zero
    int dist;
    int domain;
  };
  int s = static_cast<int>(c);
  const Fact upper_u{s < 0, false, s, U};
  const Fact lower_u{false, true, s < 0 ? INT_MIN : -s, U};
  const Fact upper_s{false, false, s, S};
  const Fact lower_s{s == INT_MIN, true, s == INT_MIN ? 0 : -s, S};
  const Fact facts[4] = {c_first ? lower_u : upper_u, c_first ? upper_u : lower_u, c_first ? lower_s : upper_s,
                         c_first ? upper_s : lower_s};
  prover_node_t nx = nullptr, nz = nullptr;
  bool known = false;
  for (const Fact &f : facts) {
    if (f.skip) continue;
    if (!known) {
      if (f.from_zero) {
        nz = Omb_PrattProver_zero_node(g);
        nx = Omb_PrattProver_node_of(g, x);
      } else {
        nx = Omb_PrattProver_node_of(g, x);
        nz = Omb_PrattProver_zero_node(g);
      }
    }
    if (!Omb_PrattProver_set_dist_consistent(g, f.from_zero ? nz : nx, f.from_zero ? nx : nz, f.dist, f.domain))
      return false;
    known = known || (Omb_PrattProver_map_find(g, x) == nx && g->zero == nz);
  }
  return true;
}

}  // namespace

bool Omb_PrattProver_add_eq_consistent(prover_graph_t g, term_t t1, term_t t2) {
  if (t1 == t2) return true;
  if (as_uint(t1) == nullptr && as_uint(t2) == nullptr) {
    // Neither is a constant, so each of the four facts is an edge of distance
    // 0 between the two terms' nodes, the first of them looking t1 up before
    // t2. The others find the same nodes in the map again, unless a term was
    // oversized: its node is not in the map under it, and every request makes
    // a new one, so then the others ask again.
    prover_node_t n1 = Omb_PrattProver_node_of(g, t1);
    prover_node_t n2 = Omb_PrattProver_node_of(g, t2);
    if (!Omb_PrattProver_set_dist_consistent(g, n1, n2, 0, U)) return false;
    if (Omb_PrattProver_map_find(g, t1) == n1 && Omb_PrattProver_map_find(g, t2) == n2)
      return Omb_PrattProver_set_dist_consistent(g, n2, n1, 0, U) &&
             Omb_PrattProver_set_dist_consistent(g, n1, n2, 0, S) &&
             Omb_PrattProver_set_dist_consistent(g, n2, n1, 0, S);
    return Omb_PrattProver_add_constraint_consistent(g, t2, Omb_AssnDef_ULte, t1) &&
           Omb_PrattProver_add_constraint_consistent(g, t1, Omb_AssnDef_SLte, t2) &&
           Omb_PrattProver_add_constraint_consistent(g, t2, Omb_AssnDef_SLte, t1);
  }
  auto *u1 = as_uint(t1);
  auto *u2 = as_uint(t2);
  if (u1 == nullptr || u2 == nullptr) return add_eq_const(g, u1 ? t2 : t1, u1 ? u1->value : u2->value, u1 != nullptr);
  return Omb_PrattProver_add_constraint_consistent(g, t1, Omb_AssnDef_ULte, t2) &&
         Omb_PrattProver_add_constraint_consistent(g, t2, Omb_AssnDef_ULte, t1) &&
         Omb_PrattProver_add_constraint_consistent(g, t1, Omb_AssnDef_SLte, t2) &&
         Omb_PrattProver_add_constraint_consistent(g, t2, Omb_AssnDef_SLte, t1);
}

void Omb_PrattProver_add_eq(prover_graph_t g, term_t t1, term_t t2) {
  if (!Omb_PrattProver_add_eq_consistent(g, t1, t2)) inconsistent();
}

void Omb_PrattProver_add_prim(Omb_AssnDef_Prim *p, prover_graph_t g) {
  if (p->rel == Omb_AssnDef_Eq)
    Omb_PrattProver_add_eq(g, p->t1, p->t2);
  else
    Omb_PrattProver_add_constraint(g, p->t1, p->rel, p->t2);
}

exp_t Omb_PrattProver_strip_cast(exp_t e) {
  while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) {
    auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(c->t));
    if (ic == nullptr || (ic->size != Omb_Absyn_Int_sz && ic->size != Omb_Absyn_Long_sz)) break;
    e = c->e;
  }
  return e;
}

void Omb_PrattProver_add_type_info(prover_graph_t g, prover_node_t nt) {
  term_t t = nt->term;
  term_t z = Omb_AssnDef_zero();
  // t's own node is nt, and the node of zero, made by the first lookup if it
  // is not there, stays the same.
  prover_node_t nz = Omb_PrattProver_zero_node(g);
  Omb_PrattProver_set_dist(g, nt, nz, INT_MAX, S);
  Omb_PrattProver_set_dist(g, nz, nt, 0, U);
  switch (t->tag) {
    case Omb_AssnDef_Unop::tag_value: {
      auto *u = static_cast<Omb_AssnDef_Unop *>(t);
      if (u->op == Omb_Absyn_Numelts) {
        set(g, t, z, 2147483646, U);
        Omb_PrattProver_node_of(g, u->arg);
      }
      break;
    }
    case Omb_AssnDef_Addr::tag_value: Omb_PrattProver_add_constraint(g, z, Omb_AssnDef_ULt, t); break;
    case Omb_AssnDef_Alloc::tag_value: {
      auto *a = static_cast<Omb_AssnDef_Alloc *>(t);
      Omb_PrattProver_add_constraint(g, z, Omb_AssnDef_ULt, t);
      Omb_PrattProver_add_constraint(g, Omb_AssnDef_numelts_term(t), Omb_AssnDef_ULte, a->count);
      break;
    }
    default: break;
  }
  type_opt_t ty = Omb_AssnDef_get_term_type(t);
  if (ty == nullptr) return;
  exp_opt_t b = Omb_Tcutil_get_type_bound(ty);
  if (b && Omb_Tcutil_is_pure_exp(b) && !Omb_Tcutil_is_nullable_pointer_type(ty, 0)) {
    term_t bt = Omb_AssnDef_cnst(Omb_PrattProver_strip_cast(b));
    term_t n = Omb_AssnDef_numelts_term(t);
    Omb_PrattProver_add_constraint(g, bt, Omb_AssnDef_ULte, n);
    Omb_PrattProver_add_constraint(g, bt, Omb_AssnDef_SLte, n);
    Omb_PrattProver_add_constraint(g, z, Omb_AssnDef_ULt, t);
  }
  type_t r = Omb_Absyn_compress(ty);
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(r);
  if (app && Omb_Absyn_dyn<Omb_Absyn_TagCon>(app->con) && app->args) {
    type_t arg = app->args->hd;
    exp_t e;
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(arg)))
      e = v->e;
    else
      e = Omb_Absyn_valueof_exp(arg, 0);
    Omb_PrattProver_add_eq(g, t, Omb_AssnDef_cnst(e));
  }
}

namespace {

// The terms of known nullable pointer types with a bound, through operators and casts.
void get_pointer_terms(term_t t, set_t<term_t> *acc) {
  type_opt_t ty = Omb_AssnDef_get_term_type(t);
  if (ty && Omb_Tcutil_is_nullable_pointer_type(ty, 0) && Omb_Tcutil_get_type_bound(ty))
    *acc = Omb_Set_rinsert(Omb_PrattProver_arena, *acc, t);
  switch (t->tag) {
    case Omb_AssnDef_Unop::tag_value: get_pointer_terms(static_cast<Omb_AssnDef_Unop *>(t)->arg, acc); break;
    case Omb_AssnDef_Cast::tag_value: get_pointer_terms(static_cast<Omb_AssnDef_Cast *>(t)->arg, acc); break;
    case Omb_AssnDef_Binop::tag_value: {
      auto *b = static_cast<Omb_AssnDef_Binop *>(t);
      get_pointer_terms(b->left, acc);
      get_pointer_terms(b->right, acc);
      break;
    }
    default: break;
  }
}

}  // namespace

void Omb_PrattProver_add_type_assns(prover_graph_t g) {
  set_t<term_t> ptrs = Omb_Set_rempty<term_t>(Omb_PrattProver_arena, Omb_AssnDef_termcmp);
  for (prover_node_t n = g->nodes; n; n = n->next) get_pointer_terms(n->term, &ptrs);
  prover_node_t z = Omb_PrattProver_zero_node(g);
  for (list_t<term_t> l = Omb_Set_to_list(ptrs); l; l = l->tl) {
    term_t t = l->hd;
    type_t ty = Omb_AssnDef_get_term_type(t);
    term_t bt = Omb_AssnDef_cnst(Omb_PrattProver_strip_cast(Omb_Tcutil_get_type_bound(ty)));
    term_t n = Omb_AssnDef_numelts_term(t);
    int *d = Omb_PrattProver_lookup_dist(z, Omb_PrattProver_node_of(g, t), U);
    if (d && *d < 0) {
      Omb_PrattProver_add_constraint(g, bt, Omb_AssnDef_ULte, n);
      Omb_PrattProver_add_constraint(g, bt, Omb_AssnDef_SLte, n);
    }
  }
}

void Omb_PrattProver_add_numelts_info(void *, prover_graph_t g) {
  prover_node_t z = Omb_PrattProver_zero_node(g);
  for (prover_node_t n = g->nodes; n; n = n->next) {
    auto *u = Omb_Absyn_dyn<Omb_AssnDef_Unop>(n->term);
    if (u == nullptr || u->op != Omb_Absyn_Numelts) continue;
    auto *oi = Omb_Absyn_dyn<Omb_AssnDef_Offseti>(u->arg);
    if (oi == nullptr) continue;
    auto *ci = as_uint(oi->index);
    if (ci == nullptr || static_cast<int>(ci->value) <= 0) continue;
    long long c = static_cast<int>(ci->value);
    int *d = Omb_PrattProver_lookup_dist(z, Omb_PrattProver_node_of(g, Omb_AssnDef_numelts_term(oi->base)), U);
    if (d == nullptr) continue;
    long long m = -static_cast<long long>(*d);
    if (m > 0 && c <= m - 1)
      Omb_PrattProver_add_constraint(g, Omb_AssnDef_uint(static_cast<unsigned>(m - 1 - c)), Omb_AssnDef_ULt, n->term);
  }
}

void Omb_PrattProver_add_numelts_info_graphs(prover_graph_t *gs) {
  *gs = Omb_PrattProver_app_graphs(Omb_PrattProver_add_numelts_info, nullptr, *gs);
}

// ---------------------------------------------------------------------------
// The search

namespace {

struct ChoicePoint {
  prover_graph_t graph;
  list_t<assn_t> pending;
};

// The closing steps of a complete path, in their order; false when the
// shortest paths find a negative cycle (the other steps raise Inconsistent).
bool close_path(prover_graph_t g) {
  Omb_PrattProver_associate_ud_sd_in_graph(nullptr, g);
  Omb_PrattProver_break_term_in_graph(nullptr, g);
  Omb_PrattProver_subst_close_graph(1, g);
  Omb_PrattProver_subst_close_graph(0, g);
  Omb_PrattProver_reduce_terms(nullptr, g);
  if (!Omb_PrattProver_johnson_consistent(g)) return false;
  Omb_PrattProver_add_type_assns(g);
  Omb_PrattProver_add_numelts_info(nullptr, g);
  Omb_PrattProver_break_term_in_graph(nullptr, g);
  Omb_PrattProver_associate_ud_sd_in_graph(nullptr, g);
  return true;
}

// Neq as the disjunctions the graph can hold.
assn_t rewrite_neq(term_t t1, term_t t2) {
  term_t zero = Omb_AssnDef_zero();
  auto is_zero = [](term_t t) {
    auto *u = as_uint(t);
    return u && u->value == 0;
  };
  term_t x = nullptr;
  if (is_zero(t1))
    x = t2;
  else if (is_zero(t2))
    x = t1;
  if (x) {
    type_opt_t ty = Omb_AssnDef_get_term_type(x);
    if (ty && !Omb_Tcutil_is_signed_type(ty)) return Omb_AssnDef_ult(zero, x);
    return Omb_AssnDef_and(Omb_AssnDef_or(Omb_AssnDef_slt(x, zero), Omb_AssnDef_slt(zero, x)),
                           Omb_AssnDef_or(Omb_AssnDef_ult(x, zero), Omb_AssnDef_ult(zero, x)));
  }
  return Omb_AssnDef_and(Omb_AssnDef_or(Omb_AssnDef_slt(t1, t2), Omb_AssnDef_slt(t2, t1)),
                         Omb_AssnDef_or(Omb_AssnDef_ult(t1, t2), Omb_AssnDef_ult(t2, t1)));
}

}  // namespace

namespace {
// Whether every path of a is refuted: the search of Omb_PrattProver_inconsist.
bool search_inconsistency(assn_t a) {
  prover_graph_t graph = Omb_PrattProver_true_graph();
  list_t<assn_t> pending = nullptr;
  list_t<ChoicePoint *> choices = nullptr;
  unsigned splits = 0;
  for (;;) {
    // A path ends refuted by a contradiction the search meets itself (False,
    // a fact whose edge closes a negative cycle, a negative cycle of the
    // closing shortest paths), which ends the walk below, or by one raised
    // from deeper steps, which the handler catches; both go on with the next
    // choice.
    try {
      for (bool refuted = false; !refuted;) {
        switch (a->tag) {
          case Omb_AssnDef_True::tag_value:
            if (pending == nullptr) {
              if (close_path(graph)) return false;  // a consistent path
              refuted = true;
              continue;
            }
            a = pending->hd;
            pending = pending->tl;
            continue;
          case Omb_AssnDef_False::tag_value: refuted = true; continue;
          case Omb_AssnDef_And::tag_value: {
            auto *c = static_cast<Omb_AssnDef_And *>(a);
            pending = Omb_List_rcons<assn_t>(Omb_PrattProver_arena, c->a1, pending);
            a = c->a2;
            continue;
          }
          case Omb_AssnDef_Or::tag_value: {
            auto *o = static_cast<Omb_AssnDef_Or *>(a);
            if (++splits > static_cast<unsigned>(Omb_Flags_max_vc_paths)) {
              --splits;
              a = Omb_AssnDef_widen(a);
              continue;
            }
            auto *cp = Omb_rnew<ChoicePoint>(Omb_PrattProver_arena, Omb_PrattProver_copy_graphs(graph),
                                             Omb_List_rcons<assn_t>(Omb_PrattProver_arena, o->a2, pending));
            choices = Omb_List_rcons<ChoicePoint *>(Omb_PrattProver_arena, cp, choices);
            a = o->a1;
            continue;
          }
          case Omb_AssnDef_Prim::tag_value: {
            auto *p = static_cast<Omb_AssnDef_Prim *>(a);
            if (p->rel == Omb_AssnDef_Neq) {
              a = rewrite_neq(p->t1, p->t2);
              continue;
            }
            bool holds = p->rel == Omb_AssnDef_Eq
                             ? Omb_PrattProver_add_eq_consistent(graph, p->t1, p->t2)
                             : Omb_PrattProver_add_constraint_consistent(graph, p->t1, p->rel, p->t2);
            if (!holds) {
              refuted = true;
              continue;
            }
            a = &Omb_AssnDef_true_assn;
            continue;
          }
          default: inconsistent();
        }
      }
    } catch (const Omb_PrattProver_Inconsistent &) {
      // refuted by a deeper step: the next choice follows, as below
    }
    if (choices == nullptr) return true;  // every path refuted
    graph = choices->hd->graph;
    pending = choices->hd->pending;
    choices = choices->tl;
    a = &Omb_AssnDef_true_assn;
  }
}

}  // namespace

bool Omb_PrattProver_inconsist(assn_t a) {
  // The refutation allocates in a region of its own, freed when it ends. One
  // may start inside another (through the type tests of a new node), so the
  // outer one's region comes back after it.
  Omb_Region_scope scope;
  struct Restore {
    region_t outer;
    unsigned long work_left;
    ~Restore() {
      Omb_PrattProver_arena = outer;
      Omb_PrattProver_work_left = work_left;
    }
  } restore{Omb_PrattProver_arena, Omb_PrattProver_work_left};
  Omb_PrattProver_arena = scope;
  Omb_PrattProver_work_left = Omb_PrattProver_max_work;
  try {
    return search_inconsistency(a);
  } catch (const Omb_PrattProver_Too_large &) {
    return false;  // a graph too large to close: not refuted
  }
}

bool Omb_PrattProver_constraint_prove(assn_t ctxt, assn_t goal) {
  assn_t n = Omb_AssnDef_not(goal);
  assn_t w = Omb_AssnDef_widen(ctxt);
  unsigned long fresh = Omb_PrattProver_fresh_nodes;
  if (Omb_PrattProver_inconsist(Omb_AssnDef_and(w, n))) return true;
  assn_t c = Omb_AssnDef_and(ctxt, n);
  // A hypothesis that is its own widening (a single fact, say) would be
  // refuted again exactly as it just was not: the search is the same and
  // makes the same terms. Only a new logic variable, which the search makes
  // for an oversized term, would differ, so then it runs again.
  bool res = w == ctxt && Omb_PrattProver_fresh_nodes == fresh ? false : Omb_PrattProver_inconsist(c);
  if (!res && Omb_Flags_print_unprovable) {
    Omb_fprintf(Omb_stderr, Omb_lit("unable to prove inconsistency of \n"));
    Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_AssnDef_assn2dag(c)));
    Omb_fprintf(Omb_stderr, Omb_lit("\n"));
  }
  return res;
}
