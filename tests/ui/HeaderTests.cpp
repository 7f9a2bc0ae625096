// The header: preset stepping, A/B, undo, the three menus and the preset save dialog.
#include "TestHelpers.h"
#include "UiTestHelpers.h"
#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "ui/Footer.h"
#include "ui/Header.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace orvan;
using namespace orvan::test;

namespace
{
// Each test gets its own editor and processor with the menu scale pinned at 100, so the base click
// points below fall on the header's controls.
struct HeaderFixture : EditorFixture
{
    HeaderFixture() { editor->applyMenuScale (100); }

    void click (juce::Point<float> p)
    {
        paintEditor (*editor);
        clickAtBase (*editor, p.x, p.y);
    }

    // Shortcuts to the session's preset manager and to the name it currently reports.
    PresetManager& presets() { return processor->getSession().getPresetManager(); }
    juce::String presetName() { return presets().getCurrentPresetName(); }

    // Click points in base pixels for the previous and next preset arrows, the A/B switch and
    // undo.
    static constexpr juce::Point<float> previous { 730.0f, 44.0f }, next { 750.0f, 44.0f }, ab { 990.0f, 44.0f },
                                        undo { 1043.0f, 44.0f };

    // Kept as a member so the scoped data folder, and any presets the test writes into it, last as
    // long as the fixture.
    const ScopedDataFolder folder;
};

// A flat copy of one popup menu item, holding only the fields the tests check.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked, enabled, header;
};

// Walks the menu with recursive search on, so a submenu's own entry is followed by its items;
// separators are dropped, so indexes count real entries only.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            entries.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, item.isSectionHeader });
    }
    return entries;
}

// Saves the current state under the name and returns the file the manager uses for it; it uses
// EXPECT rather than ASSERT so the calling test goes on even if the save fails.
juce::File writeUserPreset (HeaderFixture& f, const juce::String& name)
{
    EXPECT_EQ (f.presets().savePresetFile (name), PresetManager::SaveResult::saved);
    return PresetManager::presetFileFor (name);
}

// Factory names are held as UTF-8 text and must be converted before they are compared with
// juce::String names.
juce::String lastFactoryName()
{
    return juce::String::fromUTF8 (factoryPresets().back().name);
}
} // namespace

// Previous from the first factory preset wraps round to the last one and next wraps back, and each
// arrow click is its own undo step, which gives depth + 2.
TEST (Header, PresetArrowsWrapThroughFactoryAndUserPresets)
{
    HeaderFixture f;
    f.presets().applyFactoryPreset (0);
    const auto first = f.presetName();
    const int depth = f.processor->getSession().getUndoDepth();

    f.click (HeaderFixture::previous);
    EXPECT_EQ (f.presetName(), lastFactoryName());
    f.click (HeaderFixture::next);
    EXPECT_EQ (f.presetName(), first);
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 2);

    writeUserPreset (f, "Zeta");
    f.presets().applyFactoryPreset (0);
    // Once a user preset exists it comes after the factory presets in the list, so wrapping
    // backwards lands on it.
    f.click (HeaderFixture::previous); // the combined list ends with the user's presets
    EXPECT_EQ (f.presetName(), "Zeta");
    f.click (HeaderFixture::next);
    EXPECT_EQ (f.presetName(), first);
}

// A name that is not in the list sends both arrows to the first factory preset, whichever way they
// point.
TEST (Header, AnUnknownPresetStepsToTheFirstFactoryPresetBothWays)
{
    HeaderFixture f;
    for (const auto arrow : { HeaderFixture::previous, HeaderFixture::next })
    {
        f.presets().setCurrentPresetName ("Borrado hace tiempo");
        f.click (arrow);
        EXPECT_EQ (f.presetName(), "Init (transparente)");
    }
}

