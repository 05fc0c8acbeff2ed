// Every input that fuzzing found a fault with, kept under fixtures/fuzz/<target>/, runs again
// through its fuzz target's code path in a child process that must end cleanly and stay small.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz/legacy_driver.hpp"
#include "fuzz/ods_plain_driver.hpp"
#include "fuzz/office_driver.hpp"
#include "fuzz/pdf_driver.hpp"
#include "fuzz/store_driver.hpp"
#include "fuzz/text_drivers.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/store_temp_dir.hpp"

namespace quorvane::fuzzing {
namespace {

// The fuzzing runs' memory ceiling (-rss_limit_mb=2048); a kept input must stay under it too.
constexpr long MAX_PEAK_KIB = 2048L * 1024;

// One kept input. The target picks the branch in run_case(), and the file is read only when its
// test runs.
struct FuzzCase {
    std::string target;  // the folder name: text_reader, text_rules, docx, xlsx, pptx, odt, ods, ods_plain, odp, pdf,
                         // xls, doc, ppt, ole2
    std::filesystem::path file;
};

// Called while GoogleTest registers the tests, before any of them runs, so each file becomes a
// test of its own.
std::vector<FuzzCase> fuzz_cases() {
    std::vector<FuzzCase> cases;
    std::error_code error;
    const std::filesystem::path root = std::filesystem::path(QUORVANE_FIXTURES) / "fuzz";
    // With the error code, a missing root folder gives an empty range instead of an exception, and
    // so no cases.
    for (const auto& folder : std::filesystem::directory_iterator(root, error)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            if (file.is_regular_file() && file.path().extension() != ".md")
                cases.push_back({folder.path().filename().string(), file.path()});
    }
    // Directory iteration has no defined order; sorting by path keeps the order of the tests the
    // same on every machine.
    std::sort(cases.begin(), cases.end(), [](const FuzzCase& a, const FuzzCase& b) { return a.file < b.file; });
    return cases;
}

// Reads through stream buffer iterators in binary mode, so whitespace and line ends reach the
// target byte for byte.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shared by the office formats. The area names the fixture folder that holds the templates,
// without a dot, while the extension has one. The scratch folder lives until the run returns.
void run_office(std::span<const std::uint8_t> data, const char* area, const char* ext, OfficeExtractor extract) {
    const OfficeTemplates templates = load_office_templates(std::filesystem::path(QUORVANE_FIXTURES) / area, ext);
    const ScratchDir scratch;
    run_office_input(data, templates, scratch, ext, extract);
}

// The target's code path, as its fuzz target runs it. Throws CheckFailure on a broken rule.
void run_case(const std::string& target, std::span<const std::uint8_t> data) {
    if (target == "text_reader") {
        const ScratchDir scratch;
        run_text_reader_input(data, scratch);
    } else if (target == "text_rules") {
        run_text_rules_input(data);
    } else if (target == "docx") {
        run_office(data, "docx", ".docx", &extract_docx);
    } else if (target == "xlsx") {
        run_office(data, "xlsx", ".xlsx", &extract_xlsx);
    } else if (target == "xls") {
        const LegacyTemplates templates =
            load_legacy_templates(std::filesystem::path(QUORVANE_FIXTURES) / "xls", ".xls");
        const ScratchDir scratch;
        run_legacy_input(data, templates, scratch, ".xls", &extract_xls);
    } else if (target == "doc") {
        const LegacyTemplates templates =
            load_legacy_templates(std::filesystem::path(QUORVANE_FIXTURES) / "doc", ".doc");
        const ScratchDir scratch;
        run_legacy_input(data, templates, scratch, ".doc", &extract_doc);
    } else if (target == "ppt") {
        const LegacyTemplates templates =
            load_legacy_templates(std::filesystem::path(QUORVANE_FIXTURES) / "ppt", ".ppt");
        const ScratchDir scratch;
        run_legacy_input(data, templates, scratch, ".ppt", &extract_ppt);
    } else if (target == "ole2") {
        run_ole2_input(data);
    } else if (target == "pptx") {
        // In a build without PPTX support the input is not run and the case passes.
        if (HAS_PPTX) run_office(data, "pptx", ".pptx", &extract_pptx);
    } else if (target == "odt") {
        run_office(data, "odt", ".odt", &extract_odt);
    } else if (target == "ods") {
        run_office(data, "ods", ".ods", &extract_ods);
    } else if (target == "ods_plain") {
        run_ods_plain_input(data);
    } else if (target == "odp") {
        run_office(data, "odp", ".odp", &extract_odp);
    } else if (target == "pdf") {
        const ScratchDir scratch;
        ReaderContext context;
        run_pdf_input(data, scratch, context);
    } else if (target == "store") {
        // Not passed on, but it has to be declared first and stay alive until the run is over.
        const testing_support::TempAppdata appdata;
        run_store_input(data);
    } else {
        // A misspelt folder name fails its case here instead of passing without having run
        // anything.
        throw CheckFailure("unknown fuzz target folder " + target);
    }
}

class FuzzRegression : public ::testing::TestWithParam<FuzzCase> {};

// Each input gets its own child, so a crash ends only that child and the memory peak is measured
// for one input alone.
TEST_P(FuzzRegression, EndsCleanlyWithSoundResultsAndBoundedMemory) {
    const FuzzCase& fuzz_case = GetParam();
    const std::vector<std::uint8_t> data = read_bytes(fuzz_case.file);
    // Output still buffered at the fork would be copied into the child and printed a second time
    // by its flush.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        // No exception may leave this block: it would unwind into GoogleTest inside the child,
        // which could then carry on with the remaining tests as a second runner.
        try {
            run_case(fuzz_case.target, data);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", fuzz_case.file.c_str(), e.what());
            status = 1;
        }
        // _exit() skips the exit handlers and static destructors inherited from the parent, but
        // also the flushing of stdio, hence the explicit flush.
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    rusage usage{};
    // wait4() returns the resource usage of this very child along with its status, not a figure
    // for all children so far.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    // The exit status below means something only after a normal exit, so a child killed by a
    // signal stops the test here.
    ASSERT_TRUE(WIFEXITED(status)) << fuzz_case.file << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << fuzz_case.file << " broke a rule or threw (see its standard error)";
    // Linux gives ru_maxrss in KiB, so the limit is 2048 * 1024 = 2097152 KiB, or 2 GiB.
    EXPECT_LT(usage.ru_maxrss, MAX_PEAK_KIB) << fuzz_case.file << " peaked at " << usage.ru_maxrss << " KiB";
}

// GoogleTest accepts only letters, digits and underscores in a test name, so "docx" with "a-b.bin"
// becomes docx_a_b_bin. Names must also be unique: a-b.bin and a_b.bin in one folder would
// collide.
std::string case_name(const ::testing::TestParamInfo<FuzzCase>& info) {
    std::string name = info.param.target + "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzRegression, ::testing::ValuesIn(fuzz_cases()), case_name);
// With no kept inputs the suite has no tests, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

}  // namespace
}  // namespace quorvane::fuzzing
