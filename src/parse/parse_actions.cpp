// Parser actions: the builders behind the grammar's rule actions, shared by translation units, declarations, declarators, parameters, patterns, expressions, statements and constraint files.
#include "parse_actions.h"

#include <algorithm>
#include <cstdint>

#include "printf.h"

namespace {

using sql_t = Omb_Core_triple<tqual_t, type_specifier_t, attributes_t>;
using null_bound_t = Omb_Core_triple<seg_t, booltype_t, ptrbound_t>;

// Records the position text of loc as the origin of bound when bound is a
// constraint variable, and returns bound. The text is only ever stored for a
// constraint variable, so it is made only then: rendering a position reads
// the preprocessed file again, and doing that for every pointer made parsing
// quadratic in the file's size.
ptrbound_t assign_origin(seg_t loc, bool fat, ptrbound_t bound) {
  if (Omb_Absyn_dyn<Omb_Absyn_Cvar>(bound) == nullptr) return bound;
  return Omb_Parse_assign_cvar_pos(Omb_Position_string_of_segment(loc), fat, bound);
}

// A new type variable of kind ek named by a written region variable; a
// reserved region name is reported at loc.
tvar_t new_region_tvar(string_t name, seg_t loc) {
  // The check comes before the variable is built and its result is not used here, so whatever it
  // reports, a returning check still leaves the caller with a variable to put in the tree.
  Omb_Parse_tvar_ok(name, loc);
  return Omb_new<Omb_Absyn_Tvar>(Omb_new<string_t>(name), -1, Omb_Kinds_kind_to_bound(Omb_Kinds_ek),
                                 static_cast<type_opt_t>(nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------
// Locations and small values

qvar_t Omb_Parse_rel_qvar(var_t v) { return Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Rel_n(nullptr), v); }

namespace {
// Direct-mapped: a name whose slot another name took gets a box of its own,
// which costs only the sharing. The table is static, so the collector sees it.
constexpr int name_slot_bits = 12;
// Holds 4096 slots. A null slot is empty; Omb_Parse_name fills slots and Omb_Parse_names_reset
// empties them.
var_t name_boxes[1 << name_slot_bits];
}  // namespace

// Returns a heap box holding s, giving back an earlier box when the same string comes again.
// Sameness is judged by the three pointers, not by the characters, so two copies of one spelling
// at different addresses get two boxes. Since a box may be held by many tree nodes, writing
// through one would rename all of them.
var_t Omb_Parse_name(string_t s) {
  const auto key = reinterpret_cast<std::uintptr_t>(s.curr);
  // The product wraps at 64 bits and its top 12 bits are the index, so it lies between 0 and 4095.
  // The table size and the shift both come from name_slot_bits and must keep agreeing.
  var_t &slot = name_boxes[(key * 0x9E3779B97F4A7C15u) >> (64 - name_slot_bits)];
  // Only curr chooses the slot, so the bounds are compared as well: two strings may start at the
  // same character and end at different ones, and they must not share a box.
  if (slot != nullptr && slot->curr == s.curr && slot->base == s.base && slot->last_plus_one == s.last_plus_one)
    return slot;
  // Taking over a slot replaces only the table's pointer. Nodes that hold the former box keep it
  // unchanged.
  slot = Omb_new<string_t>(s);
  return slot;
}

// Emptying the table lets the collector reclaim boxes that no tree holds any more. Sharing does
// not reach across a reset: the next use of a name makes a new box.
void Omb_Parse_names_reset() {
  for (var_t &b : name_boxes) b = nullptr;
}

// Starts with no type modifiers, so Omb_Parse_push can add to it as to a named declarator. Each
// call makes its own name box instead of going through Omb_Parse_name.
declarator_t Omb_Parse_unnamed_declarator() {
  return declarator_t{Omb_Parse_rel_qvar(Omb_new<string_t>(Omb_strdup(Omb_lit("")))), 0, nullptr};
}

// Puts one declaration in front of those that follow it in the source. The new cell points at rest
// itself, so rest must not be reused for another list.
list_t<decl_t> Omb_Parse_decl_before(raw_decl_t r, seg_t loc, list_t<decl_t> rest) {
  return Omb_List_cons(Omb_Absyn_new_decl(r, loc), rest);
}

// ---------------------------------------------------------------------------
// Translation units

list_t<decl_t> Omb_Parse_extern_c_block(bool include, list_t<decl_t> inner, list_t<decl_t> overrides,
                                        Omb_Core_pair<list_t<Omb_Absyn_export_t>, seg_t> *exports, list_t<qvar_t> hides,
                                        list_t<decl_t> rest, seg_t loc, seg_t hide_loc) {
  // The pair is read without a null test, so a caller passes one even for a block that has no
  // export list. Its second half is the location of a wildcard export, with 0 meaning there is
  // none.
  list_t<Omb_Absyn_export_t> exs = exports->f0;
  seg_t wildcard = exports->f1;
  if (exs != nullptr && hides != nullptr)
    Omb_Warn_err(loc, Omb_lit("hide list can only be used with export { * }, or no export block"));
  // A hide list hides names of an export of everything: without a wildcard
  // export, the hide list itself marks one.
  if (hides != nullptr && wildcard == 0) wildcard = hide_loc;
  raw_decl_t r;
  if (!include && exs == nullptr && overrides == nullptr) {
    r = Omb_Absyn_mk<Omb_Absyn_ExternC_d>(inner);
  } else {
    // A plain "C" block that carries exports or overrides is reported but still built in the
    // include form, which is the one with room for those lists.
    if (!include) Omb_Warn_err(loc, Omb_lit("expecting \"C include\""));
    r = Omb_Absyn_mk<Omb_Absyn_ExternCinclude_d>(inner, overrides, exs,
                                                 Omb_new<Omb_Core_pair<seg_t, list_t<qvar_t>>>(wildcard, hides));
  }
  return Omb_Parse_decl_before(r, loc, rest);
}

// True means the include form. An unknown string also yields true, so that
// Omb_Parse_extern_c_block does not add its own "C include" complaint about a block already
// reported here.
bool Omb_Parse_extern_c_kind(string_t s, seg_t loc) {
  if (Omb_strcmp(s, Omb_lit("C")) == 0) return false;
  if (Omb_strcmp(s, Omb_lit("C include")) == 0) return true;
  Omb_Warn_err(loc, Omb_lit("expecting \"C\" or \"C include\""));
  return true;
}

void Omb_Parse_end_extern_c() {
  // An error in the export or hide list after a block makes recovery unwind
  // into the block, whose closing brace is then reduced a second time: the
  // lexer has left the block's mode already, and at file level no mode is left
  // to leave.
  if (Omb_Lex_prev_extern_c != nullptr) Omb_Lex_leave_extern_c();
}

decl_t Omb_Parse_region_decl(string_t tvname, seg_t tvloc, string_t name, seg_t varloc, exp_opt_t open_exp, seg_t loc) {
  // The type variable must exist before the handle, whose type is built over it. The same object
  // goes into the declaration too, so the handle and the region it names agree.
  tvar_t tv = new_region_tvar(tvname, tvloc);
  vardecl_t vd = Omb_Parse_local_vardecl(varloc, name, Omb_Absyn_rgn_handle_type(Omb_Absyn_var_type(tv)));
  return Omb_Absyn_region_decl(tv, vd, open_exp, loc);
}

decl_t Omb_Parse_letv_decl(list_t<var_t> ids, seg_t loc) {
  list_t<vardecl_t> vds = Omb_List_map(
      [](var_t v) {
        // The wildcard type is made inside the mapping, once for each name, so every variable
        // starts with an unknown type of its own. One type shared by the whole list would tie
        // their types together.
        return Omb_Absyn_new_vardecl(0, Omb_Parse_rel_qvar(v), Omb_Absyn_wildtyp(nullptr), nullptr, nullptr);
      },
      ids);
  return Omb_Absyn_letv_decl(vds, loc);
}

// ---------------------------------------------------------------------------
// Declarations

type_specifier_t Omb_Parse_typedecl_spec(raw_type_decl_t r, seg_t loc) {
  // The declaration is wrapped as a type so that it can stand among the specifiers, as when a
  // struct is defined in front of a declarator. The optional type beside it starts out null.
  type_decl_t td = Omb_new<Omb_Absyn_TypeDecl>(r, loc);
  type_t t = Omb_Absyn_mk<Omb_Absyn_TypeDeclType>(td, static_cast<opt_t<type_t>>(nullptr));
  return Omb_Parse_type_spec(t, loc);
}

// Joins the field groups of a struct body, which arrive last group first. With groups (c) and (a,
// b), the fields are first (c) and then (a, b, c), which is source order.
list_t<aggrfield_t> Omb_Parse_struct_fields(list_t<list_t<aggrfield_t>> groups) {
  list_t<aggrfield_t> fields = nullptr;
  for (; groups != nullptr; groups = groups->tl) fields = Omb_List_imp_append(groups->hd, fields);
  // Tags are gathered from the whole field list before the first substitution, so a field can use
  // a tag that a later field introduces. Working group by group would miss those.
  Omb_Parse_tags_t tags = Omb_Parse_get_aggrfield_tags(fields);
  if (tags != nullptr)
    for (list_t<aggrfield_t> f = fields; f != nullptr; f = f->tl) Omb_Parse_substitute_aggrfield_tags(tags, f->hd);
  return fields;
}

// Turns one member declaration, such as "int a, *b;", into a field for each declarator. The
// declarators get their types together, and each is then rejoined with its two optional
// expressions by position.
list_t<aggrfield_t> Omb_Parse_struct_declaration(sql_t sql, list_t<Omb_Parse_init_declarator_t *> sds_rev, seg_t loc) {
  // The intermediate lists live in this region and vanish on return. The returned list is made by
  // Omb_List_map_c, which is given no region, so it must not be moved into tmp.
  Omb_Region_scope tmp;
  tqual_t tq = sql.f0;
  if (tq.loc == 0) tq.loc = loc;
  // The declarators come last first; prepending puts both lists in source order.
  Omb_Parse_declarators_t decls = nullptr;
  list_t<Omb_Parse_field_extra_t> extras = nullptr;
  // Both lists grow by one entry per turn. Skipping an entry in only one of them would pair a
  // field with another field's expressions.
  for (; sds_rev != nullptr; sds_rev = sds_rev->tl) {
    Omb_Parse_init_declarator_t *sd = sds_rev->hd;
    decls = Omb_rnew<Omb_Parse_FlatList<declarator_t>>(tmp, decls, sd->f0);
    extras = Omb_List_rcons(
        tmp, static_cast<Omb_Parse_field_extra_t>(Omb_rnew<Omb_Core_pair<exp_opt_t, exp_opt_t>>(tmp, sd->f1, sd->f2)),
        extras);
  }
  // The specifiers are turned into a type once, outside the loop, and that one base type serves
  // all the declarators.
  type_t t = Omb_Parse_speclist2typ(sql.f1, loc);
  list_t<Omb_Parse_decl_result_t> results = Omb_Parse_apply_tmss(tmp, tq, t, decls, sql.f2);
  list_t<Omb_Parse_field_decl_t> zipped = Omb_List_rzip(tmp, tmp, results, extras);
  return Omb_List_map_c(Omb_Parse_make_aggr_field, loc, zipped);
}

// ---------------------------------------------------------------------------
// Declarators and pointers

list_t<type_modifier_t> Omb_Parse_one_pointer(region_t r, null_bound_t *nb, pointer_quals_t pqs, seg_t pqs_loc,
                                              type_t eff, seg_t eff_loc, attributes_t atts, seg_t atts_loc,
                                              tqual_t tq) {
  // Builds the modifiers of one pointer in r: the pointer modifier at the head, followed by an
  // attributes modifier when attributes were written. The list is built from its tail, hence the
  // attributes first.
  list_t<type_modifier_t> tms = nullptr;
  if (atts != nullptr)
    tms = Omb_List_rcons(r, static_cast<type_modifier_t>(Omb_Parse_rmk<Omb_Absynpp_Attributes_mod>(r, atts_loc, atts)),
                         tms);
  void *ptrloc = nullptr;
  // The three locations (pointer sign, effect, qualifiers) are recorded only when porting C code.
  // Otherwise the modifier carries null, which its users have to expect.
  if (Omb_Flags_porting_c_code) ptrloc = Omb_new<Omb_Core_triple<seg_t, seg_t, seg_t>>(nb->f0, eff_loc, pqs_loc);
  type_modifier_t pm = Omb_Parse_make_pointer_mod(r, ptrloc, nb->f1, nb->f2, eff, pqs, tq);
  return Omb_List_rcons(r, pm, tms);
}

// The triple made here, and by the two functions below, is what Omb_Parse_one_pointer unpacks:
// location, nullability, bound. '*' and '?' give the true type for nullability and '@' gives the
// false type.
null_bound_t *Omb_Parse_star(seg_t loc, ptrbound_t bound) {
  // Between the sarquel markers every '*' pointer is fat, whatever bound it names.
  ptrbound_t b = Omb_Parse_parsing_sarquel ? Omb_Absyn_fat_bound_type : assign_origin(loc, false, bound);
  return Omb_new<null_bound_t>(loc, Omb_Absyn_true_type, b);
}

null_bound_t *Omb_Parse_at(seg_t loc, ptrbound_t bound) {
  return Omb_new<null_bound_t>(loc, Omb_Absyn_false_type, assign_origin(loc, false, bound));
}

null_bound_t *Omb_Parse_question(seg_t loc) {
  ptrbound_t b = Omb_Absyn_fat_bound_type;
  // The fat bound gives way to a constraint variable only if all three conditions hold. The flag
  // passed with its origin is true here and false for '*' and '@', which keeps a variable born
  // from '?' distinguishable.
  if (Omb_Flags_override_fat && Omb_Parse_inside_noinference_block == 0 && Omb_Flags_interproc)
    b = assign_origin(loc, true, Omb_Absyn_cvar_type(Omb_Kinds_ptrbko));
  return Omb_new<null_bound_t>(loc, Omb_Absyn_true_type, b);
}

// The bound of a pointer that names none: a variable to be inferred in an interprocedural run,
// unless a noinference block is open, and otherwise exactly one element.
ptrbound_t Omb_Parse_default_bound() {
  if (Omb_Flags_interproc && Omb_Parse_inside_noinference_block == 0) return Omb_Absyn_cvar_type(Omb_Kinds_ptrbko);
  return Omb_Absyn_bounds_one();
}

// Works on a copy of the declarator, so only the returned value has the new modifier. The latest
// modifier is at the head of the list, and its cell lives in r, which must outlast the use of the
// declarator.
declarator_t Omb_Parse_push(region_t r, declarator_t d, type_modifier_t m) {
  d.tms = Omb_List_rcons(r, m, d.tms);
  return d;
}

declarator_t Omb_Parse_typed_fn(region_t r, declarator_t d, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl) {
  return Omb_Parse_push(r, d, Omb_Parse_function_mod(r, ps, cl));
}

declarator_t Omb_Parse_type_params(region_t r, declarator_t d, types_t ts_rev, seg_t lt_loc, seg_t loc) {
  // The parameters arrive last first and are put in source order before they become type
  // variables, since the order decides which argument each one takes.
  list_t<tvar_t> tvs = Omb_Parse_typs2tvars(lt_loc, Omb_List_imp_rev(ts_rev));
  return Omb_Parse_push(r, d, Omb_Parse_rmk<Omb_Absynpp_TypeParams_mod>(r, tvs, loc, false));
}

// ---------------------------------------------------------------------------
// Parameters, effects and type variables

void Omb_Parse_check_single_constraint(seg_t loc, string_t name) {
  if (Omb_zstrcmp(name, Omb_lit("single")) != 0)
    Omb_Warn_err(loc, Omb_lit("%s is not a valid effect constraint"), Omb_String_pa(name));
}

Omb_Parse_ParamList *Omb_Parse_params(list_t<Omb_Absyn_funarg_t> args_rev, bool c_varargs, vararg_info_t vai,
                                      type_opt_t eff,
                                      Omb_Core_pair<list_t<effconstr_t>, list_t<Omb_Absyn_qualbnd_t>> *ecqb) {
  // A null pair means that neither effect constraints nor qualifier bounds were written, and both
  // lists are then null.
  list_t<effconstr_t> ec = ecqb ? ecqb->f0 : nullptr;
  list_t<Omb_Absyn_qualbnd_t> qb = ecqb ? ecqb->f1 : nullptr;
  return Omb_new<Omb_Parse_ParamList>(Omb_List_imp_rev(args_rev), c_varargs, vai, eff, ec, qb);
}

vararg_info_t Omb_Parse_vararg(bool inject, Omb_Absyn_funarg_t p) {
  return Omb_new<Omb_Absyn_VarargInfo>(p->f0, p->f1, p->f2, inject);
}

// The word reaches this point as an ordinary identifier. Any word but "inject" is taken for a
// parameter whose type was left out, hence the message; the result is true even then, so parsing
// goes on as if it had been right.
bool Omb_Parse_inject(string_t s, seg_t loc) {
  if (Omb_zstrcmp(s, Omb_lit("inject")) != 0) Omb_Warn_err(loc, Omb_lit("missing type in function declaration"));
  return true;
}

namespace {

// The qualifiers (located at the specifiers when they carry no location) and
// base type of a parameter's specifier-qualifier list.
Omb_Core_pair<tqual_t, type_t> param_base(const sql_t &sql, seg_t sql_loc) {
  tqual_t tq = sql.f0;
  if (tq.loc == 0) tq.loc = sql_loc;
  return {tq, Omb_Parse_speclist2typ(sql.f1, sql_loc)};
}

Omb_Absyn_funarg_t funarg(var_opt_t name, tqual_t tq, type_t t) {
  return Omb_new<Omb_Core_triple<var_opt_t, tqual_t, type_t>>(name, tq, t);
}

}  // namespace

Omb_Absyn_funarg_t Omb_Parse_param(sql_t sql, seg_t sql_loc, declarator_t d, seg_t d_loc) {
  auto [tq, t] = param_base(sql, sql_loc);
  // Applies the declarator's modifiers to the base type. Type parameters and attributes that are
  // still in the result belong to the parameter itself, where they have no meaning: the first are
  // an error, the second only a warning.
  Omb_Parse_Applied a = Omb_Parse_apply_tms(tq, t, sql.f2, d.tms);
  if (a.tvs != nullptr) Omb_Warn_err(d_loc, Omb_lit("parameter with bad type params"));
  if (Omb_Absyn_is_qvar_qualified(d.id))
    Omb_Warn_err(sql_loc, Omb_lit("parameter cannot be qualified with a namespace"));
  if (a.atts != nullptr) Omb_Warn_warn(sql_loc, Omb_lit("extra attributes on parameter, ignoring"));
  // Only the plain name is kept. A namespace qualifier has been reported above and is dropped
  // here.
  return funarg(d.id->name, a.tq, a.type);
}

Omb_Absyn_funarg_t Omb_Parse_param_bare(sql_t sql, seg_t sql_loc) {
  auto [tq, t] = param_base(sql, sql_loc);
  // Without a declarator there are no modifiers that could take up the attributes, so whatever was
  // written is dropped with a warning.
  if (sql.f2 != nullptr) Omb_Warn_warn(sql_loc, Omb_lit("bad attributes on parameter, ignoring"));
  return funarg(nullptr, tq, t);
}

// Takes the same path as Omb_Parse_param for a parameter with modifiers but no name, such as "int
// *". Leftover type parameters are only warned about here, and the name in the result is null.
Omb_Absyn_funarg_t Omb_Parse_param_abstract(sql_t sql, seg_t sql_loc, abstractdeclarator_t ad) {
  auto [tq, t] = param_base(sql, sql_loc);
  Omb_Parse_Applied a = Omb_Parse_apply_tms(tq, t, sql.f2, ad.tms);
  if (a.tvs != nullptr) Omb_Warn_warn(sql_loc, Omb_lit("bad type parameters on formal argument, ignoring"));
  if (a.atts != nullptr) Omb_Warn_warn(sql_loc, Omb_lit("bad attributes on parameter, ignoring"));
  return funarg(nullptr, a.tq, a.type);
}

// ---------------------------------------------------------------------------
// Patterns

namespace {
// The depths of the binary operators' expressions built lately, in a table
// indexed by a hash of the expression's address; a left operand built just
// before its operator (the shape of every chain) is always found. The table
// lies in static storage, which the collector scans, so an expression noted
// here is never freed and its address never reused while noted.
struct Noted_depth {
  // Null in an empty slot; otherwise the expression whose depth is noted.
  exp_t e;
  int depth;
};
constexpr std::size_t noted_slots = 4096;
Noted_depth noted[noted_slots];

std::size_t slot_of(exp_t e) {
  // The low four bits are dropped as they vary little between allocated nodes. The shift by 52
  // leaves 12 bits, 0 to 4095, so the remainder changes nothing at the present size; a larger
  // table would also need a smaller shift, or its upper slots would stay unused.
  return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull >> 52) %
         noted_slots;
}
// Gives 0 for a missing operand, for an expression that is no noted operator, and for one whose
// slot another expression has taken. A depth computed from it is therefore a lower bound.
int depth_of(exp_t e) {
  if (e == nullptr) return 0;
  const Noted_depth &n = noted[slot_of(e)];
  return n.e == e ? n.depth : 0;
}
}  // namespace

// Notes how deeply operators nest in e and ends the parse beyond the limit. It must be called on
// each operator expression as it is built, operands first: for a + b + c, a + b is noted with
// depth 1 and the whole then gets 2. Other expressions come back unnoted and count as 0 when used
// as operands.
exp_t Omb_Parse_chain(exp_t e) {
  exp_t left = nullptr, right = nullptr;
  switch (e->r->tag) {
    case Omb_Absyn_Primop_e::tag_value: {
      list_t<exp_t> es = static_cast<Omb_Absyn_Primop_e *>(e->r)->es;
      if (es) left = es->hd;
      // A unary operator has no second operand; right stays null and adds no depth.
      if (es && es->tl) right = es->tl->hd;
      break;
    }
    case Omb_Absyn_And_e::tag_value:
      left = static_cast<Omb_Absyn_And_e *>(e->r)->e1, right = static_cast<Omb_Absyn_And_e *>(e->r)->e2;
      break;
    case Omb_Absyn_Or_e::tag_value:
      left = static_cast<Omb_Absyn_Or_e *>(e->r)->e1, right = static_cast<Omb_Absyn_Or_e *>(e->r)->e2;
      break;
    case Omb_Absyn_SeqExp_e::tag_value:
      left = static_cast<Omb_Absyn_SeqExp_e *>(e->r)->e1, right = static_cast<Omb_Absyn_SeqExp_e *>(e->r)->e2;
      break;
    case Omb_Absyn_Subscript_e::tag_value:
      left = static_cast<Omb_Absyn_Subscript_e *>(e->r)->e1, right = static_cast<Omb_Absyn_Subscript_e *>(e->r)->e2;
      break;
    default: return e;
  }
  const int depth = 1 + std::max(depth_of(left), depth_of(right));
  // A depth equal to the limit is still accepted. The test precedes the note, so no depth above
  // the limit enters the table.
  if (depth > Omb_Parse_max_operator_depth)
    Omb_Parse_parse_abort(e->loc, Omb_aprintf(Omb_lit("expression too long: its operators nest more than %d deep"),
                                              Omb_Int_pa(Omb_Parse_max_operator_depth)));
  noted[slot_of(e)] = {e, depth};
  return e;
}

// Clears the notes so that expressions of a finished parse are no longer kept alive by the table.
void Omb_Parse_chain_reset() {
  for (Noted_depth &n : noted) n = {nullptr, 0};
}

// Rereads a pattern as the expression with the same spelling, going down into call arguments and
// pointer patterns. Forms with no such reading break out of the switch to the error at the end,
// which yields a null expression so that the caller still has a node. A bad argument is reported
// at its own location and the others are still converted.
exp_t Omb_Parse_pat2exp(pat_t p) {
  seg_t loc = p->loc;
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_Exp_p::tag_value: return static_cast<Omb_Absyn_Exp_p *>(r)->e;
    case Omb_Absyn_UnknownId_p::tag_value:
      return Omb_Absyn_unknownid_exp(static_cast<Omb_Absyn_UnknownId_p *>(r)->name, loc);
    case Omb_Absyn_UnknownCall_p::tag_value: {
      auto *c = static_cast<Omb_Absyn_UnknownCall_p *>(r);
      // A call pattern ending in "..." leaves arguments open, which no expression can say.
      if (c->dots) break;
      list_t<exp_t> args = nullptr;
      // Consing reverses the order: f(1, 2) gives (2, 1) here, and the reversal below restores (1,
      // 2).
      for (list_t<pat_t> ps = c->ps; ps != nullptr; ps = ps->tl) args = Omb_List_cons(Omb_Parse_pat2exp(ps->hd), args);
      return Omb_Absyn_unknowncall_exp(Omb_Absyn_unknownid_exp(c->name, loc), Omb_List_imp_rev(args), loc);
    }
    case Omb_Absyn_Int_p::tag_value: {
      auto *i = static_cast<Omb_Absyn_Int_p *>(r);
      // Narrows the value to int but passes the sign along. The label 0xffffffffU, held as
      // 4294967295, becomes the int -1 marked unsigned, the form from which Omb_Parse_constant_pat
      // widens it again.
      return Omb_Absyn_int_exp(i->sign, static_cast<int>(i->i), loc);
    }
    case Omb_Absyn_Char_p::tag_value: return Omb_Absyn_char_exp(static_cast<Omb_Absyn_Char_p *>(r)->c, loc);
    case Omb_Absyn_Float_p::tag_value: {
      auto *f = static_cast<Omb_Absyn_Float_p *>(r);
      return Omb_Absyn_float_exp(f->text, f->fkind, loc);
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_Absyn_null_exp(loc);
    case Omb_Absyn_Pointer_p::tag_value:
      return Omb_Absyn_address_exp(Omb_Parse_pat2exp(static_cast<Omb_Absyn_Pointer_p *>(r)->p), loc);
    case Omb_Absyn_Reference_p::tag_value: {
      // Only *x, the reference pattern without a sub-pattern, reads as a dereference.
      auto *rp = static_cast<Omb_Absyn_Reference_p *>(r);
      if (!Omb_Absyn_is<Omb_Absyn_Wild_p>(rp->p->r)) break;
      return Omb_Absyn_deref_exp(Omb_Absyn_unknownid_exp(rp->vd->name, loc), loc);
    }
    default: break;
  }
  Omb_Warn_err(loc, Omb_lit("cannot mix patterns and expressions in case"));
  return Omb_Absyn_null_exp(loc);
}

// Turns a constant into the matching pattern, located at the constant itself, while errors are
// placed at loc. Each failing case still returns a pattern, one that wraps the expression, so
// parsing can continue.
pat_t Omb_Parse_constant_pat(exp_t e, seg_t loc) {
  if (auto *k = Omb_Absyn_dyn<Omb_Absyn_Const_e>(e->r)) {
    const cnst_t &c = k->c;
    switch (c.tag) {
      // All null patterns share one static value, so it must not be modified through any of them.
      case Omb_Absyn_Null_c_tag: return Omb_Absyn_new_pat(&Omb_Absyn_Null_p_val, e->loc);
      case Omb_Absyn_Char_c_tag: return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Char_p>(c.c), e->loc);
      case Omb_Absyn_Short_c_tag:
        return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Int_p>(c.sign, static_cast<long long>(c.s)), e->loc);
      case Omb_Absyn_Int_c_tag: {
        // An unsigned label keeps its value when a long long is matched: 0xffffffffU is not -1 there.
        long long v = c.sign == Omb_Absyn_Unsigned ? static_cast<long long>(static_cast<unsigned>(c.i)) : c.i;
        return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Int_p>(c.sign, v), e->loc);
      }
      case Omb_Absyn_Float_c_tag: return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_Float_p>(c.str, c.fkind), e->loc);
      case Omb_Absyn_LongLong_c_tag:
        Omb_Warn_err(loc, Omb_lit("long long's in patterns not yet implemented"));
        return Omb_Absyn_exp_pat(e);
      case Omb_Absyn_String_c_tag:
      case Omb_Absyn_Wstring_c_tag:
        Omb_Warn_err(loc, Omb_lit("strings cannot occur within patterns"));
        return Omb_Absyn_exp_pat(e);
      default: break;
    }
  }
  Omb_Warn_err(loc, Omb_lit("bad constant in case"));
  return Omb_Absyn_exp_pat(e);
}

