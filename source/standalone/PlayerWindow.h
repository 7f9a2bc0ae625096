#pragma once

#include "standalone/TransportStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvan::player
{
/** What the standalone's window needs from the host that drives the audio device. */
struct DeviceHost
{
    juce::Value& muteInput; ///< true: the device's input is silenced (against feedback loops)
    std::function<void()> showAudioSettings;
    std::function<void()> saveState; ///< before the application quits
};

/** The window's content: the transport strip, a note while the device's input is muted, and the
    editor. It takes dropped songs and the space bar. */
class PlayerContent : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      private juce::Value::Listener
{
public:
    static constexpr int noteHeight = 30;

    PlayerContent (OrvanProcessor& processor, SongPlayer& player, juce::PropertySet* settings, DeviceHost& host);
    ~PlayerContent() override;

    TransportStrip& getStrip() noexcept { return strip; }
    /** The note is shown only when the device's input is what plays and it is muted. */
    bool isMutedNoteShown() const noexcept { return note.isVisible(); }

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void paint (juce::Graphics& g) override;

private:
    void valueChanged (juce::Value&) override { updateNote(); }
    void updateNote();
    void fitToEditor();

    OrvanProcessor& processor;
    SongPlayer& player;
    DeviceHost& host;
    juce::Value muteInput;
    TransportStrip strip;
    juce::Label note;
    juce::TextButton noteButton;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** The standalone's main window around PlayerContent. */
class PlayerWindow : public juce::DocumentWindow
{
public:
    PlayerWindow (OrvanProcessor& processor, SongPlayer& player, juce::PropertySet* settings, DeviceHost& host);
    ~PlayerWindow() override;
    PlayerContent& getContent() noexcept { return *content; }
    void closeButtonPressed() override;

private:
    DeviceHost& host;
    juce::PropertySet* settings;
    PlayerContent* content;
};
} // namespace orvan::player
