/*
 * Runs the standalone's transport strip: the buttons, time readout and message line above the
 * editor, the position bar with its cached waveform outline, and the export dialogs. The strip
 * drives the SongPlayer from the message thread and reads it back on each refresh(), so the bar,
 * time and button states follow what the audio thread plays. Songs load through `loader` and are
 * taken up in refresh(); if the device rate changes, the same song is read again at the new rate
 * from the frame it stood at. Export goes from a format and loudness dialog, to a file chooser, to
 * an overwrite question, to `exporter`, whose outcome refresh() collects.
 */
#include "standalone/TransportStrip.h"

#include "ui/Theme.h"

namespace orvan::player
{
namespace
{
    // Rate of the periodic timer started in the constructor.
    constexpr int timerHz = 30;
    // Settings keys: the folder the open dialog starts in, and the song reopened at the next
    // start.
    constexpr const char* lastFolderKey = "lastSongFolder";
    constexpr const char* lastSongKey = "lastSong";
    // Filter for the open dialog; the extensions are matched case by case as written.
    constexpr const char* songPatterns = "*.wav;*.wave;*.rf64;*.w64;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga;*.mp3";

    /** The export dialog's formats, in the order of the renderer's. */
    const std::pair<const char*, render::OutputFormat> exportFormats[] = {
        { "WAV 24 bits", render::OutputFormat::wav24 },
        { "WAV 32 bits (coma flotante)", render::OutputFormat::wav32f },
        { "FLAC 24 bits", render::OutputFormat::flac24 },
        { "AIFF 24 bits", render::OutputFormat::aiff24 },
        { "WAV 16 bits (con dither)", render::OutputFormat::wav16 },
        { "FLAC 16 bits (con dither)", render::OutputFormat::flac16 },
        { "AIFF 16 bits (con dither)", render::OutputFormat::aiff16 },
    };
    // Loudness targets for the export dialog; the combo box index picks the entry, and nullopt
    // means the current settings are used as they are.
    const std::pair<const char*, std::optional<double>> exportTargets[] = {
        { "Sin objetivo: los ajustes tal cual", std::nullopt },
        { "-14 LUFS (streaming)", -14.0 },
        { "-16 LUFS", -16.0 },
        { "-11 LUFS", -11.0 },
        { "-9 LUFS", -9.0 },
        { "-23 LUFS (emisión)", -23.0 },
    };

