// Assertions: the hash-consed formulas with their negations, smart constructors, order, printing and substitution.
#include "assndef.h"

#include <cstdint>
#include <cstring>

#include "assndef_table.h"
#include "printf.h"
#include "string.h"
#include "warn.h"

Omb_AssnDef_True Omb_AssnDef_true_assn = {{Omb_AssnDef_True::tag_value}};
Omb_AssnDef_False Omb_AssnDef_false_assn = {{Omb_AssnDef_False::tag_value}};
Omb_AssnDef_Table<Omb_AssnDef_Assn> Omb_AssnDef_assns;

namespace {

assn_t T() { return &Omb_AssnDef_true_assn; }
assn_t F() { return &Omb_AssnDef_false_assn; }

template <class V>
V *as(assn_t a) {
  return static_cast<V *>(a);
}

unsigned addr_bits(const void *p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// A term's hash: a record that was ever entered keeps it.
int term_hash(term_t t) { return t->gen != 0 ? t->hash : Omb_AssnDef_termhash(t); }

bool connective(assn_t a) { return a->tag == Omb_AssnDef_And::tag_value || a->tag == Omb_AssnDef_Or::tag_value; }

// Where a record goes in the table: a relation by its hash; a conjunction
// or disjunction by its two children's addresses, mixed. Their hash, the sum
// of the two addresses, is the same for every pair of records the same
// distance apart in memory, so that the conjunctions a long set of facts is
// rebuilt into (its records made one after another) took a few hashes
// between them, and every search walked runs of thousands of slots.
int slot_hash(assn_t a) {
  if (!connective(a)) return Omb_AssnDef_assnhash(a);
  auto *x = as<Omb_AssnDef_And>(a);
  std::uint64_t h = (reinterpret_cast<std::uintptr_t>(x->a1) >> 4) * 0x9e3779b97f4a7c15u;
  h ^= (reinterpret_cast<std::uintptr_t>(x->a2) >> 4) + static_cast<std::uint64_t>(a->tag);
  h *= 0xbf58476d1ce4e5b9u;
  return static_cast<int>(h >> 32);
}

// The slot of the table's assertion equal to a, or the empty slot where it
// would go. As with terms, the children of a stored conjunction or
// disjunction are canonical, so it equals a exactly when it has a's very
// children; only relations are compared in full, their hash first. The order
// would descend two long chains of conjunctions that merely share a's
// slots, or a's hash (a && b and b && a), to their ends.
assn_t *find_slot(assn_t a) {
  int h = slot_hash(a);
  auto same = [&](assn_t k) {
    if (k->tag != a->tag) return false;
    if (connective(a)) {
      auto *x = as<Omb_AssnDef_And>(a), *y = as<Omb_AssnDef_And>(k);
      return x->a1 == y->a1 && x->a2 == y->a2;
    }
    // h is a's hash. A relation of another kind differs from a; one with a's
    // very terms equals it and has its hash. Only the rest are compared in full.
    if (a->tag == Omb_AssnDef_Prim::tag_value) {
      auto *x = as<Omb_AssnDef_Prim>(a), *y = as<Omb_AssnDef_Prim>(k);
      if (x->rel != y->rel) return false;
      if (x->t1 == y->t1 && x->t2 == y->t2) return true;
    }
    return Omb_AssnDef_assnhash(k) == h && Omb_AssnDef_assncmp(a, k) == 0;
  };
  if (Omb_AssnDef_assns.slots == nullptr) Omb_AssnDef_detail::create(Omb_AssnDef_assns);
  return Omb_AssnDef_detail::probe(Omb_AssnDef_assns, h, same);
}

using Omb_AssnDef_detail::held;

// The region of what the table of generation learnt_gen has learnt; the
// region of an older table is released when the current one first needs
// its own.
region_t learnt = nullptr;
unsigned learnt_gen = 0;

// Enters r, a record of no table yet, into the empty slot s of its hash.
assn_t enter(assn_t *s, assn_t r) {
  r->gen = Omb_AssnDef_assns.gen;
  Omb_AssnDef_detail::enter_at(Omb_AssnDef_assns, s, r, slot_hash);
  return r;
}

assn_t mk_prim(term_t t1, prim_relation_t rel, term_t t2) {
  Omb_AssnDef_Prim c{{Omb_AssnDef_Prim::tag_value, rel}, t1, t2};
  return Omb_AssnDef_hash_cons_assn(&c);
}

// The smaller operand first, t1 when they compare equal.
assn_t ordered_prim(term_t t1, prim_relation_t rel, term_t t2) {
  if (Omb_AssnDef_termcmp(t1, t2) > 0) return mk_prim(t2, rel, t1);
  return mk_prim(t1, rel, t2);
}

Omb_AssnDef_Uint *as_uint(term_t t) { return Omb_Absyn_dyn<Omb_AssnDef_Uint>(t); }

// A record of an older table, entered again with its negation: both are
// placed without a search for an equal record, the negation in the place of
// any equal one, which a later search then no longer finds. The children are
// entered first, as their negations are needed.
assn_t reenter(assn_t a);

assn_t reenter_with_negation(assn_t a) {
  assn_t copy = Omb_AssnDef_copy_assn(a);
  assn_t n = Omb_AssnDef_neg_assn(copy);
  enter(find_slot(copy), copy);
  assn_t *s = find_slot(n);
  if (*s != nullptr) {
    (*s)->gen = 0;  // no longer held
    *s = n;
    n->gen = Omb_AssnDef_assns.gen;
  } else {
    enter(s, n);
  }
  Omb_AssnDef_facts(copy)->negation = n;
  Omb_AssnDef_facts(n)->negation = copy;
  return copy;
}

assn_t reenter(assn_t a) {
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value:
    case Omb_AssnDef_False::tag_value: return a;
    case Omb_AssnDef_Prim::tag_value: {
      if (assn_t k = *find_slot(a)) return k;
      return reenter_with_negation(a);
    }
    default: {
      auto *x = as<Omb_AssnDef_And>(a);
      for (assn_t c : {x->a1, x->a2})
        if (*find_slot(c) == nullptr) reenter(c);
      if (assn_t k = *find_slot(a)) return k;
      return reenter_with_negation(a);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

region_t Omb_AssnDef_learnt_region() {
  if (learnt_gen != Omb_AssnDef_assns.gen) {
    Omb_Region_release(learnt);
    learnt = Omb_Region_open();
    learnt_gen = Omb_AssnDef_assns.gen;
  }
  return learnt;
}

assn_t Omb_AssnDef_copy_assn(assn_t c) {
  assn_t copy;
  switch (c->tag) {
    case Omb_AssnDef_True::tag_value: Omb_Warn_impos(Omb_lit("True assertion should be in the table"));
    case Omb_AssnDef_False::tag_value: Omb_Warn_impos(Omb_lit("False assertion should be in the table"));
    case Omb_AssnDef_Prim::tag_value: copy = Omb_new<Omb_AssnDef_Prim>(*as<Omb_AssnDef_Prim>(c)); break;
    case Omb_AssnDef_And::tag_value: copy = Omb_new<Omb_AssnDef_And>(*as<Omb_AssnDef_And>(c)); break;
    default: copy = Omb_new<Omb_AssnDef_Or>(*as<Omb_AssnDef_Or>(c)); break;
  }
  copy->gen = 0;
  copy->facts = nullptr;
  return copy;
}

namespace {

// The negation of a relation, as a candidate.
Omb_AssnDef_Prim prim_negation(const Omb_AssnDef_Prim *p) {
  auto mk = [](term_t t1, prim_relation_t r, term_t t2) {
    return Omb_AssnDef_Prim{{Omb_AssnDef_Prim::tag_value, r}, t1, t2};
  };
  switch (p->rel) {
    case Omb_AssnDef_Eq: return mk(p->t1, Omb_AssnDef_Neq, p->t2);
    case Omb_AssnDef_Neq: return mk(p->t1, Omb_AssnDef_Eq, p->t2);
    case Omb_AssnDef_SLt: return mk(p->t2, Omb_AssnDef_SLte, p->t1);
    case Omb_AssnDef_SLte: return mk(p->t2, Omb_AssnDef_SLt, p->t1);
    case Omb_AssnDef_ULt: return mk(p->t2, Omb_AssnDef_ULte, p->t1);
    case Omb_AssnDef_ULte: return mk(p->t2, Omb_AssnDef_ULt, p->t1);
    default: Omb_Warn_impos(Omb_lit("undefined prim relation"));
  }
}

}  // namespace

assn_t Omb_AssnDef_neg_assn(assn_t a) {
  switch (a->tag) {
    case Omb_AssnDef_Prim::tag_value: return Omb_new<Omb_AssnDef_Prim>(prim_negation(as<Omb_AssnDef_Prim>(a)));
    case Omb_AssnDef_And::tag_value: {
      auto *x = as<Omb_AssnDef_And>(a);
      return Omb_Absyn_mk<Omb_AssnDef_Or>(Omb_AssnDef_not(x->a1), Omb_AssnDef_not(x->a2));
    }
    default: {
      auto *x = as<Omb_AssnDef_Or>(a);
      return Omb_Absyn_mk<Omb_AssnDef_And>(Omb_AssnDef_not(x->a1), Omb_AssnDef_not(x->a2));
    }
  }
}

// The negation is made only when asked for (Omb_AssnDef_not): the table then
// holds one record per assertion built, instead of two.
assn_t Omb_AssnDef_hash_cons_assn(assn_t c) {
  assn_t *s = find_slot(c);
  if (*s != nullptr) return *s;
  return enter(s, Omb_AssnDef_copy_assn(c));
}

assn_t Omb_AssnDef_canonical_assn(assn_t a) {
  if (a == T() || a == F() || held(a)) return a;
  if (assn_t k = *find_slot(a)) return k;
  return reenter(a);
}

// ---------------------------------------------------------------------------
// Order and hash

namespace {

// Omb_AssnDef_termcmp, with the cases the facts of a set meet most decided in
// line: a term equals itself (two relations of one variable share it), and two
// logic variables of different numbers order by their numbers.
inline int term_order(term_t a, term_t b) {
  if (a == b) return 0;
  if (a->tag == Omb_AssnDef_LogicVar::tag_value && b->tag == Omb_AssnDef_LogicVar::tag_value) {
    int i = static_cast<Omb_AssnDef_LogicVar *>(a)->id, j = static_cast<Omb_AssnDef_LogicVar *>(b)->id;
    if (i != j) return i < j ? -1 : 1;
  }
  return Omb_AssnDef_termcmp(a, b);
}

}  // namespace

int Omb_AssnDef_assncmp(assn_t a, assn_t b) {
  for (;;) {
    if (a == b) return 0;
    if (a->tag != b->tag) return b->tag - a->tag;
    switch (a->tag) {
      case Omb_AssnDef_And::tag_value:
      case Omb_AssnDef_Or::tag_value: {
        auto *x = as<Omb_AssnDef_And>(a), *y = as<Omb_AssnDef_And>(b);
        if (int c = Omb_AssnDef_assncmp(x->a1, y->a1)) return c;
        a = x->a2, b = y->a2;
        continue;
      }
      case Omb_AssnDef_Prim::tag_value: {
        auto *x = as<Omb_AssnDef_Prim>(a), *y = as<Omb_AssnDef_Prim>(b);
        if (int c = int(x->rel) - int(y->rel)) return c;
        if (int c = term_order(x->t1, y->t1)) return c;
        return term_order(x->t2, y->t2);
      }
      default: Omb_Warn_impos(Omb_lit("assncmp:  tagof failure"));
    }
  }
}

int Omb_AssnDef_assnhash(assn_t a) {
  unsigned h;
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value: h = 1; break;
    case Omb_AssnDef_False::tag_value: h = 0; break;
    case Omb_AssnDef_Prim::tag_value: {
      auto *p = as<Omb_AssnDef_Prim>(a);
      h = unsigned(p->rel) + unsigned(term_hash(p->t1)) + unsigned(term_hash(p->t2));
      break;
    }
    case Omb_AssnDef_And::tag_value: {
      auto *x = as<Omb_AssnDef_And>(a);
      h = ((addr_bits(x->a2) + addr_bits(x->a1)) >> 4) + 3;
      break;
    }
    default: {
      auto *x = as<Omb_AssnDef_Or>(a);
      h = ((addr_bits(x->a2) + addr_bits(x->a1)) >> 4) + 5;
      break;
    }
  }
  return static_cast<int>(h);
}

// ---------------------------------------------------------------------------
// Constructors

assn_t Omb_AssnDef_prim(term_t t1, prim_relation_t rel, term_t t2) { return mk_prim(t1, rel, t2); }

assn_t Omb_AssnDef_eq(term_t t1, term_t t2) {
  if (t1 == t2) return T();
  if (Omb_AssnDef_term_neq(t1, t2)) return F();
  return ordered_prim(t1, Omb_AssnDef_Eq, t2);
}

assn_t Omb_AssnDef_neq(term_t t1, term_t t2) {
  if (t1 == t2) return F();
  if (Omb_AssnDef_term_neq(t1, t2)) return T();
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u1->value == 0) return Omb_AssnDef_ult(Omb_AssnDef_zero(), t2);
  if (u2 && u2->value == 0) return Omb_AssnDef_ult(Omb_AssnDef_zero(), t1);
  return ordered_prim(t1, Omb_AssnDef_Neq, t2);
}

assn_t Omb_AssnDef_slt(term_t t1, term_t t2) {
  if (t1 == t2) return F();
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u2) return int(u1->value) < int(u2->value) ? T() : F();
  return mk_prim(t1, Omb_AssnDef_SLt, t2);
}

assn_t Omb_AssnDef_slte(term_t t1, term_t t2) {
  if (t1 == t2) return T();
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u2) return int(u1->value) <= int(u2->value) ? T() : F();
  return mk_prim(t1, Omb_AssnDef_SLte, t2);
}