TEST (Header, AbUndoAndWhatPushesNoSnapshot)
{
    HeaderFixture f;
    // The session starts on slot A, and one click moves it to slot B.
    EXPECT_EQ (orui::abText (f.processor->getSession().getAbIndex()), "A / b");
    f.click (HeaderFixture::ab);
    EXPECT_EQ (orui::abText (f.processor->getSession().getAbIndex()), "a / B");
    orui::chooseTheme (f.content(), 3);
    orui::chooseSetting (f.content(), orui::settingsMenu::resetMeters);
    // A/B, the theme choice and resetting the meters leave the undo history empty.
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), 0);

    // With the history empty, undo leaves drive at its starting value of 0.
    f.click (HeaderFixture::undo); // empty history: nothing changes
    EXPECT_EQ (getParam (*f.processor, ParamID::drive), 0.0f);

    // Fifty-one changes, fifty-one undos: the history keeps the last fifty.
    for (int i = 1; i <= 51; ++i)
        f.content().setParameterFromEditor (ParamID::drive, (float) i * 0.25f);
    paintEditor (*f.editor); // the zones stay until the next paint
    // No paint between these clicks, so they all land on the zones recorded by the paint above.
    for (int i = 0; i < 51; ++i)
        clickAtBase (*f.editor, HeaderFixture::undo.x, HeaderFixture::undo.y);
    // The states run from 0 (the start) up to 12.75. With only fifty steps kept, the oldest state,
    // drive at 0, is dropped, so the fifty-first undo finds nothing left and drive stays at 0.25,
    // the first change.
    EXPECT_EQ (getParam (*f.processor, ParamID::drive), 0.25f);
}

TEST (Header, PresetMenuListsTicksAndAnswersFromTheListItShowed)
{
    HeaderFixture f;
    f.presets().applyFactoryPreset (2);
    // With no user files, the menu is a header, one entry per factory preset and the two actions.
    auto entries = entriesOf (orui::buildPresetMenu (f.presetName(), orui::presetMenuFiles()));
    const int factoryCount = (int) factoryPresets().size();
    ASSERT_EQ ((int) entries.size(), 1 + factoryCount + 2);
    EXPECT_TRUE (entries[0].header);
    EXPECT_EQ (entries[0].text, "PRESETS DE FABRICA");
    for (int i = 0; i < factoryCount; ++i)
    {
        // Factory IDs are one above their index, and only the loaded preset, index 2, is ticked.
        EXPECT_EQ (entries[(size_t) i + 1].id, i + 1);
        EXPECT_EQ (entries[(size_t) i + 1].ticked, i == 2) << i;
    }
    EXPECT_EQ (entries[(size_t) factoryCount + 1].id, 5000);
    EXPECT_EQ (entries[(size_t) factoryCount + 1].text, "Guardar preset...");
    EXPECT_EQ (entries.back().id, 5001);
    EXPECT_EQ (entries.back().text, "Abrir carpeta de presets");

    writeUserPreset (f, "Bajo");
    writeUserPreset (f, "Voz");
    f.presets().loadPresetFile (PresetManager::presetFileFor ("Voz"));
    const auto shown = orui::presetMenuFiles();
    entries = entriesOf (orui::buildPresetMenu (f.presetName(), shown));
    // User presets get their own header after the factory entries, with IDs from 1000 in the order
    // of the list returned by presetMenuFiles.
    const auto user = entries.begin() + 1 + factoryCount;
    EXPECT_TRUE (user[0].header);
    EXPECT_EQ (user[0].text, "MIS PRESETS");
    EXPECT_EQ (user[1].id, 1000);
    EXPECT_EQ (user[1].text, "Bajo");
    EXPECT_FALSE (user[1].ticked);
    EXPECT_EQ (user[2].id, 1001);
    EXPECT_TRUE (user[2].ticked);

    // A file added since the menu opened shifts the list; the answer still means the entry shown.
    writeUserPreset (f, "Alto");
    // Alto now comes first on disk, but the list captured when the menu was built still maps 1000
    // to Bajo.
    const int depth = f.processor->getSession().getUndoDepth();
    orui::choosePreset (f.content(), 1000, shown);
    EXPECT_EQ (f.presetName(), "Bajo");
    // That list held two files, 1000 and 1001, so 1005 matches nothing and nothing changes.
    orui::choosePreset (f.content(), 1005, shown); // not in the list shown: nothing
    EXPECT_EQ (f.presetName(), "Bajo");
    // Factory ID 4 is index 3. Two presets were loaded here, so the depth rises by 2.
    orui::choosePreset (f.content(), 4, shown);
    EXPECT_EQ (f.presetName(), juce::String::fromUTF8 (factoryPresets()[3].name));
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth + 2);
}

