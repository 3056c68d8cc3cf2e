/* Linked into every program of the sanitizer build.
 *
 * LeakSanitizer finds the dynamic thread-local blocks of libraries loaded at run time (libjpeg,
 * brought in with the codec components) by watching __tls_get_addr, and guesses each block's
 * extent from a header it expects 16 bytes before a page-aligned block. When a block merely
 * happens to start there, the guess is garbage and the leak check at exit dies in its own
 * tracer. Those blocks are allocated by the loader, which the leak check already counts as
 * reachable, so the watch is turned off; the environment's ASAN_OPTIONS still overrides it. */
const char* __asan_default_options(void) { return "intercept_tls_get_addr=0"; }
