// Assertion terms: the hash-consed term records, their table, order, hash, size, free logic variables and printing.
#include "assndef.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assndef_table.h"

#include "absynpp.h"
#include "evexp.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// The two seed records are statics with null bookkeeping fields until seed() fills them in. Their
// addresses stay the same over every reset of the table, so code may hold on to them or compare
// against them.
Omb_AssnDef_Uint Omb_AssnDef_zero_value = {{Omb_AssnDef_Uint::tag_value}, 0, nullptr};
Omb_AssnDef_Uint Omb_AssnDef_one_value = {{Omb_AssnDef_Uint::tag_value}, 1, nullptr};
Omb_AssnDef_Table<Omb_AssnDef_Term> Omb_AssnDef_terms;
// Stands for a free-variable set that was computed and found empty. A record's fr_logicvar is null
// while the set is still unknown, so an empty answer needs this separate node to be remembered.
Omb_AssnDef_VarSetNode Omb_AssnDef_no_vars = {nullptr, 0, 0, nullptr, nullptr};

namespace {

// The pseudo-variables: local names, no location, type void.
char mem_text[] = "#Mem";
char pre_mem_text[] = "#Pre_Mem";
char exn_text[] = "#Exn";
// sizeof counts the closing zero byte, so the end pointer lies one past it: 5 bytes for "#Mem".
string_t mem_string = {mem_text, mem_text, mem_text + sizeof mem_text};
string_t pre_mem_string = {pre_mem_text, pre_mem_text, pre_mem_text + sizeof pre_mem_text};
string_t exn_string = {exn_text, exn_text, exn_text + sizeof exn_text};
Omb_Absyn_Qvar mem_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &mem_string};
Omb_Absyn_Qvar pre_mem_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &pre_mem_string};
Omb_Absyn_Qvar exn_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &exn_string};
// A variable of the logic that no program can name.
Omb_Absyn_Vardecl logic_vardecl(Omb_Absyn_Qvar *name) {
  return {Omb_Absyn_Public,
          name,
          0,
          {false, false, false, false, 0},
          &Omb_Absyn_void_tval,
          nullptr,
          nullptr,
          nullptr,
          false,
          false,
          nullptr};
}
// Terms compare and hash a declaration by its address, so each pseudo-variable must be this one
// static record. A copy with the same name would count as another variable.
Omb_Absyn_Vardecl mem_vd = logic_vardecl(&mem_name);
Omb_Absyn_Vardecl pre_mem_vd = logic_vardecl(&pre_mem_name);
Omb_Absyn_Vardecl exn_vd = logic_vardecl(&exn_name);

// The counters of logic variables and allocations, reset only with the run.
int logicvar_counter = 0;
// Omb_AssnDef_alloc takes the next number as the id of its term, so two allocations at one site
// with equal count and frame stay different terms.
int alloc_counter = 0;

// Made at the first request and then shared. It holds no terms, so it can outlive a reset of the
// table.
set_t<term_t> empty_set = nullptr;

