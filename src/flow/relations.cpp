// Relations: comparisons between simple integer terms, read as conjunctions, with their translation from tests and their consistency.
#include "relations.h"

#include <cstdint>
#include <vector>

#include <gc/gc_allocator.h>

#include "absynpp.h"
#include "evexp.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

reln_op_t op_of(int tag) {
  reln_op_t r{};
  r.tag = tag;
  return r;
}

int same_reln(reln_t a, reln_t b) {
  return a == b || (a->relation == b->relation && Omb_Relations_same_relop(a->rop1, b->rop1) &&
                    Omb_Relations_same_relop(a->rop2, b->rop2));
}

int mem_reln(reln_t x, list_t<reln_t> l) {
  for (; l; l = l->tl)
    if (same_reln(x, l->hd)) return 1;
  return 0;
}

// Relation lists are usually short and searched linearly; a long one that is
// searched once per relation of another list (a join, an inclusion test) is
// indexed first, so that a long chain of tests costs linear time per join.
// The index is exact for a relation without a type operand: comparing such a
// relation with another only compares words, and one with a type operand
// never equals it. A relation with a type operand is searched linearly, in
// list order, since comparing types unifies them.
constexpr int indexed_length = 16;

bool has_type_operand(reln_t x) {
  return x->rop1.tag == Omb_Relations_RType_tag || x->rop2.tag == Omb_Relations_RType_tag;
}

unsigned rop_word(reln_op_t r) {
  switch (r.tag) {
    case Omb_Relations_RConst_tag: return r.c;
    case Omb_Relations_RVar_tag:
    case Omb_Relations_RNumelts_tag: return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(r.vd) >> 4);
    case Omb_Relations_RParam_tag:
    case Omb_Relations_RParamNumelts_tag: return static_cast<unsigned>(r.i);
    default: return 0;
  }
}

int reln_hash(reln_t x) {
  unsigned h = static_cast<unsigned>(x->rop1.tag) * 31u + rop_word(x->rop1);
  h = h * 31u + static_cast<unsigned>(x->relation);
  h = h * 31u + static_cast<unsigned>(x->rop2.tag) * 7u + rop_word(x->rop2);
  return static_cast<int>(h);
}

// The relations of a list without a type operand, for mem_indexed: open
// addressing over the hash of reln_hash, equality by same_reln, as the chained
// table this replaces answered. One scratch index serves every search, since a
// join or an inclusion test indexes one list and searches it before the next
// is indexed, so a search allocates nothing. The index is plain memory: its
// relations are kept alive by the list being searched, and after the search
// nothing reads them (the next build writes the table over first).
class RelnIndex {
 public:
  // Indexes l; false when l is short, and so searched linearly instead.
  bool build(list_t<reln_t> l) {
    int n = Omb_List_length(l);
    if (n < indexed_length) return false;
    std::size_t size = 64;
    while (size < 2 * static_cast<std::size_t>(n)) size *= 2;
    slots_.assign(size, nullptr);
    for (; l; l = l->tl)
      if (!has_type_operand(l->hd)) {
        std::size_t i = home(l->hd);
        while (slots_[i]) i = (i + 1) & mask();
        slots_[i] = l->hd;
      }
    return true;
  }

  bool contains(reln_t x) const {
    for (std::size_t i = home(x); slots_[i]; i = (i + 1) & mask())
      if (same_reln(x, slots_[i])) return true;
    return false;
  }

 private:
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(reln_t x) const {
    return static_cast<std::size_t>(
               (static_cast<std::uint64_t>(static_cast<unsigned>(reln_hash(x))) * 0x9E3779B97F4A7C15ull) >> 32) &
           mask();
  }

  std::vector<reln_t> slots_;
};

RelnIndex scratch_index;

// The index of l for mem_indexed, or null when l is short.
const RelnIndex *index_of(list_t<reln_t> l) { return scratch_index.build(l) ? &scratch_index : nullptr; }

// mem_reln (x, l), l indexed by index_of.
int mem_indexed(reln_t x, list_t<reln_t> l, const RelnIndex *index) {
  if (index == nullptr || has_type_operand(x)) return mem_reln(x, l);
  return index->contains(x);
}

