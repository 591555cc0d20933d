// Formatted input: integer, floating, string, scan-set and character conversions, failures and sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child.h"
#include "scanf.h"

namespace {

// Stops at the first NUL or after size() bytes, so a buffer filled without a terminator is still
// read only within its bounds, and a null string, whose size is 0, gives an empty result.
std::string content(string_t s) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && s.curr[i]; ++i) out += s.curr[i];
  return out;
}

// Runs the engine over *in, which advances by what the scan took.
int scan_from(string_t *in, const char *f, scanarg_t dest) {
  // The address of the caller's string is the source handed to the three callbacks, which is how a
  // test can look at in.curr afterwards and see what was given back. The last argument is the
  // error word; null means none is wanted.
  return Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, in, Omb_cstring(f),
                         Omb_sargs::of({dest}), nullptr);
}

// One row of the integer table. The value is compared only when ret is 1, but rest is compared for
// failing rows too, so a failure must also leave the input where the row says.
struct IntCase {
  const char *in;
  const char *f;
  int ret;
  int v;             // the stored value when ret is 1
  const char *rest;  // what the string source has left
};

TEST(Scanf, IntegerConversions) {
  // The return value has three outcomes: 1 when a number is stored, 0 when the input does not
  // match, -1 when it ends before a conversion can start. White space skipped before such an end
  // stays consumed, so three blanks leave nothing. A prefix without digits falls back to its zero:
  // "0x" under %x stores 0 and gives the x back. For 4294967295 under %u the stored 32 bits are
  // all ones, which the int destination shows as -1.
  const IntCase cases[] = {
      {"42", "%d", 1, 42, ""},
      {" \t-7", "%d", 1, -7, ""},
      {"abc", "%d", 0, 0, "abc"},
      {"", "%d", -1, 0, ""},
      {"   ", "%d", -1, 0, ""},
      {"12abc", "%d", 1, 12, "abc"},
      {"-", "%d", 0, 0, "-"},  // the sign is given back
      {"+5", "%d", 1, 5, ""},
      {"--5", "%d", 0, 0, "--5"},
      {"0x1A", "%i", 1, 26, ""},
      {"0X1a", "%i", 1, 26, ""},
      {"0x1A", "%x", 1, 26, ""},
      {"1A", "%x", 1, 26, ""},
      {"017", "%i", 1, 15, ""},
      {"019", "%i", 1, 1, "9"},  // octal stops at 9
      {"-12", "%i", 1, -12, ""},
      {"0x", "%x", 1, 0, "x"},
      {"0xg", "%i", 1, 0, "xg"},
      {"00x1", "%x", 1, 0, "x1"},  // a second 0 ends the prefix
      {"0x1A", "%d", 1, 0, "x1A"},
      {"777", "%o", 1, 511, ""},
      {"78", "%o", 1, 7, "8"},
      {"4294967295", "%u", 1, -1, ""},
      {"-1", "%u", 1, -1, ""},
      {"99999999999", "%d", 1, 2147483647, ""},  // the C conversion saturates
      {"-99999999999", "%d", 1, -2147483647 - 1, ""},
      {"12345", "%3d", 1, 123, "45"},
      {"12", "%ld", 1, 12, ""},
      {"12", "%D", 1, 12, ""},
      {"12", "%Z", 1, 12, ""},  // an unknown conversion reads as d
      {"ff", "%p", 1, 255, ""},
      {"5", "%0d", 1, 5, ""},
  };
  for (auto &c : cases) {
    // Set anew for each row, so a number left by an earlier row cannot pass for this one's result.
    int v = 0;
    string_t in = Omb_cstring(c.in);
    EXPECT_EQ(scan_from(&in, c.f, Omb_IntPtr_sa(&v)), c.ret) << c.in << " with " << c.f;
    if (c.ret == 1) {
      EXPECT_EQ(v, c.v) << c.in << " with " << c.f;
    }
    EXPECT_STREQ(in.curr, c.rest) << c.in << " with " << c.f;
  }
}