// Three-way comparisons of the integer fields. The order must be total for
// the sorted sets and normal forms built on it, so values far apart (whose
// 32-bit difference would wrap) still compare by their true order.
int cmp_int(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
// Subtraction would fail here too: 0xffffffff minus 0 read as an int is -1, which would put the
// largest value first.
int cmp_unsigned(unsigned a, unsigned b) { return a < b ? -1 : a > b ? 1 : 0; }
// Orders by where the records lie in memory. The result holds for the whole run, but two runs may
// order the same pair differently, so nothing that must be reproducible should depend on it.
int cmp_addr(const void *a, const void *b) { return Omb_Core_ptrcmp(a, b); }

// The low 32 bits of a record's address, as the hash mixes it.
unsigned addr_bits(const void *p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// An unchecked downcast: the caller must have tested the variant tag first, as the switches below
// do.
template <class V>
V *as(term_t t) {
  return static_cast<V *>(t);
}

}  // namespace

vardecl_t Omb_AssnDef_memory = &mem_vd;
vardecl_t Omb_AssnDef_pre_memory = &pre_mem_vd;

// The static initializer gives the declaration type void, and the real exception type is stored at
// each call. Get the declaration through this function, so that the type is in place; the address
// is the same each time, so terms built on it still match.
vardecl_t Omb_AssnDef_exception_vardecl() {
  exn_vd.type = Omb_Absyn_exn_type();
  return &exn_vd;
}

// The table has to go together with the counters. Once ids start again at 0, a new variable with
// id 0 would compare equal to an old one of the same declaration, and a lookup in a table that
// still held the old one would return it.
void Omb_AssnDef_reset_run_state() {
  Omb_AssnDef_reset_hash_cons_table();
  logicvar_counter = 0;
  alloc_counter = 0;
}

// ---------------------------------------------------------------------------
// The table

set_t<term_t> Omb_AssnDef_empty_term_set() {
  if (empty_set == nullptr) empty_set = Omb_Set_empty<term_t>(Omb_AssnDef_termcmp);
  return empty_set;
}

namespace {

varset_t const no_vars = &Omb_AssnDef_no_vars;

// What the order compares a constant expression by, as a number: equal for
// any two it finds equal. Constants it knows compare by value; otherwise the
// variants must match, a wrapper's operand compares as an expression and a
// variable by its declaration (by its name while unresolved).
unsigned exp_key(exp_t e) {
  // k gathers the path through the wrappers as digits in base 31. For an instantiated variable it
  // is first the tag of Instantiate_e, then that times 31 plus the tag of Var_e, then that times
  // 31 plus the variable's part. Unsigned arithmetic wraps, which does no harm to a key.
  unsigned k = 0;
  for (;;) {
    // A known constant adds the same digit whatever its value or spelling, so two spellings of one
    // value cannot get different keys. Telling values apart is left to the hash and the order.
    if (Omb_Evexp_eval_const_exp(e).known) return k * 31 + 1;
    raw_exp_t r = e->r;
    k = k * 31 + static_cast<unsigned>(r->tag);
    switch (r->tag) {
      case Omb_Absyn_NoInstantiate_e::tag_value: e = static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e; continue;
      case Omb_Absyn_Instantiate_e::tag_value: e = static_cast<Omb_Absyn_Instantiate_e *>(r)->e; continue;
      case Omb_Absyn_Extension_e::tag_value: e = static_cast<Omb_Absyn_Extension_e *>(r)->e; continue;
      case Omb_Absyn_Address_e::tag_value: e = static_cast<Omb_Absyn_Address_e *>(r)->e; continue;
      case Omb_Absyn_Var_e::tag_value: {
        binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
        vardecl_t vd = Omb_Evexp_binding2vardecl(b);
        unsigned v = vd != nullptr ? addr_bits(vd) >> 4
                                   : static_cast<unsigned>(Omb_Absyn_hash_qvar(Omb_Absyn_binding2qvar(b)));
        return k * 31 + v;
      }
      // The operands of other variants are left out of the key. Expressions that differ just there
      // share a key, and the order decides between them.
      default: return k;
    }
  }
}

// Where a record goes in the table: by its hash, and a constant expression
// also by its key. The hash of an expression that is neither a constant nor
// a variable is its variant alone, so that every call's callee (a function's
// name inside an instantiation) had one hash, and each search compared a new
// one with all those before it.
int slot_hash(term_t t, int h) {
  if (t->tag != Omb_AssnDef_Const::tag_value) return h;
  // The multiplier is odd, so different keys stay different modulo 2^32 after the multiplication.
  // The sum is taken in unsigned, where overflow is defined.
  return static_cast<int>(static_cast<unsigned>(h) + exp_key(as<Omb_AssnDef_Const>(t)->exp) * 0x9e3779b1u);
}

// Reads the stored hash instead of computing it, so a record must have its hash set before it is
// handed to enter_at. It must also agree with the slot hash that find_slot searches by, or entered
// records would not be found again.
int slot_of_entered(term_t t) { return slot_hash(t, t->hash); }

template <class V>
term_t copy_as(term_t c) {
  // Copies the whole variant, not just the common header, which is why the caller has to name the
  // type that matches the tag. Child pointers are copied as they are, so the copy shares its
  // children with the candidate.
  return Omb_new<V>(*static_cast<V *>(c));
}

// Seeds a new table with the constants 0 and 1, whose records keep their
// identity for the whole run.
void seed(term_t c) {
  // A seed is entered as the static record itself, without the copy that
  // Omb_AssnDef_hash_cons_term makes. The predicate that rejects every record makes the probe stop
  // at an empty slot; this is right because the table holds no equal term yet. The hash of a Uint
  // is its value, so the two seeds go in under 0 and 1.
  c->gen = Omb_AssnDef_terms.gen;
  c->hash = Omb_AssnDef_termhash(c);
  c->size = 1;
  c->fr_logicvar = no_vars;
  auto &t = Omb_AssnDef_terms;
  Omb_AssnDef_detail::enter_at(t, Omb_AssnDef_detail::probe(t, c->hash, [](term_t) { return false; }), c,
                               slot_of_entered);
}

// The table with its seeds, made when first used after a reset.
void ensure_table() {
  // A count above zero means the seeds are in, since they are the first records entered. They must
  // come first: otherwise Omb_AssnDef_uint(0) would make a second record for 0, different from the
  // one Omb_AssnDef_zero returns.
  if (Omb_AssnDef_terms.count != 0) return;
  if (Omb_AssnDef_terms.slots == nullptr) Omb_AssnDef_detail::create(Omb_AssnDef_terms);
  seed(&Omb_AssnDef_zero_value);
  seed(&Omb_AssnDef_one_value);
}

// t's size as a tree, from its children's sizes as sz gives them.
template <class F>
unsigned size_by(term_t t, F sz) {
  // A child used twice counts twice: a Binop whose two operands are one term of size 3 has size 1
  // + 3 + 3 = 7. Shared terms can therefore make the number wrap. Equal terms wrap alike, so sizes
  // can still be used to rule out equality.
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value:
    case Omb_AssnDef_Const::tag_value:
    case Omb_AssnDef_LogicVar::tag_value: return 1;
    case Omb_AssnDef_Unop::tag_value: return 1 + sz(as<Omb_AssnDef_Unop>(t)->arg);
    case Omb_AssnDef_Cast::tag_value: return 1 + sz(as<Omb_AssnDef_Cast>(t)->arg);
    case Omb_AssnDef_Proj::tag_value: return 1 + sz(as<Omb_AssnDef_Proj>(t)->aggr);
    case Omb_AssnDef_Offsetf::tag_value: return 1 + sz(as<Omb_AssnDef_Offsetf>(t)->base);
    case Omb_AssnDef_Tagof::tag_value: return 1 + sz(as<Omb_AssnDef_Tagof>(t)->arg);
    case Omb_AssnDef_Binop::tag_value: {
      auto *b = as<Omb_AssnDef_Binop>(t);
      return 1 + sz(b->left) + sz(b->right);
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *s = as<Omb_AssnDef_Select>(t);
      return 1 + sz(s->mem) + sz(s->addr);
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *o = as<Omb_AssnDef_Offseti>(t);
      return 1 + sz(o->base) + sz(o->index);
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *u = as<Omb_AssnDef_AggrUpdate>(t);
      return 1 + sz(u->aggr) + sz(u->value);
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *u = as<Omb_AssnDef_Update>(t);
      return 1 + sz(u->mem) + sz(u->addr) + sz(u->value);
    }
    case Omb_AssnDef_Aggr::tag_value: {
      // An aggregate without members has size 1, like a leaf.
      unsigned n = 1;
      for (auto l = as<Omb_AssnDef_Aggr>(t)->members; l; l = l->tl) n += sz(l->hd);
      return n;
    }
    case Omb_AssnDef_Addr::tag_value: return 1 + sz(as<Omb_AssnDef_Addr>(t)->frame);
    case Omb_AssnDef_Alloc::tag_value: {
      auto *a = as<Omb_AssnDef_Alloc>(t);
      return 1 + sz(a->count) + sz(a->frame);
    }
  }
  Omb_Warn_impos(Omb_lit("different terms but same codes!"));
}

// Goes through Omb_AssnDef_term_size, which enters a child that is not yet in the table. Slots
// found before this call may be stale after it.
unsigned size_of_new(term_t t) {
  return size_by(t, [](term_t x) { return Omb_AssnDef_term_size(x); });
}

// The size of a candidate whose children are records of this table, which
// keep theirs; 0 when one of them is not (asking its size would enter it).
// Two terms the order finds equal have one size: a record of another size
// is passed over without the order, which would descend two long chains of
// one operator (a product of n factors, its hash a sum of addresses that
// many others share) to where they differ.
unsigned known_size(term_t t) {
  // For children of sizes 3 and 1 under a Binop the answer is 5. If a child belongs to another
  // generation, the sum is still formed but thrown away. A true size that wrapped to 0 also reads
  // as unknown, which costs the shortcut but not the correctness of the search.
  bool known = true;
  unsigned n = size_by(t, [&known](term_t x) {
    if (x->gen != Omb_AssnDef_terms.gen) known = false;
    return x->size;
  });
  return known ? n : 0;
}

// The slot of the table's record equal to t, of hash h, or the empty slot
// where it would go. A stored term can equal t only when its hash is t's:
// children are canonical, so the hash stands for structure, and it is cheap
// to take. Testing it first keeps the search from walking deep into terms
// that only share t's slots, such as two long chains of the same operator,
// which the order would descend to their ends.
term_t *find_slot(term_t t, int h) {
  unsigned size = known_size(t);
  return Omb_AssnDef_detail::probe(Omb_AssnDef_terms, slot_hash(t, h), [&](term_t k) {
    // The tests run from cheap to dear, and the order is asked last. The size is compared only
    // when it is known; a 0 lets every size through to the order.
    return k->hash == h && k->tag == t->tag && (size == 0 || k->size == size) && Omb_AssnDef_termcmp(t, k) == 0;
  });
}

term_t copy_fields(term_t c) {
  switch (c->tag) {
    case Omb_AssnDef_Uint::tag_value: return copy_as<Omb_AssnDef_Uint>(c);
    case Omb_AssnDef_Const::tag_value: return copy_as<Omb_AssnDef_Const>(c);
    case Omb_AssnDef_LogicVar::tag_value: return copy_as<Omb_AssnDef_LogicVar>(c);
    case Omb_AssnDef_Unop::tag_value: return copy_as<Omb_AssnDef_Unop>(c);
    case Omb_AssnDef_Binop::tag_value: return copy_as<Omb_AssnDef_Binop>(c);
    case Omb_AssnDef_Cast::tag_value: return copy_as<Omb_AssnDef_Cast>(c);
    case Omb_AssnDef_Select::tag_value: return copy_as<Omb_AssnDef_Select>(c);
    case Omb_AssnDef_Update::tag_value: return copy_as<Omb_AssnDef_Update>(c);
    case Omb_AssnDef_Aggr::tag_value: return copy_as<Omb_AssnDef_Aggr>(c);
    case Omb_AssnDef_Proj::tag_value: return copy_as<Omb_AssnDef_Proj>(c);
    case Omb_AssnDef_AggrUpdate::tag_value: return copy_as<Omb_AssnDef_AggrUpdate>(c);
    case Omb_AssnDef_Addr::tag_value: return copy_as<Omb_AssnDef_Addr>(c);
    case Omb_AssnDef_Alloc::tag_value: return copy_as<Omb_AssnDef_Alloc>(c);
    case Omb_AssnDef_Offsetf::tag_value: return copy_as<Omb_AssnDef_Offsetf>(c);
    case Omb_AssnDef_Offseti::tag_value: return copy_as<Omb_AssnDef_Offseti>(c);
    case Omb_AssnDef_Tagof::tag_value: return copy_as<Omb_AssnDef_Tagof>(c);
  }
  Omb_Warn_impos(Omb_lit("different terms but same codes!"));
}

}  // namespace

