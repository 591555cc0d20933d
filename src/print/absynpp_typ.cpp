// Tree printer: types, as a base type and the modifiers around a declarator, with effects, parameters and fields.
#include "absynpp_parts.h"

#include <cstdio>

#include "evexp.h"
#include "list.h"
#include "printf.h"
#include "string.h"
#include "tcutil.h"
#include "warn.h"

#include "flags.h"

using namespace omb_absynpp;

namespace {

// The name of an integer type from its sign word and its size word, made
// once for each pair (the words are the printer's own literals): the printer
// names an integer type at nearly every declaration.
string_t int_type_name(const char *sign, const char *size) {
  // Entries are matched by the address of the words, not by their text. Both words must therefore
  // be literals, or strings that live as long as the program. Equal text at another address would
  // not give a wrong name, only a second entry.
  struct Entry {
    const char *sign, *size;
    string_t name;
  };
  static Entry made[16];
  static std::size_t count = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (made[i].sign == sign && made[i].size == size) return made[i].name;
  string_t name = joined({Omb_cstring(sign), Omb_cstring(size)});
  // With the table full, a new pair is still joined and returned, just not remembered, so the
  // array is never written past its end. The size switch in app2doc gives few enough pairs to fit:
  // its size words plain and with unsigned, plus signed char.
  if (count < sizeof made / sizeof made[0]) made[count++] = {sign, size, name};
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Types: decomposition into base and modifiers

namespace {
using tms_result = Omb_Core_triple<tqual_t, type_t, list_t<type_modifier_t>>;

// Builds a modifier of type V inside region r, with its tag set first and the given fields
// following in the order V declares them. The memory belongs to the region, so the result must not
// be used after r is gone.
template <class V, class... A>
V *rmod(region_t r, A &&...fields) {
  auto *v = static_cast<V *>(Omb_Region_malloc(r, sizeof(V)));
  new (v) V{{V::tag_value}, std::forward<A>(fields)...};
  return v;
}

// Takes the modifier as the base type type_modifier_t. Callers pass pointers to derived types such
// as Omb_Absynpp_Pointer_mod, and the template alone would deduce two different element types from
// the modifier and the list.
list_t<type_modifier_t> Omb_List_rcons(region_t r, type_modifier_t m, list_t<type_modifier_t> l) {
  return Omb_List_rcons<type_modifier_t>(r, m, l);
}
}  // namespace

// Puts a function's attributes into the modifier list of its return type. Each leading pair of
// pointer and function is stepped over, so for a function returning a function pointer, pointer,
// function, X becomes pointer, function, atts, X. As the list is printed in reverse, the
// attributes then follow the parameter list of the returned function pointer instead of landing
// inside its parentheses.
list_t<type_modifier_t> Omb_Absynpp_bubble_attributes(region_t r, type_modifier_t atts, list_t<type_modifier_t> tms) {
  if (tms && tms->tl && Omb_Absyn_is<Omb_Absynpp_Pointer_mod>(tms->hd) &&
      Omb_Absyn_is<Omb_Absynpp_Function_mod>(tms->tl->hd))
    return Omb_List_rcons(r, tms->hd,
                          Omb_List_rcons(r, tms->tl->hd, Omb_Absynpp_bubble_attributes(r, atts, tms->tl->tl)));
  // An empty list, or one that does not start with such a pair, takes the attributes at its front.
  return Omb_List_rcons(r, atts, tms);
}

// Splits a type into the qualifier of its base, the base itself, and the modifiers with the
// outermost type constructor first. An array of 3 pointers to int gives base int and the list
// ConstArray, Pointer. The modifiers live in r, so the caller must finish with them before the
// region ends.
tms_result Omb_Absynpp_to_tms(region_t r, tqual_t tq, type_t t) {
  switch (t->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      // A solved variable stands for its solution and passes the qualifier on unchanged; an
      // unsolved one is itself the base.
      if (ev->ref) return Omb_Absynpp_to_tms(r, tq, ev->ref);
      return {tq, t, nullptr};
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      // The qualifiers shift by one level here: tq describes the pointer and is stored in its
      // modifier, while elt_tq describes what is pointed to and travels inward. Swapping them
      // would turn a const pointer to int into a pointer to const int.
      tms_result inner = Omb_Absynpp_to_tms(r, p->elt_tq, p->elt_type);
      auto *m = rmod<Omb_Absynpp_Pointer_mod>(r, p->rgn, p->nullable, p->bounds, p->zero_term, p->ptrloc,
                                              p->autoreleased, p->aqual, tq);
      return {inner.f0, inner.f1, Omb_List_rcons(r, m, inner.f2)};
    }
    case Omb_Absyn_ArrayType::tag_value: {
      auto *a = static_cast<Omb_Absyn_ArrayType *>(t);
      // The qualifier carried inward is the one kept in the array type for its elements.
      tms_result inner = Omb_Absynpp_to_tms(r, a->tq, a->elt_type);
      type_modifier_t m;
      // The size decides the kind of modifier: with a size expression the array prints as [n],
      // without one as [].
      if (a->num_elts)
        m = rmod<Omb_Absynpp_ConstArray_mod>(r, a->num_elts, a->zero_term, a->zt_loc);
      else
        m = rmod<Omb_Absynpp_Carray_mod>(r, a->zero_term, a->zt_loc);
      return {inner.f0, inner.f1, Omb_List_rcons(r, m, inner.f2)};
    }
    case Omb_Absyn_FnType::tag_value: {
      fn_info_t &i = static_cast<Omb_Absyn_FnType *>(t)->i;
      list_t<tvar_t> tvs = i.tvars;
      type_opt_t effect = i.effect;
      // Type variables and effect are dropped together or kept together. Unless all type variables
      // are asked for, a missing effect, or one that mentions a temporary variable, removes both
      // from the output. The effect must be tested before it is cleared, and the function type
      // itself is not altered, as only the local copies change.
      if (!Omb_Absynpp_print_all_tvars) {
        if (effect == nullptr || Omb_Absynpp_exists_temp_tvar_in_effect(effect)) {
          tvs = nullptr;
          effect = nullptr;
        }
      } else if (Omb_Absynpp_rewrite_temp_tvars) {
        // This renames the variables in the type itself, so the new names remain after printing.
        // It runs before any text is made, so the parameter list and the type parameter list both
        // show the new names.
        for (list_t<tvar_t> p = tvs; p; p = p->tl) Omb_Absynpp_rewrite_temp_tvar(p->hd);
      }
      tms_result ret = Omb_Absynpp_to_tms(r, i.ret_tqual, i.ret_type);
      list_t<type_modifier_t> rmods = ret.f2;
      auto *params = rmod<Omb_Absynpp_Typed_params>(r, i.args, i.c_varargs, i.vararg_info, effect, i.effconstr,
                                                    i.qual_bnd, i.checks_clause, i.requires_clause, i.ensures_clause,
                                                    i.throws_clause);
      type_modifier_t fmod = rmod<Omb_Absynpp_Function_mod>(r, static_cast<fn_params_t>(params));
      list_t<type_modifier_t> tms;
      // The two modes put attributes on opposite sides of the function modifier. In the first they
      // are worked into the return type's modifiers, beneath fmod, and so print after the
      // parameters. In C mode they go on top of fmod, which after the reversal puts them between
      // the parameter list and the name.
      if (!Omb_Flags_c_compiler) {
        if (i.attributes)
          rmods = Omb_Absynpp_bubble_attributes(r, rmod<Omb_Absynpp_Attributes_mod>(r, 0, i.attributes), rmods);
        tms = Omb_List_rcons(r, fmod, rmods);
      } else {
        tms = Omb_List_rcons(r, fmod, rmods);
        for (attributes_t a = i.attributes; a; a = a->tl) {
          // C output carries only the first calling convention of the list; the other attributes
          // are not put into the modifiers.
          if (is_callconv(a->hd)) {
            attributes_t one = Omb_List_cons(a->hd, static_cast<attributes_t>(nullptr));
            tms = Omb_List_rcons(r, rmod<Omb_Absynpp_Attributes_mod>(r, 0, one), tms);
            break;
          }
        }
      }
      // Type parameters go in front of the function modifier. After tqtd2doc reverses the list
      // they are closest to the name, which gives the name, then the type parameters, then the
      // parameter list.
      if (tvs) tms = Omb_List_rcons(r, rmod<Omb_Absynpp_TypeParams_mod>(r, tvs, 0, true), tms);
      return {ret.f0, ret.f1, tms};
    }
    case Omb_Absyn_TypedefType::tag_value: {
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      // A typedef is opened only when expansion is switched on and an expansion exists; otherwise
      // its name is the base, and any pointers within it stay hidden behind that name.
      if (td->expansion && Omb_Absynpp_expand_typedefs) {
        tqual_t tq2 = tq;
        // With the typedef name replaced by its expansion, a real const must also be marked for
        // printing. The change is made on a copy, so the caller's qualifier stays as it was.
        if (tq2.real_const) tq2.print_const = true;
        return Omb_Absynpp_to_tms(r, tq2, td->expansion);
      }
      return {tq, t, nullptr};
    }
    default: return {tq, t, nullptr};
  }
}

// Gives a temporary type variable a printable name and leaves other variables alone. The variable
// is changed in place, so everything that reaches the name through this tvar_t sees the new one.
void Omb_Absynpp_rewrite_temp_tvar(tvar_t tv) {
  if (!Omb_Tcutil_is_temp_tvar(tv)) return;
  string_t old = *tv->name;
  string_t s = Omb_aprintf(Omb_lit("`%s"), Omb_String_pa(old));
  // The format put a backtick before the old name, so index 1 is the old name's first character,
  // and that is what gets replaced: a name such as #ab becomes `tab. The old name must have at
  // least one character.
  s[1] = 't';
  // A fresh string pointer is stored rather than writing through the old one, so other holders of
  // the old name are not affected.
  tv->name = Omb_new<string_t>(s);
}

// Looks through solved variables and nested joins for a temporary type variable. Other type
// applications are not searched and answer false, as does an empty join.
bool Omb_Absynpp_exists_temp_tvar_in_effect(type_t t) {
  t = Omb_Absyn_compress(t);
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(t)) return Omb_Tcutil_is_temp_tvar(v->tv);
  if (Omb_Absyn_app_con<Omb_Absyn_JoinCon>(t)) {
    for (list_t<type_t> p = static_cast<Omb_Absyn_AppType *>(t)->args; p; p = p->tl)
      if (Omb_Absynpp_exists_temp_tvar_in_effect(p->hd)) return true;
  }
  return false;
}

