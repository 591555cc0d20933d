// Well-formedness of types: kinds, bounds, regions and defaults of one type and of function types, settled in place, and the free type variables found on the way.
#include "tctyp_parts.h"

#include <algorithm>
#include <optional>
#include <string>

#include "absynpp.h"
#include "atts.h"
#include "evexp.h"
#include "fieldnames.h"
#include "flags.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tc.h"
#include "tcexp.h"
#include "tcutil.h"
#include "unify.h"
#include "warn.h"

namespace {

bool leq(kind_t a, kind_t b) { return Omb_Kinds_kind_leq(a, b); }

kindbound_t less_kb(kind_t k) { return Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), k); }
opt_t<kindbound_t> some_kb(kindbound_t kb) { return Omb_new<Omb_Core_Opt<kindbound_t>>(kb); }

// The shared option of exactly k. The kinds' own conversion answers the box
// kind for the boolean kind, which would give a boolean evar a kind that the
// final kind check then rejects where a boolean is expected.
opt_t<kind_t> kind_opt(kind_t k) {
  if (k->kind == Omb_Absyn_BoolKind && k->aliashint == Omb_Absyn_NoHint) return Omb_Kinds_boolko;
  return Omb_Kinds_kind_to_opt(k);
}

// The kind of an evar or cvar narrows to the expected one when that is tighter.
void narrow(opt_t<kind_t> &kind, kind_t expected) {
  if (kind == nullptr) {
    kind = kind_opt(expected);
    return;
  }
  if (leq(expected, kind->v) && !leq(kind->v, expected)) kind = kind_opt(expected);
}

// q's real constness is that of the typedef u stands for, when it is one.
void fix_const(seg_t loc, tqual_t &q, type_t u) {
  q.real_const = Omb_Tcutil_extract_const_from_typedef(loc, q.print_const, u);
}

TctypEnv final_kind_check(TctypEnv env, kind_t expected, type_t t) {
  kind_t k = Omb_Tcutil_type_kind(t);
  if (!leq(k, expected)) Omb_Warn_err2(env.loc, "type ", t, " has kind ", k, " but as used here needs kind ", expected);
  return env;
}

// An alias-qualifier variable left to inference: aqual_t<evar, bound>.
Omb_Absyn_AppType *aqual_var_over_evar(type_t q) {
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(q);
  if (a == nullptr || !Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con) || a->args == nullptr) return nullptr;
  return Omb_Absyn_is<Omb_Absyn_Evar>(a->args->hd) ? a : nullptr;
}

// An expression inside a type, checked where valueof_t is allowed; false
// when it was not checked. Outside a function an expression whose checking
// needs a function environment (a call, a block) is reported here and left
// without a type, so the caller must not look at it further.
bool check_type_exp(TctypEnv &env, exp_t e) {
  try {
    Omb_Tcexp_tcExp(Omb_Tcenv_allow_valueof(env.te), nullptr, e);
    return true;
  } catch (const Omb_Tcenv_Env_error &) {
    Omb_Warn_err2(env.loc, "expression inside type may only be used inside a function");
    return false;
  }
}

// An expression inside a type must be one that the substitution of type
// variables can rewrite; another form (an assignment, an increment, a
// block, ...) is reported. True when it was.
bool report_non_type_level(exp_t e) {
  exp_t bad = Omb_Tcutil_non_type_level_exp(e);
  if (bad == nullptr) return false;
  Omb_Warn_err2(bad->loc, "expression inside type is not type-level: ", bad);
  return true;
}

// The types inside a type-level expression are checked; one that is not
// type-level is reported and not walked.
TctypEnv check_type_level(TctypEnv env, exp_t e) {
  if (report_non_type_level(e)) return env;
  return Omb_Tctyp_i_check_type_level_exp(env, e);
}

TctypEnv check_var(TctypEnv env, kind_t expected, tvar_t tv, bool put_in_effect) {
  if (auto *u = Omb_Absyn_dyn<Omb_Absyn_Unknown_kb>(Omb_Kinds_compress_kb(tv->kind)))
    u->ref = some_kb(less_kb(expected));
  env.kind_env = Omb_Tctyp_add_free_tvar(env.loc, env.kind_env, tv, env.allow_aqual_bounds);
  env.free_vars = Omb_Tctyp_fast_add_free_tvar_bool(env.free_vars, tv, put_in_effect);
  if (auto *l = Omb_Absyn_dyn<Omb_Absyn_Less_kb>(Omb_Kinds_compress_kb(tv->kind)); l && leq(expected, l->upper))
    l->ref = some_kb(less_kb(expected));
  return env;
}