TEST(Scanf, SeveralFieldsAndSuppression) {
  int a = 0, b = 0;
  // The width ends the first field after 123, and the second conversion goes on directly at the 4;
  // no separator is needed between them.
  EXPECT_EQ(Omb_sscanf(Omb_lit("123456"), Omb_lit("%3d%d"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&b)), 2);
  EXPECT_EQ(a, 123);
  EXPECT_EQ(b, 456);
  EXPECT_EQ(Omb_sscanf(Omb_lit("5"), Omb_lit("%*d")), 0) << "suppressed conversions are not counted";
  EXPECT_EQ(Omb_sscanf(Omb_lit("1 2"), Omb_lit("%*d %d"), Omb_IntPtr_sa(&a)), 1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(Omb_sscanf(Omb_lit("7,8"), Omb_lit("%d,%d"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&b)), 2);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(Omb_sscanf(Omb_lit("7;8"), Omb_lit("%d,%d"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&b)), 1)
      << "a literal that does not match";
  // An end of input gives -1 only while nothing has been assigned. Here 7 is already stored, so
  // the count 1 is returned, just as for the mismatch above.
  EXPECT_EQ(Omb_sscanf(Omb_lit("7"), Omb_lit("%d,%d"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&b)), 1)
      << "the input ends at a literal";
  EXPECT_EQ(Omb_sscanf(Omb_lit("50%"), Omb_lit("%d%%"), Omb_IntPtr_sa(&a)), 1);
  EXPECT_EQ(Omb_sscanf(Omb_lit("x"), Omb_lit("y")), 0);
  // Unlike the mismatch of x with y, which returns 0, an empty input at a literal is an end before
  // any assignment and returns -1.
  EXPECT_EQ(Omb_sscanf(Omb_lit(""), Omb_lit("y")), -1);
  // White space in the format matches any amount in the input, also less than the format has: two
  // blanks here against one.
  EXPECT_EQ(Omb_sscanf(Omb_lit("4 "), Omb_lit("%d  "), Omb_IntPtr_sa(&a)), 1);
}

TEST(Scanf, ShortDestinations) {
  short h = 0;
  unsigned short uh = 0;
  unsigned u = 0;
  // 65537 is 0x10001, whose low 16 bits are 1.
  EXPECT_EQ(Omb_sscanf(Omb_lit("65537"), Omb_lit("%hd"), Omb_ShortPtr_sa(&h)), 1);
  EXPECT_EQ(h, 1) << "truncated to 16 bits";
  EXPECT_EQ(Omb_sscanf(Omb_lit("65535"), Omb_lit("%hu"), Omb_UShortPtr_sa(&uh)), 1);
  EXPECT_EQ(uh, 65535);
  EXPECT_EQ(Omb_sscanf(Omb_lit("123"), Omb_lit("%lu"), Omb_UIntPtr_sa(&u)), 1);
  EXPECT_EQ(u, 123u);
}

TEST(Scanf, BadSpecifications) {
  int a = 0;
  // The parts of a specification have a fixed order: star, width, then at most one size letter.
  // Each entry breaks it, with a star after the width or size letter, a width after the size
  // letter, or a second size letter.
  const char *bad[] = {"%3*d", "%hhd", "%lhd", "%h3d", "%Lld", "%l*d"};
  for (const char *f : bad) {
    int err = 0;
    string_t in = Omb_lit("12");
    EXPECT_EQ(Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &in, Omb_cstring(f),
                              Omb_sargs::of({Omb_IntPtr_sa(&a)}), &err),
              0)
        << f;
    // The return value 0 alone does not show that the scan failed; the error word does, with the
    // same 2 that a matching failure gives.
    EXPECT_EQ(err, 2) << f;
  }
  EXPECT_EQ(Omb_sscanf(Omb_lit("1 2"), Omb_lit("%d %hhd"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&a)), 1)
      << "a bad conversion returns what was assigned";
  // Here the count is not returned, although the %d before the lone percent sign matches 12.
  EXPECT_EQ(Omb_sscanf(Omb_lit("12"), Omb_lit("%d%"), Omb_IntPtr_sa(&a)), -1) << "a NUL as the conversion";
}