// Searches the whole list, since a function may sit beneath pointers or arrays. dtms2doc uses the
// answer to set the inside-function flag.
bool Omb_Absynpp_is_function_tms(list_t<type_modifier_t> tms) {
  for (; tms; tms = tms->tl)
    if (Omb_Absyn_is<Omb_Absynpp_Function_mod>(tms->hd)) return true;
  return false;
}

// Tells whether the declarator text built so far begins with a pointer, in which case a suffix
// such as [] or a parameter list needs parentheses around it. It expects the list that follows the
// current modifier, in printing order.
bool Omb_Absynpp_next_is_pointer(list_t<type_modifier_t> tms) {
  if (tms == nullptr) return false;
  if (Omb_Absyn_is<Omb_Absynpp_Pointer_mod>(tms->hd)) return true;
  // In C mode an attribute modifier may stand between a function and its pointer, so it is looked
  // through. Without this the parentheses of a pointer to a function with a calling convention
  // would be lost.
  if (Omb_Absyn_is<Omb_Absynpp_Attributes_mod>(tms->hd) && Omb_Flags_c_compiler)
    return Omb_Absynpp_next_is_pointer(tms->tl);
  return false;
}

// True for a pointer whose element is a character type of any signedness. At the top only solved
// variables are followed, so a typedef that names a character pointer answers false.
bool Omb_Absynpp_is_char_ptr(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      return ev->ref ? Omb_Absynpp_is_char_ptr(ev->ref) : false;
    }
    case Omb_Absyn_PointerType::tag_value: {
      type_t elt = static_cast<Omb_Absyn_PointerType *>(t)->elt_type;
      // Below the pointer, solved variables and typedefs can alternate to any depth, so both are
      // peeled until neither applies.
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
    default: return false;
  }
}

