#include "ui/Footer.h"

#include "plugin/OrvanProcessor.h"
#include "state/Parameters.h"
#include "ui/Content.h"
#include "ui/Regions.h"
#include "ui/TextFormats.h"

namespace orui
{
namespace
{
    namespace P = orvan::ParamID;

    const char* const oversamplingChoices[] = { "AUTO", "2x", "4x", "8x" };

    void caption (Content& content, juce::Graphics& g, const char* text, juce::Rectangle<float> area)
    {
        content.text (g, text, area, 9.0f, bold, content.theme().textDim, juce::Justification::centredLeft, 2.0f);
    }

    void toggleButton (Content& content, juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label,
                       const char* parameterId, float textSize)
    {
        const bool on = content.isOn (parameterId);
        content.buttonBox (g, area, label, on, textSize);
        content.toggleZone (area, parameterId, on);
    }

    void paintLinkCard (Content& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        caption (content, g, "STEREO LINK", { 40.0f, 718.0f, 100.0f, 64.0f });
        content.text (g, linkText (content.plain (P::link)), footer::linkValue, 14.0f, bold, t.accent,
                      juce::Justification::centredLeft);
        content.hitZone (footer::linkValue, [&content] (const juce::MouseEvent& press) { content.beginLinkDrag (press.position.y); });
        g.setColour (t.border);
        g.fillRect (204.0f, 734.0f, 1.0f, 32.0f);

        caption (content, g, "MID / SIDE", { 214.0f, 718.0f, 80.0f, 64.0f });
        const bool midSide = content.isOn (P::ms);
        content.text (g, midSide ? "ON" : "OFF", { 292.0f, 734.0f, 40.0f, 32.0f }, 12.0f, bold, midSide ? t.accent : t.textDim,
                      juce::Justification::centred);
        content.toggleZone (footer::midSideZone, P::ms, midSide);
    }

    void paintOversampling (Content& content, juce::Graphics& g)
    {
        caption (content, g, "OVERSAMPLING", { 370.0f, 718.0f, 120.0f, 64.0f });
        const int selected = (int) content.plain (P::os);
        for (int i = 0; i < (int) std::size (oversamplingChoices); ++i)
        {
            const auto area = footer::oversamplingButton (i);
            content.buttonBox (g, area, oversamplingChoices[i], selected == i, 10.5f);
            content.hitZone (area, [&content, i] (const juce::MouseEvent&) { content.setParameterFromEditor (P::os, (float) i); });
        }
    }
} // namespace

juce::String linkText (float link)
{
    return juce::String (roundHalfEven (link * 100.0f)) + " %";
}

bool showsResetConfirmation (juce::uint32 now, juce::uint32 resetTime)
{
    return now - resetTime < footer::resetConfirmationMs; // unsigned: survives the counter's wrap
}

bool showsResetConfirmation (const Content& content)
{
    return showsResetConfirmation (content.now(), content.getProcessor().getMeters().resetTimeMs());
}

void paintFooter (Content& content, juce::Graphics& g)
{
    paintLinkCard (content, g);
    paintOversampling (content, g);
    toggleButton (content, g, footer::matchButton, utf8 ("\xe2\x89\x88 IGUALAR VOL."), P::match, 10.5f);
    toggleButton (content, g, footer::deltaButton, utf8 ("\xce\x94 SOLO RECORTE"), P::delta, 10.5f);

    const bool confirming = showsResetConfirmation (content);
    content.buttonBox (g, footer::resetButton, confirming ? utf8 ("LISTO \xe2\x9c\x93") : juce::String ("RESET"), confirming, 10.0f);
    content.hitZone (footer::resetButton, [&content] (const juce::MouseEvent&) { content.resetMeters(); });
    toggleButton (content, g, footer::bypassButton, "BYPASS", P::bypass, 10.0f);
}
} // namespace orui
