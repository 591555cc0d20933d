// Tree printer: syntax-tree values as layout documents and strings, under the printing parameters.
#include "absynpp.h"

namespace {

// Every printing entry point below hands a message with its own name to one helper, which throws
// Omb_Core_Impossible. No call therefore returns a string or a document, and control goes straight
// to the nearest handler for that exception. The tree argument has no name in any of the
// signatures and is never read, so the outcome does not depend on its value.
[[noreturn]] void not_yet(const char *what) {
  throw Omb_Core_Impossible(Omb_cstring(what));
}

}  // namespace

// The bodies from here on need no return statement although they declare a result: not_yet is
// marked noreturn, so control never reaches the closing brace. The text in the message tells a
// caller which printer was reached.
string_t Omb_Absynpp_qvar2string(qvar_t) { not_yet("Omb_Absynpp_qvar2string is not built yet"); }
string_t Omb_Absynpp_typ2string(type_t) { not_yet("Omb_Absynpp_typ2string is not built yet"); }
string_t Omb_Absynpp_exp2string(exp_t) { not_yet("Omb_Absynpp_exp2string is not built yet"); }
string_t Omb_Absynpp_stmt2string(stmt_t) { not_yet("Omb_Absynpp_stmt2string is not built yet"); }
string_t Omb_Absynpp_kind2string(kind_t) { not_yet("Omb_Absynpp_kind2string is not built yet"); }
string_t Omb_Absynpp_kindbound2string(kindbound_t) { not_yet("Omb_Absynpp_kindbound2string is not built yet"); }
string_t Omb_Absynpp_attribute2string(attribute_t) { not_yet("Omb_Absynpp_attribute2string is not built yet"); }
string_t Omb_Absynpp_tvar2string(tvar_t) { not_yet("Omb_Absynpp_tvar2string is not built yet"); }
string_t Omb_Absynpp_pat2string(pat_t) { not_yet("Omb_Absynpp_pat2string is not built yet"); }
string_t Omb_Absynpp_scope2string(scope_t) { not_yet("Omb_Absynpp_scope2string is not built yet"); }
string_t Omb_Absynpp_typ2cstring(type_t) { not_yet("Omb_Absynpp_typ2cstring is not built yet"); }
string_t Omb_Absynpp_decllist2string(list_t<decl_t>) { not_yet("Omb_Absynpp_decllist2string is not built yet"); }
string_t Omb_Absynpp_prim2string(primop_t) { not_yet("Omb_Absynpp_prim2string is not built yet"); }
string_t Omb_Absynpp_cnst2string(cnst_t) { not_yet("Omb_Absynpp_cnst2string is not built yet"); }
string_t Omb_Absynpp_fullqvar2string(qvar_t) { not_yet("Omb_Absynpp_fullqvar2string is not built yet"); }
string_t Omb_Absynpp_typedef_name2string(qvar_t) { not_yet("Omb_Absynpp_typedef_name2string is not built yet"); }
doc_t Omb_Absynpp_decl2doc(decl_t) { not_yet("Omb_Absynpp_decl2doc is not built yet"); }
