/* Wide characters and their strings, and conversions from and to
   multibyte characters. */
#ifndef __omb_wchar_h
#define __omb_wchar_h
#define __omb_need_size_t
#define __omb_need_wchar_t
#define __omb_need_wint_t
#define __omb_need_mbstate_t
#define __omb_need_FILE
#define __omb_need_va_list
#include <ombrane/types.h>
#define WCHAR_MIN __omb_v_WCHAR_MIN
#define WCHAR_MAX __omb_v_WCHAR_MAX
#define WEOF __omb_v_WEOF
extern "C" {
struct tm;

/* Formatted wide input and output. */
int fwprintf(FILE @, const wchar_t @, ...);
int fwscanf(FILE @, const wchar_t @, ...);
int swprintf(wchar_t @@nozeroterm, size_t, const wchar_t @, ...);
int swscanf(const wchar_t @, const wchar_t @, ...);
int vfwprintf(FILE @, const wchar_t @, va_list);
int vfwscanf(FILE @, const wchar_t @, va_list);
int vswprintf(wchar_t @@nozeroterm, size_t, const wchar_t @, va_list);
int vswscanf(const wchar_t @, const wchar_t @, va_list);
int vwprintf(const wchar_t @, va_list);
int vwscanf(const wchar_t @, va_list);
int wprintf(const wchar_t @, ...);
int wscanf(const wchar_t @, ...);

/* Wide characters of streams. */
wint_t fgetwc(FILE @);
wchar_t *fgetws(wchar_t @@nozeroterm, int, FILE @);
wint_t fputwc(wchar_t, FILE @);
int fputws(const wchar_t @, FILE @);
int fwide(FILE @, int);
wint_t getwc(FILE @);
wint_t getwchar(void);
wint_t putwc(wchar_t, FILE @);
wint_t putwchar(wchar_t);
wint_t ungetwc(wint_t, FILE @);

/* Numeric conversions. */
double wcstod(const wchar_t @, wchar_t **);
float wcstof(const wchar_t @, wchar_t **);
long double wcstold(const wchar_t @, wchar_t **);
long wcstol(const wchar_t @, wchar_t **, int);
long long wcstoll(const wchar_t @, wchar_t **, int);
unsigned long wcstoul(const wchar_t @, wchar_t **, int);
unsigned long long wcstoull(const wchar_t @, wchar_t **, int);

/* Wide strings and blocks. */
wchar_t @wcscpy(wchar_t @, const wchar_t @);
wchar_t @wcsncpy(wchar_t @@nozeroterm, const wchar_t @, size_t);
wchar_t @wcscat(wchar_t @, const wchar_t @);
wchar_t @wcsncat(wchar_t @, const wchar_t @, size_t);
int wcscmp(const wchar_t @, const wchar_t @);
int wcscoll(const wchar_t @, const wchar_t @);
int wcsncmp(const wchar_t @, const wchar_t @, size_t);
size_t wcsxfrm(wchar_t *@nozeroterm, const wchar_t @, size_t);
wchar_t *wcschr(const wchar_t @, wchar_t);
size_t wcscspn(const wchar_t @, const wchar_t @);
size_t wcslen(const wchar_t @);
wchar_t *wcspbrk(const wchar_t @, const wchar_t @);
wchar_t *wcsrchr(const wchar_t @, wchar_t);
size_t wcsspn(const wchar_t @, const wchar_t @);
wchar_t *wcsstr(const wchar_t @, const wchar_t @);
wchar_t *wcstok(wchar_t *, const wchar_t @, wchar_t *@);
wchar_t *wmemchr(const wchar_t @@nozeroterm, wchar_t, size_t);
int wmemcmp(const wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemcpy(wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemmove(wchar_t @@nozeroterm, const wchar_t @@nozeroterm, size_t);
wchar_t @wmemset(wchar_t @@nozeroterm, wchar_t, size_t);
size_t wcsftime(wchar_t @@nozeroterm, size_t, const wchar_t @, const struct tm @);

/* Conversions between multibyte and wide characters. */
wint_t btowc(int);
int wctob(wint_t);
int mbsinit(const mbstate_t *);
size_t mbrlen(const char *, size_t, mbstate_t *);
size_t mbrtowc(wchar_t *, const char *, size_t, mbstate_t *);
size_t wcrtomb(char *@nozeroterm, wchar_t, mbstate_t *);
size_t mbsrtowcs(wchar_t *@nozeroterm, const char *@, size_t, mbstate_t *);
size_t wcsrtombs(char *@nozeroterm, const wchar_t *@, size_t, mbstate_t *);
}
#endif
