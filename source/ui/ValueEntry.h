#pragma once

#include "ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace orui
{
/** The typed entry over a control's value: a one-line field that Return commits, Escape closes and a
    click elsewhere commits. A focus loss in the first 400 ms is ignored, because the double-click
    that opened the field can still take the focus away from it. */
class ValueEntry
{
public:
    using Clock = std::function<juce::uint32()>;
    using Apply = std::function<void (const juce::String& parameterId, const juce::String& text)>;

    static constexpr juce::uint32 focusGraceMs = 400;

    ValueEntry (juce::Component& host, Apply apply, Clock clock);
    ~ValueEntry();

    /** Opens over area (host coordinates) with the parameter's value text selected; replaces an open one. */
    void open (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area, const Theme& theme);

    /** Applies the text to the parameter, then closes. */
    void commit();

    /** Closes without applying; the field is deleted from the message queue, never inside its own callback. */
    void close();

    bool isOpen() const noexcept { return field != nullptr; }
    juce::TextEditor* getField() const noexcept { return field.get(); }
    const juce::String& getParameterId() const noexcept { return parameterId; }

    /** Bounds of the field for a value text area: at least 120 wide, 28 high, centred on the area. */
    static juce::Rectangle<float> fieldBounds (juce::Rectangle<float> area);

private:
    void focusLost();

    juce::Component& host;
    Apply apply;
    Clock clock;
    std::unique_ptr<juce::TextEditor> field;
    juce::String parameterId;
    juce::uint32 openedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};
} // namespace orui
