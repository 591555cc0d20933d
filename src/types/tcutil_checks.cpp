// Type utilities, the checks part: bit-fields, typedef constness, duplicate names, aggregate designators, aliasing, l-values, bound checks, zeroable types and constraint-variable passes.
#include <cstdint>

#include "absynpp.h"
#include "evexp.h"
#include "file.h"
#include "kinds.h"
#include "list.h"
#include "printf.h"
#include "solverif.h"
#include "string.h"
#include "tcutil_parts.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Bit-fields and typedef constness

void Omb_Tcutil_check_bitfield(seg_t loc, type_t t, exp_opt_t width, var_t name) {
  // A member without a width is not a bit-field, so there is nothing to check.
  if (width == nullptr) return;
  // Stays 0 when the width is not constant, so that after the error for that case the limit test
  // at the end adds no second one.
  unsigned w = 0;
  if (Omb_Tcutil_is_const_exp(width)) {
    uint_eval_t v = Omb_Evexp_eval_const_uint_exp(width);
    if (!v.known) Omb_Warn_warn2(loc, "cannot evaluate bitfield width at compile time");
    // The evaluator gives an unsigned value, so a negative width shows only when it is read back
    // as signed: -1 arrives as 4294967295. Such a width is reported here and again by the limit
    // test below.
    if (static_cast<int>(v.value) < 0) Omb_Warn_err2(loc, "bitfield has negative width");
    // Only an unnamed bit-field may have width 0: the C compiler refuses a named one.
    if (v.known && v.value == 0 && Omb_strlen(*name) != 0) Omb_Warn_err2(loc, "bitfield ", *name, " has zero width");
    w = v.value;
  } else {
    Omb_Warn_err2(loc, "bitfield ", *name, " does not have constant width");
  }
  // Only a type built with the integer constructor passes. Enumerations and floating types get the
  // error and return, since the limit below is taken from the constructor's size.
  auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(t));
  if (ic == nullptr) {
    Omb_Warn_err2(loc, "bitfield ", *name, " must have integral type but has type ", t);
    return;
  }
  // The limit is the bit count of the declared type, with long counted as 32 like int. A width of
  // 40 is therefore accepted for a long long member and refused for an int or a long one.
  unsigned limit = 32;
  switch (ic->size) {
    case Omb_Absyn_Char_sz: limit = 8; break;
    case Omb_Absyn_Short_sz: limit = 16; break;
    case Omb_Absyn_Int_sz:
    case Omb_Absyn_Long_sz: limit = 32; break;
    case Omb_Absyn_LongLong_sz: limit = 64; break;
  }
  // A negative width, read unsigned, is above every limit. The C compiler
  // refuses a width above its type's, so this is an error, not a warning.
  if (w > limit) Omb_Warn_err2(loc, "bitfield larger than type");
}

// Tells whether a declared type is const, either by its own qualifier or through its typedefs. It
// follows the chain of expansions and stops at the first typedef whose declaration is const; if
// none is, the answer is declared_const unchanged. With "typedef const int A; typedef A B;", B has
// no const of its own, but its expansion A has, so the answer is 1.
int Omb_Tcutil_extract_const_from_typedef(seg_t loc, int declared_const, type_t t) {
  auto *td = Omb_Absyn_dyn<Omb_Absyn_TypedefType>(t);
  if (td == nullptr) return declared_const;
  if (td->decl == nullptr) throw Omb_Null_Exception();
  if (td->decl->tq.real_const || td->decl->tq.print_const) {
    // A const written both at the use and in the typedef is redundant but harmless, so it only
    // warns and the result is still const.
    if (declared_const) Omb_Warn_warn2(loc, "extra const");
    return 1;
  }
  if (td->expansion != nullptr) return Omb_Tcutil_extract_const_from_typedef(loc, declared_const, td->expansion);
  return declared_const;
}

// ---------------------------------------------------------------------------
// Identities and duplicates

void Omb_Tcutil_add_tvar_identity(tvar_t tv) {
  // An identity of -1 means none has been given yet. Testing for it makes the call repeatable: a
  // variable that already has a number keeps it, so comparisons made earlier by identity stay
  // true.
  if (tv->identity == -1) tv->identity = Omb_Tcutil_new_tvar_id();
}

// Numbers are handed out in list order, and variables already numbered use none up.
void Omb_Tcutil_add_tvar_identities(list_t<tvar_t> tvs) {
  for (; tvs; tvs = tvs->tl) Omb_Tcutil_add_tvar_identity(tvs->hd);
}

// Adapter that turns a name pointer into the string the duplicate check prints.
string_t Omb_Tcutil_strptr2string(var_t v) { return *v; }

// The list need not be sorted. msg is the text that introduces the repeated name in the report, so
// one function serves several kinds of names.
void Omb_Tcutil_check_unique_vars(list_t<var_t> vs, seg_t loc, string_t msg) {
  Omb_Tcutil_check_unique_unsorted<var_t>(Omb_strptrcmp, vs, loc, Omb_Tcutil_strptr2string, msg);
}

// Unlike the check of names above, this passes the outcome on, so a caller can hold back work that
// relies on the variables being distinct.
bool Omb_Tcutil_check_unique_tvars(seg_t loc, list_t<tvar_t> tvs) {
  return Omb_Tcutil_check_unique_unsorted<tvar_t>(Omb_Absyn_tvar_cmp, tvs, loc, Omb_Absynpp_tvar2string,
                                                  Omb_lit("duplicate type variable"));
}

// ---------------------------------------------------------------------------
// Aggregate designators

namespace {
// One named member together with whether an entry has taken it. Positional entries look for the
// first one not yet used. The records are scratch data of a single resolution.
struct field_use {
  aggrfield_t f;
  bool used;
};

// Whether every entry names its member by one non-empty field name: a union's
// entries are then matched to members by name alone, without the list of all
// members that positional entries are given from (a switch over a union of n
// members resolves n patterns).
bool all_named(list_t<Omb_Tcutil_init_entry_t> entries) {
  // An empty list gives true. A union without entries then goes the short way, finds a count of 0
  // and gets the "one member" error there.
  for (; entries; entries = entries->tl) {
    list_t<designator_t> ds = entries->hd->f0;
    // A null list is a positional entry and a longer one a nested path such as .a.b; both need the
    // general resolution.
    if (ds == nullptr || ds->tl != nullptr) return false;
    auto *fn = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd);
    if (fn == nullptr || Omb_strlen(*fn->name) == 0) return false;
  }
  return true;
}

