// PELTERWICK_VECTOR_CLONES on a pixel loop compiles it once more for each of
// the wider vector units an x86-64 processor may have, the copy for the
// processor chosen when the game loads, where the executable format lets the
// loader choose (ELF's indirect functions). Elsewhere (Windows, WebAssembly
// in the browser) the loop has one plain copy.
#pragma once

#if defined(__x86_64__) && defined(__ELF__)
#define PELTERWICK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define PELTERWICK_VECTOR_CLONES
#endif
