// Tree printer: syntax-tree values as layout documents and strings, under the printing parameters.
#include "absynpp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "evexp.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

#include "atts.h"
#include "flags.h"
#include "kinds.h"

// ---------------------------------------------------------------------------
// Parameters and state

//                                     exp Cid omb VC dcl rwt tvs knd eff use exC fev zt  lin cur ns       clean
absynpp_params_t Omb_Absynpp_omb_params_r = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, nullptr, 0};
absynpp_params_t Omb_Absynpp_ombinf_params_r = {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, nullptr, 1};
absynpp_params_t Omb_Absynpp_ombi_params_r = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, nullptr, 0};
absynpp_params_t Omb_Absynpp_c_params_r = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, nullptr, 0};
absynpp_params_t Omb_Absynpp_tc_params_r = {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, nullptr, 0};

int Omb_Absynpp_expand_typedefs = 0;
int Omb_Absynpp_qvar_to_Cids = 0;
int Omb_Absynpp_add_omb_prefix = 0;
int Omb_Absynpp_to_VC = 0;
int Omb_Absynpp_decls_first = 0;
int Omb_Absynpp_rewrite_temp_tvars = 0;
int Omb_Absynpp_print_all_tvars = 0;
int Omb_Absynpp_print_all_kinds = 0;
int Omb_Absynpp_print_all_effects = 0;
int Omb_Absynpp_print_using_stmts = 0;
int Omb_Absynpp_print_externC_stmts = 0;
int Omb_Absynpp_print_full_evars = 0;
int Omb_Absynpp_print_zeroterm = 0;
int Omb_Absynpp_generate_line_directives = 0;
int Omb_Absynpp_use_curr_namespace = 0;
list_t<var_t> Omb_Absynpp_curr_namespace = nullptr;
int Omb_Absynpp_gen_clean_ombrane = 0;
int Omb_Absynpp_print_for_ombdoc = 0;
int Omb_Absynpp_inside_function_type = 0;

string_t Omb_Absynpp_omb_string = Omb_lit("Omb");
string_t Omb_Absynpp_noomb_str = Omb_lit("__NoOmbPrefix");
var_t Omb_Absynpp_omb_stringptr = &Omb_Absynpp_omb_string;
var_t Omb_Absynpp_noomb_strptr = &Omb_Absynpp_noomb_str;

const Omb_Absynpp_Implicit_region Omb_Absynpp_Implicit_region_val;

doc_t (*Omb_Absynpp_rgn2doc)(type_t) = &Omb_Absynpp_ntyp2doc;

namespace {

// ---------------------------------------------------------------------------
// Small helpers

// The names of path followed by v, joined with sep.
string_t join_path(list_t<var_t> path, var_t v, string_t sep) {
  list_t<var_t> names = Omb_List_cons<var_t>(v, nullptr);
  names = Omb_List_append(path, names);
  return Omb_str_sepstr(names, sep);
}

opt_t<doc_t> some(doc_t d) { return Omb_new<Omb_Core_Opt<doc_t>>(d); }

// The parts' contents joined into a new string shaped as Omb_aprintf shapes
// its result, two NULs after the text: the memo tables key a text by its
// whole bound, so a text joined here is the very key a formatted one was.
string_t joined(std::initializer_list<string_t> parts) {
  std::size_t n = 0;
  for (string_t p : parts) n += Omb_strlen(p);
  string_t r = Omb_Core_new_string(static_cast<unsigned>(n + 2));
  char *at = r.curr;
  for (string_t p : parts) {
    std::size_t k = Omb_strlen(p);
    if (k) std::memcpy(at, p.curr, k);
    at += k;
  }
  return r;
}

// The name of an integer type from its sign word and its size word, made
// once for each pair (the words are the printer's own literals): the printer
// names an integer type at nearly every declaration.
string_t int_type_name(const char *sign, const char *size) {
  struct Entry {
    const char *sign, *size;
    string_t name;
  };
  static Entry made[16];
  static std::size_t count = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (made[i].sign == sign && made[i].size == size) return made[i].name;
  string_t name = joined({Omb_cstring(sign), Omb_cstring(size)});
  if (count < sizeof made / sizeof made[0]) made[count++] = {sign, size, name};
  return name;
}

// A new list of f applied to each element, in order (f runs front to back).
template <class A, class F>
list_t<doc_t> map_docs(F f, list_t<A> l) {
  list_t<doc_t> first = nullptr;
  list_t<doc_t> *tail = &first;
  for (; l; l = l->tl) {
    *tail = Omb_List_cons(f(l->hd), static_cast<list_t<doc_t>>(nullptr));
    tail = &(*tail)->tl;
  }
  return first;
}

list_t<doc_t> docs_of(std::initializer_list<doc_t> ds) {
  list_t<doc_t> l = nullptr;
  for (const doc_t *p = ds.end(); p != ds.begin();) l = Omb_List_cons(*--p, l);
  return l;
}

// The head of an application's argument list; a missing one fails the null check.
type_t first_arg(Omb_Absyn_AppType *a) {
  if (a->args == nullptr) throw Omb_Null_Exception();
  return a->args->hd;
}

bool is_nil(doc_t d) { return d == Omb_PP_nil_doc(); }

// Restores a saved int when the scope ends.
struct Saved_int {
  int *slot;
  int saved;
  explicit Saved_int(int *s) : slot(s), saved(*s) {}
  ~Saved_int() { *slot = saved; }
};

// Whether path is a prefix of the current namespace (the empty path always is).
bool prefix_of_current(list_t<var_t> path) {
  list_t<var_t> c = Omb_Absynpp_curr_namespace;
  for (; path; path = path->tl, c = c->tl) {
    if (c == nullptr || Omb_strcmp(*path->hd, *c->hd) != 0) return false;
  }
  return true;
}

bool path_equals_current(list_t<var_t> path) {
  list_t<var_t> c = Omb_Absynpp_curr_namespace;
  for (; path && c; path = path->tl, c = c->tl)
    if (Omb_strcmp(*path->hd, *c->hd) != 0) return false;
  return path == nullptr && c == nullptr;
}

bool is_callconv(attribute_t a) {
  int t = a->tag;
  return t == Omb_Atts_Stdcall_att::tag_value || t == Omb_Atts_Cdecl_att::tag_value ||
         t == Omb_Atts_Fastcall_att::tag_value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parameters and namespace

void Omb_Absynpp_set_params(absynpp_params_t *fs) {
  Omb_Absynpp_expand_typedefs = fs->expand_typedefs;
  Omb_Absynpp_qvar_to_Cids = fs->qvar_to_Cids;
  Omb_Absynpp_add_omb_prefix = fs->add_omb_prefix;
  Omb_Absynpp_to_VC = fs->to_VC;
  Omb_Absynpp_decls_first = fs->decls_first;
  Omb_Absynpp_rewrite_temp_tvars = fs->rewrite_temp_tvars;
  Omb_Absynpp_print_all_tvars = fs->print_all_tvars;
  Omb_Absynpp_print_all_kinds = fs->print_all_kinds;
  Omb_Absynpp_print_all_effects = fs->print_all_effects;
  Omb_Absynpp_print_using_stmts = fs->print_using_stmts;
  Omb_Absynpp_print_externC_stmts = fs->print_externC_stmts;
  Omb_Absynpp_print_full_evars = fs->print_full_evars;
  Omb_Absynpp_print_zeroterm = fs->print_zeroterm;
  Omb_Absynpp_generate_line_directives = fs->generate_line_directives;
  Omb_Absynpp_use_curr_namespace = fs->use_curr_namespace;
  Omb_Absynpp_curr_namespace = fs->curr_namespace;
  Omb_Absynpp_gen_clean_ombrane = fs->gen_clean_ombrane;
}

void Omb_Absynpp_curr_namespace_add(var_t v) {
  list_t<var_t> cell = Omb_List_cons(v, static_cast<list_t<var_t>>(nullptr));
  if (Omb_Absynpp_curr_namespace == nullptr) {
    Omb_Absynpp_curr_namespace = cell;
    return;
  }
  list_t<var_t> p = Omb_Absynpp_curr_namespace;
  while (p->tl) p = p->tl;
  p->tl = cell;
}

void Omb_Absynpp_suppr_last(list_t<var_t> *l) {
  if (*l == nullptr) throw Omb_Null_Exception();
  if ((*l)->tl == nullptr) {
    *l = nullptr;
    return;
  }
  Omb_Absynpp_suppr_last(&(*l)->tl);
}

void Omb_Absynpp_curr_namespace_drop() { Omb_Absynpp_suppr_last(&Omb_Absynpp_curr_namespace); }

// ---------------------------------------------------------------------------
// Escapes

string_t Omb_Absynpp_char_escape(char c) {
  switch (c) {
    case '\a': return Omb_lit("\\a");
    case '\b': return Omb_lit("\\b");
    case '\f': return Omb_lit("\\f");
    case '\n': return Omb_lit("\\n");
    case '\r': return Omb_lit("\\r");
    case '\t': return Omb_lit("\\t");
    case '\v': return Omb_lit("\\v");
    case '\\': return Omb_lit("\\\\");
    case '"': return Omb_lit("\"");
    case '\'': return Omb_lit("\\'");
    default: break;
  }
  auto u = static_cast<unsigned char>(c);
  if (u >= 32 && u <= 126) {
    string_t s = Omb_Core_new_string(2);
    s[0] = c;
    return s;
  }
  string_t s = Omb_Core_new_string(5);
  s[0] = '\\';
  s[1] = static_cast<char>('0' + ((u >> 6) & 3));
  s[2] = static_cast<char>('0' + ((u >> 3) & 7));
  s[3] = static_cast<char>('0' + (u & 7));
  return s;
}

bool Omb_Absynpp_special(string_t s) {
  std::size_t n = s.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    if (c <= 32 || c >= 126 || c == '"' || c == '\\') return true;
  }
  return false;
}

string_t Omb_Absynpp_string_escape(string_t s) {
  if (!Omb_Absynpp_special(s)) return s;
  std::size_t n = s.size();
  // The terminating NUL, when the last element is one, is not escaped.
  if (n > 0 && s.curr[n - 1] == 0) --n;
  std::size_t len = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    if ((c >= 7 && c <= 13) || c == '"' || c == '\\') len += 2;
    else if (c >= 32 && c <= 126) len += 1;
    else len += 4;
  }
  string_t t = Omb_Core_new_string(static_cast<unsigned>(len + 1));
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    static const char letters[] = "abtnvfr";
    if (c >= 7 && c <= 13) {
      t[j++] = '\\';
      t[j++] = letters[c - 7];
    } else if (c == '"' || c == '\\') {
      t[j++] = '\\';
      t[j++] = static_cast<char>(c);
    } else if (c >= 32 && c <= 126) {
      t[j++] = static_cast<char>(c);
    } else {
      t[j++] = '\\';
      t[j++] = static_cast<char>('0' + ((c >> 6) & 3));
      t[j++] = static_cast<char>('0' + ((c >> 3) & 7));
      t[j++] = static_cast<char>('0' + (c & 7));
    }
  }
  return t;
}

// ---------------------------------------------------------------------------
// Punctuation

namespace {
doc_t cache_question = nullptr, cache_lb = nullptr, cache_rb = nullptr, cache_dollar = nullptr;
}

doc_t Omb_Absynpp_question() {
  if (!cache_question) cache_question = Omb_PP_tex_output ? Omb_PP_text_width("{?}", 1) : Omb_PP_text("?");
  return cache_question;
}
doc_t Omb_Absynpp_lb() {
  if (!cache_lb) cache_lb = Omb_PP_tex_output ? Omb_PP_text_width("{\\lb}", 1) : Omb_PP_text("{");
  return cache_lb;
}
doc_t Omb_Absynpp_rb() {
  if (!cache_rb) cache_rb = Omb_PP_tex_output ? Omb_PP_text_width("{\\rb}", 1) : Omb_PP_text("}");
  return cache_rb;
}
doc_t Omb_Absynpp_dollar() {
  if (!cache_dollar) cache_dollar = Omb_PP_tex_output ? Omb_PP_text_width("\\$", 1) : Omb_PP_text("$");
  return cache_dollar;
}
void Omb_Absynpp_reset_run_state() {
  cache_question = cache_lb = cache_rb = cache_dollar = nullptr;
  Omb_Absynpp_curr_namespace = nullptr;
}

doc_t Omb_Absynpp_group_braces(string_t sep, list_t<doc_t> ss) {
  return Omb_PP_cat({Omb_Absynpp_lb(), Omb_PP_seq(sep, ss), Omb_Absynpp_rb()});
}

// ---------------------------------------------------------------------------
// Names

string_t Omb_Absynpp_qvar2string(qvar_t q) {
  list_t<var_t> path = nullptr;
  bool visible = false;
  auto drop_noomb = [&] {
    if (path && Omb_Absynpp_qvar_to_Cids && Omb_strcmp(*path->hd, Omb_Absynpp_noomb_str) == 0) {
      path = path->tl;
      return true;
    }
    return false;
  };
  switch (q->ns.tag) {
    case Omb_Absyn_C_n_tag:
      if (!Omb_Absynpp_gen_clean_ombrane) {
        visible = Omb_Absynpp_use_curr_namespace && prefix_of_current(q->ns.path);
        path = nullptr;
        break;
      }
      [[fallthrough]];
    case Omb_Absyn_Abs_n_tag:
      path = q->ns.path;
      visible = Omb_Absynpp_use_curr_namespace && prefix_of_current(path);
      if (!drop_noomb() && Omb_Absynpp_add_omb_prefix) path = Omb_List_cons(Omb_Absynpp_omb_stringptr, path);
      break;
    case Omb_Absyn_Rel_n_tag:
      path = q->ns.path;
      drop_noomb();
      break;
    default:  // Loc_n
      break;
  }
  if (Omb_Absynpp_qvar_to_Cids) return join_path(path, q->name, Omb_lit("_"));
  if (visible) return *q->name;
  return join_path(path, q->name, Omb_lit("::"));
}

doc_t Omb_Absynpp_qvar2doc(qvar_t q) { return Omb_PP_text(Omb_Absynpp_qvar2string(q)); }

string_t Omb_Absynpp_fullqvar2string(qvar_t q) {
  list_t<var_t> path = nullptr;
  if (q->ns.tag == Omb_Absyn_Rel_n_tag || q->ns.tag == Omb_Absyn_Abs_n_tag) path = q->ns.path;
  return join_path(path, q->name, Omb_lit("_"));
}

string_t Omb_Absynpp_typedef_name2string(qvar_t q) {
  if (Omb_Absynpp_qvar_to_Cids) return Omb_Absynpp_qvar2string(q);
  if (!Omb_Absynpp_use_curr_namespace) return *q->name;
  switch (q->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      if (q->ns.path == nullptr) return *q->name;
      break;
    case Omb_Absyn_Loc_n_tag:
      return *q->name;
    case Omb_Absyn_Abs_n_tag:
    case Omb_Absyn_C_n_tag:
      if (path_equals_current(q->ns.path)) return *q->name;
      break;
    default:
      break;
  }
  string_t rest = Omb_Absynpp_qvar2string(q);
  return Omb_aprintf(Omb_lit("/* bad namespace : */ %s"), Omb_String_pa(rest));
}

doc_t Omb_Absynpp_typedef_name2doc(qvar_t q) { return Omb_PP_text(Omb_Absynpp_typedef_name2string(q)); }

namespace {
doc_t bold(string_t s) {
  if (!Omb_PP_tex_output) return Omb_PP_text(s);
  return Omb_PP_text_width(joined({Omb_lit("\\textbf{"), Omb_PP_tex_escape(s), Omb_lit("}")}),
                           static_cast<int>(Omb_strlen(s)));
}
}  // namespace

doc_t Omb_Absynpp_qvar2bolddoc(qvar_t q) { return bold(Omb_Absynpp_qvar2string(q)); }
doc_t Omb_Absynpp_typedef_name2bolddoc(qvar_t q) { return bold(Omb_Absynpp_typedef_name2string(q)); }

// ---------------------------------------------------------------------------
// Qualifiers, kinds, storage classes

doc_t Omb_Absynpp_tqual2doc(tqual_t tq) {
  list_t<doc_t> l = nullptr;
  if (tq.q_restrict) l = Omb_List_cons(Omb_PP_text("restrict"), l);
  if (tq.q_volatile) l = Omb_List_cons(Omb_PP_text("volatile"), l);
  if (tq.print_const) l = Omb_List_cons(Omb_PP_text("const"), l);
  return Omb_PP_egroup(Omb_lit(""), Omb_lit(" "), Omb_lit(" "), l);
}

