// Tree printer: statements, blocks, switch clauses and patterns.
#include "absynpp_parts.h"

#include <cstdio>
#include <limits>

#include "hashtable.h"
#include "list.h"
#include "printf.h"
#include "string.h"

using namespace omb_absynpp;

// ---------------------------------------------------------------------------
// Statements

namespace {
// Lays out a nested body (a branch, a loop body, a clause) as the start of a scope of its own: no
// names declared yet, and no part in the value of a statement expression.
doc_t stmt(stmt_t s) { return Omb_Absynpp_stmt2doc(s, 0, nullptr); }
// Looks at the outermost form only: a label on a declaration, or a sequence that begins with one,
// answers false, which is why the callers below test the parts themselves.
bool is_decl_s(stmt_t s) { return Omb_Absyn_is<Omb_Absyn_Decl_s>(s->r); }
}  // namespace

// The nest shifts only the line breaks inside d; the break before the closing brace stays outside
// it, so that brace returns to the surrounding indentation. Both forms end with a line break, so a
// caller need not add one after a block.
doc_t Omb_Absynpp_block(int stmtexp, doc_t d) {
  if (!stmtexp)
    return Omb_PP_cat({Omb_Absynpp_lb(), Omb_PP_blank_doc(), Omb_PP_nest(2, d), Omb_PP_line_doc(), Omb_Absynpp_rb(),
                       Omb_PP_line_doc()});
  // The parenthesised form keeps the block usable as the last item of a statement expression, its
  // own value being passed outwards.
  return Omb_PP_cat({Omb_PP_text("("), Omb_Absynpp_lb(), Omb_PP_blank_doc(), Omb_PP_nest(2, d), Omb_PP_line_doc(),
                     Omb_Absynpp_rb(), Omb_PP_text(");"), Omb_PP_line_doc()});
}

bool Omb_Absynpp_is_declaration(stmt_t s) { return is_decl_s(s); }
bool Omb_Absynpp_is_region_decl(decl_t d) { return Omb_Absyn_is<Omb_Absyn_Region_d>(d->r); }

namespace {
// The names of the last list of a block's names that Omb_Absynpp_shadows
// answered, as a table once that list is long: each declaration of a block
// extends the list of the names before it by one, and looking each up in the
// list took a block of n declarations n * n / 2 comparisons.
constexpr int block_names_indexed = 16;  // the length from which a list gets its table
// The table stands for this one list, recognised by the address of its first cell and not by
// content. An older or separately built list with the same names does not match and is walked
// instead.
list_t<qvar_t> indexed_names = nullptr;
// Used as a set: only the presence of a key is asked for, and the stored 1 is not read.
hashtable_t<qvar_t, int> name_index = nullptr;

// Whether name is in the list names, by Omb_Absyn_qvar_cmp.
bool names_hold(list_t<qvar_t> names, qvar_t name) {
  // The null test matters: with no table both pointers are null for an empty list, and name_index
  // would be used while null.
  if (names != nullptr && names == indexed_names) return Omb_Hashtable_lookup_opt(name_index, name) != nullptr;
  int length = 0;
  // A hit returns at once and builds nothing, so length is the full length of the list only when
  // the loop runs out.
  for (list_t<qvar_t> l = names; l; l = l->tl, ++length)
    if (Omb_Absyn_qvar_cmp(l->hd, name) == 0) return true;
  // Reached after a miss only. A list of 15 names is simply walked; one of 16 gets a table created
  // with size 33, which later lookups of that same list use.
  if (length >= block_names_indexed) {
    // The hash has to agree with the comparison: two names that compare equal must hash alike, or
    // the table would miss a clash that the walk finds.
    name_index = Omb_Hashtable_create<qvar_t, int>(2 * length + 1, &Omb_Absyn_qvar_cmp, &Omb_Absyn_mixed_hash_qvar);
    for (list_t<qvar_t> l = names; l; l = l->tl) Omb_Hashtable_insert(name_index, l->hd, 1);
    indexed_names = names;
  }
  return false;
}
}  // namespace

