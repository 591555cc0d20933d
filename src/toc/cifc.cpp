// C-interface merge: user override declarations merged into the declarations of an
// extern "C include" block, the propagation of the type parameters they add, and the
// comparison of user and system types as C types.
#include "cifc.h"

#include "absynpp.h"
#include "atts.h"
#include "file.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "runtime.h"
#include "string.h"
#include "tctyp.h"
#include "tcutil.h"
#include "toc.h"
#include "unify.h"
#include "warn.h"

// Merges user-written declarations into the system declarations of a C include block, so that they
// gain richer types without changing at the C level. Omb_Cifc_user_overrides drives it: it finds
// the system declaration for an override, merges the two in place once their types agree as C
// types, and notes aggregates that gained type parameters. Omb_Cifc_update_usages then carries
// those parameters into the remaining declarations until a pass changes nothing. New abstract
// declarations go to the front of the list. The passes share the counter that names fresh type
// variables and the flag that asks for concrete types instead.
int Omb_Cifc_glob_tvar_id = 0;
// When nonzero, uses of a changed aggregate get concrete arguments instead of fresh type
// variables, whatever the caller of Omb_Cifc_update_tvars asks for. Omb_Cifc_update_typedef_decl
// turns it off for the length of its own work.
int Omb_Cifc_opt_inst_tvar = 0;

// Restarts the numbering, so the next fresh variable is `ovr_1 again. The instantiation flag keeps
// its setting.
void Omb_Cifc_reset_run_state() { Omb_Cifc_glob_tvar_id = 0; }
const Omb_Cifc_Contains_nontvar Omb_Cifc_Contains_nontvar_val;

void Omb_Cifc_set_inst_tvar() { Omb_Cifc_opt_inst_tvar = 1; }

// ---------------------------------------------------------------------------
// C-level compatibility

bool Omb_Cifc_is_boxed_kind(type_t t) {
  // Char, short and the wider integer sizes fail here even though they are integers; int and long
  // pass, as do region handles and tags.
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t)) {
    if (auto *ic = Omb_Absyn_dyn<Omb_Absyn_IntCon>(a->con))
      return ic->size == Omb_Absyn_Int_sz || ic->size == Omb_Absyn_Long_sz;
    return Omb_Absyn_is<Omb_Absyn_RgnHandleCon>(a->con) || Omb_Absyn_is<Omb_Absyn_TagCon>(a->con);
  }
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) {
    auto *b = Omb_Absyn_dyn<Omb_Absyn_AppType>(p->bounds);
    // The bounds must already be a plain application, since b->con is read right after this check.
    // A fat pointer carries its bounds with it and so takes more than one word.
    if (b == nullptr) Omb_Warn_impos(Omb_lit("ptrbound_t must have an AppType"));
    return !Omb_Absyn_is<Omb_Absyn_FatCon>(b->con);
  }
  return Omb_Absyn_is<Omb_Absyn_ValueofType>(t);
}

// Rewrites t in place and returns the type to use in its stead, so a caller passes a copy and goes
// on with the result. Component types are first turned into their C form and then expanded in
// turn.
type_t Omb_Cifc_expand_c_type(seg_t loc, Tenv *te, type_t t) {
  auto sub = [&](type_t x) { return Omb_Cifc_expand_c_type(loc, te, Omb_Toc_typ_to_c(x)); };
  switch (t->tag) {
    case Omb_Absyn_TypedefType::tag_value: {
      // The validity check is what fills in the expansion read on the next line, so it has to come
      // first.
      Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
      type_t e = static_cast<Omb_Absyn_TypedefType *>(t)->expansion;
      // A name the check could not expand stays itself; the comparison then fails on it.
      return e != nullptr ? e : t;
    }
    case Omb_Absyn_FnType::tag_value: {
      auto *f = static_cast<Omb_Absyn_FnType *>(t);
      Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
      f->i.ret_type = sub(f->i.ret_type);
      for (auto a = f->i.args; a; a = a->tl) a->hd->f2 = sub(a->hd->f2);
      // Type parameters and effects do not exist in C, so they must not make two prototypes
      // differ. They are dropped after the check above, which still needs them to make sense of
      // the signature.
      f->i.tvars = nullptr;
      f->i.effect = nullptr;
      return t;
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      p->elt_type = sub(p->elt_type);
      return t;
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
      a->elt_type = sub(a->elt_type);
      return t;
    }
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AnonAggrType *>(t);
      // Structs and unions written in place are left as they are; tuples have their field types
      // expanded.
      if (!a->is_tuple) return t;
      Omb_Tctyp_check_valid_toplevel_type(loc, te, t);
      for (auto f = a->fields; f; f = f->tl) f->hd->type = sub(f->hd->type);
      return t;
    }
    default: return t;
  }
}

namespace {

// A function type's calling convention: who pops the arguments and which of
// them travel in registers. No attribute is the C default.
struct convention {
  int kind;     // the attribute's tag: stdcall, cdecl (also for none) or fastcall
  int regparm;  // parameters passed in registers
};
convention convention_of(attributes_t atts) {
  // An empty list gives cdecl with 0 register parameters. If both stdcall and fastcall occur, the
  // later one wins, and regparm is recorded apart from the kind: stdcall with regparm(2) gives
  // {stdcall, 2}.
  convention c{Omb_Atts_Cdecl_att::tag_value, 0};
  for (; atts; atts = atts->tl) {
    int t = atts->hd->tag;
    if (t == Omb_Atts_Stdcall_att::tag_value || t == Omb_Atts_Fastcall_att::tag_value) c.kind = t;
    if (auto *r = Omb_Absyn_dyn<Omb_Atts_Regparm_att>(atts->hd)) c.regparm = r->n;
  }
  return c;
}

}  // namespace

