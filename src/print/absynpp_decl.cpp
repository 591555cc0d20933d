// Tree printer: declarations, and declaration lists, statements, patterns and scopes as strings or into a file.
#include "absynpp_parts.h"

#include "list.h"
#include "string.h"
#include "warn.h"

#include "flags.h"

using namespace omb_absynpp;

// ---------------------------------------------------------------------------
// Declarations

doc_t Omb_Absynpp_vardecl2doc(vardecl_t vd, int semicolon) {
  // F is printed ahead of the whole declaration and C directly before the name, so the flag below
  // decides where the attributes land.
  doc_t F = Omb_PP_nil_doc(), C;
  if (!Omb_Flags_c_compiler) {
    C = Omb_Absynpp_atts2doc(vd->attributes);
  } else {
    // With the flag set, all attributes lead the declaration. A function type also gets its
    // calling convention next to the name, read from the type's own attributes and not from vd's.
    F = Omb_Absynpp_atts2doc(vd->attributes);
    type_t t = Omb_Absyn_compress(vd->type);
    auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(t);
    C = ft ? Omb_Absynpp_callconv2doc(ft->i.attributes) : Omb_PP_nil_doc();
  }
  doc_t name = Omb_PP_cat({C, Omb_Absynpp_typedef_name2bolddoc(vd->name)});
  // The name is passed into the type printer instead of being appended, because a C declarator
  // wraps around its name, as in int (*f)(int). The rename, initializer and semicolon follow only
  // when present or asked for.
  return Omb_PP_cat(
      {F, Omb_Absynpp_scope2doc(vd->sc), Omb_Absynpp_tqtd2doc(vd->tq, vd->type, some(name)),
       vd->rename ? Omb_Absynpp_exp2doc(vd->rename) : Omb_PP_nil_doc(),
       vd->initializer ? Omb_PP_cat({Omb_PP_text(" = "), Omb_Absynpp_exp2doc(vd->initializer)}) : Omb_PP_nil_doc(),
       semicolon ? Omb_PP_text(";") : Omb_PP_nil_doc()});
}

doc_t Omb_Absynpp_aggrdecl2doc(aggrdecl_t ad) {
  doc_t sc = Omb_Absynpp_scope2doc(ad->sc);
  doc_t kind = Omb_Absynpp_aggr_kind2doc(ad->kind);
  doc_t name = Omb_Absynpp_qvar2bolddoc(ad->name);
  doc_t tvs = Omb_Absynpp_ktvars2doc(ad->tvs);
  aggrdecl_impl_t i = ad->impl;
  // Without an implementation this is a bare declaration: scope, kind, name and type variables,
  // with no braces and no attributes.
  if (i == nullptr) return Omb_PP_cat({sc, kind, name, tvs});
  doc_t P = i->effconstr ? Omb_PP_cat({Omb_PP_text(":"), Omb_Absynpp_effconstr2doc(i->effconstr)}) : Omb_PP_nil_doc();
  // The effect constraint and the qualifier bounds share one colon. With both present the text
  // runs ":" P "," Q; with bounds alone, Q supplies the colon itself.
  doc_t Q = i->qual_bnd
                ? Omb_PP_cat({i->effconstr ? Omb_PP_text(",") : Omb_PP_text(":"), Omb_Absynpp_qualbnd2doc(i->qual_bnd)})
                : Omb_PP_nil_doc();
  // The line break before the fields lies inside the nest, so the fields are indented by 2. The
  // break before the right brace lies outside it, so the brace returns to the outer column.
  return Omb_PP_cat({sc, i->tagged ? Omb_PP_text("@tagged ") : Omb_PP_blank_doc(), kind, name, tvs, Omb_PP_blank_doc(),
                     Omb_Absynpp_lb(), Omb_Absynpp_ktvars2doc(i->exist_vars), P, Q,
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_aggrfields2doc(i->fields)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb(), Omb_Absynpp_atts2doc(ad->attributes)});
}