// The union case of all_named entries: the diagnostics and the answer of the
// general resolution below.
list_t<Omb_Tcutil_field_exp_t> resolve_named_union_members(region_t r, seg_t loc,
                                                           list_t<Omb_Tcutil_init_entry_t> entries,
                                                           list_t<aggrfield_t> fields) {
  // tail is the address of the link to fill next, so entries are appended in source order without
  // walking the list.
  list_t<Omb_Tcutil_field_exp_t> answer = nullptr;
  list_t<Omb_Tcutil_field_exp_t> *tail = &answer;
  int count = 0;
  for (list_t<Omb_Tcutil_init_entry_t> l = entries; l; l = l->tl) {
    // The unchecked casts and dereferences hold only because all_named has accepted every entry;
    // do not call this function without that test.
    var_t name = static_cast<Omb_Absyn_FieldName *>(l->hd->f0->hd)->name;
    aggrfield_t f = Omb_Absyn_lookup_field(fields, name);
    if (f == nullptr) {
      Omb_Warn_err2(loc, "bad field designator ", *name);
      // A bad entry is left out of the answer and the count, so a lone bad entry is also reported
      // by the test of the count after the loop.
      continue;
    }
    // The answer itself serves as the record of used members, which spares a separate list. A
    // repeated member is reported but still added, as the general resolution does: for .a = 1, .a
    // = 2 the count becomes 2 and the "one member" error follows.
    for (list_t<Omb_Tcutil_field_exp_t> a = answer; a; a = a->tl)
      if (a->hd->f0 == f) {
        Omb_Warn_err2(loc, "member ", *name, " has already been used as an argument");
        break;
      }
    *tail = Omb_List_rlist<Omb_Tcutil_field_exp_t>(r, Omb_rnew<Omb_Core_pair<aggrfield_t, exp_t>>(r, f, l->hd->f1));
    tail = &(*tail)->tl;
    ++count;
  }
  if (count != 1) Omb_Warn_err2(loc, "union expression should have one member");
  return answer;
}
}  // namespace

// Matches each initializer entry with a member of a struct or union and returns the (member,
// expression) pairs in entry order, allocated in r. Errors are reported and the loop goes on, so
// one call can report several; an entry that matches no member is missing from the result.
// Positional entries are changed in place to carry the member's name.
list_t<Omb_Tcutil_field_exp_t> Omb_Tcutil_resolve_aggregate_designators(region_t r, seg_t loc,
                                                                        list_t<Omb_Tcutil_init_entry_t> entries,
                                                                        aggr_kind_t kind, list_t<aggrfield_t> fields) {
  // Only unions take the short way. A struct needs the list of all its members to tell which are
  // still unused and whether any are missing.
  if (kind == Omb_Absyn_UnionA && all_named(entries)) return resolve_named_union_members(r, loc, entries, fields);
  const char *word = kind == Omb_Absyn_StructA ? "struct" : "union";
  // Holds the field_use records, which are of no use after the call. What is returned is allocated
  // in r instead, so it outlives this scope.
  Omb_Region_scope scratch;
  list_t<field_use *> uses = nullptr;
  list_t<field_use *> *uses_tail = &uses;
  int named = 0;
  for (list_t<aggrfield_t> l = fields; l; l = l->tl) {
    // Members with an empty name cannot be initialized, so they neither take a positional entry
    // nor count as missing.
    if (Omb_strlen(*l->hd->name) == 0) continue;
    *uses_tail = Omb_List_rlist<field_use *>(scratch, Omb_rnew<field_use>(scratch, l->hd, false));
    uses_tail = &(*uses_tail)->tl;
    ++named;
  }

  list_t<Omb_Tcutil_field_exp_t> answer = nullptr;
  list_t<Omb_Tcutil_field_exp_t> *tail = &answer;
  int count = 0;
  // Records a match: marks the member, appends the pair and counts it. It does not test for
  // earlier use; the callers below do that.
  auto add = [&](field_use *u, exp_t e) {
    u->used = true;
    *tail = Omb_List_rlist<Omb_Tcutil_field_exp_t>(r, Omb_rnew<Omb_Core_pair<aggrfield_t, exp_t>>(r, u->f, e));
    tail = &(*tail)->tl;
    ++count;
  };

  for (list_t<Omb_Tcutil_init_entry_t> l = entries; l; l = l->tl) {
    Omb_Tcutil_init_entry_t entry = l->hd;
    list_t<designator_t> ds = entry->f0;
    // An entry without designator takes the first member, in declaration order, that no earlier
    // entry used. With members a, b, c and entries 1, .c = 2, 3, the 1 goes to a, the 2 to c and
    // the 3 to b.
    if (ds == nullptr) {
      field_use *u = nullptr;
      for (list_t<field_use *> x = uses; x; x = x->tl)
        if (!x->hd->used) {
          u = x->hd;
          break;
        }
      // All named members are taken, so the surplus entry is reported and dropped. That is why the
      // struct test at the end has to look only for too few.
      if (u == nullptr) {
        Omb_Warn_err2(loc, "too many arguments to ", word);
        continue;
      }
      // The entry is given the designator it stands for, for later passes.
      entry->f0 = Omb_List_list<designator_t>(Omb_Absyn_mk<Omb_Absyn_FieldName>(u->f->name));
      add(u, entry->f1);
      continue;
    }
    if (ds->tl != nullptr) {
      Omb_Warn_err2(loc, "multiple designators are not yet supported");
      continue;
    }
    auto *fn = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd);
    if (fn == nullptr) {
      Omb_Warn_err2(loc, "array designator used in argument to ", word);
      continue;
    }
    field_use *u = nullptr;
    for (list_t<field_use *> x = uses; x; x = x->tl)
      if (Omb_strptrcmp(x->hd->f->name, fn->name) == 0) {
        u = x->hd;
        break;
      }
    if (u == nullptr) {
      Omb_Warn_err2(loc, "bad field designator ", *fn->name);
      continue;
    }
    // A repeat is an error, but the pair is still added, so the answer can hold the same member
    // twice once an error has been reported.
    if (u->used) Omb_Warn_err2(loc, "member ", *fn->name, " has already been used as an argument");
    add(u, entry->f1);
  }

  // A union takes exactly one value whatever its number of members, while a struct needs one for
  // each named member.
  if (kind == Omb_Absyn_UnionA) {
    if (count != 1) Omb_Warn_err2(loc, "union expression should have one member");
  } else if (count < named) {
    Omb_Warn_err2(loc, "too few arguments to struct");
  }
  return answer;
}

// ---------------------------------------------------------------------------
// Aliasing

