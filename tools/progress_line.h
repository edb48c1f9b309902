// The progress of a large wrap, on a terminal only: one line,
// "tovemira: writing App.exe: 37% (19 of 50 MB)", redrawn in place and
// wiped when the writing ends.
#ifndef TOVEMIRA_TOOLS_PROGRESS_LINE_H
#define TOVEMIRA_TOOLS_PROGRESS_LINE_H

#include "tools/base/file_io.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace tovemira {

class ProgressLine {
public:
    static const uint64_t FROM_BYTES = 16u << 20;   // smaller outputs take no time worth showing

    // Draws on standard output when that is a terminal, else nowhere.
    explicit ProgressLine(const std::filesystem::path &output);
    // Draws on `out` when `terminal`.
    ProgressLine(const std::filesystem::path &output, std::ostream &out, bool terminal);
    ~ProgressLine() { Finish(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // What to hand the writer: nullptr when nothing is drawn.
    WriteProgress Sink();

    // Wipes the line, if one was drawn.
    void Finish();

private:
    void Draw(uint64_t written, uint64_t total);

    std::string name_;
    std::ostream &out_;
    bool terminal_;
    int percent_ = -1;
    size_t width_ = 0;
};

}  // namespace tovemira

#endif
