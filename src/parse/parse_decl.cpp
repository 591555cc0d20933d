// Parser helpers: type specifiers folded into types, declarators applied to base types, declarations, function definitions, type variables and argument tags.
#include "parse_decl.h"

#include "atts.h"
#include "flags.h"
#include "hashtable.h"
#include "kinds.h"
#include "lex.h"
#include "list.h"
#include "currgn.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

// Turns the parsed pieces of a declaration into types and declaration nodes. Specifier words are
// gathered as flag bits, merged pairwise and then collapsed into one base type;
// Omb_Parse_apply_tms wraps that type in the modifiers of a declarator, and
// Omb_Parse_make_declarations or Omb_Parse_make_function packs the outcome. On the way, sizes and
// bounds that name a tag parameter are rewritten to refer to its type variable. Errors the parser
// can live with are reported and patched over; the others go through Omb_Parse_parse_abort, which
// throws. The enum counter and the constraint-variable table outlive a single call, and
// Omb_Parse_reset_names puts both back to their starting state.
const Omb_Parse_Exit Omb_Parse_Exit_val;
// The number the next anonymous enum gets in its made-up name; Omb_Parse_gensym_enum raises it
// after each use.
int Omb_Parse_enum_counter = 0;

namespace {

// ---------------------------------------------------------------------------
// Small builders

// The flag bits of a type specifier.
enum : unsigned char {
  // Signed and unsigned have a bit each, so that a specifier with both can be noticed later. The
  // type bit tells whether the type field was really written; without it the field is only a
  // filler. Merging never leaves both long bits set.
  signed_bit = 0x01,
  unsigned_bit = 0x02,
  short_bit = 0x04,
  long_bit = 0x08,
  long_long_bit = 0x10,
  complex_bit = 0x20,
  type_bit = 0x40,
};

const string_t msg1 = Omb_lit("at most one type may appear within a type specifier \n\t(missing ';' or ','?)");
const string_t msg2 = Omb_lit("sign specifier may appear only once within a type specifier \n\t(missing ';' or ','?)");

// The current region's name: a backquote and the letter C.
const string_t curr_rgn_name = Omb_lit("`C");

// With several bits in the mask this is true when at least one of them is set, which the collapse
// step uses to ask for "a sign" or "a size".
bool has(unsigned char flags, unsigned char bit) { return (flags & bit) != 0; }

// The int type here is a filler: since the type bit is not set, the collapse step does not read
// it.
type_specifier_t flag_spec(unsigned char flags, seg_t loc) { return type_specifier_t{flags, Omb_Absyn_sint_type, loc}; }

// The application node of t when its constructor is variant C, as written.
template <class C>
Omb_Absyn_AppType *app_of(type_t t) {
  // Only the outermost node is looked at, so an application hidden behind a typedef name gives
  // null.
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t);
  return a != nullptr && Omb_Absyn_is<C>(a->con) ? a : nullptr;
}

// The only argument of an application, or null when it has not exactly one.
type_t only_arg(Omb_Absyn_AppType *a) {
  // A null application is accepted, so the result of app_of can be passed straight in.
  return a != nullptr && a->args != nullptr && a->args->tl == nullptr ? a->args->hd : nullptr;
}

// An unsolved inference variable, or null.
Omb_Absyn_Evar *unsolved_evar(type_t t) {
  auto *ev = Omb_Absyn_dyn<Omb_Absyn_Evar>(t);
  // A variable whose ref is set already stands for another type and must not be given a second
  // one.
  return ev != nullptr && ev->ref == nullptr ? ev : nullptr;
}

// A new type variable named by a backquote and the name, of kind k.
type_t named_tvar_type(var_t name, kind_t k) {
  // The name is joined into a new box, so the box of the parameter itself stays unchanged:
  // parameter n gives a variable named `n.
  var_t n = Omb_new<string_t>(Omb_strconcat(Omb_lit("`"), *name));
  return Omb_Absyn_var_type(
      Omb_new<Omb_Absyn_Tvar>(n, -1, Omb_Kinds_kind_to_bound(k), static_cast<type_opt_t>(nullptr)));
}

// The scope of a written storage class for declarations.
scope_t scope_of(storage_class_t sc) {
  // A typedef, auto or missing storage class gives public scope, and so does register when the
  // flag turns it off. Whether a declaration is a typedef must therefore be read from the storage
  // class, not from the scope.
  switch (sc) {
    case Omb_Parse_Extern_sc: return Omb_Absyn_Extern;
    case Omb_Parse_ExternC_sc: return Omb_Absyn_ExternC;
    case Omb_Parse_Static_sc: return Omb_Absyn_Static;
    case Omb_Parse_Register_sc: return Omb_Flags_no_register ? Omb_Absyn_Public : Omb_Absyn_Register;
    case Omb_Parse_Abstract_sc: return Omb_Absyn_Abstract;
    case Omb_Parse_Typedef_sc:
    case Omb_Parse_Auto_sc:
    case Omb_Parse_None_sc:
    default: return Omb_Absyn_Public;
  }
}

// The array-size requirement n <= numelts(name) of an array parameter.
exp_t numelts_constraint(exp_t count, var_t name) {
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, name);
  exp_t numelts = Omb_Absyn_primop_exp(Omb_Absyn_Numelts, Omb_List_list<exp_t>(Omb_Absyn_var_exp(q, 0)), 0);
  // The count is copied because the array type still holds the original expression, and the two
  // trees must not share nodes. For a parameter a of 10 elements this builds 10 <= numelts(a).
  return Omb_Absyn_lte_exp(Omb_Absyn_copy_exp(count), numelts, 0);
}

// The constraint-variable table, created on first use and kept for the run.
hashtable_t<string_t *, type_t> cvmap = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Type specifiers

type_specifier_t Omb_Parse_empty_spec(seg_t loc) { return flag_spec(0, loc); }
type_specifier_t Omb_Parse_type_spec(type_t t, seg_t loc) { return type_specifier_t{type_bit, t, loc}; }
type_specifier_t Omb_Parse_signed_spec(seg_t loc) { return flag_spec(signed_bit, loc); }
type_specifier_t Omb_Parse_unsigned_spec(seg_t loc) { return flag_spec(unsigned_bit, loc); }
type_specifier_t Omb_Parse_short_spec(seg_t loc) { return flag_spec(short_bit, loc); }
type_specifier_t Omb_Parse_long_spec(seg_t loc) { return flag_spec(long_bit, loc); }
type_specifier_t Omb_Parse_complex_spec(seg_t loc) { return flag_spec(complex_bit, loc); }

// The result starts as s1, so its location is kept and s2 only adds to it; loc serves the
// messages. Merging unsigned (0x02) with long (0x08) gives 0x0A.
type_specifier_t Omb_Parse_combine_specifiers(seg_t loc, type_specifier_t s1, type_specifier_t s2) {
  unsigned char f1 = s1.flags, f2 = s2.flags;
  type_specifier_t r = s1;
  auto both = [&](unsigned char bit) { return has(f1, bit) && has(f2, bit); };
  if (both(signed_bit)) Omb_Warn_warn(loc, msg2);
  if (both(unsigned_bit)) Omb_Warn_warn(loc, msg2);
  if (both(short_bit)) Omb_Warn_warn(loc, Omb_lit("too many occurrences of short in specifiers"));
  if (both(complex_bit)) Omb_Warn_warn(loc, Omb_lit("too many occurrences of _Complex or __complex__ in specifiers"));
  // The long bits are left out of this plain union because two longs add up to a different size
  // instead of repeating one.
  r.flags |= f2 & (signed_bit | unsigned_bit | short_bit | complex_bit);

  // Two longs make long long; a third long is reported and dropped.
  bool l1 = has(f1, long_bit), l2 = has(f2, long_bit);
  bool ll1 = has(f1, long_long_bit), ll2 = has(f2, long_long_bit);
  if ((ll1 && ll2) || (ll1 && l2) || (ll2 && l1))
    Omb_Warn_warn(loc, Omb_lit("too many occurrences of long in specifiers"));
  // Long with long is 0x08 and 0x08 and becomes 0x10 without a warning. One more long then meets a
  // long long, is warned about above, and the result stays 0x10.
  bool ll = ll1 || ll2 || (l1 && l2);
  bool l = !ll && (l1 || l2);
  // Both long bits are cleared before the computed one is set. Otherwise the long bit inherited
  // from s1 would stay beside the long long bit, and the collapse step would report a size
  // conflict.
  r.flags &= static_cast<unsigned char>(~(long_bit | long_long_bit));
  if (ll) r.flags |= long_long_bit;
  if (l) r.flags |= long_bit;

  if (has(f1, type_bit) && has(f2, type_bit)) {
    // Of two written types the first one stays, since r was copied from s1.
    Omb_Warn_err(loc, msg1);
  } else if (has(f2, type_bit)) {
    r.type = s2.type;
    r.flags |= type_bit;
  }
  return r;
}