// With indexed_names null neither names_hold nor Omb_Absynpp_shadows touches name_index, so the
// next long list builds its table afresh.
void omb_absynpp::reset_block_names() {
  indexed_names = nullptr;
  name_index = nullptr;
}

// A nested function takes its name in the block like a variable: in C a
// variable and a function of one name cannot share a block either way round.
Omb_Core_pair<int, list_t<qvar_t>> Omb_Absynpp_shadows(decl_t d, list_t<qvar_t> varsinblock) {
  // Stays null for every declaration other than a variable or a function; those take no name here
  // and leave the list as it was.
  qvar_t name = nullptr;
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_Var_d>(d->r))
    name = v->vd->name;
  else if (auto *f = Omb_Absyn_dyn<Omb_Absyn_Fn_d>(d->r))
    name = f->fd->name;
  if (name == nullptr) return {0, varsinblock};
  // A clash answers 1 and a list holding this name alone, because the caller then opens a new
  // block in which the earlier names no longer count. For x, y, x the third declaration gives {1,
  // [x]}.
  if (names_hold(varsinblock, name)) return {1, Omb_List_cons(name, static_cast<list_t<qvar_t>>(nullptr))};
  // The new name goes in front and the old list becomes the tail, so whoever still holds the old
  // list sees no change.
  list_t<qvar_t> extended = Omb_List_cons(name, varsinblock);
  // The table follows the list along the block.
  if (varsinblock != nullptr && varsinblock == indexed_names) {
    // names_hold may have built the table a moment ago in this same call: after a miss on 16 names
    // the 17th is added here, and the next lookup goes straight to the table. Name and address
    // must move together, or the table would describe another list.
    Omb_Hashtable_insert(name_index, name, 1);
    indexed_names = extended;
  }
  return {0, extended};
}

doc_t Omb_Absynpp_switchclause2doc(switch_clause_t c) {
  doc_t B = stmt(c->body);
  // The braces give the declaration a block to stand at the head of, since it would otherwise
  // follow the case label directly.
  if (Omb_Absynpp_decls_first && is_decl_s(c->body)) B = Omb_Absynpp_block(0, B);
  if (c->where_clause == nullptr) {
    // The test is by address against the shared wildcard, and only without a guard. A guarded
    // wildcard is written as a case with the pattern "_", since "default" has no place for a
    // condition.
    if (c->pattern->r == &Omb_Absyn_Wild_p_val)
      return Omb_PP_cat({Omb_PP_text("default: "), Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
    return Omb_PP_cat({Omb_PP_text("case "), Omb_Absynpp_pat2doc(c->pattern), Omb_PP_text(": "),
                       Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
  }
  return Omb_PP_cat({Omb_PP_text("case "), Omb_Absynpp_pat2doc(c->pattern), Omb_PP_text(" && "),
                     Omb_Absynpp_exp2doc(c->where_clause), Omb_PP_text(": "),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), B}))});
}

// Serves both a switch body and the catch part of a try; the caller supplies the braces.
doc_t Omb_Absynpp_switchclauses2doc(list_t<switch_clause_t> cs) {
  return Omb_PP_ppseql(&Omb_Absynpp_switchclause2doc, Omb_lit(""), cs);
}