TctypEnv check_evar(TctypEnv env, kind_t expected, type_t t, Omb_Absyn_Evar *ev, bool put_in_effect) {
  narrow(ev->kind, expected);
  Omb_Absyn_KindQual want = expected->kind;
  bool may_default = !env.te->generalize_evars;
  if (env.in_return_type && env.generalize_free_evars && may_default) {
    if (want == Omb_Absyn_EffKind) {
      ev->ref = Omb_Absyn_heap_rgn_type;
      return env;
    }
    if (want == Omb_Absyn_AqualKind) {
      ev->ref = Omb_Absyn_al_qual_type;
      return env;
    }
  }
  if (env.aliasable_aqual_evars && want == Omb_Absyn_AqualKind && may_default) {
    ev->ref = Omb_Absyn_al_qual_type;
    return env;
  }
  if (!env.generalize_free_evars || want == Omb_Absyn_BoolKind || want == Omb_Absyn_PtrBndKind) {
    env.free_evars = Omb_Tctyp_add_free_evar(env.free_evars, t, put_in_effect);
    return env;
  }
  tvar_t tv = Omb_Tcutil_new_tvar(less_kb(expected));
  ev->ref = Omb_Absyn_var_type(tv);
  return check_var(env, expected, tv, put_in_effect);
}

TctypEnv check_pointer(TctypEnv env, kind_t expected, type_t t, Omb_Absyn_PointerType *p, bool allow_abs_aggr) {
  // The unique and reference-counted region shorthands stand for the heap
  // with that qualifier; an inferred qualifier gives way silently.
  type_t q = p->aqual;
  type_t r = Omb_Absyn_compress(p->rgn);
  if (Omb_Absyn_app_con<Omb_Absyn_UniqueCon>(r)) {
    p->rgn = Omb_Absyn_heap_rgn_type;
    q = Omb_Absyn_un_qual_type;
  } else if (Omb_Absyn_app_con<Omb_Absyn_RefCntCon>(r)) {
    p->rgn = Omb_Absyn_heap_rgn_type;
    q = Omb_Absyn_rc_qual_type;
  }
  if (q != p->aqual) {
    if (aqual_var_over_evar(p->aqual) == nullptr)
      Omb_Warn_warn2(env.loc, "`U and `RC shorthands override explicit aqual");
    p->aqual = q;
  }
  Omb_Tctyp_check_constrain_ptrbnd(env.loc, t, expected);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_ak, p->elt_type, true, true);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_ek, p->rgn, true, true);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_boolk, p->zero_term, false, true);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_boolk, p->nullable, false, true);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_ptrbk, p->bounds, false, allow_abs_aggr);
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_boolk, p->autoreleased, false, true);
  if (Omb_Absyn_AppType *v = aqual_var_over_evar(p->aqual)) {
    if (env.aliasable_ptr_aquals)
      p->aqual = Omb_Absyn_al_qual_type;
    else if (v->args->tl != nullptr)
      v->args->tl->hd = Omb_Absyn_rtd_qual_type;
  }
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_aqk, p->aqual, false, true);
  fix_const(env.loc, p->elt_tq, p->elt_type);
  Omb_Unify_unify(p->zero_term, Omb_Tcutil_is_char_type(p->elt_type) ? Omb_Absyn_true_type : Omb_Absyn_false_type);
  bool is_zt = Omb_Absyn_type2bool(false, p->zero_term);
  if (is_zt && !Omb_Tcutil_admits_zero(p->elt_type))
    Omb_Warn_err2(env.loc, "cannot have a pointer to zero-terminated ", p->elt_type, " elements");
  if (!Omb_Tcutil_is_cvar_type(p->bounds)) {
    exp_opt_t b = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), p->bounds);
    if (b != nullptr) {
      uint_eval_t n = Omb_Evexp_eval_const_uint_exp(b);
      if (is_zt && (!n.known || n.value == 0))
        Omb_Warn_err2(env.loc, "zero-terminated pointer cannot point to empty sequence");
    }
  }
  return env;
}

// An integer constant as the C compiler computes it: its value in two's
// complement, whether its type is long long and whether it is unsigned. The
// value of a narrower type is kept sign- or zero-extended from its 32 bits.
struct CInt {
  unsigned long long bits;
  bool wide;
  bool uns;
};

