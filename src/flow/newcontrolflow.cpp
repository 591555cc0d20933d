// Flow analysis: each checked function body interpreted over the flow lattice to a fixed point, reporting uninitialised uses, consumed alias-free pointers and missing returns.
#include "newcontrolflow_parts.h"

#include <array>
#include <cstdint>
#include <utility>

#include "absynpp.h"
#include "atts.h"
#include "dict.h"
#include "flags.h"
#include "list.h"
#include "relations.h"
#include "tcutil.h"
#include "warn.h"

namespace {

place_t root_place(root_t r) { return Omb_new<Omb_CfFlowInfo_Place>(r, nullptr); }

// Counts parameters from 1, as the attributes do: i = 3 on a list of two steps past the end and
// throws Not_found, as does an empty list.
vardecl_t nth_param(list_t<vardecl_t> vds, int i) {
  for (int k = 1; k < i && vds; ++k) vds = vds->tl;
  if (vds == nullptr) throw Omb_Core_Not_found();
  return vds->hd;
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver

void Omb_NewControlFlow_cf_check(jump_tables_t tables, list_t<decl_t> ds) {
  for (; ds; ds = ds->tl) {
    // Cleared for each declaration, because the pass loop in check_nested_fun stops on it: an
    // error left standing from one function would keep the next from being analysed.
    Omb_CfFlowInfo_anal_error = 0;
    raw_decl_t r = ds->hd->r;
    if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(r))
      Omb_NewControlFlow_check_fun(tables, f->fd);
    else if (auto *n = Omb_Absyn_dyn<Omb_Absyn_Namespace_d>(r))
      Omb_NewControlFlow_cf_check(tables, n->decls);
    else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Using_d>(r))
      Omb_NewControlFlow_cf_check(tables, u->decls);
    else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ExternC_d>(r))
      Omb_NewControlFlow_cf_check(tables, c->decls);
  }
}

void Omb_NewControlFlow_check_fun(jump_tables_t tables, fndecl_t fd) {
  // The shared values are never changed, so one set serves every function.
  static const flow_env_t fenv = Omb_CfFlowInfo_new_flow_env();
  // The destructor runs on every way out of the function, the return in the handler and the
  // rethrow included.
  struct ForgetCleanTails {
    ~ForgetCleanTails() { Omb_Relations_forget_clean_tails(); }
  } forget;
  try {
    // The entry flow must be reachable, even though it knows no variables yet: a bottom flow would
    // make check_nested_fun return without analysing anything.
    Omb_NewControlFlow_check_nested_fun(tables, fenv, Omb_CfFlowInfo_ReachableFL(fenv->mt_flowdict, nullptr), fd);
  } catch (const Omb_Dict_Absent &) {
    // A lookup that fails after an earlier error follows from that error.
    if (Omb_Warn_num_errors > 0) return;
    // With no error reported, nothing explains the failed lookup, so it goes on to the caller.
    throw Omb_Dict_Absent();
  }
}

