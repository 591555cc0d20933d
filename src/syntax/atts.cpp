// Attributes: the attribute family of declarations, fields and function types; parsing, comparison, merging and placement checks.
#include "atts.h"

#include "evexp.h"
#include "list.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// Turns attribute names and arguments into attribute objects, compares and combines lists of them,
// and checks that they sit where they are allowed. Attributes written without an argument are
// shared global objects, while those with one are built when parsed. The list operations rest on
// one comparison function, so a change to it alters equality, merging and the transfer of
// attributes to function types alike. Parsing reports a bad name or argument and still returns an
// attribute, so its callers can carry on. Attributes that belong to a function type move from the
// declaration to the type before the strict declaration check, which treats leftovers as an
// internal error.
Omb_Atts_Stdcall_att Omb_Atts_Stdcall_att_val = {{Omb_Atts_Stdcall_att::tag_value}};
Omb_Atts_Cdecl_att Omb_Atts_Cdecl_att_val = {{Omb_Atts_Cdecl_att::tag_value}};
Omb_Atts_Fastcall_att Omb_Atts_Fastcall_att_val = {{Omb_Atts_Fastcall_att::tag_value}};
Omb_Atts_Noreturn_att Omb_Atts_Noreturn_att_val = {{Omb_Atts_Noreturn_att::tag_value}};
Omb_Atts_Const_att Omb_Atts_Const_att_val = {{Omb_Atts_Const_att::tag_value}};
// The null expression stands for "aligned" written without an argument. Omb_Atts_attribute_cmp
// tests for it before comparing expressions.
Omb_Atts_Aligned_att Omb_Atts_Aligned_att_val = {{Omb_Atts_Aligned_att::tag_value}, nullptr};
Omb_Atts_Packed_att Omb_Atts_Packed_att_val = {{Omb_Atts_Packed_att::tag_value}};
Omb_Atts_Nocommon_att Omb_Atts_Nocommon_att_val = {{Omb_Atts_Nocommon_att::tag_value}};
Omb_Atts_Shared_att Omb_Atts_Shared_att_val = {{Omb_Atts_Shared_att::tag_value}};
Omb_Atts_Unused_att Omb_Atts_Unused_att_val = {{Omb_Atts_Unused_att::tag_value}};
Omb_Atts_Weak_att Omb_Atts_Weak_att_val = {{Omb_Atts_Weak_att::tag_value}};
Omb_Atts_Dllimport_att Omb_Atts_Dllimport_att_val = {{Omb_Atts_Dllimport_att::tag_value}};
Omb_Atts_Dllexport_att Omb_Atts_Dllexport_att_val = {{Omb_Atts_Dllexport_att::tag_value}};
Omb_Atts_No_instrument_function_att Omb_Atts_No_instrument_function_att_val = {
    {Omb_Atts_No_instrument_function_att::tag_value}};
Omb_Atts_Constructor_att Omb_Atts_Constructor_att_val = {{Omb_Atts_Constructor_att::tag_value}};
Omb_Atts_Destructor_att Omb_Atts_Destructor_att_val = {{Omb_Atts_Destructor_att::tag_value}};
Omb_Atts_No_check_memory_usage_att Omb_Atts_No_check_memory_usage_att_val = {
    {Omb_Atts_No_check_memory_usage_att::tag_value}};
Omb_Atts_Pure_att Omb_Atts_Pure_att_val = {{Omb_Atts_Pure_att::tag_value}};
Omb_Atts_Always_inline_att Omb_Atts_Always_inline_att_val = {{Omb_Atts_Always_inline_att::tag_value}};
Omb_Atts_No_throw_att Omb_Atts_No_throw_att_val = {{Omb_Atts_No_throw_att::tag_value}};