// What is known of the lists a variable can occur in, so that forgetting a
// variable and adding a relation need not search a long list that cannot hold
// what they look for. A variable x has an entry once some relation has been
// made with an operand x or numelts(x), or given one by consist_relations; a
// list can mention x only then. The entry's `clean` is a list none of whose
// relations mentions x, found by an earlier search; a list that has it as its
// tail is searched down to it only. A relation's operands change after it is
// made only in consist_relations, which drops `clean` of every variable it
// writes in (writing can add a mention of that variable, never of another).
// The key is held disguised, so that the table keeps no declaration alive: a
// declaration whose address is reused by a later one leaves an entry that
// only makes the later one be searched for, and its `clean`, still alive
// through the table, holds no relation made after the later declaration, so
// none that mentions it unless written in place, which drops `clean`. The
// `clean` lists found while a function is analysed are dropped when it is
// done (Omb_Relations_forget_clean_tails): kept, they held every function's
// relation lists alive to the end of the run, 9 MB on a 50,000-line program.
// Dropping one only makes the next search go through the whole list.
struct VarFacts {
  std::uintptr_t key;  // ~address of the declaration; 0 for a free slot
  list_t<reln_t> clean;
};

class VarFactsTable {
 public:
  // The entry of vd, or null when no relation has ever mentioned it.
  VarFacts *find(vardecl_t vd) {
    if (slots_.empty()) return nullptr;
    std::uintptr_t key = key_of(vd);
    for (std::size_t i = home(key);; i = (i + 1) & mask()) {
      if (slots_[i].key == key) return &slots_[i];
      if (slots_[i].key == 0) return nullptr;
    }
  }

  VarFacts &insert(vardecl_t vd) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    std::uintptr_t key = key_of(vd);
    std::size_t i = home(key);
    for (; slots_[i].key != 0; i = (i + 1) & mask())
      if (slots_[i].key == key) return slots_[i];
    ++used_;
    slots_[i].key = key;
    return slots_[i];
  }

  // Sets the clean tail of f, noting it for forget_clean.
  void set_clean(VarFacts &f, list_t<reln_t> l) {
    if (f.clean == nullptr) cleaned_.push_back(f.key);
    f.clean = l;
  }

  // Drops every clean tail set since the last call.
  void forget_clean() {
    for (std::uintptr_t key : cleaned_)
      for (std::size_t i = home(key); slots_[i].key != 0; i = (i + 1) & mask())
        if (slots_[i].key == key) {
          slots_[i].clean = nullptr;
          break;
        }
    cleaned_.clear();
  }

 private:
  static std::uintptr_t key_of(vardecl_t vd) { return ~reinterpret_cast<std::uintptr_t>(vd); }
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(std::uintptr_t key) const {
    return static_cast<std::size_t>(((~key >> 4) * 0x9E3779B97F4A7C15ull) >> 24) & mask();
  }
  void grow() {
    std::vector<VarFacts, gc_allocator<VarFacts>> old(slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    for (const VarFacts &f : old)
      if (f.key != 0) {
        std::size_t i = home(f.key);
        while (slots_[i].key != 0) i = (i + 1) & mask();
        slots_[i] = f;
      }
  }

  std::vector<VarFacts, gc_allocator<VarFacts>> slots_;
  std::size_t used_ = 0;
  std::vector<std::uintptr_t> cleaned_;  // keys whose clean may be set; disguised, so plain memory
};

VarFactsTable var_facts;

bool is_var_operand(reln_op_t rop) {
  return rop.tag == Omb_Relations_RVar_tag || rop.tag == Omb_Relations_RNumelts_tag;
}

// A relation made with the operand rop.
void note_operand(reln_op_t rop) {
  if (is_var_operand(rop)) var_facts.insert(rop.vd);
}

// An existing relation given the operand rop in place of old.
void note_written(reln_op_t old, reln_op_t rop) {
  if (is_var_operand(rop) && (rop.tag != old.tag || rop.vd != old.vd)) var_facts.insert(rop.vd).clean = nullptr;
}

reln_t mk_reln(region_t r, reln_op_t a, relation_t rel, reln_op_t b) {
  return Omb_rnew<Omb_Relations_Reln>(r, a, rel, b);
}

// The relation 0 < 0, which never holds.
list_t<reln_t> false_relns(region_t r) {
  return Omb_List_rcons<reln_t>(r, mk_reln(r, Omb_Relations_RConst(0), Omb_Relations_Rlt, Omb_Relations_RConst(0)),
                                nullptr);
}

// A constant enters the graph as the unsigned number it stands for, the same
// reading that comparing two constants uses, so a list is never found
// inconsistent only because one of its constants is 2^31 or more.
ap_t const_ap(unsigned c) {
  return Omb_AP_addi(Omb_AP_muli(Omb_AP_fromint(static_cast<int>(c >> 1)), 2), static_cast<int>(c & 1u));
}