// Compares two function types as C prototypes: result, parameters in order, calling convention,
// then surplus user parameters and varargs. Parameters go back through Omb_Cifc_c_types_ok, so the
// two functions recurse into each other for callbacks.
bool Omb_Cifc_check_fntype_kinds(seg_t loc, Tenv *te, type_t c_typ, type_t user_typ) {
  auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(c_typ);
  auto *g = Omb_Absyn_dyn<Omb_Absyn_FnType>(user_typ);
  if (f == nullptr || g == nullptr) return false;
  bool ok = Omb_Cifc_c_types_ok(loc, te, f->i.ret_type, g->i.ret_type);
  auto fa = f->i.args, ga = g->i.args;
  for (; fa && ok; fa = fa->tl, ga = ga->tl) {
    // The user's list ran out first: a system f(int, int) against a user f(int) stops here on the
    // second parameter. Surplus user parameters stay in ga and are judged further down.
    if (ga == nullptr) return false;
    ok = Omb_Cifc_c_types_ok(loc, te, fa->hd->f2, ga->hd->f2);
  }
  if (!ok) return false;
  // A user prototype of another calling convention would leave the stack or
  // the registers otherwise than the function expects; the user's type
  // replaces the system's, so the system's convention would be lost.
  convention cf = convention_of(f->i.attributes), cg = convention_of(g->i.attributes);
  if (cf.kind != cg.kind || cf.regparm != cg.regparm) return false;
  // A user prototype with parameters the C function does not take would have
  // callers pass arguments the function never reads: not the same function.
  // They may stand for the variadic arguments of a C function that takes
  // them when each is one word, pushed and read on the stack as a variadic
  // int or pointer is. Other types are refused: a char, short or float is
  // promoted when passed as a variadic argument and not when passed as a
  // parameter.
  if (ga != nullptr) {
    // With a system f(char *, ...), a user f(char *, int, char *) passes, since the two extra
    // parameters are one word each, while f(char *, double) is refused. Without varargs a single
    // extra parameter is enough to fail.
    if (!f->i.c_varargs) return false;
    for (; ga; ga = ga->tl)
      if (!Omb_Cifc_is_boxed_kind(ga->hd->f2)) return false;
  }
  // So would a user prototype with C varargs for a function that takes none.
  return f->i.c_varargs || !g->i.c_varargs;
}

// Decides whether the user's type may stand in for the system's, from the strictest test to the
// loosest: unify as they are, unify after expanding typedefs, compare prototypes, and last accept
// two one-word types. The order matters, as the last test alone would accept pointers to functions
// of unlike prototypes.
bool Omb_Cifc_c_types_ok(seg_t loc, Tenv *te, type_t c_typ, type_t user_typ) {
  // Expansion rewrites types in place, so it works on copies and the declarations keep their
  // typedef names. Inference variables are shared between a copy and its source, so one solved by
  // the unification is solved in the declaration too.
  type_t cs = Omb_Toc_typ_to_c(Omb_Tcutil_copy_type(c_typ));
  type_t cu = Omb_Toc_typ_to_c(Omb_Tcutil_copy_type(user_typ));
  if (Omb_Unify_unify(cs, cu)) return true;
  cs = Omb_Cifc_expand_c_type(loc, te, cs);
  cu = Omb_Cifc_expand_c_type(loc, te, cu);
  if (Omb_Unify_unify(cs, cu)) return true;
  // If the user's type is not a function, the comparison below finds no function type on its side
  // and returns false.
  if (Omb_Tcutil_is_function_type(cs)) return Omb_Cifc_check_fntype_kinds(loc, te, cs, cu);
  // Two pointers to functions are one word each, but a callback of another
  // prototype would be called with arguments other than those it reads: the
  // functions they point to are compared as prototypes are.
  auto *ps = Omb_Absyn_dyn<Omb_Absyn_PointerType>(cs);
  auto *pu = Omb_Absyn_dyn<Omb_Absyn_PointerType>(cu);
  if (ps != nullptr && pu != nullptr && Omb_Absyn_is<Omb_Absyn_FnType>(ps->elt_type) &&
      Omb_Absyn_is<Omb_Absyn_FnType>(pu->elt_type))
    return Omb_Cifc_check_fntype_kinds(loc, te, ps->elt_type, pu->elt_type);
  // This lets a system long be declared as a pointer by the user, or an int as a long: both sides
  // are one word, whatever they point to or mean.
  return Omb_Cifc_is_boxed_kind(cs) && Omb_Cifc_is_boxed_kind(cu);
}

string_t Omb_Cifc_get_type_kind(type_t t) {
  // Indexed by the type's tag, so the order of the names must follow the tag numbers 0 to 10. A
  // tag outside that range is reported as the last kind.
  static const char *const names[] = {"AppType",     "Evar",        "Vartype",     "Cvar",
                                      "Pointertype", "ArrayType",   "FnType",      "AnonAggrType",
                                      "Typedeftype", "Valueoftype", "Typedecltype"};
  return Omb_cstring(t->tag >= 0 && t->tag <= 10 ? names[t->tag] : "Typeoftype");
}

// Prints the structure of a type to stderr for debugging. It descends into type arguments, pointer
// elements and function parameters; arrays, tuples and function results get no descent of their
// own.
void Omb_Cifc_deconstruct_type(type_t t) {
  auto out = [](const char *fmt, parg_t a) { Omb_fprintf(Omb_stderr, Omb_cstring(fmt), a); };
  auto say = [](const char *text) { Omb_fprintf(Omb_stderr, Omb_cstring(text)); };
  out("Type is %s\n", Omb_String_pa(Omb_Absynpp_typ2string(t)));
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      say("Got AppType ... <\n");
      for (auto a = static_cast<Omb_Absyn_AppType *>(t)->args; a; a = a->tl) Omb_Cifc_deconstruct_type(a->hd);
      say(">\n");
      return;
    case Omb_Absyn_Cvar::tag_value: say("Got Cvar\n"); return;
    case Omb_Absyn_Evar::tag_value: say("Got Evar\n"); return;
    case Omb_Absyn_VarType::tag_value:
      out("Got VarType -- kindbnd is %s\n",
          Omb_String_pa(Omb_Absynpp_kindbound2string(static_cast<Omb_Absyn_VarType *>(t)->tv->kind)));
      return;
    case Omb_Absyn_PointerType::tag_value:
      say("Got PointerType\n");
      Omb_Cifc_deconstruct_type(static_cast<Omb_Absyn_PointerType *>(t)->elt_type);
      return;
    case Omb_Absyn_ArrayType::tag_value: say("Got ArrayType\n"); return;
    case Omb_Absyn_FnType::tag_value: {
      auto *f = static_cast<Omb_Absyn_FnType *>(t);
      say("Got FnType\n");
      for (auto tv = f->i.tvars; tv; tv = tv->tl) out("tvar(%s), ", Omb_String_pa(Omb_Absynpp_tvar2string(tv->hd)));
      for (auto a = f->i.args; a; a = a->tl) {
        say("Arg::");
        Omb_Cifc_deconstruct_type(a->hd->f2);
      }
      return;
    }
    case Omb_Absyn_AnonAggrType::tag_value: say("Got AnonAggrType\n"); return;
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      say("Got TypedefType\n");
      for (auto a = td->args; a; a = a->tl) out("Types(i) = %s\n", Omb_String_pa(Omb_Absynpp_typ2string(a->hd)));
      if (td->expansion != nullptr) out("topt = %s\n", Omb_String_pa(Omb_Absynpp_typ2string(td->expansion)));
      return;
    }
    case Omb_Absyn_ValueofType::tag_value: say("Got ValueofType\n"); return;
    case Omb_Absyn_TypeDeclType::tag_value: say("Got TypeDeclType\n"); return;
    default: say("Got TypeofType\n"); return;
  }
}

