#include "ui/Content.h"

#include "engine/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/Layout.h"
#include "ui/Regions.h"

#include "BinaryData.h"

namespace orui
{
namespace
{
    constexpr float cardRadius = 16.0f, insetRadius = 10.0f, buttonRadius = 10.0f;
    constexpr float hatchStep = 5.0f;

    const char* const panelTitles[] = { "MASTER LIMPIO \xc2\xb7 3 BANDAS + LIMITADOR",
                                        "TONO \xc2\xb7 BALANCE, EQ Y BRILLO", "DRUMS \xc2\xb7 GOLPE Y CUERPO" };
    const char* const panelHelp = "Doble clic en un valor = escribirlo  \xc2\xb7  Ctrl + clic = valor inicial";
    const char* const closeSymbol = "\xe2\x9c\x95";

    juce::Colour withAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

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
      valueEntry (
          *this,
          [this] (const juce::String& id, const juce::String& typed) {
              processor.applyTypedValue (id, typed);
              repaintAll();
          },
          [this] { return now(); })
{
    setSize (layout::baseWidth, layout::baseHeight);
}

Content::~Content() = default;

const Theme& Content::theme() const
{
    return getTheme (processor.getThemeIndex());
}

void Content::paint (juce::Graphics& g)
{
    // Every region registers its zones whatever the clip: the timer repaints only parts of the
    // window, and a zone must not vanish because its region was not redrawn.
    zones.clear();
    paintBackdrop (g);
    paintHeader (*this, g);
    paintWaveformCard (*this, g);
    paintCurveCard (*this, g);
    paintMeterRow (*this, g);
    paintTiles (*this, g);
    paintOutputCard (*this, g);
    paintFooter (*this, g);
    paintPanelOverlay (g);
}

void Content::paintBackdrop (juce::Graphics& g)
{
    // Drawn at the window's own pixel size and blitted, so a repaint costs a copy instead of a full
    // gradient, 400 stripes and eight shadowed cards.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> size (juce::roundToInt (layout::baseWidth * pixelScale),
                                     juce::roundToInt (layout::baseHeight * pixelScale));
    const int themeIndex = juce::jlimit (0, numThemes - 1, processor.getThemeIndex());
    if (backdrop.getBounds() != size || backdropTheme != themeIndex)
    {
        backdrop = renderBackdrop (size);
        backdropTheme = themeIndex;
    }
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
    drawLabelText (g, s, area, size, weight, colour, justification, spacing);
}

void Content::card (juce::Graphics& g, juce::Rectangle<float> r) const
{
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
    const auto& t = theme();
    if (selected)
    {
        g.setColour (withAlpha (t.accent, 46));
        g.fillRoundedRectangle (r.expanded (3.0f), 12.0f);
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

void Content::mouseDown (const juce::MouseEvent& event)
{
    valueEntry.commit();
    zones.dispatch (event, openPanel);
    repaint();
}

void Content::setParameterFromEditor (const juce::String& parameterId, float plainValue)
{
    processor.pushUndoSnapshot();
    if (auto* parameter = processor.getParameters().getParameter (parameterId))
        orvan::setParameterPlain (*parameter, plainValue);
    repaint();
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
    repaintAll();
}

void Content::openValueEntry (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area)
{
    valueEntry.open (parameter, area, theme());
}
} // namespace orui