TEST(Scanf, ErrorWord) {
  // The error word reads as two bits: 1 for the end of input reached, 2 for a failure, and 3 for
  // both together.
  int a = 0, err = 0;
  string_t in = Omb_lit("12");
  EXPECT_EQ(Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &in, Omb_lit("%d"),
                            Omb_sargs::of({Omb_IntPtr_sa(&a)}), &err),
            1);
  EXPECT_EQ(err, 1) << "the input ended, no failure";
  // Cleared because the scan before left 1 here, which could otherwise be taken for this scan's
  // result.
  err = 0;
  in = Omb_lit("12 x");
  Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &in, Omb_lit("%d"),
                  Omb_sargs::of({Omb_IntPtr_sa(&a)}), &err);
  // The blank after 12 ends the number, so the scan neither meets the end of the input nor fails.
  EXPECT_EQ(err, 0);
  in = Omb_lit("x");
  Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &in, Omb_lit("%d"),
                  Omb_sargs::of({Omb_IntPtr_sa(&a)}), &err);
  EXPECT_EQ(err, 2) << "a matching failure";
  err = 0;
  in = Omb_lit("");
  EXPECT_EQ(Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &in, Omb_lit("%d"),
                            Omb_sargs::of({Omb_IntPtr_sa(&a)}), &err),
            -1);
  EXPECT_EQ(err, 3) << "an input failure at the end";
  EXPECT_EQ(in.curr, Omb_lit("").curr) << "the engine's own source advances only by what it took";
}

// One row of the floating table. The format is the same %lf for each row, so only the input, the
// result and the remainder vary.
struct FloatCase {
  const char *in;
  int ret;
  double v;
  const char *rest;
};

TEST(Scanf, FloatingConversions) {
  // An exponent counts only once a digit follows it. "-1.5e2x" gives -150 and leaves x, while
  // "1e+" gives 1 and leaves "e+", so the source has to take back two characters in a row, not
  // just one.
  const FloatCase cases[] = {
      {"3.25", 1, 3.25, ""},   {"-1.5e2x", 1, -150, "x"}, {"1e", 1, 1, "e"},   // the exponent letter goes back
      {"1e+", 1, 1, "e+"},                                                     // with its sign
      {"2.5E-1", 1, 0.25, ""}, {".5", 1, 0.5, ""},        {"-.", 0, 0, "-."},  // no digits: everything goes back
      {"+", 0, 0, "+"},        {"1.2.3", 1, 1.2, ".3"},   {"7", 1, 7, ""},    {"e5", 0, 0, "e5"},
  };
  for (auto &c : cases) {
    double d = 0;
    string_t in = Omb_cstring(c.in);
    EXPECT_EQ(scan_from(&in, "%lf", Omb_DoublePtr_sa(&d)), c.ret) << c.in;
    if (c.ret == 1) {
      EXPECT_DOUBLE_EQ(d, c.v) << c.in;
    }
    EXPECT_STREQ(in.curr, c.rest) << c.in;
  }
  float f = 0;
  EXPECT_EQ(Omb_sscanf(Omb_lit("0.5"), Omb_lit("%f"), Omb_FloatPtr_sa(&f)), 1);
  // 0.5, like 1.25 and 123 below, has an exact binary form, so plain equality is enough.
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(Omb_sscanf(Omb_lit("1.25"), Omb_lit("%g"), Omb_FloatPtr_sa(&f)), 1);
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(Omb_sscanf(Omb_lit("12345"), Omb_lit("%3f"), Omb_FloatPtr_sa(&f)), 1);
  EXPECT_EQ(f, 123.0f);
}

