// Exhaustiveness and redundancy of switch, catch and let patterns: compiles the clauses, stores the tree, and names a missing value or an unreachable clause.
#include <string>

#include "absynpp.h"
#include "printf.h"
#include "string.h"
#include "tcpat_parts.h"
#include "tcutil.h"
#include "warn.h"

// Checks a clause list by compiling it to a decision tree and walking that tree with two
// callbacks, one for a leaf where no clause matched and one for a leaf that reaches a clause. The
// first turns the leaf's description into pattern text; the text builder throws when some part
// cannot be put into words, and the reporters then use a shorter message. The second marks the
// clause as used. The walk must end before the used flags are read, since a clause still at 0 is
// then reported as redundant. Switch, catch and let differ mainly in the callbacks they pass.
const Omb_Tcpat_Desc2string Omb_Tcpat_Desc2string_val;

namespace {
// Gives up the whole text, however deeply the part is nested: the builders do not catch this, the
// two reporters below do.
[[noreturn]] void cannot_name() { throw Omb_Tcpat_Desc2string(); }

string_t qname(qvar_t q) { return Omb_Absynpp_qvar2string(q); }

bool in_set(const Omb_Tcpat_ConSet &s, con_t c) { return Omb_Tcpat_con_set_member(s, c); }

// A key for set lookups. compare_con looks at the name alone, so the arity, span and origin given
// here do not affect the result.
con_t named(string_t n) { return Omb_new<Omb_Tcpat_Con>(Omb_Tcpat_Name_v(n), 0, nullptr, Omb_Tcpat_pw(nullptr)); }
con_t numbered(int i) {
  return Omb_new<Omb_Tcpat_Con>(Omb_Tcpat_Int_v(i), 0, nullptr,
                                Omb_Tcpat_PatOrExp{Omb_Tcpat_where_tag, nullptr, nullptr});
}

string_t pos2string(Omb_Tcpat_Pos *d) {
  if (d->con->orig_pat.tag == Omb_Tcpat_where_tag) {
    // The rule tuple of a switch clause: the clause's pattern; the guard says nothing.
    if (d->args == nullptr) cannot_name();
    // For the single clause 1 && g, the leaf after a failed guard holds 1 with the guard excluded,
    // and the text is just 1.
    return Omb_Tcpat_desc2string(d->args->hd);
  }
  // The origin pattern supplies the outer words and d->args the inner ones, so the text shows what
  // the unmatched value holds, not what the clause wrote: a clause &1 on an int pointer that
  // cannot be null gives &0.
  pat_t q = d->con->orig_pat.pat;
  auto args = [&] { return Omb_String_pa(Omb_Tcpat_descs2string(d->args)); };
  switch (q->r->tag) {
    case Omb_Absyn_Wild_p::tag_value: return Omb_lit("_");
    case Omb_Absyn_Var_p::tag_value: return qname(static_cast<Omb_Absyn_Var_p *>(q->r)->vd->name);
    case Omb_Absyn_Reference_p::tag_value:
      return Omb_aprintf(Omb_lit("*%s"), Omb_String_pa(qname(static_cast<Omb_Absyn_Reference_p *>(q->r)->vd->name)));
    case Omb_Absyn_TagInt_p::tag_value: {
      auto *tp = static_cast<Omb_Absyn_TagInt_p *>(q->r);
      return Omb_aprintf(Omb_lit("%s<`%s>"), Omb_String_pa(qname(tp->vd->name)), Omb_String_pa(*tp->tv->name));
    }
    case Omb_Absyn_Pointer_p::tag_value: return Omb_aprintf(Omb_lit("&%s"), args());
    case Omb_Absyn_Aggr_p::tag_value: {
      auto *ap = static_cast<Omb_Absyn_Aggr_p *>(q->r);
      type_t t = ap->aggr_type ? Omb_Absyn_compress(ap->aggr_type) : nullptr;
      if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
        aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
        // The argument alone would not say which union member it belongs to, so the member's name
        // goes into the text.
        if (ad->kind == Omb_Absyn_UnionA && ap->dlps && ap->dlps->hd->f0)
          if (auto *fnm = Omb_Absyn_dyn<Omb_Absyn_FieldName>(ap->dlps->hd->f0->hd))
            return Omb_aprintf(Omb_lit("%s{.%s = %s}"), Omb_String_pa(qname(ad->name)), Omb_String_pa(*fnm->name),
                               args());
        return Omb_aprintf(Omb_lit("%s{%s}"), Omb_String_pa(qname(ad->name)), args());
      }
      if (auto *an = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(t))
        return Omb_aprintf(an->is_tuple ? Omb_lit("$(%s)") : Omb_lit("{%s}"), args());
      Omb_Warn_impos2("bad type in aggr_p");
    }
    case Omb_Absyn_Datatype_p::tag_value: {
      qvar_t n = static_cast<Omb_Absyn_Datatype_p *>(q->r)->tuf->name;
      if (d->args == nullptr) return qname(n);
      return Omb_aprintf(Omb_lit("%s(%s)"), Omb_String_pa(qname(n)), args());
    }
    case Omb_Absyn_Null_p::tag_value: return Omb_lit("NULL");
    case Omb_Absyn_Int_p::tag_value:
      return Omb_aprintf(Omb_lit("%s"), Omb_String_pa(std::to_string(static_cast<Omb_Absyn_Int_p *>(q->r)->i).c_str()));
    case Omb_Absyn_Char_p::tag_value:
      // Goes through signed char to agree with the number char_con stores: byte 200 prints as -56.
      return Omb_aprintf(
          Omb_lit("%d"),
          Omb_Int_pa(static_cast<int>(static_cast<signed char>(static_cast<Omb_Absyn_Char_p *>(q->r)->c))));
    case Omb_Absyn_Float_p::tag_value: return static_cast<Omb_Absyn_Float_p *>(q->r)->text;
    case Omb_Absyn_Enum_p::tag_value: return qname(static_cast<Omb_Absyn_Enum_p *>(q->r)->ef->name);
    case Omb_Absyn_AnonEnum_p::tag_value: return qname(static_cast<Omb_Absyn_AnonEnum_p *>(q->r)->ef->name);
    case Omb_Absyn_Exp_p::tag_value: return Omb_Absynpp_exp2string(static_cast<Omb_Absyn_Exp_p *>(q->r)->e);
    default: cannot_name();
  }
}

