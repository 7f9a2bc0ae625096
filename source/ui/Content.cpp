/*
 * The editor's main component. It builds knob and fader controls from the layout tables, paints
 * every region over a cached backdrop, and turns clicks into actions through hit zones that each
 * paint registers afresh. Every parameter change is routed through the processor's Session: whole
 * drags as gestures, wheel and key steps as nudges, typed values and direct edits as single edits,
 * so each forms its own undo step. openPanel decides which controls are visible and which overlay
 * is drawn. drag holds the callbacks of the one drag under way, and endDrag must run before any
 * new drag, click or teardown.
 */
#include "ui/Content.h"

#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "ui/FileBrowser.h"
#include "ui/Footer.h"
#include "ui/Header.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

#include "BinaryData.h"

namespace orui
{
namespace
{
    // Spacing, in base-layout pixels, between the backdrop's diagonal stripes.
    constexpr float hatchStep = 5.0f;
    constexpr float dimmedAlpha = 0.4f;
    // Each tick multiplies the held reduction by this unless the live reading is higher. A 10 dB
    // hold with a 2 dB reading becomes 9.2 dB, then 8.46 dB.
    constexpr float reductionHoldDecay = 0.92f;

    // These titles are indexed directly by openPanel, so their order must follow the panel
    // numbers.
    const char* const panelTitles[] = { "MASTER LIMPIO \xc2\xb7 3 BANDAS + LIMITADOR",
                                        "TONO \xc2\xb7 BALANCE, EQ Y BRILLO", "DRUMS \xc2\xb7 GOLPE Y CUERPO" };
    const char* const panelHelp = "Doble clic en un valor = escribirlo  \xc2\xb7  Ctrl + clic = valor inicial";
    const char* const closeSymbol = "\xe2\x9c\x95";

} // namespace

Content::Content (OrvanProcessor& p)
    : processor (p),
      emblem (juce::ImageCache::getFromMemory (OrvanBinary::orvan_iso_png, OrvanBinary::orvan_iso_pngSize)),
      wordmark (juce::ImageCache::getFromMemory (OrvanBinary::quillmoor_logo_neon_png,
                                                 OrvanBinary::quillmoor_logo_neon_pngSize)),
      clock ([] { return juce::Time::getMillisecondCounter(); }),
      folderOpener (openFolderInFileBrowser),
      valueEntry (
          *this,
          [this] (const juce::String& id, const juce::String& typed) {
              // applyTypedValue returns a reason only when the text gave no value. All children
              // are repainted so that the changed control shows its new value.
              auto problem = processor.getSession().applyTypedValue (id, typed);
              repaintAll();
              return problem;
          },
          [this] { return now(); })
{
    setSize (layout::baseWidth, layout::baseHeight);
    setWantsKeyboardFocus (true); // so that a click on the panel brings the window's shortcuts here
    createControls();
    // Runs after the controls exist, so those belonging to closed panels start hidden.
    updateVisibility();
}

void Content::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto* link = processor.getParameters().getParameter (orvan::ParamID::link);
    // The link entry is painted by the footer rather than being a child control, so its wheel
    // handling lives here. It is ignored during a drag.
    if (link == nullptr || ! footer::linkEntry.contains (event.position) || isDragging())
        return;
    // Notches arriving within Session::nudgePauseMs of each other join one undo step. Each adds
    // deltaY times wheelStep to the normalised value.
    processor.getSession().nudgeEdit (orvan::ParamID::link, now(), [link, &wheel] {
        orvan::setParameterNormalised (*link, link->getValue() + wheel.deltaY * ParameterControl::wheelStep);
    });
    repaintAll();
}

bool Content::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown())
        return false;
    // The key code is uppercased so that z and Z match alike. Shift+Z or a plain Y redoes, and a
    // plain Z undoes.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    auto& session = processor.getSession();
    if ((code == 'Z' && mods.isShiftDown()) || (code == 'Y' && ! mods.isShiftDown()))
        session.redoLast();
    else if (code == 'Z')
        session.undoLast();
    else
        return false;
    repaintAll();
    return true;
}

Content::~Content()
{
    // The drag's ended callback runs first, while the controls it may touch still exist.
    endDrag();
    controls.clear(); // a control closing a drag still finds this content whole
}