vardecl_t nonesc_var(exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  return v ? Omb_Tcutil_nonesc_vardecl(v->b) : nullptr;
}

bool is_comparison(primop_t p) {
  switch (p) {
    case Omb_Absyn_Eq:
    case Omb_Absyn_Neq:
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte: return true;
    default: return false;
  }
}

// The comparison e stands for when it is a primop of exactly two operands among
// the signed comparisons.
Omb_Absyn_Primop_e *binary_comparison(exp_t e) {
  auto *p = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(e->r);
  if (p == nullptr || Omb_List_length(p->es) != 2 || !is_comparison(p->op)) return nullptr;
  return p;
}

// The operand an expression stands for by its kind, its type aside; constant
// expressions of any other kind are evaluated.
int exp2relnop_kind(exp_t e, reln_op_t *p) {
  switch (e->r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      cnst_t &c = static_cast<Omb_Absyn_Const_e *>(e->r)->c;
      if (c.tag == Omb_Absyn_Int_c_tag) {
        *p = Omb_Relations_RConst(static_cast<unsigned>(c.i));
        return 1;
      }
      break;
    }
    case Omb_Absyn_Var_e::tag_value:
      if (vardecl_t vd = nonesc_var(e)) {
        *p = Omb_Relations_RVar(vd);
        return 1;
      }
      break;
    case Omb_Absyn_Primop_e::tag_value: {
      auto *po = static_cast<Omb_Absyn_Primop_e *>(e->r);
      if (po->op == Omb_Absyn_Numelts && po->es)
        if (vardecl_t vd = nonesc_var(po->es->hd)) {
          *p = Omb_Relations_RNumelts(vd);
          return 1;
        }
      break;
    }
    case Omb_Absyn_Cast_e::tag_value:
      // A cast stands for what its operand stands for, or for nothing.
      return Omb_Relations_exp2relnop(static_cast<Omb_Absyn_Cast_e *>(e->r)->e, p);
    case Omb_Absyn_Valueof_e::tag_value: {
      type_t t = Omb_Absyn_compress(static_cast<Omb_Absyn_Valueof_e *>(e->r)->t);
      if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(t)) return Omb_Relations_exp2relnop(v->e, p);
      *p = Omb_Relations_RType(t);
      return 1;
    }
    default: break;
  }
  if (Omb_Tcutil_is_const_exp(e)) {
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e);
    if (v.known) {
      *p = Omb_Relations_RConst(v.value);
      return 1;
    }
  }
  return 0;
}

}  // namespace

Omb_Relations_Reln::Omb_Relations_Reln(reln_op_t a, relation_t rel, reln_op_t b) : rop1(a), relation(rel), rop2(b) {
  note_operand(a);
  note_operand(b);
}

// ---------------------------------------------------------------------------
// Operands

reln_op_t Omb_Relations_RConst(unsigned c) {
  reln_op_t r = op_of(Omb_Relations_RConst_tag);
  r.c = c;
  return r;
}

reln_op_t Omb_Relations_RVar(vardecl_t vd) {
  reln_op_t r = op_of(Omb_Relations_RVar_tag);
  r.vd = vd;
  return r;
}

reln_op_t Omb_Relations_RNumelts(vardecl_t vd) {
  reln_op_t r = op_of(Omb_Relations_RNumelts_tag);
  r.vd = vd;
  return r;
}

reln_op_t Omb_Relations_RType(type_t t) {
  reln_op_t r = op_of(Omb_Relations_RType_tag);
  r.t = Omb_Absyn_compress(t);
  return r;
}

reln_op_t Omb_Relations_RParam(int i) {
  reln_op_t r = op_of(Omb_Relations_RParam_tag);
  r.i = i;
  return r;
}

reln_op_t Omb_Relations_RParamNumelts(int i) {
  reln_op_t r = op_of(Omb_Relations_RParamNumelts_tag);
  r.i = i;
  return r;
}

reln_op_t Omb_Relations_RReturn() { return op_of(Omb_Relations_RReturn_tag); }

int Omb_Relations_same_relop(reln_op_t r1, reln_op_t r2) {
  if (r1.tag != r2.tag) return 0;
  switch (r1.tag) {
    case Omb_Relations_RConst_tag: return r1.c == r2.c;
    case Omb_Relations_RVar_tag:
    case Omb_Relations_RNumelts_tag: return r1.vd == r2.vd;
    case Omb_Relations_RType_tag: return Omb_Unify_unify(r1.t, r2.t) != 0;
    case Omb_Relations_RParam_tag:
    case Omb_Relations_RParamNumelts_tag: return r1.i == r2.i;
    default: return 1;
  }
}

