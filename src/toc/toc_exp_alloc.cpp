// Translation to C of the expressions that create values: allocation, array literals, comprehensions, struct, union and datatype values.
#include "atts.h"
#include "evexp.h"
#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "tcutil.h"
#include "toc_exp_forms.h"
#include "unify.h"

namespace {

using namespace omb_toc_exp;

// Both named and anonymous aggregates count, since C allows a cast to neither.
bool is_c_aggr(type_t t) {
  return Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t) != nullptr || Omb_Absyn_is<Omb_Absyn_AnonAggrType>(t);
}

// A value stored into a member declared with type variables whose C struct
// is not the value's (a tuple of type variables given an instance's tuple)
// cannot be cast: it is copied into a temporary and read back through the
// temporary's address as the member's struct, ({ X t = x; *(P *)&t; }).
void store_as_member_struct(exp_t x, type_t declared, type_t x_type) {
  type_t P = Omb_Absyn_compress(Omb_Toc_typ_to_c(declared));
  type_t X = Omb_Absyn_compress(Omb_Toc_typ_to_c(x_type));
  // Nothing is done unless both C types are aggregates and differ; scalars and pointers can be
  // cast by the callers.
  if (!is_c_aggr(P) || !is_c_aggr(X) || Omb_Tcutil_typecmp(P, X) == 0) return;
  qvar_t t = Omb_Toc_temp_var();
  // The old contents move to a new node because x itself becomes the statement expression. The
  // temporary is what gives the value an address, which a struct returned by a call, for instance,
  // does not have.
  exp_t value = Omb_Absyn_new_exp(x->r, x->loc);
  exp_t read = Omb_Absyn_deref_exp(
      Omb_Toc_cast_it(Omb_Absyn_cstar_type(P, Omb_Toc_mt_tq), Omb_Absyn_address_exp(Omb_Absyn_var_exp(t, 0), 0)), 0);
  x->r = Omb_Toc_stmt_exp_r(Omb_Absyn_declare_stmt(t, X, value, Omb_Absyn_exp_stmt(read, 0), 0));
}

// An entry without a designator is placed by its position, so lists made of these must be in field
// or element order.
Omb_Absyn_dexp_t plain(exp_t e) { return Omb_new<Omb_Core_pair<list_t<designator_t>, exp_t>>(nullptr, e); }

// Builds ({ unsigned x = init; body; }). The initialiser is evaluated once, before the body,
// however often the body names x.
exp_t unsigned_temp_decl_around(qvar_t x, exp_t init, exp_t body, seg_t loc) {
  return Omb_Absyn_stmt_exp(Omb_Absyn_declare_stmt(x, Omb_Absyn_uint_type, init, Omb_Absyn_exp_stmt(body, loc), loc),
                            loc);
}

// When regions are switched off, a region or qualifier that was written is ignored, and callers
// then skip translating it.
bool use_heap(exp_opt_t rgn, exp_opt_t aqual) { return (rgn == nullptr && aqual == nullptr) || Omb_Flags_no_regions; }

void array_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Array_e *a) {
  for (auto *l = a->dles; l; l = l->tl) Omb_Toc_exp_to_c(env, l->hd->f1);
  // A static initialiser takes the translated entries directly; inside a function the node stays
  // an array literal.
  if (Omb_Toc_is_toplevel(env)) e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, a->dles);
}

// Inside a function the comprehension stays in the tree with its parts translated. At top level no
// loop can run, so it is unrolled: bound 3, body 7 and a terminator give 7, 7, 7, 0.
void comprehension_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Comprehension_e *c) {
  Omb_Toc_exp_to_c(env, c->bound);
  Omb_Toc_exp_to_c(env, c->body);
  if (!Omb_Toc_is_toplevel(env)) return;
  uint_eval_t n = Omb_Evexp_eval_const_uint_exp(c->bound);
  type_t T = Omb_Toc_typ_to_c(c->body->topt);
  list_t<Omb_Absyn_dexp_t> entries = nullptr;
  // A zero body needs no entries, because C fills static storage with zeros. The bound then need
  // not be a known constant either.
  if (!Omb_Toc_is_zero(c->body)) {
    if (!n.known) Omb_Warn_err2(c->bound->loc, "cannot determine value of constant");
    // Entries are prepended, so the terminator goes in first to end up last.
    if (c->zero_term) entries = Omb_List_cons(plain(Omb_Toc_cast_it(T, Omb_Absyn_uint_exp(0, 0))), entries);
    for (unsigned i = 0; i < n.value; ++i) entries = Omb_List_cons(plain(c->body), entries);
  }
  e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, entries);
}