string_t Omb_Absynpp_kind2string(kind_t k) { return Omb_Kinds_kind2string(k); }
doc_t Omb_Absynpp_kind2doc(kind_t k) { return Omb_PP_text(Omb_Absynpp_kind2string(k)); }

string_t Omb_Absynpp_kindbound2string(kindbound_t kb) {
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return Omb_Absynpp_kind2string(e->k);
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c))
    return Omb_aprintf(Omb_lit("<=%s"), Omb_String_pa(Omb_Absynpp_kind2string(l->upper)));
  return Omb_PP_tex_output ? Omb_lit("{?}") : Omb_lit("?");
}

doc_t Omb_Absynpp_kindbound2doc(kindbound_t kb) {
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return Omb_PP_text(Omb_Absynpp_kind2string(e->k));
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c)) return Omb_PP_text(Omb_Absynpp_kind2string(l->upper));
  return Omb_Absynpp_question();
}

doc_t Omb_Absynpp_scope2doc(scope_t sc) {
  if (Omb_Absynpp_print_for_ombdoc) return Omb_PP_nil_doc();
  switch (sc) {
    case Omb_Absyn_Static: return Omb_PP_text("static ");
    case Omb_Absyn_Abstract: return Omb_PP_text("abstract ");
    case Omb_Absyn_Public: return Omb_PP_nil_doc();
    case Omb_Absyn_Extern: return Omb_PP_text("extern ");
    case Omb_Absyn_ExternC: return Omb_PP_text("extern \"C\" ");
    case Omb_Absyn_Register: return Omb_PP_text("register ");
  }
  return Omb_PP_nil_doc();
}

doc_t Omb_Absynpp_aqual_val2doc(int q) {
  switch (q) {
    case 0: return Omb_PP_text("ALIASABLE");
    case 1: return Omb_PP_text("UNIQUE");
    case 2: return Omb_PP_text("REFCNT");
    case 3: return Omb_PP_text("RESTRICTED");
    default: throw Omb_Core_Failure(Omb_lit("Absynpp::aqual_val2doc unrecognized value"));
  }
}

// ---------------------------------------------------------------------------
// Type variables and type arguments

namespace {
// The letters of a type variable's kind, "K" when it is unconstrained.
string_t tvar_kind_letters(tvar_t tv) {
  kindbound_t c = Omb_Kinds_compress_kb(tv->kind);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return Omb_Absynpp_kind2string(e->k);
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c)) return Omb_Absynpp_kind2string(l->upper);
  return Omb_lit("K");
}
}  // namespace

doc_t Omb_Absynpp_tvar2doc(tvar_t tv) {
  if (!Omb_Absynpp_rewrite_temp_tvars || !Omb_Tcutil_is_temp_tvar(tv)) return Omb_PP_text(*tv->name);
  string_t letters = tvar_kind_letters(tv);
  string_t name = *tv->name;
  return Omb_PP_text(Omb_aprintf(Omb_lit("`G%s%s"), Omb_String_pa(letters),
                                 Omb_String_pa(Omb_strlen(name) > 0 ? name + 1 : Omb_lit(""))));
}

doc_t Omb_Absynpp_ktvar2doc(tvar_t tv) {
  kindbound_t c = Omb_Kinds_compress_kb(tv->kind);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c))
    return Omb_PP_cat({Omb_Absynpp_tvar2doc(tv), Omb_PP_text("::"), Omb_Absynpp_kind2doc(e->k)});
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c))
    return Omb_PP_cat({Omb_Absynpp_tvar2doc(tv), Omb_PP_text("::"), Omb_Absynpp_kind2doc(l->upper)});
  return Omb_Absynpp_tvar2doc(tv);
}

doc_t Omb_Absynpp_ktvars2doc(list_t<tvar_t> tvs) {
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_ktvar2doc, tvs));
}

doc_t Omb_Absynpp_tvars2doc(list_t<tvar_t> tvs) {
  if (Omb_Absynpp_print_all_kinds || Omb_Absynpp_gen_clean_ombrane) return Omb_Absynpp_ktvars2doc(tvs);
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_tvar2doc, tvs));
}

bool Omb_Absynpp_emptydoc(doc_t d) { return Omb_strlen(Omb_PP_string_of_doc(d, 72)) == 0; }

doc_t Omb_Absynpp_tps2doc(list_t<type_t> ts) {
  if (Omb_Absynpp_gen_clean_ombrane && !Omb_Absynpp_inside_function_type) {
    // Cut the list before its first inference variable, solved or not.
    list_t<type_t> kept = nullptr;
    list_t<type_t> *tail = &kept;
    for (list_t<type_t> p = ts; p && !Omb_Absyn_is<Omb_Absyn_Evar>(p->hd); p = p->tl) {
      *tail = Omb_List_cons(p->hd, static_cast<list_t<type_t>>(nullptr));
      tail = &(*tail)->tl;
    }
    ts = kept;
  }
  list_t<doc_t> ds = map_docs(&Omb_Absynpp_typ2doc, ts);
  if (Omb_Absynpp_gen_clean_ombrane) {
    // Empty documents may only trail the non-empty ones; the trailing ones are cut.
    list_t<doc_t> kept = nullptr;
    list_t<doc_t> *tail = &kept;
    bool seen_empty = false;
    for (list_t<doc_t> p = ds; p; p = p->tl) {
      if (Omb_Absynpp_emptydoc(p->hd)) {
        seen_empty = true;
      } else {
        if (seen_empty) Omb_Warn_impos(Omb_lit("Found non-empty doc after an empty doc"));
        *tail = Omb_List_cons(p->hd, static_cast<list_t<doc_t>>(nullptr));
        tail = &(*tail)->tl;
      }
    }
    if (kept == nullptr) return Omb_PP_nil_doc();
    ds = kept;
  }
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), ds);
}

// ---------------------------------------------------------------------------
// Attributes

string_t Omb_Absynpp_attribute2string(attribute_t a) {
  switch (a->tag) {
    case 0: return Omb_aprintf(Omb_lit("regparm(%d)"), Omb_Int_pa(static_cast<Omb_Atts_Regparm_att *>(a)->n));
    case 1: return Omb_lit("stdcall");
    case 2: return Omb_lit("cdecl");
    case 3: return Omb_lit("fastcall");
    case 4: return Omb_lit("noreturn");
    case 5: return Omb_lit("const");
    case 6: {
      exp_opt_t e = static_cast<Omb_Atts_Aligned_att *>(a)->e;
      if (e == nullptr) return Omb_lit("aligned");
      return Omb_aprintf(Omb_Flags_c_compiler ? Omb_lit("align(%s)") : Omb_lit("aligned(%s)"),
                         Omb_String_pa(Omb_Absynpp_exp2string(e)));
    }
    case 7: return Omb_lit("packed");
    case 8: return Omb_aprintf(Omb_lit("section(\"%s\")"), Omb_String_pa(static_cast<Omb_Atts_Section_att *>(a)->name));
    case 9: return Omb_lit("nocommon");
    case 10: return Omb_lit("shared");
    case 11: return Omb_lit("unused");
    case 12: return Omb_lit("weak");
    case 13: return Omb_lit("dllimport");
    case 14: return Omb_lit("dllexport");
    case 15: return Omb_lit("no_instrument_function");
    case 16: return Omb_lit("constructor");
    case 17: return Omb_lit("destructor");
    case 18: return Omb_lit("no_check_memory_usage");
    case 19: {
      auto *f = static_cast<Omb_Atts_Format_att *>(a);
      return Omb_aprintf(f->ft == 1 ? Omb_lit("format(scanf,%u,%u)") : Omb_lit("format(printf,%u,%u)"),
                         Omb_Int_pa(f->format_index), Omb_Int_pa(f->first_arg_index));
    }
    case 20: return Omb_aprintf(Omb_lit("initializes(%d)"), Omb_Int_pa(static_cast<Omb_Atts_Initializes_att *>(a)->i));
    case 21:
      return Omb_aprintf(Omb_lit("noliveunique(%d)"), Omb_Int_pa(static_cast<Omb_Atts_Noliveunique_att *>(a)->i));
    case 22: return Omb_aprintf(Omb_lit("consume(%d)"), Omb_Int_pa(static_cast<Omb_Atts_Consume_att *>(a)->i));
    case 23: return Omb_lit("pure");
    case 24: return Omb_aprintf(Omb_lit("__mode__(\"%s\")"), Omb_String_pa(static_cast<Omb_Atts_Mode_att *>(a)->mode));
    case 25: return Omb_aprintf(Omb_lit("alias(\"%s\")"), Omb_String_pa(static_cast<Omb_Atts_Alias_att *>(a)->name));
    case 26: return Omb_lit("always_inline");
    default: return Omb_lit("no_throw");
  }
}

doc_t Omb_Absynpp_att2doc(attribute_t a) {
  // Under TeX output an alignment expression is laid out as a document, not
  // taken from a string that is already in TeX form.
  if (Omb_PP_tex_output && a->tag == Omb_Atts_Aligned_att::tag_value) {
    if (exp_opt_t e = static_cast<Omb_Atts_Aligned_att *>(a)->e)
      return Omb_PP_cat({Omb_Flags_c_compiler ? Omb_PP_text("align(") : Omb_PP_text("aligned("), Omb_Absynpp_exp2doc(e),
                         Omb_PP_text(")")});
  }
  return Omb_PP_text(Omb_Absynpp_attribute2string(a));
}

doc_t Omb_Absynpp_callconv2doc(attributes_t atts) {
  for (; atts; atts = atts->tl) {
    switch (atts->hd->tag) {
      case 1: return Omb_PP_text(" _stdcall ");
      case 2: return Omb_PP_text(" _cdecl ");
      case 3: return Omb_PP_text(" _fastcall ");
      default: break;
    }
  }
  return Omb_PP_nil_doc();
}

doc_t Omb_Absynpp_noncallatt2doc(attribute_t a) { return is_callconv(a) ? Omb_PP_nil_doc() : Omb_Absynpp_att2doc(a); }

doc_t Omb_Absynpp_noncallconv2doc(attributes_t atts) {
  bool any = false;
  for (attributes_t p = atts; p; p = p->tl) any = any || !is_callconv(p->hd);
  if (!any) return Omb_PP_nil_doc();
  return Omb_PP_cat({Omb_PP_text(" __declspec("),
                     Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(" "), map_docs(&Omb_Absynpp_noncallatt2doc, atts)),
                     Omb_PP_text(")")});
}

doc_t Omb_Absynpp_atts2doc(attributes_t atts) {
  if (atts == nullptr) return Omb_PP_nil_doc();
  if (Omb_Flags_c_compiler == 1) return Omb_Absynpp_noncallconv2doc(atts);
  return Omb_PP_cat({Omb_PP_text(" __attribute__"),
                     Omb_PP_group(Omb_lit("(("), Omb_lit("))"), Omb_lit(","), map_docs(&Omb_Absynpp_att2doc, atts))});
}

// ---------------------------------------------------------------------------
// Types: decomposition into base and modifiers

namespace {
using tms_result = Omb_Core_triple<tqual_t, type_t, list_t<type_modifier_t>>;

template <class V, class... A>
V *rmod(region_t r, A &&...fields) {
  auto *v = static_cast<V *>(Omb_Region_malloc(r, sizeof(V)));
  new (v) V{{V::tag_value}, std::forward<A>(fields)...};
  return v;
}

list_t<type_modifier_t> Omb_List_rcons(region_t r, type_modifier_t m, list_t<type_modifier_t> l) {
  return Omb_List_rcons<type_modifier_t>(r, m, l);
}
}  // namespace

list_t<type_modifier_t> Omb_Absynpp_bubble_attributes(region_t r, type_modifier_t atts,
                                                      list_t<type_modifier_t> tms) {
  if (tms && tms->tl && Omb_Absyn_is<Omb_Absynpp_Pointer_mod>(tms->hd) &&
      Omb_Absyn_is<Omb_Absynpp_Function_mod>(tms->tl->hd))
    return Omb_List_rcons(r, tms->hd, Omb_List_rcons(r, tms->tl->hd, Omb_Absynpp_bubble_attributes(r, atts, tms->tl->tl)));
  return Omb_List_rcons(r, atts, tms);
}

tms_result Omb_Absynpp_to_tms(region_t r, tqual_t tq, type_t t) {
  switch (t->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      if (ev->ref) return Omb_Absynpp_to_tms(r, tq, ev->ref);
      return {tq, t, nullptr};
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      tms_result inner = Omb_Absynpp_to_tms(r, p->elt_tq, p->elt_type);
      auto *m = rmod<Omb_Absynpp_Pointer_mod>(r, p->rgn, p->nullable, p->bounds, p->zero_term, p->ptrloc,
                                              p->autoreleased, p->aqual, tq);
      return {inner.f0, inner.f1, Omb_List_rcons(r, m, inner.f2)};
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      tms_result inner = Omb_Absynpp_to_tms(r, a->tq, a->elt_type);
      type_modifier_t m;
      if (a->num_elts) m = rmod<Omb_Absynpp_ConstArray_mod>(r, a->num_elts, a->zero_term, a->zt_loc);
      else m = rmod<Omb_Absynpp_Carray_mod>(r, a->zero_term, a->zt_loc);
      return {inner.f0, inner.f1, Omb_List_rcons(r, m, inner.f2)};
    }
    case Omb_Absyn_FnType::tag_value: {
      fn_info_t &i = static_cast<Omb_Absyn_FnType *>(t)->i;
      list_t<tvar_t> tvs = i.tvars;
      type_opt_t effect = i.effect;
      if (!Omb_Absynpp_print_all_tvars) {
        if (effect == nullptr || Omb_Absynpp_exists_temp_tvar_in_effect(effect)) {
          tvs = nullptr;
          effect = nullptr;
        }
      } else if (Omb_Absynpp_rewrite_temp_tvars) {
        for (list_t<tvar_t> p = tvs; p; p = p->tl) Omb_Absynpp_rewrite_temp_tvar(p->hd);
      }
      tms_result ret = Omb_Absynpp_to_tms(r, i.ret_tqual, i.ret_type);
      list_t<type_modifier_t> rmods = ret.f2;
      auto *params = rmod<Omb_Absynpp_Typed_params>(r, i.args, i.c_varargs, i.vararg_info, effect, i.effconstr,
                                                    i.qual_bnd, i.checks_clause, i.requires_clause,
                                                    i.ensures_clause, i.throws_clause);
      type_modifier_t fmod = rmod<Omb_Absynpp_Function_mod>(r, static_cast<fn_params_t>(params));
      list_t<type_modifier_t> tms;
      if (!Omb_Flags_c_compiler) {
        if (i.attributes)
          rmods = Omb_Absynpp_bubble_attributes(r, rmod<Omb_Absynpp_Attributes_mod>(r, 0, i.attributes), rmods);
        tms = Omb_List_rcons(r, fmod, rmods);
      } else {
        tms = Omb_List_rcons(r, fmod, rmods);
        for (attributes_t a = i.attributes; a; a = a->tl) {
          if (is_callconv(a->hd)) {
            attributes_t one = Omb_List_cons(a->hd, static_cast<attributes_t>(nullptr));
            tms = Omb_List_rcons(r, rmod<Omb_Absynpp_Attributes_mod>(r, 0, one), tms);
            break;
          }
        }
      }
      if (tvs) tms = Omb_List_rcons(r, rmod<Omb_Absynpp_TypeParams_mod>(r, tvs, 0, true), tms);
      return {ret.f0, ret.f1, tms};
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      if (td->expansion && Omb_Absynpp_expand_typedefs) {
        tqual_t tq2 = tq;
        if (tq2.real_const) tq2.print_const = true;
        return Omb_Absynpp_to_tms(r, tq2, td->expansion);
      }
      return {tq, t, nullptr};
    }
    default:
      return {tq, t, nullptr};
  }
}

void Omb_Absynpp_rewrite_temp_tvar(tvar_t tv) {
  if (!Omb_Tcutil_is_temp_tvar(tv)) return;
  string_t old = *tv->name;
  string_t s = Omb_aprintf(Omb_lit("`%s"), Omb_String_pa(old));
  s[1] = 't';
  tv->name = Omb_new<string_t>(s);
}

