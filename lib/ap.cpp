// Big integers: signed integers of unbounded size as immutable heap values over the digit-array kernel.
#include "ap.h"

#include <cctype>

// Implements signed arithmetic on numbers kept as a sign and a base-256 magnitude. An arithmetic
// operation checks its arguments, takes a new number from Omb_mk sized for the largest possible
// outcome, lets an Omb_XP_ routine fill in the digits, then trims them with Omb_normalize and
// settles the sign. Comparison and the zero tests rely on two rules: the digit count leaves out
// leading zeros, and zero has sign 1. Operands are not modified, so one number may be shared by
// many users.
ap_t Omb_AP_zero = nullptr;
ap_t Omb_AP_one = nullptr;

// A macro rather than a function, so that source_location::current() reports the place of the
// check. The do/while form makes it a single statement, usable after an unbraced if.
#define AP_ASSERT(cond, text)                                                                    \
  do {                                                                                           \
    if (!(cond))                                                                                 \
      Omb___assert_fail(Omb_lit(text), Omb_cstring(std::source_location::current().file_name()), \
                        std::source_location::current().line());                                 \
  } while (0)

// Relies on a normalised operand: a zero still counted as two digits would not be recognised.
#define AP_ISZERO(x) ((x)->ndigits == 1 && (x)->digits[0] == 0)
#define AP_ISONE(x) ((x)->ndigits == 1 && (x)->digits[0] == 1)
// 256 is even, so the lowest digit alone decides parity: 259 is stored as 3, 1 and is odd.
#define AP_ISODD(x) (((x)->digits[0] & 1) != 0)
#define AP_ASSERT_NONZERO(y) AP_ASSERT(!AP_ISZERO(y), "!((y)->ndigits==1 && (y)->digits[0]==0)")

// ---------------------------------------------------------------------------
// The module's own operations on magnitudes

static bool Omb_init = false;
// Written as a subtraction because 2147483648 does not fit an int.
static constexpr int Omb_long_min = -2147483647 - 1;
static constexpr int Omb_long_max = 2147483647;

// Lowers only the count; the storage and size stay. Digits 5, 0 with n = 2 end with a count of 1.
static ap_t Omb_normalize(ap_t z, int n) {
  z->ndigits = Omb_XP_length(n, z->digits);
  return z;
}

// The sign and count are provisional and the digits are the caller's to fill. Atomic allocation
// tells the collector that the bytes hold no pointers.
static ap_t Omb_mk(int size) {
  AP_ASSERT(size > 0, "size > 0");
  if (!Omb_init) Omb_AP_init();
  auto *d = static_cast<unsigned char *>(Omb_Runtime_gc_malloc_atomic(static_cast<std::size_t>(size)));
  return Omb_new<Omb_AP_T>(1, 1, size, xp_t::of(d, static_cast<std::size_t>(size)));
}

static ap_t Omb_set(ap_t z, int n) {
  // Negating the smallest int would overflow, so its magnitude 2^31 is formed in unsigned
  // arithmetic.
  if (n == Omb_long_min)
    Omb_XP_fromint(z->size, z->digits, static_cast<unsigned>(Omb_long_max) + 1u);
  else if (n < 0)
    Omb_XP_fromint(z->size, z->digits, static_cast<unsigned>(-n));
  else
    Omb_XP_fromint(z->size, z->digits, static_cast<unsigned>(n));
  z->sign = n < 0 ? -1 : 1;
  return Omb_normalize(z, z->size);
}

// z := |x| + |y|, z having one digit more than the longer operand.
static ap_t Omb_add(ap_t z, ap_t x, ap_t y) {
  int n = y->ndigits;
  // Swapping makes x the longer operand; the swapped call cannot meet this condition again, so the
  // recursion is one level deep.
  if (x->ndigits < n) return Omb_add(z, y, x);
  if (x->ndigits > n) {
    int carry = Omb_XP_add(n, z->digits, x->digits, y->digits, 0);
    // The carry runs on through x's upper digits, and what leaves them becomes z's extra top
    // digit.
    z->digits[z->size - 1] =
        static_cast<unsigned char>(Omb_XP_sum(x->ndigits - n, z->digits + n, x->digits + n, carry));
  } else {
    // For 255 + 1, n is 1: digit 0 becomes 0 and the carry goes to digit 1, giving 256.
    z->digits[n] = static_cast<unsigned char>(Omb_XP_add(n, z->digits, x->digits, y->digits, 0));
  }
  return Omb_normalize(z, z->size);
}