// stmtexp is handed on only to the part in last position: the second half of a sequence, the
// statements after a declaration, a labelled statement. First halves and nested bodies get 0. It
// changes the output only where a block is opened. varsinblock holds the names declared so far in
// the block being written, newest first.
doc_t Omb_Absynpp_stmt2doc(stmt_t st, int stmtexp, list_t<qvar_t> varsinblock) {
  auto exp = [](exp_t e) { return Omb_Absynpp_exp2doc(e); };
  auto block = [](int k, doc_t d) { return Omb_Absynpp_block(k, d); };
  raw_stmt_t r = st->r;
  switch (r->tag) {
    case Omb_Absyn_Skip_s::tag_value: return Omb_PP_text(";");
    case Omb_Absyn_Exp_s::tag_value: return Omb_PP_cat({exp(static_cast<Omb_Absyn_Exp_s *>(r)->e), Omb_PP_text(";")});
    case Omb_Absyn_Seq_s::tag_value: {
      auto *q = static_cast<Omb_Absyn_Seq_s *>(r);
      // Without the declarations-first rule neither half is given the names seen so far, so
      // clashes are looked for only along a run of directly nested declarations.
      if (!Omb_Absynpp_decls_first)
        return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, nullptr), Omb_PP_line_doc(),
                           Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr)});
      // A leading declaration is closed off in its own block, so its names end before s2. With s1
      // declaring x and then doing a, and s2 being b, the result is a braced "x; a" followed by b.
      if (is_decl_s(q->s1)) {
        // A declaration in s2 opens a fresh block and so starts with no names; any other statement
        // stays in the current block and keeps them.
        doc_t tail = is_decl_s(q->s2) ? block(stmtexp, Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr))
                                      : Omb_Absynpp_stmt2doc(q->s2, stmtexp, varsinblock);
        // No line break is added between the two, as the block ends with one.
        return Omb_PP_cat({block(0, Omb_Absynpp_stmt2doc(q->s1, 0, nullptr)), tail});
      }
      // A declaration after a statement gets its own block, so that it again stands at the head of
      // one.
      if (is_decl_s(q->s2))
        return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, varsinblock), Omb_PP_line_doc(),
                           block(stmtexp, Omb_Absynpp_stmt2doc(q->s2, stmtexp, nullptr))});
      return Omb_PP_cat({Omb_Absynpp_stmt2doc(q->s1, 0, varsinblock), Omb_PP_line_doc(),
                         Omb_Absynpp_stmt2doc(q->s2, stmtexp, varsinblock)});
    }
    case Omb_Absyn_Return_s::tag_value: {
      exp_opt_t e = static_cast<Omb_Absyn_Return_s *>(r)->e;
      if (e == nullptr) return Omb_PP_text("return;");
      return Omb_PP_cat({Omb_PP_text("return "), exp(e), Omb_PP_text(";")});
    }
    case Omb_Absyn_IfThenElse_s::tag_value: {
      auto *i = static_cast<Omb_Absyn_IfThenElse_s *>(r);
      // A skip as second branch means there is no else to write. Since the first branch is always
      // braced, an if without else inside it cannot capture this else.
      doc_t els = Omb_Absyn_is<Omb_Absyn_Skip_s>(i->s2->r)
                      ? Omb_PP_nil_doc()
                      : Omb_PP_cat({Omb_PP_line_doc(), Omb_PP_text("else "), block(0, stmt(i->s2))});
      return Omb_PP_cat({Omb_PP_text("if ("), exp(i->e), Omb_PP_text(") "), block(0, stmt(i->s1)), els});
    }
    case Omb_Absyn_While_s::tag_value: {
      auto *w = static_cast<Omb_Absyn_While_s *>(r);
      return Omb_PP_cat({Omb_PP_text("while ("), exp(w->cond), Omb_PP_text(") "), block(0, stmt(w->body))});
    }
    case Omb_Absyn_Break_s::tag_value: return Omb_PP_text("break;");
    case Omb_Absyn_Continue_s::tag_value: return Omb_PP_text("continue;");
    case Omb_Absyn_Goto_s::tag_value:
      return Omb_PP_text(Omb_aprintf(Omb_lit("goto %s;"), Omb_String_pa(*static_cast<Omb_Absyn_Goto_s *>(r)->label)));
    case Omb_Absyn_For_s::tag_value: {
      auto *f = static_cast<Omb_Absyn_For_s *>(r);
      return Omb_PP_cat({Omb_PP_text("for("), exp(f->init), Omb_PP_text("; "), exp(f->cond), Omb_PP_text("; "),
                         exp(f->incr), Omb_PP_text(") "), block(0, stmt(f->body))});
    }
    case Omb_Absyn_Switch_s::tag_value: {
      auto *w = static_cast<Omb_Absyn_Switch_s *>(r);
      // The braces are written here and not by Omb_Absynpp_block, so the clauses get no extra
      // indentation from it and no line break follows the closing brace.
      return Omb_PP_cat({Omb_PP_text("switch ("), exp(w->e), Omb_PP_text(") "), Omb_Absynpp_lb(), Omb_PP_line_doc(),
                         Omb_Absynpp_switchclauses2doc(w->scs), Omb_PP_line_doc(), Omb_Absynpp_rb()});
    }
    case Omb_Absyn_Fallthru_s::tag_value: {
      list_t<exp_t> es = static_cast<Omb_Absyn_Fallthru_s *>(r)->es;
      if (es == nullptr) return Omb_PP_text("fallthru;");
      return Omb_PP_cat({Omb_PP_text("fallthru("), Omb_Absynpp_exps2doc_prec(20, es), Omb_PP_text(");")});
    }
    case Omb_Absyn_Decl_s::tag_value: {
      auto *d = static_cast<Omb_Absyn_Decl_s *>(r);
      // The answer steers two things: whether this declaration needs a block, and which names the
      // statements after it start from.
      auto sh = Omb_Absynpp_shadows(d->d, varsinblock);
      // The rest of the block is laid out by recursion, one call deeper per declaration, so that a
      // wrapping block encloses both the declaration and all that lies in its scope.
      doc_t D = Omb_PP_cat({Omb_Absynpp_decl2doc(d->d), Omb_PP_line_doc(), Omb_Absynpp_stmt2doc(d->s, stmtexp, sh.f1)});
      // For x, y, x the second x and everything after it go into an inner block, where hiding the
      // first is legal C. The block takes stmtexp as the inner statement did, because the value
      // has to pass through each level of braces.
      if (sh.f0 || Omb_Absynpp_gen_clean_ombrane) return block(stmtexp, D);
      return D;
    }
    case Omb_Absyn_Label_s::tag_value: {
      auto *l = static_cast<Omb_Absyn_Label_s *>(r);
      // Before C23 a label must be followed by a statement, not a declaration; the block makes it
      // one, and being a new scope it starts with no names.
      doc_t B = (Omb_Absynpp_decls_first && is_decl_s(l->s))
                    ? block(stmtexp, Omb_Absynpp_stmt2doc(l->s, stmtexp, nullptr))
                    : Omb_Absynpp_stmt2doc(l->s, stmtexp, varsinblock);
      return Omb_PP_cat({Omb_PP_text(*l->label), Omb_PP_text(": "), B});
    }
    case Omb_Absyn_Do_s::tag_value: {
      auto *d = static_cast<Omb_Absyn_Do_s *>(r);
      // The body's block ends with a line break, so the while part starts a new line; the catch of
      // a try does likewise.
      return Omb_PP_cat(
          {Omb_PP_text("do "), block(0, stmt(d->body)), Omb_PP_text(" while ("), exp(d->cond), Omb_PP_text(");")});
    }
    // Every tag without a case above is cast to TryCatch_s unchecked, so a new statement form
    // needs its own case first.
    default: {  // TryCatch_s
      auto *t = static_cast<Omb_Absyn_TryCatch_s *>(r);
      return Omb_PP_cat({Omb_PP_text("try "), block(0, stmt(t->body)), Omb_PP_text(" catch "),
                         block(0, Omb_Absynpp_switchclauses2doc(t->scs))});
    }
  }
}