void Omb_NewControlFlow_check_nested_fun(jump_tables_t tables, flow_env_t fenv, FlowInfo inflow, fndecl_t fd) {
  // A function declared where no flow reaches cannot be called.
  if (inflow.tag == Omb_CfFlowInfo_BottomFL_tag) return;
  // What only this body's analysis reads lives in a region of its own,
  // released when the body has reached its fixed point: the flow table with
  // the flows stored in it, and the nodes of every flow dictionary the analysis builds (no
  // flow outlives the body; what it leaves behind, the annotations, holds
  // relations, never a flow).
  Omb_Region_scope scope;
  // Declared after scope and therefore destroyed before it, since locals go in reverse order.
  Omb_CfFlowInfo_value_region_scope values(scope);
  // inflow is this function's own copy, so the caller's flow keeps its region. add_vars takes the
  // region from here for the parameters' roots and names.
  inflow.d.region = scope;
  list_t<vardecl_t> params = fd->param_vardecls ? fd->param_vardecls->v : nullptr;
  FlowInfo flow = Omb_NewControlFlow_add_vars(fenv, inflow, params, fenv->unknown_all, fd->body->loc, 1);
  Omb_Tcutil_aqual_bnds_t bnds = Omb_Tcutil_get_aquals_bounds(fd);
  auto *ft = fd->cached_type ? Omb_Absyn_dyn<Omb_Absyn_FnType>(fd->cached_type) : nullptr;
  if (ft == nullptr) Omb_Warn_impos(Omb_lit("check_fun: non-function type cached with fndecl_t"));
  list_t<place_t> noconsume = Omb_NewControlFlow_get_noconsume_params(bnds, params, ft->i.attributes);

  // The parameters whose pointees the attributes describe.
  list_t<place_t> param_roots = nullptr;
  flowdict_t d = flow.d;
  // Runs after add_vars, so that the values set here take the place of the general ones the
  // parameters were given there.
  for (attributes_t a = ft->i.attributes; a; a = a->tl) {
    if (auto *in = Omb_Absyn_dyn<Omb_Atts_Initializes_att>(a->hd)) {
      vardecl_t p = nth_param(params, in->i);
      type_t elt = Omb_Tcutil_pointer_elt_type(p->type);
      // The pointee becomes a root of its own and the parameter holds its address, so what the
      // body stores through the parameter is tracked under that root. Its value starts from
      // esc_none, not from the unknown_all used for ordinary parameters.
      root_t r = Omb_Absyn_mk<Omb_CfFlowInfo_InitParam>(in->i, elt);
      place_t l = root_place(r);
      d = Omb_Dict_insert(d, r, Omb_CfFlowInfo_typ_to_absrval(fenv, elt, 0, fenv->esc_none));
      d = Omb_Dict_insert(d, static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(p)),
                          static_cast<absRval_t>(Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(l)));
      // Collected for check_init_params, which looks at these places when control reaches the end
      // of the body.
      param_roots = Omb_List_cons(l, param_roots);
    } else if (auto *nl = Omb_Absyn_dyn<Omb_Atts_Noliveunique_att>(a->hd)) {
      vardecl_t p = nth_param(params, nl->i);
      type_t t = Omb_Absyn_compress(p->type);
      type_t elt = Omb_Tcutil_pointer_elt_type(t);
      root_t r = Omb_Absyn_mk<Omb_CfFlowInfo_InitParam>(nl->i, t);
      absRval_t consumed =
          Omb_CfFlowInfo_make_unique_consumed(fenv, bnds, elt, Omb_Absyn_signed_int_exp(-1, 0), -1,
                                              Omb_CfFlowInfo_typ_to_absrval(fenv, elt, 0, fenv->unknown_all), 0);
      d = Omb_Dict_insert(d, r, consumed);
      d = Omb_Dict_insert(d, static_cast<root_t>(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(p)),
                          static_cast<absRval_t>(Omb_Absyn_mk<Omb_CfFlowInfo_AddrOf>(root_place(r))));
    }
  }
  FlowInfo entry = Omb_CfFlowInfo_ReachableFL(d, flow.relns);

  anal_env_t env = Omb_rnew<Omb_NewControlFlow_AnalEnv>(scope);
  env->tables = tables;
  // The jump analysis must have stored the tables of fd before this point. For a local function it
  // does so when its walk meets the declaration.
  env->succ_table = Omb_Hashtable_lookup(tables->succ_tables, fd);
  env->pat_pop_table = Omb_Hashtable_lookup(tables->pat_pop_tables, fd);
  env->flow_env = fenv;
  // Set so that the loop below makes its first pass.
  env->iterate_again = 1;
  // Incremented before each pass, so passes are numbered from 1 and 0 is left to mean a statement
  // not yet visited.
  env->iteration_num = 0;
  env->in_try = 0;
  env->tryflow = entry;
  env->noreturn = Omb_Atts_is_noreturn_fn_type(Omb_Tcutil_fndecl2type(fd));
  env->return_type = fd->i.ret_type;
  env->unique_pat_vars = nullptr;
  env->param_roots = param_roots;
  env->noconsume_params = noconsume;
  env->flow_table = Omb_NewControlFlow_new_flow_table(scope);
  env->aquals_bounds = bnds;
  env->region = scope;

  // Stored flows only grow, so the passes end once one of them merged no
  // grown flow into a statement it had already analysed.
  FlowInfo exit = entry;
  // If pass 1 merges a grown flow back into a loop head it has already visited, pass 2 follows; if
  // that one grows no visited statement, it is the last. An analysis error ends the loop as well,
  // fixed point or not.
  while (env->iterate_again && !Omb_CfFlowInfo_anal_error) {
    ++env->iteration_num;
    env->iterate_again = 0;
    // Each pass starts again from the same entry flow; what carries over from pass to pass is the
    // flow table and the try flow in env.
    exit = Omb_NewControlFlow_anal_stmt(env, entry, fd->body, nullptr);
  }
  // Control cannot reach the end of the body, so the checks on falling off it do not apply.
  if (exit.tag == Omb_CfFlowInfo_BottomFL_tag) return;

  seg_t loc = fd->body->loc;
  // These two checks come before the tests of the return type, because they also concern void and
  // noreturn functions whose end is reachable.
  Omb_NewControlFlow_check_init_params(loc, env, exit);
  Omb_NewControlFlow_unconsume_params(env, env->noconsume_params, nullptr, 0, exit, loc);
  if (env->noreturn) {
    Omb_CfFlowInfo_aerr(loc, Omb_lit("`noreturn' function might (implicitly) return"), Omb_pargs());
    return;
  }
  type_t rt = fd->i.ret_type;
  if (Omb_Tcutil_is_void_type(rt)) return;
  // A missing integer or floating value only draws a warning; any other non-void type, such as a
  // pointer, is an error.
  if (Omb_Tcutil_is_any_int_type(rt) || Omb_Tcutil_is_any_float_type(rt))
    Omb_Warn_warn(loc, Omb_lit("function may not return a value"));
  else
    Omb_CfFlowInfo_aerr(loc, Omb_lit("function may not return a value"), Omb_pargs());
}