doc_t Omb_Absynpp_datatypedecl2doc(datatypedecl_t dd) {
  doc_t name = dd->is_extensible ? Omb_Absynpp_qvar2bolddoc(dd->name) : Omb_Absynpp_typedef_name2bolddoc(dd->name);
  doc_t head =
      Omb_PP_cat({Omb_Absynpp_scope2doc(dd->sc), dd->is_extensible ? Omb_PP_text("@extensible ") : Omb_PP_blank_doc(),
                  Omb_PP_text("datatype "), name, Omb_Absynpp_ktvars2doc(dd->tvs)});
  // A null fields pointer means no body was given. An empty list held in a non-null fields is a
  // different case and still prints its braces.
  if (dd->fields == nullptr) return head;
  return Omb_PP_cat({head, Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_datatypefields2doc(dd->fields->v)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb()});
}

doc_t Omb_Absynpp_enumfield2doc(enumfield_t f) {
  // An enumerator without a tag prints as its name alone; one with a tag prints as, say, B = 3.
  if (f->tag == nullptr) return Omb_Absynpp_qvar2doc(f->name);
  return Omb_PP_cat({Omb_Absynpp_qvar2doc(f->name), Omb_PP_text(" = "), Omb_Absynpp_exp2doc(f->tag)});
}

doc_t Omb_Absynpp_enumfields2doc(list_t<enumfield_t> fs) {
  return Omb_PP_ppseql(&Omb_Absynpp_enumfield2doc, Omb_lit(","), fs);
}

doc_t Omb_Absynpp_enumdecl2doc(enumdecl_t ed) {
  // As with datatypes, null fields gives a declaration with no braces, while a present but empty
  // list still gets them.
  if (ed->fields == nullptr)
    return Omb_PP_cat(
        {Omb_Absynpp_scope2doc(ed->sc), Omb_PP_text("enum "), Omb_Absynpp_typedef_name2bolddoc(ed->name)});
  return Omb_PP_cat({Omb_Absynpp_scope2doc(ed->sc), Omb_PP_text("enum "), Omb_Absynpp_qvar2bolddoc(ed->name),
                     Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                     Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_enumfields2doc(ed->fields->v)})),
                     Omb_PP_line_doc(), Omb_Absynpp_rb()});
}

// Gives the name only, without type or initializer, which is the form a let declaration over
// several variables needs.
doc_t Omb_Absynpp_id2doc(vardecl_t vd) { return Omb_Absynpp_qvar2doc(vd->name); }
doc_t Omb_Absynpp_ids2doc(list_t<vardecl_t> vds) { return Omb_PP_ppseq(&Omb_Absynpp_id2doc, Omb_lit(","), vds); }
doc_t Omb_Absynpp_export2doc(Omb_Absyn_export_t x) { return Omb_Absynpp_qvar2doc(x->f1); }