CInt c_int(unsigned long long bits, bool wide, bool uns) {
  if (!wide) bits = uns ? static_cast<unsigned>(bits) : static_cast<unsigned long long>(static_cast<int>(bits));
  return {bits, wide, uns};
}

CInt c_truth(bool b) { return c_int(b ? 1 : 0, false, false); }

// A value cut to an integer type of the given size and sign; a char or a
// short is then promoted to int.
CInt c_int_sized(unsigned long long bits, int size, bool uns) {
  switch (size) {
    case Omb_Absyn_Char_sz:
      return c_int(
          uns ? static_cast<unsigned char>(bits) : static_cast<unsigned long long>(static_cast<signed char>(bits)),
          false, false);
    case Omb_Absyn_Short_sz:
      return c_int(uns ? static_cast<unsigned short>(bits) : static_cast<unsigned long long>(static_cast<short>(bits)),
                   false, false);
    case Omb_Absyn_LongLong_sz: return c_int(bits, true, uns);
    default: return c_int(bits, false, uns);
  }
}

// The value C gives an integer constant expression, where the evaluation of
// type checking, which folds only int arithmetic, knows none: long long
// arithmetic and its casts to narrower types. Sizes, offsets and what is not
// an integer constant have no value here; nor has an operation whose result C
// leaves undefined (a division by zero, a shift by the width or more).
std::optional<CInt> c_int_value(exp_t e, int depth) {
  if (depth > 10000) return std::nullopt;
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Const_e::tag_value: {
      const cnst_t &c = static_cast<Omb_Absyn_Const_e *>(r)->c;
      bool uns = c.sign == Omb_Absyn_Unsigned;
      switch (c.tag) {
        case Omb_Absyn_Char_c_tag: return c_int_sized(static_cast<unsigned char>(c.c), Omb_Absyn_Char_sz, uns);
        case Omb_Absyn_Short_c_tag: return c_int_sized(static_cast<unsigned short>(c.s), Omb_Absyn_Short_sz, uns);
        case Omb_Absyn_Int_c_tag: return c_int_sized(static_cast<unsigned>(c.i), Omb_Absyn_Int_sz, uns);
        case Omb_Absyn_LongLong_c_tag:
          return c_int_sized(static_cast<unsigned long long>(c.ll), Omb_Absyn_LongLong_sz, uns);
        case Omb_Absyn_Null_c_tag: return c_int(0, false, false);
        default: return std::nullopt;
      }
    }
    case Omb_Absyn_Cast_e::tag_value: {
      auto *cast = static_cast<Omb_Absyn_Cast_e *>(r);
      auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(cast->t));
      auto *ic = app == nullptr ? nullptr : Omb_Absyn_dyn<Omb_Absyn_IntCon>(app->con);
      if (ic == nullptr) return std::nullopt;
      std::optional<CInt> v = c_int_value(cast->e, depth + 1);
      if (!v) return v;
      return c_int_sized(v->bits, ic->size, ic->sign == Omb_Absyn_Unsigned);
    }
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: {
      enumfield_t f = r->tag == Omb_Absyn_Enum_e::tag_value ? static_cast<Omb_Absyn_Enum_e *>(r)->ef
                                                            : static_cast<Omb_Absyn_AnonEnum_e *>(r)->ef;
      if (f == nullptr || f->tag == nullptr) return std::nullopt;
      return c_int_value(f->tag, depth + 1);
    }
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      std::optional<CInt> b = c_int_value(c->e1, depth + 1);
      if (!b) return b;
      return c_int_value(b->bits != 0 ? c->e2 : c->e3, depth + 1);
    }
    case Omb_Absyn_Primop_e::tag_value: break;
    default: return std::nullopt;
  }
  auto *p = static_cast<Omb_Absyn_Primop_e *>(r);
  if (p->es == nullptr || (p->es->tl != nullptr && p->es->tl->tl != nullptr)) return std::nullopt;
  std::optional<CInt> a = c_int_value(p->es->hd, depth + 1);
  if (!a) return a;
  if (p->es->tl == nullptr) {
    switch (p->op) {
      case Omb_Absyn_Plus: return a;
      case Omb_Absyn_Minus: return c_int(0ull - a->bits, a->wide, a->uns);
      case Omb_Absyn_Bitnot: return c_int(~a->bits, a->wide, a->uns);
      case Omb_Absyn_Not: return c_truth(a->bits == 0);
      default: return std::nullopt;
    }
  }
  std::optional<CInt> b = c_int_value(p->es->tl->hd, depth + 1);
  if (!b) return b;
  if (p->op == Omb_Absyn_Bitlshift || p->op == Omb_Absyn_Bitlrshift) {
    // A shift has the type of its left operand.
    unsigned width = a->wide ? 64 : 32;
    if ((!b->uns && static_cast<long long>(b->bits) < 0) || b->bits >= width) return std::nullopt;
    if (p->op == Omb_Absyn_Bitlshift) return c_int(a->bits << b->bits, a->wide, a->uns);
    // An unsigned int's bits are kept zero-extended, so one shift serves both widths.
    unsigned long long v = a->uns ? a->bits >> b->bits
                                  : static_cast<unsigned long long>(static_cast<long long>(a->bits) >> b->bits);
    return c_int(v, a->wide, a->uns);
  }
  // The usual arithmetic conversions: long long wins over int, and an
  // unsigned type over the signed type of its own rank.
  bool wide = a->wide || b->wide;
  bool uns = wide ? (a->wide && a->uns) || (b->wide && b->uns) : a->uns || b->uns;
  unsigned long long x = a->bits, y = b->bits;
  if (!wide && uns) x = static_cast<unsigned>(x), y = static_cast<unsigned>(y);
  auto sx = static_cast<long long>(x), sy = static_cast<long long>(y);
  switch (p->op) {
    case Omb_Absyn_Plus: return c_int(x + y, wide, uns);
    case Omb_Absyn_Minus: return c_int(x - y, wide, uns);
    case Omb_Absyn_Times: return c_int(x * y, wide, uns);
    case Omb_Absyn_Div:
    case Omb_Absyn_UDiv:
    case Omb_Absyn_Mod:
    case Omb_Absyn_UMod: {
      if (y == 0) return std::nullopt;
      bool div = p->op == Omb_Absyn_Div || p->op == Omb_Absyn_UDiv;
      if (uns) return c_int(div ? x / y : x % y, wide, uns);
      // The most negative value divided by -1 wraps to itself.
      if (sy == -1) return c_int(div ? 0ull - x : 0, wide, uns);
      return c_int(static_cast<unsigned long long>(div ? sx / sy : sx % sy), wide, uns);
    }
    case Omb_Absyn_Bitand: return c_int(x & y, wide, uns);
    case Omb_Absyn_Bitor: return c_int(x | y, wide, uns);
    case Omb_Absyn_Bitxor: return c_int(x ^ y, wide, uns);
    case Omb_Absyn_Eq: return c_truth(x == y);
    case Omb_Absyn_Neq: return c_truth(x != y);
    case Omb_Absyn_Gt:
    case Omb_Absyn_UGt: return c_truth(uns ? x > y : sx > sy);
    case Omb_Absyn_Lt:
    case Omb_Absyn_ULt: return c_truth(uns ? x < y : sx < sy);
    case Omb_Absyn_Gte:
    case Omb_Absyn_UGte: return c_truth(uns ? x >= y : sx >= sy);
    case Omb_Absyn_Lte:
    case Omb_Absyn_ULte: return c_truth(uns ? x <= y : sx <= sy);
    default: return std::nullopt;
  }
}