    // Snapshot of every parameter's current raw value, in parameterTable order, taken on the
    // message thread for an export request.
    ParameterValues valuesOf (OrvanProcessor& processor)
    {
        ParameterValues values {};
        // Each atomic is loaded separately, so values changed mid-loop may come from slightly
        // different moments.
        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = processor.getParameters().getRawParameterValue (parameterTable[(size_t) i].id)->load();
        return values;
    }
} // namespace

// Formats seconds as m:ss.t, or h:mm:ss.t from one hour up, truncating rather than rounding to
// tenths: 3725.37 gives 37253 tenths, so 1 hour, 2 minutes, 5 seconds and "1:02:05.3"; 65.99 gives
// "1:05.9"; negative input clamps to "0:00.0".
juce::String formatTime (double seconds)
{
    const auto tenths = (juce::int64) std::floor (std::max (0.0, seconds) * 10.0);
    const auto s = tenths / 10, hours = s / 3600, minutes = (s / 60) % 60, secs = s % 60;
    // Minutes are left unpadded below an hour, so 65 seconds reads "1:05.0", not "01:05.0".
    const auto rest = juce::String (secs).paddedLeft ('0', 2) + "." + juce::String (tenths % 10);
    if (hours > 0)
        return juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":" + rest;
    return juce::String (minutes) + ":" + rest;
}

// The suggested master sits beside the song: "Take.flac" gives "Take - master" plus the chosen
// format's extension, in the same folder.
juce::File masterFileFor (const juce::File& song, render::OutputFormat format)
{
    return song.getSiblingFile (song.getFileNameWithoutExtension() + " - master" + render::extensionFor (format));
}

// ---------------------------------------------------------------------------------------------

StripButton::StripButton (const juce::String& label, std::function<int()> theme)
    : juce::Button (label), themeIndex (std::move (theme))
{
    // Clicking a strip button leaves keyboard focus where it was, so the space key keeps reaching
    // the window's own handling.
    setWantsKeyboardFocus (false);
}

// Repaints at once, since the symbol is drawn in paintButton and not held by the base class.
void StripButton::setSymbol (Symbol s)
{
    symbol = s;
    repaint();
}

void StripButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The theme is fetched on every paint through the callback, so a theme switch shows at the
    // next repaint with no extra wiring.
    const auto& theme = orui::getTheme (themeIndex());
    auto area = getLocalBounds().toFloat().reduced (0.5f);
    const bool on = getToggleState();
    g.setGradientFill ({ theme.panelTop.brighter (highlighted ? 0.15f : 0.0f), 0.0f, area.getY(), theme.panelBottom, 0.0f,
                         area.getBottom(), false });
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (on ? theme.accent : theme.border.brighter (down ? 0.4f : 0.0f));
    g.drawRoundedRectangle (area, 5.0f, on ? 1.5f : 1.0f);
    // Disabled buttons draw dimmed ink; toggled ones use the accent for both the outline and the
    // symbol.
    const auto ink = ! isEnabled() ? orui::withAlpha (theme.textDim, 110) : on ? theme.accent : theme.text;
    g.setColour (ink);
    const auto c = area.getCentre();
    // Symbol size follows the button height but is capped at 12 px, so tall buttons keep small
    // glyphs.
    const float h = std::min (area.getHeight() * 0.42f, 12.0f);
    juce::Path p;
    switch (symbol)
    {
        case Symbol::play:
            p.addTriangle (c.x - h * 0.45f, c.y - h * 0.55f, c.x - h * 0.45f, c.y + h * 0.55f, c.x + h * 0.55f, c.y);
            break;
        case Symbol::pause:
            p.addRectangle (c.x - h * 0.45f, c.y - h * 0.5f, h * 0.3f, h);
            p.addRectangle (c.x + h * 0.15f, c.y - h * 0.5f, h * 0.3f, h);
            break;
        case Symbol::stop:
            p.addRectangle (c.x - h * 0.42f, c.y - h * 0.42f, h * 0.84f, h * 0.84f);
            break;
        // Text buttons return here, before the path fill below, which only the three drawn symbols
        // use.
        case Symbol::none:
            orui::drawLabelText (g, getButtonText(), area, 12.0f, orui::medium, ink, juce::Justification::centred, 0.5f);
            return;
    }
    g.fillPath (p);
}

// ---------------------------------------------------------------------------------------------

