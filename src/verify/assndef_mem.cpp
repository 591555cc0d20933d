// Memory and aggregate terms: loads, stores, member and element addresses that simplify as they are built.
#include "assndef.h"

#include "tcutil.h"
#include "unify.h"

namespace {

// The cast is unchecked, so the caller must already know the tag. Use dyn where the kind of term
// is still open.
template <class V>
V *as(term_t t) {
  return static_cast<V *>(t);
}
template <class V>
V *dyn(term_t t) {
  return Omb_Absyn_dyn<V>(t);
}

// The element type of a pointer type, or null.
type_opt_t pointee(type_opt_t t) {
  if (t == nullptr) return nullptr;
  auto *p = Omb_Absyn_dyn<Omb_Absyn_PointerType>(Omb_Absyn_compress(t));
  return p ? p->elt_type : nullptr;
}

// False covers a null type and types that are no aggregate as well as structs. A caller that needs
// to know that a type was found must test for null itself, as proj does.
bool is_union_type(type_opt_t t) {
  if (t == nullptr) return false;
  type_t r = Omb_Absyn_compress(t);
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(r)) return a->kind == Omb_Absyn_UnionA;
  if (auto *c = Omb_Absyn_app_con<Omb_Absyn_AggrCon>(r)) {
    if (c->info.tag == Omb_Absyn_UnknownAggr_tag) return c->info.UnknownAggr.kind == Omb_Absyn_UnionA;
    return c->info.KnownAggr->v->kind == Omb_Absyn_UnionA;
  }
  return false;
}

// Every field of an aggregate type passes test; false for types that are not
// aggregates with known fields. Fields of a declared aggregate have its type
// arguments substituted for its parameters.
template <class P>
bool fields_all(type_t r, P test, bool *is_aggr) {
  *is_aggr = true;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_AnonAggrType>(r)) {
    for (auto f = a->fields; f; f = f->tl)
      if (!test(f->hd->type)) return false;
    return true;
  }
  auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(r);
  auto *c = app ? Omb_Absyn_dyn<Omb_Absyn_AggrCon>(app->con) : nullptr;
  // A declared aggregate without a body has no fields to test, so it is treated like an unknown
  // type.
  if (c && c->info.tag == Omb_Absyn_KnownAggr_tag && c->info.KnownAggr->v->impl != nullptr) {
    aggrdecl_t ad = c->info.KnownAggr->v;
    Omb_Tcutil_inst_t inst = Omb_List_zip(ad->tvs, app->args);
    for (auto f = ad->impl->fields; f; f = f->tl)
      if (!test(Omb_Tcutil_substitute(inst, f->hd->type))) return false;
    return true;
  }
  *is_aggr = false;
  // The result is false here as well as for a failed field; is_aggr tells the two cases apart.
  return false;
}

bool same_uint(term_t t, unsigned v) {
  auto *u = dyn<Omb_AssnDef_Uint>(t);
  return u && u->value == v;
}

// Builds the candidate on the stack and returns the shared term for it. This sharing is what lets
// the code below compare addresses with ==.
term_t mk_update(term_t mem, term_t addr, term_t value) {
  Omb_AssnDef_Update c{{Omb_AssnDef_Update::tag_value}, mem, addr, value};
  return Omb_AssnDef_hash_cons_term(&c);
}
term_t mk_aggr_update(term_t aggr, unsigned i, term_t value) {
  Omb_AssnDef_AggrUpdate c{{Omb_AssnDef_AggrUpdate::tag_value}, aggr, i, value};
  return Omb_AssnDef_hash_cons_term(&c);
}

// Plus(p, x) as its two operands.
Omb_AssnDef_Binop *as_sum(term_t t) {
  auto *b = dyn<Omb_AssnDef_Binop>(t);
  return b && b->op == Omb_Absyn_Plus ? b : nullptr;
}

}  // namespace

// True is a proof and false is not: a struct of a pointer and an int fails both this test and
// only_bits. A pointer's target is not entered, so a struct that points to itself does not cause
// endless recursion.
bool Omb_AssnDef_only_pointers(type_t t) {
  type_t r = Omb_Absyn_compress(t);
  if (Omb_Absyn_is<Omb_Absyn_PointerType>(r)) return true;
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(r)) return Omb_AssnDef_only_pointers(a->elt_type);
  bool is_aggr;
  return fields_all(r, Omb_AssnDef_only_pointers, &is_aggr);
}

