// libFuzzer target: the ODS reader on arbitrary archives and on valid ones with one XML part replaced.
#include "fuzz/office_fuzzer.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace {

const quorvane::fuzzing::OfficeFormat FORMAT{"ods", ".ods", &quorvane::extract_ods};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzzing::office_initialize(FORMAT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzzing::office_test_one_input(FORMAT, data, size);
    return 0;
}
