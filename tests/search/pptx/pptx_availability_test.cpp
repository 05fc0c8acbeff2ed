// Presentation support on and off: collection, dispatch and reader follow HAS_PPTX.
//
// This file is built twice: into the engine tests (HAS_PPTX as configured) and into
// quorvane_nopptx_tests, where the dispatch and the PPTX reader are compiled with presentation
// support off, so both values are checked by every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "searchrun/collect_files.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// The variant executable states that it was compiled with presentation support off.
#ifdef QUORVANE_EXPECT_NO_PPTX
static_assert(!HAS_PPTX, "the variant must be compiled without presentation support");
#endif

const std::string DECK = std::string(QUORVANE_FIXTURES) + "/pptx/deck.pptx";

TEST(PresentationSupport, CollectionDispatchAndReaderFollowHasPptx) {
    TempDir dir;
    const std::string deck = dir.file("deck.pptx");
    std::filesystem::copy_file(DECK, deck);
    write_file(dir.file("notes.txt"), "予算\n");
    const std::string fake = dir.file("sub/fake.pptx");  // not a presentation
    write_file(fake, "予算");

    std::vector<std::string> collected = collect_files({dir.path().string()});
    std::sort(collected.begin(), collected.end());

    ::testing::internal::CaptureStderr();
    const FileMatches via_dispatch = search_in_file(deck, "予算");
    const FileMatches via_reader = search_in_pptx(deck, "予算");
    const ExtractedText extracted_fake = extract_pptx(fake);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();

    if (HAS_PPTX) {
        EXPECT_TRUE(target_exts().contains(".pptx"));
        EXPECT_EQ(known_format_extension("pptx"), ".pptx");
        EXPECT_EQ(collected, (std::vector<std::string>{deck, dir.file("notes.txt"), fake}));
        EXPECT_EQ(via_dispatch.total, 12);
        EXPECT_EQ(via_reader, via_dispatch);
        // The fake file was opened: it gives a diagnostic.
        EXPECT_EQ(diagnostics.rfind("quorvane: read PPTX: " + fake + ": ", 0), 0u) << diagnostics;
    } else {
        EXPECT_FALSE(target_exts().contains(".pptx"));
        EXPECT_EQ(known_format_extension("pptx"), "");  // not offered for choosing either
        EXPECT_EQ(collected, (std::vector<std::string>{dir.file("notes.txt")}));
        EXPECT_EQ(via_dispatch, FileMatches{});
        EXPECT_EQ(via_reader, FileMatches{});
        // Nothing was opened, so nothing failed.
        EXPECT_EQ(extracted_fake.unit_count(), 0u);
        EXPECT_EQ(diagnostics, "");
    }
}

}  // namespace
}  // namespace quorvane
