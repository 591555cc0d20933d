// Match compiler: patterns as constructors over simple patterns, the tests and access paths a decision tree records, and the compilation of ordered rules into a tree.
#include <string>

#include "absynpp.h"
#include "file.h"
#include "printf.h"
#include "string.h"
#include "tcpat_parts.h"
#include "tcutil.h"
#include "warn.h"

// ---------------------------------------------------------------------------
// Constructors and simple patterns

namespace {
// A span is a pointer, with NULL for no limit, so these fixed ones sit in static cells shared by
// the constructors that use them. The code here only reads spans; a write would change the span of
// every constructor pointing to the cell.
Omb_Core_Opt<int> one_cell{1}, two_cell{2}, twofiftysix_cell{256};

con_t mk_con(name_value_t name, int arity, opt_t<int> span, Omb_Tcpat_PatOrExp orig) {
  return Omb_new<Omb_Tcpat_Con>(name, arity, span, orig);
}
simple_pat_t con_pat0(con_t c, list_t<simple_pat_t> args) { return Omb_Absyn_mk<Omb_Tcpat_ConPat>(c, args); }

simple_pat_t any_pat() { return Omb_Absyn_mk<Omb_Tcpat_Any>(); }

// compile_pat_memo and get_access both use this test to skip unnamed fields, and they have to
// agree, because argument i of a struct pattern stands for the i-th named field. With the fields
// a, unnamed, b the arguments are a and b, and position 1 must lead to b.
bool empty_name(var_t v) { return Omb_strlen(*v) == 0; }

// The members of an aggregate type: its kind, member list and tagged flag.
struct aggr_shape {
  aggr_kind_t kind;
  list_t<aggrfield_t> fields;
  bool tagged;
  aggrdecl_t ad;  // NULL for an anonymous aggregate
};
// Returns false and leaves *out unset for a declared aggregate without a member list and for a
// type that is no aggregate, so the result must be tested before *out is read. An anonymous
// aggregate counts as untagged.
bool aggr_shape_of(type_t t, aggr_shape *out) {
  t = Omb_Absyn_compress(t);
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    if (ad->impl == nullptr) return false;
    *out = {ad->kind, ad->impl->fields, ad->impl->tagged, ad};
    return true;
  }
  if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t)) {
    *out = {an->kind, an->fields, false, nullptr};
    return true;
  }
  return false;
}

// The one field name of a designator list of exactly one FieldName, or NULL.
var_t single_field_name(list_t<designator_t> ds) {
  // An empty designator, or one of several steps, gives NULL, which callers take as an entry that
  // names no field.
  if (ds == nullptr || ds->tl != nullptr) return nullptr;
  auto *fnm = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ds->hd);
  return fnm ? fnm->name : nullptr;
}
}  // namespace

const opt_t<int> Omb_Tcpat_one_opt = &one_cell;
const opt_t<int> Omb_Tcpat_two_opt = &two_cell;
const opt_t<int> Omb_Tcpat_twofiftysix_opt = &twofiftysix_cell;

name_value_t Omb_Tcpat_Name_v(string_t s) { return {Omb_Tcpat_Name_v_tag, s, 0}; }
name_value_t Omb_Tcpat_Int_v(long long i) { return {Omb_Tcpat_Int_v_tag, nullptr, i}; }
Omb_Tcpat_PatOrExp Omb_Tcpat_pw(pat_t p) { return {Omb_Tcpat_pattern_tag, p, nullptr}; }

// A total order, as the sets need: names come before numbers, so a name never equals a number.
// Arity, span and origin are left out, so two patterns written in different clauses count as one
// constructor when their names agree.
int Omb_Tcpat_compare_con(con_t c1, con_t c2) {
  const name_value_t &a = c1->name, &b = c2->name;
  if (a.tag == Omb_Tcpat_Name_v_tag) return b.tag == Omb_Tcpat_Name_v_tag ? Omb_strcmp(a.name, b.name) : -1;
  if (b.tag == Omb_Tcpat_Name_v_tag) return 1;
  // Compared without overflow: the numbers span the whole long long range.
  return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
}

set_t<con_t> Omb_Tcpat_empty_con_set() { return Omb_Set_rempty<con_t>(Omb_Core_heap_region, Omb_Tcpat_compare_con); }

Omb_Tcpat_ConSet Omb_Tcpat_con_set_empty() { return {Omb_Dict_empty<con_t, int>(Omb_Tcpat_compare_con), 0}; }
bool Omb_Tcpat_con_set_member(const Omb_Tcpat_ConSet &s, con_t c) { return Omb_Dict_member(s.tree, c); }
Omb_Tcpat_ConSet Omb_Tcpat_con_set_insert(const Omb_Tcpat_ConSet &s, con_t c) {
  // Membership is tested first so that cardinality stays the number of distinct members;
  // static_match compares it with the span, and counting a duplicate would make a position look
  // decided too early. The result is a new set, because descriptions holding the old one are still
  // in use.
  if (Omb_Dict_member(s.tree, c)) return s;
  return {Omb_Dict_insert(s.tree, c, 0), s.cardinality + 1};
}
// The leftmost key is the least one in compare_con order. An empty set throws Omb_Dict_Absent.
con_t Omb_Tcpat_con_set_min(const Omb_Tcpat_ConSet &s) {
  auto *t = s.tree.tree;
  if (t == nullptr) throw Omb_Dict_Absent();
  while (t->left != nullptr) t = t->left;
  return t->key;
}