// ---------------------------------------------------------------------------
// Stored flows

namespace {

// The annotations of passes 0 to 15, shared by every statement: statements
// carry nothing else, so none is allocated (or kept after the analysis) for
// each of them.
constexpr int shared_passes = 16;
template <std::size_t... I>
std::array<Omb_NewControlFlow_CFAnnot, sizeof...(I)> make_shared_annots(std::index_sequence<I...>) {
  return {Omb_NewControlFlow_CFAnnot(static_cast<int>(I))...};
}
const std::array<Omb_NewControlFlow_CFAnnot, shared_passes> shared_annots =
    make_shared_annots(std::make_index_sequence<shared_passes>());

// Compares addresses as integers, because the order of pointers into unrelated objects is not
// specified by the language.
bool is_shared_annot(const Omb_Exn *a) {
  auto at = reinterpret_cast<std::uintptr_t>(a);
  return at >= reinterpret_cast<std::uintptr_t>(&shared_annots.front()) &&
         at <= reinterpret_cast<std::uintptr_t>(&shared_annots.back());
}

}  // namespace

// The pass that last visited s. The address test spares the common case a dynamic_cast; a null
// annotation or one of another kind gives 0, which matches no running pass.
int Omb_NewControlFlow_stmt_visited(stmt_t s) {
  if (is_shared_annot(s->annot)) return static_cast<const Omb_NewControlFlow_CFAnnot *>(s->annot)->visited;
  if (auto *a = dynamic_cast<const Omb_NewControlFlow_CFAnnot *>(s->annot)) return a->visited;
  return 0;
}

void Omb_NewControlFlow_set_stmt_visited(stmt_t s, int pass) {
  if (pass >= 0 && pass < shared_passes) {
    s->annot = &shared_annots[static_cast<std::size_t>(pass)];
    return;
  }
  // From pass 16 on the annotation is allocated on the collected heap, not in the function's
  // region, because it stays on the statement after that region is released.
  s->annot = new (Omb_Runtime_gc_malloc(sizeof(Omb_NewControlFlow_CFAnnot))) Omb_NewControlFlow_CFAnnot(pass);
}

