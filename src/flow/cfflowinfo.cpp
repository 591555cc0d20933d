// Flow lattice: abstract values of memory per program point, their places, assignment, joins and order, and their debug printing.
#include "cfflowinfo.h"

#include <cstdint>
#include <utility>

#include "absynpp.h"
#include "kinds.h"
#include "list.h"
#include "string.h"
#include "warn.h"

// Keeps, for a program point, what each tracked piece of memory may hold: a dictionary from roots
// (a variable, an allocation, an initial parameter) to abstract values. A place is a root and a
// path of Star and Dot steps; lookups walk that path, and updates rebuild only the values along
// it. Values and their member arrays are shared between flows, so code copies before changing and
// uses pointer equality to notice that nothing changed. When an assignment or a join loses sight
// of an address, its place goes on a pending list, and escape_these must then work that list off
// against the new dictionary.
int Omb_CfFlowInfo_anal_error = 0;
// The region that mk and new_members allocate in, so values built here last no longer than it
// does. The shared constants of a flow environment are made with Omb_Absyn_mk instead.
region_t Omb_CfFlowInfo_value_region = nullptr;
unsigned Omb_CfFlowInfo_value_region_epoch = 0;
// A count, not a flag: while it is above zero, Omb_CfFlowInfo_aerr records errors but prints none.
int Omb_CfFlowInfo_quiet_errors = 0;

// Clears the error mark alone; the region, its epoch and the quiet count keep their values.
void Omb_CfFlowInfo_reset_run_state() { Omb_CfFlowInfo_anal_error = 0; }

const Omb_CfFlowInfo_IsZero Omb_CfFlowInfo_IsZero_val;

namespace {

using Rval = Omb_CfFlowInfo_AbsRval;
using Aggr = Omb_CfFlowInfo_Aggregate;
using Consumed = Omb_CfFlowInfo_Consumed;
using Named = Omb_CfFlowInfo_NamedLocation;

// Gives null when v is of another variant, so the tests below double as casts.
template <class V>
V *as(absRval_t v) {
  return Omb_Absyn_dyn<V>(v);
}

template <class V, class... A>
absRval_t mk(A &&...fields) {
  return Omb_CfFlowInfo_rmk<V, Rval>(Omb_CfFlowInfo_value_region, std::forward<A>(fields)...);
}
// For a union, fieldnum is the member known to be current, or -1 when none is known. The array may
// be shared with other values, so it must not be written to once it is in one.
absRval_t mk_aggr(bool is_union, int fieldnum, Omb_bounded<absRval_t> members) {
  return mk<Aggr>(is_union, fieldnum, members);
}
absRval_t mk_consumed(exp_t e, int it, absRval_t v, bool local) { return mk<Consumed>(e, it, v, local); }
absRval_t mk_named(vardecl_t vd, absRval_t v) { return mk<Named>(vd, v); }
absRval_t mk_unique(absRval_t pointee) { return mk<Omb_CfFlowInfo_UniquePtr>(pointee); }

// The slots are not filled here: the caller must write all n of them before the array goes into a
// value.
Omb_bounded<absRval_t> new_members(std::size_t n) {
  auto *p = static_cast<absRval_t *>(Omb_Region_malloc(Omb_CfFlowInfo_value_region, n * sizeof(absRval_t)));
  return Omb_bounded<absRval_t>::of(p, n);
}
// Only the slots are new; the member values themselves stay shared with the source.
Omb_bounded<absRval_t> copy_members(Omb_bounded<absRval_t> m) {
  Omb_bounded<absRval_t> c = new_members(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) c[i] = m[i];
  return c;
}

// An empty name counts as no name. Such fields keep their slot, so positions still match the
// declaration.
bool has_name(aggrfield_t f) { return f->name && Omb_strlen(*f->name) > 0; }

// Tests the content rather than comparing with fenv->unknown_all, so an equal node made elsewhere
// is recognised too.
bool is_leaf_unknown_all(absRval_t v) {
  auto *u = as<Omb_CfFlowInfo_Unknown>(v);
  return u && u->il == Omb_CfFlowInfo_AllIL;
}

// Member list and kind of an aggregate type with members, or null.
list_t<aggrfield_t> *aggr_fields(type_t t, bool *is_union) {
  // The out parameter is_union is written only when a list is returned; callers must not rely on
  // it after null.
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    if (ac->info.tag != Omb_Absyn_KnownAggr_tag) return nullptr;
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    // An aggregate declared without a body has no members to track.
    if (ad->impl == nullptr) return nullptr;
    *is_union = ad->kind == Omb_Absyn_UnionA;
    return &ad->impl->fields;
  }
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    *is_union = an->kind == Omb_Absyn_UnionA;
    return &an->fields;
  }
  return nullptr;
}

InitLevel level_in(join_env_t *env, flowdict_t d, absRval_t v) { return Omb_CfFlowInfo_initlevel(env->fenv, d, v); }

// The join of two values that have no better common form: by their levels.
absRval_t join_by_levels(join_env_t *env, absRval_t a, absRval_t b) {
  // Each value is measured in its own side's dictionary, because an address in it names a place
  // whose contents may differ between d1 and d2. One uninitialised side is enough to make the
  // result uninitialised.
  bool all = level_in(env, env->d1, a) == Omb_CfFlowInfo_AllIL && level_in(env, env->d2, b) == Omb_CfFlowInfo_AllIL;
  flow_env_t fe = env->fenv;
  // Escape wins over a plain unknown: Esc(AllIL) joined with Unknown(NoneIL) gives esc_none.
  // Dropping it would let an escaped location be treated as tracked again.
  if (Omb_Absyn_is<Omb_CfFlowInfo_Esc>(a) || Omb_Absyn_is<Omb_CfFlowInfo_Esc>(b))
    return all ? fe->esc_all : fe->esc_none;
  return all ? fe->unknown_all : fe->unknown_none;
}

absRval_t notzero_by_level(join_env_t *env, flowdict_t d, absRval_t v) {
  // The lattice has no value for "not zero but uninitialised", so the non-zero fact is given up
  // when the level is not AllIL.
  return level_in(env, d, v) == Omb_CfFlowInfo_AllIL ? env->fenv->notzeroall : env->fenv->unknown_none;
}

FlowInfo join_flows(flow_env_t fenv, FlowInfo f1, FlowInfo f2, bool tryflow) {
  // An unreachable side contributes nothing. These tests come first because a BottomFL flow has no
  // dictionary to read.
  if (f1.tag == Omb_CfFlowInfo_BottomFL_tag) return f2;
  if (f2.tag == Omb_CfFlowInfo_BottomFL_tag) return f1;
  if (f1.d.tree == f2.d.tree && f1.relns == f2.relns) return f1;
  // When one flow is already below the other, the upper one is their join. Returning it as it
  // stands keeps its tree shared, which lets later pointer comparisons succeed.
  if (Omb_CfFlowInfo_flow_lessthan_approx(f1, f2)) return f2;
  if (Omb_CfFlowInfo_flow_lessthan_approx(f2, f1)) return f1;
  // Collects the places whose addresses the joined values no longer name; the value joins fill it
  // through env.
  list_t<place_t> pending = nullptr;
  join_env_t env{fenv, &pending, f1.d, f2.d, tryflow};
  flowdict_t d = tryflow ? Omb_Dict_intersect_shared_c(Omb_CfFlowInfo_join_absRval_tryflow, &env, f1.d, f2.d)
                         : Omb_Dict_intersect_shared_c(Omb_CfFlowInfo_join_absRval, &env, f1.d, f2.d);
  list_t<reln_t> relns = Omb_Relations_join_relns(Omb_Core_heap_region, f1.relns, f2.relns);
  // The escapes must be applied to the joined dictionary, after the whole join: during it, the
  // values of d1 and d2 are still needed to work out levels.
  return Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_escape_these(fenv, &pending, d), relns);
}

}  // namespace

// ---------------------------------------------------------------------------
// Values, places and flows

void Omb_CfFlowInfo_aerr(seg_t loc, string_t fmt, Omb_pargs args) {
  // Set before the quiet test, so that a pass run with printing off still learns that the analysis
  // failed.
  Omb_CfFlowInfo_anal_error = 1;
  if (Omb_CfFlowInfo_quiet_errors > 0) return;
  Omb_Warn_verr(loc, fmt, args);
}

