// Format strings: printf and scanf conversions parsed one at a time and turned into the types of the arguments they take.
#include "formatstr.h"

#include <cctype>
#include <string>

#include "kinds.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"

namespace {

// The characters collected in order while a conversion is read.
struct CharList {
  region_t r;
  list_t<char> rev = nullptr;
  void add(char c) { rev = Omb_List_rcons(r, c, rev); }
  list_t<char> done() { return Omb_List_imp_rev(rev); }
};

bool is_flag(char c) { return c == ' ' || c == '#' || c == '+' || c == '-' || c == '0'; }
bool is_conv(char c) {
  for (const char *p = "%AEFGXacdefginopsux"; *p; ++p)
    if (*p == c) return true;
  return false;
}

// The text of a character list, for the messages.
string_t text(list_t<char> cs) {
  std::string s;
  for (; cs; cs = cs->tl) s += cs->hd;
  return Omb_strdup(Omb_cstring(s.c_str()));
}
bool is(list_t<char> cs, const char *want) {
  for (; *want; ++want, cs = cs->tl)
    if (cs == nullptr || cs->hd != *want) return false;
  return cs == nullptr;
}
bool has(list_t<char> cs, char c) {
  for (; cs; cs = cs->tl)
    if (cs->hd == c) return true;
  return false;
}

// Reads the length modifier at *i; false when the string ends there.
bool read_lenmod(string_t s, int n, int *i, CharList *lm) {
  char c = s.curr[*i];
  if (c == 'L' || c == 'j' || c == 't' || c == 'z') {
    lm->add(c);
    ++*i;
  } else if (c == 'h' || c == 'l') {
    lm->add(c);
    ++*i;
    if (*i >= n) return false;
    if (s.curr[*i] == c) {
      lm->add(c);
      ++*i;
    }
  }
  return *i < n;
}

// Reads the length modifier and the conversion character at *i, which ends
// both kinds of conversion; false when the string ends first or the
// character converts nothing.
bool read_conversion(string_t s, int n, int *i, CharList *lm, char *conv) {
  if (!read_lenmod(s, n, i, lm)) return false;
  *conv = s.curr[*i];
  return is_conv(*conv);
}

// The value of a field width's digits, 0 for none; a width past any buffer's
// size is cut to a size that none has.
unsigned width_of(list_t<char> digits) {
  unsigned long long w = 0;
  for (; digits; digits = digits->tl) {
    w = w * 10 + static_cast<unsigned>(digits->hd - '0');
    if (w > 0x7fffffffULL) w = 0x7fffffffULL;
  }
  return static_cast<unsigned>(w);
}

// The one-character modifiers that are recognised and refused.
bool unsupported_lenmod(list_t<char> lm) { return is(lm, "j") || is(lm, "z") || is(lm, "t"); }

// What the descriptors point to or hold, fresh for each conversion.
struct Fresh {
  Tenv *te;
  type_t rgn() const { return Omb_Absyn_new_evar(Omb_Kinds_eko, Omb_Tcenv_lookup_opt_type_vars(te)); }
  type_t any_bool() const { return Omb_Tcutil_any_bool(Omb_Tcenv_lookup_type_vars(te)); }
  // A non-null thin pointer to t.
  type_t at(type_t t, tqual_t tq, type_t zt) const {
    return Omb_Absyn_at_type(t, rgn(), Omb_Absyn_al_qual_type, tq, zt, any_bool());
  }
  // A non-null thin pointer to at least n elements of t.
  type_t atb(type_t t, tqual_t tq, unsigned n, type_t zt) const {
    return Omb_Absyn_atb_type(t, rgn(), Omb_Absyn_al_qual_type, tq, Omb_Absyn_thin_bounds_int(n), zt, any_bool());
  }
  type_t fat(type_t t, tqual_t tq) const {
    return Omb_Absyn_fatptr_type(t, rgn(), Omb_Absyn_al_qual_type, tq, Omb_Absyn_false_type, any_bool());
  }
};

// The integer type of a d/i, u/o/x or n conversion by its modifier; null when
// the modifier is not allowed.
type_t int_by_lenmod(list_t<char> lm, type_t none, type_t l, type_t h, type_t hh) {
  if (lm == nullptr) return none;
  if (is(lm, "l")) return l;
  if (is(lm, "h")) return h;
  if (is(lm, "hh")) return hh;
  return nullptr;
}

// Reports a refused conversion; false, which ends the scan.
template <class... A>
bool refuse(seg_t loc, string_t fmt, A... args) {
  Omb_Formatstr_err_null(loc, fmt, args...);
  return false;
}

// The refusal of a modifier that the conversion c takes no type with.
bool refuse_lenmod(seg_t loc, list_t<char> lm, char c) {
  return refuse(loc, Omb_lit("length modifier '%s' is not allowed with %%%c"), Omb_String_pa(text(lm)), Omb_Int_pa(c));
}

// Scans a format for its conversions: parse reads the one after each percent
// sign, and describe puts the types it takes in front of *rev or reports its
// refusal and answers false. The first error ends the scan with the empty list.
template <class Conv, class Describe>
list_t<type_t> scan_format(string_t s, seg_t loc, opt_t<Conv> (*parse)(region_t, string_t, int), Describe describe) {
  Omb_Region_scope scratch;
  list_t<type_t> rev = nullptr;  // newest first
  int n = static_cast<int>(Omb_strlen(s));
  for (int i = 0; i < n; ++i) {
    if (s.curr[i] != '%') continue;
    opt_t<Conv> o = parse(scratch, s, i + 1);
    if (o == nullptr) return Omb_Formatstr_err_null(loc, Omb_lit("bad format string"));
    Conv cv = o->v;
    i = cv->next - 1;
    if (unsupported_lenmod(cv->lenmod))
      return Omb_Formatstr_err_null(loc, Omb_lit("length modifier '%c' is not supported"), Omb_Int_pa(cv->lenmod->hd));
    if (!describe(cv, &rev)) return nullptr;
  }
  return Omb_List_imp_rev(rev);
}

}  // namespace

