#include "ui/Content.h"

#include "engine/DspMath.h"
#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "ui/FileBrowser.h"
#include "ui/Footer.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

#include "BinaryData.h"

namespace orui
{
namespace
{
    constexpr float cardRadius = 16.0f, insetRadius = 10.0f, buttonRadius = 10.0f;
    constexpr float hatchStep = 5.0f;
    constexpr float dimmedAlpha = 0.4f;
    constexpr float reductionHoldDecay = 0.92f;
    constexpr float linkDragPerPixel = 0.005f; // 200 pixels for the whole range

    const char* const panelTitles[] = { "MASTER LIMPIO \xc2\xb7 3 BANDAS + LIMITADOR",
                                        "TONO \xc2\xb7 BALANCE, EQ Y BRILLO", "DRUMS \xc2\xb7 GOLPE Y CUERPO" };
    const char* const panelHelp = "Doble clic en un valor = escribirlo  \xc2\xb7  Ctrl + clic = valor inicial";
    const char* const closeSymbol = "\xe2\x9c\x95";

    /** Whether drawing into area (with what may reach past it) can touch the pixels being repainted;
        the timer repaints small parts of the window, and laying out text or stroking a shape that
        the clip then throws away is most of what a small repaint would cost. */
    bool reaches (const juce::Graphics& g, juce::Rectangle<float> area, float reachBeyond)
    {
        return g.clipRegionIntersects (area.expanded (reachBeyond).getSmallestIntegerContainer());
    }

    // How far beyond its area a drawing can reach: a line of text (a little past its box, and by
    // up to its height below for descenders), a card's drop shadow.
    constexpr float textReach = 16.0f, shadowReach = 40.0f;

    juce::Rectangle<float> outlineOf (juce::Rectangle<float> r)
    {
        return { r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f), std::max (r.getHeight() - 1.0f, 0.0f) };
    }

    void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, float radius, juce::Colour top, juce::Colour bottom)
    {
        g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
        g.fillRoundedRectangle (r, radius);
    }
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
              processor.getSession().applyTypedValue (id, typed);
              repaintAll();
          },
          [this] { return now(); })
{
    setSize (layout::baseWidth, layout::baseHeight);
    createControls();
    updateVisibility();
}

Content::~Content()
{
    endLinkDrag();
    controls.clear(); // a control closing a drag still finds this content whole
}

void Content::createControls()
{
    auto& parameters = processor.getParameters();
    for (const auto& place : layout::knobPlaces)
    {
        auto knob = std::make_unique<Knob> (*parameters.getParameter (place.parameterId), place.label, place.size,
                                            place.large, place.bipolar);
        knob->setBounds (Knob::boundsFor (place.centreX, place.top, place.size, place.large));
        addControl (std::move (knob));
    }
    for (int i = 0; i < (int) std::size (layout::faderPlaces); ++i)
    {
        const auto& place = layout::faderPlaces[i];
        auto fader = std::make_unique<Fader> (*parameters.getParameter (place.parameterId), place.label, place.bipolar);
        fader->setBounds (layout::faderBounds (i));
        addControl (std::move (fader));
    }
}

void Content::addControl (std::unique_ptr<ParameterControl> control)
{
    control->themeSource = [this]() -> const Theme& { return theme(); };
    control->onGestureStart = [this] { processor.getSession().beginGesture(); };
    control->onGestureEnd = [this] (bool) { processor.getSession().endGesture(); };
    control->onEditRequest = [this] (ParameterControl& source, juce::RangedAudioParameter& parameter,
                                     juce::Rectangle<float> area) {
        openValueEntry (parameter, area + source.getPosition().toFloat());
    };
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
    for (const auto* id : parameterIds)
        if (auto* control = findControl (id))
            control->setAlpha (sectionOn ? 1.0f : dimmedAlpha);
}

void Content::tickDisplays()
{
    if (openPanel != masterPanel)
        return; // the hold waits, and carries on when the panel opens again
    const auto& meters = processor.getMeters();
    const float sources[] = { meters.bandReductionDb (0), meters.bandReductionDb (1), meters.bandReductionDb (2),
                              meters.limiterReductionDb() };
    for (size_t v = 0; v < heldReductions.size(); ++v)
        heldReductions[v] = std::max (reductionHoldDecay * heldReductions[v], sources[v]);
}

bool Content::isOn (const char* parameterId) const
{
    return orvan::isOn (plain (parameterId));
}

float Content::plain (const char* parameterId) const
{
    auto* parameter = processor.getParameters().getParameter (parameterId);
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
    paintBackdrop (g);
    paintHeader (*this, g);
    if (reaches (g, layout::waveformCard, 0.0f))
        paintWaveformCard (*this, g);
    paintCurveCard (*this, g);
    if (reaches (g, layout::meterRow, 0.0f))
        paintMeterRow (*this, g);
    paintTiles (*this, g);
    if (reaches (g, layout::outputCard, 0.0f))
        paintOutputCard (*this, g);
    paintFooter (*this, g);
    paintPanelOverlay (g);
}