int Omb_Relations_same_relns(list_t<reln_t> a, list_t<reln_t> b) {
  for (; a && b; a = a->tl, b = b->tl)
    if (!same_reln(a->hd, b->hd)) return 0;
  return a == nullptr && b == nullptr;
}

// ---------------------------------------------------------------------------
// Adding, comparing and joining

int Omb_Relations_max_relations = 128;

namespace {

// Whether relns holds Omb_Relations_max_relations relations already, and so
// takes no more. A full list that made room by dropping its oldest relations
// was copied at every addition, and the flows at the heads of nested loops,
// losing a relation at each pass, took pass after pass to settle: 1,000
// loops nested, each declaring a variable, took 75 s and 3 GB, where lists
// without a limit took 0.4 s and 18 MB through flow analysis.
bool full(list_t<reln_t> relns) {
  int n = 0;
  for (; relns && n < Omb_Relations_max_relations; relns = relns->tl) ++n;
  return n == Omb_Relations_max_relations;
}

}  // namespace

list_t<reln_t> Omb_Relations_add_relation(region_t r, reln_op_t rop1, relation_t rel, reln_op_t rop2,
                                          list_t<reln_t> relns) {
  Omb_Relations_Reln probe{Omb_Relations_Reln::Unnoted{}, rop1, rel, rop2};
  // A relation equal to one that mentions x mentions x itself, so a search
  // for one without a type operand may stop where a list known to mention
  // neither operand's variable begins (an unknown variable: at once). One with
  // a type operand is searched through, as comparing types unifies them.
  list_t<reln_t> ends[2] = {};
  if (!has_type_operand(&probe)) {
    reln_op_t rops[2] = {rop1, rop2};
    for (int i = 0; i < 2; ++i) {
      if (!is_var_operand(rops[i])) continue;
      VarFacts *f = var_facts.find(rops[i].vd);
      if (f == nullptr) return full(relns) ? relns : Omb_List_rcons(r, mk_reln(r, rop1, rel, rop2), relns);
      ends[i] = f->clean;
    }
  }
  for (list_t<reln_t> p = relns; p && p != ends[0] && p != ends[1]; p = p->tl)
    if (same_reln(&probe, p->hd)) return relns;
  return full(relns) ? relns : Omb_List_rcons(r, mk_reln(r, rop1, rel, rop2), relns);
}

list_t<reln_t> Omb_Relations_duplicate_relation(region_t r, exp_t e_old, exp_t e_new, list_t<reln_t> relns) {
  reln_op_t rop_old, rop_new;
  if (!Omb_Relations_exp2relnop(e_old, &rop_old)) return relns;
  if (!Omb_Relations_exp2relnop(e_new, &rop_new)) {
    Omb_Warn_warn(e_new->loc, Omb_lit("Could not construct relation"));
    return relns;
  }
  list_t<reln_t> res = relns;
  for (list_t<reln_t> p = relns; p; p = p->tl) {
    reln_t rel = p->hd;
    bool left = Omb_Relations_same_relop(rel->rop1, rop_old), right = Omb_Relations_same_relop(rel->rop2, rop_old);
    if (!left && !right) continue;
    res = Omb_List_rcons(r, mk_reln(r, left ? rop_new : rel->rop1, rel->relation, right ? rop_new : rel->rop2), res);
  }
  return res;
}

int Omb_Relations_relns_approx(list_t<reln_t> a, list_t<reln_t> b) {
  if (a == b) return 1;
  const RelnIndex *index = b && b->tl ? index_of(a) : nullptr;
  for (; b; b = b->tl)
    if (!mem_indexed(b->hd, a, index)) return 0;
  return 1;
}

list_t<reln_t> Omb_Relations_join_relns(region_t r, list_t<reln_t> a, list_t<reln_t> b) {
  if (a == b) return a;
  const RelnIndex *index = a && a->tl ? index_of(b) : nullptr;
  list_t<reln_t> res = nullptr;
  bool dropped = false;
  for (list_t<reln_t> p = a; p; p = p->tl) {
    if (mem_indexed(p->hd, b, index))
      res = Omb_List_rcons(r, p->hd, res);
    else
      dropped = true;
  }
  return dropped ? res : a;
}

// ---------------------------------------------------------------------------
// Forgetting and assignment

