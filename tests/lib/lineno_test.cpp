// Line-number mapping tests: line classification, marker parsing and offsets resolved in one pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "helpers.h"
#include "lineno.h"
#include "list.h"
#include "string.h"

namespace {

// A file holding text, in a fresh directory.
std::string file_with(const std::string &text) {
  std::string path = temp_dir() + "/f.omp";
  write_file(path, text);
  return path;
}

struct Resolved {
  std::string file, line;
  int line_no, col;
};

Resolved resolve(const std::string &path, int offset) {
  lineno_pos_t p = Omb_Lineno_pos_of_abs(cstr(path), offset);
  return {S(p->logical_file), S(p->line), p->line_no, p->col};
}

TEST(Lineno, TokenKindsOfWholeLines) {
  struct Case {
    const char *in;
    int want;
  } cases[] = {
      {"# 1 \"a.omb\"\n", Omb_Lineno_LINEDEF},
      {"#1\n", Omb_Lineno_LINEDEF},  // no blank is needed
      {"# \t 12 anything at all\r\n", Omb_Lineno_LINEDEF},
      {"#line 3 \"a\"\n", Omb_Lineno_NEXTLINE},  // a word after the hash
      {"#pragma once\n", Omb_Lineno_NEXTLINE},
      {"#  \n", Omb_Lineno_NEXTLINE},  // blanks only
      {"#\n", Omb_Lineno_NEXTLINE},
      {"x # 1\n", Omb_Lineno_NEXTLINE},  // the hash must begin the line
      {"\n", Omb_Lineno_NEXTLINE},
      {"\r", Omb_Lineno_NEXTLINE},
      {"# 1 \"a\"", Omb_Lineno_END},  // no line end: the last line
      {"", Omb_Lineno_END},
  };
  for (auto &c : cases) {
    Omb_Region_scope r;
    lexbuf_t lb = Omb_Lexing_from_string(Omb_cstring(c.in));
    // A string buffer also scans its terminating NUL; the kind is that of the first token.
    EXPECT_EQ(Omb_Lineno_token(lb), c.want) << "'" << c.in << "'";
  }
}

TEST(Lineno, LineEndsOfEveryKindEndExactlyOneLine) {
  std::string path = file_with("a\r\nb\rc\nd");
  struct Case {
    int offset;
    const char *line;
    int line_no, col;
  } cases[] = {
      {0, "a\r\n", 1, 0}, {1, "a\r\n", 1, 1}, {2, "a\r\n", 1, 2},  // CR LF is one line end
      {3, "b\r", 2, 0},   {4, "b\r", 2, 1},                        // a lone CR
      {5, "c\n", 3, 0},   {7, "d", 4, 0},     {8, "d", 4, 1},      // the last line has no end
      {20, "d", 4, 13},                                            // past the end of the file
  };
  for (auto &c : cases) {
    Resolved got = resolve(path, c.offset);
    EXPECT_EQ(got.line, c.line) << "offset " << c.offset;
    EXPECT_EQ(got.line_no, c.line_no) << "offset " << c.offset;
    EXPECT_EQ(got.col, c.col) << "offset " << c.offset;
    EXPECT_EQ(got.file, path) << "no marker: the file read";
  }
}

TEST(Lineno, TwoLinesThreePlaces) {
  std::string path = file_with("a\nb\n");
  Resolved r0 = resolve(path, 0), r1 = resolve(path, 1), r2 = resolve(path, 2);
  EXPECT_EQ(r0.line_no, 1);
  EXPECT_EQ(r0.col, 0);
  EXPECT_EQ(r1.line_no, 1);
  EXPECT_EQ(r1.col, 1) << "the newline belongs to its line";
  EXPECT_EQ(r2.line_no, 2);
  EXPECT_EQ(r2.col, 0);
  EXPECT_EQ(r0.line, "a\n");
  EXPECT_EQ(r2.line, "b\n");
  Resolved end = resolve(path, 4);
  EXPECT_EQ(end.line_no, 3) << "the line number reached at the end of input";
  EXPECT_EQ(end.line, "");
}

TEST(Lineno, MarkersNameTheLogicalFileAndTheNextLinesNumber) {
  const std::string text =
      "# 1 \"top.omb\"\n"      // 0
      "int a;\n"               // 14: top.omb 1
      "# 7 \"src.omb\"\n"      // 21
      "int x;\n"               // 35: src.omb 7
      "#line 40 \"no.omb\"\n"  // 42: ordinary, src.omb 8
      "  y;\n"                 // 60: src.omb 9
      "# 2 \"\"\n"             // 65
      "z\n"                    // 72: "" 2
      "# 5\n"                  // 74: no name: ordinary, "" 3
      "w\n";                   // 78: "" 4
  std::string path = file_with(text);
  struct Case {
    int offset;
    const char *file;
    int line_no, col;
  } cases[] = {
      {14, "top.omb", 1, 0}, {35, "src.omb", 7, 0}, {38, "src.omb", 7, 3}, {42, "src.omb", 8, 0},
      {62, "src.omb", 9, 2}, {72, "", 2, 0},        {74, "", 3, 0},        {78, "", 4, 0},
  };
  for (auto &c : cases) {
    Resolved got = resolve(path, c.offset);
    EXPECT_EQ(got.file, c.file) << "offset " << c.offset;
    EXPECT_EQ(got.line_no, c.line_no) << "offset " << c.offset;
    EXPECT_EQ(got.col, c.col) << "offset " << c.offset;
  }
  // A place inside a marker line keeps the numbering in force before it.
  Resolved in_marker = resolve(path, 25);
  EXPECT_EQ(in_marker.file, "top.omb");
  EXPECT_EQ(in_marker.line_no, 2);
  EXPECT_EQ(in_marker.line, "# 7 \"src.omb\"\n");
  EXPECT_EQ(resolve(path, 0).file, path) << "offset 0 lies in the first marker: the file read, line 1";
  EXPECT_EQ(resolve(path, 0).line_no, 1);
}

TEST(Lineno, OnePassFillsUnorderedPlacesAndKeepsTheList) {
  const std::string text = "# 10 \"m.omb\"\nalpha\nbeta\r\ngamma";
  std::string path = file_with(text);
  const int offsets[] = {30, 13, 19, 0, 21, 13, 200};
  list_t<Omb_Lineno_place_t> places = nullptr;
  std::vector<lineno_pos_t> recs;
  for (int i = 6; i >= 0; --i) {
    lineno_pos_t p = Omb_new<Omb_Lineno_Pos>(Omb_lit(""), Omb_Core_new_string(0), 0, 0);
    recs.insert(recs.begin(), p);
    places = Omb_List_cons<Omb_Lineno_place_t>(Omb_new<Omb_Core_pair<int, lineno_pos_t>>(offsets[i], p), places);
  }
  list_t<Omb_Lineno_place_t> before = places;
  Omb_Lineno_poss_of_abss(Omb_strdup(Omb_cstring(path.c_str())), places);
  int i = 0;
  for (list_t<Omb_Lineno_place_t> l = before; l; l = l->tl, ++i) {
    EXPECT_EQ(l->hd->f0, offsets[i]) << "the caller's list keeps its order";
    Resolved alone = resolve(path, offsets[i]);
    EXPECT_EQ(S(recs[static_cast<std::size_t>(i)]->logical_file), alone.file) << "offset " << offsets[i];
    EXPECT_EQ(recs[static_cast<std::size_t>(i)]->line_no, alone.line_no) << "offset " << offsets[i];
    EXPECT_EQ(recs[static_cast<std::size_t>(i)]->col, alone.col) << "offset " << offsets[i];
    EXPECT_EQ(S(recs[static_cast<std::size_t>(i)]->line), alone.line) << "offset " << offsets[i];
  }
  EXPECT_EQ(i, 7);
  EXPECT_EQ(recs[0]->line_no, 12);  // 30: in "gamma"
  EXPECT_EQ(recs[0]->col, 5);
  EXPECT_EQ(recs[1]->line_no, 10);  // 13: "alpha"
  EXPECT_EQ(recs[6]->line_no, 12);  // 200: past the end
  EXPECT_NE(recs[1]->logical_file.curr, recs[5]->logical_file.curr) << "a fresh name per record";
}

TEST(Lineno, PlaceInsideAMarkerStillLetsTheMarkerNumberLaterLines) {
  // Resolving a set of places gives each the same answer as resolving it alone.
  std::string path = file_with("# 7 \"src.omb\"\nint x;\n");
  lineno_pos_t a = Omb_new<Omb_Lineno_Pos>(), b = Omb_new<Omb_Lineno_Pos>();
  auto *pa = Omb_new<Omb_Core_pair<int, lineno_pos_t>>(0, a);
  auto *pb = Omb_new<Omb_Core_pair<int, lineno_pos_t>>(14, b);
  Omb_Lineno_poss_of_abss(cstr(path), Omb_List_list<Omb_Lineno_place_t>(pa, pb));
  EXPECT_EQ(S(a->logical_file), path);
  EXPECT_EQ(a->line_no, 1);
  EXPECT_EQ(S(b->logical_file), "src.omb");
  EXPECT_EQ(b->line_no, 7);
}

TEST(Lineno, NulInsideALineDoesNotShiftTheColumn) {
  std::string path = file_with(std::string("ab\0cd\nx\n", 8));
  Resolved r = resolve(path, 4);
  EXPECT_EQ(r.line_no, 1);
  EXPECT_EQ(r.col, 4);
  EXPECT_EQ(resolve(path, 6).col, 0);
}

TEST(Lineno, EmptyFile) {
  std::string path = file_with("");
  for (int off : {0, 5}) {
    Resolved r = resolve(path, off);
    EXPECT_EQ(r.line_no, 1);
    EXPECT_EQ(r.line, "");
    EXPECT_EQ(r.file, path);
    EXPECT_EQ(r.col, off);
  }
}

TEST(Lineno, LongLinesAndManyLinesAcrossRefills) {
  std::string text;
  std::vector<int> starts;
  for (int i = 0; i < 4000; ++i) {
    starts.push_back(static_cast<int>(text.size()));
    text += std::string(static_cast<std::size_t>(i % 97 == 0 ? 9000 : i % 13 + 1), 'q') + "\n";
  }
  std::string path = file_with(text);
  list_t<Omb_Lineno_place_t> places = nullptr;
  std::vector<lineno_pos_t> recs;
  for (int i = 0; i < 4000; i += 37) {
    lineno_pos_t p = Omb_new<Omb_Lineno_Pos>();
    recs.push_back(p);
    places = Omb_List_cons<Omb_Lineno_place_t>(
        Omb_new<Omb_Core_pair<int, lineno_pos_t>>(starts[static_cast<std::size_t>(i)] + 1, p), places);
  }
  Omb_Lineno_poss_of_abss(Omb_strdup(Omb_cstring(path.c_str())), places);
  for (std::size_t k = 0; k < recs.size(); ++k) {
    int i = static_cast<int>(k) * 37;
    EXPECT_EQ(recs[k]->line_no, i + 1) << "line " << i;
    EXPECT_EQ(recs[k]->col, 1);
    EXPECT_EQ(recs[k]->line.size() - 1, (i % 97 == 0 ? 9000u : static_cast<unsigned>(i % 13 + 1)) + 1);
  }
}

TEST(Lineno, ParseLinedef) {
  struct Case {
    const char *in;
    bool parses;
    const char *name;
    int number;
  } cases[] = {
      {"# 12\n", false, "", 0},                       // no quotes
      {"# 12 \"\"\n", true, "", 12},                  // an empty name
      {"# 7 \"src.omb\" 2 3\n", true, "src.omb", 7},  // what follows the name is ignored
      {"#7\"a\"", true, "a", 7},
      {"# x 12 \"a\"\n", true, "a", 12},  // the first digit anywhere
      {"# 12 \"abc\n", false, "", 0},     // no closing quote
      {"# \"a\" 3\n", false, "", 0},      // the name must follow the number
      {"#line \"a\"\n", false, "", 0},    // no digit
      {"", false, "", 0},
      // Escapes as in a C string, so that any name reads back exactly.
      {"# 3 \"a\\\"b\\\\c\"\n", true, "a\"b\\c", 3},  // a quote and a backslash
      {"# 3 \"x\\ny\\r\\tz\"\n", true, "x\ny\r\tz", 3},
      {"# 3 \"\\101\\0012\\7\"\n", true, "A\0012\a", 3},  // one to three octal digits
      {"# 3 \"\\q\\\xff\"\n", true, "q\xff", 3},          // any other byte stands for itself
      {"# 3 \"a\\\"\n", false, "", 0},                    // an escaped quote does not close the name
  };
  for (auto &c : cases) {
    Omb_Lineno_Linedef *d = Omb_Lineno_parse_linedef(Omb_cstring(c.in));
    ASSERT_EQ(d != nullptr, c.parses) << c.in;
    if (!d) continue;
    EXPECT_EQ(S(d->fname), c.name) << c.in;
    EXPECT_EQ(d->line, c.number) << c.in;
  }
  EXPECT_EQ(Omb_Lineno_parse_linedef(string_t{}), nullptr);
}

TEST(Lineno, PlaceCmpOrdersByOffset) {
  Omb_Core_pair<int, lineno_pos_t> a{3, nullptr}, b{9, nullptr};
  EXPECT_LT(Omb_Lineno_place_cmp(&a, &b), 0);
  EXPECT_GT(Omb_Lineno_place_cmp(&b, &a), 0);
  EXPECT_EQ(Omb_Lineno_place_cmp(&a, &a), 0);
}

TEST(Lineno, MissingFileRaisesAndChangesNothing) {
  lineno_pos_t p = Omb_new<Omb_Lineno_Pos>(Omb_lit("keep"), Omb_Core_new_string(0), 5, 6);
  auto *place = Omb_new<Omb_Core_pair<int, lineno_pos_t>>(0, p);
  std::string path = temp_dir() + "/absent.omp";
  EXPECT_THROW(Omb_Lineno_poss_of_abss(Omb_strdup(Omb_cstring(path.c_str())), Omb_List_list<Omb_Lineno_place_t>(place)),
               Omb_FileOpenError);
  EXPECT_EQ(S(p->logical_file), "keep");
  EXPECT_EQ(p->line_no, 5);
  EXPECT_EQ(p->col, 6);
}

TEST(Lineno, RedirectedFileIsReadFromItsPathUnderItsName) {
  std::string path = file_with("int a;\n# 4 \"in.omb\"\nint b;\n");
  Omb_Lineno_redirect(Omb_lit("shown.omp"), cstr(path));
  Resolved before = resolve("shown.omp", 0), after = resolve("shown.omp", 20);
  Omb_Lineno_redirect_end();
  EXPECT_EQ(before.file, "shown.omp");
  EXPECT_EQ(before.line, "int a;\n");
  EXPECT_EQ(after.file, "in.omb");
  EXPECT_EQ(after.line_no, 4);
  EXPECT_EQ(resolve(path, 0).file, path) << "other names are read as they are";
  EXPECT_THROW(resolve("shown.omp", 0), Omb_FileOpenError) << "the redirection has ended";
}

TEST(Lineno, EveryCallClosesItsFile) {
  // More calls than a process may hold open descriptors.
  std::string path = file_with("a\nb\n");
  for (int i = 0; i < 1500; ++i) ASSERT_EQ(resolve(path, 2).line_no, 2) << "call " << i;
}

// The line-only resolution gives every offset the logical file and line
// that the full resolution gives it, on files where line ends, markers and
// block boundaries fall awkwardly.
TEST(Lineno, LinesOfAbssAgreeWithFullResolution) {
  using namespace std::string_literals;
  const std::string block(65535, 'x');  // a block less one byte: what follows lands on the boundary
  const std::string cases[] = {
      "",
      "a\nb\n",
      "a\r\nb\rc\nd",
      "\r\r\n\n\r",
      "int a;\n# 7 \"src.omb\"\nint x;\n#line 3 \"b\"\n# 2\nz\n",
      "# 5 \"a\"\n# 9 \"b\" 1\n\n# 1 \"a\"",  // a last line that is a marker without a line end
      "ab\0cd\n# 4 \"n\0ul\"\ne\n"s,          // NUL bytes in a line and in a marker's name
      "#\t 12 \"t\"\r\n# \n#1\"u\"\rq",
      block + "\r\nafter\n",                           // a carriage return and newline split by a refill
      block + "\rlone\n",                              // a lone carriage return at the end of a block
      std::string(200000, 'y') + "\n# 3 \"long\"\nz",  // a line longer than the buffer
  };
  for (const std::string &text : cases) {
    std::string path = file_with(text);
    std::vector<int> offsets;
    std::vector<lineno_pos_t> recs;
    list_t<Omb_Lineno_place_t> places = nullptr;
    // Every offset (and a few outside the file), in descending order, so that the order is restored too.
    for (int off = static_cast<int>(text.size()) + 2; off >= -1; --off) {
      if (text.size() > 1000 && off > 40 && off < static_cast<int>(text.size()) - 40 && off % 4099 != 0 &&
          (off < 65520 || off > 65560))
        continue;
      offsets.push_back(off);
      lineno_pos_t p = Omb_new<Omb_Lineno_Pos>();
      recs.push_back(p);
      places = Omb_List_cons<Omb_Lineno_place_t>(Omb_new<Omb_Core_pair<int, lineno_pos_t>>(off, p), places);
    }
    Omb_Lineno_poss_of_abss(cstr(path), places);
    auto *lines = static_cast<Omb_Lineno_Line *>(Omb_Runtime_gc_malloc(sizeof(Omb_Lineno_Line) * offsets.size()));
    Omb_Lineno_lines_of_abss(cstr(path), offsets.data(), offsets.size(), lines);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      ASSERT_EQ(lines[i].line_no, recs[i]->line_no) << "offset " << offsets[i] << " of a file of " << text.size();
      ASSERT_EQ(S(lines[i].logical_file), S(recs[i]->logical_file)) << "offset " << offsets[i];
    }
  }
}

TEST(Lineno, TablesHaveTheSizesTheScannerPromises) {
  EXPECT_EQ(std::size(Omb_Lineno_lex_base), 10u);
  EXPECT_EQ(std::size(Omb_Lineno_lex_backtrk), 10u);
  EXPECT_EQ(std::size(Omb_Lineno_lex_default), 10u);
  EXPECT_EQ(std::size(Omb_Lineno_lex_trans), 273u);
  EXPECT_EQ(std::size(Omb_Lineno_lex_check), 273u);
}

}  // namespace
