// Assertions: the hash-consed formulas with their negations, smart constructors, order, printing and substitution.
#include "assndef.h"

#include <cstdint>

#include "printf.h"
#include "string.h"
#include "warn.h"

Omb_AssnDef_True Omb_AssnDef_true_assn = {{Omb_AssnDef_True::tag_value}};
Omb_AssnDef_False Omb_AssnDef_false_assn = {{Omb_AssnDef_False::tag_value}};
hashtable_t<assn_t, Omb_AssnDef_AssnEntry *> Omb_AssnDef_assn_hash_cons_table = nullptr;

namespace {

assn_t T() { return &Omb_AssnDef_true_assn; }
assn_t F() { return &Omb_AssnDef_false_assn; }

template <class V>
V *as(assn_t a) {
  return static_cast<V *>(a);
}

unsigned addr_bits(const void *p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// The table's entry of an assertion equal to a, or null. As with terms, the
// children of a stored conjunction or disjunction are canonical, so it equals
// a exactly when it has a's very children, and then a's hash, which the entry
// keeps and which is tested first; only relations are compared in full. The
// order would descend two long chains of conjunctions that merely share a's
// bucket, or a's hash (a && b and b && a), to their ends.
Omb_AssnDef_AssnEntry **find(assn_t a) {
  int h = Omb_AssnDef_assnhash(a);
  auto same = [&](assn_t k, Omb_AssnDef_AssnEntry *e) {
    if (e->hash != h || k->tag != a->tag) return false;
    if (a->tag == Omb_AssnDef_And::tag_value || a->tag == Omb_AssnDef_Or::tag_value) {
      auto *x = as<Omb_AssnDef_And>(a), *y = as<Omb_AssnDef_And>(k);
      return x->a1 == y->a1 && x->a2 == y->a2;
    }
    return Omb_AssnDef_assncmp(a, k) == 0;
  };
  return Omb_Hashtable_lookup_entry_matching_opt(Omb_AssnDef_get_assn_hash_cons_table(), h, same);
}

assn_t mk_prim(term_t t1, prim_relation_t rel, term_t t2) {
  Omb_AssnDef_Prim c{{Omb_AssnDef_Prim::tag_value}, t1, rel, t2};
  return Omb_AssnDef_hash_cons_assn(&c);
}

// The smaller operand first, t1 when they compare equal.
assn_t ordered_prim(term_t t1, prim_relation_t rel, term_t t2) {
  if (Omb_AssnDef_termcmp(t1, t2) > 0) return mk_prim(t2, rel, t1);
  return mk_prim(t1, rel, t2);
}

Omb_AssnDef_Uint *as_uint(term_t t) { return Omb_Absyn_dyn<Omb_AssnDef_Uint>(t); }

}  // namespace

// ---------------------------------------------------------------------------
// The table

namespace {
// Entries of the current assertion table; the table grows when they pass
// twice its buckets. Its own rule grows it only by the longest chain, which
// lets thousands of entries share a few hundred buckets when the hashes of
// conjunctions, sums of addresses, bunch.
unsigned assn_entries = 0;
}  // namespace

hashtable_t<assn_t, Omb_AssnDef_AssnEntry *> Omb_AssnDef_get_assn_hash_cons_table() {
  if (Omb_AssnDef_assn_hash_cons_table == nullptr) {
    // Under 2 KB of buckets, a small object for the collector; the table grows with its chains.
    auto t = Omb_Hashtable_create<assn_t, Omb_AssnDef_AssnEntry *>(127, Omb_AssnDef_assncmp, Omb_AssnDef_assnhash);
    Omb_AssnDef_assn_hash_cons_table = t;
    assn_entries = 2;
    varset_t e = nullptr;
    auto none = Omb_new<Omb_Core_Opt<set_t<assn_t>>>(Omb_Set_empty<assn_t>(Omb_AssnDef_assncmp));
    auto inconsistent = Omb_new<Omb_Core_Opt<set_t<assn_t>>>(static_cast<set_t<assn_t>>(nullptr));
    Omb_Hashtable_insert(t, T(), Omb_new<Omb_AssnDef_AssnEntry>(T(), F(), none, e, true, Omb_AssnDef_assnhash(T())));
    Omb_Hashtable_insert(t, F(),
                         Omb_new<Omb_AssnDef_AssnEntry>(F(), T(), inconsistent, e, true, Omb_AssnDef_assnhash(F())));
  }
  return Omb_AssnDef_assn_hash_cons_table;
}

assn_t Omb_AssnDef_copy_assn(assn_t c) {
  switch (c->tag) {
    case Omb_AssnDef_True::tag_value: Omb_Warn_impos(Omb_lit("True assertion should be in the table"));
    case Omb_AssnDef_False::tag_value: Omb_Warn_impos(Omb_lit("False assertion should be in the table"));
    case Omb_AssnDef_Prim::tag_value: return Omb_new<Omb_AssnDef_Prim>(*as<Omb_AssnDef_Prim>(c));
    case Omb_AssnDef_And::tag_value: return Omb_new<Omb_AssnDef_And>(*as<Omb_AssnDef_And>(c));
    default: return Omb_new<Omb_AssnDef_Or>(*as<Omb_AssnDef_Or>(c));
  }
}

assn_t Omb_AssnDef_neg_assn(assn_t a) {
  switch (a->tag) {
    case Omb_AssnDef_Prim::tag_value: {
      auto *p = as<Omb_AssnDef_Prim>(a);
      auto mk = [](term_t t1, prim_relation_t r, term_t t2) -> assn_t {
        return Omb_Absyn_mk<Omb_AssnDef_Prim>(t1, r, t2);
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

assn_t Omb_AssnDef_hash_cons_assn(assn_t c) {
  if (auto *e = find(c)) return (*e)->assn;
  assn_t copy = Omb_AssnDef_copy_assn(c);
  assn_t n = Omb_AssnDef_neg_assn(copy);
  // Negating the children may have entered records; the table is fetched again.
  auto tab = Omb_AssnDef_get_assn_hash_cons_table();
  varset_t none = nullptr;
  int hc = Omb_AssnDef_assnhash(copy), hn = Omb_AssnDef_assnhash(n);
  Omb_Hashtable_insert_hashed(tab, copy, Omb_new<Omb_AssnDef_AssnEntry>(copy, n, nullptr, none, false, hc), hc);
  Omb_Hashtable_insert_hashed(tab, n, Omb_new<Omb_AssnDef_AssnEntry>(n, copy, nullptr, none, false, hn), hn);
  assn_entries += 2;
  if (assn_entries > 2 * static_cast<unsigned>(Omb_Hashtable_num_buckets(tab))) Omb_Hashtable_resize(tab);
  return copy;
}

assn_t Omb_AssnDef_reinsert(assn_t a) {
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value:
    case Omb_AssnDef_False::tag_value: return a;
    case Omb_AssnDef_Prim::tag_value: return Omb_AssnDef_hash_cons_assn(a);
    default: {
      // The children get entries first (their negations are needed), then
      // the node itself is entered with the children it has, so that a later
      // lookup of the very record finds it.
      auto *x = as<Omb_AssnDef_And>(a);
      if (find(x->a1) == nullptr) Omb_AssnDef_reinsert(x->a1);
      if (find(x->a2) == nullptr) Omb_AssnDef_reinsert(x->a2);
      return Omb_AssnDef_hash_cons_assn(a);
    }
  }
}

Omb_AssnDef_AssnEntry *Omb_AssnDef_assn_entry(assn_t a) {
  auto *e = find(a);
  if (e == nullptr) {
    Omb_AssnDef_reinsert(a);
    e = find(a);
  }
  return *Omb_check_null(e);
}

// ---------------------------------------------------------------------------
// Order and hash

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
        if (int c = Omb_AssnDef_termcmp(x->t1, y->t1)) return c;
        return Omb_AssnDef_termcmp(x->t2, y->t2);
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
      h = unsigned(p->rel) + unsigned(Omb_AssnDef_termhash(p->t1)) + unsigned(Omb_AssnDef_termhash(p->t2));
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

assn_t Omb_AssnDef_not(assn_t a) { return Omb_AssnDef_assn_entry(a)->negation; }

// ---------------------------------------------------------------------------
// Free logic variables

varset_t Omb_AssnDef_assn_fr_logicvar(assn_t a) {
  Omb_AssnDef_AssnEntry *e = Omb_AssnDef_assn_entry(a);
  if (e->fr_known) return e->fr_logicvar;
  varset_t s;
  switch (a->tag) {
    case Omb_AssnDef_True::tag_value:
    case Omb_AssnDef_False::tag_value: s = nullptr; break;
    case Omb_AssnDef_Prim::tag_value: {
      auto *p = as<Omb_AssnDef_Prim>(a);
      s = Omb_AssnDef_varset_union(Omb_AssnDef_term_fr_logicvar(p->t1), Omb_AssnDef_term_fr_logicvar(p->t2));
      break;
    }
    default: {
      auto *x = as<Omb_AssnDef_And>(a);
      s = Omb_AssnDef_varset_union(Omb_AssnDef_assn_fr_logicvar(x->a1), Omb_AssnDef_assn_fr_logicvar(x->a2));
      break;
    }
  }
  e->fr_logicvar = s;
  e->fr_known = true;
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
int term_ptrcmp(term_t a, term_t b) { return Omb_Core_ptrcmp(a, b); }
int term_ptrhash(term_t a) { return Omb_AssnDef_hash_ptr(a); }
int assn_ptrcmp(assn_t a, assn_t b) { return Omb_Core_ptrcmp(a, b); }
int assn_ptrhash(assn_t a) { return Omb_AssnDef_hash_ptr(a); }

template <class V>
V *tm(term_t t) {
  return static_cast<V *>(t);
}
}  // namespace

// The memo tables are only looked up and entered, never walked, so their size
// is only a matter of speed: 127 buckets still make an object the collector
// counts as small (up to 2 KB), a much cheaper allocation than a large one.
Omb_AssnDef_term_memo_t Omb_AssnDef_new_term_memo() {
  return Omb_Hashtable_create<term_t, term_t>(127, term_ptrcmp, term_ptrhash);
}
Omb_AssnDef_assn_memo_t Omb_AssnDef_new_assn_memo() {
  return Omb_Hashtable_create<assn_t, assn_t>(107, assn_ptrcmp, assn_ptrhash);
}

term_t Omb_AssnDef_subst_term(dict_t<term_t, term_t> d, Omb_AssnDef_term_memo_t memo, term_t t) {
  if (auto *r = Omb_Hashtable_lookup_ptr_opt(memo, t)) return *r;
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
      Omb_AssnDef_Addr c = *tm<Omb_AssnDef_Addr>(t);
      c.frame = s(c.frame);
      r = Omb_AssnDef_hash_cons_term(&c);
      break;
    }
    case Omb_AssnDef_Alloc::tag_value: {
      Omb_AssnDef_Alloc c = *tm<Omb_AssnDef_Alloc>(t);
      c.count = s(c.count);
      c.frame = s(c.frame);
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
  Omb_Hashtable_insert(memo, t, r);
  return r;
}

term_t Omb_AssnDef_subst_t(dict_t<term_t, term_t> d, term_t t) {
  return Omb_AssnDef_subst_term(d, Omb_AssnDef_new_term_memo(), t);
}

assn_t Omb_AssnDef_subst_assn(dict_t<term_t, term_t> d, Omb_AssnDef_assn_memo_t amemo, Omb_AssnDef_term_memo_t tmemo,
                              assn_t a) {
  if (auto *r = Omb_Hashtable_lookup_ptr_opt(amemo, a)) return *r;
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
  Omb_Hashtable_insert(amemo, a, r);
  return r;
}

assn_t Omb_AssnDef_subst_a(dict_t<term_t, term_t> d, assn_t a) {
  return Omb_AssnDef_subst_assn(d, Omb_AssnDef_new_assn_memo(), Omb_AssnDef_new_term_memo(), a);
}
