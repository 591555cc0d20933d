// Flow lattice: abstract values of memory per program point, their places, assignment, joins and order, and their debug printing.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "file.h"
#include "printf.h"
#include "relations.h"
#include "tcutil.h"

// ---------------------------------------------------------------------------
// Types

// How far a value is initialised; AllIL is the better (lower) level.
enum Omb_CfFlowInfo_InitLevel : int { Omb_CfFlowInfo_NoneIL = 0, Omb_CfFlowInfo_AllIL = 1 };
using InitLevel = Omb_CfFlowInfo_InitLevel;

// The start of a place.
struct Omb_CfFlowInfo_Root {
  int tag;
};
using root_t = Omb_CfFlowInfo_Root *;
struct Omb_CfFlowInfo_VarRoot : Omb_CfFlowInfo_Root {  // variant 0: a variable
  static constexpr int tag_value = 0;
  vardecl_t vd;
};
struct Omb_CfFlowInfo_MallocPt : Omb_CfFlowInfo_Root {  // variant 1: the memory allocated at e
  static constexpr int tag_value = 1;
  exp_t e;
  type_t t;
};
struct Omb_CfFlowInfo_InitParam : Omb_CfFlowInfo_Root {  // variant 2: what an initializing parameter points to
  static constexpr int tag_value = 2;
  int i;
  type_t t;
};

// One step of a path: member i of an aggregate, or through a unique pointer.
struct Omb_CfFlowInfo_Pathcon {
  int tag;
};
using pathcon_t = Omb_CfFlowInfo_Pathcon *;
struct Omb_CfFlowInfo_Dot : Omb_CfFlowInfo_Pathcon {  // variant 0
  static constexpr int tag_value = 0;
  int i;
};
struct Omb_CfFlowInfo_Star : Omb_CfFlowInfo_Pathcon {  // variant 1
  static constexpr int tag_value = 1;
};

// A location inside the memory of a root.
struct Omb_CfFlowInfo_Place {
  root_t root;
  list_t<pathcon_t> path;
};
using place_t = Omb_CfFlowInfo_Place *;

// An abstract r-value; records are immutable and shared.
struct Omb_CfFlowInfo_AbsRval {
  int tag;
};
using absRval_t = Omb_CfFlowInfo_AbsRval *;
struct Omb_CfFlowInfo_Zero : Omb_CfFlowInfo_AbsRval {  // variant 0: the value 0
  static constexpr int tag_value = 0;
};
struct Omb_CfFlowInfo_NotZeroAll : Omb_CfFlowInfo_AbsRval {  // variant 1: non-null, target fully initialised
  static constexpr int tag_value = 1;
};
struct Omb_CfFlowInfo_Unknown : Omb_CfFlowInfo_AbsRval {  // variant 2
  static constexpr int tag_value = 2;
  InitLevel il;
};
struct Omb_CfFlowInfo_Esc : Omb_CfFlowInfo_AbsRval {  // variant 3: reachable through aliases not followed
  static constexpr int tag_value = 3;
  InitLevel il;
};
struct Omb_CfFlowInfo_AddrOf : Omb_CfFlowInfo_AbsRval {  // variant 4
  static constexpr int tag_value = 4;
  place_t place;
};
struct Omb_CfFlowInfo_UniquePtr : Omb_CfFlowInfo_AbsRval {  // variant 5: an alias-free pointer to that value
  static constexpr int tag_value = 5;
  absRval_t pointee;
};
struct Omb_CfFlowInfo_Aggregate : Omb_CfFlowInfo_AbsRval {  // variant 6
  static constexpr int tag_value = 6;
  bool is_union;
  int fieldnum;  // the member last written, -1 when not known; read for unions only
  Omb_bounded<absRval_t> members;
};
struct Omb_CfFlowInfo_Consumed : Omb_CfFlowInfo_AbsRval {  // variant 7
  static constexpr int tag_value = 7;
  exp_t consumer;
  int iteration;
  absRval_t value;  // what the pointer held before
  bool local;       // recorded for an alias pattern declaration
};
struct Omb_CfFlowInfo_NamedLocation : Omb_CfFlowInfo_AbsRval {  // variant 8
  static constexpr int tag_value = 8;
  vardecl_t vd;
  absRval_t value;
};