// A nullable pointer has two constructors, this one and null_ptr_con. After one of them is
// excluded the other is certain, and no second test is made.
con_t Omb_Tcpat_null_con(pat_t p) {
  return mk_con(Omb_Tcpat_Name_v(Omb_lit("NULL")), 0, Omb_Tcpat_two_opt, Omb_Tcpat_pw(p));
}
con_t Omb_Tcpat_null_ptr_con(pat_t p) {
  return mk_con(Omb_Tcpat_Name_v(Omb_lit("&")), 1, Omb_Tcpat_two_opt, Omb_Tcpat_pw(p));
}
// Has the same name as null_ptr_con but a span of 1, so it matches without a test; get_pat_test
// has none to offer for a pointer that cannot be null.
con_t Omb_Tcpat_ptr_con(pat_t p) {
  return mk_con(Omb_Tcpat_Name_v(Omb_lit("&")), 1, Omb_Tcpat_one_opt, Omb_Tcpat_pw(p));
}
// Without a span, no number of listed integers decides the position, so a tree over them keeps its
// default branch. Guards rely on this too.
con_t Omb_Tcpat_int_con(long long i, Omb_Tcpat_PatOrExp origin) {
  return mk_con(Omb_Tcpat_Int_v(i), 0, nullptr, origin);
}
// The text is the name, so two floats are the same constructor when their texts are equal.
con_t Omb_Tcpat_float_con(string_t text, pat_t p) {
  return mk_con(Omb_Tcpat_Name_v(text), 0, nullptr, Omb_Tcpat_pw(p));
}
con_t Omb_Tcpat_char_con(char c, pat_t p) {
  // The cast fixes the number to the range -128 to 127 on platforms where plain char is unsigned
  // as well. Code that builds a key or a test for a character has to convert in the same way.
  return mk_con(Omb_Tcpat_Int_v(static_cast<signed char>(c)), 0, Omb_Tcpat_twofiftysix_opt, Omb_Tcpat_pw(p));
}
con_t Omb_Tcpat_tuple_con(int n, Omb_Tcpat_PatOrExp origin) {
  return mk_con(Omb_Tcpat_Name_v(Omb_lit("$")), n, Omb_Tcpat_one_opt, origin);
}

simple_pat_t Omb_Tcpat_null_pat(pat_t p) { return con_pat0(Omb_Tcpat_null_con(p), nullptr); }
simple_pat_t Omb_Tcpat_int_pat(long long i, Omb_Tcpat_PatOrExp origin) {
  return con_pat0(Omb_Tcpat_int_con(i, origin), nullptr);
}
simple_pat_t Omb_Tcpat_char_pat(char c, pat_t p) { return con_pat0(Omb_Tcpat_char_con(c, p), nullptr); }
simple_pat_t Omb_Tcpat_float_pat(string_t text, pat_t p) { return con_pat0(Omb_Tcpat_float_con(text, p), nullptr); }
simple_pat_t Omb_Tcpat_null_ptr_pat(simple_pat_t sp, pat_t p) {
  return con_pat0(Omb_Tcpat_null_ptr_con(p), Omb_List_list(sp));
}
simple_pat_t Omb_Tcpat_ptr_pat(simple_pat_t sp, pat_t p) { return con_pat0(Omb_Tcpat_ptr_con(p), Omb_List_list(sp)); }
simple_pat_t Omb_Tcpat_tuple_pat(list_t<simple_pat_t> sps, Omb_Tcpat_PatOrExp origin) {
  return con_pat0(Omb_Tcpat_tuple_con(Omb_List_length(sps), origin), sps);
}
// The arity is taken from the argument list itself, so the two cannot disagree. A work frame
// depends on that, since its paths and descriptions are made from the arity.
simple_pat_t Omb_Tcpat_con_pat(string_t name, opt_t<int> span, list_t<simple_pat_t> sps, pat_t p) {
  return con_pat0(mk_con(Omb_Tcpat_Name_v(name), Omb_List_length(sps), span, Omb_Tcpat_pw(p)), sps);
}

// The constructor name of a datatype field. Fields are told apart by their
// whole qualified name: two exceptions of one extensible type declared in
// different namespaces with the same last name are different constructors.
string_t Omb_Tcpat_datatype_con_name(datatypefield_t tuf) { return Omb_Absynpp_fullqvar2string(tuf->name); }

namespace {
// The span of a constructor of a declaration whose fields are the list l.
template <class T>
opt_t<int> span_of(list_t<T> l, Omb_Tcpat_SpanMemo *memo) {
  // A declaration is recognized by the address of its field list. The NULL check is needed because
  // unused slots hold NULL: an empty list would match one of them and get its NULL span, which
  // means unbounded, instead of a span of 0.
  for (int i = 0; i < Omb_Tcpat_SpanMemo::size; ++i)
    if (memo->lists[i] == l && l != nullptr) return memo->spans[i];
  opt_t<int> span = Omb_new<Omb_Core_Opt<int>>(Omb_List_length(l));
  // The slots are filled in turn and the oldest is overwritten when next wraps to 0. Losing an
  // entry costs just another count of the list.
  int i = memo->next;
  memo->lists[i] = l;
  memo->spans[i] = span;
  memo->next = (i + 1) % Omb_Tcpat_SpanMemo::size;
  return span;
}
}  // namespace

simple_pat_t Omb_Tcpat_compile_pat(pat_t p) {
  // A single pattern gets a memo of its own, which lasts for this call; callers with several
  // clauses pass one memo to them all.
  Omb_Tcpat_SpanMemo memo{};
  return Omb_Tcpat_compile_pat_memo(p, &memo);
}