TEST (Header, AbBetweenTwoPresetsShowsEachSlotsNameAndARepeatedPickLeavesNoStep)
{
    HeaderFixture f;
    const int masterFuerte = 4, loudnessMaximo = 16; // menu IDs
    // The empty file list is enough here because only factory IDs are chosen.
    orui::choosePreset (f.content(), masterFuerte, {});
    f.click (HeaderFixture::ab); // B
    orui::choosePreset (f.content(), loudnessMaximo, {});
    // Each slot keeps its own preset name along with its settings, so going back to A brings back
    // both.
    f.click (HeaderFixture::ab); // A again: Master Fuerte's settings, and its name
    EXPECT_EQ (f.presetName(), "Master Fuerte");
    EXPECT_FLOAT_EQ (getParam (*f.processor, ParamID::drive), 5.5f);
    // Next steps from the preset that is loaded. That preset has ID 4, so index 3, and next gives
    // index 4.
    f.click (HeaderFixture::next); // steps from what is loaded
    EXPECT_EQ (f.presetName(), juce::String::fromUTF8 (factoryPresets()[4].name));
    f.click (HeaderFixture::undo);
    EXPECT_EQ (f.presetName(), "Master Fuerte");

    const int depth = f.processor->getSession().getUndoDepth();
    // Picking the preset that is already loaded adds no undo step.
    orui::choosePreset (f.content(), masterFuerte, {}); // already loaded
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth);
}

TEST (Header, APresetThatCannotBeReadIsSteppedOverAndTheMenuSaysSo)
{
    HeaderFixture f;
    juce::uint32 clock = 1000;
    // An injected clock controls when the notice about the unreadable file runs out.
    f.content().setClock ([&clock] { return clock; });
    writeUserPreset (f, "a");
    // The file for b holds cut-off preset text, so it cannot be read.
    ASSERT_TRUE (PresetManager::presetFileFor ("b").replaceWithText ("<ZELPRESET><P id="));
    writeUserPreset (f, "c");
    ASSERT_TRUE (f.presets().loadPresetFile (PresetManager::presetFileFor ("a")));
    // Next from a skips b, which cannot be read, and lands on c.
    f.click (HeaderFixture::next);
    EXPECT_EQ (f.presetName(), "c");

    const auto shown = orui::presetMenuFiles();
    ASSERT_EQ (shown[1].getFileNameWithoutExtension(), "b");
    const int depth = f.processor->getSession().getUndoDepth();
    // Choosing b from the menu keeps c loaded, adds no undo step and sets a notice naming b.
    orui::choosePreset (f.content(), orui::presetMenu::firstUser + 1, shown);
    EXPECT_EQ (f.presetName(), "c");
    EXPECT_EQ (f.processor->getSession().getUndoDepth(), depth);
    EXPECT_EQ (f.content().presetNotice(), orui::unreadablePresetText ("b"));
    // Clears the changed regions gathered so far, so the next call reports only what the notice's
    // expiry marked.
    f.content().takeChanges (0);
    // After exactly presetNoticeMs the notice is gone.
    clock += orui::presetNoticeMs;
    EXPECT_TRUE (f.content().presetNotice().isEmpty());
    // The timer then repaints the name where the notice stood.
    EXPECT_TRUE (f.content().takeChanges (0).regions.intersectsRectangle (orui::presetNameArea.toNearestInt()));
}

