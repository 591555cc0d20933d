// Assertions: hash-consed terms and assertions of verification, assertion maps, and the stored form of function clauses.
#pragma once

#include <cstdint>

#include "absyn.h"
#include "evexp.h"
#include "dict.h"
#include "hashtable.h"
#include "set.h"

// ---------------------------------------------------------------------------
// Terms

struct Omb_AssnDef_VarSetNode;

// A term: an immutable record whose first word is its variant number. Terms
// come only from the constructors below, which return the canonical record of
// the module's table, so that equal terms are the same record. The table's
// own facts about a record live in the record: zero in a candidate built to
// be looked up, filled when the record is entered.
struct Omb_AssnDef_Term {
  int tag;
  unsigned gen = 0;                               // the table the record was entered in; 0 for a candidate
  int hash = 0;                                   // Omb_AssnDef_termhash, which lookups test first
  unsigned size = 0;                              // the size as a tree
  Omb_AssnDef_VarSetNode *fr_logicvar = nullptr;  // the free logic variables once asked for, else null
};
using term_t = Omb_AssnDef_Term *;

struct Omb_AssnDef_Uint : Omb_AssnDef_Term {  // a 32-bit constant
  static constexpr int tag_value = 0;
  unsigned value;
  type_opt_t type;
};
struct Omb_AssnDef_Const : Omb_AssnDef_Term {  // a constant expression of unknown value
  static constexpr int tag_value = 1;
  exp_t exp;
};
struct Omb_AssnDef_LogicVar : Omb_AssnDef_Term {
  static constexpr int tag_value = 2;
  vardecl_t vd;  // the program variable it stands for, or null
  int id;
  type_opt_t type;
};
struct Omb_AssnDef_Unop : Omb_AssnDef_Term {
  static constexpr int tag_value = 3;
  primop_t op;
  term_t arg;
  type_opt_t type;
};
struct Omb_AssnDef_Binop : Omb_AssnDef_Term {
  static constexpr int tag_value = 4;
  primop_t op;
  term_t left;
  term_t right;
  type_opt_t type;
};
struct Omb_AssnDef_Cast : Omb_AssnDef_Term {
  static constexpr int tag_value = 5;
  type_t type;  // always present
  term_t arg;
};
struct Omb_AssnDef_Select : Omb_AssnDef_Term {  // the value at addr in mem
  static constexpr int tag_value = 6;
  term_t mem;
  term_t addr;
  type_opt_t type;
};
struct Omb_AssnDef_Update : Omb_AssnDef_Term {  // mem after storing value at addr
  static constexpr int tag_value = 7;
  term_t mem;
  term_t addr;
  term_t value;
};
// A struct (is_union clear, tag -1), a datatype value (tag its field number)
// or a union (is_union set, tag the member written). The field tag shadows
// the variant number; read the variant through a term_t.
struct Omb_AssnDef_Aggr : Omb_AssnDef_Term {
  static constexpr int tag_value = 8;
  bool is_union;
  int tag;
  list_t<term_t> members;  // shared with the caller: never changed afterwards
  type_opt_t type;
};
struct Omb_AssnDef_Proj : Omb_AssnDef_Term {  // member number index of aggr
  static constexpr int tag_value = 9;
  term_t aggr;
  unsigned index;
  type_opt_t type;
};
struct Omb_AssnDef_AggrUpdate : Omb_AssnDef_Term {  // aggr with member index replaced
  static constexpr int tag_value = 10;
  term_t aggr;
  unsigned index;
  term_t value;
};
struct Omb_AssnDef_Addr : Omb_AssnDef_Term {  // a variable's address in one activation
  static constexpr int tag_value = 11;
  vardecl_t vd;
  term_t frame;
  type_opt_t type;
};
struct Omb_AssnDef_Alloc : Omb_AssnDef_Term {  // the address of one execution of an allocation
  static constexpr int tag_value = 12;
  exp_t site;
  int id;
  term_t count;
  term_t frame;
  type_opt_t type;
};
struct Omb_AssnDef_Offsetf : Omb_AssnDef_Term {  // the address of a member
  static constexpr int tag_value = 13;
  term_t base;
  unsigned field;
  type_opt_t type;  // the pointer type of the result
};
struct Omb_AssnDef_Offseti : Omb_AssnDef_Term {  // the address index elements past base
  static constexpr int tag_value = 14;
  term_t base;
  term_t index;
  type_opt_t type;
};
struct Omb_AssnDef_Tagof : Omb_AssnDef_Term {
  static constexpr int tag_value = 15;
  term_t arg;
};