// ---------------------------------------------------------------------------
// Type-parameter propagation

namespace {

// Makes a new variable of the same kind, identity and alias bound as tv under a name of its own:
// with the counter at 0 the first is `ovr_1. The counter moves before the name is built, so two
// calls in one run give different names.
tvar_t fresh_tvar(tvar_t tv) {
  ++Omb_Cifc_glob_tvar_id;
  var_t name = Omb_new<string_t>(Omb_aprintf(Omb_lit("`ovr_%d"), Omb_Int_pa(Omb_Cifc_glob_tvar_id)));
  return Omb_new<Omb_Absyn_Tvar>(name, tv->identity, tv->kind, tv->aqual_bound);
}

// Takes each of removed out of *tvs by identity, warning at loc for one that is not there.
void remove_tvars(seg_t loc, list_t<tvar_t> *tvs, list_t<tvar_t> removed) {
  for (; removed; removed = removed->tl) {
    // The list function throws when the variable is absent; catching it per element lets the rest
    // of the removals go on after the warning.
    try {
      *tvs = Omb_List_delete(*tvs, removed->hd);
    } catch (Omb_Core_Not_found &) {
      Omb_Warn_warn(loc, Omb_lit("Removed tvar %s not found"), Omb_String_pa(Omb_Absynpp_tvar2string(removed->hd)));
    }
  }
}

// Adds what one type reported to the running lists, the newest in front. A null report means that
// nothing changed, and the lists stay as they are.
void gather(tvar_update_t r, list_t<tvar_t> &added, list_t<tvar_t> &removed) {
  if (r == nullptr) return;
  if (r->added_tvars) added = Omb_List_append(r->added_tvars, added);
  if (r->removed_tvars) removed = Omb_List_append(r->removed_tvars, removed);
}

}  // namespace

// Collects the variables in reverse order, which does no harm as the caller uses them as a set to
// remove. One argument that is not a variable makes the whole call throw.
list_t<tvar_t> Omb_Cifc_extract_tvars(list_t<type_t> ts) {
  list_t<tvar_t> res = nullptr;
  for (; ts; ts = ts->tl) {
    auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(ts->hd);
    if (v == nullptr) throw Omb_Cifc_Contains_nontvar();
    res = Omb_List_cons(v->tv, res);
  }
  return res;
}

// Picks a concrete type for a variable from its kind, or from the upper bound when the kind is
// just bounded. A kind that is still unknown is treated like a boxed one and becomes a void
// pointer, and an effect becomes the heap. Another kind is an error, with void returned so that
// the caller has a type to go on with.
type_t Omb_Cifc_instantiate_tvar(seg_t loc, tvar_t tv) {
  kind_t k = nullptr;
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(tv->kind))
    k = e->k;
  else if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(tv->kind))
    k = l->upper;
  if (k == nullptr || k->kind == Omb_Absyn_BoxKind || k->kind == Omb_Absyn_AnyKind)
    return Omb_Absyn_cstar_type(Omb_Absyn_void_type, Omb_Absyn_empty_tqual(loc));
  if (k->kind == Omb_Absyn_EffKind) return Omb_Absyn_heap_rgn_type;
  Omb_Warn_err2(loc, "Unable to instantiate tvar ", Omb_Absynpp_tvar2string(tv));
  return Omb_Absyn_void_type;
}