// The length of an array as the C compiler takes it, 0 when not known.
unsigned long long array_length(exp_t n) {
  uint_eval_t v = Omb_Evexp_eval_const_uint_exp(n);
  if (v.known) return v.value;
  std::optional<CInt> c = c_int_value(n, 0);
  if (!c) return 0;
  // A long long length past 32 bits, or a negative one, is past the limit.
  return c->wide ? c->bits : static_cast<unsigned>(c->bits);
}

// What the walk below knows of a type's layout in the C: a lower bound of its
// bytes, at most the limit plus one, and of its alignment, as the 32-bit
// target lays it out (long long, double and long double aligned to 4 in
// aggregates).
struct CLayout {
  unsigned long long size;
  unsigned long long align;
};

unsigned long long align_up(unsigned long long n, unsigned long long align) {
  return std::min((n + align - 1) / align * align, Omb_Tctyp_c_object_limit + 1);
}

bool packed(attributes_t atts) {
  return Omb_List_exists([](attribute_t a) { return a->tag == Omb_Atts_Packed_att::tag_value; }, atts);
}

// The walk of least_c_size below: budget counts the types it may still visit.
CLayout least_c_layout_within(type_t t, int &budget);

// Fields are laid out in order, each at the next offset of its alignment; the
// aggregate is padded to the largest alignment of a field. Bit-fields share
// bytes: each counts its bits, and a named one aligns the aggregate as its
// type does. Packing drops the alignment of what it covers.
CLayout least_fields_layout(aggr_kind_t kind, list_t<aggrfield_t> fs, bool is_packed, int &budget) {
  const unsigned long long past = Omb_Tctyp_c_object_limit + 1;
  bool is_union = kind == Omb_Absyn_UnionA;
  unsigned long long size = 0, field_bits = 0, align = 1;
  for (; fs; fs = fs->tl) {
    aggrfield_t f = fs->hd;
    bool field_packed = is_packed || packed(f->attributes);
    if (f->width != nullptr) {
      uint_eval_t bits = Omb_Evexp_eval_const_uint_exp(f->width);
      if (!bits.known) continue;
      if (!field_packed && Omb_strlen(*f->name) > 0)
        align = std::max(align, least_c_layout_within(f->type, budget).align);
      if (is_union)
        size = std::max(size, (bits.value + 7ull) / 8);
      else
        field_bits += bits.value;
      continue;
    }
    CLayout l = least_c_layout_within(f->type, budget);
    unsigned long long a = field_packed ? 1 : l.align;
    align = std::max(align, a);
    if (is_union) {
      size = std::max(size, l.size);
    } else {
      size = align_up(std::min(size + (field_bits + 7) / 8, past), a);
      field_bits = 0;
      size = std::min(size + l.size, past);
    }
  }
  size = std::min(size + (field_bits + 7) / 8, past);
  return {align_up(size, align), align};
}

