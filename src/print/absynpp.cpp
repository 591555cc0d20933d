// Tree printer: syntax-tree values as layout documents and strings, under the printing parameters; here the parameters, names, qualifiers, kinds and attributes.
#include "absynpp_parts.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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
// Differs from Omb_Absynpp_omb_params_r in two places: print_all_effects and gen_clean_ombrane are
// on.
absynpp_params_t Omb_Absynpp_ombinf_params_r = {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, nullptr, 1};
// Like Omb_Absynpp_omb_params_r, but typedefs are expanded and absolute names get the "Omb"
// prefix.
absynpp_params_t Omb_Absynpp_ombi_params_r = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, nullptr, 0};
// The only preset that joins names with "_". It leaves use_curr_namespace off, and
// Omb_Absynpp_qvar2string ignores the current namespace in that mode anyway.
absynpp_params_t Omb_Absynpp_c_params_r = {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, nullptr, 0};
// Omb_Absynpp_omb_params_r without use_curr_namespace, so names keep their full path wherever they
// are printed.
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
// This flag and the next are not among the parameters: Omb_Absynpp_set_params leaves both as they
// are, so whoever sets them must also clear them.
int Omb_Absynpp_print_for_ombdoc = 0;
int Omb_Absynpp_inside_function_type = 0;

string_t Omb_Absynpp_omb_string = Omb_lit("Omb");
// As the first name of a path, this marker keeps the "Omb" prefix off a C identifier.
// Omb_Absynpp_qvar2string compares it by content, not by address, and removes it before joining.
string_t Omb_Absynpp_noomb_str = Omb_lit("__NoOmbPrefix");
var_t Omb_Absynpp_omb_stringptr = &Omb_Absynpp_omb_string;
var_t Omb_Absynpp_noomb_strptr = &Omb_Absynpp_noomb_str;

const Omb_Absynpp_Implicit_region Omb_Absynpp_Implicit_region_val;

doc_t (*Omb_Absynpp_rgn2doc)(type_t) = &Omb_Absynpp_ntyp2doc;

namespace omb_absynpp {

// Splits an attribute list in two when Omb_Flags_c_compiler is 1: Omb_Absynpp_noncallconv2doc
// leaves out what this accepts, and Omb_Absynpp_callconv2doc prints it. The two must agree on the
// tags, or an attribute would be lost or printed twice.
bool is_callconv(attribute_t a) {
  int t = a->tag;
  return t == Omb_Atts_Stdcall_att::tag_value || t == Omb_Atts_Cdecl_att::tag_value ||
         t == Omb_Atts_Fastcall_att::tag_value;
}

}  // namespace omb_absynpp

using namespace omb_absynpp;