bool Omb_Absynpp_exists_temp_tvar_in_effect(type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t)) return Omb_Tcutil_is_temp_tvar(v->tv);
  if (Omb_Absyn_app_con<Omb_Absyn_JoinCon>(t)) {
    for (list_t<type_t> p = static_cast<Omb_Absyn_AppType *>(t)->args; p; p = p->tl)
      if (Omb_Absynpp_exists_temp_tvar_in_effect(p->hd)) return true;
  }
  return false;
}

bool Omb_Absynpp_is_function_tms(list_t<type_modifier_t> tms) {
  for (; tms; tms = tms->tl)
    if (Omb_Absyn_is<Omb_Absynpp_Function_mod>(tms->hd)) return true;
  return false;
}

bool Omb_Absynpp_next_is_pointer(list_t<type_modifier_t> tms) {
  if (tms == nullptr) return false;
  if (Omb_Absyn_is<Omb_Absynpp_Pointer_mod>(tms->hd)) return true;
  if (Omb_Absyn_is<Omb_Absynpp_Attributes_mod>(tms->hd) && Omb_Flags_c_compiler)
    return Omb_Absynpp_next_is_pointer(tms->tl);
  return false;
}

bool Omb_Absynpp_is_char_ptr(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      return ev->ref ? Omb_Absynpp_is_char_ptr(ev->ref) : false;
    }
    case Omb_Absyn_PointerType::tag_value: {
      type_t elt = static_cast<Omb_Absyn_PointerType *>(t)->elt_type;
      for (;;) {
        if (auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(elt); ev && ev->ref) {
          elt = ev->ref;
        } else if (auto *td = Omb_Absyn_dyn<Omb_Absyn_TypedefType>(elt); td && td->expansion) {
          elt = td->expansion;
        } else {
          break;
        }
      }
      auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(elt);
      return ic && ic->size == Omb_Absyn_Char_sz;
    }
    default:
      return false;
  }
}

namespace {
doc_t pointer_mod2doc(bool is_char_ptr, Omb_Absynpp_Pointer_mod *m, doc_t rest) {
  doc_t m1 = Omb_Absyn_type2bool(true, m->nullable) ? Omb_PP_text("*") : Omb_PP_text("@");
  doc_t ptr;
  type_t b = Omb_Absyn_compress(m->bounds);
  auto *thin = Omb_Absyn_app_con<Omb_Absyn_ThinCon>(b);
  auto *thin_app = thin ? static_cast<Omb_Absyn_AppType *>(b) : nullptr;
  if (thin_app && thin_app->args) {
    type_t targ = Omb_Absyn_compress(thin_app->args->hd);
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(targ)) {
      uint_eval_t ev = Omb_Evexp_eval_const_uint_exp(v->e);
      if (ev.known && ev.value == 1) ptr = m1;
      else ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_exp2doc(v->e), Omb_Absynpp_rb()});
    } else {
      ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_typ2doc(targ), Omb_Absynpp_rb()});
    }
  } else if (Omb_Absyn_app_con<Omb_Absyn_FatCon>(b)) {
    ptr = Omb_Absynpp_question();
  } else {
    ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_typ2doc(m->bounds), Omb_Absynpp_rb()});
  }

  doc_t mt = Omb_PP_nil_doc(), ztd = Omb_PP_nil_doc(), ard = Omb_PP_nil_doc();
  if (Omb_Absynpp_print_zeroterm) {
    type_t aq = Omb_Absyn_compress(m->aqual);
    // An unsolved alias-qualifier variable is left out of clean output and of
    // documentation: its number only counts the variables made earlier in the run.
    bool hide_unsolved = Omb_Absynpp_gen_clean_ombrane || Omb_Absynpp_print_for_ombdoc;
    if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(aq)) {
      if (c->q != 0) mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_aqual_val2doc(c->q), Omb_PP_text(")")});
    } else if (Omb_Absyn_app_con<Omb_Absyn_AqualVarCon>(aq)) {
      type_t x = Omb_Absyn_compress(first_arg(static_cast<Omb_Absyn_AppType *>(aq)));
      if (!(hide_unsolved && Omb_Absyn_is<Omb_Absyn_Evar>(x)))
        mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_typ2doc(x), Omb_PP_text(")")});
    } else if (Omb_Absyn_is<Omb_Absyn_Evar>(aq)) {
      if (!hide_unsolved) mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_typ2doc(aq), Omb_PP_text(")")});
    } else {
      Omb_Warn_impos2("unexpected alias qualifier", aq);
    }
    bool zt = Omb_Absyn_type2bool(false, m->zero_term);
    if (zt && (Omb_Absynpp_gen_clean_ombrane || !is_char_ptr)) ztd = Omb_PP_text("@zeroterm");
    else if (!zt && (is_char_ptr || Omb_Absynpp_gen_clean_ombrane)) ztd = Omb_PP_text("@nozeroterm");
    if (Omb_Absyn_type2bool(false, m->autoreleased)) ard = Omb_PP_text("@autoreleased");
  }

  doc_t rgd = Omb_PP_nil_doc();
  type_t rc = Omb_Absyn_compress(m->rgn);
  bool skip = Omb_Absynpp_gen_clean_ombrane && !Omb_Absynpp_inside_function_type &&
              Omb_Absyn_is<Omb_Absyn_Evar>(m->rgn);
  if (Omb_Absyn_app_con<Omb_Absyn_HeapCon>(rc)) {
    if (Omb_Flags_interproc && Omb_Flags_no_merge) rgd = Omb_PP_text("`H");
  } else if (Omb_Absyn_is<Omb_Absyn_Evar>(rc) && (Omb_Absynpp_print_for_ombdoc || Omb_Absynpp_gen_clean_ombrane)) {
    // an inferred region is left out
  } else if (!skip) {
    rgd = Omb_Absynpp_rgn2doc(m->rgn);
  }

  doc_t tqd = Omb_Absynpp_tqual2doc(m->tq);
  doc_t sp = Omb_PP_text(" ");
  doc_t s1 = (!is_nil(ztd) && !is_nil(ard)) ? sp : Omb_PP_nil_doc();
  doc_t s2 = (!is_nil(tqd) && (!is_nil(ztd) || !is_nil(rgd) || !is_nil(ard))) ? sp : Omb_PP_nil_doc();
  doc_t s3 = !is_nil(rest) ? sp : Omb_PP_nil_doc();
  return Omb_PP_cat({ptr, mt, ztd, s1, ard, rgd, s2, tqd, s3, rest});
}
}  // namespace

namespace {
// The document of the outermost modifier m around rest, the documents of the
// modifiers inside it (tl the list after m). Kept out of line: dtms2doc
// recurses once per modifier, and a declarator of many thousand modifiers
// should cost a small frame per level, not this function's.
[[gnu::noinline]] doc_t modifier2doc(bool is_char_ptr, type_modifier_t m, doc_t rest,
                                     list_t<type_modifier_t> tl) {
  // The parenthesised form is made only where it is used: a pointer
  // modifier writes what is inside it as it is.
  const bool pointer = m->tag != Omb_Absynpp_Carray_mod::tag_value &&
                       m->tag != Omb_Absynpp_ConstArray_mod::tag_value &&
                       m->tag != Omb_Absynpp_Function_mod::tag_value &&
                       m->tag != Omb_Absynpp_TypeParams_mod::tag_value &&
                       m->tag != Omb_Absynpp_Attributes_mod::tag_value;
  doc_t base = rest;
  if (!pointer && Omb_Absynpp_next_is_pointer(tl)) base = Omb_PP_cat({Omb_PP_text("("), rest, Omb_PP_text(")")});
  switch (m->tag) {
    case Omb_Absynpp_Carray_mod::tag_value: {
      auto *c = static_cast<Omb_Absynpp_Carray_mod *>(m);
      return Omb_PP_cat(
          {base, Omb_Absyn_type2bool(false, c->zero_term) ? Omb_PP_text("[]@zeroterm") : Omb_PP_text("[]")});
    }
    case Omb_Absynpp_ConstArray_mod::tag_value: {
      auto *c = static_cast<Omb_Absynpp_ConstArray_mod *>(m);
      return Omb_PP_cat({base, Omb_PP_text("["), Omb_Absynpp_exp2doc(c->size),
                         Omb_Absyn_type2bool(false, c->zero_term) ? Omb_PP_text("]@zeroterm") : Omb_PP_text("]")});
    }
    case Omb_Absynpp_Function_mod::tag_value: {
      fn_params_t ps = static_cast<Omb_Absynpp_Function_mod *>(m)->params;
      if (auto *tp = Omb_Absyn_dyn<Omb_Absynpp_Typed_params>(ps))
        return Omb_PP_cat({base, Omb_Absynpp_funargs2doc(tp->args, tp->c_varargs, tp->vai, tp->effect, tp->effconstr,
                                                         tp->qual_bnd, tp->checks_clause, tp->requires_clause,
                                                         tp->ensures_clause, tp->throws_clause)});
      auto *up = static_cast<Omb_Absynpp_Untyped_params *>(ps);
      return Omb_PP_cat({base, Omb_PP_group(Omb_lit("("), Omb_lit(")"), Omb_lit(","),
                                            map_docs([](var_t v) { return Omb_PP_text(*v); }, up->names))});
    }
    case Omb_Absynpp_TypeParams_mod::tag_value: {
      auto *tp = static_cast<Omb_Absynpp_TypeParams_mod *>(m);
      return Omb_PP_cat({base, tp->print_kinds ? Omb_Absynpp_ktvars2doc(tp->tvs) : Omb_Absynpp_tvars2doc(tp->tvs)});
    }
    case Omb_Absynpp_Attributes_mod::tag_value: {
      auto *am = static_cast<Omb_Absynpp_Attributes_mod *>(m);
      if (!Omb_Flags_c_compiler) return Omb_PP_cat({base, Omb_Absynpp_atts2doc(am->atts)});
      if (Omb_Absynpp_next_is_pointer(tl)) return Omb_PP_cat({Omb_Absynpp_callconv2doc(am->atts), rest});
      return rest;
    }
    default:
      return pointer_mod2doc(is_char_ptr, static_cast<Omb_Absynpp_Pointer_mod *>(m), rest);
  }
}
}  // namespace

doc_t Omb_Absynpp_dtms2doc(bool is_char_ptr, doc_t d, list_t<type_modifier_t> tms) {
  if (tms == nullptr) return d;
  Saved_int saved(&Omb_Absynpp_inside_function_type);
  if (Omb_Absynpp_gen_clean_ombrane && Omb_Absynpp_is_function_tms(tms)) Omb_Absynpp_inside_function_type = 1;
  doc_t rest = Omb_Absynpp_dtms2doc(false, d, tms->tl);
  return modifier2doc(is_char_ptr, tms->hd, rest, tms->tl);
}

doc_t Omb_Absynpp_tqtd2doc(tqual_t tq, type_t t, opt_t<doc_t> dopt) {
  Omb_Region_scope arena;
  tms_result parts = Omb_Absynpp_to_tms(arena, tq, t);
  list_t<type_modifier_t> tms = Omb_List_imp_rev(parts.f2);
  if (tms == nullptr && dopt == nullptr)
    return Omb_PP_cat({Omb_Absynpp_tqual2doc(parts.f0), Omb_Absynpp_ntyp2doc(parts.f1)});
  return Omb_PP_cat({Omb_Absynpp_tqual2doc(parts.f0), Omb_Absynpp_ntyp2doc(parts.f1), Omb_PP_text(" "),
                     Omb_Absynpp_dtms2doc(Omb_Absynpp_is_char_ptr(t), dopt ? dopt->v : Omb_PP_nil_doc(), tms)});
}

// ---------------------------------------------------------------------------
// Base types

doc_t Omb_Absynpp_aggr_kind2doc(aggr_kind_t k) {
  return k == Omb_Absyn_StructA ? Omb_PP_text("struct ") : Omb_PP_text("union ");
}

namespace {
doc_t app2doc(type_t t, Omb_Absyn_AppType *a) {
  tycon_t c = a->con;
  switch (c->tag) {
    case Omb_Absyn_VoidCon::tag_value: return Omb_PP_text("void");
    case Omb_Absyn_IntCon::tag_value: {
      auto *ic = static_cast<Omb_Absyn_IntCon *>(c);
      const char *sn = "";
      if (ic->sign == Omb_Absyn_Unsigned) sn = "unsigned ";
      else if (ic->sign == Omb_Absyn_Signed && ic->size == Omb_Absyn_Char_sz) sn = "signed ";
      const char *ts = "int";
      switch (ic->size) {
        case Omb_Absyn_Char_sz: ts = "char"; break;
        case Omb_Absyn_Short_sz: ts = "short"; break;
        case Omb_Absyn_Int_sz: ts = "int"; break;
        case Omb_Absyn_Long_sz: ts = "long"; break;
        case Omb_Absyn_LongLong_sz: ts = Omb_Flags_c_compiler ? "__int64" : "long long"; break;
      }
      return Omb_PP_text(int_type_name(sn, ts));
    }
    case Omb_Absyn_FloatCon::tag_value: {
      int k = static_cast<Omb_Absyn_FloatCon *>(c)->kind;
      return k == 0 ? Omb_PP_text("float") : k == 1 ? Omb_PP_text("double") : Omb_PP_text("long double");
    }
    case Omb_Absyn_ComplexCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("_Complex "), Omb_Absynpp_ntyp2doc(first_arg(a))});
    case Omb_Absyn_RgnHandleCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("region_t<"), Omb_Absynpp_rgn2doc(first_arg(a)), Omb_PP_text(">")});
    case Omb_Absyn_TagCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("tag_t<"), Omb_Absynpp_typ2doc(first_arg(a)), Omb_PP_text(">")});
    case Omb_Absyn_HeapCon::tag_value: return Omb_PP_text("`H");
    case Omb_Absyn_UniqueCon::tag_value: return Omb_PP_text("`U");
    case Omb_Absyn_RefCntCon::tag_value: return Omb_PP_text("`RC");
    case Omb_Absyn_JoinCon::tag_value: return Omb_Absynpp_eff2doc(t);
    case Omb_Absyn_RgnsCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("regions("), Omb_Absynpp_typ2doc(first_arg(a)), Omb_PP_text(")")});
    case Omb_Absyn_TrueCon::tag_value: return Omb_PP_text("@true");
    case Omb_Absyn_FalseCon::tag_value: return Omb_PP_text("@false");
    case Omb_Absyn_ThinCon::tag_value:
      if (a->args == nullptr) return Omb_PP_text("@thin");
      return Omb_PP_cat(
          {Omb_PP_text("@thin @numelts"), Omb_Absynpp_lb(), Omb_Absynpp_typ2doc(a->args->hd), Omb_Absynpp_rb()});
    case Omb_Absyn_FatCon::tag_value: return Omb_PP_text("@fat");
    case Omb_Absyn_AqualsCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("aquals("), Omb_Absynpp_typ2doc(first_arg(a)), Omb_PP_text(")")});
    case Omb_Absyn_AqualsConstCon::tag_value:
      return Omb_Absynpp_aqual_val2doc(static_cast<Omb_Absyn_AqualsConstCon *>(c)->q);
    case Omb_Absyn_AqualVarCon::tag_value: return Omb_Absynpp_typ2doc(first_arg(a));
    case Omb_Absyn_AqualHandleCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("aqual_t<"), Omb_Absynpp_typ2doc(first_arg(a)), Omb_PP_text(">")});
    case Omb_Absyn_EnumCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("enum "), Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_EnumCon *>(c)->name)});
    case Omb_Absyn_AnonEnumCon::tag_value:
      return Omb_PP_cat({Omb_PP_text("enum "), Omb_Absynpp_lb(),
                         Omb_PP_nest(2, Omb_Absynpp_enumfields2doc(static_cast<Omb_Absyn_AnonEnumCon *>(c)->fields)),
                         Omb_Absynpp_rb()});
    case Omb_Absyn_BuiltinCon::tag_value: return Omb_PP_text(static_cast<Omb_Absyn_BuiltinCon *>(c)->name);
    case Omb_Absyn_DatatypeCon::tag_value: {
      datatype_info_t &info = static_cast<Omb_Absyn_DatatypeCon *>(c)->info;
      qvar_t name;
      bool ext;
      if (info.tag == Omb_Absyn_UnknownDatatype_tag) {
        name = info.UnknownDatatype.name;
        ext = info.UnknownDatatype.is_extensible;
      } else {
        name = info.KnownDatatype->v->name;
        ext = info.KnownDatatype->v->is_extensible;
      }
      return Omb_PP_cat({ext ? Omb_PP_text("@extensible ") : Omb_PP_nil_doc(), Omb_PP_text("datatype "),
                         Omb_Absynpp_qvar2doc(name), Omb_Absynpp_tps2doc(a->args)});
    }
    case Omb_Absyn_DatatypeFieldCon::tag_value: {
      datatype_field_info_t &info = static_cast<Omb_Absyn_DatatypeFieldCon *>(c)->info;
      qvar_t tname, fname;
      bool ext;
      if (info.tag == Omb_Absyn_UnknownDatatypefield_tag) {
        tname = info.UnknownDatatypefield.datatype_name;
        fname = info.UnknownDatatypefield.field_name;
        ext = info.UnknownDatatypefield.is_extensible;
      } else {
        tname = info.KnownDatatypefield.tud->name;
        fname = info.KnownDatatypefield.tuf->name;
        ext = info.KnownDatatypefield.tud->is_extensible;
      }
      return Omb_PP_cat({ext ? Omb_PP_text("@extensible datatype ") : Omb_PP_text("datatype "),
                         Omb_Absynpp_qvar2doc(tname), Omb_PP_text("."), Omb_Absynpp_qvar2doc(fname)});
    }
    default: {  // AggrCon
      auto kn = Omb_Absyn_aggr_kinded_name(static_cast<Omb_Absyn_AggrCon *>(c)->info);
      return Omb_PP_cat({Omb_Absynpp_aggr_kind2doc(kn.f0), Omb_Absynpp_qvar2doc(kn.f1), Omb_Absynpp_tps2doc(a->args)});
    }
  }
}

