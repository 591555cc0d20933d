// ombdoc regressions: files that once made the documentation tool die by a signal, documented by the real executable.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "helpers.h"

namespace {

// Documents a file holding text, then a small file; the child's result.
ChildResult document(const std::string &text) {
  std::string dir = temp_dir();
  write_file(dir + "/deep.omb", text);
  write_file(dir + "/next.omb", "int next;\n/** n */\n");
  return run_program({OMB_BINARY_DIR "/bin/ombdoc", "deep.omb", "next.omb"}, "", dir,
                     {"PATH=" OMB_BINARY_DIR "/bin:/usr/bin:/bin"});
}

const std::string next_box = "int \\textbf{next};";

int boxes(const std::string &out) {
  int n = 0;
  for (std::size_t at = out.find("\\begin{tabbing}"); at != std::string::npos;
       at = out.find("\\begin{tabbing}", at + 1))
    ++n;
  return n;
}

std::string repeat(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Declarations nested n deep in each of the ways the parser and the
// printer recurse over: type modifiers (pointers, array dimensions), prefix
// operators, left-deep binary operators; each documented by a comment.
std::string deep_cases(int n, int which) {
  switch (which) {
    case 0: return "int " + repeat("*", n) + "x;\n/** d */\n";
    case 1: return "int x" + repeat("[1]", n) + ";\n/** d */\n";
    case 2: return "int x = " + repeat("-", n) + "1;\n/** d */\n";
    default: return "int x = " + repeat("1+", n) + "1;\n/** d */\n";
  }
}
const char *const shapes[] = {"pointers", "array dimensions", "prefix minus", "sums"};

TEST(OmbdocRegress, DeclarationsNestedHundredsDeepAreDocumented) {
  for (int which = 0; which < 4; ++which) {
    ChildResult r = document(deep_cases(300, which));
    EXPECT_EQ(r.status, 0) << shapes[which] << ": " << r.err.substr(0, 300);
    EXPECT_EQ(boxes(r.out), 2) << shapes[which];
  }
}

// Tree walks recurse once per level (the printer's expressions take about
// 2 KB of stack per level, the parser's application of type modifiers one
// frame per modifier), which once killed the tool by SIGSEGV from about 2,100
// terms of a sum.
// A hundred thousand levels fit the entry's stack; far deeper nesting (or a
// sanitizer build's larger frames) runs out of it, which the tool reports for
// that file alone: it writes nothing of it, documents the next file and ends
// with status 1 — never a death by signal.
TEST(OmbdocRegress, DeclarationsNestedVeryDeepAreDocumentedOrReportedNeverKillTheTool) {
  for (int n : {100000, 1000000}) {
    for (int which = 0; which < 4; ++which) {
      ChildResult r = document(deep_cases(n, which));
      EXPECT_NE(r.out.find(next_box), std::string::npos) << n << " " << shapes[which] << ": " << r.err.substr(0, 300);
      if (r.status == 0) {
        EXPECT_EQ(boxes(r.out), 2) << n << " " << shapes[which];
      } else {
        EXPECT_EQ(r.status, 1) << n << " " << shapes[which] << ": " << r.err.substr(0, 300);
        // The message comes first (a sanitizer build's run time may add its
        // own notice, or report the end of the stack in its own words); a
        // sum that long is refused as it is parsed.
        const bool too_long = which == 3 && r.err ==
                                                "\ndeep.omb:1: expression too long: its operators nest more than "
                                                "50000 deep\nombdoc: deep.omb: parsing stopped, file not documented\n";
        EXPECT_TRUE(r.err.rfind("ombdoc: deep.omb: input nested too deeply: out of stack\n", 0) == 0 ||
                    sanitizer_saw_stack_end(r.err) || too_long)
            << n << " " << shapes[which] << ": " << r.err.substr(0, 300);
        EXPECT_EQ(boxes(r.out), 1) << n << " " << shapes[which] << ": nothing of the deep file is written";
      }
    }
  }
}

}  // namespace
