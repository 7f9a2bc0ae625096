/*
 * Helpers of the region context built only on its virtual members: reading a switch, and drawing a
 * switch row and wiring its click.
 */
#include "ui/RegionContext.h"

#include "engine/DspMath.h"

namespace orui
{
bool RegionContext::isOn (const char* parameterId) const
{
    return orvan::isOn (plain (parameterId));
}

void RegionContext::toggleZone (juce::Rectangle<float> area, const char* parameterId, bool drawnOn)
{
    hitZone (area, [this, parameterId, drawnOn] (const juce::MouseEvent&) {
        // The zone sets the opposite of the state drawn at paint time rather than flipping the
        // current value. A second click before the next paint therefore asks for the same value
        // again, which setParameterFromEditor treats as no edit.
        setParameterFromEditor (parameterId, drawnOn ? 0.0f : 1.0f);
        repaintAll();
    });
}

void RegionContext::toggleRow (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, const char* parameterId)
{
    const bool on = isOn (parameterId);
    draw().switchRow (g, r, caption, on);
    toggleZone (r, parameterId, on);
}
} // namespace orui
