/* Format conversions of the integer types of given widths, and functions of
   the greatest-width integer types. */
#ifndef __omb_inttypes_h
#define __omb_inttypes_h
#include <stdint.h>
#define __omb_need_wchar_t
#include <ombrane/types.h>
/* Each PRI name stands for a string literal without the percent sign, to be joined with its
   neighbours: printf("%" PRId64 "\n", x) for an int64_t x. Flags, width and precision go before
   the macro, as in "%08" PRIx32. The letter after PRI is the conversion, and the rest names the
   type. */
#define PRId8 __omb_v_PRId8
#define PRId16 __omb_v_PRId16
#define PRId32 __omb_v_PRId32
#define PRId64 __omb_v_PRId64
/* The LEAST and FAST types may be wider than their number says, so their values need these names
   and not those of the exact widths. */
#define PRIdLEAST8 __omb_v_PRIdLEAST8
#define PRIdLEAST16 __omb_v_PRIdLEAST16
#define PRIdLEAST32 __omb_v_PRIdLEAST32
#define PRIdLEAST64 __omb_v_PRIdLEAST64
#define PRIdFAST8 __omb_v_PRIdFAST8
#define PRIdFAST16 __omb_v_PRIdFAST16
#define PRIdFAST32 __omb_v_PRIdFAST32
#define PRIdFAST64 __omb_v_PRIdFAST64
/* For intmax_t; the PTR form below is for intptr_t, or uintptr_t with the unsigned conversions. */
#define PRIdMAX __omb_v_PRIdMAX
#define PRIdPTR __omb_v_PRIdPTR
/* In output i and d print alike; the two differ only when scanning. */
#define PRIi8 __omb_v_PRIi8
#define PRIi16 __omb_v_PRIi16
#define PRIi32 __omb_v_PRIi32
#define PRIi64 __omb_v_PRIi64
#define PRIiLEAST8 __omb_v_PRIiLEAST8
#define PRIiLEAST16 __omb_v_PRIiLEAST16
#define PRIiLEAST32 __omb_v_PRIiLEAST32
#define PRIiLEAST64 __omb_v_PRIiLEAST64
#define PRIiFAST8 __omb_v_PRIiFAST8
#define PRIiFAST16 __omb_v_PRIiFAST16
#define PRIiFAST32 __omb_v_PRIiFAST32
#define PRIiFAST64 __omb_v_PRIiFAST64
#define PRIiMAX __omb_v_PRIiMAX
#define PRIiPTR __omb_v_PRIiPTR
/* From here to PRIXPTR the conversions are unsigned: o, u, x and X expect the uint types. */
#define PRIo8 __omb_v_PRIo8
#define PRIo16 __omb_v_PRIo16
#define PRIo32 __omb_v_PRIo32
#define PRIo64 __omb_v_PRIo64
#define PRIoLEAST8 __omb_v_PRIoLEAST8
#define PRIoLEAST16 __omb_v_PRIoLEAST16
#define PRIoLEAST32 __omb_v_PRIoLEAST32
#define PRIoLEAST64 __omb_v_PRIoLEAST64
#define PRIoFAST8 __omb_v_PRIoFAST8
#define PRIoFAST16 __omb_v_PRIoFAST16
#define PRIoFAST32 __omb_v_PRIoFAST32
#define PRIoFAST64 __omb_v_PRIoFAST64
#define PRIoMAX __omb_v_PRIoMAX
#define PRIoPTR __omb_v_PRIoPTR
#define PRIu8 __omb_v_PRIu8
#define PRIu16 __omb_v_PRIu16
#define PRIu32 __omb_v_PRIu32
#define PRIu64 __omb_v_PRIu64
#define PRIuLEAST8 __omb_v_PRIuLEAST8
#define PRIuLEAST16 __omb_v_PRIuLEAST16
#define PRIuLEAST32 __omb_v_PRIuLEAST32
#define PRIuLEAST64 __omb_v_PRIuLEAST64
#define PRIuFAST8 __omb_v_PRIuFAST8
#define PRIuFAST16 __omb_v_PRIuFAST16
#define PRIuFAST32 __omb_v_PRIuFAST32
#define PRIuFAST64 __omb_v_PRIuFAST64
#define PRIuMAX __omb_v_PRIuMAX
#define PRIuPTR __omb_v_PRIuPTR
/* Lower-case digits; the X family below prints the same value in upper case, so 255 gives ff here
   and FF there. Neither writes a 0x prefix by itself. */