int Omb_Relations_rop_contains_var(reln_op_t rop, vardecl_t x) {
  return (rop.tag == Omb_Relations_RVar_tag || rop.tag == Omb_Relations_RNumelts_tag) && rop.vd == x;
}

reln_op_t Omb_Relations_subst_rop_var(vardecl_t x, reln_op_t rop, reln_op_t value, reln_op_t count) {
  if (!Omb_Relations_rop_contains_var(rop, x)) return rop;
  return rop.tag == Omb_Relations_RVar_tag ? value : count;
}

reln_t Omb_Relations_substitute_rop_var(region_t r, reln_t rel, vardecl_t x, reln_op_t value, reln_op_t count) {
  return mk_reln(r, Omb_Relations_subst_rop_var(x, rel->rop1, value, count), rel->relation,
                 Omb_Relations_subst_rop_var(x, rel->rop2, value, count));
}

// The old value of x and its old element count become two unconstrained terms
// of their own that keep their relations to the other terms. They are two
// terms because they stand for two different numbers: one term for both would
// state that the old value equals the old count, and a list could then be
// found inconsistent although it can hold.
void Omb_Relations_forget_clean_tails() { var_facts.forget_clean(); }

list_t<reln_t> Omb_Relations_reln_kill_var(region_t r, list_t<reln_t> relns, vardecl_t x) {
  VarFacts *facts = var_facts.find(x);
  if (facts == nullptr) return relns;
  bool any = false;
  for (list_t<reln_t> p = relns; p && p != facts->clean && !any; p = p->tl)
    any = Omb_Relations_rop_contains_var(p->hd->rop1, x) || Omb_Relations_rop_contains_var(p->hd->rop2, x);
  if (!any) {
    var_facts.set_clean(*facts, relns);
    return relns;
  }
  // Type variables unify by identity, and a new one has none yet: without its
  // own identity every forgotten term would be the same term. The two take
  // their names and identities now, as if made here, but are made only when
  // a relation mentions the value or the count (most mention one of them).
  Omb_Tcutil_tvar_reservation fresh = Omb_Tcutil_reserve_tvars(2);
  reln_op_t terms[2] = {};
  auto term = [&](int i) {
    if (terms[i].tag == 0)
      terms[i] = Omb_Relations_RType(
          Omb_Absyn_var_type(Omb_Tcutil_reserved_tvar(fresh, i, Omb_Kinds_kind_to_bound(Omb_Kinds_ik))));
    return terms[i];
  };
  auto needs = [x](reln_op_t rop, int tag) { return rop.tag == tag && rop.vd == x; };
  list_t<reln_t> res = nullptr;
  for (list_t<reln_t> p = relns; p; p = p->tl) {
    reln_t rel = p->hd;
    bool mentions = Omb_Relations_rop_contains_var(rel->rop1, x) || Omb_Relations_rop_contains_var(rel->rop2, x);
    if (mentions) {
      reln_op_t value = terms[0], count = terms[1];
      if (needs(rel->rop1, Omb_Relations_RVar_tag) || needs(rel->rop2, Omb_Relations_RVar_tag)) value = term(0);
      if (needs(rel->rop1, Omb_Relations_RNumelts_tag) || needs(rel->rop2, Omb_Relations_RNumelts_tag)) count = term(1);
      rel = Omb_Relations_substitute_rop_var(r, rel, x, value, count);
    }
    res = Omb_List_rcons(r, rel, res);
  }
  // The relations made above mention the fresh terms instead of x (making
  // them may have grown the table, so x's entry is found again).
  var_facts.set_clean(*var_facts.find(x), res);
  return res;
}

list_t<reln_t> Omb_Relations_reln_kill_exp(region_t r, list_t<reln_t> relns, exp_t e) {
  vardecl_t vd = nonesc_var(e);
  return vd ? Omb_Relations_reln_kill_var(r, relns, vd) : relns;
}

list_t<reln_t> Omb_Relations_reln_assign_var(region_t r, list_t<reln_t> relns, vardecl_t x, exp_t e) {
  if (x->escapes) return relns;
  relns = Omb_Relations_reln_kill_var(r, relns, x);
  if (auto *m = Omb_Absyn_dyn<Omb_Absyn_Malloc_e>(e->r)) {
    // A fat allocation of n elements, n a variable, makes n the count of x.
    if (!m->mi.fat_result) return relns;
    exp_t n = m->mi.num_elts;
    while (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(n->r)) n = c->e;
    vardecl_t nv = nonesc_var(n);
    if (nv == nullptr) return relns;
    return Omb_Relations_add_relation(r, Omb_Relations_RVar(nv), Omb_Relations_Req, Omb_Relations_RNumelts(x), relns);
  }
  reln_op_t rop;
  if (Omb_Tcutil_is_integral_type(x->type) && Omb_Relations_exp2relnop(e, &rop))
    return Omb_Relations_add_relation(r, Omb_Relations_RVar(x), Omb_Relations_Req, rop, relns);
  return relns;
}