PositionBar::PositionBar (SongPlayer& p, const SongOverview& o, std::function<int()> theme, std::function<void()> marked)
    : player (p), overview (o), themeIndex (std::move (theme)), loopMarked (std::move (marked))
{
    // The I-beam cursor marks the bar as a place to click for seeking or to shift-drag for a loop.
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

juce::Rectangle<float> PositionBar::track() const
{
    // Inset by one pixel so the rounded border drawn in paint stays inside the component.
    return getLocalBounds().toFloat().reduced (1.0f);
}

// Maps a mouse x to a song frame, clamped to the track: on a 200 px track starting at x 1, x 101
// gives share 0.5, so a 480000-frame song yields frame 240000. Without a song, or with no width,
// it returns 0.
juce::int64 PositionBar::frameAt (float x) const noexcept
{
    const auto& song = player.getSong();
    if (song == nullptr || track().getWidth() <= 0.0f)
        return 0;
    const double share = juce::jlimit (0.0, 1.0, (double) (x - track().getX()) / track().getWidth());
    return (juce::int64) std::llround (share * (double) song->frames);
}

// Inverse of frameAt: the playhead x for a frame, or the track's left edge when there is no song
// or it is empty.
float PositionBar::xOf (juce::int64 frame) const noexcept
{
    const auto& song = player.getSong();
    if (song == nullptr || song->frames <= 0)
        return track().getX();
    return track().getX() + track().getWidth() * (float) ((double) frame / (double) song->frames);
}

// Everything the bar's look depends on, gathered once so update() can compare it with what was
// last painted; the playhead x is -1 without a song.
PositionBar::Shown PositionBar::current() const
{
    const auto& song = player.getSong();
    return { song != nullptr ? juce::roundToInt (xOf (player.getPosition())) : -1, player.getLoopStart(), player.getLoopEnd(),
             player.isLooping(), song.get() };
}

// Called each refresh with whether the overview gained peaks; it repaints as little as the change
// needs.
void PositionBar::update (bool outlineGrew)
{
    const auto now = current();
    // A grown overview or a new song invalidates the cached outline, which paint then draws again.
    if (outlineGrew || now.song != shown.song)
        outline = {};
    if (outline.isValid() && now == shown)
        return;
    // When only the playhead moved, just two 5 px strips around the old and new x are repainted
    // instead of the whole bar with its outline.
    if (outline.isValid() && now.playheadX != shown.playheadX && now.loopStart == shown.loopStart && now.loopEnd == shown.loopEnd
        && now.looping == shown.looping)
    {
        for (const int x : { shown.playheadX, now.playheadX }) // only the old and the new playhead
            repaint (x - 2, 0, 5, getHeight());
    }
    else
        repaint();
    // Stored after repainting so the next call compares against what is now on screen.
    shown = now;
}

// Renders the overview's peaks into a cached image the size of the component, in the given theme's
// colours.
void PositionBar::drawOutline (int theme)
{
    const auto& t = orui::getTheme (theme);
    // A size of at least 1x1 keeps the image valid even while the component has no area yet.
    outline = juce::Image (juce::Image::ARGB, std::max (1, getWidth()), std::max (1, getHeight()), true);
    outlineTheme = theme;
    juce::Graphics g (outline);
    const auto area = track();
    const auto& peaks = overview.getPeaks();
    // One column per peak across the track's width; each is drawn at least 1 px wide so columns
    // narrower than a pixel still show.
    const float columnWidth = area.getWidth() / (float) peaks.size();
    const float mid = area.getCentreY(), half = area.getHeight() * 0.45f;
    juce::Path shape;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        // Peaks are capped at 1 and given at least 0.5 px of half-height, so silent stretches
        // still draw a hairline.
        const float h = std::max (0.5f, std::min (1.0f, peaks[i]) * half);
        shape.addRectangle (area.getX() + (float) i * columnWidth, mid - h, std::max (1.0f, columnWidth), 2.0f * h);
    }
    g.setColour (orui::withAlpha (t.text, 150));
    g.fillPath (shape);
}

void PositionBar::paint (juce::Graphics& g)
{
    const int theme = themeIndex();
    const auto& t = orui::getTheme (theme);
    const auto area = track();
    g.setColour (t.well);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (t.border);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    const auto& song = player.getSong();
    if (song == nullptr)
    {
        orui::drawLabelText (g, orui::utf8 ("Abre una canción o suéltala aquí"), area, 11.0f, orui::regular, t.textDim,
                             juce::Justification::centred);
        return;
    }
    // The loop shading follows the player's rule: an empty or reversed region (end not past start)
    // shades the whole track, as the whole song loops.
    if (player.isLooping())
    {
        const float x0 = player.getLoopEnd() > player.getLoopStart() ? xOf (player.getLoopStart()) : area.getX();
        const float x1 = player.getLoopEnd() > player.getLoopStart() ? xOf (player.getLoopEnd()) : area.getRight();
        const auto region = juce::Rectangle<float>::leftTopRightBottom (x0, area.getY(), x1, area.getBottom());
        g.setColour (orui::withAlpha (t.accent, 60));
        g.fillRect (region);
        g.setColour (t.accent);
        // Thin accent edges mark the loop's start and end over the tinted region.
        g.fillRect (region.withWidth (1.5f));
        g.fillRect (region.withLeft (region.getRight() - 1.5f));
    }
    // The outline is redrawn lazily here when it was invalidated, the theme changed, or the
    // component was resized since it was cached.
    if (! outline.isValid() || outlineTheme != theme || outline.getWidth() != getWidth() || outline.getHeight() != getHeight())
        drawOutline (theme);
    g.drawImageAt (outline, 0, 0);
    // The playhead is drawn last, over the outline, and is read live from the player, not from the
    // stored `shown` state.
    const float x = xOf (player.getPosition());
    g.setColour (t.accentHi);
    g.fillRect (juce::Rectangle<float> (x - 1.0f, area.getY(), 2.0f, area.getHeight()));
}

