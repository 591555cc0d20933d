// Pattern checking: resolves each pattern node against its expected type, gives it and the variables it binds their types, and returns what the pattern's scope needs.
#include "tcpat_parts.h"

#include "absynpp.h"
#include "evexp.h"
#include "kinds.h"
#include "printf.h"
#include "string.h"
#include "tcexp.h"
#include "tctyp.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {
using tvar_flag_t = Omb_Core_pair<tvar_t, int> *;
using tvars_and_bounds_t = Omb_Core_pair<list_t<tvar_flag_t>, list_t<effconstr_t>> *;

// Creates the pair of type variables and effect constraints on first use, so a null
// tvars_and_bounds means that a pattern contributed neither. The reference points into r itself:
// callers finish writing through it before they assign a new value to that result.
tvars_and_bounds_t &tvb(Omb_Tcpat_TcPatResult &r) {
  if (r.tvars_and_bounds == nullptr)
    r.tvars_and_bounds = Omb_new<Omb_Core_pair<list_t<tvar_flag_t>, list_t<effconstr_t>>>(nullptr, nullptr);
  return r.tvars_and_bounds;
}

type_t new_evar(opt_t<kind_t> k, Tenv *te) { return Omb_Absyn_new_evar(k, Omb_Tcenv_lookup_opt_type_vars(te)); }

void set_type(pat_t p, type_t t) { p->topt = t; }

// The checks of a type that a variable is bound to.
void check_bound_type(seg_t loc, type_t t, type_t rgn, int allow_ref) {
  // An array is bound as a pointer to its first element, so it needs a known region and permission
  // to point there. At the top of a pattern rgn is null and allow_ref is 0, so an array variable
  // is reported; directly under a pointer pattern both are supplied and it passes.
  if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t))) {
    if (rgn == nullptr || allow_ref == 0)
      Omb_Warn_err2(loc, "array reference would point into unknown/unallowed region");
  } else if (!Omb_Kinds_kind_leq(Omb_Tcutil_type_kind(t), Omb_Kinds_mk)) {
    Omb_Warn_err2(loc, "pattern would point to an abstract member");
  }
}

// The value of an integral constant as C gives it, widened to 64 bits: a
// char or short promoted, an unsigned int zero-extended; false for a
// constant that is not an integer.
bool c_value(cnst_t c0, long long *v) {
  // Promotion comes first so that small constants arrive as Int_c. An unsigned constant whose bits
  // are all ones is stored in c.i as -1 and yields 4294967295, while a signed -1 stays -1. On
  // false, *v is not written.
  cnst_t c = Omb_Evexp_promote_const(c0);
  switch (c.tag) {
    case Omb_Absyn_Int_c_tag:
      *v = c.sign == Omb_Absyn_Unsigned ? static_cast<long long>(static_cast<unsigned>(c.i)) : c.i;
      return true;
    case Omb_Absyn_LongLong_c_tag: *v = c.ll; return true;
    case Omb_Absyn_Null_c_tag: *v = 0; return true;
    default: return false;
  }
}

// The type is compressed first so that a type variable already solved to long long is recognised
// too.
bool is_long_long_type(type_t t) {
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  return ic != nullptr && ic->size == Omb_Absyn_LongLong_sz;
}

opt_t<vardecl_t> cell(vardecl_t vd) { return Omb_new<Omb_Core_Opt<vardecl_t>>(vd); }

// Builds the type from a PtrInfo that the caller has adjusted, usually one from
// Omb_Tcexp_fresh_pointer_type with a few fields overwritten.
type_t ptr_of(PtrInfo pi) {
  return Omb_Absyn_pointer_type(pi.elt_type, pi.elt_tq, pi.rgn, pi.nullable, pi.bounds, pi.zero_term, pi.ptrloc,
                                pi.autoreleased, pi.aqual);
}

