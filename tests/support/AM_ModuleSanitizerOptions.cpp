// AddressSanitizer's defaults for the test binaries that load the
// instrument's module with dlopen (compiled into each of them, not into the
// shared test support). The module has thread-local variables, so
// glibc gives each thread that touches them a block of dynamic TLS, taken
// with malloc inside __tls_get_addr. The sanitizer runtime of this toolchain
// intercepts __tls_get_addr to learn each block's range for the exit-time
// leak check, and guesses the range from the block's address: a block that
// starts 16 bytes into a page is taken for the layout of old glibc versions,
// and the 16 bytes before it (the allocator's own chunk header) are read as
// its start and size. The leak check then scans that made-up range and its
// tracer dies on a wild address ("Tracer caught signal 11") after every test
// passed. Where the block lands depends on the heap's layout, which moves
// with the size of the environment, the arguments and the work done: one
// run fails, the same run with another environment passes.
//
// Without the interception the leak check loses nothing here: the block is
// an ordinary heap allocation reached from the thread's TLS vector, so it is
// scanned as any other reachable allocation. ASAN_OPTIONS given at run time
// still come after these defaults and override them.
// The runtime calls this function by name when it starts; in a build
// without sanitizers nothing does. The project builds with hidden
// visibility, so the function is exported by hand for the runtime to see it.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options();

extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
