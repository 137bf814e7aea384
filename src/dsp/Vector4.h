#pragma once

// Four doubles side by side, for the loops that dispatch to AVX2 at run time. Loads and
// stores go through memcpy: nothing in the buffers is aligned for the vectors.
using v4d = double __attribute__((vector_size(32)));
using v4i = long long __attribute__((vector_size(32)));

// Lanes i0..i3 of a (0 to 3) and b (4 to 7). GCC and clang spell the same operation
// differently; the fuzz build is clang's.
#if defined(__clang__)
#define V4D_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shufflevector(a, b, i0, i1, i2, i3)
#else
#define V4D_SHUFFLE(a, b, i0, i1, i2, i3) __builtin_shuffle(a, b, v4i{i0, i1, i2, i3})
#endif

__attribute__((always_inline)) inline v4d Load(const double* p)
{
    v4d v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((always_inline)) inline void Store(double* p, v4d v)
{
    __builtin_memcpy(p, &v, sizeof v);
}
