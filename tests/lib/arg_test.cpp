// Command-line options: actions, option errors with their messages, persistence of the position, usage layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arg.h"
#include "child.h"
#include "list.h"

namespace {

// Stops at the first NUL or at the bound, whichever comes first, so a string without a terminator
// is read no further than its size.
std::string content(string_t s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && s.curr[i]; ++i) out += s.curr[i];
  return out;
}

// What the actions and callbacks saw, in order.
std::string trace;
// The -on and -off options write here through the pointer given to their specs, so a test has to
// reset it before it checks the value.
int flag = 0;

// Each callback appends one tagged entry closed by a semicolon, so a single string comparison
// checks which actions ran, with what arguments and in what order. The words "-w 80" leave
// "w=80;".
void on_width(int n) { trace += "w=" + std::to_string(n) + ";"; }
void on_define(string_t w) { trace += "D:" + content(w) + ";"; }
void on_string(string_t w) { trace += "s:" + content(w) + ";"; }
// The first argument is the option word itself and the second is the word after it: "-pair p"
// leaves "pair:-pair,p;".
void on_pair(string_t w, string_t v) { trace += "pair:" + content(w) + "," + content(v) + ";"; }
void on_call() { trace += "call;"; }
void on_rest(string_t w) { trace += "rest:" + content(w) + ";"; }
// The parser catches this exception and turns its text into the usual report: program name,
// message, then the usage text.
void on_bad(string_t) { throw Omb_Arg_Bad(Omb_lit("no good")); }
// Unlike Omb_Arg_Bad, this exception must leave Omb_Arg_parse uncaught and unreported.
void on_failure(string_t) { throw Omb_Core_Failure(Omb_lit("boom")); }
// A null word is written as "<null>" so that it cannot pass for an empty one, which leaves just
// "file:;".
void anonymous(string_t w) { trace += "file:" + (w.is_null() ? std::string("<null>") : content(w)) + ";"; }
// Returning false makes the parser report the dash word as an unknown option.
bool reject(string_t) { return false; }
// Returning true tells the parser that the word is dealt with, so parsing goes on with the next
// one.
bool accept(string_t w) {
  trace += "flag:" + content(w) + ";";
  return true;
}

// Builds the list from the last element backwards because cons puts its element in front. The list
// keeps the order of the initializer, and the usage text prints the options in that order. An
// empty initializer gives a null list.
list_t<argoption_t *> opts(std::initializer_list<argoption_t *> l) {
  list_t<argoption_t *> r = nullptr;
  // The iterator starts one past the last element, so it is stepped back before it is read.
  for (auto it = l.end(); it != l.begin();) r = Omb_List_cons<argoption_t *>(*--it, r);
  return r;
}

// The second argument of Omb_Arg_option chooses the match: with 1 the name is a prefix, so "-D"
// takes "-DNAME=1"; with 0 the whole word must match, so "-w" does not take "-ww". Options with an
// empty description get no newline in the usage text, which is why the expected text runs them
// together on its last line.
list_t<argoption_t *> options() {
  return opts(
      {Omb_Arg_option(Omb_lit("-w"), 0, Omb_lit(" <width>"), Omb_Arg_IntArg_spec(on_width), Omb_lit("Set the width")),
       Omb_Arg_option(Omb_lit("-D"), 1, Omb_lit("<name>"), Omb_Arg_FlagName_spec(on_define), Omb_lit("Define")),
       Omb_Arg_option(Omb_lit("-s"), 0, Omb_lit(" <s>"), Omb_Arg_StringArg_spec(on_string), Omb_lit("A string")),
       Omb_Arg_option(Omb_lit("-pair"), 0, Omb_lit(""), Omb_Arg_FlagArg_spec(on_pair), Omb_lit("")),
       Omb_Arg_option(Omb_lit("-call"), 0, Omb_lit(""), Omb_Arg_Call_spec(on_call), Omb_lit("")),
       Omb_Arg_option(Omb_lit("-on"), 0, Omb_lit(""), Omb_Arg_SetTrue_spec(&flag), Omb_lit("")),
       Omb_Arg_option(Omb_lit("-off"), 0, Omb_lit(""), Omb_Arg_SetFalse_spec(&flag), Omb_lit("")),
       Omb_Arg_option(Omb_lit("-bad"), 0, Omb_lit(""), Omb_Arg_FlagName_spec(on_bad), Omb_lit("")),
       Omb_Arg_option(Omb_lit("-fail"), 0, Omb_lit(""), Omb_Arg_FlagName_spec(on_failure), Omb_lit("")),
       Omb_Arg_option(Omb_lit("--"), 0, Omb_lit(""), Omb_Arg_RestArgs_spec(on_rest), Omb_lit(""))});
}