void PositionBar::mouseDown (const juce::MouseEvent& e)
{
    // Shift at press time starts a loop selection anchored at this frame; -1 means a plain seek
    // instead.
    loopAnchor = e.mods.isShiftDown() ? frameAt ((float) e.x) : -1;
    if (loopAnchor < 0)
        player.seek (frameAt ((float) e.x));
    repaint();
}

// Dragging either stretches the loop from the anchor to the pointer, or keeps seeking, so
// scrubbing follows the mouse.
void PositionBar::mouseDrag (const juce::MouseEvent& e)
{
    if (loopAnchor >= 0)
    {
        player.setLoop (loopAnchor, frameAt ((float) e.x));
        // Marking a region switches looping on, and the callback lets the strip light its loop
        // button to match.
        player.setLooping (true);
        if (loopMarked)
            loopMarked();
    }
    else
        player.seek (frameAt ((float) e.x));
    repaint();
}

// ---------------------------------------------------------------------------------------------

TransportStrip::TransportStrip (OrvanProcessor& p, SongPlayer& songPlayer, juce::PropertySet* s,
                                std::function<void()> showAudioSettings)
    : processor (p), player (songPlayer), settings (s),
      openButton (orui::utf8 ("Abrir…"), [this] { return themeIndex(); }),
      playButton ("play", [this] { return themeIndex(); }),
      stopButton ("stop", [this] { return themeIndex(); }),
      loopButton ("BUCLE", [this] { return themeIndex(); }),
      songButton (orui::utf8 ("Canción"), [this] { return themeIndex(); }),
      inputButton ("Entrada", [this] { return themeIndex(); }),
      originalButton ("ORIGINAL", [this] { return themeIndex(); }),
      exportButton (orui::utf8 ("Exportar…"), [this] { return themeIndex(); }),
      audioButton (orui::utf8 ("Audio…"), [this] { return themeIndex(); }),
      bar (player, overview, [this] { return themeIndex(); }, [this] { updateButtons(); })
{
    // Every button takes a lambda reading the processor's session theme, so the whole strip
    // follows a theme change from one source.
    playButton.setSymbol (StripButton::Symbol::play);
    stopButton.setSymbol (StripButton::Symbol::stop);
    playButton.setTooltip ("Reproducir / pausa (espacio)");
    stopButton.setTooltip ("Parar y volver al principio");
    loopButton.setTooltip (orui::utf8 ("Repetir la región marcada (Mayús y arrastrar en la barra), o toda la canción"));
    originalButton.setTooltip (orui::utf8 ("Escuchar el original al volumen del máster, para comparar sin que gane el más fuerte"));
    songButton.setTooltip (orui::utf8 ("ORVAN procesa la canción abierta"));
    inputButton.setTooltip ("ORVAN procesa la entrada de audio del dispositivo");
    exportButton.setTooltip (orui::utf8 ("Escribir el máster de toda la canción con los ajustes actuales"));

    openButton.onClick = [this] { chooseSong(); };
    playButton.onClick = [this] { togglePlay(); };
    // Each transport action updates the buttons right away instead of waiting for the next timer
    // tick.
    stopButton.onClick = [this] {
        player.stop();
        updateButtons();
    };
    loopButton.onClick = [this] {
        player.setLooping (! player.isLooping());
        updateButtons();
    };
    songButton.onClick = [this] {
        player.setSource (Source::song);
        updateButtons();
    };
    inputButton.onClick = [this] {
        // Switching to the device input pauses the song first, so returning to the song later does
        // not resume it unasked.
        player.pause();
        player.setSource (Source::input);
        updateButtons();
    };
    originalButton.onClick = [this] {
        processor.setComparingOriginal (! processor.isComparingOriginal());
        updateButtons();
    };
    // The same button starts an export, or cancels the running one, matching the label
    // updateButtons gives it.
    exportButton.onClick = [this] {
        if (exporter.isRunning())
            exporter.cancel();
        else
            askExport();
    };
    audioButton.onClick = std::move (showAudioSettings);

    for (auto* c : std::initializer_list<juce::Component*> { &openButton, &playButton, &stopButton, &loopButton, &songButton,
                                                             &inputButton, &originalButton, &exportButton, &audioButton, &bar })
        addAndMakeVisible (c);
    // The progress bar starts hidden and only shows while an export runs, taking the message's
    // place.
    addChildComponent (progressBar);
    updateButtons();
    startTimerHz (timerHz);
}

