/* Character classes and case mapping. */
#ifndef __omb_ctype_h
#define __omb_ctype_h
extern "C" {
/* Each of these takes an int that must be EOF or an unsigned char value; convert a plain char
   first. */
int isalnum(int);
int isalpha(int);
int isblank(int);
int iscntrl(int);
int isdigit(int);
int isgraph(int);
int islower(int);
int isprint(int);
int ispunct(int);
int isspace(int);
int isupper(int);
int isxdigit(int);
int tolower(int);
int toupper(int);
}
#endif