// Reduces a pattern to what decides a match. Patterns that add no constructor become wildcards,
// variable and reference patterns are replaced by the pattern inside them, and the rest become
// constructors. Each constructor keeps its pattern as the origin, from which tests, access paths
// and messages are derived later.
simple_pat_t Omb_Tcpat_compile_pat_memo(pat_t p, Omb_Tcpat_SpanMemo *memo) {
  switch (p->r->tag) {
    case Omb_Absyn_Wild_p::tag_value:
    case Omb_Absyn_AliasVar_p::tag_value:
    case Omb_Absyn_TagInt_p::tag_value:
    case Omb_Absyn_UnknownId_p::tag_value:
    case Omb_Absyn_UnknownCall_p::tag_value:
    case Omb_Absyn_Exp_p::tag_value: return any_pat();
    case Omb_Absyn_Var_p::tag_value: return Omb_Tcpat_compile_pat_memo(static_cast<Omb_Absyn_Var_p *>(p->r)->p, memo);
    case Omb_Absyn_Reference_p::tag_value:
      return Omb_Tcpat_compile_pat_memo(static_cast<Omb_Absyn_Reference_p *>(p->r)->p, memo);
    case Omb_Absyn_Pointer_p::tag_value: {
      auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(p->topt));
      if (pt == nullptr) Omb_Warn_impos2("expecting pointertype for pattern!");
      simple_pat_t sp = Omb_Tcpat_compile_pat_memo(static_cast<Omb_Absyn_Pointer_p *>(p->r)->p, memo);
      // The same & pattern needs a null test on a nullable pointer and none on the other kind, so
      // the type chooses between a span of 2 and a span of 1.
      return Omb_Tcutil_force_type2bool(0, pt->nullable) ? Omb_Tcpat_null_ptr_pat(sp, p) : Omb_Tcpat_ptr_pat(sp, p);
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      // Resolution could give the pattern no aggregate type and has said so; like the
      // patterns it turns into wildcards, it matches anything.
      if (ap->aggr_type == nullptr) return any_pat();
      aggr_shape sh;
      if (!aggr_shape_of(ap->aggr_type, &sh)) Omb_Warn_impos2("bad type on aggr pattern");
      // Pattern checking has matched every sub-pattern to a field and reported what it
      // could not match: an entry left without its one field name, a field without an
      // entry, a union pattern of other than one member. Such a pattern still compiles,
      // without those entries, a missing field matching anything.
      if (sh.kind == Omb_Absyn_StructA) {
        // The arguments follow the order of the declaration, not of the pattern, so that position
        // i means the same field in every clause. For the fields x, y the pattern {.y = 1, .x = 2}
        // gives the arguments 2, 1.
        list_t<simple_pat_t> args = nullptr;
        for (list_t<aggrfield_t> f = sh.fields; f; f = f->tl) {
          if (empty_name(f->hd->name)) continue;
          pat_t found = nullptr;
          for (list_t<Omb_Absyn_dpat_t> d = ap->dlps; d; d = d->tl) {
            var_t n = single_field_name(d->hd->f0);
            if (n != nullptr && Omb_strptrcmp(n, f->hd->name) == 0) {
              found = d->hd->f1;
              break;
            }
          }
          args = Omb_List_cons(found != nullptr ? Omb_Tcpat_compile_pat_memo(found, memo) : any_pat(), args);
        }
        return Omb_Tcpat_tuple_pat(Omb_List_imp_rev(args), Omb_Tcpat_pw(p));
      }
      if (!sh.tagged) Omb_Warn_err2(p->loc, "patterns on untagged unions not yet supported.");
      // The members are the constructors of the union: with three of them, two excluded ones make
      // the third certain.
      opt_t<int> span = span_of(sh.fields, memo);
      // The member is the first entry's; the tests, access paths and messages read it there.
      var_t n = ap->dlps != nullptr ? single_field_name(ap->dlps->hd->f0) : nullptr;
      // get_member_offset treats an unknown member as an internal error, so a bad name has to
      // become a wildcard before a test can be asked of it.
      if (n == nullptr || Omb_Absyn_lookup_field(sh.fields, n) == nullptr) return any_pat();
      return Omb_Tcpat_con_pat(*n, span, Omb_List_list(Omb_Tcpat_compile_pat_memo(ap->dlps->hd->f1, memo)), p);
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *dp = static_cast<Omb_Absyn_Datatype_p *>(p->r);
      type_t t = Omb_Absyn_compress(p->topt);
      opt_t<int> span;
      if (auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(t)) {
        if (dc->info.tag != Omb_Absyn_KnownDatatype_tag) Omb_Warn_impos2("void datatype pattern has bad type");
        datatypedecl_t tud = dc->info.KnownDatatype->v;
        // An extensible datatype can gain fields elsewhere, so it gets no span, and its listed
        // fields do not make the last one certain.
        span = tud->is_extensible ? nullptr : span_of(tud->fields->v, memo);
      } else if (Omb_Absyn_app_con<Omb_Absyn_DatatypeFieldCon>(t) != nullptr) {
        // The type already says which field the value has, so the pattern matches without a tag
        // test.
        span = Omb_Tcpat_one_opt;
      } else {
        Omb_Warn_impos2("void datatype pattern has bad type");
      }
      // One argument position for each argument type of the field, so that every
      // pattern of one constructor has its arity: sub-patterns beyond them, and
      // missing ones, have been reported by pattern checking.
      list_t<simple_pat_t> args = nullptr;
      list_t<pat_t> ps = dp->ps;
      for (list_t<Omb_Absyn_tqtype_t> ts = dp->tuf->typs; ts; ts = ts->tl) {
        args = Omb_List_cons(ps != nullptr ? Omb_Tcpat_compile_pat_memo(ps->hd, memo) : any_pat(), args);
        if (ps != nullptr) ps = ps->tl;
      }
      args = Omb_List_imp_rev(args);
      return Omb_Tcpat_con_pat(Omb_Tcpat_datatype_con_name(dp->tuf), span, args, p);
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_Tcpat_null_pat(p);
    case Omb_Absyn_Int_p::tag_value: return Omb_Tcpat_int_pat(static_cast<Omb_Absyn_Int_p *>(p->r)->i, Omb_Tcpat_pw(p));
    case Omb_Absyn_Char_p::tag_value: return Omb_Tcpat_char_pat(static_cast<Omb_Absyn_Char_p *>(p->r)->c, p);
    case Omb_Absyn_Float_p::tag_value: return Omb_Tcpat_float_pat(static_cast<Omb_Absyn_Float_p *>(p->r)->text, p);
    case Omb_Absyn_Enum_p::tag_value:
      // No span is given, so the tree still has a default branch after the last enumerator has
      // been listed.
      return Omb_Tcpat_con_pat(*static_cast<Omb_Absyn_Enum_p *>(p->r)->ef->name->name, nullptr, nullptr, p);
    case Omb_Absyn_AnonEnum_p::tag_value:
      return Omb_Tcpat_con_pat(*static_cast<Omb_Absyn_AnonEnum_p *>(p->r)->ef->name->name, nullptr, nullptr, p);
    default: Omb_Absyn_bad_variant(p->r->tag, 0);
  }
}