// The bookkeeping must be cleared. A copy that kept the current generation would be taken by
// Omb_AssnDef_canonical_term for a table record although no slot points to it, and a generation of
// 0 tells Omb_AssnDef_termhash that the hash field is not filled in.
term_t Omb_AssnDef_copy_term(term_t c) {
  term_t copy = copy_fields(c);
  copy->gen = 0;
  copy->hash = 0;
  copy->size = 0;
  copy->fr_logicvar = nullptr;
  return copy;
}

// Turns a candidate, often a local of a constructor, into the one record that stands for its
// value. The candidate is never entered itself, so it may live on the stack. The order ignores the
// type field of most variants, so when an equal term exists the caller gets that record with the
// type it was first entered with.
term_t Omb_AssnDef_hash_cons_term(term_t c) {
  ensure_table();
  int h = Omb_AssnDef_termhash(c);
  if (term_t k = *find_slot(c, h)) return k;
  term_t copy = Omb_AssnDef_copy_term(c);
  // Sizing a child may enter it, and so move the records; the slot is found again.
  copy->size = size_of_new(copy);
  // Hash and generation are filled in before the record goes into the table: slot_of_entered reads
  // the hash, and a matching generation is what makes others trust the size set above.
  copy->hash = h;
  copy->gen = Omb_AssnDef_terms.gen;
  Omb_AssnDef_detail::enter_at(Omb_AssnDef_terms, find_slot(copy, h), copy, slot_of_entered);
  return copy;
}

// Use the result, not t: a record from before a reset, or one never entered, is answered by a
// different record and is itself left unchanged. The table is prepared before the generations are
// compared, so that the static seeds carry the current one.
term_t Omb_AssnDef_canonical_term(term_t t) {
  ensure_table();
  if (t->gen == Omb_AssnDef_terms.gen) return t;
  if (term_t k = *find_slot(t, Omb_AssnDef_termhash(t))) return k;
  return Omb_AssnDef_hash_cons_term(t);
}

// ---------------------------------------------------------------------------
// Order and hash

namespace {

// The order of two deep records, kept. The prover places each new term in
// its list of nodes by comparing it with the terms before it, and two chains
// of n field reads compare by descending both: a query over such chains cost
// the cube of their depth. A pair of records of the table, each of at least
// deep_size, is compared once per table: a comparison notes the deep pairs
// it passes through on its way down (each has the comparison's own answer),
// and the pairs below them, compared by calls of their own, are found kept.
// The keys are records the table holds until it is reset, when the memo is
// emptied, so plain memory holds them.
constexpr unsigned deep_size = 48;
constexpr unsigned memo_max_bits = 20;

struct CmpMemo {
  struct Entry {
    term_t a, b;
    int c;
  };
  std::vector<Entry> slots;  // a power of two, at most half full; a null a is free
  std::size_t count = 0;
  unsigned gen = 0;  // the table whose records the entries are
};
CmpMemo cmp_memo;

bool deep(term_t t) { return t->size >= deep_size && t->gen == Omb_AssnDef_terms.gen; }

std::size_t memo_slot(term_t a, term_t b, std::size_t mask) {
  auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(a) >> 4) * 0x9e3779b97f4a7c15ull ^
           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b) >> 4) * 0xc2b2ae3d27d4eb4full;
  return static_cast<std::size_t>(h >> 32) & mask;
}

// The memo of the present table, emptied when the table has moved on.
CmpMemo &current_memo() {
  CmpMemo &m = cmp_memo;
  if (m.gen != Omb_AssnDef_terms.gen) {
    if (m.count != 0) std::fill(m.slots.begin(), m.slots.end(), CmpMemo::Entry{});
    m.count = 0;
    m.gen = Omb_AssnDef_terms.gen;
  }
  return m;
}

bool memo_find(term_t a, term_t b, int *c) {
  CmpMemo &m = current_memo();
  if (m.count == 0) return false;
  std::size_t mask = m.slots.size() - 1;
  for (std::size_t i = memo_slot(a, b, mask);; i = (i + 1) & mask) {
    const CmpMemo::Entry &e = m.slots[i];
    if (e.a == nullptr) return false;
    if (e.a == a && e.b == b) {
      *c = e.c;
      return true;
    }
  }
}