// The sub-patterns of an aggregate pattern matched to fields, in the order the
// designators give. Designators that resolution fills in are written back.
list_t<Omb_Core_pair<aggrfield_t, pat_t> *> match_fields(region_t r, seg_t loc, list_t<Omb_Absyn_dpat_t> dlps,
                                                         aggr_kind_t kind, list_t<aggrfield_t> fields) {
  // The resolver reads initializer entries; each pattern stands in as a marker expression.
  list_t<Omb_Tcutil_init_entry_t> entries = nullptr;
  // The tail pointer appends in place, so entries stays parallel to dlps, and the later loops can
  // step through both lists together.
  list_t<Omb_Tcutil_init_entry_t> *tail = &entries;
  for (list_t<Omb_Absyn_dpat_t> d = dlps; d; d = d->tl) {
    // The value 0 carries no meaning. What counts is that each marker is a separate node, because
    // its address is what later leads back to its pattern.
    exp_t marker = Omb_Absyn_int_exp(Omb_Absyn_None, 0, d->hd->f1->loc);
    *tail = Omb_List_rlist<Omb_Tcutil_init_entry_t>(
        r, Omb_rnew<Omb_Core_pair<list_t<designator_t>, exp_t>>(r, d->hd->f0, marker));
    tail = &(*tail)->tl;
  }
  // The resolver pairs each field with a marker and may fill in the designators of entries, which
  // is why they are copied back to the patterns afterwards.
  list_t<Omb_Tcutil_field_exp_t> resolved = Omb_Tcutil_resolve_aggregate_designators(r, loc, entries, kind, fields);
  list_t<Omb_Tcutil_init_entry_t> e = entries;
  for (list_t<Omb_Absyn_dpat_t> d = dlps; d; d = d->tl, e = e->tl) d->hd->f0 = e->hd->f0;
  list_t<Omb_Core_pair<aggrfield_t, pat_t> *> out = nullptr;
  list_t<Omb_Core_pair<aggrfield_t, pat_t> *> *otail = &out;
  for (; resolved; resolved = resolved->tl) {
    pat_t p = nullptr;
    e = entries;
    // Finds the pattern whose marker has the same address as the resolved expression. Comparing
    // values would not work, since the markers are all 0.
    for (list_t<Omb_Absyn_dpat_t> d = dlps; d; d = d->tl, e = e->tl)
      if (e->hd->f1 == resolved->hd->f1) p = d->hd->f1;
    *otail = Omb_List_rlist<Omb_Core_pair<aggrfield_t, pat_t> *>(
        r, Omb_rnew<Omb_Core_pair<aggrfield_t, pat_t>>(r, resolved->hd->f0, p));
    otail = &(*otail)->tl;
  }
  // The list is allocated in r, so the caller must finish with it before that region ends;
  // check_aggr walks it while its scratch scope is still open.
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Small operations

Omb_Tcpat_TcPatResult Omb_Tcpat_combine_results(Omb_Tcpat_TcPatResult r1, Omb_Tcpat_TcPatResult r2) {
  // Entries of r1 come before those of r2, so folding results from left to right keeps the
  // sub-patterns' order.
  Omb_Tcpat_TcPatResult r{nullptr, Omb_List_append(r1.patvars, r2.patvars),
                          Omb_List_append(r1.aquals_bounds, r2.aquals_bounds)};
  // The pair stays null when both sides lack one; otherwise a missing side counts as two empty
  // lists.
  if (r1.tvars_and_bounds != nullptr || r2.tvars_and_bounds != nullptr) {
    list_t<tvar_flag_t> tv1 = r1.tvars_and_bounds ? r1.tvars_and_bounds->f0 : nullptr;
    list_t<tvar_flag_t> tv2 = r2.tvars_and_bounds ? r2.tvars_and_bounds->f0 : nullptr;
    list_t<effconstr_t> b1 = r1.tvars_and_bounds ? r1.tvars_and_bounds->f1 : nullptr;
    list_t<effconstr_t> b2 = r2.tvars_and_bounds ? r2.tvars_and_bounds->f1 : nullptr;
    r.tvars_and_bounds = Omb_new<Omb_Core_pair<list_t<tvar_flag_t>, list_t<effconstr_t>>>(Omb_List_append(tv1, tv2),
                                                                                          Omb_List_append(b1, b2));
  }
  return r;
}

// Records one binding at the front of patvars and gives the declaration its type in place. A null
// vd is allowed and records just the access expression, as the datatype case does; t is then
// ignored.
void Omb_Tcpat_set_vd(opt_t<vardecl_t> vd, exp_opt_t access, list_t<Omb_Absyn_patvar_t> *patvars, type_t t) {
  if (vd != nullptr) {
    vd->v->type = t;
    vd->v->tq = Omb_Absyn_empty_tqual(0);
  }
  *patvars = Omb_List_cons(Omb_new<PatVar>(vd, access), *patvars);
}

// Takes the expected type if there is one, and otherwise makes a fresh type variable that is given
// tvs as the type variables in scope.
type_t Omb_Tcpat_any_type(list_t<tvar_t> tvs, type_t *topt) {
  if (topt != nullptr) return *topt;
  return Omb_Absyn_new_evar(Omb_Kinds_mko, Omb_Absyn_tvars_cell(tvs));
}

// An arithmetic expected type takes the constant. An enum constant does not
// take any other expected type: against a tuple or a pointer it keeps its own
// type, so that the mismatch is reported rather than a switch on a value C
// cannot switch on.
type_t Omb_Tcpat_num_type(type_t *topt, type_t t) {
  if (topt != nullptr && Omb_Tcutil_is_arithmetic_type(*topt)) return *topt;
  return t;
}

// Types other than arrays pass through unchanged. With a null rgn the pointer gets a fresh effect
// variable, so a variable that check_bound_type has just reported still receives a usable pointer
// type.
type_t Omb_Tcpat_pat_promote_array(Tenv *te, type_t t, type_t rgn) {
  if (!Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t))) return t;
  if (rgn == nullptr) rgn = new_evar(Omb_Kinds_eko, te);
  return Omb_Tcutil_promote_array(t, rgn, Omb_Absyn_al_qual_type, 0);
}

// The flag is 0 for existential and tag type variables; the alias pattern builds its own pair with
// 1.
Omb_Core_pair<tvar_t, int> *Omb_Tcpat_add_false(tvar_t tv) { return Omb_new<Omb_Core_pair<tvar_t, int>>(tv, 0); }

// This function and the next are passed to Omb_Tcpat_remove_dots as makers of wildcards: this one
// for the plain pattern list of a datatype constructor, the next for aggregates, whose entries
// also carry designators.
pat_t Omb_Tcpat_wild_pat(seg_t loc) { return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Wild_p>(), loc); }
Omb_Absyn_dpat_t Omb_Tcpat_wild_dlp(seg_t loc) {
  return Omb_new<Omb_Core_pair<list_t<designator_t>, pat_t>>(static_cast<list_t<designator_t>>(nullptr),
                                                             Omb_Tcpat_wild_pat(loc));
}

