// The typed value entry: commit, cancel, the focus grace, and its deferred deletion.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
struct ValueEntryFixture : EditorFixture
{
    ValueEntryFixture()
    {
        content().setClock ([this] { return nowMs; });
    }

    void openFor (const char* id)
    {
        content().openValueEntry (*processor->getParameters().getParameter (id), { 400, 600, 100, 24 });
    }

    juce::TextEditor& field() { return *content().getValueEntry().getField(); }

    void type (const juce::String& text) { field().setText (text, false); }

    /** A key press; the field reports Return and Escape through the message queue. */
    bool press (int keyCode)
    {
        const bool used = field().keyPressed (juce::KeyPress (keyCode));
        runMessageLoop();
        return used;
    }

    bool fieldIsAChild() const
    {
        for (auto* child : content().getChildren())
            if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
                return true;
        return false;
    }

    int undoDepth() const { return processor->getSession().getUndoDepth(); }

    juce::uint32 nowMs = 100000;
    const ScopedDataFolder folder;
};
} // namespace

TEST (ValueEntry, OpensOverTheAreaWithTheValueTextSelected)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    ASSERT_TRUE (f.content().getValueEntry().isOpen());
    EXPECT_EQ (f.field().getText(), "0.0 dB");
    EXPECT_EQ (f.field().getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_EQ (f.field().getBounds(), juce::Rectangle<int> (390, 598, 120, 28)); // at least 120 wide, centred
    EXPECT_TRUE (f.fieldIsAChild());
}

TEST (ValueEntry, ReturnCommitsWithOneSnapshotAndCloses)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    f.type ("-3,5");
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::output), -3.5f);
    EXPECT_EQ (f.undoDepth(), 1);
    EXPECT_FALSE (f.content().getValueEntry().isOpen());
    EXPECT_FALSE (f.fieldIsAChild());
    runMessageLoop(); // the field's deferred deletion
}

TEST (ValueEntry, EscapeChangesNothing)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    f.type ("-6");
    EXPECT_TRUE (f.press (juce::KeyPress::escapeKey));
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::output), 0.0f);
    EXPECT_EQ (f.undoDepth(), 0);
    EXPECT_FALSE (f.content().getValueEntry().isOpen());
    runMessageLoop();
}

TEST (ValueEntry, RefusedTextStaysWithItsReasonAndAClickAwayChangesNothing)
{
    ValueEntryFixture f;
    f.openFor (ParamID::mix);
    EXPECT_EQ (f.content().getValueEntry().getNote()->getText(), "en %, de 0 a 100"); // the one rule, said

    f.type ("50 dB");
    f.press (juce::KeyPress::returnKey);
    ASSERT_TRUE (f.content().getValueEntry().isOpen());
    EXPECT_EQ (f.content().getValueEntry().getNote()->getText(), "MIX takes %, not dB");
    EXPECT_EQ (f.field().getHighlightedRegion(), juce::Range<int> (0, 5)); // ready to be typed over
    EXPECT_EQ (f.undoDepth(), 0);

    f.nowMs += orui::ValueEntry::focusGraceMs + 1;
    f.field().focusLost (juce::Component::focusChangedByMouseClick);
    runMessageLoop();
    EXPECT_FALSE (f.content().getValueEntry().isOpen());
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::mix), 1.0f);
    EXPECT_EQ (f.undoDepth(), 0);
}

TEST (ValueEntry, FocusLossWithinTheGraceIsIgnoredAndAfterItCommits)
{
    ValueEntryFixture f;
    f.openFor (ParamID::mix);
    f.type ("40");
    f.nowMs += orui::ValueEntry::focusGraceMs;
    f.field().focusLost (juce::Component::focusChangedByMouseClick);
    runMessageLoop(); // the field reports its focus loss through the message queue
    EXPECT_TRUE (f.content().getValueEntry().isOpen());
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::mix), 1.0f);

    f.nowMs += 1;
    f.field().focusLost (juce::Component::focusChangedByMouseClick);
    runMessageLoop();
    EXPECT_FALSE (f.content().getValueEntry().isOpen());
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::mix), 0.4f);
    EXPECT_EQ (f.undoDepth(), 1);
}

TEST (ValueEntry, AClickOnThePanelCommits)
{
    ValueEntryFixture f;
    paintEditor (*f.editor);
    f.openFor (ParamID::ceiling);
    f.type ("40"); // clamped to the range
    clickAtBase (*f.editor, 700, 600);
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::ceiling), 0.0f);
    EXPECT_FALSE (f.content().getValueEntry().isOpen());
    runMessageLoop();
}

TEST (ValueEntry, OpeningAnotherReplacesTheFirst)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    f.openFor (ParamID::mix);
    EXPECT_EQ (f.content().getValueEntry().getParameterId(), ParamID::mix);
    EXPECT_EQ (f.field().getText(), "100 %");
    int fields = 0;
    for (auto* child : f.content().getChildren())
        fields += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (fields, 1);
    runMessageLoop();
}

TEST (ValueEntry, DestroyingTheEditorWithTheFieldOpenIsClean)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    f.type ("-2");
    f.editor.reset();
    runMessageLoop();
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::output), 0.0f); // closing the window commits nothing
}

TEST (ValueEntry, DestroyingTheEditorBeforeTheDeferredDeletionRunsIsClean)
{
    ValueEntryFixture f;
    f.openFor (ParamID::output);
    f.type ("-2");
    juce::Component::SafePointer<juce::TextEditor> field (&f.field());
    f.content().getValueEntry().close(); // what Escape does; the field's deletion is now queued
    ASSERT_NE (field, nullptr);
    f.editor.reset();
    runMessageLoop();
    EXPECT_EQ (field, nullptr); // deleted, not leaked, once the queue ran
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::output), 0.0f);
    EXPECT_EQ (f.undoDepth(), 0);
}
