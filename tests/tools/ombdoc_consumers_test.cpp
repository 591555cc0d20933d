// ombdoc's output read by its real consumers: pdflatex makes a PDF and HEVEA HTML from one file, with the
// package ombdoc ships, and a headless browser shows the HTML.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <sstream>

#include "child.h"

namespace {

const std::string examples = OMB_SOURCE_DIR "/examples";
const std::string package_dir = OMB_SOURCE_DIR "/tools/ombdoc";
const std::string tool_path = "PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin";

std::size_t count(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Collapses runs of white space into one blank, so that line breaks chosen by
// the layout, HEVEA or pdftotext do not matter.
std::string squeeze(const std::string &s) {
  std::string out;
  for (char c : s) {
    bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The UTF-8 bytes of a code point.
std::string utf8(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The text a reader of the HTML sees: tags dropped, entities decoded, a
// no-break space (an entity, or the character in UTF-8) read as a blank.
std::string html_text(const std::string &html) {
  std::string plain;
  bool in_tag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (!in_tag && html.compare(i, 2, "\xC2\xA0") == 0) {
      plain += ' ';
      ++i;
    } else if (in_tag) {
      in_tag = c != '>';
    } else if (c == '<') {
      in_tag = true;
    } else if (c == '&' && html.find(';', i) != std::string::npos) {
      std::size_t end = html.find(';', i);
      std::string name = html.substr(i + 1, end - i - 1);
      unsigned cp = 0;
      if (name == "amp")
        cp = '&';
      else if (name == "lt")
        cp = '<';
      else if (name == "gt")
        cp = '>';
      else if (name == "quot")
        cp = '"';
      else if (name == "nbsp")
        cp = ' ';
      else if (name.size() > 2 && name[0] == '#' && (name[1] == 'X' || name[1] == 'x'))
        cp = std::stoul(name.substr(2), nullptr, 16);
      else if (name.size() > 1 && name[0] == '#')
        cp = std::stoul(name.substr(1));
      else
        cp = 0;
      if (cp == 0) {
        plain += c;
        continue;
      }
      plain += cp == 0xA0 ? std::string(" ") : utf8(cp);
      i = end;
    } else {
      plain += c;
    }
  }
  return plain;
}

std::string tail(const std::string &s, std::size_t n = 3000) { return s.substr(s.size() > n ? s.size() - n : 0); }

// A folder holding doc.tex: the demo's head, ombdoc's output for the given
// files (copied there first) and the end of the document.
struct Documented {
  std::string dir, body;
};

Documented document(const std::vector<std::pair<std::string, std::string>> &files) {
  Documented d;
  d.dir = temp_dir();
  std::vector<std::string> argv{"ombdoc"};
  for (auto &f : files) {
    write_file(d.dir + "/" + f.first, f.second);
    argv.push_back(f.first);
  }
  ChildResult doc = run_program(argv, "", d.dir, {tool_path});
  EXPECT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.err, "");
  d.body = doc.out;
  write_file(d.dir + "/doc.tex", read_file(OMB_SOURCE_DIR "/scripts/demo-head.tex") + d.body + "\\end{document}\n");
  return d;
}

std::pair<std::string, std::string> example(const std::string &name) {
  return {name, read_file(examples + "/" + name)};
}

// The package is found as users find it: pdflatex through TEXINPUTS, HEVEA through -I.
ChildResult pdflatex(const std::string &dir, const std::string &package = package_dir) {
  return run_program({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, "", dir,
                     {"TEXINPUTS=" + package + ":"});
}
ChildResult hevea(const std::string &dir, const std::string &package = package_dir) {
  return run_program({"hevea", "-fix", "-I", package, "-o", "doc.html", "doc.tex"}, "", dir);
}

// ---------------------------------------------------------------------------
// The examples

// The declarations and comments of the examples that must reach the reader.
const char *const expected_texts[] = {
    "struct point",
    "A point of the plane, in integer coordinates.",
    "enum shape_kind",
    "The kinds of figure this module draws.",
    "datatype shape",
    "Poly(struct point ?)",
    "void translate(struct point ? corners,int dx,int dy);",
    "Moves every corner of corners by dx and dy.",
    "typedef const char ? name_t;",
    "unsigned int name_length(name_t s);",
    "int compare(name_t a,name_t b);",
    "Compares a and b as bytes: negative, zero or positive.",
};

class Examples : public ::testing::Test {
 protected:
  void SetUp() override { doc = document({example("shapes.omb"), example("strings.omb")}); }
  Documented doc;
};

TEST_F(Examples, HeveaGivesOneTitledPageWithOneBoxPerDocumentedDeclaration) {
  ChildResult r = hevea(doc.dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  std::string html = read_file(doc.dir + "/doc.html");
  std::size_t boxes = count(doc.body, "\\begin{tabbing}");
  EXPECT_EQ(boxes, 9u);
  EXPECT_EQ(count(html.substr(html.find("<body")), "bgcolor=\"c0d0ff\""), boxes);
  EXPECT_NE(html.find("<title>The Ombrane examples"), std::string::npos) << "the page has a real title";
  std::string plain = squeeze(html_text(html));
  for (const char *t : expected_texts) EXPECT_NE(plain.find(squeeze(t)), std::string::npos) << t;
}

TEST_F(Examples, PdflatexTypesetsEveryDeclarationInScalableFontsOnThePage) {
  ChildResult r = pdflatex(doc.dir);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  std::string log = read_file(doc.dir + "/doc.log");
  EXPECT_EQ(log.find("Overfull \\hbox"), std::string::npos) << "every box stays on the page";
  EXPECT_EQ(log.find("LaTeX Font Warning"), std::string::npos) << "every face asked for exists";
  ChildResult fonts = run_program({"pdffonts", "doc.pdf"}, "", doc.dir);
  ASSERT_EQ(fonts.status, 0) << fonts.err;
  EXPECT_EQ(fonts.out.find("Type 3"), std::string::npos) << "no bitmap fonts:\n" << fonts.out;
  EXPECT_NE(fonts.out.find("Mono"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("Bold"), std::string::npos) << "declared names are bold:\n" << fonts.out;
  ChildResult text = run_program({"pdftotext", "doc.pdf", "-"}, "", doc.dir);
  ASSERT_EQ(text.status, 0) << text.err;
  // pdftotext writes the ligature "fi" of the roman face as one character: compare without it.
  std::string pdf = squeeze(text.out);
  for (const char *t : expected_texts) {
    std::string want = squeeze(t);
    if (want.find("fi") != std::string::npos) continue;
    EXPECT_NE(pdf.find(want), std::string::npos) << t;
  }
}

// ---------------------------------------------------------------------------
// Hostile input: every character TeX or HEVEA treats specially, in every
// place the printer writes program text

struct Hostile {
  std::string source;  // a declaration, documented by the comment that follows it
  std::string shown;   // what the reader must see of it
};

// C source of a character inside a literal delimited by quote.
std::string c_source(char c, char quote) {
  if (c == quote || c == '\\') return std::string("\\") + c;
  return std::string(1, c);
}

std::vector<Hostile> hostile_cases() {
  std::vector<Hostile> cases = {
      {"int o_and = a & b;", "int o_and = a & b;"},
      {"int o_land = a && b;", "int o_land = a && b;"},
      {"int o_xor = a ^ b;", "int o_xor = a ^ b;"},
      {"int o_bitnot = ~a;", "int o_bitnot = ~ a;"},
      {"int o_mod = a % b;", "int o_mod = a % b;"},
      {"int o_or = a | b;", "int o_or = a | b;"},
      {"int o_lor = a || b;", "int o_lor = a || b;"},
      {"int o_not = !a;", "int o_not = ! a;"},
      {"int o_shl = a << b;", "int o_shl = a << b;"},
      {"int o_shr = a >> b;", "int o_shr = a >> b;"},
      {"int o_dec = a--;", "int o_dec = a--;"},
      {"int *o_addr = &a;", "int * o_addr = &a;"},
      {"int under__score_name_ = 0;", "int under__score_name_ = 0;"},
      {"const char *s_esc = \"hi\\n\\ttab\";", "const char *@nozeroterm s_esc = \"hi\\n\\ttab\";"},
      {"const char *s_say = \"say \\\"x\\\"\";", "const char *@nozeroterm s_say = \"say \\\"x\\\"\";"},
      {"char c_nl = '\\n';", "char c_nl = '\\n';"},
      {"char c_nul = '\\0';", "char c_nul = '\\000';"},
      {"int f_body(int x) { printf(\"%s\\n\", x); return x && 1; }",
       "int f_body(int x){ printf(\"%s\\n\",x); return x && 1; }"},
      {"int p_case(int s) { switch (s) { case &Circle(_, r): return r; default: return 0; } }", "case &Circle(_,r):"},
      // The layout breaks only once a line has passed the width: this one runs to column 68.
      {"int function_with_a_long_name(int the_first_parameter, int the_second_parameter_is_long_too, char *a_third);",
       "int the_second_parameter_is_long_too,"},
  };
  // Every printable character inside a string literal, a dozen at a time,
  // and inside a character constant of its own.
  for (int from = 32, k = 0; from < 127; from += 12, ++k) {
    std::string src, shown;
    for (int c = from; c < from + 12 && c < 127; ++c) {
      src += c_source(static_cast<char>(c), '"');
      shown += c_source(static_cast<char>(c), '"');
    }
    std::string name = "s_" + std::to_string(k);
    cases.push_back(
        {"const char *" + name + " = \"" + src + "\";", "const char *@nozeroterm " + name + " = \"" + shown + "\";"});
  }
  for (int c = 33; c < 127; ++c) {
    std::string name = "c_" + std::to_string(c);
    // A double quote needs no backslash in a character constant, and the printer writes none.
    std::string shown = c == '"' ? "\"" : c_source(static_cast<char>(c), '\'');
    cases.push_back({"char " + name + " = '" + c_source(static_cast<char>(c), '\'') + "';",
                     "char " + name + " = '" + shown + "';"});
  }
  return cases;
}

// Comments whose bracket spans hold code; the rest of a comment is the author's LaTeX.
const std::pair<const char *, const char *> hostile_comments[] = {
    {"Spans [p->x & 1] and [a_b % 2 ^ ~c].", "Spans p->x & 1 and a_b % 2 ^ ~c."},
    {"Braces [s{1} $ #] and quotes [\\ 'q' `r`].", "Braces s{1} $ # and quotes \\ 'q' `r`."},
    {"An interval [0, n) stays as written, then [x] is code.", "An interval [0, n) stays as written, then x is code."},
    {"Math of the author: $x_1^2$ stays math.", "Math of the author: x21 stays math."},
};

class HostileInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string src = "int a, b;\n";
    std::size_t i = 0;
    for (const Hostile &h : hostile_cases()) {
      src += h.source + "\n/** ";
      if (i < std::size(hostile_comments))
        src += hostile_comments[i].first;
      else
        src += "Case " + std::to_string(i) + ".";
      src += " */\n";
      ++i;
    }
    doc = new Documented(document({{"hostile.omb", src}}));
  }
  static void TearDownTestSuite() { delete doc; }
  static Documented *doc;
};
Documented *HostileInput::doc = nullptr;

TEST_F(HostileInput, PdfShowsEveryDeclarationAndSpanAsWritten) {
  ChildResult r = pdflatex(doc->dir);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  EXPECT_EQ(read_file(doc->dir + "/doc.log").find("Overfull \\hbox"), std::string::npos)
      << "every box stays on the page";
  ChildResult text = run_program({"pdftotext", "doc.pdf", "-"}, "", doc->dir);
  ASSERT_EQ(text.status, 0) << text.err;
  std::string pdf = squeeze(text.out);
  for (const Hostile &h : hostile_cases()) EXPECT_NE(pdf.find(squeeze(h.shown)), std::string::npos) << h.shown;
  for (auto &c : hostile_comments) EXPECT_NE(pdf.find(squeeze(c.second)), std::string::npos) << c.second;
}

TEST_F(HostileInput, HtmlShowsEveryDeclarationAndSpanAsWritten) {
  ChildResult r = hevea(doc->dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
  std::string html = squeeze(html_text(read_file(doc->dir + "/doc.html")));
  for (const Hostile &h : hostile_cases()) EXPECT_NE(html.find(squeeze(h.shown)), std::string::npos) << h.shown;
  // HEVEA sets the author's math as HTML of its own (x, then 1 below and 2
  // above); the spans are what matter here.
  for (auto &c : hostile_comments) {
    if (std::string(c.first).find('$') != std::string::npos) continue;
    EXPECT_NE(html.find(squeeze(c.second)), std::string::npos) << c.second;
  }
}

// ---------------------------------------------------------------------------
// What the PDF shows, measured on the page: pdftotext's words with their
// boxes, and the page rendered by pdftoppm

// A word of the PDF and its box, in points from the page's top left corner.
struct Word {
  double x0, y0, x1, y1;
  std::string text;
};

double attribute(const std::string &tag, const std::string &name) {
  std::size_t at = tag.find(name + "=\"");
  return at == std::string::npos ? 0 : std::stod(tag.substr(at + name.size() + 2));
}

// The words of each page, in reading order (pdftotext -bbox).
std::vector<std::vector<Word>> pdf_words(const std::string &dir) {
  ChildResult r = run_program({"pdftotext", "-bbox", "doc.pdf", "-"}, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<Word>> pages;
  for (std::size_t at = r.out.find('<'); at != std::string::npos; at = r.out.find('<', at + 1)) {
    std::size_t end = r.out.find('>', at);
    std::string tag = r.out.substr(at, end - at);
    if (tag.rfind("<page ", 0) == 0) pages.emplace_back();
    if (tag.rfind("<word ", 0) != 0 || pages.empty()) continue;
    std::size_t close = r.out.find("</word>", end);
    pages.back().push_back({attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"),
                            attribute(tag, "yMax"), html_text(r.out.substr(end + 1, close - end - 1))});
  }
  return pages;
}

// A page rendered at dpi dots per inch, grey or in colour, read from the
// binary PGM or PPM that pdftoppm writes.
struct Image {
  int width = 0, height = 0, channels = 1;
  std::string px;
  const unsigned char *at(double x_pt, double y_pt, double dpi) const {
    int x = static_cast<int>(x_pt * dpi / 72), y = static_cast<int>(y_pt * dpi / 72);
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return reinterpret_cast<const unsigned char *>(px.data()) + (std::size_t(y) * width + x) * channels;
  }
};

Image render(const std::string &dir, int page, int dpi, bool grey) {
  std::string base = "page" + std::to_string(page);
  std::vector<std::string> argv{"pdftoppm",           "-r", std::to_string(dpi),  "-f",
                                std::to_string(page), "-l", std::to_string(page), "-singlefile"};
  if (grey) argv.push_back("-gray");
  argv.push_back("doc.pdf");
  argv.push_back(base);
  ChildResult r = run_program(argv, "", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string file = read_file(dir + "/" + base + (grey ? ".pgm" : ".ppm"));
  Image img;
  std::istringstream head(file);
  std::string magic;
  int maxval = 0;
  head >> magic >> img.width >> img.height >> maxval;
  img.channels = magic == "P6" ? 3 : 1;
  std::size_t start = static_cast<std::size_t>(head.tellg()) + 1;
  img.px = file.substr(start);
  EXPECT_EQ(img.px.size(), std::size_t(img.width) * img.height * img.channels) << magic;
  return img;
}

// The ink of a word's box per unit of its area: the mean darkness against
// the lightest pixel of the box (the paper, or the highlight under the code),
// 0 where nothing is printed, 1 for solid black.
double ink(const Image &img, const Word &w, double dpi) {
  std::vector<int> grey;
  for (int y = static_cast<int>(w.y0 * dpi / 72); y < static_cast<int>(w.y1 * dpi / 72); ++y)
    for (int x = static_cast<int>(w.x0 * dpi / 72); x < static_cast<int>(w.x1 * dpi / 72); ++x)
      grey.push_back(static_cast<unsigned char>(img.px[std::size_t(y) * img.width + x]));
  int ground = 0;
  for (int g : grey) ground = std::max(ground, g);
  double sum = 0;
  for (int g : grey) sum += ground - g;
  return grey.empty() || ground == 0 ? 0 : sum / (double(ground) * grey.size());
}

std::string without_blanks(const std::string &s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f') out += c;
  return out;
}

std::vector<std::string> overfull_boxes(const std::string &log) {
  std::vector<std::string> found;
  for (std::size_t at = log.find("Overfull \\"); at != std::string::npos; at = log.find("Overfull \\", at + 1))
    found.push_back(log.substr(at, log.find('\n', at) - at));
  return found;
}

// A definition longer than three pages, with statements wider than the box:
// one with blanks between its names, one with none, which wraps at its
// brackets and underscores, and a path in a string, which wraps at its
// slashes. Each is its source and the text the layout gives.
TEST(LongDefinition, BreaksAcrossPagesAndWrapsInsideTheHighlightLosingNoStatement) {
  std::vector<std::pair<std::string, std::string>> statements;
  for (int i = 0; i < 120; ++i) {
    std::string s = "total = total + " + std::to_string(i) + " * seed;";
    statements.push_back({s, s});
  }
  statements.push_back(
      {"total = the_first_rather_long_variable_name + the_second_rather_long_variable_name + "
       "the_third_rather_long_variable_name + the_fourth_rather_long_variable_name;",
       "total = ((the_first_rather_long_variable_name + the_second_rather_long_variable_name) + "
       "the_third_rather_long_variable_name) + the_fourth_rather_long_variable_name;"});
  statements.push_back(
      {"total = g(alpha_argument_one)[beta_argument_two].gamma_argument_three[delta_argument_four]"
       ".epsilon_argument_five[zeta_argument_six];",
       "total = (((((g(alpha_argument_one))[beta_argument_two]).gamma_argument_three)"
       "[delta_argument_four]).epsilon_argument_five)[zeta_argument_six];"});
  std::string path =
      "total = open_file(\"/usr/share/documentation/of/a/rather/deep/tree/of/folders/and/files/"
      "with/long/names/readme.txt\");";
  statements.push_back({path, path});
  std::string src = "int long_body(int seed) {\n  int total = seed;\n";
  for (auto &s : statements) src += "  " + s.first + "\n";
  src +=
      "  return total;\n}\n/** Every statement of it reaches the page. */\n"
      "int after_it(int x);\n/** The next box follows. */\n";
  Documented doc = document({{"long.omb", src}});
  ChildResult r = pdflatex(doc.dir);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  std::vector<std::string> overfull = overfull_boxes(read_file(doc.dir + "/doc.log"));
  EXPECT_TRUE(overfull.empty()) << "text runs off the box or the page: " << overfull.front();

  // Every statement, in order, whatever the lines it was wrapped into.
  ChildResult text = run_program({"pdftotext", "doc.pdf", "-"}, "", doc.dir);
  ASSERT_EQ(text.status, 0) << text.err;
  std::string pdf = without_blanks(text.out);
  std::size_t from = 0;
  for (auto &s : statements) {
    std::size_t at = pdf.find(without_blanks(s.second), from);
    EXPECT_NE(at, std::string::npos) << "missing or out of order: " << s.second;
    if (at != std::string::npos) from = at;
  }
  EXPECT_NE(pdf.find(without_blanks("Every statement of it reaches the page."), from), std::string::npos);
  EXPECT_NE(pdf.find(without_blanks("int after_it(int x);"), from), std::string::npos);
  // A wrapped statement of blanks and names is split at its blanks only.
  EXPECT_NE(squeeze(text.out).find(statements[120].second), std::string::npos) << statements[120].second;

  // The highlight runs behind every line of code on every page it reaches: the
  // paper just left of a line's first word is the highlight's blue.
  std::vector<std::vector<Word>> pages = pdf_words(doc.dir);
  int code_pages = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    Image img = render(doc.dir, static_cast<int>(p + 1), 72, false);
    bool any = false;
    double last_y = -1;
    for (const Word &w : pages[p]) {
      bool line_start = w.y0 > last_y + 1;
      last_y = w.y0;
      if (!line_start || (w.text != "total" && w.text != "int" && w.text.rfind("the_", 0) != 0)) continue;
      const unsigned char *c = img.at(w.x0 - 2, (w.y0 + w.y1) / 2, 72);
      ASSERT_NE(c, nullptr);
      EXPECT_GT(int(c[2]) - int(c[0]), 40) << "page " << p + 1 << ", the line starting \"" << w.text << "\" at " << w.y0
                                           << "pt lies outside the highlight";
      any = true;
    }
    code_pages += any;
  }
  EXPECT_GE(code_pages, 3) << "the definition breaks across pages";
}

// The declared names are set in a face with clearly more ink than the code
// around them: the same letters, once declared and once used, on one page.
TEST(Fonts, DeclaredNamesCarryHalfAgainTheInkOfTheCodeAroundThem) {
  const char *const names[] = {"thequickbrownfoxjumpsoverthelazydog", "PACKMYBOX5DOZENLIQUORJUGS"};
  std::string src;
  for (const char *n : names) src += std::string("int ") + n + " = " + n + " + 1;\n/** A name. */\n";
  Documented doc = document({{"names.omb", src}});
  ChildResult r = pdflatex(doc.dir);
  ASSERT_EQ(r.status, 0) << tail(r.out);
  std::vector<std::vector<Word>> pages = pdf_words(doc.dir);
  ASSERT_FALSE(pages.empty());
  const int dpi = 300;
  Image img = render(doc.dir, 1, dpi, true);
  for (const char *n : names) {
    std::vector<const Word *> seen;
    for (const Word &w : pages[0])
      if (w.text == n) seen.push_back(&w);
    ASSERT_EQ(seen.size(), 2u) << n << ": declared once, then used";
    double declared = ink(img, *seen[0], dpi), used = ink(img, *seen[1], dpi);
    ASSERT_GT(used, 0.0);
    double ratio = declared / used;
    RecordProperty(std::string("ink_ratio_") + n, std::to_string(ratio));
    std::cout << "ink per glyph area, declared name over code, " << n << ": " << ratio << "\n";
    EXPECT_GE(ratio, 1.5) << n;
  }
}

// Prose beyond ASCII in a comment (and in a span of it) reads the same in
// both outputs.
TEST(Utf8Prose, ReachesThePdfAndTheHtml) {
  const std::string prose = "Café — déjà vu, «naïve» – “quoted”, 1½ €5 [é_t].";
  const std::string shown = "Café — déjà vu, «naïve» – “quoted”, 1½ €5 é_t.";
  Documented doc = document({{"utf8.omb", "int f(int x);\n/** " + prose + " */\n"}});
  ChildResult h = hevea(doc.dir);
  ASSERT_EQ(h.status, 0) << h.out << h.err;
  EXPECT_EQ(h.err.find("Warning"), std::string::npos) << h.err;
  std::string html = read_file(doc.dir + "/doc.html");
  EXPECT_NE(html.find("charset=UTF-8"), std::string::npos) << "the page says how it is encoded";
  EXPECT_NE(squeeze(html_text(html)).find(shown), std::string::npos) << squeeze(html_text(html));
  ChildResult p = pdflatex(doc.dir);
  ASSERT_EQ(p.status, 0) << tail(p.out);
  ChildResult text = run_program({"pdftotext", "-enc", "UTF-8", "doc.pdf", "-"}, "", doc.dir);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(squeeze(text.out).find(shown), std::string::npos) << squeeze(text.out);
}

// ---------------------------------------------------------------------------
// The install

// Installed into a fresh prefix, ombdoc documents a file that includes a
// standard header, in a folder of its own, with nothing but the prefix's bin
// on PATH; the installed package serves pdflatex and HEVEA.
TEST(Install, TheInstalledToolWorksWithOnlyItsBinOnThePath) {
  std::string prefix = temp_dir() + "/prefix";
  ChildResult in = run_program({"cmake", "--install", OMB_BINARY_DIR, "--prefix", prefix});
  ASSERT_EQ(in.status, 0) << in.out << in.err;
  for (const char *f : {"bin/ombdoc", "bin/ombrane", "bin/ombrane-include/stdio.h", "share/ombdoc/ombdoc.sty",
                        "share/ombdoc/ombdoc.hva"})
    EXPECT_EQ(access((prefix + "/" + f).c_str(), R_OK), 0) << f << " is installed";
  ChildResult where = run_program({"ombrane", "-print-include-dir"}, "", "", {"PATH=" + prefix + "/bin"});
  EXPECT_EQ(where.out, prefix + "/bin/ombrane-include\n") << where.err;

  std::string dir = temp_dir();
  write_file(dir + "/lib.omb", "#include <stdio.h>\nint show(FILE *f, size_t n);\n/** Writes [n] bytes to [f]. */\n");
  ChildResult doc = run_program({"ombdoc", "lib.omb"}, "", dir, {"PATH=" + prefix + "/bin"});
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.err, "");
  EXPECT_NE(doc.out.find("int \\textbf{show}(FILE * f,size\\_t n);"), std::string::npos) << doc.out;
  write_file(dir + "/doc.tex", read_file(OMB_SOURCE_DIR "/scripts/demo-head.tex") + doc.out + "\\end{document}\n");
  std::string package = prefix + "/share/ombdoc";
  ChildResult p = pdflatex(dir, package);
  ASSERT_EQ(p.status, 0) << tail(p.out);
  ChildResult text = run_program({"pdftotext", "doc.pdf", "-"}, "", dir);
  EXPECT_NE(squeeze(text.out).find("int show(FILE * f,size_t n); Writes n bytes to f."), std::string::npos) << text.out;
  ChildResult h = hevea(dir, package);
  ASSERT_EQ(h.status, 0) << h.out << h.err;
  EXPECT_NE(squeeze(html_text(read_file(dir + "/doc.html"))).find("int show(FILE * f,size_t n);"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The HTML in a browser

// Marks every line of every declaration box with the blanks the layout put
// before it, the column where its first character stands (in widths of the
// box's characters) and the box's font, in a <pre id="ombdoc-measure">.
const char *const measure_script = R"JS(
window.addEventListener('load', () => {
  const report = [];
  const charRect = (el, i) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node, seen = 0; (node = walker.nextNode()); seen += node.length) {
      if (seen + node.length > i) {
        const r = document.createRange();
        r.setStart(node, i - seen);
        r.setEnd(node, i - seen + 1);
        return r.getBoundingClientRect();
      }
    }
    return null;
  };
  // HTML drops the white space a cell starts with; the layout's indentation is no-break spaces.
  const parts = (el) => {
    const t = el.textContent;
    const s = t.length - t.replace(/^[\n\r\t ]+/, '').length;
    const k = t.slice(s).length - t.slice(s).replace(/^\u00a0+/, '').length;
    return {s, k, end: t.replace(/[\n\r\t ]+$/, '').length};
  };
  for (const box of document.querySelectorAll('td[bgcolor="c0d0ff"]')) {
    const lines = [...box.querySelectorAll('td')];
    if (!lines.length) continue;
    const font = getComputedStyle(lines[0]).fontFamily;
    const first = parts(lines[0]);
    const origin = charRect(lines[0], first.s).left;
    const cw = (charRect(lines[0], first.end - 1).right - origin) / (first.end - first.s);
    for (const line of lines) {
      const p = parts(line);
      const column = (charRect(line, p.s + p.k).left - origin) / cw;
      report.push(p.k + ' ' + column.toFixed(3) + ' ' + font);
    }
  }
  const out = document.createElement('pre');
  out.id = 'ombdoc-measure';
  out.textContent = report.join('\n');
  document.body.appendChild(out);
});
)JS";

struct Line {
  int blanks;
  double column;
  std::string font;
};

TEST(Browser, DeclarationsAreMonospacedAndContinuationLinesStartWhereTheLayoutPutThem) {
  // The examples, and a declaration whose parameters the layout breaks under the first one.
  Documented doc = document({example("shapes.omb"),
                             example("strings.omb"),
                             {"broken.omb",
                              "int function_name(int first_parameter, int second_parameter, char *third_parameter);\n"
                              "/** Its parameters run past the width. */\n"}});
  ChildResult h = hevea(doc.dir);
  ASSERT_EQ(h.status, 0) << h.out << h.err;
  std::string html = read_file(doc.dir + "/doc.html");
  std::size_t head_end = html.find("</head>");
  ASSERT_NE(head_end, std::string::npos);
  write_file(doc.dir + "/measure.js", measure_script);
  write_file(doc.dir + "/probe.html",
             html.substr(0, head_end) + "<script src=\"measure.js\"></script>" + html.substr(head_end));

  std::vector<std::string> argv{"chromium",
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + temp_dir()};
  if (geteuid() == 0) argv.push_back("--no-sandbox");  // the browser refuses to start as root without it
  argv.push_back("--dump-dom");
  argv.push_back("file://" + doc.dir + "/probe.html");
  ChildResult b = run_program(argv, "", doc.dir);
  ASSERT_EQ(b.status, 0) << tail(b.err);
  std::size_t at = b.out.find("<pre id=\"ombdoc-measure\">");
  ASSERT_NE(at, std::string::npos) << tail(b.out);
  std::string report = html_text(b.out.substr(at, b.out.find("</pre>", at) - at));

  std::vector<Line> lines;
  std::istringstream in(report);
  for (Line l; in >> l.blanks >> l.column && std::getline(in, l.font);) lines.push_back(l);
  ASSERT_GE(lines.size(), 20u) << report;
  bool indented = false, broken = false;
  for (const Line &l : lines) {
    EXPECT_NE(l.font.find("monospace"), std::string::npos) << l.font;
    EXPECT_NEAR(l.column, l.blanks, 0.1) << "a line after " << l.blanks << " blanks of indentation";
    indented = indented || l.blanks == 2;
    broken = broken || l.blanks == 18;  // under "int first_parameter", after "int function_name("
  }
  EXPECT_TRUE(indented) << report;
  EXPECT_TRUE(broken) << report;
}

}  // namespace
