// Namespace context: the current namespace, the open namespace and using directives, per-namespace client data, and name resolution through them.
#pragma once

#include "absyn.h"
#include "dict.h"
#include "list.h"

// Raised when a name or a namespace cannot be resolved.
OMB_EXN_NOPAYLOAD(Omb_Binding_BindingError, "BindingError");

// A directive opening a namespace: entered (Namespace_dir, the new current
// path) or opened by a using declaration (Using_dir, its absolute path).
struct Omb_Binding_NSDirective {
  int tag;
  list_t<var_t> path;
};
using nsdirective_t = Omb_Binding_NSDirective *;
enum : int { Omb_Binding_Namespace_dir_tag = 0, Omb_Binding_Using_dir_tag = 1 };

// The context of one client, whose data per namespace is D. `availables` is
// innermost first and always ends with the top level's directive.
template <class D>
struct NSCtxt {
  list_t<var_t> curr_ns;
  list_t<nsdirective_t> availables;
  dict_t<list_t<var_t>, D> ns_data;  // every namespace ever entered, the top level included
};

// Reports "namespace A::B not found" at loc and raises Omb_Binding_BindingError.
[[noreturn]] void Omb_Binding_unknown_namespace(seg_t loc, list_t<var_t> rel);
// The internal errors of misuse.
[[noreturn]] void Omb_Binding_misuse(const char *what);

namespace Omb_Binding_detail {
inline nsdirective_t dir(int tag, list_t<var_t> p) { return Omb_new<Omb_Binding_NSDirective>(tag, p); }
// Everything of l but its last element.
inline list_t<var_t> drop_last(list_t<var_t> l) {
  if (l == nullptr || l->tl == nullptr) return nullptr;
  return Omb_List_cons<var_t>(l->hd, drop_last(l->tl));
}
}  // namespace Omb_Binding_detail

// A new context: at the top level, whose data is mkdata(env).
template <class D, class E>
NSCtxt<D> *Omb_Binding_mt_nsctxt(E env, D (*mkdata)(E)) {
  auto d = Omb_Dict_empty<list_t<var_t>, D>(Omb_Absyn_varlist_cmp);
  d = Omb_Dict_insert(d, nullptr, mkdata(env));
  auto avail = Omb_List_list<nsdirective_t>(Omb_Binding_detail::dir(Omb_Binding_Namespace_dir_tag, nullptr));
  return Omb_new<NSCtxt<D>>(nullptr, avail, d);
}

// The data of an absolute namespace (Abs_n or C_n); Omb_Dict_Absent when unknown.
template <class D>
D Omb_Binding_get_ns_data(NSCtxt<D> *ctx, nmspace_t ns) {
  if (ns.tag != Omb_Absyn_Abs_n_tag && ns.tag != Omb_Absyn_C_n_tag)
    Omb_Binding_misuse("Binding:get_ns_data: relative ns");
  return Omb_Dict_lookup(ctx->ns_data, ns.path);
}

// The absolute path that a relative path denotes: the current namespace first,
// then every open directive, innermost first.
template <class D>
list_t<var_t> Omb_Binding_resolve_rel_ns(seg_t loc, NSCtxt<D> *ctx, list_t<var_t> rel) {
  list_t<var_t> p = Omb_List_append(ctx->curr_ns, rel);
  if (Omb_Dict_member(ctx->ns_data, p)) return p;
  for (auto a = ctx->availables; a; a = a->tl) {
    p = Omb_List_append(a->hd->path, rel);
    if (Omb_Dict_member(ctx->ns_data, p)) return p;
  }
  Omb_Binding_unknown_namespace(loc, rel);
}

// f applied to the data of the namespace where q's name is found; f reports a
// missing name by raising Omb_Dict_Absent.
template <class D, class R>
R Omb_Binding_resolve_lookup(seg_t loc, NSCtxt<D> *ctx, qvar_t q, R (*f)(D, var_t)) {
  var_t name = q->name;
  switch (q->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      if (q->ns.path == nullptr) {
        try {
          return f(Omb_Dict_lookup(ctx->ns_data, ctx->curr_ns), name);
        } catch (const Omb_Dict_Absent &) {
        }
        for (auto a = ctx->availables; a; a = a->tl) {
          try {
            return f(Omb_Dict_lookup(ctx->ns_data, a->hd->path), name);
          } catch (const Omb_Dict_Absent &) {
          }
        }
        throw Omb_Binding_BindingError();
      } else {
        list_t<var_t> p = Omb_Binding_resolve_rel_ns(loc, ctx, q->ns.path);
        try {
          return f(Omb_Dict_lookup(ctx->ns_data, p), name);
        } catch (const Omb_Dict_Absent &) {
          throw Omb_Binding_BindingError();
        }
      }
    case Omb_Absyn_Abs_n_tag:
    case Omb_Absyn_C_n_tag: try { return f(Omb_Dict_lookup(ctx->ns_data, q->ns.path), name);
      } catch (const Omb_Dict_Absent &) {
        throw Omb_Binding_BindingError();
      }
    default: Omb_Binding_misuse("lookup local in global");
  }
}