// An abstract l-value, passed by value.
enum : int { Omb_CfFlowInfo_PlaceL_tag = 1, Omb_CfFlowInfo_UnknownL_tag = 2 };
struct Omb_CfFlowInfo_AbsLval {
  int tag;
  place_t place;  // PlaceL
};
using absLval_t = Omb_CfFlowInfo_AbsLval;

// A new variant V of a root or value in region r (the heap when r is null).
template <class V, class B, class... A>
V *Omb_CfFlowInfo_rmk(region_t r, A &&...fields) {
  void *p = r == nullptr ? Omb_Runtime_detail::gc_malloc_record(sizeof(V)) : Omb_Region_malloc(r, sizeof(V));
  return new (p) V{B{V::tag_value}, std::forward<A>(fields)...};
}

// Where the lattice's operations make the values they build (aggregates and
// their members, named, consumed and alias-free pointer values): the heap,
// or while a body is analysed the body's region, as no value outlives the
// flows of its body (what the analysis leaves on the tree holds relations,
// never a value). A scope names the region until it ends. The epoch changes
// whenever a scope begins or ends, so that a value kept for later reuse is
// known to be one of the current region's (a region ends with its scope).
extern region_t Omb_CfFlowInfo_value_region;
extern unsigned Omb_CfFlowInfo_value_region_epoch;
class Omb_CfFlowInfo_value_region_scope {
 public:
  explicit Omb_CfFlowInfo_value_region_scope(region_t r) : saved_(Omb_CfFlowInfo_value_region) {
    Omb_CfFlowInfo_value_region = r;
    ++Omb_CfFlowInfo_value_region_epoch;
  }
  ~Omb_CfFlowInfo_value_region_scope() {
    Omb_CfFlowInfo_value_region = saved_;
    ++Omb_CfFlowInfo_value_region_epoch;
  }
  Omb_CfFlowInfo_value_region_scope(const Omb_CfFlowInfo_value_region_scope &) = delete;
  Omb_CfFlowInfo_value_region_scope &operator=(const Omb_CfFlowInfo_value_region_scope &) = delete;

 private:
  region_t saved_;
};

// The value of every root the analysis follows.
using flowdict_t = dict_t<root_t, absRval_t>;

// The fact at one program point, passed by value; BottomFL carries nothing.
enum : int { Omb_CfFlowInfo_BottomFL_tag = 1, Omb_CfFlowInfo_ReachableFL_tag = 2 };
struct Omb_CfFlowInfo_FlowInfo {
  int tag;
  flowdict_t d;          // ReachableFL
  list_t<reln_t> relns;  // ReachableFL
};
using FlowInfo = Omb_CfFlowInfo_FlowInfo;

// The null annotations flow analysis leaves on a dereferenced pointer
// expression, read by check insertion. NotZero and UnknownZ carry the
// relations of the flow in which the pointer's value was computed.
OMB_EXN_NOPAYLOAD(Omb_CfFlowInfo_IsZero, "IsZero");
struct Omb_CfFlowInfo_NotZero : Omb_Exn {
  list_t<reln_t> relns;
  explicit Omb_CfFlowInfo_NotZero(list_t<reln_t> relns, std::source_location w = std::source_location::current())
      : Omb_Exn("NotZero", w), relns(relns) {}
};
struct Omb_CfFlowInfo_UnknownZ : Omb_Exn {
  list_t<reln_t> relns;
  explicit Omb_CfFlowInfo_UnknownZ(list_t<reln_t> relns, std::source_location w = std::source_location::current())
      : Omb_Exn("UnknownZ", w), relns(relns) {}
};

// The shared values of one analysis run.
struct Omb_CfFlowInfo_FlowEnv {
  absRval_t zero;
  absRval_t notzeroall;
  absRval_t unknown_none;
  absRval_t unknown_all;
  absRval_t esc_none;
  absRval_t esc_all;
  flowdict_t mt_flowdict;
  place_t dummy_place;
};
using flow_env_t = Omb_CfFlowInfo_FlowEnv *;

// Working records of one lookup, assignment or join.
struct initlevel_env_t {
  flowdict_t d;
  list_t<place_t> seen;  // the places on the current lookup chain
};
struct assign_env_t {
  flow_env_t fenv;
  list_t<place_t> *pending;  // places to escape afterwards
  flowdict_t d;              // the dictionary before the assignment
  seg_t loc;
  place_t root_place;
};
struct join_env_t {
  flow_env_t fenv;
  list_t<place_t> *pending;
  flowdict_t d1, d2;
  bool tryflow;  // joining into the flow of a try block
};