namespace {

using Slot = Omb_NewControlFlow_flow_table::Slot;

// The first slot to probe for s: statements are records of the same size
// allocated in runs, so the address is mixed before its high bits are taken.
std::size_t home_slot(stmt_t s, std::size_t mask) {
  std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s)) * 0x9E3779B97F4A7C15ull;
  // The mask does the work of a remainder, which holds only while the slot count is a power of
  // two: mask 31 gives slots 0 to 31.
  return static_cast<std::size_t>(h >> 32) & mask;
}

Slot *new_slots(region_t r, std::size_t n) {
  return static_cast<Slot *>(Omb_Region_malloc(r, n * sizeof(Slot)));  // zeroed: every slot free
}

// Doubles the table and places each entry anew, since its home slot depends on the mask. Flows are
// copied, so a reference taken earlier still points into the old array and no longer sees or makes
// changes to the table.
void grow(flow_table_t t) {
  std::size_t n = 2 * (t->mask + 1);
  Slot *slots = new_slots(t->region, n);
  for (std::size_t i = 0; i <= t->mask; ++i) {
    Slot &old = t->slots[i];
    if (old.s == nullptr) continue;
    // The keys are distinct, so the probe needs only a free slot, and the doubled table is at most
    // a quarter full.
    std::size_t j = home_slot(old.s, n - 1);
    while (slots[j].s != nullptr) j = (j + 1) & (n - 1);
    slots[j] = old;
  }
  t->slots = slots;
  t->mask = n - 1;
}

}  // namespace

flow_table_t Omb_NewControlFlow_new_flow_table(region_t r) {
  // Must be a power of two for the masks. At 32 slots the sixteenth statement still fits (2 * 16
  // is not above 32), while the seventeenth doubles the table to 64.
  constexpr std::size_t n = 32;
  return Omb_rnew<Omb_NewControlFlow_flow_table>(r, r, new_slots(r, n), n - 1, std::size_t{0});
}

// Finds the stored flow of s or adds one, by linear probing. The search ends because at least half
// the slots are free. Use the returned reference before the next call, as adding a statement may
// move the slots.
Omb_NewControlFlow_flow_ref_t Omb_NewControlFlow_get_stmt_flow(anal_env_t env, stmt_t s) {
  flow_table_t t = env->flow_table;
  std::size_t i = home_slot(s, t->mask);
  for (;; i = (i + 1) & t->mask) {
    Slot &slot = t->slots[i];
    if (slot.s == s) return &slot.flow;
    if (slot.s == nullptr) break;
  }
  // Checked only when s is new, so lookups never move the table. After growing, i belongs to the
  // old array and the probe has to start over.
  if (2 * (t->used + 1) > t->mask + 1) {
    grow(t);
    i = home_slot(s, t->mask);
    while (t->slots[i].s != nullptr) i = (i + 1) & t->mask;
  }
  ++t->used;
  Slot &slot = t->slots[i];
  slot.s = s;
  // Bottom is the flow of a statement nothing has reached yet, so the first join with it yields
  // the incoming flow.
  slot.flow = Omb_CfFlowInfo_BottomFL();
  return &slot.flow;
}

Omb_NewControlFlow_flow_ref_t Omb_NewControlFlow_pre_stmt_check(anal_env_t env, FlowInfo inflow, stmt_t s) {
  Omb_NewControlFlow_flow_ref_t sflow = Omb_NewControlFlow_get_stmt_flow(env, s);
  *sflow = Omb_CfFlowInfo_join_flow(env->flow_env, inflow, *sflow);
  // Records that s is being analysed in this pass with the flow just joined. update_flow reads the
  // mark to tell whether a later growth comes too late for the pass.
  Omb_NewControlFlow_set_stmt_visited(s, env->iteration_num);
  return sflow;
}