// The constants 0 and 1: their records keep their identity for the whole run.
extern Omb_AssnDef_Uint Omb_AssnDef_zero_value;
extern Omb_AssnDef_Uint Omb_AssnDef_one_value;

// ---------------------------------------------------------------------------
// Sets of logic variables

// A persistent set of LogicVar terms in the order of Omb_AssnDef_termcmp: a
// treap whose priorities come from the variables themselves, so that a set
// has one shape whatever the order it was built in. A union shares every
// subtree the two operands have in common, and so costs the few elements by
// which they differ: the free variables of a chain of conjunctions thousands
// long take near-linear room, where sorted lists took the square.
//
// The nodes live in the assertion table's region (Omb_AssnDef_learnt_region),
// so that a set lasts until the tables are next reset: the sets the records
// cache are dropped by the reset, and the others serve one join or one
// question. A set kept past the reset (the existentials of a stored clause)
// is copied into the collected heap by Omb_AssnDef_varset_lasting.
struct Omb_AssnDef_VarSetNode {
  term_t var;
  unsigned prio;
  int size;  // elements in this subtree
  Omb_AssnDef_VarSetNode *left, *right;
};
using varset_t = Omb_AssnDef_VarSetNode *;  // null is the empty set

varset_t Omb_AssnDef_varset_singleton(term_t v);
varset_t Omb_AssnDef_varset_union(varset_t a, varset_t b);
// The union of sets[0..n): the large ones united, the elements of the small
// ones built at once into one set, instead of a copied path per element.
varset_t Omb_AssnDef_varset_union_all(const varset_t *sets, std::size_t n);
varset_t Omb_AssnDef_varset_delete(varset_t s, term_t v);
bool Omb_AssnDef_varset_member(varset_t s, term_t v);
int Omb_AssnDef_varset_cardinality(varset_t s);
// s in nodes of the collected heap, which outlive the tables' reset.
varset_t Omb_AssnDef_varset_lasting(varset_t s);
// The elements in ascending order.
list_t<term_t> Omb_AssnDef_varset_elements(varset_t s);

// The pseudo-variables "#Mem" (the memory) and "#Pre_Mem" (the memory on entry).
extern vardecl_t Omb_AssnDef_memory;
extern vardecl_t Omb_AssnDef_pre_memory;
// The pseudo-variable "#Exn", the thrown exception; its type is set on every call.
vardecl_t Omb_AssnDef_exception_vardecl();

// Order, hash and cached queries.
int Omb_AssnDef_termcmp(term_t a, term_t b);
int Omb_AssnDef_termhash(term_t t);  // the unsigned 32-bit hash, as the tables take it
unsigned Omb_AssnDef_term_size(term_t t);
varset_t Omb_AssnDef_term_fr_logicvar(term_t t);
bool Omb_AssnDef_logicvar_in_term(term_t v, term_t t);
type_opt_t Omb_AssnDef_get_term_type(term_t t);

// Printing.
string_t Omb_AssnDef_term2string(term_t t);
string_t Omb_AssnDef_typopt2string(type_opt_t t);