// The struct generated for a value of an abstract struct type whose last field
// takes its size from this value.
void generate_struct(exp_t e, Omb_Absyn_Aggregate_e *ag, aggrdecl_t sd, list_t<type_t> targs, exp_t x) {
  // The substitution covers the existential variables, with the types chosen by this value, and
  // then the struct's own parameters, with the instance's arguments. Both lists are walked in
  // step.
  Omb_Tcutil_inst_t inst = nullptr;
  {
    auto *v = sd->impl->exist_vars;
    auto *t = ag->ts;
    for (; v && t; v = v->tl, t = t->tl)
      inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(v->hd, t->hd), inst);
    v = sd->tvs;
    t = targs;
    for (; v && t; v = v->tl, t = t->tl)
      inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(v->hd, t->hd), inst);
    inst = Omb_List_imp_rev(inst);
  }
  list_t<aggrfield_t> fields = nullptr;
  for (auto *l = sd->impl->fields; l; l = l->tl) {
    aggrfield_t f = l->hd;
    // The second pass replaces variables that occur inside the types put in by the first.
    type_t nt = Omb_Toc_typ_to_c(Omb_Tcutil_substitute(inst, Omb_Tcutil_substitute(inst, f->type)));
    aggrfield_t nf = Omb_Toc_aggrfield_to_c(f, nt);
    if (l->tl == nullptr) {
      if (auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(nt))) {
        // C needs a constant length here, so a computed one becomes 0 and the elements' storage
        // comes from the extra size that Omb_Toc_get_varsizeexp works out.
        if (!Omb_Evexp_c_can_eval(arr->num_elts))
          nf->type = Omb_Absyn_array_type(arr->elt_type, arr->tq, Omb_Absyn_uint_exp(0, 0), arr->zero_term, 0);
      } else if (x->topt != nullptr && Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(x->topt))) {
        // x has been translated already. If it received a generated struct of its own, its type
        // names that struct, and the outer field must match it.
        nf->type = x->topt;
      }
      if (Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(f->type)) == nullptr &&
          Omb_Kinds_kind_leq(Omb_Kinds_ak, Omb_Tcutil_type_kind(f->type)))
        nf->attributes = Omb_List_cons<attribute_t>(
            Omb_new<Omb_Atts_Aligned_att>(Omb_Atts_Aligned_att::tag_value, nullptr), nf->attributes);
    }
    fields = Omb_List_cons(nf, fields);
  }
  ++Omb_Toc_tuple_type_counter;
  // The counter is raised before use, so a value of 4 yields _genStruct5 and two generated structs
  // cannot share a name.
  var_t name = Omb_new<string_t>(Omb_aprintf(Omb_lit("_genStruct%d"), Omb_Int_pa(Omb_Toc_tuple_type_counter)));
  aggrdecl_t nd = Omb_Toc_make_c_struct_defn(name, Omb_List_imp_rev(fields));
  // The value's struct name and the expression's type must both switch to the new struct;
  // otherwise a later declaration would use a layout without the enlarged last field.
  ag->name = nd->name;
  Omb_Toc_aggrdecl_to_c(nd);
  e->topt = Omb_Absyn_aggr_type(Omb_Absyn_KnownAggr(Omb_new<Omb_Core_Opt<aggrdecl_t>>(nd)), nullptr);
}