// Rewrites in place the arguments of changed aggregates used within t, and returns the variables
// that the enclosing declaration must gain and lose, or null if it need not change. The caller
// must act on the result, or the type would mention variables that nobody binds.
tvar_update_t Omb_Cifc_update_tvars(Tenv *te, list_t<decl_t> changed, type_t t, decl_t cur, int instantiate) {
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t))
    return Omb_Cifc_update_tvars(te, changed, p->elt_type, cur, instantiate);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t))
    return Omb_Cifc_update_tvars(te, changed, a->elt_type, cur, instantiate);
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(t)) {
    // With the flag set, arguments are made concrete and no variables come back, so the result can
    // be dropped.
    if (Omb_Cifc_opt_inst_tvar) Omb_Cifc_update_tvars(te, changed, f->i.ret_type, cur, instantiate);
    list_t<tvar_t> added = nullptr, removed = nullptr;
    for (auto a = f->i.args; a; a = a->tl)
      gather(Omb_Cifc_update_tvars(te, changed, a->hd->f2, cur, instantiate), added, removed);
    if (added == nullptr && removed == nullptr) return nullptr;
    return Omb_new<Omb_Cifc_tvar_update>(added, removed);
  }
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  auto *ac = app ? Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con) : nullptr;
  // Aggregates without a known declaration cannot be matched against the changed list and stay as
  // they are.
  if (ac == nullptr || ac->info.tag != Omb_Absyn_KnownAggr_tag) return nullptr;
  decl_t ov = Omb_Absyn_lookup_decl(changed, ac->info.KnownAggr->v->name->name);
  if (ov == nullptr) return nullptr;
  auto *ovd = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(ov->r);
  if (ovd == nullptr) Omb_Warn_impos(Omb_lit("ovd must be an aggr type"));
  list_t<tvar_t> olds;
  // A use that already has a concrete argument was instantiated on purpose, so it is left
  // untouched. Otherwise the old variables are kept, to be taken off the enclosing declaration.
  try {
    olds = Omb_Cifc_extract_tvars(app->args);
  } catch (Omb_Cifc_Contains_nontvar &) {
    return nullptr;
  }
  // A recursive struct refers to itself with its own parameters. Fresh variables here would change
  // the struct again in the next pass, and the propagation would not come to rest.
  bool self = cur == ov;
  bool inst = instantiate || Omb_Cifc_opt_inst_tvar;
  list_t<type_t> args = nullptr;
  list_t<tvar_t> fresh = nullptr;
  for (auto tvs = ovd->ad->tvs; tvs; tvs = tvs->tl) {
    type_t arg;
    if (self) {
      arg = Omb_Absyn_var_type(tvs->hd);
    } else if (inst) {
      arg = Omb_Cifc_instantiate_tvar(cur->loc, tvs->hd);
    } else {
      tvar_t f = fresh_tvar(tvs->hd);
      fresh = Omb_List_cons(f, fresh);
      arg = Omb_Absyn_var_type(f);
    }
    args = Omb_List_cons(arg, args);
  }
  // Arguments are positional and were collected back to front, so they are reversed to match the
  // aggregate's parameters. For parameters `a, `b the use becomes `ovr_1, `ovr_2, while fresh
  // holds them as `ovr_2, `ovr_1.
  app->args = Omb_List_imp_rev(args);
  if (self || inst) return nullptr;
  return Omb_new<Omb_Cifc_tvar_update>(fresh, olds);
}

// Makes a function generic over the variables its result and parameters now mention, and tells
// whether its parameter list was affected.
bool Omb_Cifc_update_fninfo_usage(seg_t loc, Tenv *te, list_t<decl_t> changed, fn_info_t *fi, decl_t cur) {
  list_t<tvar_t> added = nullptr, removed = nullptr;
  gather(Omb_Cifc_update_tvars(te, changed, fi->ret_type, cur, 0), added, removed);
  for (auto a = fi->args; a; a = a->tl) gather(Omb_Cifc_update_tvars(te, changed, a->hd->f2, cur, 0), added, removed);
  remove_tvars(loc, &fi->tvars, removed);
  if (added) fi->tvars = Omb_List_append(added, fi->tvars);
  // The old effect was worked out for the old signature and may not cover the new variables. It is
  // cleared even when nothing was added or removed.
  fi->effect = nullptr;
  return removed != nullptr || added != nullptr;
}

// Reports the change in a typedef's definition. For a function type the report is the full new
// parameter list against the full old one, not the difference, so the typedef swaps one for the
// other.
tvar_update_t Omb_Cifc_add_tvars_to_type(Tenv *te, decl_t d, type_t t, list_t<decl_t> changed) {
  if (Omb_Absyn_is<Omb_Absyn_AppType>(t)) return Omb_Cifc_update_tvars(te, changed, t, d, 0);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return Omb_Cifc_add_tvars_to_type(te, d, p->elt_type, changed);
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(t)) {
    // Saved before the call below, which changes the function's own parameter list.
    list_t<tvar_t> old = Omb_List_copy(f->i.tvars);
    if (Omb_Cifc_update_fninfo_usage(d->loc, te, changed, &f->i, d))
      return Omb_new<Omb_Cifc_tvar_update>(f->i.tvars, old);
  }
  return nullptr;
}

bool Omb_Cifc_update_typedef_decl(Tenv *te, decl_t d, list_t<decl_t> changed) {
  int saved = Omb_Cifc_opt_inst_tvar;
  // A typedef can take parameters, so it gets fresh variables even when the rest is being
  // instantiated. The flag is put back on both ways out, including before the internal error.
  Omb_Cifc_opt_inst_tvar = 0;
  auto *tdd = Omb_Absyn_dyn<Omb_Absyn_Typedef_d>(d->r);
  if (tdd == nullptr) {
    Omb_Cifc_opt_inst_tvar = saved;
    Omb_Warn_impos(Omb_lit("expect only a typedef_d"));
  }
  typedefdecl_t td = tdd->td;
  bool res = false;
  // A typedef without a definition uses nothing.
  if (td->defn != nullptr) {
    tvar_update_t r = Omb_Cifc_add_tvars_to_type(te, d, td->defn, changed);
    if (r != nullptr) {
      for (auto l = r->removed_tvars; l; l = l->tl) {
        try {
          // Variables are matched by comparison here rather than as the same object.
          td->tvs = Omb_List_delete_cmp(Omb_Absyn_tvar_cmp, td->tvs, l->hd);
        } catch (Omb_Core_Not_found &) {
          Omb_Warn_warn(d->loc, Omb_lit("Removed tvar %s not found"), Omb_String_pa(Omb_Absynpp_tvar2string(l->hd)));
        }
      }
      // New parameters go at the end, so those that remain keep their order in front of them.
      td->tvs = Omb_List_append(td->tvs, r->added_tvars);
      res = true;
    }
  }
  Omb_Cifc_opt_inst_tvar = saved;
  return res;
}

// Copies the declaration and drops the body, leaving a forward declaration with the same name and
// type parameters. The original keeps its body.
decl_t Omb_Cifc_make_abstract_decl(decl_t d) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(d->r);
  if (a == nullptr) Omb_Warn_impos(Omb_lit("Only aggrdecls"));
  aggrdecl_t ad = Omb_new<Omb_Absyn_Aggrdecl>(*a->ad);
  ad->impl = nullptr;
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad), d->loc);
}

int Omb_Cifc_decl_name_cmp(decl_t a, decl_t b) {
  var_t x = Omb_Absyn_decl_name(a), y = Omb_Absyn_decl_name(b);
  // Declarations without a name count as different, even from themselves. The result is fit for
  // testing equality, not for sorting.
  if (x == nullptr || y == nullptr) return 1;
  return Omb_strcmp(*x, *y);
}