// An argument vector as the process entry makes it: the words, then a null entry.
Omb_bounded<string_t> argv_of(const std::vector<const char *> &words) {
  // One slot more than there are words. The loop below does not write that slot, so the closing
  // null entry relies on the allocator returning zeroed memory.
  auto *a = static_cast<string_t *>(Omb_Runtime_gc_malloc(sizeof(string_t) * (words.size() + 1)));
  for (std::size_t i = 0; i < words.size(); ++i) a[i] = Omb_cstring(words[i]);
  // The bound counts the null entry too: {"p"} gives 2 entries. The expected positions after an
  // error depend on this count.
  return Omb_bounded<string_t>::of(a, words.size() + 1);
}

// Parses words from the start in a child; its stdout gets the trace.
ChildResult parse(const std::vector<const char *> &words, bool (*flagfun)(string_t) = reject) {
  // Running in a child keeps the parser's global position and its output on standard error apart
  // from the test process. The child's return value comes back as the status.
  return run_in_child([&] {
    trace.clear();
    // Parsing starts at the entry after this position, so 0 skips the program name and makes
    // words[1] the first word looked at.
    Omb_Arg_current = 0;
    Omb_Arg_parse(options(), anonymous, flagfun, Omb_lit("Usage: prog"), argv_of(words));
    std::fputs(trace.c_str(), stdout);
    return 0;
  });
}

// The usage text of options() as Omb_Arg_usage prints it after "Usage: prog\n".
const std::string usage =
    "Usage: prog\n"
    "-w <width>  Set the width\n"
    "-D<name>    Define\n"
    "-s <s>      A string\n"
    "-pair-call-on-off-bad-fail--";

// The message and the usage text are kept apart because -help prints the usage text with no
// message before it.
struct Case {
  std::vector<const char *> words;
  const char *out;  // the trace of actions
  const char *err;  // the message on standard error, before the usage text
  bool usage;       // whether the usage text follows
};

// Actions that ran before an error stay in the trace, and the words after the error are not
// visited: "a -x b" leaves only "file:a;". After "--" every remaining word goes to on_rest, even
// one that names an option, such as "-w". A FlagName action gets the whole word with its prefix,
// so "-DNAME=1" arrives uncut.
TEST(Arg, ActionsAndErrors) {
  const Case cases[] = {
      {{"program", "-w", "80"}, "w=80;", "", false},
      {{"program", "-w", "12abc"}, "w=12;", "", false},  // the scan stops at the first non-digit
      {{"program", "-w", "-3"}, "w=-3;", "", false},
      {{"program", "-w", "abc", "x"}, "", "program: wrong argument `abc'; option `-w' expects an integer.\n", true},
      {{"program", "-w", ""}, "", "program: wrong argument `'; option `-w' expects an integer.\n", true},
      {{"program", "-w"}, "", "program: option `-w' needs an argument.\n", true},
      {{"program", "-DNAME=1", "-D"}, "D:-DNAME=1;D:-D;", "", false},
      {{"program", "a", "-x", "b"}, "file:a;", "program: unknown option `-x'.\n", true},
      {{"program", "f", "-help", "b"}, "file:f;", "", true},  // the usage text alone
      {{"program", "-s", "v", "-pair", "p", "q"}, "s:v;pair:-pair,p;file:q;", "", false},
      {{"program", "-s"}, "", "program: option `-s' needs an argument.\n", true},
      {{"program", "-pair"}, "", "program: option `-pair' needs an argument.\n", true},
      {{"program", "-call", "--", "-w", "x", "-zz"}, "call;rest:-w;rest:x;rest:-zz;", "", false},
      {{"program", "-bad", "later"}, "", "program: no good.\n", true},
      {{"program", "", "f", "-", "g"}, "file:;file:f;", "program: unknown option `-'.\n", true},
      {{"program"}, "", "", false},
      {{"program", "-ww"}, "", "program: unknown option `-ww'.\n", true},  // the whole word must match
  };
  for (auto &c : cases) {
    ChildResult r = parse(c.words);
    std::string what = "words:";
    // The label repeats the command line, since the rows have no names of their own to show in a
    // failure.
    for (auto *w : c.words) what += std::string(" ") + w;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, std::string(c.err) + (c.usage ? usage : "")) << what;
    // The status is 0 for the error rows too, because Omb_Arg_parse prints its report and returns
    // instead of ending the process.
    EXPECT_EQ(r.status, 0) << what;
  }
}