void aggregate_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type, Omb_Absyn_Aggregate_e *ag) {
  aggrdecl_t sd = ag->ad;
  if (sd == nullptr || sd->impl == nullptr)
    Omb_Toc_toc_impos("exp_to_c, Aggregate_e: missing aggrdecl pointer or fields");
  auto *cc = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(Omb_Toc_typ_to_c(old_type)));
  if (cc == nullptr) Omb_Toc_toc_impos("exp_to_c, Aggregate_e: bad type translation");
  // This is the name of the C struct, which differs from sd->name when the instance has a struct
  // of its own.
  ag->name = Omb_Absyn_aggr_kinded_name(cc->info).f1;
  list_t<aggrfield_t> fs = sd->impl->fields;
  if (fs == nullptr) return;
  aggrfield_t last = nullptr;
  for (auto *l = fs; l; l = l->tl) last = l->hd;
  // Pairs each initialiser with the field it sets, so the code below works from fields and not
  // from the designators as written.
  auto pairs = Omb_Tcutil_resolve_aggregate_designators(Omb_Core_heap_region, e->loc, ag->dles, sd->kind, fs);
  if (!Omb_Toc_is_toplevel(env)) {
    auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(old_type));
    if (app == nullptr || Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con) == nullptr)
      Omb_Toc_toc_impos("exp_to_c, Aggregate_e: bad struct type");
    list_t<type_t> targs = app->args;
    // An instance that is a C struct of its own has the instance's members.
    bool own_struct = Omb_Absyn_qvar_cmp(ag->name, sd->name) != 0;
    for (auto *l = pairs; l; l = l->tl) {
      aggrfield_t f = l->hd->f0;
      exp_t x = l->hd->f1;
      // Kept from before the translation, which may replace x's type, because the struct
      // comparison below needs the source type.
      type_t x_type = x->topt;
      Omb_Toc_exp_to_c(env, x);
      // A member held as void * given a value that is not a pointer needs an explicit cast, as in
      // (void *)5 for an int. The cast wraps a copy, since x is overwritten.
      if (Omb_Toc_is_void_star_or_boxed_tvar(f->type) && !Omb_Toc_is_pointer_or_boxed_tvar(x->topt))
        x->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c(f->type), Omb_Absyn_copy_exp(x));
      else if (!own_struct && sd->tvs != nullptr && x_type != nullptr)
        store_as_member_struct(x, f->type, x_type);
      // A tagged union member is a small struct of tag and value. If member b has index 1, the
      // result is { .b = { .tag = 1, .val = x } }.
      if (sd->impl->tagged) {
        int i = Omb_Toc_get_member_offset(sd, f->name);
        qvar_t un = Omb_new<Omb_Absyn_Qvar>(
            nmspace_t{Omb_Absyn_C_n_tag, nullptr},
            Omb_new<string_t>(
                Omb_aprintf(Omb_lit("_union_%s_%s"), Omb_String_pa(*sd->name->name), Omb_String_pa(*f->name))));
        list_t<Omb_Absyn_dexp_t> member_entries = Omb_List_list(
            Omb_Toc_make_field(Omb_Toc_tag_sp, Omb_Absyn_uint_exp(i, 0)), Omb_Toc_make_field(Omb_Toc_val_sp, x));
        exp_t member = Omb_Absyn_new_exp(
            Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(un, (types_t) nullptr, member_entries, (aggrdecl_t) nullptr), 0);
        e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(ag->name, (types_t) nullptr,
                                                   Omb_List_list(Omb_Toc_make_field(f->name, member)), sd);
        // e->r is now a new node, so ag has to follow it; generate_struct would otherwise rename
        // the aggregate that was just replaced.
        ag = static_cast<Omb_Absyn_Aggregate_e *>(e->r);
      }
      // Has to wait until x is translated, because the new struct may take its last field's type
      // from x.
      if (Omb_Toc_is_abstract_type(old_type) && f == last) generate_struct(e, ag, sd, targs, x);
    }
    return;
  }
  if (sd->impl->tagged) {
    if (pairs == nullptr) return;
    // A union value sets one member, so the first pair is the whole initialiser.
    aggrfield_t f = pairs->hd->f0;
    exp_t x = pairs->hd->f1;
    Omb_Toc_exp_to_c(env, x);
    if (Omb_Toc_is_void_star_or_boxed_tvar(f->type) && !Omb_Toc_is_void_star_or_boxed_tvar(x->topt)) {
      exp_t old = Omb_Absyn_new_exp(x->r, x->loc);
      old->topt = x->topt;
      x->r = Omb_Toc_cast_it_r(Omb_Toc_void_star_type(), old);
    }
    int i = Omb_Toc_get_member_offset(sd, f->name);
    exp_t inner =
        Omb_Absyn_unresolvedmem_exp(nullptr, Omb_List_list(plain(Omb_Absyn_signed_int_exp(i, 0)), plain(x)), 0);
    // The member is named because C would otherwise initialise the union's first member, whichever
    // one was meant. The tag and value inside go by position.
    e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, Omb_List_list(Omb_Toc_make_field(f->name, inner)));
    return;
  }
  // An instance of a polymorphic struct is a struct of its own in C, whose
  // fields have the C types of the instance's field types.
  Omb_Tcutil_inst_t inst = nullptr;
  // Equal names mean the instance uses the generic C struct, and the declared field types apply
  // without substitution.
  if (Omb_Absyn_qvar_cmp(ag->name, sd->name) != 0)
    if (auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(old_type))) {
      list_t<type_t> t = app->args;
      for (auto *v = sd->tvs; v && t; v = v->tl, t = t->tl)
        inst = Omb_List_cons(Omb_new<Omb_Core_pair<tvar_t, type_t>>(v->hd, t->hd), inst);
    }
  list_t<Omb_Absyn_dexp_t> entries = nullptr;
  // The entries carry no designators, so they must follow declaration order whatever order was
  // written: { .y = 2, .x = 1 } for fields x and y becomes 1, 2. Fields are matched by address, so
  // the pairs must refer to these same field objects.
  for (auto *fl = fs; fl; fl = fl->tl)
    for (auto *l = pairs; l; l = l->tl) {
      if (l->hd->f0 != fl->hd) continue;
      exp_t x = l->hd->f1;
      type_t ft = inst != nullptr ? Omb_Tcutil_substitute(inst, fl->hd->type) : fl->hd->type;
      // Both types are computed before x is translated, as translation may change x->topt.
      type_t F = Omb_Toc_typ_to_c(ft), X = Omb_Toc_typ_to_c(x->topt);
      Omb_Toc_exp_to_c(env, x);
      exp_t v = x;
      // A cast is added only where C would not convert by itself. A char stored into an int field
      // goes in as it is, because both types are arithmetic.
      if (!Omb_Unify_unify(F, Omb_Absyn_void_type) && !Omb_Unify_unify(F, X) &&
          !(Omb_Tcutil_is_arithmetic_type(F) && Omb_Tcutil_is_arithmetic_type(X)))
        v = Omb_Toc_cast_it(F, Omb_Absyn_copy_exp(x));
      entries = Omb_List_cons(plain(v), entries);
      break;
    }
  e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, Omb_List_imp_rev(entries));
}

