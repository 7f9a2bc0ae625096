/*
 * Builds the standalone's window. PlayerContent stacks the transport strip, an optional
 * muted-input note and the processor's editor from top to bottom, and sizes itself to their sum.
 * PlayerWindow owns that content, restores and saves its screen position in the settings, and
 * quits the application on close. The note follows the shared muteInput value and the strip's
 * source, and it is shown only when the device input is playing while muted. When the editor
 * changes size, childBoundsChanged calls fitToEditor, so the content keeps the height sum.
 */
#include "standalone/PlayerWindow.h"

#include "ui/Theme.h"

namespace orvan::player
{
PlayerContent::PlayerContent (OrvanProcessor& p, SongPlayer& songPlayer, juce::PropertySet* settings, DeviceHost& h)
    : processor (p), player (songPlayer), host (h), strip (p, songPlayer, settings, h.showAudioSettings)
{
    // referTo shares the host's value, so the listener added next fires whenever the host mutes or
    // unmutes the input.
    muteInput.referTo (host.muteInput);
    muteInput.addListener (this);
    addAndMakeVisible (strip);
    note.setText (orui::utf8 ("La entrada de audio está silenciada para evitar realimentación"), juce::dontSendNotification);
    note.setColour (juce::Label::textColourId, juce::Colours::black);
    noteButton.setButtonText (orui::utf8 ("Ajustes…"));
    noteButton.onClick = host.showAudioSettings;
    addChildComponent (note);
    addChildComponent (noteButton);
    // Switching between the song and the device input can change whether the note should show.
    strip.onSourceChange = [this] { updateNote(); };
    // Without an editor, fitToEditor falls back to a 1024 by 640 area.
    editor.reset (processor.createEditorIfNeeded());
    if (editor != nullptr)
        addAndMakeVisible (*editor);
    setWantsKeyboardFocus (true);
    updateNote();
    fitToEditor();
}

PlayerContent::~PlayerContent()
{
    muteInput.removeListener (this);
    editor = nullptr; // tells the processor itself
}

void PlayerContent::updateNote()
{
    const bool shown = player.getSource() == Source::input && (bool) muteInput.getValue();
    // Returns early when visibility is unchanged, so the size changes only when the note appears
    // or disappears.
    if (shown == note.isVisible())
        return;
    note.setVisible (shown);
    noteButton.setVisible (shown);
    fitToEditor();
}

void PlayerContent::fitToEditor()
{
    const int width = editor != nullptr ? editor->getWidth() : 1024;
    const int editorHeight = editor != nullptr ? editor->getHeight() : 640;
    // E.g. with the note shown and a 900-pixel-tall editor, the height is TransportStrip::height +
    // 30 + 900.
    setSize (width, TransportStrip::height + (note.isVisible() ? noteHeight : 0) + editorHeight);
    // resized is called explicitly as well, because setSize does not call it when the size stays
    // the same, and the note's row may still need laying out.
    resized();
}

void PlayerContent::childBoundsChanged (juce::Component* child)
{
    if (child == editor.get())
        fitToEditor();
}

void PlayerContent::resized()
{
    auto area = getLocalBounds();
    strip.setBounds (area.removeFromTop (TransportStrip::height));
    if (note.isVisible())
    {
        auto row = area.removeFromTop (noteHeight);
        // The settings button takes the rightmost 100 pixels of the note row, inset by 4 on each
        // side.
        noteButton.setBounds (row.removeFromRight (100).reduced (4));
        note.setBounds (row.reduced (8, 0));
    }
    if (editor != nullptr)
        editor->setTopLeftPosition (area.getTopLeft());
}

void PlayerContent::paint (juce::Graphics& g)
{
    if (note.isVisible())
    {
        g.setColour (juce::Colours::lightgoldenrodyellow);
        g.fillRect (0, TransportStrip::height, getWidth(), noteHeight);
    }
}

bool PlayerContent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only a drop of exactly one file is accepted, which is why filesDropped can open files[0]
    // without checking.
    return files.size() == 1;
}

void PlayerContent::filesDropped (const juce::StringArray& files, int, int)
{
    strip.openSong (juce::File (files[0]));
}

bool PlayerContent::keyPressed (const juce::KeyPress& key)
{
    // Space toggles playback; any other key is returned as unhandled so it passes on.
    if (key == juce::KeyPress::spaceKey)
    {
        strip.togglePlay();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace
{
    constexpr const char* windowXKey = "windowX";
    constexpr const char* windowYKey = "windowY";
} // namespace

PlayerWindow::PlayerWindow (OrvanProcessor& processor, SongPlayer& player, juce::PropertySet* s, DeviceHost& h)
    : juce::DocumentWindow ("ORVAN", juce::Colour (0xff10141c), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      host (h), settings (s)
{
    setUsingNativeTitleBar (true);
    content = new PlayerContent (processor, player, settings, host);
    setContentOwned (content, true);
    // -100 marks a position that was never saved. A saved position is used only while it still
    // lies on a connected display; otherwise the window is centred.
    const int x = settings != nullptr ? settings->getIntValue (windowXKey, -100) : -100;
    const int y = settings != nullptr ? settings->getIntValue (windowYKey, -100) : -100;
    if (x != -100 && y != -100 && juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({ x, y }) != nullptr)
        setTopLeftPosition (x, y);
    else
        centreWithSize (getWidth(), getHeight());
}

PlayerWindow::~PlayerWindow()
{
    if (settings != nullptr)
    {
        settings->setValue (windowXKey, getX());
        settings->setValue (windowYKey, getY());
    }
    // Deletes the owned content, and the editor with it, after the position has been stored.
    clearContentComponent();
}

void PlayerWindow::closeButtonPressed()
{
    // saveState may be empty, in which case it is skipped.
    if (host.saveState)
        host.saveState();
    juce::JUCEApplicationBase::quit();
}
} // namespace orvan::player