namespace {

// The names of path followed by v, joined with sep. A name without a path
// is the name itself: names are never changed, and the printer's text cache
// knows a string it was handed before by its address.
string_t join_path(list_t<var_t> path, var_t v, string_t sep) {
  if (path == nullptr) return *v;
  // The names of path, then v, with sep between each two, in one new string
  // of their length and a NUL, as Omb_str_sepstr joins a list of them.
  const std::size_t seplen = Omb_strlen(sep);
  // Each path name brings one separator with it, and v brings none. For the path A, B, the name x
  // and "_", n is 1 + 2 + 2 = 5, the length of "A_B_x", and the string gets 6 elements.
  std::size_t n = Omb_strlen(*Omb_check_null(v));
  for (list_t<var_t> p = path; p; p = p->tl) n += Omb_strlen(*Omb_check_null(p->hd)) + seplen;
  // The allocator takes an unsigned count, so n + 1 must fit in one. At n == UINT_MAX the sum
  // would be cut to 0 and the copies below would run past the string.
  if (n >= UINT_MAX) throw Omb_Bad_alloc();
  string_t r = Omb_Core_new_string(static_cast<unsigned>(n + 1));
  char *at = r.curr;
  auto put = [&at](string_t s, std::size_t k) {
    // An empty string may have no storage behind it, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (k) std::memcpy(at, s.curr, k);
    at += k;
  };
  for (list_t<var_t> p = path; p; p = p->tl) {
    put(*p->hd, Omb_strlen(*p->hd));
    put(sep, seplen);
  }
  put(*v, Omb_strlen(*v));
  return r;
}

// Whether path is a prefix of the current namespace (the empty path always is).
bool prefix_of_current(list_t<var_t> path) {
  list_t<var_t> c = Omb_Absynpp_curr_namespace;
  for (; path; path = path->tl, c = c->tl) {
    // The test for the end of c comes first because path may be longer than the current namespace,
    // which makes it no prefix. Names are compared by content, since equal names need not share a
    // record.
    if (c == nullptr || Omb_strcmp(*path->hd, *c->hd) != 0) return false;
  }
  return true;
}

bool path_equals_current(list_t<var_t> path) {
  list_t<var_t> c = Omb_Absynpp_curr_namespace;
  for (; path && c; path = path->tl, c = c->tl)
    if (Omb_strcmp(*path->hd, *c->hd) != 0) return false;
  // The loop stops at the end of the shorter list, so both must be used up. Path A against the
  // current namespace A::B leaves c at B and gives false, where prefix_of_current gives true.
  return path == nullptr && c == nullptr;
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
  // Only the head pointer is copied. If the list is not empty, Omb_Absynpp_curr_namespace_add
  // links new cells onto the end of the caller's own list, so adds and drops must balance for fs
  // to stay unchanged.
  Omb_Absynpp_curr_namespace = fs->curr_namespace;
  Omb_Absynpp_gen_clean_ombrane = fs->gen_clean_ombrane;
}

void Omb_Absynpp_curr_namespace_add(var_t v) {
  list_t<var_t> cell = Omb_List_cons(v, static_cast<list_t<var_t>>(nullptr));
  if (Omb_Absynpp_curr_namespace == nullptr) {
    Omb_Absynpp_curr_namespace = cell;
    return;
  }
  // The name goes at the end because the list runs from the outermost namespace inwards, the order
  // in which prefix_of_current compares it.
  list_t<var_t> p = Omb_Absynpp_curr_namespace;
  while (p->tl) p = p->tl;
  p->tl = cell;
}

// Works on the address of a link, not on a cell, so the last link can be cleared wherever it lies.
// For A, B, C the recursion ends at the tl field of B; for a single cell it is the caller's own
// list variable that becomes null. An empty list throws.
void Omb_Absynpp_suppr_last(list_t<var_t> *l) {
  if (*l == nullptr) throw Omb_Null_Exception();
  if ((*l)->tl == nullptr) {
    *l = nullptr;
    return;
  }
  Omb_Absynpp_suppr_last(&(*l)->tl);
}

// Undoes one Omb_Absynpp_curr_namespace_add. Calling it with no namespace entered throws
// Omb_Null_Exception.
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
    // A double quote needs no backslash inside a character constant, so it stands for itself here,
    // while Omb_Absynpp_string_escape does escape it.
    case '"': return Omb_lit("\"");
    case '\'': return Omb_lit("\\'");
    default: break;
  }
  // Plain char may be signed. Without the cast, bytes from 128 up would be negative and fail to
  // compare as byte values.
  auto u = static_cast<unsigned char>(c);
  if (u >= 32 && u <= 126) {
    // Only the character is stored; the second element is left as Omb_Core_new_string made it and
    // has to be the NUL. The five-element string below relies on the same.
    string_t s = Omb_Core_new_string(2);
    s[0] = c;
    return s;
  }
  string_t s = Omb_Core_new_string(5);
  s[0] = '\\';
  // A byte has eight bits, so the first octal digit holds just the top two. Byte 200 gives 3, 1, 0
  // and prints as \310.
  s[1] = static_cast<char>('0' + ((u >> 6) & 3));
  s[2] = static_cast<char>('0' + ((u >> 3) & 7));
  s[3] = static_cast<char>('0' + (u & 7));
  return s;
}

// A quick test for whether Omb_Absynpp_string_escape has work to do. It may say yes too often: a
// space or a tilde counts as special, though the escape pass then copies it unchanged. The cost is
// a needless copy, not a different text.
bool Omb_Absynpp_special(string_t s) {
  std::size_t n = s.size();
  // The last element, normally the terminating NUL, is not examined. Writing i + 1 < n instead of
  // i < n - 1 keeps the unsigned subtraction from wrapping when the size is 0.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    if (c <= 32 || c >= 126 || c == '"' || c == '\\') return true;
  }
  return false;
}