void Content::createControls()
{
    auto& parameters = processor.getParameters();
    for (const auto& place : layout::knobPlaces)
    {
        // Every id in layout::knobPlaces must name a parameter in the tree, since the result is
        // dereferenced here.
        auto knob = std::make_unique<Knob> (*parameters.getParameter (place.parameterId), place.label, place.size,
                                            place.large, place.bipolar);
        knob->setBounds (Knob::boundsFor (place.centreX, place.top, place.size, place.large));
        addControl (std::move (knob));
    }
    for (int i = 0; i < (int) std::size (layout::faderPlaces); ++i)
    {
        const auto& place = layout::faderPlaces[i];
        auto fader = std::make_unique<Fader> (*parameters.getParameter (place.parameterId), place.label, place.bipolar);
        // Faders are placed by their index in faderPlaces rather than by a stored position.
        fader->setBounds (layout::faderBounds (i));
        addControl (std::move (fader));
    }
}

void Content::addControl (std::unique_ptr<ParameterControl> control)
{
    control->themeSource = [this]() -> const Theme& { return theme(); };
    // A control's press and release bracket one gesture, so a whole drag becomes a single undo
    // step.
    control->onGestureStart = [this] { processor.getSession().beginGesture(); };
    control->onGestureEnd = [this] (bool) { processor.getSession().endGesture(); };
    // The parameter id is captured now, so each nudge is grouped under its own control.
    control->onNudge = [this, id = control->getParameter().getParameterID()] (const std::function<void()>& change) {
        processor.getSession().nudgeEdit (id, now(), change);
    };
    control->onEditRequest = [this] (ParameterControl& source, juce::RangedAudioParameter& parameter,
                                     juce::Rectangle<float> area) {
        // The control reports the area in its own coordinates. Adding its position moves the area
        // into this component's coordinates.
        openValueEntry (parameter, area + source.getPosition().toFloat());
    };
    // This is done before the move, while the reference is still valid. Moving the unique_ptr does
    // not move the control itself.
    addAndMakeVisible (*control);
    controls.push_back (std::move (control));
}

void Content::updateVisibility()
{
    for (const auto& place : layout::knobPlaces)
        if (auto* knob = findControl (place.parameterId))
            knob->setVisible (place.panel == layout::shownAlways || place.panel == openPanel);
    for (const auto& place : layout::faderPlaces)
        if (auto* fader = findControl (place.parameterId))
            fader->setVisible (openPanel == layout::fadersPanel);
}

ParameterControl* Content::findControl (const juce::String& parameterId) const
{
    for (const auto& control : controls)
        if (control->getParameter().getParameterID() == parameterId)
            return control.get();
    return nullptr;
}

void Content::dimControls (std::initializer_list<const char*> parameterIds, bool sectionOn)
{
    // Only transparency changes here, so a dimmed control still takes input.
    for (const auto* id : parameterIds)
        if (auto* control = findControl (id))
            control->setAlpha (sectionOn ? 1.0f : dimmedAlpha);
}

void Content::tickDisplays()
{
    // Holds update only while the master panel is open, and resume from their last values when it
    // reopens.
    if (openPanel != masterPanel)
        return; // the hold waits, and carries on when the panel opens again
    const auto& meters = processor.getMeters();
    const float sources[] = { meters.bandReductionDb (0), meters.bandReductionDb (1), meters.bandReductionDb (2),
                              meters.limiterReductionDb() };
    for (size_t v = 0; v < heldReductions.size(); ++v)
        heldReductions[v] = std::max (reductionHoldDecay * heldReductions[v], sources[v]);
}

float Content::plain (const char* parameterId) const
{
    auto* parameter = processor.getParameters().getParameter (parameterId);
    // An unknown id reads as 0 rather than failing.
    return parameter != nullptr ? orvan::getParameterPlain (*parameter) : 0.0f;
}

const Theme& Content::theme() const
{
    return getTheme (processor.getSession().getThemeIndex());
}

void Content::paint (juce::Graphics& g)
{
    // Every region registers its zones whatever the clip: the timer repaints only parts of the
    // window, and a zone must not vanish because its region was not redrawn. The displays, which
    // register none, are skipped when the repaint does not reach them.
    zones.clear();
    // The backdrop goes first because it covers the whole window.
    paintBackdrop (g);
    paintHeader (*this, g);
    if (DrawingKit::reaches (g, layout::waveformCard, 0.0f))
        paintWaveformCard (*this, g);
    paintCurveCard (*this, g);
    if (DrawingKit::reaches (g, layout::meterRow, 0.0f))
        paintMeterRow (*this, g);
    paintTiles (*this, g);
    if (DrawingKit::reaches (g, layout::outputCard, 0.0f))
        paintOutputCard (*this, g);
    paintFooter (*this, g);
    // The overlay is drawn last, so it paints over all the regions beneath it.
    paintPanelOverlay (g);
}

