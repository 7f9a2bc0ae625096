// Window sizing: where the editor's scale comes from, how it follows resizes and when it is saved.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/SettingsFiles.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
// Local bounds start at 0,0, so a size compares directly with Rectangle<int> (width, height).
juce::Rectangle<int> sizeOf (const juce::Component& c)
{
    return c.getLocalBounds();
}

// Reads the saved window scale as text, which is written with three decimals.
juce::String scaleFileText()
{
    return windowScaleFile().loadFileAsString();
}

// Runs the editor timer by hand; the scale file is written on the fifteenth tick after the last
// size change.
void tick (OrvanEditor& editor, int times)
{
    for (int i = 0; i < times; ++i)
        editor.timerCallback();
}
} // namespace

TEST (EditorShell, CreateEditorReturnsTheOrvanEditor)
{
    const ScopedDataFolder folder;
    auto p = makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    ASSERT_NE (dynamic_cast<OrvanEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (p->hasEditor());
}

TEST (EditorShell, OpeningSizeFollowsTheWindowSizeFile)
{
    // Sizes are 1280×800 times the scale. No file, unreadable text or 0 give 0.9 (1152×720); 2 is
    // cut to the 1.3 maximum (1664×1040) and 0.2 raised to the 0.5 minimum (640×400).
    const struct
    {
        const char* fileText; // nullptr: no file
        int width, height;
    } cases[] = {
        { nullptr, 1152, 720 }, { "2", 1664, 1040 }, { "abc", 1152, 720 }, { "0", 1152, 720 },
        { "0.2", 640, 400 },    { "1.000", 1280, 800 }, { "0.75", 960, 600 },
    };
    for (const auto& c : cases)
    {
        const ScopedDataFolder folder;
        if (c.fileText != nullptr)
        {
            ASSERT_TRUE (windowScaleFile().replaceWithText (c.fileText));
        }
        EditorFixture f;
        EXPECT_EQ (sizeOf (*f.editor), juce::Rectangle<int> (c.width, c.height)) << (c.fileText ? c.fileText : "no file");
        // The editor scales the content with a transform instead.
        EXPECT_EQ (sizeOf (f.content()), juce::Rectangle<int> (1280, 800)); // the content never changes size
    }
}

TEST (EditorShell, RestoredScaleWinsOverTheFile)
{
    const ScopedDataFolder folder;
    // The file says 1.15 but the processor's saved state says 0.75, and the editor opens at 0.75,
    // which is 960×600.
    ASSERT_TRUE (windowScaleFile().replaceWithText ("1.15"));
    juce::MemoryBlock blob;
    {
        auto saved = makeProcessor();
        saved->getSession().setUiScale (0.75f);
        saved->getStateInformation (blob);
    }
    auto restored = makeProcessor();
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    OrvanEditor editor (*restored);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (960, 600));
}

TEST (EditorShell, MenuSizeResizesAtOnceAndSavesAfterFifteenTicks)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    // Menu values are percentages: 60 means 0.6, applied at once to the window, the session and
    // the content transform.
    f.editor->applyMenuScale (60);
    EXPECT_EQ (sizeOf (*f.editor), juce::Rectangle<int> (768, 480));
    EXPECT_FLOAT_EQ (f.processor->getSession().getUiScale(), 0.6f);
    EXPECT_EQ (f.content().getTransform(), juce::AffineTransform::scale (0.6f));

    // Fourteen ticks write nothing; the fifteenth writes 0.600.
    tick (*f.editor, 14);
    EXPECT_FALSE (windowScaleFile().existsAsFile());
    tick (*f.editor, 1);
    EXPECT_EQ (scaleFileText(), "0.600");
}

TEST (EditorShell, MenuSizesGiveTheWindowsOfTheMenu)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    const std::pair<int, juce::Rectangle<int>> sizes[] = { { 60, { 768, 480 } },   { 75, { 960, 600 } },
                                                           { 90, { 1152, 720 } },  { 100, { 1280, 800 } },
                                                           { 115, { 1472, 920 } }, { 130, { 1664, 1040 } } };
    // Each menu percent gives 1280×800 times that fraction.
    for (const auto& [percent, size] : sizes)
    {
        f.editor->applyMenuScale (percent);
        EXPECT_EQ (sizeOf (*f.editor), size) << percent;
    }
    f.editor->applyMenuScale (0); // never sent by the menu: nothing happens
    EXPECT_EQ (sizeOf (*f.editor), juce::Rectangle<int> (1664, 1040));
}

