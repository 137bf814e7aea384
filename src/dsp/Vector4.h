#pragma once

// Four doubles side by side, for the loops that dispatch to AVX2 at run time. Loads and
// stores go through memcpy: nothing in the buffers is aligned for the vectors.
using v4d = double __attribute__((vector_size(32)));
using v4i = long long __attribute__((vector_size(32)));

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
