#include "Progress.h"

#include "DriveSearch.h"

#include <ostream>

namespace orvan::render
{
namespace
{
    constexpr int barWidth = 40, boardBarWidth = 20;

    int percentOf (double fraction) { return juce::jlimit (0, 100, (int) (fraction * 100.0)); }

    juce::String bar (int percent, int width, int pass)
    {
        const int filled = percent * width / 100;
        auto text = "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", width - filled) + "] "
                    + juce::String (percent) + "%";
        if (pass > 0)
            text << "  pass " << pass << " of at most " << maxSearchPasses;
        return text;
    }
} // namespace

ProgressBar::ProgressBar (std::ostream& s, bool enabled) : stream (s), shown (enabled) {}

ProgressBar::~ProgressBar()
{
    if (shown && lastPercent >= 0)
        stream << "\n" << std::flush;
}

void ProgressBar::update (double fraction, int pass)
{
    const int percent = percentOf (fraction);
    if (! shown || (percent == lastPercent && pass == lastPass))
        return;
    lastPercent = percent;
    lastPass = pass;
    stream << "\r\x1b[2K" << bar (percent, barWidth, pass) << std::flush;
}

ProgressBoard::ProgressBoard (std::ostream& s, const juce::StringArray& fileNames, bool enabled)
    : stream (s), names (fileNames), shown (enabled), lines ((size_t) fileNames.size())
{
    if (shown)
    {
        const std::lock_guard<std::mutex> guard (lock);
        redraw();
    }
}

ProgressBoard::~ProgressBoard() = default;

void ProgressBoard::update (int file, double fraction, int pass)
{
    if (! shown)
        return;
    const int percent = percentOf (fraction);
    const std::lock_guard<std::mutex> guard (lock);
    auto& line = lines[(size_t) file];
    if (line.percent == percent && line.pass == pass)
        return;
    line.percent = percent;
    line.pass = pass;
    redraw();
}

void ProgressBoard::finish (int file, const juce::String& outcome)
{
    if (! shown)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    lines[(size_t) file].outcome = outcome;
    redraw();
}

void ProgressBoard::redraw()
{
    if (drawn)
        stream << "\x1b[" << lines.size() << "A"; // back to the first line
    drawn = true;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        juce::String state = line.outcome.isNotEmpty() ? line.outcome
                             : line.percent < 0       ? juce::String ("waiting")
                                                      : bar (line.percent, boardBarWidth, line.pass);
        stream << "\r\x1b[2K" << names[(int) i] << "  " << state << "\n";
    }
    stream << std::flush;
}
} // namespace orvan::render
