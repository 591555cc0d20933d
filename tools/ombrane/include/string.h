/* Strings and memory blocks. Strings are zero-terminated and never null;
   blocks of a given length are not zero-terminated. */
#ifndef __omb_string_h
#define __omb_string_h
#define __omb_need_size_t
#include <ombrane/types.h>
extern "C" {
void @memcpy(void @@nozeroterm, const void @@nozeroterm, size_t);
void @memmove(void @@nozeroterm, const void @@nozeroterm, size_t);
void @memset(void @@nozeroterm, int, size_t);
int memcmp(const void @@nozeroterm, const void @@nozeroterm, size_t);
void *memchr(const void @@nozeroterm, int, size_t);
char @strcpy(char @, const char @);
char @strncpy(char @@nozeroterm, const char @, size_t);
char @strcat(char @, const char @);
char @strncat(char @, const char @, size_t);
int strcmp(const char @, const char @);
int strncmp(const char @, const char @, size_t);
int strcoll(const char @, const char @);
size_t strxfrm(char *@nozeroterm, const char @, size_t);
char *strchr(const char @, int);
char *strrchr(const char @, int);
size_t strcspn(const char @, const char @);
size_t strspn(const char @, const char @);
char *strpbrk(const char @, const char @);
char *strstr(const char @, const char @);
char *strtok(char *, const char @);
char @strerror(int);
size_t strlen(const char @);
char *strdup(const char @);
char *strndup(const char @, size_t);
size_t strnlen(const char @, size_t);
}
#endif