list_t<reln_t> Omb_Relations_reln_assign_exp(region_t r, list_t<reln_t> relns, exp_t e1, exp_t e2) {
  vardecl_t vd = nonesc_var(e1);
  return vd ? Omb_Relations_reln_assign_var(r, relns, vd, e2) : relns;
}

int Omb_Relations_exp2relnop(exp_t e, reln_op_t *p) {
  if (e->topt) {
    type_t t = Omb_Absyn_compress(e->topt);
    if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t); a && Omb_Absyn_is<Omb_Absyn_TagCon>(a->con) && a->args) {
      *p = Omb_Relations_RType(a->args->hd);
      return 1;
    }
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(t)) return exp2relnop_kind(v->e, p);
  }
  return exp2relnop_kind(e, p);
}

reln_t Omb_Relations_copy_reln(region_t r, reln_t rel) { return mk_reln(r, rel->rop1, rel->relation, rel->rop2); }

list_t<reln_t> Omb_Relations_copy_relns(region_t r, list_t<reln_t> relns) {
  return Omb_List_rmap_c(
      r, [](region_t rr, reln_t rel) { return Omb_Relations_copy_reln(rr, rel); }, r, relns);
}

// ---------------------------------------------------------------------------
// Consistency

pratt_node_t Omb_Relations_rop2node(reln_op_t rop) {
  switch (rop.tag) {
    case Omb_Relations_RVar_tag: return Omb_Pratt_NVar(rop.vd);
    case Omb_Relations_RNumelts_tag: return Omb_Pratt_NNumelts(rop.vd);
    case Omb_Relations_RType_tag: return Omb_Pratt_NType(rop.t);
    case Omb_Relations_RParam_tag: return Omb_Pratt_NParam(static_cast<unsigned>(rop.i));
    case Omb_Relations_RParamNumelts_tag: return Omb_Pratt_NParamNumelts(static_cast<unsigned>(rop.i));
    case Omb_Relations_RReturn_tag: return Omb_Pratt_NReturn();
    default: Omb_Warn_impos(Omb_lit("rop2node"));
  }
}

reln_op_t Omb_Relations_reduce_relnop(reln_op_t rop) {
  reln_op_t res;
  if (rop.tag == Omb_Relations_RNumelts_tag) {
    auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(rop.vd->type));
    if (pt && pt->bounds != Omb_Absyn_bounds_one()) {
      exp_opt_t e = Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_fat_bound_type, pt->bounds, 1);
      if (e && Omb_Relations_exp2relnop(e, &res)) return res;
    }
  } else if (rop.tag == Omb_Relations_RType_tag) {
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(Omb_Absyn_compress(rop.t)))
      if (Omb_Relations_exp2relnop(v->e, &res)) return res;
  }
  return rop;
}

