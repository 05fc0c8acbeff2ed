// libFuzzer target: a spreadsheet's content part read with the plain XML reader first and with expat alone must give
// the same.
#include "fuzz/ods_plain_driver.hpp"
#include "fuzz/seeds.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzzing::write_seeds_if_asked(
        [] { return quorvane::fuzzing::ods_plain_seeds(std::filesystem::path(QUORVANE_FIXTURES)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzzing::run_ods_plain_input({data, size});
    return 0;
}