// Folds the gathered words into one type. Without a written type the words build an integer type
// by themselves; with one they adjust it if it is an integer or floating type, and are reported
// otherwise.
type_t Omb_Parse_collapse_type_specifiers(type_specifier_t ts, seg_t loc) {
  unsigned char f = ts.flags;
  bool seen_type = has(f, type_bit);
  bool seen_sign = has(f, signed_bit | unsigned_bit);
  bool seen_size = has(f, short_bit | long_bit | long_long_bit);
  bool complex = has(f, complex_bit);
  // The void type is only a filler: without a written type, the branch further down returns before
  // t is used.
  type_t t = seen_type ? ts.type : Omb_Absyn_void_type;
  sign_t sgn = Omb_Absyn_Signed;
  size_of_t sz = Omb_Absyn_Int_sz;

  if (seen_sign || seen_size) {
    // Merging warns about a repeated sign word only, so the mix of signed and unsigned is caught
    // here; after the error, unsigned wins.
    if (has(f, signed_bit) && has(f, unsigned_bit)) Omb_Warn_err(loc, msg2);
    if (has(f, unsigned_bit)) sgn = Omb_Absyn_Unsigned;
    if ((has(f, short_bit) && has(f, long_bit | long_long_bit)) || (has(f, long_bit) && has(f, long_long_bit)))
      Omb_Warn_err(loc, Omb_lit("conflicting size specifiers: short with long, or long with long long"));
    // The last size word that applies wins: long over short.
    if (has(f, short_bit)) sz = Omb_Absyn_Short_sz;
    if (has(f, long_bit)) sz = Omb_Absyn_Long_sz;
    if (has(f, long_long_bit)) sz = Omb_Absyn_LongLong_sz;
  }

  if (!seen_type) {
    // No type, sign or size was written. The complex word alone means complex double, while
    // nothing at all is warned about and read as signed int.
    if (!seen_sign && !seen_size) {
      if (complex) return Omb_Absyn_complex_type(Omb_Absyn_double_type);
      Omb_Warn_warn(loc, Omb_lit("missing type within specifier"));
    }
    // The defaults fill in what was not written: "unsigned" alone gives unsigned int, and "long"
    // alone gives signed long.
    type_t it = Omb_Absyn_int_type(sgn, sz);
    return complex ? Omb_Absyn_complex_type(it) : it;
  }

  // Typedef names are not expanded: the words must apply to the type as written.
  if (auto *a = app_of<Omb_Absyn_IntCon>(t)) {
    auto *ic = static_cast<Omb_Absyn_IntCon *>(a->con);
    sign_t s0 = ic->sign;
    size_of_t z0 = ic->size;
    // The sign is changed first and noted in s0, because the size step below builds its type from
    // s0. For "unsigned long" on int, t becomes unsigned int and then unsigned long; without the
    // note the sign would be lost.
    if (seen_sign && s0 != sgn) {
      t = Omb_Absyn_int_type(sgn, z0);
      s0 = sgn;
    }
    // A type of the wanted size is left alone, so a type that needs no change keeps its own node.
    if (seen_size && z0 != sz) t = Omb_Absyn_int_type(s0, sz);
    return complex ? Omb_Absyn_complex_type(t) : t;
  }
  if (app_of<Omb_Absyn_FloatCon>(t) != nullptr) {
    if (seen_size) t = Omb_Absyn_long_double_type;
    return complex ? Omb_Absyn_complex_type(t) : t;
  }
  if (seen_sign) Omb_Warn_err(loc, Omb_lit("sign specification on non-integral type"));
  if (seen_size) Omb_Warn_err(loc, Omb_lit("size qualifier on non-integral type"));
  // After the errors the written type is returned as it stands, so the declaration still gets a
  // type.
  return t;
}

type_t Omb_Parse_speclist2typ(type_specifier_t ts, seg_t loc) { return Omb_Parse_collapse_type_specifiers(ts, loc); }

type_t Omb_Parse_type_name_to_type(Omb_Absyn_funarg_t tn, seg_t loc) {
  tqual_t tq = tn->f1;
  // The message points at the qualifier when its location is known and at loc otherwise. The
  // qualifiers are then dropped, since only the type is returned.
  if (tq.print_const || tq.q_volatile || tq.q_restrict)
    Omb_Warn_warn(tq.loc != 0 ? tq.loc : loc, Omb_lit("qualifier on type is ignored"));
  return tn->f2;
}

Omb_Absyn_tqtype_t Omb_Parse_get_tqual_typ(seg_t, Omb_Absyn_funarg_t tn) {
  // Unlike the function above, this one keeps the qualifiers, paired with the type and without a
  // warning.
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(tn->f1, tn->f2);
}

// ---------------------------------------------------------------------------
// Declarators and type modifiers

type_modifier_t Omb_Parse_make_pointer_mod(region_t r, void *ptrloc, booltype_t nullable, ptrbound_t bound, type_t rgn,
                                           pointer_quals_t pqs, tqual_t tq) {
  booltype_t zeroterm = Omb_Tcutil_any_bool(nullptr);
  booltype_t autoreleased = Omb_Tcutil_any_bool(nullptr);
  aqualtype_t aqual = nullptr;
  // Qualifiers apply in source order; a later one overrides an earlier one.
  for (; pqs != nullptr; pqs = pqs->tl) {
    pointer_qual_t q = pqs->hd;
    switch (q->tag) {
      // The numelts, thin and fat cases all write bound, so a count followed by a fat qualifier
      // ends as a fat pointer. The bound passed in holds only when none of them is present.
      case Omb_Parse_Numelts_pq::tag_value:
        bound = Omb_Absyn_thin_bounds_exp(static_cast<Omb_Parse_Numelts_pq *>(q)->e);
        break;
      case Omb_Parse_Effect_pq::tag_value: rgn = Omb_Absyn_join_eff(static_cast<Omb_Parse_Effect_pq *>(q)->effs); break;
      case Omb_Parse_Thin_pq::tag_value: bound = Omb_Absyn_bounds_one(); break;
      case Omb_Parse_Fat_pq::tag_value: bound = Omb_Absyn_fat_bound_type; break;
      case Omb_Parse_Zeroterm_pq::tag_value: zeroterm = Omb_Absyn_true_type; break;
      case Omb_Parse_Nozeroterm_pq::tag_value: zeroterm = Omb_Absyn_false_type; break;
      case Omb_Parse_Autoreleased_pq::tag_value: autoreleased = Omb_Absyn_true_type; break;
      case Omb_Parse_Notnull_pq::tag_value: nullable = Omb_Absyn_false_type; break;
      case Omb_Parse_Nullable_pq::tag_value: nullable = Omb_Absyn_true_type; break;
      case Omb_Parse_Aqual_pq::tag_value: aqual = static_cast<Omb_Parse_Aqual_pq *>(q)->aq; break;
      // Region qualifiers have no case here, so a caller must take them out of the list and pass
      // the region as rgn.
      default: Omb_Warn_impos(Omb_lit("Found region pointer qual"));
    }
  }
  // Without a written alias qualifier, a qualifier variable over a fresh inference variable is
  // made, so the choice stays open for each pointer separately.
  if (aqual == nullptr)
    aqual = Omb_Absyn_aqual_var_type(Omb_Absyn_new_evar(Omb_Kinds_aqko, nullptr), Omb_Absyn_rtd_qual_type);
  return Omb_Parse_rmk<Omb_Absynpp_Pointer_mod>(r, rgn, nullable, bound, zeroterm, ptrloc, autoreleased, aqual, tq);
}