// Repeats passes over decls, each looking for uses of the aggregates that the pass before changed.
// If B gained a parameter, A holds a B * and C holds an A *, then the first pass changes A, the
// second C, and the third finds nothing and ends the loop. Returns abstract declarations of the
// aggregates that gained parameters.
list_t<decl_t> Omb_Cifc_update_usages(seg_t loc, Tenv *te, list_t<decl_t> changed, list_t<decl_t> decls) {
  list_t<decl_t> work = Omb_List_copy(decls);
  list_t<decl_t> abstracts = nullptr;
  int passes = 0;
  for (;;) {
    list_t<decl_t> next = nullptr;
    bool any = false;
    for (auto l = work; l; l = l->tl) {
      decl_t d = l->hd;
      bool ch = false;
      switch (d->r->tag) {
        case Omb_Absyn_Var_d::tag_value: {
          // A prototype can bind type variables, so it becomes generic. A data variable cannot, so
          // the calls with a last argument of 1 fill in concrete types; nothing is left to
          // propagate and ch stays false.
          type_t t = static_cast<Omb_Absyn_Var_d *>(d->r)->vd->type;
          if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(t))
            ch = Omb_Cifc_update_fninfo_usage(loc, te, changed, &f->i, d);
          else if (Omb_Absyn_is<Omb_Absyn_AppType>(t))
            Omb_Cifc_update_tvars(te, changed, t, d, 1);
          else if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t))
            Omb_Cifc_update_tvars(te, changed, p->elt_type, d, 1);
          else if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t))
            Omb_Cifc_update_tvars(te, changed, a->elt_type, d, 1);
          break;
        }
        case Omb_Absyn_Fn_d::tag_value:
          ch = Omb_Cifc_update_fninfo_usage(loc, te, changed, &static_cast<Omb_Absyn_Fn_d *>(d->r)->fd->i, d);
          break;
        case Omb_Absyn_Aggr_d::tag_value: {
          aggrdecl_t ad = static_cast<Omb_Absyn_Aggr_d *>(d->r)->ad;
          if (ad->impl != nullptr) {
            list_t<tvar_t> added = nullptr, removed = nullptr;
            for (auto f = ad->impl->fields; f; f = f->tl) {
              tvar_update_t r = Omb_Cifc_update_tvars(te, changed, f->hd->type, d, 0);
              if (r != nullptr) {
                ch = true;
                gather(r, added, removed);
              }
            }
            // Removal comes before the additions, so the search runs over the old parameters
            // alone.
            remove_tvars(loc, &ad->tvs, removed);
            if (added) {
              ad->tvs = Omb_List_append(added, ad->tvs);
              decl_t a = Omb_Cifc_make_abstract_decl(d);
              // An aggregate may change in several passes. An earlier abstract declaration of the
              // same name has an outdated parameter list and is replaced; on the first change
              // there is none, and the exception is the ordinary case.
              try {
                abstracts = Omb_List_delete_cmp(Omb_Cifc_decl_name_cmp, abstracts, a);
              } catch (Omb_Core_Not_found &) {
              }
              abstracts = Omb_List_cons(a, abstracts);
            }
            // Just aggregates enter the next round: a name looked up in changed that turns out to
            // be another sort of declaration is an internal error.
            if (ch) next = Omb_List_cons(d, next);
          } else {
            decl_t ov = Omb_Absyn_lookup_decl(changed, ad->name->name);
            if (ov != nullptr) {
              ch = true;
              auto *ovd = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(ov->r);
              if (ovd == nullptr) Omb_Warn_impos(Omb_lit("ovd must be an aggr type"));
              // A forward declaration must have as many parameters as the changed definition.
              // Starting from none, `a, `b are added front first as `ovr_2, `ovr_1, and the
              // reversal below restores their order.
              for (auto tvs = ovd->ad->tvs; tvs; tvs = tvs->tl) ad->tvs = Omb_List_cons(fresh_tvar(tvs->hd), ad->tvs);
              ad->tvs = Omb_List_imp_rev(ad->tvs);
            }
          }
          break;
        }
        case Omb_Absyn_Typedef_d::tag_value: ch = Omb_Cifc_update_typedef_decl(te, d, changed); break;
        default: break;
      }
      if (ch) any = true;
    }
    changed = next;
    if (!any) break;
    // Structs that refer to each other keep handing one another new variables, so the loop might
    // not end by itself. The tenth pass that still changes something reports an error and gives
    // up.
    if (++passes > 9) {
      Omb_fprintf(Omb_stderr, Omb_lit("Suspected mutually recursive structs involving the following decls \n %s"),
                  Omb_String_pa(Omb_Absynpp_decllist2string(next)));
      Omb_Warn_err2(loc, "Suspected mutually recursive structs -- abandoning cifc");
      break;
    }
  }
  return abstracts;
}

// Tells whether a variable with bound a can be matched with one of bound b. Exact kinds must be
// equal. An unknown bound that is not yet resolved matches whatever it meets, and upper bounds
// must agree both in kind and in whether they are resolved.
bool Omb_Cifc_kindbound_subsumed(kindbound_t a, kindbound_t b) {
  switch (a->tag) {
    case Omb_Absyn_Eq_kb::tag_value: {
      auto *eb = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(b);
      return eb != nullptr && Omb_Kinds_kind_eq(static_cast<Omb_Absyn_Eq_kb *>(a)->k, eb->k);
    }
    case Omb_Absyn_Unknown_kb::tag_value: {
      auto *ua = static_cast<Omb_Absyn_Unknown_kb *>(a);
      if (ua->ref == nullptr) return true;
      auto *ub = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(b);
      if (ub == nullptr || ub->ref == nullptr) return true;
      return Omb_Cifc_kindbound_subsumed(ua->ref->v, ub->ref->v);
    }
    default: {
      auto *la = Omb_Absyn_as<Omb_Absyn_Less_kb>(a);
      auto *lb = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(b);
      if (lb == nullptr || (la->ref == nullptr) != (lb->ref == nullptr) || !Omb_Kinds_kind_eq(la->upper, lb->upper))
        return false;
      return la->ref == nullptr || Omb_Cifc_kindbound_subsumed(la->ref->v, lb->ref->v);
    }
  }
}