// z := |x| - |y| for |x| >= |y|.
static ap_t Omb_sub(ap_t z, ap_t x, ap_t y) {
  int n = y->ndigits;
  int borrow = Omb_XP_sub(n, z->digits, x->digits, y->digits, 0);
  if (x->ndigits > n) borrow = Omb_XP_diff(x->ndigits - n, z->digits + n, x->digits + n, borrow);
  // A borrow left over would mean |x| < |y|, which signed_sum rules out with Omb_cmp before
  // calling.
  AP_ASSERT(borrow == 0, "borrow == 0");
  return Omb_normalize(z, z->size);
}

static int Omb_cmp(ap_t x, ap_t y) {
  // Without leading zeros the longer magnitude is the larger, so digits are compared only at equal
  // length.
  if (x->ndigits != y->ndigits) return x->ndigits - y->ndigits;
  return Omb_XP_cmp(x->ndigits, x->digits, y->digits);
}

static ap_t Omb_mulmod(ap_t x, ap_t y, ap_t p) { return Omb_AP_mod(Omb_AP_mul(x, y), p); }

// Four base-256 digits hold the magnitude of every int, up to 2^31.
static ap_t from_int(int n) { return Omb_set(Omb_mk(4), n); }

// Gives callers a number whose sign they may change without touching x.
static ap_t copy_of(ap_t x) {
  ap_t z = Omb_mk(x->ndigits);
  for (int i = 0; i < x->ndigits; i++) z->digits[i] = x->digits[i];
  z->ndigits = x->ndigits;
  z->sign = x->sign;
  return z;
}

static int max_digits(ap_t x, ap_t y) { return x->ndigits > y->ndigits ? x->ndigits : y->ndigits; }

// The quotient (q) and remainder (r) magnitudes of |x| / |y|, both normalised.
static void divide(ap_t x, ap_t y, ap_t *q, ap_t *r) {
  *q = Omb_mk(x->ndigits);
  *r = Omb_mk(y->ndigits);
  std::size_t scratch = static_cast<std::size_t>(x->ndigits) + static_cast<std::size_t>(y->ndigits) + 2;
  auto *tmp = static_cast<unsigned char *>(Omb_Runtime_gc_malloc_atomic(scratch));
  Omb_XP_div(x->ndigits, (*q)->digits, x->digits, y->ndigits, y->digits, (*r)->digits, xp_t::of(tmp, scratch));
  // Nothing refers to the scratch space after the division, so it is released at once rather than
  // left to the collector.
  GC_FREE(tmp);
  Omb_normalize(*q, (*q)->size);
  Omb_normalize(*r, (*r)->size);
}

// ---------------------------------------------------------------------------
// Public operations

void Omb_AP_init() {
  // Set before the constants are made: Omb_AP_fromint reaches Omb_mk, which would otherwise call
  // this function again without end.
  Omb_init = true;
  Omb_AP_zero = Omb_AP_fromint(0);
  Omb_AP_one = Omb_AP_fromint(1);
}

ap_t Omb_AP_new(int n) { return from_int(n); }
ap_t Omb_AP_fromint(int n) { return from_int(n); }

int Omb_AP_toint(ap_t x) {
  AP_ASSERT(x, "x");
  // Reducing modulo 2^31 keeps the value within int, so the negation cannot overflow. A magnitude
  // of 2^31 + 5 gives 5.
  unsigned u = Omb_XP_toint(x->ndigits, x->digits) % (static_cast<unsigned>(Omb_long_max) + 1u);
  return x->sign == -1 ? -static_cast<int>(u) : static_cast<int>(u);
}

ap_t Omb_AP_neg(ap_t x) {
  AP_ASSERT(x, "x");
  ap_t z = copy_of(x);
  z->sign = AP_ISZERO(z) ? 1 : -x->sign;
  return z;
}