bool Omb_AssnDef_only_bits(type_t t) {
  type_t r = Omb_Absyn_compress(t);
  if (auto *app = Omb_Absyn_dyn<Omb_Absyn_AppType>(r)) {
    switch (app->con->tag) {
      case Omb_Absyn_VoidCon::tag_value:
      case Omb_Absyn_IntCon::tag_value:
      case Omb_Absyn_FloatCon::tag_value:
      case Omb_Absyn_ComplexCon::tag_value:
      case Omb_Absyn_TagCon::tag_value:
      case Omb_Absyn_EnumCon::tag_value:
      case Omb_Absyn_AnonEnumCon::tag_value: return true;
      // Other constructors, aggregates among them, fall through to the field test below.
      default: break;
    }
  }
  if (auto *a = Omb_Absyn_dyn<Omb_Absyn_ArrayType>(r)) return Omb_AssnDef_only_bits(a->elt_type);
  bool is_aggr;
  return fields_all(r, Omb_AssnDef_only_bits, &is_aggr);
}

// Strips member offsets from the outside in and conses them, so the path starts at the root.
// Member 2 of member 1 of x gives x and the path (1, 2). An element offset ends the walk and stays
// in the root.
Omb_Core_pair<term_t, list_t<Omb_AssnDef_offset_t>> Omb_AssnDef_split_addr(term_t a) {
  list_t<Omb_AssnDef_offset_t> path = nullptr;
  while (auto *o = dyn<Omb_AssnDef_Offsetf>(a)) {
    path = Omb_List_cons(Omb_new<Omb_Core_pair<unsigned, type_opt_t>>(o->field, o->type), path);
    a = o->base;
  }
  return {a, path};
}

term_t Omb_AssnDef_proj_fields(term_t t, list_t<Omb_AssnDef_offset_t> path) {
  // The path holds the type of each member's address, so the type of the member itself is what
  // that points to.
  for (; path; path = path->tl) t = Omb_AssnDef_proj(t, path->hd->f0, pointee(path->hd->f1));
  return t;
}

// Walks back through the stores until one settles the read. A store to the same address gives its
// value, and one that cannot touch the address is skipped.
term_t Omb_AssnDef_select(term_t mem, term_t addr, type_opt_t type) {
  while (auto *u = dyn<Omb_AssnDef_Update>(mem)) {
    if (u->addr == addr) return u->value;
    if (Omb_AssnDef_address_disjoint(u->addr, addr)) {
      mem = u->mem;
      continue;
    }
    // A location that holds only pointers is not written by a store of bits.
    if (type != nullptr && Omb_AssnDef_only_pointers(type)) {
      type_opt_t vt = Omb_AssnDef_get_term_type(u->value);
      type_opt_t elt = pointee(Omb_AssnDef_get_term_type(u->addr));
      // Either type is enough: that of the stored value or that of the location written. A null
      // type proves nothing.
      if ((vt != nullptr && Omb_AssnDef_only_bits(vt)) || (elt != nullptr && Omb_AssnDef_only_bits(elt))) {
        mem = u->mem;
        continue;
      }
    }
    // This store may overlap the location, so nothing older may be read past it.
    break;
  }
  // A member is read as a projection from the whole aggregate. After a store of v to x, reading
  // member 1 of x gets stuck in the loop above, but the read of x itself finds v and the result is
  // member 1 of v.
  auto split = Omb_AssnDef_split_addr(addr);
  if (split.f1 != nullptr) {
    type_opt_t t = Omb_AssnDef_get_term_type(mem);
    if (type_opt_t e = pointee(t)) t = e;
    return Omb_AssnDef_proj_fields(Omb_AssnDef_select(mem, split.f0, t), split.f1);
  }
  Omb_AssnDef_Select c{{Omb_AssnDef_Select::tag_value}, mem, addr, type};
  return Omb_AssnDef_hash_cons_term(&c);
}

term_t Omb_AssnDef_update(term_t mem, term_t addr, term_t value) {
  // A member store reads the whole aggregate, replaces the member and writes
  // the aggregate back at the root. The read is typed by the aggregate's own
  // type (what the base address points to), so that skipping writes by type
  // judges the location actually read.
  while (auto *o = dyn<Omb_AssnDef_Offsetf>(addr)) {
    type_opt_t whole = pointee(Omb_AssnDef_get_term_type(o->base));
    // For member 2 of member 1 of x, the first round puts the value into the old member 1 and the
    // second puts that into the old x. The address then is x.
    value = Omb_AssnDef_aggr_update(Omb_AssnDef_select(mem, o->base, whole), o->field, value);
    addr = o->base;
  }
  // Earlier stores to the same address on top of the chain are overwritten, so they are dropped: 1
  // and then 2 stored at p leaves just the 2. This must come after the member loop, whose reads
  // still need the old values.
  while (auto *u = dyn<Omb_AssnDef_Update>(mem)) {
    if (u->addr != addr) break;
    mem = u->mem;
  }
  return mk_update(mem, addr, value);
}