// Declares a variable in the local namespace with nothing but a type. Its name gets a box of its
// own, not one shared through Omb_Parse_name.
vardecl_t Omb_Parse_local_vardecl(seg_t loc, string_t name, type_t t) {
  qvar_t q = Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, Omb_new<string_t>(name));
  return Omb_Absyn_new_vardecl(loc, q, t, nullptr, nullptr);
}

// Checks a word that has a meaning only in this place and so arrives as plain text. A mismatch is
// reported and nothing more; the caller goes on as if the word had matched.
void Omb_Parse_expect_word(string_t word, const char *want, seg_t loc, const char *msg) {
  if (Omb_strcmp(word, Omb_cstring(want)) != 0) Omb_Warn_err(loc, Omb_cstring(msg));
}

pat_t Omb_Parse_alias_pat(string_t tvname, type_t t, string_t x, seg_t loc) {
  tvar_t tv = new_region_tvar(tvname, loc);
  vardecl_t vd = Omb_Parse_local_vardecl(loc, x, t);
  return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_AliasVar_p>(tv, vd), loc);
}

pat_t Omb_Parse_tagint_pat(string_t x, string_t tvname, seg_t loc, seg_t tvloc) {
  tvar_t tv;
  type_t t;
  // Both branches must leave t and tv standing for the same variable. A written name is made into
  // a type first and the variable is taken from it; a null name means none was written, so a new
  // variable is made and the type built from it.
  if (!tvname.is_null()) {
    t = Omb_Parse_id2type(tvname, Omb_Kinds_kind_to_bound(Omb_Kinds_ik), nullptr, tvloc);
    tv = Omb_Parse_typ2tvar(tvloc, t);
  } else {
    tv = Omb_Tcutil_new_tvar(Omb_Kinds_kind_to_bound(Omb_Kinds_ik));
    t = Omb_Absyn_var_type(tv);
  }
  vardecl_t vd = Omb_Parse_local_vardecl(loc, x, Omb_Absyn_tag_type(t));
  return Omb_Absyn_new_pat(Omb_Absyn_mk<Omb_Absyn_TagInt_p>(tv, vd), loc);
}

