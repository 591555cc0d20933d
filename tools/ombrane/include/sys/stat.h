/* File status: the kinds and permission bits of files. */
#ifndef __omb_sys_stat_h
#define __omb_sys_stat_h
#define __omb_need_posix_types
#define __omb_need_timespec
#include <ombrane/types.h>
/* S_IFMT is the mask that cuts the file kind out of st_mode; the S_IF values after it are codes
   within that mask, not independent flags. */
#define S_IFMT __omb_v_S_IFMT
#define S_IFBLK __omb_v_S_IFBLK
#define S_IFCHR __omb_v_S_IFCHR
#define S_IFIFO __omb_v_S_IFIFO
#define S_IFREG __omb_v_S_IFREG
#define S_IFDIR __omb_v_S_IFDIR
#define S_IFLNK __omb_v_S_IFLNK
#define S_IFSOCK __omb_v_S_IFSOCK
#define S_ISUID __omb_v_S_ISUID
#define S_ISGID __omb_v_S_ISGID
#define S_ISVTX __omb_v_S_ISVTX
#define S_IRWXU __omb_v_S_IRWXU
#define S_IRUSR __omb_v_S_IRUSR
#define S_IWUSR __omb_v_S_IWUSR
#define S_IXUSR __omb_v_S_IXUSR
#define S_IRWXG __omb_v_S_IRWXG
#define S_IRGRP __omb_v_S_IRGRP
#define S_IWGRP __omb_v_S_IWGRP
#define S_IXGRP __omb_v_S_IXGRP
#define S_IRWXO __omb_v_S_IRWXO
#define S_IROTH __omb_v_S_IROTH
#define S_IWOTH __omb_v_S_IWOTH
#define S_IXOTH __omb_v_S_IXOTH
/* The mask comes first and the whole code is compared, because kinds share bits: with the usual
   Unix values a socket is 0140000 and a regular file 0100000, so a bare bit test for S_IFREG would
   accept sockets as well. */
#define S_ISBLK(m) (((m) & S_IFMT) == S_IFBLK)
#define S_ISCHR(m) (((m) & S_IFMT) == S_IFCHR)
#define S_ISDIR(m) (((m) & S_IFMT) == S_IFDIR)
#define S_ISFIFO(m) (((m) & S_IFMT) == S_IFIFO)
#define S_ISREG(m) (((m) & S_IFMT) == S_IFREG)
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m) & S_IFMT) == S_IFSOCK)
extern "C" {
/* The fields in the C library's order; the bytes between them are its own. */
struct stat {
  /* Each __omb_pad names the struct and the field just before it, so the two must move together:
     the C library fills this struct by its own offsets. */
  dev_t st_dev; __omb_pad(struct_stat, st_dev)
  ino_t st_ino; __omb_pad(struct_stat, st_ino)
  mode_t st_mode; __omb_pad(struct_stat, st_mode)
  nlink_t st_nlink; __omb_pad(struct_stat, st_nlink)
  uid_t st_uid; __omb_pad(struct_stat, st_uid)
  gid_t st_gid; __omb_pad(struct_stat, st_gid)
  dev_t st_rdev; __omb_pad(struct_stat, st_rdev)
  off_t st_size; __omb_pad(struct_stat, st_size)
  blksize_t st_blksize; __omb_pad(struct_stat, st_blksize)
  blkcnt_t st_blocks; __omb_pad(struct_stat, st_blocks)
  struct timespec st_atim; __omb_pad(struct_stat, st_atim)
  struct timespec st_mtim; __omb_pad(struct_stat, st_mtim)
  struct timespec st_ctim; __omb_pad(struct_stat, st_ctim)
};
/* The struct holds a result only when the call returns 0; on failure it returns -1. */
int stat(const char @, struct stat @);
int fstat(int, struct stat @);
/* Unlike stat, this does not follow a final symbolic link, so S_ISLNK can hold for its result. */
int lstat(const char @, struct stat @);
int chmod(const char @, mode_t);
int fchmod(int, mode_t);
/* The umask clears bits from this mode: 0777 under a umask of 022 creates 0755. */
int mkdir(const char @, mode_t);
int mkfifo(const char @, mode_t);
mode_t umask(mode_t);
}
/* These older names reach the whole seconds of the timespec fields, so s.st_mtime reads
   s.st_mtim.tv_sec and drops the nanoseconds. */
#define st_atime st_atim.tv_sec
#define st_mtime st_mtim.tv_sec
#define st_ctime st_ctim.tv_sec
#endif
