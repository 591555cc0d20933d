// Formatted input: the scanf family over tagged destinations, from bounded strings and files.
#include "scanf.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// A longer or missing width is cut to this in the numeric cases, so at most 350 characters enter
// buf and its index 350 stays free for the NUL.
constexpr int kMaxField = 350;  // the largest numeric field; also the digit buffer's size less its NUL

// Modifier and state flags of one conversion.
enum : int {
  // These bits share one int with the field state below, so a test such as flags & ~(kSuppress |
  // kWidth) finds any modifier already read in this conversion.
  kLong = 0x1,
  kShort = 0x2,
  kLongDbl = 0x4,
  kSuppress = 0x8,
  kWidth = 0x10,
  kPointer = 0x20,
  kNoSkip = 0x40,
  // From here on the bits track a numeric field while it is read: each says what the next
  // character may still be, and is cleared once that chance is gone.
  kSignOk = 0x80,
  // Set while no digit has been read. The float loop sets it again after an exponent letter,
  // because the exponent needs digits of its own.
  kNDigits = 0x100,
  kPfxOk = 0x200,
  // Set until a 0 is read. It lets the first 0 keep kPfxOk, while a second 0 drops it.
  kNZDigits = 0x400,
  kDptOk = 0x800,
  kExpOk = 0x1000,
};

// Groups the conversion letters by how their field is read. The integer letters and p share Int;
// Count reads no input at all.
enum class Kind { Int, Float, String, Set, Chars, Count };

// Looks at the current argument without moving past it: ap is a copy, so the engine advances its
// own after each use.
scanarg_t arg_at(Omb_sargs ap) {
  scanarg_t a = ap[0];
  if (a == nullptr) throw Omb_Null_Exception();
  return a;
}

// Guards the numeric destinations before a store. The recorded throw site is the line in here,
// because the exception's default location is taken where it is constructed.
template <class T>
T *non_null(T *p) {
  if (p == nullptr) throw Omb_Null_Exception();
  return p;
}

// std::isspace is defined only for unsigned char values and EOF, so the end mark -1 and other
// negatives are answered false before the call.
bool is_space(int c) { return c >= 0 && std::isspace(c); }

// The base of a field whose first digit 1 to 9 came while the base was still open.
int basefix(int base) { return base == 0 ? 10 : base; }

// The field in the C library's conversions, with 32-bit results: a signed
// value saturates; an unsigned one saturates on its magnitude and then takes
// its sign by wrapping, as strtoul does on 32-bit longs.
int to_signed(const char *buf, int base) {
  // Converting in 64 bits makes an overflow of 32 bits visible: "3000000000" arrives whole and
  // becomes INT_MAX. Longer fields saturate inside strtoll and are then clamped the same way.
  long long v = std::strtoll(buf, nullptr, base);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}
unsigned to_unsigned(const char *buf, int base) {
  // The sign is taken off first so that the limit applies to the magnitude. "-1" gives m = 1 and
  // then 0u - 1 = 4294967295; "-5000000000" gives UINT32_MAX with no negation.
  bool neg = *buf == '-';
  if (*buf == '-' || *buf == '+') ++buf;
  unsigned long long m = std::strtoull(buf, nullptr, base);
  if (m > UINT32_MAX) return UINT32_MAX;
  return neg ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
}

}  // namespace

// ---------------------------------------------------------------------------
// Destinations

scanarg_t Omb_ShortPtr_sa(short *p) { return Omb_new<ShortPtr_scanarg>(Omb_Core_ScanfArg{0}, p); }
// The number is the tag the Omb_va_arg functions compare before they cast, so it must equal the
// tag_value of the class built here.
scanarg_t Omb_UShortPtr_sa(unsigned short *p) { return Omb_new<UShortPtr_scanarg>(Omb_Core_ScanfArg{1}, p); }
scanarg_t Omb_IntPtr_sa(int *p) { return Omb_new<IntPtr_scanarg>(Omb_Core_ScanfArg{2}, p); }
scanarg_t Omb_UIntPtr_sa(unsigned *p) { return Omb_new<UIntPtr_scanarg>(Omb_Core_ScanfArg{3}, p); }
scanarg_t Omb_StringPtr_sa(string_t s) { return Omb_new<StringPtr_scanarg>(Omb_Core_ScanfArg{4}, s); }
scanarg_t Omb_DoublePtr_sa(double *p) { return Omb_new<DoublePtr_scanarg>(Omb_Core_ScanfArg{5}, p); }
scanarg_t Omb_FloatPtr_sa(float *p) { return Omb_new<FloatPtr_scanarg>(Omb_Core_ScanfArg{6}, p); }
// Differs from StringPtr in the bound: this buffer is offered to its last byte, while a StringPtr
// loses one in Omb_va_arg_string_ptr.
scanarg_t Omb_CharPtr_sa(string_t s) { return Omb_new<CharPtr_scanarg>(Omb_Core_ScanfArg{7}, s); }