Changes Content::takeChanges (int newColumns)
{
    waveformImage.columnsAdded (newColumns);
    auto now = readShownValues (*this);
    auto changes = changedRegions (shown, now, newColumns);
    shown = std::move (now);
    return changes;
}

void Content::paintBackdrop (juce::Graphics& g)
{
    // Drawn at the window's own pixel size and blitted, so a repaint costs a copy instead of a full
    // gradient, 400 stripes and eight shadowed cards.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> size (juce::roundToInt (layout::baseWidth * pixelScale),
                                     juce::roundToInt (layout::baseHeight * pixelScale));
    const int themeIndex = juce::jlimit (0, numThemes - 1, processor.getSession().getThemeIndex());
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
    juce::Image image (juce::Image::RGB, std::max (1, size.getWidth()), std::max (1, size.getHeight()), false);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) layout::baseWidth,
                                                  (float) image.getHeight() / (float) layout::baseHeight));
    const auto& t = theme();
    g.setGradientFill (juce::ColourGradient (t.bgCentre, 640.0f, 480.0f, t.bgEdge, 1540.0f, 480.0f, true));
    g.fillAll();

    // A faint 45° stripe every 5 pixels.
    g.setColour (t.isLight ? juce::Colour (0x05000000) : juce::Colour (0x04ffffff));
    const auto height = (float) layout::baseHeight;
    for (float k = -height; k < (float) layout::baseWidth; k += hatchStep)
        g.drawLine (k, 0.0f, k + height, height, 1.0f);

    for (const auto& area : layout::backdropCards)
        card (g, area);
    for (const auto& area : layout::backdropWells)
        inset (g, area);
    return image;
}

void Content::paintPanelOverlay (juce::Graphics& g)
{
    if (openPanel == noPanel)
        return;

    const auto& t = theme();
    const auto area = layout::overlay;
    zones.beginOverlay (openPanel);
    juce::DropShadow (withAlpha (juce::Colours::black, t.isLight ? 64 : 153), 40, { 0, 16 })
        .drawForRectangle (g, area.toNearestInt());
    fillVertical (g, area, cardRadius, t.panelTop, t.panelBottom);
    g.setColour (withAlpha (t.accent, 153));
    g.drawRoundedRectangle (outlineOf (area), cardRadius, 1.4f);

    sectionTitle (g, layout::overlayTitle.x, layout::overlayTitle.y, utf8 (panelTitles[openPanel]));
    text (g, utf8 (panelHelp), layout::overlayHelpLine, 9.0f, medium, t.textDim, juce::Justification::centredRight, 0.5f);
    buttonBox (g, layout::overlayClose, utf8 (closeSymbol), false, 12.0f);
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

void Content::text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float size, int weight,
                    juce::Colour colour, juce::Justification justification, float spacing) const
{
    if (reaches (g, area, std::max (textReach, size)))
        drawLabelText (g, s, area, size, weight, colour, justification, spacing);
}

void Content::fittedText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, float size, int weight,
                          juce::Colour colour, juce::Justification justification, float spacing) const
{
    if (reaches (g, area, textReach))
        text (g, fitLabelText (s, area.getWidth(), size, weight, spacing), area, size, weight, colour, justification, spacing);
}

void Content::card (juce::Graphics& g, juce::Rectangle<float> r) const
{
    if (! reaches (g, r, shadowReach))
        return;
    const auto& t = theme();
    juce::DropShadow (withAlpha (juce::Colours::black, t.isLight ? 38 : 90), 28, { 0, 12 })
        .drawForRectangle (g, r.toNearestInt());
    fillVertical (g, r, cardRadius, t.panelTop, t.panelBottom);
    g.setColour (t.border);
    g.drawRoundedRectangle (outlineOf (r), cardRadius, 1.0f);
}

void Content::inset (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto& t = theme();
    g.setColour (t.well);
    g.fillRoundedRectangle (r, insetRadius);
    g.setColour (t.border);
    g.drawRoundedRectangle (outlineOf (r), insetRadius, 1.0f);
}

void Content::buttonBox (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool selected,
                         float size) const
{
    if (! reaches (g, r, layout::buttonGlow + 1.0f))
        return;
    const auto& t = theme();
    if (selected)
    {
        g.setColour (withAlpha (t.accent, 46));
        g.fillRoundedRectangle (r.expanded (layout::buttonGlow), 12.0f);
    }
    fillVertical (g, r, buttonRadius, t.panelTop, t.panelBottom);
    if (selected)
    {
        g.setColour (withAlpha (t.accent, 20));
        g.fillRoundedRectangle (r, buttonRadius);
    }
    g.setColour (selected ? t.accent : t.border);
    g.drawRoundedRectangle (outlineOf (r), buttonRadius, selected ? 1.4f : 1.0f);
    text (g, label, r, size, bold, selected ? t.accent : t.text, juce::Justification::centred, 1.5f);
}