type_t Omb_Parse_array2ptr(type_t t, bool fresh_rgn) {
  // Compressing serves only the test; a type that is not an array comes back as the very node
  // passed in.
  if (!Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(t))) return t;
  // Parameters ask for a fresh region variable that inference can settle, while a returned array
  // is taken to point into the heap.
  type_t rgn = fresh_rgn ? Omb_Absyn_new_evar(Omb_Kinds_eko, nullptr) : Omb_Absyn_heap_rgn_type;
  return Omb_Tcutil_promote_array(t, rgn, Omb_Absyn_al_qual_type, 0);
}

namespace {

// A function modifier with typed parameters applied to the return type t.
Omb_Parse_Applied apply_function(tqual_t tq, type_t t, attributes_t atts, Omb_Absynpp_Typed_params *p,
                                 list_t<type_modifier_t> rest) {
  // Function-type attributes go to the type, the others stay with the
  // declaration; both lists come out reversed.
  attributes_t fn_atts = nullptr, decl_atts = nullptr;
  // The function type takes its own attributes here, so only the others travel on to the remaining
  // modifiers and finally to the declared name.
  for (attributes_t a = atts; a != nullptr; a = a->tl) {
    if (Omb_Atts_fntype_att(a->hd))
      fn_atts = Omb_List_cons(a->hd, fn_atts);
    else
      decl_atts = Omb_List_cons(a->hd, decl_atts);
  }

  // Type parameters written before the argument list come right after the function modifier in
  // this list. They are taken off here because Omb_Parse_apply_tms aborts on type parameters that
  // still have modifiers behind them.
  list_t<tvar_t> tvs = nullptr;
  if (rest != nullptr && Omb_Parse_is_typeparam(rest->hd)) {
    tvs = static_cast<Omb_Absynpp_TypeParams_mod *>(rest->hd)->tvs;
    rest = rest->tl;
  }

  // f(void) takes no parameters; f(void x) and f(void, ...) keep theirs.
  list_t<Omb_Absyn_funarg_t> args = p->args;
  // The type is compared by node identity with the shared void type, so a typedef name for void
  // does not match and the parameter stays.
  if (!p->c_varargs && p->vai == nullptr && args != nullptr && args->tl == nullptr && args->hd->f0 == nullptr &&
      args->hd->f2 == Omb_Absyn_void_type)
    args = nullptr;

  // A named array parameter with a count requires that many elements.
  list_t<exp_t> constraints = nullptr;  // the last parameter first
  // This has to run before the loop that turns array parameters into pointers, since the element
  // count is read from the array type.
  for (auto a = args; a != nullptr; a = a->tl) {
    if (a->hd->f0 == nullptr) continue;
    auto *at = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(Omb_Absyn_compress(a->hd->f2));
    if (at != nullptr && at->num_elts != nullptr)
      constraints = Omb_List_cons(numelts_constraint(at->num_elts, a->hd->f0), constraints);
  }
  exp_opt_t req = p->requires_clause;
  // The count requirements join the written clause with "and". For arrays a and b the list is (b,
  // a): a written clause R gives (R and b) and a, while without R the requirement of b becomes the
  // start and only that of a is added.
  if (constraints != nullptr) {
    list_t<exp_t> others = constraints;
    if (req == nullptr) {
      req = constraints->hd;
      others = constraints->tl;
    }
    for (; others != nullptr; others = others->tl) req = Omb_Absyn_and_exp(req, others->hd, 0);
  }

  // Collecting the tags also names the inferred tag and region variables of the parameters, so it
  // runs even when no substitution follows.
  Omb_Parse_tags_t tags = Omb_Parse_get_arg_tags(args);
  if (tags != nullptr) t = Omb_Parse_substitute_tags(tags, t);
  type_t ret = Omb_Parse_array2ptr(t, false);
  // The parameter records are changed in place, and the function type built below holds these same
  // records. Each type is substituted first and then turned from array to pointer.
  for (auto a = args; a != nullptr; a = a->tl) {
    if (tags != nullptr) a->hd->f2 = Omb_Parse_substitute_tags(tags, a->hd->f2);
    a->hd->f2 = Omb_Parse_array2ptr(a->hd->f2, true);
  }

  type_t ft = Omb_Absyn_function_type(tvs, p->effect, tq, ret, args, p->c_varargs, p->vai, p->effconstr, p->qual_bnd,
                                      fn_atts, p->checks_clause, req, p->ensures_clause, p->throws_clause);
  // The qualifiers of the return type now sit inside the function type, so the remaining modifiers
  // start from an empty set that keeps only the location.
  return Omb_Parse_apply_tms(Omb_Absyn_empty_tqual(tq.loc), ft, decl_atts, rest);
}

}  // namespace

// Wraps t in the modifiers from the head of the list onward, so the last one is nearest the name.
// For int *a[3] the list is pointer, array: int becomes a pointer to int and then an array of 3
// such pointers. The qualifiers collected so far go into each new array, pointer or function node,
// and the next step starts with new ones.
Omb_Parse_Applied Omb_Parse_apply_tms(tqual_t tq, type_t t, attributes_t atts, list_t<type_modifier_t> tms) {
  if (tms == nullptr) return Omb_Parse_Applied{tq, t, nullptr, atts};
  type_modifier_t m = tms->hd;
  switch (m->tag) {
    case Omb_Absynpp_Carray_mod::tag_value: {
      auto *c = static_cast<Omb_Absynpp_Carray_mod *>(m);
      // An array written without a size gets a null count; the qualifiers move onto the element
      // type.
      type_t at = Omb_Absyn_array_type(t, tq, nullptr, c->zero_term, c->zt_loc);
      return Omb_Parse_apply_tms(Omb_Absyn_empty_tqual(0), at, atts, tms->tl);
    }
    case Omb_Absynpp_ConstArray_mod::tag_value: {
      auto *c = static_cast<Omb_Absynpp_ConstArray_mod *>(m);
      type_t at = Omb_Absyn_array_type(t, tq, c->size, c->zero_term, c->zt_loc);
      return Omb_Parse_apply_tms(Omb_Absyn_empty_tqual(0), at, atts, tms->tl);
    }
    case Omb_Absynpp_Pointer_mod::tag_value: {
      auto *p = static_cast<Omb_Absynpp_Pointer_mod *>(m);
      type_t pt = Omb_Absyn_pointer_type(t, tq, p->rgn, p->nullable, p->bounds, p->zero_term, p->ptrloc,
                                         p->autoreleased, p->aqual);
      // The qualifiers written after the star describe the pointer itself, so they carry on as the
      // qualifiers of the new type: in int *const p the const belongs to p.
      return Omb_Parse_apply_tms(p->tq, pt, atts, tms->tl);
    }
    case Omb_Absynpp_Function_mod::tag_value: {
      fnparams_t ps = static_cast<Omb_Absynpp_Function_mod *>(m)->params;
      // A list of bare names cannot form a function type. Old-style definitions must have been
      // rewritten by Omb_Parse_oldstyle2newstyle before they get here.
      if (auto *u = Omb_Absyn_dyn<Omb_Absynpp_Untyped_params>(ps))
        Omb_Parse_parse_abort(u->loc, Omb_lit("function declaration without parameter types"));
      return apply_function(tq, t, atts, Omb_Absyn_as<Omb_Absynpp_Typed_params>(ps), tms->tl);
    }
    case Omb_Absynpp_TypeParams_mod::tag_value: {
      auto *tp = static_cast<Omb_Absynpp_TypeParams_mod *>(m);
      // As the last modifier, type parameters belong to the declared name and are handed back for
      // the caller to use or refuse. Those right behind a function modifier were already consumed
      // there.
      if (tms->tl == nullptr) return Omb_Parse_Applied{tq, t, tp->tvs, atts};
      Omb_Parse_parse_abort(tp->loc, Omb_lit("type parameters must appear before function arguments in declarator"));
    }
    case Omb_Absynpp_Attributes_mod::tag_value: {
      auto *am = static_cast<Omb_Absynpp_Attributes_mod *>(m);
      // Attributes build no type of their own. They join the list carried along, where a later
      // function modifier can claim those that belong to function types.
      return Omb_Parse_apply_tms(tq, t, Omb_List_append(atts, am->atts), tms->tl);
    }
    default: Omb_Warn_impos(Omb_lit("apply_tms: unknown type modifier"));
  }
}