assn_t Omb_AssnDef_ult(term_t t1, term_t t2) {
  if (t1 == t2) return F();
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u2) return u1->value < u2->value ? T() : F();
  return mk_prim(t1, Omb_AssnDef_ULt, t2);
}

assn_t Omb_AssnDef_ulte(term_t t1, term_t t2) {
  if (t1 == t2) return T();
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u2) return u1->value <= u2->value ? T() : F();
  return mk_prim(t1, Omb_AssnDef_ULte, t2);
}

assn_t Omb_AssnDef_and(assn_t a, assn_t b) {
  if (a == b) return a;
  if (a == T()) return b;
  if (b == T() || a == F()) return a;
  if (b == F()) return b;
  Omb_AssnDef_And c{{Omb_AssnDef_And::tag_value}, a, b};
  return Omb_AssnDef_hash_cons_assn(&c);
}

assn_t Omb_AssnDef_or(assn_t a, assn_t b) {
  if (a == b || a == T()) return a;
  if (b == T() || a == F()) return b;
  if (b == F()) return a;
  Omb_AssnDef_Or c{{Omb_AssnDef_Or::tag_value}, a, b};
  return Omb_AssnDef_hash_cons_assn(&c);
}

assn_t Omb_AssnDef_not(assn_t a) {
  if (a == T()) return F();
  if (a == F()) return T();
  assn_t c = Omb_AssnDef_canonical_assn(a);
  Omb_AssnDef_AssnFacts *f = Omb_AssnDef_facts(c);
  if (f->negation != nullptr) return f->negation;
  // The negation's children are canonical, so an equal record found in the
  // table is the one assertion of that form, whose own negation is c. The
  // negation is built as a candidate and copied only when it is new.
  assn_t n;
  switch (c->tag) {
    case Omb_AssnDef_Prim::tag_value: {
      Omb_AssnDef_Prim p = prim_negation(as<Omb_AssnDef_Prim>(c));
      n = Omb_AssnDef_hash_cons_assn(&p);
      break;
    }
    case Omb_AssnDef_And::tag_value: {
      auto *x = as<Omb_AssnDef_And>(c);
      Omb_AssnDef_Or o{{Omb_AssnDef_Or::tag_value}, Omb_AssnDef_not(x->a1), Omb_AssnDef_not(x->a2)};
      n = Omb_AssnDef_hash_cons_assn(&o);
      break;
    }
    default: {
      auto *x = as<Omb_AssnDef_Or>(c);
      Omb_AssnDef_And o{{Omb_AssnDef_And::tag_value}, Omb_AssnDef_not(x->a1), Omb_AssnDef_not(x->a2)};
      n = Omb_AssnDef_hash_cons_assn(&o);
      break;
    }
  }
  f->negation = n;
  Omb_AssnDef_AssnFacts *g = Omb_AssnDef_facts(n);
  if (g->negation == nullptr) g->negation = c;
  return n;
}