var_t Omb_Tcpat_get_name(vardecl_t vd) { return vd->name->name; }

// ---------------------------------------------------------------------------
// Resolution

void Omb_Tcpat_resolve_pat(Tenv *te, type_t *topt, pat_t p) {
  // Resolution replaces p->r in place, so code that looked at the tag before this call must look
  // again. The two unknown forms must have been replaced before checking starts; meeting one is an
  // internal error.
  switch (p->r->tag) {
    case Omb_Absyn_UnknownId_p::tag_value: Omb_Warn_impos2("resolve_pat UnknownId_p");
    case Omb_Absyn_UnknownCall_p::tag_value: Omb_Warn_impos2("resolve_pat UnknownCall_p");
    case Omb_Absyn_Exp_p::tag_value: {
      exp_t e = static_cast<Omb_Absyn_Exp_p *>(p->r)->e;
      // The expression is typed before it is tested for being constant and evaluated.
      Omb_Tcexp_tcExp(te, nullptr, e);
      if (!Omb_Tcutil_is_const_exp(e)) {
        Omb_Warn_err2(p->loc, "non-constant expression in case pattern");
        // After an error the node becomes a wildcard, which takes the expected type, so checking
        // goes on without a second complaint about the same pattern.
        p->r = Omb_Absyn_mk<Omb_Absyn_Wild_p>();
        return;
      }
      const_eval_t r = Omb_Evexp_eval_const_exp(e);
      long long v = 0;
      if (!r.known || !c_value(r.cnst, &v)) {
        Omb_Warn_err(p->loc,
                     Omb_lit("cannot evaluate expression at compile time\nWe suggest using x && x == %s instead"),
                     Omb_String_pa(Omb_Absynpp_exp2string(e)));
        p->r = Omb_Absyn_mk<Omb_Absyn_Wild_p>();
        return;
      }
      // From here on the pattern is an ordinary integer: a case of 1+2 becomes Int_p with 3.
      // tcPatRec later picks its type and narrows the value if needed.
      p->r = Omb_Absyn_mk<Omb_Absyn_Int_p>(Omb_Absyn_None, v);
      return;
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      // A null aggr_type means the pattern names no type, so it has to come from the expected type
      // or from the pattern's own shape.
      if (ap->aggr_type == nullptr) {
        if (topt == nullptr) {
          // Without an expected type, only a tuple with no `...' shows how many fields it has. On
          // this return aggr_type stays null, and tcPatRec handles that case itself.
          if (!ap->is_tuple || ap->dots) {
            Omb_Warn_err2(p->loc, "cannot determine pattern type");
            return;
          }
          list_t<aggrfield_t> fs = nullptr;
          int i = 0;
          // Builds one field per sub-pattern, named by position and typed by a fresh variable: two
          // sub-patterns give the tuple fields for indexes 0 and 1. Consing builds the list
          // backwards, and it is reversed when the type is made.
          for (list_t<Omb_Absyn_dpat_t> d = ap->dlps; d; d = d->tl, ++i) {
            var_t n = Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(i))->name;
            fs = Omb_List_cons(
                Omb_new<Omb_Absyn_Aggrfield>(n, Omb_Absyn_empty_tqual(0), new_evar(Omb_Kinds_mko, te),
                                             static_cast<exp_opt_t>(nullptr), static_cast<attributes_t>(nullptr),
                                             static_cast<exp_opt_t>(nullptr)),
                fs);
          }
          type_t t = Omb_Absyn_mk<Omb_Absyn_AnonAggrType>(Omb_Absyn_StructA, true, Omb_List_imp_rev(fs));
          p->r = Omb_Absyn_mk<Omb_Absyn_Aggr_p>(t, ap->is_tuple, ap->exist_tvars, ap->dlps, ap->dots);
          return;
        }
        type_t t = Omb_Absyn_compress(*topt);
        // An expected type that is no aggregate also leaves aggr_type null, so the sub-patterns
        // are still checked, without expected types.
        if (!Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t) && !Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t)) {
          Omb_Warn_err2(p->loc, "pattern expects aggregate type instead of ", *topt);
          return;
        }
        p->r = Omb_Absyn_mk<Omb_Absyn_Aggr_p>(t, ap->is_tuple, ap->exist_tvars, ap->dlps, ap->dots);
        // The second pass runs the checks for a known type on the new node. It goes no deeper,
        // because aggr_type is now set.
        Omb_Tcpat_resolve_pat(te, topt, p);
        return;
      }
      type_t t = Omb_Absyn_compress(ap->aggr_type);
      // An anonymous aggregate has no declaration and so no existential variables to line up.
      if (Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t)) return;
      auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t);
      if (ac == nullptr || ac->info.tag != Omb_Absyn_KnownAggr_tag) Omb_Warn_impos2("resolve_pat unknown aggrtype ", t);
      aggrdecl_t ad = ac->info.KnownAggr->v;
      // Without an implementation there are no fields to match, so the pattern turns into a
      // wildcard after the report.
      if (ad->impl == nullptr) {
        Omb_Warn_err2(p->loc, "can't destructure an abstract", " ", ad);
        p->r = Omb_Absyn_mk<Omb_Absyn_Wild_p>();
        return;
      }
      // Makes the pattern's existential variables as many as the declaration's. If the declaration
      // has 2 and the pattern names 1, n is 1 and one is added; if it names 3, n is -1 and the
      // third is cut off after the error.
      int want = Omb_List_length(ad->impl->exist_vars);
      int n = want - Omb_List_length(ap->exist_tvars);
      if (n < 0) {
        Omb_Warn_err2(p->loc, "too many existential type variables in pattern");
        if (want == 0) {
          ap->exist_tvars = nullptr;
        } else {
          list_t<tvar_t> l = ap->exist_tvars;
          // Stops on the last cell to keep: for want 2 it steps once, and clearing that cell's tl
          // drops the rest. This needs want to be at least 1, hence the separate branch for 0.
          for (int i = 1; i < want; ++i) l = l->tl;
          l->tl = nullptr;
        }
      } else if (n > 0) {
        list_t<tvar_t> more = nullptr;
        // The added variables start with an unknown kind, which check_aggr then ties to the kind
        // of the matching variable in the declaration.
        for (int i = 0; i < n; ++i)
          more = Omb_List_cons(
              Omb_Tcutil_new_tvar(Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr))), more);
        ap->exist_tvars = Omb_List_imp_append(ap->exist_tvars, more);
      }
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Checking