namespace {
// Recurses into Omb_Absynpp_decl2doc for each declaration, so namespace, using and extern blocks
// can nest to any depth.
doc_t members(list_t<decl_t> ds) { return Omb_PP_ppseql(&Omb_Absynpp_decl2doc, Omb_lit(""), ds); }

doc_t fndecl2doc(fndecl_t fd) {
  // The printed type is taken before the cached type's attributes are added.
  fn_info_t info = fd->i;
  if (fd->cached_type) {
    auto *ft = Omb_Absyn_dyn<Omb_Absyn_FnType>(Omb_Absyn_compress(fd->cached_type));
    // A cached type must compress to a function type, since the next line reads its attributes
    // through ft.
    if (ft == nullptr) Omb_Warn_impos(Omb_lit("function has non-function type"));
    // The merged list is stored back into the declaration. A and C below are built from it, while
    // info keeps the earlier list for the printed type.
    fd->i.attributes = Omb_List_append(fd->i.attributes, ft->i.attributes);
  }
  type_t t = Omb_Absyn_mk<Omb_Absyn_FnType>(info);
  doc_t A = Omb_Absynpp_atts2doc(fd->i.attributes);
  doc_t inl = fd->is_inline ? (Omb_Flags_c_compiler ? Omb_PP_text("__inline ") : Omb_PP_text("inline "))
                            : Omb_PP_nil_doc();
  // When printing for a C compiler only the calling convention sits by the name; otherwise the
  // full attribute list does, and nothing is put in front later.
  doc_t C = Omb_Flags_c_compiler ? Omb_Absynpp_callconv2doc(fd->i.attributes) : A;
  doc_t name = Omb_PP_cat({C, Omb_Absynpp_typedef_name2doc(fd->name)});
  // C gives the parameters and the outermost block of the body one scope, so
  // in C the body starts with the parameters declared: a local named like one
  // opens a block of its own.
  list_t<qvar_t> params = nullptr;
  // Unnamed parameters are skipped, and consing reverses the order: f(int a, int, int b) yields b,
  // then a. Outside C output the list stays null.
  if (Omb_Absynpp_qvar_to_Cids)
    for (auto *l = fd->i.args; l; l = l->tl)
      if (l->hd->f0 != nullptr) params = Omb_List_cons(Omb_new<Omb_Absyn_Qvar>(Omb_Absyn_Loc_n, l->hd->f0), params);
  doc_t body = Omb_PP_cat({Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                           Omb_PP_nest(2, Omb_PP_cat({Omb_PP_line_doc(), Omb_Absynpp_stmt2doc(fd->body, 0, params)})),
                           Omb_PP_line_doc(), Omb_Absynpp_rb()});
  doc_t d = Omb_PP_cat(
      {inl, Omb_Absynpp_scope2doc(fd->sc), Omb_Absynpp_tqtd2doc(Omb_Absyn_empty_tqual(0), t, some(name)), body});
  // The test is for the value 1, not for any nonzero value. With another nonzero value A is not
  // put in front, and C contributes only the calling convention.
  if (Omb_Flags_c_compiler == 1) d = Omb_PP_cat({A, d});
  return d;
}

// The caller passes open with a comment already started and not closed. This adds the left brace
// and ends the comment, prints the members as live code, then puts the right brace in a comment of
// its own.
doc_t commented_block(doc_t open, list_t<decl_t> ds) {
  return Omb_PP_cat({open, Omb_Absynpp_lb(), Omb_PP_text(" */"), Omb_PP_line_doc(), members(ds), Omb_PP_line_doc(),
                     Omb_PP_text("/* "), Omb_Absynpp_rb(), Omb_PP_text(" */")});
}
}  // namespace