// The first value of the position's type that no constructor of s names.
string_t neg2string(const Omb_Tcpat_ConSet &s) {
  // The members were excluded at one position, so the origin pattern of one of them is enough to
  // learn the type. The set must not be empty, which desc2string checks first.
  con_t c = Omb_Tcpat_con_set_min(s);
  if (c->orig_pat.tag == Omb_Tcpat_where_tag || c->orig_pat.pat == nullptr || c->orig_pat.pat->topt == nullptr)
    cannot_name();
  type_t t = Omb_Absyn_compress(c->orig_pat.pat->topt);
  if (auto *ic = Omb_Absyn_app_con<Omb_Absyn_IntCon>(t)) {
    if (ic->size == Omb_Absyn_Char_sz) {
      // The lookup key has to be signed as in char_con, or bytes from 128 up would not be found:
      // byte 200 is looked up as -56.
      for (int i = 0; i < 256; ++i)
        if (!in_set(s, numbered(static_cast<signed char>(static_cast<unsigned char>(i)))))
          return Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(i));
      cannot_name();
    }
    // Counted in two's-complement order, through the positive numbers into the negative ones.
    unsigned u = 0;
    // Stops at the first gap: with 0, 1 and 3 excluded it tries 0, 1 and 2 and returns 2. The
    // number of lookups is thus bounded by the size of the set plus one.
    do {
      int i = static_cast<int>(u);
      if (!in_set(s, numbered(i))) return Omb_aprintf(Omb_lit("%d"), Omb_Int_pa(i));
      ++u;
    } while (u != 0xffffffffu);
    cannot_name();
  }
  if (auto *dc = Omb_Absyn_app_con<Omb_Absyn_DatatypeCon>(t)) {
    if (dc->info.tag != Omb_Absyn_KnownDatatype_tag) cannot_name();
    datatypedecl_t tud = dc->info.KnownDatatype->v;
    // An extensible datatype has no closed list of fields, so no particular missing one can be
    // picked.
    if (tud->is_extensible || tud->fields == nullptr) cannot_name();
    for (list_t<datatypefield_t> f = tud->fields->v; f; f = f->tl) {
      // The lookup needs the full qualified name under which the match compiler stored the
      // constructor; the message shows only its last part.
      if (in_set(s, named(Omb_Tcpat_datatype_con_name(f->hd)))) continue;
      string_t n = *f->hd->name->name;
      return f->hd->typs == nullptr ? n : Omb_aprintf(Omb_lit("%s(...)"), Omb_String_pa(n));
    }
    cannot_name();
  }
  if (auto *ac = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(t)) {
    aggrdecl_t ad = Omb_Absyn_get_known_aggrdecl(ac->info);
    if (ad->kind != Omb_Absyn_UnionA || ad->impl == nullptr) cannot_name();
    for (list_t<aggrfield_t> f = ad->impl->fields; f; f = f->tl)
      if (!in_set(s, named(*f->hd->name)))
        return Omb_aprintf(Omb_lit("%s{.%s = _}"), Omb_String_pa(*ad->name->name), Omb_String_pa(*f->hd->name));
    cannot_name();
  }
  // Once NULL is excluded, or cannot occur, what remains is a pointer to something, and nothing is
  // known about its target.
  if (auto *pt = Omb_Absyn_dyn<Omb_Absyn_PointerType>(t)) {
    if (Omb_Tcutil_force_type2bool(0, pt->nullable) && !in_set(s, named(Omb_lit("NULL")))) return Omb_lit("NULL");
    return Omb_lit("&_");
  }
  // Floats, enums and the other types end here: no search for an unused value exists for them.
  cannot_name();
}
}  // namespace

