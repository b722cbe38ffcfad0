#pragma once

// Loops worth an AVX2 build carry RUVO_VECTOR_CLONES: the loader picks the
// version for the processor. ThreadSanitizer's runtime is not yet set up
// when those pickers run, so its builds take the plain version.
#if defined(__SANITIZE_THREAD__)
#define RUVO_VECTOR_CLONES
#else
#define RUVO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