int Omb_Relations_consist_relations(pratt_graph_t g, list_t<reln_t> relns) {
  pratt_node_t zero = Omb_Pratt_zero_node;
  for (; g && relns; relns = relns->tl) {
    reln_t rel = relns->hd;
    reln_op_t old1 = rel->rop1, old2 = rel->rop2;
    rel->rop1 = Omb_Relations_reduce_relnop(old1);
    rel->rop2 = Omb_Relations_reduce_relnop(old2);
    note_written(old1, rel->rop1);
    note_written(old2, rel->rop2);
    reln_op_t a = rel->rop1, b = rel->rop2;
    bool ca = a.tag == Omb_Relations_RConst_tag, cb = b.tag == Omb_Relations_RConst_tag;
    if (ca && cb) {
      bool holds = false;
      switch (rel->relation) {
        case Omb_Relations_Req: holds = a.c == b.c; break;
        case Omb_Relations_Rneq: holds = a.c != b.c; break;
        case Omb_Relations_Rlt: holds = a.c < b.c; break;
        case Omb_Relations_Rlte: holds = a.c <= b.c; break;
      }
      if (!holds) return 0;
      continue;
    }
    if (rel->relation == Omb_Relations_Rneq) {
      // Either side of the inequality; the greater side (G) is tried first.
      pratt_graph_t g2;
      if (ca || cb) {
        ap_t c = const_ap(ca ? a.c : b.c);
        pratt_node_t n = Omb_Relations_rop2node(ca ? b : a);
        g2 = Omb_Pratt_add_edge(Omb_Pratt_copy_graph(g), n, zero, Omb_AP_subi(c, 1));
        g = Omb_Pratt_add_edge(g, zero, n, Omb_AP_neg(Omb_AP_addi(c, 1)));
      } else {
        pratt_node_t m = Omb_Relations_rop2node(a), n = Omb_Relations_rop2node(b);
        g2 = Omb_Pratt_add_edge(Omb_Pratt_copy_graph(g), m, n, Omb_AP_fromint(-1));
        g = Omb_Pratt_add_edge(g, n, m, Omb_AP_fromint(-1));
      }
      if (g && g2)
        return Omb_Relations_consist_relations(g, relns->tl) || Omb_Relations_consist_relations(g2, relns->tl);
      if (g == nullptr) g = g2;
      continue;
    }
    bool eq = rel->relation == Omb_Relations_Req, lt = rel->relation == Omb_Relations_Rlt;
    if (ca) {
      // c rel n: n >= c, or n >= c + 1 for <; exact in arbitrary precision.
      ap_t c = const_ap(a.c);
      if (lt) c = Omb_AP_addi(c, 1);
      pratt_node_t n = Omb_Relations_rop2node(b);
      g = Omb_Pratt_add_edge(g, zero, n, Omb_AP_neg(c));
      if (eq && g) g = Omb_Pratt_add_edge(g, n, zero, c);
    } else if (cb) {
      // n rel c: n <= c, or n <= c - 1 for <.
      ap_t c = const_ap(b.c);
      if (lt) c = Omb_AP_subi(c, 1);
      pratt_node_t n = Omb_Relations_rop2node(a);
      g = Omb_Pratt_add_edge(g, n, zero, c);
      if (eq && g) g = Omb_Pratt_add_edge(g, zero, n, Omb_AP_neg(c));
    } else {
      pratt_node_t m = Omb_Relations_rop2node(a), n = Omb_Relations_rop2node(b);
      g = Omb_Pratt_add_edge(g, m, n, Omb_AP_fromint(lt ? -1 : 0));
      if (eq && g) g = Omb_Pratt_add_edge(g, n, m, Omb_AP_fromint(0));
    }
  }
  return g != nullptr;
}

int Omb_Relations_consistent_relations(list_t<reln_t> relns) {
  return Omb_Relations_consist_relations(Omb_Pratt_empty_graph(), relns);
}

int Omb_Relations_check_logical_implication(list_t<reln_t> a, list_t<reln_t> b) {
  for (; b; b = b->tl) {
    list_t<reln_t> test = Omb_List_rcons(Omb_Core_heap_region, Omb_Relations_negate(Omb_Core_heap_region, b->hd), a);
    if (Omb_Relations_consistent_relations(test)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// From tests to relations

Omb_Core_triple<exp_t, relation_t, exp_t> Omb_Relations_primop2relation(exp_t a, primop_t p, exp_t b) {
  switch (p) {
    case Omb_Absyn_Eq: return {a, Omb_Relations_Req, b};
    case Omb_Absyn_Neq: return {a, Omb_Relations_Rneq, b};
    case Omb_Absyn_Lt:
    case Omb_Absyn_ULt: return {a, Omb_Relations_Rlt, b};
    case Omb_Absyn_Lte:
    case Omb_Absyn_ULte: return {a, Omb_Relations_Rlte, b};
    case Omb_Absyn_Gt:
    case Omb_Absyn_UGt: return {b, Omb_Relations_Rlt, a};
    case Omb_Absyn_Gte:
    case Omb_Absyn_UGte: return {b, Omb_Relations_Rlte, a};
    default: Omb_Warn_impos(Omb_lit("primop2relation"));
  }
}

relation_t Omb_Relations_flip_relation(relation_t r) {
  switch (r) {
    case Omb_Relations_Req: return Omb_Relations_Rneq;
    case Omb_Relations_Rneq: return Omb_Relations_Req;
    case Omb_Relations_Rlt: return Omb_Relations_Rlte;
    default: return Omb_Relations_Rlt;
  }
}

reln_t Omb_Relations_negate(region_t r, reln_t rel) {
  return mk_reln(r, rel->rop2, Omb_Relations_flip_relation(rel->relation), rel->rop1);
}

list_t<reln_t> Omb_Relations_exp2relns(region_t r, exp_t e) {
  switch (e->r->tag) {
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(e->r);
      return Omb_List_rappend(r, Omb_Relations_exp2relns(r, a->e1), Omb_Relations_exp2relns(r, a->e2));
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(e->r);
      auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(c->t));
      if (ic && ic->size == Omb_Absyn_Int_sz) return Omb_Relations_exp2relns(r, c->e);
      break;
    }
    case Omb_Absyn_Primop_e::tag_value: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(e->r);
      Omb_Absyn_Primop_e *cmp = binary_comparison(e);
      bool negated = false;
      if (cmp == nullptr && p->op == Omb_Absyn_Not && Omb_List_length(p->es) == 1) {
        cmp = binary_comparison(p->es->hd);
        negated = true;
      }
      if (cmp == nullptr) break;
      auto [x, rel, y] = Omb_Relations_primop2relation(cmp->es->hd, cmp->op, cmp->es->tl->hd);
      reln_op_t ox, oy;
      if (!Omb_Relations_exp2relnop(x, &ox) || !Omb_Relations_exp2relnop(y, &oy)) break;
      reln_t res = negated ? mk_reln(r, oy, Omb_Relations_flip_relation(rel), ox) : mk_reln(r, ox, rel, oy);
      return Omb_List_rcons<reln_t>(r, res, nullptr);
    }
    default: break;
  }
  if (!Omb_Tcutil_is_const_exp(e)) return false_relns(r);
  uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e);
  if (!v.known) {
    Omb_Warn_err(e->loc, Omb_lit("unable to convert `%s' to static relation"),
                 Omb_String_pa(Omb_Absynpp_exp2string(e)));
    return false_relns(r);
  }
  return v.value ? nullptr : false_relns(r);
}

