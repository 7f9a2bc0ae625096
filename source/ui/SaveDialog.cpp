#include "ui/SaveDialog.h"

#include "ui/Theme.h"

namespace orui
{
namespace
{
    constexpr int boxWidth = 380, boxHeight = 196, margin = 22, buttonWidth = 120, buttonHeight = 34;
    constexpr int headerHeight = 58, fieldHeight = 30, messageHeight = 18;
    constexpr float fieldFontSize = 15.0f, messageFontSize = 12.0f;
    const juce::Colour scrim { 0x8c000000 };
    const juce::Colour failureColour { 0xffff5a6a };
} // namespace

SaveDialog::SaveDialog (Done d) : done (std::move (d))
{
    name.setName ("name");
    name.setFont (makeFont (fieldFontSize, regular)); // the field is drawn by the framework, in its own font otherwise
    name.setText ("Mi preset", false);
    name.setMultiLine (false);
    name.onReturnKey = [this] { finish (saveResult); };
    name.onEscapeKey = [this] { finish (cancelResult); };
    save.onClick = [this] { finish (saveResult); };
    cancel.onClick = [this] { finish (cancelResult); };
    for (auto* child : std::initializer_list<juce::Component*> { &name, &save, &cancel })
        addAndMakeVisible (child);
    setWantsKeyboardFocus (true);
}

void SaveDialog::show (juce::Component& parent)
{
    setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (this);
    enterModalState (false); // the focus goes to the name, not to the dialog
    name.selectAll();
    name.grabKeyboardFocus();
}

void SaveDialog::focusGained (FocusChangeType)
{
    // The window hands its focus back to the last component that had it (the dialog itself once
    // the menu that opened it has closed): the name field is where typing belongs.
    name.grabKeyboardFocus();
}

juce::Rectangle<int> SaveDialog::box() const
{
    return getLocalBounds().withSizeKeepingCentre (boxWidth, boxHeight);
}

void SaveDialog::resized()
{
    auto area = box().reduced (margin);
    area.removeFromTop (headerHeight); // title and message
    name.setBounds (area.removeFromTop (fieldHeight));
    auto buttons = area.removeFromBottom (buttonHeight);
    save.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (10);
    cancel.setBounds (buttons.removeFromRight (buttonWidth));
}

void SaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (scrim);
    const auto area = box().toFloat();
    g.setColour (findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (area.reduced (0.5f), 12.0f, 1.2f);

    auto& lf = getLookAndFeel();
    auto text = box().reduced (margin);
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (lf.getAlertWindowTitleFont());
    g.drawText ("Guardar preset", text.removeFromTop (26), juce::Justification::centredLeft, false);
    g.setFont (lf.getAlertWindowMessageFont());
    g.drawText ("Nombre del preset:", text.removeFromTop (26), juce::Justification::centredLeft, false);
    if (message.isNotEmpty())
    {
        const auto line = name.getBounds().translated (0, fieldHeight + 4).withHeight (messageHeight).toFloat();
        drawLabelText (g, message, line, messageFontSize, medium, failureColour, juce::Justification::centredLeft, 0.0f);
    }
}

void SaveDialog::showFailure()
{
    message = juce::String::fromUTF8 (failureText);
    finished = false; // another answer may follow
    name.grabKeyboardFocus();
    repaint();
}

bool SaveDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
        finish (saveResult);
    else if (key == juce::KeyPress::escapeKey)
        finish (cancelResult);
    else
    {
        // Keys come here when something outside the dialog kept the focus (the host's or the
        // standalone window's own buttons): they belong in the name.
        name.grabKeyboardFocus();
        return name.keyPressed (key);
    }
    return true;
}

void SaveDialog::finish (int result)
{
    if (finished)
        return;
    finished = true;
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SaveDialog> (this), result, typed = name.getText()] {
        if (safe != nullptr && safe->done)
            safe->done (result, typed);
    });
}
} // namespace orui