namespace {

// ---------------------------------------------------------------------------
// Services of the type algebra used by the checks

bool force_type2bool(bool def, type_t t) { return Omb_Tcutil_force_type2bool(def, t) != 0; }
bool is_bound_one(type_t b) { return Omb_Tcutil_is_bound_one(b, 0) != 0; }
bool is_noalias_pointer(list_t<Omb_Absyn_qualbnd_t> qb, type_t t) {
  return Omb_Tcutil_is_noalias_pointer(qb, t, 0) != 0;
}

// Converts each concrete object to the common base pointer so that one table can hold them all.
// The pointer refers to the global itself, so parsed attributes share it and a write through one
// would show in every use.
attribute_t as_att(Omb_Atts_Attribute &a) { return &a; }

// Pairs a spelling, without the surrounding underscores, with the shared object it yields. Two
// spellings may name one object, as "no_throw" and "nothrow" do.
struct NamedAtt {
  const char *name;
  attribute_t att;
};

// Names of the attributes without arguments, searched in this order.
const NamedAtt nullary_atts[] = {
    {"stdcall", as_att(Omb_Atts_Stdcall_att_val)},
    {"cdecl", as_att(Omb_Atts_Cdecl_att_val)},
    {"fastcall", as_att(Omb_Atts_Fastcall_att_val)},
    {"noreturn", as_att(Omb_Atts_Noreturn_att_val)},
    {"const", as_att(Omb_Atts_Const_att_val)},
    {"aligned", as_att(Omb_Atts_Aligned_att_val)},
    {"packed", as_att(Omb_Atts_Packed_att_val)},
    {"shared", as_att(Omb_Atts_Shared_att_val)},
    {"unused", as_att(Omb_Atts_Unused_att_val)},
    {"weak", as_att(Omb_Atts_Weak_att_val)},
    {"dllimport", as_att(Omb_Atts_Dllimport_att_val)},
    {"dllexport", as_att(Omb_Atts_Dllexport_att_val)},
    {"no_instrument_function", as_att(Omb_Atts_No_instrument_function_att_val)},
    {"constructor", as_att(Omb_Atts_Constructor_att_val)},
    {"destructor", as_att(Omb_Atts_Destructor_att_val)},
    {"no_check_memory_usage", as_att(Omb_Atts_No_check_memory_usage_att_val)},
    {"pure", as_att(Omb_Atts_Pure_att_val)},
    {"always_inline", as_att(Omb_Atts_Always_inline_att_val)},
    {"no_throw", as_att(Omb_Atts_No_throw_att_val)},
    {"nothrow", as_att(Omb_Atts_No_throw_att_val)},
};

// Whole-bound equality with a literal, NULs included.
bool member(attributes_t l, attribute_t a) {
  // Matches by Omb_Atts_equal_att and not by address, so two separately parsed regparm(2)
  // attributes count as the same. A null list is the empty list and gives false.
  for (; l; l = l->tl)
    if (Omb_Atts_equal_att(a, l->hd)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsing

attribute_t Omb_Atts_bad_attribute(seg_t loc) {
  // Reports the error but returns the cdecl object, so callers need no null check. Later steps
  // cannot tell it from a cdecl that was really written.
  Omb_Warn_err(loc, Omb_lit("unrecognized attribute"));
  return &Omb_Atts_Cdecl_att_val;
}

// Strips one pair of double underscores if present, then takes the first table entry whose name
// matches, so the table needs only the plain spelling.
attribute_t Omb_Atts_parse_nullary_att(seg_t loc, string_t s) {
  std::size_t n = s.size();
  // The size counts the terminating NUL, so the last two characters sit at n - 2 and n - 3. For
  // "__const__" n is 10 and the substring starts at 2 with length 5, giving "const". The n > 4
  // test keeps that length from going below zero.
  if (n > 4 && s[0] == '_' && s[1] == '_' && s[n - 2] == '_' && s[n - 3] == '_') s = Omb_substring(s, 2, n - 5);
  for (const NamedAtt &na : nullary_atts)
    if (Omb_strcmp(s, Omb_cstring(na.name)) == 0) return na.att;
  return Omb_Atts_bad_attribute(loc);
}

// Accepts only an expression that is already an integer constant node; nothing is evaluated here.
// After the error it returns 0, which callers cannot distinguish from a written 0.
int Omb_Atts_exp2int(seg_t loc, exp_t e) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r))
    if (c->c.tag == Omb_Absyn_Int_c_tag) return c->c.i;
  Omb_Warn_err(loc, Omb_lit("expecting integer constant"));
  return 0;
}