// Constructors without simplification.
term_t Omb_AssnDef_uint(unsigned v);
term_t Omb_AssnDef_zero();
term_t Omb_AssnDef_one();
term_t Omb_AssnDef_cnst(exp_t e);
// The 32-bit word of a constant expression, when a word stands for its value:
// a long long value only from 0 to INT_MAX, where its sign and its zero
// extension agree; any other one has no word of its own (-1LL and
// 4294967295LL share their low 32 bits).
uint_eval_t Omb_AssnDef_const_word(exp_t e);
term_t Omb_AssnDef_logicvar(vardecl_t vd, int id, type_opt_t t);
// A new logic variable, distinct from every earlier one.
term_t Omb_AssnDef_fresh_var(vardecl_t vd, type_opt_t t);
term_t Omb_AssnDef_cast(type_t t, term_t tm);
term_t Omb_AssnDef_aggr(bool is_union, int tag, list_t<term_t> members, type_opt_t t);
term_t Omb_AssnDef_struct_aggr(list_t<term_t> members, type_opt_t t);
term_t Omb_AssnDef_datatype_aggr(int tag, list_t<term_t> members, type_opt_t t);
term_t Omb_AssnDef_union_aggr(int tag, list_t<term_t> members, type_opt_t t);
term_t Omb_AssnDef_raw_alloc(exp_t site, int id, term_t count, term_t frame, type_opt_t t);
term_t Omb_AssnDef_alloc(exp_t site, term_t count, term_t frame, type_opt_t t);
term_t Omb_AssnDef_addr(vardecl_t vd, term_t frame);
term_t Omb_AssnDef_offsetf(term_t base, unsigned field, type_opt_t t);

// Steps of the term table shared by the module's files.
term_t Omb_AssnDef_hash_cons_term(term_t candidate);
term_t Omb_AssnDef_copy_term(term_t candidate);
// The record of the current table equal to t: t itself when the table holds
// it, else the one found by structure, else a copy of t entered now.
term_t Omb_AssnDef_canonical_term(term_t t);
set_t<term_t> Omb_AssnDef_empty_term_set();
int Omb_AssnDef_hash_exp(exp_t e);
int Omb_AssnDef_hash_const(cnst_t c);
int Omb_AssnDef_hash_binding(binding_t b);

// ---------------------------------------------------------------------------
// Arithmetic in normal form

term_t Omb_AssnDef_binop(primop_t op, term_t t1, term_t t2, type_opt_t t);
term_t Omb_AssnDef_plus(term_t t1, term_t t2, type_opt_t t);
term_t Omb_AssnDef_minus(term_t t1, term_t t2, type_opt_t t);
term_t Omb_AssnDef_unop(primop_t op, term_t tm, type_opt_t t);
term_t Omb_AssnDef_numelts_term(term_t t);

// A monomial of a sum: {coefficient, term}.
using Omb_AssnDef_coef_t = Omb_Core_pair<unsigned, term_t> *;

// Steps of the normal form.
Omb_Core_pair<list_t<Omb_AssnDef_coef_t>, unsigned> Omb_AssnDef_get_coefficient_term_list(term_t t);
list_t<Omb_AssnDef_coef_t> Omb_AssnDef_imp_merge_coefficient_term_list(int (*cmp)(term_t, term_t),
                                                                       list_t<Omb_AssnDef_coef_t> l1,
                                                                       list_t<Omb_AssnDef_coef_t> l2);
term_t Omb_AssnDef_compute_factor(Omb_AssnDef_coef_t c, type_opt_t t);
int Omb_AssnDef_inv_termcmp(term_t a, term_t b);
term_t Omb_AssnDef_normalize_plus(term_t t1, term_t t2, type_opt_t t);
Omb_Core_pair<list_t<term_t>, unsigned> Omb_AssnDef_term2termlist(primop_t op, term_t t);
term_t Omb_AssnDef_normalize_assoc_commu(primop_t op, term_t t1, term_t t2, type_opt_t t);
term_t Omb_AssnDef_termlist2term(list_t<term_t> l, unsigned c, primop_t op, type_opt_t t);