absLval_t Omb_CfFlowInfo_PlaceL(place_t p) { return {Omb_CfFlowInfo_PlaceL_tag, p}; }
absLval_t Omb_CfFlowInfo_UnknownL() { return {Omb_CfFlowInfo_UnknownL_tag, nullptr}; }

// Stands for a point that control does not reach. Its dictionary and relations are empty fillers,
// so test the tag before using them.
FlowInfo Omb_CfFlowInfo_BottomFL() { return {Omb_CfFlowInfo_BottomFL_tag, {}, nullptr}; }
FlowInfo Omb_CfFlowInfo_ReachableFL(flowdict_t d, list_t<reln_t> relns) {
  return {Omb_CfFlowInfo_ReachableFL_tag, d, relns};
}

flow_env_t Omb_CfFlowInfo_new_flow_env() {
  // The place of no allocation in particular: a null constant of no type.
  static Omb_Absyn_Exp dummy_exp{nullptr, &Omb_Absyn_null_const_val, 0, &Omb_Absyn_EmptyAnnot_val};
  // The expression is static because root_cmp compares allocation roots by expression address: the
  // dummy roots of all environments therefore compare equal, and the address stays valid after
  // this call.
  root_t dummy_root = Omb_Absyn_mk<Omb_CfFlowInfo_MallocPt>(&dummy_exp, Omb_Absyn_void_type);
  // The arguments are positional and must follow the field order of FlowEnv. Sharing one node for
  // each constant is what makes the a == b shortcut in the join and the order hit so often.
  return Omb_new<Omb_CfFlowInfo_FlowEnv>(
      Omb_Absyn_mk<Omb_CfFlowInfo_Zero>(), Omb_Absyn_mk<Omb_CfFlowInfo_NotZeroAll>(),
      Omb_Absyn_mk<Omb_CfFlowInfo_Unknown>(Omb_CfFlowInfo_NoneIL),
      Omb_Absyn_mk<Omb_CfFlowInfo_Unknown>(Omb_CfFlowInfo_AllIL),
      Omb_Absyn_mk<Omb_CfFlowInfo_Esc>(Omb_CfFlowInfo_NoneIL), Omb_Absyn_mk<Omb_CfFlowInfo_Esc>(Omb_CfFlowInfo_AllIL),
      Omb_Dict_empty<root_t, absRval_t>(Omb_CfFlowInfo_root_cmp), Omb_new<Omb_CfFlowInfo_Place>(dummy_root, nullptr));
}

string_t Omb_CfFlowInfo_place_err_string(place_t p) {
  auto *vr = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(p->root);
  // Only variables have a name to show in a message, so a place with another kind of root must not
  // be passed in.
  if (vr == nullptr) Omb_Warn_impos(Omb_lit("error locations not for VarRoots"));
  string_t name = Omb_Absynpp_qvar2string(vr->vd->name);
  // The path itself is not spelled out: x alone gives "x", while x followed by any steps gives
  // "reachable from x".
  if (p->path == nullptr) return name;
  return Omb_aprintf(Omb_lit("reachable from %s"), Omb_String_pa(name));
}

// The position found is also the slot in an Aggr's member array, since aggrfields_to_aggrdict
// makes one slot for each field in list order. A name that is not in the list is an internal
// error.
int Omb_CfFlowInfo_get_field_index_fs(list_t<aggrfield_t> fs, var_t f) {
  int i = Omb_Absyn_field_position(fs, f);
  if (i < 0) Omb_Warn_impos(Omb_lit("get_field_index_fs failed: %s"), Omb_String_pa(*f));
  return i;
}

// Type arguments play no part, because they do not change field positions. The aggregate's body
// must be known, as the declaration's fields are read directly.
int Omb_CfFlowInfo_get_field_index(type_t t, var_t f) {
  t = Omb_Absyn_compress(t);
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t))
    return Omb_CfFlowInfo_get_field_index_fs(Omb_Absyn_get_known_aggrdecl(ac->info)->impl->fields, f);
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) return Omb_CfFlowInfo_get_field_index_fs(an->fields, f);
  Omb_Warn_impos(Omb_lit("get_field_index failed: %s"), Omb_String_pa(Omb_Absynpp_typ2string(t)));
}

namespace {

// The order of the two addresses, as Omb_Core_ptrcmp gives it, without its
// call: dictionary operations compare roots at every step.
int address_cmp(const void *a, const void *b) {
  // Converted to integers first because C++ leaves < and > on unrelated pointers without a
  // dependable order.
  auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  return x == y ? 0 : (x > y ? 1 : -1);
}

}  // namespace

// Orders by kind, then by the identity of the declaration or expression rather than its text, so
// two variables with the same name stay distinct roots. The order rests on addresses: it holds
// within a process but may differ between runs.
int Omb_CfFlowInfo_root_cmp(root_t r1, root_t r2) {
  if (r1 == r2) return 0;
  if (r1->tag != r2->tag) return r1->tag < r2->tag ? -1 : 1;
  switch (r1->tag) {
    case Omb_CfFlowInfo_VarRoot::tag_value:
      return address_cmp(static_cast<Omb_CfFlowInfo_VarRoot *>(r1)->vd, static_cast<Omb_CfFlowInfo_VarRoot *>(r2)->vd);
    case Omb_CfFlowInfo_MallocPt::tag_value:
      return address_cmp(static_cast<Omb_CfFlowInfo_MallocPt *>(r1)->e, static_cast<Omb_CfFlowInfo_MallocPt *>(r2)->e);
    // InitParam is the remaining kind and has an index, so it is compared by number. A new kind of
    // root would need a case of its own before this cast.
    default:
      return Omb_Core_intcmp(static_cast<Omb_CfFlowInfo_InitParam *>(r1)->i,
                             static_cast<Omb_CfFlowInfo_InitParam *>(r2)->i);
  }
}

// A Star sorts before every Dot, two Stars are equal, and Dots go by index: Star, Dot 0, Dot 3.
int Omb_CfFlowInfo_pathcon_cmp(pathcon_t p1, pathcon_t p2) {
  auto *d1 = Omb_Absyn_dyn<Omb_CfFlowInfo_Dot>(p1);
  auto *d2 = Omb_Absyn_dyn<Omb_CfFlowInfo_Dot>(p2);
  if (d1 == nullptr) return d2 == nullptr ? 0 : -1;
  if (d2 == nullptr) return 1;
  return Omb_Core_intcmp(d1->i, d2->i);
}

int Omb_CfFlowInfo_path_cmp(list_t<pathcon_t> p1, list_t<pathcon_t> p2) {
  return Omb_List_list_cmp(Omb_CfFlowInfo_pathcon_cmp, p1, p2);
}

// Shared places are settled by pointer; otherwise the root decides, and the path only between
// equal roots.
int Omb_CfFlowInfo_place_cmp(place_t p1, place_t p2) {
  if (p1 == p2) return 0;
  int c = Omb_CfFlowInfo_root_cmp(p1->root, p2->root);
  return c != 0 ? c : Omb_CfFlowInfo_path_cmp(p1->path, p2->path);
}

// Passes 1 for allow_zeroterm, which the recursion below replaces by 0, so that allowance covers
// the outermost type alone.
absRval_t Omb_CfFlowInfo_typ_to_absrval(flow_env_t fenv, type_t t, int no_init_bits_only, absRval_t leaf) {
  return Omb_CfFlowInfo_i_typ_to_absrval(fenv, 1, no_init_bits_only, t, leaf);
}