string_t opt_kind_letters(opt_t<kind_t> k) { return k ? Omb_Absynpp_kind2string(k->v) : Omb_lit("K"); }
}  // namespace

doc_t Omb_Absynpp_ntyp2doc(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value:
      return app2doc(t, static_cast<Omb_Absyn_AppType *>(t));
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      if (ev->ref) return Omb_Absynpp_ntyp2doc(ev->ref);
      if (Omb_Absynpp_gen_clean_ombrane) return Omb_PP_nil_doc();
      return Omb_PP_text(Omb_aprintf(Omb_lit("`E%s%d"), Omb_String_pa(opt_kind_letters(ev->kind)), Omb_Int_pa(ev->id)));
    }
    case Omb_Absyn_VarType::tag_value: {
      tvar_t tv = static_cast<Omb_Absyn_VarType *>(t)->tv;
      doc_t d = Omb_Absynpp_tvar2doc(tv);
      if (Omb_Absynpp_print_all_kinds) d = Omb_PP_cat({d, Omb_PP_text("::"), Omb_Absynpp_kindbound2doc(tv->kind)});
      return d;
    }
    case Omb_Absyn_Cvar::tag_value: {
      auto *cv = static_cast<Omb_Absyn_Cvar *>(t);
      string_t k = opt_kind_letters(cv->kind);
      if (cv->name) return Omb_PP_text(Omb_aprintf(Omb_lit("`C_%s_%s"), Omb_String_pa(k), Omb_String_pa(cv->name)));
      return Omb_PP_text(Omb_aprintf(Omb_lit("`C_%s_%d"), Omb_String_pa(k), Omb_Int_pa(cv->id)));
    }
    case Omb_Absyn_PointerType::tag_value:
    case Omb_Absyn_FnType::tag_value: return Omb_PP_nil_doc();
    case Omb_Absyn_ArrayType::tag_value:
      return Omb_PP_text("[[[array]]]");
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *aa = static_cast<Omb_Absyn_AnonAggrType *>(t);
      if (!aa->is_tuple)
        return Omb_PP_cat({Omb_Absynpp_aggr_kind2doc(aa->kind), Omb_Absynpp_lb(),
                           Omb_PP_nest(2, Omb_Absynpp_aggrfields2doc(aa->fields)), Omb_Absynpp_rb()});
      list_t<Omb_Absyn_tqtype_t> args = nullptr;
      list_t<Omb_Absyn_tqtype_t> *tail = &args;
      for (list_t<aggrfield_t> f = aa->fields; f; f = f->tl) {
        *tail = Omb_List_cons(Omb_Absynpp_aggrfield2arg(f->hd), static_cast<list_t<Omb_Absyn_tqtype_t>>(nullptr));
        tail = &(*tail)->tl;
      }
      return Omb_PP_cat({Omb_Absynpp_dollar(), Omb_Absynpp_args2doc(args)});
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      return Omb_PP_cat({Omb_Absynpp_qvar2doc(td->name), Omb_Absynpp_tps2doc(td->args)});
    }
    case Omb_Absyn_ValueofType::tag_value:
      return Omb_PP_cat({Omb_PP_text("valueof_t("), Omb_Absynpp_exp2doc(static_cast<Omb_Absyn_ValueofType *>(t)->e),
                         Omb_PP_text(")")});
    case Omb_Absyn_TypeDeclType::tag_value: {
      raw_type_decl_t r = static_cast<Omb_Absyn_TypeDeclType *>(t)->decl->r;
      if (auto *a = Omb_Absyn_dyn<Omb_Absyn_Aggr_td>(r)) return Omb_Absynpp_aggrdecl2doc(a->ad);
      if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Enum_td>(r)) return Omb_Absynpp_enumdecl2doc(e->ed);
      return Omb_Absynpp_datatypedecl2doc(Omb_Absyn_as<Omb_Absyn_Datatype_td>(r)->tud);
    }
    default:  // TypeofType
      return Omb_PP_cat(
          {Omb_PP_text("typeof("), Omb_Absynpp_exp2doc(static_cast<Omb_Absyn_TypeofType *>(t)->e), Omb_PP_text(")")});
  }
}

doc_t Omb_Absynpp_typ2doc(type_t t) { return Omb_Absynpp_tqtd2doc(Omb_Absyn_empty_tqual(0), t, nullptr); }

// ---------------------------------------------------------------------------
// Effects, region orders, constraints and bounds

list_t<doc_t> Omb_Absynpp_effects2docs(list_t<doc_t> rgions, type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (Omb_Absyn_app_con<Omb_Absyn_JoinCon>(c)) {
    for (list_t<type_t> p = static_cast<Omb_Absyn_AppType *>(c)->args; p; p = p->tl)
      rgions = Omb_Absynpp_effects2docs(rgions, p->hd);
    return rgions;
  }
  // Atoms are collected newest first; the caller reverses.
  return Omb_List_cons(Omb_Absynpp_typ2doc(t), rgions);
}

doc_t Omb_Absynpp_eff2doc(type_t t) {
  list_t<doc_t> atoms = Omb_List_imp_rev(Omb_Absynpp_effects2docs(nullptr, t));
  if (atoms == nullptr) atoms = docs_of({Omb_Absynpp_group_braces(Omb_lit(","), nullptr)});
  return Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit("+"), atoms);
}

doc_t Omb_Absynpp_rgn_cmp2doc(Omb_Core_pair<type_t, type_t> *cmp) {
  return Omb_PP_cat({Omb_Absynpp_rgn2doc(cmp->f0), Omb_PP_text(" > "), Omb_Absynpp_rgn2doc(cmp->f1)});
}

doc_t Omb_Absynpp_rgnpo2doc(list_t<Omb_Core_pair<type_t, type_t> *> po) {
  return Omb_PP_ppseq(&Omb_Absynpp_rgn_cmp2doc, Omb_lit(","), po);
}

doc_t Omb_Absynpp_one_ec2doc(effconstr_t ec) {
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Single_ec>(ec))
    return Omb_PP_cat({Omb_PP_text("single("), Omb_Absynpp_eff2doc(s->t), Omb_PP_text(")")});
  if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Disjoint_ec>(ec))
    return Omb_PP_cat({Omb_Absynpp_eff2doc(d->t1), Omb_PP_text(" | "), Omb_Absynpp_eff2doc(d->t2)});
  auto *s = Omb_Absyn_as<Omb_Absyn_Subset_ec>(ec);
  return Omb_PP_cat({Omb_Absynpp_eff2doc(s->t1), Omb_PP_text(" <= "), Omb_Absynpp_eff2doc(s->t2)});
}

doc_t Omb_Absynpp_effconstr2doc(list_t<effconstr_t> ecs) {
  return Omb_PP_ppseq(&Omb_Absynpp_one_ec2doc, Omb_lit(","), ecs);
}

doc_t Omb_Absynpp_qb_cmp2doc(Omb_Absyn_qualbnd_t cmp) {
  return Omb_PP_cat({Omb_Absynpp_ntyp2doc(cmp->f1), Omb_PP_text(" >= "), Omb_Absynpp_ntyp2doc(cmp->f0)});
}

doc_t Omb_Absynpp_qualbnd2doc(list_t<Omb_Absyn_qualbnd_t> qbs) {
  return Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(","), map_docs(&Omb_Absynpp_qb_cmp2doc, qbs));
}

// ---------------------------------------------------------------------------
// Parameters and fields

doc_t Omb_Absynpp_funarg2doc(Omb_Absyn_funarg_t a) {
  return Omb_Absynpp_tqtd2doc(a->f1, a->f2, a->f0 ? some(Omb_PP_text(*a->f0)) : nullptr);
}

doc_t Omb_Absynpp_funargs2doc(list_t<Omb_Absyn_funarg_t> args, bool c_varargs, vararg_info_t vai, type_opt_t effopt,
                              list_t<effconstr_t> effc, list_t<Omb_Absyn_qualbnd_t> qb, exp_opt_t chk, exp_opt_t req,
                              exp_opt_t ens, exp_opt_t thrws) {
  list_t<doc_t> ds = map_docs(&Omb_Absynpp_funarg2doc, args);
  doc_t extra = nullptr;
  if (c_varargs) {
    extra = Omb_PP_text("...");
  } else if (vai) {
    auto *va = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(vai->name, vai->tq, vai->type);
    extra = Omb_PP_cat(
        {Omb_PP_text("..."), vai->inject ? Omb_PP_text(" inject ") : Omb_PP_text(" "), Omb_Absynpp_funarg2doc(va)});
  }
  if (extra) ds = Omb_List_append(ds, docs_of({extra}));
  doc_t p = Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(","), ds);
  if (effopt && Omb_Absynpp_print_all_effects) p = Omb_PP_cat({p, Omb_PP_text(";"), Omb_Absynpp_eff2doc(effopt)});
  if (effc) p = Omb_PP_cat({p, Omb_PP_text(":"), Omb_Absynpp_effconstr2doc(effc)});
  if (qb) p = Omb_PP_cat({p, effc ? Omb_PP_text(",") : Omb_PP_text(":"), Omb_Absynpp_qualbnd2doc(qb)});
  p = Omb_PP_cat({Omb_PP_text("("), p, Omb_PP_text(")")});
  if (chk) p = Omb_PP_cat({p, Omb_PP_text(" @checks("), Omb_Absynpp_exp2doc(chk), Omb_PP_text(")")});
  if (req) p = Omb_PP_cat({p, Omb_PP_text(" @requires("), Omb_Absynpp_exp2doc(req), Omb_PP_text(")")});
  if (ens) p = Omb_PP_cat({p, Omb_PP_text(" @ensures("), Omb_Absynpp_exp2doc(ens), Omb_PP_text(")")});
  if (thrws) p = Omb_PP_cat({p, Omb_PP_text(" @throws("), Omb_Absynpp_exp2doc(thrws), Omb_PP_text(")")});
  return p;
}

doc_t Omb_Absynpp_arg2doc(Omb_Absyn_tqtype_t a) { return Omb_Absynpp_tqtd2doc(a->f0, a->f1, nullptr); }

doc_t Omb_Absynpp_args2doc(list_t<Omb_Absyn_tqtype_t> ts) {
  return Omb_PP_group(Omb_lit("("), Omb_lit(")"), Omb_lit(","), map_docs(&Omb_Absynpp_arg2doc, ts));
}

Omb_Absyn_tqtype_t Omb_Absynpp_aggrfield2arg(aggrfield_t f) {
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(f->tq, f->type);
}

doc_t Omb_Absynpp_aggrfield2doc(aggrfield_t f) {
  doc_t width = f->width ? Omb_PP_cat({Omb_PP_text(":"), Omb_Absynpp_exp2doc(f->width)}) : Omb_PP_nil_doc();
  doc_t req = f->requires_clause ? Omb_PP_cat({Omb_PP_text("@requires "), Omb_Absynpp_exp2doc(f->requires_clause)})
                                 : Omb_PP_nil_doc();
  doc_t decl = Omb_Absynpp_tqtd2doc(f->tq, f->type, some(Omb_PP_text(*f->name)));
  doc_t attrs = Omb_Absynpp_atts2doc(f->attributes);
  if (!Omb_Flags_c_compiler) return Omb_PP_cat({decl, width, attrs, req, Omb_PP_text(";")});
  return Omb_PP_cat({attrs, decl, width, req, Omb_PP_text(";")});
}

doc_t Omb_Absynpp_aggrfields2doc(list_t<aggrfield_t> fields) {
  return Omb_PP_ppseql(&Omb_Absynpp_aggrfield2doc, Omb_lit(""), fields);
}

doc_t Omb_Absynpp_datatypefield2doc(datatypefield_t f) {
  return Omb_PP_cat({Omb_Absynpp_scope2doc(f->sc), Omb_Absynpp_typedef_name2doc(f->name),
                     f->typs ? Omb_Absynpp_args2doc(f->typs) : Omb_PP_nil_doc()});
}

doc_t Omb_Absynpp_datatypefields2doc(list_t<datatypefield_t> fields) {
  return Omb_PP_ppseql(&Omb_Absynpp_datatypefield2doc, Omb_lit(","), fields);
}

doc_t Omb_Absynpp_offsetof_field_to_doc(offsetof_field_t f) {
  if (auto *fn = Omb_Absyn_dyn<Omb_Absyn_FieldName>(f)) return Omb_PP_text(*fn->name);
  Omb_Warn_impos(Omb_lit("Absynpp::offsetof_field_to_doc: array designator in offsetof"));
}

bool Omb_Absynpp_is_anon_aggrtype(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AnonAggrType::tag_value:
      return true;
    case Omb_Absyn_TypedefType::tag_value: {
      type_opt_t e = static_cast<Omb_Absyn_TypedefType *>(t)->expansion;
      return e ? Omb_Absynpp_is_anon_aggrtype(e) : false;
    }
    case Omb_Absyn_AppType::tag_value:
      return Omb_Absyn_app_con<Omb_Absyn_AnonEnumCon>(t) != nullptr;
    default:
      return false;
  }
}

string_t Omb_Absynpp_typ2string(type_t t) { return Omb_PP_string_of_doc(Omb_Absynpp_typ2doc(t), 72); }
string_t Omb_Absynpp_tvar2string(tvar_t tv) { return Omb_PP_string_of_doc(Omb_Absynpp_tvar2doc(tv), 72); }
string_t Omb_Absynpp_rgnpo2string(list_t<Omb_Core_pair<type_t, type_t> *> po) {
  return Omb_PP_string_of_doc(Omb_Absynpp_rgnpo2doc(po), 72);
}
string_t Omb_Absynpp_effconstr2string(list_t<effconstr_t> ecs) {
  return Omb_PP_string_of_doc(Omb_Absynpp_effconstr2doc(ecs), 72);
}

string_t Omb_Absynpp_typ2cstring(type_t t) {
  Saved_int a(&Omb_Absynpp_qvar_to_Cids), b(&Omb_Absynpp_add_omb_prefix);
  Omb_Absynpp_qvar_to_Cids = 1;
  Omb_Absynpp_add_omb_prefix = 0;
  return Omb_Absynpp_typ2string(t);
}