// ---------------------------------------------------------------------------
// Memory and aggregate terms

// One member step of an address: {member number, the step's pointer type}.
using Omb_AssnDef_offset_t = Omb_Core_pair<unsigned, type_opt_t> *;

term_t Omb_AssnDef_select(term_t mem, term_t addr, type_opt_t t);
term_t Omb_AssnDef_update(term_t mem, term_t addr, term_t value);
term_t Omb_AssnDef_aggr_update(term_t aggr, unsigned index, term_t value);
term_t Omb_AssnDef_apply_aggr_update(term_t aggr, list_t<Omb_AssnDef_offset_t> path, term_t value);
term_t Omb_AssnDef_proj(term_t aggr, unsigned index, type_opt_t t);
term_t Omb_AssnDef_tagof_tm(term_t t);
term_t Omb_AssnDef_offseti(term_t base, term_t index, type_opt_t t);
// (root, path): the address without its member steps, and those steps from the root outward.
Omb_Core_pair<term_t, list_t<Omb_AssnDef_offset_t>> Omb_AssnDef_split_addr(term_t a);

// The conservative tests: true only when certainly so.
term_t Omb_AssnDef_proj_fields(term_t t, list_t<Omb_AssnDef_offset_t> path);
bool Omb_AssnDef_address_disjoint(term_t a, term_t b);
bool Omb_AssnDef_term_neq(term_t a, term_t b);
bool Omb_AssnDef_only_pointers(type_t t);
bool Omb_AssnDef_only_bits(type_t t);

// ---------------------------------------------------------------------------
// Assertions

struct Omb_AssnDef_AssnFacts;

enum Omb_AssnDef_PrimRelation : std::int16_t {
  Omb_AssnDef_Eq = 0,
  Omb_AssnDef_Neq = 1,
  Omb_AssnDef_SLt = 2,  // signed
  Omb_AssnDef_SLte = 3,
  Omb_AssnDef_ULt = 4,  // unsigned
  Omb_AssnDef_ULte = 5,
};
using prim_relation_t = Omb_AssnDef_PrimRelation;

// An assertion: like a term, an immutable record that knows the table it was
// entered in. What the table learns of it on request lives in a block beside
// it, which the table's reset drops, so that a record kept past its table
// (in a summary) costs only its own fields.
struct Omb_AssnDef_Assn {
  std::int16_t tag;
  // The relation of a relation record (Omb_AssnDef_Prim), kept beside the
  // variant number where it takes no room of its own: a relation then fills
  // two granules instead of three. Eq in every other record.
  prim_relation_t rel = Omb_AssnDef_Eq;
  unsigned gen = 0;  // the table the record was entered in; 0 for a candidate
  Omb_AssnDef_AssnFacts *facts = nullptr;
};
// A set of primitive facts: a persistent treap in the order of
// Omb_AssnDef_assncmp, null for the empty set, whose priorities come from the
// facts' records. A union or an intersection shares every subtree the two
// operands have in common, and so costs the few facts by which they differ:
// the widened sets of a chain of conjunctions thousands long take
// near-linear room, where sorted lists took the square.
struct Omb_AssnDef_FactNode {
  Omb_AssnDef_Assn *fact;
  unsigned prio;
  int size;  // facts in this subtree
  Omb_AssnDef_FactNode *left, *right;
};
using factset_t = Omb_AssnDef_FactNode *;

struct Omb_AssnDef_AssnFacts {
  Omb_AssnDef_Assn *negation = nullptr;           // null until asked for
  Omb_AssnDef_FactNode *widened_set = nullptr;    // null until asked for
  Omb_AssnDef_VarSetNode *fr_logicvar = nullptr;  // null until asked for
};
using assn_t = Omb_AssnDef_Assn *;

