#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace orui
{
/** The clickable rectangles that the last paint registered, in drawing order. A press goes to the
    first zone that holds it; while a section panel is open, presses inside the panel's overlay go
    only to the zones drawn with that overlay. */
class HitZones
{
public:
    using Action = std::function<void (const juce::MouseEvent&)>;

    void clear();
    void add (juce::Rectangle<float> area, Action action);

    /** Zones added from now on belong to the overlay of this panel. */
    void beginOverlay (int panel);

    /** The zone a press at p reaches with `openPanel` open now (-1 for none), or -1. A press inside
        the overlay before its zones have been painted reaches nothing: the zones beneath are covered. */
    int find (juce::Point<float> p, int openPanel) const;

    /** Runs the zone that find() picks; false when the press reaches none. */
    bool dispatch (const juce::MouseEvent& event, int openPanel) const;

    int size() const noexcept { return (int) zones.size(); }
    int firstOverlayZone() const noexcept { return overlayStart; }

private:
    struct Zone
    {
        juce::Rectangle<float> area;
        Action action;
    };

    int search (juce::Point<float> p, int from, int to) const;

    std::vector<Zone> zones;
    int overlayStart = -1; ///< index of the overlay's first zone, -1 when no overlay was drawn
    int overlayPanel = -1;
};
} // namespace orui