int Omb_Tcutil_is_noalias_qual(aqualtype_t q, int unique_only) {
  // Judges an alias qualifier by its constant code: 1 always passes, 2 and 3 pass only when
  // unique_only is off, and any other code fails. Both a constant qualifier and the bound of a
  // variable one go through this rule.
  auto judge_const = [unique_only](int c) -> int {
    if (c == 1) return 1;
    if (c == 2 || c == 3) return !unique_only;
    return 0;
  };
  auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(Omb_Absyn_compress(q));
  // A qualifier that is not a constructor application, such as one still unsolved, is not known to
  // exclude aliases, so the answer is 0.
  if (a == nullptr) return 0;
  if (auto *c = Omb_Absyn_dyn<Omb_Absyn_AqualsConstCon>(a->con)) return judge_const(c->q);
  // A qualifier that depends on a type is judged by its bound, the second argument. That is done
  // only when the first argument is a constructed type or a type variable; for anything else the
  // answer is 0. A missing second argument is a malformed type and throws.
  if (Omb_Absyn_is<Omb_Absyn_AqualVarCon>(a->con)) {
    if (a->args == nullptr) return 0;
    type_t v = Omb_Absyn_compress(a->args->hd);
    if (!Omb_Absyn_is<Omb_Absyn_AppType>(v) && !Omb_Absyn_is<Omb_Absyn_VarType>(v)) return 0;
    if (a->args->tl == nullptr) throw Omb_Null_Exception();
    auto *bc = Omb_Absyn_app_con<Omb_Absyn_AqualsConstCon>(a->args->tl->hd);
    return bc ? judge_const(bc->q) : 0;
  }
  return 0;
}

// A pointer type carries its qualifier itself, while that of a type variable is looked up in bnds.
// Other types are not pointers for this purpose and give 0.
int Omb_Tcutil_is_noalias_pointer(Omb_Tcutil_aqual_bnds_t bnds, type_t t, int unique_only) {
  type_t c = Omb_Absyn_compress(t);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(c)) return Omb_Tcutil_is_noalias_qual(p->aqual, unique_only);
  if (Omb_Absyn_is<Omb_Absyn_VarType>(c))
    return Omb_Tcutil_is_noalias_qual(Omb_Tcutil_lookup_aquals(bnds, t), unique_only);
  return 0;
}

// Tells whether a value of type t is, or directly contains, a pointer with a no-alias qualifier.
// The search goes into the members of aggregates and datatype fields and stops at the first hit.
// It does not follow a pointer to what it points at, so a struct that refers to itself through a
// pointer does not make it loop.
int Omb_Tcutil_is_noalias_pointer_or_aggr(Omb_Tcutil_aqual_bnds_t bnds, type_t t) {
  t = Omb_Absyn_compress(t);
  // unique_only is 0 here, so the weaker codes 2 and 3 count as well.
  if (Omb_Tcutil_is_noalias_pointer(bnds, t, 0)) return 1;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AppType>(t)) {
    if (auto *ac = Omb_Absyn_dyn<Omb_Absyn_AggrCon>(a->con)) {
      // An aggregate that is not resolved, or has no body yet, has no members to look at and
      // answers 0. The answer can thus change once the definition is known.
      if (ac->info.tag != Omb_Absyn_KnownAggr_tag) return 0;
      aggrdecl_t ad = ac->info.KnownAggr->v;
      if (ad->impl == nullptr) return 0;
      // Member types are written in the declaration's own type parameters. Pairing these with the
      // arguments of this use lets a member declared with a parameter be judged as the actual
      // type: it counts if the argument is a no-alias pointer.
      Omb_Tcutil_inst_t inst = Omb_List_zip(ad->tvs, a->args);
      for (list_t<aggrfield_t> fs = ad->impl->fields; fs; fs = fs->tl)
        if (Omb_Tcutil_is_noalias_pointer_or_aggr(bnds, Omb_Tcutil_substitute(inst, fs->hd->type))) return 1;
      return 0;
    }
    if (auto *dc = Omb_Absyn_dyn<Omb_Absyn_DatatypeFieldCon>(a->con)) {
      if (dc->info.tag != Omb_Absyn_KnownDatatypefield_tag) return 0;
      datatypedecl_t tud = dc->info.KnownDatatypefield.tud;
      datatypefield_t tuf = dc->info.KnownDatatypefield.tuf;
      Omb_Tcutil_inst_t inst = Omb_List_zip(tud->tvs, a->args);
      for (list_t<Omb_Absyn_tqtype_t> ts = tuf->typs; ts; ts = ts->tl) {
        // Without type parameters there is nothing to replace, so the substitution is skipped.
        type_t ft = inst == nullptr ? ts->hd->f1 : Omb_Tcutil_substitute(inst, ts->hd->f1);
        if (Omb_Tcutil_is_noalias_pointer_or_aggr(bnds, ft)) return 1;
      }
      return 0;
    }
    return 0;  // datatype values are boxed
  }
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    for (list_t<aggrfield_t> fs = aa->fields; fs; fs = fs->tl)
      if (Omb_Tcutil_is_noalias_pointer_or_aggr(bnds, fs->hd->type)) return 1;
  }
  return 0;
}

// Tells whether the place or value e is reached without passing anything that may be aliased. Each
// form hands the question on to the part that gives its value, until a variable, a subscript or
// some other expression settles it. Operands of * and -> must already have types, as a missing one
// fails the null check.
int Omb_Tcutil_is_noalias_path(Omb_Tcutil_aqual_bnds_t bnds, exp_t e) {
  raw_exp_t r = e->r;
  switch (r->tag) {
    // A global variable can be reached from any function, so a path that starts at one is not free
    // of aliases.
    case Omb_Absyn_Var_e::tag_value: return !Omb_Absyn_is<Omb_Absyn_Global_b>(static_cast<Omb_Absyn_Var_e *>(r)->b);
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      // Either branch may give the value, so both have to qualify; the condition does not matter.
      return Omb_Tcutil_is_noalias_path(bnds, c->e2) && Omb_Tcutil_is_noalias_path(bnds, c->e3);
    }
    case Omb_Absyn_SeqExp_e::tag_value:
      return Omb_Tcutil_is_noalias_path(bnds, static_cast<Omb_Absyn_SeqExp_e *>(r)->e2);
    case Omb_Absyn_Cast_e::tag_value: return Omb_Tcutil_is_noalias_path(bnds, static_cast<Omb_Absyn_Cast_e *>(r)->e);
    case Omb_Absyn_AggrMember_e::tag_value:
      return Omb_Tcutil_is_noalias_path(bnds, static_cast<Omb_Absyn_AggrMember_e *>(r)->e);
    case Omb_Absyn_Deref_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value: {
      exp_t a = r->tag == Omb_Absyn_Deref_e::tag_value ? static_cast<Omb_Absyn_Deref_e *>(r)->e
                                                       : static_cast<Omb_Absyn_AggrArrow_e *>(r)->e;
      // Only unique pointers keep a path free of aliases.
      return Omb_Tcutil_is_noalias_pointer(bnds, Omb_check_null(a->topt), 1) && Omb_Tcutil_is_noalias_path(bnds, a);
    }
    // The answer is 0 even when the subscripted pointer is itself unique.
    case Omb_Absyn_Subscript_e::tag_value: return 0;
    case Omb_Absyn_StmtExp_e::tag_value: {
      stmt_t s = static_cast<Omb_Absyn_StmtExp_e *>(r)->s;
      // The value of a statement expression is that of its last statement. The loop goes to the
      // second half of a sequence and to the body of a declaration until it meets an expression
      // statement. Any other ending is an internal error, and the loop relies on that report not
      // returning.
      for (;;) {
        if (auto *q = Omb_Absyn_dyn<Omb_Absyn_Seq_s>(s->r)) {
          s = q->s2;
        } else if (auto *d = Omb_Absyn_dyn<Omb_Absyn_Decl_s>(s->r)) {
          s = d->s;
        } else if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r)) {
          return Omb_Tcutil_is_noalias_path(bnds, x->e);
        } else {
          Omb_Warn_impos2("is_noalias_stmt_exp: ill-formed StmtExp");
        }
      }
    }
    // Other forms, such as calls and constants, yield fresh values and not places, so no path
    // leads to them.
    default: return 1;
  }
}