ap_t Omb_AP_abs(ap_t x) {
  AP_ASSERT(x, "x");
  ap_t z = copy_of(x);
  z->sign = 1;
  return z;
}

namespace {
// x + y when y_sign is y's sign, x - y when it is the opposite: magnitudes
// of the same sign add, otherwise the smaller is taken from the larger.
ap_t signed_sum(ap_t x, ap_t y, int y_sign) {
  // For 5 - 7 the signs 1 and -1 differ and |x| is not larger, so 7 - 5 = 2 is formed and takes
  // the opposite of x's sign, giving -2. Equal magnitudes also take that last branch, where the
  // zero test restores sign 1.
  ap_t z;
  if (x->sign == y_sign) {
    z = Omb_add(Omb_mk(max_digits(x, y) + 1), x, y);
    z->sign = AP_ISZERO(z) ? 1 : x->sign;
  } else if (Omb_cmp(x, y) > 0) {
    z = Omb_sub(Omb_mk(x->ndigits), x, y);
    z->sign = AP_ISZERO(z) ? 1 : x->sign;
  } else {
    z = Omb_sub(Omb_mk(y->ndigits), y, x);
    z->sign = AP_ISZERO(z) ? 1 : -x->sign;
  }
  return z;
}
}  // namespace

ap_t Omb_AP_add(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  return signed_sum(x, y, y->sign);
}

ap_t Omb_AP_sub(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  return signed_sum(x, y, -y->sign);
}

ap_t Omb_AP_mul(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  // A product never needs more digits than both operands together: 255 * 255 = 65025 fills exactly
  // two.
  ap_t z = Omb_mk(x->ndigits + y->ndigits);
  Omb_XP_mul(z->digits, x->ndigits, x->digits, y->ndigits, y->digits);
  Omb_normalize(z, z->size);
  z->sign = (AP_ISZERO(z) || x->sign == y->sign) ? 1 : -1;
  return z;
}

ap_t Omb_AP_div(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  AP_ASSERT_NONZERO(y);
  ap_t q, r;
  divide(x, y, &q, &r);
  q->sign = (AP_ISZERO(q) || x->sign == y->sign) ? 1 : -1;
  return q;
}

ap_t Omb_AP_mod(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  AP_ASSERT_NONZERO(y);
  ap_t q, r;
  divide(x, y, &q, &r);
  // The remainder follows x, matching the truncated quotient: -7 divided by 2 gives -3 and leaves
  // -1.
  r->sign = AP_ISZERO(r) ? 1 : x->sign;
  return r;
}

ap_t Omb_AP_pow(ap_t x, ap_t y, ap_t p) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  AP_ASSERT(y->sign == 1, "y->sign == 1");
  AP_ASSERT(!p || (p->sign == 1 && !AP_ISZERO(p) && !AP_ISONE(p)),
            "!p || p->sign==1 && !((p)->ndigits==1 && (p)->digits[0]==0) && !((p)->ndigits==1 && (p)->digits[0]==1)");
  // Zero is tested before the exponent, so 0 to the power 0 yields 0.
  if (AP_ISZERO(x)) return from_int(0);
  if (AP_ISZERO(y)) return from_int(1);
  // Needs no reduction even with p, because p is at least 2 here. A base of -1 is not caught by
  // AP_ISONE's digit test alone being signed: the sign is restored for odd exponents.
  if (AP_ISONE(x)) return from_int(AP_ISODD(y) ? x->sign : 1);
  if (p) {
    if (AP_ISONE(y)) return Omb_AP_mod(x, p);
    // Squares the power for half the exponent: for y = 5 the recursion yields x^2, squaring gives
    // x^4, and the odd bit multiplies in one more x. Reducing at each step keeps intermediates
    // below p squared in magnitude.
    ap_t t = Omb_AP_pow(x, Omb_AP_rshift(y, 1), p);
    ap_t z = Omb_mulmod(t, t, p);
    if (AP_ISODD(y)) z = Omb_mulmod(Omb_AP_mod(x, p), z, p);
    return z;
  }
  // Adding 0 returns a new number rather than x itself.
  if (AP_ISONE(y)) return Omb_AP_addi(x, 0);
  ap_t t = Omb_AP_pow(x, Omb_AP_rshift(y, 1), nullptr);
  ap_t z = Omb_AP_mul(t, t);
  if (AP_ISODD(y)) z = Omb_AP_mul(x, z);
  return z;
}