// ---------------------------------------------------------------------------
// Tests, access paths and decision trees

Omb_Tcpat_Dummy Omb_Tcpat_Dummy_val{{Omb_Tcpat_Dummy::tag_value}};
// These nodes carry no data, so one shared object serves all trees; code that examines them goes
// by the tag.
Omb_Tcpat_Deref Omb_Tcpat_Deref_val{{Omb_Tcpat_Deref::tag_value}};
Omb_Tcpat_EqNull Omb_Tcpat_EqNull_val{{Omb_Tcpat_EqNull::tag_value}};
Omb_Tcpat_NeqNull Omb_Tcpat_NeqNull_val{{Omb_Tcpat_NeqNull::tag_value}};

int Omb_Tcpat_datatype_tag_number(datatypedecl_t decl, qvar_t name) {
  int i = Omb_Absyn_datatype_field_position(decl, name);
  if (i < 0) Omb_Warn_impos2("datatype_tag_number: field not found");
  return i;
}

int Omb_Tcpat_get_member_offset(aggrdecl_t decl, var_t name) {
  int i = Omb_Absyn_field_position(decl->impl->fields, name);
  if (i < 0) Omb_Warn_impos2("get_member_offset ", *name, " failed");
  // One more than the field's position, whereas datatype_tag_number returns the position as it is,
  // so the two kinds of number must not be mixed.
  return i + 1;
}

namespace {
// Whether a constant pattern is matched against a long long.
bool matches_long_long(pat_t p) {
  // Sets the wide flag of EqConst. A pattern without a type counts as not wide.
  auto *ic = p->topt != nullptr ? Omb_Absyn_app_con<Omb_Absyn_IntCon>(Omb_Absyn_compress(p->topt)) : nullptr;
  return ic != nullptr && ic->size == Omb_Absyn_LongLong_sz;
}
}  // namespace

// ifeq calls this for constructors that static_match could not decide. One with a span of 1, such
// as a struct, a clause tuple or a pointer that cannot be null, is decided at once and brings no
// request here, which is why those cases end in an internal error.
pat_test_t Omb_Tcpat_get_pat_test(Omb_Tcpat_PatOrExp orig) {
  if (orig.tag == Omb_Tcpat_where_tag) return Omb_Absyn_mk<Omb_Tcpat_WhereClause>(orig.exp);
  pat_t p = orig.pat;
  switch (p->r->tag) {
    // A binding tests nothing itself; the pattern under it supplies the test.
    case Omb_Absyn_Var_p::tag_value:
      return Omb_Tcpat_get_pat_test(Omb_Tcpat_pw(static_cast<Omb_Absyn_Var_p *>(p->r)->p));
    case Omb_Absyn_Reference_p::tag_value:
      return Omb_Tcpat_get_pat_test(Omb_Tcpat_pw(static_cast<Omb_Absyn_Reference_p *>(p->r)->p));
    case Omb_Absyn_Pointer_p::tag_value:
      if (p->topt != nullptr && Omb_Tcutil_is_pointer_type(p->topt) && Omb_Tcutil_is_nullable_pointer_type(p->topt, 0))
        return &Omb_Tcpat_NeqNull_val;
      Omb_Warn_impos2("non-null pointer type or non-pointer type in pointer pattern");
    case Omb_Absyn_Null_p::tag_value: return &Omb_Tcpat_EqNull_val;
    case Omb_Absyn_Int_p::tag_value:
      return Omb_Absyn_mk<Omb_Tcpat_EqConst>(static_cast<Omb_Absyn_Int_p *>(p->r)->i, matches_long_long(p));
    case Omb_Absyn_Char_p::tag_value:
      // Must give the same number as char_con, or the test would check another value than the one
      // the tree was built for.
      return Omb_Absyn_mk<Omb_Tcpat_EqConst>(
          static_cast<long long>(static_cast<signed char>(static_cast<Omb_Absyn_Char_p *>(p->r)->c)),
          matches_long_long(p));
    case Omb_Absyn_Float_p::tag_value: {
      auto *fp = static_cast<Omb_Absyn_Float_p *>(p->r);
      return Omb_Absyn_mk<Omb_Tcpat_EqFloat>(fp->text, fp->fkind);
    }
    case Omb_Absyn_Enum_p::tag_value: {
      auto *ep = static_cast<Omb_Absyn_Enum_p *>(p->r);
      return Omb_Absyn_mk<Omb_Tcpat_EqEnum>(ep->ed, ep->ef);
    }
    case Omb_Absyn_AnonEnum_p::tag_value: {
      auto *ep = static_cast<Omb_Absyn_AnonEnum_p *>(p->r);
      return Omb_Absyn_mk<Omb_Tcpat_EqAnonEnum>(ep->t, ep->ef);
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *dp = static_cast<Omb_Absyn_Datatype_p *>(p->r);
      // A field of an extensible type has no fixed number, so the test refers to the field itself;
      // a closed datatype is tested by its tag number.
      if (dp->tud->is_extensible) return Omb_Absyn_mk<Omb_Tcpat_EqExtensibleDatatype>(dp->tud, dp->tuf);
      return Omb_Absyn_mk<Omb_Tcpat_EqDatatypeTag>(Omb_Tcpat_datatype_tag_number(dp->tud, dp->tuf->name), dp->tud,
                                                   dp->tuf);
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      if (ap->aggr_type == nullptr) break;
      auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(Omb_Absyn_compress(ap->aggr_type));
      aggrdecl_t ad = ac ? Omb_Absyn_get_known_aggrdecl(ac->info) : nullptr;
      // A pattern on an untagged union has been reported when it was compiled; its
      // members are tested as a tagged union's would be, so that the error is
      // followed by the usual checks and not by an internal error. A tree with
      // such a test is never translated.
      if (ad == nullptr || ad->impl == nullptr || (!ad->impl->tagged && ad->kind != Omb_Absyn_UnionA))
        Omb_Warn_impos2("non-tagged aggregate in pattern test");
      auto *fnm = ap->dlps && ap->dlps->hd->f0 ? Omb_Absyn_dyn<Omb_Absyn_FieldName>(ap->dlps->hd->f0->hd) : nullptr;
      if (fnm == nullptr) Omb_Warn_impos2("no field name in tagged union pattern");
      return Omb_Absyn_mk<Omb_Tcpat_EqTaggedUnion>(fnm->name, Omb_Tcpat_get_member_offset(ad, fnm->name));
    }
    default: break;
  }
  Omb_Warn_impos2("non-test pattern in pattern test");
}

