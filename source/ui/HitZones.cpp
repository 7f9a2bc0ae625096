#include "ui/HitZones.h"

#include "ui/Layout.h"

namespace orui
{
void HitZones::clear()
{
    zones.clear();
    overlayStart = -1;
    overlayPanel = -1;
}

void HitZones::add (juce::Rectangle<float> area, Action action)
{
    zones.push_back ({ area, std::move (action) });
}

void HitZones::beginOverlay (int panel)
{
    overlayStart = size();
    overlayPanel = panel;
}

int HitZones::search (juce::Point<float> p, int from, int to) const
{
    for (int i = from; i < to; ++i)
        if (zones[(size_t) i].area.contains (p))
            return i;
    return -1;
}

int HitZones::find (juce::Point<float> p, int openPanel) const
{
    const int beneathOverlay = overlayStart >= 0 ? overlayStart : size();
    if (openPanel >= 0 && layout::overlay.contains (p))
    {
        if (overlayStart < 0 || overlayPanel != openPanel)
            return -1;
        return search (p, overlayStart, size());
    }
    // Overlay zones from a paint before the panel closed must not act on what is drawn now.
    return search (p, 0, beneathOverlay);
}

bool HitZones::dispatch (const juce::MouseEvent& event, int openPanel) const
{
    const int index = find (event.position, openPanel);
    if (index < 0)
        return false;
    // Copied: the action may repaint, and a paint rebuilds the list.
    const auto action = zones[(size_t) index].action;
    action (event);
    return true;
}
} // namespace orui