list_t<Omb_Parse_decl_result_t> Omb_Parse_apply_tmss(region_t r, tqual_t tq, type_t t, Omb_Parse_declarators_t ds,
                                                     attributes_t atts) {
  // The builder appends, so the results keep the order of ds. Omb_Parse_make_declarations depends
  // on this when it pairs them with initializers.
  omb_list_detail::Builder<Omb_Parse_decl_result_t> out(r);
  bool first = true;
  for (; ds != nullptr; ds = ds->tl) {
    // Every declarator but the first gets its own copy of the base type, so
    // that no two declared types share nodes.
    type_t base = first ? t : Omb_Tcutil_copy_type(t);
    first = false;
    Omb_Parse_Applied a = Omb_Parse_apply_tms(tq, base, atts, ds->hd.tms);
    out.add(Omb_rnew<Omb_Parse_DeclResult>(r, ds->hd.varloc, ds->hd.id, a.tq, a.type, a.tvs, a.atts));
  }
  return out.first;
}

// ---------------------------------------------------------------------------
// Declarations

void Omb_Parse_decl_split(region_t r, declarator_list_t ds, Omb_Parse_declarators_t *decls, list_t<exp_opt_t> *inits,
                          list_t<exp_opt_t> *asms) {
  Omb_Parse_declarators_t d = nullptr;
  list_t<exp_opt_t> is = nullptr, as = nullptr;
  // Each declarator adds one cell to all three lists, with null for a missing initializer or asm,
  // so the lists have equal length and can be walked in step. They are built back to front and
  // then reversed.
  for (; ds != nullptr; ds = ds->tl) {
    d = Omb_rnew<Omb_Parse_FlatList<declarator_t>>(r, d, ds->hd.f0);
    is = Omb_List_rcons(r, ds->hd.f1, is);
    as = Omb_List_rcons(r, ds->hd.f2, as);
  }
  *decls = Omb_Parse_flat_imp_rev(d);
  *inits = Omb_List_imp_rev(is);
  *asms = Omb_List_imp_rev(as);
}

decl_t Omb_Parse_v_typ_to_typedef(seg_t loc, Omb_Parse_decl_result_t r) {
  // The lexer is told of the name as soon as the typedef is reduced, so that later text can use it
  // as a type name.
  Omb_Lex_register_typedef(r->id);
  opt_t<kind_t> kind = nullptr;
  type_opt_t defn = r->type;
  // A wildcard type makes an abstract typedef of the wildcard's kind.
  if (auto *ev = unsolved_evar(r->type)) {
    // When the wildcard has no kind yet, the kind bko is used. An ordinary typedef takes the
    // opposite form: it has a definition and a null kind.
    kind = ev->kind != nullptr ? ev->kind : Omb_Kinds_bko;
    defn = nullptr;
  }
  typedefdecl_t td = Omb_new<Omb_Absyn_Typedefdecl>(r->id, r->tq, r->tvs, kind, defn, r->atts, false);
  return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Typedef_d>(td), loc);
}

namespace {

// The declaration that specifiers without declarators make; null for none.
decl_t declaration_of_specifier(type_t t, scope_t s, attributes_t atts, seg_t loc) {
  // Handles declarations such as "struct s;" or "enum e { ... };", where the specifier itself is
  // all there is. Attributes that do not fit are reported, but the declaration is still made.
  if (auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(t)) {
    switch (app->con->tag) {
      case Omb_Absyn_AnonEnumCon::tag_value: {
        auto *c = static_cast<Omb_Absyn_AnonEnumCon *>(app->con);
        // An enum without a name needs one to be declared, so it gets a generated one; its fields
        // go into the new declaration.
        enumdecl_t ed = Omb_new<Omb_Absyn_Enumdecl>(s, Omb_Parse_gensym_enum(),
                                                    Omb_new<Omb_Core_Opt<list_t<enumfield_t>>>(c->fields));
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("bad attributes on enum"));
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed), loc);
      }
      case Omb_Absyn_EnumCon::tag_value: {
        auto *c = static_cast<Omb_Absyn_EnumCon *>(app->con);
        // The null field list makes this a mention of the enum without its body, unlike a boxed
        // list of fields.
        enumdecl_t ed = Omb_new<Omb_Absyn_Enumdecl>(s, c->name, static_cast<opt_t<list_t<enumfield_t>>>(nullptr));
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("bad attributes on enum"));
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed), loc);
      }
      case Omb_Absyn_DatatypeCon::tag_value: {
        datatype_info_t &info = static_cast<Omb_Absyn_DatatypeCon *>(app->con)->info;
        // A datatype that is already resolved brings its own declaration. An unresolved one is
        // declared by name, and its arguments must then all be type variables, or the parse is
        // aborted.
        if (info.tag == Omb_Absyn_KnownDatatype_tag) {
          if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("bad attributes on datatype"));
          return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(info.KnownDatatype->v), loc);
        }
        list_t<tvar_t> tvs = Omb_Parse_typs2tvars(loc, app->args);
        decl_t d = Omb_Absyn_datatype_decl(s, info.UnknownDatatype.name, tvs, nullptr,
                                           info.UnknownDatatype.is_extensible, loc);
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("bad attributes on datatype"));
        return d;
      }
      case Omb_Absyn_AggrCon::tag_value: {
        aggr_info_t &info = static_cast<Omb_Absyn_AggrCon *>(app->con)->info;
        // An aggregate that is already resolved declares nothing new, and the caller reports the
        // missing declarator.
        if (info.tag != Omb_Absyn_UnknownAggr_tag) return nullptr;
        // The arguments become the parameters of the declared type, so anything but a type
        // variable between the brackets ends the parse.
        list_t<tvar_t> tvs = Omb_Parse_typs2tvars(loc, app->args);
        // A forward declaration; the tagged flag is not carried over.
        aggrdecl_t ad = Omb_new<Omb_Absyn_Aggrdecl>(info.UnknownAggr.kind, s, info.UnknownAggr.name, tvs,
                                                    static_cast<aggrdecl_impl_t>(nullptr),
                                                    static_cast<attributes_t>(nullptr), false);
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("bad attributes on type declaration"));
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad), loc);
      }
      // A plain type such as the one in "int;" ends here; the null result makes the caller report
      // a missing declarator.
      default: return nullptr;
    }
  }
  // A type written with its body carries its declaration inside. That same declaration is
  // completed in place with the scope and used, so no second copy arises.
  if (auto *td = Omb_Absyn_dyn<Omb_Absyn_TypeDeclType>(t)) {
    raw_type_decl_t r = td->decl->r;
    switch (r->tag) {
      case Omb_Absyn_Aggr_td::tag_value: {
        aggrdecl_t ad = static_cast<Omb_Absyn_Aggr_td *>(r)->ad;
        // Attributes from the specifier list come after those the aggregate already had.
        ad->attributes = Omb_List_append(ad->attributes, atts);
        ad->sc = s;
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Aggr_d>(ad), loc);
      }
      case Omb_Absyn_Enum_td::tag_value: {
        enumdecl_t ed = static_cast<Omb_Absyn_Enum_td *>(r)->ed;
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("attributes on enum not supported"));
        ed->sc = s;
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Enum_d>(ed), loc);
      }
      case Omb_Absyn_Datatype_td::tag_value: {
        datatypedecl_t dd = static_cast<Omb_Absyn_Datatype_td *>(r)->tud;
        if (atts != nullptr) Omb_Warn_err(loc, Omb_lit("attributes on datatypes not supported"));
        dd->sc = s;
        return Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Datatype_d>(dd), loc);
      }
      default: return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// Makes the declarations of one specifier list and its declarators, in source order. Without