string_t Omb_Absynpp_string_escape(string_t s) {
  // The argument itself comes back when nothing needs escaping, so the result may share storage
  // with it and must not be written to as if it were a new string.
  if (!Omb_Absynpp_special(s)) return s;
  std::size_t n = s.size();
  // The terminating NUL, when the last element is one, is not escaped.
  if (n > 0 && s.curr[n - 1] == 0) --n;
  // The first pass measures and the second writes. Both must sort bytes into the same classes, or
  // the writes would not match the allocated length. The bytes 'a', newline and 200 count 1 + 2 +
  // 4 = 7, and one more element is added for the NUL.
  std::size_t len = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    if ((c >= 7 && c <= 13) || c == '"' || c == '\\')
      len += 2;
    else if (c >= 32 && c <= 126)
      len += 1;
    else
      len += 4;
  }
  string_t t = Omb_Core_new_string(static_cast<unsigned>(len + 1));
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(s.curr[i]);
    // Indexed by the code less 7, so the order of the letters follows the consecutive ASCII codes
    // 7 to 13. Newline is 10, which picks letters[3], the 'n'.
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
      // Three digits are written even for small values, because C reads up to three octal digits.
      // Byte 1 followed by the character '2' becomes \0012, which reads back as those two; \12
      // would be a newline.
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
// Each document keeps the form it was built in, so after a change of Omb_PP_tex_output these must
// be cleared through Omb_Absynpp_reset_run_state, or the old form would go on being printed.
doc_t cache_question = nullptr, cache_lb = nullptr, cache_rb = nullptr, cache_dollar = nullptr;
}

doc_t Omb_Absynpp_question() {
  // The TeX form is three characters long but shows as one, so the width is given explicitly to
  // keep line breaking in step with what the reader sees. The three functions below do the same.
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
  // The text caches go too, because they hold documents made during the run that is over.
  reset_int_texts();
  reset_name_texts();
  reset_block_names();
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
  // Removes a leading "__NoOmbPrefix" and tells whether it did. It acts only when names become C
  // identifiers; in the "::" style the marker stays in the path.
  auto drop_noomb = [&] {
    if (path && Omb_Absynpp_qvar_to_Cids && Omb_strcmp(*path->hd, Omb_Absynpp_noomb_str) == 0) {
      path = path->tl;
      return true;
    }
    return false;
  };
  switch (q->ns.tag) {
    case Omb_Absyn_C_n_tag:
      // A C name normally prints bare, whatever its namespace. Under gen_clean_ombrane the path
      // matters when the text is read again, so the case goes on to be treated as an absolute
      // name.
      if (!Omb_Absynpp_gen_clean_ombrane) {
        visible = Omb_Absynpp_use_curr_namespace && prefix_of_current(q->ns.path);
        path = nullptr;
        break;
      }
      [[fallthrough]];
    case Omb_Absyn_Abs_n_tag:
      path = q->ns.path;
      visible = Omb_Absynpp_use_curr_namespace && prefix_of_current(path);
      // The marker and the prefix exclude each other. With add_omb_prefix and C identifiers, the
      // path List and the name map give "Omb_List_map", while the path __NoOmbPrefix, List gives
      // "List_map". The cons makes a new first cell and leaves the shared path alone.
      if (!drop_noomb() && Omb_Absynpp_add_omb_prefix) path = Omb_List_cons(Omb_Absynpp_omb_stringptr, path);
      break;
    case Omb_Absyn_Rel_n_tag:
      path = q->ns.path;
      // A relative path is not complete from the root, so "Omb" is not put in front of it.
      drop_noomb();
      break;
    default:  // Loc_n
      break;
  }
  // This comes before the test of visible because C has no namespaces: a flat identifier needs its
  // whole path even inside its own namespace.
  if (Omb_Absynpp_qvar_to_Cids) return join_path(path, q->name, Omb_lit("_"));
  // Names from enclosing namespaces count as visible too. While A::B is current, A::x prints as x,
  // but A::C::x keeps its path.
  if (visible) return *q->name;
  return join_path(path, q->name, Omb_lit("::"));
}