// Merges the flow of a jump into its target s, while pre_stmt_check does so for the flow that
// arrives where the walk reaches s.
void Omb_NewControlFlow_update_flow(anal_env_t env, stmt_t s, FlowInfo flow) {
  Omb_NewControlFlow_flow_ref_t sflow = Omb_NewControlFlow_get_stmt_flow(env, s);
  FlowInfo joined = Omb_CfFlowInfo_join_flow(env->flow_env, flow, *sflow);
  // Only reachable flows have a dictionary to compare. Each root of the incoming flow is looked up
  // in the joined one, to find those the join dropped.
  if (Omb_Flags_warn_lose_unique && flow.tag == Omb_CfFlowInfo_ReachableFL_tag &&
      joined.tag == Omb_CfFlowInfo_ReachableFL_tag)
    Omb_Dict_iter_c(&Omb_NewControlFlow_check_unique_root,
                    Omb_new<Omb_NewControlFlow_unique_root_ctxt>(env, s, joined.d), flow.d);
  if (!Omb_CfFlowInfo_flow_lessthan_approx(joined, *sflow)) {
    *sflow = joined;
    // A target already visited in this pass was analysed with the smaller flow, so another pass is
    // needed. In pass 2 a loop head marked 2 asks for one; a statement further on, still marked 1,
    // picks up the stored flow when the walk gets there.
    if (Omb_NewControlFlow_stmt_visited(s) == env->iteration_num) env->iterate_again = 1;
  }
}

void Omb_NewControlFlow_check_unique_root(Omb_NewControlFlow_unique_root_ctxt *ctxt, root_t root, absRval_t v) {
  auto *vr = Omb_Absyn_dyn<Omb_CfFlowInfo_VarRoot>(root);
  if (vr == nullptr || Omb_Dict_member(ctxt->joined, root)) return;
  if (!Omb_Tcutil_is_noalias_pointer_or_aggr(ctxt->env->aquals_bounds, vr->vd->type)) return;
  while (auto *n = Omb_Absyn_dyn<Omb_CfFlowInfo_NamedLocation>(v)) v = n->value;
  // A null or consumed pointer, or one never initialised, leaves nothing to lose, so dropping its
  // variable needs no warning.
  if (Omb_Absyn_is<Omb_CfFlowInfo_Zero>(v) || Omb_Absyn_is<Omb_CfFlowInfo_Consumed>(v)) return;
  if (auto *u = Omb_Absyn_dyn<Omb_CfFlowInfo_Unknown>(v); u && u->il == Omb_CfFlowInfo_NoneIL) return;
  Omb_Warn_warn(ctxt->target->loc, Omb_lit("alias-free pointer(s) reachable from %s may become unreachable."),
                Omb_String_pa(Omb_Absynpp_qvar2string(vr->vd->name)));
}

void Omb_NewControlFlow_update_tryflow(anal_env_t env, FlowInfo flow) {
  // Outside a try body no handler can receive the flow, so tryflow stays as it is.
  if (env->in_try) env->tryflow = Omb_CfFlowInfo_join_tryflow(env->flow_env, flow, env->tryflow);
}

// ---------------------------------------------------------------------------
// Small helpers

FlowInfo Omb_NewControlFlow_add_vars(flow_env_t fenv, FlowInfo inflow, list_t<vardecl_t> vds, absRval_t leafval, seg_t,
                                     int nameit) {
  // An unreachable flow has no dictionary to add to.
  if (inflow.tag == Omb_CfFlowInfo_BottomFL_tag) return inflow;
  flowdict_t d = inflow.d;
  // The roots and names go where the flow's nodes go: nothing but flows
  // refers to them.
  region_t r = d.region;
  for (; vds; vds = vds->tl) {
    absRval_t v = Omb_CfFlowInfo_typ_to_absrval(fenv, vds->hd->type, 0, leafval);
    if (nameit) v = Omb_CfFlowInfo_rmk<Omb_CfFlowInfo_NamedLocation, Omb_CfFlowInfo_AbsRval>(r, vds->hd, v);
    d = Omb_Dict_insert(
        d, static_cast<root_t>(Omb_CfFlowInfo_rmk<Omb_CfFlowInfo_VarRoot, Omb_CfFlowInfo_Root>(r, vds->hd)), v);
  }
  return Omb_CfFlowInfo_ReachableFL(d, inflow.relns);
}

// Null stands both for an unreachable flow and for a reachable one without relations; a caller
// that must tell them apart has to look at the tag.
list_t<reln_t> Omb_NewControlFlow_flowrelns(FlowInfo f) {
  return f.tag == Omb_CfFlowInfo_BottomFL_tag ? nullptr : f.relns;
}