// Accepts either signedness, since both have the same size and the engine stores a value already
// converted to the right bits. Any other tag raises Omb_Core_Invalid_argument.
short *Omb_va_arg_short_ptr(Omb_sargs ap) {
  scanarg_t a = arg_at(ap);
  if (a->tag == ShortPtr_scanarg::tag_value) return static_cast<ShortPtr_scanarg *>(a)->p;
  if (a->tag == UShortPtr_scanarg::tag_value) return reinterpret_cast<short *>(static_cast<UShortPtr_scanarg *>(a)->p);
  throw Omb_Core_Invalid_argument(Omb_lit("scan expects short pointer"));
}

// Serves plain, long and pointer conversions as well as n, so l does not ask for a wider
// destination than int.
int *Omb_va_arg_int_ptr(Omb_sargs ap) {
  scanarg_t a = arg_at(ap);
  if (a->tag == IntPtr_scanarg::tag_value) return static_cast<IntPtr_scanarg *>(a)->p;
  if (a->tag == UIntPtr_scanarg::tag_value) return reinterpret_cast<int *>(static_cast<UIntPtr_scanarg *>(a)->p);
  throw Omb_Core_Invalid_argument(Omb_lit("scan expects int pointer"));
}

string_t Omb_va_arg_string_ptr(Omb_sargs ap) {
  scanarg_t a = arg_at(ap);
  if (a->tag == StringPtr_scanarg::tag_value) {
    // The last byte of a zero-terminated buffer is kept back for its NUL.
    string_t s = static_cast<StringPtr_scanarg *>(a)->s;
    // An empty or null buffer has no last byte to hold back, and moving its end would put the
    // bound before the base. The engine then finds size 0 and reports a failure.
    if (s.size() == 0) return s;
    return {s.curr, s.base, s.last_plus_one - 1};
  }
  if (a->tag == CharPtr_scanarg::tag_value) return static_cast<CharPtr_scanarg *>(a)->s;
  throw Omb_Core_Invalid_argument(Omb_lit("scan expects char pointer"));
}

// The same rules as for strings, so characters read into a StringPtr also stop one byte short of
// its end.
string_t Omb_va_arg_char_ptr(Omb_sargs ap) { return Omb_va_arg_string_ptr(ap); }

// Only the exact tag will do here: float and double differ in size, so neither can stand in for
// the other.
double *Omb_va_arg_double_ptr(Omb_sargs ap) {
  scanarg_t a = arg_at(ap);
  if (a->tag == DoublePtr_scanarg::tag_value) return static_cast<DoublePtr_scanarg *>(a)->p;
  throw Omb_Core_Invalid_argument(Omb_lit("scan expects double pointer"));
}

float *Omb_va_arg_float_ptr(Omb_sargs ap) {
  scanarg_t a = arg_at(ap);
  if (a->tag == FloatPtr_scanarg::tag_value) return static_cast<FloatPtr_scanarg *>(a)->p;
  throw Omb_Core_Invalid_argument(Omb_lit("scan expects float pointer"));
}

// ---------------------------------------------------------------------------
// Sources

int Omb_string_getc(string_t *s) {
  // At the end the position stays put, so reading again keeps returning -1.
  int c = Omb_string_peekc(s);
  if (c != -1) ++*s;
  return c;
}

// Only steps back and never writes c, so a read-only string can be scanned. It must follow a
// successful Omb_string_getc, as the step itself is unchecked.
int Omb_string_ungetc(int c, string_t *s) {
  --*s;
  return c;
}