#define PRIx8 __omb_v_PRIx8
#define PRIx16 __omb_v_PRIx16
#define PRIx32 __omb_v_PRIx32
#define PRIx64 __omb_v_PRIx64
#define PRIxLEAST8 __omb_v_PRIxLEAST8
#define PRIxLEAST16 __omb_v_PRIxLEAST16
#define PRIxLEAST32 __omb_v_PRIxLEAST32
#define PRIxLEAST64 __omb_v_PRIxLEAST64
#define PRIxFAST8 __omb_v_PRIxFAST8
#define PRIxFAST16 __omb_v_PRIxFAST16
#define PRIxFAST32 __omb_v_PRIxFAST32
#define PRIxFAST64 __omb_v_PRIxFAST64
#define PRIxMAX __omb_v_PRIxMAX
#define PRIxPTR __omb_v_PRIxPTR
#define PRIX8 __omb_v_PRIX8
#define PRIX16 __omb_v_PRIX16
#define PRIX32 __omb_v_PRIX32
#define PRIX64 __omb_v_PRIX64
#define PRIXLEAST8 __omb_v_PRIXLEAST8
#define PRIXLEAST16 __omb_v_PRIXLEAST16
#define PRIXLEAST32 __omb_v_PRIXLEAST32
#define PRIXLEAST64 __omb_v_PRIXLEAST64
#define PRIXFAST8 __omb_v_PRIXFAST8
#define PRIXFAST16 __omb_v_PRIXFAST16
#define PRIXFAST32 __omb_v_PRIXFAST32
#define PRIXFAST64 __omb_v_PRIXFAST64
#define PRIXMAX __omb_v_PRIXMAX
#define PRIXPTR __omb_v_PRIXPTR
/* The scanning names are separate from the printing ones because scanf stores through a pointer: a
   wrong width here writes too many or too few bytes, while small integers passed to printf are
   promoted to int. Never use a PRI name in a scanf format. */
#define SCNd8 __omb_v_SCNd8
#define SCNd16 __omb_v_SCNd16
#define SCNd32 __omb_v_SCNd32
#define SCNd64 __omb_v_SCNd64
#define SCNdLEAST8 __omb_v_SCNdLEAST8
#define SCNdLEAST16 __omb_v_SCNdLEAST16
#define SCNdLEAST32 __omb_v_SCNdLEAST32
#define SCNdLEAST64 __omb_v_SCNdLEAST64
#define SCNdFAST8 __omb_v_SCNdFAST8
#define SCNdFAST16 __omb_v_SCNdFAST16
#define SCNdFAST32 __omb_v_SCNdFAST32
#define SCNdFAST64 __omb_v_SCNdFAST64
#define SCNdMAX __omb_v_SCNdMAX
#define SCNdPTR __omb_v_SCNdPTR
/* Takes the base from the prefix of the input, unlike SCNd: the text 010 is read as 8 here and as
   10 with SCNd, and 0x1f as 31. */
#define SCNi8 __omb_v_SCNi8
#define SCNi16 __omb_v_SCNi16
#define SCNi32 __omb_v_SCNi32
#define SCNi64 __omb_v_SCNi64
#define SCNiLEAST8 __omb_v_SCNiLEAST8
#define SCNiLEAST16 __omb_v_SCNiLEAST16
#define SCNiLEAST32 __omb_v_SCNiLEAST32
#define SCNiLEAST64 __omb_v_SCNiLEAST64
#define SCNiFAST8 __omb_v_SCNiFAST8
#define SCNiFAST16 __omb_v_SCNiFAST16
#define SCNiFAST32 __omb_v_SCNiFAST32
#define SCNiFAST64 __omb_v_SCNiFAST64
#define SCNiMAX __omb_v_SCNiMAX
#define SCNiPTR __omb_v_SCNiPTR
/* The remaining scanning families store into unsigned types, so the argument must point to the
   uint type of the same name. */
