/*
 * Shared helpers for the UI tests: they build synthetic mouse events, paint the editor offscreen,
 * click at base-layout coordinates, and provide fixtures. EditorFixture creates the processor
 * first and the editor on top of it, and it destroys the editor first. GestureCounter listens to
 * every parameter from construction to destruction, so it must not outlive the processor it was
 * given.
 */
#include "UiTestHelpers.h"

#include "TestHelpers.h"
#include "ui/Layout.h"

namespace orvan::test
{
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                               int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The event uses the desktop's main mouse source with default pressure, orientation, rotation
    // and tilt, the component as both target and originator, and the same time for the event and
    // the mouse-down.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks,
                             false);
}

void paintEditor (juce::AudioProcessorEditor& editor)
{
    // The image is thrown away; the call only runs the editor's paint code at the editor's current
    // size.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

void clickAtBase (OrvanEditor& editor, float x, float y, juce::ModifierKeys modifiers)
{
    auto& content = *editor.getContent();
    // x and y are base-layout coordinates scaled by the editor's height over the base height, so
    // an editor at half the base height halves the point. Only mouseDown is sent.
    const float windowScale = (float) editor.getHeight() / (float) orui::layout::baseHeight;
    const auto inWindow = juce::Point<float> (x, y) * windowScale;
    content.mouseDown (mouseEventAt (content, content.getLocalPoint (&editor, inWindow), modifiers));
}

EditorFixture::EditorFixture() : processor (makeProcessor())
{
    editor = std::make_unique<OrvanEditor> (*processor);
}

EditorFixture::~EditorFixture()
{
    // Resetting here guarantees the editor is destroyed before the processor it refers to,
    // whatever order the members are declared in.
    editor.reset();
}

GestureCounter::GestureCounter (OrvanProcessor& p) : processor (p)
{
    // The parameter list is reached through getParameters().processor, and the destructor walks
    // the same list to remove the listener.
    for (auto* parameter : processor.getParameters().processor.getParameters())
        parameter->addListener (this);
}

GestureCounter::~GestureCounter()
{
    for (auto* parameter : processor.getParameters().processor.getParameters())
        parameter->removeListener (this);
}
} // namespace orvan::test