// With a callback that accepts them, "-x" and "-y" are consumed like ordinary words, and the file
// between them still reaches the anonymous action.
TEST(Arg, UnknownDashWordsAcceptedByTheCallback) {
  ChildResult r = parse({"program", "-x", "f", "-y"}, accept);
  EXPECT_EQ(r.out, "flag:-x;file:f;flag:-y;");
  EXPECT_EQ(r.err, "");
}

TEST(Arg, FlagsAndPositionPersist) {
  auto r = run_in_child([] {
    trace.clear();
    flag = 0;
    Omb_Arg_current = 0;
    Omb_Arg_parse(options(), anonymous, reject, Omb_lit("Usage: prog"), argv_of({"p", "-on"}));
    // Saved before the second parse, so that the value left by -on is seen on its own.
    int after_on = flag;
    // The second parse starts after where the first one left off.
    Omb_Arg_current = 1;
    // From position 1 the first word looked at is "g" at index 2. The "-off" is passed over, so
    // flag stays 1, and the position ends at 4, the index of the null entry.
    Omb_Arg_parse(options(), anonymous, reject, Omb_lit("Usage: prog"), argv_of({"p", "-off", "g", "h"}));
    std::printf("%d %d %d %s", after_on, flag, Omb_Arg_current, trace.c_str());
    return 0;
  });
  EXPECT_EQ(r.out, "1 1 4 file:g;file:h;") << "-off at index 1 is the program name of the second parse";
  EXPECT_EQ(r.err, "");
}

// Three words and the null entry make 4 entries. The error on "-x" sets the position to 4 and the
// loop's step makes it 5. The second vector also has 4 entries, so neither "b" nor "c" is visited
// and the trace stays empty.
TEST(Arg, AfterAnErrorTheNextParseStartsBeyondTheEnd) {
  auto r = run_in_child([] {
    trace.clear();
    Omb_Arg_current = 0;
    Omb_Arg_parse(options(), anonymous, reject, Omb_lit("U"), argv_of({"p", "-x", "a"}));
    // Read before the second parse, which works on the same global position.
    int after = Omb_Arg_current;
    Omb_Arg_parse(options(), anonymous, reject, Omb_lit("U"), argv_of({"p", "b", "c"}));
    std::printf("%d [%s]", after, trace.c_str());
    return 0;
  });
  EXPECT_EQ(r.out, "5 []") << "the error set the position to the number of entries, the loop stepped past it";
}

TEST(Arg, ProgramNameOutOfRange) {
  auto r = run_in_child([] {
    // Omb_Arg_stop takes the program name from this global vector, which is set by hand here
    // because no parse has run.
    Omb_Arg_args = argv_of({"p"});
    // Position 7 lies outside the 2 entries, so the report shows "(?)" in place of a name. The
    // null option list leaves the heading "U" as the whole usage text.
    Omb_Arg_stop(7, Omb_new<Missing_arg>(Omb_Arg_error_rec{Missing_arg::tag_value}, Omb_lit("-q")), nullptr,
                 Omb_lit("U"));
    // Handing the position back as the status shows where the stop left it: 2, the number of
    // entries.
    return Omb_Arg_current;
  });
  EXPECT_EQ(r.err, "(?): option `-q' needs an argument.\nU\n");
  EXPECT_EQ(r.status, 2);
}

