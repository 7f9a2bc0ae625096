#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orui
{
/** "Guardar preset": asks for a name over the whole window, modal, inside the editor (so it scales
    with it and cannot fall behind a host's window). GUARDAR or Return answers saveResult, CANCELAR or
    Escape cancelResult; the answer arrives through the message queue, so the owner may delete the
    dialog when it comes, or keep it open with showFailure when the save did not happen, or with
    askToReplace when the name is taken: then REEMPLAZAR or Return answers replaceResult, and VOLVER,
    Escape or a change of the name goes back to the name. */
class SaveDialog : public juce::Component
{
public:
    using Done = std::function<void (int result, const juce::String& name)>;

    static constexpr int saveResult = 1, cancelResult = 0, replaceResult = 2;

    explicit SaveDialog (Done done);

    /** Shows it modally over the parent's whole area with the name selected. */
    void show (juce::Component& parent);

    juce::TextEditor& getNameField() noexcept { return name; }

    /** Says why the preset was not saved and waits for another answer. */
    void showFailure (const juce::String& why);
    /** Asks whether to replace the preset of this name, which the typed name would save over. */
    void askToReplace (const juce::String& existingPresetName);
    bool isAskingToReplace() const noexcept { return askingToReplace; }
    /** The line under the name: empty, why the last answer saved nothing, or the question. */
    const juce::String& getMessage() const noexcept { return message; }

    static constexpr const char* failureText = "No se pudo guardar el preset";
    static constexpr const char* nameTooLongText = "El nombre es demasiado largo";
    static constexpr const char* factoryNameText = "Ese nombre es de un preset de f\xc3\xa1" "brica";

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

private:
    juce::Rectangle<int> box() const;
    void finish (int result);
    void answerYes();
    void answerNo();
    void backToName();
    void showMessage (const juce::String& text, juce::Colour colour);

    Done done;
    juce::TextEditor name;
    juce::String message;
    juce::Colour messageColour;
    juce::TextButton save { "GUARDAR" }, cancel { "CANCELAR" };
    bool finished = false, askingToReplace = false;

    JUCE_DECLARE_NON_COPYABLE (SaveDialog)
};
} // namespace orui