void memo_store(term_t a, term_t b, int c) {
  CmpMemo &m = current_memo();
  if (2 * (m.count + 1) > m.slots.size()) {
    std::size_t size = m.slots.empty() ? 1024 : 2 * m.slots.size();
    std::vector<CmpMemo::Entry> old;
    if (size > (std::size_t{1} << memo_max_bits)) {
      // Full: start again rather than grow without end.
      size = m.slots.size();
    } else {
      old.swap(m.slots);
    }
    m.slots.assign(size, CmpMemo::Entry{});
    m.count = 0;
    for (const CmpMemo::Entry &e : old)
      if (e.a != nullptr) memo_store(e.a, e.b, e.c);
  }
  std::size_t mask = m.slots.size() - 1;
  std::size_t i = memo_slot(a, b, mask);
  while (m.slots[i].a != nullptr) i = (i + 1) & mask;
  m.slots[i] = {a, b, c};
  ++m.count;
}

// The deep pairs a comparison passes through on its way down, which all
// have its answer; a few suffice, the next call below keeping its own.
struct DeepTail {
  static constexpr int room = 4;
  term_t a[room], b[room];
  int n = 0;
  void note(term_t x, term_t y) {
    if (n < room) a[n] = x, b[n] = y, ++n;
  }
  int keep(int c) const {
    for (int i = 0; i < n; ++i) memo_store(a[i], b[i], c);
    return c;
  }
};

int deep_termcmp(term_t a, term_t b);

// The walk of two terms; with Deep, of two records of at least deep_size,
// whose deep pairs are looked for in the memo and noted in tail.
template <bool Deep>
int termcmp_walk(term_t a, term_t b, DeepTail *tail) {
  for (;;) {
    if (a->tag != b->tag) return a->tag - b->tag;
    if (a == b) return 0;
    if (a->size >= deep_size && b->size >= deep_size) {
      if constexpr (!Deep) {
        return deep_termcmp(a, b);
      } else if (deep(a) && deep(b)) {
        int c;
        if (memo_find(a, b, &c)) return c;
        tail->note(a, b);
      }
    }
    switch (a->tag) {
      case Omb_AssnDef_Uint::tag_value:
        return cmp_unsigned(as<Omb_AssnDef_Uint>(a)->value, as<Omb_AssnDef_Uint>(b)->value);
      case Omb_AssnDef_Const::tag_value:
        return Omb_Evexp_exp_cmp(as<Omb_AssnDef_Const>(a)->exp, as<Omb_AssnDef_Const>(b)->exp);
      case Omb_AssnDef_LogicVar::tag_value: {
        auto *x = as<Omb_AssnDef_LogicVar>(a), *y = as<Omb_AssnDef_LogicVar>(b);
        if (int c = cmp_int(x->id, y->id)) return c;
        return cmp_addr(x->vd, y->vd);
      }
      case Omb_AssnDef_Unop::tag_value: {
        auto *x = as<Omb_AssnDef_Unop>(a), *y = as<Omb_AssnDef_Unop>(b);
        if (int c = cmp_int(x->op, y->op)) return c;
        a = x->arg, b = y->arg;
        continue;
      }
      case Omb_AssnDef_Binop::tag_value: {
        auto *x = as<Omb_AssnDef_Binop>(a), *y = as<Omb_AssnDef_Binop>(b);
        if (int c = cmp_int(x->op, y->op)) return c;
        if (int c = Omb_AssnDef_termcmp(x->left, y->left)) return c;
        a = x->right, b = y->right;
        continue;
      }
      case Omb_AssnDef_Cast::tag_value: {
        auto *x = as<Omb_AssnDef_Cast>(a), *y = as<Omb_AssnDef_Cast>(b);
        if (int c = Omb_Tcutil_typecmp(x->type, y->type)) return c;
        a = x->arg, b = y->arg;
        continue;
      }
      case Omb_AssnDef_Select::tag_value: {
        auto *x = as<Omb_AssnDef_Select>(a), *y = as<Omb_AssnDef_Select>(b);
        if (int c = Omb_AssnDef_termcmp(x->mem, y->mem)) return c;
        a = x->addr, b = y->addr;
        continue;
      }
      case Omb_AssnDef_Update::tag_value: {
        auto *x = as<Omb_AssnDef_Update>(a), *y = as<Omb_AssnDef_Update>(b);
        if (int c = Omb_AssnDef_termcmp(x->mem, y->mem)) return c;
        if (int c = Omb_AssnDef_termcmp(x->addr, y->addr)) return c;
        a = x->value, b = y->value;
        continue;
      }
      case Omb_AssnDef_Aggr::tag_value: {
        auto *x = as<Omb_AssnDef_Aggr>(a), *y = as<Omb_AssnDef_Aggr>(b);
        if (int c = cmp_int(x->tag, y->tag)) return c;
        // A union orders before a non-union aggregate of the same tag.
        if (int c = int(y->is_union) - int(x->is_union)) return c;
        auto l1 = x->members, l2 = y->members;
        for (; l1 && l2; l1 = l1->tl, l2 = l2->tl)
          if (int c = Omb_AssnDef_termcmp(l1->hd, l2->hd)) return c;
        if (l1) return 1;
        if (l2) return -1;
        return 0;
      }
      case Omb_AssnDef_Proj::tag_value: {
        auto *x = as<Omb_AssnDef_Proj>(a), *y = as<Omb_AssnDef_Proj>(b);
        if (int c = cmp_unsigned(x->index, y->index)) return c;
        a = x->aggr, b = y->aggr;
        continue;
      }
      case Omb_AssnDef_AggrUpdate::tag_value: {
        auto *x = as<Omb_AssnDef_AggrUpdate>(a), *y = as<Omb_AssnDef_AggrUpdate>(b);
        if (int c = cmp_unsigned(x->index, y->index)) return c;
        if (int c = Omb_AssnDef_termcmp(x->aggr, y->aggr)) return c;
        a = x->value, b = y->value;
        continue;
      }
      case Omb_AssnDef_Addr::tag_value: {
        auto *x = as<Omb_AssnDef_Addr>(a), *y = as<Omb_AssnDef_Addr>(b);
        if (int c = cmp_addr(x->vd, y->vd)) return c;
        a = x->frame, b = y->frame;
        continue;
      }
      case Omb_AssnDef_Alloc::tag_value: {
        auto *x = as<Omb_AssnDef_Alloc>(a), *y = as<Omb_AssnDef_Alloc>(b);
        if (int c = cmp_addr(x->site, y->site)) return c;
        if (int c = cmp_int(x->id, y->id)) return c;
        if (int c = Omb_AssnDef_termcmp(x->count, y->count)) return c;
        a = x->frame, b = y->frame;
        continue;
      }
      case Omb_AssnDef_Offsetf::tag_value: {
        auto *x = as<Omb_AssnDef_Offsetf>(a), *y = as<Omb_AssnDef_Offsetf>(b);
        if (int c = cmp_unsigned(x->field, y->field)) return c;
        a = x->base, b = y->base;
        continue;
      }
      case Omb_AssnDef_Offseti::tag_value: {
        auto *x = as<Omb_AssnDef_Offseti>(a), *y = as<Omb_AssnDef_Offseti>(b);
        if (int c = Omb_AssnDef_termcmp(x->index, y->index)) return c;
        a = x->base, b = y->base;
        continue;
      }
      case Omb_AssnDef_Tagof::tag_value: a = as<Omb_AssnDef_Tagof>(a)->arg, b = as<Omb_AssnDef_Tagof>(b)->arg; continue;
    }
    Omb_Warn_impos(Omb_lit("different terms but same codes!"));
  }
}

