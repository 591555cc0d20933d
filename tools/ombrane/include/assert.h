/* Diagnostics: assert is part of the language; NDEBUG turns it off.
   Each inclusion decides anew, as NDEBUG stands at that point. */
#undef assert
#ifdef NDEBUG
#define assert(ignore) ((void)0)
#endif
