// Which vector instructions the scans and copies are written with. A
// portable build (KVL_PORTABLE) compiles none of them, so that the plain
// code, which other processors run, is built and tested here too.
#pragma once

#if !defined(KVL_PORTABLE) && (defined(__x86_64__) || defined(__i386__))
#define KVL_X86_VECTORS 1  // SSE2 to AVX2, each chosen at run time where the processor has it
#endif

#if !defined(KVL_PORTABLE) && defined(__SSE2__)
#define KVL_SSE2 1  // SSE2, which every processor of this build's target has
#endif