opt_t<conversionspec_t> Omb_Formatstr_parse_conversionspecification(region_t r, string_t s, int i) {
  int n = static_cast<int>(Omb_strlen(s));
  if (i < 0 || i >= n) return nullptr;
  CharList flags{r}, width{r}, prec{r}, lm{r};
  for (; i < n && is_flag(s.curr[i]); ++i) flags.add(s.curr[i]);
  if (i >= n) return nullptr;
  if (s.curr[i] == '*') {
    width.add('*');
    ++i;
  } else {
    for (; i < n && std::isdigit(static_cast<unsigned char>(s.curr[i])); ++i) width.add(s.curr[i]);
  }
  if (i >= n) return nullptr;
  if (s.curr[i] == '.') {
    prec.add('.');
    ++i;
    if (i >= n) return nullptr;
    if (s.curr[i] == '*') {
      prec.add('*');
      ++i;
    } else {
      for (; i < n && std::isdigit(static_cast<unsigned char>(s.curr[i])); ++i) prec.add(s.curr[i]);
    }
    if (i >= n) return nullptr;
  }
  char c;
  if (!read_conversion(s, n, &i, &lm, &c)) return nullptr;
  auto *cs = Omb_rnew<Omb_Formatstr_ConversionSpec>(r, flags.done(), width.done(), prec.done(), lm.done(), c, i + 1);
  return Omb_rnew<Omb_Core_Opt<conversionspec_t>>(r, cs);
}

opt_t<inputformat_t> Omb_Formatstr_parse_inputformat(region_t r, string_t s, int i) {
  int n = static_cast<int>(Omb_strlen(s));
  if (i < 0 || i >= n) return nullptr;
  int suppress = 0;
  if (s.curr[i] == '*') {
    suppress = 1;
    ++i;
    if (i >= n) return nullptr;
  }
  CharList width{r}, lm{r};
  for (; i < n && std::isdigit(static_cast<unsigned char>(s.curr[i])); ++i) width.add(s.curr[i]);
  if (i >= n) return nullptr;
  char c;
  if (s.curr[i] == '[') {
    // A scan set: an optional ^, then the characters up to the closing
    // bracket, of which a ] right after the opening (or after ^) is one.
    c = '[';
    ++i;
    if (i < n && s.curr[i] == '^') ++i;
    if (i < n && s.curr[i] == ']') ++i;
    while (i < n && s.curr[i] != ']') ++i;
    if (i >= n) return nullptr;
  } else if (!read_conversion(s, n, &i, &lm, &c)) {
    return nullptr;
  }
  auto *f = Omb_rnew<Omb_Formatstr_InputFormat>(r, suppress, width.done(), lm.done(), c, i + 1);
  return Omb_rnew<Omb_Core_Opt<inputformat_t>>(r, f);
}

