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
    const juce::Colour questionColour { 0xffffc45a };
} // namespace

SaveDialog::SaveDialog (Done d) : done (std::move (d))
{
    name.setName ("name");
    name.setFont (makeFont (fieldFontSize, regular)); // the field is drawn by the framework, in its own font otherwise
    name.setText ("Mi preset", false);
    name.setMultiLine (false);
    name.onReturnKey = [this] { answerYes(); };
    name.onEscapeKey = [this] { answerNo(); };
    name.onTextChange = [this] {
        if (askingToReplace)
            backToName(); // the question was about the name as it was
    };
    save.onClick = [this] { answerYes(); };
    cancel.onClick = [this] { answerNo(); };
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
        drawLabelText (g, message, line, messageFontSize, medium, messageColour, juce::Justification::centredLeft, 0.0f);
    }
}

void SaveDialog::showMessage (const juce::String& text, juce::Colour colour)
{
    message = text;
    messageColour = colour;
    finished = false; // another answer may follow
    name.grabKeyboardFocus();
    repaint();
}

void SaveDialog::showFailure (const juce::String& why)
{
    showMessage (why, failureColour);
}

void SaveDialog::askToReplace (const juce::String& existingPresetName)
{
    // The question names the preset in full when it fits the line, shortened with an ellipsis otherwise.
    const auto opening = utf8 ("Ya existe \xc2\xab"), closing = utf8 ("\xc2\xbb. \xc2\xbfReemplazarlo?");
    const float room = (float) name.getWidth() - labelTextWidth (opening + closing, messageFontSize, medium, 0.0f);
    const auto shown = fitLabelText (existingPresetName, room, messageFontSize, medium, 0.0f);
    askingToReplace = true;
    save.setButtonText ("REEMPLAZAR");
    cancel.setButtonText ("VOLVER");
    showMessage (opening + shown + closing, questionColour);
}

void SaveDialog::backToName()
{
    askingToReplace = false;
    save.setButtonText ("GUARDAR");
    cancel.setButtonText ("CANCELAR");
    showMessage ({}, questionColour);
}

void SaveDialog::answerYes()
{
    finish (askingToReplace ? replaceResult : saveResult);
}

void SaveDialog::answerNo()
{
    if (askingToReplace)
    {
        backToName();
        name.selectAll();
    }
    else
        finish (cancelResult);
}

bool SaveDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
        answerYes();
    else if (key == juce::KeyPress::escapeKey)
        answerNo();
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