struct Omb_AssnDef_True : Omb_AssnDef_Assn {
  static constexpr int tag_value = 0;
};
struct Omb_AssnDef_False : Omb_AssnDef_Assn {
  static constexpr int tag_value = 1;
};
struct Omb_AssnDef_Prim : Omb_AssnDef_Assn {  // t1 rel t2, the relation in the base
  static constexpr int tag_value = 2;
  term_t t1;
  term_t t2;
};
static_assert(sizeof(Omb_AssnDef_Prim) == 32);
struct Omb_AssnDef_And : Omb_AssnDef_Assn {
  static constexpr int tag_value = 3;
  assn_t a1;
  assn_t a2;
};
struct Omb_AssnDef_Or : Omb_AssnDef_Assn {
  static constexpr int tag_value = 4;
  assn_t a1;
  assn_t a2;
};

// The assertions true and false, compared by address.
extern Omb_AssnDef_True Omb_AssnDef_true_assn;
extern Omb_AssnDef_False Omb_AssnDef_false_assn;

// Constructors; all but prim simplify what they can decide on the spot.
assn_t Omb_AssnDef_prim(term_t t1, prim_relation_t rel, term_t t2);
assn_t Omb_AssnDef_eq(term_t t1, term_t t2);
assn_t Omb_AssnDef_neq(term_t t1, term_t t2);
assn_t Omb_AssnDef_slt(term_t t1, term_t t2);
assn_t Omb_AssnDef_slte(term_t t1, term_t t2);
assn_t Omb_AssnDef_ult(term_t t1, term_t t2);
assn_t Omb_AssnDef_ulte(term_t t1, term_t t2);
assn_t Omb_AssnDef_and(assn_t a, assn_t b);
assn_t Omb_AssnDef_or(assn_t a, assn_t b);
assn_t Omb_AssnDef_not(assn_t a);

// Order, hash and free logic variables.
int Omb_AssnDef_assncmp(assn_t a, assn_t b);
int Omb_AssnDef_assnhash(assn_t a);
varset_t Omb_AssnDef_assn_fr_logicvar(assn_t a);
bool Omb_AssnDef_logicvar_in_assn(term_t v, assn_t a);

// Printing: nested with precedence, and as a listing of shared subformulas.
string_t Omb_AssnDef_assn2string(assn_t a);
string_t Omb_AssnDef_assn2dag(assn_t a);

// Substitution of terms for logic variables; dictionaries are keyed by address.
term_t Omb_AssnDef_subst_t(dict_t<term_t, term_t> d, term_t t);
assn_t Omb_AssnDef_subst_a(dict_t<term_t, term_t> d, assn_t a);