namespace {
// The texts of names printed as C identifiers, by the name's record: the C
// of a program names the same structs and functions over and over, and
// each would otherwise be joined into a new string only to be found again
// in the text memo. An entry serves while the record still holds the
// namespace and name it was made from, the settings the joined name depends
// on are the same, and the memo table it was found in is the one in use
// (which it holds, so that a new table cannot take its address).
struct Name_text {
  qvar_t q;
  nmspace_t ns;
  var_t name;
  int settings;
  doc_t doc;
  hashtable_t<string_t *, doc_t> table;
};
constexpr std::size_t name_text_slots = 2048;  // a power of two
Name_text *name_texts = nullptr;

// The settings a name joined as a C identifier depends on.
int c_name_settings() { return (Omb_Absynpp_gen_clean_ombrane ? 1 : 0) | (Omb_Absynpp_add_omb_prefix ? 2 : 0); }

// Omb_PP_text of q's string, when names are C identifiers and texts plain.
doc_t c_name_doc(qvar_t q) {
  if (name_texts == nullptr)
    name_texts = static_cast<Name_text *>(Omb_Runtime_gc_malloc(name_text_slots * sizeof(Name_text)));
  auto a = reinterpret_cast<std::uintptr_t>(q);
  // The low four bits are dropped because they hardly vary between allocated records. Folding in
  // higher bits separates addresses 32K apart: 0x1000 goes to slot 256 and 0x9000 to slot 257,
  // where the first shift alone would send both to 256. Each slot holds one entry, and a colliding
  // name simply replaces it.
  Name_text &e = name_texts[((a >> 4) ^ (a >> 15)) & (name_text_slots - 1)];
  const int settings = c_name_settings();
  // Namespace path and name are compared by address, which is cheap and enough to notice that the
  // record was given new ones. The null test of Omb_PP_str_hashtbl must come before the read
  // through it.
  if (e.q == q && e.ns.tag == q->ns.tag && e.ns.path == q->ns.path && e.name == q->name && e.settings == settings &&
      Omb_PP_str_hashtbl && e.table == Omb_PP_str_hashtbl->v)
    return e.doc;
  // The text is made before the table is read on the next line, which has no null test and so
  // depends on this call having left a table in place.
  doc_t d = Omb_PP_text(Omb_Absynpp_qvar2string(q));
  e = {q, q->ns, q->name, settings, d, Omb_PP_str_hashtbl->v};
  return d;
}

// Whether the four name printers below all come to c_name_doc.
bool names_are_c_texts() { return Omb_Absynpp_qvar_to_Cids && !Omb_PP_tex_output; }
}  // namespace

void omb_absynpp::reset_name_texts() { name_texts = nullptr; }

doc_t Omb_Absynpp_qvar2doc(qvar_t q) {
  if (names_are_c_texts()) return c_name_doc(q);
  return Omb_PP_text(Omb_Absynpp_qvar2string(q));
}

// Ignores the printing parameters altogether: no prefix is added, no marker is removed and the
// current namespace plays no part. C and local names come out without a path.
string_t Omb_Absynpp_fullqvar2string(qvar_t q) {
  list_t<var_t> path = nullptr;
  if (q->ns.tag == Omb_Absyn_Rel_n_tag || q->ns.tag == Omb_Absyn_Abs_n_tag) path = q->ns.path;
  return join_path(path, q->name, Omb_lit("_"));
}

string_t Omb_Absynpp_typedef_name2string(qvar_t q) {
  // In C output a typedef name is spelled like any other name, which is what lets
  // Omb_Absynpp_typedef_name2doc share the cache of c_name_doc.
  if (Omb_Absynpp_qvar_to_Cids) return Omb_Absynpp_qvar2string(q);
  if (!Omb_Absynpp_use_curr_namespace) return *q->name;
  switch (q->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      if (q->ns.path == nullptr) return *q->name;
      break;
    case Omb_Absyn_Loc_n_tag: return *q->name;
    case Omb_Absyn_Abs_n_tag:
    case Omb_Absyn_C_n_tag:
      // The namespace must be exactly the current one here; being an enclosing one is not enough,
      // unlike in Omb_Absynpp_qvar2string.
      if (path_equals_current(q->ns.path)) return *q->name;
      break;
    default: break;
  }
  string_t rest = Omb_Absynpp_qvar2string(q);
  return Omb_aprintf(Omb_lit("/* bad namespace : */ %s"), Omb_String_pa(rest));
}

