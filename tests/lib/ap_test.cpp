// Big integers: signed arithmetic, truncating division, powers, shifts, bitwise operations and text.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "ap.h"
#include "child.h"

namespace {

// Builds integers from ints or text, runs one operation and compares the result's text with a
// known answer or with machine arithmetic. Some tests read sign and ndigits directly, to pin the
// stored form as well as the text. Calls that break a precondition run in a child process, so the
// test itself survives to check the exit status and error output.
ap_t I(int n) { return Omb_AP_fromint(n); }
ap_t S(const char *s, int base = 10) { return Omb_AP_fromstr(Omb_cstring(s), base); }
// Reading from curr as a C string stops at the first zero byte, so spare bytes at the end of the
// buffer do not show.
std::string str(ap_t x, int base = 10) { return Omb_AP_tostr(x, base).curr; }

TEST(AP, SharedConstantsComeWithTheFirstNumber) {
  // This must come before the constants are read, since making a number is what is expected to set
  // them up.
  ap_t x = I(5);
  ASSERT_NE(Omb_AP_zero, nullptr);
  ASSERT_NE(Omb_AP_one, nullptr);
  EXPECT_EQ(str(Omb_AP_zero), "0");
  EXPECT_EQ(str(Omb_AP_one), "1");
  EXPECT_EQ(Omb_AP_toint(x), 5);
}

TEST(AP, ArithmeticAgreesWithMachineIntegers) {
  struct Case {
    long long x, y;
  };
  // The pairs aim at digit and range limits: 255 + 1 carries into a second base-256 digit, and
  // INT_MIN / -1 is 2147483648, too big for int. Expected values are computed in long long, where
  // they all fit. No y is zero, because each pair is also divided.
  const Case cases[] = {{7, 2},        {-7, 2},          {7, -2},   {-7, -2},       {0, 5},       {5, 5},
                        {-5, 5},       {255, 1},         {256, -1}, {65535, 65537}, {INT_MIN, 1}, {INT_MAX, INT_MAX},
                        {INT_MIN, -1}, {123456, -654321}};
  for (auto &c : cases) {
    ap_t x = I(static_cast<int>(c.x)), y = I(static_cast<int>(c.y));
    EXPECT_EQ(str(Omb_AP_add(x, y)), std::to_string(c.x + c.y)) << c.x << "+" << c.y;
    EXPECT_EQ(str(Omb_AP_sub(x, y)), std::to_string(c.x - c.y)) << c.x << "-" << c.y;
    EXPECT_EQ(str(Omb_AP_mul(x, y)), std::to_string(c.x * c.y)) << c.x << "*" << c.y;
    EXPECT_EQ(str(Omb_AP_div(x, y)), std::to_string(c.x / c.y)) << c.x << "/" << c.y;
    EXPECT_EQ(str(Omb_AP_mod(x, y)), std::to_string(c.x % c.y)) << c.x << "%" << c.y;
    // Only the sign of the comparison is checked here, not its size.
    int cmp = Omb_AP_cmp(x, y);
    EXPECT_EQ(cmp < 0, c.x < c.y) << c.x << " cmp " << c.y;
    EXPECT_EQ(cmp == 0, c.x == c.y) << c.x << " cmp " << c.y;
    EXPECT_EQ(str(Omb_AP_neg(x)), std::to_string(-c.x));
    EXPECT_EQ(str(Omb_AP_abs(x)), std::to_string(c.x < 0 ? -c.x : c.x));
  }
}

TEST(AP, LargeNumbersRoundTrip) {
  // A fixed seed gives the same numbers on each run.
  std::mt19937_64 rng(5);
  for (int t = 0; t < 300; ++t) {
    // The shift leaves 30 bits, so a lies from -2^29 to 2^29 - 1. The next line leaves 29 bits and
    // adds one, so b is at least 1 and can be a divisor.
    long long a = static_cast<long long>(rng() >> 34) - (1LL << 29);
    long long b = static_cast<long long>(rng() >> 35) + 1;
    ap_t x = I(static_cast<int>(a)), y = I(static_cast<int>(b));
    ap_t p = Omb_AP_mul(Omb_AP_mul(x, y), y);  // beyond 64 bits often
    ap_t q = Omb_AP_div(p, y);
    // As p is x * y * y, dividing by y must give x * y exactly, with remainder 0.
    EXPECT_EQ(Omb_AP_cmp(q, Omb_AP_mul(x, y)), 0) << a << " " << b;
    EXPECT_EQ(str(Omb_AP_mod(p, y)), "0");
    // Printing and parsing must undo each other in bases 10, 16 and 36, the last being the largest
    // base allowed.
    EXPECT_EQ(Omb_AP_cmp(S(str(p).c_str()), p), 0) << str(p);
    EXPECT_EQ(Omb_AP_cmp(S(str(p, 16).c_str(), 16), p), 0) << str(p, 16);
    EXPECT_EQ(Omb_AP_cmp(S(str(p, 36).c_str(), 36), p), 0) << str(p, 36);
  }
  ap_t big = S("123456789012345678901234567890");
  EXPECT_EQ(str(big), "123456789012345678901234567890");
  EXPECT_EQ(str(Omb_AP_mul(big, big)), "15241578753238836750495351562536198787501905199875019052100");
  EXPECT_EQ(str(Omb_AP_div(Omb_AP_mul(big, big), big)), "123456789012345678901234567890");
  // Subtracting the larger number must flip the sign and cancel the upper digits down to 1.
  EXPECT_EQ(str(Omb_AP_sub(big, Omb_AP_addi(big, 1))), "-1");
}

TEST(AP, EdgeCasesOfSignsAndZero) {
  // Quotients round toward zero and the remainder takes the dividend's sign: -3 * 2 + -1 gives
  // back -7.
  EXPECT_EQ(str(Omb_AP_div(I(-7), I(2))), "-3");
  EXPECT_EQ(str(Omb_AP_mod(I(-7), I(2))), "-1");
  EXPECT_EQ(str(Omb_AP_div(I(7), I(-2))), "-3");
  EXPECT_EQ(str(Omb_AP_mod(I(7), I(-2))), "1");
  // Zero must be stored with sign 1 whichever operation produced it, so the next checks reach it
  // by negation, subtraction, addition, multiplication, division and remainder.
  ap_t z = Omb_AP_neg(I(0));
  EXPECT_EQ(z->sign, 1);
  ap_t x = I(-12345);
  EXPECT_EQ(Omb_AP_sub(x, x)->sign, 1);
  EXPECT_EQ(Omb_AP_add(x, I(12345))->sign, 1);
  EXPECT_EQ(Omb_AP_mul(x, I(0))->sign, 1);
  EXPECT_EQ(Omb_AP_div(I(-1), I(2))->sign, 1) << "a zero quotient is positive";
  EXPECT_EQ(Omb_AP_mod(I(-4), I(2))->sign, 1);
  EXPECT_EQ(str(I(INT_MIN)), "-2147483648");
  // The magnitude of INT_MIN is exactly 2^31, so nothing remains after the reduction, though the
  // text above shows the number is held in full.
  EXPECT_EQ(Omb_AP_toint(I(INT_MIN)), 0) << "reduced modulo 2^31";
  EXPECT_EQ(Omb_AP_toint(I(-77)), -77);
  EXPECT_EQ(Omb_AP_cmp(I(-1), I(1)), -1);
  EXPECT_LT(Omb_AP_cmp(I(-5), I(-3)), 0);
  EXPECT_GT(Omb_AP_cmp(I(1), I(-1)), 0);
}

TEST(AP, IntOperands) {
  ap_t x = I(100);
  EXPECT_EQ(str(Omb_AP_addi(x, -1)), "99");
  EXPECT_EQ(str(Omb_AP_subi(x, 101)), "-1");
  EXPECT_EQ(str(Omb_AP_muli(x, -3)), "-300");
  EXPECT_EQ(str(Omb_AP_divi(x, 7)), "14");
  EXPECT_EQ(Omb_AP_cmpi(x, 100), 0);
  EXPECT_GT(Omb_AP_cmpi(x, 99), 0);
  EXPECT_EQ(Omb_AP_modi(x, 7), 2);
  // Omb_AP_mod would give -2 here, as -100 is -14 * 7 - 2; the int form returns the bare
  // magnitude.
  EXPECT_EQ(Omb_AP_modi(I(-100), 7), 2) << "the remainder's sign is not applied";
}

TEST(AP, Powers) {
  // A null third argument means no modulus. With 1000 as modulus, 1024 leaves 24.
  EXPECT_EQ(str(Omb_AP_pow(I(2), I(10), nullptr)), "1024");
  EXPECT_EQ(str(Omb_AP_pow(I(2), I(10), I(1000))), "24");
  EXPECT_EQ(str(Omb_AP_pow(I(-1), I(3), nullptr)), "-1");
  EXPECT_EQ(str(Omb_AP_pow(I(-1), I(4), nullptr)), "1");
  EXPECT_EQ(str(Omb_AP_pow(I(0), I(4), nullptr)), "0");
  EXPECT_EQ(str(Omb_AP_pow(I(9), I(0), nullptr)), "1");
  EXPECT_EQ(str(Omb_AP_pow(I(-3), I(3), nullptr)), "-27");
  EXPECT_EQ(str(Omb_AP_pow(I(2), I(100), nullptr)), "1267650600228229401496703205376");
  // The expected value is built by plain repeated multiplication; reducing at each step keeps r
  // small enough for long long.
  EXPECT_EQ(str(Omb_AP_pow(I(3), I(200), I(1000007))), std::to_string([] {
              long long r = 1;
              for (int i = 0; i < 200; ++i) r = r * 3 % 1000007;
              return r;
            }()));
}

TEST(AP, ShiftsAndBitwise) {
  EXPECT_EQ(str(Omb_AP_lshift(I(1), 100)), "1267650600228229401496703205376");
  EXPECT_EQ(str(Omb_AP_lshift(I(-3), 4)), "-48");
  EXPECT_EQ(str(Omb_AP_lshift(I(255), 0)), "255");
  // 5 >> 1 is 2 and the sign is put back, giving -2, where an arithmetic shift would give -3.
  EXPECT_EQ(str(Omb_AP_rshift(I(-5), 1)), "-2") << "the magnitude is shifted";
  EXPECT_EQ(str(Omb_AP_rshift(I(1024), 10)), "1");
  EXPECT_EQ(str(Omb_AP_rshift(I(1024), 11)), "0");
  EXPECT_EQ(str(Omb_AP_rshift(I(-1), 1)), "0");
  EXPECT_EQ(Omb_AP_rshift(I(-1), 1)->sign, 1);
  // The shift exceeds the 16 bits held by the two digits of 1000, so nothing is left.
  EXPECT_EQ(str(Omb_AP_rshift(I(1000), 32)), "0");

  EXPECT_EQ(str(Omb_AP_or(I(256), I(1))), "257") << "the longer operand's upper digit kept";
  EXPECT_EQ(str(Omb_AP_or(I(1), I(256))), "257");
  ap_t o = Omb_AP_or(I(0x1200), I(0x0034));
  EXPECT_EQ(str(o, 16), "1234");
  // Digits are bytes, so 0x1234 takes two of them.
  EXPECT_EQ(o->ndigits, 2);
  EXPECT_EQ(str(Omb_AP_xor(I(0xFF00), I(0x0FF0)), 16), "F0F0");
  ap_t x = Omb_AP_xor(I(0x1234), I(0x1234));
  // Both bytes cancel, and the leading zero digit must be trimmed so that zero has its one-digit
  // form.
  EXPECT_EQ(x->ndigits, 1);
  EXPECT_EQ(str(x), "0");
  EXPECT_EQ(str(Omb_AP_and(I(0x1FF), I(0xF0F)), 16), "10F");
  // 6 is 110 and 3 is 011, which share only the bit worth 2.
  EXPECT_EQ(str(Omb_AP_and(I(-6), I(3))), "2") << "magnitudes, positive";
}

TEST(AP, GcdAndLcm) {
  EXPECT_EQ(str(Omb_AP_gcd(I(12), I(18))), "6");
  EXPECT_EQ(str(Omb_AP_gcd(I(17), I(5))), "1");
  // With one operand zero, the result is the other operand.
  EXPECT_EQ(str(Omb_AP_gcd(I(0), I(9))), "9");
  EXPECT_EQ(str(Omb_AP_gcd(I(9), I(0))), "9");
  EXPECT_EQ(str(Omb_AP_lcm(I(4), I(6))), "12");
  EXPECT_EQ(str(Omb_AP_lcm(I(21), I(6))), "42");
}

TEST(AP, Text) {
  struct Case {
    const char *in;
    int base;
    const char *out;
  };
  // Parsing skips leading spaces, takes an optional sign, accepts letters in either case and stops
  // at the first character that is not a digit, so "12ab" gives 12. Text without digits gives 0.
  // In base 36, "zz" is 35 * 36 + 35 = 1295.
  const Case cases[] = {
      {"255", 10, "255"}, {"ff", 16, "255"}, {"FF", 16, "255"}, {"  -42", 10, "-42"}, {"+17", 10, "17"},
      {"-0", 10, "0"},    {"000", 10, "0"},  {"0007", 10, "7"}, {"1010", 2, "10"},    {"zz", 36, "1295"},
      {"12ab", 10, "12"}, {"", 10, "0"},     {"-", 10, "0"},    {"-00", 10, "0"},
  };
  for (auto &c : cases) EXPECT_EQ(str(S(c.in, c.base)), c.out) << c.in;
  EXPECT_EQ(S("-0")->sign, 1);
  EXPECT_EQ(str(I(255), 16), "FF");
  EXPECT_EQ(str(I(-10)), "-10");
  EXPECT_EQ(str(I(0)), "0");
  EXPECT_EQ(str(I(-255), 2), "-11111111");
  string_t s = Omb_AP_tostr(I(255), 16);
  // One 8-bit digit needs at most 8 / 4 = 2 hex characters, and two more bytes are reserved, so
  // the size is 4 although the text is "FF".
  EXPECT_EQ(s.size(), 8u * 1 / 4 + 2) << "the whole buffer, spare zero bytes included";
}

TEST(AP, PreconditionsEndTheProcess) {
  struct Case {
    std::function<void()> f;
    const char *text;
  };
  // The texts repeat the asserted conditions word for word, so rewording an assertion in ap.cpp
  // means changing its entry here.
  const Case cases[] = {
      {[] { Omb_AP_div(I(1), I(0)); }, "Assertion `!((y)->ndigits==1 && (y)->digits[0]==0)' failed."},
      {[] { Omb_AP_mod(I(1), I(0)); }, "Assertion `!((y)->ndigits==1 && (y)->digits[0]==0)' failed."},
      {[] { Omb_AP_pow(I(2), I(-1), nullptr); }, "Assertion `y->sign == 1' failed."},
      {[] { Omb_AP_pow(I(2), I(3), I(1)); }, "Assertion `!p || p->sign==1"},
      {[] { Omb_AP_lshift(I(2), -1); }, "Assertion `s >= 0' failed."},
      {[] { Omb_AP_rshift(I(2), -1); }, "Assertion `s >= 0' failed."},
      {[] { Omb_AP_add(nullptr, I(1)); }, "Assertion `x' failed."},
      {[] { Omb_AP_add(I(1), nullptr); }, "Assertion `y' failed."},
      {[] { Omb_AP_tostr(I(1), 1); }, "Assertion `base >= 2 && base <= 36' failed."},
      {[] { Omb_AP_fromstr(string_t(), 10); }, "Assertion `p' failed."},
  };
  for (auto &c : cases) {
    // A call that wrongly returns makes the child finish with 0, which then fails the check for
    // status 255.
    auto res = run_in_child([&] {
      c.f();
      return 0;
    });
    EXPECT_EQ(res.status, 255) << c.text;
    EXPECT_NE(res.err.find(c.text), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("ap.cpp:"), std::string::npos) << res.err;
  }
}

}  // namespace