// ---------------------------------------------------------------------------
// Free logic variables

namespace {

// The field of a connective whose variables a set of one above it has
// gathered once, without a set of its own: met again, it keeps its set.
Omb_AssnDef_VarSetNode met_once = {nullptr, 0, 0, nullptr, nullptr};

// A connective below the one asked whose leaves are gathered with the
// others': one of this table, neither asked nor met yet; every other is
// taken whole, so that one shared by many paths is gathered at most once.
bool gatherable(assn_t x) {
  return connective(x) && held(x) && (x->facts == nullptr || x->facts->fr_logicvar == nullptr);
}
bool gather_below(assn_t x) {
  if (!gatherable(x)) return false;
  Omb_AssnDef_facts(x)->fr_logicvar = &met_once;
  return true;
}

// The free variables of a conjunction or disjunction, the union of those of
// the tree of connectives below it whose sets are not known yet: a join
// builds each path's assertion one equality at a time, and each connective's
// set united from the one below it copied a path of the treap per variable.
// Only the leaves' sets are kept in their records, and an inner connective's
// when it is met again.
varset_t connective_fr_logicvar(assn_t a) {
  // One of two parts asked already (most are) unites their sets.
  auto *x = as<Omb_AssnDef_And>(a);
  if (!gatherable(x->a1) && !gatherable(x->a2))
    return Omb_AssnDef_varset_union(Omb_AssnDef_assn_fr_logicvar(x->a1), Omb_AssnDef_assn_fr_logicvar(x->a2));
  Omb_AssnDef_SmallVector<varset_t> sets;
  Omb_AssnDef_detail::each_leaf(
      a, [](assn_t x) { return gather_below(x); },
      [&sets](assn_t x) {
        if (varset_t v = Omb_AssnDef_assn_fr_logicvar(x)) sets.push_back(v);
      });
  return Omb_AssnDef_varset_union_all(sets.data(), sets.size());
}

}  // namespace