term_t Omb_AssnDef_aggr_update(term_t t, unsigned i, term_t v) {
  for (;;) {
    if (auto *a = dyn<Omb_AssnDef_Aggr>(t)) {
      // A union holds only the member last written.
      if (a->is_union) return Omb_AssnDef_aggr(true, static_cast<int>(i), Omb_List_list<term_t>(v), a->type);
      if (static_cast<unsigned>(Omb_List_length(a->members)) > i) {
        list_t<term_t> ms = nullptr;
        list_t<term_t> *link = &ms;
        list_t<term_t> l = a->members;
        // Copies the members before i and shares those after it, so the old aggregate is left
        // intact. Replacing member 1 of (a, b, c) by v gives (a, v, c).
        for (unsigned k = 0; k < i; ++k, l = l->tl) {
          *link = Omb_List_list<term_t>(l->hd);
          link = &(*link)->tl;
        }
        *link = Omb_List_cons(v, l->tl);
        return Omb_AssnDef_aggr(false, a->tag, ms, a->type);
      }
      // The member list is too short to hold index i, so the write is kept as a symbolic update.
      return mk_aggr_update(t, i, v);
    }
    if (auto *u = dyn<Omb_AssnDef_AggrUpdate>(t)) {
      // The new value hides the older one at the same index, so that update is dropped and the
      // search goes on below it.
      if (i == u->index) {
        t = u->aggr;
        continue;
      }
      // A chain of updates keeps the larger index outside.
      if (i < u->index) return Omb_AssnDef_aggr_update(Omb_AssnDef_aggr_update(u->aggr, i, v), u->index, u->value);
      // The index is larger than the one below, so the chain is already in order. Writing 2 and
      // then 1 thus builds the same term as writing 1 and then 2.
      return mk_aggr_update(t, i, v);
    }
    return mk_aggr_update(t, i, v);
  }
}

// Follows the path from the root, as split_addr yields it. For (1, 2) it takes out member 1,
// replaces member 2 in that and puts the result back as member 1. An empty path means that v
// replaces the whole term.
term_t Omb_AssnDef_apply_aggr_update(term_t t, list_t<Omb_AssnDef_offset_t> path, term_t v) {
  if (path == nullptr) return v;
  unsigned f = path->hd->f0;
  term_t inner = Omb_AssnDef_proj(t, f, pointee(path->hd->f1));
  return Omb_AssnDef_aggr_update(t, f, Omb_AssnDef_apply_aggr_update(inner, path->tl, v));
}

term_t Omb_AssnDef_proj(term_t t, unsigned i, type_opt_t type) {
  // Every update of a chain has the type of the value at its bottom, which
  // is found by a walk down the chain: once for the whole chain, instead of
  // at each of its updates (a chain of n updates cost n^2 steps).
  bool typed = false, of_struct = false;
  for (;;) {
    if (auto *a = dyn<Omb_AssnDef_Aggr>(t)) {
      unsigned n = static_cast<unsigned>(Omb_List_length(a->members));
      if (!a->is_union && i < n) return Omb_List_nth(a->members, static_cast<int>(i));
      // A union keeps its one member at the head of the list, and the tag says which member that
      // is. Asking for another one leaves a symbolic projection.
      if (static_cast<unsigned>(a->tag) == i && n > 0) return a->members->hd;
      break;
    }
    if (auto *u = dyn<Omb_AssnDef_AggrUpdate>(t)) {
      if (i == u->index) return u->value;
      if (!typed) {
        type_opt_t ty = Omb_AssnDef_get_term_type(t);
        of_struct = ty != nullptr && !is_union_type(ty);
        typed = true;
      }
      // An update of another member may be skipped only in a struct. In a union it replaces the
      // shared storage, and with an unknown type that cannot be ruled out.
      if (!of_struct) break;
      t = u->aggr;
      continue;
    }
    break;
  }
  Omb_AssnDef_Proj c{{Omb_AssnDef_Proj::tag_value}, t, i, type};
  return Omb_AssnDef_hash_cons_term(&c);
}

// The tag is a constant when the last write is known: the tag of an explicit aggregate, or the
// index of the topmost update of a union. Otherwise it stays symbolic.
term_t Omb_AssnDef_tagof_tm(term_t t) {
  if (auto *a = dyn<Omb_AssnDef_Aggr>(t)) return Omb_AssnDef_uint(static_cast<unsigned>(a->tag));
  if (auto *u = dyn<Omb_AssnDef_AggrUpdate>(t))
    if (is_union_type(Omb_AssnDef_get_term_type(t))) return Omb_AssnDef_uint(u->index);
  Omb_AssnDef_Tagof c{{Omb_AssnDef_Tagof::tag_value}, t};
  return Omb_AssnDef_hash_cons_term(&c);
}