namespace {
// Writes one pointer in the order bounds, alias qualifier, zero termination, autorelease, region,
// type qualifier, and then the inner declarator. The parts that match a default are left out, and
// the spaces are chosen at the end according to what remained.
doc_t pointer_mod2doc(bool is_char_ptr, Omb_Absynpp_Pointer_mod *m, doc_t rest) {
  doc_t m1 = Omb_Absyn_type2bool(true, m->nullable) ? Omb_PP_text("*") : Omb_PP_text("@");
  doc_t ptr;
  type_t b = Omb_Absyn_compress(m->bounds);
  auto *thin = Omb_Absyn_app_con<Omb_Absyn_ThinCon>(b);
  // app_con hands back the constructor, not the application, so b itself is cast to get at the
  // arguments.
  auto *thin_app = thin ? static_cast<Omb_Absyn_AppType *>(b) : nullptr;
  if (thin_app && thin_app->args) {
    type_t targ = Omb_Absyn_compress(thin_app->args->hd);
    if (auto *v = Omb_Absyn_dyn<Omb_Absyn_ValueofType>(targ)) {
      uint_eval_t ev = Omb_Evexp_eval_const_uint_exp(v->e);
      // A bound known to be 1 is the ordinary pointer and prints as a bare * or @. A bound of 8,
      // or one that cannot be evaluated, is written out after the symbol.
      if (ev.known && ev.value == 1)
        ptr = m1;
      else
        ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_exp2doc(v->e), Omb_Absynpp_rb()});
    } else {
      ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_typ2doc(targ), Omb_Absynpp_rb()});
    }
  } else if (Omb_Absyn_app_con<Omb_Absyn_FatCon>(b)) {
    // For a fat pointer the question mark replaces m1, so the choice between * and @ does not
    // show.
    ptr = Omb_Absynpp_question();
  } else {
    // Whatever is left, such as an unsolved bound or a thin bound without an argument, is written
    // out as a type.
    ptr = Omb_PP_cat({m1, Omb_Absynpp_lb(), Omb_Absynpp_typ2doc(m->bounds), Omb_Absynpp_rb()});
  }

  doc_t mt = Omb_PP_nil_doc(), ztd = Omb_PP_nil_doc(), ard = Omb_PP_nil_doc();
  if (Omb_Absynpp_print_zeroterm) {
    type_t aq = Omb_Absyn_compress(m->aqual);
    // An unsolved alias-qualifier variable is left out of clean output and of
    // documentation: its number only counts the variables made earlier in the run.
    bool hide_unsolved = Omb_Absynpp_gen_clean_ombrane || Omb_Absynpp_print_for_ombdoc;
    if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(aq)) {
      // A constant qualifier of 0 prints nothing; the others are spelled out.
      if (c->q != 0) mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_aqual_val2doc(c->q), Omb_PP_text(")")});
    } else if (Omb_Absyn_app_con<Omb_Absyn_AqualVarCon>(aq)) {
      // The wrapper is dropped and its argument printed. That argument can itself be unsolved,
      // hence the same hiding rule as for a bare variable below.
      type_t x = Omb_Absyn_compress(first_arg(static_cast<Omb_Absyn_AppType *>(aq)));
      if (!(hide_unsolved && Omb_Absyn_is<Omb_Absyn_Evar>(x)))
        mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_typ2doc(x), Omb_PP_text(")")});
    } else if (Omb_Absyn_is<Omb_Absyn_Evar>(aq)) {
      if (!hide_unsolved) mt = Omb_PP_cat({Omb_PP_text("@aqual("), Omb_Absynpp_typ2doc(aq), Omb_PP_text(")")});
    } else {
      Omb_Warn_impos2("unexpected alias qualifier", aq);
    }
    // In ordinary output a character pointer is taken to be zero-terminated and other pointers
    // not, and only departures are written: a terminated int pointer gets @zeroterm, an
    // unterminated char pointer @nozeroterm. Clean output writes one of the two for every pointer,
    // so it does not depend on that default.
    bool zt = Omb_Absyn_type2bool(false, m->zero_term);
    if (zt && (Omb_Absynpp_gen_clean_ombrane || !is_char_ptr))
      ztd = Omb_PP_text("@zeroterm");
    else if (!zt && (is_char_ptr || Omb_Absynpp_gen_clean_ombrane))
      ztd = Omb_PP_text("@nozeroterm");
    if (Omb_Absyn_type2bool(false, m->autoreleased)) ard = Omb_PP_text("@autoreleased");
  }

  doc_t rgd = Omb_PP_nil_doc();
  type_t rc = Omb_Absyn_compress(m->rgn);
  // This tests the region as stored, not the compressed rc. In clean output a region held through
  // a variable is therefore skipped even when the variable is solved, except inside a function
  // type, where dtms2doc has set the flag and the solution is printed.
  bool skip = Omb_Absynpp_gen_clean_ombrane && !Omb_Absynpp_inside_function_type &&
              Omb_Absyn_is<Omb_Absyn_Evar>(m->rgn);
  if (Omb_Absyn_app_con<Omb_Absyn_HeapCon>(rc)) {
    // The heap region is left unsaid unless both of these flags are on.
    if (Omb_Flags_interproc && Omb_Flags_no_merge) rgd = Omb_PP_text("`H");
  } else if (Omb_Absyn_is<Omb_Absyn_Evar>(rc) && (Omb_Absynpp_print_for_ombdoc || Omb_Absynpp_gen_clean_ombrane)) {
    // an inferred region is left out
  } else if (!skip) {
    rgd = Omb_Absynpp_rgn2doc(m->rgn);
  }

  doc_t tqd = Omb_Absynpp_tqual2doc(m->tq);
  doc_t sp = Omb_PP_text(" ");
  doc_t s1 = (!is_nil(ztd) && !is_nil(ard)) ? sp : Omb_PP_nil_doc();
  // Each separator is made only when there is text on both sides of it, so a plain pointer with no
  // name prints as a lone symbol without trailing blanks.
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
[[gnu::noinline]] doc_t modifier2doc(bool is_char_ptr, type_modifier_t m, doc_t rest, list_t<type_modifier_t> tl) {
  // The parenthesised form is made only where it is used: a pointer
  // modifier writes what is inside it as it is.
  const bool pointer = m->tag != Omb_Absynpp_Carray_mod::tag_value && m->tag != Omb_Absynpp_ConstArray_mod::tag_value &&
                       m->tag != Omb_Absynpp_Function_mod::tag_value &&
                       m->tag != Omb_Absynpp_TypeParams_mod::tag_value &&
                       m->tag != Omb_Absynpp_Attributes_mod::tag_value;
  doc_t base = rest;
  // Array brackets and parameter lists bind tighter than a pointer in a C declarator. With p as
  // the name, an array modifier followed by a pointer must give (*p)[], since *p[] would mean an
  // array of pointers.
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
      // Typed parameters carry the effects and clauses as well; the other form is a list of bare
      // names in the old C style.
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
      // This uses rest, not the parenthesised base. The function modifier outside looks through
      // the attributes and adds the parentheses itself, so the calling convention ends up within
      // them, before the star. Where no pointer follows, the convention is not written here.
      if (Omb_Absynpp_next_is_pointer(tl)) return Omb_PP_cat({Omb_Absynpp_callconv2doc(am->atts), rest});
      return rest;
    }
    // Any tag without its own case is cast to a pointer modifier, so a new kind of modifier needs
    // a case here and an entry in the test that sets pointer.
    default: return pointer_mod2doc(is_char_ptr, static_cast<Omb_Absynpp_Pointer_mod *>(m), rest);
  }
}
}  // namespace