// declarators the specifier itself must declare something; with them, each one becomes a typedef
// or a variable, depending on the storage class.
list_t<decl_t> Omb_Parse_make_declarations(decl_spec_t ds, declarator_list_t ids, seg_t tqual_loc, seg_t loc) {
  // The split lists and the declarator results die with this region.
  Omb_Region_scope temp;
  tqual_t tq = ds.tq;
  // Qualifiers without a location of their own take tqual_loc, so later messages have a place to
  // point to.
  if (tq.loc == 0) tq.loc = tqual_loc;
  if (ds.is_inline) Omb_Warn_warn(loc, Omb_lit("inline qualifier on non-function definition"));
  scope_t s = scope_of(ds.sc);
  bool is_typedef = ds.sc == Omb_Parse_Typedef_sc;

  Omb_Parse_declarators_t declarators = nullptr;
  list_t<exp_opt_t> inits = nullptr, asms = nullptr;
  Omb_Parse_decl_split(temp, ids, &declarators, &inits, &asms);
  // Initializers are split off before it matters whether this is a typedef; the flag lets the
  // typedef branch report them once for the whole list.
  bool no_inits = true;
  for (auto i = inits; i != nullptr; i = i->tl)
    if (i->hd != nullptr) no_inits = false;

  type_t base = Omb_Parse_collapse_type_specifiers(ds.type_specs, loc);

  if (declarators == nullptr) {
    decl_t d = declaration_of_specifier(base, s, ds.attributes, loc);
    if (d == nullptr) {
      Omb_Warn_err(loc, Omb_lit("missing declarator"));
      // After the error the result is an empty list, so the caller gets no declaration but the
      // parse goes on.
      return nullptr;
    }
    return Omb_List_list<decl_t>(d);
  }

  list_t<Omb_Parse_decl_result_t> results = Omb_Parse_apply_tmss(temp, tq, base, declarators, ds.attributes);
  // The result list must outlive the temporary region, so its cells go on the heap, unlike those
  // of results.
  omb_list_detail::Builder<decl_t> out(Omb_Core_heap_region);
  if (is_typedef) {
    if (!no_inits) Omb_Warn_err(loc, Omb_lit("initializer in typedef declaration"));
    for (auto r = results; r != nullptr; r = r->tl) out.add(Omb_Parse_v_typ_to_typedef(loc, r->hd));
    return out.first;
  }
  for (auto r = results; r != nullptr; r = r->tl) {
    // Splitting gave one initializer and one asm cell per declarator, so running out here means
    // that the lists have lost step.
    if (inits == nullptr || asms == nullptr) Omb_Parse_parse_abort(loc, Omb_lit("unexpected NULL in parse!"));
    Omb_Parse_decl_result_t dr = r->hd;
    // Type parameters are still attached only when no function modifier took them, which gives
    // them no meaning on a variable.
    if (dr->tvs != nullptr) Omb_Warn_warn(loc, Omb_lit("bad type params, ignoring"));
    vardecl_t vd = Omb_Absyn_new_vardecl(dr->varloc, dr->id, dr->type, inits->hd, asms->hd);
    // The new variable starts with its name, type and initializer only; qualifiers, scope and
    // attributes are filled in from the declarator's result.
    vd->tq = dr->tq;
    vd->sc = s;
    vd->attributes = dr->atts;
    out.add(Omb_Absyn_new_decl(Omb_Absyn_mk<Omb_Absyn_Var_d>(vd), loc));
    inits = inits->tl;
    asms = asms->tl;
  }
  return out.first;
}

// The statement s becomes the body of the declaration, which is how the tree expresses the reach
// of a local name.
stmt_t Omb_Parse_flatten_decl(decl_t d, stmt_t s) {
  return Omb_Absyn_new_stmt(Omb_Absyn_mk<Omb_Absyn_Decl_s>(d, s), d->loc);
}

stmt_t Omb_Parse_flatten_declarations(list_t<decl_t> ds, stmt_t s) {
  if (ds == nullptr) return s;
  // Nests from the front: declarations d1, d2 and statement s give d1 around (d2 around s), so a
  // later declaration lies inside the earlier ones. The recursion goes one level deep per
  // declaration.
  return Omb_Parse_flatten_decl(ds->hd, Omb_Parse_flatten_declarations(ds->tl, s));
}

qvar_t Omb_Parse_gensym_enum() {
  // The first name is __anonymous_enum_0__. The counter moves on with each call, so names repeat
  // only after a reset.
  string_t name = Omb_aprintf(Omb_lit("__anonymous_enum_%d__"), Omb_Int_pa(Omb_Parse_enum_counter));
  ++Omb_Parse_enum_counter;
  return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), Omb_new<string_t>(name));
}

aggrfield_t Omb_Parse_make_aggr_field(seg_t loc, Omb_Parse_field_decl_t fd) {
  Omb_Parse_decl_result_t r = fd->f0;
  if (r->tvs != nullptr) Omb_Warn_err(loc, Omb_lit("bad type params in struct field"));
  if (Omb_Absyn_is_qvar_qualified(r->id))
    Omb_Warn_err(loc, Omb_lit("struct or union field cannot be qualified with a namespace"));
  // Only the last part of the name is used, so a field wrongly written with a namespace is
  // reported and then kept under its plain name.
  return Omb_new<Omb_Absyn_Aggrfield>(r->id->name, r->tq, r->type, fd->f1->f0, r->atts, fd->f1->f1);
}

unsigned Omb_Parse_cnst2uint(seg_t loc, cnst_t c) {
  switch (c.tag) {
    case Omb_Absyn_Int_c_tag: return static_cast<unsigned>(c.i);
    // The character passes through signed char, so it is sign-extended: the byte 0xFF becomes -1
    // and then 4294967295, while 'A' stays 65.
    case Omb_Absyn_Char_c_tag: return static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c.c)));
    case Omb_Absyn_LongLong_c_tag: {
      unsigned long long v = static_cast<unsigned long long>(c.ll);
      // A value beyond 32 bits is reported and then cut to its low 32 bits: 0x100000001 gives 1.
      if (v > 0xFFFFFFFFull) Omb_Warn_err(loc, Omb_lit("integer constant too large"));
      return static_cast<unsigned>(v);
    }
    default:
      Omb_Warn_err(loc, Omb_lit("expected integer constant but found %s"), Omb_String_pa(Omb_Absynpp_cnst2string(c)));
      return 0;
  }
}