term_t Omb_AssnDef_offseti(term_t b, term_t i, type_opt_t type) {
  if (same_uint(i, 0)) return b;
  // Nested element offsets are merged, so 3 elements past (b plus 2 elements) becomes b with the
  // sum of 3 and 2 as index. The element types must agree, because indices that count different
  // elements cannot be added.
  if (auto *o = dyn<Omb_AssnDef_Offseti>(b))
    if (type != nullptr && o->type != nullptr && Omb_Unify_unify(type, o->type))
      return Omb_AssnDef_offseti(o->base, Omb_AssnDef_plus(i, o->index, Omb_Absyn_sint_type), type);
  Omb_AssnDef_Offseti c{{Omb_AssnDef_Offseti::tag_value}, b, i, type};
  return Omb_AssnDef_hash_cons_term(&c);
}

// True means that the addresses are proven apart; false means equal or not known. Each further
// round strips at least one offset, so the loop ends.
bool Omb_AssnDef_address_disjoint(term_t a, term_t b) {
  for (;;) {
    if (a == b) return false;
    auto base_of = [](term_t x) -> term_t {
      if (auto *f = dyn<Omb_AssnDef_Offsetf>(x)) return f->base;
      if (auto *i = dyn<Omb_AssnDef_Offseti>(x)) return i->base;
      return nullptr;
    };
    switch (a->tag) {
      case Omb_AssnDef_Addr::tag_value:
        if (auto *y = dyn<Omb_AssnDef_Addr>(b)) return as<Omb_AssnDef_Addr>(a)->vd != y->vd;
        if (dyn<Omb_AssnDef_Alloc>(b)) return true;
        if (term_t bb = base_of(b)) {
          b = bb;
          continue;
        }
        return false;
      case Omb_AssnDef_Alloc::tag_value:
        if (auto *y = dyn<Omb_AssnDef_Alloc>(b)) {
          auto *x = as<Omb_AssnDef_Alloc>(a);
          // Allocations are told apart by site and id together, so one site with two ids gives two
          // objects.
          return x->site != y->site || x->id != y->id;
        }
        if (dyn<Omb_AssnDef_Addr>(b)) return true;
        if (term_t bb = base_of(b)) {
          b = bb;
          continue;
        }
        return false;
      case Omb_AssnDef_Offsetf::tag_value: {
        auto *x = as<Omb_AssnDef_Offsetf>(a);
        if (auto *y = dyn<Omb_AssnDef_Offsetf>(b)) {
          // Two different members of the same base are apart. In other cases both offsets are
          // stripped and the bases decide, so members of two distinct variables are still found
          // apart.
          if (x->base == y->base && x->field != y->field) return true;
          a = x->base, b = y->base;
          continue;
        }
        a = x->base;
        continue;
      }
      case Omb_AssnDef_Offseti::tag_value: {
        auto *x = as<Omb_AssnDef_Offseti>(a);
        // A member and an element offset cannot be compared directly, so b loses its offset first
        // and a is tried again.
        if (auto *y = dyn<Omb_AssnDef_Offsetf>(b)) {
          b = y->base;
          continue;
        }
        if (auto *y = dyn<Omb_AssnDef_Offseti>(b)) {
          // This relies on term_neq for the indices, which in turn calls this function for
          // addresses. Both work on smaller terms each time.
          if (x->base == y->base && Omb_AssnDef_term_neq(x->index, y->index)) return true;
          a = x->base, b = y->base;
          continue;
        }
        a = x->base;
        continue;
      }
      // Nothing is known about other kinds of root, a logic variable for example. Stripping b can
      // only find a itself or run out of offsets, and both give false.
      default:
        if (term_t bb = base_of(b)) {
          b = bb;
          continue;
        }
        return false;
    }
  }
}

// As with addresses, true is a proof and false means not known.
bool Omb_AssnDef_term_neq(term_t a, term_t b) {
  auto *ua = dyn<Omb_AssnDef_Uint>(a), *ub = dyn<Omb_AssnDef_Uint>(b);
  if (ua && ub) return ua->value != ub->value;
  auto *sa = as_sum(a), *sb = as_sum(b);
  // A shared left operand cancels out, so x + 1 and x + 2 differ because 1 and 2 do.
  if (sa && sb && sa->left == sb->left) return Omb_AssnDef_term_neq(sa->right, sb->right);
  // The bare term counts as itself plus zero, so x + 4 differs from x because 4 differs from 0.
  if (sa && sa->left == b) return Omb_AssnDef_term_neq(sa->right, Omb_AssnDef_zero());
  if (!sa && sb && sb->left == a) return Omb_AssnDef_term_neq(Omb_AssnDef_zero(), sb->right);
  auto is_not_of = [](term_t x, term_t y) {
    auto *u = dyn<Omb_AssnDef_Unop>(x);
    return u && u->op == Omb_Absyn_Bitnot && u->arg == y;
  };
  // A term and its bitwise complement differ in each bit, whatever the value.
  if (is_not_of(a, b) || is_not_of(b, a)) return true;
  return Omb_AssnDef_address_disjoint(a, b);
}