// Proves each requirement by refutation: it follows from relns if its negation contradicts them.
// Given x < 5, the requirement x < 10 holds because x >= 10 is inconsistent with it. An empty req
// holds trivially.
bool Omb_NewControlFlow_relns_ok(list_t<reln_t> relns, list_t<reln_t> req) {
  for (; req; req = req->tl)
    if (Omb_Relations_consistent_relations(Omb_List_cons(Omb_Relations_negate(Omb_Core_heap_region, req->hd), relns)))
      return false;
  return true;
}

// Takes off one cast only: of two nested casts the inner one remains.
exp_t Omb_NewControlFlow_strip_cast(exp_t e) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Cast_e>(e->r)) return c->e;
  return e;
}

reln_op_t Omb_NewControlFlow_translate_rop(list_t<vardecl_t> vds, reln_op_t r) {
  if (r.tag != Omb_Relations_RParam_tag) return r;
  list_t<vardecl_t> l = vds;
  // Parameter numbers in relations count from 0, unlike those in attributes: RParam 0 is the
  // first. A number past the end leaves r as it was.
  for (int k = 0; k < r.i && l; ++k) l = l->tl;
  // A parameter that escapes may change through a pointer, so a relation on it is not tied to the
  // variable.
  if (l && l->hd && !l->hd->escapes) return Omb_Relations_RVar(l->hd);
  return r;
}

list_t<place_t> Omb_NewControlFlow_get_noconsume_params(Omb_Tcutil_aqual_bnds_t bnds, list_t<vardecl_t> param_vds,
                                                        attributes_t atts) {
  int n = Omb_List_length(param_vds);
  // One element more than there are parameters, so that marked can be indexed by the attributes'
  // numbers, which start at 1.
  auto *marked = static_cast<bool *>(Omb_Runtime_gc_malloc(sizeof(bool) * static_cast<std::size_t>(n + 1)));
  for (int i = 0; i <= n; ++i) marked[i] = false;
  for (; atts; atts = atts->tl) {
    int i = 0;
    if (auto *a = Omb_Absyn_dyn<Omb_Atts_Noliveunique_att>(atts->hd))
      i = a->i;
    else if (auto *c = Omb_Absyn_dyn<Omb_Atts_Consume_att>(atts->hd))
      i = c->i;
    // Other attributes leave i at 0, which this test drops together with numbers beyond the
    // parameter list.
    if (i >= 1 && i <= n) marked[i] = true;
  }
  list_t<place_t> r = nullptr;
  int i = 1;
  // Keeps the alias-free pointers no attribute marked, last parameter first: with three of them
  // and the second marked, the result is the third, then the first.
  for (; param_vds; param_vds = param_vds->tl, ++i)
    if (!marked[i] && Omb_Tcutil_is_noalias_pointer(bnds, param_vds->hd->type, 0))
      r = Omb_List_cons(root_place(Omb_Absyn_mk<Omb_CfFlowInfo_VarRoot>(param_vds->hd)), r);
  return r;
}

int Omb_NewControlFlow_strcmp(string_t s1, string_t s2) {
  // The same start counts as equal without a look at the sizes.
  if (s1.curr == s2.curr) return 0;
  std::size_t n1 = s1.size(), n2 = s2.size();
  std::size_t n = n1 < n2 ? n1 : n2;
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes compare as signed, so those from 128 up sort before ASCII: 0xE9 is -23 and comes
    // before 'a', 97.
    signed char c1 = static_cast<signed char>(s1.curr[i]), c2 = static_cast<signed char>(s2.curr[i]);
    if (c1 == c2) {
      if (c1 == 0) return 0;
      continue;
    }
    // The end of a string sorts before any other byte. The subtraction below would get this wrong
    // for negative bytes: 0 - (-23) is 23.
    if (c1 == 0) return -1;
    if (c2 == 0) return 1;
    return c1 - c2;
  }
  if (n1 == n2) return 0;
  // The strings agree over the shorter size. They are equal if the longer one has its terminating
  // zero right there, as with "ab" of size 2 and "ab" of size 3; otherwise the shorter sorts
  // first.
  if (n1 < n2) return s2.curr[n] == 0 ? 0 : -1;
  return s1.curr[n] == 0 ? 0 : 1;
}