TEST (Header, ShowFolderOpensThePresetsFolderThroughTheOpener)
{
    HeaderFixture f;
    juce::Array<juce::File> opened;
    // The opener is injected so the test only records the folder it is given, and no real file
    // browser opens.
    f.content().setFolderOpener ([&opened] (const juce::File& folder) {
        opened.add (folder);
        return true;
    });
    orui::choosePreset (f.content(), orui::presetMenu::showFolder, {});
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], PresetManager::presetsFolder());
    // The folder must exist by the time it is handed to the opener.
    EXPECT_TRUE (opened[0].isDirectory());
}

TEST (Header, ThemeAndSettingsMenus)
{
    HeaderFixture f;
    f.processor->getSession().setThemeIndex (2);
    // Theme IDs are one above their index, and only the theme in use is ticked.
    const auto themes = entriesOf (orui::buildThemeMenu (2));
    ASSERT_EQ (themes.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (themes[(size_t) i].id, i + 1);
        EXPECT_EQ (themes[(size_t) i].ticked, i == 2);
    }
    // ID 6 selects theme index 5, and the choice is written out as well, as readThemeIndex shows.
    orui::chooseTheme (f.content(), 6);
    EXPECT_EQ (f.processor->getSession().getThemeIndex(), 5);
    EXPECT_EQ (readThemeIndex(), 5);

    // The size in use is ticked; a size that does not fit the screen is greyed and says so.
    const auto settings = entriesOf (orui::buildSettingsMenu ({ 90, [] (int percent) { return percent <= 100; } }));
    std::vector<int> ids;
    for (const auto& e : settings)
        ids.push_back (e.id);
    // The iterator walks into the sizes submenu: its six items follow the submenu's own entry.
    EXPECT_EQ (ids, (std::vector<int> { 0, 160, 175, 190, 200, 215, 230, 2, 3 }));
    // Size IDs are 100 plus the percentage, so 160 is 60 %, and 90 % in use ticks 190.
    EXPECT_EQ (settings[1].text, "60 %");
    for (size_t i = 1; i <= 6; ++i)
    {
        EXPECT_EQ (settings[i].ticked, settings[i].id == 190) << settings[i].text;
        // Sizes that do not fit (IDs above 200) are disabled, and only they carry the extra text.
        EXPECT_EQ (settings[i].enabled, settings[i].id <= 200) << settings[i].text;
        EXPECT_EQ (settings[i].text.contains ("no cabe"), settings[i].id > 200) << settings[i].text;
    }
    EXPECT_EQ (settings.back().text, "ORVAN " ORVAN_VERSION_STRING);
    // The last entry shows the version and cannot be chosen.
    EXPECT_FALSE (settings.back().enabled);

    // ID 215 is 115 %, and the 1280 × 800 base size times 1.15 gives 1472 × 920.
    orui::chooseSetting (f.content(), 215);
    EXPECT_EQ (f.editor->getWidth(), 1472);
    EXPECT_EQ (f.editor->getHeight(), 920);

    processSignal (*f.processor, { noise (2048, 0.9f), noise (2048, 0.9f, 2) }, 512);
    ASSERT_GT (f.processor->getMeters().inputPeakHold(), 0.5f);
    // Resetting from the settings menu clears the holds and starts the same confirmation as the
    // footer's button.
    orui::chooseSetting (f.content(), orui::settingsMenu::resetMeters);
    EXPECT_EQ (f.processor->getMeters().inputPeakHold(), 0.0f);
    EXPECT_TRUE (orui::showsResetConfirmation (f.content()));
}