// Builds the starting value of a t: aggregates with known members are opened up into an Aggr, and
// everything else becomes leaf or a constant that fits the type better. Values for nested types
// are made by the same rules.
absRval_t Omb_CfFlowInfo_i_typ_to_absrval(flow_env_t fenv, int allow_zeroterm, int no_init_bits_only, type_t t,
                                          absRval_t leaf) {
  // The members of such a union are not tracked one by one; the whole counts as initialised with
  // unknown contents, whatever leaf is.
  if (Omb_Absyn_is_nontagged_nonrequire_union_type(t)) return fenv->unknown_all;
  t = Omb_Absyn_compress(t);
  if (auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(t)) {
    if (Omb_Absyn_is<Omb_Absyn_TagCon>(app->con) && app->args) return leaf;
    if (auto *df = Omb_Absyn_dyn<Omb_Absyn_DatatypeFieldCon>(app->con);
        df && df->info.tag == Omb_Absyn_KnownDatatypefield_tag) {
      list_t<Omb_Absyn_tqtype_t> typs = df->info.KnownDatatypefield.tuf->typs;
      if (typs == nullptr) return leaf;
      // Slot 0 is the tag, so the value at position k, counted from 0, lives in slot k + 1: two
      // values need three slots.
      Omb_bounded<absRval_t> m = new_members(1 + static_cast<std::size_t>(Omb_List_length(typs)));
      m[0] = leaf;  // the tag slot
      int i = 1;
      for (; typs; typs = typs->tl, ++i)
        m[i] = Omb_CfFlowInfo_i_typ_to_absrval(fenv, 0, no_init_bits_only, typs->hd->f1, leaf);
      return mk_aggr(false, -1, m);
    }
    if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con); ac && ac->info.tag == Omb_Absyn_KnownAggr_tag) {
      aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
      // Without a body there is nothing to open up, and control goes on to the general rule at the
      // end.
      if (ad->impl) {
        bool is_union = ad->kind == Omb_Absyn_UnionA;
        // The member calls take is_union as their no_init_bits_only, not the value this call was
        // given. A plain bits-only member of a struct thus starts as unknown_all even under an
        // uninitialised leaf, while the same member of a union gets leaf.
        Omb_bounded<absRval_t> m = app->args
                                       ? Omb_CfFlowInfo_substitute_aggrfields_to_aggrdict(
                                             fenv, ad->tvs, app->args, ad->impl->fields, is_union, leaf)
                                       : Omb_CfFlowInfo_aggrfields_to_aggrdict(fenv, ad->impl->fields, is_union, leaf);
        return mk_aggr(is_union, -1, m);
      }
    }
  } else if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    bool is_union = an->kind == Omb_Absyn_UnionA;
    return mk_aggr(is_union, -1, Omb_CfFlowInfo_aggrfields_to_aggrdict(fenv, an->fields, is_union, leaf));
  } else if (auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t)) {
    // Zero-terminated arrays are settled here and must not reach the bits-only rule at the end.
    // Nested in an aggregate they get leaf, so an uninitialised one is noticed; only an outermost
    // one with bits-only elements may count as initialised.
    if (Omb_Tcutil_force_type2bool(0, at->zero_term)) {
      if (allow_zeroterm && !no_init_bits_only && Omb_Tcutil_is_bits_only_type(at->elt_type)) return fenv->unknown_all;
      return leaf;
    }
  } else if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) {
    // An initialised pointer of a type that excludes null is known to be non-zero. With an
    // uninitialised leaf that conclusion would be wrong, hence the test on leaf.
    if (!Omb_Tcutil_force_type2bool(0, pt->nullable) && is_leaf_unknown_all(leaf)) return fenv->notzeroall;
  }
  // Types made of bits only may be read before they are set, so they count as initialised unless
  // the caller asks for strict tracking.
  if (!no_init_bits_only && Omb_Tcutil_is_bits_only_type(t)) return fenv->unknown_all;
  return leaf;
}

// Nameless fields get unknown_all: no program text can initialise them by name, and any other
// value could make the whole aggregate look uninitialised for good.
Omb_bounded<absRval_t> Omb_CfFlowInfo_aggrfields_to_aggrdict(flow_env_t fenv, list_t<aggrfield_t> fs,
                                                             int no_init_bits_only, absRval_t leaf) {
  Omb_bounded<absRval_t> m = new_members(static_cast<std::size_t>(Omb_List_length(fs)));
  int i = 0;
  for (; fs; fs = fs->tl, ++i)
    m[i] = has_name(fs->hd) ? Omb_CfFlowInfo_i_typ_to_absrval(fenv, 0, no_init_bits_only, fs->hd->type, leaf)
                            : fenv->unknown_all;
  return m;
}

aggrfield_t Omb_CfFlowInfo_substitute_field(Omb_Core_pair<region_t, Omb_Tcutil_inst_t> *env, aggrfield_t f) {
  region_t r = env->f0;
  // The requires clause is optional, and null stays null. It is substituted like the type because
  // it may mention the same type variables.
  exp_opt_t req = f->requires_clause ? Omb_Tcutil_rsubsexp(r, env->f1, f->requires_clause) : nullptr;
  return Omb_rnew<Omb_Absyn_Aggrfield>(r, f->name, f->tq, Omb_Tcutil_rsubstitute(r, env->f1, f->type), f->width,
                                       f->attributes, req);
}

Omb_bounded<absRval_t> Omb_CfFlowInfo_substitute_aggrfields_to_aggrdict(flow_env_t fenv, list_t<tvar_t> tvs,
                                                                        list_t<type_t> targs, list_t<aggrfield_t> fs,
                                                                        int no_init_bits_only, absRval_t leaf) {
  // The instantiation and the substituted fields are temporary and end with this scope. The
  // resulting values do not, since new_members and mk allocate in the value region.
  Omb_Region_scope scope;
  region_t r = scope;
  Omb_Tcutil_inst_t inst = nullptr;
  for (; tvs && targs; tvs = tvs->tl, targs = targs->tl) {
    // Effect parameters are left out of the instantiation. The loop still moves past them in both
    // lists, so the later parameters keep their own arguments.
    if (Omb_Kinds_tvar_kind(tvs->hd, Omb_Kinds_bk)->kind == Omb_Absyn_EffKind) continue;
    inst = Omb_List_rcons(r, Omb_rnew<Omb_Core_pair<tvar_t, type_t>>(r, tvs->hd, targs->hd), inst);
  }
  // With nothing to substitute, the declared fields are used as they are. Otherwise the list,
  // built front first, is put back in parameter order before use.
  if (inst) {
    inst = Omb_List_imp_rev(inst);
    Omb_Core_pair<region_t, Omb_Tcutil_inst_t> env{r, inst};
    fs = Omb_List_rmap_c(r, Omb_CfFlowInfo_substitute_field, &env, fs);
  }
  // Must run before the scope ends, because fs may point into its region.
  return Omb_CfFlowInfo_aggrfields_to_aggrdict(fenv, fs, no_init_bits_only, leaf);
}

// Answers 1 when v, or a part of it, was consumed by another expression or in another iteration.
// If e consumed it in iteration 2, asking with (e, 2) gives 0 and sets needs_unconsume, while (e,
// 3) gives 1. The flag is only ever set here, so the caller must clear it first.
int Omb_CfFlowInfo_is_unique_consumed(exp_t e, int it, absRval_t v, int *needs_unconsume) {
  switch (v->tag) {
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      // Only the current member of a union matters once it is known; marks in the others are
      // stale.
      if (a->is_union && a->fieldnum != -1)
        return Omb_CfFlowInfo_is_unique_consumed(e, it, a->members[a->fieldnum], needs_unconsume);
      for (std::size_t i = 0; i < a->members.size(); ++i)
        if (Omb_CfFlowInfo_is_unique_consumed(e, it, a->members[i], needs_unconsume)) return 1;
      return 0;
    }
    case Consumed::tag_value: {
      auto *c = static_cast<Consumed *>(v);
      if (c->consumer != e || c->iteration != it) return 1;
      *needs_unconsume = 1;
      return 0;
    }
    case Named::tag_value:
      return Omb_CfFlowInfo_is_unique_consumed(e, it, static_cast<Named *>(v)->value, needs_unconsume);
    default: return 0;
  }
}

// Takes off the Consumed marks, nested ones too, and uncovers the values they kept. Pointees of
// unique pointers are not entered. When nothing was marked, v itself comes back, so callers can
// compare pointers.
absRval_t Omb_CfFlowInfo_make_unique_unconsumed(flow_env_t fenv, absRval_t v) {
  switch (v->tag) {
    case Consumed::tag_value: return Omb_CfFlowInfo_make_unique_unconsumed(fenv, static_cast<Consumed *>(v)->value);
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      Omb_bounded<absRval_t> m = a->members;
      for (std::size_t i = 0; i < a->members.size(); ++i) {
        absRval_t r = Omb_CfFlowInfo_make_unique_unconsumed(fenv, a->members[i]);
        if (r == a->members[i]) continue;
        // The array is copied at the first member that changes, and later changes go into the same
        // copy. Comparing with a->members[i] rather than m[i] keeps the test against the original.
        if (m == a->members) m = copy_members(a->members);
        m[i] = r;
      }
      return m == a->members ? v : mk_aggr(a->is_union, a->fieldnum, m);
    }
    case Named::tag_value: {
      auto *n = static_cast<Named *>(v);
      absRval_t r = Omb_CfFlowInfo_make_unique_unconsumed(fenv, n->value);
      return r == n->value ? v : mk_named(n->vd, r);
    }
    default: return v;
  }
}