varset_t Omb_AssnDef_assn_fr_logicvar(assn_t a) {
  if (a == T() || a == F()) return nullptr;
  assn_t e = Omb_AssnDef_canonical_assn(a);
  if (e->facts != nullptr && e->facts->fr_logicvar != nullptr && e->facts->fr_logicvar != &met_once)
    return e->facts->fr_logicvar == &Omb_AssnDef_no_vars ? nullptr : e->facts->fr_logicvar;
  varset_t s;
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value:
    case Omb_AssnDef_False::tag_value: s = nullptr; break;
    case Omb_AssnDef_Prim::tag_value: {
      auto *p = as<Omb_AssnDef_Prim>(a);
      s = Omb_AssnDef_varset_union(Omb_AssnDef_term_fr_logicvar(p->t1), Omb_AssnDef_term_fr_logicvar(p->t2));
      break;
    }
    default: s = connective_fr_logicvar(e); break;
  }
  Omb_AssnDef_facts(e)->fr_logicvar = s != nullptr ? s : &Omb_AssnDef_no_vars;
  return s;
}

bool Omb_AssnDef_logicvar_in_assn(term_t v, assn_t a) {
  return Omb_AssnDef_varset_member(Omb_AssnDef_assn_fr_logicvar(a), v);
}

// ---------------------------------------------------------------------------
// Printing

