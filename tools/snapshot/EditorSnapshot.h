#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <ostream>
#include <utility>

class OrvanProcessor;
class OrvanEditor;
namespace juce
{
class AudioProcessorEditor;
}

namespace orvan::snapshot
{
struct Options
{
    juce::File output;
    float scale = 1.0f; ///< editor scale, 0.5 to 1.3
    int theme = 0; ///< 0..5
    int panel = -1; ///< -1 none, 0 MASTER LIMPIO, 1 TONO, 2 DRUMS
    juce::String preset; ///< a factory preset's name; empty keeps the defaults
    double seconds = 3.0; ///< program fed through before the picture is taken
};

/** Parses `OUT.png [--scale S] [--theme N] [--panel P] [--preset NAME] [--seconds T]` (without the
    program name); on failure the error text. */
std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args);

juce::String usageText();

/** A prepared processor (48 kHz, blocks of 512) with the options' theme, scale and preset, and its
    editor built off screen with the options' panel open. Uses the data folder as it is set. */
class Scene
{
public:
    explicit Scene (const Options& options);
    ~Scene();

    OrvanProcessor& getProcessor() noexcept { return *processor; }
    OrvanEditor& getEditor() noexcept { return *editor; }

    /** Runs seconds of a loud program through the processor, ticking the editor's timer every 33 ms of audio. */
    void feed (double seconds);

    /** The whole editor, painted into an image of the window's size. */
    juce::Image snapshot() const;

private:
    std::unique_ptr<OrvanProcessor> processor;
    std::unique_ptr<OrvanEditor> editor;
};

/** The editor as it looks after options.seconds of a loud program at 48 kHz: processor and editor are
    built off screen and the editor's timer is ticked every 33 ms of audio. Uses the data folder as set. */
juce::Image renderEditor (const Options& options);

/** The command: the data folder in a temporary directory, the picture written to a temporary file
    that then replaces OUT. Returns the exit code; an error is one line on err. */
int run (const juce::StringArray& args, std::ostream& err);
} // namespace orvan::snapshot
