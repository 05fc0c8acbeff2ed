// libFuzzer target: the PPT reader on arbitrary compound files and on fixtures with one stream replaced.
#include "fuzz/legacy_fuzzer.hpp"

namespace {

const quorvane::fuzzing::LegacyFormat FORMAT{"ppt", ".ppt", &quorvane::extract_ppt};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzzing::legacy_initialize(FORMAT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzzing::legacy_test_one_input(FORMAT, data, size);
    return 0;
}