// The layout of a declared aggregate; an abstract one counts as nothing.
CLayout aggr_layout(aggrdecl_t ad, int &budget) {
  if (ad->impl == nullptr) return {0, 1};
  return least_fields_layout(ad->kind, ad->impl->fields, packed(ad->attributes), budget);
}

CLayout least_c_layout_within(type_t t, int &budget) {
  const CLayout nothing = {0, 1};
  if (--budget < 0) return nothing;
  type_t c = Omb_Absyn_compress(t);
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value: {
      tycon_t con = static_cast<Omb_Absyn_AppType *>(c)->con;
      switch (con->tag) {
        case Omb_Absyn_IntCon::tag_value:
          switch (static_cast<Omb_Absyn_IntCon *>(con)->size) {
            case Omb_Absyn_Char_sz: return {1, 1};
            case Omb_Absyn_Short_sz: return {2, 2};
            case Omb_Absyn_LongLong_sz: return {8, 4};
            default: return {4, 4};
          }
        case Omb_Absyn_FloatCon::tag_value: {
          int kind = static_cast<Omb_Absyn_FloatCon *>(con)->kind;
          return {kind == 0 ? 4ull : kind == 1 ? 8ull : 12ull, 4};
        }
        case Omb_Absyn_EnumCon::tag_value:
        case Omb_Absyn_AnonEnumCon::tag_value: return {4, 4};
        case Omb_Absyn_AggrCon::tag_value: {
          aggr_info_t &info = static_cast<Omb_Absyn_AggrCon *>(con)->info;
          if (info.tag == Omb_Absyn_UnknownAggr_tag) return nothing;
          return aggr_layout(info.KnownAggr->v, budget);
        }
        default: return nothing;
      }
    }
    case Omb_Absyn_PointerType::tag_value: return {4, 4};
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(c);
      if (a->num_elts == nullptr) return nothing;
      unsigned long long n = array_length(a->num_elts);
      // C refuses more elements than the limit whatever their size, even none.
      if (n > Omb_Tctyp_c_object_limit) return {Omb_Tctyp_c_object_limit + 1, 1};
      if (n == 0) return nothing;
      CLayout elt = least_c_layout_within(a->elt_type, budget);
      // Both factors are at most 2^31, so the product does not overflow.
      return {std::min(n * elt.size, Omb_Tctyp_c_object_limit + 1), elt.align};
    }
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *aa = static_cast<Omb_Absyn_AnonAggrType *>(c);
      return least_fields_layout(aa->kind, aa->fields, false, budget);
    }
    default: return nothing;
  }
}

bool too_large(type_t t) { return Omb_Tctyp_least_c_size(t) > Omb_Tctyp_c_object_limit; }

// The message is formatted as one line, however long the type.
void report_too_large(seg_t loc, string_t type) {
  Omb_Warn_err(loc, Omb_lit("type %s is too large: a C object holds at most 2147483647 bytes"), Omb_String_pa(type));
}