// Datatype fields are compared by identity and aggregate fields by name. The aggregate's type is
// not compared; same_path compares the remaining steps.
int Omb_Tcpat_same_access(access_t a1, access_t a2) {
  if (a1->tag != a2->tag) return 0;
  switch (a1->tag) {
    case Omb_Tcpat_DatatypeField::tag_value: {
      auto *d1 = static_cast<Omb_Tcpat_DatatypeField *>(a1), *d2 = static_cast<Omb_Tcpat_DatatypeField *>(a2);
      return d1->tuf == d2->tuf && d1->index == d2->index;
    }
    case Omb_Tcpat_AggrField::tag_value: {
      auto *f1 = static_cast<Omb_Tcpat_AggrField *>(a1), *f2 = static_cast<Omb_Tcpat_AggrField *>(a2);
      return f1->tagged == f2->tagged && Omb_strptrcmp(f1->name, f2->name) == 0;
    }
    default: return 1;
  }
}

// Paths of different length differ. Two empty paths are equal: both stand for the scrutinee of a
// catch or let, where no tuple adds a first step.
int Omb_Tcpat_same_path(path_t p1, path_t p2) {
  for (; p1 && p2; p1 = p1->tl, p2 = p2->tl)
    if (!Omb_Tcpat_same_access(p1->hd->access, p2->hd->access)) return 0;
  return p1 == nullptr && p2 == nullptr;
}

// Joins a test to the tree for its failure. If that tree already switches on the same path, the
// test becomes its first case: for the clauses 1, 2 and _ the tree for 2 exists first, and adding
// 1 gives one node with the cases 1, 2 and a default instead of two nested nodes. The new case
// goes in front because its clause comes earlier.
decision_t Omb_Tcpat_ifeq(path_t path, con_t con, decision_t yes, decision_t no) {
  pat_test_t t = Omb_Tcpat_get_pat_test(con->orig_pat);
  auto *first = Omb_new<Omb_Core_pair<pat_test_t, decision_t>>(t, yes);
  // A guard has the same path as the scrutinee, since both are reached through a Dummy step, so
  // the path alone cannot tell them apart. Checking the origin makes a guard open a node of its
  // own.
  if (auto *s = Omb_Absyn_dyn<Omb_Tcpat_SwitchDec>(no))
    if (con->orig_pat.tag == Omb_Tcpat_pattern_tag && Omb_Tcpat_same_path(path, s->path))
      return Omb_Absyn_mk<Omb_Tcpat_SwitchDec>(s->path, Omb_List_cons(first, s->cases), s->dflt);
  return Omb_Absyn_mk<Omb_Tcpat_SwitchDec>(path, Omb_List_list(first), no);
}

void Omb_Tcpat_print_con(con_t c) {
  if (c->name.tag == Omb_Tcpat_Name_v_tag)
    Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(c->name.name));
  else
    Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(std::to_string(c->name.i).c_str()));
}

void Omb_Tcpat_print_tab(int n) {
  for (int i = 0; i < n; ++i) Omb_fprintf(Omb_stderr, Omb_lit(" "));
}

void Omb_Tcpat_print_access(access_t a) {
  switch (a->tag) {
    case Omb_Tcpat_Dummy::tag_value: Omb_fprintf(Omb_stderr, Omb_lit("DUMMY")); return;
    case Omb_Tcpat_Deref::tag_value: Omb_fprintf(Omb_stderr, Omb_lit("*")); return;
    case Omb_Tcpat_DatatypeField::tag_value: {
      auto *d = static_cast<Omb_Tcpat_DatatypeField *>(a);
      Omb_fprintf(Omb_stderr, Omb_lit("%s[%d]"), Omb_String_pa(Omb_Absynpp_qvar2string(d->tuf->name)),
                  Omb_Int_pa(d->index));
      return;
    }
    default: {
      auto *f = Omb_Absyn_as<Omb_Tcpat_AggrField>(a);
      if (f->tagged) Omb_fprintf(Omb_stderr, Omb_lit(".tagunion"));
      Omb_fprintf(Omb_stderr, Omb_lit(".%s"), Omb_String_pa(*f->name));
    }
  }
}

void Omb_Tcpat_print_pat_test(pat_test_t t) {
  auto out = [](string_t fmt, parg_t a) { Omb_fprintf(Omb_stderr, fmt, a); };
  switch (t->tag) {
    case Omb_Tcpat_WhereClause::tag_value: {
      exp_opt_t e = static_cast<Omb_Tcpat_WhereClause *>(t)->e;
      if (e == nullptr)
        Omb_fprintf(Omb_stderr, Omb_lit("where(NULL)"));
      else
        out(Omb_lit("where(%s)"), Omb_String_pa(Omb_Absynpp_exp2string(e)));
      return;
    }
    case Omb_Tcpat_EqNull::tag_value: Omb_fprintf(Omb_stderr, Omb_lit("NULL")); return;
    case Omb_Tcpat_NeqNull::tag_value: Omb_fprintf(Omb_stderr, Omb_lit("NOT-NULL:")); return;
    case Omb_Tcpat_EqEnum::tag_value:
      out(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_qvar2string(static_cast<Omb_Tcpat_EqEnum *>(t)->ef->name)));
      return;
    case Omb_Tcpat_EqAnonEnum::tag_value:
      out(Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_qvar2string(static_cast<Omb_Tcpat_EqAnonEnum *>(t)->ef->name)));
      return;
    case Omb_Tcpat_EqFloat::tag_value:
      out(Omb_lit("%s"), Omb_String_pa(static_cast<Omb_Tcpat_EqFloat *>(t)->text));
      return;
    case Omb_Tcpat_EqConst::tag_value:
      out(Omb_lit("%s"), Omb_String_pa(std::to_string(static_cast<Omb_Tcpat_EqConst *>(t)->i).c_str()));
      return;
    case Omb_Tcpat_EqDatatypeTag::tag_value:
      out(Omb_lit("datatypetag(%d)"), Omb_Int_pa(static_cast<Omb_Tcpat_EqDatatypeTag *>(t)->tag_number));
      return;
    case Omb_Tcpat_EqTaggedUnion::tag_value: {
      auto *u = static_cast<Omb_Tcpat_EqTaggedUnion *>(t);
      Omb_fprintf(Omb_stderr, Omb_lit("uniontag[%s](%d)"), Omb_String_pa(*u->name), Omb_Int_pa(u->member));
      return;
    }
    default:
      out(Omb_lit("datatypefield(%s)"),
          Omb_String_pa(Omb_Absynpp_qvar2string(Omb_Absyn_as<Omb_Tcpat_EqExtensibleDatatype>(t)->tuf->name)));
  }
}