int Omb_AP_cmp(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  if (x->sign != y->sign) return x->sign;
  if (x->sign == 1) return Omb_cmp(x, y);
  // Among negatives the larger magnitude is the smaller number, hence the swapped operands.
  return Omb_cmp(y, x);
}

ap_t Omb_AP_addi(ap_t x, int y) { return Omb_AP_add(x, from_int(y)); }
ap_t Omb_AP_subi(ap_t x, int y) { return Omb_AP_sub(x, from_int(y)); }
ap_t Omb_AP_muli(ap_t x, int y) { return Omb_AP_mul(x, from_int(y)); }
ap_t Omb_AP_divi(ap_t x, int y) { return Omb_AP_div(x, from_int(y)); }
int Omb_AP_cmpi(ap_t x, int y) { return Omb_AP_cmp(x, from_int(y)); }

int Omb_AP_modi(ap_t x, int y) {
  ap_t r = Omb_AP_mod(x, from_int(y));
  return static_cast<int>(Omb_XP_toint(r->ndigits, r->digits));
}

ap_t Omb_AP_lshift(ap_t x, int s) {
  AP_ASSERT(x, "x");
  AP_ASSERT(s >= 0, "s >= 0");
  // A shift by 12 adds two digits: one for the whole 8 bits and one for the remaining 4.
  ap_t z = Omb_mk(s / 8 + (s % 8 != 0) + x->ndigits);
  Omb_XP_lshift(z->size, z->digits, x->ndigits, x->digits, s, 0);
  z->sign = x->sign;
  return Omb_normalize(z, z->size);
}

ap_t Omb_AP_rshift(ap_t x, int s) {
  AP_ASSERT(x, "x");
  AP_ASSERT(s >= 0, "s >= 0");
  // Every bit is shifted out. Returning early also keeps the size below positive, and the long
  // long product cannot overflow.
  if (static_cast<long long>(s) >= 8LL * x->ndigits) return from_int(0);
  ap_t z = Omb_mk(x->ndigits - s / 8);
  Omb_XP_rshift(z->size, z->digits, x->ndigits, x->digits, s, 0);
  Omb_normalize(z, z->size);
  // The magnitude is shifted, so negatives round toward zero: -5 shifted by 1 gives -2.
  z->sign = AP_ISZERO(z) ? 1 : x->sign;
  return z;
}

ap_t Omb_AP_and(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  if (x->ndigits < y->ndigits) return Omb_AP_and(y, x);
  // Digits beyond the shorter operand would be ANDed with zero, so they are not stored. The sign
  // stays at Omb_mk's 1 whatever the operands' signs.
  ap_t z = Omb_mk(y->ndigits);
  Omb_XP_and(y->ndigits, z->digits, x->digits, y->digits);
  return Omb_normalize(z, z->size);
}

// The digit-wise op over the shorter operand's digits; the longer one's
// upper digits are kept as they are.
static ap_t or_xor(ap_t x, ap_t y, void (*op)(int, xp_t, xp_t, xp_t)) {
  if (x->ndigits < y->ndigits) return or_xor(y, x, op);
  // The operand signs are ignored and the result is nonnegative: -6 or 1 gives 7.
  ap_t z = Omb_mk(x->ndigits);
  op(y->ndigits, z->digits, x->digits, y->digits);
  for (int i = y->ndigits; i < x->ndigits; i++) z->digits[i] = x->digits[i];
  return Omb_normalize(z, z->size);
}

ap_t Omb_AP_or(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  return or_xor(x, y, Omb_XP_or);
}

ap_t Omb_AP_xor(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  return or_xor(x, y, Omb_XP_xor);
}