// A type past the limit is reported once, where it is checked, and not again
// as a part of the larger types around it, so parts is whether a part of t
// (an element, a member) is already past it.
void check_c_size(seg_t loc, type_t t, bool parts) {
  if (!parts && too_large(t)) report_too_large(loc, Omb_Absynpp_typ2string(t));
}

bool some_field_too_large(list_t<aggrfield_t> fs) {
  return Omb_List_exists([](aggrfield_t f) { return too_large(f->type); }, fs);
}

TctypEnv check_array(TctypEnv env, Omb_Absyn_ArrayType *a, bool allow_abs_aggr) {
  env = Omb_Tctyp_i_check_type(env, Omb_Kinds_mk, a->elt_type, true, allow_abs_aggr);
  fix_const(env.loc, a->tq, a->elt_type);
  bool is_zt = Omb_Tcutil_force_type2bool(false, a->zero_term);
  if (is_zt && !Omb_Tcutil_admits_zero(a->elt_type))
    Omb_Warn_err2(env.loc, "cannot have a zero-terminated array of ", a->elt_type, " elements");
  if (a->num_elts == nullptr) {
    if (!is_zt) Omb_Warn_warn2(env.loc, "array bound defaults to 1 here");
    a->num_elts = Omb_Absyn_uint_exp(1, 0);
  }
  exp_t size = a->num_elts;
  if (!check_type_exp(env, size)) return env;
  // A negative length is said to be one, not read as the huge unsigned
  // number the conversion below makes of it. A long long literal of 2^63 or
  // more is no negative number: C gives it an unsigned type.
  std::optional<CInt> written = c_int_value(size, 0);
  auto *literal = Omb_Absyn_dyn<Omb_Absyn_Const_e>(size->r);
  bool negative = written && !written->uns && static_cast<long long>(written->bits) < 0 &&
                  (literal == nullptr || literal->c.tag != Omb_Absyn_LongLong_c_tag);
  if (negative) {
    std::string n = std::to_string(static_cast<long long>(written->bits));
    Omb_Warn_err(env.loc, Omb_lit("array size %s is negative"), Omb_String_pa(n.c_str()));
  }
  if (!Omb_Tcutil_coerce_uint_type(size)) Omb_Warn_err2(env.loc, "array bounds expression is not an unsigned int");
  env = check_type_level(env, size);
  Omb_Tctyp_check_complete_measures(env.te, env.loc, size, nullptr);
  uint_eval_t n = Omb_Evexp_eval_const_uint_exp(size);
  if (is_zt && n.known && n.value == 0) Omb_Warn_warn2(env.loc, "zero terminated array cannot have zero elements");
  if (n.known && n.value == 0 && Omb_Flags_tovc_r) {
    Omb_Warn_warn2(env.loc, "0-element arrays are supported only with gcc, changing to 1");
    a->num_elts = Omb_Absyn_uint_exp(1, 0);
  }
  check_c_size(env.loc, a, negative || too_large(a->elt_type));
  return env;
}

TctypEnv check_anon_aggr(TctypEnv env, Omb_Absyn_AnonAggrType *aa) {
  Omb_Fieldnames_Set seen = Omb_Fieldnames_empty(Omb_Core_heap_region);
  for (list_t<aggrfield_t> fs = aa->fields; fs; fs = fs->tl) {
    aggrfield_t f = fs->hd;
    // Unnamed fields (the empty name) are never duplicates.
    if (Omb_strlen(*f->name) != 0) {
      if (Omb_Fieldnames_member(seen, f->name)) Omb_Warn_err2(env.loc, "duplicate field ", *f->name);
      Omb_Fieldnames_add(seen, f->name);
    }
    env = Omb_Tctyp_i_check_type(env, Omb_Kinds_mk, f->type, true, false);
    fix_const(env.loc, f->tq, f->type);
    Omb_Tcutil_check_bitfield(env.loc, f->type, f->width, f->name);
    Omb_Atts_check_field_atts(env.loc, f->name, f->attributes);
    if (f->width != nullptr) Omb_Tctyp_check_complete_measures(env.te, env.loc, f->width, nullptr);
    Omb_Tc_check_alignments(env.te, env.loc, f->attributes);
    if (exp_t r = f->requires_clause) {
      if (aa->kind != Omb_Absyn_UnionA) Omb_Warn_err2(env.loc, "@requires clause is only allowed on union members");
      if (!check_type_exp(env, r)) continue;
      if (!Omb_Tcutil_is_integral(r))
        Omb_Warn_err2(env.loc, "@requires clause has type ", Omb_Warn_typeopt_wa(r->topt), " instead of integral type");
      env = check_type_level(env, r);
    }
  }
  check_c_size(env.loc, aa, some_field_too_large(aa->fields));
  return env;
}

