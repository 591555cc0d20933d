/* Input and output: streams, files and formatted text. A stream is never
   null where a function uses it; the printf and scanf families carry the
   format attribute, so their calls are checked against the format. */
#ifndef __omb_stdio_h
#define __omb_stdio_h
#define __omb_need_size_t
#define __omb_need_FILE
#define __omb_need_va_list
#define __omb_need_mbstate_t
#include <ombrane/types.h>
#define EOF __omb_v_EOF
#define BUFSIZ __omb_v_BUFSIZ
#define FILENAME_MAX __omb_v_FILENAME_MAX
#define FOPEN_MAX __omb_v_FOPEN_MAX
#define L_tmpnam __omb_v_L_tmpnam
#define TMP_MAX __omb_v_TMP_MAX
#define SEEK_SET __omb_v_SEEK_SET
#define SEEK_CUR __omb_v_SEEK_CUR
#define SEEK_END __omb_v_SEEK_END
#define _IOFBF __omb_v__IOFBF
#define _IOLBF __omb_v__IOLBF
#define _IONBF __omb_v__IONBF
extern "C" {
typedef struct { int __omb_opaque[__omb_w_fpos_t]; } fpos_t;
extern FILE @stdin;
extern FILE @stdout;
extern FILE @stderr;

/* Files. */
int remove(const char @);
int rename(const char @, const char @);
FILE *tmpfile(void);
char *tmpnam(char *);
FILE *fopen(const char @, const char @);
FILE *freopen(const char *, const char @, FILE @);
FILE *fdopen(int, const char @);
int fclose(FILE @);
int fflush(FILE *);
int fileno(FILE @);
void setbuf(FILE @, char *@nozeroterm);
int setvbuf(FILE @, char *@nozeroterm, int, size_t);

/* Formatted output and input. */
int printf(const char @, ...) __attribute__((format(printf, 1, 2)));
int fprintf(FILE @, const char @, ...) __attribute__((format(printf, 2, 3)));
int sprintf(char @@nozeroterm, const char @, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char *@nozeroterm, size_t, const char @, ...) __attribute__((format(printf, 3, 4)));
int vprintf(const char @, va_list);
int vfprintf(FILE @, const char @, va_list);
int vsprintf(char @@nozeroterm, const char @, va_list);
int vsnprintf(char *@nozeroterm, size_t, const char @, va_list);
int scanf(const char @, ...) __attribute__((format(scanf, 1, 2)));
int fscanf(FILE @, const char @, ...) __attribute__((format(scanf, 2, 3)));
int sscanf(const char @, const char @, ...) __attribute__((format(scanf, 2, 3)));
int vscanf(const char @, va_list);
int vfscanf(FILE @, const char @, va_list);
int vsscanf(const char @, const char @, va_list);

/* Characters and lines. */
int fgetc(FILE @);
char *fgets(char @@nozeroterm, int, FILE @);
int fputc(int, FILE @);
int fputs(const char @, FILE @);
int getc(FILE @);
int getchar(void);
int putc(int, FILE @);
int putchar(int);
int puts(const char @);
int ungetc(int, FILE @);

/* Blocks. */
size_t fread(void @@nozeroterm, size_t, size_t, FILE @);
size_t fwrite(const void @@nozeroterm, size_t, size_t, FILE @);

/* Positions. */
int fgetpos(FILE @, fpos_t @);
int fseek(FILE @, long, int);
int fsetpos(FILE @, const fpos_t @);
long ftell(FILE @);
void rewind(FILE @);

/* Errors. */
void clearerr(FILE @);
int feof(FILE @);
int ferror(FILE @);
void perror(const char *);
}
#endif