// Marks the no-alias pointers in v as consumed by e in iteration it, guided by the type t. The old
// value stays inside the mark, so make_unique_unconsumed can bring it back.
absRval_t Omb_CfFlowInfo_make_unique_consumed(flow_env_t fenv, Omb_Tcutil_aqual_bnds_t bnds, type_t t, exp_t e, int it,
                                              absRval_t v, int local) {
  if (auto *n = as<Named>(v)) {
    absRval_t r = Omb_CfFlowInfo_make_unique_consumed(fenv, bnds, t, e, it, n->value, local);
    return r == n->value ? v : mk_named(n->vd, r);
  }
  t = Omb_Absyn_compress(t);
  // An aggregate with no body shows no pointers to mark, so its value is left alone.
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t);
      ac && ac->info.tag == Omb_Absyn_KnownAggr_tag && Omb_Absyn_get_known_aggrdecl(ac->info)->impl == nullptr)
    return v;
  bool is_union = false;
  list_t<aggrfield_t> *fields = aggr_fields(t, &is_union);
  if (auto *a = as<Aggr>(v); a && fields) {
    // Member types are read as declared: the type arguments are not put in.
    Omb_bounded<absRval_t> m = copy_members(a->members);
    int i = 0;
    // The loop stops at the shorter of the field list and the member array. Nameless fields are
    // skipped, but still advance i.
    for (list_t<aggrfield_t> fs = *fields; fs && static_cast<std::size_t>(i) < m.size(); fs = fs->tl, ++i)
      if (has_name(fs->hd)) m[i] = Omb_CfFlowInfo_make_unique_consumed(fenv, bnds, fs->hd->type, e, it, m[i], local);
    return mk_aggr(a->is_union, a->fieldnum, m);
  }
  if (Omb_Tcutil_is_noalias_pointer(bnds, t, 0)) return mk_consumed(e, it, v, local);
  return v;
}

void Omb_CfFlowInfo_add_place(list_t<place_t> *places, place_t p) {
  // The list works as a set. Comparing by content matters because equal places may be separate
  // objects, and a duplicate would only be escaped twice.
  for (list_t<place_t> l = *places; l; l = l->tl)
    if (Omb_CfFlowInfo_place_cmp(l->hd, p) == 0) return;
  *places = Omb_List_cons(p, *places);
}

// Gathers the places whose addresses v holds directly, through aggregates, marks and names. What
// those places hold in turn is not followed here; escape_these does that as it works through the
// list.
void Omb_CfFlowInfo_add_places(list_t<place_t> *places, absRval_t v) {
  switch (v->tag) {
    case Omb_CfFlowInfo_AddrOf::tag_value:
      Omb_CfFlowInfo_add_place(places, static_cast<Omb_CfFlowInfo_AddrOf *>(v)->place);
      return;
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      for (std::size_t i = 0; i < a->members.size(); ++i) Omb_CfFlowInfo_add_places(places, a->members[i]);
      return;
    }
    case Consumed::tag_value: Omb_CfFlowInfo_add_places(places, static_cast<Consumed *>(v)->value); return;
    case Named::tag_value: Omb_CfFlowInfo_add_places(places, static_cast<Named *>(v)->value); return;
    default: return;
  }
}

// Puts new_val at the leaves of old_val and keeps its shape, so later Dot steps still find
// members. A struct of two members overwritten with esc_all becomes a struct of two esc_all
// members, not a single Esc.
absRval_t Omb_CfFlowInfo_insert_place_inner(absRval_t new_val, absRval_t old_val) {
  switch (old_val->tag) {
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(old_val);
      Omb_bounded<absRval_t> m = new_members(a->members.size());
      for (std::size_t i = 0; i < m.size(); ++i) m[i] = Omb_CfFlowInfo_insert_place_inner(new_val, a->members[i]);
      // After a blanket overwrite no member of a union is known to be the current one, hence -1.
      return mk_aggr(a->is_union, -1, m);
    }
    case Consumed::tag_value: {
      auto *c = static_cast<Consumed *>(old_val);
      return mk_consumed(c->consumer, c->iteration, Omb_CfFlowInfo_insert_place_inner(new_val, c->value), c->local);
    }
    case Named::tag_value: {
      auto *n = static_cast<Named *>(old_val);
      return mk_named(n->vd, Omb_CfFlowInfo_insert_place_inner(new_val, n->value));
    }
    default: return new_val;
  }
}

// Returns the very same array when slot i already holds v; callers compare arrays to see whether
// the enclosing value must be rebuilt.
Omb_bounded<absRval_t> Omb_CfFlowInfo_aggr_dict_insert(Omb_bounded<absRval_t> members, int i, absRval_t v) {
  if (members[i] == v) return members;
  Omb_bounded<absRval_t> m = copy_members(members);
  m[i] = v;
  return m;
}

// Follows path down to the place, overwrites what is there, and rebuilds the values passed on the
// way up. If the part below comes back unchanged, the old value is returned and stays shared.
absRval_t Omb_CfFlowInfo_insert_place_outer(list_t<pathcon_t> path, absRval_t old_val, absRval_t new_val) {
  if (path == nullptr) return Omb_CfFlowInfo_insert_place_inner(new_val, old_val);
  // A name is not a step of the path, so the whole path goes on to the value inside.
  if (auto *n = as<Named>(old_val)) {
    absRval_t r = Omb_CfFlowInfo_insert_place_outer(path, n->value, new_val);
    return r == n->value ? old_val : mk_named(n->vd, r);
  }
  if (auto *u = as<Omb_CfFlowInfo_UniquePtr>(old_val); u && Omb_Absyn_is<Omb_CfFlowInfo_Star>(path->hd)) {
    absRval_t r = Omb_CfFlowInfo_insert_place_outer(path->tl, u->pointee, new_val);
    return r == u->pointee ? old_val : mk_unique(r);
  }
  if (auto *a = as<Aggr>(old_val)) {
    if (auto *d = Omb_Absyn_dyn<Omb_CfFlowInfo_Dot>(path->hd)) {
      absRval_t r = Omb_CfFlowInfo_insert_place_outer(path->tl, a->members[d->i], new_val);
      Omb_bounded<absRval_t> m = Omb_CfFlowInfo_aggr_dict_insert(a->members, d->i, r);
      return m == a->members ? old_val : mk_aggr(a->is_union, -1, m);
    }
  }
  Omb_Warn_impos(Omb_lit("bad insert place"));
}

flowdict_t Omb_CfFlowInfo_escape_these(flow_env_t fenv, list_t<place_t> *pending, flowdict_t d) {
  // Escaping spreads: what an escaped place pointed to escapes too. Cycles come to an end because
  // an escaped place no longer holds addresses: if x holds &y and y holds &x, x is escaped, then
  // y, and the second visit to x adds nothing.
  while (*pending) {
    place_t p = (*pending)->hd;
    *pending = (*pending)->tl;
    absRval_t old_val;
    try {
      old_val = Omb_CfFlowInfo_lookup_place(d, p);
    } catch (const Omb_Dict_Absent &) {
      // A place whose root is not in this dictionary has no value to escape.
      continue;
    }
    // The level has to be worked out before the place is overwritten, since it is read from the
    // old value and from the places that value points to.
    absRval_t esc = Omb_CfFlowInfo_initlevel(fenv, d, old_val) == Omb_CfFlowInfo_AllIL ? fenv->esc_all : fenv->esc_none;
    // Likewise taken from the old value: after the overwrite, the addresses it held would be lost
    // and their places would stay tracked.
    Omb_CfFlowInfo_add_places(pending, old_val);
    absRval_t root_val = Omb_Dict_lookup(d, p->root);
    d = Omb_Dict_insert(d, p->root, Omb_CfFlowInfo_insert_place_outer(p->path, root_val, esc));
  }
  return d;
}

// ---------------------------------------------------------------------------
// Initialisation, lookup and escape tests

InitLevel Omb_CfFlowInfo_initlevel_approx(absRval_t v) {
  // Gives a level without a dictionary, so it takes only values that need no lookup. Addresses,
  // unique pointers, aggregates and names must be dealt with by the caller first. A consumed value
  // counts as uninitialised whatever is inside it.
  switch (v->tag) {
    case Omb_CfFlowInfo_Zero::tag_value:
    case Omb_CfFlowInfo_NotZeroAll::tag_value: return Omb_CfFlowInfo_AllIL;
    case Omb_CfFlowInfo_Unknown::tag_value: return static_cast<Omb_CfFlowInfo_Unknown *>(v)->il;
    case Omb_CfFlowInfo_Esc::tag_value: return static_cast<Omb_CfFlowInfo_Esc *>(v)->il;
    case Consumed::tag_value: return Omb_CfFlowInfo_NoneIL;
    default: Omb_Warn_impos(Omb_lit("initlevel_approx"));
  }
}

