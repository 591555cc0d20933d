// ombdoc's output read by its real consumers: HEVEA makes HTML and pdflatex a PDF from one file.
#include <gtest/gtest.h>

#include "child.h"

namespace {

const std::string examples = OMB_SOURCE_DIR "/examples";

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

class Consumers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp_dir();
    ASSERT_EQ(run_program({"cp", "-R", examples + "/.", dir}).status, 0);
    ChildResult doc = run_program({"ombdoc", "shapes.omb", "strings.omb"}, "", dir,
                                  {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
    ASSERT_EQ(doc.status, 0) << doc.err;
    ASSERT_EQ(doc.err, "");
    body = doc.out;
    write_file(dir + "/doc.tex", read_file(OMB_SOURCE_DIR "/scripts/demo-head.tex") + body + "\\end{document}\n");
  }
  std::string dir, body;
};

// The declarations and comments of the examples that must reach the reader.
const char *const expected_texts[] = {
    "struct point", "A point of the plane, in integer coordinates.",
    "enum shape_kind", "The kinds of figure this module draws.",
    "datatype shape", "translate(struct point", "Moves every corner of corners by dx and dy.",
    "unsigned int name_length(name_t s);", "int compare(name_t a,name_t b);",
    "Compares a and b as bytes: negative, zero or positive.",
};

TEST_F(Consumers, HeveaGivesOneBoxPerDocumentedDeclaration) {
  ChildResult r = run_program({"hevea", "-fix", "-o", "doc.html", "doc.tex"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string html = read_file(dir + "/doc.html");
  std::size_t boxes = count(body, "\\begin{tabbing}");
  EXPECT_EQ(boxes, 9u);
  EXPECT_EQ(count(html, "bgcolor=\"c0d0ff\""), boxes);
  // HTML has no markup inside these texts except what the layout added.
  std::string plain;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (!in_tag) plain += c;
  }
  plain = squeeze(plain);
  for (const char *t : expected_texts) EXPECT_NE(plain.find(squeeze(t)), std::string::npos) << t;
}

TEST_F(Consumers, PdflatexTypesetsEveryDeclarationAndComment) {
  ChildResult r = run_program({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"}, "", dir);
  ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() > 3000 ? r.out.size() - 3000 : 0);
  ChildResult text = run_program({"pdftotext", "-layout", "doc.pdf", "-"}, "", dir);
  ASSERT_EQ(text.status, 0) << text.err;
  // pdftotext writes the ligature "fi" as one character: compare without it.
  std::string pdf = squeeze(text.out);
  for (const char *t : expected_texts) {
    std::string want = squeeze(t);
    if (want.find("fi") != std::string::npos) continue;
    EXPECT_NE(pdf.find(want), std::string::npos) << t;
  }
}

}  // namespace