TEST (SaveDialog, ReturnSavesEscapeDoesNotAndNamesStayInTheFolder)
{
    HeaderFixture f;
    const auto presetsFolder = PresetManager::presetsFolder();
    // Opens the dialog, types a name unless it is empty, presses the key, then runs the message
    // loop because the answer is handled from there. The dialog must be gone afterwards.
    const auto answer = [&f] (const juce::String& name, int key) {
        f.content().openSaveDialog();
        auto* dialog = f.content().getSaveDialog();
        EXPECT_NE (dialog, nullptr);
        if (name.isNotEmpty())
            dialog->getNameField().setText (name, false);
        dialog->keyPressed (juce::KeyPress (key));
        runMessageLoop();
        EXPECT_EQ (f.content().getSaveDialog(), nullptr);
    };

    f.content().openSaveDialog();
    auto* first = f.content().getSaveDialog();
    // Opening it again while it is open keeps the same dialog and makes no second one.
    f.content().openSaveDialog(); // one at a time
    EXPECT_EQ (f.content().getSaveDialog(), first);
    EXPECT_EQ (f.content().getSaveDialog()->getNameField().getText(), "Mi preset");
    f.content().getSaveDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop();
    // Escape writes nothing, so the presets folder has no files, or does not exist at all.
    EXPECT_FALSE (presetsFolder.isDirectory() && presetsFolder.getNumberOfChildFiles (juce::File::findFiles) > 0);

    // With no name typed, the default name is saved.
    answer ({}, juce::KeyPress::returnKey);
    EXPECT_TRUE (presetsFolder.getChildFile ("Mi preset.zelp").existsAsFile());

    // Typing that reaches the dialog while another component kept the focus goes into the name.
    f.content().openSaveDialog();
    auto* dialog = f.content().getSaveDialog();
    dialog->getNameField().setText ("Bus", false);
    dialog->getNameField().moveCaretToEnd();
    // A key sent to the dialog itself is typed into the name field at the caret.
    dialog->keyPressed (juce::KeyPress ('x', 0, 'x'));
    EXPECT_EQ (dialog->getNameField().getText(), "Busx");
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoop();

    // Counts the data folder's entries before saving names that look like paths or commands, so
    // any file written outside the presets folder would show up.
    const auto outside = f.folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    const auto workingDir = juce::File::getCurrentWorkingDirectory();
    for (const auto* name : { "../x", "a/b", "~x", "$(touch y)" })
        answer (name, juce::KeyPress::returnKey);
    EXPECT_EQ (f.folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), outside);
    // Four more saves plus the default one give five preset files, so each name was turned into a
    // plain file name inside the folder.
    EXPECT_EQ (presetsFolder.getNumberOfChildFiles (juce::File::findFiles, "*.zelp"), 5);
    EXPECT_FALSE (workingDir.getChildFile ("y").exists());
    EXPECT_FALSE (presetsFolder.getChildFile ("y").exists());
}

TEST (SaveDialog, AFailedSaveSaysSoStaysOpenAndWritesNothing)
{
    HeaderFixture f;
    const auto presets = PresetManager::presetsFolder();
    // A folder of that name, with something in it, cannot be replaced by a file.
    ASSERT_TRUE (presets.getChildFile ("Mi preset.zelp").getChildFile ("keep").create());
    f.content().openSaveDialog();
    auto* dialog = f.content().getSaveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getNameField().getFont().getTypefaceName(), "Poppins");
    EXPECT_TRUE (dialog->getMessage().isEmpty());

    dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessageLoop();
    // A failed save keeps the dialog open and shows the failure text.
    ASSERT_EQ (f.content().getSaveDialog(), dialog);
    EXPECT_EQ (dialog->getMessage(), juce::String::fromUTF8 (orui::SaveDialog::failureText));
    EXPECT_TRUE (presets.getChildFile ("Mi preset.zelp").isDirectory());
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1); // no temporary file either
    // The failed save leaves the current preset name unchanged.
    EXPECT_EQ (f.processor->getSession().getPresetManager().getCurrentPresetName(), "Default");

    // Another name saves and closes.
    dialog->getNameField().setText ("Otro", false);
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    runMessageLoop();
    EXPECT_EQ (f.content().getSaveDialog(), nullptr);
    EXPECT_TRUE (presets.getChildFile ("Otro.zelp").existsAsFile());
    // Removes the blocking folder so it does not carry over after the test.
    presets.getChildFile ("Mi preset.zelp").deleteRecursively();
}