namespace {

string_t rel2string(prim_relation_t r) {
  switch (r) {
    case Omb_AssnDef_Eq: return Omb_lit("==");
    case Omb_AssnDef_Neq: return Omb_lit("!=");
    case Omb_AssnDef_SLt: return Omb_lit(" S< ");
    case Omb_AssnDef_SLte: return Omb_lit(" S<= ");
    case Omb_AssnDef_ULt: return Omb_lit(" U< ");
    case Omb_AssnDef_ULte: return Omb_lit(" U<= ");
    default: Omb_Warn_impos(Omb_lit("assn2string primop"));
  }
}

string_t prim2string(Omb_AssnDef_Prim *p) {
  string_t l = Omb_AssnDef_term2string(p->t1);
  string_t r = rel2string(p->rel);
  return Omb_aprintf(Omb_lit("%s%s%s"), Omb_String_pa(l), Omb_String_pa(r),
                     Omb_String_pa(Omb_AssnDef_term2string(p->t2)));
}

}  // namespace

string_t Omb_AssnDef_a2string(assn_t a, int p) {
  string_t text;
  int own;
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value: return Omb_lit("true");
    case Omb_AssnDef_False::tag_value: return Omb_lit("false");
    case Omb_AssnDef_Prim::tag_value: return prim2string(as<Omb_AssnDef_Prim>(a));
    case Omb_AssnDef_Or::tag_value: {
      auto *x = as<Omb_AssnDef_Or>(a);
      string_t l = Omb_AssnDef_a2string(x->a1, 5);
      text = Omb_aprintf(Omb_lit("%s || %s"), Omb_String_pa(l), Omb_String_pa(Omb_AssnDef_a2string(x->a2, 5)));
      own = 5;
      break;
    }
    default: {
      auto *x = as<Omb_AssnDef_And>(a);
      string_t l = Omb_AssnDef_a2string(x->a1, 10);
      text = Omb_aprintf(Omb_lit("%s && %s"), Omb_String_pa(l), Omb_String_pa(Omb_AssnDef_a2string(x->a2, 10)));
      own = 10;
      break;
    }
  }
  if (own < p) text = Omb_aprintf(Omb_lit("(%s)"), Omb_String_pa(text));
  return text;
}

