#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <mutex>
#include <vector>

namespace orvan::render
{
/** One file's progress on a terminal: a bar redrawn in place on one line, with the pass when a
    loudness target takes several. Draws nothing when disabled. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, bool enabled);
    ~ProgressBar();

    void update (double fraction, int pass);

private:
    std::ostream& stream;
    bool shown;
    int lastPercent = -1, lastPass = 0;
};

/** Several files' progress on a terminal, one line each, redrawn together from any thread. */
class ProgressBoard
{
public:
    ProgressBoard (std::ostream& stream, const juce::StringArray& names, bool enabled);
    ~ProgressBoard();

    void update (int file, double fraction, int pass);
    void finish (int file, const juce::String& outcome);

private:
    struct Line
    {
        int percent = -1, pass = 0;
        juce::String outcome; // set once the file is done
    };

    void redraw(); // with the lock held

    std::ostream& stream;
    juce::StringArray names;
    bool shown;
    bool drawn = false;
    std::vector<Line> lines;
    std::mutex lock;
};
} // namespace orvan::render