[[gnu::noinline]] int deep_termcmp(term_t a, term_t b) {
  DeepTail tail;
  int c = termcmp_walk<true>(a, b, &tail);
  return tail.keep(c);
}

}  // namespace

int Omb_AssnDef_termcmp(term_t a, term_t b) { return termcmp_walk<false>(a, b, nullptr); }

// Different constants may share a hash, since equality is settled by the order. A long long keeps
// its low 32 bits, so 0x100000005 hashes to 5, just as the int 5 does, and the null constant
// hashes to 0 like the int 0.
int Omb_AssnDef_hash_const(cnst_t c) {
  switch (c.tag) {
    case Omb_Absyn_Null_c_tag: return 0;
    case Omb_Absyn_Char_c_tag: return static_cast<signed char>(c.c);
    case Omb_Absyn_Short_c_tag: return static_cast<short>(c.s);
    case Omb_Absyn_Int_c_tag: return c.i;
    case Omb_Absyn_LongLong_c_tag:
      return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(c.ll)));
    default: return Omb_Hashtable_hash_string(c.str);
  }
}

// The shift drops the low address bits, which alignment tends to make the same for all records.
// Bindings of the remaining kinds all hash to 1; exp_key, through slot_hash, spreads those without
// a variable declaration by their names.
int Omb_AssnDef_hash_binding(binding_t b) {
  auto h = [](const void *vd, unsigned k) { return static_cast<int>((addr_bits(vd) >> 4) + k); };
  switch (b->tag) {
    case Omb_Absyn_Global_b::tag_value: return h(static_cast<Omb_Absyn_Global_b *>(b)->vd, 31);
    case Omb_Absyn_Funname_b::tag_value: return h(static_cast<Omb_Absyn_Funname_b *>(b)->fd, 29);
    case Omb_Absyn_Param_b::tag_value: return h(static_cast<Omb_Absyn_Param_b *>(b)->vd, 27);
    case Omb_Absyn_Local_b::tag_value: return h(static_cast<Omb_Absyn_Local_b *>(b)->vd, 21);
    case Omb_Absyn_Pat_b::tag_value: return h(static_cast<Omb_Absyn_Pat_b *>(b)->vd, 23);
    default: return 1;
  }
}

// Any other expression hashes by its variant tag alone. This is why slot_hash adds exp_key for
// constant expressions instead of placing them by this value.
int Omb_AssnDef_hash_exp(exp_t e) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r)) return Omb_AssnDef_hash_const(c->c);
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r)) return Omb_AssnDef_hash_binding(v->b);
  return e->r->tag + 1;
}

namespace {

int addr_hash(vardecl_t vd, term_t frame) { return static_cast<int>(((addr_bits(frame) + addr_bits(vd)) >> 4) + 7); }

}  // namespace

int Omb_AssnDef_termhash(term_t t) {
  auto p = [](const void *x) { return addr_bits(x); };
  unsigned h;
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value: h = as<Omb_AssnDef_Uint>(t)->value; break;
    case Omb_AssnDef_Const::tag_value:
      h = static_cast<unsigned>(Omb_AssnDef_hash_exp(as<Omb_AssnDef_Const>(t)->exp)) + 61;
      break;
    case Omb_AssnDef_LogicVar::tag_value: {
      auto *v = as<Omb_AssnDef_LogicVar>(t);
      h = (p(v->vd) >> 4) + static_cast<unsigned>(v->id) + 1;
      break;
    }
    case Omb_AssnDef_Unop::tag_value: {
      auto *u = as<Omb_AssnDef_Unop>(t);
      h = (p(u->arg) >> 4) + static_cast<unsigned>(u->op) + 1;
      break;
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *b = as<Omb_AssnDef_Binop>(t);
      h = ((p(b->right) + p(b->left)) >> 4) + static_cast<unsigned>(b->op);
      break;
    }
    case Omb_AssnDef_Cast::tag_value: {
      // A record that was ever entered keeps its hash.
      term_t a = as<Omb_AssnDef_Cast>(t)->arg;
      h = static_cast<unsigned>(a->gen != 0 ? a->hash : Omb_AssnDef_termhash(a)) + 1;
      break;
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *s = as<Omb_AssnDef_Select>(t);
      h = ((p(s->addr) + p(s->mem)) >> 4) + 2;
      break;
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *u = as<Omb_AssnDef_Update>(t);
      h = ((p(u->addr) + p(u->mem) + p(u->value)) >> 4) + 3;
      break;
    }
    case Omb_AssnDef_Aggr::tag_value: {
      auto *a = as<Omb_AssnDef_Aggr>(t);
      h = static_cast<unsigned>(a->tag) + static_cast<unsigned>(a->is_union) + 37;
      for (auto l = a->members; l; l = l->tl) h += p(l->hd) >> 4;
      break;
    }
    case Omb_AssnDef_Proj::tag_value: {
      auto *x = as<Omb_AssnDef_Proj>(t);
      h = (p(x->aggr) >> 4) + x->index + 23;
      break;
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *u = as<Omb_AssnDef_AggrUpdate>(t);
      h = ((p(u->value) + p(u->aggr)) >> 4) + u->index + 17;
      break;
    }
    case Omb_AssnDef_Addr::tag_value: {
      auto *a = as<Omb_AssnDef_Addr>(t);
      return addr_hash(a->vd, a->frame);
    }
    case Omb_AssnDef_Alloc::tag_value: {
      auto *a = as<Omb_AssnDef_Alloc>(t);
      h = ((p(a->count) + p(a->site) + p(a->frame)) >> 4) + static_cast<unsigned>(a->id);
      break;
    }
    case Omb_AssnDef_Offsetf::tag_value: {
      auto *o = as<Omb_AssnDef_Offsetf>(t);
      h = (p(o->base) >> 4) + o->field + 11;
      break;
    }
    case Omb_AssnDef_Offseti::tag_value: {
      auto *o = as<Omb_AssnDef_Offseti>(t);
      h = ((p(o->index) + p(o->base)) >> 4) + 13;
      break;
    }
    default: h = (p(as<Omb_AssnDef_Tagof>(t)->arg) >> 4) + 741; break;
  }
  return static_cast<int>(h);
}

