// Kinds: the shared kind records and options, conversions and display, the kind order and the union-find on kind bounds.
#include "kinds.h"

#include "string.h"
#include "warn.h"

namespace {
// One static record per combination of kind and hint. They are shared by address and
// constrain_kinds compares fixed kinds by pointer, so code should use these records rather than
// build equal ones, and must not modify them.
Omb_Absyn_Kind ak_rec = {Omb_Absyn_AnyKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind mk_rec = {Omb_Absyn_MemKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind bk_rec = {Omb_Absyn_BoxKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind ek_rec = {Omb_Absyn_EffKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind ik_rec = {Omb_Absyn_IntKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind boolk_rec = {Omb_Absyn_BoolKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind ptrbk_rec = {Omb_Absyn_PtrBndKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind aqk_rec = {Omb_Absyn_AqualKind, Omb_Absyn_NoHint};
Omb_Absyn_Kind ak_uhint_rec = {Omb_Absyn_AnyKind, Omb_Absyn_UniqueHint};
Omb_Absyn_Kind ak_rchint_rec = {Omb_Absyn_AnyKind, Omb_Absyn_RefcntHint};
Omb_Absyn_Kind ak_rhint_rec = {Omb_Absyn_AnyKind, Omb_Absyn_RestrictedHint};
Omb_Absyn_Kind mk_uhint_rec = {Omb_Absyn_MemKind, Omb_Absyn_UniqueHint};
Omb_Absyn_Kind mk_rchint_rec = {Omb_Absyn_MemKind, Omb_Absyn_RefcntHint};
Omb_Absyn_Kind mk_rhint_rec = {Omb_Absyn_MemKind, Omb_Absyn_RestrictedHint};
Omb_Absyn_Kind bk_uhint_rec = {Omb_Absyn_BoxKind, Omb_Absyn_UniqueHint};
Omb_Absyn_Kind bk_rchint_rec = {Omb_Absyn_BoxKind, Omb_Absyn_RefcntHint};
Omb_Absyn_Kind bk_rhint_rec = {Omb_Absyn_BoxKind, Omb_Absyn_RestrictedHint};

// Each option wraps the address of one record above, so kind_to_opt can answer without allocating
// and gives the same option each time for the same kind.
Omb_Core_Opt<kind_t> ako_rec = {&ak_rec}, mko_rec = {&mk_rec}, bko_rec = {&bk_rec}, eko_rec = {&ek_rec},
                     iko_rec = {&ik_rec}, boolko_rec = {&boolk_rec}, ptrbko_rec = {&ptrbk_rec}, aqko_rec = {&aqk_rec};
Omb_Core_Opt<kind_t> ak_uhinto_rec = {&ak_uhint_rec}, ak_rchinto_rec = {&ak_rchint_rec},
                     ak_rhinto_rec = {&ak_rhint_rec};
Omb_Core_Opt<kind_t> mk_uhinto_rec = {&mk_uhint_rec}, mk_rchinto_rec = {&mk_rchint_rec},
                     mk_rhinto_rec = {&mk_rhint_rec};
Omb_Core_Opt<kind_t> bk_uhinto_rec = {&bk_uhint_rec}, bk_rchinto_rec = {&bk_rchint_rec},
                     bk_rhinto_rec = {&bk_rhint_rec};
}  // namespace

kind_t Omb_Kinds_ak = &ak_rec, Omb_Kinds_mk = &mk_rec, Omb_Kinds_bk = &bk_rec, Omb_Kinds_ek = &ek_rec,
       Omb_Kinds_ik = &ik_rec, Omb_Kinds_boolk = &boolk_rec, Omb_Kinds_ptrbk = &ptrbk_rec, Omb_Kinds_aqk = &aqk_rec;
kind_t Omb_Kinds_ak_uhint = &ak_uhint_rec, Omb_Kinds_ak_rchint = &ak_rchint_rec, Omb_Kinds_ak_rhint = &ak_rhint_rec;
kind_t Omb_Kinds_mk_uhint = &mk_uhint_rec, Omb_Kinds_mk_rchint = &mk_rchint_rec, Omb_Kinds_mk_rhint = &mk_rhint_rec;
kind_t Omb_Kinds_bk_uhint = &bk_uhint_rec, Omb_Kinds_bk_rchint = &bk_rchint_rec, Omb_Kinds_bk_rhint = &bk_rhint_rec;

opt_t<kind_t> Omb_Kinds_ako = &ako_rec, Omb_Kinds_mko = &mko_rec, Omb_Kinds_bko = &bko_rec, Omb_Kinds_eko = &eko_rec,
              Omb_Kinds_iko = &iko_rec, Omb_Kinds_boolko = &boolko_rec, Omb_Kinds_ptrbko = &ptrbko_rec,
              Omb_Kinds_aqko = &aqko_rec;
opt_t<kind_t> Omb_Kinds_ak_uhinto = &ak_uhinto_rec, Omb_Kinds_ak_rchinto = &ak_rchinto_rec,
              Omb_Kinds_ak_rhinto = &ak_rhinto_rec;
opt_t<kind_t> Omb_Kinds_mk_uhinto = &mk_uhinto_rec, Omb_Kinds_mk_rchinto = &mk_rchinto_rec,
              Omb_Kinds_mk_rhinto = &mk_rhinto_rec;
opt_t<kind_t> Omb_Kinds_bk_uhinto = &bk_uhinto_rec, Omb_Kinds_bk_rchinto = &bk_rchinto_rec,
              Omb_Kinds_bk_rhinto = &bk_rhinto_rec;

// Chooses by the contents of k, not its address, so a separately built record still maps to the
// shared option. For example, MemKind with RestrictedHint goes through the second case, and pick
// returns its third argument, Omb_Kinds_mk_rhinto.
opt_t<kind_t> Omb_Kinds_kind_to_opt(kind_t k) {
  // A hinted kind: UniqueHint and RestrictedHint have columns of their own,
  // every other hint value reads as RefcntHint.
  auto pick = [&](opt_t<kind_t> none, opt_t<kind_t> u, opt_t<kind_t> t, opt_t<kind_t> c) {
    if (k->aliashint == Omb_Absyn_NoHint) return none;
    if (k->aliashint == Omb_Absyn_UniqueHint) return u;
    if (k->aliashint == Omb_Absyn_RestrictedHint) return t;
    return c;
  };
  switch (k->kind) {
    case Omb_Absyn_AnyKind: return pick(Omb_Kinds_ako, Omb_Kinds_ak_uhinto, Omb_Kinds_ak_rhinto, Omb_Kinds_ak_rchinto);
    case Omb_Absyn_MemKind: return pick(Omb_Kinds_mko, Omb_Kinds_mk_uhinto, Omb_Kinds_mk_rhinto, Omb_Kinds_mk_rchinto);
    case Omb_Absyn_BoxKind: return pick(Omb_Kinds_bko, Omb_Kinds_bk_uhinto, Omb_Kinds_bk_rhinto, Omb_Kinds_bk_rchinto);
    default: break;
  }
  // Kinds other than any, memory and box have no hinted options, so one that carries a hint skips
  // this switch and ends in the internal error below.
  if (k->aliashint == Omb_Absyn_NoHint) {
    switch (k->kind) {
      case Omb_Absyn_EffKind: return Omb_Kinds_eko;
      case Omb_Absyn_IntKind: return Omb_Kinds_iko;
      case Omb_Absyn_BoolKind: return Omb_Kinds_bko;  // the box-kind option, as the system has always answered
      case Omb_Absyn_PtrBndKind: return Omb_Kinds_ptrbko;
      case Omb_Absyn_AqualKind: return Omb_Kinds_aqko;
      default: break;
    }
  }
  Omb_Warn_impos2(Omb_lit("kind_to_opt: bad kind "), k);
}

kindbound_t Omb_Kinds_kind_to_bound(kind_t k) { return Omb_Absyn_mk<Omb_Absyn_Eq_kb>(k); }

// The option is newly made on each call, unlike those of kind_to_opt, so storing another bound in
// it affects no other caller.
opt_t<kindbound_t> Omb_Kinds_kind_to_bound_opt(kind_t k) {
  return Omb_new<Omb_Core_Opt<kindbound_t>>(Omb_Kinds_kind_to_bound(k));
}

namespace {
void warn_region_kind(seg_t loc) {
  Omb_Warn_warn(loc, Omb_lit("Region kind ::R is deprecated; use effect kind ::E instead"));
}
}  // namespace

// Reads a kind name from source. Single letters name plain kinds; the older two-letter names put a
// hint letter before the class letter. An unknown name is reported and answered with the box kind,
// so the caller always gets a usable kind and can go on.
kind_t Omb_Kinds_id_to_kind(string_t s, seg_t loc) {
  int n = static_cast<int>(Omb_strlen(s));
  if (n == 1 || n == 2) {
    switch (s[0]) {
      case 'A': return Omb_Kinds_ak;
      case 'B': return Omb_Kinds_bk;
      case 'E': return Omb_Kinds_ek;
      case 'I': return Omb_Kinds_ik;
      case 'M': return Omb_Kinds_mk;
      case 'Q': return Omb_Kinds_aqk;
      // Region kinds are still accepted, but they become the effect kind, so no later stage sees a
      // separate region kind.
      case 'R': warn_region_kind(loc); return Omb_Kinds_ek;
      default: break;
    }
  }
  if (n == 2) {
    Omb_Warn_warn2(loc, Omb_lit("Usage of deprecated kind: "), s);
    char first = s[0], second = s[1];
    // The arguments come in the order C, T, U. For "UB", the first letter matches no case of the
    // switch above, the deprecation warning is given, 'B' selects the box row and 'U' picks
    // bk_uhint.
    auto by_hint = [&](kind_t c, kind_t t, kind_t u) -> kind_t {
      switch (first) {
        case 'C': return c;
        case 'T': return t;
        case 'U': return u;
        default: return nullptr;
      }
    };
    // Stays null when either letter is unknown, which leads to the "bad kind" error below.
    kind_t k = nullptr;
    switch (second) {
      case 'B': k = by_hint(Omb_Kinds_bk_rchint, Omb_Kinds_bk_rhint, Omb_Kinds_bk_uhint); break;
      case 'M': k = by_hint(Omb_Kinds_mk_rchint, Omb_Kinds_mk_rhint, Omb_Kinds_mk_uhint); break;
      case 'A': k = by_hint(Omb_Kinds_ak_rchint, Omb_Kinds_ak_rhint, Omb_Kinds_ak_uhint); break;
      case 'R': warn_region_kind(loc); return Omb_Kinds_ek;
      default: break;
    }
    if (k != nullptr) return k;
  }
  Omb_Warn_err2(loc, Omb_lit("bad kind: "), s, Omb_lit(" strlen="), n);
  return Omb_Kinds_bk;
}

string_t Omb_Kinds_kind2string(kind_t k) {
  // Indexed by the numeric value of the kind, so the order of these strings must follow the order
  // of the kind enumeration.
  static const char *const classes[] = {"A", "M", "B", "E", "I", "BOOL", "PTRBND", "Q"};
  int c = k->kind;
  if (c < 0 || c > 7) Omb_Warn_impos2(Omb_lit("Bad kind"));
  const char *prefix;
  // The prefix only records whether there is a hint; the hinted text itself comes whole from the
  // table below.
  switch (k->aliashint) {
    case Omb_Absyn_NoHint: prefix = ""; break;
    case Omb_Absyn_UniqueHint: prefix = "U"; break;
    case Omb_Absyn_RefcntHint: prefix = "C"; break;
    case Omb_Absyn_RestrictedHint: prefix = "T"; break;
    default: Omb_Warn_impos2(Omb_lit("Bad kind"));
  }
  // Only the any, memory and box kinds take a hint.
  if (*prefix != 0 && c > Omb_Absyn_BoxKind) Omb_Warn_impos2(Omb_lit("Bad kind"));
  // Rows follow the numeric value of the hint and columns that of the kind. The check above keeps
  // the column within 0 to 2, and the null row belongs to NoHint, which returns before the table
  // is read.
  static const char *const texts[4][3] = {
      {"UA", "UM", "UB"}, {"CA", "CM", "CB"}, {"TA", "TM", "TB"}, {nullptr, nullptr, nullptr}};
  if (*prefix == 0) return Omb_cstring(classes[c]);
  return Omb_cstring(texts[k->aliashint][c]);
}

// The find step of the union-find. An Eq_kb, or a bound whose ref is null, is the root; otherwise
// the chain is followed and each cell passed is pointed straight at the root. With an unknown
// bound linked to a Less_kb linked to an Eq_kb, the first call returns the Eq_kb and the next one
// gets there in one step. A cycle would make this recurse without end.
kindbound_t Omb_Kinds_compress_kb(kindbound_t kb) {
  opt_t<kindbound_t> ref;
  switch (kb->tag) {
    case Omb_Absyn_Eq_kb::tag_value: return kb;
    case Omb_Absyn_Unknown_kb::tag_value: ref = static_cast<Omb_Absyn_Unknown_kb *>(kb)->ref; break;
    default: ref = static_cast<Omb_Absyn_Less_kb *>(kb)->ref; break;
  }
  if (ref == nullptr) return kb;
  kindbound_t c = Omb_Kinds_compress_kb(ref->v);
  ref->v = c;
  return c;
}

namespace {
// Points an Unknown_kb or Less_kb at the bound that replaces it.
void link(kindbound_t from, kindbound_t to) {
  // The bound from must be a root that is not an Eq_kb: an Eq_kb has no ref and would be cast to
  // the wrong type, and a ref already set would be overwritten, cutting its chain.
  auto *cell = Omb_new<Omb_Core_Opt<kindbound_t>>(to);
  if (from->tag == Omb_Absyn_Unknown_kb::tag_value)
    static_cast<Omb_Absyn_Unknown_kb *>(from)->ref = cell;
  else
    static_cast<Omb_Absyn_Less_kb *>(from)->ref = cell;
}
}  // namespace

// Settles an open bound for good: an unknown one becomes the box kind, a Less_kb its upper kind.
// The choice is linked at the root, so every bound joined to it gets the same answer. An unknown
// bound forced to box can no longer be constrained to equal the memory kind.
kind_t Omb_Kinds_force_kb(kindbound_t kb) {
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  if (auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c)) return eq->k;
  kind_t k = c->tag == Omb_Absyn_Unknown_kb::tag_value ? Omb_Kinds_bk : static_cast<Omb_Absyn_Less_kb *>(c)->upper;
  link(c, Omb_Kinds_kind_to_bound(k));
  return k;
}

// An open bound yields a new root with the same upper kind, if it has one, so constraining the
// copy leaves the original alone. A fixed bound can be shared, as it has no ref to change.
kindbound_t Omb_Kinds_copy_kindbound(kindbound_t kb) {
  kindbound_t c = Omb_Kinds_compress_kb(kb);
  switch (c->tag) {
    case Omb_Absyn_Unknown_kb::tag_value:
      return Omb_Absyn_mk<Omb_Absyn_Unknown_kb>(static_cast<opt_t<kindbound_t>>(nullptr));
    case Omb_Absyn_Less_kb::tag_value:
      return Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr),
                                             static_cast<Omb_Absyn_Less_kb *>(c)->upper);
    default: return kb;
  }
}

// The order is box below memory below any; other kinds compare only with themselves, so an effect
// kind is not below any. Hints are ignored: a unique box kind is below the plain memory kind.
bool Omb_Kinds_kind_leq(kind_t a, kind_t b) {
  if (a->kind == b->kind) return true;
  if (a->kind == Omb_Absyn_BoxKind) return b->kind == Omb_Absyn_MemKind || b->kind == Omb_Absyn_AnyKind;
  if (a->kind == Omb_Absyn_MemKind) return b->kind == Omb_Absyn_AnyKind;
  return false;
}

// Unlike kind_leq this compares hints too, so the plain and the unique box kinds are each leq the
// other yet not equal.
bool Omb_Kinds_kind_eq(kind_t a, kind_t b) { return a == b || (a->kind == b->kind && a->aliashint == b->aliashint); }

// Does not force the bound as force_kb does. An unknown bound is replaced by "at most def", which
// a later constraint can still lower. The first default sticks: after a call with the any kind, a
// call with the box kind still returns any.
kind_t Omb_Kinds_tvar_kind(tvar_t tv, kind_t def) {
  kindbound_t c = Omb_Kinds_compress_kb(tv->kind);
  switch (c->tag) {
    case Omb_Absyn_Eq_kb::tag_value: return static_cast<Omb_Absyn_Eq_kb *>(c)->k;
    case Omb_Absyn_Less_kb::tag_value: return static_cast<Omb_Absyn_Less_kb *>(c)->upper;
    default: tv->kind = Omb_Absyn_mk<Omb_Absyn_Less_kb>(static_cast<opt_t<kindbound_t>>(nullptr), def); return def;
  }
}

// Supplies no default: null means that the kind is still unknown, and the variable stays that way,
// so callers must test the result.
kind_t Omb_Kinds_tvar_kind_opt(tvar_t tv) {
  kindbound_t c = Omb_Kinds_compress_kb(tv->kind);
  switch (c->tag) {
    case Omb_Absyn_Eq_kb::tag_value: return static_cast<Omb_Absyn_Eq_kb *>(c)->k;
    case Omb_Absyn_Less_kb::tag_value: return static_cast<Omb_Absyn_Less_kb *>(c)->upper;
    default: return nullptr;
  }
}

// Hands back the variable with its former bound, so that a caller can put the old bound back after
// a temporary change. Any type that does not compress to a type variable is an internal error.
Omb_Core_pair<tvar_t, kindbound_t> Omb_Kinds_swap_kind(type_t t, kindbound_t kb) {
  if (auto *v = Omb_Absyn_dyn<Omb_Absyn_VarType>(Omb_Absyn_compress(t))) {
    kindbound_t old = v->tv->kind;
    v->tv->kind = kb;
    return {v->tv, old};
  }
  Omb_Warn_impos2(Omb_lit("swap_kind: cannot update the kind of "), t);
}

// Makes two bounds agree by linking one root to the other, and returns false without linking when
// they cannot agree. The surviving root is the tighter of the two, so information is only added.
bool Omb_Kinds_constrain_kinds(kindbound_t b1, kindbound_t b2) {
  kindbound_t c1 = Omb_Kinds_compress_kb(b1), c2 = Omb_Kinds_compress_kb(b2);
  // Besides saving work, this stops a root from being linked to itself, which would send
  // compress_kb round in a loop.
  if (c1 == c2) return true;
  if (auto *e1 = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c1)) {
    // Fixed kinds are compared by address, which relies on both sides using the shared records.
    if (auto *e2 = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c2)) return e1->k == e2->k;
    if (c2->tag == Omb_Absyn_Unknown_kb::tag_value) {
      link(c2, c1);
      return true;
    }
    if (Omb_Kinds_kind_leq(e1->k, static_cast<Omb_Absyn_Less_kb *>(c2)->upper)) {
      link(c2, c1);
      return true;
    }
    return false;
  }
  // From here c1 is Unknown or Less, as the fixed case has returned. If both are unknown, c2
  // simply joins c1 and the pair stays open.
  if (c2->tag == Omb_Absyn_Unknown_kb::tag_value) {
    link(c2, c1);
    return true;
  }
  if (c1->tag == Omb_Absyn_Unknown_kb::tag_value) {
    link(c1, c2);
    return true;
  }
  // Both unknown cases are done, so c1 is a Less_kb and c2 is either fixed or a Less_kb, which
  // makes the casts valid.
  kind_t u1 = static_cast<Omb_Absyn_Less_kb *>(c1)->upper;
  if (auto *e2 = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(c2)) {
    if (Omb_Kinds_kind_leq(e2->k, u1)) {
      link(c1, c2);
      return true;
    }
    return false;
  }
  // Of two upper kinds the lower one survives. With any for c1 and box for c2, the first test
  // fails and the second links c1 to c2, leaving "at most box".
  kind_t u2 = static_cast<Omb_Absyn_Less_kb *>(c2)->upper;
  if (Omb_Kinds_kind_leq(u1, u2)) {
    link(c2, c1);
    return true;
  }
  if (Omb_Kinds_kind_leq(u2, u1)) {
    link(c1, c2);
    return true;
  }
  // Reached when neither upper kind is below the other, as with effect and memory.
  return false;
}

// Reconciles qualifier q with the hint of a fixed kind. The bound is examined as passed, without
// following its ref, so a linked bound counts as open unless the caller compresses it first; open
// bounds and unhinted kinds return q unchanged, even when it is null.
aqualtype_t Omb_Kinds_consistent_aliashint(seg_t loc, kindbound_t kb, aqualtype_t q) {
  auto *eq = Omb_Absyn_dyn<Omb_Absyn_Eq_kb>(kb);
  if (eq == nullptr) return q;
  type_t expected;
  switch (eq->k->aliashint) {
    case Omb_Absyn_UniqueHint: expected = Omb_Absyn_un_qual_type; break;
    case Omb_Absyn_RefcntHint: expected = Omb_Absyn_rc_qual_type; break;
    case Omb_Absyn_RestrictedHint: expected = Omb_Absyn_rtd_qual_type; break;
    default: return q;
  }
  // A missing qualifier is filled in from the hint. A given one must be the very same shared type
  // object, as the comparison is by address.
  if (q == nullptr || q == expected) return expected;
  Omb_Warn_err2(loc, Omb_lit("Inconsistent qualifier bounds"));
  // After the error the caller's own qualifier is kept, so checking can continue.
  return q;
}
