/*
 * Renders the plugin's editor off screen into a PNG from the command line. parseOptions turns the
 * arguments into Options and stops at the first error. run then builds a Scene, which prepares the
 * processor at 48 kHz with blocks of 512 and applies theme, scale and preset before the editor is
 * made. feed pushes generated program material through processBlock and ticks the editor's timer
 * in step with the audio. snapshot paints the editor into an image, and writePng puts it in place
 * through a hidden temporary file.
 */
#include "EditorSnapshot.h"

#include "ProgramMaterial.h"
#include "plugin/OrvanProcessor.h"
#include "state/PresetManager.h"
#include "state/SettingsFiles.h"
#include "ui/OrvanEditor.h"

namespace orvan::snapshot
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double maxSeconds = 600.0;

    const juce::StringArray panelNames { "none", "master", "tono", "drums" };

    /** A plain decimal number (digits and at most one point), or nothing. */
    std::optional<double> parseDecimal (const juce::String& text)
    {
        // Only digits and one point pass, so signs, exponents and spaces are refused and a parsed
        // value is never negative. A lone "." is refused because it has no digit.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.')
            || text == ".")
            return std::nullopt;
        return text.getDoubleValue();
    }

    // Searches by exact, case-sensitive name and returns -1 when no factory preset matches.
    int factoryPresetIndex (const juce::String& name)
    {
        const auto& presets = factoryPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (name == juce::String::fromUTF8 (presets[i].name))
                return (int) i;
        return -1;
    }

    // Checks one option and stores it in o, returning the error text or an empty string. If an
    // option is repeated, the later value wins.
    juce::String applyOption (Options& o, const juce::String& option, const juce::String& value)
    {
        const auto number = parseDecimal (value);
        if (option == "--scale")
        {
            // A non-numeric value becomes 0 and goes through the same range check as any other
            // number.
            const float scale = number ? (float) *number : 0.0f;
            if (scale < minWindowScale || scale > maxWindowScale)
                return "--scale takes a number from 0.5 to 1.3";
            o.scale = scale;
        }
        else if (option == "--theme")
        {
            // No lower bound is checked, since parseDecimal never yields a negative number.
            if (! number || *number != std::floor (*number) || *number > 5)
                return "--theme takes a whole number from 0 to 5";
            o.theme = (int) *number;
        }
        else if (option == "--panel")
        {
            // The lookup ignores case. Subtracting one maps none to -1 and master, tono, drums to
            // 0, 1, 2; for example, "TONO" gives index 2 and panel 1.
            const int index = panelNames.indexOf (value, true);
            if (index < 0)
                return "--panel takes none, master, tono or drums";
            o.panel = index - 1;
        }
        else if (option == "--preset")
        {
            if (factoryPresetIndex (value) < 0)
                return "unknown factory preset: " + value;
            o.preset = value;
        }
        else if (option == "--seconds")
        {
            if (! number || *number > maxSeconds)
                return "--seconds takes a number from 0 to 600";
            o.seconds = *number;
        }
        else
        {
            return "unknown option " + option;
        }
        return {};
    }

    juce::String writePng (const juce::Image& image, const juce::File& target)
    {
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile); // hidden until it is complete
        {
            // The inner scope closes the stream before the temporary file replaces the target, so
            // the written data is complete when it is moved.
            juce::FileOutputStream out (temporary.getFile());
            if (! out.openedOk())
                return out.getStatus().getErrorMessage();
            juce::PNGImageFormat png;
            if (! png.writeImageToStream (image, out))
                return "the PNG encoder failed";
            out.flush();
            if (out.getStatus().failed())
                return out.getStatus().getErrorMessage();
        }
        return temporary.overwriteTargetFileWithTemporary() ? juce::String() : "cannot replace the file";
    }
} // namespace

juce::String usageText()
{
    return "usage: orvan-snapshot OUT.png [--scale S] [--theme N] [--panel none|master|tono|drums]\n"
           "                      [--preset NAME] [--seconds T]\n";
}

std::pair<std::optional<Options>, juce::String> parseOptions (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An argument that doesn't start with "--" is the output path, resolved against the
        // working directory. A second such argument is an error.
        if (! arg.startsWith ("--"))
        {
            if (o.output != juce::File())
                return { std::nullopt, "more than one output file" };
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
            continue;
        }
        // Every option takes the next argument as its value, and the ++i below then skips over it.
        if (i + 1 >= args.size())
            return { std::nullopt, arg + " needs a value" };
        if (const auto error = applyOption (o, arg, args[++i]); error.isNotEmpty())
            return { std::nullopt, error };
    }
    if (o.output == juce::File())
        return { std::nullopt, "no output file" };
    return { o, {} };
}

Scene::Scene (const Options& options) : processor (std::make_unique<OrvanProcessor>())
{
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    processor->getSession().setThemeIndex (options.theme);
    processor->getSession().setUiScale (options.scale);
    // An empty or unknown preset name gives -1, so the processor's defaults stay in place.
    if (const int index = factoryPresetIndex (options.preset); index >= 0)
        processor->getSession().getPresetManager().applyFactoryPreset (index);

    editor = std::make_unique<OrvanEditor> (*processor);
    editor->getContent()->setOpenPanel (options.panel);
}

Scene::~Scene()
{
    editor.reset(); // the editor tells the processor it is going
}

void Scene::feed (double seconds)
{
    const auto program = makeProgramMaterial (sampleRate, seconds);
    // With the 33 ms period this is 1584 samples. With blocks of 512, the first tick comes after
    // the fourth block (2048 samples), and the remaining 464 samples carry toward the next tick.
    const int samplesPerTick = (int) (sampleRate * OrvanEditor::timerPeriodMs / 1000.0);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int sinceTick = 0;
    // Only whole blocks are fed, so a trailing remainder shorter than 512 samples is dropped.
    for (int start = 0; start + blockSize <= program.getNumSamples(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, program, ch, start, blockSize);
        processor->processBlock (block, midi);
        sinceTick += blockSize;
        if (sinceTick >= samplesPerTick)
        {
            sinceTick -= samplesPerTick;
            editor->timerCallback();
        }
    }
    // One final tick shows the last state, even when too little audio was fed to reach a tick
    // inside the loop.
    editor->timerCallback();
}

juce::Image Scene::snapshot() const
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

juce::Image renderEditor (const Options& options)
{
    Scene scene (options);
    scene.feed (options.seconds);
    return scene.snapshot();
}

int run (const juce::StringArray& args, std::ostream& err)
{
    const auto [options, error] = parseOptions (args);
    if (! options)
    {
        err << "orvan-snapshot: " << error << "\n" << usageText();
        // Bad arguments return 2, a drawing or writing failure returns 1, and success returns 0.
        return 2;
    }

    // The data folder is held until run returns, so both the render and the write see it.
    const ScopedDataFolder dataFolder;
    const auto image = renderEditor (*options);
    if (! image.isValid())
    {
        err << "orvan-snapshot: the editor could not be drawn\n";
        return 1;
    }
    if (const auto writeError = writePng (image, options->output); writeError.isNotEmpty())
    {
        err << "orvan-snapshot: cannot write " << options->output.getFullPathName() << ": " << writeError << "\n";
        return 1;
    }
    return 0;
}
} // namespace orvan::snapshot
