/*
 * Paints the header band and wires its controls: the emblem, the spaced title, the preset, theme,
 * A/B, undo, redo and settings boxes, and the wordmark picture, followed by their click zones.
 * Preset, theme and settings choices go through popup menus whose item ids are built here and
 * decoded by the matching choose functions, so each build and choose pair must agree on the id
 * ranges. Preset changes run through the session's edit call. The preset, theme, A/B, undo and
 * redo actions end with repaintAll.
 */
#include "ui/Header.h"

#include "plugin/OrvanProcessor.h"
#include "state/PresetManager.h"
#include "ui/Layout.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"

namespace orui
{
namespace
{
    using namespace header;
    // This is the outline colour for the wordmark on light themes, given as a packed ARGB value.
    const juce::Colour wordmarkOutline { 0x8c2a0f4a };

    void paintTitle (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        const auto deep = t.accent;
        // The gradient's lower colour is the accent with each channel at 80 % and its alpha kept,
        // so the title darkens toward its bottom.
        const auto bottom = juce::Colour::fromFloatRGBA (deep.getFloatRed() * 0.8f, deep.getFloatGreen() * 0.8f,
                                                         deep.getFloatBlue() * 0.8f, deep.getFloatAlpha());
        // The gradient runs from y 26 to 62, across the title's height, and drawSpacedText fills
        // the title with it.
        g.setGradientFill (juce::ColourGradient::vertical (t.accentHi, 26.0f, bottom, 62.0f));
        drawSpacedText (g, "ORVAN", titleArea, makeFont (34.0f, bold, 0.26f), 0.0f, juce::Justification::centredLeft);
        // The two captions stack at y 30 and 44, to the right of the title.
        for (const auto& [caption, y] : { std::pair { "MASTER", 30.0f }, std::pair { "SOFT CLIPPER", 44.0f } })
            content.draw().text (g, caption, { 312.0f, y, 160.0f, 12.0f }, 9.0f, medium, t.textDim, juce::Justification::centredLeft, 3.0f);
    }

    void paintWordmark (RegionContext& content, juce::Graphics& g)
    {
        const auto& image = content.getWordmark();
        // Without a valid wordmark image nothing is drawn, outline included.
        if (! image.isValid())
            return;
        const auto placeAt = [&image] (juce::Rectangle<float> area) {
            // Centred placement scales the image to fit inside the area with its proportions kept.
            return juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (image.getBounds().toFloat(), area);
        };
        // On a light background the neon picture needs a dark outline to stay readable.
        if (content.theme().isLight)
            for (const auto offset : { juce::Point<float> (-1.2f, 0.0f), { 1.2f, 0.0f }, { 0.0f, -1.2f }, { 0.0f, 1.2f }, { 0.0f, 2.0f } })
            {
                // Each pass restores the clip afterwards, so the five offset clips never narrow
                // each other.
                juce::Graphics::ScopedSaveState saved (g);
                // Clipping to the image's shape at an offset and then filling leaves a copy of its
                // silhouette in the outline colour; the extra 2-pixel downward pass thickens the
                // bottom edge.
                g.reduceClipRegion (image, placeAt (wordmarkArea + offset));
                g.setColour (wordmarkOutline);
                // The fill rectangle is grown by 3 pixels so it covers every offset copy.
                g.fillRect (wordmarkArea.expanded (3.0f));
            }
        // Opacity is reset so the picture drawn over the outlines is opaque, whatever state came
        // before.
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, placeAt (wordmarkArea));
    }

    void paintBoxes (RegionContext& content, juce::Graphics& g)
    {
        const auto& t = content.theme();
        auto& processor = content.getProcessor();
        content.draw().buttonBox (g, presetBox, {}, false, 10.0f);
        content.draw().text (g, "PRESET", { 494.0f, 25.0f, 60.0f, 38.0f }, 10.0f, medium, t.textDim, juce::Justification::centredLeft, 1.5f);
        const auto notice = content.presetNotice();
        // A notice replaces the preset name and is drawn in the danger colour; either text is
        // shortened to fit the name area.
        content.draw().fittedText (g, notice.isNotEmpty() ? notice : processor.getSession().getPresetManager().getCurrentPresetName(),
                            presetNameArea, 11.5f, bold, notice.isNotEmpty() ? t.danger : t.text, juce::Justification::centredLeft);
        // Each arrow centred on its own click zone, where the pointer goes for it.
        content.draw().text (g, utf8 ("\xe2\x97\x82"), previousZone, 11.0f, regular, t.textDim, juce::Justification::centred);
        content.draw().text (g, utf8 ("\xe2\x96\xb8"), nextZone, 11.0f, regular, t.textDim, juce::Justification::centred);

        content.draw().buttonBox (g, themeBox, {}, false, 10.0f);
        content.draw().text (g, "TEMA", { 784.0f, 25.0f, 50.0f, 38.0f }, 10.0f, medium, t.textDim, juce::Justification::centredLeft, 1.5f);
        content.draw().text (g, t.getName() + utf8 (" \xe2\x96\xbe"), { 830.0f, 25.0f, 116.0f, 38.0f }, 11.5f, bold, t.text,
                      juce::Justification::centredLeft, 1.5f);

        content.draw().buttonBox (g, abBox, abText (processor.getSession().getAbIndex()), false, 11.0f);
        content.draw().buttonBox (g, undoBox, utf8 ("\xe2\x86\xb6"), false, 15.0f);
        content.draw().buttonBox (g, redoBox, utf8 ("\xe2\x86\xb7"), false, 15.0f);
        content.draw().buttonBox (g, settingsBox, utf8 ("\xe2\x9a\x99"), false, 15.0f);
    }