void Omb_Absynpp_print_tms(list_t<type_modifier_t> tms) {
  for (; tms; tms = tms->tl) {
    switch (tms->hd->tag) {
      case Omb_Absynpp_Carray_mod::tag_value: std::fputs("Carray_mod ", stderr); break;
      case Omb_Absynpp_ConstArray_mod::tag_value: std::fputs("ConstArray_mod ", stderr); break;
      case Omb_Absynpp_Pointer_mod::tag_value: std::fputs("Pointer_mod ", stderr); break;
      case Omb_Absynpp_TypeParams_mod::tag_value: std::fputs("TypeParams_mod ", stderr); break;
      case Omb_Absynpp_Attributes_mod::tag_value: std::fputs("Attributes_mod ", stderr); break;
      default: {
        fn_params_t ps = static_cast<Omb_Absynpp_Function_mod *>(tms->hd)->params;
        auto *tp = Omb_Absyn_dyn<Omb_Absynpp_Typed_params>(ps);
        if (tp == nullptr) {
          std::fputs("Function_mod()", stderr);
          break;
        }
        std::fputs("Function_mod(", stderr);
        for (auto a = tp->args; a; a = a->tl) {
          if (a->hd->f0) std::fwrite(a->hd->f0->curr, 1, Omb_strlen(*a->hd->f0), stderr);
          else std::fputs("?", stderr);
          if (a->tl) std::fputs(",", stderr);
        }
        std::fputs(") ", stderr);
      }
    }
  }
  std::fputs("\n", stderr);
}

// ---------------------------------------------------------------------------
// Expressions

int Omb_Absynpp_exp_prec(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case 0: case 1: case 36: return 10000;
    case 2: case 10: case 21: case 22: case 23:
    case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35:
      return 140;
    case 5: case 11: case 15: case 17: case 18: case 19: case 20:
    case 37: case 38: case 39: case 40: case 41: case 42:
      return 130;
    case 14: return 120;
    case 7: return 35;
    case 6: case 8: return 30;
    case 4: return 20;
    case 16: return 15;
    case 9: return -10;
    case 12: return Omb_Absynpp_exp_prec(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
    case 13: return Omb_Absynpp_exp_prec(static_cast<Omb_Absyn_Instantiate_e *>(r)->e);
    case 3:
      switch (static_cast<Omb_Absyn_Primop_e *>(r)->op) {
        case Omb_Absyn_Plus: case Omb_Absyn_Minus: return 100;
        case Omb_Absyn_Times: case Omb_Absyn_Div: case Omb_Absyn_Mod: case Omb_Absyn_UDiv: case Omb_Absyn_UMod:
          return 110;
        case Omb_Absyn_Eq: case Omb_Absyn_Neq: return 70;
        case Omb_Absyn_Gt: case Omb_Absyn_Lt: case Omb_Absyn_Gte: case Omb_Absyn_Lte:
        case Omb_Absyn_UGt: case Omb_Absyn_ULt: case Omb_Absyn_UGte: case Omb_Absyn_ULte:
          return 80;
        case Omb_Absyn_Not: case Omb_Absyn_Bitnot: return 130;
        case Omb_Absyn_Bitand: return 60;
        case Omb_Absyn_Bitxor: return 50;
        case Omb_Absyn_Bitor: return 40;
        case Omb_Absyn_Bitlshift: case Omb_Absyn_Bitlrshift: return 90;
        default: return 140;
      }
    default: return 10000;
  }
}

string_t Omb_Absynpp_prim2str(primop_t p) {
  switch (p) {
    case Omb_Absyn_Plus: return Omb_lit("+");
    case Omb_Absyn_Times: return Omb_lit("*");
    case Omb_Absyn_Minus: return Omb_lit("-");
    case Omb_Absyn_Div: case Omb_Absyn_UDiv: return Omb_lit("/");
    case Omb_Absyn_Mod: case Omb_Absyn_UMod: return Omb_Absynpp_print_for_ombdoc ? Omb_lit("\\%") : Omb_lit("%");
    case Omb_Absyn_Eq: return Omb_lit("==");
    case Omb_Absyn_Neq: return Omb_lit("!=");
    case Omb_Absyn_Gt: case Omb_Absyn_UGt: return Omb_lit(">");
    case Omb_Absyn_Lt: case Omb_Absyn_ULt: return Omb_lit("<");
    case Omb_Absyn_Gte: case Omb_Absyn_UGte: return Omb_lit(">=");
    case Omb_Absyn_Lte: case Omb_Absyn_ULte: return Omb_lit("<=");
    case Omb_Absyn_Not: return Omb_lit("!");
    case Omb_Absyn_Bitnot: return Omb_lit("~");
    case Omb_Absyn_Bitand: return Omb_lit("&");
    case Omb_Absyn_Bitor: return Omb_lit("|");
    case Omb_Absyn_Bitxor: return Omb_lit("^");
    case Omb_Absyn_Bitlshift: return Omb_lit("<<");
    case Omb_Absyn_Bitlrshift: return Omb_lit(">>");
    case Omb_Absyn_Numelts: return Omb_lit("numelts");
    case Omb_Absyn_Tagof: return Omb_lit("tagof");
    default: return Omb_lit("?");
  }
}

doc_t Omb_Absynpp_prim2doc(primop_t p) {
  // Under TeX output the text itself takes the TeX form of a percent sign, one column wide.
  if (Omb_PP_tex_output && (p == Omb_Absyn_Mod || p == Omb_Absyn_UMod)) return Omb_PP_text("%");
  return Omb_PP_text(Omb_Absynpp_prim2str(p));
}

doc_t Omb_Absynpp_exps2doc_prec(int inprec, list_t<exp_t> es) {
  return Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(","),
                      map_docs([inprec](exp_t e) { return Omb_Absynpp_exp2doc_prec(inprec, e); }, es));
}

doc_t Omb_Absynpp_primapp2doc(int inprec, primop_t p, list_t<exp_t> es) {
  doc_t P = Omb_Absynpp_prim2doc(p);
  auto pstr = [&] { return Omb_String_pa(Omb_PP_string_of_doc(P, 72)); };
  if (p == Omb_Absyn_Numelts || p == Omb_Absyn_Tagof) {
    bool numelts = p == Omb_Absyn_Numelts;
    if (es == nullptr || es->tl != nullptr)
      Omb_Warn_impos(numelts ? Omb_lit("Absynpp::primapp2doc Numelts: %s with bad args")
                             : Omb_lit("Absynpp::primapp2doc Tagof: %s with bad args"),
                     pstr());
    return Omb_PP_cat(
        {numelts ? Omb_PP_text("numelts(") : Omb_PP_text("tagof("), Omb_Absynpp_exp2doc(es->hd), Omb_PP_text(")")});
  }
  // A sign binds as tightly as the other unary operators, whatever the
  // precedence of the binary operator it shares its name with: an operand
  // that binds more loosely than a cast keeps its parentheses, so -(a / b) is not
  // printed as - a / b, which C reads as (-a) / b (another value when a / b
  // is unsigned).
  if ((p == Omb_Absyn_Minus || p == Omb_Absyn_Plus) && es != nullptr && es->tl == nullptr && inprec < 119)
    inprec = 119;
  list_t<doc_t> ds = map_docs([inprec](exp_t e) { return Omb_Absynpp_exp2doc_prec(inprec, e); }, es);
  if (ds == nullptr) Omb_Warn_impos(Omb_lit("Absynpp::primapp2doc: %s with no args"), pstr());
  if (ds->tl == nullptr) return Omb_PP_cat({P, Omb_PP_text(" "), ds->hd});
  if (ds->tl->tl != nullptr) Omb_Warn_impos(Omb_lit("Absynpp::primapp2doc: %s with more than 2 args"), pstr());
  return Omb_PP_cat({ds->hd, Omb_PP_text(" "), P, Omb_PP_text(" "), ds->tl->hd});
}

string_t Omb_Absynpp_longlong2string(unsigned long long v) {
  string_t s = Omb_Core_new_string(29);
  s[24] = 'U';
  s[25] = 'L';
  s[26] = 'L';
  s[27] = 0;
  int i = 23;
  if (v == 0) {
    s[i--] = '0';
  } else {
    while (v != 0) {
      s[i--] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
  }
  return s + (i + 1);
}

namespace {
// The length of the well-formed UTF-8 sequence at s[i] (n bytes in all), or 0
// when the bytes there are not one: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point above U+10FFFF.
std::size_t utf8_length(const unsigned char *s, std::size_t i, std::size_t n) {
  const unsigned c = s[i];
  std::size_t len;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > n) return 0;
  if (s[i + 1] < lo || s[i + 1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
  return len;
}

// Byte c as a three-digit octal escape.
void append_octal(std::string &out, unsigned c) {
  out += '\\';
  out += static_cast<char>('0' + ((c >> 6) & 3));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

// The bytes of out as a heap string.
string_t heap_text(const std::string &out) {
  string_t t = Omb_Core_new_string(static_cast<unsigned>(out.size() + 1));
  std::memcpy(t.curr, out.data(), out.size());
  return t;
}

// The text of a wide string as written, for C, whose literal starts with
// prefix and a double quote. The C compiler converts the text from UTF-8, so
// each byte that is not part of a well-formed sequence becomes a three-digit
// octal escape, the element of that value (an octal escape ends after three
// digits, whatever follows); so does a control byte, which C may read as a
// line end (a carriage return). Escapes are kept as written; the joints of
// adjacent pieces (a double quote, a blank, L and a double quote) take the
// prefix, as C joins only pieces of one kind.
string_t wide_string_for_c(string_t s, char prefix) {
  const std::size_t n = Omb_strlen(s);
  const auto *b = reinterpret_cast<const unsigned char *>(s.curr);
  std::string out;
  bool changed = false;
  for (std::size_t i = 0; i < n;) {
    if (b[i] == '\\' && i + 1 < n && b[i + 1] < 0x80) {
      out.append(reinterpret_cast<const char *>(b + i), 2);
      i += 2;
      continue;
    }
    if (b[i] == '"' && i + 3 < n && b[i + 1] == ' ' && b[i + 2] == 'L' && b[i + 3] == '"') {
      out += "\" ";
      out += prefix;
      out += '"';
      changed = changed || prefix != 'L';
      i += 4;
      continue;
    }
    const std::size_t len = utf8_length(b, i, n);
    if (len == 0 || b[i] < 32 || b[i] == 127) {
      const unsigned c = b[i++];
      append_octal(out, c);
      changed = true;
      continue;
    }
    out.append(reinterpret_cast<const char *>(b + i), len);
    i += len;
  }
  return changed ? heap_text(out) : s;
}

// The text of a wide character constant, for C. The scanner stores a simple
// escape as the character it stands for and an octal or hexadecimal escape
// as written: a backslash that starts such an escape is kept with it, and a
// backslash, a quote, a control byte or a byte outside a well-formed UTF-8
// sequence becomes an escape.
string_t wide_char_for_c(string_t s) {
  const auto *b = reinterpret_cast<const unsigned char *>(s.curr);
  // The text holds the source's bytes as they stand, NUL bytes too: all of
  // it is written, up to its last byte that is not NUL (a text of NULs only
  // is one NUL), so that C does not read an empty constant.
  std::size_t n = Omb_strlen(s);
  if (s.size() > n + 1) {
    std::size_t last = s.size() - 1;
    while (last > n && b[last - 1] == 0) --last;
    n = std::max<std::size_t>(last, 1);
  }
  const auto octal = [](unsigned char c) { return c >= '0' && c <= '7'; };
  std::string out;
  bool changed = false;
  for (std::size_t i = 0; i < n;) {
    const unsigned c = b[i];
    if (c == '\\' && i + 1 < n && (octal(b[i + 1]) || (b[i + 1] == 'x' && i + 2 < n && std::isxdigit(b[i + 2])))) {
      std::size_t j = i + 1;
      if (b[j] == 'x') {
        for (++j; j < n && std::isxdigit(b[j]); ++j) {
        }
      } else {
        for (std::size_t k = 0; k < 3 && j < n && octal(b[j]); ++k) ++j;
      }
      out.append(reinterpret_cast<const char *>(b + i), j - i);
      i = j;
      continue;
    }
    const std::size_t len = utf8_length(b, i, n);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
      changed = true;
      ++i;
    } else if (len == 0 || c < 32 || c == 127) {
      append_octal(out, c);
      changed = true;
      ++i;
    } else {
      out.append(reinterpret_cast<const char *>(b + i), len);
      i += len;
    }
  }
  return changed ? heap_text(out) : s;
}
}  // namespace

std::size_t Omb_Absynpp_utf8_length(const unsigned char *s, std::size_t i, std::size_t n) {
  return utf8_length(s, i, n);
}

namespace {
// A floating constant as C reads it: the scanner takes digits with an f
// suffix ("7f") for one, which C takes only with a point ("7.f").
string_t float_for_c(string_t s) {
  const std::size_t n = Omb_strlen(s);
  if (n < 2 || (s[n - 1] != 'f' && s[n - 1] != 'F')) return s;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (s[i] < '0' || s[i] > '9') return s;
  string_t t = Omb_Core_new_string(static_cast<unsigned>(n + 2));
  std::memcpy(t.curr, s.curr, n - 1);
  t[n - 1] = '.';
  t[n] = s[n - 1];
  return t;
}
}  // namespace

doc_t Omb_Absynpp_cnst2doc(cnst_t c) {
  switch (c.tag) {
    case Omb_Absyn_Null_c_tag: return Omb_PP_text("NULL");
    case Omb_Absyn_Char_c_tag:
      // A character constant of C is an int holding the char read as signed:
      // an unsigned char past 127 is written as its value.
      if (Omb_Absynpp_qvar_to_Cids && c.sign == Omb_Absyn_Unsigned && c.c < 0)
        return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(static_cast<unsigned char>(c.c))));
      return Omb_PP_text(Omb_aprintf(Omb_lit("'%s'"), Omb_String_pa(Omb_Absynpp_char_escape(c.c))));
    case Omb_Absyn_Wchar_c_tag:
      return Omb_PP_text(Omb_aprintf(
          Omb_lit("L'%s'"), Omb_String_pa(Omb_Absynpp_qvar_to_Cids ? wide_char_for_c(c.str) : c.str)));
    case Omb_Absyn_Short_c_tag:
      if (Omb_Absynpp_qvar_to_Cids && c.sign == Omb_Absyn_Unsigned)
        return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(static_cast<unsigned short>(c.s))));
      return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(static_cast<int>(c.s))));
    case Omb_Absyn_Int_c_tag:
      if (c.sign == Omb_Absyn_Unsigned) return Omb_PP_text(Omb_aprintf(Omb_lit("%uU"), Omb_Int_pa(c.i)));
      // C reads -2147483648 as the negation of a long long: the most
      // negative int has no literal and is made.
      if (Omb_Absynpp_qvar_to_Cids && c.i == std::numeric_limits<int>::min()) return Omb_PP_text("(-2147483647 - 1)");
      return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(c.i)));
    case Omb_Absyn_LongLong_c_tag:
      // In C, a ULL suffix makes the arithmetic around a signed constant
      // unsigned (-5LL / 2 would be huge), so there a signed one keeps its
      // sign, and the most negative value, which has no literal, is made.
      if (Omb_Absynpp_qvar_to_Cids && c.sign != Omb_Absyn_Unsigned) {
        if (c.ll == std::numeric_limits<long long>::min()) return Omb_PP_text("(-9223372036854775807LL - 1)");
        char digits[32];
        std::snprintf(digits, sizeof digits, c.ll < 0 ? "(%lldLL)" : "%lldLL", c.ll);
        return Omb_PP_text(Omb_aprintf(Omb_lit("%s"), Omb_String_pa(digits)));
      }
      return Omb_PP_text(Omb_Absynpp_longlong2string(static_cast<unsigned long long>(c.ll)));
    case Omb_Absyn_Float_c_tag: return Omb_PP_text(Omb_Absynpp_qvar_to_Cids ? float_for_c(c.str) : c.str);
    case Omb_Absyn_String_c_tag:
      return Omb_PP_cat({Omb_PP_text("\""), Omb_PP_text(Omb_Absynpp_string_escape(c.str)), Omb_PP_text("\"")});
    default: {
      if (!Omb_Absynpp_qvar_to_Cids) return Omb_PP_cat({Omb_PP_text("L\""), Omb_PP_text(c.str), Omb_PP_text("\"")});
      // A wide character is the C library's wchar_t, the element of an L""
      // string; a 16-bit one would be the element of a u"" string.
      const char prefix = Sizeof_wchar_t == 2 ? 'u' : 'L';
      return Omb_PP_cat({Omb_PP_text(prefix == 'u' ? "u\"" : "L\""), Omb_PP_text(wide_string_for_c(c.str, prefix)),
                         Omb_PP_text("\"")});
    }
  }
}