string_t Omb_AssnDef_assn2string(assn_t a) { return Omb_AssnDef_a2string(a, 10); }

namespace {

// A named subformula of the listing: its name and its size as a tree.
using dag_entry_t = Omb_Core_pair<string_t, int> *;

struct DagState {
  hashtable_t<assn_t, dag_entry_t> memo;
  int counter;
  list_t<string_t *> lines;  // newest first
};

dag_entry_t a2dag(DagState *st, assn_t x) {
  if (auto *e = Omb_Hashtable_lookup_opt(st->memo, x)) return *e;
  int k = st->counter++;
  string_t name = Omb_aprintf(Omb_lit("A%d"), Omb_Int_pa(k));
  string_t def;
  int size = 1;
  switch (x->tag) {
    case Omb_AssnDef_True::tag_value: def = Omb_lit("true"); break;
    case Omb_AssnDef_False::tag_value: def = Omb_lit("false"); break;
    case Omb_AssnDef_Prim::tag_value: def = prim2string(as<Omb_AssnDef_Prim>(x)); break;
    default: {
      auto *y = as<Omb_AssnDef_And>(x);
      dag_entry_t d1 = a2dag(st, y->a1);
      dag_entry_t d2 = a2dag(st, y->a2);
      string_t fmt = x->tag == Omb_AssnDef_And::tag_value ? Omb_lit("%s && %s") : Omb_lit("%s || %s");
      def = Omb_aprintf(fmt, Omb_String_pa(d1->f0), Omb_String_pa(d2->f0));
      size = 1 + d1->f1 + d2->f1;
      break;
    }
  }
  string_t line = Omb_aprintf(Omb_lit("%s = %s\n"), Omb_String_pa(name), Omb_String_pa(def));
  st->lines = Omb_List_cons(Omb_new<string_t>(line), st->lines);
  dag_entry_t d = Omb_new<Omb_Core_pair<string_t, int>>(name, size);
  Omb_Hashtable_insert(st->memo, x, d);
  return d;
}

}  // namespace

string_t Omb_AssnDef_assn2dag(assn_t a) {
  DagState st{Omb_Hashtable_create<assn_t, dag_entry_t>(221, Omb_AssnDef_assncmp, Omb_AssnDef_assnhash), 0, nullptr};
  dag_entry_t root = a2dag(&st, a);
  string_t tail = Omb_aprintf(Omb_lit("in %s (%d nodes as tree)\n"), Omb_String_pa(root->f0), Omb_Int_pa(root->f1));
  st.lines = Omb_List_cons(Omb_new<string_t>(tail), st.lines);
  return Omb_strconcat_l(Omb_List_imp_rev(st.lines));
}

// ---------------------------------------------------------------------------
// Substitution

int Omb_AssnDef_hash_ptr(const void *p) { return static_cast<int>(addr_bits(p)); }

namespace {
template <class V>
V *tm(term_t t) {
  return static_cast<V *>(t);
}
}  // namespace