// The walk of Omb_Tctyp_check_complete_measures.
struct MeasureWalk {
  Tenv *te;
  seg_t loc;
  qvar_t defining_enum;
};

bool incomplete_in_c(const MeasureWalk &w, type_t t, int depth) {
  if (t == nullptr || depth > 1000) return false;
  type_t c = Omb_Absyn_compress(t);
  if (auto *ec = Omb_Absyn_app_con<Omb_Absyn_EnumCon>(c))
    return w.defining_enum != nullptr && Omb_Absyn_qvar_cmp(ec->name, w.defining_enum) == 0;
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(c); ac != nullptr && w.defining_enum == nullptr) {
    if (ac->info.tag == Omb_Absyn_KnownAggr_tag) return ac->info.KnownAggr->v->impl == nullptr;
    // A name that is not found may not be resolved yet: it is not judged.
    try {
      return Omb_Tcenv_lookup_aggrdecl(w.te, w.loc, ac->info.UnknownAggr.name)->v->impl == nullptr;
    } catch (const Omb_Dict_Absent &) {
      return false;
    }
  }
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(c)) return incomplete_in_c(w, a->elt_type, depth + 1);
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(c))
    return Omb_List_exists([&](aggrfield_t f) { return incomplete_in_c(w, f->type, depth + 1); }, aa->fields);
  return false;
}

bool check_measure(MeasureWalk *w, exp_t e) {
  raw_exp_t r = e->r;
  seg_t loc = e->loc != 0 ? e->loc : w->loc;
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Sizeoftype_e>(r)) {
    if (incomplete_in_c(*w, s->t, 0))
      Omb_Warn_err2(loc, "sizeof applied to type ", s->t, " which has unknown size here");
  } else if (auto *s = Omb_Absyn_dyn<Omb_Absyn_Sizeofexp_e>(r)) {
    if (incomplete_in_c(*w, s->e->topt, 0))
      Omb_Warn_err2(loc, "sizeof applied to type ", s->e->topt, " which has unknown size here");
  } else if (auto *o = Omb_Absyn_dyn<Omb_Absyn_Offsetof_e>(r)) {
    if (incomplete_in_c(*w, o->t, 0)) Omb_Warn_err2(loc, o->t, " is not a known struct/union type");
  }
  return true;
}

}  // namespace

void Omb_Tctyp_check_complete_measures(Tenv *te, seg_t loc, exp_t e, qvar_t defining_enum) {
  MeasureWalk w{te, loc, defining_enum};
  Omb_Absyn_visit_exp([](void *p, exp_t x) { return check_measure(static_cast<MeasureWalk *>(p), x); },
                      [](void *, stmt_t) { return false; }, &w, e);
}

unsigned long long Omb_Tctyp_least_c_size(type_t t) {
  int budget = 100000;
  return least_c_layout_within(t, budget).size;
}

void Omb_Tctyp_check_aggr_c_size(seg_t loc, aggrdecl_t ad) {
  if (ad->impl == nullptr || some_field_too_large(ad->impl->fields)) return;
  if (Omb_Tctyp_least_aggr_size(ad) > Omb_Tctyp_c_object_limit)
    report_too_large(loc, Omb_Absynpp_qvar2string(ad->name));
}

unsigned long long Omb_Tctyp_least_aggr_size(aggrdecl_t ad) {
  int budget = 100000;
  return aggr_layout(ad, budget).size;
}

