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
#endif

}  // namespace quorvane