doc_t Omb_Absynpp_typedef_name2doc(qvar_t q) {
  if (names_are_c_texts()) return c_name_doc(q);
  return Omb_PP_text(Omb_Absynpp_typedef_name2string(q));
}

namespace {
doc_t bold(string_t s) {
  if (!Omb_PP_tex_output) return Omb_PP_text(s);
  // The width is the length of the name before escaping, since neither the \textbf command nor the
  // added escapes take up room on the page.
  return Omb_PP_text_width(joined({Omb_lit("\\textbf{"), Omb_PP_tex_escape(s), Omb_lit("}")}),
                           static_cast<int>(Omb_strlen(s)));
}
}  // namespace

doc_t Omb_Absynpp_qvar2bolddoc(qvar_t q) {
  if (names_are_c_texts()) return c_name_doc(q);
  return bold(Omb_Absynpp_qvar2string(q));
}
doc_t Omb_Absynpp_typedef_name2bolddoc(qvar_t q) {
  // Outside TeX output bold text is plain text, so the bold and plain printers of both sorts of
  // name can share one cached document.
  if (names_are_c_texts()) return c_name_doc(q);
  return bold(Omb_Absynpp_typedef_name2string(q));
}

// ---------------------------------------------------------------------------
// Qualifiers, kinds, storage classes

doc_t Omb_Absynpp_tqual2doc(tqual_t tq) {
  // The list is built from its end, each cons going in front, so the qualifiers print in the order
  // const, volatile, restrict.
  list_t<doc_t> l = nullptr;
  if (tq.q_restrict) l = Omb_List_cons(Omb_PP_text("restrict"), l);
  if (tq.q_volatile) l = Omb_List_cons(Omb_PP_text("volatile"), l);
  if (tq.print_const) l = Omb_List_cons(Omb_PP_text("const"), l);
  return Omb_PP_egroup(Omb_lit(""), Omb_lit(" "), Omb_lit(" "), l);
}

string_t Omb_Absynpp_kind2string(kind_t k) { return Omb_Kinds_kind2string(k); }
doc_t Omb_Absynpp_kind2doc(kind_t k) { return Omb_PP_text(Omb_Absynpp_kind2string(k)); }

string_t Omb_Absynpp_kindbound2string(kindbound_t kb) {
  // The bound is compressed first and the casts test the result, not kb itself. What is neither an
  // exact kind nor an upper bound prints as a question mark.
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return Omb_Absynpp_kind2string(e->k);
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c))
    return Omb_aprintf(Omb_lit("<=%s"), Omb_String_pa(Omb_Absynpp_kind2string(l->upper)));
  return Omb_PP_tex_output ? Omb_lit("{?}") : Omb_lit("?");
}

doc_t Omb_Absynpp_kindbound2doc(kindbound_t kb) {
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  if (auto *e = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return Omb_PP_text(Omb_Absynpp_kind2string(e->k));
  // An upper bound prints as its kind alone here, while Omb_Absynpp_kindbound2string puts "<=" in
  // front of it.
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(c)) return Omb_PP_text(Omb_Absynpp_kind2string(l->upper));
  return Omb_Absynpp_question();
}

doc_t Omb_Absynpp_scope2doc(scope_t sc) {
  if (Omb_Absynpp_print_for_ombdoc) return Omb_PP_nil_doc();
  // The texts carry their own trailing space, so a declaration can follow directly, and a public
  // one, which prints nothing, leaves no stray blank.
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
  // Only compiler-made variables are renamed, and only on request. The first character of the name
  // gives way to "`G" and the kind letters: x7 without a kind constraint becomes `GK7.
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
  // Without a constraint there is no kind to show, so the variable prints as in
  // Omb_Absynpp_tvar2doc.
  return Omb_Absynpp_tvar2doc(tv);
}