// ---------------------------------------------------------------------------
// Expressions

exp_t Omb_Parse_malloc_exp(malloc_kind_t kind, exp_opt_t rgn, exp_opt_t aqual, type_opt_t elt, exp_t num,
                           bool inline_call, seg_t loc) {
  // The element type is boxed only when there is one, so a null box means that none was given, not
  // that a box holds null.
  opt_t<type_t> box = elt != nullptr ? Omb_new<Omb_Core_Opt<type_t>>(elt) : nullptr;
  malloc_info_t mi{kind, rgn, aqual, box, num, false, inline_call};
  return Omb_Absyn_new_exp(Omb_Absyn_mk<Omb_Absyn_Malloc_e>(mi), loc);
}

// Classifies a floating literal by its suffix: "1.5f" gives 0, "1.5" gives 1 and "1.5L" gives 2.
// Empty text counts as having no suffix, and testing for it first keeps the index n - 1 from going
// below zero.
int Omb_Parse_float_kind(string_t text) {
  std::size_t n = Omb_strlen(text);
  if (n == 0) return 1;
  char last = text[static_cast<int>(n - 1)];
  if (last == 'f' || last == 'F') return 0;
  if (last == 'l' || last == 'L') return 2;
  return 1;
}

// ---------------------------------------------------------------------------
// Statements

