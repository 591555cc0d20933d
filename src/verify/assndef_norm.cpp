// Term normal form: arithmetic with constant folding, linear sums and sorted associative-commutative chains.
#include "assndef.h"

#include <cstdint>

#include "absynpp.h"
#include "printf.h"
#include "unify.h"
#include "warn.h"

namespace {

Omb_AssnDef_Uint *as_uint(term_t t) { return Omb_Absyn_dyn<Omb_AssnDef_Uint>(t); }

// t as Binop with operator op, or null.
Omb_AssnDef_Binop *as_binop(term_t t, primop_t op) {
  auto *b = Omb_Absyn_dyn<Omb_AssnDef_Binop>(t);
  return b && b->op == op ? b : nullptr;
}

term_t plain_binop(primop_t op, term_t t1, term_t t2, type_opt_t type) {
  Omb_AssnDef_Binop c{{Omb_AssnDef_Binop::tag_value}, op, t1, t2, type};
  return Omb_AssnDef_hash_cons_term(&c);
}

unsigned identity_of(primop_t op) {
  switch (op) {
    case Omb_Absyn_Plus: return 0;
    case Omb_Absyn_Times: return 1;
    case Omb_Absyn_Bitand: return 0xffffffffu;
    case Omb_Absyn_Bitor: return 0;
    case Omb_Absyn_Bitxor: return 0;
    default: Omb_Warn_impos(Omb_lit("no id for primop %s"), Omb_String_pa(Omb_Absynpp_prim2string(op)));
  }
}

// The folded value of two constants; false when op does not fold (or divides by 0).
bool fold(primop_t op, unsigned a, unsigned b, unsigned *out) {
  auto sa = static_cast<std::int64_t>(static_cast<std::int32_t>(a));
  auto sb = static_cast<std::int64_t>(static_cast<std::int32_t>(b));
  switch (op) {
    case Omb_Absyn_Plus: *out = a + b; return true;
    case Omb_Absyn_Times: *out = a * b; return true;
    case Omb_Absyn_Minus: *out = a - b; return true;
    // Signed quotients truncate toward zero; the one quotient that does not
    // fit (the least word by -1) wraps like every other result.
    case Omb_Absyn_Div:
      if (b == 0) return false;
      *out = static_cast<unsigned>(static_cast<std::uint64_t>(sa / sb));
      return true;
    case Omb_Absyn_Mod:
      if (b == 0) return false;
      *out = static_cast<unsigned>(static_cast<std::uint64_t>(sa % sb));
      return true;
    case Omb_Absyn_UDiv:
      if (b == 0) return false;
      *out = a / b;
      return true;
    case Omb_Absyn_UMod:
      if (b == 0) return false;
      *out = a % b;
      return true;
    case Omb_Absyn_Bitand: *out = a & b; return true;
    case Omb_Absyn_Bitor: *out = a | b; return true;
    case Omb_Absyn_Bitxor: *out = a ^ b; return true;
    case Omb_Absyn_Bitlshift: *out = a << (b % 32); return true;
    case Omb_Absyn_Bitlrshift: *out = a >> (b % 32); return true;
    default: return false;
  }
}

bool is_int_con(type_t t) { return t != nullptr && Omb_Absyn_app_con<Omb_Absyn_IntCon>(t) != nullptr; }
bool is_float_con(type_t t) { return t != nullptr && Omb_Absyn_app_con<Omb_Absyn_FloatCon>(t) != nullptr; }

}  // namespace

int Omb_AssnDef_inv_termcmp(term_t a, term_t b) { return -Omb_AssnDef_termcmp(a, b); }

