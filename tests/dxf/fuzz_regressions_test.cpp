#include "fuzz/dxf_fuzz_check.hpp"
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Inputs that once broke the reader or the part builder (found by the fuzzer
// or written by hand), replayed on every test run.
TEST(DxfFuzzRegressions, EveryKeptInputReadsCleanly) {
    const auto dir = plv::test::data_dir() / "fuzz-regressions";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(plv::fuzz::check_dxf_input(text), "") << entry.path().filename();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

namespace {

std::string kept_input(const char* name) {
    std::ifstream in(plv::test::data_dir() / "fuzz-regressions" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Every deliberate refusal has its own type under DxfRefused, and the check
// takes exactly those as clean outcomes, as the fuzz target must.
TEST(DxfFuzzRegressions, DeliberateRefusalsAreClean) {
    // Over the point limit: refused before its points are made.
    const std::string bulged = kept_input("long_bulged_polyline.dxf");
    ASSERT_FALSE(bulged.empty());
    EXPECT_THROW(plv::read_dxf_text(bulged, plv::DxfImportSettings{}, 1000), plv::DxfTooLarge);
    EXPECT_EQ(plv::fuzz::check_dxf_input(bulged, 1000), "");
    // Far out: refused by the reader (the polyline) or the part builder (the lines).
    const std::string slots = kept_input("far_out_collapsed_slots.dxf");
    ASSERT_FALSE(slots.empty());
    EXPECT_THROW(plv::read_dxf_text(slots, plv::DxfImportSettings{}), plv::DxfTooFarOut);
    EXPECT_EQ(plv::fuzz::check_dxf_input(slots), "");
    const std::string squares = kept_input("far_out_squares.dxf");
    EXPECT_THROW(plv::parts_from_geometry(plv::read_dxf_text(squares, plv::DxfImportSettings{}), "fuzz.dxf",
                                          plv::DxfImportSettings{}),
                 plv::DxfTooFarOut);
    EXPECT_EQ(plv::fuzz::check_dxf_input(squares), "");
}

// A placed block that inserts itself is refused, and the check takes that
// refusal as a clean outcome.
TEST(DxfFuzzRegressions, SelfInsertingBlockRefusalIsClean) {
    std::ifstream in(plv::test::data_dir() / "fuzz-regressions" / "self_inserting_block.dxf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_THROW(plv::read_dxf_text(text, plv::DxfImportSettings{}), plv::DxfSelfInsertingBlock);
    EXPECT_EQ(plv::fuzz::check_dxf_input(text), "");
}
