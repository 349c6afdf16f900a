/* test_module.c - a minimal library for the module loader's tests. */
__attribute__((visibility("default"))) int FhlibTestModuleAnswer(void) { return 42; }