Omb_Core_pair<exp_t, exp_opt_t> Omb_Parse_split_seq(exp_t e) {
  // Only the outermost comma is split. Any other expression comes back whole with a null second
  // part.
  if (auto *s = Omb_Absyn_dyn<Omb_Absyn_SeqExp_e>(e->r)) return {s->e1, s->e2};
  return {e, nullptr};
}

exp_opt_t Omb_Parse_join_assn(exp_opt_t a, exp_opt_t b) {
  // A missing side counts as no condition, so the other one is returned unchanged, and two missing
  // sides give null.
  if (a != nullptr && b != nullptr) return Omb_Absyn_and_exp(a, b, 0);
  return a != nullptr ? a : b;
}

Omb_Parse_Clauses Omb_Parse_join_assns(Omb_Parse_Clauses x, Omb_Parse_Clauses y) {
  // Each clause is joined only with its own kind, with the condition from x on the left.
  return Omb_Parse_Clauses{
      Omb_Parse_join_assn(x.checks_clause, y.checks_clause), Omb_Parse_join_assn(x.requires_clause, y.requires_clause),
      Omb_Parse_join_assn(x.ensures_clause, y.ensures_clause), Omb_Parse_join_assn(x.throws_clause, y.throws_clause)};
}

// ---------------------------------------------------------------------------
// Function definitions

namespace {

// The parameter record of identifier id among the old-style declarations.
Omb_Absyn_funarg_t oldstyle_param(var_t id, list_t<decl_t> tds, seg_t loc) {
  // Searches from the first declaration on and stops at the first match. The caller runs this once
  // per name in the parameter list, so the result follows the order of the names and not that of
  // the declarations.
  for (; tds != nullptr; tds = tds->tl) {
    decl_t d = tds->hd;
    auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->r);
    if (v == nullptr) Omb_Parse_parse_abort(d->loc, Omb_lit("nonvariable declaration in parameter type"));
    vardecl_t vd = v->vd;
    // Only the last part of the name is compared, so a match written with a namespace is still
    // found and can be refused below.
    if (Omb_strptrcmp(vd->name->name, id) != 0) continue;
    if (vd->initializer != nullptr)
      Omb_Parse_parse_abort(d->loc, Omb_lit("initializer found in parameter declaration"));
    if (Omb_Absyn_is_qvar_qualified(vd->name))
      Omb_Parse_parse_abort(d->loc, Omb_lit("namespaces forbidden in parameter declarations"));
    return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(vd->name->name, vd->tq, vd->type);
  }
  // The abort throws, so running off the end of the list never returns a missing record.
  Omb_Parse_parse_abort(loc, Omb_strconcat(*id, Omb_lit(" is not given a type")));
}

}  // namespace

// Gives an old-style definition the typed parameter list that Omb_Parse_apply_tms needs. For "int
// f(a) char a;" the modifier holding just the name a is replaced by one with a parameter a of type
// char.
list_t<type_modifier_t> Omb_Parse_oldstyle2newstyle(region_t r, list_t<type_modifier_t> tms, list_t<decl_t> tds,
                                                    seg_t loc) {
  if (tms == nullptr) return nullptr;
  type_modifier_t m = tms->hd;
  // The function modifier nearest the name: the last one, or the last but
  // one when only type parameters follow it.
  bool nearest = tms->tl == nullptr || (tms->tl->tl == nullptr && Omb_Parse_is_typeparam(tms->tl->hd));
  auto *fm = Omb_Absyn_dyn<Omb_Absynpp_Function_mod>(m);
  // Modifiers ahead of the wanted one are kept, but their cells are built anew in r, so the list
  // passed in is not changed.
  if (fm == nullptr || !nearest) return Omb_List_rcons(r, m, Omb_Parse_oldstyle2newstyle(r, tms->tl, tds, loc));

  if (Omb_Absyn_is<Omb_Absynpp_Typed_params>(fm->params)) {
    Omb_Warn_warn(loc, Omb_lit("function declaration with both new- and old-style parameter declarations; "
                               "ignoring old-style"));
    return tms;
  }
  auto *u = Omb_Absyn_as<Omb_Absynpp_Untyped_params>(fm->params);
  // The count is checked before the names are looked up, which catches declarations left over.
  // f(a, b) with a declared twice passes this test but aborts when b is searched for.
  if (Omb_List_length(u->names) != Omb_List_length(tds))
    Omb_Parse_parse_abort(loc, Omb_lit("wrong number of parameter declarations in old-style function declaration"));
  omb_list_detail::Builder<Omb_Absyn_funarg_t> params(Omb_Core_heap_region);
  for (auto id = u->names; id != nullptr; id = id->tl) params.add(oldstyle_param(id->hd, tds, loc));
  // An old-style definition can state only names and types, so the variadic part, the effect and
  // the clauses are all empty.
  auto *tp = Omb_Parse_rmk<Omb_Absynpp_Typed_params>(
      r, params.first, false, static_cast<vararg_info_t>(nullptr), static_cast<type_opt_t>(nullptr),
      static_cast<list_t<effconstr_t>>(nullptr), static_cast<list_t<Omb_Absyn_qualbnd_t>>(nullptr),
      static_cast<exp_opt_t>(nullptr), static_cast<exp_opt_t>(nullptr), static_cast<exp_opt_t>(nullptr),
      static_cast<exp_opt_t>(nullptr));
  type_modifier_t nfm = Omb_Parse_rmk<Omb_Absynpp_Function_mod>(r, static_cast<fnparams_t>(tp));
  return Omb_List_rlist<type_modifier_t>(r, nfm);
}

fndecl_t Omb_Parse_make_function(region_t r, const decl_spec_t *dso, declarator_t d, list_t<decl_t> tds, stmt_t body,
                                 seg_t loc) {
  // This must come before the modifiers are applied, since a list of untyped names would abort the
  // parse there.
  if (tds != nullptr) d.tms = Omb_Parse_oldstyle2newstyle(r, d.tms, tds, loc);
  // These defaults serve a definition without any specifiers. The empty specifier then collapses
  // to int, with the warning about a missing type.
  scope_t sc = Omb_Absyn_Public;
  type_specifier_t tss = Omb_Parse_empty_spec(loc);
  tqual_t tq = Omb_Absyn_empty_tqual(0);
  bool is_inline = false;
  attributes_t atts = nullptr;
  if (dso != nullptr) {
    tss = dso->type_specs;
    tq = dso->tq;
    is_inline = dso->is_inline;
    atts = dso->attributes;
    switch (dso->sc) {
      case Omb_Parse_Extern_sc: sc = Omb_Absyn_Extern; break;
      case Omb_Parse_Static_sc: sc = Omb_Absyn_Static; break;
      case Omb_Parse_None_sc: break;
      // A storage class that cannot go with a function is reported, and the function stays public.
      default: Omb_Warn_err(loc, Omb_lit("bad storage class on function")); break;
    }
  }
  type_t base = Omb_Parse_collapse_type_specifiers(tss, loc);
  Omb_Parse_Applied a = Omb_Parse_apply_tms(tq, base, atts, d.tms);
  if (a.tvs != nullptr) Omb_Warn_warn(loc, Omb_lit("bad type params, ignoring"));
  auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(a.type);
  // Without a function type there are no parameters to build a definition from, so this ends the
  // parse instead of being patched over.
  if (ft == nullptr) Omb_Parse_parse_abort(loc, Omb_lit("declarator is not a function prototype"));

  // The record is copied out of the type, but the argument cells are reached through pointers, so
  // the names filled in below are seen through the type too.
  fn_info_t i = ft->i;
  for (auto p = i.args; p != nullptr; p = p->tl) {
    if (p->hd->f0 != nullptr) continue;
    Omb_Warn_err(loc, Omb_lit("missing argument variable in function prototype"));
    // The made-up name keeps the parameter from having a null name in the finished definition.
    // Each one gets its own box.
    p->hd->f0 = Omb_new<string_t>(Omb_strdup(Omb_lit("?")));
  }
  // Every attribute written on the definition lands on the function.
  i.attributes = Omb_List_append(i.attributes, a.atts);
  return Omb_new<Omb_Absyn_Fndecl>(sc, is_inline, d.id, body, i, static_cast<type_opt_t>(nullptr),
                                   static_cast<opt_t<list_t<vardecl_t>>>(nullptr), static_cast<vardecl_t>(nullptr), sc,
                                   false);
}