// ---------------------------------------------------------------------------
// Cached queries

unsigned Omb_AssnDef_term_size(term_t t) { return Omb_AssnDef_canonical_term(t)->size; }

// Computes the set once per table record and keeps it there, so a subterm shared by many parents
// is walked a single time. Callers see null for the empty set; the no_vars node stays inside the
// cache.
varset_t Omb_AssnDef_term_fr_logicvar(term_t t) {
  term_t e = Omb_AssnDef_canonical_term(t);
  if (e->fr_logicvar != nullptr) return e->fr_logicvar == no_vars ? nullptr : e->fr_logicvar;
  // Work continues on the table's record, so that the singleton made for a logic variable holds
  // that record and not the caller's copy.
  t = e;
  auto fr = [](term_t x) { return Omb_AssnDef_term_fr_logicvar(x); };
  auto u = [](varset_t a, varset_t b) { return Omb_AssnDef_varset_union(a, b); };
  varset_t s;
  switch (t->tag) {
    case Omb_AssnDef_Uint::tag_value:
    case Omb_AssnDef_Const::tag_value: s = nullptr; break;
    case Omb_AssnDef_LogicVar::tag_value: s = Omb_AssnDef_varset_singleton(t); break;
    case Omb_AssnDef_Unop::tag_value: s = fr(as<Omb_AssnDef_Unop>(t)->arg); break;
    case Omb_AssnDef_Cast::tag_value: s = fr(as<Omb_AssnDef_Cast>(t)->arg); break;
    case Omb_AssnDef_Proj::tag_value: s = fr(as<Omb_AssnDef_Proj>(t)->aggr); break;
    case Omb_AssnDef_Offsetf::tag_value: s = fr(as<Omb_AssnDef_Offsetf>(t)->base); break;
    case Omb_AssnDef_Tagof::tag_value: s = fr(as<Omb_AssnDef_Tagof>(t)->arg); break;
    case Omb_AssnDef_Addr::tag_value: s = fr(as<Omb_AssnDef_Addr>(t)->frame); break;
    case Omb_AssnDef_Binop::tag_value:
      s = u(fr(as<Omb_AssnDef_Binop>(t)->left), fr(as<Omb_AssnDef_Binop>(t)->right));
      break;
    case Omb_AssnDef_Select::tag_value:
      s = u(fr(as<Omb_AssnDef_Select>(t)->mem), fr(as<Omb_AssnDef_Select>(t)->addr));
      break;
    case Omb_AssnDef_Offseti::tag_value:
      s = u(fr(as<Omb_AssnDef_Offseti>(t)->base), fr(as<Omb_AssnDef_Offseti>(t)->index));
      break;
    case Omb_AssnDef_AggrUpdate::tag_value:
      s = u(fr(as<Omb_AssnDef_AggrUpdate>(t)->aggr), fr(as<Omb_AssnDef_AggrUpdate>(t)->value));
      break;
    case Omb_AssnDef_Update::tag_value: {
      auto *x = as<Omb_AssnDef_Update>(t);
      s = u(u(fr(x->mem), fr(x->addr)), fr(x->value));
      break;
    }
    case Omb_AssnDef_Alloc::tag_value:
      s = u(fr(as<Omb_AssnDef_Alloc>(t)->count), fr(as<Omb_AssnDef_Alloc>(t)->frame));
      break;
    case Omb_AssnDef_Aggr::tag_value:
      s = nullptr;
      for (auto l = as<Omb_AssnDef_Aggr>(t)->members; l; l = l->tl) s = u(s, fr(l->hd));
      break;
    default: Omb_Warn_impos(Omb_lit("different terms but same codes!"));
  }
  // Null must not be stored for an empty result: it means "not computed", and the term would be
  // walked again at every query.
  e->fr_logicvar = s != nullptr ? s : no_vars;
  return s;
}

// The set of t is cached, so repeated tests against the same term cost one membership lookup each.
bool Omb_AssnDef_logicvar_in_term(term_t v, term_t t) {
  return Omb_AssnDef_varset_member(Omb_AssnDef_term_fr_logicvar(t), v);
}

// The answer can be null, and callers have to allow for that: a memory update has no type, and
// numbers made by Omb_AssnDef_uint carry none. An aggregate update has the type of the aggregate
// it changes, so a chain of updates is followed down to its base.
type_opt_t Omb_AssnDef_get_term_type(term_t t) {
  for (;;) {
    switch (t->tag) {
      case Omb_AssnDef_Uint::tag_value: return as<Omb_AssnDef_Uint>(t)->type;
      case Omb_AssnDef_Const::tag_value: return as<Omb_AssnDef_Const>(t)->exp->topt;
      case Omb_AssnDef_LogicVar::tag_value: return as<Omb_AssnDef_LogicVar>(t)->type;
      case Omb_AssnDef_Unop::tag_value: return as<Omb_AssnDef_Unop>(t)->type;
      case Omb_AssnDef_Binop::tag_value: return as<Omb_AssnDef_Binop>(t)->type;
      case Omb_AssnDef_Cast::tag_value: return as<Omb_AssnDef_Cast>(t)->type;
      case Omb_AssnDef_Select::tag_value: return as<Omb_AssnDef_Select>(t)->type;
      case Omb_AssnDef_Update::tag_value: return nullptr;
      case Omb_AssnDef_Aggr::tag_value: return as<Omb_AssnDef_Aggr>(t)->type;
      case Omb_AssnDef_Proj::tag_value: return as<Omb_AssnDef_Proj>(t)->type;
      case Omb_AssnDef_AggrUpdate::tag_value: t = as<Omb_AssnDef_AggrUpdate>(t)->aggr; continue;
      case Omb_AssnDef_Addr::tag_value: return as<Omb_AssnDef_Addr>(t)->type;
      case Omb_AssnDef_Alloc::tag_value: return as<Omb_AssnDef_Alloc>(t)->type;
      case Omb_AssnDef_Offsetf::tag_value: return as<Omb_AssnDef_Offsetf>(t)->type;
      case Omb_AssnDef_Offseti::tag_value: return as<Omb_AssnDef_Offseti>(t)->type;
      default: return Omb_Absyn_uint_type;
    }
  }
}

