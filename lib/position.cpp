// Position: source locations as offsets in the current source file, rendered as file and line on demand; error records.
#include "position.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "list.h"

// Turns integer offsets into printable places by pairing them with one shared current source. Both
// setters overwrite that source, and location records, error records and line directives pick it
// up at the moment they are made, so it must be set before any of them. Rendering passes source
// and offset to the line lookup, then formats the logical file and line it returns into a new
// string.
string_t Omb_Position_source = Omb_lit("");
int Omb_Position_use_gcc_style_location = 1;

namespace {

// The text of s up to its first NUL or its bound, as printf's "%.*s" arguments.
int text_length(string_t s) {
  std::size_t bound = s.size();
  // The bound caps the scan, so text without a NUL is not read past its end.
  return bound ? static_cast<int>(strnlen(s.curr, bound)) : 0;
}
const char *text_of(string_t s) { return s.size() ? s.curr : ""; }

// A new heap string holding the formatted text and a NUL.
[[gnu::format(printf, 1, 2)]] string_t format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the writing pass needs its own copy, taken beforehand.
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  string_t s = Omb_Core_new_string(static_cast<unsigned>(n) + 1);
  std::vsnprintf(s.curr, static_cast<std::size_t>(n) + 1, fmt, again);
  va_end(again);
  return s;
}

string_t render(string_t file, int line, int col) {
  if (Omb_Position_use_gcc_style_location) return format("%.*s:%d", text_length(file), text_of(file), line);
  return format("%.*s:(%d:%d)", text_length(file), text_of(file), line, col);
}

}  // namespace

seg_t Omb_Position_loc_to_seg(int offset) { return offset; }

Omb_Position_Loc *Omb_Position_seg_to_loc(seg_t s) { return Omb_new<Omb_Position_Loc>(Omb_Position_source, s); }

seg_t Omb_Position_segment_join(seg_t s1, seg_t s2) { return s1 != 0 ? s1 : s2; }

bool Omb_Position_segment_equals(seg_t s1, seg_t s2) { return s1 == s2; }

void Omb_Position_reset_position(string_t filename) { Omb_Position_source = filename; }

void Omb_Position_set_position_file(string_t filename) { Omb_Position_source = filename; }

string_t Omb_Position_get_position_file() { return Omb_Position_source; }

string_t Omb_Position_string_of_loc(Omb_Position_Loc *loc) {
  if (loc == nullptr) throw Omb_Null_Exception();
  // Looks in the record's own source, so changing the current source later does not redirect an
  // existing location.
  lineno_pos_t pos = Omb_Lineno_pos_of_abs(loc->source, loc->offset);
  return render(pos->logical_file, pos->line_no, pos->col);
}

string_t Omb_Position_string_of_segment(seg_t s) { return Omb_Position_string_of_loc(Omb_Position_seg_to_loc(s)); }

list_t<string_t *> Omb_Position_strings_of_segments(list_t<seg_t> segs) {
  list_t<string_t *> out = nullptr;
  for (; segs; segs = segs->tl) {
    auto *s = Omb_new<string_t>(Omb_Position_string_of_segment(segs->hd));
    out = Omb_List_cons<string_t *>(s, out);
  }
  return out;
}

string_t Omb_Position_string_of_pos_pr(lineno_pos_t pos) { return render(pos->logical_file, pos->line_no, pos->col); }

lineno_pos_t Omb_Position_new_pos() { return Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_Core_new_string(0), 0, 0); }

string_t Omb_Position_get_line_directive(seg_t s) {
  if (Omb_Position_source.is_null()) return {};
  lineno_pos_t pos = Omb_Lineno_pos_of_abs(Omb_Position_source, s);
  // The leading newline puts the directive at the start of a line, as the preprocessor requires,
  // even when the preceding output stopped mid-line.
  return format("\n#line %d \"%.*s\"\n", pos->line_no, text_length(pos->logical_file), text_of(pos->logical_file));
}

err_t Omb_Position_mk_err(seg_t s, string_t desc) { return Omb_new<Omb_Position_Error>(Omb_Position_source, s, desc); }

seg_t Omb_Position_get_seg(err_t e) { return e->seg; }

string_t Omb_Position_get_desc(err_t e) { return e->desc; }