void anonstruct_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_AnonStruct_e *a) {
  for (auto *l = a->dles; l; l = l->tl) Omb_Toc_exp_to_c(env, l->hd->f1);
  // The type becomes the C type first, since the struct name used below is read from its
  // declaration.
  e->topt = Omb_Toc_typ_to_c(e->topt);
  if (Omb_Toc_is_toplevel(env)) {
    e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, a->dles);
    return;
  }
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(e->topt));
  auto *ac = app ? Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con) : nullptr;
  // A C struct type has no type arguments, so any that remain mean the type was not translated
  // properly.
  if (ac == nullptr || app->args != nullptr) Omb_Toc_toc_impos("anonStruct type not an aggregate");
  aggrdecl_t sd = Omb_Absyn_get_known_aggrdecl(ac->info);
  e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(sd->name, (types_t) nullptr, a->dles, sd);
}

// The arguments are translated and fitted to the constructor's declared types first. The tag is
// then put in front of them, by position at top level and by field name inside functions.
void datatype_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Datatype_e *d) {
  auto *ts = d->tuf->typs;
  for (auto *l = d->es; l; l = l->tl, ts = ts ? ts->tl : nullptr) {
    exp_t x = l->hd;
    // The source type is saved before translation, because the choice of conversion depends on it.
    type_t A = x->topt;
    Omb_Toc_exp_to_c(env, x);
    if (ts == nullptr) continue;
    type_t P = Omb_Toc_typ_to_c(ts->hd->f1);
    if (Omb_Toc_is_void_star_or_boxed_tvar(P) && !Omb_Toc_is_pointer_or_boxed_tvar(A))
      x->r = Omb_Toc_cast_it_r(P, Omb_Absyn_copy_exp(x));
    else if (!Omb_Toc_is_toplevel(env) && A != nullptr)
      store_as_member_struct(x, ts->hd->f1, A);
  }
  // An extensible datatype has no fixed numbering of its constructors, so the variable named after
  // the constructor serves as the tag; otherwise the tag is computed from the declaration.
  exp_t tag = d->tud->is_extensible ? Omb_Absyn_var_exp(d->tuf->name, 0) : Omb_Toc_datatype_tag(d->tud, d->tuf->name);
  if (Omb_Toc_is_toplevel(env)) {
    list_t<Omb_Absyn_dexp_t> entries = nullptr;
    for (auto *l = d->es; l; l = l->tl) entries = Omb_List_cons(plain(l->hd), entries);
    e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, Omb_List_cons(plain(tag), Omb_List_imp_rev(entries)));
    return;
  }
  list_t<Omb_Absyn_dexp_t> entries = nullptr;
  // Value fields are numbered from 1; the tag has a field name of its own.
  int i = 1;
  for (auto *l = d->es; l; l = l->tl)
    entries = Omb_List_cons(Omb_Toc_make_field(Omb_Absyn_fieldname(i++), l->hd), entries);
  entries = Omb_List_cons(Omb_Toc_make_field(Omb_Toc_tag_sp, tag), Omb_List_imp_rev(entries));
  e->r = Omb_Absyn_mk<Omb_Absyn_Aggregate_e>(Omb_Toc_collapse_qvars(d->tuf->name, d->tud->name), (types_t) nullptr,
                                             entries, (aggrdecl_t) nullptr);
}

}  // namespace