TEST(Scanf, StringsIntoBuffers) {
  string_t buf = Omb_Core_new_string(8);
  EXPECT_EQ(Omb_sscanf(Omb_lit("hello world"), Omb_lit("%s"), Omb_CharPtr_sa(buf)), 1);
  // Both strings are built with a length of 6, which makes the NUL after hello part of the
  // comparison.
  EXPECT_EQ(std::string(buf.curr, 6), std::string("hello\0", 6));

  string_t a = Omb_Core_new_string(8), b = Omb_Core_new_string(8);
  // %s skips leading white space itself, so the tab separates the two fields without a blank in
  // the format.
  EXPECT_EQ(Omb_sscanf(Omb_lit("  ab\tcd "), Omb_lit("%s%s"), Omb_CharPtr_sa(a), Omb_StringPtr_sa(b)), 2);
  EXPECT_EQ(content(a), "ab");
  EXPECT_EQ(content(b), "cd");

  // Eight characters fill a CharPtr buffer of 8 and leave no room for the NUL.
  string_t c = Omb_Core_new_string(8);
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcdefgh"), Omb_lit("%s"), Omb_CharPtr_sa(c)), -1);
  // A StringPtr buffer keeps its last byte back: seven characters are too many.
  string_t d = Omb_Core_new_string(8);
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcdefg"), Omb_lit("%s"), Omb_StringPtr_sa(d)), -1);
  EXPECT_EQ(d.curr[7], 0) << "the kept-back byte is never written";
  // Six characters and their NUL take exactly the seven bytes that a StringPtr buffer of 8 offers.
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcdef"), Omb_lit("%s"), Omb_StringPtr_sa(d)), 1);
  EXPECT_EQ(content(d), "abcdef");

  string_t e = Omb_Core_new_string(8);
  // buf still holds hello from the first scan; reading back "def" depends on a NUL being stored
  // right after the new text.
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcdef"), Omb_lit("%3s%s"), Omb_CharPtr_sa(e), Omb_CharPtr_sa(buf)), 2);
  EXPECT_EQ(content(e), "abc");
  EXPECT_EQ(content(buf), "def");
  int n = 0;
  // %n stores the four characters of "skip" taken so far. Neither the suppressed string nor the
  // count adds to the return value, hence 0.
  EXPECT_EQ(Omb_sscanf(Omb_lit("skip me"), Omb_lit("%*s%n"), Omb_IntPtr_sa(&n)), 0);
  EXPECT_EQ(n, 4);
}

TEST(Scanf, ScanSets) {
  struct Case {
    const char *in, *f, *want;
  };
  // Each row must return 1 and store want. A dash is a range only between two members in ascending
  // order; in "z-a" the three characters stand for themselves. The width in "%2[a-d]" cuts the
  // field to "ab" though c would match too.
  const Case cases[] = {
      {"abc", "%[a-b]", "ab"},
      {"abcxyz", "%[^x]", "abc"},
      {"]]a", "%[]]", "]]"},  // a leading ] is a member
      {"--a", "%[-]", "--"},
      {"a-b", "%[a-]", "a-"},          // a trailing - is a member
      {"abcde", "%[a-c-e]", "abcde"},  // a-c-e is a to e
      {"ab", "%[a-a]", "a"},           // a range of one
      {"z-a", "%[z-a]", "z-a"},        // a reversed range is z, - and a
      {"abcd", "%2[a-d]", "ab"},
      {"ab", "%[ab", "ab"},                    // the format ends inside the set
      {"\xe9t\xe9", "%[\xe9t]", "\xe9t\xe9"},  // bytes above 127 are ordinary members
      {"a b", "%[a ]", "a "},
  };
  for (auto &c : cases) {
    string_t buf = Omb_Core_new_string(16);
    EXPECT_EQ(Omb_sscanf(Omb_cstring(c.in), Omb_cstring(c.f), Omb_CharPtr_sa(buf)), 1) << c.f;
    EXPECT_EQ(content(buf), c.want) << c.f;
  }
  string_t buf = Omb_Core_new_string(16);
  EXPECT_EQ(Omb_sscanf(Omb_lit("xyz"), Omb_lit("%[a-c]"), Omb_CharPtr_sa(buf)), 0) << "no character taken";
  EXPECT_EQ(Omb_sscanf(Omb_lit(" a"), Omb_lit("%[a]"), Omb_CharPtr_sa(buf)), 0) << "no white space skipped";
  // The suppressed set takes x and y without using up a destination, so buf receives the z and
  // only that conversion is counted.
  EXPECT_EQ(Omb_sscanf(Omb_lit("xyz"), Omb_lit("%*[xy]%[z]"), Omb_CharPtr_sa(buf)), 1);
  EXPECT_EQ(content(buf), "z");
  EXPECT_EQ(Omb_sscanf(Omb_lit("q"), Omb_lit("%*[xy]")), 0);

  // One entry for each byte value. The array is left unset here because the call fills it, for
  // members and non-members alike.
  char tab_raw[256];
  Omb_bounded<char> tab = Omb_bounded<char>::of(tab_raw, 256);
  string_t f = Omb_lit("^a-c]rest");
  string_t after = Omb___sccl(tab, f);
  // The set text starts after the opening bracket. "^a-c]" is five characters, so the returned
  // pointer stands on the r of "rest", where the format goes on.
  EXPECT_EQ(after.curr, f.curr + 5);
  // The caret inverts the set: b lies within a to c and is out, while d and byte 200 lie outside
  // it and are in.
  EXPECT_FALSE(tab_raw['b']);
  EXPECT_TRUE(tab_raw['d']);
  EXPECT_TRUE(tab_raw[200]);
}