string_t Omb_Tcpat_desc2string(term_desc_t d) {
  if (auto *pos = Omb_Absyn_dyn<Omb_Tcpat_Pos>(d)) return pos2string(pos);
  const Omb_Tcpat_ConSet &s = Omb_Absyn_as<Omb_Tcpat_Neg>(d)->cons;
  // Nothing has been excluded, so any value at this position is unmatched.
  if (s.cardinality == 0) return Omb_lit("_");
  return neg2string(s);
}

string_t *Omb_Tcpat_desc2stringptr(term_desc_t d) { return Omb_new<string_t>(Omb_Tcpat_desc2string(d)); }

string_t Omb_Tcpat_descs2string(list_t<term_desc_t> ds) {
  list_t<string_t *> parts = nullptr;
  for (; ds; ds = ds->tl) {
    // The pieces are collected back to front, with a comma after each but the last, and put in
    // order by the reversal at the end.
    parts = Omb_List_cons(Omb_Tcpat_desc2stringptr(ds->hd), parts);
    if (ds->tl) parts = Omb_List_cons(Omb_new<string_t>(Omb_lit(",")), parts);
  }
  return Omb_strconcat_l(Omb_List_imp_rev(parts));
}

void Omb_Tcpat_not_exhaust_err(seg_t loc, term_desc_t d) {
  string_t what;
  // The text is finished before anything is reported, so a throw from deep inside cannot leave
  // half a message.
  try {
    what = Omb_Tcpat_desc2string(d);
  } catch (const Omb_Tcpat_Desc2string &) {
    Omb_Warn_err2(loc, "patterns may not be exhaustive.");
    return;
  }
  Omb_Warn_err2(loc, "patterns may not be exhaustive.\n\tmissing case for ", what);
}

void Omb_Tcpat_not_exhaust_warn(Omb_Tcpat_LetEnv *env, term_desc_t d) {
  // Cleared before the naming is tried, so that a value without a text still makes the let pattern
  // count as not exhaustive.
  env->exhaustive = 0;
  string_t what;
  try {
    what = Omb_Tcpat_desc2string(d);
  } catch (const Omb_Tcpat_Desc2string &) {
    Omb_Warn_warn2(env->loc, "pattern not exhaustive.");
    return;
  }
  Omb_Warn_warn2(env->loc, "pattern not exhaustive.\n\tmissing case for ", what);
}

// Used for catch, where an exception that no clause matches is not an error.
void Omb_Tcpat_not_exhaust_err2(seg_t, term_desc_t) {}
// A clause can be reached from several leaves, which share one rhs, so a single visit is enough to
// clear it of redundancy.
void Omb_Tcpat_rule_occurs(int, rhs_t rhs) { rhs->used = 1; }
void Omb_Tcpat_dummy_fn(int, rhs_t) {}

namespace {
constexpr const char *redundant_msg = "redundant pattern (check for misspelled constructors in earlier patterns)";
}