namespace {

// Released memos, for the next substitutions; a few are kept, each with at
// most max_kept_keys keys of room, so that one large substitution does not
// keep its array for good.
constexpr unsigned memo_first_keys = 16;
constexpr unsigned max_kept_keys = 1u << 12;
constexpr int max_kept_memos = 8;
Omb_AssnDef_Memo *released_memos = nullptr;  // a module static, so the collector sees them
int released_count = 0;

void **new_memo_slots(unsigned keys) { return static_cast<void **>(Omb_Runtime_gc_malloc(2 * keys * sizeof(void *))); }

unsigned memo_slot(const void *key, unsigned mask) {
  auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9e3779b97f4a7c15ull;
  return static_cast<unsigned>(h >> 32) & mask;
}

// The image of key, or null.
void *memo_find(Omb_AssnDef_Memo *m, const void *key) {
  for (unsigned i = memo_slot(key, m->mask);; i = (i + 1) & m->mask) {
    void *k = m->slots[2 * i];
    if (k == key) return m->slots[2 * i + 1];
    if (k == nullptr) return nullptr;
  }
}

void memo_put(Omb_AssnDef_Memo *m, void *key, void *image) {
  unsigned i = memo_slot(key, m->mask);
  while (m->slots[2 * i] != nullptr && m->slots[2 * i] != key) i = (i + 1) & m->mask;
  if (m->slots[2 * i] == nullptr) ++m->count;
  m->slots[2 * i] = key;
  m->slots[2 * i + 1] = image;
  if (m->count * 2 <= m->mask + 1) return;
  // More than half full: the keys are placed again in twice the room.
  void **old = m->slots;
  unsigned n = m->mask + 1;
  m->slots = new_memo_slots(2 * n);
  m->mask = 2 * n - 1;
  m->count = 0;
  for (unsigned k = 0; k < n; ++k)
    if (old[2 * k] != nullptr) memo_put(m, old[2 * k], old[2 * k + 1]);
}

Omb_AssnDef_Memo *take_memo() {
  if (Omb_AssnDef_Memo *m = released_memos) {
    released_memos = m->next;
    --released_count;
    m->next = nullptr;
    return m;
  }
  return Omb_new<Omb_AssnDef_Memo>(new_memo_slots(memo_first_keys), memo_first_keys - 1, 0u, nullptr);
}

}  // namespace

Omb_AssnDef_term_memo_t Omb_AssnDef_new_term_memo() { return take_memo(); }
Omb_AssnDef_assn_memo_t Omb_AssnDef_new_assn_memo() { return take_memo(); }

void Omb_AssnDef_release_memo(Omb_AssnDef_Memo *m) {
  if (released_count >= max_kept_memos) return;
  if (m->mask + 1 > max_kept_keys) {
    m->slots = new_memo_slots(memo_first_keys);
    m->mask = memo_first_keys - 1;
  } else if (m->count != 0) {
    std::memset(m->slots, 0, 2 * (m->mask + 1) * sizeof(void *));
  }
  m->count = 0;
  m->next = released_memos;
  released_memos = m;
  ++released_count;
}