// Works like Omb_Atts_exp2int for string constants, but gives null after the error. The unary
// parser stores that result in the attribute without testing it.
string_t Omb_Atts_exp2string(seg_t loc, exp_t e) {
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r))
    if (c->c.tag == Omb_Absyn_String_c_tag) return c->c.str;
  Omb_Warn_err(loc, Omb_lit("expecting string constant"));
  return nullptr;
}

// Tries the kinds that take an expression or a string first, because the integer conversion
// further down would report an error for their arguments. Aligned keeps its expression
// unevaluated. The accepted spellings differ by name: the mode attribute is matched only with
// underscores, alias only without.
attribute_t Omb_Atts_parse_unary_att(seg_t aloc, string_t s, seg_t eloc, exp_t e) {
  if (Omb_zstrcmp(s, Omb_lit("aligned")) == 0 || Omb_zstrcmp(s, Omb_lit("__aligned__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Aligned_att>(e);
  if (Omb_zstrcmp(s, Omb_lit("section")) == 0 || Omb_zstrcmp(s, Omb_lit("__section__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Section_att>(Omb_Atts_exp2string(eloc, e));
  if (Omb_zstrcmp(s, Omb_lit("__mode__")) == 0) return Omb_Absyn_mk<Omb_Atts_Mode_att>(Omb_Atts_exp2string(eloc, e));
  if (Omb_zstrcmp(s, Omb_lit("alias")) == 0) return Omb_Absyn_mk<Omb_Atts_Alias_att>(Omb_Atts_exp2string(eloc, e));
  // The integer argument is read (and its error reported) before the name is known.
  int n = Omb_Atts_exp2int(eloc, e);
  if (Omb_zstrcmp(s, Omb_lit("regparm")) == 0 || Omb_zstrcmp(s, Omb_lit("__regparm__")) == 0) {
    // The cast folds both limits into one test: -1 becomes a huge unsigned value and fails just as
    // 4 does. The attribute is still built with the given number after the error.
    if (static_cast<unsigned>(n) > 3) Omb_Warn_err(eloc, Omb_lit("regparm requires value between 0 and 3"));
    return Omb_Absyn_mk<Omb_Atts_Regparm_att>(n);
  }
  if (Omb_zstrcmp(s, Omb_lit("initializes")) == 0 || Omb_zstrcmp(s, Omb_lit("__initializes__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Initializes_att>(n);
  if (Omb_zstrcmp(s, Omb_lit("noliveunique")) == 0 || Omb_zstrcmp(s, Omb_lit("__noliveunique__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Noliveunique_att>(n);
  if (Omb_zstrcmp(s, Omb_lit("consume")) == 0 || Omb_zstrcmp(s, Omb_lit("__consume__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Consume_att>(n);
  // An unknown name with a non-integer argument gets two errors, one for the argument at eloc and
  // this one for the name at aloc.
  return Omb_Atts_bad_attribute(aloc);
}

// Checks the attribute name before the format type, so a wrong name gives a single error. Both
// indexes are stored as given, with no range check here.
attribute_t Omb_Atts_parse_format_att(seg_t loc, seg_t, string_t s, string_t ft, int format_index,
                                      int first_arg_index) {
  if (Omb_zstrcmp(s, Omb_lit("format")) != 0 && Omb_zstrcmp(s, Omb_lit("__format__")) != 0)
    return Omb_Atts_bad_attribute(loc);
  if (Omb_zstrcmp(ft, Omb_lit("printf")) == 0 || Omb_zstrcmp(ft, Omb_lit("__printf__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Format_att>(Omb_Atts_Printf_ft, format_index, first_arg_index);
  if (Omb_zstrcmp(ft, Omb_lit("scanf")) == 0 || Omb_zstrcmp(ft, Omb_lit("__scanf__")) == 0)
    return Omb_Absyn_mk<Omb_Atts_Format_att>(Omb_Atts_Scanf_ft, format_index, first_arg_index);
  Omb_Warn_err(loc, Omb_lit("unrecognized format type"));
  return &Omb_Atts_Cdecl_att_val;
}

// ---------------------------------------------------------------------------
// Comparison and lists

int Omb_Atts_attribute_case_number(attribute_t a) { return a->tag > 26 ? 27 : a->tag; }

// Gives a negative, zero or positive result. For the kinds with a case below, equal tags lead on
// to a comparison of the arguments; otherwise the case numbers decide.
int Omb_Atts_attribute_cmp(attribute_t a, attribute_t b) {
  if (a->tag == b->tag) {
    switch (a->tag) {
      case Omb_Atts_Regparm_att::tag_value:
        return Omb_Core_intcmp(static_cast<Omb_Atts_Regparm_att *>(a)->n, static_cast<Omb_Atts_Regparm_att *>(b)->n);
      case Omb_Atts_Initializes_att::tag_value:
        return Omb_Core_intcmp(static_cast<Omb_Atts_Initializes_att *>(a)->i,
                               static_cast<Omb_Atts_Initializes_att *>(b)->i);
      case Omb_Atts_Aligned_att::tag_value: {
        exp_opt_t e1 = static_cast<Omb_Atts_Aligned_att *>(a)->e, e2 = static_cast<Omb_Atts_Aligned_att *>(b)->e;
        // Settles the null cases before Omb_Evexp_exp_cmp is called, so it gets two real
        // expressions. Plain "aligned" sorts before "aligned(8)", and two plain ones are equal.
        if (e1 == e2) return 0;
        if (e1 == nullptr) return -1;
        if (e2 == nullptr) return 1;
        return Omb_Evexp_exp_cmp(e1, e2);
      }
      case Omb_Atts_Section_att::tag_value:
        return Omb_strcmp(static_cast<Omb_Atts_Section_att *>(a)->name, static_cast<Omb_Atts_Section_att *>(b)->name);
      case Omb_Atts_Format_att::tag_value: {
        auto *f1 = static_cast<Omb_Atts_Format_att *>(a);
        auto *f2 = static_cast<Omb_Atts_Format_att *>(b);
        // The first difference decides: format type, then format index, then first argument index.
        // Printf with 1, 2 and printf with 1, 3 differ only at the last step.
        int c = Omb_Core_intcmp(f1->ft, f2->ft);
        if (c != 0) return c;
        c = Omb_Core_intcmp(f1->format_index, f2->format_index);
        if (c != 0) return c;
        return Omb_Core_intcmp(f1->first_arg_index, f2->first_arg_index);
      }
      default: break;
    }
  }
  return Omb_Core_intcmp(Omb_Atts_attribute_case_number(a), Omb_Atts_attribute_case_number(b));
}

bool Omb_Atts_equal_att(attribute_t a, attribute_t b) { return Omb_Atts_attribute_cmp(a, b) == 0; }

// Compares the lists as sets by testing inclusion both ways, so order and repeats do not matter:
// cdecl, cdecl, pure equals pure, cdecl. One direction alone would accept a proper subset.
bool Omb_Atts_same_atts(attributes_t a, attributes_t b) {
  for (auto l = a; l; l = l->tl)
    if (!member(b, l->hd)) return false;
  for (auto l = b; l; l = l->tl)
    if (!member(a, l->hd)) return false;
  return true;
}

bool Omb_Atts_is_regparm0_att(attribute_t a) {
  auto *r = Omb_Absyn_dyn<Omb_Atts_Regparm_att>(a);
  return r != nullptr && r->n == 0;
}

// Set equality like Omb_Atts_same_atts, except that regparm(0) is skipped on both sides. A list
// with only regparm(0) is therefore equivalent to an empty one, while regparm(1) must appear in
// both.
bool Omb_Atts_equiv_fn_atts(attributes_t a, attributes_t b) {
  for (auto l = a; l; l = l->tl)
    if (!Omb_Atts_is_regparm0_att(l->hd) && !member(b, l->hd)) return false;
  for (auto l = b; l; l = l->tl)
    if (!Omb_Atts_is_regparm0_att(l->hd) && !member(a, l->hd)) return false;
  return true;
}

// The test is directional, so the argument order matters. The first list may have extra noreturn,
// initializes or pure attributes, and the second may have extra consume ones; everything else must
// appear in both. With noreturn only in a the result is true, but with noreturn only in b it is
// false.
bool Omb_Atts_sub_attributes(attributes_t a, attributes_t b) {
  for (auto l = a; l; l = l->tl) {
    int t = l->hd->tag;
    if (t == Omb_Atts_Noreturn_att::tag_value || t == Omb_Atts_Initializes_att::tag_value ||
        t == Omb_Atts_Pure_att::tag_value)
      continue;
    if (!member(b, l->hd)) return false;
  }
  for (auto l = b; l; l = l->tl) {
    if (l->hd->tag == Omb_Atts_Consume_att::tag_value) continue;
    if (!member(a, l->hd)) return false;
  }
  return true;
}

// Puts the attributes found only in a, in reverse order, before a copy of b. Merging p, q with q,
// r gives p, q, r, and merging p, q with r gives q, p, r. Repeats inside a single list are kept.
attributes_t Omb_Atts_merge_attributes(attributes_t a, attributes_t b) {
  attributes_t extra = nullptr;  // reversed as it is built
  for (auto l = a; l; l = l->tl)
    if (!member(b, l->hd)) extra = Omb_List_cons(l->hd, extra);
  return Omb_List_imp_append(extra, Omb_List_copy(b));
}

// Decides which attributes live on the function type and not on the declaration.
// Omb_Atts_transfer_fn_type_atts and Omb_Atts_check_fndecl_atts both rely on it, so a new
// function-type kind must be added here to be moved; the default leaves it on the declaration.
bool Omb_Atts_fntype_att(attribute_t a) {
  switch (a->tag) {
    case Omb_Atts_Regparm_att::tag_value:
    case Omb_Atts_Stdcall_att::tag_value:
    case Omb_Atts_Cdecl_att::tag_value:
    case Omb_Atts_Fastcall_att::tag_value:
    case Omb_Atts_Noreturn_att::tag_value:
    case Omb_Atts_Const_att::tag_value:
    case Omb_Atts_Format_att::tag_value:
    case Omb_Atts_Initializes_att::tag_value:
    case Omb_Atts_Noliveunique_att::tag_value:
    case Omb_Atts_Consume_att::tag_value:
    case Omb_Atts_Pure_att::tag_value:
    case Omb_Atts_Always_inline_att::tag_value:
    case Omb_Atts_No_throw_att::tag_value: return true;
    default: return false;
  }
}

namespace {
// Selects the kinds that Omb_Atts_atts2c leaves out. Other function-type attributes, such as pure,
// always_inline and the calling conventions, are kept.
bool dropped_in_c(attribute_t a) {
  switch (a->tag) {
    case Omb_Atts_Noreturn_att::tag_value:
    case Omb_Atts_Const_att::tag_value:
    case Omb_Atts_Format_att::tag_value:
    case Omb_Atts_Initializes_att::tag_value:
    case Omb_Atts_Noliveunique_att::tag_value:
    case Omb_Atts_Consume_att::tag_value:
    case Omb_Atts_No_throw_att::tag_value: return true;
    default: return false;
  }
}
}  // namespace

// Builds a new list from the kept attributes, leaving the input cells alone. Consing reverses the
// order, so the final reversal restores it.
attributes_t Omb_Atts_atts2c(attributes_t atts) {
  attributes_t r = nullptr;
  for (; atts; atts = atts->tl)
    if (!dropped_in_c(atts->hd)) r = Omb_List_cons(atts->hd, r);
  return Omb_List_imp_rev(r);
}

// Follows any depth of pointers down to a function type, so a pointer to a noreturn function also
// counts. Any other type gives false.
bool Omb_Atts_is_noreturn_fn_type(type_t t) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c)) return Omb_Atts_is_noreturn_fn_type(p->elt_type);
  if (auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(c)) {
    for (auto l = f->i.attributes; l; l = l->tl)
      if (l->hd->tag == Omb_Atts_Noreturn_att::tag_value) return true;
  }
  return false;
}

// Changes the function type in place, so whoever shares that type object sees the added
// attributes. Given weak, noreturn, unused, it adds noreturn to the type and returns unused, weak:
// the remainder comes back reversed.
attributes_t Omb_Atts_transfer_fn_type_atts(type_t t, attributes_t atts) {
  auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(t));
  // f is not tested again below, so the code depends on this call not returning when t is no
  // function type.
  if (f == nullptr) Omb_Warn_impos2(Omb_lit("transfer_fn_type_atts"));
  attributes_t others = nullptr;
  for (; atts; atts = atts->tl) {
    attribute_t a = atts->hd;
    if (Omb_Atts_fntype_att(a)) {
      // The membership test keeps an attribute the type already has from being added twice.
      if (!member(f->i.attributes, a)) f->i.attributes = Omb_List_cons(a, f->i.attributes);
    } else {
      others = Omb_List_cons(a, others);
    }
  }
  return others;
}

// ---------------------------------------------------------------------------
// Placement checks

void Omb_Atts_check_fndecl_atts(seg_t loc, attributes_t atts, bool allow_fn_type_atts) {
  // Stops at the first aligned or packed attribute, so at most one such error is reported per
  // call. With allow_fn_type_atts false, the caller must already have moved function-type
  // attributes to the type.
  for (; atts; atts = atts->tl) {
    attribute_t a = atts->hd;
    if (a->tag == Omb_Atts_Aligned_att::tag_value || a->tag == Omb_Atts_Packed_att::tag_value) {
      Omb_Warn_err2(loc, Omb_lit("bad attribute "), a, Omb_lit(" in function declaration"));
      return;
    }
    if (!allow_fn_type_atts && Omb_Atts_fntype_att(a))
      Omb_Warn_impos2(Omb_lit("function-type att in function variable declaration"));
  }
}

// Accepts only the kinds listed in the switch and keeps going after an error, so each misplaced
// attribute gets its own message. A new variable attribute is rejected until it is added here.
void Omb_Atts_check_variable_atts(seg_t loc, vardecl_t vd, attributes_t atts) {
  for (; atts; atts = atts->tl) {
    switch (atts->hd->tag) {
      case Omb_Atts_Aligned_att::tag_value:
      case Omb_Atts_Section_att::tag_value:
      case Omb_Atts_Nocommon_att::tag_value:
      case Omb_Atts_Shared_att::tag_value:
      case Omb_Atts_Unused_att::tag_value:
      case Omb_Atts_Weak_att::tag_value:
      case Omb_Atts_Dllimport_att::tag_value:
      case Omb_Atts_Dllexport_att::tag_value: continue;
      default: Omb_Warn_err2(loc, Omb_lit("bad attribute "), atts->hd, Omb_lit(" for variable "), vd);
    }
  }
}

void Omb_Atts_check_field_atts(seg_t loc, var_t fn, attributes_t atts) {
  for (; atts; atts = atts->tl) {
    int t = atts->hd->tag;
    // Fields take just these two kinds; the rest are reported one by one.
    if (t == Omb_Atts_Aligned_att::tag_value || t == Omb_Atts_Packed_att::tag_value) continue;
    Omb_Warn_err2(loc, Omb_lit("bad attribute "), atts->hd, Omb_lit(" on "), *fn);
  }
}

// Parameter numbers start at 1, so with two parameters 1 and 2 pass while 0 and 3 are reported.
// With no parameters every index fails.
bool Omb_Atts_fnTypeAttsRangeOK(seg_t loc, int i, int nargs, attribute_t att) {
  if (0 < i && i <= nargs) return true;
  Omb_Warn_err2(loc, att, Omb_lit(" has an out-of-range index"));
  return false;
}

// Each pair holds the parameter numbers seen so far and the attribute name for messages. Only b's
// numbers are searched; a supplies just its name.
void Omb_Atts_fnTypeAttsOverlap(seg_t loc, int i, Omb_Core_pair<list_t<int>, string_t> a,
                                Omb_Core_pair<list_t<int>, string_t> b) {
  if (Omb_List_memq(b.f0, i))
    Omb_Warn_err(loc, Omb_lit("incompatible %s() and %s() attributes on parameter %d"), Omb_String_pa(a.f1),
                 Omb_String_pa(b.f1), Omb_Int_pa(i));
}

// Walks the attributes once, recording which parameters each kind has named. A conflict shows up
// when the later attribute of the pair is reached, so their order does not matter. With
// initializes(1) then consume(1), the second finds 1 in the initializes list and reports it.
void Omb_Atts_fnTypeAttsOK(seg_t loc, type_t t) {
  auto *f = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(t));
  if (f == nullptr) Omb_Warn_impos2(Omb_lit("fnTypeAttsOK: not a function type"));
  int nargs = Omb_List_length(f->i.args);
  // Turns the 1-based attribute index into the 0-based tuple position, so parameter 1 is field 0.
  // Callers must pass Omb_Atts_fnTypeAttsRangeOK first, or the lookup would go outside the
  // argument list.
  auto param_type = [&](int i) { return Omb_Absyn_compress(Omb_Absyn_lookup_tuple_field(f->i.args, i - 1)->f2); };
  Omb_Core_pair<list_t<int>, string_t> init = {nullptr, Omb_lit("initializes")};
  Omb_Core_pair<list_t<int>, string_t> nolive = {nullptr, Omb_lit("noliveunique")};
  Omb_Core_pair<list_t<int>, string_t> consume = {nullptr, Omb_lit("consume")};
  // A noliveunique or consume parameter: not also initialized, and a unique pointer.
  auto unique_param = [&](int i, Omb_Core_pair<list_t<int>, string_t> &mine, string_t not_unique) {
    // Only the initializes list is searched, so noliveunique and consume may name the same
    // parameter.
    Omb_Atts_fnTypeAttsOverlap(loc, i, mine, init);
    if (!is_noalias_pointer(f->i.qual_bnd, param_type(i))) Omb_Warn_err(loc, not_unique);
    mine.f0 = Omb_List_cons(i, mine.f0);
  };
  for (auto l = f->i.attributes; l; l = l->tl) {
    attribute_t att = l->hd;
    switch (att->tag) {
      case Omb_Atts_Initializes_att::tag_value: {
        int i = static_cast<Omb_Atts_Initializes_att *>(att)->i;
        // An index out of range has no parameter type to look up, so the attribute is dropped
        // after its error and not recorded.
        if (!Omb_Atts_fnTypeAttsRangeOK(loc, i, nargs, att)) break;
        Omb_Atts_fnTypeAttsOverlap(loc, i, init, nolive);
        Omb_Atts_fnTypeAttsOverlap(loc, i, init, consume);
        type_t pt = param_type(i);
        string_t head = Omb_lit("initializes attribute allowed only on");
        if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(pt)) {
          // The three pointer tests are independent, so one parameter can draw several errors.
          if (force_type2bool(false, p->nullable)) Omb_Warn_err2(loc, head, Omb_lit(" non-null pointers"));
          if (!is_bound_one(p->bounds)) Omb_Warn_err2(loc, head, Omb_lit(" pointers of size 1"));
          if (force_type2bool(false, p->zero_term))
            Omb_Warn_err2(loc, head, Omb_lit(" pointers to non-zero-terminated arrays"));
        } else {
          Omb_Warn_err2(loc, head, Omb_lit(" pointers"));
        }
        // Recorded even after a type error, so a later noliveunique or consume on this parameter
        // is still reported as incompatible.
        init.f0 = Omb_List_cons(i, init.f0);
        break;
      }
      case Omb_Atts_Noliveunique_att::tag_value: {
        int i = static_cast<Omb_Atts_Noliveunique_att *>(att)->i;
        if (Omb_Atts_fnTypeAttsRangeOK(loc, i, nargs, att))
          unique_param(i, nolive, Omb_lit("noliveunique allowed only on unique pointers"));
        break;
      }
      case Omb_Atts_Consume_att::tag_value: {
        int i = static_cast<Omb_Atts_Consume_att *>(att)->i;
        if (Omb_Atts_fnTypeAttsRangeOK(loc, i, nargs, att))
          unique_param(i, consume, Omb_lit("consume allowed only on unique pointers"));
        break;
      }
      default: break;
    }
  }
}