list_t<type_t> Omb_Formatstr_verr_null(seg_t loc, string_t fmt, Omb_pargs args) {
  Omb_Warn_verr(loc, fmt, args);
  return nullptr;
}

list_t<type_t> Omb_Formatstr_get_format_types(Tenv *te, string_t s, bool is_C_call, seg_t loc) {
  Fresh fresh{te};
  return scan_format(s, loc, Omb_Formatstr_parse_conversionspecification, [&](conversionspec_t cs, list_t<type_t> *rev) {
    list_t<char> flags = cs->flags, width = cs->width, prec = cs->precision, lm = cs->lenmod;
    char c = cs->conv;
    if (is(width, "*")) *rev = Omb_List_cons(Omb_Absyn_sint_type, *rev);
    if (is(prec, ".*")) *rev = Omb_List_cons(Omb_Absyn_sint_type, *rev);
    type_t t = nullptr;
    switch (c) {
      case '%':
        if (flags != nullptr)
          return refuse(loc, Omb_lit("flags '%s' not allowed with %%%%"), Omb_String_pa(text(flags)));
        if (width != nullptr)
          return refuse(loc, Omb_lit("width '%s' not allowed with %%%%"), Omb_String_pa(text(width)));
        if (prec != nullptr)
          return refuse(loc, Omb_lit("precision '%s' not allowed with %%%%"), Omb_String_pa(text(prec)));
        if (lm != nullptr)
          return refuse(loc, Omb_lit("length modifier '%s' not allowed with %%%%"), Omb_String_pa(text(lm)));
        return true;
      case 'd':
      case 'i':
        if (has(flags, '#')) return refuse(loc, Omb_lit("flag '#' is not valid with %%%c"), Omb_Int_pa(c));
        t = int_by_lenmod(lm, Omb_Absyn_sint_type, Omb_Absyn_slong_type, Omb_Absyn_sshort_type, Omb_Absyn_schar_type);
        break;
      case 'u':
        if (has(flags, '#')) return refuse(loc, Omb_lit("Flag '#' not valid with %%u"));
        [[fallthrough]];
      case 'o':
      case 'x':
      case 'X':
        t = int_by_lenmod(lm, Omb_Absyn_uint_type, Omb_Absyn_ulong_type, Omb_Absyn_ushort_type, Omb_Absyn_uchar_type);
        break;
      case 'a':
      case 'A':
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
        // A float argument arrives as a double, so l changes nothing; L asks for a long double.
        t = lm == nullptr || is(lm, "l") ? Omb_Absyn_double_type : is(lm, "L") ? Omb_Absyn_long_double_type : nullptr;
        break;
      case 'c':
        for (list_t<char> f = flags; f; f = f->tl)
          if (f->hd == '#' || f->hd == '0')
            return refuse(loc, Omb_lit("flag '%c' not allowed with %%c"), Omb_Int_pa(f->hd));
        if (lm != nullptr)
          return refuse(loc, Omb_lit("length modifier '%s' not allowed with %%c"), Omb_String_pa(text(lm)));
        if (prec != nullptr)
          return refuse(loc, Omb_lit("precision '%s' not allowed with %%c"), Omb_String_pa(text(prec)));
        t = Omb_Absyn_sint_type;
        break;
      case 's':
        for (list_t<char> f = flags; f; f = f->tl)
          if (f->hd != '-') return refuse(loc, Omb_lit("a flag not allowed with %%s"));
        if (lm != nullptr) return refuse(loc, Omb_lit("length modifiers not allowed with %%s"));
        t = is_C_call ? fresh.at(Omb_Absyn_char_type, Omb_Absyn_const_tqual(0), Omb_Absyn_true_type)
                      : fresh.fat(Omb_Absyn_char_type, Omb_Absyn_const_tqual(0));
        break;
      case 'p': t = Omb_Absyn_uint_type; break;
      case 'n': {
        for (list_t<char> f = flags; f; f = f->tl)
          if (f->hd == '#' || f->hd == '0')
            return refuse(loc, Omb_lit("flag '%c' not allowed with %%n"), Omb_Int_pa(f->hd));
        if (prec != nullptr)
          return refuse(loc, Omb_lit("precision '%s' not allowed with %%n"), Omb_String_pa(text(prec)));
        type_t pointee =
            int_by_lenmod(lm, Omb_Absyn_sint_type, Omb_Absyn_ulong_type, Omb_Absyn_sshort_type, Omb_Absyn_schar_type);
        t = pointee == nullptr ? nullptr : fresh.at(pointee, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type);
        break;
      }
      default: return refuse(loc, Omb_lit("bad format string"));
    }
    if (t == nullptr) return refuse_lenmod(loc, lm, c);
    *rev = Omb_List_cons(t, *rev);
    return true;
  });
}