Changes Content::takeChanges (int newColumns)
{
    waveformImage.columnsAdded (newColumns);
    auto now = readShownValues (*this);
    // Changed regions are found by comparing the values drawn last with those read now, and shown
    // is then replaced so the next call compares against this one.
    auto changes = changedRegions (shown, now, newColumns);
    shown = std::move (now);
    return changes;
}

void Content::paintBackdrop (juce::Graphics& g)
{
    // Drawn at the window's own pixel size and blitted, so a repaint costs a copy instead of a full
    // gradient, 400 stripes and eight shadowed cards.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // With a pixel scale of 2 the image is twice the base size each way. The transform below then
    // scales it by 0.5, giving one image pixel per physical pixel.
    const juce::Rectangle<int> size (juce::roundToInt (layout::baseWidth * pixelScale),
                                     juce::roundToInt (layout::baseHeight * pixelScale));
    // The index is clamped so that the cache key matches the theme actually drawn.
    const int themeIndex = juce::jlimit (0, numThemes - 1, processor.getSession().getThemeIndex());
    // The backdrop is re-rendered only when the pixel size or the theme changes; otherwise the
    // cached image is blitted.
    if (backdrop.getBounds() != size || backdropTheme != themeIndex)
    {
        backdrop = renderBackdrop (size);
        backdropTheme = themeIndex;
    }
    // Pixel for pixel on the window (the scales cancel out up to float rounding): the nearest pixel
    // is the same pixel, without the cost of interpolating.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale ((float) layout::baseWidth / (float) size.getWidth(),
                                                                    (float) layout::baseHeight / (float) size.getHeight()));
}

juce::Image Content::renderBackdrop (juce::Rectangle<int> size) const
{
    // Each side is at least one pixel, even when the scale rounds a side to zero. RGB is enough
    // because the gradient fills every pixel.
    juce::Image image (juce::Image::RGB, std::max (1, size.getWidth()), std::max (1, size.getHeight()), false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) layout::baseWidth,
                                                  (float) image.getHeight() / (float) layout::baseHeight));
    const auto& t = theme();
    // A radial gradient centred at (640, 480), reaching bgEdge 900 pixels out.
    g.setGradientFill (juce::ColourGradient (t.bgCentre, 640.0f, 480.0f, t.bgEdge, 1540.0f, 480.0f, true));
    g.fillAll();

    // A faint 45° stripe every 5 pixels.
    g.setColour (t.isLight ? juce::Colour (0x05000000) : juce::Colour (0x04ffffff));
    const auto height = (float) layout::baseHeight;
    // Starting at -height lets lines that begin left of the window still cross its lower-left
    // part. Each line runs from (k, 0) to (k + height, height).
    for (float k = -height; k < (float) layout::baseWidth; k += hatchStep)
        g.drawLine (k, 0.0f, k + height, height, 1.0f);

    const auto kit = draw();
    for (const auto& area : layout::backdropCards)
        kit.card (g, area);
    for (const auto& area : layout::backdropWells)
        kit.inset (g, area);
    return image;
}

void Content::paintPanelOverlay (juce::Graphics& g)
{
    if (openPanel == noPanel)
        return;

    const auto kit = draw();
    const auto area = layout::overlay;
    // Zones added from here on are marked as belonging to the open panel.
    zones.beginOverlay (openPanel);
    kit.overlayFrame (g, area);
    kit.sectionTitle (g, layout::overlayTitle.x, layout::overlayTitle.y, utf8 (panelTitles[openPanel]));
    kit.text (g, utf8 (panelHelp), layout::overlayHelpLine, 9.0f, medium, theme().textDim, juce::Justification::centredRight,
              0.5f);
    kit.buttonBox (g, layout::overlayClose, utf8 (closeSymbol), false, 12.0f);
    // The close button's zone is registered before the panel's own zones.
    hitZone (layout::overlayClose, [this] (const juce::MouseEvent&) { setOpenPanel (noPanel); });

    if (openPanel == masterPanel)
        paintMasterPanel (*this, g);
    else if (openPanel == tonePanel)
        paintTonePanel (*this, g);
    else
        paintDrumsPanel (*this, g);

    // Empty parts of the overlay swallow clicks, so nothing beneath it reacts.
    hitZone (area, [] (const juce::MouseEvent&) {});
}

void Content::hitZone (juce::Rectangle<float> area, HitZones::Action action)
{
    zones.add (area, std::move (action));
}

void Content::followDrag (std::function<void (float y)> moved, std::function<void()> ended)
{
    // An earlier drag is closed first, so its ended callback runs before the new one replaces it.
    endDrag();
    drag = { std::move (moved), std::move (ended) };
}