void Omb_Tcpat_print_rhs(rhs_t r) {
  Omb_fprintf(Omb_stderr, Omb_lit("%s"), Omb_String_pa(Omb_Absynpp_stmt2string(r->rhs)));
}

// Debug output on stderr, with each level of cases indented by 7 more columns.
void Omb_Tcpat_print_dec_tree(decision_t d, int tab) {
  switch (d->tag) {
    case Omb_Tcpat_Failure::tag_value: Omb_fprintf(Omb_stderr, Omb_lit("Failure\n")); return;
    case Omb_Tcpat_Success::tag_value:
      Omb_Tcpat_print_tab(tab);
      Omb_fprintf(Omb_stderr, Omb_lit("Success("));
      Omb_Tcpat_print_rhs(static_cast<Omb_Tcpat_Success *>(d)->rhs);
      Omb_fprintf(Omb_stderr, Omb_lit(")\n"));
      return;
    default: {
      auto *s = Omb_Absyn_as<Omb_Tcpat_SwitchDec>(d);
      Omb_Tcpat_print_tab(tab);
      Omb_fprintf(Omb_stderr, Omb_lit("Switch["));
      // The path is printed as stored, last step first: the target of a pointer in a switch clause
      // shows as *,DUMMY.
      for (path_t p = s->path; p; p = p->tl) {
        Omb_Tcpat_print_access(p->hd->access);
        if (p->tl) Omb_fprintf(Omb_stderr, Omb_lit(","));
      }
      Omb_fprintf(Omb_stderr, Omb_lit("] {\n"));
      for (list_t<dec_case_t> c = s->cases; c; c = c->tl) {
        Omb_Tcpat_print_tab(tab);
        Omb_fprintf(Omb_stderr, Omb_lit("case "));
        Omb_Tcpat_print_pat_test(c->hd->f0);
        Omb_fprintf(Omb_stderr, Omb_lit(":\n"));
        Omb_Tcpat_print_dec_tree(c->hd->f1, tab + 7);
      }
      Omb_Tcpat_print_tab(tab);
      Omb_fprintf(Omb_stderr, Omb_lit("default:\n"));
      Omb_Tcpat_print_dec_tree(s->dflt, tab + 7);
      Omb_Tcpat_print_tab(tab);
      Omb_fprintf(Omb_stderr, Omb_lit("}\n"));
    }
  }
}

void Omb_Tcpat_print_decision_tree(decision_t d) { Omb_Tcpat_print_dec_tree(d, 0); }

// ---------------------------------------------------------------------------
// Match compilation

namespace {
term_desc_t mk_neg(const Omb_Tcpat_ConSet &s) { return Omb_Absyn_mk<Omb_Tcpat_Neg>(s); }
term_desc_t mk_pos(con_t c, list_t<term_desc_t> args) { return Omb_Absyn_mk<Omb_Tcpat_Pos>(c, args); }
}  // namespace

// Starts with nothing excluded, so all values are possible, and runs the rules in order. For the
// clauses NULL and &_ on a nullable pointer, the first is undecided and gets a test; on its
// failure NULL is excluded, so the second matches without one. The tree is then a NULL case for
// the first clause and a default for the second, with no Failure leaf.
decision_t Omb_Tcpat_match_compile(list_t<match_rule_t> rules) {
  return Omb_Tcpat_or_match(mk_neg(Omb_Tcpat_con_set_empty()), rules);
}

// Begins the next rule at the root, with an empty path and empty stacks. What earlier rules found
// out is kept in dsc alone; when the rules run out, dsc describes the values that reach the
// Failure leaf.
decision_t Omb_Tcpat_or_match(term_desc_t dsc, list_t<match_rule_t> rules) {
  if (rules == nullptr) return Omb_Absyn_mk<Omb_Tcpat_Failure>(dsc);
  return Omb_Tcpat_match(rules->hd->f0, nullptr, dsc, nullptr, nullptr, rules->hd->f1, rules->tl);
}