// The tag selects the class to cast to, so the casts hold only while each tag_value matches its
// node type. Most cases add their own semicolon; a function ends with its body and gets none.
doc_t Omb_Absynpp_decl2doc(decl_t d) {
  raw_decl_t r = d->r;
  switch (r->tag) {
    case Omb_Absyn_Var_d::tag_value: return Omb_Absynpp_vardecl2doc(static_cast<Omb_Absyn_Var_d *>(r)->vd, 1);
    case Omb_Absyn_Fn_d::tag_value: return fndecl2doc(static_cast<Omb_Absyn_Fn_d *>(r)->fd);
    case Omb_Absyn_Let_d::tag_value: {
      auto *l = static_cast<Omb_Absyn_Let_d *>(r);
      return Omb_PP_cat({Omb_PP_text("let "), Omb_Absynpp_pat2doc(l->p), Omb_PP_text(" = "), Omb_Absynpp_exp2doc(l->e),
                         Omb_PP_text(";")});
    }
    case Omb_Absyn_Letv_d::tag_value:
      return Omb_PP_cat(
          {Omb_PP_text("let "), Omb_Absynpp_ids2doc(static_cast<Omb_Absyn_Letv_d *>(r)->vds), Omb_PP_text(";")});
    // There are two forms: region<r> h; when open_exp is null, and region h = open(e); otherwise.
    // The type variable is read only in the first.
    case Omb_Absyn_Region_d::tag_value: {
      auto *g = static_cast<Omb_Absyn_Region_d *>(r);
      return Omb_PP_cat({Omb_PP_text("region"),
                         g->open_exp ? Omb_PP_nil_doc()
                                     : Omb_PP_cat({Omb_PP_text("<"), Omb_Absynpp_tvar2doc(g->tv), Omb_PP_text(">")}),
                         Omb_PP_text(" "), Omb_Absynpp_qvar2doc(g->vd->name),
                         g->open_exp
                             ? Omb_PP_cat({Omb_PP_text(" = open("), Omb_Absynpp_exp2doc(g->open_exp), Omb_PP_text(")")})
                             : Omb_PP_nil_doc(),
                         Omb_PP_text(";")});
    }
    case Omb_Absyn_Aggr_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_aggrdecl2doc(static_cast<Omb_Absyn_Aggr_d *>(r)->ad), Omb_PP_text(";")});
    case Omb_Absyn_Datatype_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_datatypedecl2doc(static_cast<Omb_Absyn_Datatype_d *>(r)->tud), Omb_PP_text(";")});
    case Omb_Absyn_Enum_d::tag_value:
      return Omb_PP_cat({Omb_Absynpp_enumdecl2doc(static_cast<Omb_Absyn_Enum_d *>(r)->ed), Omb_PP_text(";")});
    case Omb_Absyn_Typedef_d::tag_value: {
      typedefdecl_t td = static_cast<Omb_Absyn_Typedef_d *>(r)->td;
      // A typedef without a definition still needs a type to hand to the type printer, so a fresh
      // type variable of the declared kind takes its place.
      type_t t = td->defn ? td->defn : Omb_Absyn_new_evar(td->kind, nullptr);
      // The type parameters are joined to the name before the type is wrapped around it, which
      // keeps them next to the name in the declarator.
      doc_t name = Omb_PP_cat({Omb_Absynpp_typedef_name2bolddoc(td->name), Omb_Absynpp_tvars2doc(td->tvs)});
      return Omb_PP_cat({Omb_PP_text("typedef "), Omb_Absynpp_tqtd2doc(td->tq, t, some(name)),
                         Omb_Absynpp_atts2doc(td->atts), Omb_PP_text(";")});
    }
    case Omb_Absyn_Namespace_d::tag_value: {
      auto *n = static_cast<Omb_Absyn_Namespace_d *>(r);
      if (Omb_Absynpp_use_curr_namespace) Omb_Absynpp_curr_namespace_add(n->name);
      // The members must be built between the add and the drop, while this namespace is current.
      // Building them inside the final concatenation after the drop would use the enclosing one.
      doc_t ms = members(n->decls);
      doc_t res = Omb_PP_cat({Omb_PP_text("namespace "), Omb_PP_text(*n->name), Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                              Omb_PP_line_doc(), ms, Omb_PP_line_doc(), Omb_Absynpp_rb()});
      // This undoes the add above under the same flag, so any new return placed between the two
      // would leave the namespace stack unbalanced.
      if (Omb_Absynpp_use_curr_namespace) Omb_Absynpp_curr_namespace_drop();
      return res;
    }
    case Omb_Absyn_Using_d::tag_value: {
      auto *u = static_cast<Omb_Absyn_Using_d *>(r);
      // The setting affects only the wrapper: the members are printed either way, with the using
      // line live or inside comments.
      if (Omb_Absynpp_print_using_stmts)
        return Omb_PP_cat({Omb_PP_text("using "), Omb_Absynpp_qvar2doc(u->name), Omb_PP_blank_doc(), Omb_Absynpp_lb(),
                           Omb_PP_line_doc(), members(u->decls), Omb_PP_line_doc(), Omb_Absynpp_rb()});
      return commented_block(Omb_PP_cat({Omb_PP_text("/* using "), Omb_Absynpp_qvar2doc(u->name), Omb_PP_blank_doc()}),
                             u->decls);
    }
    case Omb_Absyn_ExternC_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_ExternC_d *>(r);
      if (Omb_Absynpp_print_externC_stmts)
        return Omb_PP_cat({Omb_PP_text("extern \"C\" "), Omb_Absynpp_lb(), Omb_PP_line_doc(), members(x->decls),
                           Omb_PP_line_doc(), Omb_Absynpp_rb()});
      return commented_block(Omb_PP_text("/* extern \"C\" "), x->decls);
    }
    case Omb_Absyn_ExternCinclude_d::tag_value: {
      auto *x = static_cast<Omb_Absyn_ExternCinclude_d *>(r);
      // The commented form prints the members but leaves out the export list.
      if (!Omb_Absynpp_print_externC_stmts) return commented_block(Omb_PP_text("/* extern \"C include\" "), x->decls);
      // E closes the block. With exports a and b it gives the right brace, then export and a
      // second braced list holding a,b; with none it is just the right brace.
      doc_t E = x->exports ? Omb_PP_cat({Omb_Absynpp_rb(), Omb_PP_text(" export "), Omb_Absynpp_lb(), Omb_PP_line_doc(),
                                         Omb_PP_ppseql(&Omb_Absynpp_export2doc, Omb_lit(","), x->exports),
                                         Omb_PP_line_doc(), Omb_Absynpp_rb()})
                           : Omb_Absynpp_rb();
      return Omb_PP_cat({Omb_PP_text("extern \"C include\" "), Omb_Absynpp_lb(), Omb_PP_line_doc(), members(x->decls),
                         Omb_PP_line_doc(), E});
    }
    case Omb_Absyn_Porton_d::tag_value: return Omb_PP_cat({Omb_PP_text("__ombrane_port_on__;"), Omb_Absynpp_lb()});
    case Omb_Absyn_Portoff_d::tag_value: return Omb_PP_cat({Omb_PP_text("__ombrane_port_off__;"), Omb_Absynpp_lb()});
    case Omb_Absyn_Sarquelon_d::tag_value: return Omb_PP_cat({Omb_PP_text("__sarquel_on__;"), Omb_Absynpp_lb()});
    // Any tag without a case above ends up here, so a new kind of declaration needs its own case.
    default: return Omb_PP_cat({Omb_PP_text("__sarquel_off__;"), Omb_Absynpp_lb()});
  }
}