TransportStrip::~TransportStrip()
{
    // Comparing with the original is a processor setting; it is switched off here so the processor
    // does not stay on the original once the strip is gone.
    processor.setComparingOriginal (false);
}

int TransportStrip::themeIndex() const
{
    return processor.getSession().getThemeIndex();
}

// The processor reports rate 0 before the device has prepared it; 48000 then stands in so songs
// still load at some rate.
double TransportStrip::playbackRate() const
{
    const double rate = processor.getSampleRate();
    return rate > 0.0 ? rate : 48000.0;
}

// Loading runs through `loader` and finishes in takeLoadedSong(); until then the previous song
// stays in the player, paused.
void TransportStrip::openSong (const juce::File& file)
{
    player.pause();
    // A song opened by the user starts at frame 0; only a reload after a device rate change sets a
    // resume point.
    resumeFrame = 0;
    // The rate asked for is remembered, so followDeviceRate() does not ask again while this load
    // is pending.
    requestedRate = playbackRate();
    loader.load (file, requestedRate);
    setMessage (orui::utf8 ("Abriendo ") + file.getFileName() + orui::utf8 ("…"), false);
    if (settings != nullptr)
        settings->setValue (lastFolderKey, file.getParentDirectory().getFullPathName());
}

// Only an absolute path to an existing file is reopened; anything else in the settings is ignored.
void TransportStrip::reopenLastSong()
{
    if (settings == nullptr)
        return;
    const juce::File last (settings->getValue (lastSongKey));
    if (juce::File::isAbsolutePath (settings->getValue (lastSongKey)) && last.existsAsFile())
        openSong (last);
}

void TransportStrip::togglePlay()
{
    if (player.getSong() == nullptr)
        return;
    if (player.isPlaying())
        player.pause();
    else
    {
        // Playing always plays the song, so the source is switched from the input first.
        player.setSource (Source::song);
        player.play();
    }
    updateButtons();
}

void TransportStrip::chooseSong()
{
    const auto folder = settings != nullptr ? juce::File (settings->getValue (lastFolderKey)) : juce::File();
    // The chooser is kept in a member because an asynchronous launch needs the FileChooser alive
    // until its callback runs.
    chooser = std::make_unique<juce::FileChooser> (orui::utf8 ("Abrir una canción"),
                                                   folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                                   songPatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) {
                              // An empty result means the dialog was cancelled, and nothing
                              // changes.
                              if (fc.getResult() != juce::File())
                                  openSong (fc.getResult());
                          });
}

void TransportStrip::setMessage (const juce::String& text, bool problem)
{
    message = text;
    messageIsProblem = problem;
    repaint();
}