// ---------------------------------------------------------------------------
// Type variables, regions and qualifiers

type_t Omb_Parse_id2type(string_t s, kindbound_t k, type_opt_t aqb, seg_t loc) {
  // The four reserved names stand for fixed regions or the current one, so they never make a
  // variable, and k and aqb are not used for them.
  if (Omb_zstrcmp(s, Omb_lit("`H")) == 0) return Omb_Absyn_heap_rgn_type;
  if (Omb_zstrcmp(s, Omb_lit("`U")) == 0) return Omb_Absyn_unique_rgn_shorthand_type;
  if (Omb_zstrcmp(s, Omb_lit("`RC")) == 0) return Omb_Absyn_refcnt_rgn_shorthand_type;
  if (Omb_zstrcmp(s, curr_rgn_name) == 0) {
    return Omb_CurRgn_curr_rgn_type();
  }
  aqualtype_t bound = Omb_Kinds_consistent_aliashint(loc, k, aqb);
  // Each call makes a new variable node, even for a name seen before; nothing here joins two uses
  // of the same name.
  return Omb_Absyn_var_type(Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(s), -1, k, bound));
}

void Omb_Parse_tvar_ok(string_t s, seg_t loc) {
  // Tests the same four names that Omb_Parse_id2type treats as regions, for places that introduce
  // a new variable. It only reports, so the caller goes on with the name as given.
  if (Omb_zstrcmp(s, Omb_lit("`H")) == 0)
    Omb_Warn_err(loc, Omb_lit("bad occurrence of heap region"));
  else if (Omb_zstrcmp(s, Omb_lit("`U")) == 0)
    Omb_Warn_err(loc, Omb_lit("bad occurrence of unique region"));
  else if (Omb_zstrcmp(s, Omb_lit("`RC")) == 0)
    Omb_Warn_err(loc, Omb_lit("bad occurrence of refcounted region"));
  else if (Omb_zstrcmp(s, curr_rgn_name) == 0)
    Omb_Warn_err(loc, Omb_lit("bad occurrence of \"current\" region"));
}

aqualtype_t Omb_Parse_aqual_of_var(type_t v, seg_t loc) {
  // A region constant in the place of the variable would reach type
  // checking as a qualifier variable that is neither a variable nor a
  // qualifier, which no later stage can take apart.
  if (Omb_Absyn_is<Omb_Absyn_AppType>(v)) {
    Omb_Warn_err(loc, Omb_lit("a region is not an alias qualifier variable"));
    // A real qualifier is returned after the error, so the caller always has something it can
    // place in a type.
    return Omb_Absyn_al_qual_type;
  }
  return Omb_Absyn_aqual_var_type(v, Omb_Absyn_al_qual_type);
}

tvar_t Omb_Parse_typ2tvar(seg_t loc, type_t t) {
  // The type is tested as written, without compressing it first; anything but a variable node ends
  // the parse.
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t)) return v->tv;
  Omb_Parse_parse_abort(loc, Omb_lit("expecting a list of type variables, not types"));
}

list_t<tvar_t> Omb_Parse_typs2tvars(seg_t loc, types_t ts) { return Omb_List_map_c(Omb_Parse_typ2tvar, loc, ts); }

void Omb_Parse_set_vartyp_kind(type_t t, kind_t k, bool leq) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(t));
  // Only a variable whose kind is still open is changed; a kind that is already known stays, even
  // when it differs from k.
  if (v == nullptr || !Omb_Absyn_is<Omb_Absyn_Unknown_kb>(Omb_Kinds_compress_kb(v->tv->kind))) return;
  // With leq the kind is only bounded by k and may still be narrowed; without it, k is fixed as
  // the kind.
  if (leq)
    v->tv->kind = Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), k);
  else
    v->tv->kind = Omb_Kinds_kind_to_bound(k);
}

type_t Omb_Parse_effect_from_atomic(list_t<type_t> effs) {
  // A single effect is returned as it is, without a join around it; an empty list gives the join
  // of nothing.
  if (effs != nullptr && effs->tl == nullptr) return effs->hd;
  return Omb_Absyn_join_eff(effs);
}

bool Omb_Parse_is_typeparam(type_modifier_t tm) { return Omb_Absyn_is<Omb_Absynpp_TypeParams_mod>(tm); }

aqualtype_t Omb_Parse_id2aqual(seg_t loc, string_t s) {
  // The first character is the constant's mark and is not examined.
  std::size_t n = Omb_strlen(s);
  // The length is checked along with the letters, so a longer word that merely begins with A, U or
  // T is not accepted.
  if (n == 2) {
    switch (s[1]) {
      case 'A': return Omb_Absyn_al_qual_type;
      case 'U': return Omb_Absyn_un_qual_type;
      case 'T': return Omb_Absyn_rtd_qual_type;
      default: break;
    }
  } else if (n == 3 && s[1] == 'R' && s[2] == 'C') {
    return Omb_Absyn_rc_qual_type;
  }
  // An unknown name is reported and then treated like the A qualifier, so the caller still gets a
  // usable bound.
  Omb_Warn_err2(loc, Omb_lit("bad aqual bound "), s);
  return Omb_Absyn_al_qual_type;
}

pointer_quals_t Omb_Parse_insert_aqual(region_t r, pointer_quals_t qs, aqualtype_t aq, seg_t loc) {
  for (auto q = qs; q != nullptr; q = q->tl) {
    if (Omb_Absyn_is<Omb_Parse_Aqual_pq>(q->hd)) {
      // A list holds at most one alias qualifier: the one already there stays and the new one is
      // dropped after the error.
      Omb_Warn_err(loc, Omb_lit("Multiple alias qualifiers"));
      return qs;
    }
  }
  pointer_qual_t nq = Omb_Parse_rmk<Omb_Parse_Aqual_pq>(r, aq);
  // The new qualifier goes in front. Its place does not affect the outcome, because qualifiers of
  // other kinds set other properties of the pointer.
  return Omb_List_rcons(r, nq, qs);
}

// Clears what must not carry over between runs of the parser: the table is dropped and made anew
// on the next use, and the numbering of anonymous enums starts again at 0.
void Omb_Parse_reset_names() {
  cvmap = nullptr;
  Omb_Parse_enum_counter = 0;
}

type_t Omb_Parse_typevar2cvar(string_t s) {
  if (cvmap == nullptr)
    cvmap = Omb_Hashtable_create<string_t *, type_t>(101, Omb_strptrcmp, Omb_Hashtable_hash_stringptr);
  // The table compares names by content, so the new box made for the lookup finds an entry stored
  // under another box. The same name thus always gives the same variable until the next reset.
  if (type_t *found = Omb_Hashtable_lookup_opt(cvmap, Omb_new<string_t>(s))) return *found;
  // The first underscore starts the kind, so the part before it cannot contain one. In x_PTRBND_7
  // the kind part is _PTRBND_7, its first 7 characters match, and the text after the next
  // underscore gives the variable's own name, 7.
  string_t kind_part = Omb_strchr(s, '_');
  if (kind_part.is_null() || Omb_strncmp(kind_part, Omb_lit("_PTRBND"), 7) != 0)
    Omb_Parse_parse_abort(0, Omb_lit("Constraint variable unknown kind"));
  // The variable's own name follows the next underscore.
  string_t rest = Omb_strchr(kind_part + 1, '_');
  string_t own = Omb_strdup(rest.is_null() ? Omb_lit("") : rest + 1);
  type_t cv = Omb_Absyn_cvar_type_name(Omb_Kinds_ptrbko, own.curr);
  // Storing the variable under its full text lets later constraints that mention it refer to the
  // same unknown.
  Omb_Hashtable_insert(cvmap, Omb_new<string_t>(s), cv);
  return cv;
}

