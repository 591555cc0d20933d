// Big integers: signed integers of unbounded size as immutable heap values over the digit-array kernel.
#pragma once

#include "core.h"
#include "xp.h"

// A number: sign 1 or -1 (zero always 1), the significant digit count, the
// digits allocated, and the magnitude in base 256, least significant first.
struct Omb_AP_T {
  int sign;
  int ndigits;
  int size;
  xp_t digits;
};
using ap_t = Omb_AP_T *;

// The shared numbers 0 and 1, made with the first number of the run.
extern ap_t Omb_AP_zero;
extern ap_t Omb_AP_one;
void Omb_AP_init();

// Conversions from and to ints.
ap_t Omb_AP_new(int n);
ap_t Omb_AP_fromint(int n);
int Omb_AP_toint(ap_t x);

// Arithmetic; division truncates toward zero and the remainder has x's sign.
ap_t Omb_AP_neg(ap_t x);
ap_t Omb_AP_abs(ap_t x);
ap_t Omb_AP_add(ap_t x, ap_t y);
ap_t Omb_AP_sub(ap_t x, ap_t y);
ap_t Omb_AP_mul(ap_t x, ap_t y);
ap_t Omb_AP_div(ap_t x, ap_t y);
ap_t Omb_AP_mod(ap_t x, ap_t y);
ap_t Omb_AP_pow(ap_t x, ap_t y, ap_t p);
int Omb_AP_cmp(ap_t x, ap_t y);

// The same with an int operand.
ap_t Omb_AP_addi(ap_t x, int y);
ap_t Omb_AP_subi(ap_t x, int y);
ap_t Omb_AP_muli(ap_t x, int y);
ap_t Omb_AP_divi(ap_t x, int y);
int Omb_AP_cmpi(ap_t x, int y);
int Omb_AP_modi(ap_t x, int y);

// Shifts and bitwise operations on magnitudes.
ap_t Omb_AP_lshift(ap_t x, int s);
ap_t Omb_AP_rshift(ap_t x, int s);
ap_t Omb_AP_and(ap_t x, ap_t y);
ap_t Omb_AP_or(ap_t x, ap_t y);
ap_t Omb_AP_xor(ap_t x, ap_t y);

// Number theory.
ap_t Omb_AP_gcd(ap_t x, ap_t y);
ap_t Omb_AP_lcm(ap_t x, ap_t y);

// Text in bases 2 to 36.
ap_t Omb_AP_fromstr(string_t str, int base);
string_t Omb_AP_tostr(ap_t x, int base);