// Takes up a finished load: a failure only sets the problem message, and a new song replaces the
// old one at its resume frame.
void TransportStrip::takeLoadedSong()
{
    if (const auto failure = loader.takeFailure(); failure.isNotEmpty())
        return setMessage (failure, true); // the song that was there stays
    auto song = loader.takeOpened();
    if (song == nullptr)
        return;
    // The resume frame, computed at the old rate, is clamped to the new song's length.
    const auto startFrame = std::min (resumeFrame, song->frames);
    overview.reset (song.get());
    // reload and wasPlaying must be read before setSong replaces the player's song; a reload is
    // the same file read again.
    const bool reload = player.getSong() != nullptr && player.getSong()->file == song->file;
    const bool wasPlaying = reload && player.isPlaying();
    // Warnings and name are copied now, because `song` is moved into the player on the next lines.
    const auto warnings = song->warnings.joinIntoString ("; ");
    const auto name = song->file.getFileName();
    player.setSong (std::move (song), startFrame);
    // A reload keeps the user's source and playing state; a newly opened song switches the source
    // to the song.
    if (! reload) // a song read again at a new device rate keeps what was playing
        player.setSource (Source::song);
    if (wasPlaying)
        player.play();
    setMessage (warnings.isNotEmpty() ? warnings : name, warnings.isNotEmpty());
    if (settings != nullptr)
        settings->setValue (lastSongKey, player.getSong()->file.getFullPathName());
    updateButtons();
    if (onSourceChange)
        onSourceChange();
}

/** A song read at another rate than the device now runs at would play at the wrong pitch: it is
    read again at the new rate, from where it stood. */
void TransportStrip::followDeviceRate()
{
    const auto& song = player.getSong();
    // Returns if there is no song, if the song already matches the device, or if a reload at this
    // rate was already requested and is pending.
    if (song == nullptr || song->rate == playbackRate() || requestedRate == playbackRate())
        return;
    resumeFrame = (juce::int64) ((double) player.getPosition() * playbackRate() / song->rate);
    requestedRate = playbackRate();
    loader.load (song->file, requestedRate);
}

// Per-tick work, in order: take a finished load before checking the rate, so a fresh reload is not
// requested again.
void TransportStrip::refresh()
{
    takeLoadedSong();
    followDeviceRate();
    // Frees songs the audio thread has let go; this happens here on the message thread and never
    // on the audio thread.
    player.releaseRetired();
    const bool outlineGrew = overview.update();
    // The non-finite warning only replaces a message that is not already a problem, so a load
    // failure or warning stays visible.
    if (const auto& song = player.getSong(); song != nullptr && song->hadNonFinite.load() && ! messageIsProblem)
        setMessage ("'" + song->file.getFileName() + "' holds samples that are not numbers; they play as silence", true);
    if (auto outcome = exporter.takeOutcome())
        finishExport (*outcome);
    exportProgress = exporter.getProgress();
    const auto percent = juce::String (juce::roundToInt (exportProgress * 100.0)) + " %";
    // While the exporter reports a pass number, the bar shows it beside the percentage.
    progressBar.setTextToDisplay (exporter.getPass() > 0 ? "Pasada " + juce::String (exporter.getPass()) + orui::utf8 (" · ") + percent : percent);
    updateButtons();
    bar.update (outlineGrew);
    // The time is repainted only when its text changes, at most ten times a second given its
    // tenths resolution.
    if (const auto time = timeText(); time != shownTime)
    {
        shownTime = time;
        repaint (timeArea);
    }
}

// Brings every button in line with the player, processor and exporter state; it runs after each
// action and on each refresh.
void TransportStrip::updateButtons()
{
    const bool hasSong = player.getSong() != nullptr;
    playButton.setSymbol (player.isPlaying() ? StripButton::Symbol::pause : StripButton::Symbol::play);
    playButton.setEnabled (hasSong);
    stopButton.setEnabled (hasSong);
    loopButton.setToggleState (player.isLooping(), juce::dontSendNotification);
    songButton.setToggleState (player.getSource() == Source::song, juce::dontSendNotification);
    inputButton.setToggleState (player.getSource() == Source::input, juce::dontSendNotification);
    originalButton.setToggleState (processor.isComparingOriginal(), juce::dontSendNotification);
    const bool exporting = exporter.isRunning();
    exportButton.setButtonText (exporting ? juce::String ("Cancelar") : orui::utf8 ("Exportar…"));
    // Export stays enabled while running even without a song, so the running export can always be
    // cancelled.
    exportButton.setEnabled (hasSong || exporting);
    progressBar.setVisible (exporting);
    // Notified on every update, so listeners hear of source changes whatever caused them.
    if (onSourceChange)
        onSourceChange();
}