// acc is the level found so far; once it is NoneIL nothing can raise it, and the walk stops.
InitLevel Omb_CfFlowInfo_initlevel_rec(initlevel_env_t *env, absRval_t v, InitLevel acc) {
  if (acc == Omb_CfFlowInfo_NoneIL) return Omb_CfFlowInfo_NoneIL;
  switch (v->tag) {
    case Omb_CfFlowInfo_AddrOf::tag_value: {
      place_t p = static_cast<Omb_CfFlowInfo_AddrOf *>(v)->place;
      // A place already on the current chain is taken as initialised, which ends cycles: a place
      // holding only its own address comes out AllIL. Nothing is missed, as the outer visit to
      // that place is still checking its contents.
      for (list_t<place_t> s = env->seen; s; s = s->tl)
        if (Omb_CfFlowInfo_place_cmp(s->hd, p) == 0) return Omb_CfFlowInfo_AllIL;
      list_t<place_t> outer = env->seen;
      env->seen = Omb_List_cons(p, outer);
      InitLevel r = Omb_CfFlowInfo_initlevel_rec(env, Omb_CfFlowInfo_lookup_place(env->d, p), Omb_CfFlowInfo_AllIL);
      // Restoring the list makes it hold the current chain only, not every place ever visited.
      env->seen = outer;
      return r;
    }
    case Omb_CfFlowInfo_UniquePtr::tag_value:
      return Omb_CfFlowInfo_initlevel_rec(env, static_cast<Omb_CfFlowInfo_UniquePtr *>(v)->pointee,
                                          Omb_CfFlowInfo_AllIL);
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      // With no member known to be current, one fully initialised member is enough for the union.
      if (a->is_union && a->fieldnum == -1) {
        for (std::size_t i = 0; i < a->members.size(); ++i)
          if (Omb_CfFlowInfo_initlevel_rec(env, a->members[i], Omb_CfFlowInfo_AllIL) == Omb_CfFlowInfo_AllIL)
            return Omb_CfFlowInfo_AllIL;
        return Omb_CfFlowInfo_NoneIL;
      }
      if (a->is_union) return Omb_CfFlowInfo_initlevel_rec(env, a->members[a->fieldnum], Omb_CfFlowInfo_AllIL);
      InitLevel l = Omb_CfFlowInfo_AllIL;
      // The running level is passed along: for members AllIL, NoneIL, AllIL it drops at the
      // second, and the third returns at once.
      for (std::size_t i = 0; i < a->members.size(); ++i) l = Omb_CfFlowInfo_initlevel_rec(env, a->members[i], l);
      return l;
    }
    case Named::tag_value: return Omb_CfFlowInfo_initlevel_rec(env, static_cast<Named *>(v)->value, acc);
    default: return Omb_CfFlowInfo_initlevel_approx(v);
  }
}

InitLevel Omb_CfFlowInfo_initlevel(flow_env_t, flowdict_t d, absRval_t v) {
  initlevel_env_t env{d, nullptr};
  return Omb_CfFlowInfo_initlevel_rec(&env, v, Omb_CfFlowInfo_AllIL);
}

// Throws Omb_Dict_Absent when the root is not in d, which escape_these relies on. A path that does
// not fit the value's shape is an internal error.
absRval_t Omb_CfFlowInfo_lookup_place(flowdict_t d, place_t p) {
  absRval_t v = Omb_Dict_lookup(d, p->root);
  // The loop has no step of its own because marks and names are peeled off without using up the
  // path. They are peeled only while steps remain, so the result may still be a Consumed or Named
  // value, and the caller can see the mark.
  for (list_t<pathcon_t> path = p->path; path;) {
    pathcon_t step = path->hd;
    if (auto *c = as<Consumed>(v)) {
      v = c->value;
    } else if (auto *n = as<Named>(v)) {
      v = n->value;
    } else if (auto *u = as<Omb_CfFlowInfo_UniquePtr>(v); u && Omb_Absyn_is<Omb_CfFlowInfo_Star>(step)) {
      v = u->pointee;
      path = path->tl;
    } else if (auto *a = as<Aggr>(v); a && Omb_Absyn_is<Omb_CfFlowInfo_Dot>(step)) {
      v = a->members[static_cast<Omb_CfFlowInfo_Dot *>(step)->i];
      path = path->tl;
    } else {
      Omb_Warn_impos(Omb_lit("bad lookup_place"));
    }
  }
  return v;
}

// One escaped part makes the whole escaped. Pointers count as unescaped whatever they point to, as
// only v's own storage is judged.
int Omb_CfFlowInfo_is_rval_unescaped(absRval_t v) {
  switch (v->tag) {
    case Omb_CfFlowInfo_Esc::tag_value: return 0;
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      if (a->is_union && a->fieldnum != -1) return Omb_CfFlowInfo_is_rval_unescaped(a->members[a->fieldnum]);
      for (std::size_t i = 0; i < a->members.size(); ++i)
        if (!Omb_CfFlowInfo_is_rval_unescaped(a->members[i])) return 0;
      return 1;
    }
    case Consumed::tag_value: return Omb_CfFlowInfo_is_rval_unescaped(static_cast<Consumed *>(v)->value);
    case Named::tag_value: return Omb_CfFlowInfo_is_rval_unescaped(static_cast<Named *>(v)->value);
    default: return 1;
  }
}

int Omb_CfFlowInfo_is_unescaped(flowdict_t d, place_t p) {
  return Omb_CfFlowInfo_is_rval_unescaped(Omb_CfFlowInfo_lookup_place(d, p));
}

// Names are looked through but Consumed marks are not, so a consumed pointer gives 0.
int Omb_CfFlowInfo_is_init_pointer(absRval_t v) {
  if (auto *n = as<Named>(v)) return Omb_CfFlowInfo_is_init_pointer(n->value);
  return Omb_Absyn_is<Omb_CfFlowInfo_AddrOf>(v) || Omb_Absyn_is<Omb_CfFlowInfo_UniquePtr>(v);
}

// Escapes what v points to, and whatever can be reached from there, not v itself. The caller goes
// on with the returned dictionary.
flowdict_t Omb_CfFlowInfo_escape_deref(flow_env_t fenv, flowdict_t d, absRval_t v) {
  list_t<place_t> pending = nullptr;
  Omb_CfFlowInfo_add_places(&pending, v);
  return Omb_CfFlowInfo_escape_these(fenv, &pending, d);
}

// ---------------------------------------------------------------------------
// Assignment

flowdict_t Omb_CfFlowInfo_assign_place(flow_env_t fenv, seg_t loc, flowdict_t d, place_t p, absRval_t new_val) {
  // Filled when an address is stored into an escaped location: what it points to can then be
  // reached through untracked memory.
  list_t<place_t> pending = nullptr;
  assign_env_t env{fenv, &pending, d, loc, p};
  absRval_t old_val = Omb_Dict_lookup(d, p->root);
  absRval_t root_val = Omb_CfFlowInfo_assign_place_outer(&env, p->path, 0, old_val, new_val);
  // The new root value goes in first, so that the escapes see the flow as it is after the
  // assignment.
  return Omb_CfFlowInfo_escape_these(fenv, &pending, Omb_Dict_insert(d, p->root, root_val));
}