namespace omb_toc_exp {

// The node stays a New_e whose annotation carries the allocation call. Around it this method
// builds what the result needs: a fat tag, a cast, and the temporaries for length and bound.
void new_to_c(Omb_Toc_env_t env, exp_t e) {
  auto *n = static_cast<Omb_Absyn_New_e *>(e->r);
  type_t old_type = e->topt;
  exp_t e1 = n->init;
  // A comprehension's bound is read once, into a temporary that both the
  // length and the comprehension left in the tree then name.
  qvar_t bound_var = nullptr;
  exp_t bound_init = nullptr;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(e1->r)) {
    Omb_Toc_exp_to_c(env, c->bound);
    bound_var = Omb_Toc_temp_var();
    bound_init = c->bound;
    exp_t bv = Omb_Absyn_var_exp(bound_var, c->bound->loc);
    // The variable needs a type because translating e1 below visits the bound again, and
    // Omb_Toc_exp_to_c rejects an expression without one.
    bv->topt = Omb_Absyn_uint_type;
    c->bound = bv;
  } else if (auto *c = Omb_Absyn_dyn<Omb_Absyn_ComprehensionNoinit_e>(e1->r)) {
    Omb_Toc_exp_to_c(env, c->bound);
    bound_var = Omb_Toc_temp_var();
    bound_init = c->bound;
    exp_t bv = Omb_Absyn_var_exp(bound_var, c->bound->loc);
    bv->topt = Omb_Absyn_uint_type;
    c->bound = bv;
  }
  Omb_Toc_exp_to_c(env, e1);
  type_t elt = Omb_Toc_typ_to_c(e1->topt);
  // Space is allocated per element, so for an array the element type counts and the length is
  // supplied separately.
  if (auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(elt))) elt = Omb_Toc_typ_to_c(arr->elt_type);
  // Taken after the translation, so that the length copies translated nodes. It is null for a
  // value that is not an array, which is allocated as a single object.
  exp_opt_t len = Omb_Toc_array_length_exp(e1);
  // A zero-terminated comprehension adds the terminator to its bound; the sum
  // must not wrap to a small block that the loop then runs past, so the
  // bound goes through the allocation limit's check first.
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Comprehension_e>(e1->r); c != nullptr && c->zero_term)
    len = Omb_Absyn_add_exp(rt_call(Omb_Toc__check_times_e, {Omb_Absyn_copy_exp(c->bound), Omb_Absyn_uint_exp(1, 0)}),
                            Omb_Absyn_uint_exp(1, 0), 0);
  qvar_t x = nullptr;
  exp_t xe = nullptr;
  if (len != nullptr) {
    // The length is needed for the byte size and again for the fat pointer's bounds, so a
    // temporary keeps it from being evaluated twice.
    x = Omb_Toc_temp_var();
    xe = Omb_Absyn_var_exp(x, 0);
  }
  exp_t size = len ? rt_call(Omb_Toc__check_times_e, {xe, sizeof_exp(elt)}) : sizeof_exp(elt);
  exp_opt_t extra = Omb_Toc_get_varsizeexp(e1);
  if (extra != nullptr) size = Omb_Absyn_add_exp(size, extra, 0);
  exp_t alloc;
  if (use_heap(n->rgn, n->aqual)) {
    alloc = Omb_Toc_malloc_exp(elt, size);
  } else {
    if (n->aqual) Omb_Toc_exp_to_c(env, n->aqual);
    if (n->rgn) {
      Omb_Toc_exp_to_c(env, n->rgn);
      alloc = Omb_Toc_rmalloc_exp(n->rgn, n->aqual ? n->aqual : Omb_Toc_aliasable_qual_exp(), size);
    } else {
      alloc = Omb_Toc_aqmalloc_exp(n->aqual, size);
    }
  }
  // The annotation is set before the wrappers below make copies of e, since the allocation call is
  // recorded nowhere else.
  e->annot = new (Omb_Runtime_gc_malloc(sizeof(Omb_Toc_NewInfo)))
      Omb_Toc_NewInfo(alloc, Omb_Absyn_cstar_type(elt, Omb_Toc_mt_tq));
  // A value without a length counts as one element.
  if (Omb_Tcutil_is_fat_ptr(old_type))
    e->r = Omb_Toc_fncall_exp_r(Omb_Toc__tag_fat_e, Omb_bounded<exp_t>::of({Omb_Absyn_copy_exp(e), sizeof_exp(elt),
                                                                            xe ? xe : Omb_Absyn_uint_exp(1, 0)}));
  // A value with a variable tail may have a generated struct type, so the pointer is cast back to
  // the type the surrounding code expects.
  if (extra != nullptr) e->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c(old_type), Omb_Absyn_copy_exp(e));
  if (len != nullptr) e->r = unsigned_temp_decl_around(x, len, Omb_Absyn_copy_exp(e), e->loc)->r;
  // This declaration has to be the outermost, because the initialiser of the length temporary
  // already names the bound variable.
  if (bound_var != nullptr) e->r = unsigned_temp_decl_around(bound_var, bound_init, Omb_Absyn_copy_exp(e), e->loc)->r;
}

