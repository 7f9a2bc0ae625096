/*
 * Drives a typed value field on a host component. open builds a one-line editor with a hint label
 * under it; Return routes the text through the apply callback; Escape closes; and a focus loss
 * after the grace period commits and always closes. The field's callbacks capture this, so the
 * destructor removes both children before the entry goes away. parameterId and openedAt are set in
 * open and read by commit and focusLost.
 */
#include "ui/ValueEntry.h"

#include "state/Parameters.h"

namespace orui
{
namespace
{
    constexpr float minFieldWidth = 120.0f, fieldHeight = 28.0f, fieldFontHeight = 15.0f;
    constexpr int noteWidth = 260, noteHeight = 20;
    constexpr float noteFontHeight = 12.0f;
} // namespace

ValueEntry::ValueEntry (juce::Component& h, Apply a, Clock c) : host (h), apply (std::move (a)), clock (std::move (c))
{
}

ValueEntry::~ValueEntry()
{
    // The host is going away: delete the field now. With the pointer cleared first, the focus loss
    // that the removal may cause finds nothing to commit.
    if (auto closing = std::move (field))
        host.removeChildComponent (closing.get());
    if (note != nullptr)
        host.removeChildComponent (note.get());
}

juce::Rectangle<float> ValueEntry::fieldBounds (juce::Rectangle<float> area)
{
    // Example: an area 80 wide gives a 120 by 28 field centred on it, and an area 200 wide keeps
    // its own width.
    return juce::Rectangle<float> (std::max (area.getWidth(), minFieldWidth), fieldHeight).withCentre (area.getCentre());
}

void ValueEntry::open (const juce::RangedAudioParameter& parameter, juce::Rectangle<float> area, const Theme& theme)
{
    // Only one field exists at a time; opening over an open field discards its text without
    // applying it.
    close();

    field = std::make_unique<juce::TextEditor>();
    auto& f = *field;
    f.setMultiLine (false);
    f.setFont (makeFont (fieldFontHeight, bold));
    f.setJustification (juce::Justification::centred);
    f.setColour (juce::TextEditor::backgroundColourId, theme.well);
    f.setColour (juce::TextEditor::textColourId, theme.text);
    f.setColour (juce::TextEditor::outlineColourId, theme.accent);
    f.setColour (juce::TextEditor::focusedOutlineColourId, theme.accent);
    f.setColour (juce::TextEditor::highlightColourId, withAlpha (theme.accent, 0x59));
    f.setBounds (fieldBounds (area).toNearestInt());
    f.setText (parameter.getCurrentValueAsText(), false);
    f.selectAll();
    f.onReturnKey = [this] { commit(); };
    f.onEscapeKey = [this] { close(); };
    f.onFocusLost = [this] { focusLost(); };

    parameterId = parameter.getParameterID();
    // Stamped before the focus grab, so a focus loss caused by the opening click falls inside the
    // grace period.
    openedAt = clock();
    host.addAndMakeVisible (f);
    f.grabKeyboardFocus();

    note = std::make_unique<juce::Label>();
    note->setFont (makeFont (noteFontHeight, medium));
    note->setJustificationType (juce::Justification::centred);
    note->setColour (juce::Label::backgroundColourId, theme.well);
    note->setColour (juce::Label::textColourId, theme.text);
    note->setText (orvan::unitHint (parameterId), juce::dontSendNotification);
    note->setInterceptsMouseClicks (false, false);
    const auto fieldArea = f.getBounds();
    // The note is 260 by 20, centred under the field and 2 pixels below it; it ignores clicks, so
    // they reach the host.
    note->setBounds (juce::Rectangle<int> (noteWidth, noteHeight).withCentre (fieldArea.getCentre()).withY (fieldArea.getBottom() + 2));
    refusalColour = theme.danger;
    host.addAndMakeVisible (*note);
}

void ValueEntry::commit (bool keepOpenOnRefusal)
{
    if (field == nullptr)
        return;
    const auto problem = apply (parameterId, field->getText());
    // An empty string from apply means the value was applied. The focus-loss path passes false, so
    // it closes even when the text is refused.
    if (problem.isEmpty() || ! keepOpenOnRefusal)
    {
        close();
        return;
    }
    note->setColour (juce::Label::textColourId, refusalColour);
    note->setText (problem, juce::dontSendNotification);
    field->selectAll();
}

void ValueEntry::close()
{
    if (field == nullptr)
        return;

    // Cleared before the removal, so the focus loss it may cause finds nothing to commit; deleted
    // later, because this may run inside one of the field's own callbacks.
    std::shared_ptr<juce::TextEditor> closing (field.release());
    parameterId.clear();
    host.removeChildComponent (closing.get());
    juce::MessageManager::callAsync ([closing] {});
    if (note != nullptr)
        host.removeChildComponent (note.get());
    note.reset();
}

void ValueEntry::focusLost()
{
    // Unsigned subtraction keeps the elapsed time correct across a clock wraparound; exactly 400
    // ms after opening still counts as inside the grace period.
    if (clock() - openedAt <= focusGraceMs)
        return;
    commit (false);
}
} // namespace orui