// Walks to the place like insert_place_outer, but the store at the end follows the rules of an
// assignment, and marks on the way are kept around the rebuilt value.
absRval_t Omb_CfFlowInfo_assign_place_outer(assign_env_t *env, list_t<pathcon_t> path, int depth, absRval_t old_val,
                                            absRval_t new_val) {
  if (path == nullptr) return Omb_CfFlowInfo_assign_place_inner(env, old_val, new_val);
  if (auto *c = as<Consumed>(old_val)) {
    absRval_t r = Omb_CfFlowInfo_assign_place_outer(env, path, depth, c->value, new_val);
    return r == c->value ? old_val : mk_consumed(c->consumer, c->iteration, r, c->local);
  }
  if (auto *n = as<Named>(old_val)) {
    absRval_t r = Omb_CfFlowInfo_assign_place_outer(env, path, depth, n->value, new_val);
    return r == n->value ? old_val : mk_named(n->vd, r);
  }
  if (auto *u = as<Omb_CfFlowInfo_UniquePtr>(old_val); u && Omb_Absyn_is<Omb_CfFlowInfo_Star>(path->hd)) {
    absRval_t r = Omb_CfFlowInfo_assign_place_outer(env, path->tl, depth + 1, u->pointee, new_val);
    return r == u->pointee ? old_val : mk_unique(r);
  }
  if (auto *a = as<Aggr>(old_val)) {
    if (auto *d = Omb_Absyn_dyn<Omb_CfFlowInfo_Dot>(path->hd)) {
      int i = d->i;
      absRval_t r = Omb_CfFlowInfo_assign_place_outer(env, path->tl, depth + 1, a->members[i], new_val);
      Omb_bounded<absRval_t> m = Omb_CfFlowInfo_aggr_dict_insert(a->members, i, r);
      // For a union an unchanged member is not enough: writing member 1 while member 0 is current
      // must still make 1 the current one.
      if (m == a->members && (!a->is_union || a->fieldnum == i)) return old_val;
      if (a->is_union) {
        // Writing one member of a union leaves the bits of the others
        // initialised but unknown.
        if (m == a->members) m = copy_members(m);
        // Writing member 1 of a three-member union sets the leaves of members 0 and 2 to
        // unknown_all and keeps their shape. The array is the value's own copy by now, so writing
        // in place does not touch other flows.
        for (std::size_t j = 0; j < m.size(); ++j)
          if (static_cast<int>(j) != i) m[j] = Omb_CfFlowInfo_insert_place_inner(env->fenv->unknown_all, m[j]);
      }
      // A struct gets the number too, but it means something for unions only; the level, escape
      // and order functions test is_union before reading it.
      return mk_aggr(a->is_union, i, m);
    }
  }
  Omb_Warn_impos(Omb_lit("bad assign place"));
}

absRval_t Omb_CfFlowInfo_assign_place_inner(assign_env_t *env, absRval_t old_val, absRval_t new_val) {
  // The old contents' name goes with the old contents, while a name on the new value, handled
  // next, stays with it.
  if (auto *n = as<Named>(old_val)) return Omb_CfFlowInfo_assign_place_inner(env, n->value, new_val);
  if (auto *n = as<Named>(new_val)) {
    absRval_t r = Omb_CfFlowInfo_assign_place_inner(env, old_val, n->value);
    return r == n->value ? new_val : mk_named(n->vd, r);
  }
  if (Omb_Absyn_is<Omb_CfFlowInfo_Esc>(old_val)) {
    // The target of a stored address becomes reachable from the escaped location, so it has to
    // escape as well.
    if (auto *ad = as<Omb_CfFlowInfo_AddrOf>(new_val)) Omb_CfFlowInfo_add_place(env->pending, ad->place);
    // Nothing tracks an escaped location any more, so it may take only fully initialised data. The
    // level is read in the flow before the assignment.
    if (Omb_CfFlowInfo_initlevel(env->fenv, env->d, new_val) != Omb_CfFlowInfo_AllIL)
      Omb_CfFlowInfo_aerr(env->loc, Omb_lit("assignment puts possibly-uninitialized data in an escaped location"),
                          Omb_pargs());
    // Also returned after the error, so the location goes on counting as initialised and escaped.
    return env->fenv->esc_all;
  }
  auto *ao = as<Aggr>(old_val);
  auto *an = as<Aggr>(new_val);
  // Member by member, so that escaped members of the old value stay escaped while the others take
  // the new contents. Both values must have the same number of members.
  if (ao && an) {
    Omb_bounded<absRval_t> res = new_members(ao->members.size());
    bool same_old = true, same_new = true;
    for (std::size_t i = 0; i < res.size(); ++i) {
      res[i] = Omb_CfFlowInfo_assign_place_inner(env, ao->members[i], an->members[i]);
      same_old = same_old && res[i] == ao->members[i];
      same_new = same_new && res[i] == an->members[i];
    }
    // A union is rebuilt even when its members are unchanged, because the current member is taken
    // from the new value and may differ.
    if (same_old) return ao->is_union ? mk_aggr(an->is_union, an->fieldnum, ao->members) : old_val;
    if (same_new) return ao->is_union ? mk_aggr(an->is_union, an->fieldnum, an->members) : new_val;
    return mk_aggr(an->is_union, an->fieldnum, res);
  }
  // Escape belongs to a location, not to the data read from it: copied into a tracked place, an
  // escaped value becomes unknown at the same level.
  if (auto *e = as<Omb_CfFlowInfo_Esc>(new_val))
    return e->il == Omb_CfFlowInfo_AllIL ? env->fenv->unknown_all : env->fenv->unknown_none;
  // An old Consumed value ends here too, so a new assignment wipes out the mark.
  return new_val;
}

// ---------------------------------------------------------------------------
// Joins and order

int Omb_CfFlowInfo_contains_local_consumed(absRval_t v) {
  // The outermost mark decides. Aggregates give 0, and their members are tested one at a time when
  // the join reaches them.
  switch (v->tag) {
    case Consumed::tag_value: return static_cast<Consumed *>(v)->local;
    case Omb_CfFlowInfo_UniquePtr::tag_value:
      return Omb_CfFlowInfo_contains_local_consumed(static_cast<Omb_CfFlowInfo_UniquePtr *>(v)->pointee);
    case Named::tag_value: return Omb_CfFlowInfo_contains_local_consumed(static_cast<Named *>(v)->value);
    default: return 0;
  }
}

// Joins two values met under key. The cases are ordered: names and marks come off first, then
// pointers, then aggregates, and whatever is left falls back to the levels. a is read in d1 and b
// in d2, so the sides must not be swapped.
absRval_t Omb_CfFlowInfo_join_absRval(join_env_t *env, root_t key, absRval_t a, absRval_t b) {
  if (a == b) return a;
  auto join = [&](absRval_t x, absRval_t y) { return Omb_CfFlowInfo_join_absRval(env, key, x, y); };
  auto add = [&](place_t p) { Omb_CfFlowInfo_add_place(env->pending, p); };
  if (auto *na = as<Named>(a)) {
    if (auto *nb = as<Named>(b)) {
      // A name survives only if both sides carry the same one; otherwise the value is joined
      // without it.
      if (na->vd == nb->vd) return mk_named(na->vd, join(na->value, nb->value));
      return join(na->value, nb->value);
    }
    return join(na->value, b);
  }
  if (auto *nb = as<Named>(b)) return join(a, nb->value);
  if (auto *ca = as<Consumed>(a)) {
    if (auto *cb = as<Consumed>(b)) {
      // Iterations 2 and 3 give 3, and the result is local only if both sides are.
      if (ca->consumer == cb->consumer)
        return mk_consumed(ca->consumer, ca->iteration > cb->iteration ? ca->iteration : cb->iteration,
                           join(ca->value, cb->value), ca->local && cb->local);
      // One mark cannot name two consumers, so the mark is dropped. The result is unknown_none,
      // since consumed values count as uninitialised, and directly held addresses escape because
      // it no longer names them.
      if (auto *p = as<Omb_CfFlowInfo_AddrOf>(ca->value)) add(p->place);
      if (auto *q = as<Omb_CfFlowInfo_AddrOf>(cb->value)) add(q->place);
      return join_by_levels(env, a, b);
    }
    // Consumed on one path is treated as consumed after the join, whatever the other path holds.
    return mk_consumed(ca->consumer, ca->iteration, join(ca->value, b), ca->local);
  }
  if (auto *cb = as<Consumed>(b)) return mk_consumed(cb->consumer, cb->iteration, join(a, cb->value), cb->local);
  if (auto *pa = as<Omb_CfFlowInfo_AddrOf>(a)) {
    if (Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(b)) {
      // The result may still point to this place but no longer says so, so a later write through
      // it could not be traced. The place therefore has to escape.
      add(pa->place);
      return notzero_by_level(env, env->d1, a);
    }
    if (auto *qb = as<Omb_CfFlowInfo_AddrOf>(b)) {
      // Both sides point to the same place, so the address stays exact and nothing escapes.
      if (Omb_CfFlowInfo_place_cmp(pa->place, qb->place) == 0) return a;
      add(pa->place);
      add(qb->place);
      return join_by_levels(env, a, b);
    }
    add(pa->place);
    return join_by_levels(env, a, b);
  }
  if (Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(a)) {
    if (auto *qb = as<Omb_CfFlowInfo_AddrOf>(b)) {
      add(qb->place);
      return notzero_by_level(env, env->d2, b);
    }
    if (auto *ub = as<Omb_CfFlowInfo_UniquePtr>(b)) return notzero_by_level(env, env->d2, ub->pointee);
    return join_by_levels(env, a, b);
  }
  if (auto *ua = as<Omb_CfFlowInfo_UniquePtr>(a)) {
    if (auto *qb = as<Omb_CfFlowInfo_AddrOf>(b)) {
      add(qb->place);
      return join_by_levels(env, a, b);
    }
    if (Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(b)) return notzero_by_level(env, env->d1, ua->pointee);
    // Two unique pointers stay one, with joined pointees; a join with any other kind of value
    // gives up the tracking of the pointee.
    if (auto *ub = as<Omb_CfFlowInfo_UniquePtr>(b)) return mk_unique(join(ua->pointee, ub->pointee));
    return join_by_levels(env, a, b);
  }
  if (auto *qb = as<Omb_CfFlowInfo_AddrOf>(b)) {
    add(qb->place);
    return join_by_levels(env, a, b);
  }
  auto *ga = as<Aggr>(a);
  auto *gb = as<Aggr>(b);
  if (ga && gb) {
    Omb_bounded<absRval_t> res = new_members(ga->members.size());
    bool same_a = true, same_b = true;
    for (std::size_t i = 0; i < res.size(); ++i) {
      // In a try join the rule about local marks must be applied to each member by itself, as
      // contains_local_consumed does not look into aggregates.
      res[i] = env->tryflow ? Omb_CfFlowInfo_join_absRval_tryflow(env, key, ga->members[i], gb->members[i])
                            : join(ga->members[i], gb->members[i]);
      same_a = same_a && res[i] == ga->members[i];
      same_b = same_b && res[i] == gb->members[i];
    }
    // Sides that agree keep the current member; 0 against 2 gives -1, none known.
    int fieldnum = ga->fieldnum == gb->fieldnum ? ga->fieldnum : -1;
    // Reusing the unchanged side keeps values shared. A union needs a new node, because its
    // current member may have just become -1.
    if (same_a) return ga->is_union ? mk_aggr(ga->is_union, fieldnum, ga->members) : a;
    if (same_b) return ga->is_union ? mk_aggr(ga->is_union, fieldnum, gb->members) : b;
    return mk_aggr(ga->is_union, fieldnum, res);
  }
  return join_by_levels(env, a, b);
}