void malloc_to_c(Omb_Toc_env_t env, exp_t e) {
  // A reference, so that changes to the size expression reach the node in the tree.
  malloc_info_t &mi = static_cast<Omb_Absyn_Malloc_e *>(e->r)->mi;
  if (mi.elt_type == nullptr) throw Omb_Null_Exception();
  type_t et = mi.elt_type->v, T = Omb_Toc_typ_to_c(et);
  // A size written as a count times an element size is multiplied with the
  // allocation limit's check: the count of the result is the count written,
  // never the remainder of a product that wrapped.
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_Primop_e>(mi.num_elts->r);
      mi.mknd != Omb_Absyn_Calloc && p != nullptr && p->op == Omb_Absyn_Times && Omb_List_length(p->es) == 2 &&
      (Omb_Absyn_is<Omb_Absyn_Sizeoftype_e>(p->es->hd->r) || Omb_Absyn_is<Omb_Absyn_Sizeoftype_e>(p->es->tl->hd->r))) {
    // The factors are translated separately because the product node itself is replaced by the
    // call. The sizeof may stand on either side.
    exp_t a = p->es->hd, b = p->es->tl->hd;
    Omb_Toc_exp_to_c(env, a);
    Omb_Toc_exp_to_c(env, b);
    mi.num_elts->r = rt_call(Omb_Toc__check_times_e, {a, b})->r;
  } else {
    Omb_Toc_exp_to_c(env, mi.num_elts);
  }
  qvar_t x = nullptr;
  exp_t c = mi.num_elts;
  // A fat result uses the size twice, in the allocation and in the tag, so it is evaluated once
  // into a temporary. A thin result uses it once and needs none.
  if (mi.fat_result) {
    x = Omb_Toc_temp_var();
    c = Omb_Absyn_var_exp(x, 0);
  }
  exp_t alloc;
  bool heap = use_heap(mi.rgn, mi.aqual);
  if (!heap && mi.aqual) Omb_Toc_exp_to_c(env, mi.aqual);
  if (!heap && mi.rgn) Omb_Toc_exp_to_c(env, mi.rgn);
  exp_t q = mi.aqual ? mi.aqual : nullptr;
  // For calloc the expression c is a number of elements and the element size is passed beside it;
  // for the other kinds c is already a number of bytes.
  if (mi.mknd == Omb_Absyn_Calloc) {
    if (heap)
      alloc = Omb_Toc_calloc_exp(et, sizeof_exp(T), c);
    else if (mi.rgn)
      alloc = Omb_Toc_rcalloc_exp(mi.rgn, q ? q : Omb_Toc_aliasable_qual_exp(), sizeof_exp(T), c);
    else
      alloc = Omb_Toc_aqcalloc_exp(q, sizeof_exp(T), c);
  } else {
    // The order of the tests matters: the heap wins over a written region, and vmalloc is tried
    // before the inline call, so the general region call is reached only when neither applies.
    if (heap)
      alloc = Omb_Toc_malloc_exp(et, c);
    else if (mi.rgn && mi.mknd == Omb_Absyn_Vmalloc)
      alloc = Omb_Toc_rvmalloc_exp(mi.rgn, c);
    else if (mi.rgn && mi.inline_call)
      alloc = Omb_Toc_rmalloc_inline_exp(mi.rgn, q ? q : Omb_Toc_aliasable_qual_exp(), c);
    else if (mi.rgn)
      alloc = Omb_Toc_rmalloc_exp(mi.rgn, q ? q : Omb_Toc_aliasable_qual_exp(), c);
    else
      alloc = Omb_Toc_aqmalloc_exp(q, c);
  }
  if (mi.fat_result) {
    // The element size must match the unit of c. Ten 4-byte elements are tagged with 4 and 10
    // after calloc, and with 1 and 40 after malloc; both describe 40 bytes.
    exp_t esz = mi.mknd == Omb_Absyn_Calloc ? sizeof_exp(T) : Omb_Absyn_uint_exp(1, 0);
    e->r = unsigned_temp_decl_around(x, mi.num_elts, rt_call(Omb_Toc__tag_fat_e, {alloc, esz, c}), e->loc)->r;
  } else {
    e->r = Omb_Toc_cast_it_r(Omb_Toc_typ_to_c(e->topt), alloc);
  }
}