// An array designator is ".[i]" in the dialect and "[i]" when printing C.
doc_t Omb_Absynpp_designator2doc(designator_t d) {
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayElement>(d))
    return Omb_PP_cat(
        {Omb_Absynpp_qvar_to_Cids ? Omb_PP_text("[") : Omb_PP_text(".["), Omb_Absynpp_exp2doc(a->e), Omb_PP_text("]")});
  return Omb_PP_cat({Omb_PP_text("."), Omb_PP_text(*Omb_Absyn_as<Omb_Absyn_FieldName>(d)->name)});
}

doc_t Omb_Absynpp_de2doc(Omb_Absyn_dexp_t de) {
  if (de->f0 == nullptr) return Omb_Absynpp_exp2doc(de->f1);
  return Omb_PP_cat(
      {Omb_PP_egroup(Omb_lit(""), Omb_lit("="), Omb_lit("="), map_docs(&Omb_Absynpp_designator2doc, de->f0)),
       Omb_Absynpp_exp2doc(de->f1)});
}

doc_t Omb_Absynpp_asm_iolist_doc_in(list_t<Omb_Absyn_asmarg_t> l) {
  doc_t acc = Omb_PP_nil_doc();
  for (; l; l = l->tl) {
    doc_t one = Omb_PP_cat({Omb_PP_text("\""), Omb_PP_text(l->hd->f0), Omb_PP_text("\" ("),
                            Omb_Absynpp_exp2doc(l->hd->f1), Omb_PP_text(")")});
    acc = (acc == Omb_PP_nil_doc()) ? one : Omb_PP_cat({acc, Omb_PP_text(","), one});
  }
  return acc;
}

doc_t Omb_Absynpp_asm_iolist_doc(list_t<Omb_Absyn_asmarg_t> o, list_t<Omb_Absyn_asmarg_t> i,
                                 list_t<string_t *> cl) {
  doc_t d = Omb_PP_nil_doc();
  if (o) d = Omb_PP_cat({Omb_PP_text(": "), Omb_Absynpp_asm_iolist_doc_in(o)});
  if (i) d = Omb_PP_cat({d, o ? Omb_PP_text(" : ") : Omb_PP_text(": : "), Omb_Absynpp_asm_iolist_doc_in(i)});
  if (cl) {
    doc_t s = i ? Omb_PP_text(" : ") : o ? Omb_PP_text(" : : ") : Omb_PP_text(": : :");
    doc_t cls = Omb_PP_nil_doc();
    for (list_t<string_t *> p = cl; p; p = p->tl) {
      doc_t one = Omb_PP_cat({Omb_PP_text("\""), Omb_PP_text(*p->hd), Omb_PP_text("\"")});
      cls = (cls == Omb_PP_nil_doc()) ? one : Omb_PP_cat({cls, Omb_PP_text(", "), one});
    }
    d = Omb_PP_cat({d, s, cls});
  }
  return d;
}

bool Omb_Absynpp_may_contain_implicit_regions(int *env, type_t t) {
  if (Omb_Tcutil_type_kind(t) == Omb_Kinds_ek) {
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(t)); v && Omb_Tcutil_is_temp_tvar(v->tv)) {
      *env = 1;
      throw Omb_Absynpp_Implicit_region();
    }
  }
  return true;
}

bool Omb_Absynpp_is_clean_cast(type_t t, exp_t e) {
  if (Omb_Absyn_app_con<Omb_Absyn_IntCon>(t) && e->topt && Omb_Absyn_is<Omb_Absyn_PointerType>(e->topt)) {
    type_t b = static_cast<Omb_Absyn_PointerType *>(e->topt)->bounds;
    return !(Omb_Absyn_app_con<Omb_Absyn_FatCon>(b) || Omb_Absyn_is<Omb_Absyn_Cvar>(b));
  }
  if (Omb_Absyn_is<Omb_Absyn_NoInstantiate_e>(e->r)) return false;
  int flag = 0;
  try {
    Omb_Absyn_visit_type(
        [](void *env, type_t x) { return Omb_Absynpp_may_contain_implicit_regions(static_cast<int *>(env), x); },
        &flag, t);
  } catch (const Omb_Absynpp_Implicit_region &) {
    return false;
  }
  return true;
}

namespace {
doc_t malloc2doc(const malloc_info_t &mi) {
  doc_t N = Omb_Absynpp_exp2doc(mi.num_elts);
  doc_t M =
      mi.aqual ? Omb_PP_cat({Omb_PP_text(","), Omb_Absynpp_exp2doc(mi.aqual), Omb_PP_text(",")}) : Omb_PP_text(",");
  if (mi.mknd == Omb_Absyn_Calloc) {
    if (mi.elt_type == nullptr) Omb_Warn_impos(Omb_lit("Absynpp::exp2doc: calloc without an element type"));
    doc_t S = Omb_Absynpp_exp2doc(Omb_Absyn_sizeoftype_exp(mi.elt_type->v, 0));
    if (mi.rgn == nullptr) return Omb_PP_cat({Omb_PP_text("calloc("), N, Omb_PP_text(","), S, Omb_PP_text(")")});
    return Omb_PP_cat({mi.aqual ? Omb_PP_text("qcalloc(") : Omb_PP_text("rcalloc("), Omb_Absynpp_exp2doc(mi.rgn), M, N,
                       Omb_PP_text(","), S, Omb_PP_text(")")});
  }
  if (mi.rgn == nullptr) return Omb_PP_cat({Omb_PP_text("malloc("), N, Omb_PP_text(")")});
  doc_t H = mi.mknd == Omb_Absyn_Vmalloc ? Omb_PP_text("rvmalloc(")
            : mi.inline_call             ? Omb_PP_text("rmalloc_inline(")
            : mi.aqual                   ? Omb_PP_text("qmalloc(")
                                         : Omb_PP_text("rmalloc(");
  return Omb_PP_cat({H, Omb_Absynpp_exp2doc(mi.rgn), M, N, Omb_PP_text(")")});
}

list_t<doc_t> des2docs(Omb_Absyn_dexps_t des) { return map_docs(&Omb_Absynpp_de2doc, des); }
}  // namespace

doc_t Omb_Absynpp_exp2doc_prec(int inprec, exp_t e) {
  int myprec = Omb_Absynpp_exp_prec(e);
  auto sub = [myprec](exp_t x) { return Omb_Absynpp_exp2doc_prec(myprec, x); };
  auto exp = [](exp_t x) { return Omb_Absynpp_exp2doc(x); };
  auto typ = [](type_t t) { return Omb_Absynpp_typ2doc(t); };
  doc_t s;
  raw_exp_t r = e->r;
  switch (r->tag) {
    case 0: s = Omb_Absynpp_cnst2doc(static_cast<Omb_Absyn_Const_e *>(r)->c); break;
    case 1: s = Omb_Absynpp_qvar2doc(Omb_Absyn_binding2qvar(static_cast<Omb_Absyn_Var_e *>(r)->b)); break;
    case 2:
      s = Omb_PP_cat({Omb_PP_text("__ombrane_pragma__"), Omb_PP_text("("),
                      Omb_PP_text(static_cast<Omb_Absyn_Pragma_e *>(r)->text), Omb_PP_text(")")});
      break;
    case 3: {
      auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
      s = Omb_Absynpp_primapp2doc(myprec, p->op, p->es);
      break;
    }
    case 4: {
      auto *a = static_cast<Omb_Absyn_AssignOp_e *>(r);
      s = Omb_PP_cat({sub(a->e1), Omb_PP_text(" "), a->op ? Omb_Absynpp_prim2doc(a->op->v) : Omb_PP_nil_doc(),
                      Omb_PP_text("= "), sub(a->e2)});
      break;
    }
    case 5: {
      auto *i = static_cast<Omb_Absyn_Increment_e *>(r);
      switch (i->inc) {
        case Omb_Absyn_PreInc: s = Omb_PP_cat({Omb_PP_text("++"), sub(i->e)}); break;
        case Omb_Absyn_PostInc: s = Omb_PP_cat({sub(i->e), Omb_PP_text("++")}); break;
        case Omb_Absyn_PreDec: s = Omb_PP_cat({Omb_PP_text("--"), sub(i->e)}); break;
        default: s = Omb_PP_cat({sub(i->e), Omb_PP_text("--")}); break;
      }
      break;
    }
    case 6: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      s = Omb_PP_cat(
          {sub(c->e1), Omb_PP_text(" ? "), Omb_Absynpp_exp2doc_prec(0, c->e2), Omb_PP_text(" : "), sub(c->e3)});
      break;
    }
    case 7: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      s = Omb_PP_cat({sub(a->e1), Omb_PP_text(" && "), sub(a->e2)});
      break;
    }
    case 8: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      s = Omb_PP_cat({sub(o->e1), Omb_PP_text(" || "), sub(o->e2)});
      break;
    }
    case 9: {
      auto *q = static_cast<Omb_Absyn_SeqExp_e *>(r);
      s = Omb_PP_cat({Omb_Absynpp_exp2doc_prec(myprec - 1, q->e1), Omb_PP_text(", "),
                      Omb_Absynpp_exp2doc_prec(myprec - 1, q->e2)});
      break;
    }
    case 10: {
      auto *f = static_cast<Omb_Absyn_FnCall_e *>(r);
      s = Omb_PP_cat({sub(f->f), Omb_PP_text("("), Omb_Absynpp_exps2doc_prec(20, f->args), Omb_PP_text(")")});
      break;
    }
    case 11: s = Omb_PP_cat({Omb_PP_text("throw "), sub(static_cast<Omb_Absyn_Throw_e *>(r)->e)}); break;
    case 12: {
      doc_t d = Omb_Absynpp_exp2doc_prec(inprec, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
      s = Omb_Absynpp_gen_clean_ombrane ? Omb_PP_cat({Omb_PP_text("("), d, Omb_PP_text(")"), Omb_PP_text("<>")}) : d;
      break;
    }
    case 13: {
      auto *ie = static_cast<Omb_Absyn_Instantiate_e *>(r);
      doc_t d = Omb_Absynpp_exp2doc_prec(inprec, ie->e);
      s = d;
      if (Omb_Absynpp_gen_clean_ombrane) {
        doc_t tps = Omb_Absynpp_tps2doc(ie->ts);
        if (!Omb_Absynpp_emptydoc(tps)) s = Omb_PP_cat({Omb_PP_text("("), d, Omb_PP_text(")"), Omb_PP_text("@"), tps});
      }
      break;
    }
    case 14: {
      auto *c = static_cast<Omb_Absyn_Cast_e *>(r);
      doc_t C = Omb_PP_cat({Omb_PP_text("("), typ(c->t), Omb_PP_text(")")});
      if (Omb_Absynpp_gen_clean_ombrane && !c->user_cast && !Omb_Absynpp_is_clean_cast(c->t, c->e))
        C = Omb_PP_nil_doc();
      s = Omb_PP_cat({C, sub(c->e)});
      break;
    }
    case 15: s = Omb_PP_cat({Omb_PP_text("&"), sub(static_cast<Omb_Absyn_Address_e *>(r)->e)}); break;
    case 16: {
      auto *n = static_cast<Omb_Absyn_New_e *>(r);
      if (n->rgn == nullptr) {
        if (n->aqual == nullptr) s = Omb_PP_cat({Omb_PP_text("new "), Omb_PP_nil_doc(), sub(n->init)});
        else
          s = Omb_PP_cat(
              {Omb_PP_text("qnew "), Omb_PP_cat({Omb_PP_text("("), exp(n->aqual), Omb_PP_text(")")}), sub(n->init)});
      } else {
        s = Omb_PP_cat({Omb_PP_text("rnew("), exp(n->rgn),
                        n->aqual ? Omb_PP_cat({Omb_PP_text(","), exp(n->aqual)}) : Omb_PP_nil_doc(), Omb_PP_text(") "),
                        sub(n->init)});
      }
      break;
    }
    case 17:
      s = Omb_PP_cat({Omb_PP_text("sizeof("), typ(static_cast<Omb_Absyn_Sizeoftype_e *>(r)->t), Omb_PP_text(")")});
      break;
    case 18:
      s = Omb_PP_cat({Omb_PP_text("sizeof("), exp(static_cast<Omb_Absyn_Sizeofexp_e *>(r)->e), Omb_PP_text(")")});
      break;
    case 19: {
      auto *o = static_cast<Omb_Absyn_Offsetof_e *>(r);
      s = Omb_PP_cat({Omb_PP_text("offsetof("), typ(o->t), Omb_PP_text(","),
                      Omb_PP_seq(Omb_lit("."), map_docs(&Omb_Absynpp_offsetof_field_to_doc, o->fields)),
                      Omb_PP_text(")")});
      break;
    }
    case 20: s = Omb_PP_cat({Omb_PP_text("*"), sub(static_cast<Omb_Absyn_Deref_e *>(r)->e)}); break;
    case 21: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(r);
      s = Omb_PP_cat({sub(m->e), Omb_PP_text("."), Omb_PP_text(*m->field)});
      break;
    }
    case 22: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      s = Omb_PP_cat({sub(m->e), Omb_PP_text("->"), Omb_PP_text(*m->field)});
      break;
    }
    case 23: {
      auto *x = static_cast<Omb_Absyn_Subscript_e *>(r);
      s = Omb_PP_cat({sub(x->e1), Omb_PP_text("["), exp(x->e2), Omb_PP_text("]")});
      break;
    }
    case 24: {
      auto *c = static_cast<Omb_Absyn_CompoundLit_e *>(r);
      s = Omb_PP_cat({Omb_PP_text("("), typ(c->info->f2), Omb_PP_text(")"),
                      Omb_Absynpp_group_braces(Omb_lit(","), des2docs(c->dles))});
      break;
    }
    case 25:
      s = Omb_Absynpp_group_braces(Omb_lit(","), des2docs(static_cast<Omb_Absyn_Array_e *>(r)->dles));
      break;
    case 26: {
      auto *c = static_cast<Omb_Absyn_Comprehension_e *>(r);
      s = Omb_PP_cat({Omb_Absynpp_lb(), Omb_PP_text("for "), Omb_PP_text(*c->vd->name->name), Omb_PP_text(" < "),
                      exp(c->bound), Omb_PP_text(" : "), exp(c->body), Omb_Absynpp_rb()});
      break;
    }
    case 27: {
      auto *c = static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r);
      s = Omb_PP_cat({Omb_Absynpp_lb(), Omb_PP_text("for x "), Omb_PP_text(" < "), exp(c->bound), Omb_PP_text(" : "),
                      typ(c->t), Omb_Absynpp_rb()});
      break;
    }
    case 28: {
      auto *a = static_cast<Omb_Absyn_Aggregate_e *>(r);
      s = Omb_PP_cat({Omb_Absynpp_qvar2doc(a->name), Omb_Absynpp_lb(), Omb_PP_seq(Omb_lit(","), des2docs(a->dles)),
                      Omb_Absynpp_rb()});
      break;
    }
    case 29: {
      auto *a = static_cast<Omb_Absyn_AnonStruct_e *>(r);
      if (a->is_tuple) {
        list_t<exp_t> es = nullptr;
        list_t<exp_t> *tail = &es;
        for (auto p = a->dles; p; p = p->tl) {
          *tail = Omb_List_cons(p->hd->f1, static_cast<list_t<exp_t>>(nullptr));
          tail = &(*tail)->tl;
        }
        s = Omb_PP_cat({Omb_Absynpp_dollar(), Omb_PP_text("("), Omb_Absynpp_exps2doc_prec(20, es), Omb_PP_text(")")});
      } else {
        s = Omb_Absynpp_group_braces(Omb_lit(","), des2docs(a->dles));
      }
      break;
    }
    case 30: {
      auto *d = static_cast<Omb_Absyn_Datatype_e *>(r);
      s = Omb_PP_cat({Omb_Absynpp_qvar2doc(d->tuf->name),
                      Omb_PP_egroup(Omb_lit("("), Omb_lit(")"), Omb_lit(","), map_docs(&Omb_Absynpp_exp2doc, d->es))});
      break;
    }
    case 31: s = Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_Enum_e *>(r)->ef->name); break;
    case 32: s = Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_AnonEnum_e *>(r)->ef->name); break;
    case 33: s = malloc2doc(static_cast<Omb_Absyn_Malloc_e *>(r)->mi); break;
    case 34: {
      auto *w = static_cast<Omb_Absyn_Swap_e *>(r);
      s = Omb_PP_cat({sub(w->e1), Omb_PP_text(" :=: "), sub(w->e2)});
      break;
    }
    case 35:
      s = Omb_Absynpp_group_braces(Omb_lit(","), des2docs(static_cast<Omb_Absyn_UnresolvedMem_e *>(r)->dles));
      break;
    case 37: {
      auto *t = static_cast<Omb_Absyn_TagCheck_e *>(r);
      s = Omb_PP_cat({Omb_PP_text("tagcheck("), exp(t->e), Omb_PP_text("."), Omb_PP_text(*t->field), Omb_PP_text(")")});
      break;
    }
    case 38:
      s = Omb_PP_cat({Omb_PP_text("valueof("), typ(static_cast<Omb_Absyn_Valueof_e *>(r)->t), Omb_PP_text(")")});
      break;
    case 39: {
      auto *a = static_cast<Omb_Absyn_Asm_e *>(r);
      doc_t DQ = Omb_PP_text("\"");
      doc_t body = Omb_PP_cat({DQ, Omb_PP_text(Omb_Absynpp_string_escape(a->tmpl)), DQ,
                               Omb_Absynpp_asm_iolist_doc(a->outputs, a->inputs, a->clobbers), Omb_PP_text(")")});
      s = a->is_volatile ? Omb_PP_cat({Omb_PP_text("__asm__"), Omb_PP_text(" volatile ("), body})
                         : Omb_PP_cat({Omb_PP_text("__asm__("), body});
      break;
    }
    case 40:
      s = Omb_PP_cat(
          {Omb_PP_text("__extension__("), exp(static_cast<Omb_Absyn_Extension_e *>(r)->e), Omb_PP_text(")")});
      break;
    case 41: {
      auto *a = static_cast<Omb_Absyn_Assert_e *>(r);
      s = Omb_PP_cat({a->at_form ? Omb_PP_text("@assert(") : Omb_PP_text("assert("), exp(a->e), Omb_PP_text(")")});
      break;
    }
    case 42:
      s = Omb_PP_cat(
          {Omb_PP_text("@assert_false("), exp(static_cast<Omb_Absyn_Assert_false_e *>(r)->e), Omb_PP_text(")")});
      break;
    default: {  // StmtExp_e, and any later tag
      auto *se = static_cast<Omb_Absyn_StmtExp_e *>(r);
      s = Omb_PP_cat({Omb_PP_text("("), Omb_Absynpp_lb(), Omb_PP_blank_doc(),
                      Omb_PP_nest(2, Omb_Absynpp_stmt2doc(se->s, 1, nullptr)), Omb_PP_blank_doc(), Omb_Absynpp_rb(),
                      Omb_PP_text(")")});
      break;
    }
  }
  if (inprec >= myprec) s = Omb_PP_cat({Omb_PP_text("("), s, Omb_PP_text(")")});
  return s;
}