TEST (SaveDialog, SavingOverAnExistingPresetAsksAndReplacesOnlyWhenTold)
{
    HeaderFixture f;
    setParam (*f.processor, ParamID::drive, 1.0f);
    // Saved with drive at 1, then drive moves to 6, so a replaced file will differ from its first
    // contents.
    const auto existing = writeUserPreset (f, "Bajo 808");
    const auto before = existing.loadFileAsString();
    setParam (*f.processor, ParamID::drive, 6.0f);
    f.presets().setCurrentPresetName ("Otro");

    f.content().openSaveDialog();
    auto* dialog = f.content().getSaveDialog();
    ASSERT_NE (dialog, nullptr);
    const auto press = [dialog] (int key) {
        dialog->keyPressed (juce::KeyPress (key));
        runMessageLoop();
    };
    dialog->getNameField().setText ("Bajo: 808?", false); // cleans to the existing name
    press (juce::KeyPress::returnKey);
    ASSERT_EQ (f.content().getSaveDialog(), dialog);
    // Return on a name that already exists asks first and writes nothing.
    EXPECT_TRUE (dialog->isAskingToReplace());
    // The question names the existing preset by its cleaned name.
    EXPECT_TRUE (dialog->getMessage().contains (juce::String::fromUTF8 ("\xc2\xab" "Bajo 808" "\xc2\xbb"))) << dialog->getMessage();
    EXPECT_EQ (existing.loadFileAsString(), before);

    // Escape only leaves the question and keeps the dialog open.
    press (juce::KeyPress::escapeKey); // back to the name, nothing written
    ASSERT_EQ (f.content().getSaveDialog(), dialog);
    EXPECT_FALSE (dialog->isAskingToReplace());
    EXPECT_EQ (existing.loadFileAsString(), before);

    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (dialog->isAskingToReplace());
    // Editing the name cancels the question, so a new Return has to ask again.
    dialog->getNameField().insertTextAtCaret ("x"); // a changed name is a new question
    runMessageLoop();
    ASSERT_FALSE (dialog->isAskingToReplace());
    dialog->getNameField().setText ("Bajo 808", false);

    press (juce::KeyPress::returnKey);
    // The first Return asks, the second one replaces. The file then changes, the dialog closes and
    // the name becomes current, with still just one user file.
    press (juce::KeyPress::returnKey); // replace
    EXPECT_EQ (f.content().getSaveDialog(), nullptr);
    EXPECT_NE (existing.loadFileAsString(), before);
    EXPECT_EQ (f.presetName(), "Bajo 808");
    EXPECT_EQ (PresetManager::userPresetFiles().size(), 1);
}

TEST (SaveDialog, ClosingTheEditorWithTheDialogOpenOrAnsweredIsClean)
{
    for (const bool answered : { false, true })
    {
        HeaderFixture f;
        f.content().openSaveDialog();
        // The Return is pressed, but its handling waits in the message queue until after the
        // editor is gone.
        if (answered) // the answer is still waiting in the message queue
            f.content().getSaveDialog()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        // Destroys the editor while the dialog is open, or while its answer is still queued.
        f.editor.reset();
        runMessageLoop(); // the sanitizer builds check that nothing touches the deleted dialog
        if (! answered)
        {
            // With no answer given, nothing may be saved.
            EXPECT_FALSE (PresetManager::presetsFolder().getChildFile ("Mi preset.zelp").exists());
        }
    }
}