// Steps of the assertion table and of substitution shared by the module's files.
assn_t Omb_AssnDef_hash_cons_assn(assn_t candidate);
assn_t Omb_AssnDef_copy_assn(assn_t candidate);
assn_t Omb_AssnDef_neg_assn(assn_t a);
// The record of the current table equal to a, which holds a's facts: a itself
// when the table holds it, else the one found, else a copy of a entered now.
assn_t Omb_AssnDef_canonical_assn(assn_t a);
// What the table learns of its records (their facts blocks and the nodes of
// their widened sets) lives in a region of the table's own, released whole
// when the table is reset: the reset drops the facts of every record it
// held, and only records the table holds are given facts, so nothing points
// into the region any more. The variable maps of a function's generation
// live there too: they serve the generation and the checks inserted after
// it, and nothing keeps one past the reset that ends the function.
region_t Omb_AssnDef_learnt_region();
// The facts block of a record the table holds, made on first use.
inline Omb_AssnDef_AssnFacts *Omb_AssnDef_facts(assn_t canonical) {
  if (canonical->facts == nullptr) canonical->facts = Omb_rnew<Omb_AssnDef_AssnFacts>(Omb_AssnDef_learnt_region());
  return canonical->facts;
}
string_t Omb_AssnDef_a2string(assn_t a, int prec);
int Omb_AssnDef_hash_ptr(const void *p);
// A substitution's memo: the records met, by address, with their images, in
// an open-addressed array of collected memory. A memo released when its
// substitution ends is emptied and handed to the next one; a memo never
// released is collected like any other object.
struct Omb_AssnDef_Memo {
  void **slots;            // key, image, key, image ...: 2 * (mask + 1) words
  unsigned mask;           // the number of keys the array has room for, less 1
  unsigned count;          // the keys held
  Omb_AssnDef_Memo *next;  // the next released memo
};
using Omb_AssnDef_term_memo_t = Omb_AssnDef_Memo *;
using Omb_AssnDef_assn_memo_t = Omb_AssnDef_Memo *;
Omb_AssnDef_term_memo_t Omb_AssnDef_new_term_memo();
Omb_AssnDef_assn_memo_t Omb_AssnDef_new_assn_memo();
// Hands memo back once the substitution that used it has ended.
void Omb_AssnDef_release_memo(Omb_AssnDef_Memo *memo);
term_t Omb_AssnDef_subst_term(dict_t<term_t, term_t> d, Omb_AssnDef_term_memo_t memo, term_t t);
assn_t Omb_AssnDef_subst_assn(dict_t<term_t, term_t> d, Omb_AssnDef_assn_memo_t amemo, Omb_AssnDef_term_memo_t tmemo,
                              assn_t a);

// ---------------------------------------------------------------------------
// Widening and the simple prover

// The primitive facts that hold whenever a does, into *facts; false when a
// is inconsistent.
bool Omb_AssnDef_widen_it(assn_t a, factset_t *facts);
bool Omb_AssnDef_factset_member(factset_t s, assn_t a);
int Omb_AssnDef_factset_cardinality(factset_t s);
// The conjunction of a's widened set, in ascending order (false when it is inconsistent).
assn_t Omb_AssnDef_widen(assn_t a);
// The conjunction, in ascending order, of the facts of a's widened set whose
// logic variables are all in vars (false when a is inconsistent).
assn_t Omb_AssnDef_widen_within(assn_t a, varset_t vars);
// True when goal certainly follows from ctxt by a cheap test; false proves nothing.
bool Omb_AssnDef_simple_prove(assn_t ctxt, assn_t goal);
bool Omb_AssnDef_simple_prv(factset_t facts, assn_t goal);

// ---------------------------------------------------------------------------
// Assertion maps and assertion functions

// A symbolic state: what is known and the current term of each variable. A
// map whose assertion is false stands for a path that cannot be taken.
struct assnmap_t {
  assn_t assn;
  dict_t<vardecl_t, term_t> map;
};
using Omb_AssnDef_varmap_t = dict_t<vardecl_t, term_t>;

// An assertion abstracted over parameter logic variables.
struct Omb_AssnDef_AssnFn {
  list_t<term_t> params;
  assn_t body;
};
using assnfn_t = Omb_AssnDef_AssnFn *;

// The stored form of clauses and summaries: an assertion function and the
// other free logic variables of its body, renamed apart at every use.
struct Omb_AssnDef_ExistAssnFn {
  assnfn_t fn;
  varset_t existentials;  // in the collected heap
};

// The shared empty dictionaries, both ordered by address.
Omb_AssnDef_varmap_t Omb_AssnDef_empty_map();
dict_t<term_t, term_t> Omb_AssnDef_empty_term_dict();
// A substitution's dictionary that nothing reads once the substitutions it
// is built for have ended: its nodes live in a region of its own, released
// with it, and never reach the collected heap.
struct Omb_AssnDef_ScratchTermDict {
  region_t region = Omb_Region_open();
  dict_t<term_t, term_t> d;
  Omb_AssnDef_ScratchTermDict() : d(Omb_AssnDef_empty_term_dict()) { d.region = region; }
  ~Omb_AssnDef_ScratchTermDict() { Omb_Region_release(region); }
  Omb_AssnDef_ScratchTermDict(const Omb_AssnDef_ScratchTermDict &) = delete;
  Omb_AssnDef_ScratchTermDict &operator=(const Omb_AssnDef_ScratchTermDict &) = delete;
};
assnmap_t Omb_AssnDef_false_assnmap();
assnmap_t Omb_AssnDef_true_assnmap();