list_t<type_t> Omb_Formatstr_get_scanf_types(Tenv *te, string_t s, bool is_C_call, seg_t loc) {
  Fresh fresh{te};
  return scan_format(s, loc, Omb_Formatstr_parse_inputformat, [&](inputformat_t f, list_t<type_t> *rev) {
    list_t<char> width = f->width, lm = f->lenmod;
    char c = f->conv;
    if (f->suppress) return true;
    type_t pointee = nullptr;
    switch (c) {
      case '%':
        if (width != nullptr)
          return refuse(loc, Omb_lit("width '%s' not allowed with %%%%"), Omb_String_pa(text(width)));
        if (lm != nullptr)
          return refuse(loc, Omb_lit("length modifier '%s' not allowed with %%%%"), Omb_String_pa(text(lm)));
        return true;
      case 'd':
      case 'i':
        pointee =
            int_by_lenmod(lm, Omb_Absyn_sint_type, Omb_Absyn_slong_type, Omb_Absyn_sshort_type, Omb_Absyn_schar_type);
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        pointee =
            int_by_lenmod(lm, Omb_Absyn_uint_type, Omb_Absyn_ulong_type, Omb_Absyn_ushort_type, Omb_Absyn_uchar_type);
        break;
      case 'a':
      case 'A':
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': pointee = lm == nullptr ? Omb_Absyn_float_type : is(lm, "l") ? Omb_Absyn_double_type : nullptr; break;
      case 'n':
        pointee =
            int_by_lenmod(lm, Omb_Absyn_sint_type, Omb_Absyn_ulong_type, Omb_Absyn_sshort_type, Omb_Absyn_schar_type);
        break;
      case 'c':
      case 's':
      case '[': {
        // A modifier (l: wide characters) would make each stored character
        // wider than the char the buffer is counted in.
        if (lm != nullptr) return refuse_lenmod(loc, lm, c);
        // The dialect's own functions are given the buffer's bounds.
        if (!is_C_call) {
          *rev = Omb_List_cons(fresh.fat(Omb_Absyn_char_type, Omb_Absyn_empty_tqual(0)), *rev);
          return true;
        }
        // C's functions store as many characters as the width allows (one
        // for a c without width), and a zero after those of s and [.
        // Without a width s and [ store without end, so the width is
        // required; a width of 0 is no width. A c stores no zero, so its
        // buffer need not be zero-terminated, and must not be: the
        // characters would overwrite the terminator.
        unsigned w = width_of(width);
        if (c == 'c')
          *rev = Omb_List_cons(
              fresh.atb(Omb_Absyn_char_type, Omb_Absyn_empty_tqual(0), w == 0 ? 1 : w, Omb_Absyn_false_type), *rev);
        else if (w == 0)
          return refuse(loc, Omb_lit("unbounded %%%c"), Omb_Int_pa(c));
        else
          *rev =
              Omb_List_cons(fresh.atb(Omb_Absyn_char_type, Omb_Absyn_empty_tqual(0), w + 1, Omb_Absyn_true_type), *rev);
        return true;
      }
      case 'p': return refuse(loc, Omb_lit("%%%c is not supported"), Omb_Int_pa(c));
      default: return refuse(loc, Omb_lit("bad format string"));
    }
    if (pointee == nullptr) return refuse_lenmod(loc, lm, c);
    *rev = Omb_List_cons(fresh.at(pointee, Omb_Absyn_empty_tqual(0), Omb_Absyn_false_type), *rev);
    return true;
  });
}