// ---------------------------------------------------------------------------
// L-values

int Omb_Tcutil_is_zero_ptr_deref(exp_t e, type_t *ptr_type, int *is_fat, type_t *elt_type) {
  // Tells whether assigning to the l-value e writes through a zero-terminated pointer. The three
  // output parameters are filled by is_zero_ptr_type for * and subscript only, so they mean
  // nothing when another form gave 0. The operands must already have types.
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Var_e::tag_value: return 0;
    case Omb_Absyn_Deref_e::tag_value:
      return Omb_Tcutil_is_zero_ptr_type(Omb_check_null(static_cast<Omb_Absyn_Deref_e *>(r)->e->topt), ptr_type, is_fat,
                                         elt_type);
    case Omb_Absyn_Subscript_e::tag_value:
      return Omb_Tcutil_is_zero_ptr_type(Omb_check_null(static_cast<Omb_Absyn_Subscript_e *>(r)->e1->topt), ptr_type,
                                         is_fat, elt_type);
    case Omb_Absyn_AggrMember_e::tag_value:
    case Omb_Absyn_AggrArrow_e::tag_value: {
      exp_t a = r->tag == Omb_Absyn_AggrMember_e::tag_value ? static_cast<Omb_Absyn_AggrMember_e *>(r)->e
                                                            : static_cast<Omb_Absyn_AggrArrow_e *>(r)->e;
      // A zero-terminated pointer is not expected to point to an aggregate here, so meeting one is
      // an internal error and not a fault of the user's program.
      if (Omb_Tcutil_is_zeroterm_pointer_type(Omb_check_null(a->topt)))
        Omb_Warn_impos2("found zero pointer aggregate member assignment: ", e);
      return 0;
    }
    case Omb_Absyn_NoInstantiate_e::tag_value:
    case Omb_Absyn_Instantiate_e::tag_value: {
      exp_t a = r->tag == Omb_Absyn_NoInstantiate_e::tag_value ? static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e
                                                               : static_cast<Omb_Absyn_Instantiate_e *>(r)->e;
      if (Omb_Tcutil_is_zeroterm_pointer_type(Omb_check_null(a->topt)))
        Omb_Warn_impos2("found zero pointer instantiate/noinstantiate: ", e);
      return 0;
    }
    // Neither of the last two cases returns a value: both rely on the internal error ending the
    // call.
    case Omb_Absyn_Cast_e::tag_value: Omb_Warn_impos2("we have a cast in a lhs: ", e);
    default: Omb_Warn_impos2("found bad lhs in is_zero_ptr_deref: ", e);
  }
}

namespace {
// The field f of the aggregate type t (compressed), or null.
aggrfield_t field_of(type_t t, var_t f) {
  // Both kinds of aggregates are searched by name. The type must be compressed by the caller,
  // because it is matched as it stands; an aggregate not yet resolved gives null.
  if (auto *aa = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) return Omb_Absyn_lookup_field(aa->fields, f);
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t))
    if (ac->info.tag == Omb_Absyn_KnownAggr_tag) return Omb_Absyn_lookup_decl_field(ac->info.KnownAggr->v, f);
  return nullptr;
}

// By the time an address is taken the variable must have been given its region; a missing one
// fails here instead of spreading as null.
type_t region_of(vardecl_t vd) { return Omb_check_null(vd->rgn); }
}  // namespace

// Gives the type parts needed for &e: whether the target is const, and the region the pointer
// belongs to. It walks down the l-value to the variable or pointer that owns the storage. It also
// has a side effect: variables whose address is taken are marked as escaping, so call it only for
// a real address-of.
Omb_Core_pair<int, type_t> Omb_Tcutil_addressof_props(exp_t e) {
  // The answer for the cases that have no better one: not const, in the heap region. It is also
  // returned after an error so that checking can go on.
  const Omb_Core_pair<int, type_t> dflt{0, Omb_Absyn_heap_rgn_type};
  raw_exp_t r = e->r;
  switch (r->tag) {
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      switch (b->tag) {
        case Omb_Absyn_Global_b::tag_value: {
          vardecl_t vd = static_cast<Omb_Absyn_Global_b *>(b)->vd;
          // An array variable cannot be assigned as a whole, so it is reported as const whatever
          // its qualifiers say.
          if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(Omb_check_null(e->topt))))
            return {1, Omb_Absyn_heap_rgn_type};
          return {vd->tq.real_const, Omb_Absyn_heap_rgn_type};
        }
        case Omb_Absyn_Local_b::tag_value: {
          vardecl_t vd = static_cast<Omb_Absyn_Local_b *>(b)->vd;
          if (Omb_Absyn_is<Omb_Absyn_ArrayType>(Omb_Absyn_compress(Omb_check_null(e->topt)))) return {1, region_of(vd)};
          // From here on the variable can change through a pointer. Omb_Tcutil_nonesc_vardecl
          // returns null for it once this is set, so its users stop tracking it by name. The array
          // case above returns before this point.
          vd->escapes = true;
          return {vd->tq.real_const, region_of(vd)};
        }
        case Omb_Absyn_Param_b::tag_value:
        case Omb_Absyn_Pat_b::tag_value: {
          vardecl_t vd = b->tag == Omb_Absyn_Param_b::tag_value ? static_cast<Omb_Absyn_Param_b *>(b)->vd
                                                                : static_cast<Omb_Absyn_Pat_b *>(b)->vd;
          vd->escapes = true;
          return {vd->tq.real_const, region_of(vd)};
        }
        case Omb_Absyn_Funname_b::tag_value: {
          // A nested function lives as long as the frame it was declared in.
          vardecl_t vd = static_cast<Omb_Absyn_Funname_b *>(b)->fd->fn_vardecl;
          return vd == nullptr ? dflt : Omb_Core_pair<int, type_t>{0, vd->rgn};
        }
        default: return dflt;
      }
    }
    // &*p is p again, so the region and the constness of the target are those recorded in the
    // pointer's type.
    case Omb_Absyn_Deref_e::tag_value: {
      type_t t = Omb_Absyn_compress(Omb_check_null(static_cast<Omb_Absyn_Deref_e *>(r)->e->topt));
      if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return {p->elt_tq.real_const, p->rgn};
      return dflt;
    }
    case Omb_Absyn_AggrMember_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrMember_e *>(r);
      if (m->is_tagged) return dflt;
      aggrfield_t f = field_of(Omb_Absyn_compress(Omb_check_null(m->e->topt)), m->field);
      // A bit-field has no address, so it gets the default answer; no error is reported here.
      if (f == nullptr || f->width != nullptr) return dflt;
      // A member lies inside its aggregate, so it shares that region and is const if either the
      // member or the aggregate is. The recursion also marks the variable as escaping: &x.f
      // exposes x as much as &x does.
      Omb_Core_pair<int, type_t> inner = Omb_Tcutil_addressof_props(m->e);
      return {f->tq.real_const || inner.f0, inner.f1};
    }
    case Omb_Absyn_AggrArrow_e::tag_value: {
      auto *m = static_cast<Omb_Absyn_AggrArrow_e *>(r);
      if (m->is_tagged) return dflt;
      auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(Omb_check_null(m->e->topt)));
      if (p == nullptr) return dflt;
      aggrfield_t f = field_of(Omb_Absyn_compress(p->elt_type), m->field);
      if (f == nullptr || f->width != nullptr) return dflt;
      // The aggregate lies where the pointer points, so the region comes from the pointer's type
      // and the variable holding the pointer does not escape.
      return {f->tq.real_const, p->rgn};
    }
    case Omb_Absyn_Subscript_e::tag_value: {
      exp_t a = static_cast<Omb_Absyn_Subscript_e *>(r)->e1;
      type_t t = Omb_Absyn_compress(Omb_check_null(a->topt));
      if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return {p->elt_tq.real_const, p->rgn};
      // The elements lie in the array's own storage, so the region is found by asking about the
      // array. Its const part is dropped, since an array variable always answers 1. For a local
      // "int a[10]", the inner call gives (1, region of a) and &a[3] gives (0, region of a).
      if (auto *arr = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(t))
        return {arr->tq.real_const, Omb_Tcutil_addressof_props(a).f1};
      return dflt;
    }
    default: Omb_Warn_err2(e->loc, "unary & applied to non-lvalue"); return dflt;
  }
}