// As Omb_Binding_resolve_lookup for a name that may well be missing, without
// an exception for the miss: probe answers the slot of the name in the data
// of a namespace or null, and the answer is the slot found or null. A
// namespace that cannot be resolved still reports and raises.
template <class D, class R>
R *Omb_Binding_resolve_lookup_opt(seg_t loc, NSCtxt<D> *ctx, qvar_t q, R *(*probe)(D, var_t)) {
  var_t name = q->name;
  auto in = [&](list_t<var_t> path) -> R * {
    D *data = Omb_Dict_lookup_opt(ctx->ns_data, path);
    return data == nullptr ? nullptr : probe(*data, name);
  };
  switch (q->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      if (q->ns.path == nullptr) {
        if (R *r = in(ctx->curr_ns)) return r;
        for (auto a = ctx->availables; a; a = a->tl)
          if (R *r = in(a->hd->path)) return r;
        return nullptr;
      }
      return in(Omb_Binding_resolve_rel_ns(loc, ctx, q->ns.path));
    case Omb_Absyn_Abs_n_tag:
    case Omb_Absyn_C_n_tag: return in(q->ns.path);
    default: Omb_Binding_misuse("lookup local in global");
  }
}

// Enters namespace name inside the current one; a namespace entered again keeps its data.
template <class D, class E>
void Omb_Binding_enter_ns(NSCtxt<D> *ctx, var_t name, E env, D (*mkdata)(E)) {
  list_t<var_t> p = Omb_List_append(ctx->curr_ns, Omb_List_list<var_t>(name));
  if (!Omb_Dict_member(ctx->ns_data, p)) ctx->ns_data = Omb_Dict_insert(ctx->ns_data, p, mkdata(env));
  ctx->curr_ns = p;
  ctx->availables =
      Omb_List_cons<nsdirective_t>(Omb_Binding_detail::dir(Omb_Binding_Namespace_dir_tag, p), ctx->availables);
}

// Leaves the innermost namespace.
template <class D>
void Omb_Binding_leave_ns(NSCtxt<D> *ctx) {
  if (ctx->availables == nullptr) Omb_Binding_misuse("leaving topmost namespace");
  if (ctx->availables->hd->tag == Omb_Binding_Using_dir_tag) Omb_Binding_misuse("leaving using as namespace");
  ctx->availables = ctx->availables->tl;
  ctx->curr_ns = Omb_Binding_detail::drop_last(ctx->curr_ns);
}

// Opens the namespace usename; a relative name is rewritten in place to its
// absolute form. Returns the namespace's absolute path.
template <class D>
list_t<var_t> Omb_Binding_enter_using(seg_t loc, NSCtxt<D> *ctx, qvar_t usename) {
  list_t<var_t> p;
  switch (usename->ns.tag) {
    case Omb_Absyn_Rel_n_tag:
      p = Omb_Binding_resolve_rel_ns(loc, ctx, Omb_List_append(usename->ns.path, Omb_List_list<var_t>(usename->name)));
      usename->ns = Omb_Absyn_Abs_n(Omb_Binding_detail::drop_last(p), false);
      break;
    case Omb_Absyn_Abs_n_tag: p = Omb_List_append(usename->ns.path, Omb_List_list<var_t>(usename->name)); break;
    case Omb_Absyn_Loc_n_tag: Omb_Binding_misuse("enter_using, Loc_n");
    default: Omb_Binding_misuse("enter_using, C_n");
  }
  ctx->availables =
      Omb_List_cons<nsdirective_t>(Omb_Binding_detail::dir(Omb_Binding_Using_dir_tag, p), ctx->availables);
  return p;
}

// Closes the innermost using.
template <class D>
void Omb_Binding_leave_using(NSCtxt<D> *ctx) {
  if (ctx->availables == nullptr) Omb_Binding_misuse("leaving topmost namespace as a using");
  if (ctx->availables->hd->tag == Omb_Binding_Namespace_dir_tag) Omb_Binding_misuse("leaving namespace as using");
  ctx->availables = ctx->availables->tl;
}