TEST(Scanf, Characters) {
  string_t buf = Omb_Core_new_string(4);
  EXPECT_EQ(Omb_sscanf(Omb_lit(" xy"), Omb_lit("%c"), Omb_CharPtr_sa(buf)), 1);
  EXPECT_EQ(buf.curr[0], ' ') << "white space is a character";
  EXPECT_EQ(Omb_sscanf(Omb_lit("abc"), Omb_lit("%3c"), Omb_CharPtr_sa(buf)), 1);
  // Three characters go into a buffer of 4. The fourth byte compared is the zero that was there
  // before the scan, since %c adds no terminator.
  EXPECT_EQ(std::string(buf.curr, 4), std::string("abc\0", 4)) << "no NUL stored";
  // A %c field must be filled completely: two characters for a width of 3 count as an input
  // failure, not as a shorter field.
  EXPECT_EQ(Omb_sscanf(Omb_lit("ab"), Omb_lit("%3c"), Omb_CharPtr_sa(buf)), -1) << "the input ends first";
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcdef"), Omb_lit("%5c"), Omb_CharPtr_sa(buf)), -1) << "no room in the buffer";
  int n = 0;
  EXPECT_EQ(Omb_sscanf(Omb_lit("abcd"), Omb_lit("%*2c%n"), Omb_IntPtr_sa(&n)), 0);
  EXPECT_EQ(n, 2);
}

TEST(Scanf, Counts) {
  int a = 0, n = -1;
  short h = -1;
  EXPECT_EQ(
      Omb_sscanf(Omb_lit("  12 rest"), Omb_lit("%d%n %hn"), Omb_IntPtr_sa(&a), Omb_IntPtr_sa(&n), Omb_ShortPtr_sa(&h)),
      1)
      << "counts are not assignments";
  // Skipped white space counts as taken: two blanks and two digits make 4. The blank in the format
  // then takes one more, which gives 5 for %hn.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(Omb_sscanf(Omb_lit(""), Omb_lit("%n"), Omb_IntPtr_sa(&n)), 0) << "%n needs no input";
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Omb_sscanf(Omb_lit("x"), Omb_lit("%*n")), 0);
}

TEST(Scanf, WrongDestinations) {
  int i;
  double d;
  float f;
  short h;
  string_t s = Omb_Core_new_string(4);
  struct Case {
    const char *f;
    scanarg_t arg;
    const char *msg;
  };
  // The destination's kind must fit the conversion and its size letter exactly; nothing is
  // converted, not even between float and double. The last row shows that %n follows the same
  // rule.
  const Case cases[] = {
      {"%d", Omb_StringPtr_sa(s), "scan expects int pointer"},
      {"%hd", Omb_IntPtr_sa(&i), "scan expects short pointer"},
      {"%s", Omb_IntPtr_sa(&i), "scan expects char pointer"},
      {"%c", Omb_DoublePtr_sa(&d), "scan expects char pointer"},
      {"%lf", Omb_FloatPtr_sa(&f), "scan expects double pointer"},
      {"%f", Omb_DoublePtr_sa(&d), "scan expects float pointer"},
      {"%n", Omb_ShortPtr_sa(&h), "scan expects int pointer"},
  };
  for (auto &c : cases) {
    try {
      // The input "1" would suit each of these conversions, so the exception comes from the
      // destination and not from the text.
      Omb_sscanf(Omb_lit("1"), Omb_cstring(c.f), {c.arg});
      ADD_FAILURE() << c.f << ": no exception";
    } catch (const Omb_Core_Invalid_argument &e) {
      EXPECT_EQ(content(e.msg), c.msg) << c.f;
    }
  }
  // The second %d finds no destination left and raises the bounds exception instead of returning
  // the count so far.
  EXPECT_THROW(Omb_sscanf(Omb_lit("1 2"), Omb_lit("%d %d"), Omb_IntPtr_sa(&i)), Omb_Array_bounds)
      << "more conversions than destinations";
  EXPECT_THROW(Omb_sscanf(Omb_lit("1"), Omb_lit("%d"), {nullptr}), Omb_Null_Exception);
}

