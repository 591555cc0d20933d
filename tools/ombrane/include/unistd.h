/* POSIX system calls: descriptors, files, folders and processes. read,
   write, getcwd and readlink take their buffer bounded and throw
   Array_bounds when their length runs past it. */
#ifndef __omb_unistd_h
#define __omb_unistd_h
#define __omb_need_posix_types
#include <ombrane/types.h>
#include <ombrane/bounds.h>
#define STDIN_FILENO __omb_v_STDIN_FILENO
#define STDOUT_FILENO __omb_v_STDOUT_FILENO
#define STDERR_FILENO __omb_v_STDERR_FILENO
#define F_OK __omb_v_F_OK
#define R_OK __omb_v_R_OK
#define W_OK __omb_v_W_OK
#define X_OK __omb_v_X_OK
#define SEEK_SET __omb_v_SEEK_SET
#define SEEK_CUR __omb_v_SEEK_CUR
#define SEEK_END __omb_v_SEEK_END
#define _SC_ARG_MAX __omb_v__SC_ARG_MAX
#define _SC_CHILD_MAX __omb_v__SC_CHILD_MAX
#define _SC_CLK_TCK __omb_v__SC_CLK_TCK
#define _SC_OPEN_MAX __omb_v__SC_OPEN_MAX
#define _SC_PAGESIZE __omb_v__SC_PAGESIZE
#define _SC_NPROCESSORS_ONLN __omb_v__SC_NPROCESSORS_ONLN
#define _PC_NAME_MAX __omb_v__PC_NAME_MAX
#define _PC_PATH_MAX __omb_v__PC_PATH_MAX
extern "C" {
extern char *optarg;
extern int optind, opterr, optopt;

/* Descriptors. */
int close(int);
int dup(int);
int dup2(int, int);
int pipe(int @{2});
off_t lseek(int, off_t, int);
int fsync(int);
int ftruncate(int, off_t);
int isatty(int);

/* Files and folders. */
int access(const char @, int);
int chdir(const char @);
int chown(const char @, uid_t, gid_t);
int link(const char @, const char @);
int rmdir(const char @);
int symlink(const char @, const char @);
int truncate(const char @, off_t);
int unlink(const char @);
long pathconf(const char @, int);

/* Processes. */
void _exit(int) __attribute__((noreturn));
unsigned int alarm(unsigned int);
int execv(const char @, char *const @@zeroterm);
int execve(const char @, char *const @@zeroterm, char *const @@zeroterm);
int execvp(const char @, char *const @@zeroterm);
pid_t fork(void);
pid_t getpid(void);
pid_t getppid(void);
uid_t getuid(void);
uid_t geteuid(void);
gid_t getgid(void);
gid_t getegid(void);
int getopt(int, char *const @@zeroterm, const char @);
int pause(void);
int setgid(gid_t);
pid_t setsid(void);
int setuid(uid_t);
unsigned int sleep(unsigned int);
int usleep(useconds_t);
long sysconf(int);
}

namespace ombrane_c {
extern "C" {
ssize_t read(int, void *@nozeroterm, size_t);
ssize_t write(int, const void *@nozeroterm, size_t);
char *getcwd(char *@nozeroterm, size_t);
ssize_t readlink(const char @, char *@nozeroterm, size_t);
}
}
/* read is a macro that refuses a buffer whose elements hold pointers, then
   calls the checked function. */
#define read(fd, buf, n) (__omb_plain_bytes(buf), __omb_read((fd), (buf), (n)))
static inline ssize_t __omb_read(int fd, `a ?@nozeroterm buf, size_t n) {
  return (ombrane_c::read)(fd, __omb_bytes(buf, n), n);
}
static inline ssize_t write(int fd, const `a ?@nozeroterm buf, size_t n) {
  return ombrane_c::write(fd, __omb_cbytes(buf, n), n);
}
/* The folder's name in the buffer, or in a new one of the C library's when
   the buffer is null. */
static inline char *getcwd(char ?@nozeroterm buf, size_t size) {
  if (buf == NULL) return ombrane_c::getcwd(NULL, size);
  if (size == 0) return NULL;
  return ombrane_c::getcwd(__omb_chars(buf, size), size);
}
static inline ssize_t readlink(const char @path, char ?@nozeroterm buf, size_t n) {
  return ombrane_c::readlink(path, __omb_chars(buf, n), n);
}
#endif
