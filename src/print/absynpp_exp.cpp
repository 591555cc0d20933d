// Tree printer: expressions, constants and operators, with the precedence that decides their parentheses.
#include "absynpp_parts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

#include "kinds.h"

using namespace omb_absynpp;

// ---------------------------------------------------------------------------
// Expressions

int Omb_Absynpp_exp_prec(exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    case 0:
    case 1:
    case 36: return 10000;
    case 2:
    case 10:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: return 140;
    case 5:
    case 11:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
    case 37:
    case 38:
    case 39:
    case 40:
    case 41:
    case 42: return 130;
    case 14: return 120;
    case 7: return 35;
    case 6:
    case 8: return 30;
    case 4: return 20;
    case 16: return 15;
    case 9: return -10;
    case 12: return Omb_Absynpp_exp_prec(static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
    case 13: return Omb_Absynpp_exp_prec(static_cast<Omb_Absyn_Instantiate_e *>(r)->e);
    case 3:
      switch (static_cast<Omb_Absyn_Primop_e *>(r)->op) {
        case Omb_Absyn_Plus:
        case Omb_Absyn_Minus: return 100;
        case Omb_Absyn_Times:
        case Omb_Absyn_Div:
        case Omb_Absyn_Mod:
        case Omb_Absyn_UDiv:
        case Omb_Absyn_UMod: return 110;
        case Omb_Absyn_Eq:
        case Omb_Absyn_Neq: return 70;
        case Omb_Absyn_Gt:
        case Omb_Absyn_Lt:
        case Omb_Absyn_Gte:
        case Omb_Absyn_Lte:
        case Omb_Absyn_UGt:
        case Omb_Absyn_ULt:
        case Omb_Absyn_UGte:
        case Omb_Absyn_ULte: return 80;
        case Omb_Absyn_Not:
        case Omb_Absyn_Bitnot: return 130;
        case Omb_Absyn_Bitand: return 60;
        case Omb_Absyn_Bitxor: return 50;
        case Omb_Absyn_Bitor: return 40;
        case Omb_Absyn_Bitlshift:
        case Omb_Absyn_Bitlrshift: return 90;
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
    case Omb_Absyn_Div:
    case Omb_Absyn_UDiv: return Omb_lit("/");
    case Omb_Absyn_Mod:
    case Omb_Absyn_UMod: return Omb_Absynpp_print_for_ombdoc ? Omb_lit("\\%") : Omb_lit("%");
    case Omb_Absyn_Eq: return Omb_lit("==");
    case Omb_Absyn_Neq: return Omb_lit("!=");
    case Omb_Absyn_Gt:
    case Omb_Absyn_UGt: return Omb_lit(">");
    case Omb_Absyn_Lt:
    case Omb_Absyn_ULt: return Omb_lit("<");
    case Omb_Absyn_Gte:
    case Omb_Absyn_UGte: return Omb_lit(">=");
    case Omb_Absyn_Lte:
    case Omb_Absyn_ULte: return Omb_lit("<=");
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
  if ((p == Omb_Absyn_Minus || p == Omb_Absyn_Plus) && es != nullptr && es->tl == nullptr && inprec < 119) inprec = 119;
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
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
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

namespace {
// The texts of the int constants printed so far, by value and form: the
// translated C is full of the same few constants (tags, sizes, case labels),
// each of which would otherwise be formatted into a new string only to be
// found again in the text memo. An entry holds the memo table it was found
// in and serves only while that table is the one in use.
struct Int_text {
  unsigned value;
  bool is_unsigned;
  doc_t doc;
  hashtable_t<string_t *, doc_t> table;
};
constexpr std::size_t int_text_slots = 512;  // a power of two
Int_text int_texts[int_text_slots];

// The text of v as "%d" formats it, or as "%uU" when is_unsigned.
doc_t int_text(unsigned v, bool is_unsigned) {
  Int_text &e = int_texts[(v ^ (is_unsigned ? int_text_slots / 2 : 0)) & (int_text_slots - 1)];
  if (e.doc && e.value == v && e.is_unsigned == is_unsigned && Omb_PP_str_hashtbl && e.table == Omb_PP_str_hashtbl->v)
    return e.doc;
  doc_t d = Omb_PP_text(is_unsigned ? Omb_aprintf(Omb_lit("%uU"), Omb_Int_pa(static_cast<int>(v)))
                                    : Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(static_cast<int>(v))));
  e = {v, is_unsigned, d, Omb_PP_str_hashtbl->v};
  return d;
}
}  // namespace

void omb_absynpp::reset_int_texts() {
  for (Int_text &e : int_texts) e = Int_text{};
}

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
      return Omb_PP_text(
          Omb_aprintf(Omb_lit("L'%s'"), Omb_String_pa(Omb_Absynpp_qvar_to_Cids ? wide_char_for_c(c.str) : c.str)));
    case Omb_Absyn_Short_c_tag:
      if (Omb_Absynpp_qvar_to_Cids && c.sign == Omb_Absyn_Unsigned)
        return int_text(static_cast<unsigned short>(c.s), false);
      return int_text(static_cast<unsigned>(static_cast<int>(c.s)), false);
    case Omb_Absyn_Int_c_tag:
      if (c.sign == Omb_Absyn_Unsigned) return int_text(static_cast<unsigned>(c.i), true);
      // C reads -2147483648 as the negation of a long long: the most
      // negative int has no literal and is made.
      if (Omb_Absynpp_qvar_to_Cids && c.i == std::numeric_limits<int>::min()) return Omb_PP_text("(-2147483647 - 1)");
      return int_text(static_cast<unsigned>(c.i), false);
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

doc_t Omb_Absynpp_asm_iolist_doc(list_t<Omb_Absyn_asmarg_t> o, list_t<Omb_Absyn_asmarg_t> i, list_t<string_t *> cl) {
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
        [](void *env, type_t x) { return Omb_Absynpp_may_contain_implicit_regions(static_cast<int *>(env), x); }, &flag,
        t);
  } catch (const Omb_Absynpp_Implicit_region &) {
    return false;
  }
  return true;
}

namespace {
doc_t malloc2doc(const malloc_info_t &mi) {
  doc_t N = Omb_Absynpp_exp2doc(mi.num_elts);
  doc_t M = mi.aqual ? Omb_PP_cat({Omb_PP_text(","), Omb_Absynpp_exp2doc(mi.aqual), Omb_PP_text(",")})
                     : Omb_PP_text(",");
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
        if (n->aqual == nullptr)
          s = Omb_PP_cat({Omb_PP_text("new "), Omb_PP_nil_doc(), sub(n->init)});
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
    case 25: s = Omb_Absynpp_group_braces(Omb_lit(","), des2docs(static_cast<Omb_Absyn_Array_e *>(r)->dles)); break;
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