string_t Omb_Absynpp_decllist2string(list_t<decl_t> tdl) {
  // The whole list becomes one document laid out at 72 columns, unlike the file version, which
  // handles one declaration at a time.
  return Omb_PP_string_of_doc(Omb_PP_seql(Omb_lit(""), map_docs(&Omb_Absynpp_decl2doc, tdl)), 72);
}

void Omb_Absynpp_decllist2file(list_t<decl_t> tdl, file_t f) {
  for (; tdl; tdl = tdl->tl) {
    {
      // Each declaration's documents are dropped once it is laid out, so
      // that printing a program does not feed the collector with them.
      Omb_PP_Doc_arena arena;
      // The document is both built and written while the arena is alive, so nothing may hold on to
      // it after this block.
      Omb_PP_file_of_doc(Omb_Absynpp_decl2doc(tdl->hd), 72, f);
    }
    Omb_fputs("\n", f);
  }
}

// A statement printed alone has no enclosing function, so it passes no parameter names, whereas a
// function body passes its own.
string_t Omb_Absynpp_stmt2string(stmt_t s) { return Omb_PP_string_of_doc(Omb_Absynpp_stmt2doc(s, 0, nullptr), 72); }
string_t Omb_Absynpp_pat2string(pat_t p) { return Omb_PP_string_of_doc(Omb_Absynpp_pat2doc(p), 72); }
string_t Omb_Absynpp_scope2string(scope_t sc) { return Omb_PP_string_of_doc(Omb_Absynpp_scope2doc(sc), 72); }