// Unlinks the first variable whose kind bound fits kb and reports whether there was one. The
// caller's list is changed, and its head may move. Every element visited must be a type variable,
// or it is an internal error.
bool Omb_Cifc_find_and_remove(list_t<type_t> *ts, kindbound_t kb) {
  list_t<type_t> prev = nullptr;
  for (list_t<type_t> cur = *ts; cur; prev = cur, cur = cur->tl) {
    auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(cur->hd);
    if (v == nullptr)
      Omb_Warn_impos(Omb_lit("expects a VarType list only -- got %s(%s)"),
                     Omb_String_pa(Omb_Absynpp_typ2string(cur->hd)), Omb_String_pa(Omb_Cifc_get_type_kind(cur->hd)));
    if (Omb_Cifc_kindbound_subsumed(v->tv->kind, kb)) {
      *ts = Omb_Cifc_remove_cur(*ts, cur, prev);
      cur->tl = nullptr;
      return true;
    }
  }
  return false;
}

// Matches each parameter with a type of fitting kind and returns those left without one, in
// reverse order. A type is used up by its match: with two parameters of one kind and a single such
// type, the second is missing. The cells of types are unlinked in place, so the caller should not
// use that list afterwards.
list_t<tvar_t> Omb_Cifc_get_tvar_difference(list_t<tvar_t> tvs, list_t<type_t> types) {
  list_t<tvar_t> missing = nullptr;
  for (; tvs; tvs = tvs->tl)
    if (!Omb_Cifc_find_and_remove(&types, tvs->hd->kind)) missing = Omb_List_cons(tvs->hd, missing);
  return missing;
}

// ---------------------------------------------------------------------------
// The merge

bool Omb_Cifc_eq(void *a, void *b) { return a == b; }

// Compares by address, since a forward declaration and its definition share a name and must be
// told apart.
bool Omb_Cifc_decl_not_present(list_t<decl_t> l, decl_t d) {
  for (; l; l = l->tl)
    if (Omb_Cifc_eq(l->hd, d)) return false;
  return true;
}

// Tells whether a declaration also defines what it names. Variables, and so prototypes held as
// variables, do not count.
bool Omb_Cifc_is_concrete(decl_t d) {
  switch (d->r->tag) {
    case Omb_Absyn_Fn_d::tag_value:
    case Omb_Absyn_Typedef_d::tag_value: return true;
    case Omb_Absyn_Aggr_d::tag_value: return static_cast<Omb_Absyn_Aggr_d *>(d->r)->ad->impl != nullptr;
    case Omb_Absyn_Enum_d::tag_value: return static_cast<Omb_Absyn_Enum_d *>(d->r)->ed->fields != nullptr;
    default: return false;
  }
}

// Prefers a definition to a mere declaration: with "struct S;" ahead of "struct S { ... };" the
// second is found, so the merge has fields to work on. Without a definition, it falls back on the
// ordinary lookup by name.
decl_t Omb_Cifc_lookup_concrete_decl(list_t<decl_t> decls, var_t name) {
  for (auto l = decls; l; l = l->tl) {
    var_t n = Omb_Absyn_decl_name(l->hd);
    if (n != nullptr && Omb_strptrcmp(n, name) == 0 && Omb_Cifc_is_concrete(l->hd)) return l->hd;
  }
  return Omb_Absyn_lookup_decl(decls, name);
}

bool Omb_Cifc_contains_type_vars(decl_t d) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(d->r);
  return a != nullptr && a->ad->tvs != nullptr;
}

// Resets the identity of type variables reached through arguments, elements, results and
// parameters to -1. The change is made in the variable itself, so other types that share it see it
// too.
void Omb_Cifc_i_clear_vartype_ids(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      for (auto l = static_cast<Omb_Absyn_AppType *>(t)->args; l; l = l->tl) Omb_Cifc_i_clear_vartype_ids(l->hd);
      break;
    case Omb_Absyn_TypedefType::tag_value:
      for (auto l = static_cast<Omb_Absyn_TypedefType *>(t)->args; l; l = l->tl) Omb_Cifc_i_clear_vartype_ids(l->hd);
      break;
    case Omb_Absyn_VarType::tag_value: static_cast<Omb_Absyn_VarType *>(t)->tv->identity = -1; break;
    case Omb_Absyn_PointerType::tag_value:
      Omb_Cifc_i_clear_vartype_ids(static_cast<Omb_Absyn_PointerType *>(t)->elt_type);
      break;
    case Omb_Absyn_ArrayType::tag_value:
      Omb_Cifc_i_clear_vartype_ids(static_cast<Omb_Absyn_ArrayType *>(t)->elt_type);
      break;
    case Omb_Absyn_FnType::tag_value: {
      auto *f = static_cast<Omb_Absyn_FnType *>(t);
      Omb_Cifc_i_clear_vartype_ids(f->i.ret_type);
      for (auto a = f->i.args; a; a = a->tl) Omb_Cifc_i_clear_vartype_ids(a->hd->f2);
      break;
    }
    default: break;
  }
}

// Called after the merge, when the system declaration already shares the user's types, so the
// reset reaches both. Aggregates and typedefs are not walked.
void Omb_Cifc_clear_vartype_ids(decl_t d) {
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->r)) {
    Omb_Cifc_i_clear_vartype_ids(v->vd->type);
  } else if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->r)) {
    Omb_Cifc_i_clear_vartype_ids(f->fd->i.ret_type);
    for (auto a = f->fd->i.args; a; a = a->tl) Omb_Cifc_i_clear_vartype_ids(a->hd->f2);
    f->fd->i.tvars = nullptr;
  }
}