// ---------------------------------------------------------------------------
// Patterns

doc_t Omb_Absynpp_dp2doc(Omb_Absyn_dpat_t dp) {
  // The "=" both separates and ends the designators: d1 and d2 with pattern p give d1=d2=p. With
  // no designators the group vanishes, "=" included, and the pattern stands alone.
  return Omb_PP_cat(
      {Omb_PP_egroup(Omb_lit(""), Omb_lit("="), Omb_lit("="), map_docs(&Omb_Absynpp_designator2doc, dp->f0)),
       Omb_Absynpp_pat2doc(dp->f1)});
}

doc_t Omb_Absynpp_pat2doc(pat_t p) {
  auto pat = [](pat_t x) { return Omb_Absynpp_pat2doc(x); };
  // Writes the name only; the alias pattern below is the one that shows the whole variable
  // declaration.
  auto vname = [](vardecl_t vd) { return Omb_Absynpp_qvar2doc(vd->name); };
  raw_pat_t r = p->r;
  switch (r->tag) {
    case Omb_Absyn_Wild_p::tag_value: return Omb_PP_text("_");
    case Omb_Absyn_Var_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Var_p *>(r);
      // Binding a variable to a wildcard is written as the bare name; "x as p" appears only when p
      // says more.
      if (Omb_Absyn_is<Omb_Absyn_Wild_p>(v->p->r)) return vname(v->vd);
      return Omb_PP_cat({vname(v->vd), Omb_PP_text(" as "), pat(v->p)});
    }
    case Omb_Absyn_AliasVar_p::tag_value: {
      auto *a = static_cast<Omb_Absyn_AliasVar_p *>(r);
      return Omb_PP_cat({Omb_PP_text("alias"), Omb_PP_text(" <"), Omb_Absynpp_tvar2doc(a->tv), Omb_PP_text("> "),
                         Omb_Absynpp_vardecl2doc(a->vd, 0)});
    }
    case Omb_Absyn_Reference_p::tag_value: {
      auto *v = static_cast<Omb_Absyn_Reference_p *>(r);
      if (Omb_Absyn_is<Omb_Absyn_Wild_p>(v->p->r)) return Omb_PP_cat({Omb_PP_text("*"), vname(v->vd)});
      return Omb_PP_cat({Omb_PP_text("*"), vname(v->vd), Omb_PP_text(" as "), pat(v->p)});
    }
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *t = static_cast<Omb_Absyn_TagInt_p *>(r);
      return Omb_PP_cat({vname(t->vd), Omb_PP_text("<"), Omb_Absynpp_tvar2doc(t->tv), Omb_PP_text(">")});
    }
    case Omb_Absyn_Pointer_p::tag_value:
      return Omb_PP_cat({Omb_PP_text("&"), pat(static_cast<Omb_Absyn_Pointer_p *>(r)->p)});
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *a = static_cast<Omb_Absyn_Aggr_p *>(r);
      if (a->is_tuple) {
        // A tuple is written by position: the designators are dropped and only the patterns are
        // gathered, the tail pointer keeping their order.
        list_t<pat_t> ps = nullptr;
        list_t<pat_t> *tail = &ps;
        for (auto d = a->dlps; d; d = d->tl) {
          *tail = Omb_List_cons(d->hd->f1, static_cast<list_t<pat_t>>(nullptr));
          tail = &(*tail)->tl;
        }
        return Omb_PP_cat({Omb_Absynpp_dollar(), Omb_PP_text("("), Omb_PP_ppseq(&Omb_Absynpp_pat2doc, Omb_lit(","), ps),
                           a->dots ? Omb_PP_text(", ...)") : Omb_PP_text(")")});
      }
      doc_t V =
          Omb_PP_egroup(Omb_lit("<"), Omb_lit(">"), Omb_lit(","), map_docs(&Omb_Absynpp_tvar2doc, a->exist_tvars));
      // The group supplies just the closing brace; the opening one comes from Omb_Absynpp_lb in
      // both returns below. It must not be an egroup, which would drop the closing brace when
      // there are no fields.
      doc_t G = Omb_PP_group(Omb_lit(""), a->dots ? Omb_lit(", ...}") : Omb_lit("}"), Omb_lit(","),
                             map_docs(&Omb_Absynpp_dp2doc, a->dlps));
      // The name is written only when a type is present and, once compressed, is an application of
      // an AggrCon; otherwise control falls through to the unnamed form.
      if (a->aggr_type) {
        type_t t = Omb_Absyn_compress(a->aggr_type);
        if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
          auto kn = Omb_Absyn_aggr_kinded_name(ac->info);
          return Omb_PP_cat({Omb_Absynpp_qvar2doc(kn.f1), Omb_Absynpp_lb(), V, G});
        }
      }
      return Omb_PP_cat({Omb_Absynpp_lb(), V, G});
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      auto *d = static_cast<Omb_Absyn_Datatype_p *>(r);
      // Without sub-patterns the name stands alone, with no empty parentheses.
      if (d->ps == nullptr) return Omb_Absynpp_qvar2doc(d->tuf->name);
      return Omb_PP_cat(
          {Omb_Absynpp_qvar2doc(d->tuf->name), Omb_PP_egroup(Omb_lit("("), d->dots ? Omb_lit(", ...)") : Omb_lit(")"),
                                                             Omb_lit(","), map_docs(&Omb_Absynpp_pat2doc, d->ps))});
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_PP_text("NULL");
    case Omb_Absyn_Int_p::tag_value: {
      // The limit depends on the sign: 4294967295 is narrow when unsigned and goes through "%u",
      // but when signed it exceeds 2147483647 and is written as a long long.
      auto *i = static_cast<Omb_Absyn_Int_p *>(r);
      // A label of 32 bits is written as its constant was; a wider one, which
      // only a long long matched holds, in full.
      bool narrow = i->i >= std::numeric_limits<int>::min() &&
                    i->i <= (i->sign == Omb_Absyn_Unsigned ? std::numeric_limits<unsigned>::max()
                                                           : std::numeric_limits<int>::max());
      if (!narrow) {
        // The longest value, -9223372036854775808, takes 20 characters and the terminator, so it
        // fits.
        char digits[32];
        std::snprintf(digits, sizeof digits, "%lld", i->i);
        // The digits are copied out of the stack buffer first, because the text memo keeps a
        // pointer to the characters it is given long after this call returns.
        return Omb_PP_text(Omb_aprintf(Omb_lit("%s"), Omb_String_pa(digits)));
      }
      if (i->sign == Omb_Absyn_Unsigned) return Omb_PP_text(Omb_aprintf(Omb_lit("%u"), Omb_Int_pa(i->i)));
      return Omb_PP_text(Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(i->i)));
    }
    case Omb_Absyn_Char_p::tag_value:
      return Omb_PP_text(
          Omb_aprintf(Omb_lit("'%s'"), Omb_String_pa(Omb_Absynpp_char_escape(static_cast<Omb_Absyn_Char_p *>(r)->c))));
    // Written from its stored text, with no conversion to a number that could round it.
    case Omb_Absyn_Float_p::tag_value: return Omb_PP_text(static_cast<Omb_Absyn_Float_p *>(r)->text);
    case Omb_Absyn_Enum_p::tag_value: return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_Enum_p *>(r)->ef->name);
    case Omb_Absyn_AnonEnum_p::tag_value: return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_AnonEnum_p *>(r)->ef->name);
    case Omb_Absyn_UnknownId_p::tag_value: return Omb_Absynpp_qvar2doc(static_cast<Omb_Absyn_UnknownId_p *>(r)->name);
    case Omb_Absyn_UnknownCall_p::tag_value: {
      auto *u = static_cast<Omb_Absyn_UnknownCall_p *>(r);
      // A plain group, unlike the Datatype_p case: the parentheses stay even when there are no
      // arguments, so a call remains recognisable as one.
      return Omb_PP_cat(
          {Omb_Absynpp_qvar2doc(u->name), Omb_PP_group(Omb_lit("("), u->dots ? Omb_lit(", ...)") : Omb_lit(")"),
                                                       Omb_lit(","), map_docs(&Omb_Absynpp_pat2doc, u->ps))});
    }
    // As with statements, any tag not handled above is taken for this form without a check.
    default:  // Exp_p
      return Omb_Absynpp_exp2doc(static_cast<Omb_Absyn_Exp_p *>(r)->e);
  }
}