// ---------------------------------------------------------------------------
// Bound checks

void Omb_Tcutil_check_bound(seg_t loc, unsigned i, ptrbound_t b, int do_warn) {
  // Checks the constant index i against the bound b. do_warn decides only whether a finding is a
  // warning or an error.
  auto report = [loc, do_warn](auto &&...pieces) {
    if (do_warn)
      Omb_Warn_warn2(loc, pieces...);
    else
      Omb_Warn_err2(loc, pieces...);
  };
  // The bound is still to be inferred. An index of 2 or more requires it to be fat, and a failure
  // to add that constraint is reported; indexes 0 and 1 leave it open.
  if (Omb_Tcutil_is_cvar_type(b)) {
    if (i < 2) return;
    constraint_t c = Omb_SolverIf_equality_constraint(Omb_Tcutil_ptrbnd_cvar_equivalent(b), Omb_Absyn_fatconst());
    if (!Omb_SolverIf_add_constraint(loc, c)) report("cannot infer an appropriate bound");
    return;
  }
  exp_opt_t e = Omb_Tcutil_get_bounds_exp(Omb_Absyn_bounds_one(), b);
  // A fat bound has no count in the type, so nothing can be decided here.
  if (e == nullptr) return;
  uint_eval_t v = Omb_Evexp_eval_const_uint_exp(e);
  // A bound that is not a known constant is accepted without a message. Otherwise the valid
  // indexes are those below the bound: with bound 10, index 9 passes, while index 10 is reported
  // as "10 <= 10".
  if (!v.known || v.value > i) return;
  report("a dereference is out of bounds: ", Omb_aprintf(Omb_lit("%u"), Omb_Int_pa(v.value)),
         " <= ", Omb_aprintf(Omb_lit("%u"), Omb_Int_pa(i)));
}

// Index 0 is in bounds for every count but 0, so this reports an error exactly when a known
// constant bound is 0.
void Omb_Tcutil_check_nonzero_bound(seg_t loc, ptrbound_t b) { Omb_Tcutil_check_bound(loc, 0, b, 0); }

// ---------------------------------------------------------------------------
// Constant expressions