void Content::endDrag()
{
    if (drag.moved == nullptr)
        return;
    // drag is cleared before calling ended, so a callback that starts a drag or calls endDrag
    // again finds it empty.
    auto ended = std::move (drag.ended);
    drag = {};
    if (ended)
        ended();
}

void Content::mouseDown (const juce::MouseEvent& event)
{
    endDrag();
    // A click anywhere commits any open value entry before the click acts.
    valueEntry.commit();
    // Clicks are matched against the zones registered by the last paint.
    zones.dispatch (event, openPanel);
    repaint();
}

void Content::mouseDrag (const juce::MouseEvent& event)
{
    if (drag.moved == nullptr)
        return;
    // Only the vertical position is passed on; drags here are vertical.
    drag.moved (event.position.y);
    repaint();
}

void Content::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Content::mouseDoubleClick (const juce::MouseEvent& event)
{
    endDrag();
    footerDoubleClicked (*this, event.position);
}

void Content::setParameterFromEditor (const juce::String& parameterId, float plainValue)
{
    auto* parameter = processor.getParameters().getParameter (parameterId);
    // No gesture reaches the host for a value that is already there.
    if (parameter != nullptr && orvan::wouldChange (*parameter, plainValue))
        processor.getSession().edit ([parameter, plainValue] { orvan::setParameterPlain (*parameter, plainValue); });
    repaint();
}

void Content::resetMeters()
{
    processor.resetMeters();
    repaint();
}

void Content::showPresetNotice (const juce::String& text)
{
    notice = text;
    noticeTime = now();
    repaint();
}

juce::String Content::presetNotice() const
{
    // Both times come from the 32-bit millisecond counter, so the difference is correct across a
    // wrap. noticeTime 0xFFFFFF00 and now 0x100 give 512 ms.
    return notice.isNotEmpty() && now() - noticeTime < presetNoticeMs ? notice : juce::String(); // unsigned: survives the wrap
}

void Content::revealFolder (const juce::File& folder)
{
    // The data folder is only created by a write, so it may not exist yet when asked to be shown.
    folder.createDirectory();
    if (folderOpener)
        folderOpener (folder);
}

void Content::openSaveDialog()
{
    if (saveDialog != nullptr)
        return; // one at a time
    saveDialog = std::make_unique<SaveDialog> ([this] (int result, const juce::String& name) { saveDialogClosed (result, name); });
    saveDialog->show (*this);
}

void Content::saveDialogClosed (int result, const juce::String& name)
{
    if (result != SaveDialog::cancelResult)
    {
        using Result = orvan::PresetManager::SaveResult;
        // Nothing was saved unless it says so: the dialog stays for another answer.
        switch (processor.getSession().getPresetManager().savePresetFile (name, result == SaveDialog::replaceResult))
        {
            case Result::saved: break;
            // The dialog stays open and asks about the file name the preset would be written
            // under.
            case Result::wouldReplace:
                saveDialog->askToReplace (orvan::PresetManager::presetFileFor (name).getFileNameWithoutExtension());
                return;
            case Result::nameTooLong: saveDialog->showFailure (utf8 (SaveDialog::nameTooLongText)); return;
            case Result::factoryName: saveDialog->showFailure (utf8 (SaveDialog::factoryNameText)); return;
            case Result::badName:
            case Result::failed: saveDialog->showFailure (utf8 (SaveDialog::failureText)); return;
        }
    }
    // Deleted from the message queue, never inside the dialog's own callback.
    std::shared_ptr<SaveDialog> closing (saveDialog.release());
    closing->exitModalState (result);
    removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([closing] {});
    repaintAll();
}

void Content::repaintAll()
{
    for (auto* child : getChildren())
        child->repaint();
    repaint();
}

void Content::showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> chosen)
{
    menu.setLookAndFeel (&getLookAndFeel());
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (
        localAreaToGlobal (area.toNearestInt()));
    // The menu outlives nothing: it closes with this component, and a late answer finds it gone.
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<Content> (this), chosen] (int result) {
        // A result of 0 means the menu was dismissed without a choice.
        if (safe != nullptr && result != 0 && chosen)
            chosen (result);
    });
}

void Content::setOpenPanel (int panel)
{
    // Values outside the range are clamped to noPanel or drumsPanel.
    openPanel = juce::jlimit (noPanel, drumsPanel, panel);
    updateVisibility();
    repaintAll();
}

void Content::openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area)
{
    valueEntry.open (parameter, area, theme());
}
} // namespace orui