// Reports a mismatch and returns; stopping the merge is up to the caller. When building a library
// the text goes to stderr without a source position. Callers begin s with a colon, as it is
// printed straight after the fixed words.
void Omb_Cifc_fail_merge(bool warn, seg_t loc, int is_buildlib, qvar_t n, string_t s) {
  if (is_buildlib) {
    Omb_fprintf(Omb_stderr, Omb_lit("%s type for %s incompatible with system version %s\n"),
                Omb_String_pa(warn ? "Warning: user-defined" : "User-defined"),
                Omb_String_pa(Omb_Absynpp_qvar2string(n)), Omb_String_pa(s));
  } else if (warn) {
    Omb_Warn_warn2(loc, "User-defined type for ", n, " incompatible with system version ", s);
  } else {
    Omb_Warn_err2(loc, "User-defined type for ", n, " incompatible with system version ", s);
  }
}

namespace {

void bad_user_decl(seg_t loc, int is_buildlib, decl_t ud) {
  string_t txt = Omb_Absynpp_decllist2string(Omb_List_cons(ud, static_cast<list_t<decl_t>>(nullptr)));
  if (is_buildlib)
    Omb_fprintf(Omb_stderr, Omb_lit("Error in .oms file: bad (or unsupported) user-defined type %s\n"),
                Omb_String_pa(txt));
  else
    Omb_Warn_err(loc, Omb_lit("bad (or unsupported) user-defined type %s"), Omb_String_pa(txt));
}

string_t ty(type_t t) { return Omb_Absynpp_typ2string(t); }

void merge_var(seg_t loc, Tenv *te, int fl, vardecl_t u, vardecl_t s) {
  // The check comes before the first assignment, so a refused override leaves the system variable
  // as it was.
  if (!Omb_Cifc_c_types_ok(loc, te, s->type, u->type)) {
    Omb_Cifc_fail_merge(
        false, loc, fl, s->name,
        Omb_aprintf(Omb_lit(": type %s != %s"), Omb_String_pa(ty(u->type)), Omb_String_pa(ty(s->type))));
    return;
  }
  if (u->attributes) s->attributes = Omb_Atts_merge_attributes(s->attributes, u->attributes);
  // The type object is shared with the user's declaration, not copied. Parts not assigned here,
  // such as the name, stay the system's.
  s->type = u->type;
  s->tq = u->tq;
}

// Gives a system function that has a body the signature of a user prototype. The body stays, while
// the whole signature record is replaced.
void merge_fn(seg_t loc, Tenv *te, int fl, vardecl_t u, fndecl_t s) {
  if (!Omb_Tcutil_is_function_type(u->type)) {
    Omb_Cifc_fail_merge(false, loc, fl, u->name, Omb_lit(": type must be a function type to match decl\n"));
    return;
  }
  // The cached type is used if there is one; otherwise a function type is built from the signature
  // for the comparison and the messages.
  type_t st = s->cached_type != nullptr ? s->cached_type : Omb_Absyn_mk<Omb_Absyn_FnType>(s->i);
  if (!Omb_Cifc_c_types_ok(loc, te, st, u->type)) {
    Omb_Cifc_fail_merge(false, loc, fl, u->name,
                        Omb_aprintf(Omb_lit(": type %s != %s"), Omb_String_pa(ty(st)), Omb_String_pa(ty(u->type))));
    return;
  }
  auto *uf = Omb_Absyn_dyn<Omb_Absyn_FnType>(u->type);
  if (uf == nullptr) {
    Omb_Warn_err2(0, "oops!\n");
    return;
  }
  // Taken before the check below, so what the check sets directly in the user's record does not
  // enter the function. The parameter list is shared by both.
  fn_info_t copy = uf->i;
  Omb_Tctyp_check_valid_toplevel_type(loc, te, u->type);
  if (s->i.attributes) copy.attributes = Omb_Atts_merge_attributes(copy.attributes, s->i.attributes);
  s->i = copy;
}

void merge_aggr(seg_t loc, Tenv *te, int fl, decl_t ud, decl_t sd, aggrdecl_t u, aggrdecl_t s) {
  // A different scope is just a warning: the merge goes on and the system's scope stays.
  if (u->sc != s->sc) Omb_Cifc_fail_merge(true, loc, fl, s->name, Omb_lit(": scopes don't match (ignoring)"));
  if (u->impl == nullptr) {
    Omb_Cifc_fail_merge(false, loc, fl, s->name, Omb_lit(": no user definition"));
    return;
  }
  if (s->impl == nullptr) {
    Omb_Cifc_fail_merge(true, loc, fl, s->name, Omb_lit(": no definition for system version"));
    // The system had no more than a forward declaration, so there is no layout to agree with and
    // the user's declaration takes its place whole.
    sd->r = ud->r;
    return;
  }
  if (u->impl->tagged) {
    Omb_Cifc_fail_merge(false, loc, fl, s->name, Omb_lit(": user @tagged annotation not allowed (ignoring)"));
    return;
  }
  for (auto l = s->impl->fields; l; l = l->tl) {
    aggrfield_t f = l->hd;
    aggrfield_t uf = Omb_Absyn_lookup_field(u->impl->fields, f->name);
    // An override may list just the fields it wants to refine; the others keep their system types.
    if (uf == nullptr) continue;
    if (!Omb_Cifc_c_types_ok(loc, te, f->type, uf->type)) {
      Omb_Cifc_fail_merge(
          false, loc, fl, s->name,
          Omb_aprintf(Omb_lit(": type %s of user definition of field %s != %s"), Omb_String_pa(ty(uf->type)),
                      Omb_String_pa(*f->name), Omb_String_pa(ty(f->type))));
      return;
    }
    // The system's bit-field width decides the layout, so a width given by the user is reported
    // and dropped.
    if (uf->width)
      Omb_Cifc_fail_merge(
          true, loc, fl, s->name,
          Omb_aprintf(Omb_lit(": ignoring width of user definition of field %s"), Omb_String_pa(*f->name)));
    if (uf->attributes) f->attributes = Omb_Atts_merge_attributes(f->attributes, uf->attributes);
    f->type = uf->type;
    f->tq = uf->tq;
    f->requires_clause = uf->requires_clause;
  }
  // The new field types may mention the user's type parameters and existential variables, so these
  // come along with them. Empty ones leave the system's in place.
  if (u->tvs) s->tvs = u->tvs;
  if (u->impl->exist_vars) s->impl->exist_vars = u->impl->exist_vars;
  if (u->impl->effconstr) s->impl->effconstr = u->impl->effconstr;
  if (u->impl->qual_bnd) s->impl->qual_bnd = u->impl->qual_bnd;
  // Fields that the system lacks are reported but not added, as they would change the layout that
  // C code relies on.
  for (auto l = u->impl->fields; l; l = l->tl)
    if (Omb_Absyn_lookup_field(s->impl->fields, l->hd->name) == nullptr)
      Omb_Cifc_fail_merge(
          true, loc, fl, s->name,
          Omb_aprintf(Omb_lit(": no definition of field %s in system version"), Omb_String_pa(*l->hd->name)));
}

void merge_typedef(seg_t loc, Tenv *te, int fl, decl_t ud, decl_t sd, typedefdecl_t u, typedefdecl_t s) {
  if (u->defn == nullptr) {
    Omb_Cifc_fail_merge(false, loc, fl, s->name, Omb_lit(": no user definition"));
    return;
  }
  if (s->defn == nullptr) {
    Omb_Cifc_fail_merge(true, loc, fl, s->name, Omb_lit(": no definition for system version"));
    sd->r = ud->r;
    return;
  }
  if (!Omb_Cifc_c_types_ok(loc, te, s->defn, u->defn)) {
    Omb_Cifc_fail_merge(false, loc, fl, s->name,
                        Omb_aprintf(Omb_lit(": type definition %s of user definition != %s"),
                                    Omb_String_pa(ty(u->defn)), Omb_String_pa(ty(s->defn))));
    return;
  }
  // The definition may refer to the user's parameters, so the two are replaced together.
  s->tvs = u->tvs;
  s->defn = u->defn;
  s->tq = u->tq;
  if (u->atts) s->atts = Omb_Atts_merge_attributes(s->atts, u->atts);
}

}  // namespace

