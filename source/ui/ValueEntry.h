#pragma once

#include "ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace orui
{
/** The typed entry over a control's value: a one-line field that Return commits, Escape closes and a
    click elsewhere commits. A focus loss in the first 400 ms is ignored, because the double-click
    that opened the field can still take the focus away from it. Under the field a line says how the
    value is typed; when Return finds text that gives no value, it says why and the field stays. */
class ValueEntry
{
public:
    using Clock = std::function<juce::uint32()>;
    /** Applies typed text; returns why it gives no value, or nothing when it was applied. */
    using Apply = std::function<juce::String (const juce::String& parameterId, const juce::String& text)>;

    static constexpr juce::uint32 focusGraceMs = 400;

    ValueEntry (juce::Component& host, Apply apply, Clock clock);
    ~ValueEntry();

    /** Opens over area (host coordinates) with the parameter's value text selected; replaces an open one. */
    void open (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area, const Theme& theme);

    /** Applies the text to the parameter and closes; text that gives no value keeps the field open
        with the reason under it, unless the field is closing anyway (a click elsewhere). */
    void commit (bool keepOpenOnRefusal = true);

    /** Closes without applying; the field is deleted from the message queue, never inside its own callback. */
    void close();

    bool isOpen() const noexcept { return field != nullptr; }
    juce::TextEditor* getField() const noexcept { return field.get(); }
    /** The line under the field: the unit hint, or the reason the last text was refused. */
    juce::Label* getNote() const noexcept { return note.get(); }
    const juce::String& getParameterId() const noexcept { return parameterId; }

    /** Bounds of the field for a value text area: at least 120 wide, 28 high, centred on the area. */
    static juce::Rectangle<float> fieldBounds (juce::Rectangle<float> area);

private:
    void focusLost();

    juce::Component& host;
    Apply apply;
    Clock clock;
    std::unique_ptr<juce::TextEditor> field;
    std::unique_ptr<juce::Label> note;
    juce::Colour refusalColour;
    juce::String parameterId;
    juce::uint32 openedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (ValueEntry)
};
} // namespace orui