doc_t Omb_Absynpp_exp2doc(exp_t e) { return Omb_Absynpp_exp2doc_prec(0, e); }

string_t Omb_Absynpp_exp2string(exp_t e) { return Omb_PP_string_of_doc(Omb_Absynpp_exp2doc(e), 72); }
string_t Omb_Absynpp_prim2string(primop_t p) { return Omb_PP_string_of_doc(Omb_Absynpp_prim2doc(p), 72); }
string_t Omb_Absynpp_cnst2string(cnst_t c) { return Omb_PP_string_of_doc(Omb_Absynpp_cnst2doc(c), 72); }

// ---------------------------------------------------------------------------
// Statements

namespace {
doc_t stmt(stmt_t s) { return Omb_Absynpp_stmt2doc(s, 0, nullptr); }
bool is_decl_s(stmt_t s) { return Omb_Absyn_is<Omb_Absyn_Decl_s>(s->r); }
}  // namespace

doc_t Omb_Absynpp_block(int stmtexp, doc_t d) {
  if (!stmtexp)
    return Omb_PP_cat({Omb_Absynpp_lb(), Omb_PP_blank_doc(), Omb_PP_nest(2, d), Omb_PP_line_doc(), Omb_Absynpp_rb(),
                       Omb_PP_line_doc()});
  return Omb_PP_cat({Omb_PP_text("("), Omb_Absynpp_lb(), Omb_PP_blank_doc(), Omb_PP_nest(2, d), Omb_PP_line_doc(),
                     Omb_Absynpp_rb(), Omb_PP_text(");"), Omb_PP_line_doc()});
}

bool Omb_Absynpp_is_declaration(stmt_t s) { return is_decl_s(s); }
bool Omb_Absynpp_is_region_decl(decl_t d) { return Omb_Absyn_is<Omb_Absyn_Region_d>(d->r); }

// A nested function takes its name in the block like a variable: in C a
// variable and a function of one name cannot share a block either way round.
Omb_Core_pair<int, list_t<qvar_t>> Omb_Absynpp_shadows(decl_t d, list_t<qvar_t> varsinblock) {
  qvar_t name = nullptr;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->r)) name = v->vd->name;
  else if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->r)) name = f->fd->name;
  if (name == nullptr) return {0, varsinblock};
  if (Omb_List_mem(&Omb_Absyn_qvar_cmp, varsinblock, name)) return {1, Omb_List_cons(name, static_cast<list_t<qvar_t>>(nullptr))};
  return {0, Omb_List_cons(name, varsinblock)};
}

doc_t Omb_Absynpp_switchclause2doc(switch_clause_t c) {
  doc_t B = stmt(c->body);
  if (Omb_Absynpp_decls_first && is_decl_s(c->body)) B = Omb_Absynpp_block(0, B);
  if (c->where_clause == nullptr) {
    if (c->pattern->r == &Omb_Absyn_Wild_p_val)
      return Omb_PP_cat({Omb_PP_text("default: "), Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
    return Omb_PP_cat({Omb_PP_text("case "), Omb_Absynpp_pat2doc(c->pattern), Omb_PP_text(": "),
                       Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
  }
  return Omb_PP_cat({Omb_PP_text("case "), Omb_Absynpp_pat2doc(c->pattern), Omb_PP_text(" && "),
                     Omb_Absynpp_exp2doc(c->where_clause), Omb_PP_text(": "),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
}

doc_t Omb_Absynpp_switchclauses2doc(list_t<switch_clause_t> cs) {
  return Omb_PP_ppseql(&Omb_Absynpp_switchclause2doc, Omb_lit(""), cs);
}

doc_t Omb_Absynpp_stmt2doc(stmt_t st, int stmtexp, list_t<qvar_t> varsinblock) {
  auto exp = [](exp_t e) { return Omb_Absynpp_exp2doc(e); };
  auto block = [](int k, doc_t d) { return Omb_Absynpp_block(k, d); };
  raw_stmt_t r = st->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value: return Omb_PP_text(";");
    case Omb_Absyn_Exp_s::tag_value: return Omb_PP_cat({exp(static_cast<Omb_Absyn_Exp_s *>(r)->e), Omb_PP_text(";")});
    case Omb_Absyn_Seq_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Seq_s *>(r);
      if (!Omb_Absynpp_decls_first)
        return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, nullptr), Omb_PP_line_doc(),
                           Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr)});
      if (is_decl_s(q->s1)) {
        doc_t tail = is_decl_s(q->s2) ? block(stmtexp, Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr))
                                      : Omb_Absynpp_stmt2doc(q->s2, stmtexp, varsinblock);
        return Omb_PP_cat({block(0, Omb_Absynpp_stmt2doc(q->s1, 0, nullptr)), tail});
      }
      if (is_decl_s(q->s2))
        return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, varsinblock), Omb_PP_line_doc(),
                           block(stmtexp, Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr))});
      return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, varsinblock), Omb_PP_line_doc(),
                         Omb_Absynpp_stmt2doc(q->s2, stmtexp, varsinblock)});
    }
    case Omb_Absyn_Return_s::tag_value: {
      exp_opt_t e = static_cast<Omb_Absyn_Return_s *>(r)->e;
      if (e == nullptr) return Omb_PP_text("return;");
      return Omb_PP_cat({Omb_PP_text("return "), exp(e), Omb_PP_text(";")});
    }
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *i = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      doc_t els = Omb_Absyn_is<Omb_Absyn_Skip_s>(i->s2->r)
                      ? Omb_PP_nil_doc()
                      : Omb_PP_cat({Omb_PP_line_doc(), Omb_PP_text("else "), block(0, stmt(i->s2))});
      return Omb_PP_cat({Omb_PP_text("if ("), exp(i->e), Omb_PP_text(") "), block(0, stmt(i->s1)), els});
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *w = static_cast<Omb_Absyn_While_s *>(r);
      return Omb_PP_cat({Omb_PP_text("while ("), exp(w->cond), Omb_PP_text(") "), block(0, stmt(w->body))});
    }
    case Omb_Absyn_Break_s::tag_value: return Omb_PP_text("break;");
    case Omb_Absyn_Continue_s::tag_value: return Omb_PP_text("continue;");
    case Omb_Absyn_Goto_s::tag_value:
      return Omb_PP_text(Omb_aprintf(Omb_lit("goto %s;"), Omb_String_pa(*static_cast<Omb_Absyn_Goto_s *>(r)->label)));
    case Omb_Absyn_For_s::tag_value: {
      auto *f = static_cast<Omb_Absyn_For_s *>(r);
      return Omb_PP_cat({Omb_PP_text("for("), exp(f->init), Omb_PP_text("; "), exp(f->cond), Omb_PP_text("; "),
                         exp(f->incr), Omb_PP_text(") "), block(0, stmt(f->body))});
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *w = static_cast<Omb_Absyn_Switch_s *>(r);
      return Omb_PP_cat({Omb_PP_text("switch ("), exp(w->e), Omb_PP_text(") "), Omb_Absynpp_lb(), Omb_PP_line_doc(),
                         Omb_Absynpp_switchclauses2doc(w->scs), Omb_PP_line_doc(), Omb_Absynpp_rb()});
    }
    case Omb_Absyn_Fallthru_s::tag_value: {
      list_t<exp_t> es = static_cast<Omb_Absyn_Fallthru_s *>(r)->es;
      if (es == nullptr) return Omb_PP_text("fallthru;");
      return Omb_PP_cat({Omb_PP_text("fallthru("), Omb_Absynpp_exps2doc_prec(20, es), Omb_PP_text(");")});
    }
    case Omb_Absyn_Decl_s::tag_value: {
      auto *d = static_cast<Omb_Absyn_Decl_s *>(r);
      auto sh = Omb_Absynpp_shadows(d->d, varsinblock);
      doc_t D = Omb_PP_cat({Omb_Absynpp_decl2doc(d->d), Omb_PP_line_doc(), Omb_Absynpp_stmt2doc(d->s, stmtexp, sh.f1)});
      if (sh.f0 || Omb_Absynpp_gen_clean_ombrane) return block(stmtexp, D);
      return D;
    }
    case Omb_Absyn_Label_s::tag_value: {
      auto *l = static_cast<Omb_Absyn_Label_s *>(r);
      doc_t B = (Omb_Absynpp_decls_first && is_decl_s(l->s))
                    ? block(stmtexp, Omb_Absynpp_stmt2doc(l->s, stmtexp, nullptr))
                    : Omb_Absynpp_stmt2doc(l->s, stmtexp, varsinblock);
      return Omb_PP_cat({Omb_PP_text(*l->label), Omb_PP_text(": "), B});
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *d = static_cast<Omb_Absyn_Do_s *>(r);
      return Omb_PP_cat(
          {Omb_PP_text("do "), block(0, stmt(d->body)), Omb_PP_text(" while ("), exp(d->cond), Omb_PP_text(");")});
    }
    default: {  // TryCatch_s
      auto *t = static_cast<Omb_Absyn_TryCatch_s *>(r);
      return Omb_PP_cat({Omb_PP_text("try "), block(0, stmt(t->body)), Omb_PP_text(" catch "),
                         block(0, Omb_Absynpp_switchclauses2doc(t->scs))});
    }
  }
}

// ---------------------------------------------------------------------------
// Patterns

doc_t Omb_Absynpp_dp2doc(Omb_Absyn_dpat_t dp) {
  return Omb_PP_cat(
      {Omb_PP_egroup(Omb_lit(""), Omb_lit("="), Omb_lit("="), map_docs(&Omb_Absynpp_designator2doc, dp->f0)),
       Omb_Absynpp_pat2doc(dp->f1)});
}

doc_t Omb_Absynpp_pat2doc(pat_t p) {
  auto pat = [](pat_t x) { return Omb_Absynpp_pat2doc(x); };
  auto vname = [](vardecl_t vd) { return Omb_Absynpp_qvar2doc(vd->name); };
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_Wild_p::tag_value: return Omb_PP_text("_");
    case Omb_Absyn_Var_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Var_p *>(r);
      if (Omb_Absyn_is<Omb_Absyn_Wild_p>(v->p->r)) return vname(v->vd);
      return Omb_PP_cat({vname(v->vd), Omb_PP_text(" as "), pat(v->p)});
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *a = static_cast<Omb_Absyn_AliasVar_p *>(r);
      return Omb_PP_cat({Omb_PP_text("alias"), Omb_PP_text(" <"), Omb_Absynpp_tvar2doc(a->tv), Omb_PP_text("> "),
                         Omb_Absynpp_vardecl2doc(a->vd, 0)});
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Reference_p *>(r);
      if (Omb_Absyn_is<Omb_Absyn_Wild_p>(v->p->r)) return Omb_PP_cat({Omb_PP_text("*"), vname(v->vd)});
      return Omb_PP_cat({Omb_PP_text("*"), vname(v->vd), Omb_PP_text(" as "), pat(v->p)});
    }
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *t = static_cast<Omb_Absyn_TagInt_p *>(r);
      return Omb_PP_cat({vname(t->vd), Omb_PP_text("<"), Omb_Absynpp_tvar2doc(t->tv), Omb_PP_text(">")});
    }
    case Omb_Absyn_Pointer_p::tag_value:
      return Omb_PP_cat({Omb_PP_text("&"), pat(static_cast<Omb_Absyn_Pointer_p *>(r)->p)});
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggr_p *>(r);
      if (a->is_tuple) {
        list_t<pat_t> ps = nullptr;
        list_t<pat_t> *tail = &ps;
        for (auto d = a->dlps; d; d = d->tl) {
          *tail = Omb_List_cons(d->hd->f1, static_cast<list_t<pat_t>>(nullptr));
          tail = &(*tail)->tl;
        }
        return Omb_PP_cat({Omb_Absynpp_dollar(), Omb_PP_text("("), Omb_PP_ppseq(&Omb_Absynpp_pat2doc, Omb_lit(","), ps),
                           a->dots ? Omb_PP_text(", ...)") : Omb_PP_text(")")});
      }
      doc_t V = Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_tvar2doc, a->exist_tvars));
      doc_t G = Omb_PP_group(Omb_lit(""), a->dots ? Omb_lit(", ...}") : Omb_lit("}"), Omb_lit(","),
                             map_docs(&Omb_Absynpp_dp2doc, a->dlps));
      if (a->aggr_type) {
        type_t t = Omb_Absyn_compress(a->aggr_type);
        if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
          auto kn = Omb_Absyn_aggr_kinded_name(ac->info);
          return Omb_PP_cat({Omb_Absynpp_qvar2doc(kn.f1), Omb_Absynpp_lb(), V, G});
        }
      }
      return Omb_PP_cat({Omb_Absynpp_lb(), V, G});
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *d = static_cast<Omb_Absyn_Datatype_p *>(r);
      if (d->ps == nullptr) return Omb_Absynpp_qvar2doc(d->tuf->name);
      return Omb_PP_cat(
          {Omb_Absynpp_qvar2doc(d->tuf->name), Omb_PP_egroup(Omb_lit("("), d->dots ? Omb_lit(", ...)") : Omb_lit(")"),
                                                             Omb_lit(","), map_docs(&Omb_Absynpp_pat2doc, d->ps))});
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_PP_text("NULL");
    case Omb_Absyn_Int_p::tag_value: {
      auto *i = static_cast<Omb_Absyn_Int_p *>(r);
      // A label of 32 bits is written as its constant was; a wider one, which
      // only a long long matched holds, in full.
      bool narrow = i->i >= std::numeric_limits<int>::min() &&
                    i->i <= (i->sign == Omb_Absyn_Unsigned ? std::numeric_limits<unsigned>::max()
                                                           : std::numeric_limits<int>::max());
      if (!narrow) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%lld", i->i);
        return Omb_PP_text(Omb_aprintf(Omb_lit("%s"), Omb_String_pa(digits)));
      }
      if (i->sign == Omb_Absyn_Unsigned) return Omb_PP_text(Omb_aprintf(Omb_lit("%u"), Omb_Int_pa(i->i)));
      return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(i->i)));
    }
    case Omb_Absyn_Char_p::tag_value:
      return Omb_PP_text(
          Omb_aprintf(Omb_lit("'%s'"), Omb_String_pa(Omb_Absynpp_char_escape(static_cast<Omb_Absyn_Char_p *>(r)->c))));
    case Omb_Absyn_Float_p::tag_value: return Omb_PP_text(static_cast<Omb_Absyn_Float_p *>(r)->text);
    case Omb_Absyn_Enum_p::tag_value: return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_Enum_p *>(r)->ef->name);
    case Omb_Absyn_AnonEnum_p::tag_value:
      return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_AnonEnum_p *>(r)->ef->name);
    case Omb_Absyn_UnknownId_p::tag_value:
      return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_UnknownId_p *>(r)->name);
    case Omb_Absyn_UnknownCall_p::tag_value: {
      auto *u = static_cast<Omb_Absyn_UnknownCall_p *>(r);
      return Omb_PP_cat(
          {Omb_Absynpp_qvar2doc(u->name), Omb_PP_group(Omb_lit("("), u->dots ? Omb_lit(", ...)") : Omb_lit(")"),
                                                       Omb_lit(","), map_docs(&Omb_Absynpp_pat2doc, u->ps))});
    }
    default:  // Exp_p
      return Omb_Absynpp_exp2doc(static_cast<Omb_Absyn_Exp_p *>(r)->e);
  }
}

