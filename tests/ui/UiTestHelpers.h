#pragma once

#include "plugin/OrvanProcessor.h"
#include "ui/OrvanEditor.h"

#include <memory>

namespace orvan::test
{
/** A mouse event on a component at a point in its own coordinates. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers = {}, int clicks = 1);

/** Paints the whole editor once (the paint registers the hit zones). */
void paintEditor (juce::AudioProcessorEditor& editor);

/** A press at base coordinates, delivered to the content through the editor's scaling, as a real
    click on the window would be. */
void clickAtBase (OrvanEditor& editor, float x, float y, juce::ModifierKeys modifiers = {});

/** A prepared processor and its editor. */
struct EditorFixture
{
    EditorFixture();
    ~EditorFixture();

    std::unique_ptr<OrvanProcessor> processor;
    std::unique_ptr<OrvanEditor> editor;

    orui::Content& content() const { return *editor->getContent(); }
};

/** Counts the begin and end gestures of every parameter of a processor. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (OrvanProcessor& processor);
    ~GestureCounter() override;

    int begins = 0, ends = 0;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    OrvanProcessor& processor;
};
} // namespace orvan::test
