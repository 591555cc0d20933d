// Translation to C: the frame of expression translation and the forms built so far; the others stop loudly.
#include "insert_checks.h"
#include "list.h"
#include "tcutil.h"
#include "toc.h"

namespace {

// A form whose translation is not built yet: an internal error naming it.
[[noreturn]] void not_built(const char *what, exp_t e) {
  Omb_Toc_toc_impos("exp_to_c: translation of ", what, " is not built yet: ", e);
}

bool consumed_at_entry(const Omb_Exn *a) {
  return a == &Omb_Absyn_EmptyAnnot_val || Omb_InsertChecks_annot_as<Omb_InsertChecks_NoCheck>(a) != nullptr;
}

void const_to_c(Omb_Toc_env_t env, exp_t e, type_t old_type, Omb_Absyn_Const_e *c) {
  if (c->c.tag != Omb_Absyn_Null_c_tag) return;
  ptrbound_t b = Omb_Tcutil_get_pointer_bounds(old_type);
  if (b == nullptr) throw Omb_Null_Exception();
  if (Omb_Tcutil_get_bounds_exp_constrain(Omb_Absyn_bounds_one(), b, 1) != nullptr) {
    e->r = &Omb_Toc_zero_exp;
  } else if (Omb_Toc_is_toplevel(env)) {
    e->r = Omb_Toc_make_toplevel_dyn_arr(old_type, Omb_Absyn_signed_int_exp(0, 0), Omb_Absyn_signed_int_exp(0, 0))->r;
  } else {
    exp_t z = Omb_Absyn_signed_int_exp(0, 0);
    e->r = Omb_Toc_fncall_exp_r(Omb_Toc__tag_fat_e, Omb_bounded<exp_t>::of({z, z, z}));
  }
}

void primop_to_c(Omb_Toc_env_t env, exp_t e, Omb_Absyn_Primop_e *p) {
  list_t<type_t> types = Omb_List_map(Omb_Toc_get_omb_type, p->es);
  for (auto *l = p->es; l; l = l->tl) Omb_Toc_exp_to_c(env, l->hd);
  switch (p->op) {
    case Omb_Absyn_Numelts:
    case Omb_Absyn_Tagof:
      not_built("numelts and tagof", e);
    case Omb_Absyn_Plus:
    case Omb_Absyn_Minus:
    case Omb_Absyn_Eq:
    case Omb_Absyn_Neq:
    case Omb_Absyn_Gt:
    case Omb_Absyn_Lt:
    case Omb_Absyn_Gte:
    case Omb_Absyn_Lte:
    case Omb_Absyn_UGt:
    case Omb_Absyn_ULt:
    case Omb_Absyn_UGte:
    case Omb_Absyn_ULte:
      for (auto *t = types; t; t = t->tl)
        if (Omb_Tcutil_is_pointer_type(t->hd)) not_built("pointer arithmetic and comparison", e);
      return;
    default:
      return;
  }
}

}  // namespace

void Omb_Toc_exp_to_c(Omb_Toc_env_t env, exp_t e) {
  if (e->topt == nullptr) Omb_Warn_impos_loc2(e->loc, "exp_to_c: no type for ", e);
  type_t old_type = e->topt;
  bool consumed = consumed_at_entry(e->annot);
  switch (e->r->tag) {
    case Omb_Absyn_Const_e::tag_value:
      const_to_c(env, e, old_type, static_cast<Omb_Absyn_Const_e *>(e->r));
      break;
    case Omb_Absyn_Var_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value:
      break;
    case Omb_Absyn_Primop_e::tag_value:
      primop_to_c(env, e, static_cast<Omb_Absyn_Primop_e *>(e->r));
      break;
    case Omb_Absyn_Deref_e::tag_value:
      consumed = true;
      Omb_Toc_ptr_use_to_c(env, static_cast<Omb_Absyn_Deref_e *>(e->r)->e, e->annot, nullptr);
      break;
    case Omb_Absyn_Subscript_e::tag_value: {
      consumed = true;
      auto *s = static_cast<Omb_Absyn_Subscript_e *>(e->r);
      switch (Omb_Toc_ptr_use_to_c(env, s->e1, e->annot, s->e2)) {
        case 0: e->r = Omb_Toc_deref_exp_r(s->e1); break;
        case 1: e->r = s->e1->r; break;
        default: break;
      }
      break;
    }
    default:
      not_built("this expression form", e);
  }
  if (!consumed) Omb_Warn_impos_loc2(e->loc, "Toc did not examine an inserted check: ", e);
}

void Omb_Toc_exptypes_to_c(exp_t e) {
  Omb_Toc_toc_impos("exptypes_to_c: the types-only translation is not built yet: ", e);
}

void Omb_Toc_aggrdecl_to_c(aggrdecl_t ad) {
  Omb_Toc_toc_impos("aggrdecl_to_c: declaration translation is not built yet: ", ad);
}

void Omb_Toc_enumdecl_to_c(enumdecl_t ed) {
  Omb_Toc_toc_impos("enumdecl_to_c: declaration translation is not built yet: ", ed->name);
}

void Omb_Toc_datatypedecl_to_c(datatypedecl_t tud) {
  Omb_Toc_toc_impos("datatypedecl_to_c: declaration translation is not built yet: ", tud->name);
}
