#pragma once

#include "plugin/OrvanProcessor.h"
#include "standalone/MasterExport.h"
#include "standalone/SongOverview.h"
#include "standalone/SongPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orvan::player
{
/** The time a position bar shows: "m:ss.t", or "h:mm:ss.t" from an hour. */
juce::String formatTime (double seconds);

/** What the export dialog asks: the format, and a loudness to reach (none: the settings as they are). */
struct ExportChoice
{
    render::OutputFormat format = render::OutputFormat::wav24;
    std::optional<double> targetLufs;
};

/** The name of a master beside its song: "song - master.wav". */
juce::File masterFileFor (const juce::File& song, render::OutputFormat format);

/** A button of the strip, drawn in the editor's theme: a word, or a drawn symbol. */
class StripButton : public juce::Button
{
public:
    enum class Symbol
    {
        none,
        play,
        pause,
        stop
    };
    StripButton (const juce::String& label, std::function<int()> themeIndex);
    void setSymbol (Symbol s);

private:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    std::function<int()> themeIndex;
    Symbol symbol = Symbol::none;
};

/** The song's outline with the playhead and the loop region: click or drag to move the playhead,
    Shift and drag to mark the loop region (which turns looping on). */
class PositionBar : public juce::Component
{
public:
    PositionBar (SongPlayer& player, const SongOverview& overview, std::function<int()> themeIndex,
                 std::function<void()> loopMarked);
    /** The frame at an x position, and the x of a frame, for the song playing. */
    juce::int64 frameAt (float x) const noexcept;
    float xOf (juce::int64 frame) const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override { outline = {}; }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    /** Redraws what moved since the last call: the playhead, the loop, or the outline as more of
        the song was read. Called by the strip's timer. */
    void update (bool outlineGrew);

private:
    juce::Rectangle<float> track() const;
    void drawOutline (int theme);
    SongPlayer& player;
    const SongOverview& overview;
    std::function<int()> themeIndex;
    std::function<void()> loopMarked;
    juce::int64 loopAnchor = -1;
    juce::Image outline; // the song's outline as last drawn, so a tick redraws only the playhead
    int outlineTheme = -1;
    struct Shown
    {
        int playheadX = -1;
        juce::int64 loopStart = 0, loopEnd = 0;
        bool looping = false;
        const Song* song = nullptr;
        bool operator== (const Shown& o) const
        {
            return playheadX == o.playheadX && loopStart == o.loopStart && loopEnd == o.loopEnd && looping == o.looping && song == o.song;
        }
    } shown;
    Shown current() const;
};

/** The standalone's transport above the editor: open a song, play it through ORVAN, compare it
    with the original at the master's loudness, export the master. */
class TransportStrip : public juce::Component, private juce::Timer
{
public:
    static constexpr int height = 76;

    /** settings keep the last folder and song (may be null); showAudioSettings opens the device dialog. */
    TransportStrip (OrvanProcessor& processor, SongPlayer& player, juce::PropertySet* settings,
                    std::function<void()> showAudioSettings);
    ~TransportStrip() override;

    /** Opens a song for playing at the processor's rate; a refusal is shown in the window. */
    void openSong (const juce::File& file);
    /** Opens the last song, when it is still there; a missing one is no error. */
    void reopenLastSong();
    void togglePlay();
    /** What the strip says under the buttons: the song, or why it could not open. */
    juce::String getMessage() const { return message; }
    bool isProblem() const noexcept { return messageIsProblem; }
    /** Starts the export of the song, as the dialog would after its questions. */
    void startExport (const ExportRequest& request);
    bool isExporting() const { return exporter.isRunning(); }
    /** Takes in what the loader and the export have done and redraws; the strip's timer calls it. */
    void refresh();
    /** Fires when the song or its source changes (the window shows or hides the feedback note). */
    std::function<void()> onSourceChange;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { refresh(); }
    void takeLoadedSong();
    void followDeviceRate();
    void setMessage (const juce::String& text, bool problem);
    void chooseSong();
    void askExport();
    void chooseExportFile (ExportChoice choice);
    void confirmExport (ExportChoice choice, const juce::File& file);
    void finishExport (const ExportOutcome& outcome);
    void updateButtons();
    int themeIndex() const;
    double playbackRate() const;
    juce::String timeText() const;

    OrvanProcessor& processor;
    SongPlayer& player;
    juce::PropertySet* settings;
    SongLoader loader;
    SongOverview overview;
    MasterExport exporter;
    double requestedRate = 0.0; // of the last load
    juce::int64 resumeFrame = 0; // where a reload at another rate goes on

    StripButton openButton, playButton, stopButton, loopButton, songButton, inputButton, originalButton,
        exportButton, audioButton;
    PositionBar bar;
    juce::String message;
    bool messageIsProblem = false;
    juce::Rectangle<int> timeArea, messageArea;
    juce::String shownTime;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> exportDialog;
    double exportProgress = 0.0;
    juce::ProgressBar progressBar { exportProgress };

    JUCE_DECLARE_NON_COPYABLE (TransportStrip)
};
} // namespace orvan::player