// Set by every flow error; the analysis clears it before each declaration,
// and so does the run's reset.
extern int Omb_CfFlowInfo_anal_error;
void Omb_CfFlowInfo_reset_run_state();
// While positive, flow errors set the flag but are not printed: a refinement
// looks an l-value up again in a flow whose errors were already reported.
extern int Omb_CfFlowInfo_quiet_errors;

// ---------------------------------------------------------------------------
// Values, places and flows

// Reports a flow error at loc and sets the flag.
void Omb_CfFlowInfo_aerr(seg_t loc, string_t fmt, Omb_pargs args);

// Constructors.
absLval_t Omb_CfFlowInfo_PlaceL(place_t p);
absLval_t Omb_CfFlowInfo_UnknownL();
FlowInfo Omb_CfFlowInfo_BottomFL();
FlowInfo Omb_CfFlowInfo_ReachableFL(flowdict_t d, list_t<reln_t> relns);
flow_env_t Omb_CfFlowInfo_new_flow_env();

// Names of places and positions of members.
string_t Omb_CfFlowInfo_place_err_string(place_t p);
int Omb_CfFlowInfo_get_field_index(type_t t, var_t f);
int Omb_CfFlowInfo_get_field_index_fs(list_t<aggrfield_t> fs, var_t f);

// Orders.
int Omb_CfFlowInfo_root_cmp(root_t r1, root_t r2);
int Omb_CfFlowInfo_pathcon_cmp(pathcon_t p1, pathcon_t p2);
int Omb_CfFlowInfo_path_cmp(list_t<pathcon_t> p1, list_t<pathcon_t> p2);
int Omb_CfFlowInfo_place_cmp(place_t p1, place_t p2);

// The abstract value of a fresh object of a type.
absRval_t Omb_CfFlowInfo_typ_to_absrval(flow_env_t fenv, type_t t, int no_init_bits_only, absRval_t leaf);
absRval_t Omb_CfFlowInfo_i_typ_to_absrval(flow_env_t fenv, int allow_zeroterm, int no_init_bits_only, type_t t,
                                          absRval_t leaf);
Omb_bounded<absRval_t> Omb_CfFlowInfo_aggrfields_to_aggrdict(flow_env_t fenv, list_t<aggrfield_t> fs,
                                                             int no_init_bits_only, absRval_t leaf);
Omb_bounded<absRval_t> Omb_CfFlowInfo_substitute_aggrfields_to_aggrdict(flow_env_t fenv, list_t<tvar_t> tvs,
                                                                        list_t<type_t> targs, list_t<aggrfield_t> fs,
                                                                        int no_init_bits_only, absRval_t leaf);
aggrfield_t Omb_CfFlowInfo_substitute_field(Omb_Core_pair<region_t, Omb_Tcutil_inst_t> *env, aggrfield_t f);

// Consumption of alias-free pointers.
int Omb_CfFlowInfo_is_unique_consumed(exp_t e, int it, absRval_t v, int *needs_unconsume);
absRval_t Omb_CfFlowInfo_make_unique_unconsumed(flow_env_t fenv, absRval_t v);
absRval_t Omb_CfFlowInfo_make_unique_consumed(flow_env_t fenv, Omb_Tcutil_aqual_bnds_t bnds, type_t t, exp_t e, int it,
                                              absRval_t v, int local);

// Place lists (sets under place_cmp) and the places a value points to.
void Omb_CfFlowInfo_add_place(list_t<place_t> *places, place_t p);
void Omb_CfFlowInfo_add_places(list_t<place_t> *places, absRval_t v);

// Replacing leaves, along a path and below it.
absRval_t Omb_CfFlowInfo_insert_place_inner(absRval_t new_val, absRval_t old_val);
Omb_bounded<absRval_t> Omb_CfFlowInfo_aggr_dict_insert(Omb_bounded<absRval_t> members, int i, absRval_t v);
absRval_t Omb_CfFlowInfo_insert_place_outer(list_t<pathcon_t> path, absRval_t old_val, absRval_t new_val);

// Escapes every listed place and what it reaches; the work list is consumed.
flowdict_t Omb_CfFlowInfo_escape_these(flow_env_t fenv, list_t<place_t> *pending, flowdict_t d);