TctypEnv Omb_Tctyp_i_check_type(TctypEnv env, kind_t expected, type_t t, bool put_in_effect, bool allow_abs_aggr) {
  type_t c = Omb_Absyn_compress(t);
  switch (c->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(c);
      env = Omb_Tctyp_i_check_type_app(env, expected, a->con, &a->args, put_in_effect, allow_abs_aggr, t);
      break;
    }
    case Omb_Absyn_Cvar::tag_value: {
      auto *cv = static_cast<Omb_Absyn_Cvar *>(c);
      if (cv->name == nullptr) Omb_Warn_err2(env.loc, "Unnamed Cvar ", t);
      narrow(cv->kind, expected);
      break;
    }
    case Omb_Absyn_Evar::tag_value:
      env = check_evar(env, expected, t, static_cast<Omb_Absyn_Evar *>(c), put_in_effect);
      break;
    case Omb_Absyn_VarType::tag_value:
      env = check_var(env, expected, static_cast<Omb_Absyn_VarType *>(c)->tv, put_in_effect);
      break;
    case Omb_Absyn_TypeDeclType::tag_value: {
      // The declaration is entered as if written at top level; the type
      // becomes a reference to the declared name.
      auto *td = static_cast<Omb_Absyn_TypeDeclType *>(c);
      type_t named = Omb_Tcutil_copy_type(c);
      raw_type_decl_t r = td->decl->r;
      if (auto *ad = Omb_Absyn_dyn<Omb_Absyn_Aggr_td>(r)) {
        if (env.te->in_extern_c_include) ad->ad->sc = Omb_Absyn_ExternC;
        Omb_Tc_tcAggrdecl(env.te, env.loc, ad->ad);
      } else if (auto *ed = Omb_Absyn_dyn<Omb_Absyn_Enum_td>(r)) {
        if (env.te->in_extern_c_include) ed->ed->sc = Omb_Absyn_ExternC;
        Omb_Tc_tcEnumdecl(env.te, env.loc, ed->ed);
      } else {
        Omb_Tc_tcDatatypedecl(env.te, env.loc, Omb_Absyn_as<Omb_Absyn_Datatype_td>(r)->tud);
      }
      td->result = Omb_new<Omb_Core_Opt<type_t>>(named);
      return Omb_Tctyp_i_check_type(env, expected, named, put_in_effect, allow_abs_aggr);
    }
    case Omb_Absyn_PointerType::tag_value:
      env = check_pointer(env, expected, t, static_cast<Omb_Absyn_PointerType *>(c), allow_abs_aggr);
      break;
    case Omb_Absyn_ArrayType::tag_value:
      env = check_array(env, static_cast<Omb_Absyn_ArrayType *>(c), allow_abs_aggr);
      break;
    case Omb_Absyn_FnType::tag_value:
      env = Omb_Tctyp_detail::check_fn_type(env, static_cast<Omb_Absyn_FnType *>(c));
      break;
    case Omb_Absyn_AnonAggrType::tag_value: env = check_anon_aggr(env, static_cast<Omb_Absyn_AnonAggrType *>(c)); break;
    case Omb_Absyn_TypedefType::tag_value: {
      auto *tt = static_cast<Omb_Absyn_TypedefType *>(c);
      typedefdecl_t td;
      try {
        td = Omb_Tcenv_lookup_typedefdecl(env.te, env.loc, tt->name);
      } catch (const Omb_Dict_Absent &) {
        Omb_Warn_err2(env.loc, "unbound typedef name ", tt->name);
        return env;
      }
      tt->decl = td;
      env = Omb_Tctyp_check_type_inst(env, &tt->args, td->tvs, expected, allow_abs_aggr, tt->name, td);
      if (td->defn != nullptr) {
        Omb_Tctyp_check_constrain_ptrbnd(env.loc, td->defn, expected);
        Omb_Tcutil_inst_t inst = nullptr;
        types_t args = tt->args;
        for (list_t<tvar_t> tvs = td->tvs; tvs && args; tvs = tvs->tl, args = args->tl)
          inst = Omb_new<Omb_List_List<Omb_Core_pair<tvar_t, type_t> *>>(
              Omb_new<Omb_Core_pair<tvar_t, type_t>>(tvs->hd, args->hd), inst);
        tt->expansion = Omb_Tcutil_substitute(inst, td->defn);
      }
      break;
    }
    case Omb_Absyn_ValueofType::tag_value: {
      exp_t e = static_cast<Omb_Absyn_ValueofType *>(c)->e;
      if (!check_type_exp(env, e)) break;
      if (!Omb_Tcutil_coerce_uint_type(e)) Omb_Warn_err2(env.loc, "valueof_t requires an int expression");
      env = check_type_level(env, e);
      break;
    }
    case Omb_Absyn_TypeofType::tag_value: {
      exp_t e = static_cast<Omb_Absyn_TypeofType *>(c)->e;
      if (check_type_exp(env, e)) report_non_type_level(e);
      break;
    }
    default: Omb_Absyn_bad_variant(c->tag, Omb_Absyn_AppType::tag_value);
  }
  return final_kind_check(env, expected, t);
}