void Content::sectionTitle (juce::Graphics& g, float x, float y, const juce::String& label) const
{
    const auto& t = theme();
    g.setColour (t.accent);
    g.fillEllipse (x, y + 5.0f, 5.0f, 5.0f);
    text (g, label, { x + 12.0f, y, 400.0f, 14.0f }, 10.0f, bold, t.textDim, juce::Justification::centredLeft, 3.0f);
}

void Content::pillSwitch (juce::Graphics& g, juce::Rectangle<float> r, bool on) const
{
    if (! reaches (g, r, 1.0f))
        return;
    const auto& t = theme();
    g.setColour (on ? t.accent : t.border);
    g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    const float d = r.getHeight() - 4.0f;
    const float x = on ? r.getRight() - d - 2.0f : r.getX() + 2.0f;
    g.setColour (on ? juce::Colour (0xff1a1408) : t.textDim);
    g.fillEllipse (x, r.getY() + 2.0f, d, d);
}

void Content::hitZone (juce::Rectangle<float> area, HitZones::Action action)
{
    zones.add (area, std::move (action));
}

void Content::toggleRow (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, const char* parameterId)
{
    const auto& t = theme();
    const bool on = isOn (parameterId);
    g.setColour (on ? withAlpha (t.accent, 23) : t.panelBottom);
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (on ? t.accent : t.border);
    g.drawRoundedRectangle (outlineOf (r), 9.0f, 1.2f);
    text (g, caption, r.withTrimmedLeft (16.0f), 10.5f, bold, on ? t.accent : t.textDim,
          juce::Justification::centredLeft, 2.0f);
    pillSwitch (g, { r.getRight() - 54.0f, r.getCentreY() - 10.0f, 40.0f, 20.0f }, on);
    toggleZone (r, parameterId, on);
}

void Content::toggleZone (juce::Rectangle<float> area, const char* parameterId, bool drawnOn)
{
    hitZone (area, [this, parameterId, drawnOn] (const juce::MouseEvent&) {
        setParameterFromEditor (parameterId, drawnOn ? 0.0f : 1.0f);
        repaintAll();
    });
}

void Content::helpLines (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<const char*> lines) const
{
    float y = r.getY();
    for (const auto* line : lines)
    {
        text (g, utf8 (line), { r.getX(), y, r.getWidth(), 15.0f }, 9.5f, medium, theme().textDim,
              juce::Justification::centredLeft, 0.3f);
        y += 17.0f;
    }
}

void Content::mouseDown (const juce::MouseEvent& event)
{
    endLinkDrag();
    valueEntry.commit();
    zones.dispatch (event, openPanel);
    repaint();
}

void Content::mouseDrag (const juce::MouseEvent& event)
{
    if (! linkDrag.active)
        return;
    if (auto* link = processor.getParameters().getParameter (orvan::ParamID::link))
    {
        const float moved = (linkDrag.startY - event.position.y) * linkDragPerPixel;
        link->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, linkDrag.startValue + moved));
    }
    repaint();
}

void Content::mouseUp (const juce::MouseEvent&)
{
    endLinkDrag();
}

void Content::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! footer::linkValue.contains (event.position))
        return;
    endLinkDrag();
    if (auto* link = processor.getParameters().getParameter (orvan::ParamID::link))
        openValueEntry (*link, footer::linkEntry);
}

void Content::beginLinkDrag (float y)
{
    auto* link = processor.getParameters().getParameter (orvan::ParamID::link);
    if (link == nullptr)
        return;
    // One change gesture for the whole drag, so hosts see it as one touch, and one undo step if it moved.
    processor.getSession().beginGesture();
    link->beginChangeGesture();
    linkDrag = { true, link->getValue(), y };
}

void Content::endLinkDrag()
{
    if (! linkDrag.active)
        return;
    linkDrag.active = false;
    if (auto* link = processor.getParameters().getParameter (orvan::ParamID::link))
    {
        link->endChangeGesture();
        processor.getSession().endGesture();
    }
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
    return notice.isNotEmpty() && now() - noticeTime < presetNoticeMs ? notice : juce::String(); // unsigned: survives the wrap
}

void Content::revealFolder (const juce::File& folder)
{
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
            case Result::wouldReplace:
                saveDialog->askToReplace (orvan::PresetManager::presetFileFor (name).getFileNameWithoutExtension());
                return;
            case Result::nameTooLong: saveDialog->showFailure (utf8 (SaveDialog::nameTooLongText)); return;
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
        if (safe != nullptr && result != 0 && chosen)
            chosen (result);
    });
}

void Content::setOpenPanel (int panel)
{
    openPanel = juce::jlimit (noPanel, drumsPanel, panel);
    updateVisibility();
    repaintAll();
}

void Content::openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area)
{
    valueEntry.open (parameter, area, theme());
}
} // namespace orui