ap_t Omb_AP_gcd(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  while (!AP_ISZERO(y)) {
    ap_t t = Omb_AP_mod(x, y);
    x = y;
    y = t;
  }
  // When y starts as zero, x is still the caller's own number, so a copy is returned.
  return copy_of(x);
}

ap_t Omb_AP_lcm(ap_t x, ap_t y) {
  AP_ASSERT(x, "x");
  AP_ASSERT(y, "y");
  // Dividing before multiplying keeps the intermediate small: for 4 and 6, 6 / 2 = 3 and then 4 *
  // 3 = 12. At least one operand must be nonzero, or the gcd is a zero divisor.
  return Omb_AP_mul(x, Omb_AP_div(y, Omb_AP_gcd(x, y)));
}

namespace {

// Reading past the end gives NUL, which stops the scanning loops without separate bounds checks.
char char_at(string_t s, std::size_t i) { return i < s.size() ? s.curr[i] : '\0'; }

bool is_digit_in(char c, int base) {
  // Up to base 10 the letter ranges are empty; base 16 admits a to f in either case.
  return ('0' <= c && c <= '9' && c < '0' + base) || ('a' <= c && c <= 'z' && c < 'a' + base - 10) ||
         ('A' <= c && c <= 'Z' && c < 'A' + base - 10);
}

}  // namespace

ap_t Omb_AP_fromstr(string_t str, int base) {
  AP_ASSERT(!str.is_null(), "p");
  AP_ASSERT(base >= 2 && base <= 36, "base >= 2 && base <= 36");
  std::size_t p = 0;
  while (char_at(str, p) && std::isspace(static_cast<unsigned char>(char_at(str, p)))) p++;
  char sign = '\0';
  if (char_at(str, p) == '-' || char_at(str, p) == '+') sign = char_at(str, p++);
  while (char_at(str, p) == '0' && char_at(str, p + 1) == '0') p++;
  std::size_t start = p;
  long long k = 0;
  while (is_digit_in(char_at(str, p), base)) p++, k++;
  // m becomes the number of bits that can hold one digit of the base. In base 10 it is 4, so "255"
  // asks for 12 bits, rounded up to two bytes, and normalising trims that to one.
  int m = 1;
  while ((1 << m) < base) m++;
  // A text without digits reads as 0 rather than asking for an empty number.
  long long size = (k * m + 7) / 8;
  ap_t z = Omb_mk(size > 0 ? static_cast<int>(size) : 1);
  int carry = Omb_XP_fromstr(z->size, z->digits, str + static_cast<std::ptrdiff_t>(start), base);
  // The size was rounded up from the digit count, so a carry out would mean that the estimate was
  // broken.
  AP_ASSERT(carry == 0, "carry == 0");
  Omb_normalize(z, z->size);
  z->sign = (AP_ISZERO(z) || sign != '-') ? 1 : -1;
  return z;
}

string_t Omb_AP_tostr(ap_t x, int base) {
  AP_ASSERT(x, "x");
  AP_ASSERT(base >= 2 && base <= 36, "base >= 2 && base <= 36");
  // k ends as the largest power with 2^k <= base, so each character stands for at least k bits and
  // the length is never underestimated.
  int k = 5;
  while ((1 << k) > base) k--;
  // One character for rounding up and one for the NUL: 255 in base 10 has k = 3, so 8 / 3 + 2 = 4
  // holds "255" and its end.
  int size = (8 * x->ndigits) / k + 1 + 1;
  if (x->sign == -1) size++;
  string_t str = Omb_Core_new_string(static_cast<unsigned>(size));
  // The kernel destroys its input, so it works on a copy of the digits.
  auto *q = static_cast<unsigned char *>(Omb_Runtime_gc_malloc_atomic(static_cast<std::size_t>(x->ndigits)));
  for (int i = 0; i < x->ndigits; i++) q[i] = x->digits[i];
  xp_t digits = xp_t::of(q, static_cast<std::size_t>(x->ndigits));
  if (x->sign == -1) {
    str[0] = '-';
    Omb_XP_tostr(str + 1, size - 1, base, x->ndigits, digits);
  } else {
    Omb_XP_tostr(str, size, base, x->ndigits, digits);
  }
  return str;
}
