// The run's figures that EMBERFLOW_TERM_STATS asks for, and their line.
#include "platform/terminal/run_stats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(RunStats, OneLineOfFiguresAddedAtTheEnd) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("emberflow-stats-" + std::to_string(getpid()));
    std::filesystem::remove(path);
    RunStats stats;
    stats.start(path.c_str(), 1'000'000'000);
    // Four pictures over two seconds: 1000 bytes, the mean errors 1, 2, 3 and 6, one under the budget.
    const double errors[] = {1, 2, 3, 6};
    for (int i = 0; i < 4; ++i) {
        stats.countPicture(i == 0 ? 0 : (i == 1 ? 400 : 300));
        stats.countBlocks(errors[i], i == 3);
    }
    stats.countWaited(1'500'000);
    stats.countWaited(2'250'000);
    const std::string line =
        "blocks 100x30 cells of 9x21 pixels: frames 4 bytes 1000 seconds 2.00 bytes/s 500 frames/s 2.00 "
        "mean-error 3.000 budget-frames 1 waited-ms 4\n";
    EXPECT_EQ(stats.line(PictureProtocol::Blocks, 100, 30, 9, 21, 3'000'000'000), line);
    // Added, not written over.
    for (int run = 0; run < 2; ++run) stats.write(PictureProtocol::Blocks, 100, 30, 9, 21, 3'000'000'000);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), line + line);
    std::filesystem::remove(path);
}

TEST(RunStats, NothingWrittenWhereNoneIsWanted) {
    RunStats stats;
    stats.start(nullptr, 0);
    EXPECT_FALSE(stats.wanted());
    stats.countPicture(10);
    stats.write(PictureProtocol::Kitty, 80, 24, 0, 0, 1'000'000'000);  // and no crash without a file
    EXPECT_EQ(stats.line(PictureProtocol::Kitty, 80, 24, 0, 0, 1'000'000'000)
                  .rfind("kitty 80x24 cells of 0x0 pixels: frames 1 bytes 10 ", 0),
              0u);
}

}  // namespace
