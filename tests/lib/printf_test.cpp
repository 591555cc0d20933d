// Formatted output: flags, widths, precisions, floating conversion, bounds of the results, argument checks.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "child.h"
#include "printf.h"

namespace {

// The content of s: its bytes up to the first NUL or the end of its bound.
std::string content(string_t s) {
  std::string out;
  // The bound is tested before the character is read, since a string may fill its bound without a
  // NUL.
  for (std::size_t i = 0; i < s.size() && s.curr[i]; ++i) out += s.curr[i];
  return out;
}

std::string fmt(const char *f, Omb_parg_list args = {}) { return content(Omb_aprintf(Omb_cstring(f), args)); }

// A 3-byte buffer holding abc without a NUL.
string_t abc_no_nul() {
  // Three characters take up the whole bound, so a reader that relies on a NUL would run past the
  // end.
  string_t s = Omb_Core_new_string(3);
  s[0] = 'a', s[1] = 'b', s[2] = 'c';
  return s;
}

// v is wide enough for the negative and the unsigned cases, so one table serves both.
struct IntCase {
  const char *f;
  long long v;
  const char *want;
};

TEST(Printf, IntegerConversions) {
  // Some rows worked out: %hd keeps the low 16 bits, so 65535 becomes -1 and 65536 under %hu
  // becomes 0. %c keeps the low byte, 321 - 256 = 65, an A. In %#08x the prefix counts towards the
  // width, leaving six places for digits. With both + and blank given, the plus sign wins in
  // either order. A zero with precision 0 prints no digit at all.
  const IntCase cases[] = {
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%05d", -42, "-0042"},
      {"%.3d", 7, "007"},
      {"%.0d", 0, ""},
      {"%d", 0, "0"},
      {"%+ d", 5, "+5"},
      {"% +d", 5, "+5"},
      {"% d", 5, " 5"},
      {"%+d", -5, "-5"},
      {"%d", INT_MIN, "-2147483648"},
      {"%u", -1, "4294967295"},
      {"%ld", -3, "-3"},
      {"%D", -3, "-3"},
      {"%U", 7, "7"},
      {"%O", 8, "10"},
      {"%i", 12, "12"},
      {"%#o", 8, "010"},
      {"%#o", 0, "0"},
      {"%#.0o", 0, ""},
      {"%o", 8, "10"},
      {"%#x", 255, "0xff"},
      {"%#X", 255, "0XFF"},
      {"%#x", 0, "0"},
      {"%x", 3054, "bee"},
      {"%X", 3054, "BEE"},
      {"%p", 255, "0xff"},
      {"%p", 0, "0x0"},
      {"%10p", 255, "      0xff"},
      {"%#08x", 255, "0x0000ff"},
      {"%08.3d", 5, "     005"},  // a precision turns zero padding off
      {"%-05d|", 5, "5    |"},    // left adjustment wins over zero padding
      {"%0-5d|", 5, "5    |"},
      {"%+u", 5, "5"},  // unsigned conversions take no sign
      {"%hd", 65535, "-1"},
      {"%hu", 65536, "0"},
      {"%hx", 0x12345, "2345"},
      {"%hld", 65535, "65535"},  // long wins over short
      {"%c", 321, "A"},
      {"%3c|", 'z', "  z|"},
      {"%-3c|", 'z', "z  |"},
      {"%+c", 'z', "z"},
      {"%.5x", 255, "000ff"},
      {"%#.5x", 255, "0x000ff"},
      {"%+.3d", 7, "+007"},
      {"%8.3d|", -7, "    -007|"},
  };
  for (auto &c : cases) EXPECT_EQ(fmt(c.f, {Omb_Int_pa(c.v)}), c.want) << c.f << " of " << c.v;
}

TEST(Printf, StarWidthAndPrecision) {
  // The width, and the precision if starred, are taken from the argument list ahead of the value
  // they apply to.
  EXPECT_EQ(fmt("%*d|", {Omb_Int_pa(5), Omb_Int_pa(42)}), "   42|");
  EXPECT_EQ(fmt("%*d|", {Omb_Int_pa(-5), Omb_Int_pa(42)}), "42   |") << "a negative * width adjusts left";
  EXPECT_EQ(fmt("%0*d|", {Omb_Int_pa(-5), Omb_Int_pa(42)}), "42   |");
  EXPECT_EQ(fmt("%.*d", {Omb_Int_pa(4), Omb_Int_pa(42)}), "0042");
  EXPECT_EQ(fmt("%.*d", {Omb_Int_pa(-4), Omb_Int_pa(42)}), "42") << "a negative * precision means none";
  // The precision cuts hello to he first, then the width of 6 adds four blanks.
  EXPECT_EQ(fmt("%*.*s|", {Omb_Int_pa(6), Omb_Int_pa(2), Omb_String_pa("hello")}), "    he|");
}

TEST(Printf, StringsEndAtNulOrBound) {
  string_t s = abc_no_nul();
  EXPECT_EQ(fmt("%s", {Omb_String_pa(s)}), "abc");
  EXPECT_EQ(fmt("%.2s", {Omb_String_pa(s)}), "ab");
  EXPECT_EQ(fmt("%.9s", {Omb_String_pa(s)}), "abc");
  EXPECT_EQ(fmt("%s", {Omb_String_pa(s + 3)}), "") << "a position at the end of the bound";
  EXPECT_EQ(fmt("%s", {Omb_String_pa(string_t())}), "") << "the null string";
  EXPECT_EQ(fmt("%5s|%-5s|", {Omb_String_pa("ab"), Omb_String_pa("cd")}), "   ab|cd   |");
  // The literal's bound reaches past the inner NUL, but the conversion ends there.
  EXPECT_EQ(fmt("[%s]", {Omb_String_pa(Omb_lit("a\0b"))}), "[a]");
  EXPECT_EQ(fmt("%.0s|", {Omb_String_pa("abc")}), "|");
}

TEST(Printf, OtherCharactersAndFormatEnds) {
  // An unknown conversion character stands for itself and takes no argument; width and left
  // adjustment still apply to it, as in the rows below.
  EXPECT_EQ(fmt("%q"), "q");
  EXPECT_EQ(fmt("%%"), "%");
  EXPECT_EQ(fmt("%5%|"), "    %|");
  EXPECT_EQ(fmt("%-3q|"), "q  |");
  // A format that ends inside a conversion writes nothing for it and does not throw.
  EXPECT_EQ(fmt("abc%"), "abc") << "a lone percent sign at the end";
  EXPECT_EQ(fmt("ab%-"), "ab");
  EXPECT_EQ(fmt(""), "");
  // A format whose bound ends without a NUL: the bound ends it.
  string_t f = Omb_Core_new_string(3);
  f[0] = 'x', f[1] = '%', f[2] = 'd';
  EXPECT_EQ(content(Omb_aprintf(f, {Omb_Int_pa(7)})), "x7");
  // Starting at the third character, the percent sign is already behind, so the d is plain text.
  EXPECT_EQ(content(Omb_aprintf(f + 1 + 1)), "d");
  EXPECT_EQ(content(Omb_aprintf(string_t())), "");
}

struct FloatCase {
  const char *f;
  double v;
  const char *want;
};

TEST(Printf, FloatingConversions) {
  // The rounding is not that of a C library that sends exact ties to the even digit: there %.0f of
  // 2.5 gives 2, here 3. For %g the decimal exponent picks the style: 0.0001 has -4 and stays
  // plain, 0.00001 has -5 and gets an exponent; at the default precision of 6, 100000 stays plain
  // and 1000000, exponent 6, does not. %g drops trailing zeros unless # is given, and precision 0
  // counts as 1, so 3.7 becomes 4.
  const FloatCase cases[] = {
      {"%f", 1.5, "1.500000"},
      {"%F", 1.5, "1.500000"},
      {"%.0f", 2.5, "3"},  // a deciding digit of 5 goes up
      {"%.0f", 0.5, "1"},
      {"%.0f", 3.0, "3"},
      {"%#.0f", 3.0, "3."},
      {"%.3f", -0.0004, "0.000"},  // all digits 0: the sign is dropped
      {"%f", -0.0, "0.000000"},
      {"%.2f", -1.005, "-1.00"},
      {"%.2f", 9.999, "10.00"},  // a carry into the slot in front
      {"%.1f", 0.95, "1.0"},     // 0.95 × 10 rounds to 9.5 exactly, so the deciding digit is 5
      {"%f", 123.456, "123.456000"},
      {"%f", 0.0, "0.000000"},
      {"%8.2f|", 3.14159, "    3.14|"},
      {"%-8.2f|", 3.14159, "3.14    |"},
      {"%08.2f", -3.14159, "-0003.14"},
      {"%+.1f", 2.0, "+2.0"},
      {"% .1f", 2.0, " 2.0"},
      {"%e", 12345.678, "1.234568e+04"},
      {"%E", 12345.678, "1.234568E+04"},
      {"%e", 0.0, "0.000000e+00"},
      {"%.0e", 5.0, "5e+00"},
      {"%#.0e", 5.0, "5.e+00"},
      {"%.1e", 9.96, "1.0e+01"},  // a carry out of the first digit raises the exponent
      {"%.2e", 0.00123, "1.23e-03"},
      {"%e", 1e100, "1.000000e+100"},
      {"%.1e", 0.0996, "1.0e-01"},
      {"%.2e", 123456.0, "1.23e+05"},
      {"%.2e", 125600.0, "1.26e+05"},  // rounded by the next integer digit
      {"%e", -2.5, "-2.500000e+00"},
      {"%g", 0.00001, "1e-05"},
      {"%g", 100000.0, "100000"},
      {"%g", 1000000.0, "1e+06"},
      {"%#g", 1.0, "1.00000"},
      {"%g", 1.0, "1"},
      {"%g", 0.0, "0"},
      {"%g", 0.5, "0.5"},
      {"%g", 0.0001, "0.0001"},
      {"%g", 0.000123456, "0.000123456"},  // leading zeros are not significant
      {"%g", 123.456, "123.456"},
      {"%g", 1234567.0, "1.23457e+06"},
      {"%G", 1234567.0, "1.23457E+06"},
      {"%g", 100.0, "100"},
      {"%.3g", 3.14159, "3.14"},
      {"%.0g", 3.7, "4"},
      {"%g", 2.5e-7, "2.5e-07"},
      {"%#g", 2.5e-7, "2.50000e-07"},
      {"%10.3g|", 1234.5, "  1.23e+03|"},
      {"%g", -1.5, "-1.5"},
      {"%Lf", 0.25, "0.250000"},
  };
  for (auto &c : cases) EXPECT_EQ(fmt(c.f, {Omb_Double_pa(c.v)}), c.want) << c.f << " of " << c.v;
  // 2.125 has an exact binary form, so its third decimal is a true 5 and goes up.
  EXPECT_EQ(fmt("%.2f", {Omb_LongDouble_pa(2.125L)}), "2.13") << "a long double is formatted as a double";
}

TEST(Printf, PrecisionBeyondComputedDigits) {
  // Places beyond the digits the conversion computes are filled with zeros, and the rows below
  // check where these zeros go.
  EXPECT_EQ(fmt("%.45f", {Omb_Double_pa(1.0)}), "1." + std::string(45, '0'));
  EXPECT_EQ(fmt("%.45e", {Omb_Double_pa(1.0)}), "1." + std::string(45, '0') + "e+00")
      << "the extra zeros go before the exponent";
  EXPECT_EQ(fmt("%.40f", {Omb_Double_pa(0.5)}), "0.5" + std::string(39, '0'));
  // Precision counts significant digits for %g, so 41 means the 1 and 40 zeros.
  EXPECT_EQ(fmt("%#.41g", {Omb_Double_pa(1.0)}), "1." + std::string(40, '0'));
  EXPECT_EQ(fmt("%.45g", {Omb_Double_pa(1.0)}), "1") << "without # no extra zeros for %g";
  // The added zeros count towards the width: 2 + 41 characters leave 7 blanks of 50.
  EXPECT_EQ(fmt("%50.41f|", {Omb_Double_pa(1.0)}), "       1." + std::string(41, '0') + "|");
}

TEST(Printf, ExtremeDoublesStayInTheBuffer) {
  // The largest double has 309 integer digits; with 39 fraction digits the
  // whole text fits the conversion buffer.
  std::string big = fmt("%.39f", {Omb_Double_pa(DBL_MAX)});
  EXPECT_EQ(big.size(), 309u + 1 + 39);
  EXPECT_EQ(big.substr(0, 3), "179");
  EXPECT_EQ(fmt("%.3e", {Omb_Double_pa(DBL_MAX)}), "1.798e+308");
  EXPECT_EQ(fmt("%g", {Omb_Double_pa(DBL_MAX)}), "1.79769e+308");
  // 5e-324 is the smallest positive double; its stored value is nearer 4.94e-324, which six
  // decimals make visible.
  EXPECT_EQ(fmt("%e", {Omb_Double_pa(5e-324)}), "4.940656e-324");
  EXPECT_EQ(fmt("%f", {Omb_Double_pa(5e-324)}), "0.000000");
}

TEST(Printf, InfinitiesAndNaNs) {
  EXPECT_EQ(fmt("%f", {Omb_Double_pa(INFINITY)}), "inf");
  EXPECT_EQ(fmt("%e", {Omb_Double_pa(-INFINITY)}), "-inf");
  // The case of the conversion letter decides the case of the text.
  EXPECT_EQ(fmt("%G", {Omb_Double_pa(NAN)}), "NAN");
  EXPECT_EQ(fmt("%06f|", {Omb_Double_pa(INFINITY)}), "   inf|") << "never zero padded";
  EXPECT_EQ(fmt("%-5g|", {Omb_Double_pa(NAN)}), "nan  |");
}

TEST(Printf, CountStores) {
  // Starting values that no count below produces, so a store that did not happen would be noticed.
  std::uint32_t n = 99;
  short h = 99;
  // The count covers what was written before the directive: 3 after abc, then 5 more for the
  // padded number, so 8.
  EXPECT_EQ(fmt("abc%n%5d%hn", {Omb_IntPtr_pa(&n), Omb_Int_pa(1), Omb_ShortPtr_pa(&h)}), "abc    1");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(h, 8);
  int m = 0;
  // The directive itself writes nothing, so the return value is 0. An int pointer serves here as
  // well as the unsigned one above.
  EXPECT_EQ(Omb_printf(Omb_lit("%ln"), {Omb_IntPtr_pa(&m)}), 0);
  // Caught by hand because EXPECT_THROW would not let the message be compared; FAIL is reached if
  // nothing was thrown.
  try {
    Omb_aprintf(Omb_lit("%hn"), {Omb_IntPtr_pa(&n)});
    FAIL() << "%hn took an int pointer";
  } catch (const Omb_Core_Invalid_argument &e) {
    EXPECT_EQ(content(e.msg), "printf expected short pointer");
  }
}

struct BadArg {
  const char *f;
  parg_t arg;
  const char *msg;
};

TEST(Printf, WrongArgumentVariants) {
  // Left without a value: its address alone is passed, and %e rejects the pointer without using
  // it.
  std::uint32_t n;
  // The floating conversions also name the variant they found, the others just the one they
  // expect.
  const BadArg cases[] = {
      {"%d", Omb_String_pa("x"), "printf expected int"},
      {"%c", Omb_Double_pa(1), "printf expected int"},
      {"%*d", Omb_String_pa("x"), "printf expected int"},
      {"%.*d", Omb_String_pa("x"), "printf expected int"},
      {"%p", Omb_String_pa("x"), "printf expected int"},
      {"%f", Omb_Int_pa(1), "printf expected double but found int"},
      {"%g", Omb_String_pa("x"), "printf expected double but found string"},
      {"%e", Omb_IntPtr_pa(&n), "printf expected double but found unsigned long *"},
      {"%s", Omb_Int_pa(1), "printf expected string"},
      {"%n", Omb_Int_pa(1), "printf expected int pointer"},
      {"%hn", Omb_Int_pa(1), "printf expected short pointer"},
  };
  for (auto &c : cases) {
    try {
      Omb_aprintf(Omb_cstring(c.f), {c.arg});
      // Unlike FAIL this does not leave the function, so the remaining rows still run.
      ADD_FAILURE() << c.f << ": no exception";
    } catch (const Omb_Core_Invalid_argument &e) {
      EXPECT_EQ(content(e.msg), c.msg) << c.f;
    }
  }
}

// These names appear in the error texts of the floating conversions, so a change here changes
// those messages.
TEST(Printf, VariantNames) {
  short h;
  std::uint32_t n;
  EXPECT_EQ(content(Omb_parg2string(Omb_String_pa("x"))), "string");
  EXPECT_EQ(content(Omb_parg2string(Omb_Int_pa(1))), "int");
  EXPECT_EQ(content(Omb_parg2string(Omb_Double_pa(1))), "double");
  EXPECT_EQ(content(Omb_parg2string(Omb_LongDouble_pa(1))), "long double");
  EXPECT_EQ(content(Omb_parg2string(Omb_ShortPtr_pa(&h))), "short *");
  EXPECT_EQ(content(Omb_parg2string(Omb_IntPtr_pa(&n))), "unsigned long *");
}

TEST(Printf, MissingAndSurplusArguments) {
  // The second %d reads beyond the argument list, which fails its bounds check instead of reading
  // stray memory.
  EXPECT_THROW(Omb_aprintf(Omb_lit("%d %d"), {Omb_Int_pa(1)}), Omb_Array_bounds);
  // The star uses up the single argument, so nothing is left for the value.
  EXPECT_THROW(Omb_aprintf(Omb_lit("%*d"), {Omb_Int_pa(1)}), Omb_Array_bounds);
  EXPECT_EQ(fmt("%d", {Omb_Int_pa(1), Omb_Int_pa(2)}), "1") << "surplus arguments are ignored";
  // An argument that is present but null gives another exception than one that is absent.
  EXPECT_THROW(Omb_aprintf(Omb_lit("%d"), {nullptr}), Omb_Null_Exception);
  // The v forms read from the array's current position.
  parg_t arr[] = {Omb_Int_pa(1), Omb_Int_pa(2)};
  Omb_pargs args = Omb_pargs::of(arr, 2);
  // Moving the array one step on makes its second element the first argument.
  EXPECT_EQ(content(Omb_vaprintf(Omb_lit("%d"), args + 1)), "2");
}

TEST(Printf, AprintfBound) {
  string_t s = Omb_aprintf(Omb_lit("%d"), {Omb_Int_pa(123)});
  // Three digits and two NULs: the bound is the length of the text plus 2, which gives 2 for the
  // empty text below and 5 for a-b.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(std::string(s.curr, 5), std::string("123\0\0", 5));
  EXPECT_EQ(Omb_aprintf(Omb_lit("")).size(), 2u);
  Omb_Region_scope r;
  string_t t = Omb_rprintf(r, Omb_lit("%s-%s"), Omb_String_pa("a"), Omb_String_pa("b"));
  EXPECT_EQ(content(t), "a-b");
  EXPECT_EQ(t.size(), 5u);
}

TEST(Printf, AprintfReadsArgumentsTwice) {
  std::uint32_t n = 0;
  EXPECT_EQ(fmt("ab%ncd", {Omb_IntPtr_pa(&n)}), "abcd");
  // If the count ran on through a second pass over the format, n would be 4 + 2 = 6.
  EXPECT_EQ(n, 2u);
}

TEST(Printf, SnprintfLimits) {
  string_t buf = Omb_Core_new_string(10);
  // Text that is cut gives -1, not the length it needed, yet its beginning is stored. The zero
  // found after abc belongs to the fresh buffer.
  EXPECT_EQ(Omb_snprintf(buf, 3, Omb_lit("abcdef")), -1);
  EXPECT_EQ(std::string(buf.curr, 4), std::string("abc\0", 4)) << "the first n characters, no NUL";

  buf = Omb_Core_new_string(10);
  // Filled with x so that a NUL written by snprintf can be told from the zeros of a new buffer.
  for (int i = 0; i < 10; ++i) buf[i] = 'x';
  EXPECT_EQ(Omb_snprintf(buf, 5, Omb_lit("%d"), Omb_Int_pa(42)), 2);
  EXPECT_EQ(std::string(buf.curr, 4), std::string("42\0x", 4)) << "a NUL right after the text";

  // Exactly n characters in a larger buffer: the NUL still fits at s[n].
  EXPECT_EQ(Omb_snprintf(buf, 3, Omb_lit("abc")), 3);
  EXPECT_EQ(std::string(buf.curr, 4), std::string("abc\0", 4));

  // An n beyond the buffer's bound: the write past the bound fails its check.
  string_t small = Omb_Core_new_string(2);
  // n is 10 but the buffer has room for 2, and the bound decides: a and b go in, c throws.
  EXPECT_THROW(Omb_snprintf(small, 10, Omb_lit("abcd")), Omb_Array_bounds);
  EXPECT_EQ(std::string(small.curr, 2), "ab") << "the characters before the failing one are stored";
  // A new buffer, because the last one already holds text and would hide what this call stores.
  small = Omb_Core_new_string(2);
  EXPECT_THROW(Omb_snprintf(small, 10, Omb_lit("%s"), Omb_String_pa("xyz")), Omb_Array_bounds);
  EXPECT_EQ(std::string(small.curr, 2), "xy") << "a string argument too";
}

TEST(Printf, SprintfThatFillsTheBufferExactly) {
  // The text takes the whole bound; the end of the bound terminates it.
  string_t buf = Omb_Core_new_string(3);
  // With bound 3 there is no room for a NUL, and this still counts as success. Readers of the
  // buffer must therefore respect the bound, as content does.
  EXPECT_EQ(Omb_sprintf(buf, Omb_lit("%d"), Omb_Int_pa(123)), 3);
  EXPECT_EQ(std::string(buf.curr, 3), "123");
  EXPECT_EQ(content(buf), "123");
  // One character more than the bound is reported as -1 and does not throw, unlike snprintf with
  // too large an n.
  EXPECT_EQ(Omb_sprintf(buf, Omb_lit("%d"), Omb_Int_pa(1234)), -1);
  EXPECT_EQ(Omb_sprintf(buf, Omb_lit("%d"), Omb_Int_pa(12)), 2);
  // The third place held a 3 before, so the NUL here was written by the call.
  EXPECT_EQ(std::string(buf.curr, 3), std::string("12\0", 3));
  EXPECT_EQ(Omb_sprintf(string_t(), Omb_lit("")), 0) << "an empty text needs no room";
}

TEST(Printf, SinksAndHelpers) {
  int taken = 0;
  // A sink that accepts three characters and refuses from the fourth on with -1. The unary plus
  // turns the lambda into a plain function pointer.
  auto counting = +[](int, int *n) { return ++*n > 3 ? -1 : 1; };
  // Returns how many characters the sink accepted, 3 of the 5 asked for.
  EXPECT_EQ(Omb__IO_padn(counting, &taken, 'x', 5), 3);
  // The refused call was counted too, so the counter has to be reset for the sink to accept again.
  taken = 0;
  EXPECT_EQ(Omb__IO_padn(counting, &taken, 'x', -2), 0);
  // The counter is still 0, as a negative padding count takes no character.
  EXPECT_EQ(Omb__IO_nzsputn(counting, &taken, Omb_lit("ab\0cd"), 5), 2) << "stops at the NUL";
  taken = 0;
  EXPECT_EQ(Omb__IO_nzsputn(counting, &taken, abc_no_nul(), 9), 3) << "stops at the bound";
  taken = 0;
  // One refusal makes the whole result -1; the characters accepted before it are not reported.
  EXPECT_EQ(Omb__IO_vfprintf(counting, &taken, Omb_lit("abcdef"), Omb_pargs()), -1);
  taken = 0;
  // Four blanks come before the digit and the sink refuses the fourth, so a short count from the
  // padding must also turn into -1.
  EXPECT_EQ(Omb__IO_vfprintf(counting, &taken, Omb_lit("%5d"), Omb_pargs::of({Omb_Int_pa(1)})), -1)
      << "a refusal inside the padding";
  EXPECT_EQ(Omb_putc_void('x', nullptr), 1);

  string_t s = Omb_lit("hello");
  EXPECT_EQ(Omb_my_memchr(s, 'l', 10).curr, s.curr + 2);
  // The limit of 2 covers h and e, while the first l is at index 2.
  EXPECT_TRUE(Omb_my_memchr(s, 'l', 2).is_null());
  // The limit of 100 exceeds the string, and the search ends at its bound.
  EXPECT_TRUE(Omb_my_nzmemchr(s, 'z', 100).is_null());
  EXPECT_EQ(Omb_my_nzmemchr(s, 0, 100).curr, s.curr + 5) << "the literal's NUL is within its bound";
}

TEST(Printf, FilesAndStandardOutput) {
  auto r = run_in_child([] {
    int a = Omb_printf(Omb_lit("%s=%d\n"), Omb_String_pa("x"), Omb_Int_pa(3));
    int b = Omb_fprintf(Omb_stderr, Omb_lit("%5.1f|\n"), {Omb_Double_pa(2.25)});
    // Flushed here so the text is out before the lambda returns, however the child process ends.
    Omb_fflush(Omb_stdout);
    // Packs both counts into one exit status: 4 characters for x=3 and its newline, 7 for the
    // second line, so 4 * 10 + 7 = 47.
    return a * 10 + b;
  });
  EXPECT_EQ(r.out, "x=3\n");
  EXPECT_EQ(r.err, "  2.3|\n");
  EXPECT_EQ(r.status, 47);
}

TEST(Printf, FilesGetTheSameTextAsStrings) {
  // A file takes literal runs and string arguments whole; what arrives must
  // be what the string sink makes of the same format, counts included.
  struct Case {
    const char *f;
    Omb_parg_list args;
  };
  // Each text stays below 256 characters, so its count fits an exit status.
  const Case cases[] = {
      {"plain text only", {}},
      {"%s|%8s|%-6s|%.2s|%s",
       {Omb_String_pa("abc"), Omb_String_pa("right"), Omb_String_pa("left"), Omb_String_pa("cut"), Omb_String_pa("")}},
      {"a%cb%5.2fc%08.3e%%d%-4d|%#x",
       {Omb_Int_pa('Z'), Omb_Double_pa(3.14159), Omb_Double_pa(-12.5), Omb_Int_pa(7), Omb_Int_pa(255)}},
      {"[%s] a string without a NUL ends at its bound", {Omb_String_pa(abc_no_nul())}},
  };
  for (auto &c : cases) {
    // The expected text is made by the string sink, so the two ways of writing are compared with
    // each other and not with fixed strings.
    std::string want = content(Omb_aprintf(Omb_cstring(c.f), c.args));
    auto r = run_in_child([&] {
      int n = Omb_printf(Omb_cstring(c.f), c.args);
      Omb_fflush(Omb_stdout);
      return n;
    });
    EXPECT_EQ(r.out, want) << c.f;
    EXPECT_EQ(r.status, static_cast<int>(want.size())) << "the count of " << c.f;
  }
  EXPECT_THROW(Omb_fprintf(nullptr, Omb_lit("x")), Omb_Null_Exception) << "a null file fails as one character would";
  EXPECT_EQ(Omb_fprintf(nullptr, Omb_lit("")), 0) << "nothing to write touches no file";
}

}  // namespace