namespace {
// C gives a bit-field no address, so no * pattern binds a pointer to one.
void check_field_reference(aggrfield_t f, pat_t sub) {
  if (f->width != nullptr && Omb_Absyn_is<Omb_Absyn_Reference_p>(sub->r))
    Omb_Warn_err2(sub->loc, "* pattern cannot take the address of bitfield ", *f->name);
}

// Checks an aggregate pattern whose type resolve_pat has settled, and passes the aggregate's type
// back through t_out. A declared aggregate gets fresh type arguments that matching the fields
// helps to solve; an anonymous one is used as it stands.
Omb_Tcpat_TcPatResult check_aggr(Tenv *te, pat_t p, Omb_Absyn_Aggr_p *ap, type_t *topt, type_t rgn, int allow_ref,
                                 exp_opt_t access, type_t *t_out) {
  Omb_Tcpat_TcPatResult res{nullptr, nullptr, nullptr};
  type_t at = Omb_Absyn_compress(ap->aggr_type);
  // Holds the lists made by match_fields, which are needed no longer than this call.
  Omb_Region_scope scratch;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(at)) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    if (ad->impl == nullptr) {
      Omb_Warn_err2(p->loc, "can't destructure abstract ", ad);
      *t_out = new_evar(Omb_Kinds_mko, te);
      return res;
    }
    // Clearing allow_ref makes a * pattern or an array variable on a member of a tagged aggregate
    // an error. A pointer pattern further down sets it to 1 again for what it points to.
    if (ad->impl->tagged) allow_ref = 0;
    // A pattern that opens existential variables also loses references, unless the expected type
    // is given and has exactly kind ak.
    if (ap->exist_tvars != nullptr &&
        (topt == nullptr || !Omb_Kinds_kind_eq(Omb_Tcutil_type_kind(*topt), Omb_Kinds_ak)))
      allow_ref = 0;
    // The pattern's existential variables take the kinds of the declaration's.
    list_t<tvar_t> dv = ad->impl->exist_vars;
    for (list_t<tvar_t> pv = ap->exist_tvars; pv && dv; pv = pv->tl, dv = dv->tl) {
      kindbound_t dkb = Omb_Kinds_compress_kb(dv->hd->kind);
      // k is the declared kind, taken from an exact bound or from the upper limit of a Less bound.
      // A variable with neither is an internal error.
      kind_t k;
      if (auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(dkb))
        k = eq->k;
      else if (auto *less = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(dkb))
        k = less->upper;
      else
        Omb_Warn_impos2("unconstrained existential tyvar in aggregate");
      kindbound_t pkb = Omb_Kinds_compress_kb(pv->hd->kind);
      // A kind fixed in the pattern must be at least as general as the declared one, so the test
      // is k <= eq->k.
      if (auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(pkb)) {
        if (!Omb_Kinds_kind_leq(k, eq->k))
          Omb_Warn_err2(p->loc, "type variable ", pv->hd, " has kind ", pkb, " but must have at least kind ",
                        Omb_Kinds_kind_to_bound(k));
      } else if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(pkb)) {
        // Pointing the open bound at the declaration's makes later compression of the pattern
        // variable's kind arrive at dkb.
        u->ref = Omb_new<Omb_Core_Opt<kindbound_t>>(dkb);
      } else {
        Omb_Absyn_as<Omb_Absyn_Less_kb>(pkb)->ref = Omb_new<Omb_Core_Opt<kindbound_t>>(dkb);
      }
    }
    // te2 has the pattern's existential variables in scope, and the sub-patterns are checked in it
    // because their types may mention them.
    Tenv *te2 = Omb_Tcenv_add_type_vars(p->loc, te, ap->exist_tvars);
    Omb_Tcutil_InstEnv ienv{Omb_Tcenv_lookup_type_vars(te2), Omb_Core_heap_region};
    Omb_Tcutil_inst_t inst = nullptr;
    for (list_t<tvar_t> tv = ad->tvs; tv; tv = tv->tl)
      inst = Omb_List_cons(Omb_Tcutil_r_make_inst_var(&ienv, tv->hd), inst);
    inst = Omb_List_imp_rev(inst);
    // subst extends inst with a pair from each declared existential variable to the pattern's own.
    // inst is kept apart because the type arguments of the result are built from it, and
    // existential variables are not among those.
    Omb_Tcutil_inst_t subst = Omb_List_copy(inst);
    dv = ad->impl->exist_vars;
    for (list_t<tvar_t> pv = ap->exist_tvars; pv && dv; pv = pv->tl, dv = dv->tl)
      subst = Omb_List_append(
          subst, Omb_List_list(Omb_new<Omb_Core_pair<tvar_t, type_t>>(dv->hd, Omb_Absyn_var_type(pv->hd))));
    // The declaration's constraints and qualifier bounds are rewritten through subst, so the
    // pattern's scope sees them in terms of its own variables. The pair refers into res and must
    // be filled before the field loop replaces res.
    if (ap->exist_tvars != nullptr || ad->impl->effconstr != nullptr) {
      tvars_and_bounds_t &pair = tvb(res);
      for (list_t<tvar_t> pv = ap->exist_tvars; pv; pv = pv->tl)
        pair->f0 = Omb_List_append(pair->f0, Omb_List_list(Omb_Tcpat_add_false(pv->hd)));
      pair->f1 =
          Omb_List_append(pair->f1, Omb_Tcutil_rsubst_effconstr(Omb_Core_heap_region, subst, ad->impl->effconstr));
      list_t<Omb_Core_pair<type_t, type_t> *> qb = nullptr;
      for (list_t<Omb_Absyn_qualbnd_t> q = ad->impl->qual_bnd; q; q = q->tl)
        qb = Omb_List_cons(Omb_new<Omb_Core_pair<type_t, type_t>>(Omb_Tcutil_substitute(subst, q->hd->f0),
                                                                  Omb_Tcutil_substitute(subst, q->hd->f1)),
                           qb);
      res.aquals_bounds = Omb_List_imp_rev(qb);
    }
    // Collects the fresh arguments in the order of the declaration's parameters: inst is in that
    // order, and the consed list is reversed when the type is built.
    list_t<type_t> targs = nullptr;
    for (Omb_Tcutil_inst_t i = inst; i; i = i->tl) targs = Omb_List_cons(i->hd->f1, targs);
    *t_out = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(ad)), Omb_List_imp_rev(targs));
    // For a struct, the written patterns, both counts and a wildcard maker go to
    // Omb_Tcpat_remove_dots, which must run before match_fields pairs patterns with fields. For a
    // union there is a warning and the list is left alone.
    if (ap->dots) {
      if (ad->kind == Omb_Absyn_UnionA)
        Omb_Warn_warn(p->loc, Omb_lit("`...' pattern not allowed in union pattern"));
      else
        ap->dlps = Omb_Tcpat_remove_dots(ap->dlps, Omb_List_length(ap->dlps), Omb_List_length(ad->impl->fields),
                                         Omb_Tcpat_wild_dlp, p->loc, Omb_lit("struct"));
    }
    for (auto fl = match_fields(scratch, p->loc, ap->dlps, ad->kind, ad->impl->fields); fl; fl = fl->tl) {
      aggrfield_t f = fl->hd->f0;
      pat_t sub = fl->hd->f1;
      // Substitution turns the declared field type into one over the fresh arguments and the
      // pattern's variables; without it the sub-pattern would be checked against the declaration's
      // own parameters.
      type_t ft = Omb_Tcutil_substitute(subst, f->type);
      // The access path grows by one member selection per level. A null access stays null, meaning
      // no path is being tracked.
      exp_opt_t acc = access ? Omb_Absyn_aggrmember_exp(access, f->name, 0) : nullptr;
      res = Omb_Tcpat_combine_results(res, Omb_Tcpat_tcPatRec(te2, sub, &ft, rgn, allow_ref, acc));
      check_field_reference(f, sub);
      // Unifying the sub-pattern's type with the field's does more than detect a mismatch: it is
      // also how the fresh type arguments in ft become solved.
      if (!Omb_Unify_unify_and_constrain(p->loc, sub->topt, ft))
        Omb_Warn_err2(p->loc, "field ", *f->name, " of ", ad, " pattern expects type ", ft, " != ", sub->topt);
      // The type is known only after the sub-pattern has been checked. By then patvars may already
      // hold this same node, so setting it here types that entry as well; tcPat makes its copies
      // after the whole walk for that reason.
      if (acc) acc->topt = sub->topt;
    }
    return res;
  }
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(at)) {
    *t_out = at;
    if (ap->exist_tvars != nullptr) Omb_Warn_err2(p->loc, "bad existentially-bound type variables");
    if (ap->dots) {
      if (an->kind == Omb_Absyn_UnionA)
        Omb_Warn_warn(p->loc, Omb_lit("`...' patterns not allowed in union pattern"));
      else
        ap->dlps = Omb_Tcpat_remove_dots(ap->dlps, Omb_List_length(ap->dlps), Omb_List_length(an->fields),
                                         Omb_Tcpat_wild_dlp, p->loc,
                                         an->is_tuple ? Omb_lit("tuple") : Omb_lit("struct"));
    }
    // The same walk as for a declared aggregate, but the field types are used directly, with no
    // substitution, and the environment is the caller's te.
    for (auto fl = match_fields(scratch, p->loc, ap->dlps, an->kind, an->fields); fl; fl = fl->tl) {
      aggrfield_t f = fl->hd->f0;
      pat_t sub = fl->hd->f1;
      type_t ft = f->type;
      exp_opt_t acc = access ? Omb_Absyn_aggrmember_exp(access, f->name, 0) : nullptr;
      res = Omb_Tcpat_combine_results(res, Omb_Tcpat_tcPatRec(te, sub, &ft, rgn, allow_ref, acc));
      check_field_reference(f, sub);
      if (!Omb_Unify_unify_and_constrain(p->loc, sub->topt, ft))
        Omb_Warn_err2(p->loc, "field ", *f->name, " pattern expects type ", ft, " != ", sub->topt);
      if (acc) acc->topt = sub->topt;
    }
    return res;
  }
  Omb_Warn_impos2("bad type in tcpat");
}
}  // namespace

