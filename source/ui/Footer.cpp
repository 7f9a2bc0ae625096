/*
 * Paints the footer's stereo link and mid/side readouts, the oversampling choices, and the match,
 * delta, reset and bypass buttons, registering a click zone for each as it draws. Parameters are
 * read through RegionContext at paint time, so each repaint shows and registers the current state.
 * The link value changes by a vertical drag or by typed entry on double-click. The reset button
 * reads the meters' reset time and shows its confirmation for a short while after it.
 */
#include "ui/Footer.h"

#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;

    // The index of each choice is the oversampling parameter's plain value: button i is drawn
    // selected when the value is i, and clicking it sets the value to i.
    const char* const oversamplingChoices[] = { "AUTO", "2x", "4x", "8x" };
    constexpr float linkDragPerPixel = 0.005f; // 200 pixels for the whole range

    /** A press on the link value drags it: one change gesture for the whole drag, so hosts see it
        as one touch, and one undo step if it moved. */
    void beginLinkDrag (RegionContext& content, float startY)
    {
        auto* link = content.getProcessor().getParameters().getParameter (P::link);
        // Without the link parameter, a press does nothing and no gesture is opened.
        if (link == nullptr)
            return;
        auto& session = content.getProcessor().getSession();
        // The session gesture wraps the host gesture: it is opened first here and closed last in
        // the end callback.
        session.beginGesture();
        link->beginChangeGesture();
        const float startValue = link->getValue();
        content.followDrag (
            [link, startValue, startY] (float y) {
                // Dragging up raises the value: starting at 0.5 from y 740, the pointer at y 700
                // gives 0.5 + 40 * 0.005 = 0.7, kept within 0..1.
                link->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, startValue + (startY - y) * linkDragPerPixel));
            },
            [link, &session] {
                link->endChangeGesture();
                session.endGesture();
            });
    }

    void caption (RegionContext& content, juce::Graphics& g, const char* text, juce::Rectangle<float> area)
    {
        content.draw().text (g, text, area, 9.0f, bold, content.theme().textDim, juce::Justification::centredLeft, 2.0f);
    }

    void toggleButton (RegionContext& content, juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label,
                       const char* parameterId, float textSize)
    {
        const bool on = content.isOn (parameterId);
        content.draw().buttonBox (g, area, label, on, textSize);
        content.toggleZone (area, parameterId, on);
    }

    void paintLinkCard (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        caption (content, g, "STEREO LINK", { 40.0f, 718.0f, 100.0f, 64.0f });
        content.draw().text (g, linkText (content.plain (P::link)), footer::linkValue, 14.0f, bold, t.accent,
                      juce::Justification::centredLeft);
        // Each press starts a fresh drag from the parameter's current value and the press's y.
        content.hitZone (footer::linkValue, [&content] (const juce::MouseEvent& press) { beginLinkDrag (content, press.position.y); });
        g.setColour (t.border);
        g.fillRect (204.0f, 734.0f, 1.0f, 32.0f);

        caption (content, g, "MID / SIDE", { 214.0f, 718.0f, 80.0f, 64.0f });
        const bool midSide = content.isOn (P::ms);
        content.draw().text (g, midSide ? "ON" : "OFF", { 292.0f, 734.0f, 40.0f, 32.0f }, 12.0f, bold, midSide ? t.accent : t.textDim,
                      juce::Justification::centred);
        content.toggleZone (footer::midSideZone, P::ms, midSide);
    }

    void paintOversampling (RegionContext& content, juce::Graphics& g)
    {
        caption (content, g, "OVERSAMPLING", { 370.0f, 718.0f, 120.0f, 64.0f });
        const int selected = (int) content.plain (P::os);
        for (int i = 0; i < (int) std::size (oversamplingChoices); ++i)
        {
            const auto area = footer::oversamplingButton (i);
            content.draw().buttonBox (g, area, oversamplingChoices[i], selected == i, 10.5f);
            content.hitZone (area, [&content, i] (const juce::MouseEvent&) { content.setParameterFromEditor (P::os, (float) i); });
        }
    }
} // namespace

juce::String linkText (float link)
{
    return percentText (link);
}

bool showsResetConfirmation (juce::uint32 now, juce::uint32 resetTime)
{
    // Example: a reset at 4294967000 with now at 200 gives a difference of 496, still under 900,
    // so the confirmation shows across the wrap.
    return now - resetTime < footer::resetConfirmationMs; // unsigned: survives the counter's wrap
}

bool showsResetConfirmation (const RegionContext& content)
{
    return showsResetConfirmation (content.now(), content.getProcessor().getMeters().resetTimeMs());
}

bool footerDoubleClicked (RegionContext& content, juce::Point<float> position)
{
    if (! footer::linkValue.contains (position))
        return false;
    if (auto* link = content.getProcessor().getParameters().getParameter (P::link))
        content.openValueEntry (*link, footer::linkEntry);
    // Any point on the link value counts as handled, even when the parameter is missing.
    return true;
}

void paintFooter (RegionContext& content, juce::Graphics& g)
{
    paintLinkCard (content, g);
    paintOversampling (content, g);
    toggleButton (content, g, footer::matchButton, utf8 ("\xe2\x89\x88 IGUALAR VOL."), P::match, 10.5f);
    toggleButton (content, g, footer::deltaButton, utf8 ("\xce\x94 SOLO RECORTE"), P::delta, 10.5f);

    const bool confirming = showsResetConfirmation (content);
    // While confirming, the button is drawn selected, with its confirmation label in place of
    // RESET.
    content.draw().buttonBox (g, footer::resetButton, confirming ? utf8 ("LISTO \xe2\x9c\x93") : juce::String ("RESET"), confirming, 10.0f);
    content.hitZone (footer::resetButton, [&content] (const juce::MouseEvent&) { content.resetMeters(); });
    toggleButton (content, g, footer::bypassButton, "BYPASS", P::bypass, 10.0f);
}
} // namespace orui