// Variables and the assertion of a map.
Omb_Core_pair<term_t, assnmap_t> Omb_AssnDef_lookup_var_map(vardecl_t vd, assnmap_t am);
assnmap_t Omb_AssnDef_update_var_map(vardecl_t vd, term_t t, assnmap_t am);
assnmap_t Omb_AssnDef_widen_assnmap(assnmap_t am);
assnmap_t Omb_AssnDef_and_assnmap_assn(assnmap_t am, assn_t a);
assnmap_t Omb_AssnDef_or_assnmap_assn(assnmap_t am, assn_t a);
bool Omb_AssnDef_logicvar_in_map(term_t lv, Omb_AssnDef_varmap_t m);
varset_t Omb_AssnDef_assnfn_fr_logicvar(assnfn_t f);

// Closing, instantiating and renaming.
// m's assertion closed over the logic variables bound to vds, in order.
existassnfn_t Omb_AssnDef_assnmap2existassnfn(assnmap_t am, list_t<opt_t<vardecl_t>> vds);
existassnfn_t Omb_AssnDef_bound_ts_in_assn(assn_t a, list_t<term_t> ts);
// The two steps of Omb_AssnDef_bound_ts_in_assn: the parameters for ts (each
// term that is no logic variable, or one already chosen, gets a fresh one),
// with the equalities param == term for those, in order; then a conjoined
// with the equalities and closed over the parameters.
struct Omb_AssnDef_BoundTs {
  list_t<term_t> params;
  list_t<assn_t> eqs;
};
Omb_AssnDef_BoundTs Omb_AssnDef_choose_params(list_t<term_t> ts);
existassnfn_t Omb_AssnDef_close_params(assn_t a, Omb_AssnDef_BoundTs b);
// f's assertion with its parameters replaced by the actuals, in order.
assn_t Omb_AssnDef_existassnfn2assn(existassnfn_t f, list_t<term_t> actuals);
// am with each variable of olds that it binds replaced by the one at the same position of news.
assnmap_t *Omb_AssnDef_subst_vardecls(list_t<opt_t<vardecl_t>> olds, list_t<opt_t<vardecl_t>> news, assnmap_t *am);
assn_t Omb_AssnDef_subst_args(list_t<opt_t<vardecl_t>> formals, opt_t<vardecl_t> result_vd,
                              list_t<opt_t<term_t>> actuals, opt_t<term_t> result_term, term_t memory_term,
                              assnmap_t am);
assn_t Omb_AssnDef_merge_assnmaps(list_t<opt_t<vardecl_t>> vds1, assnmap_t am1, list_t<opt_t<vardecl_t>> vds2,
                                  assnmap_t am2);

// Printing.
string_t Omb_AssnDef_map2string(Omb_AssnDef_varmap_t m);
string_t Omb_AssnDef_assnmap2string(assnmap_t am);
string_t Omb_AssnDef_assnmap2dag(assnmap_t am);
string_t Omb_AssnDef_assnfn2string(assnfn_t f);
string_t Omb_AssnDef_existassnfn2string(existassnfn_t f);

// ---------------------------------------------------------------------------
// Joining and canonical maps

// Both sides over one variable map, each with the equalities that tie its
// own terms to the shared ones.
struct Omb_AssnDef_Join {
  assn_t assn1;
  assn_t assn2;
  Omb_AssnDef_varmap_t map;
  long equalities = 0;  // the equalities the join added to the two sides
};

