// Assertions: hash-consed terms and assertions of verification, the stored form of function clauses, and the pseudo-variables of memory.
#include "assndef.h"

Omb_AssnDef_Assn Omb_AssnDef_true_assn = {0};

namespace {
char mem_text[] = "#Mem";
char pre_mem_text[] = "#Pre_Mem";
string_t mem_string = {mem_text, mem_text, mem_text + sizeof mem_text};
string_t pre_mem_string = {pre_mem_text, pre_mem_text, pre_mem_text + sizeof pre_mem_text};
Omb_Absyn_Qvar mem_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &mem_string};
Omb_Absyn_Qvar pre_mem_name = {{Omb_Absyn_Loc_n_tag, nullptr}, &pre_mem_string};
Omb_Absyn_Vardecl mem_vd = {Omb_Absyn_Public, &mem_name, 0, {false, false, false, false, 0}, &Omb_Absyn_void_tval,
                            nullptr, nullptr, nullptr, false, false, nullptr};
Omb_Absyn_Vardecl pre_mem_vd = {Omb_Absyn_Public, &pre_mem_name, 0, {false, false, false, false, 0},
                                &Omb_Absyn_void_tval, nullptr, nullptr, nullptr, false, false, nullptr};

// Verification is built with its own subsystem; until then these refuse loudly.
[[noreturn]] void not_built(const char *op) {
  throw Omb_Core_Impossible(Omb_cstring(op));
}
}  // namespace

vardecl_t Omb_AssnDef_memory = &mem_vd;
vardecl_t Omb_AssnDef_pre_memory = &pre_mem_vd;

assnmap_t Omb_AssnDef_true_assnmap() {
  // The variable map orders declarations by address; its empty value is made once.
  static dict_t<vardecl_t, term_t> empty = Omb_Dict_empty<vardecl_t, term_t>(
      [](vardecl_t a, vardecl_t b) { return Omb_Core_ptrcmp(a, b); });
  return {&Omb_AssnDef_true_assn, empty};
}

term_t Omb_AssnDef_fresh_var(vardecl_t, type_opt_t) { not_built("Omb_AssnDef_fresh_var is not built yet"); }
assn_t Omb_AssnDef_existassnfn2assn(existassnfn_t, list_t<term_t>) {
  not_built("Omb_AssnDef_existassnfn2assn is not built yet");
}
int Omb_AssnDef_simple_prove(assn_t, assn_t) { not_built("Omb_AssnDef_simple_prove is not built yet"); }
assnmap_t *Omb_AssnDef_subst_vardecls(list_t<opt_t<vardecl_t>>, list_t<opt_t<vardecl_t>>, assnmap_t *) {
  not_built("Omb_AssnDef_subst_vardecls is not built yet");
}
existassnfn_t Omb_AssnDef_assnmap2existassnfn(assnmap_t, list_t<opt_t<vardecl_t>>) {
  not_built("Omb_AssnDef_assnmap2existassnfn is not built yet");
}