list_t<switch_clause_t> Omb_Parse_clause(pat_t p, exp_opt_t where, stmt_t body, seg_t loc,
                                         list_t<switch_clause_t> rest) {
  // The list of pattern variables starts out null; nothing in parsing a clause fills it here.
  switch_clause_t c = Omb_new<Omb_Absyn_SwitchClause>(p, static_cast<Omb_Absyn_patvars_t>(nullptr), where, body, loc);
  return Omb_List_cons(c, rest);
}

// ---------------------------------------------------------------------------
// Constraint files

constraint_t Omb_Parse_composite_constraint(Omb_Parse_ConstraintOps op, constraint_t c1, constraint_t c2) {
  switch (op) {
    case Omb_Parse_A_op: return Omb_SolverIf_and_constraint(c1, c2);
    case Omb_Parse_V_op: return Omb_SolverIf_or_constraint(c1, c2);
    // Negation takes only the first constraint and ignores c2.
    case Omb_Parse_Ex_op: return Omb_SolverIf_not_constraint(c1);
    default: Omb_Parse_parse_abort(0, Omb_lit("Unexpected operator for composite constraint"));
  }
}

// The order of the types matters for Lt, which becomes an inclusion constraint with t1 as its
// first argument. Operators other than the two handled here abort the parse, with 0 as location
// since none is passed in.
constraint_t Omb_Parse_comparison_constraint(Omb_Parse_ConstraintOps op, type_t t1, type_t t2) {
  switch (op) {
    case Omb_Parse_Eq_op: return Omb_SolverIf_cmpeq_constraint(t1, t2);
    case Omb_Parse_Lt_op: return Omb_SolverIf_inclusion_constraint(t1, t2);
    default: Omb_Parse_parse_abort(0, Omb_lit("Unexpected operator for composite constraint"));
  }
}