// Dispatches on the kind of the system declaration. An override of another kind leaves the switch
// and is reported at the end, as is a system kind not listed here.
void Omb_Cifc_merge_sys_user_decl(seg_t loc, Tenv *te, int fl, decl_t ud, decl_t sd) {
  switch (sd->r->tag) {
    case Omb_Absyn_Var_d::tag_value:
      if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Var_d>(ud->r)) {
        merge_var(loc, te, fl, u->vd, static_cast<Omb_Absyn_Var_d *>(sd->r)->vd);
        return;
      }
      break;
    case Omb_Absyn_Fn_d::tag_value:
      // A user overrides a function by writing its prototype, which is held as a variable of
      // function type; that is why the kinds differ here.
      if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Var_d>(ud->r)) {
        merge_fn(loc, te, fl, u->vd, static_cast<Omb_Absyn_Fn_d *>(sd->r)->fd);
        return;
      }
      break;
    case Omb_Absyn_Aggr_d::tag_value:
      if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Aggr_d>(ud->r)) {
        merge_aggr(loc, te, fl, ud, sd, u->ad, static_cast<Omb_Absyn_Aggr_d *>(sd->r)->ad);
        return;
      }
      break;
    case Omb_Absyn_Enum_d::tag_value:
      if (Omb_Absyn_is<Omb_Absyn_Enum_d>(ud->r)) {
        Omb_Cifc_fail_merge(false, loc, fl, static_cast<Omb_Absyn_Enum_d *>(sd->r)->ed->name,
                            Omb_lit(": enum merging not currently supported"));
        return;
      }
      break;
    case Omb_Absyn_Typedef_d::tag_value:
      if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Typedef_d>(ud->r)) {
        merge_typedef(loc, te, fl, ud, sd, u->td, static_cast<Omb_Absyn_Typedef_d *>(sd->r)->td);
        return;
      }
      break;
    default: break;
  }
  bad_user_decl(loc, fl, ud);
}

// Applies the overrides to *ds and then adapts the declarations that were not overridden. An
// override without a name, or without a system counterpart, draws a warning and is skipped.
void Omb_Cifc_user_overrides(seg_t loc, Tenv *te, list_t<decl_t> *ds, list_t<decl_t> overrides) {
  list_t<decl_t> matched = nullptr, changed = nullptr, abstracts = nullptr;
  for (auto l = overrides; l; l = l->tl) {
    decl_t ud = l->hd;
    var_t name = Omb_Absyn_decl_name(ud);
    if (name == nullptr) {
      Omb_Warn_warn(ud->loc, Omb_lit("Overriding decl without a name\n"));
      continue;
    }
    decl_t sd = Omb_Cifc_lookup_concrete_decl(*ds, name);
    if (sd == nullptr) {
      Omb_Warn_warn(ud->loc, Omb_lit("%s is overridden but not defined"), Omb_String_pa(*name));
      continue;
    }
    matched = Omb_List_cons(sd, matched);
    // Must be read before the merge, which can give the system declaration the user's type
    // parameters.
    bool had = Omb_Cifc_contains_type_vars(sd);
    Omb_Cifc_merge_sys_user_decl(loc, te, 0, ud, sd);
    Omb_Cifc_clear_vartype_ids(ud);
    // Just an aggregate that goes from no parameters to some makes existing uses wrong. If it had
    // parameters before, its uses are taken to have arguments already.
    if (Omb_Cifc_contains_type_vars(ud) && !had) {
      abstracts = Omb_List_cons(Omb_Cifc_make_abstract_decl(ud), abstracts);
      changed = Omb_List_cons(sd, changed);
    }
  }
  // Overridden declarations are left out, since their types now come from the user. The list is
  // built backwards and then reversed to restore the source order.
  list_t<decl_t> remaining = nullptr;
  for (auto l = *ds; l; l = l->tl)
    if (Omb_Cifc_decl_not_present(matched, l->hd)) remaining = Omb_List_cons(l->hd, remaining);
  remaining = Omb_List_imp_rev(remaining);
  list_t<decl_t> more = Omb_Cifc_update_usages(loc, te, changed, remaining);
  list_t<decl_t> fresh = Omb_List_append(abstracts, more);
  // The abstract declarations go in front, so that a parameterized name is declared before its
  // first use. With none to add, the list keeps its head.
  if (fresh != nullptr) *ds = Omb_List_append(fresh, *ds);
}