void initializer_to_c(Omb_Toc_env_t env, exp_t e) {
  type_t old_type = e->topt;
  switch (e->r->tag) {
    case Omb_Absyn_Array_e::tag_value: return array_to_c(env, e, static_cast<Omb_Absyn_Array_e *>(e->r));
    case Omb_Absyn_Comprehension_e::tag_value:
      return comprehension_to_c(env, e, static_cast<Omb_Absyn_Comprehension_e *>(e->r));
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      // Static storage without an initialiser value needs no entries. Inside a function just the
      // bound is an expression to translate.
      if (Omb_Toc_is_toplevel(env))
        e->r = Omb_Toc_unresolvedmem_exp_r(nullptr, nullptr);
      else
        Omb_Toc_exp_to_c(env, static_cast<Omb_Absyn_ComprehensionNoinit_e *>(e->r)->bound);
      return;
    case Omb_Absyn_Aggregate_e::tag_value:
      return aggregate_to_c(env, e, old_type, static_cast<Omb_Absyn_Aggregate_e *>(e->r));
    case Omb_Absyn_AnonStruct_e::tag_value: return anonstruct_to_c(env, e, static_cast<Omb_Absyn_AnonStruct_e *>(e->r));
    // Omb_Toc_exp_to_c sends six forms here, so what remains after the five above is a datatype
    // value.
    default: return datatype_to_c(env, e, static_cast<Omb_Absyn_Datatype_e *>(e->r));
  }
}

}  // namespace omb_toc_exp