Omb_AssnDef_Join Omb_AssnDef_unify_var_maps(assnmap_t am1, assnmap_t am2);
assnmap_t Omb_AssnDef_or_assnmap_assnmap(assnmap_t am1, assnmap_t am2);
Omb_AssnDef_Join Omb_AssnDef_unify_var_maps_subst(assnmap_t am1, assnmap_t am2);
assnmap_t Omb_AssnDef_canonical_assnmap(assnmap_t am);
assnmap_t Omb_AssnDef_force_canonical(set_t<vardecl_t> vars, assnmap_t am);
// The weakest state over am's variables: true, each variable bound to a new
// logic variable, in the map's order.
assnmap_t Omb_AssnDef_forget_values(assnmap_t am);
term_t Omb_AssnDef_merge(vardecl_t vd, term_t t1, term_t t2);

// How many terms of a map hold each logic variable (in assndef_join.cpp).
struct Omb_AssnDef_VarCounts;
// The join's working state while it folds over the first map.
struct Omb_AssnDef_JoinState {
  assn_t a1;
  assn_t a2;
  Omb_AssnDef_varmap_t m1;
  Omb_AssnDef_varmap_t m2;
  Omb_AssnDef_varmap_t res;
  // The logic variables the terms of m1 and m2 hold, once asked for; a side's
  // set is dropped when one of its variables is bound again.
  Omb_AssnDef_VarSetNode *vars1 = nullptr, *vars2 = nullptr;
  bool vars1_known = false, vars2_known = false;
  // Side 2's map was asked about once since it last changed, by a walk of
  // its terms; the next question builds its set.
  bool vars2_asked = false;
  // The counts of side 2's variables, which a join that has walked its map
  // often enough keeps instead (see free_on2).
  Omb_AssnDef_VarCounts *counts2 = nullptr;
  const void *index1 = nullptr;  // the first map's index when the join steps only the variables it finds
  // Whether the first map has an index, which then follows the variables
  // res binds to other terms than m1 does.
  bool track_rebound = false;
  list_t<vardecl_t> rebound = nullptr;
  long equalities = 0;  // added to a1 and a2 so far
};
// Forgets the maps the joins took most recently, for the reset of the tables:
// a function's maps do not outlive it (see Omb_AssnDef_learnt_region).
void Omb_AssnDef_forget_recent_joins();
// The variables a first map must bind before the joins that take it again
// keep an index of it (32; the tests lower it to compare both ways of joining).
extern int Omb_AssnDef_join_index_min;
// The walks of side 2's map a join makes before it counts its variables
// instead (8; the tests set it to compare both ways of answering).
extern int Omb_AssnDef_join_walks_before_counts;
term_t Omb_AssnDef_unify_term(Omb_AssnDef_JoinState *st, term_t t1, term_t t2);
assnmap_t Omb_AssnDef_subst_am(dict_t<term_t, term_t> s, assnmap_t am);

// ---------------------------------------------------------------------------
// Changed variables, substitution tables and the tables' sizes

set_t<vardecl_t> Omb_AssnDef_calc_changed_vars_exp(exp_t e);
set_t<vardecl_t> Omb_AssnDef_calc_changed_vars_stmt(stmt_t s);

// A term-to-term table that holds a substitution and the memo of its results.
hashtable_t<term_t, term_t> Omb_AssnDef_empty_term_table();
term_t Omb_AssnDef_subst_table(hashtable_t<term_t, term_t> tbl, term_t t);

// Drops the term and assertion tables; earlier records stay valid values.
void Omb_AssnDef_reset_hash_cons_table();
// The run's reset of the assertion module: the tables are dropped and the
// logic variables and allocations are numbered from 0 again. The counters
// restart only with the tables, since a term is hash-consed by its number:
// a counter restarted under a kept table would give old terms for fresh ones.
void Omb_AssnDef_reset_run_state();
int Omb_AssnDef_sizeof_hash_cons_table();
