/** Not documented through the including file. */
int from_header(int);