void Omb_Tcpat_check_switch_exhaustive(seg_t loc, Tenv *, list_t<switch_clause_t> clauses, decision_t *slot) {
  // The counter gives each guard of this switch its own number, and the memo lets the clauses
  // share the spans of the types they have in common.
  int counter = 0;
  Omb_Tcpat_SpanMemo memo{};
  list_t<match_rule_t> rules = nullptr;
  for (list_t<switch_clause_t> c = clauses; c; c = c->tl)
    rules = Omb_List_cons(Omb_Tcpat_get_match(&counter, c->hd, &memo), rules);
  rules = Omb_List_imp_rev(rules);
  decision_t d = Omb_Tcpat_match_compile(rules);
  *slot = d;
  int done = 0;
  // Sets the used flags that the loop below reads, so it cannot move after that loop.
  Omb_Tcpat_check_exhaust_overlap(d, Omb_Tcpat_not_exhaust_err, loc, Omb_Tcpat_rule_occurs, 0, &done);
  for (list_t<match_rule_t> r = rules; r; r = r->tl)
    if (r->hd->f1->used == 0) {
      Omb_Warn_err2(r->hd->f1->pat_loc, redundant_msg);
      break;
    }
}

// Unlike get_match it adds no guard position: the root of the rule is the clause's own pattern. A
// guard is reported and then ignored, so the clause is compiled as if it had none.
match_rule_t Omb_Tcpat_get_match2(switch_clause_t clause, Omb_Tcpat_SpanMemo *memo) {
  simple_pat_t sp = Omb_Tcpat_compile_pat_memo(clause->pattern, memo);
  if (clause->where_clause != nullptr)
    Omb_Warn_err2(clause->where_clause->loc, "&&-clauses not supported in exception handlers.");
  return Omb_new<MatchRule>(sp, Omb_new<Omb_Tcpat_Rhs>(0, clause->pattern->loc, clause->body));
}

void Omb_Tcpat_check_catch_overlap(seg_t loc, Tenv *, list_t<switch_clause_t> clauses, decision_t *slot) {
  Omb_Tcpat_SpanMemo memo{};
  list_t<match_rule_t> rules = nullptr;
  for (list_t<switch_clause_t> c = clauses; c; c = c->tl)
    rules = Omb_List_cons(Omb_Tcpat_get_match2(c->hd, &memo), rules);
  rules = Omb_List_imp_rev(rules);
  decision_t d = Omb_Tcpat_match_compile(rules);
  *slot = d;
  int done = 0;
  Omb_Tcpat_check_exhaust_overlap(d, Omb_Tcpat_not_exhaust_err2, loc, Omb_Tcpat_rule_occurs, 0, &done);
  // The last clause is the catch-all that rethrows, or the user's own last one: never reported.
  for (list_t<match_rule_t> r = rules; r && r->tl; r = r->tl)
    if (r->hd->f1->used == 0) {
      Omb_Warn_err2(r->hd->f1->pat_loc, redundant_msg);
      break;
    }
}

int Omb_Tcpat_check_let_pat_exhaustive(seg_t loc, Tenv *, pat_t p, decision_t *slot) {
  // A let has no clause body, so an empty statement fills the place that the Success leaf needs.
  rhs_t rhs = Omb_new<Omb_Tcpat_Rhs>(0, p->loc, Omb_Absyn_skip_stmt(0));
  decision_t d = Omb_Tcpat_match_compile(Omb_List_list(Omb_new<MatchRule>(Omb_Tcpat_compile_pat(p), rhs)));
  auto *env = Omb_new<Omb_Tcpat_LetEnv>(loc, 1);
  int done = 0;
  // With a single rule there is no earlier clause to shadow it, so reached leaves are not
  // recorded.
  Omb_Tcpat_check_exhaust_overlap(d, Omb_Tcpat_not_exhaust_warn, env, Omb_Tcpat_dummy_fn, 0, &done);
  *slot = d;
  return env->exhaustive;
}

int Omb_Tcpat_has_vars(Omb_Absyn_patvars_t pat_vars) {
  if (pat_vars == nullptr) Omb_Warn_impos(Omb_lit("pattern variables asked of a clause before its pattern is checked"));
  // An entry may have NULL for its variable; such an entry binds nothing and does not count.
  for (list_t<Omb_Absyn_patvar_t> l = pat_vars->v; l; l = l->tl)
    if (l->hd->f0 != nullptr) return 1;
  return 0;
}