// ---------------------------------------------------------------------------
// Text

string_t Omb_Relations_relation2string(relation_t r) {
  switch (r) {
    case Omb_Relations_Req: return Omb_aprintf(Omb_lit("=="));
    case Omb_Relations_Rneq: return Omb_aprintf(Omb_lit("!="));
    case Omb_Relations_Rlt: return Omb_aprintf(Omb_lit("<"));
    default: return Omb_aprintf(Omb_lit("<="));
  }
}

string_t Omb_Relations_rop2string(reln_op_t rop) {
  switch (rop.tag) {
    case Omb_Relations_RConst_tag: return Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(rop.c));
    case Omb_Relations_RVar_tag:
      return Omb_aprintf(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_qvar2string(rop.vd->name)));
    case Omb_Relations_RNumelts_tag:
      return Omb_aprintf(Omb_lit("numelts(%s)"), Omb_String_pa(Omb_Absynpp_qvar2string(rop.vd->name)));
    case Omb_Relations_RType_tag: return Omb_aprintf(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_typ2string(rop.t)));
    case Omb_Relations_RParam_tag: return Omb_aprintf(Omb_lit("param(%d)"), Omb_Int_pa(rop.i));
    case Omb_Relations_RParamNumelts_tag: return Omb_aprintf(Omb_lit("numelts(param(%d))"), Omb_Int_pa(rop.i));
    default: return Omb_aprintf(Omb_lit("return_value"));
  }
}

string_t Omb_Relations_reln2string(reln_t rel) {
  return Omb_aprintf(Omb_lit("%s %s %s"), Omb_String_pa(Omb_Relations_rop2string(rel->rop1)),
                     Omb_String_pa(Omb_Relations_relation2string(rel->relation)),
                     Omb_String_pa(Omb_Relations_rop2string(rel->rop2)));
}

string_t Omb_Relations_relns2string(list_t<reln_t> relns) {
  if (relns == nullptr) return Omb_aprintf(Omb_lit("true"));
  // The newest text goes in front, so the list reads back to front.
  list_t<string_t *> parts = nullptr;
  for (; relns; relns = relns->tl) {
    if (parts) parts = Omb_List_cons(Omb_new<string_t>(Omb_lit(" && ")), parts);
    parts = Omb_List_cons(Omb_new<string_t>(Omb_Relations_reln2string(relns->hd)), parts);
  }
  return Omb_strconcat_l(parts);
}

void Omb_Relations_print_relns(file_t f, list_t<reln_t> relns) {
  for (; relns; relns = relns->tl) {
    Omb_fprintf(f, Omb_lit("%s"), Omb_String_pa(Omb_Relations_reln2string(relns->hd)));
    if (relns->tl) Omb_fprintf(f, Omb_lit(","));
  }
}