#define SCNo8 __omb_v_SCNo8
#define SCNo16 __omb_v_SCNo16
#define SCNo32 __omb_v_SCNo32
#define SCNo64 __omb_v_SCNo64
#define SCNoLEAST8 __omb_v_SCNoLEAST8
#define SCNoLEAST16 __omb_v_SCNoLEAST16
#define SCNoLEAST32 __omb_v_SCNoLEAST32
#define SCNoLEAST64 __omb_v_SCNoLEAST64
#define SCNoFAST8 __omb_v_SCNoFAST8
#define SCNoFAST16 __omb_v_SCNoFAST16
#define SCNoFAST32 __omb_v_SCNoFAST32
#define SCNoFAST64 __omb_v_SCNoFAST64
#define SCNoMAX __omb_v_SCNoMAX
#define SCNoPTR __omb_v_SCNoPTR
#define SCNu8 __omb_v_SCNu8
#define SCNu16 __omb_v_SCNu16
#define SCNu32 __omb_v_SCNu32
#define SCNu64 __omb_v_SCNu64
#define SCNuLEAST8 __omb_v_SCNuLEAST8
#define SCNuLEAST16 __omb_v_SCNuLEAST16
#define SCNuLEAST32 __omb_v_SCNuLEAST32
#define SCNuLEAST64 __omb_v_SCNuLEAST64
#define SCNuFAST8 __omb_v_SCNuFAST8
#define SCNuFAST16 __omb_v_SCNuFAST16
#define SCNuFAST32 __omb_v_SCNuFAST32
#define SCNuFAST64 __omb_v_SCNuFAST64
#define SCNuMAX __omb_v_SCNuMAX
#define SCNuPTR __omb_v_SCNuPTR
/* There is no upper-case scanning family, since x accepts digits of either case and an optional
   0x. */
#define SCNx8 __omb_v_SCNx8
#define SCNx16 __omb_v_SCNx16
#define SCNx32 __omb_v_SCNx32
#define SCNx64 __omb_v_SCNx64
#define SCNxLEAST8 __omb_v_SCNxLEAST8
#define SCNxLEAST16 __omb_v_SCNxLEAST16
#define SCNxLEAST32 __omb_v_SCNxLEAST32
#define SCNxLEAST64 __omb_v_SCNxLEAST64
#define SCNxFAST8 __omb_v_SCNxFAST8
#define SCNxFAST16 __omb_v_SCNxFAST16
#define SCNxFAST32 __omb_v_SCNxFAST32
#define SCNxFAST64 __omb_v_SCNxFAST64
#define SCNxMAX __omb_v_SCNxMAX
#define SCNxPTR __omb_v_SCNxPTR
extern "C" {
/* Holds both results of imaxdiv, which returns it by value, so the order of the fields and their
   padding must agree with the C library. */
typedef struct {
  intmax_t quot; __omb_pad(imaxdiv_t, quot)
  intmax_t rem; __omb_pad(imaxdiv_t, rem)
} imaxdiv_t;
/* The most negative intmax_t has no positive counterpart in two's complement, so its result is
   undefined. */
intmax_t imaxabs(intmax_t);
/* The quotient is cut toward zero and the remainder takes the sign of the numerator: imaxdiv(-7,
   2) gives quot -3 and rem -1. The denominator must not be 0. */
imaxdiv_t imaxdiv(intmax_t, intmax_t);
/* The text must be there, but the end pointer may be null if the caller doesn't want to know where
   the number stopped. Base 0 reads the base from the prefix. On overflow the result is clamped to
   the limit of the type and errno is set to ERANGE, so clear errno before the call. */
intmax_t strtoimax(const char @, char **, int);
uintmax_t strtoumax(const char @, char **, int);
/* The wide forms spell out that both the text and the end pointer's target are zero-terminated, as
   the conversion relies on that zero to stop. */
intmax_t wcstoimax(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);
uintmax_t wcstoumax(const wchar_t @@zeroterm, wchar_t *@zeroterm *, int);
}
#endif