// ---------------------------------------------------------------------------------------------

void TransportStrip::askExport()
{
    // The dialog is kept in a member so the modal callback can read its combo boxes after it
    // closes.
    if (player.getSong() == nullptr)
        return;
    exportDialog = std::make_unique<juce::AlertWindow> (orui::utf8 ("Exportar el máster"),
                                                        orui::utf8 ("El máster de toda la canción con los ajustes actuales, "
                                                                    "escrito como lo escribe orvan-render."),
                                                        juce::MessageBoxIconType::NoIcon, this);
    juce::StringArray formats, targets;
    for (const auto& [name, format] : exportFormats)
        formats.add (orui::utf8 (name));
    for (const auto& [name, target] : exportTargets)
        targets.add (orui::utf8 (name));
    exportDialog->addComboBox ("format", formats, "Formato");
    exportDialog->addComboBox ("target", targets, "Sonoridad");
    // Return picks "choose file" (result 1), Escape cancels (result 0); only result 1 goes on.
    exportDialog->addButton (orui::utf8 ("Elegir archivo…"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    exportDialog->addButton ("Cancelar", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    exportDialog->enterModalState (true, juce::ModalCallbackFunction::create ([this] (int result) {
                                       // The dialog may already be gone when the callback runs, so
                                       // it is checked before use.
                                       if (exportDialog == nullptr)
                                           return;
                                       exportDialog->setVisible (false);
                                       if (result != 1)
                                           return;
                                       ExportChoice choice;
                                       // The selected index maps straight into the tables, so
                                       // their order must match the order the items were added.
                                       choice.format = exportFormats[exportDialog->getComboBoxComponent ("format")->getSelectedItemIndex()].second;
                                       choice.targetLufs = exportTargets[exportDialog->getComboBoxComponent ("target")->getSelectedItemIndex()].second;
                                       chooseExportFile (choice);
                                   }),
                                   false);
}

void TransportStrip::chooseExportFile (ExportChoice choice)
{
    const auto suggested = masterFileFor (player.getSong()->file, choice.format);
    chooser = std::make_unique<juce::FileChooser> (orui::utf8 ("Guardar el máster"), suggested, "*" + render::extensionFor (choice.format));
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, choice] (const juce::FileChooser& fc) {
                              if (fc.getResult() == juce::File())
                                  return;
                              // The format's extension is forced onto the chosen name, so
                              // "take.mp3" with a WAV format becomes "take" plus the WAV
                              // extension.
                              confirmExport (choice, fc.getResult().withFileExtension (render::extensionFor (choice.format)));
                          });
}

/** Never replaces a file without asking. */
void TransportStrip::confirmExport (ExportChoice choice, const juce::File& file)
{
    ExportRequest request;
    request.input = player.getSong()->file;
    request.output = file;
    request.format = choice.format;
    request.targetLufs = choice.targetLufs;
    // The parameter values are captured now, so changing the settings after confirming does not
    // alter what this export writes.
    request.values = valuesOf (processor);
    if (! file.exists())
        return startExport (request);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, orui::utf8 ("¿Reemplazar el archivo?"),
                                        "'" + file.getFileName() + orui::utf8 ("' ya existe. ¿Reemplazarlo con el máster?"),
                                        "Reemplazar", "Cancelar", this,
                                        juce::ModalCallbackFunction::create ([this, request] (int ok) {
                                            if (ok != 0)
                                                startExport (request);
                                        }));
}

void TransportStrip::startExport (const ExportRequest& request)
{
    // The "exporting" message is set only if the exporter accepted the request; the buttons update
    // either way.
    if (exporter.start (request))
        setMessage (orui::utf8 ("Exportando ") + request.output.getFileName() + orui::utf8 ("…"), false);
    updateButtons();
}