// ---------------------------------------------------------------------------
// Declarations

doc_t Omb_Absynpp_vardecl2doc(vardecl_t vd, int semicolon) {
  doc_t F = Omb_PP_nil_doc(), C;
  if (!Omb_Flags_c_compiler) {
    C = Omb_Absynpp_atts2doc(vd->attributes);
  } else {
    F = Omb_Absynpp_atts2doc(vd->attributes);
    type_t t = Omb_Absyn_compress(vd->type);
    auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(t);
    C = ft ? Omb_Absynpp_callconv2doc(ft->i.attributes) : Omb_PP_nil_doc();
  }
  doc_t name = Omb_PP_cat({C, Omb_Absynpp_typedef_name2bolddoc(vd->name)});
  return Omb_PP_cat(
      {F, Omb_Absynpp_scope2doc(vd->sc), Omb_Absynpp_tqtd2doc(vd->tq, vd->type, some(name)),
       vd->rename ? Omb_Absynpp_exp2doc(vd->rename) : Omb_PP_nil_doc(),
       vd->initializer ? Omb_PP_cat({Omb_PP_text(" = "), Omb_Absynpp_exp2doc(vd->initializer)}) : Omb_PP_nil_doc(),
       semicolon ? Omb_PP_text(";") : Omb_PP_nil_doc()});
}

doc_t Omb_Absynpp_aggrdecl2doc(aggrdecl_t ad) {
  doc_t sc = Omb_Absynpp_scope2doc(ad->sc);
  doc_t kind = Omb_Absynpp_aggr_kind2doc(ad->kind);
  doc_t name = Omb_Absynpp_qvar2bolddoc(ad->name);
  doc_t tvs = Omb_Absynpp_ktvars2doc(ad->tvs);
  aggrdecl_impl_t i = ad->impl;
  if (i == nullptr) return Omb_PP_cat({sc, kind, name, tvs});
  doc_t P = i->effconstr ? Omb_PP_cat({Omb_PP_text(":"), Omb_Absynpp_effconstr2doc(i->effconstr)}) : Omb_PP_nil_doc();
  doc_t Q = i->qual_bnd
                ? Omb_PP_cat({i->effconstr ? Omb_PP_text(",") : Omb_PP_text(":"), Omb_Absynpp_qualbnd2doc(i->qual_bnd)})
                : Omb_PP_nil_doc();
  return Omb_PP_cat({sc, i->tagged ? Omb_PP_text("@tagged ") : Omb_PP_blank_doc(), kind, name, tvs, Omb_PP_blank_doc(),
                     Omb_Absynpp_lb(), Omb_Absynpp_ktvars2doc(i->exist_vars), P, Q,
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_aggrfields2doc(i->fields)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb(), Omb_Absynpp_atts2doc(ad->attributes)});
}

doc_t Omb_Absynpp_datatypedecl2doc(datatypedecl_t dd) {
  doc_t name = dd->is_extensible ? Omb_Absynpp_qvar2bolddoc(dd->name) : Omb_Absynpp_typedef_name2bolddoc(dd->name);
  doc_t head =
      Omb_PP_cat({Omb_Absynpp_scope2doc(dd->sc), dd->is_extensible ? Omb_PP_text("@extensible ") : Omb_PP_blank_doc(),
                  Omb_PP_text("datatype "), name, Omb_Absynpp_ktvars2doc(dd->tvs)});
  if (dd->fields == nullptr) return head;
  return Omb_PP_cat({head, Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_datatypefields2doc(dd->fields->v)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb()});
}

doc_t Omb_Absynpp_enumfield2doc(enumfield_t f) {
  if (f->tag == nullptr) return Omb_Absynpp_qvar2doc(f->name);
  return Omb_PP_cat({Omb_Absynpp_qvar2doc(f->name), Omb_PP_text(" = "), Omb_Absynpp_exp2doc(f->tag)});
}

doc_t Omb_Absynpp_enumfields2doc(list_t<enumfield_t> fs) {
  return Omb_PP_ppseql(&Omb_Absynpp_enumfield2doc, Omb_lit(","), fs);
}

doc_t Omb_Absynpp_enumdecl2doc(enumdecl_t ed) {
  if (ed->fields == nullptr)
    return Omb_PP_cat(
        {Omb_Absynpp_scope2doc(ed->sc), Omb_PP_text("enum "), Omb_Absynpp_typedef_name2bolddoc(ed->name)});
  return Omb_PP_cat({Omb_Absynpp_scope2doc(ed->sc), Omb_PP_text("enum "), Omb_Absynpp_qvar2bolddoc(ed->name),
                     Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_enumfields2doc(ed->fields->v)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb()});
}

doc_t Omb_Absynpp_id2doc(vardecl_t vd) { return Omb_Absynpp_qvar2doc(vd->name); }
doc_t Omb_Absynpp_ids2doc(list_t<vardecl_t> vds) { return Omb_PP_ppseq(&Omb_Absynpp_id2doc, Omb_lit(","), vds); }
doc_t Omb_Absynpp_export2doc(Omb_Absyn_export_t x) { return Omb_Absynpp_qvar2doc(x->f1); }

namespace {
doc_t members(list_t<decl_t> ds) { return Omb_PP_ppseql(&Omb_Absynpp_decl2doc, Omb_lit(""), ds); }

doc_t fndecl2doc(fndecl_t fd) {
  // The printed type is taken before the cached type's attributes are added.
  fn_info_t info = fd->i;
  if (fd->cached_type) {
    auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(fd->cached_type));
    if (ft == nullptr) Omb_Warn_impos(Omb_lit("function has non-function type"));
    fd->i.attributes = Omb_List_append(fd->i.attributes, ft->i.attributes);
  }
  type_t t = Omb_Absyn_mk<Omb_Absyn_FnType>(info);
  doc_t A = Omb_Absynpp_atts2doc(fd->i.attributes);
  doc_t inl =
      fd->is_inline ? (Omb_Flags_c_compiler ? Omb_PP_text("__inline ") : Omb_PP_text("inline ")) : Omb_PP_nil_doc();
  doc_t C = Omb_Flags_c_compiler ? Omb_Absynpp_callconv2doc(fd->i.attributes) : A;
  doc_t name = Omb_PP_cat({C, Omb_Absynpp_typedef_name2doc(fd->name)});
  // C gives the parameters and the outermost block of the body one scope, so
  // in C the body starts with the parameters declared: a local named like one
  // opens a block of its own.
  list_t<qvar_t> params = nullptr;
  if (Omb_Absynpp_qvar_to_Cids)
    for (auto *l = fd->i.args; l; l = l->tl)
      if (l->hd->f0 != nullptr) params = Omb_List_cons(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, l->hd->f0), params);
  doc_t body = Omb_PP_cat({Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                           Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_stmt2doc(fd->body, 0, params)})),
                           Omb_PP_line_doc(), Omb_Absynpp_rb()});
  doc_t d = Omb_PP_cat(
      {inl, Omb_Absynpp_scope2doc(fd->sc), Omb_Absynpp_tqtd2doc(Omb_Absyn_empty_tqual(0), t, some(name)), body});
  if (Omb_Flags_c_compiler == 1) d = Omb_PP_cat({A, d});
  return d;
}

doc_t commented_block(doc_t open, list_t<decl_t> ds) {
  return Omb_PP_cat({open, Omb_Absynpp_lb(), Omb_PP_text(" */"), Omb_PP_line_doc(), members(ds), Omb_PP_line_doc(),
                     Omb_PP_text("/* "), Omb_Absynpp_rb(), Omb_PP_text(" */")});
}
}  // namespace

doc_t Omb_Absynpp_decl2doc(decl_t d) {
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value: return Omb_Absynpp_vardecl2doc(static_cast<Omb_Absyn_Var_d *>(r)->vd, 1);
    case Omb_Absyn_Fn_d::tag_value: return fndecl2doc(static_cast<Omb_Absyn_Fn_d *>(r)->fd);
    case Omb_Absyn_Let_d::tag_value: {
      auto *l = static_cast<Omb_Absyn_Let_d *>(r);
      return Omb_PP_cat({Omb_PP_text("let "), Omb_Absynpp_pat2doc(l->p), Omb_PP_text(" = "), Omb_Absynpp_exp2doc(l->e),
                         Omb_PP_text(";")});
    }
    case Omb_Absyn_Letv_d::tag_value:
      return Omb_PP_cat(
          {Omb_PP_text("let "), Omb_Absynpp_ids2doc(static_cast<Omb_Absyn_Letv_d *>(r)->vds), Omb_PP_text(";")});
    case Omb_Absyn_Region_d::tag_value: {
      auto *g = static_cast<Omb_Absyn_Region_d *>(r);
      return Omb_PP_cat({Omb_PP_text("region"),
                         g->open_exp ? Omb_PP_nil_doc()
                                     : Omb_PP_cat({Omb_PP_text("<"), Omb_Absynpp_tvar2doc(g->tv), Omb_PP_text(">")}),
                         Omb_PP_text(" "), Omb_Absynpp_qvar2doc(g->vd->name),
                         g->open_exp
                             ? Omb_PP_cat({Omb_PP_text(" = open("), Omb_Absynpp_exp2doc(g->open_exp), Omb_PP_text(")")})
                             : Omb_PP_nil_doc(),
                         Omb_PP_text(";")});
    }
    case Omb_Absyn_Aggr_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_aggrdecl2doc(static_cast<Omb_Absyn_Aggr_d *>(r)->ad), Omb_PP_text(";")});
    case Omb_Absyn_Datatype_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_datatypedecl2doc(static_cast<Omb_Absyn_Datatype_d *>(r)->tud), Omb_PP_text(";")});
    case Omb_Absyn_Enum_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_enumdecl2doc(static_cast<Omb_Absyn_Enum_d *>(r)->ed), Omb_PP_text(";")});
    case Omb_Absyn_Typedef_d::tag_value: {
      typedefdecl_t td = static_cast<Omb_Absyn_Typedef_d *>(r)->td;
      type_t t = td->defn ? td->defn : Omb_Absyn_new_evar(td->kind, nullptr);
      doc_t name = Omb_PP_cat({Omb_Absynpp_typedef_name2bolddoc(td->name), Omb_Absynpp_tvars2doc(td->tvs)});
      return Omb_PP_cat({Omb_PP_text("typedef "), Omb_Absynpp_tqtd2doc(td->tq, t, some(name)),
                         Omb_Absynpp_atts2doc(td->atts), Omb_PP_text(";")});
    }
    case Omb_Absyn_Namespace_d::tag_value: {
      auto *n = static_cast<Omb_Absyn_Namespace_d *>(r);
      if (Omb_Absynpp_use_curr_namespace) Omb_Absynpp_curr_namespace_add(n->name);
      doc_t ms = members(n->decls);
      doc_t res = Omb_PP_cat({Omb_PP_text("namespace "), Omb_PP_text(*n->name), Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                              Omb_PP_line_doc(), ms, Omb_PP_line_doc(), Omb_Absynpp_rb()});
      if (Omb_Absynpp_use_curr_namespace) Omb_Absynpp_curr_namespace_drop();
      return res;
    }
    case Omb_Absyn_Using_d::tag_value: {
      auto *u = static_cast<Omb_Absyn_Using_d *>(r);
      if (Omb_Absynpp_print_using_stmts)
        return Omb_PP_cat({Omb_PP_text("using "), Omb_Absynpp_qvar2doc(u->name), Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                           Omb_PP_line_doc(), members(u->decls), Omb_PP_line_doc(), Omb_Absynpp_rb()});
      return commented_block(Omb_PP_cat({Omb_PP_text("/* using "), Omb_Absynpp_qvar2doc(u->name), Omb_PP_blank_doc()}),
                             u->decls);
    }
    case Omb_Absyn_ExternC_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_ExternC_d *>(r);
      if (Omb_Absynpp_print_externC_stmts)
        return Omb_PP_cat({Omb_PP_text("extern \"C\" "), Omb_Absynpp_lb(), Omb_PP_line_doc(), members(x->decls),
                           Omb_PP_line_doc(), Omb_Absynpp_rb()});
      return commented_block(Omb_PP_text("/* extern \"C\" "), x->decls);
    }
    case Omb_Absyn_ExternCinclude_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_ExternCinclude_d *>(r);
      if (!Omb_Absynpp_print_externC_stmts) return commented_block(Omb_PP_text("/* extern \"C include\" "), x->decls);
      doc_t E = x->exports ? Omb_PP_cat({Omb_Absynpp_rb(), Omb_PP_text(" export "), Omb_Absynpp_lb(), Omb_PP_line_doc(),
                                         Omb_PP_ppseql(&Omb_Absynpp_export2doc, Omb_lit(","), x->exports),
                                         Omb_PP_line_doc(), Omb_Absynpp_rb()})
                           : Omb_Absynpp_rb();
      return Omb_PP_cat({Omb_PP_text("extern \"C include\" "), Omb_Absynpp_lb(), Omb_PP_line_doc(), members(x->decls),
                         Omb_PP_line_doc(), E});
    }
    case Omb_Absyn_Porton_d::tag_value: return Omb_PP_cat({Omb_PP_text("__ombrane_port_on__;"), Omb_Absynpp_lb()});
    case Omb_Absyn_Portoff_d::tag_value: return Omb_PP_cat({Omb_PP_text("__ombrane_port_off__;"), Omb_Absynpp_lb()});
    case Omb_Absyn_Sarquelon_d::tag_value: return Omb_PP_cat({Omb_PP_text("__sarquel_on__;"), Omb_Absynpp_lb()});
    default: return Omb_PP_cat({Omb_PP_text("__sarquel_off__;"), Omb_Absynpp_lb()});
  }
}

string_t Omb_Absynpp_decllist2string(list_t<decl_t> tdl) {
  return Omb_PP_string_of_doc(Omb_PP_seql(Omb_lit(""), map_docs(&Omb_Absynpp_decl2doc, tdl)), 72);
}

void Omb_Absynpp_decllist2file(list_t<decl_t> tdl, file_t f) {
  for (; tdl; tdl = tdl->tl) {
    Omb_PP_file_of_doc(Omb_Absynpp_decl2doc(tdl->hd), 72, f);
    Omb_fputs("\n", f);
  }
}

string_t Omb_Absynpp_stmt2string(stmt_t s) { return Omb_PP_string_of_doc(Omb_Absynpp_stmt2doc(s, 0, nullptr), 72); }
string_t Omb_Absynpp_pat2string(pat_t p) { return Omb_PP_string_of_doc(Omb_Absynpp_pat2doc(p), 72); }
string_t Omb_Absynpp_scope2string(scope_t sc) { return Omb_PP_string_of_doc(Omb_Absynpp_scope2doc(sc), 72); }