// When just one side carries a local mark, the other side's value is taken as it is, where the
// ordinary join would keep the mark.
absRval_t Omb_CfFlowInfo_join_absRval_tryflow(join_env_t *env, root_t key, absRval_t a, absRval_t b) {
  if (a == b) return a;
  int ca = Omb_CfFlowInfo_contains_local_consumed(a), cb = Omb_CfFlowInfo_contains_local_consumed(b);
  if (ca && !cb) return b;
  if (cb && !ca) return a;
  return Omb_CfFlowInfo_join_absRval(env, key, a, b);
}

FlowInfo Omb_CfFlowInfo_join_flow(flow_env_t fenv, FlowInfo f1, FlowInfo f2) { return join_flows(fenv, f1, f2, false); }

FlowInfo Omb_CfFlowInfo_join_tryflow(flow_env_t fenv, FlowInfo f1, FlowInfo f2) {
  return join_flows(fenv, f1, f2, true);
}

// Joins two flows together with the value an expression has in each.
Omb_Core_pair<FlowInfo, absRval_t> Omb_CfFlowInfo_join_flow_and_rval(flow_env_t fenv,
                                                                     Omb_Core_pair<FlowInfo, absRval_t> p1,
                                                                     Omb_Core_pair<FlowInfo, absRval_t> p2) {
  FlowInfo f = Omb_CfFlowInfo_join_flow(fenv, p1.f0, p2.f0);
  // The value from an unreachable side is ignored.
  if (p1.f0.tag == Omb_CfFlowInfo_BottomFL_tag) return {f, p2.f1};
  if (p2.f0.tag == Omb_CfFlowInfo_BottomFL_tag) return {f, p1.f1};
  if (f.tag != Omb_CfFlowInfo_ReachableFL_tag) Omb_Warn_impos(Omb_lit("join_flow_and_rval: BottomFL outflow"));
  if (Omb_CfFlowInfo_absRval_lessthan_approx(nullptr, p1.f1, p2.f1)) return {f, p2.f1};
  if (Omb_CfFlowInfo_absRval_lessthan_approx(nullptr, p2.f1, p1.f1)) return {f, p1.f1};
  list_t<place_t> pending = nullptr;
  // The values are joined against the incoming dictionaries, because their addresses refer to
  // those, but the escapes that result are applied to the joined flow.
  join_env_t env{fenv, &pending, p1.f0.d, p2.f0.d, false};
  absRval_t v = Omb_CfFlowInfo_join_absRval(&env, nullptr, p1.f1, p2.f1);
  return {Omb_CfFlowInfo_ReachableFL(Omb_CfFlowInfo_escape_these(fenv, &pending, f.d), f.relns), v};
}

// Tests whether a is at or below b, that is, whether b already covers a. It is approximate in one
// direction: 0 may also mean "not known".
int Omb_CfFlowInfo_absRval_lessthan_approx(root_t key, absRval_t a, absRval_t b) {
  if (a == b) return 1;
  auto lt = [&](absRval_t x, absRval_t y) { return Omb_CfFlowInfo_absRval_lessthan_approx(key, x, y); };
  if (auto *na = as<Named>(a)) {
    auto *nb = as<Named>(b);
    return nb && na->vd == nb->vd && lt(na->value, nb->value);
  }
  if (Omb_Absyn_is<Named>(b)) return 0;
  if (auto *pa = as<Omb_CfFlowInfo_AddrOf>(a)) {
    auto *pb = as<Omb_CfFlowInfo_AddrOf>(b);
    // An address is below only the same place; anything else goes through the real join, which
    // also escapes the place.
    return pb && Omb_CfFlowInfo_place_cmp(pa->place, pb->place) == 0;
  }
  if (Omb_Absyn_is<Omb_CfFlowInfo_AddrOf>(b)) return 0;
  if (auto *ua = as<Omb_CfFlowInfo_UniquePtr>(a)) {
    auto *ub = as<Omb_CfFlowInfo_UniquePtr>(b);
    return ub && lt(ua->pointee, ub->pointee);
  }
  if (Omb_Absyn_is<Omb_CfFlowInfo_UniquePtr>(b)) return 0;
  // An aggregate and a value of another shape are never taken to be ordered:
  // the levels say nothing about aggregates, and "not below" only costs the
  // callers a real join or one more pass.
  auto *ga = as<Aggr>(a);
  auto *gb = as<Aggr>(b);
  if (ga || gb) {
    if (!ga || !gb) return 0;
    // Unions must agree on the current member, even when one side has -1.
    if (ga->is_union && ga->fieldnum != gb->fieldnum) return 0;
    if (ga->members == gb->members) return 1;
    for (std::size_t i = 0; i < ga->members.size(); ++i)
      if (!lt(ga->members[i], gb->members[i])) return 0;
    return 1;
  }
  // Two uses of the same shared node were settled by the pointer test at the top, so a here is
  // something else, which neither constant covers.
  if (Omb_Absyn_is<Omb_CfFlowInfo_Zero>(b) || Omb_Absyn_is<Omb_CfFlowInfo_NotZeroAll>(b)) return 0;
  // Going from escaped to unescaped would lose the escape; the other direction is allowed.
  if (Omb_Absyn_is<Omb_CfFlowInfo_Esc>(a) && !Omb_Absyn_is<Omb_CfFlowInfo_Esc>(b)) return 0;
  // Only uninitialised against initialised fails: Unknown(AllIL) is below Unknown(NoneIL), but not
  // the reverse.
  return !(Omb_CfFlowInfo_initlevel_approx(a) == Omb_CfFlowInfo_NoneIL &&
           Omb_CfFlowInfo_initlevel_approx(b) == Omb_CfFlowInfo_AllIL);
}

