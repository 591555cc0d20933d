// Declaration checking: the top-level driver that checks a translation unit declaration by declaration, the checkers of each kind, and tree shaking.
#include "tc.h"

#include "absynpp.h"
#include "cifc.h"
#include "list.h"
#include "toc.h"
#include "warn.h"

// Walks a list of declarations in order, settles the scope of each one and hands it to the checker
// of its kind, which enters it into the global environment. Because the checkers read that scope
// and the flags of the environment, both are set before each call. Namespaces, using blocks and
// extern "C" blocks recurse on their own lists, and an extern "C include" block may take two
// passes around a merge of its overrides. Tree shaking is a separate walk that relies on the
// entries the checking made, so it must come after it.
string_t Omb_Tc_tc_msg_c = Omb_lit("");
string_t *Omb_Tc_tc_msg = &Omb_Tc_tc_msg_c;

namespace {

// The scope step of a declaration inside an extern "C" block.
void externC_scope(Tenv *te, seg_t loc, bool in_externC, scope_t &sc) {
  if (in_externC && Omb_Tc_okay_externC(loc, sc, te->in_extern_c_include, te->in_override_block))
    sc = Omb_Absyn_ExternC;
}

// Without overrides one pass does the work. With them, a first pass on te2 finds the declarations,
// the overrides are merged into b->decls, and only the second pass enters names for te.
void check_cinclude(Tenv *te, seg_t loc, Omb_Absyn_ExternCinclude_d *b, bool check_var_init,
                    list_t<Omb_Absyn_export_t> *exports) {
  bool with_overrides = b->overrides != nullptr;
  if (with_overrides) {
    // The block is checked once against copies of the dictionaries, so that
    // the merge sees its declarations; the real check follows the merge.
    Tenv *te2 = Omb_Tcenv_copy_tenv_dicts(te);
    // Set before the pass so that static scopes draw no warning and tcFndecl leaves the C bodies
    // unchecked.
    te2->in_extern_c_include = true;
    // With no export list each name is entered, and no export entry is marked defined by this
    // trial pass.
    Omb_Tc_tc_decls(te2, b->decls, true, check_var_init, nullptr);
    Omb_Toc_init();
    Omb_Tc_set_scopes(b->overrides, Omb_Absyn_ExternC);
    Omb_Cifc_user_overrides(loc, te2, &b->decls, b->overrides);
    Omb_Toc_finish();
  }
  // The entries are shared: a definition in a nested block marks the
  // enclosing block's entry too.
  list_t<Omb_Absyn_export_t> exs = Omb_List_append(b->exports, exports != nullptr ? *exports : nullptr);
  Tenv *te3 = Omb_Tcenv_enter_extern_c_include(te);
  // The first pass and set_scopes have already turned scopes into ExternC. Without this flag the
  // second pass would warn of a nested extern "C" for each of them; it also makes tcFndecl drop
  // the cached type.
  te3->in_override_block = with_overrides;
  Omb_Tc_tc_decls(te3, b->decls, true, check_var_init, &exs);
  // Must follow the pass above, which sets f2. Only this block's own entries are reported here;
  // those of an enclosing block wait for its own loop.
  for (list_t<Omb_Absyn_export_t> l = b->exports; l; l = l->tl)
    if (!l->hd->f2) Omb_Warn_warn2(l->hd->f0, l->hd->f1, " is exported but not defined");
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver

void Omb_Tc_tc(Tenv *te, bool check_var_init, list_t<decl_t> ds) {
  Omb_Absynpp_set_params(&Omb_Absynpp_tc_params_r);
  Omb_Tc_tc_decls(te, ds, false, check_var_init, nullptr);
}

void Omb_Tc_tc_decls(Tenv *te, list_t<decl_t> ds, bool in_externC, bool check_var_init,
                     list_t<Omb_Absyn_export_t> *exports) {
  // The Sarquel markers change the environment for the rest of this list only.
  for (; ds; ds = ds->tl) {
    decl_t d = ds->hd;
    seg_t loc = d->loc;
    raw_decl_t r = d->r;
    switch (r->tag) {
      case Omb_Absyn_Var_d::tag_value: {
        vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(r)->vd;
        // The scope comes first, since tcVardecl uses it to choose between the rules for extern
        // declarations and those for definitions.
        externC_scope(te, loc, in_externC, vd->sc);
        Omb_Tc_tcVardecl(te, loc, vd, check_var_init, te->in_extern_c_include, exports);
        break;
      }
      case Omb_Absyn_Fn_d::tag_value: {
        fndecl_t fd = static_cast<Omb_Absyn_Fn_d *>(r)->fd;
        externC_scope(te, loc, in_externC, fd->sc);
        // Recorded apart from fd->sc, which stays Static or Abstract when externC_scope leaves it
        // alone.
        if (te->in_extern_c_include) fd->orig_scope = Omb_Absyn_ExternC;
        // A static or abstract function keeps its own scope inside an
        // extern "C" block, but its body is C's all the same: neither binding
        // nor jump analysis enters it. It is taken as the block's, so that
        // its body is refused as every other extern "C" body is.
        if (in_externC && !te->in_extern_c_include) fd->sc = Omb_Absyn_ExternC;
        Omb_Tc_tcFndecl(te, loc, fd, exports);
        break;
      }
      case Omb_Absyn_Let_d::tag_value:
      case Omb_Absyn_Letv_d::tag_value: Omb_Warn_err2(loc, "top level let-declarations are not implemented"); break;
      case Omb_Absyn_Region_d::tag_value:
        Omb_Warn_err2(loc, "top level region declarations are not implemented");
        break;
      case Omb_Absyn_Aggr_d::tag_value: {
        aggrdecl_t ad = static_cast<Omb_Absyn_Aggr_d *>(r)->ad;
        externC_scope(te, loc, in_externC, ad->sc);
        Omb_Tc_tcAggrdecl(te, loc, ad);
        break;
      }
      case Omb_Absyn_Datatype_d::tag_value: {
        datatypedecl_t tud = static_cast<Omb_Absyn_Datatype_d *>(r)->tud;
        externC_scope(te, loc, in_externC, tud->sc);
        Omb_Tc_tcDatatypedecl(te, loc, tud);
        break;
      }
      case Omb_Absyn_Enum_d::tag_value: {
        enumdecl_t ed = static_cast<Omb_Absyn_Enum_d *>(r)->ed;
        externC_scope(te, loc, in_externC, ed->sc);
        Omb_Tc_tcEnumdecl(te, loc, ed);
        break;
      }
      case Omb_Absyn_Typedef_d::tag_value: {
        typedefdecl_t td = static_cast<Omb_Absyn_Typedef_d *>(r)->td;
        // Follows the environment, not in_externC: a plain extern "C" block outside an include
        // block leaves this false.
        td->extern_c = te->in_extern_c_include;
        Omb_Tc_tcTypedefdecl(te, loc, td);
        break;
      }
      case Omb_Absyn_Namespace_d::tag_value: {
        auto *n = static_cast<Omb_Absyn_Namespace_d *>(r);
        list_t<var_t> outer = te->ns;
        // te is shared with the rest of the list, so the outer namespace is put back afterwards.
        // For example, with te->ns at A and a nested B, the inner declarations are checked under
        // A, B and the next one under A again.
        te->ns = Omb_List_append(outer, Omb_List_list<var_t>(n->name));
        Omb_Tc_tc_decls(te, n->decls, in_externC, check_var_init, exports);
        te->ns = outer;
        break;
      }
      case Omb_Absyn_Using_d::tag_value:
        Omb_Tc_tc_decls(te, static_cast<Omb_Absyn_Using_d *>(r)->decls, in_externC, check_var_init, exports);
        break;
      case Omb_Absyn_ExternC_d::tag_value:
        // Only in_externC changes, not te, so a function defined in a plain block still reaches
        // the error in tcFndecl.
        Omb_Tc_tc_decls(te, static_cast<Omb_Absyn_ExternC_d *>(r)->decls, true, check_var_init, exports);
        break;
      case Omb_Absyn_ExternCinclude_d::tag_value:
        check_cinclude(te, loc, static_cast<Omb_Absyn_ExternCinclude_d *>(r), check_var_init, exports);
        break;
      case Omb_Absyn_Porton_d::tag_value: Omb_Warn_warn2(loc, "spurious __ombrane_port_on__"); break;
      case Omb_Absyn_Portoff_d::tag_value: break;
      case Omb_Absyn_Sarquelon_d::tag_value: te = Omb_Tcenv_enter_sarquel(te); break;
      case Omb_Absyn_Sarqueloff_d::tag_value: te = Omb_Tcenv_clear_sarquel(te); break;
      default: Omb_Absyn_bad_variant(r->tag, Omb_Absyn_Var_d::tag_value);
    }
  }
}

// False means the declaration keeps its own scope. A static one gives false in either kind of
// block, but is warned about only outside an include block.
bool Omb_Tc_okay_externC(seg_t loc, scope_t sc, bool in_include, bool with_overrides) {
  switch (sc) {
    case Omb_Absyn_Static:
      if (!in_include) Omb_Warn_warn2(loc, "static declaration within extern \"C\"");
      return false;
    case Omb_Absyn_Abstract: Omb_Warn_warn2(loc, "abstract declaration within extern \"C\""); return false;
    case Omb_Absyn_Public:
    case Omb_Absyn_Extern:
    case Omb_Absyn_Register: return true;
    case Omb_Absyn_ExternC:
      // In an override block the scope is ExternC already from the first pass, so it says nothing
      // about nesting in the source.
      if (!with_overrides) Omb_Warn_warn2(loc, "nested extern \"C\" declaration");
      return true;
  }
  Omb_Absyn_bad_variant(sc, Omb_Absyn_Static);
}

// Overwrites any scope, static included, without the warnings of okay_externC. Typedefs and nested
// blocks are passed over.
void Omb_Tc_set_scopes(list_t<decl_t> ds, scope_t sc) {
  for (; ds; ds = ds->tl) {
    raw_decl_t r = ds->hd->r;
    switch (r->tag) {
      case Omb_Absyn_Var_d::tag_value: static_cast<Omb_Absyn_Var_d *>(r)->vd->sc = sc; break;
      case Omb_Absyn_Fn_d::tag_value: static_cast<Omb_Absyn_Fn_d *>(r)->fd->sc = sc; break;
      case Omb_Absyn_Aggr_d::tag_value: static_cast<Omb_Absyn_Aggr_d *>(r)->ad->sc = sc; break;
      case Omb_Absyn_Datatype_d::tag_value: static_cast<Omb_Absyn_Datatype_d *>(r)->tud->sc = sc; break;
      case Omb_Absyn_Enum_d::tag_value: static_cast<Omb_Absyn_Enum_d *>(r)->ed->sc = sc; break;
      default: break;
    }
  }
}

bool Omb_Tc_export_member(qvar_t name, list_t<Omb_Absyn_export_t> exports) {
  for (; exports; exports = exports->tl) {
    if (Omb_Absyn_qvar_cmp(name, exports->hd->f1) == 0) {
      // The entry is changed in place, so every list sharing it sees the mark. The search stops
      // here: a later entry of the same name stays unmarked.
      exports->hd->f2 = true;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Tree shaking

list_t<decl_t> Omb_Tc_treeshake(Tenv *te, list_t<decl_t> ds) {
  // ds must have been checked against te, since the lookups in vardecl_needed expect its names in
  // this table.
  Omb_Tc_TreeshakeEnv env{false, te->genv->ordinaries};
  return Omb_Tc_treeshake_f(&env, ds);
}

list_t<decl_t> Omb_Tc_treeshake_f(Omb_Tc_TreeshakeEnv *env, list_t<decl_t> ds) {
  return Omb_List_filter_c(Omb_Tc_vardecl_needed, env, ds);
}

// Besides answering for d, this shakes the list inside a block and stores the result back. The
// block itself is kept, even if its list ends up empty.
bool Omb_Tc_vardecl_needed(Omb_Tc_TreeshakeEnv *env, decl_t d) {
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value: {
      vardecl_t vd = static_cast<Omb_Absyn_Var_d *>(r)->vd;
      // Tested before the lookup: a name that an include block does not export is never entered in
      // the ordinary names, so there would be no entry to read.
      if (env->in_cinclude || !Omb_Tc_is_extern(vd)) return true;
      if (Omb_Absyn_qvar_cmp(vd->name, Omb_Absyn_uniqueaqual_qvar()) == 0) return true;
      // The flag starts false when enter_ordinary adds the name and is carried over when
      // declarations merge; a declaration whose flag is still false is dropped.
      return Omb_Tcenv_table_lookup(env->ordinaries, vd->name)->f1;
    }
    case Omb_Absyn_Namespace_d::tag_value: {
      auto *n = static_cast<Omb_Absyn_Namespace_d *>(r);
      n->decls = Omb_Tc_treeshake_f(env, n->decls);
      return true;
    }
    case Omb_Absyn_Using_d::tag_value: {
      auto *u = static_cast<Omb_Absyn_Using_d *>(r);
      u->decls = Omb_Tc_treeshake_f(env, u->decls);
      return true;
    }
    case Omb_Absyn_ExternC_d::tag_value: {
      auto *c = static_cast<Omb_Absyn_ExternC_d *>(r);
      c->decls = Omb_Tc_treeshake_f(env, c->decls);
      return true;
    }
    case Omb_Absyn_ExternCinclude_d::tag_value: {
      auto *b = static_cast<Omb_Absyn_ExternCinclude_d *>(r);
      // Saved rather than reset to false, so that leaving an include block nested in another keeps
      // the outer one's declarations.
      bool outer = env->in_cinclude;
      env->in_cinclude = true;
      b->decls = Omb_Tc_treeshake_f(env, b->decls);
      env->in_cinclude = outer;
      return true;
    }
    default: return true;
  }
}

// A variable of function type is a prototype and counts as extern whatever its scope. So "int
// f(void);" may be dropped when unused, while a public "int x;" is a definition and stays.
bool Omb_Tc_is_extern(vardecl_t vd) {
  return vd->sc == Omb_Absyn_Extern || vd->sc == Omb_Absyn_ExternC ||
         Omb_Absyn_is<Omb_Absyn_FnType>(Omb_Absyn_compress(vd->type));
}