term_t Omb_AssnDef_binop(primop_t op, term_t t1, term_t t2, type_opt_t type) {
  auto *u1 = as_uint(t1), *u2 = as_uint(t2);
  if (u1 && u2) {
    unsigned v;
    if (fold(op, u1->value, u2->value, &v)) return Omb_AssnDef_uint(v);
    return plain_binop(op, t1, t2, type);
  }
  if (op == Omb_Absyn_Minus) {
    // The type is read as written: only a plain integer type turns a
    // difference into a sum with the negated operand.
    if (!is_int_con(type)) return plain_binop(op, t1, t2, type);
    if (Omb_AssnDef_termcmp(t1, t2) == 0) return Omb_AssnDef_uint(0);
    return Omb_AssnDef_binop(Omb_Absyn_Plus, t1,
                             Omb_AssnDef_binop(Omb_Absyn_Times, t2, Omb_AssnDef_uint(0xffffffffu), type), type);
  }
  type_t rep = type ? Omb_Absyn_compress(type) : nullptr;
  bool sum_or_product = op == Omb_Absyn_Plus || op == Omb_Absyn_Times;
  if (op == Omb_Absyn_Bitand || op == Omb_Absyn_Bitor || op == Omb_Absyn_Bitxor ||
      (sum_or_product && is_int_con(rep))) {
    if (op == Omb_Absyn_Plus) return Omb_AssnDef_normalize_plus(t1, t2, type);
    return Omb_AssnDef_normalize_assoc_commu(op, t1, t2, type);
  }
  if (op == Omb_Absyn_Eq || op == Omb_Absyn_Neq || (sum_or_product && is_float_con(rep))) {
    if (Omb_AssnDef_termcmp(t1, t2) > 0) return plain_binop(op, t2, t1, type);
    return plain_binop(op, t1, t2, type);
  }
  if (op == Omb_Absyn_Plus && type != nullptr) {
    // A constant added to a pointer sum is folded into its constant.
    auto *b = as_binop(t1, Omb_Absyn_Plus);
    Omb_AssnDef_Uint *c1 = b ? as_uint(b->right) : nullptr;
    if (c1 && u2 && b->type != nullptr && Omb_Unify_unify(type, b->type))
      return Omb_AssnDef_plus(b->left, Omb_AssnDef_uint(c1->value + u2->value), type);
  }
  return plain_binop(op, t1, t2, type);
}

term_t Omb_AssnDef_plus(term_t t1, term_t t2, type_opt_t t) { return Omb_AssnDef_binop(Omb_Absyn_Plus, t1, t2, t); }
term_t Omb_AssnDef_minus(term_t t1, term_t t2, type_opt_t t) { return Omb_AssnDef_binop(Omb_Absyn_Minus, t1, t2, t); }

term_t Omb_AssnDef_unop(primop_t op, term_t tm, type_opt_t t) {
  if (op == Omb_Absyn_Plus) return tm;
  if (op == Omb_Absyn_Minus) return Omb_AssnDef_binop(Omb_Absyn_Times, tm, Omb_AssnDef_uint(0xffffffffu), t);
  Omb_AssnDef_Unop c{{Omb_AssnDef_Unop::tag_value}, op, tm, t};
  return Omb_AssnDef_hash_cons_term(&c);
}

term_t Omb_AssnDef_numelts_term(term_t t) { return Omb_AssnDef_unop(Omb_Absyn_Numelts, t, Omb_Absyn_uint_type); }

// ---------------------------------------------------------------------------
// Sums

Omb_Core_pair<list_t<Omb_AssnDef_coef_t>, unsigned> Omb_AssnDef_get_coefficient_term_list(term_t t) {
  list_t<Omb_AssnDef_coef_t> l = nullptr;
  unsigned c = 0;
  auto push = [&l](unsigned k, term_t x) { l = Omb_List_cons(Omb_new<Omb_Core_pair<unsigned, term_t>>(k, x), l); };
  // A monomial: x * k with a constant k, or a term with coefficient 1.
  auto monomial = [&push](term_t r) {
    auto *m = as_binop(r, Omb_Absyn_Times);
    auto *k = m ? as_uint(m->right) : nullptr;
    if (k)
      push(k->value, m->left);
    else
      push(1, r);
  };
  while (auto *b = as_binop(t, Omb_Absyn_Plus)) {
    term_t r = b->right;
    if (auto *k = as_uint(r))
      c = k->value;
    else if (as_binop(r, Omb_Absyn_Plus))
      Omb_Warn_impos(Omb_lit("Plus in the right branch, not a normal form"));
    else
      monomial(r);
    t = b->left;
  }
  if (auto *k = as_uint(t))
    c = k->value;
  else
    monomial(t);
  return {l, c};
}

list_t<Omb_AssnDef_coef_t> Omb_AssnDef_imp_merge_coefficient_term_list(int (*cmp)(term_t, term_t),
                                                                       list_t<Omb_AssnDef_coef_t> l1,
                                                                       list_t<Omb_AssnDef_coef_t> l2) {
  list_t<Omb_AssnDef_coef_t> head = nullptr;
  list_t<Omb_AssnDef_coef_t> *link = &head;
  while (l1 && l2) {
    int c = cmp(l1->hd->f1, l2->hd->f1);
    if (c < 0) {
      *link = l1;
      l1 = l1->tl;
      link = &(*link)->tl;
    } else if (c > 0) {
      *link = l2;
      l2 = l2->tl;
      link = &(*link)->tl;
    } else {
      // Equal terms: the coefficients are added into the first list's pair,
      // which stays only when they do not cancel.
      auto next1 = l1->tl;
      l1->hd->f0 += l2->hd->f0;
      if (l1->hd->f0 != 0) {
        *link = l1;
        link = &(*link)->tl;
      }
      l1 = next1;
      l2 = l2->tl;
    }
  }
  *link = l1 ? l1 : l2;
  return head;
}

