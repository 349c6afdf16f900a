/* testmod.c - a minimal plug-in for the module-loading tests. */
#define TESTMOD_EXPORT __attribute__((visibility("default")))

/* testmod_add - the one call the tests look up */
TESTMOD_EXPORT int testmod_add(int a, int b) { return a + b; }

/* Not exported, so GetProcAddress must not find it. */
int testmod_hidden(void) { return 7; }