term_t Omb_AssnDef_subst_term(dict_t<term_t, term_t> d, Omb_AssnDef_term_memo_t memo, term_t t) {
  if (void *r = memo_find(memo, t)) return static_cast<term_t>(r);
  auto s = [&](term_t x) { return Omb_AssnDef_subst_term(d, memo, x); };
  term_t r;
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value:
    case Omb_AssnDef_Const::tag_value: r = t; break;
    case Omb_AssnDef_LogicVar::tag_value: {
      term_t *img = Omb_Dict_lookup_opt(d, t);
      r = img ? *img : t;
      break;
    }
    case Omb_AssnDef_Unop::tag_value: {
      auto *x = tm<Omb_AssnDef_Unop>(t);
      r = Omb_AssnDef_unop(x->op, s(x->arg), x->type);
      break;
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *x = tm<Omb_AssnDef_Binop>(t);
      term_t l = s(x->left);
      r = Omb_AssnDef_binop(x->op, l, s(x->right), x->type);
      break;
    }
    case Omb_AssnDef_Cast::tag_value: {
      auto *x = tm<Omb_AssnDef_Cast>(t);
      r = Omb_AssnDef_cast(x->type, s(x->arg));
      break;
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *x = tm<Omb_AssnDef_Select>(t);
      term_t m = s(x->mem);
      r = Omb_AssnDef_select(m, s(x->addr), x->type);
      break;
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *x = tm<Omb_AssnDef_Update>(t);
      term_t m = s(x->mem);
      term_t a = s(x->addr);
      r = Omb_AssnDef_update(m, a, s(x->value));
      break;
    }
    case Omb_AssnDef_Aggr::tag_value: {
      auto *x = tm<Omb_AssnDef_Aggr>(t);
      list_t<term_t> ms = nullptr;
      list_t<term_t> *link = &ms;
      for (auto l = x->members; l; l = l->tl) {
        *link = Omb_List_list<term_t>(s(l->hd));
        link = &(*link)->tl;
      }
      r = Omb_AssnDef_aggr(x->is_union, x->tag, ms, x->type);
      break;
    }
    case Omb_AssnDef_Proj::tag_value: {
      auto *x = tm<Omb_AssnDef_Proj>(t);
      r = Omb_AssnDef_proj(s(x->aggr), x->index, x->type);
      break;
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *x = tm<Omb_AssnDef_AggrUpdate>(t);
      term_t a = s(x->aggr);
      r = Omb_AssnDef_aggr_update(a, x->index, s(x->value));
      break;
    }
    case Omb_AssnDef_Addr::tag_value: {
      auto *x = tm<Omb_AssnDef_Addr>(t);
      Omb_AssnDef_Addr c{{Omb_AssnDef_Addr::tag_value}, x->vd, s(x->frame), x->type};
      r = Omb_AssnDef_hash_cons_term(&c);
      break;
    }
    case Omb_AssnDef_Alloc::tag_value: {
      auto *x = tm<Omb_AssnDef_Alloc>(t);
      term_t n = s(x->count);
      Omb_AssnDef_Alloc c{{Omb_AssnDef_Alloc::tag_value}, x->site, x->id, n, s(x->frame), x->type};
      r = Omb_AssnDef_hash_cons_term(&c);
      break;
    }
    case Omb_AssnDef_Offsetf::tag_value: {
      auto *x = tm<Omb_AssnDef_Offsetf>(t);
      r = Omb_AssnDef_offsetf(s(x->base), x->field, x->type);
      break;
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *x = tm<Omb_AssnDef_Offseti>(t);
      term_t b = s(x->base);
      r = Omb_AssnDef_offseti(b, s(x->index), x->type);
      break;
    }
    default: r = Omb_AssnDef_tagof_tm(s(tm<Omb_AssnDef_Tagof>(t)->arg)); break;
  }
  memo_put(memo, t, r);
  return r;
}

term_t Omb_AssnDef_subst_t(dict_t<term_t, term_t> d, term_t t) {
  Omb_AssnDef_term_memo_t memo = Omb_AssnDef_new_term_memo();
  term_t r = Omb_AssnDef_subst_term(d, memo, t);
  Omb_AssnDef_release_memo(memo);
  return r;
}

assn_t Omb_AssnDef_subst_assn(dict_t<term_t, term_t> d, Omb_AssnDef_assn_memo_t amemo, Omb_AssnDef_term_memo_t tmemo,
                              assn_t a) {
  if (void *r = memo_find(amemo, a)) return static_cast<assn_t>(r);
  assn_t r;
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value:
    case Omb_AssnDef_False::tag_value: r = a; break;
    case Omb_AssnDef_Prim::tag_value: {
      auto *p = as<Omb_AssnDef_Prim>(a);
      term_t t1 = Omb_AssnDef_subst_term(d, tmemo, p->t1);
      r = Omb_AssnDef_prim(t1, p->rel, Omb_AssnDef_subst_term(d, tmemo, p->t2));
      break;
    }
    default: {
      auto *x = as<Omb_AssnDef_And>(a);
      assn_t a1 = Omb_AssnDef_subst_assn(d, amemo, tmemo, x->a1);
      assn_t a2 = Omb_AssnDef_subst_assn(d, amemo, tmemo, x->a2);
      r = a->tag == Omb_AssnDef_And::tag_value ? Omb_AssnDef_and(a1, a2) : Omb_AssnDef_or(a1, a2);
      break;
    }
  }
  memo_put(amemo, a, r);
  return r;
}

assn_t Omb_AssnDef_subst_a(dict_t<term_t, term_t> d, assn_t a) {
  Omb_AssnDef_assn_memo_t amemo = Omb_AssnDef_new_assn_memo();
  Omb_AssnDef_term_memo_t tmemo = Omb_AssnDef_new_term_memo();
  assn_t r = Omb_AssnDef_subst_assn(d, amemo, tmemo, a);
  Omb_AssnDef_release_memo(tmemo);
  Omb_AssnDef_release_memo(amemo);
  return r;
}