// Wraps the declarator d in its modifiers. The list runs from the base type towards the name, the
// reverse of what to_tms returns, so the tail is printed first and the head goes around the
// result.
doc_t Omb_Absynpp_dtms2doc(bool is_char_ptr, doc_t d, list_t<type_modifier_t> tms) {
  if (tms == nullptr) return d;
  Saved_int saved(&Omb_Absynpp_inside_function_type);
  // The flag must be set before the recursion, because pointers further in read it when they
  // decide about their region. It stays set while the parameters are printed, and the saved value
  // comes back on return.
  if (Omb_Absynpp_gen_clean_ombrane && Omb_Absynpp_is_function_tms(tms)) Omb_Absynpp_inside_function_type = 1;
  // The character pointer answer describes the type as a whole and is true for a single pointer
  // directly on a character type, so it applies to the head modifier and not to the ones further
  // in.
  doc_t rest = Omb_Absynpp_dtms2doc(false, d, tms->tl);
  return modifier2doc(is_char_ptr, tms->hd, rest, tms->tl);
}

// Prints a full type, with a declarator name when dopt is given. For a pointer named f to a
// function returning int, to_tms yields Pointer, Function; reversed, that is Function, Pointer,
// and the text becomes int (*f) followed by the parameters. The modifiers live in the local arena
// and end with this call.
doc_t Omb_Absynpp_tqtd2doc(tqual_t tq, type_t t, opt_t<doc_t> dopt) {
  Omb_Region_scope arena;
  tms_result parts = Omb_Absynpp_to_tms(arena, tq, t);
  list_t<type_modifier_t> tms = Omb_List_imp_rev(parts.f2);
  // Without modifiers or a name nothing follows the base, so the separating blank is left out.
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
// Here a is the same node as t, already cast; t is kept because effects are printed from the type
// itself. Several cases read the first argument directly and rely on the constructor having one.
doc_t app2doc(type_t t, Omb_Absyn_AppType *a) {
  tycon_t c = a->con;
  switch (c->tag) {
    case Omb_Absyn_VoidCon::tag_value: return Omb_PP_text("void");
    case Omb_Absyn_IntCon::tag_value: {
      auto *ic = static_cast<Omb_Absyn_IntCon *>(c);
      const char *sn = "";
      // The sign is written where it matters: unsigned for all sizes, signed only for char,
      // because plain char and signed char are distinct types in C while int and signed int are
      // the same.
      if (ic->sign == Omb_Absyn_Unsigned)
        sn = "unsigned ";
      else if (ic->sign == Omb_Absyn_Signed && ic->size == Omb_Absyn_Char_sz)
        sn = "signed ";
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
      // The tag says which half of the union is valid. An unresolved datatype carries its own name
      // and extensible mark; a resolved one takes both from its declaration. The datatype fields
      // below work the same way.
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
    // The constructors not listed above are cast to AggrCon, so a new constructor must get its own
    // case before this point.
    default: {  // AggrCon
      auto kn = Omb_Absyn_aggr_kinded_name(static_cast<Omb_Absyn_AggrCon *>(c)->info);
      return Omb_PP_cat({Omb_Absynpp_aggr_kind2doc(kn.f0), Omb_Absynpp_qvar2doc(kn.f1), Omb_Absynpp_tps2doc(a->args)});
    }
  }
}

string_t opt_kind_letters(opt_t<kind_t> k) { return k ? Omb_Absynpp_kind2string(k->v) : Omb_lit("K"); }
}  // namespace

// Prints only the base of a type. Use typ2doc or tqtd2doc for a type that may have pointers,
// arrays or functions around it, since those are written by the modifiers.
doc_t Omb_Absynpp_ntyp2doc(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: return app2doc(t, static_cast<Omb_Absyn_AppType *>(t));
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      if (ev->ref) return Omb_Absynpp_ntyp2doc(ev->ref);
      if (Omb_Absynpp_gen_clean_ombrane) return Omb_PP_nil_doc();
      // The parts are the kind letters and the number: a variable with id 7 and no kind prints as
      // `EK7.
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
    // Pointers and functions have no text of their own here; to_tms has already taken them apart
    // when the call comes from tqtd2doc.
    case Omb_Absyn_PointerType::tag_value:
    case Omb_Absyn_FnType::tag_value: return Omb_PP_nil_doc();
    // to_tms strips arrays too, so this marker shows up only when ntyp2doc is called directly on
    // an array type.
    case Omb_Absyn_ArrayType::tag_value: return Omb_PP_text("[[[array]]]");
    case Omb_Absyn_AnonAggrType::tag_value: {
      auto *aa = static_cast<Omb_Absyn_AnonAggrType *>(t);
      // An anonymous struct or union prints its fields in full. A tuple is written as an argument
      // list, so its fields are first reduced to qualifier and type.
      if (!aa->is_tuple)
        return Omb_PP_cat({Omb_Absynpp_aggr_kind2doc(aa->kind), Omb_Absynpp_lb(),
                           Omb_PP_nest(2, Omb_Absynpp_aggrfields2doc(aa->fields)), Omb_Absynpp_rb()});
      list_t<Omb_Absyn_tqtype_t> args = nullptr;
      // The tail points at the link to fill next, which appends in constant time and keeps the
      // fields in order without a reversal.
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
      // A type that declares another in place prints the whole declaration, not just its name.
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
  // Solved variables are followed first, so a join behind one is flattened too. Nested joins are
  // opened recursively: a join of a with a join of b and c adds three atoms, and an empty join
  // adds none.
  type_t c = Omb_Absyn_compress(t);
  if (Omb_Absyn_app_con<Omb_Absyn_JoinCon>(c)) {
    for (list_t<type_t> p = static_cast<Omb_Absyn_AppType *>(c)->args; p; p = p->tl)
      rgions = Omb_Absynpp_effects2docs(rgions, p->hd);
    return rgions;
  }
  // Atoms are collected newest first; the caller reverses.
  return Omb_List_cons(Omb_Absynpp_typ2doc(t), rgions);
}

// Writes an effect as its atoms joined by +. For a join app2doc comes here, and effects2docs opens
// the join instead of printing it as a type, so the two do not call each other endlessly on the
// same node.
doc_t Omb_Absynpp_eff2doc(type_t t) {
  list_t<doc_t> atoms = Omb_List_imp_rev(Omb_Absynpp_effects2docs(nullptr, t));
  // An empty effect is shown as an empty brace group; otherwise nothing would be visible where an
  // effect is expected.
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
  // The pair is written back to front, with f0 as the lower bound: a pair of a and b prints as b
  // >= a.
  return Omb_PP_cat({Omb_Absynpp_ntyp2doc(cmp->f1), Omb_PP_text(" >= "), Omb_Absynpp_ntyp2doc(cmp->f0)});
}

doc_t Omb_Absynpp_qualbnd2doc(list_t<Omb_Absyn_qualbnd_t> qbs) {
  return Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(","), map_docs(&Omb_Absynpp_qb_cmp2doc, qbs));
}

// ---------------------------------------------------------------------------
// Parameters and fields

doc_t Omb_Absynpp_funarg2doc(Omb_Absyn_funarg_t a) {
  // A parameter without a name passes no declarator, so only its type is printed.
  return Omb_Absynpp_tqtd2doc(a->f1, a->f2, a->f0 ? some(Omb_PP_text(*a->f0)) : nullptr);
}

// Builds everything that follows a function's name. Inside the parentheses come the parameters,
// then the effect after a semicolon, then the constraints after a colon; the four clauses follow
// the closing parenthesis.
doc_t Omb_Absynpp_funargs2doc(list_t<Omb_Absyn_funarg_t> args, bool c_varargs, vararg_info_t vai, type_opt_t effopt,
                              list_t<effconstr_t> effc, list_t<Omb_Absyn_qualbnd_t> qb, exp_opt_t chk, exp_opt_t req,
                              exp_opt_t ens, exp_opt_t thrws) {
  list_t<doc_t> ds = map_docs(&Omb_Absynpp_funarg2doc, args);
  doc_t extra = nullptr;
  // C varargs take precedence: when the flag is set, vai is not looked at.
  if (c_varargs) {
    extra = Omb_PP_text("...");
  } else if (vai) {
    // The vararg is repacked as an ordinary parameter so that funarg2doc can print its name and
    // type.
    auto *va = Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(vai->name, vai->tq, vai->type);
    extra = Omb_PP_cat(
        {Omb_PP_text("..."), vai->inject ? Omb_PP_text(" inject ") : Omb_PP_text(" "), Omb_Absynpp_funarg2doc(va)});
  }
  // The dots join the list as a last element, so the group places the comma, and a function with
  // no other parameters gets none.
  if (extra) ds = Omb_List_append(ds, docs_of({extra}));
  doc_t p = Omb_PP_group(Omb_lit(""), Omb_lit(""), Omb_lit(","), ds);
  // An effect that is present is still left out unless all effects are asked for.
  if (effopt && Omb_Absynpp_print_all_effects) p = Omb_PP_cat({p, Omb_PP_text(";"), Omb_Absynpp_eff2doc(effopt)});
  if (effc) p = Omb_PP_cat({p, Omb_PP_text(":"), Omb_Absynpp_effconstr2doc(effc)});
  // One colon introduces both kinds of constraint. With effect constraints already printed, the
  // qualifier bounds continue after a comma; alone, they bring their own colon.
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

// Keeps just the qualifier and type, which is all a tuple shows. The field's name, width,
// attributes and requires clause are not carried over.
Omb_Absyn_tqtype_t Omb_Absynpp_aggrfield2arg(aggrfield_t f) {
  return Omb_new<Omb_Core_pair<tqual_t, type_t>>(f->tq, f->type);
}

doc_t Omb_Absynpp_aggrfield2doc(aggrfield_t f) {
  doc_t width = f->width ? Omb_PP_cat({Omb_PP_text(":"), Omb_Absynpp_exp2doc(f->width)}) : Omb_PP_nil_doc();
  doc_t req = f->requires_clause ? Omb_PP_cat({Omb_PP_text("@requires "), Omb_Absynpp_exp2doc(f->requires_clause)})
                                 : Omb_PP_nil_doc();
  doc_t decl = Omb_Absynpp_tqtd2doc(f->tq, f->type, some(Omb_PP_text(*f->name)));
  doc_t attrs = Omb_Absynpp_atts2doc(f->attributes);
  // Attributes follow the declarator and width in the first form and lead the declaration in C
  // output.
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
  // Only field names can be printed here; an array designator is reported as an impossible case.
  Omb_Warn_impos(Omb_lit("Absynpp::offsetof_field_to_doc: array designator in offsetof"));
}

// Anonymous enums count as well as anonymous structs, unions and tuples. Typedefs are followed to
// their expansion, and one without an expansion answers false.
bool Omb_Absynpp_is_anon_aggrtype(type_t t) {
  switch (t->tag) {
    case Omb_Absyn_AnonAggrType::tag_value: return true;
    case Omb_Absyn_TypedefType::tag_value: {
      type_opt_t e = static_cast<Omb_Absyn_TypedefType *>(t)->expansion;
      return e ? Omb_Absynpp_is_anon_aggrtype(e) : false;
    }
    case Omb_Absyn_AppType::tag_value: return Omb_Absyn_app_con<Omb_Absyn_AnonEnumCon>(t) != nullptr;
    default: return false;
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
  // Both settings hold for this call only. The string is complete before the saved values are put
  // back, so they cover the whole printing.
  Saved_int a(&Omb_Absynpp_qvar_to_Cids), b(&Omb_Absynpp_add_omb_prefix);
  Omb_Absynpp_qvar_to_Cids = 1;
  Omb_Absynpp_add_omb_prefix = 0;
  return Omb_Absynpp_typ2string(t);
}

// Writes the modifier list to stderr in the order given, as one line. An empty list gives just the
// newline.
void Omb_Absynpp_print_tms(list_t<type_modifier_t> tms) {
  for (; tms; tms = tms->tl) {
    switch (tms->hd->tag) {
      case Omb_Absynpp_Carray_mod::tag_value: std::fputs("Carray_mod ", stderr); break;
      case Omb_Absynpp_ConstArray_mod::tag_value: std::fputs("ConstArray_mod ", stderr); break;
      case Omb_Absynpp_Pointer_mod::tag_value: std::fputs("Pointer_mod ", stderr); break;
      case Omb_Absynpp_TypeParams_mod::tag_value: std::fputs("TypeParams_mod ", stderr); break;
      case Omb_Absynpp_Attributes_mod::tag_value: std::fputs("Attributes_mod ", stderr); break;
      // The remaining kind is taken to be a function. Typed parameters are listed by name with ?
      // for an unnamed one, as in Function_mod(x,?), and the untyped form shows empty parentheses.
      default: {
        fn_params_t ps = static_cast<Omb_Absynpp_Function_mod *>(tms->hd)->params;
        auto *tp = Omb_Absyn_dyn<Omb_Absynpp_Typed_params>(ps);
        if (tp == nullptr) {
          std::fputs("Function_mod()", stderr);
          break;
        }
        std::fputs("Function_mod(", stderr);
        for (auto a = tp->args; a; a = a->tl) {
          if (a->hd->f0)
            std::fwrite(a->hd->f0->curr, 1, Omb_strlen(*a->hd->f0), stderr);
          else
            std::fputs("?", stderr);
          if (a->tl) std::fputs(",", stderr);
        }
        std::fputs(") ", stderr);
      }
    }
  }
  std::fputs("\n", stderr);
}