TEST (Header, ALongPresetNameStaysInItsBox)
{
    HeaderFixture f;
    // A 60-character name, much wider than the name box.
    const auto longName = juce::String::repeatedString ("Mastering muy largo ", 3).substring (0, 60);
    ASSERT_EQ (longName.length(), 60);
    // Paints the content into an 800-line image at base size after setting the name.
    const auto paintedWith = [&f] (const juce::String& name) {
        f.presets().setCurrentPresetName (name);
        juce::Image image (juce::Image::RGB, 1280, 800, true);
        juce::Graphics g (image);
        f.content().paint (g);
        return image;
    };
    const auto withName = paintedWith (longName), withoutName = paintedWith ({});
    // Whatever the name draws, it draws inside its own box: everywhere else the two pictures agree.
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1280; ++x)
            if (! orui::presetNameArea.contains ((float) x + 0.5f, (float) y + 0.5f))
            {
                // Pixel centres are tested against the box, and every pixel outside it must match
                // the picture painted with no name.
                ASSERT_EQ (withName.getPixelAt (x, y), withoutName.getPixelAt (x, y)) << x << ", " << y;
            }

    const auto shown = orui::fitLabelText (longName, orui::presetNameArea.getWidth(), 11.5f, orui::bold);
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6"))) << shown;
    // The shortened text is the start of the name (trailing spaces trimmed) plus one closing
    // character, and it fits the box's width.
    EXPECT_TRUE (longName.startsWith (shown.dropLastCharacters (1).trimEnd()));
    EXPECT_LE (orui::labelTextWidth (shown, 11.5f, orui::bold), orui::presetNameArea.getWidth());
    EXPECT_EQ (orui::fitLabelText ("Corto", 170.0f, 11.5f, orui::bold), "Corto");
}

TEST (Header, ArrowsUndoAndSettingsSymbolsAreLargeEnoughToSee)
{
    // At scale 1.0: a preset arrow at least 4 pixels each way, the undo and redo arrows and the gear at least 8
    // wide and 5 (the arrow) or 8 (the gear) tall, none wider than a preset arrow's click zone.
    const struct
    {
        juce::juce_wchar symbol;
        float size, minWidth, minHeight;
    } cases[] = { { 0x25c2, 11.0f, 4.0f, 4.0f }, { 0x25b8, 11.0f, 4.0f, 4.0f }, { 0x21b6, 15.0f, 8.0f, 5.0f },
                  { 0x21b7, 15.0f, 8.0f, 5.0f }, { 0x2699, 15.0f, 8.0f, 8.0f } };
    for (const auto& c : cases)
    {
        // Measures the drawn outline of each symbol, not its advance, at the given size.
        const auto ink = orui::symbolPath (c.symbol, orui::makeFont (c.size, orui::regular)).getBounds();
        EXPECT_GE (ink.getWidth(), c.minWidth) << std::hex << (int) c.symbol;
        EXPECT_GE (ink.getHeight(), c.minHeight) << std::hex << (int) c.symbol;
        // No symbol may be wider than the 18-pixel click zone of a preset arrow.
        EXPECT_LE (ink.getWidth(), 18.0f); // the preset arrows' zones are 18 pixels wide
    }
}

TEST (Header, MenusKeepTheirOwnSizeAtEveryWindowScale)
{
    // The menus are attached to the content (for focus and dismissal) but not scaled with it: at
    // 60 % their 14-pixel text would shrink to about 8.
    for (int percent : { 60, 100, 130 })
    {
        HeaderFixture f;
        f.editor->applyMenuScale (percent);
        auto& lookAndFeel = f.content().getLookAndFeel();
        const auto options = juce::PopupMenu::Options().withTargetComponent (&f.content());
        // Menus attached to the content must not scale with it, so each window scale keeps the
        // same menu font.
        EXPECT_FALSE (lookAndFeel.shouldPopupMenuScaleWithTargetComponent (options)) << percent;
        EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 14.0f) << percent;
        EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "Poppins");
    }
}