int Omb_CfFlowInfo_flow_lessthan_approx(FlowInfo f1, FlowInfo f2) {
  // Unreachable is below every flow, itself included, and the next line keeps reachable flows from
  // being below it.
  if (f1.tag == Omb_CfFlowInfo_BottomFL_tag) return 1;
  if (f2.tag == Omb_CfFlowInfo_BottomFL_tag) return 0;
  if (f1.d.tree == f2.d.tree && f1.relns == f2.relns) return 1;
  auto below = [](root_t k, absRval_t x, absRval_t y) { return Omb_CfFlowInfo_absRval_lessthan_approx(k, x, y); };
  // The order test holds for a value and itself and has no effects, so the
  // subtrees the flows share are not walked.
  return Omb_Dict_forall_intersect_shared(below, f1.d, f2.d) && Omb_Relations_relns_approx(f1.relns, f2.relns);
}

// Takes the names off the outside and lists them innermost first: NamedLocation x around
// NamedLocation y around v gives v and the list y, x.
Omb_Core_pair<absRval_t, list_t<vardecl_t>> Omb_CfFlowInfo_unname_rval(absRval_t v) {
  list_t<vardecl_t> names = nullptr;
  while (auto *n = as<Named>(v)) {
    names = Omb_List_cons(n->vd, names);
    v = n->value;
  }
  return {v, names};
}

// ---------------------------------------------------------------------------
// Debug printing

void Omb_CfFlowInfo_print_initlevel(InitLevel il) {
  Omb_fprintf(Omb_stderr, il == Omb_CfFlowInfo_AllIL ? Omb_lit("all-initialized") : Omb_lit("uninitialized"));
}

void Omb_CfFlowInfo_print_root(root_t r) {
  switch (r->tag) {
    case Omb_CfFlowInfo_VarRoot::tag_value:
      Omb_fprintf(Omb_stderr, Omb_lit("Root(%s)"),
                  Omb_String_pa(Omb_Absynpp_qvar2string(static_cast<Omb_CfFlowInfo_VarRoot *>(r)->vd->name)));
      return;
    case Omb_CfFlowInfo_MallocPt::tag_value: {
      auto *m = static_cast<Omb_CfFlowInfo_MallocPt *>(r);
      Omb_fprintf(Omb_stderr, Omb_lit("MallocPt(%s,%s)"), Omb_String_pa(Omb_Absynpp_exp2string(m->e)),
                  Omb_String_pa(Omb_Absynpp_typ2string(m->t)));
      return;
    }
    default: Omb_fprintf(Omb_stderr, Omb_lit("InitParam(_,_)")); return;
  }
}

// Writes the path in C-like form, ending with a blank: Dot 0, Star, Dot 2, Star prints ".0->2* ".
void Omb_CfFlowInfo_print_path(list_t<pathcon_t> p) {
  while (p) {
    if (auto *d = Omb_Absyn_dyn<Omb_CfFlowInfo_Dot>(p->hd)) {
      Omb_fprintf(Omb_stderr, Omb_lit(".%d"), Omb_Int_pa(d->i));
      p = p->tl;
    } else if (p->tl && Omb_Absyn_is<Omb_CfFlowInfo_Dot>(p->tl->hd)) {
      // A Star followed by a Dot is printed as one arrow, so two steps are used up.
      Omb_fprintf(Omb_stderr, Omb_lit("->%d"), Omb_Int_pa(static_cast<Omb_CfFlowInfo_Dot *>(p->tl->hd)->i));
      p = p->tl->tl;
    } else {
      Omb_fprintf(Omb_stderr, Omb_lit("*"));
      p = p->tl;
    }
  }
  Omb_fprintf(Omb_stderr, Omb_lit(" "));
}

void Omb_CfFlowInfo_print_place(place_t p) {
  Omb_CfFlowInfo_print_root(p->root);
  Omb_CfFlowInfo_print_path(p->path);
}

// Prints nested values in full, but an address only as its place; the dictionary is not consulted,
// so cyclic memory cannot make it loop.
void Omb_CfFlowInfo_print_absrval(absRval_t v) {
  file_t f = Omb_stderr;
  switch (v->tag) {
    case Omb_CfFlowInfo_Zero::tag_value: Omb_fprintf(f, Omb_lit("Zero")); return;
    case Omb_CfFlowInfo_NotZeroAll::tag_value: Omb_fprintf(f, Omb_lit("NotZeroAll")); return;
    case Omb_CfFlowInfo_Unknown::tag_value:
      Omb_fprintf(f, Omb_lit("Unknown("));
      Omb_CfFlowInfo_print_initlevel(static_cast<Omb_CfFlowInfo_Unknown *>(v)->il);
      Omb_fprintf(f, Omb_lit(")"));
      return;
    case Omb_CfFlowInfo_Esc::tag_value:
      Omb_fprintf(f, Omb_lit("Esc("));
      Omb_CfFlowInfo_print_initlevel(static_cast<Omb_CfFlowInfo_Esc *>(v)->il);
      Omb_fprintf(f, Omb_lit(")"));
      return;
    case Omb_CfFlowInfo_AddrOf::tag_value:
      Omb_fprintf(f, Omb_lit("AddrOf("));
      Omb_CfFlowInfo_print_place(static_cast<Omb_CfFlowInfo_AddrOf *>(v)->place);
      Omb_fprintf(f, Omb_lit(")"));
      return;
    case Omb_CfFlowInfo_UniquePtr::tag_value:
      Omb_fprintf(f, Omb_lit("UniquePtr("));
      Omb_CfFlowInfo_print_absrval(static_cast<Omb_CfFlowInfo_UniquePtr *>(v)->pointee);
      Omb_fprintf(f, Omb_lit(")"));
      return;
    case Aggr::tag_value: {
      auto *a = static_cast<Aggr *>(v);
      if (a->is_union) {
        Omb_fprintf(f, Omb_lit("AggrUnion{"));
        if (a->fieldnum != -1) Omb_fprintf(f, Omb_lit("tag == %d;"), Omb_Int_pa(a->fieldnum));
      } else {
        Omb_fprintf(f, Omb_lit("AggrStruct{"));
      }
      for (std::size_t i = 0; i < a->members.size(); ++i) {
        if (i) Omb_fprintf(f, Omb_lit(","));
        Omb_CfFlowInfo_print_absrval(a->members[i]);
      }
      Omb_fprintf(f, Omb_lit("}"));
      return;
    }
    case Consumed::tag_value: {
      auto *c = static_cast<Consumed *>(v);
      Omb_fprintf(f, Omb_lit("[Consumed(%s,%d,"), Omb_String_pa(Omb_Absynpp_exp2string(c->consumer)),
                  Omb_Int_pa(c->iteration));
      Omb_CfFlowInfo_print_absrval(c->value);
      Omb_fprintf(f, Omb_lit(",%s)]"), Omb_String_pa(c->local ? "local" : ""));
      return;
    }
    case Named::tag_value: {
      auto *n = static_cast<Named *>(v);
      Omb_fprintf(f, Omb_lit("[NamedLocation(%s,"), Omb_String_pa(Omb_Absynpp_qvar2string(n->vd->name)));
      Omb_CfFlowInfo_print_absrval(n->value);
      Omb_fprintf(f, Omb_lit(")]"));
      return;
    }
    default: return;
  }
}

// One line for each root, such as "    Root(x) --> Zero".
void Omb_CfFlowInfo_print_flow_mapping(root_t r, absRval_t v) {
  Omb_fprintf(Omb_stderr, Omb_lit("    "));
  Omb_CfFlowInfo_print_root(r);
  Omb_fprintf(Omb_stderr, Omb_lit(" --> "));
  Omb_CfFlowInfo_print_absrval(v);
  Omb_fprintf(Omb_stderr, Omb_lit("\n"));
}

void Omb_CfFlowInfo_print_flowdict(flowdict_t d) { Omb_Dict_iter(Omb_CfFlowInfo_print_flow_mapping, d); }

void Omb_CfFlowInfo_print_flow(FlowInfo f) {
  // Returns early because an unreachable flow has no mappings or relations to show.
  if (f.tag == Omb_CfFlowInfo_BottomFL_tag) {
    Omb_fprintf(Omb_stderr, Omb_lit("  BottomFL\n"));
    return;
  }
  Omb_fprintf(Omb_stderr, Omb_lit("  ReachableFL:\n"));
  Omb_CfFlowInfo_print_flowdict(f.d);
  Omb_fprintf(Omb_stderr, Omb_lit("\n  Relations: "));
  Omb_Relations_print_relns(Omb_stderr, f.relns);
  Omb_fprintf(Omb_stderr, Omb_lit("\n"));
}