void TransportStrip::finishExport (const ExportOutcome& outcome)
{
    // Exit code 130 is reported as a cancellation with nothing written, and is not treated as a
    // failure.
    if (outcome.exitCode == 130)
    {
        setMessage (orui::utf8 ("Exportación cancelada: no se escribió nada"), false);
        return;
    }
    if (outcome.exitCode != 0)
    {
        // Any other nonzero code is a failure: the messages go both to the strip's line and to a
        // warning box.
        setMessage (outcome.messages, true);
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, orui::utf8 ("La exportación falló"),
                                                outcome.messages, {}, this);
        return;
    }
    setMessage (orui::utf8 ("Máster escrito: ") + outcome.output.getFileName(), false);
    auto text = outcome.output.getFullPathName() + "\n\n" + outcome.report;
    if (outcome.messages.isNotEmpty())
        text << "\n" << outcome.messages;
    // The dialog takes ownership of the text view through setOwned, so it is freed when the dialog
    // closes.
    auto* view = new juce::TextEditor();
    view->setMultiLine (true);
    view->setReadOnly (true);
    view->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    view->setText (text);
    view->setSize (620, 300);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (view);
    options.dialogTitle = orui::utf8 ("Máster escrito");
    options.componentToCentreAround = this;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.launchAsync();
}

// ---------------------------------------------------------------------------------------------

juce::String TransportStrip::timeText() const
{
    const auto& song = player.getSong();
    // The position is divided by the song's own rate, which matches the device after a reload at
    // the new rate.
    return song != nullptr ? formatTime ((double) player.getPosition() / song->rate) + " / " + formatTime (song->seconds())
                           : juce::String ("0:00.0 / 0:00.0");
}

void TransportStrip::paint (juce::Graphics& g)
{
    const auto& theme = orui::getTheme (themeIndex());
    g.setGradientFill ({ theme.panelTop, 0.0f, 0.0f, theme.panelBottom, 0.0f, (float) getHeight(), false });
    g.fillAll();
    g.setColour (theme.border);
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
    orui::drawLabelText (g, timeText(), timeArea.toFloat(), 13.0f, orui::medium, theme.text, juce::Justification::centredLeft);
    // The message and the progress bar share messageArea, so the text is skipped while an export
    // shows progress.
    if (! progressBar.isVisible())
    {
        g.setColour (messageIsProblem ? theme.danger : theme.textDim);
        g.setFont (orui::makeFont (11.5f, messageIsProblem ? orui::medium : orui::regular));
        g.drawFittedText (message, messageArea, juce::Justification::centredLeft, 2, 0.85f);
    }
}

void TransportStrip::resized()
{
    // A 28 px row of controls on top, with the position bar filling everything below it.
    auto area = getLocalBounds().reduced (8, 6);
    auto row = area.removeFromTop (28);
    area.removeFromTop (6);
    bar.setBounds (area);
    const auto place = [&row] (juce::Component& c, int width) {
        c.setBounds (row.removeFromLeft (width));
        row.removeFromLeft (6);
    };
    place (openButton, 78);
    place (playButton, 36);
    place (stopButton, 36);
    place (loopButton, 64);
    timeArea = row.removeFromLeft (150);
    // 440 px on the right holds the source, original, export and audio buttons, whose widths and
    // gaps add up to 418 px; the message gets whatever is left between the time and that block.
    auto right = row.removeFromRight (440);
    messageArea = row.reduced (6, 0);
    progressBar.setBounds (messageArea.reduced (0, 4));
    const auto placeRight = [&right] (juce::Component& c, int width) {
        c.setBounds (right.removeFromLeft (width));
        right.removeFromLeft (6);
    };
    placeRight (songButton, 76);
    placeRight (inputButton, 72);
    // An extra gap separates the two source buttons from the original and export buttons.
    right.removeFromLeft (6);
    placeRight (originalButton, 82);
    placeRight (exportButton, 88);
    placeRight (audioButton, 64);
}
} // namespace orvan::player