term_t Omb_AssnDef_compute_factor(Omb_AssnDef_coef_t c, type_opt_t t) {
  if (c->f0 == 1) return c->f1;
  return plain_binop(Omb_Absyn_Times, c->f1, Omb_AssnDef_uint(c->f0), t);
}

namespace {

// Sums of more monomials than this, and chains of another associative and
// commutative operator of more operands, are not brought to normal form.
// Sorting puts a new monomial anywhere in the chain, so the normal form of
// each partial sum of a long expression shares no suffix with the one
// before; n operands made n*n/2 new terms, and each new term's hash-table
// lookup compared deep chains (a product of 3,000 factors took half a
// gigabyte). Past the budget the chain is kept as written, t1 op t2: the
// same value, only not recognised as equal to the same operands in another
// order, so a check that depends on it stays. Every chain under the budget
// is normalised as before.
constexpr unsigned max_normal_sum = 256;

// The number of operands of the op chain t (its op nodes along the left plus
// one), counting no further than limit + 1.
unsigned chain_operands(primop_t op, term_t t, unsigned limit) {
  unsigned n = 1;
  for (auto *b = as_binop(t, op); b && n <= limit; b = as_binop(b->left, op)) ++n;
  return n;
}

bool past_budget(primop_t op, term_t t1, term_t t2) {
  return chain_operands(op, t1, max_normal_sum) + chain_operands(op, t2, max_normal_sum) > max_normal_sum;
}

}  // namespace

term_t Omb_AssnDef_normalize_plus(term_t t1, term_t t2, type_opt_t t) {
  if (past_budget(Omb_Absyn_Plus, t1, t2)) return plain_binop(Omb_Absyn_Plus, t1, t2, t);
  auto a = Omb_AssnDef_get_coefficient_term_list(t1);
  auto b = Omb_AssnDef_get_coefficient_term_list(t2);
  list_t<Omb_AssnDef_coef_t> merged = Omb_AssnDef_imp_merge_coefficient_term_list(Omb_AssnDef_inv_termcmp, a.f0, b.f0);
  list_t<term_t> monomials = nullptr;
  list_t<term_t> *link = &monomials;
  for (auto l = merged; l; l = l->tl) {
    *link = Omb_List_list<term_t>(Omb_AssnDef_compute_factor(l->hd, t));
    link = &(*link)->tl;
  }
  return Omb_AssnDef_termlist2term(monomials, a.f1 + b.f1, Omb_Absyn_Plus, t);
}

// ---------------------------------------------------------------------------
// Associative-commutative chains

Omb_Core_pair<list_t<term_t>, unsigned> Omb_AssnDef_term2termlist(primop_t op, term_t t) {
  unsigned c = identity_of(op);
  list_t<term_t> l = nullptr;
  while (auto *b = as_binop(t, op)) {
    if (auto *k = as_uint(b->right))
      c = k->value;
    else
      l = Omb_List_cons(b->right, l);
    t = b->left;
  }
  if (auto *k = as_uint(t))
    c = k->value;
  else
    l = Omb_List_cons(t, l);
  return {l, c};
}

term_t Omb_AssnDef_normalize_assoc_commu(primop_t op, term_t t1, term_t t2, type_opt_t t) {
  if (past_budget(op, t1, t2)) return plain_binop(op, t1, t2, t);
  auto a = Omb_AssnDef_term2termlist(op, t1);
  auto b = Omb_AssnDef_term2termlist(op, t2);
  list_t<term_t> l = Omb_List_imp_merge(Omb_AssnDef_inv_termcmp, a.f0, b.f0);
  unsigned c;
  switch (op) {
    case Omb_Absyn_Plus: c = a.f1 + b.f1; break;
    case Omb_Absyn_Times: c = a.f1 * b.f1; break;
    case Omb_Absyn_Bitand: c = a.f1 & b.f1; break;
    case Omb_Absyn_Bitor: c = a.f1 | b.f1; break;
    case Omb_Absyn_Bitxor: c = a.f1 ^ b.f1; break;
    default: Omb_Warn_impos(Omb_lit("Error in evaluating binop"));
  }
  return Omb_AssnDef_termlist2term(l, c, op, t);
}

term_t Omb_AssnDef_termlist2term(list_t<term_t> l, unsigned c, primop_t op, type_opt_t t) {
  unsigned id = identity_of(op);
  if (l == nullptr) return Omb_AssnDef_uint(c);
  term_t acc = l->hd;
  for (l = l->tl; l; l = l->tl) acc = plain_binop(op, acc, l->hd, t);
  if (c != id) acc = plain_binop(op, acc, Omb_AssnDef_uint(c), t);
  return acc;
}
