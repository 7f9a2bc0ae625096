// orvan-snapshot: its options, the picture and how it is written.
#include "EditorSnapshot.h"
#include "TestHelpers.h"
#include "ui/OrvanEditor.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace orvan;
using namespace orvan::test;

TEST (Snapshot, OptionsParseAndRefuseWhatMakesNoSense)
{
    // parseOptions returns a pair: options that test false when the arguments are refused, and an
    // error message; here every option is given at once and each field is checked against it, with
    // the panel name "tono" read as panel 1.
    const auto [ok, noError] = snapshot::parseOptions ({ "out.png", "--scale", "0.75", "--theme", "1", "--panel", "tono",
                                                         "--preset", "Master Fuerte", "--seconds", "1.5" });
    ASSERT_TRUE (ok) << noError;
    EXPECT_EQ (ok->output.getFileName(), "out.png");
    EXPECT_FLOAT_EQ (ok->scale, 0.75f);
    EXPECT_EQ (ok->theme, 1);
    EXPECT_EQ (ok->panel, 1);
    EXPECT_EQ (ok->preset, "Master Fuerte");
    EXPECT_DOUBLE_EQ (ok->seconds, 1.5);

    // Each list is refused for one reason: no output, two outputs, an option without its value, a
    // scale of 2 (1.3 is accepted below) or one not written as a plain decimal, a theme out of
    // range or fractional, an unknown panel, preset or option, or negative seconds.
    const std::vector<juce::StringArray> bad {
        {},
        { "a.png", "b.png" },
        { "a.png", "--scale" },
        { "a.png", "--scale", "2" },
        { "a.png", "--scale", "1e0" },
        { "a.png", "--theme", "6" },
        { "a.png", "--theme", "1.5" },
        { "a.png", "--panel", "mixer" },
        { "a.png", "--preset", "No such preset" },
        { "a.png", "--seconds", "-1" },
        { "a.png", "--colour", "red" },
    };
    // A refusal must come with a non-empty message as well as no options.
    for (const auto& args : bad)
    {
        const auto [options, error] = snapshot::parseOptions (args);
        EXPECT_FALSE (options) << args.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty());
    }
}

// The image is the 1280×800 window times the scale: default options give 1280×800, 0.75 gives
// 960×600, and 1.3 gives 1664×1040.
TEST (Snapshot, RendersTheWindowAtItsScale)
{
    const ScopedDataFolder folder;
    snapshot::Options options;
    options.seconds = 0.2;
    EXPECT_EQ (snapshot::renderEditor (options).getBounds(), juce::Rectangle<int> (1280, 800));
    options.scale = 0.75f;
    options.panel = 0;
    EXPECT_EQ (snapshot::renderEditor (options).getBounds(), juce::Rectangle<int> (960, 600));
    // Scale 1.3 goes through parseOptions so that the test shows the parser accepts it as well as
    // the renderer drawing it.
    const auto [largest, error] = snapshot::parseOptions ({ "out.png", "--scale", "1.3" });
    ASSERT_TRUE (largest) << error;
    EXPECT_EQ (snapshot::renderEditor (*largest).getBounds(), juce::Rectangle<int> (1664, 1040));
}

TEST (Snapshot, CommandWritesAPngAndNothingOnFailure)
{
    const ScopedDataFolder folder;
    const auto out = folder.get().getChildFile ("editor.png");
    std::ostringstream err;
    // run returns 0 when the PNG is written; the cases below return 1 when writing fails and 2
    // when the options are refused.
    ASSERT_EQ (snapshot::run ({ out.getFullPathName(), "--seconds", "0.1", "--theme", "4" }, err), 0) << err.str();
    const auto image = juce::ImageFileFormat::loadFrom (out);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (1280, 800));

    // The parent folder does not exist, so the write must fail without creating anything.
    const auto unwritable = folder.get().getChildFile ("missing folder").getChildFile ("editor.png");
    std::ostringstream err2;
    EXPECT_EQ (snapshot::run ({ unwritable.getFullPathName(), "--seconds", "0" }, err2), 1);
    EXPECT_FALSE (unwritable.exists());
    EXPECT_NE (err2.str().find ("cannot write"), std::string::npos) << err2.str();
    // Only editor.png from the first run may remain in the folder.
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false).size(), 1); // no leftover temporary file

    std::ostringstream err3;
    EXPECT_EQ (snapshot::run ({ "--theme", "9" }, err3), 2);
}