// ---------------------------------------------------------------------------
// Printing

string_t Omb_AssnDef_typopt2string(type_opt_t t) { return t == nullptr ? Omb_lit("NULL") : Omb_Absynpp_typ2string(t); }

namespace {

// The printer's state: the terms on the path from the root, and the depth left.
struct PrintState {
  // Holds the ancestors of the term being printed, not every term printed so far, so a term that
  // appears twice side by side is not reported as a loop.
  set_t<term_t> path;
  int budget;
};

string_t term2string_i(PrintState *st, term_t u);

string_t by_variant(PrintState *st, term_t u) {
  auto s = [st](term_t x) { return Omb_String_pa(term2string_i(st, x)); };
  auto f = [](const char *fmt) { return Omb_cstring(fmt); };
  switch (u->tag) {
    case Omb_AssnDef_Uint::tag_value: return Omb_aprintf(f("0x%x"), Omb_Int_pa(as<Omb_AssnDef_Uint>(u)->value));
    case Omb_AssnDef_Const::tag_value: return Omb_Absynpp_exp2string(as<Omb_AssnDef_Const>(u)->exp);
    case Omb_AssnDef_LogicVar::tag_value: {
      auto *v = as<Omb_AssnDef_LogicVar>(u);
      // A variable without a declaration prints as _X and its id, such as _X7. One with a
      // declaration prints its name between the underscore and the id, so x with id 3 gives _x3.
      if (v->vd == nullptr) return Omb_aprintf(f("_X%d"), Omb_Int_pa(v->id));
      return Omb_aprintf(f("_%s%d"), Omb_String_pa(Omb_Absynpp_qvar2string(v->vd->name)), Omb_Int_pa(v->id));
    }
    case Omb_AssnDef_Unop::tag_value: {
      auto *x = as<Omb_AssnDef_Unop>(u);
      return Omb_aprintf(f("%s(%s)"), Omb_String_pa(Omb_Absynpp_prim2string(x->op)), s(x->arg));
    }
    case Omb_AssnDef_Binop::tag_value: {
      auto *x = as<Omb_AssnDef_Binop>(u);
      // Printing the operands into locals first fixes left before right; C++ leaves the order in
      // which call arguments are evaluated open.
      auto l = s(x->left);
      auto r = s(x->right);
      return Omb_aprintf(f("(%s%s%s)"), l, Omb_String_pa(Omb_Absynpp_prim2string(x->op)), r);
    }
    case Omb_AssnDef_Cast::tag_value: {
      auto *x = as<Omb_AssnDef_Cast>(u);
      return Omb_aprintf(f("(%s)%s"), Omb_String_pa(Omb_Absynpp_typ2string(x->type)), s(x->arg));
    }
    case Omb_AssnDef_Select::tag_value: {
      auto *x = as<Omb_AssnDef_Select>(u);
      auto m = s(x->mem);
      return Omb_aprintf(f("Sel(%s,%s)"), m, s(x->addr));
    }
    case Omb_AssnDef_Update::tag_value: {
      auto *x = as<Omb_AssnDef_Update>(u);
      auto m = s(x->mem);
      auto a = s(x->addr);
      return Omb_aprintf(f("Upd(%s,%s,%s)"), m, a, s(x->value));
    }
    case Omb_AssnDef_Aggr::tag_value: {
      auto *x = as<Omb_AssnDef_Aggr>(u);
      // The pieces are put at the front of the list and reversed at the end. For two members the
      // list holds "}", the second text, ",", the first text and "{" before the reversal.
      list_t<string_t *> parts = Omb_List_list<string_t *>(Omb_new<string_t>(Omb_lit("{")));
      for (auto l = x->members; l; l = l->tl) {
        parts = Omb_List_cons(Omb_new<string_t>(term2string_i(st, l->hd)), parts);
        if (l->tl) parts = Omb_List_cons(Omb_new<string_t>(Omb_lit(",")), parts);
      }
      parts = Omb_List_cons(Omb_new<string_t>(Omb_lit("}")), parts);
      string_t text = Omb_strconcat_l(Omb_List_imp_rev(parts));
      // The tag -1 marks a plain struct and is not shown. The prefixes are added from the inside
      // out, so a union with tag 2 reads uniontag(2){...}.
      if (x->tag != -1) text = Omb_aprintf(f("tag(%d)%s"), Omb_Int_pa(x->tag), Omb_String_pa(text));
      if (x->is_union) text = Omb_aprintf(f("union%s"), Omb_String_pa(text));
      return text;
    }
    case Omb_AssnDef_Proj::tag_value: {
      auto *x = as<Omb_AssnDef_Proj>(u);
      return Omb_aprintf(f("#%d(%s)"), Omb_Int_pa(x->index), s(x->aggr));
    }
    case Omb_AssnDef_AggrUpdate::tag_value: {
      auto *x = as<Omb_AssnDef_AggrUpdate>(u);
      auto a = s(x->aggr);
      return Omb_aprintf(f("Aupd(%s,%d,%s)"), a, Omb_Int_pa(x->index), s(x->value));
    }
    case Omb_AssnDef_Addr::tag_value:
      // The frame is not printed, so addresses of one variable in different frames look the same
      // in the output although they are different terms.
      return Omb_aprintf(f("&%s"), Omb_String_pa(Omb_Absynpp_qvar2string(as<Omb_AssnDef_Addr>(u)->vd->name)));
    case Omb_AssnDef_Alloc::tag_value: {
      auto *x = as<Omb_AssnDef_Alloc>(u);
      auto c = s(x->count);
      // The site appears as the low 32 bits of its address, a number that can change from run to
      // run.
      return Omb_aprintf(f("Alloc(%d,%d,%s,%s)"), Omb_Int_pa(addr_bits(x->site)), Omb_Int_pa(x->id), c, s(x->frame));
    }
    case Omb_AssnDef_Offsetf::tag_value: {
      auto *x = as<Omb_AssnDef_Offsetf>(u);
      return Omb_aprintf(f("Offsetf(%s,%d,%s)"), s(x->base), Omb_Int_pa(x->field),
                         Omb_String_pa(Omb_AssnDef_typopt2string(x->type)));
    }
    case Omb_AssnDef_Tagof::tag_value: return Omb_aprintf(f("tagof_tm(%s)"), s(as<Omb_AssnDef_Tagof>(u)->arg));
    default: {
      auto *x = as<Omb_AssnDef_Offseti>(u);
      auto b = s(x->base);
      return Omb_aprintf(f("%s.+.%s"), b, s(x->index));
    }
  }
}

// The budget limits depth and not the total amount of text, because it is given back on the way
// out. Starting from 100, the root and 99 levels below it are printed, and the next level gives
// "<depth>".
string_t term2string_i(PrintState *st, term_t u) {
  if (st->budget == 0) return Omb_lit("<depth>");
  st->budget--;
  set_t<term_t> before = st->path;
  // Membership goes by the term order, so an equal ancestor counts as well as the same record. A
  // looped term is still printed in full inside its marker, and for a cyclic term it is the budget
  // that ends the recursion.
  bool looped = Omb_Set_member(before, u);
  st->path = Omb_Set_insert(before, u);
  string_t text = by_variant(st, u);
  st->path = before;
  st->budget++;
  if (looped) text = Omb_aprintf(Omb_lit("<loop: %s>\n"), Omb_String_pa(text));
  return text;
}

}  // namespace