TEST(Scanf, StringSource) {
  string_t s = Omb_lit("a\xff");
  string_t orig = s;
  EXPECT_EQ(Omb_string_peekc(&s), 'a');
  EXPECT_EQ(Omb_string_getc(&s), 'a');
  // As a signed char this byte would be -1, the same value that marks the end of the input.
  EXPECT_EQ(Omb_string_getc(&s), 0xff) << "read unsigned, never mistaken for the end";
  EXPECT_EQ(Omb_string_getc(&s), -1) << "the NUL ends the input";
  // Three reads moved the position by only two: reading at the NUL returns -1 and stays there, so
  // a repeated read sees the end again.
  EXPECT_EQ(s.curr, orig.curr + 2);
  // Giving a character back moves the position one step back, whatever character is passed.
  Omb_string_ungetc('x', &s);
  EXPECT_EQ(s.curr, orig.curr + 1);
  // s stands at offset 1 of a three-byte literal, so this is offset 11. The source reports that as
  // the end of input, where indexing would raise the bounds exception; the null string below is
  // treated the same way.
  string_t out = s + 10;
  EXPECT_EQ(Omb_string_getc(&out), -1) << "outside the buffer";
  string_t none;
  EXPECT_EQ(Omb_string_peekc(&none), -1);
  int v = 0;
  string_t in = Omb_lit("17");
  Omb_sscanf(in, Omb_lit("%d"), Omb_IntPtr_sa(&v));
  EXPECT_EQ(in.curr, Omb_lit("17").curr) << "the caller's string is not advanced";
}

TEST(Scanf, FileSource) {
  std::string path = temp_dir() + "/in.txt";
  write_file(path, "  41 words 2.5\n");
  file_t f = Omb_file_open(Omb_cstring(path.c_str()), Omb_lit("r"));
  int a = 0;
  double d = 0;
  string_t w = Omb_Core_new_string(16);
  // Peeking leaves the blank in the stream, so the scan that follows still starts at the beginning
  // of the file.
  EXPECT_EQ(Omb_peekc(f), ' ');
  EXPECT_EQ(Omb_fscanf(f, Omb_lit("%d%s%lf"), Omb_IntPtr_sa(&a), Omb_CharPtr_sa(w), Omb_DoublePtr_sa(&d)), 3);
  EXPECT_EQ(a, 41);
  EXPECT_EQ(content(w), "words");
  EXPECT_EQ(d, 2.5);
  // The newline has to be read to find the end of 2.5 and is then put back. Taking it here leaves
  // the file at its end, which is why the next scan returns -1.
  EXPECT_EQ(Omb_fgetc(f), '\n') << "the character after the field stays in the stream";
  EXPECT_EQ(Omb_fscanf(f, Omb_lit("%d"), Omb_IntPtr_sa(&a)), -1);
  Omb_file_close(f);

  // Omb_scanf reads standard input, so it runs in a child that is given its own. The scanned
  // number comes back as the exit status, and 100 stands for a scan that did not assign.
  auto r = run_in_child(
      [] {
        int x = 0;
        return Omb_scanf(Omb_lit("%d"), Omb_IntPtr_sa(&x)) == 1 ? x : 100;
      },
      "  23\n");
  EXPECT_EQ(r.status, 23);
}

}  // namespace