TEST (EditorShell, OnePixelIsNotAUserResizeButALargerStepIs)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    // One pixel over the default 1152×720 counts as rounding, not a choice: the session scale
    // stays 0, the scale stays 0.9, and no file is written even after 20 ticks.
    f.editor->setSize (1153, 721);
    tick (*f.editor, 20);
    EXPECT_EQ (f.processor->getSession().getUiScale(), 0.0f);
    EXPECT_FALSE (windowScaleFile().existsAsFile());
    EXPECT_FLOAT_EQ (f.editor->getScale(), 0.9f);

    // A real resize to 1280×800 sets the session scale to 1.0 at once; the file follows 15 ticks
    // later.
    f.editor->setSize (1280, 800);
    EXPECT_FLOAT_EQ (f.processor->getSession().getUiScale(), 1.0f);
    tick (*f.editor, 15);
    EXPECT_EQ (scaleFileText(), "1.000");
}

TEST (EditorShell, ARunOfResizesWritesTheFileOnceAfterTheLast)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    // Eight resizes keep the 8:5 ratio and come 5 ticks apart, each restarting the count, so
    // nothing is written; 10 more ticks make 15 after the last resize and write its scale.
    for (int height = 730; height <= 800; height += 10)
    {
        f.editor->setSize (height * 8 / 5, height);
        tick (*f.editor, 5);
    }
    EXPECT_FALSE (windowScaleFile().existsAsFile());
    tick (*f.editor, 10);
    EXPECT_EQ (scaleFileText(), "1.000");
}

TEST (EditorShell, ClosingAndReopeningKeepsTheSize)
{
    const ScopedDataFolder folder;
    auto p = makeProcessor();
    {
        OrvanEditor editor (*p);
        // The session keeps 0.75, so the reopened editor uses it although the file was never
        // written.
        editor.applyMenuScale (75); // closed before the file is written
    }
    OrvanEditor reopened (*p);
    EXPECT_EQ (sizeOf (reopened), juce::Rectangle<int> (960, 600));
    EXPECT_FALSE (windowScaleFile().existsAsFile());
}

TEST (EditorShell, WindowLimitsAndAspectRatio)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are scales 0.5 and 1.3 of 1280×800, at a 1.6 aspect ratio.
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMinimumHeight(), 400);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1664);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1040);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1.6, 1e-6);
    EXPECT_TRUE (f.editor->isResizable());
}

TEST (EditorShell, TimerDrainsTheWaveformIntoTheHistory)
{
    const ScopedDataFolder folder;
    EditorFixture f;
    processSignal (*f.processor, { noise (1280, 0.5f), noise (1280, 0.5f, 2) }, 512);
    f.editor->timerCallback();
    const auto& history = f.content().getWaveformHistory();
    EXPECT_EQ (history.writePosition(), 10); // 1280 samples, one column per 128
    // The newest column holds the noise, so its before peak is above zero.
    EXPECT_GT (history.fromOldest (orui::WaveformHistory::length - 1).beforeMax, 0.0f);
}

TEST (EditorShell, AWindowNeverOpensLargerThanTheScreen)
{
    // The largest size of the menu that fits the work area with room for a host's frame; the saved
    // choice itself is kept by the caller.
    const struct
    {
        float chosen;
        juce::Rectangle<int> workArea;
        float shown;
    } cases[] = {
        { 1.3f, { 0, 0, 1920, 1080 }, 1.15f }, { 1.15f, { 0, 0, 1920, 1080 }, 1.15f }, { 1.0f, { 0, 0, 1920, 1080 }, 1.0f },
        { 1.3f, { 0, 0, 2560, 1440 }, 1.3f },  { 1.23f, { 0, 0, 2560, 1440 }, 1.23f }, { 1.3f, { 0, 24, 1280, 720 }, 0.75f },
        { 1.0f, { 0, 0, 800, 600 }, 0.6f },    { 0.9f, { 0, 0, 640, 400 }, 0.5f },     { 1.3f, {}, 1.3f },
    };
    // For example, 1.3 in a 1920×1080 area would be 1664×1040, too tall with a frame, so 1.15
    // (1472×920) is shown. A chosen 1.23 that fits is kept as is, an 800×600 area gives 0.6, a
    // 640×400 area gives 0.5, and an empty area keeps the choice.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OrvanEditor::scaleThatFits (c.chosen, c.workArea), c.shown) << c.chosen << " in " << c.workArea.toString();
}