    void addZones (RegionContext& content)
    {
        auto& processor = content.getProcessor();
        // step builds one click handler per direction; the preset step runs inside session.edit,
        // and the whole window repaints after it.
        const auto step = [&content, &processor] (int delta) {
            return [&content, &processor, delta] (const juce::MouseEvent&) {
                processor.getSession().edit ([&processor, delta] { processor.getSession().getPresetManager().stepPreset (delta); });
                content.repaintAll();
            };
        };
        content.hitZone (previousZone, step (-1));
        content.hitZone (nextZone, step (1));
        content.hitZone (presetMenuZone, [&content] (const juce::MouseEvent&) { showPresetMenu (content); });
        content.hitZone (themeBox, [&content] (const juce::MouseEvent&) {
            content.showMenuAt (buildThemeMenu (content.getProcessor().getSession().getThemeIndex()), themeBox,
                                [&content] (int id) { chooseTheme (content, id); });
        });
        content.hitZone (abBox, [&content, &processor] (const juce::MouseEvent&) {
            processor.getSession().toggleAB();
            content.repaintAll();
        });
        content.hitZone (undoBox, [&content, &processor] (const juce::MouseEvent&) {
            processor.getSession().undoLast();
            content.repaintAll();
        });
        content.hitZone (redoBox, [&content, &processor] (const juce::MouseEvent&) {
            processor.getSession().redoLast();
            content.repaintAll();
        });
        content.hitZone (settingsBox, [&content] (const juce::MouseEvent&) {
            // windowSizes is optional; without it, the menu is built from a default WindowSizes.
            const auto sizes = content.windowSizes ? content.windowSizes() : WindowSizes {};
            content.showMenuAt (buildSettingsMenu (sizes), settingsBox, [&content] (int id) { chooseSetting (content, id); });
        });
    }
} // namespace

juce::String unreadablePresetText (const juce::String& presetName)
{
    return utf8 ("No se puede leer \xc2\xab") + presetName + utf8 ("\xc2\xbb");
}

juce::String abText (int abIndex)
{
    // Slot 0 shows the A capitalised; any other index shows the B capitalised.
    return abIndex == 0 ? "A / b" : "a / B";
}

juce::Array<juce::File> presetMenuFiles()
{
    auto files = orvan::PresetManager::userPresetFiles();
    // At most maxUserPresetsInMenu files are kept; a shorter list is left whole.
    files.removeRange (maxUserPresetsInMenu, files.size());
    return files;
}

juce::PopupMenu buildPresetMenu (const juce::String& currentName, const juce::Array<juce::File>& userFiles)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("PRESETS DE FABRICA");
    // Factory items take consecutive ids from firstFactory in list order, and choosePreset undoes
    // this by subtracting firstFactory.
    int id = presetMenu::firstFactory;
    for (const auto& preset : orvan::factoryPresets())
    {
        const auto name = utf8 (preset.name);
        // An item is ticked when its name equals the current preset, so a user file named like a
        // factory preset ticks both.
        menu.addItem (id++, name, true, name == currentName);
    }
    if (! userFiles.isEmpty())
    {
        menu.addSectionHeader ("MIS PRESETS");
        for (int j = 0; j < userFiles.size(); ++j)
        {
            const auto name = userFiles[j].getFileNameWithoutExtension();
            // User ids are firstUser plus the index into userFiles, the same list that
            // choosePreset later indexes.
            menu.addItem (presetMenu::firstUser + j, name, true, name == currentName);
        }
    }
    menu.addSeparator();
    menu.addItem (presetMenu::save, "Guardar preset...");
    menu.addItem (presetMenu::showFolder, "Abrir carpeta de presets");
    return menu;
}

