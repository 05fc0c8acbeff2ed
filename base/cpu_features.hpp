// The processor's vector extensions, asked once, for code that picks its fastest version at run time.
#pragma once

namespace quorvane {

#if defined(__x86_64__) || defined(__i386__)
inline bool cpu_has_ssse3() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

inline bool cpu_has_avx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// AVX-512 with byte and word operations, its registers saved by the system.
inline bool cpu_has_avx512bw() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return supported;
}

// The bit deposit and extract instructions (pdep, pext).
inline bool cpu_has_bmi2() {
    static const bool supported = __builtin_cpu_supports("bmi2");
    return supported;
}
#endif

}  // namespace quorvane
