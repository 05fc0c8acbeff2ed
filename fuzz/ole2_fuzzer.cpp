// libFuzzer target: the OLE2 compound file layer on arbitrary bytes, every stream read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/legacy_driver.hpp"
#include "fuzz/seeds.hpp"

// Offers seeds on request, then parses each input straight from memory, with no scratch file; any
// exception but ReadFailure escapes to libFuzzer as a crash.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorvane::fuzzing::write_seeds_if_asked([] {
        std::vector<std::string> seeds;
        for (const char* area : {"xls", "doc", "ppt"})
            for (const char* ext : {".xls", ".doc", ".ppt"})
                for (std::string& file : quorvane::fuzzing::fixture_files(area, ext)) seeds.push_back(std::move(file));
        // One stream on each side of the format's usual 4096-byte cutoff: 100 bytes belongs in the
        // mini stream, 5000 in regular sectors.
        seeds.push_back(quorvane::testing::build_compound_file(
            {{"Small", std::string(100, 's')}, {"Large", std::string(5000, 'L')}}));
        return seeds;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvane::fuzzing::run_ole2_input({data, size});
    return 0;
}