// Checks one pattern node and its sub-patterns. topt is the expected type or null, rgn the region
// the matched value lives in or null if unknown, allow_ref whether pointers into it may be bound,
// and access the expression that reaches it or null. The bindings are returned, and the node's
// type is left in p->topt for the caller to unify.
Omb_Tcpat_TcPatResult Omb_Tcpat_tcPatRec(Tenv *te, pat_t p, type_t *topt, type_t rgn, int allow_ref, exp_opt_t access) {
  // This must precede the switch, since it can replace p->r with a node of another kind.
  Omb_Tcpat_resolve_pat(te, topt, p);
  Omb_Tcpat_TcPatResult res{nullptr, nullptr, nullptr};
  list_t<tvar_t> tvs = Omb_Tcenv_lookup_type_vars(te);
  type_t t = nullptr;
  switch (p->r->tag) {
    case Omb_Absyn_Wild_p::tag_value: t = Omb_Tcpat_any_type(tvs, topt); break;
    case Omb_Absyn_Var_p::tag_value: {
      auto *vp = static_cast<Omb_Absyn_Var_p *>(p->r);
      var_t n = Omb_Tcpat_get_name(vp->vd);
      if (Omb_strcmp(*n, Omb_lit("true")) == 0 || Omb_strcmp(*n, Omb_lit("false")) == 0)
        Omb_Warn_warn2(p->loc, "you probably do not want to use ", *n, " as a local variable");
      // The sub-pattern goes first because its type becomes the variable's type.
      res = Omb_Tcpat_tcPatRec(te, vp->p, topt, rgn, allow_ref, access);
      t = vp->p->topt;
      check_bound_type(p->loc, t, rgn, allow_ref);
      // An array variable is given a pointer type, while the node keeps the array type t, so that
      // it still unifies with the expected type. The entry lands in front of the sub-pattern's
      // bindings.
      Omb_Tcpat_set_vd(cell(vp->vd), access, &res.patvars, Omb_Tcpat_pat_promote_array(te, t, rgn));
      break;
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *av = static_cast<Omb_Absyn_AliasVar_p *>(p->r);
      // The new type variable must be in scope before the declared type is checked, since that
      // type may mention it.
      Tenv *te2 = Omb_Tcenv_add_type_vars(p->loc, te, Omb_List_list(av->tv));
      tvars_and_bounds_t &pair = tvb(res);
      pair->f0 = Omb_List_append(pair->f0, Omb_List_list(Omb_new<Omb_Core_pair<tvar_t, int>>(av->tv, 1)));
      Omb_Tctyp_check_type(p->loc, te2, Omb_Tcenv_lookup_type_vars(te2), Omb_Kinds_mk, true, false, av->vd->type);
      // If the declared type is a pointer, its region has to be the variable that this pattern
      // introduces.
      if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(av->vd->type)) {
        type_t tvt = Omb_Absyn_var_type(av->tv);
        if (!Omb_Unify_unify(pt->rgn, tvt))
          Omb_Warn_err2(p->loc, "Mismatched effect variables in alias pattern:", pt->rgn, ", ", tvt);
      }
      // The node takes the expected type, but the variable keeps the type it was declared with;
      // the two are not unified here.
      t = Omb_Tcpat_any_type(tvs, topt);
      check_bound_type(p->loc, t, rgn, allow_ref);
      Omb_Tcpat_set_vd(cell(av->vd), access, &res.patvars, av->vd->type);
      break;
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *rp = static_cast<Omb_Absyn_Reference_p *>(p->r);
      res = Omb_Tcpat_tcPatRec(te, rp->p, topt, rgn, allow_ref, access);
      t = rp->p->topt;
      if (allow_ref == 0 || rgn == nullptr) {
        // Reported; the variable is still bound, a pointer into a region
        // left open, so that the clause's body can be checked.
        Omb_Warn_err2(p->loc, "* pattern would point into an unknown/unallowed region");
        PtrInfo pi = Omb_Tcexp_fresh_pointer_type(te);
        pi.elt_type = t;
        pi.rgn = new_evar(Omb_Kinds_eko, te);
        pi.nullable = Omb_Absyn_false_type;
        Omb_Tcpat_set_vd(cell(rp->vd), nullptr, &res.patvars, ptr_of(pi));
        break;
      }
      // The error does not stop the binding: the variable still gets its pointer type, so the
      // clause's body can be checked.
      if (Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcenv_curr_aquals_bounds(te), t))
        Omb_Warn_err2(p->loc, "* pattern cannot take the address of an alias-free path");
      // The bound pointer is not nullable, points to the sub-pattern's type and lives in the
      // region of the matched value.
      PtrInfo pi = Omb_Tcexp_fresh_pointer_type(te);
      pi.elt_type = t;
      pi.rgn = rgn;
      pi.nullable = Omb_Absyn_false_type;
      type_t pt = ptr_of(pi);
      exp_opt_t addr = nullptr;
      // The variable stands for the address of the path, not for the value at it. With no path the
      // binding is still recorded, with a null access.
      if (access != nullptr) {
        addr = Omb_Absyn_address_exp(access, 0);
        addr->topt = pt;
      }
      Omb_Tcpat_set_vd(cell(rp->vd), addr, &res.patvars, pt);
      break;
    }
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *tp = static_cast<Omb_Absyn_TagInt_p *>(p->r);
      Omb_Tcpat_set_vd(cell(tp->vd), access, &res.patvars, tp->vd->type);
      Omb_Tcenv_add_type_vars(p->loc, te, Omb_List_list(tp->tv));
      tvars_and_bounds_t &pair = tvb(res);
      pair->f0 = Omb_List_cons(Omb_Tcpat_add_false(tp->tv), pair->f0);
      // The node's type is unsigned int whatever was expected, while the variable keeps its
      // declared type; comparing with the expected type is left to the caller.
      t = Omb_Absyn_uint_type;
      break;
    }
    case Omb_Absyn_Pointer_p::tag_value: {
      pat_t sub = static_cast<Omb_Absyn_Pointer_p *>(p->r)->p;
      type_t inner = nullptr;
      bool elt_const = false;
      if (topt != nullptr)
        if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
          inner = pt->elt_type;
          elt_const = pt->elt_tq.real_const;
        }
      // The pointee gets a region variable of its own, passed down with allow_ref 1, so a *
      // pattern directly beneath is permitted. The same r goes into this node's pointer type, so
      // unifying that type with the real one also fixes the region of such bindings.
      type_t r = new_evar(Omb_Kinds_eko, te);
      exp_opt_t deref = access ? Omb_Absyn_deref_exp(access, 0) : nullptr;
      res = Omb_Tcpat_combine_results(res, Omb_Tcpat_tcPatRec(te, sub, inner ? &inner : nullptr, r, 1, deref));
      // A const pointee in the expected type is carried into the pattern's own pointer type.
      tqual_t tq = elt_const ? Omb_Absyn_const_tqual(0) : Omb_Absyn_empty_tqual(0);
      // A constructor pattern has the type of that one datatype field. Under a pointer it is
      // widened to the whole datatype with the same type arguments, unless the expected pointee is
      // itself a field type.
      auto *fc = Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(Omb_Absyn_compress(sub->topt));
      bool inner_is_field = inner != nullptr &&
                            Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(Omb_Absyn_compress(inner)) != nullptr;
      if (fc != nullptr && fc->info.tag == Omb_Absyn_KnownDatatypefield_tag && !inner_is_field) {
        types_t ts = Omb_Absyn_as<Omb_Absyn_AppType>(Omb_Absyn_compress(sub->topt))->args;
        sub->topt = Omb_Absyn_datatype_type(
            Omb_Absyn_KnownDatatype(Omb_new<Omb_Core_Opt<datatypedecl_t>>(fc->info.KnownDatatypefield.tud)), ts);
        t = Omb_Absyn_pointer_type(sub->topt, tq, r, Omb_Tcutil_any_bool(tvs), Omb_Absyn_bounds_one(),
                                   Omb_Absyn_false_type, nullptr, Omb_Tcutil_any_bool(tvs),
                                   new_evar(Omb_Kinds_aqko, te));
      } else {
        PtrInfo pi = Omb_Tcexp_fresh_pointer_type(te);
        pi.elt_type = sub->topt;
        pi.elt_tq = tq;
        pi.rgn = r;
        t = ptr_of(pi);
      }
      // This has to follow the widening above, so that the dereference gets the datatype's type
      // and not the field's.
      if (deref) deref->topt = sub->topt;
      break;
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      if (ap->aggr_type == nullptr) {
        // Its type could not be determined (reported): the sub-patterns are
        // still checked, with no expected type, so that their variables get
        // a type and a region like those of any other pattern.
        for (list_t<Omb_Absyn_dpat_t> d = ap->dlps; d; d = d->tl)
          res = Omb_Tcpat_combine_results(res, Omb_Tcpat_tcPatRec(te, d->hd->f1, nullptr, rgn, allow_ref, nullptr));
        t = Omb_Absyn_wildtyp(Omb_Tcenv_lookup_opt_type_vars(te));
        break;
      }
      res = check_aggr(te, p, ap, topt, rgn, allow_ref, access, &t);
      break;
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *dp = static_cast<Omb_Absyn_Datatype_p *>(p->r);
      Omb_Tcutil_InstEnv ienv{tvs, Omb_Core_heap_region};
      Omb_Tcutil_inst_t inst = nullptr;
      // Makes a fresh type argument for each parameter of the datatype. inst serves both for the
      // node's type and for substituting into the constructor's argument types.
      for (list_t<tvar_t> tv = dp->tud->tvs; tv; tv = tv->tl)
        inst = Omb_List_cons(Omb_Tcutil_r_make_inst_var(&ienv, tv->hd), inst);
      inst = Omb_List_imp_rev(inst);
      list_t<type_t> targs = nullptr;
      for (Omb_Tcutil_inst_t i = inst; i; i = i->tl) targs = Omb_List_cons(i->hd->f1, targs);
      t = Omb_Absyn_datatype_field_type(Omb_Absyn_KnownDatatypefield(dp->tud, dp->tuf), Omb_List_imp_rev(targs));
      if (dp->dots)
        dp->ps = Omb_Tcpat_remove_dots(dp->ps, Omb_List_length(dp->ps), Omb_List_length(dp->tuf->typs),
                                       Omb_Tcpat_wild_pat, p->loc, Omb_lit("datatype field"));
      list_t<pat_t> ps = dp->ps;
      list_t<Omb_Absyn_tqtype_t> ts = dp->tuf->typs;
      // Walks patterns and argument types in step and stops at the shorter list; what is left over
      // then decides the error. Three patterns against two types leave ps non-null, so there are
      // too many.
      for (; ps && ts; ps = ps->tl, ts = ts->tl) {
        type_t ft = Omb_Tcutil_substitute(inst, ts->hd->f1);
        // Adds an entry without a variable for each argument, holding the path of the datatype
        // value. The sub-patterns themselves get a null access, so no path is built into the
        // arguments.
        if (access != nullptr) Omb_Tcpat_set_vd(nullptr, access, &res.patvars, nullptr);
        res = Omb_Tcpat_combine_results(res, Omb_Tcpat_tcPatRec(te, ps->hd, &ft, rgn, allow_ref, nullptr));
        if (!Omb_Unify_unify_and_constrain(ps->hd->loc, ps->hd->topt, ft))
          Omb_Warn_err2(ps->hd->loc, Omb_Absynpp_qvar2string(dp->tuf->name), " expects argument type ", ft, " not ",
                        ps->hd->topt);
      }
      if (ps != nullptr)
        Omb_Warn_err2(p->loc, "too many arguments for datatype constructor ", Omb_Absynpp_qvar2string(dp->tuf->name));
      if (ts != nullptr)
        Omb_Warn_err2(p->loc, "too few arguments for datatype constructor ", Omb_Absynpp_qvar2string(dp->tuf->name));
      break;
    }
    case Omb_Absyn_Null_p::tag_value:
      // An expected pointer type is taken as it is; otherwise the null pattern makes a fresh
      // pointer type that is nullable.
      if (topt != nullptr && Omb_Absyn_is<Omb_Absyn_PointerType>(Omb_Absyn_compress(*topt))) {
        t = *topt;
      } else {
        PtrInfo pi = Omb_Tcexp_fresh_pointer_type(te);
        pi.nullable = Omb_Absyn_true_type;
        t = ptr_of(pi);
      }
      break;
    case Omb_Absyn_Int_p::tag_value: {
      auto *ip = static_cast<Omb_Absyn_Int_p *>(p->r);
      // The type is chosen first because it decides the width: 4294967295 matched against int or
      // unsigned int is stored as -1, and against long long it stays 4294967295.
      t = Omb_Tcpat_num_type(topt, ip->sign == Omb_Absyn_Unsigned ? Omb_Absyn_uint_type : Omb_Absyn_sint_type);
      // The label is converted to the type of the value matched, as C converts
      // a case label: a long long keeps all 64 bits, any narrower value (promoted
      // to int or unsigned int) the low 32.
      if (!is_long_long_type(t))
        ip->i = static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(ip->i)));
      break;
    }
    case Omb_Absyn_Char_p::tag_value: t = Omb_Tcpat_num_type(topt, Omb_Absyn_char_type); break;
    case Omb_Absyn_Float_p::tag_value:
      t = Omb_Tcpat_num_type(topt, Omb_Absyn_gen_float_type(static_cast<Omb_Absyn_Float_p *>(p->r)->fkind));
      break;
    case Omb_Absyn_Enum_p::tag_value: {
      enumdecl_t ed = static_cast<Omb_Absyn_Enum_p *>(p->r)->ed;
      t = Omb_Tcpat_num_type(topt, Omb_Absyn_enum_type(ed->name, ed));
      break;
    }
    case Omb_Absyn_AnonEnum_p::tag_value:
      t = Omb_Tcpat_num_type(topt, static_cast<Omb_Absyn_AnonEnum_p *>(p->r)->t);
      break;
    // A remaining kind of pattern gets a fresh type variable, so p->topt is set for it too.
    default: t = new_evar(Omb_Kinds_mko, te); break;
  }
  // The callers above read sub->topt right after the recursive call, so the type must be stored on
  // every path that returns.
  set_type(p, t);
  return res;
}