int Omb_string_peekc(string_t *s) {
  // The string ends at its bound or at a NUL, whichever comes first, so an unterminated buffer is
  // never read past its end.
  if (s->size() == 0) return -1;
  // Bytes are read unsigned, so a byte above 127 is a character like any other.
  unsigned char c = static_cast<unsigned char>(s->curr[0]);
  return c == 0 ? -1 : c;
}

int Omb_peekc(file_t f) {
  int c = Omb_fgetc(f);
  Omb_ungetc(c, f);
  return c;
}

// ---------------------------------------------------------------------------
// Scan sets

string_t Omb___sccl(Omb_bounded<char> tab, string_t fmt) {
  // Yields 0 at the end of the format and does not step past it. The same 0 serves for a NUL and
  // for the bound.
  auto next = [&]() -> int {
    int b = fmt.size() ? static_cast<unsigned char>(fmt.curr[0]) : 0;
    if (b) ++fmt;
    return b;
  };
  auto peek = [&]() -> int { return fmt.size() ? static_cast<unsigned char>(fmt.curr[0]) : 0; };

  int c = next();
  char v = 0;  // the default: reject
  // After '^' the table starts as all accepted and the listed members are turned off; otherwise it
  // starts as all rejected and they are turned on.
  if (c == '^') {
    v = 1;
    c = next();
  }
  // Every entry is written, so nothing is left from an earlier set. tab must have 256 elements,
  // one per byte value, or the checked access throws.
  for (int n = 0; n < 256; ++n) tab[n] = v;
  if (c == 0) return fmt;  // the format ended before the set
  v = static_cast<char>(1 - v);
  // A leading ']' or '-' is an ordinary member.
  for (;;) {
    // The first character is marked before it is looked at, which is why the set of "[]a]" holds
    // ']' and 'a'.
    tab[c] = v;
    // Goes round again only after a range, whose last character is already marked. Any other
    // member leaves the loop to be marked at the top.
    for (bool range = true; range;) {
      range = false;
      int n = next();
      switch (n) {
        case 0: return fmt;  // the format ended inside the set
        case ']': return fmt;
        case '-': {
          int y = peek();
          // y is 0 when the format ends after '-', which is below any c, so that case lands here
          // too. In "z-a" the '-' becomes a member and 'a' is read next as another.
          if (y == ']' || y < c) {  // not a range: '-' is a member
            c = '-';
            break;
          }
          ++fmt;
          while (c < y) tab[++c] = v;
          range = true;  // a-c-e extends the range to e
          break;
        }
        default: c = n; break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The engine

int Omb__IO_vfscanf(int (*get)(void *), int (*unget)(int, void *), int (*peek)(void *), void *state, string_t fmt,
                    Omb_sargs ap, int *err) {
  // Each turn of the main loop handles one format item: white space, a literal or a conversion.
  // Input is peeked first and taken only when it fits, so a character that ends a field stays for
  // the next item. assigned becomes the result; consumed is what n reports.
  int assigned = 0, consumed = 0;
  bool seen_eof = false;
  char tab_raw[256];
  // The checked view turns an index outside 0 to 255 into an exception. The bytes stay unset until
  // Omb___sccl fills them, before a set conversion reads them.
  Omb_bounded<char> tab = Omb_bounded<char>::of(tab_raw, 256);
  char buf[kMaxField + 1];

  auto fpeek = [&]() -> int { return fmt.size() ? static_cast<unsigned char>(fmt.curr[0]) : 0; };
  auto fnext = [&]() -> int {
    int b = fpeek();
    if (b) ++fmt;
    return b;
  };
  // A look is enough to record the end of input, even when the item being matched does not fail
  // because of it.
  auto P = [&]() {
    int c = peek(state);
    if (c == -1) seen_eof = true;
    return c;
  };
  auto G = [&]() {
    int c = get(state);
    if (c == -1)
      seen_eof = true;
    else
      ++consumed;
    return c;
  };
  // Takes the character off the count too, so a later n does not include input that was given
  // back.
  auto U = [&](int c) {
    unget(c, state);
    --consumed;
  };
  // Every bit is or-ed into *err, so earlier ones survive: 2 for a failure, 1 for an end of input
  // seen on the way. A null err means nobody wants them.
  auto finish = [&](int result, bool failed) {
    if (err) {
      if (failed) *err |= 2;
      if (seen_eof) *err |= 1;
    }
    return result;
  };
  // -1 is kept for input that fails before anything is stored. For "%d %d", the input "7" returns
  // 1 and empty input returns -1.
  auto input_failure = [&]() { return finish(assigned ? assigned : -1, true); };
  // A mismatch returns the plain count, so "x" read with "%d" gives 0, distinct from the -1 of
  // exhausted input.
  auto match_failure = [&]() { return finish(assigned, true); };

  for (;;) {
    int c = fnext();
    if (c == 0) return finish(assigned, false);
    if (is_space(c)) {
      // White space in the format matches any amount of it in the input, including none, and the
      // end of input here is no failure.
      for (int ic = P(); ic != -1 && is_space(ic); ic = P()) G();
      continue;
    }

    int flags = 0, width = 0, base = 10;
    bool is_signed = true;
    Kind kind = Kind::Int;
    bool literal = c != '%';
    if (!literal) {
      for (bool reading = true; reading;) {
        c = fnext();
        switch (c) {
          case '%':
            literal = true;
            reading = false;
            break;
          case '*':
            if (flags) return match_failure();  // only as the first modifier
            flags |= kSuppress;
            break;
          case 'l':
          case 'L':
          case 'h':
            // Allows one size modifier, after any '*' and width. A second one, as in "%lld", ends
            // the scan as a match failure.
            if (flags & ~(kSuppress | kWidth)) return match_failure();
            flags |= c == 'l' ? kLong : c == 'L' ? kLongDbl : kShort;
            break;
          case '0':
          case '1':
          case '2':
          case '3':
          case '4':
          case '5':
          case '6':
          case '7':
          case '8':
          case '9':
            if (flags & ~(kSuppress | kWidth)) return match_failure();
            flags |= kWidth;
            // Saturates instead of overflowing: the largest width still multiplied is 214748363,
            // which gives at most 2147483639.
            width = width > (INT_MAX - 9) / 10 ? INT_MAX : width * 10 + (c - '0');
            break;
          case 'D': flags |= kLong; [[fallthrough]];
          case 'd':
            base = 10;
            reading = false;
            break;
          case 'i':
            base = 0;
            reading = false;
            break;
          case 'O': flags |= kLong; [[fallthrough]];
          case 'o':
            base = 8;
            is_signed = false;
            reading = false;
            break;
          case 'u':
            base = 10;
            is_signed = false;
            reading = false;
            break;
          case 'x':
          case 'X':
            flags |= kPfxOk;
            base = 16;
            is_signed = false;
            reading = false;
            break;
          case 'p':
            flags |= kPointer | kPfxOk;
            base = 16;
            is_signed = false;
            reading = false;
            break;
          case 'e':
          case 'E':
          case 'f':
          case 'F':
          case 'g':
          case 'G':
            kind = Kind::Float;
            reading = false;
            break;
          case 's':
            kind = Kind::String;
            reading = false;
            break;
          case '[':
            // The set's text is part of the format, so fmt jumps past its ']'. White space is not
            // skipped, since it may itself be a member.
            fmt = Omb___sccl(tab, fmt);
            flags |= kNoSkip;
            kind = Kind::Set;
            reading = false;
            break;
          case 'c':
            flags |= kNoSkip;
            kind = Kind::Chars;
            reading = false;
            break;
          case 'n':
            kind = Kind::Count;
            reading = false;
            break;
          case 0: return -1;
          default:  // an old form: as d, a capital meaning long
            if (std::isupper(c)) flags |= kLong;
            base = 10;
            reading = false;
            break;
        }
      }
    }

    if (literal) {
      // Peeked, not taken, so a character that does not match stays in the input for whoever reads
      // next.
      int ic = P();
      if (ic == -1) return input_failure();
      if (ic != c) return match_failure();
      G();
      continue;
    }

    // Handled before the test for input, so n works at the very end too. It moves to the next
    // argument but does not add to assigned.
    if (kind == Kind::Count) {
      if (!(flags & kSuppress)) {
        if (flags & kShort)
          *non_null(Omb_va_arg_short_ptr(ap)) = static_cast<short>(consumed);
        else
          *non_null(Omb_va_arg_int_ptr(ap)) = consumed;
        ++ap;
      }
      continue;
    }

    // Every other conversion needs input; most skip white space first.
    int ic = P();
    if (ic == -1) return input_failure();
    if (!(flags & kNoSkip)) {
      // Skipped white space counts in consumed but not against the field width.
      while (is_space(ic)) {
        G();
        ic = P();
        if (ic == -1) return input_failure();
      }
    }

    // ic has been seen but not taken; each case below peeks again and reads the field from that
    // same character.
    switch (kind) {
      case Kind::Int: {
        if (width == 0 || width > kMaxField) width = kMaxField;
        // A sign is allowed and no digit has been seen. kPfxOk is already set for x and p; for i
        // it waits for a leading 0.
        flags |= kSignOk | kNDigits | kNZDigits;
        int n = 0;
        for (; width > 0; --width) {
          ic = P();
          if (ic == -1) break;
          bool ok = false;
          switch (ic) {
            case '0':
              // In an open base a leading 0 means octal and allows a 0x prefix.
              if (base == 0) {
                base = 8;
                flags |= kPfxOk;
              }
              // Traced for i on "0x1F": the 0 sets base 8 and keeps kPfxOk, the x then sets base
              // 16, and 1 and F are digits, so the value is 31.
              if (flags & kNZDigits)
                flags &= ~(kSignOk | kNZDigits | kNDigits);
              else
                flags &= ~(kSignOk | kPfxOk | kNDigits);
              ok = true;
              break;
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
              base = basefix(base);
              flags &= ~(kSignOk | kPfxOk | kNDigits);
              ok = true;
              break;
            case '8':
            case '9':
              base = basefix(base);
              // This break leaves only the switch; ok stays false and ends the field. For i on
              // "089" the 0 has fixed base 8, so the field is "0" and "89" remains.
              if (base <= 8) break;
              flags &= ~(kSignOk | kPfxOk | kNDigits);
              ok = true;
              break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'a':
            case 'b':
            case 'c':
            case 'd':
            case 'e':
            case 'f':
              // Also true for a base still open at 0, so a letter never starts an i field.
              if (base <= 10) break;
              flags &= ~(kSignOk | kPfxOk | kNDigits);
              ok = true;
              break;
            case '+':
            case '-':
              if (flags & kSignOk) {
                flags &= ~kSignOk;
                ok = true;
              }
              break;
            case 'x':
            case 'X':
              if ((flags & kPfxOk) && n == 1) {
                base = 16;
                flags &= ~kPfxOk;
                ok = true;
              }
              break;
            default: break;
          }
          if (!ok) break;
          buf[n++] = static_cast<char>(G());
        }
        // Still set when no digit was accepted. Past this test n is at least 1, which the look at
        // buf[n - 1] relies on.
        if (flags & kNDigits) {
          // Only a sign: give it back.
          if (n > 0) U(static_cast<unsigned char>(buf[--n]));
          return match_failure();
        }
        if (buf[n - 1] == 'x' || buf[n - 1] == 'X') {
          // [sign] 0 x: the x goes back and the field is the 0.
          --n;
          U(static_cast<unsigned char>(buf[n]));
        }
        // A suppressed field is read and dropped: it uses up no argument and is not counted.
        if (!(flags & kSuppress)) {
          buf[n] = 0;
          int v = is_signed ? to_signed(buf, base) : static_cast<int>(to_unsigned(buf, base));
          // Only h on a conversion that is neither long nor a pointer stores a short; the value is
          // cut to its low 16 bits.
          if ((flags & kPointer) || (flags & kLong) || !(flags & kShort))
            *non_null(Omb_va_arg_int_ptr(ap)) = v;
          else
            *non_null(Omb_va_arg_short_ptr(ap)) = static_cast<short>(v);
          ++ap;
          ++assigned;
        }
        break;
      }

      case Kind::Float: {
        if (width == 0 || width > kMaxField) width = kMaxField;
        // kExpOk does double duty: it permits one exponent and, once cleared, tells the code after
        // the loop that a letter was accepted.
        flags |= kSignOk | kNDigits | kDptOk | kExpOk;
        int n = 0;
        for (; width > 0; --width) {
          ic = P();
          if (ic == -1) break;
          bool ok = false;
          if (ic >= '0' && ic <= '9') {
            flags &= ~(kSignOk | kNDigits);
            ok = true;
          } else if (ic == '+' || ic == '-') {
            if (flags & kSignOk) {
              flags &= ~kSignOk;
              ok = true;
            }
          } else if (ic == '.') {
            if (flags & kDptOk) {
              flags &= ~(kSignOk | kDptOk);
              ok = true;
            }
          } else if (ic == 'e' || ic == 'E') {
            // No exponent without digits before it.
            if ((flags & (kNDigits | kExpOk)) == kExpOk) {
              // The exponent starts like a new number: a sign is allowed and digits are required,
              // but no point is.
              flags = (flags & ~(kExpOk | kDptOk)) | kSignOk | kNDigits;
              ok = true;
            }
          }
          if (!ok) break;
          buf[n++] = static_cast<char>(G());
        }
        if (flags & kNDigits) {
          if (flags & kExpOk) {
            // No digits at all: everything goes back.
            while (n > 0) U(static_cast<unsigned char>(buf[--n]));
            return match_failure();
          }
          // An exponent without digits: the letter and its sign go back.
          int last = static_cast<unsigned char>(buf[--n]);
          if (last != 'e' && last != 'E') {
            U(last);
            last = static_cast<unsigned char>(buf[--n]);
          }
          U(last);
        }
        if (!(flags & kSuppress)) {
          buf[n] = 0;
          double v = std::atof(buf);
          // The tag must agree with the modifier: "%lf" needs a double destination and "%f" a
          // float, or the helper throws.
          if (flags & kLong)
            *non_null(Omb_va_arg_double_ptr(ap)) = v;
          else
            *non_null(Omb_va_arg_float_ptr(ap)) = static_cast<float>(v);
          ++ap;
          ++assigned;
        }
        break;
      }

      case Kind::String:
      case Kind::Set: {
        // No width means no limit from the format; the destination's bound still ends the field.
        if (width == 0) width = INT_MAX;
        auto member = [&](int ch) { return kind == Kind::String ? !is_space(ch) : tab[ch] != 0; };
        int n = 0;
        if (flags & kSuppress) {
          for (; width > 0; --width, ++n) {
            ic = P();
            if (ic == -1 || !member(ic)) break;
            G();
          }
          // Only a set can match nothing here. For a string, white space was skipped and input is
          // present, so at least one character fits.
          if (n == 0 && kind == Kind::Set) return match_failure();
        } else {
          string_t p = Omb_va_arg_string_ptr(ap);
          ++ap;
          for (; width > 0; --width, ++n) {
            ic = P();
            if (ic == -1 || !member(ic)) break;
            // Tested before G, so the character without room stays in the input.
            if (p.size() == 0) return input_failure();  // no room for the character
            p[0] = static_cast<char>(G());
            ++p;
          }
          if (n == 0 && kind == Kind::Set) return match_failure();
          // The NUL needs room inside the bound as well. A 10-byte StringPtr buffer shows 9 bytes
          // here, so its longest field is 8 characters.
          if (p.size() == 0) return input_failure();  // no room for the NUL
          p[0] = 0;
          ++assigned;
        }
        break;
      }

      case Kind::Chars: {
        // Without a width one character is read. White space counts as a character, and no NUL is
        // added.
        if (width == 0) width = 1;
        if (flags & kSuppress) {
          for (int i = 0; i < width; ++i)
            if (G() == -1) return input_failure();
        } else {
          string_t p = Omb_va_arg_char_ptr(ap);
          ++ap;
          for (int i = 0; i < width; ++i) {
            // Needs the full width: "%3c" on "ab" stores both characters, then fails without
            // counting the conversion.
            if (P() == -1) return input_failure();
            if (p.size() == 0) return input_failure();
            p[0] = static_cast<char>(G());
            ++p;
          }
          ++assigned;
        }
        break;
      }

      case Kind::Count: break;
    }
  }
}

// ---------------------------------------------------------------------------
// Entry points

int Omb_vsscanf(string_t s, string_t fmt, Omb_sargs ap) {
  // The source functions move the position through this variable's address, so it must last for
  // the whole call; the caller's own string keeps its position.
  string_t copy = s;
  return Omb__IO_vfscanf(Omb_string_getc, Omb_string_ungetc, Omb_string_peekc, &copy, fmt, ap, nullptr);
}

int Omb_vfscanf(file_t f, string_t fmt, Omb_sargs ap) {
  // The file itself is the state, so input taken stays taken after a failure, and a later call
  // goes on from there. With err null, only the count is reported.
  return Omb__IO_vfscanf(Omb_getc, Omb_ungetc, Omb_peekc, f, fmt, ap, nullptr);
}