TEST(Arg, ExceptionsOtherThanBadPassThrough) {
  auto r = run_in_child([] {
    Omb_Arg_current = 0;
    try {
      Omb_Arg_parse(options(), anonymous, reject, Omb_lit("U"), argv_of({"p", "-fail"}));
    } catch (const Omb_Core_Failure &e) {
      // The status 42 can only come from this handler, so it proves that the exception crossed
      // Omb_Arg_parse.
      return 42;
    }
    return 0;
  });
  EXPECT_EQ(r.status, 42);
  EXPECT_EQ(r.err, "");
  // Omb_Arg_Bad is reported in the same way when the anonymous action throws it and not an
  // option's action.
  auto bad_anon = run_in_child([] {
    Omb_Arg_current = 0;
    Omb_Arg_parse(options(), on_bad, reject, Omb_lit("U"), argv_of({"prog", "f", "g"}));
    return 0;
  });
  // The heading of this parse is "U", so the first line of the shared usage text is cut off and
  // only the option lines are compared.
  EXPECT_EQ(bad_anon.err, "prog: no good.\nU\n" + usage.substr(usage.find('\n') + 1));
}

// Omb_Arg_lookup returns the spec of the matching option, whose tag tells the kinds apart, and
// throws Omb_Core_Not_found when no name fits the word.
TEST(Arg, Lookup) {
  list_t<argoption_t *> o = options();
  EXPECT_EQ(Omb_Arg_lookup(o, Omb_lit("-Dx"))->tag, FlagName_spec::tag_value);
  EXPECT_EQ(Omb_Arg_lookup(o, Omb_lit("-w"))->tag, IntArg_spec::tag_value);
  EXPECT_THROW(Omb_Arg_lookup(o, Omb_lit("-")), Omb_Core_Not_found) << "shorter than the prefix";
  EXPECT_THROW(Omb_Arg_lookup(o, Omb_lit("-w8")), Omb_Core_Not_found);
  // An empty prefix name matches only the empty word.
  list_t<argoption_t *> e =
      opts({Omb_Arg_option(Omb_lit(""), 1, Omb_lit(""), Omb_Arg_Call_spec(on_call), Omb_lit(""))});
  EXPECT_THROW(Omb_Arg_lookup(e, Omb_lit("-a")), Omb_Core_Not_found);
  EXPECT_EQ(Omb_Arg_lookup(e, Omb_lit(""))->tag, Call_spec::tag_value);
}

// Starts from an empty buffer for each call, so the result holds just one item and its
// description. The 16 is only a starting capacity.
std::string justify(int indent, int margin, const std::string &item, const std::string &desc) {
  buffer_t b = Omb_Buffer_create(16);
  Omb_Arg_Justify_justify_b(b, indent, margin, Omb_cstring(item.c_str()), Omb_cstring(desc.c_str()));
  return content(Omb_Buffer_contents(b));
}

TEST(Arg, Justify) {
  // Seven words of nine letters with six blanks between them make 69 characters, more than the 60
  // columns between indent 12 and margin 72.
  std::string words9;
  for (int i = 0; i < 7; ++i) {
    if (i) words9 += ' ';
    words9.append(9, static_cast<char>('a' + i));
  }
  // Six words and five blanks are 59 characters, which fit in 60 columns; the seventh word would
  // need 69 and moves to the next line.
  std::string line1 = words9.substr(0, 59), word7 = std::string(9, 'g');
  struct J {
    std::string item, desc, want;
  };
  const J cases[] = {
      {"12345678901", "d", "12345678901 d\n"},                 // 11 characters, one blank
      {"123456789012", "d", "123456789012\n            d\n"},  // 12: a new line
      {"-x", "", "-x"},                                        // no description, no newline
      {"-w", words9, "-w" + std::string(10, ' ') + line1 + "\n" + std::string(12, ' ') + word7 + "\n"},
      {"-w", std::string(70, 'z'), "-w" + std::string(10, ' ') + std::string(70, 'z') + "\n"},
      {"-w", "a   b", "-w          a   b\n"},
  };
  for (auto &c : cases) EXPECT_EQ(justify(12, 72, c.item, c.desc), c.want) << c.item << " / " << c.desc;
  // The item "i" leaves no room before column 0, so the description starts on a new line. Within 5
  // columns "ab cd" is still split, because the blank after it is at index 5, not below it.
  EXPECT_EQ(justify(-3, 5, "i", "ab cd ef"), "i\nab\ncd\nef\n") << "a negative indent counts as 0";
  EXPECT_EQ(justify(2, -1, "", "ab cd"), "  ab\n  cd\n") << "a negative margin counts as 0";
}

