/* Defines a single global int, which starts out as zero. */
int from_include_dir;