type_t Omb_Parse_str2type(seg_t loc, string_t s) {
  // Only two exact spellings are known, one for a fat and one for a thin bound. A difference of a
  // single space already leads to the abort.
  if (Omb_strcmp(s, Omb_lit("@fat")) == 0) return Omb_Tcutil_ptrbnd_cvar_equivalent(Omb_Absyn_fat_bound_type);
  if (Omb_strcmp(s, Omb_lit("@thin @numelts{valueof_t(1U)}")) == 0)
    return Omb_Tcutil_ptrbnd_cvar_equivalent(Omb_Absyn_bounds_one());
  Omb_Parse_parse_abort(loc, Omb_aprintf(Omb_lit("Unknown type constant:: %s"), Omb_String_pa(s)));
}

type_t Omb_Parse_assign_cvar_pos(string_t pos, bool ovfat, type_t t) {
  if (auto *cv = Omb_Absyn_dyn<Omb_Absyn_Cvar>(t)) {
    // The variable is changed in place, so the position and flag show wherever it is used. A type
    // of another form is returned untouched.
    cv->pos = pos.is_null() ? nullptr : pos.check(1);
    cv->origfat = ovfat;
  }
  return t;
}

// ---------------------------------------------------------------------------
// Argument tags

Omb_Parse_tags_t Omb_Parse_get_arg_tags(list_t<Omb_Absyn_funarg_t> params) {
  // Pairs go in front, so the last parameter comes first in the result. For a parameter n of tag
  // type over `i the pair is (n, `i).
  Omb_Parse_tags_t tags = nullptr;
  for (; params != nullptr; params = params->tl) {
    var_opt_t name = params->hd->f0;
    type_t t = params->hd->f2;
    // A tag without a name cannot be mentioned in a size, so such a parameter adds nothing.
    if (name == nullptr) continue;
    if (type_t a = only_arg(app_of<Omb_Absyn_TagCon>(t))) {
      // An inferred tag argument is named after the parameter.
      if (auto *ev = unsolved_evar(a)) ev->ref = named_tvar_type(name, Omb_Kinds_ik);
      // The argument is paired as found, after an open inference variable has been tied to its new
      // name, so the parameter and each size that uses n lead to the same type variable.
      tags = Omb_List_cons(Omb_new<Omb_Core_pair<var_t, type_t>>(name, a), tags);
    } else if (type_t a = only_arg(app_of<Omb_Absyn_RgnHandleCon>(t))) {
      // An inferred region of a handle is named after its parameter as well, but it adds no pair,
      // as a region is no number to use in a size.
      if (auto *ev = unsolved_evar(a)) ev->ref = named_tvar_type(name, Omb_Kinds_ek);
    }
  }
  return tags;
}

Omb_Parse_tags_t Omb_Parse_get_aggrfield_tags(list_t<aggrfield_t> fields) {
  Omb_Parse_tags_t tags = nullptr;
  for (; fields != nullptr; fields = fields->tl) {
    // Unlike for parameters, an inferred argument is left open here; a field is only paired with
    // the argument it has.
    if (type_t a = only_arg(app_of<Omb_Absyn_TagCon>(fields->hd->type)))
      tags = Omb_List_cons(Omb_new<Omb_Core_pair<var_t, type_t>>(fields->hd->name, a), tags);
  }
  return tags;
}

// Replaces an expression that is just the name of a tag. A name inside a larger expression, such
// as n + 1, is not searched for, and an unchanged expression is returned as the same node so that
// callers can compare pointers.
exp_t Omb_Parse_substitute_tags_exp(Omb_Parse_tags_t tags, exp_t e) {
  auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_e>(e->r);
  if (v == nullptr) return e;
  auto *u = Omb_Absyn_dyn<Omb_Absyn_Unresolved_b>(v->b);
  // A name with a namespace path, or one that is already resolved, cannot mean a parameter here
  // and is left alone.
  if (u == nullptr || u->name->ns.tag != Omb_Absyn_Rel_n_tag || u->name->ns.path != nullptr) return e;
  for (; tags != nullptr; tags = tags->tl) {
    // The first match wins. The type is copied for each use, so two sizes that mention the same
    // tag do not share nodes.
    if (Omb_strptrcmp(tags->hd->f0, u->name->name) == 0)
      return Omb_Absyn_valueof_exp(Omb_Tcutil_copy_type(tags->hd->f1), e->loc);
  }
  return e;
}

// Rewrites tag names in sizes and bounds, and builds a new node only where something below it
// changed. With the pair (n, `i), an array of n ints becomes an array of valueof(`i) ints, while a
// type without tag names comes back as the same node.
type_t Omb_Parse_substitute_tags(Omb_Parse_tags_t tags, type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      type_t a = only_arg(app_of<Omb_Absyn_ThinCon>(t));
      // Of the applications only a thin bound is entered, since its argument can hold a count; the
      // others are returned unchanged.
      if (a == nullptr) return t;
      type_t na = Omb_Parse_substitute_tags(tags, a);
      return na != a ? Omb_Absyn_thin_bounds_type(na) : t;
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      // Both the element type and the bound may name a tag, so both are rewritten before deciding
      // whether a new pointer node is needed.
      type_t elt = Omb_Parse_substitute_tags(tags, p->elt_type);
      type_t bnd = Omb_Parse_substitute_tags(tags, p->bounds);
      if (elt == p->elt_type && bnd == p->bounds) return t;
      return Omb_Absyn_pointer_type(elt, p->elt_tq, p->rgn, p->nullable, bnd, p->zero_term, p->ptrloc, p->autoreleased,
                                    p->aqual);
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      // An array without a size has no expression to rewrite, and its null count must stay null.
      exp_opt_t n = a->num_elts != nullptr ? Omb_Parse_substitute_tags_exp(tags, a->num_elts) : nullptr;
      type_t elt = Omb_Parse_substitute_tags(tags, a->elt_type);
      if (n == a->num_elts && elt == a->elt_type) return t;
      return Omb_Absyn_array_type(elt, a->tq, n, a->zero_term, a->zt_loc);
    }
    case Omb_Absyn_ValueofType::tag_value: {
      auto *v = static_cast<Omb_Absyn_ValueofType *>(t);
      exp_t e = Omb_Parse_substitute_tags_exp(tags, v->e);
      return e != v->e ? Omb_Absyn_valueof_type(e) : t;
    }
    // Types of other forms, function types among them, are not entered.
    default: return t;
  }
}

void Omb_Parse_substitute_aggrfield_tags(Omb_Parse_tags_t tags, aggrfield_t f) {
  // The field is changed in place, so whoever holds it sees the rewritten type.
  f->type = Omb_Parse_substitute_tags(tags, f->type);
}

// ---------------------------------------------------------------------------
// The abort. Its throw site is recorded as the grammar's own (parse.y, line
// 187), the position under which the run's uncaught-exception message names
// it; this function therefore stays last in the file.

void Omb_Parse_parse_abort(seg_t loc, string_t msg) {
  // The thrown object carries no text, so the message has to be reported first. The function never
  // returns, and callers rely on that by leaving out a return value. Nothing may be put between
  // the directive and the throw, not even a comment, or the recorded position would shift.
  Omb_Warn_err2(loc, msg);
#line 187 "parse.y"
  throw Omb_Parse_Exit();
}
