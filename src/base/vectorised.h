#pragma once

/// Marks a hot kernel. On x86 it is compiled twice, for the baseline and for AVX2 with FMA, and the loader picks one;
/// on Arm the baseline already has NEON. Whatever the kernel calls is inlined into it, and so shares its instruction
/// set. It goes on the definition of a function (or function template) that is local to its file and does not throw.
#if defined(__x86_64__) && !defined(__clang__) && !defined(ZEPH_SANITIZED)
#define ZEPH_VECTORISED __attribute__((target_clones("arch=x86-64-v3", "default"), flatten))
#else
#define ZEPH_VECTORISED
#endif
