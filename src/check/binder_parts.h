// Name binding, private: the resolution of declarations, expressions and namespaces, shared by the binder*.cpp files.
#pragma once

#include "binder.h"

// ---------------------------------------------------------------------------
// What an ordinary name denotes

struct Omb_Binding_Struct_res : Resolved {  // a struct or union name used as a constructor
  static constexpr int tag_value = 1;
  aggrdecl_t ad;
};
struct Omb_Binding_Datatype_res : Resolved {  // a datatype constructor
  static constexpr int tag_value = 2;
  datatypedecl_t tud;
  datatypefield_t tuf;
};
struct Omb_Binding_Enum_res : Resolved {  // a tag of a named enum
  static constexpr int tag_value = 3;
  enumdecl_t ed;
  enumfield_t ef;
};
struct Omb_Binding_AnonEnum_res : Resolved {  // a tag of an anonymous enum type
  static constexpr int tag_value = 4;
  type_t t;
  enumfield_t ef;
};

// ---------------------------------------------------------------------------
// Environment

aggrdecl_t Omb_Binding_lookup_aggrdecl(renv_t r, var_t v);
list_t<datatypedecl_t> Omb_Binding_lookup_datatypedecl(renv_t r, var_t v);
enumdecl_t Omb_Binding_lookup_enumdecl(renv_t r, var_t v);
typedefdecl_t Omb_Binding_lookup_typedefdecl(renv_t r, var_t v);
resolved_t Omb_Binding_lookup_ordinary_global(renv_t r, var_t v);
// The slots of a name in a namespace's tables, or null.
list_t<datatypedecl_t> *Omb_Binding_probe_datatypedecl(renv_t r, var_t v);
resolved_t *Omb_Binding_probe_ordinary_global(renv_t r, var_t v);
// The same for a name that may be missing: its slot, or null when it is not
// found; a namespace of the name that cannot be resolved still raises.
resolved_t *Omb_Binding_lookup_ordinary_opt(seg_t loc, bindingenv_t env, qvar_t q);
bool Omb_Binding_in_cinclude(bindingenv_t env);
void Omb_Binding_dump_local_entry(var_t v);

// ---------------------------------------------------------------------------
// Declarations

void Omb_Binding_resolve_decls(bindingenv_t env, list_t<decl_t> tds);
void Omb_Binding_resolve_decl(bindingenv_t env, decl_t d);
void Omb_Binding_absolutize_decl(seg_t loc, bindingenv_t env, qvar_t qv, scope_t sc);
void Omb_Binding_absolutize_topdecl(seg_t loc, bindingenv_t env, qvar_t qv, scope_t sc);
void Omb_Binding_check_warn_override(seg_t loc, bindingenv_t env, qvar_t q);
void Omb_Binding_resolve_and_add_vardecl(seg_t loc, bindingenv_t env, vardecl_t vd);
list_t<vardecl_t> Omb_Binding_get_fun_vardecls(bool need_vararg_name, seg_t loc, bindingenv_t env,
                                               list_t<Omb_Absyn_funarg_t> args, vararg_info_t vai);
void Omb_Binding_resolve_function_stuff(seg_t loc, bindingenv_t env, fn_info_t *i);
void Omb_Binding_resolve_aggrfields(seg_t loc, bindingenv_t env, list_t<aggrfield_t> fs);

// ---------------------------------------------------------------------------
// Types, patterns, expressions and statements

void Omb_Binding_resolve_exp(bindingenv_t env, exp_t e);
void Omb_Binding_resolve_stmt(bindingenv_t env, stmt_t s);
bool Omb_Binding_resolve_visit_f1(void *env, exp_t e);
bool Omb_Binding_resolve_visit_f2(void *env, stmt_t s);
void Omb_Binding_resolve_scs(bindingenv_t env, list_t<switch_clause_t> scs);
void Omb_Binding_resolve_type(seg_t loc, bindingenv_t env, type_t t);
void Omb_Binding_resolve_pat(bindingenv_t env, pat_t p);
void Omb_Binding_resolve_effconstr(seg_t loc, bindingenv_t env, list_t<effconstr_t> ecs);
void Omb_Binding_resolve_qualbnd(seg_t loc, bindingenv_t env, list_t<Omb_Absyn_qualbnd_t> qbs);
void Omb_Binding_resolve_rgnpo(seg_t loc, bindingenv_t env, list_t<Omb_Absyn_qualbnd_t> po);

// ---------------------------------------------------------------------------
// Interprocedural mode

extern int Omb_Binding_enable_interproc;  // never cleared within a run once set
void Omb_Binding_interproc_binding_handler(seg_t loc, bindingenv_t env, exp_t e);

// ---------------------------------------------------------------------------
// Namespaces and C-interface blocks

// The closure of the wildcard export: the block's export list, the result
// dictionary being built, the environment and the block's wildcard record.
struct Omb_Binding_ExportAllClosure {
  list_t<Omb_Absyn_export_t> *exports;
  Omb_Binding_local_dict_t *result;
  bindingenv_t env;
  Omb_Absyn_hides_t hides;
};
void Omb_Binding_export_all_symbols(Omb_Binding_ExportAllClosure *c, var_t name, resolved_t r);
