// The progress line of a large wrap: drawn on a terminal only, for outputs
// of FROM_BYTES and more, once per percent, and wiped to its widest.
#include "tools/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tovemira::ProgressLine;

const uint64_t MB = 1u << 20;

TEST(ProgressLine, ALargeOutputOnATerminalIsDrawnOncePerPercentThenWiped) {
    std::ostringstream out;
    {
        ProgressLine line("dir/App.exe", out, true);
        tovemira::WriteProgress sink = line.Sink();
        ASSERT_TRUE(sink);
        sink(0, 50 * MB);
        sink(MB / 4, 50 * MB);     // still 0%: not drawn again
        sink(19 * MB, 50 * MB);
        sink(50 * MB, 50 * MB);
        line.Finish();
        EXPECT_EQ(out.str(),
                  "\rtovemira: writing App.exe: 0% (0 of 50 MB)"
                  "\rtovemira: writing App.exe: 38% (19 of 50 MB)"
                  "\rtovemira: writing App.exe: 100% (50 of 50 MB)"
                  "\r" + std::string(45, ' ') + "\r");
        out.str("");
    }
    EXPECT_EQ(out.str(), "") << "a line wiped once is not wiped again";
}

TEST(ProgressLine, NothingIsDrawnOffATerminalOrForASmallOutput) {
    std::ostringstream out;
    {
        ProgressLine line("App.exe", out, false);
        EXPECT_FALSE(line.Sink());
    }
    {
        ProgressLine line("App.exe", out, true);
        line.Sink()(ProgressLine::FROM_BYTES / 2, ProgressLine::FROM_BYTES - 1);
    }
    EXPECT_EQ(out.str(), "");
}

}  // namespace