// Whether the place is a prefix of a key of d (steps compared by identity).
template <class V>
int Omb_CfFlowInfo_prefix_of_member(place_t place, dict_t<place_t, V> d) {
  int found = 0;
  Omb_Dict_iter(
      [&](place_t key, V) {
        if (found || Omb_CfFlowInfo_root_cmp(place->root, key->root) != 0) return;
        list_t<pathcon_t> p = place->path, k = key->path;
        for (; p && k && p->hd == k->hd; p = p->tl, k = k->tl) {
        }
        if (p == nullptr) found = 1;
      },
      d);
  return found;
}

// ---------------------------------------------------------------------------
// Initialisation, lookup and escape tests

InitLevel Omb_CfFlowInfo_initlevel_approx(absRval_t v);
InitLevel Omb_CfFlowInfo_initlevel_rec(initlevel_env_t *env, absRval_t v, InitLevel acc);
InitLevel Omb_CfFlowInfo_initlevel(flow_env_t fenv, flowdict_t d, absRval_t v);
absRval_t Omb_CfFlowInfo_lookup_place(flowdict_t d, place_t p);
int Omb_CfFlowInfo_is_rval_unescaped(absRval_t v);
int Omb_CfFlowInfo_is_unescaped(flowdict_t d, place_t p);
int Omb_CfFlowInfo_is_init_pointer(absRval_t v);
flowdict_t Omb_CfFlowInfo_escape_deref(flow_env_t fenv, flowdict_t d, absRval_t v);

// ---------------------------------------------------------------------------
// Assignment

flowdict_t Omb_CfFlowInfo_assign_place(flow_env_t fenv, seg_t loc, flowdict_t d, place_t p, absRval_t new_val);
absRval_t Omb_CfFlowInfo_assign_place_outer(assign_env_t *env, list_t<pathcon_t> path, int depth, absRval_t old_val,
                                            absRval_t new_val);
absRval_t Omb_CfFlowInfo_assign_place_inner(assign_env_t *env, absRval_t old_val, absRval_t new_val);

// As a list filter, keeps the first *n elements.
template <class T>
int Omb_CfFlowInfo_nprefix(int *n, T) {
  if (*n > 0) {
    --*n;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Joins and order

int Omb_CfFlowInfo_contains_local_consumed(absRval_t v);
absRval_t Omb_CfFlowInfo_join_absRval(join_env_t *env, root_t key, absRval_t a, absRval_t b);
absRval_t Omb_CfFlowInfo_join_absRval_tryflow(join_env_t *env, root_t key, absRval_t a, absRval_t b);
FlowInfo Omb_CfFlowInfo_join_flow(flow_env_t fenv, FlowInfo f1, FlowInfo f2);
FlowInfo Omb_CfFlowInfo_join_tryflow(flow_env_t fenv, FlowInfo f1, FlowInfo f2);
Omb_Core_pair<FlowInfo, absRval_t> Omb_CfFlowInfo_join_flow_and_rval(flow_env_t fenv,
                                                                     Omb_Core_pair<FlowInfo, absRval_t> p1,
                                                                     Omb_Core_pair<FlowInfo, absRval_t> p2);
int Omb_CfFlowInfo_absRval_lessthan_approx(root_t key, absRval_t a, absRval_t b);
int Omb_CfFlowInfo_flow_lessthan_approx(FlowInfo f1, FlowInfo f2);
// The value without its names, and the names, innermost first.
Omb_Core_pair<absRval_t, list_t<vardecl_t>> Omb_CfFlowInfo_unname_rval(absRval_t v);

// ---------------------------------------------------------------------------
// Debug printing on standard error; a list prints its elements with pr,
// separated by ", ", then a newline.
void Omb_CfFlowInfo_print_initlevel(InitLevel il);
void Omb_CfFlowInfo_print_root(root_t r);
void Omb_CfFlowInfo_print_path(list_t<pathcon_t> p);
void Omb_CfFlowInfo_print_place(place_t p);
void Omb_CfFlowInfo_print_absrval(absRval_t v);
void Omb_CfFlowInfo_print_flow_mapping(root_t r, absRval_t v);
void Omb_CfFlowInfo_print_flowdict(flowdict_t d);
void Omb_CfFlowInfo_print_flow(FlowInfo f);
template <class T, class F>
void Omb_CfFlowInfo_print_list(F pr, list_t<T> l) {
  for (; l; l = l->tl) {
    pr(l->hd);
    if (l->tl) Omb_fprintf(Omb_stderr, Omb_lit(", "));
  }
  Omb_fprintf(Omb_stderr, Omb_lit("\n"));
}