namespace {
// The name of an array or a function stands for its address, which is fixed at link time even
// though the contents are not constant.
bool array_or_fn(vardecl_t vd) {
  type_t t = Omb_Absyn_compress(vd->type);
  return Omb_Absyn_is<Omb_Absyn_ArrayType>(t) || Omb_Absyn_is<Omb_Absyn_FnType>(t);
}

// Whether e can be evaluated at compile or link time, given sub(var_okay, x),
// the same question of an operand x.
template <class Sub>
int cnst_exp_by(int var_okay, int valueof_okay, exp_t e, Sub sub) {
  // var_okay says that a plain variable is acceptable here, because its address is wanted and not
  // its value. Operands whose values are combined are asked with 0. Passing the recursion in as
  // sub lets the plain and the remembering version share one set of rules.
  auto all = [&](list_t<exp_t> es) {
    for (; es; es = es->tl)
      if (!sub(0, es->hd)) return 0;
    return 1;
  };
  auto all_dles = [&](Omb_Absyn_dexps_t dles) {
    for (; dles; dles = dles->tl)
      if (!sub(0, dles->hd->f1)) return 0;
    return 1;
  };
  raw_exp_t r = e->r;
  switch (r->tag) {
    // The operand of sizeof and offsetof is not examined, since only its type matters.
    case Omb_Absyn_Const_e::tag_value:
    case Omb_Absyn_Pragma_e::tag_value:
    case Omb_Absyn_Sizeoftype_e::tag_value:
    case Omb_Absyn_Sizeofexp_e::tag_value:
    case Omb_Absyn_Offsetof_e::tag_value:
    case Omb_Absyn_Enum_e::tag_value:
    case Omb_Absyn_AnonEnum_e::tag_value: return 1;
    case Omb_Absyn_Var_e::tag_value: {
      binding_t b = static_cast<Omb_Absyn_Var_e *>(r)->b;
      switch (b->tag) {
        case Omb_Absyn_Global_b::tag_value: return array_or_fn(static_cast<Omb_Absyn_Global_b *>(b)->vd) ? 1 : var_okay;
        case Omb_Absyn_Local_b::tag_value: {
          vardecl_t vd = static_cast<Omb_Absyn_Local_b *>(b)->vd;
          // The address of a static local array is known at link time like that of a global. Other
          // locals qualify only where var_okay allows them.
          return vd->sc == Omb_Absyn_Static && array_or_fn(vd) ? 1 : var_okay;
        }
        case Omb_Absyn_Funname_b::tag_value: return 1;
        case Omb_Absyn_Unresolved_b::tag_value: return 0;
        default: return var_okay;
      }
    }
    // Taking an address needs no value, so var_okay becomes 1 below it. For a global int g, the
    // expression g alone gives 0, while &g asks about g with 1 and gives 1.
    case Omb_Absyn_Address_e::tag_value: return sub(1, static_cast<Omb_Absyn_Address_e *>(r)->e);
    case Omb_Absyn_NoInstantiate_e::tag_value: return sub(var_okay, static_cast<Omb_Absyn_NoInstantiate_e *>(r)->e);
    case Omb_Absyn_Instantiate_e::tag_value: return sub(var_okay, static_cast<Omb_Absyn_Instantiate_e *>(r)->e);
    case Omb_Absyn_Extension_e::tag_value: return sub(var_okay, static_cast<Omb_Absyn_Extension_e *>(r)->e);
    case Omb_Absyn_Cast_e::tag_value: return sub(var_okay, static_cast<Omb_Absyn_Cast_e *>(r)->e);
    case Omb_Absyn_StmtExp_e::tag_value: {
      stmt_t s = static_cast<Omb_Absyn_StmtExp_e *>(r)->s;
      // Only a statement expression made of a single expression statement can be constant;
      // declarations or sequences are refused without looking inside.
      if (auto *x = Omb_Absyn_dyn<Omb_Absyn_Exp_s>(s->r)) return sub(var_okay, x->e);
      return 0;
    }
    case Omb_Absyn_Primop_e::tag_value: return all(static_cast<Omb_Absyn_Primop_e *>(r)->es);
    case Omb_Absyn_Conditional_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Conditional_e *>(r);
      // Both branches must be constant, even when the condition already decides between them.
      return sub(0, c->e1) && sub(0, c->e2) && sub(0, c->e3);
    }
    case Omb_Absyn_SeqExp_e::tag_value: {
      auto *q = static_cast<Omb_Absyn_SeqExp_e *>(r);
      return sub(0, q->e1) && sub(0, q->e2);
    }
    // The logical operators of constants are constants, as in C: the
    // evaluator folds them, and global initializers and case labels take them.
    case Omb_Absyn_And_e::tag_value: {
      auto *a = static_cast<Omb_Absyn_And_e *>(r);
      return sub(0, a->e1) && sub(0, a->e2);
    }
    case Omb_Absyn_Or_e::tag_value: {
      auto *o = static_cast<Omb_Absyn_Or_e *>(r);
      return sub(0, o->e1) && sub(0, o->e2);
    }
    case Omb_Absyn_Array_e::tag_value: return all_dles(static_cast<Omb_Absyn_Array_e *>(r)->dles);
    case Omb_Absyn_Comprehension_e::tag_value: {
      auto *c = static_cast<Omb_Absyn_Comprehension_e *>(r);
      return sub(0, c->bound) && sub(0, c->body);
    }
    case Omb_Absyn_ComprehensionNoinit_e::tag_value:
      return sub(0, static_cast<Omb_Absyn_ComprehensionNoinit_e *>(r)->bound);
    case Omb_Absyn_Aggregate_e::tag_value: return all_dles(static_cast<Omb_Absyn_Aggregate_e *>(r)->dles);
    case Omb_Absyn_AnonStruct_e::tag_value: return all_dles(static_cast<Omb_Absyn_AnonStruct_e *>(r)->dles);
    case Omb_Absyn_Datatype_e::tag_value: return all(static_cast<Omb_Absyn_Datatype_e *>(r)->es);
    // A valueof depends on a type that may not be known yet, so it counts only if the caller
    // allows it.
    case Omb_Absyn_Valueof_e::tag_value: return valueof_okay;
    default: return 0;
  }
}
}  // namespace

// The plain recursion: valueof_okay stays the same all the way down, while var_okay is set anew at
// each step. Nothing is remembered between calls.
int Omb_Tcutil_cnst_exp(int var_okay, int valueof_okay, exp_t e) {
  return cnst_exp_by(var_okay, valueof_okay, e,
                     [valueof_okay](int v, exp_t x) { return Omb_Tcutil_cnst_exp(v, valueof_okay, x); });
}

int Omb_Tcutil_is_const_exp_in(hashtable_t<exp_t, int> answers, exp_t e) {
  if (int *known = Omb_Hashtable_lookup_opt(answers, e)) return *known;
  int c = cnst_exp_by(0, 0, e, [answers](int v, exp_t x) {
    // The table holds only answers to the strict question, with both flags 0. An operand asked
    // about with var_okay set goes the plain way and is not stored. Otherwise checking &g would
    // record g as constant, and a later question about the value of g would get the wrong answer.
    return v ? Omb_Tcutil_cnst_exp(v, 0, x) : Omb_Tcutil_is_const_exp_in(answers, x);
  });
  // Negative answers are stored too, so a large expression that is not constant is not walked
  // again.
  Omb_Hashtable_insert(answers, e, c);
  return c;
}

// Like a constant expression, except that valueof is accepted; the values of variables still are
// not.
int Omb_Tcutil_is_pure_exp(exp_t e) { return Omb_Tcutil_cnst_exp(0, 1, e); }

// ---------------------------------------------------------------------------
// Zeroable types

namespace {
// Whether an enumeration's zero bits name one of its constants.
bool enum_has_zero(list_t<enumfield_t> fs) {
  // Explicit values are tested in order until one is 0: for A = 1, B = 0 the second gives true. A
  // value that cannot be evaluated does not count as 0, and an empty list gives false.
  for (list_t<enumfield_t> l = fs; l; l = l->tl) {
    if (l->hd->tag != nullptr) {
      uint_eval_t v = Omb_Evexp_eval_const_uint_exp(l->hd->tag);
      if (v.known && v.value == 0) return true;
    } else {
      return l == fs;  // an untagged constant is 0 only when it comes first
    }
  }
  return false;
}
}  // namespace

// Tells whether memory filled with zero bits is a valid value of type t. Aggregates and arrays are
// judged by their parts. Every type not listed, type variables included, answers 0, so an unknown
// type is never taken to be zeroable.
int Omb_Tcutil_zeroable_type(type_t t) {
  t = Omb_Absyn_compress(t);
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      switch (a->con->tag) {
        case Omb_Absyn_VoidCon::tag_value:
        case Omb_Absyn_IntCon::tag_value:
        case Omb_Absyn_FloatCon::tag_value:
        case Omb_Absyn_ComplexCon::tag_value: return 1;
        case Omb_Absyn_EnumCon::tag_value: {
          enumdecl_t ed = static_cast<Omb_Absyn_EnumCon *>(a->con)->decl;
          // An enumeration that is declared but not defined has no known constants, so it cannot
          // be shown to have a zero one.
          if (ed == nullptr || ed->fields == nullptr) return 0;
          return enum_has_zero(ed->fields->v);
        }
        case Omb_Absyn_AnonEnumCon::tag_value:
          return enum_has_zero(static_cast<Omb_Absyn_AnonEnumCon *>(a->con)->fields);
        case Omb_Absyn_AggrCon::tag_value: {
          aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(static_cast<Omb_Absyn_AggrCon *>(a->con)->info);
          // Existential variables are not covered by the type arguments, so members that use them
          // could not be judged. Tagged unions are refused as well, whatever their members are.
          if (ad->impl == nullptr || ad->impl->exist_vars != nullptr || ad->impl->tagged) return 0;
          return Omb_Tcutil_fields_zeroable(ad->tvs, a->args, ad->impl->fields);
        }
        default: return 0;
      }
    }
    case Omb_Absyn_PointerType::tag_value:
      // Zero bits are the null pointer, so only a nullable pointer qualifies. If nullability is
      // still unsolved, it is unified with true, which means that this query can settle the type.
      return Omb_Tcutil_force_type2bool(true, static_cast<Omb_Absyn_PointerType *>(t)->nullable);
    case Omb_Absyn_ArrayType::tag_value:
      // The number of elements plays no part, since each one starts as zero bits.
      return Omb_Tcutil_zeroable_type(static_cast<Omb_Absyn_ArrayType *>(t)->elt_type);
    case Omb_Absyn_AnonAggrType::tag_value:
      return Omb_Tcutil_fields_zeroable(nullptr, nullptr, static_cast<Omb_Absyn_AnonAggrType *>(t)->fields);
    default: return 0;
  }
}