string_t Omb_AssnDef_term2string(term_t t) {
  PrintState st{Omb_Set_empty<term_t>(Omb_AssnDef_termcmp), 100};
  return term2string_i(&st, t);
}

// ---------------------------------------------------------------------------
// Constructors

term_t Omb_AssnDef_zero() { return &Omb_AssnDef_zero_value; }
// Returns the static record without looking at the table. It may not be entered yet at this point;
// the first operation that needs the table seeds it.
term_t Omb_AssnDef_one() { return &Omb_AssnDef_one_value; }

term_t Omb_AssnDef_uint(unsigned v) {
  Omb_AssnDef_Uint c{{Omb_AssnDef_Uint::tag_value}, v, nullptr};
  return Omb_AssnDef_hash_cons_term(&c);
}

// Gives the value of e as a 32-bit word if it has one. A long long qualifies just from 0 to
// 0x7fffffff: 5 gives 5, while 0x80000000 and -1 are reported as not known, so no value is cut to
// fit or changes its sign.
uint_eval_t Omb_AssnDef_const_word(exp_t e) {
  const_eval_t c = Omb_Evexp_eval_const_exp(e);
  if (c.known && c.cnst.tag == Omb_Absyn_LongLong_c_tag) {
    if (c.cnst.ll >= 0 && c.cnst.ll <= 0x7fffffffLL) return {static_cast<unsigned>(c.cnst.ll), true};
    return {0, false};
  }
  return Omb_Evexp_eval_const_uint_exp(e);
}

// Constants that fit a word become plain numbers, so a long long 5 and Omb_AssnDef_uint(5) are one
// term. The expression, and its type with it, is dropped in that case; other constants keep
// theirs.
term_t Omb_AssnDef_cnst(exp_t e) {
  uint_eval_t r = Omb_AssnDef_const_word(e);
  if (r.known) return Omb_AssnDef_uint(r.value);
  Omb_AssnDef_Const c{{Omb_AssnDef_Const::tag_value}, e};
  return Omb_AssnDef_hash_cons_term(&c);
}

term_t Omb_AssnDef_logicvar(vardecl_t vd, int id, type_opt_t t) {
  Omb_AssnDef_LogicVar c{{Omb_AssnDef_LogicVar::tag_value}, vd, id, t};
  return Omb_AssnDef_hash_cons_term(&c);
}

// The counter is shared by all declarations, so fresh variables differ in their id alone. An id
// passed straight to Omb_AssnDef_logicvar is not checked against it: with the same declaration and
// number, the result is the same variable as the fresh one.
term_t Omb_AssnDef_fresh_var(vardecl_t vd, type_opt_t t) { return Omb_AssnDef_logicvar(vd, logicvar_counter++, t); }

term_t Omb_AssnDef_cast(type_t t, term_t tm) {
  Omb_AssnDef_Cast c{{Omb_AssnDef_Cast::tag_value}, t, tm};
  return Omb_AssnDef_hash_cons_term(&c);
}

term_t Omb_AssnDef_aggr(bool is_union, int tag, list_t<term_t> members, type_opt_t t) {
  Omb_AssnDef_Aggr c{{Omb_AssnDef_Aggr::tag_value}, is_union, tag, members, t};
  return Omb_AssnDef_hash_cons_term(&c);
}
// The tag -1 means "no tag" to the printer, so a datatype or union should not use it as a real
// one.
term_t Omb_AssnDef_struct_aggr(list_t<term_t> members, type_opt_t t) { return Omb_AssnDef_aggr(false, -1, members, t); }
term_t Omb_AssnDef_datatype_aggr(int tag, list_t<term_t> members, type_opt_t t) {
  return Omb_AssnDef_aggr(false, tag, members, t);
}
term_t Omb_AssnDef_union_aggr(int tag, list_t<term_t> members, type_opt_t t) {
  return Omb_AssnDef_aggr(true, tag, members, t);
}

// Takes the id from the caller. Rebuilding an allocation with its old id, site, count and frame
// finds the same term again, where Omb_AssnDef_alloc would make a new one.
term_t Omb_AssnDef_raw_alloc(exp_t site, int id, term_t count, term_t frame, type_opt_t t) {
  Omb_AssnDef_Alloc c{{Omb_AssnDef_Alloc::tag_value}, site, id, count, frame, t};
  return Omb_AssnDef_hash_cons_term(&c);
}
term_t Omb_AssnDef_alloc(exp_t site, term_t count, term_t frame, type_opt_t t) {
  return Omb_AssnDef_raw_alloc(site, alloc_counter++, count, frame, t);
}

term_t Omb_AssnDef_addr(vardecl_t vd, term_t frame) {
  // An address is found by its variable and frame alone, and a function asks
  // for the address of each of its variables at every use: the type is made
  // only for the term entered first.
  Omb_AssnDef_Addr c{{Omb_AssnDef_Addr::tag_value}, vd, frame, nullptr};
  ensure_table();
  if (term_t k = *find_slot(&c, addr_hash(vd, frame))) return k;
  type_t t = vd->type;
  // An array variable's address is the array itself; any other is a non-null pointer to it.
  if (!Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t)))
    t = Omb_Absyn_at_type(vd->type, vd->rgn ? vd->rgn : Omb_Absyn_heap_rgn_type, Omb_Absyn_al_qual_type,
                          Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type, Omb_Absyn_false_type);
  c.type = t;
  return Omb_AssnDef_hash_cons_term(&c);
}

// Base and field alone identify the term. The type given here is kept if the term is new and
// ignored if it exists.
term_t Omb_AssnDef_offsetf(term_t base, unsigned field, type_opt_t t) {
  Omb_AssnDef_Offsetf c{{Omb_AssnDef_Offsetf::tag_value}, base, field, t};
  return Omb_AssnDef_hash_cons_term(&c);
}