// Matches one position and goes on with the rest of the rule. dsc is what is known of the value
// there. ctx holds the constructors entered so far, each with the descriptions of its finished
// arguments, latest first; work holds, for each of them, the patterns, paths and descriptions of
// the arguments still to do. Both stacks grow and shrink together.
decision_t Omb_Tcpat_match(simple_pat_t p, path_t path, term_desc_t dsc, context_t ctx, work_stack_t work, rhs_t rhs,
                           list_t<match_rule_t> rules) {
  // A wildcard learns nothing, so the description passes unchanged into the enclosing constructor.
  if (p->tag == Omb_Tcpat_Any::tag_value) return Omb_Tcpat_and_match(Omb_Tcpat_augment(ctx, dsc), work, rhs, rules);
  auto *cp = Omb_Absyn_as<Omb_Tcpat_ConPat>(p);
  con_t c = cp->con;
  // Entering c pushes one frame on each stack. These are new lists, and the old ctx and work stay
  // as they were for the failure branches below.
  context_t ctx1 = Omb_List_cons(Omb_new<ContextFrame>(c, nullptr), ctx);
  work_stack_t work1 =
      Omb_List_cons(Omb_new<WorkFrame>(cp->args, Omb_Tcpat_getoargs(c, path), Omb_Tcpat_getdargs(c, dsc)), work);
  switch (Omb_Tcpat_static_match(c, dsc)) {
    case Omb_Tcpat_Yes: return Omb_Tcpat_and_match(ctx1, work1, rhs, rules);
    // The rule cannot match here, so no test is made. The description of this position is first
    // built up to one of the whole scrutinee, because the next rule starts again at the root.
    case Omb_Tcpat_No: return Omb_Tcpat_or_match(Omb_Tcpat_build_desc(ctx, dsc, work), rules);
    default: {
      // The later rules may be compiled into several branches of the tree. Their leaves share one
      // rhs, so reaching any of them marks the clause as used.
      decision_t s = Omb_Tcpat_and_match(ctx1, work1, rhs, rules);
      // c is excluded before the later rules are compiled, so a later clause that wants c at this
      // place fails without a second test. The stacks passed are the ones without c's frames,
      // since dsc stands for the whole value at this position.
      decision_t f = Omb_Tcpat_or_match(Omb_Tcpat_build_desc(ctx, Omb_Tcpat_add_neg(dsc, c), work), rules);
      return Omb_Tcpat_ifeq(path, c, s, f);
    }
  }
}

// Takes the next open argument. An empty stack means that all parts have matched, and the rule
// succeeds.
decision_t Omb_Tcpat_and_match(context_t ctx, work_stack_t work, rhs_t rhs, list_t<match_rule_t> rules) {
  if (work == nullptr) return Omb_Absyn_mk<Omb_Tcpat_Success>(rhs);
  auto *fr = work->hd;
  // The three lists of a frame run in step and end together, at which point the constructor is
  // complete and goes to the frame above it. Lists of unequal length mean that a constructor's
  // arity and arguments disagree.
  if (fr->f0 == nullptr && fr->f1 == nullptr && fr->f2 == nullptr)
    return Omb_Tcpat_and_match(Omb_Tcpat_norm_context(ctx), work->tl, rhs, rules);
  if (fr->f0 == nullptr || fr->f1 == nullptr || fr->f2 == nullptr)
    Omb_Warn_impos2("tcpat:and_match: malformed work frame");
  // A fresh frame is made because the old one may still be needed by another branch.
  auto *rest = Omb_new<WorkFrame>(fr->f0->tl, fr->f1->tl, fr->f2->tl);
  return Omb_Tcpat_match(fr->f0->hd, fr->f1->hd, fr->f2->hd, ctx, Omb_List_cons(rest, work->tl), rhs, rules);
}

// Decides without a run-time test where it can. A known constructor settles the question either
// way. Otherwise c fails if it is excluded and is certain if it is the only one left: a span of 2
// with one excluded gives 2 <= 2, a character after 255 others gives 256 <= 256, and a span of 1
// is certain from the start. Without a span the answer stays open.
Omb_Tcpat_Answer Omb_Tcpat_static_match(con_t c, term_desc_t dsc) {
  if (auto *pos = Omb_Absyn_dyn<Omb_Tcpat_Pos>(dsc))
    return Omb_Tcpat_compare_con(c, pos->con) == 0 ? Omb_Tcpat_Yes : Omb_Tcpat_No;
  const Omb_Tcpat_ConSet &s = Omb_Absyn_as<Omb_Tcpat_Neg>(dsc)->cons;
  if (Omb_Tcpat_con_set_member(s, c)) return Omb_Tcpat_No;
  // In a well-typed match the set holds only other constructors of c's position,
  // so it never has span - 1 members or more without c being the last one left.
  // A clause whose pattern has another type than the scrutinee (an error reported
  // already) puts constructors of two types at one position; c is then taken as
  // decided too, so that no test is asked of a constructor that has none (a
  // pointer that cannot be null, a struct).
  if (c->span != nullptr && c->span->v <= s.cardinality + 1) return Omb_Tcpat_Yes;
  return Omb_Tcpat_Maybe;
}

// match calls this after the answer Maybe, which static_match gives for negative descriptions
// alone.
term_desc_t Omb_Tcpat_add_neg(term_desc_t dsc, con_t c) {
  auto *neg = Omb_Absyn_dyn<Omb_Tcpat_Neg>(dsc);
  if (neg == nullptr) Omb_Warn_impos2("add_neg called when td is Positive");
  return mk_neg(Omb_Tcpat_con_set_insert(neg->cons, c));
}

// Adds a finished argument to the innermost constructor, at the front, so the list is in reverse
// order. At the root there is no constructor to take it, and it is dropped: the rule has then
// matched and needs no description.
context_t Omb_Tcpat_augment(context_t ctx, term_desc_t dsc) {
  if (ctx == nullptr) return nullptr;
  return Omb_List_cons(Omb_new<ContextFrame>(ctx->hd->f0, Omb_List_cons(dsc, ctx->hd->f1)), ctx->tl);
}

// Closes the innermost constructor: its arguments are put back in order, joined to it as a
// positive description, and handed to the next constructor outward.
context_t Omb_Tcpat_norm_context(context_t ctx) {
  if (ctx == nullptr) Omb_Warn_impos2("norm_context: empty context");
  return Omb_Tcpat_augment(ctx->tl, mk_pos(ctx->hd->f0, Omb_List_rev(ctx->hd->f1)));
}