// Omb_Arg_Justify_break_line appends one line to the buffer and returns the text still to be
// printed, null when none is left. It breaks at the last blank whose index is below w, or at the
// first blank after that if there is none. In "ab cd ef" the blanks are at 2 and 5, so w = 6 gives
// "ab cd" and w = 5 gives "ab".
TEST(Arg, BreakLine) {
  struct B {
    int w;
    const char *s, *line, *rest;
  };
  const B cases[] = {
      {10, "short", "short", nullptr}, {5, "short", "short", nullptr},  // w not above the length: broken at the end of the text
      {6, "ab cd ef", "ab cd", "ef"},  {5, "ab cd ef", "ab", "cd ef"}, {3, "ab cd", "ab", "cd"},
      {2, "abc def", "abc", "def"},  // an overlong word stays whole
      {4, "ab   cd", "ab ", "cd"},   // the last blank below w breaks; the blanks after it are skipped
      {3, "ab   ", "ab", nullptr},     {0, "ab cd", "ab", "cd"},       {2, " ab", "", "ab"},
  };
  for (auto &c : cases) {
    buffer_t b = Omb_Buffer_create(8);
    string_t rest = Omb_Arg_Justify_break_line(b, c.w, Omb_cstring(c.s));
    EXPECT_EQ(content(Omb_Buffer_contents(b)), c.line) << c.w << " " << c.s;
    // A null rest is checked with is_null, because comparing contents might not tell it from an
    // empty string.
    if (c.rest)
      EXPECT_EQ(content(rest), c.rest) << c.w << " " << c.s;
    else
      EXPECT_TRUE(rest.is_null()) << c.w << " " << c.s;
  }
}

TEST(Arg, UsageOfTheDocumentationToolsTable) {
  // The unary plus turns a lambda without captures into the plain function pointer that the specs
  // take.
  auto noop_s = +[](string_t) {};
  auto noop_i = +[](int) {};
  list_t<argoption_t *> o =
      opts({Omb_Arg_option(Omb_lit("-ombrane"), 0, Omb_lit(" <file>"), Omb_Arg_StringArg_spec(noop_s),
                           Omb_lit("Use <file> as the ombrane compiler")),
            Omb_Arg_option(Omb_lit("-w"), 0, Omb_lit(" <width>"), Omb_Arg_IntArg_spec(noop_i),
                           Omb_lit("Use <width> as the max width for printing declarations")),
            Omb_Arg_option(Omb_lit("-D"), 1, Omb_lit("<name>[=<value>]"), Omb_Arg_FlagName_spec(noop_s),
                           Omb_lit("Pass definition to preprocessor")),
            Omb_Arg_option(Omb_lit("-I"), 1, Omb_lit("<dir>"), Omb_Arg_FlagName_spec(noop_s),
                           Omb_lit("Add to the list of directories to search for include files")),
            Omb_Arg_option(Omb_lit("-B"), 1, Omb_lit("<file>"), Omb_Arg_FlagName_spec(noop_s),
                           Omb_lit("Add to the list of directories to search for compiler files"))});
  auto r = run_in_child([&] {
    Omb_Arg_usage(o, Omb_lit("Usage: ombdoc [options] file1 file2 ...\nOptions:"));
    return 0;
  });
  EXPECT_EQ(r.err,
            "Usage: ombdoc [options] file1 file2 ...\n"
            "Options:\n"
            "-ombrane <file>\n"
            "            Use <file> as the ombrane compiler\n"
            "-w <width>  Use <width> as the max width for printing declarations\n"
            "-D<name>[=<value>]\n"
            "            Pass definition to preprocessor\n"
            "-I<dir>     Add to the list of directories to search for include files\n"
            "-B<file>    Add to the list of directories to search for compiler files\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
