/*
 * Turns the writer's progress calls into one terminal line that is overwritten in place. Sink
 * gives the callback, Draw repaints when the percentage changes, and Finish, also run by the
 * destructor, blanks the line.
 */
#include "tools/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace tovemira {

ProgressLine::ProgressLine(const std::filesystem::path &output)
    : ProgressLine(output, std::cout, isatty(fileno(stdout)) != 0) {}

ProgressLine::ProgressLine(const std::filesystem::path &output, std::ostream &out, bool terminal)
    : name_(PathText(output.filename())), out_(out), terminal_(terminal) {}

WriteProgress ProgressLine::Sink() {
    if (!terminal_) return nullptr;
    // The callback holds `this`, so the writer must not call it after this object is gone.
    return [this](uint64_t written, uint64_t total) { Draw(written, total); };
}

void ProgressLine::Finish() {
    if (width_ != 0) out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
}

void ProgressLine::Draw(uint64_t written, uint64_t total) {
    int percent = int(written * 100 / total);
    if (total < FROM_BYTES || percent == percent_) return;
    percent_ = percent;
    std::string line = "tovemira: writing " + name_ + ": " + std::to_string(percent) + "% (" +
                       std::to_string(written >> 20) + " of " + std::to_string(total >> 20) + " MB)";
    // The widest line so far is remembered, so that Finish blanks all of it.
    width_ = std::max(width_, line.size());
    out_ << '\r' << line << std::flush;
}

}  // namespace tovemira