// Requires every member to be zeroable, with ts standing for the type parameters tvs. Anonymous
// aggregates pass null for both. No members at all gives 1.
int Omb_Tcutil_fields_zeroable(list_t<tvar_t> tvs, list_t<type_t> ts, list_t<aggrfield_t> fields) {
  Omb_Region_scope scratch;
  Omb_Tcutil_inst_t inst = Omb_List_rzip(scratch, scratch, tvs, ts);
  for (; fields; fields = fields->tl) {
    type_t ft = fields->hd->type;
    // The type is tried as written first, as most often no substitution is needed. A member
    // declared with a type parameter fails this test and is tried again with the argument in its
    // place: with int for the parameter, the second test passes.
    if (Omb_Tcutil_zeroable_type(ft)) continue;
    if (!Omb_Tcutil_zeroable_type(Omb_Tcutil_rsubstitute(scratch, inst, ft))) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Small queries

void Omb_Tcutil_check_no_qual(seg_t loc, type_t t) {
  // Looks only at the typedef named directly, not at those it expands to. Type t must not be
  // compressed first, or the typedef might no longer be visible.
  auto *td = Omb_Absyn_dyn<Omb_Absyn_TypedefType>(t);
  if (td == nullptr || td->decl == nullptr) return;
  tqual_t q = td->decl->tq;
  if (q.print_const || q.q_volatile || q.q_restrict || q.real_const)
    Omb_Warn_warn2(loc, "qualifier within typedef type ", t, " is ignored");
}

// Returns the variable behind a binding if its address has not been taken, so that it changes only
// through its name. Functions and unresolved names have no such variable and give null. The escape
// mark is set by Omb_Tcutil_addressof_props, so an answer obtained before that call may be out of
// date after it.
vardecl_t Omb_Tcutil_nonesc_vardecl(binding_t b) {
  vardecl_t vd = nullptr;
  switch (b->tag) {
    case Omb_Absyn_Global_b::tag_value: vd = static_cast<Omb_Absyn_Global_b *>(b)->vd; break;
    case Omb_Absyn_Param_b::tag_value: vd = static_cast<Omb_Absyn_Param_b *>(b)->vd; break;
    case Omb_Absyn_Local_b::tag_value: vd = static_cast<Omb_Absyn_Local_b *>(b)->vd; break;
    case Omb_Absyn_Pat_b::tag_value: vd = static_cast<Omb_Absyn_Pat_b *>(b)->vd; break;
    default: return nullptr;
  }
  return vd->escapes ? nullptr : vd;
}

// Returns the declaration's own list, not a copy, so changes to its cells would change the
// function's type information.
Omb_Tcutil_aqual_bnds_t Omb_Tcutil_get_aquals_bounds(fndecl_t fd) { return fd->i.qual_bnd; }

// Matches t as it stands, without compressing it. Null means that t is neither a type variable nor
// a pointer and so has no alias qualifier.
type_opt_t Omb_Tcutil_eval_aquals_of(Omb_Tcutil_aqual_bnds_t bnds, type_t t) {
  if (Omb_Absyn_is<Omb_Absyn_VarType>(t)) return Omb_Tcutil_lookup_aquals(bnds, t);
  if (auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) return p->aqual;
  return nullptr;
}

// Selects the bounds whose left side has the form "qualifiers of a type".
int Omb_Tcutil_aquals_bnds_pred(Omb_Absyn_qualbnd_t p) {
  return Omb_Absyn_app_con<Omb_Absyn_AqualsCon>(p->f0) != nullptr;
}

// The pair holds the variable first although the flag comes first in the parameters; that order
// lets the flag serve as a fixed argument when a list of variables is mapped.
Omb_Core_pair<tvar_t, int> *Omb_Tcutil_tvar_bool_pair(int flag, tvar_t tv) {
  return Omb_new<Omb_Core_pair<tvar_t, int>>(tv, flag);
}

// ---------------------------------------------------------------------------
// Constraint variables of pointer bounds

type_t Omb_Tcutil_introduce_cvar_fn(type_t *slot, type_t one) {
  // Compares by identity: only a slot holding the very object passed as one is replaced, and every
  // such slot gets its own new variable, so each bound can be solved separately.
  if (*slot == one) *slot = Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  return *slot;
}

// Every slot that holds a constraint variable receives the same b, shared and not copied.
type_t Omb_Tcutil_replace_cvar_fn(type_t *slot, ptrbound_t b) {
  if (Omb_Tcutil_is_cvar_type(*slot)) *slot = b;
  return *slot;
}

// Undoes the introduction without regard to any solution found: origfat tells whether the slot
// goes back to the fat bound or to the bound of one.
type_t Omb_Tcutil_revert_one_cvar(type_t *slot) {
  if (auto *cv = Omb_Absyn_dyn<Omb_Absyn_Cvar>(*slot))
    *slot = cv->origfat ? Omb_Absyn_fat_bound_type : Omb_Absyn_bounds_one();
  return *slot;
}

namespace {
// Gives the revert step the two parameters the visitor passes; the integer is unused.
type_t revert_slot(type_t *slot, int) { return Omb_Tcutil_revert_one_cvar(slot); }
}  // namespace

// Changes the bounds inside t in place. Later either Omb_Tcutil_replace_cvars fills in a chosen
// bound or Omb_Tcutil_revert_cvars puts fixed bounds back.
void Omb_Tcutil_introduce_cvars(type_t t) {
  Omb_Tcutil_visit_for_cvars<type_t>(t, Omb_Tcutil_introduce_cvar_fn, Omb_Absyn_bounds_one());
}
void Omb_Tcutil_replace_cvars(type_t t, ptrbound_t b) {
  Omb_Tcutil_visit_for_cvars<ptrbound_t>(t, Omb_Tcutil_replace_cvar_fn, b);
}
void Omb_Tcutil_revert_cvars(type_t t) { Omb_Tcutil_visit_for_cvars<int>(t, revert_slot, 0); }

// ---------------------------------------------------------------------------
// The entry function and type dumps

int Omb_Tcutil_is_main(qvar_t name) {
  // Only a main in the outermost namespace is the entry function: the name must be absolute with
  // an empty path, so a main declared inside a namespace does not match.
  if (name->ns.tag != Omb_Absyn_Abs_n_tag || name->ns.path != nullptr) return 0;
  return Omb_strcmp(*name->name, Omb_lit("main")) == 0;
}

void Omb_Tcutil_deconstruct_tycon(tycon_t c) {
  // Indexed by the constructor's tag, so the order must follow the tag values. The 25 names cover
  // tags 0 to 24; when a constructor is added, extend the table and the range test together.
  static const char *const names[] = {
      "VoidCon",    "IntCon",      "FloatCon",         "ComplexCon",  "RgnHandleCon",   "TagCon",   "HeapCon",
      "UniqueCon",  "RefCntCon",   "JoinCon",          "RgnsCon",     "TrueCon",        "FalseCon", "ThinCon",
      "FatCon",     "AqualsCon",   "AqualsConstCon",   "AqualVarCon", "AqualHandleCon", "EnumCon",  "AnonEnumCon",
      "BuiltinCon", "DatatypeCon", "DatatypeFieldCon", "AggrCon"};
  if (c->tag < 0 || c->tag > 24) return;
  Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(names[c->tag]));
}

// Writes the structure of t to standard error for debugging. The type is deliberately taken
// uncompressed, so that solved variables appear as a chain with their solutions instead of being
// skipped.
void Omb_Tcutil_deconstruct_type(type_t t) {
  auto out = [](const char *s) { Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(s)); };
  // Only the low 32 bits of the address are printed, so on a 64-bit platform it helps to tell
  // nodes apart but is not a full pointer.
  Omb_fprintf(Omb_stderr, Omb_lit("Type 0x%x %s is ..."),
              Omb_Int_pa(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(t))),
              Omb_String_pa(Omb_Absynpp_typ2string(t)));
  switch (t->tag) {
    case Omb_Absyn_AppType::tag_value: {
      auto *a = static_cast<Omb_Absyn_AppType *>(t);
      out(" AppType with constructor ");
      Omb_Tcutil_deconstruct_tycon(a->con);
      out("and args <");
      for (types_t ts = a->args; ts; ts = ts->tl) Omb_Tcutil_deconstruct_type(ts->hd);
      out(">\n");
      return;
    }
    case Omb_Absyn_Evar::tag_value: {
      auto *ev = static_cast<Omb_Absyn_Evar *>(t);
      out("Got Evar");
      // A set ref is the type this variable was unified with. The dump follows it, so a chain of
      // variables is printed link by link.
      if (ev->ref != nullptr) {
        out(" with compression = ");
        Omb_Tcutil_deconstruct_type(ev->ref);
      }
      out("\n");
      return;
    }
    case Omb_Absyn_VarType::tag_value: {
      tvar_t tv = static_cast<Omb_Absyn_VarType *>(t)->tv;
      Omb_fprintf(Omb_stderr, Omb_lit("Got VarType -- kindbnd is %s, id is %d"),
                  Omb_String_pa(Omb_Absynpp_kindbound2string(tv->kind)), Omb_Int_pa(tv->identity));
      if (tv->aqual_bound != nullptr)
        Omb_fprintf(Omb_stderr, Omb_lit(" AQbnd = %s"), Omb_String_pa(Omb_Absynpp_typ2string(tv->aqual_bound)));
      out("\n");
      return;
    }
    case Omb_Absyn_Cvar::tag_value: {
      auto *cv = static_cast<Omb_Absyn_Cvar *>(t);
      Omb_fprintf(Omb_stderr, Omb_lit("Got Cvar id=%d, name=%s pos=%s"), Omb_Int_pa(cv->id), Omb_String_pa(cv->name),
                  Omb_String_pa(cv->pos));
      if (cv->ref != nullptr) {
        out(" resolved to = ");
        Omb_Tcutil_deconstruct_type(cv->ref);
      }
      out("\n");
      return;
    }
    case Omb_Absyn_PointerType::tag_value: {
      auto *p = static_cast<Omb_Absyn_PointerType *>(t);
      // The text is made once and used for both headings, so that the qualifier and region parts
      // can be matched to their pointer in nested output.
      string_t text = Omb_Absynpp_typ2string(t);
      Omb_fprintf(Omb_stderr, Omb_lit("Got PointerType(%s) ... alias qualifier is \n"), Omb_String_pa(text));
      Omb_Tcutil_deconstruct_type(p->aqual);
      Omb_fprintf(Omb_stderr, Omb_lit("Got PointerType(%s) ... region is \n"), Omb_String_pa(text));
      Omb_Tcutil_deconstruct_type(p->rgn);
      out("*******************************Element Type***************************\n");
      Omb_Tcutil_deconstruct_type(p->elt_type);
      return;
    }
    case Omb_Absyn_ArrayType::tag_value: out("Got ArrayType\n"); return;
    case Omb_Absyn_FnType::tag_value: {
      auto *f = static_cast<Omb_Absyn_FnType *>(t);
      out("Got FnType\n");
      out("ReturnType:");
      Omb_Tcutil_deconstruct_type(f->i.ret_type);
      for (list_t<Omb_Absyn_funarg_t> a = f->i.args; a; a = a->tl) {
        out("Argument:");
        Omb_Tcutil_deconstruct_type(a->hd->f2);
      }
      for (list_t<Omb_Absyn_qualbnd_t> q = f->i.qual_bnd; q; q = q->tl) {
        out("Qualbnd:");
        Omb_Tcutil_deconstruct_type(q->hd->f0);
        out(" <= ");
        Omb_Tcutil_deconstruct_type(q->hd->f1);
      }
      out("Effect: ");
      // A function type may have no effect yet, and the recursion would fail on null, so that case
      // is printed as a word.
      if (f->i.effect != nullptr)
        Omb_Tcutil_deconstruct_type(f->i.effect);
      else
        out("NULL");
      return;
    }
    case Omb_Absyn_AnonAggrType::tag_value: out("Got AnonAggrType\n"); return;
    case Omb_Absyn_TypedefType::tag_value: {
      out("Got TypedefType\n");
      auto *td = static_cast<Omb_Absyn_TypedefType *>(t);
      // A typedef without an expansion is abstract, and the dump ends at its name.
      if (td->expansion != nullptr) Omb_Tcutil_deconstruct_type(td->expansion);
      return;
    }
    case Omb_Absyn_ValueofType::tag_value: out("Got ValueofType\n"); return;
    case Omb_Absyn_TypeDeclType::tag_value: out("Got TypeDeclType\n"); return;
    default: out("Got TypeofType\n"); return;
  }
}