// ---------------------------------------------------------------------------
// Designators and function modifiers

designator_t Omb_Parse_tuple_field(unsigned i) {
  constexpr unsigned shared_limit = 1024;
  // Indexes below 1024 borrow the name of the shared tuple designator; 2000 gets a new string
  // "f2000". The limit also keeps the cast to int in range for any unsigned index. The FieldName
  // node itself is new in both cases.
  var_t name = i < shared_limit
                   ? Omb_Absyn_as<Omb_Absyn_FieldName>(Omb_Absyn_tuple_field_designator(static_cast<int>(i)))->name
                   : Omb_new<string_t>(Omb_aprintf(Omb_lit("f%u"), Omb_Int_pa(i)));
  return Omb_Absyn_mk<Omb_Absyn_FieldName>(name);
}

// Packs the parameter list and the clauses into one modifier. Both records live in r, so the
// modifier has to be applied before that region ends. The lists are handed over as they are, and
// the four clauses are positional: checks, requires, ensures, throws.
type_modifier_t Omb_Parse_function_mod(region_t r, Omb_Parse_ParamList *ps, Omb_Parse_Clauses cl) {
  fn_params_t params = Omb_Parse_rmk<Omb_Absynpp_Typed_params>(r, ps->args, ps->c_varargs, ps->cyc_varargs, ps->effect,
                                                               ps->effconstr, ps->qual_bnd, cl.checks_clause,
                                                               cl.requires_clause, cl.ensures_clause, cl.throws_clause);
  return Omb_Parse_rmk<Omb_Absynpp_Function_mod>(r, params);
}