doc_t Omb_Absynpp_ktvars2doc(list_t<tvar_t> tvs) {
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_ktvar2doc, tvs));
}

doc_t Omb_Absynpp_tvars2doc(list_t<tvar_t> tvs) {
  if (Omb_Absynpp_print_all_kinds || Omb_Absynpp_gen_clean_ombrane) return Omb_Absynpp_ktvars2doc(tvs);
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_tvar2doc, tvs));
}

// Lays out the whole document to learn whether it has any text, so the cost grows with its size.
// Omb_Absynpp_tps2doc pays this for each argument under gen_clean_ombrane.
bool Omb_Absynpp_emptydoc(doc_t d) { return Omb_strlen(Omb_PP_string_of_doc(d, 72)) == 0; }

doc_t Omb_Absynpp_tps2doc(list_t<type_t> ts) {
  if (Omb_Absynpp_gen_clean_ombrane && !Omb_Absynpp_inside_function_type) {
    // Cut the list before its first inference variable, solved or not.
    list_t<type_t> kept = nullptr;
    // tail points at the link to fill next, so cells are appended in order without walking the
    // list. The new list also leaves ts, which belongs to the type, uncut.
    list_t<type_t> *tail = &kept;
    // Everything from the first inference variable on is dropped, including known types after it,
    // because arguments are matched by position. The list int, variable, char keeps int alone.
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
        // Leaving out an empty argument in the middle would move the later ones into the wrong
        // positions, so this case is reported.
        if (seen_empty) Omb_Warn_impos(Omb_lit("Found non-empty doc after an empty doc"));
        *tail = Omb_List_cons(p->hd, static_cast<list_t<doc_t>>(nullptr));
        tail = &(*tail)->tl;
      }
    }
    // With no argument left, the angle brackets go as well.
    if (kept == nullptr) return Omb_PP_nil_doc();
    ds = kept;
  }
  return Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), ds);
}

// ---------------------------------------------------------------------------
// Attributes

string_t Omb_Absynpp_attribute2string(attribute_t a) {
  // The case numbers are the tag values of the attribute structs, and each cast relies on that
  // match. A new attribute needs its own case, or it prints as the default, "no_throw".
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
      // The two spellings belong to the two wrappers of Omb_Absynpp_atts2doc: align goes inside
      // __declspec, aligned inside __attribute__.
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
    // Without an expression there is nothing to lay out, and the plain "aligned" comes from the
    // string form below.
    if (exp_opt_t e = static_cast<Omb_Atts_Aligned_att *>(a)->e)
      return Omb_PP_cat({Omb_Flags_c_compiler ? Omb_PP_text("align(") : Omb_PP_text("aligned("), Omb_Absynpp_exp2doc(e),
                         Omb_PP_text(")")});
  }
  return Omb_PP_text(Omb_Absynpp_attribute2string(a));
}

// The first calling convention in the list decides, and later ones are ignored. The blanks around
// the word keep it apart from its neighbours in the declarator.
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
  // The list is checked beforehand because one holding only calling conventions would otherwise
  // print an empty " __declspec()".
  for (attributes_t p = atts; p; p = p->tl) any = any || !is_callconv(p->hd);
  if (!any) return Omb_PP_nil_doc();
  return Omb_PP_cat({Omb_PP_text(" __declspec("),
                     Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(" "), map_docs(&Omb_Absynpp_noncallatt2doc, atts)),
                     Omb_PP_text(")")});
}

doc_t Omb_Absynpp_atts2doc(attributes_t atts) {
  if (atts == nullptr) return Omb_PP_nil_doc();
  // Here calling conventions are left to Omb_Absynpp_callconv2doc. In the other form they stay in
  // the list with the rest, so packed and stdcall give " __attribute__((packed,stdcall))".
  if (Omb_Flags_c_compiler == 1) return Omb_Absynpp_noncallconv2doc(atts);
  return Omb_PP_cat({Omb_PP_text(" __attribute__"),
                     Omb_PP_group(Omb_lit("(("), Omb_lit("))"), Omb_lit(","), map_docs(&Omb_Absynpp_att2doc, atts))});
}
