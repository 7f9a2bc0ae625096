#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orui
{
/** "Guardar preset": asks for a name over the whole window, modal, inside the editor (so it scales
    with it and cannot fall behind a host's window). GUARDAR or Return answers 1, CANCELAR or
    Escape answers 0; the answer arrives through the message queue, so the owner may delete the
    dialog when it comes, or keep it open with showFailure when the save did not happen. */
class SaveDialog : public juce::Component
{
public:
    using Done = std::function<void (int result, const juce::String& name)>;

    static constexpr int saveResult = 1, cancelResult = 0;

    explicit SaveDialog (Done done);

    /** Shows it modally over the parent's whole area with the name selected. */
    void show (juce::Component& parent);

    juce::TextEditor& getNameField() noexcept { return name; }

    /** Says that the preset was not saved and waits for another answer. */
    void showFailure();
    /** The line under the name: empty, or why the last answer saved nothing. */
    const juce::String& getMessage() const noexcept { return message; }

    static constexpr const char* failureText = "No se pudo guardar el preset";

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;

private:
    juce::Rectangle<int> box() const;
    void finish (int result);

    Done done;
    juce::TextEditor name;
    juce::String message;
    juce::TextButton save { "GUARDAR" }, cancel { "CANCELAR" };
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (SaveDialog)
};
} // namespace orui
