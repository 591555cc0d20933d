// Files: the stream record and the checked layer over the C library's stdio, descriptors and working directory.
#pragma once

#include <cstdio>

#include "core.h"

// A stream record: the C stdio stream it wraps. Never freed; closing leaves
// the record with its stream closed.
struct Omb___cycFILE {
  FILE *stream;
};
using file_t = Omb___cycFILE *;

extern file_t Omb_stdin, Omb_stdout, Omb_stderr;

// Binds Omb_stdin, Omb_stdout and Omb_stderr to the C library's standard streams.
void Omb_File_bind_std_streams();

// Exceptions of the module.
OMB_EXN_STRING(Omb_FileOpenError, "FileOpenError");
OMB_EXN_NOPAYLOAD(Omb_FileCloseError, "FileCloseError");

// Opening and closing.
file_t Omb_fopen(string_t name, string_t mode);
int Omb_fclose(file_t f);
file_t Omb_file_open(string_t name, string_t mode);
void Omb_file_close(file_t f);

// Stream state.
int Omb_feof(file_t f);
int Omb_fflush(file_t f);

// Characters and words.
int Omb_fgetc(file_t f);
int Omb_getc(file_t f);
int Omb_ungetc(int c, file_t f);
int Omb_fputc(int c, file_t f);
int Omb_putc(int c, file_t f);
int Omb_fputs(const char *s, file_t f);
int Omb_fputs(string_t s, file_t f);
int Omb_getw(file_t f);
int Omb_putw(int w, file_t f);

// Blocks, checked against the buffer's bound before the C call.
std::size_t Omb_fread(string_t buffer, std::size_t size, std::size_t count, file_t f);
std::size_t Omb_fwrite(string_t buffer, std::size_t size, std::size_t count, file_t f);
int Omb_file_string_read(file_t f, string_t buffer, int offset, int n);
int Omb_file_string_write(file_t f, string_t buffer, int offset, int n);

// The working directory and file descriptors.
string_t Omb_getcwd(string_t buffer, std::size_t size);
int Omb_open(string_t name, int flags, Omb_bounded<unsigned short> mode);

// There is no back-trace facility: prints nothing and returns 1.
int Omb_Execinfo_bt();