// Entry point for a whole pattern. The value matched has no known region at the top, so it starts
// with rgn null and allow_ref 0, and a * pattern or array variable is accepted only beneath a
// pointer pattern.
Omb_Tcpat_TcPatResult Omb_Tcpat_tcPat(Tenv *te, pat_t p, type_t *topt, exp_opt_t e) {
  Omb_Tcpat_TcPatResult r = Omb_Tcpat_tcPatRec(te, p, topt, nullptr, 0, e);
  list_t<var_t> names = nullptr;
  // Entries without a declaration hold only an access expression and have no name to compare. The
  // names are consed and then reversed, so the uniqueness check sees them in the order of patvars.
  for (list_t<Omb_Absyn_patvar_t> v = r.patvars; v; v = v->tl)
    if (v->hd->f0 != nullptr) names = Omb_List_cons(Omb_Tcpat_get_name(v->hd->f0->v), names);
  Omb_Tcutil_check_unique_vars(Omb_List_imp_rev(names), p->loc, Omb_lit("pattern contains a repeated variable"));
  // No two entries share an access expression: each gets its own typed copy.
  for (list_t<Omb_Absyn_patvar_t> v = r.patvars; v; v = v->tl)
    if (v->hd->f1 != nullptr && v->hd->f1 != e) v->hd->f1 = Omb_Tcutil_deep_copy_exp(1, v->hd->f1);
  // An access that is the caller's own e was left uncopied, so the caller can still recognise it
  // by address.
  return r;
}