// Rebuilds the description of the whole scrutinee from the inside out, one constructor per step.
// Both stacks must have the same depth.
term_desc_t Omb_Tcpat_build_desc(context_t ctx, term_desc_t dsc, work_stack_t work) {
  while (ctx != nullptr && work != nullptr) {
    // Finished arguments come first, then the current one, then those not yet looked at. While the
    // second of three is matched, f1 holds the first, dsc is the second and the work frame has the
    // third, since and_match has already taken the current one off it.
    list_t<term_desc_t> args = Omb_List_append(Omb_List_rev(ctx->hd->f1), Omb_List_cons(dsc, work->hd->f2));
    dsc = mk_pos(ctx->hd->f0, args);
    ctx = ctx->tl;
    work = work->tl;
  }
  if (ctx != nullptr || work != nullptr) Omb_Warn_impos2("build_desc: ctxt and work don't match");
  return dsc;
}

list_t<term_desc_t> Omb_Tcpat_getdargs(con_t c, term_desc_t dsc) {
  // A constructor of the same name but another arity comes from a clause whose
  // pattern has another type than the scrutinee, reported already; nothing is
  // known then of its arguments.
  if (auto *pos = Omb_Absyn_dyn<Omb_Tcpat_Pos>(dsc))
    if (Omb_List_length(pos->args) == c->arity) return pos->args;
  // Nothing is known of the arguments yet, so all of them can share one empty description.
  term_desc_t any = mk_neg(Omb_Tcpat_con_set_empty());
  list_t<term_desc_t> l = nullptr;
  for (int i = 0; i < c->arity; ++i) l = Omb_List_cons(any, l);
  return l;
}

path_t Omb_Tcpat_getoarg(Omb_Tcpat_PatOrExp orig, path_t path, int i) {
  // The new step goes in front and the rest of the path is shared with the parent and the sibling
  // arguments, so a path must not be changed in place.
  return Omb_List_cons(Omb_new<Omb_Tcpat_PathNode>(orig, Omb_Tcpat_get_access(orig, i)), path);
}

list_t<path_t> Omb_Tcpat_getoargs(con_t c, path_t path) {
  list_t<path_t> l = nullptr;
  // Counts down so that the list comes out in argument order, in step with the patterns and
  // descriptions of the work frame.
  for (int i = c->arity - 1; i >= 0; --i) l = Omb_List_cons(Omb_Tcpat_getoarg(c->orig_pat, path, i), l);
  return l;
}

// Tells how argument i of a constructor is reached from the value it belongs to. For a clause
// tuple the step is a Dummy, because the tuple does not exist at run time.
access_t Omb_Tcpat_get_access(Omb_Tcpat_PatOrExp orig, int i) {
  if (orig.tag == Omb_Tcpat_where_tag) return &Omb_Tcpat_Dummy_val;
  pat_t p = orig.pat;
  switch (p->r->tag) {
    case Omb_Absyn_Pointer_p::tag_value:
      if (i != 0) Omb_Warn_impos(Omb_lit("get_access on pointer pattern with offset %d\n"), Omb_Int_pa(i));
      return &Omb_Tcpat_Deref_val;
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *dp = static_cast<Omb_Absyn_Datatype_p *>(p->r);
      return Omb_Absyn_mk<Omb_Tcpat_DatatypeField>(dp->tud, dp->tuf, i);
    }
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(p->r);
      aggr_shape sh;
      if (ap->aggr_type == nullptr || !aggr_shape_of(ap->aggr_type, &sh)) Omb_Warn_impos2("bad type in aggr pattern");
      // A tagged union has one argument, and its member is named by the pattern's first entry, the
      // one that compile_pat_memo used as the constructor name.
      if (sh.tagged) {
        var_t n = ap->dlps ? single_field_name(ap->dlps->hd->f0) : nullptr;
        if (n == nullptr)
          Omb_Warn_impos(Omb_lit("get_access on bad aggr pattern: %s"), Omb_String_pa(Omb_Absynpp_pat2string(p)));
        return Omb_Absyn_mk<Omb_Tcpat_AggrField>(ap->aggr_type, 1, n);
      }
      // Counts down over named fields: for i = 1 the first named field takes k to 0 and the second
      // is returned.
      int k = i;
      for (list_t<aggrfield_t> f = sh.fields; f; f = f->tl) {
        if (empty_name(f->hd->name)) continue;
        if (k-- == 0) return Omb_Absyn_mk<Omb_Tcpat_AggrField>(ap->aggr_type, 0, f->hd->name);
      }
      Omb_Warn_impos(Omb_lit("get_access on bad aggr pattern: %s"), Omb_String_pa(Omb_Absynpp_pat2string(p)));
    }
    default: Omb_Warn_impos(Omb_lit("get_access on bad pattern: %s"), Omb_String_pa(Omb_Absynpp_pat2string(p)));
  }
}

// Makes each switch clause a pair of its pattern and its guard, so that a failed guard moves on to
// the next clause like a failed pattern. The pattern comes first, so the guard is tested only
// after the pattern has matched.
match_rule_t Omb_Tcpat_get_match(int *counter, switch_clause_t clause, Omb_Tcpat_SpanMemo *memo) {
  simple_pat_t sp = Omb_Tcpat_compile_pat_memo(clause->pattern, memo);
  rhs_t rhs = Omb_new<Omb_Tcpat_Rhs>(0, clause->pattern->loc, clause->body);
  simple_pat_t pat;
  if (clause->where_clause == nullptr) {
    // An unguarded clause gets the pair too, with a wildcard for the guard, so that all rules have
    // the same shape at the root.
    pat = Omb_Tcpat_tuple_pat(Omb_List_list(sp, any_pat()), Omb_Tcpat_PatOrExp{Omb_Tcpat_where_tag, nullptr, nullptr});
  } else {
    Omb_Tcpat_PatOrExp w{Omb_Tcpat_where_tag, nullptr, clause->where_clause};
    // Each guard has a number of its own. If two guards shared one, the failure of the first would
    // exclude the second, and its clause would be passed over without a test. Having no span,
    // guards cannot complete a match: after guards 0 and 1 have failed there is still a path to
    // the next clause.
    simple_pat_t guard = Omb_Tcpat_int_pat(*counter, w);
    pat = Omb_Tcpat_tuple_pat(Omb_List_list(sp, guard), w);
    ++*counter;
  }
  return Omb_new<MatchRule>(pat, rhs);
}