void choosePreset (RegionContext& content, int id, const juce::Array<juce::File>& shownFiles)
{
    auto& processor = content.getProcessor();
    auto& presets = processor.getSession().getPresetManager();
    const int factoryCount = (int) orvan::factoryPresets().size();
    // User ids run from firstUser up to, but not including, the save id.
    if (id >= presetMenu::firstFactory && id < presetMenu::firstFactory + factoryCount)
        processor.getSession().edit ([&presets, id] { presets.applyFactoryPreset (id - presetMenu::firstFactory); });
    else if (id >= presetMenu::firstUser && id < presetMenu::save)
    {
        const int index = id - presetMenu::firstUser;
        bool loaded = true;
        // An index past the shown list leaves loaded true, so the choice is ignored and no notice
        // appears.
        if (index < shownFiles.size())
            processor.getSession().edit ([&] { loaded = presets.loadPresetFile (shownFiles[index]); });
        // A failed load shows the unreadable notice, built around the file's name.
        if (! loaded)
            content.showPresetNotice (unreadablePresetText (shownFiles[index].getFileNameWithoutExtension()));
    }
    else if (id == presetMenu::save)
        content.openSaveDialog();
    else if (id == presetMenu::showFolder)
        content.revealFolder (orvan::PresetManager::presetsFolder());
    // The window repaints for every answer, including answers that matched no range.
    content.repaintAll();
}

void showPresetMenu (RegionContext& content)
{
    const auto files = presetMenuFiles();
    const auto current = content.getProcessor().getSession().getPresetManager().getCurrentPresetName();
    // The answer refers to the list as it was shown, whatever happened to the folder since.
    content.showMenuAt (buildPresetMenu (current, files), presetBox, [&content, files] (int id) { choosePreset (content, id, files); });
}

juce::PopupMenu buildThemeMenu (int currentTheme)
{
    juce::PopupMenu menu;
    for (int i = 0; i < numThemes; ++i)
        menu.addItem (i + 1, getTheme (i).getName(), true, i == currentTheme);
    return menu;
}

void chooseTheme (RegionContext& content, int id)
{
    // The index is limited to the valid themes, so id 0 selects the first theme and too large an
    // id the last.
    content.getProcessor().getSession().setThemeIndex (juce::jlimit (0, numThemes - 1, id - 1));
    content.repaintAll();
}

juce::PopupMenu buildSettingsMenu (const WindowSizes& windowSizes)
{
    juce::PopupMenu sizes;
    for (int percent : settingsMenu::windowPercents)
    {
        // With no fits test, every size is offered; a size that does not fit stays listed but
        // disabled, with a note.
        const bool fits = ! windowSizes.fits || windowSizes.fits (percent);
        const auto text = juce::String (percent) + " %" + (fits ? "" : " (no cabe en la pantalla)");
        // Size ids are the percent plus sizeOffset, decoded in chooseSetting; the current percent
        // is ticked.
        sizes.addItem (percent + settingsMenu::sizeOffset, text, fits, percent == windowSizes.currentPercent);
    }

    juce::PopupMenu menu;
    menu.addSubMenu (utf8 ("Tama\xc3\xb1o de la ventana"), sizes);
    menu.addItem (settingsMenu::resetMeters, "Reiniciar medidores (picos y LUFS)");
    menu.addSeparator();
    // The version line is disabled, so it can be read but never chosen.
    menu.addItem (settingsMenu::about, juce::String ("ORVAN ") + ORVAN_VERSION_STRING, false);
    return menu;
}

void chooseSetting (RegionContext& content, int id)
{
    // Any id above sizeOffset is read back as a percent, so sizeOffset + p gives p; without
    // onWindowPercent, size choices are dropped.
    if (id == settingsMenu::resetMeters)
        content.resetMeters();
    else if (id > settingsMenu::sizeOffset && content.onWindowPercent)
        content.onWindowPercent (id - settingsMenu::sizeOffset);
}

void paintHeader (RegionContext& content, juce::Graphics& g)
{
    // The header band (y 17..71) draws straight on the background; it has no card of its own.
    g.setOpacity (1.0f);
    // The emblem is drawn at full opacity, centred in emblemArea with its proportions kept.
    g.drawImage (content.getEmblem(), emblemArea, juce::RectanglePlacement::centred);
    paintTitle (content, g);
    paintBoxes (content, g);
    paintWordmark (content, g);
    // Zones are registered on each paint, after everything in the header is drawn.
    addZones (content);
}
} // namespace orui
