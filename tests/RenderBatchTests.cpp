// orvan-render past one file and one setting: loudness targets, folders of files, albums.
#include "DriveSearch.h"
#include "ProgramMaterial.h"
#include "RenderFixture.h"

#include <cmath>
#include <set>

using namespace orvan;
using namespace orvan::test;

namespace
{
/** The loudness of x against drive as the chain makes it: linear while nothing is limited, then
    ever slower (the shapes the search must handle). */
double saturatingLoudness (float drive) { return -30.0 + 30.0 * std::tanh (drive / 20.0); }
} // namespace

TEST (DriveSearch, MeetsReachableTargetsInFewPassesAndTriesEachDriveOnce)
{
    struct Case
    {
        const char* curve;
        std::function<double (float)> loudness;
        float start;
        double target;
    };
    const Case cases[] = {
        { "linear", [] (float d) { return -20.0 + d; }, 0.0f, -9.0 },
        { "saturating", saturatingLoudness, 0.0f, -9.0 },
        { "saturating, from a loud start", saturatingLoudness, 20.0f, -14.0 },
        { "saturating, near its top", saturatingLoudness, 3.0f, -5.5 },
        { "knee", [] (float d) { return d < 6.0f ? -18.0 + d : -12.0 + 0.3 * (d - 6.0); }, 0.0f, -8.0 },
    };
    for (const auto& c : cases)
    {
        std::set<float> tried;
        const auto result = render::searchDrive (c.start, c.target, [&] (float d) {
            EXPECT_TRUE (tried.insert (d).second) << c.curve << ": drive " << d << " twice";
            return c.loudness (d);
        });
        EXPECT_EQ (result.outcome, render::DriveSearchResult::Outcome::reached) << c.curve;
        EXPECT_NEAR (result.lufs, c.target, render::searchToleranceLu) << c.curve;
        EXPECT_DOUBLE_EQ (result.lufs, c.loudness (result.driveDb)) << c.curve;
        EXPECT_LE (result.passes, 6) << c.curve;
        EXPECT_EQ (result.passes, (int) tried.size()) << c.curve;
    }
}

TEST (DriveSearch, NamesTheLoudnessAtTheEndOfTheRangeWhenTheTargetIsOutOfReach)
{
    const auto tooLoud = render::searchDrive (0.0f, -1.0, saturatingLoudness);
    EXPECT_EQ (tooLoud.outcome, render::DriveSearchResult::Outcome::outOfReachAbove);
    EXPECT_EQ (tooLoud.driveDb, render::maxSearchDriveDb);
    EXPECT_DOUBLE_EQ (tooLoud.lufs, saturatingLoudness (render::maxSearchDriveDb));

    const auto tooQuiet = render::searchDrive (6.0f, -40.0, saturatingLoudness);
    EXPECT_EQ (tooQuiet.outcome, render::DriveSearchResult::Outcome::outOfReachBelow);
    EXPECT_EQ (tooQuiet.driveDb, render::minSearchDriveDb);
    EXPECT_DOUBLE_EQ (tooQuiet.lufs, saturatingLoudness (0.0f));
    EXPECT_LE (std::max (tooLoud.passes, tooQuiet.passes), render::maxSearchPasses);
}

TEST_F (Render, TargetLoudnessLandsOnTheTargetUnderTheCeiling)
{
    for (double sr : { 44100.0, 48000.0 })
        for (double target : { -9.0, -14.0 })
        {
            SCOPED_TRACE (juce::String (sr) + " Hz, " + juce::String (target) + " LUFS");
            const auto input = makeProgramMaterial (sr, 6.0);
            writeWav (file ("mix.wav"), scaled (input, -12.0f), sr);
            ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs",
                              juce::String (target), "--preset", "Master Suave", "--set", "ceiling=-1", "--json" }),
                       0)
                << err.str();
            const auto report = juce::JSON::parse (juce::String (out.str()));
            const auto output = signalOf (readAudio (file ("master.wav")));
            EXPECT_NEAR (bs1770Integrated ({ output }, sr), target, 0.1);
            EXPECT_LE (20.0 * std::log10 (bs1770TruePeak (output, sr)), -1.0);
            EXPECT_NEAR ((double) report["integrated_lufs"], target, 0.1);
            EXPECT_LE ((int) report["passes"], 8);
            EXPECT_GT ((double) report["drive_db"], 0.0);
        }
}

TEST_F (Render, TargetLoudnessChangesOnlyTheDrive)
{
    // The chosen drive, given by hand with the same settings, renders the same file to the bit.
    const double sr = 48000.0;
    writeWav (file ("mix.wav"), scaled (makeProgramMaterial (sr, 6.0), -10.0f), sr);
    const juce::StringArray settings { "--preset", "Trap - 808 Gordo", "--set", "ceiling=-2", "--format", "wav32f" };
    auto args = juce::StringArray { file ("mix.wav").getFullPathName(), file ("target.wav").getFullPathName(), "--target-lufs", "-11", "--json" };
    args.addArray (settings);
    ASSERT_EQ (run (args), 0) << err.str();
    const auto drive = juce::String ((double) juce::JSON::parse (juce::String (out.str()))["drive_db"], 2);

    args = { file ("mix.wav").getFullPathName(), file ("byhand.wav").getFullPathName() };
    args.addArray (settings);
    args.addArray ({ "--set", "drive=" + drive });
    ASSERT_EQ (run (args), 0) << err.str();
    EXPECT_EQ (signalOf (readAudio (file ("target.wav"))), signalOf (readAudio (file ("byhand.wav"))));
}

TEST_F (Render, AnUnreachableTargetWritesNothingAndNamesWhatCanBeReached)
{
    const double sr = 48000.0;
    writeWav (file ("mix.wav"), scaled (makeProgramMaterial (sr, 6.0), -12.0f), sr);
    const auto before = folderContents();
    const auto mix = file ("mix.wav").getFullPathName();
    const auto master = file ("master.wav").getFullPathName();

    ASSERT_EQ (run ({ mix, master, "--target-lufs", "-1", "--set", "ceiling=-6" }), 1);
    const juce::String loudError (err.str());
    EXPECT_TRUE (loudError.contains ("at the largest drive")) << loudError;
    EXPECT_EQ (folderContents(), before);
    // The loudness it names is what the largest drive gives.
    ASSERT_EQ (run ({ mix, master, "--set", "ceiling=-6", "--set", "drive=24", "--json" }), 0);
    const double atMost = juce::JSON::parse (juce::String (out.str()))["integrated_lufs"];
    EXPECT_TRUE (loudError.contains (juce::String (atMost, 1) + " LUFS")) << loudError << " vs " << atMost;
    // It names settings that go further, with what each reaches.
    ASSERT_EQ (run ({ mix, master, "--set", "ceiling=-6", "--set", "drive=24", "--set", "engine=Clipper", "--json" }), 0);
    const double clipper = juce::JSON::parse (juce::String (out.str()))["integrated_lufs"];
    ASSERT_GT (clipper, atMost + 1.0);
    EXPECT_TRUE (loudError.contains ("settings that go further: --set engine=Clipper reaches " + juce::String (clipper, 1) + " LUFS"))
        << loudError;

    file ("master.wav").deleteFile();
    ASSERT_EQ (run ({ mix, master, "--target-lufs", "-60" }), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("with no drive the output is already")) << err.str();
    EXPECT_EQ (folderContents(), before);
}

TEST_F (Render, AFolderOfFilesInParallelKeepsGoingPastADamagedOne)
{
    const double sr = 44100.0;
    for (const auto& name : { "a.wav", "c.wav" })
        writeWav (file (name), scaled (makeProgramMaterial (sr, 3.0), name[0] == 'a' ? -6.0f : -9.0f), sr);
    ASSERT_TRUE (file ("b.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (file ("out").createDirectory());

    const int code = run ({ "--out-dir", file ("out").getFullPathName(), file ("a.wav").getFullPathName(),
                            file ("b.wav").getFullPathName(), file ("c.wav").getFullPathName(), "--jobs", "2",
                            "--preset", "Master Fuerte", "--format", "wav32f", "--json" },
                          true);
    EXPECT_EQ (code, 1);
    const juce::String errors (err.str());
    EXPECT_TRUE (errors.contains ("1 of 3 files failed: " + file ("b.wav").getFullPathName())) << errors;

    // One JSON object per file, in the order given; the damaged one carries its error.
    const auto lines = juce::StringArray::fromLines (juce::String (out.str()).trim());
    ASSERT_EQ (lines.size(), 3) << out.str();
    EXPECT_TRUE (juce::JSON::parse (lines[1]).hasProperty ("error"));
    EXPECT_EQ (juce::JSON::parse (lines[0])["output"].toString(), file ("out/a.wav").getFullPathName());

    // Exactly the two outputs, each what a render of its own gives, and nothing else left behind.
    juce::StringArray written;
    for (const auto& f : file ("out").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        written.add (f.getFileName());
    written.sort (false);
    EXPECT_EQ (written, juce::StringArray ({ "a.wav", "c.wav" }));
    for (const auto& name : { "a.wav", "c.wav" })
    {
        ASSERT_EQ (run ({ file (name).getFullPathName(), file ("alone.wav").getFullPathName(), "--preset", "Master Fuerte",
                          "--format", "wav32f" }),
                   0);
        EXPECT_EQ (signalOf (readAudio (file ("out").getChildFile (name))), signalOf (readAudio (file ("alone.wav")))) << name;
    }
}

TEST_F (Render, OutputsThatWouldCollideOrReplaceAnInputAreRefusedBeforeAnythingIsWritten)
{
    const double sr = 48000.0;
    ASSERT_TRUE (file ("a").createDirectory() && file ("b").createDirectory() && file ("out").createDirectory());
    writeWav (file ("a/mix.wav"), makeProgramMaterial (sr, 1.0), sr);
    writeWav (file ("b/mix.wav"), makeProgramMaterial (sr, 1.0), sr);
    writeWav (file ("other.wav"), makeProgramMaterial (sr, 1.0), sr);
    const auto before = folderContents();
    const auto outBefore = file ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    EXPECT_EQ (run ({ "--out-dir", file ("out").getFullPathName(), file ("other.wav").getFullPathName(),
                      file ("a/mix.wav").getFullPathName(), file ("b/mix.wav").getFullPathName() }),
               2);
    EXPECT_TRUE (juce::String (err.str()).contains ("would both be written to")) << err.str();
    EXPECT_EQ (file ("out").getNumberOfChildFiles (juce::File::findFilesAndDirectories), outBefore);

    EXPECT_EQ (run ({ "--out-dir", file ("a").getFullPathName(), file ("a/mix.wav").getFullPathName() }), 2);
    EXPECT_TRUE (juce::String (err.str()).contains ("would replace the input")) << err.str();
    EXPECT_EQ (folderContents(), before);
}

TEST_F (Render, AnAlbumSharesOneDriveAndKeepsItsFilesRelativeLevels)
{
    const double sr = 48000.0;
    const auto program = makeProgramMaterial (sr, 8.0);
    writeWav (file ("loud.wav"), scaled (program, -8.0f), sr);
    writeWav (file ("quiet.wav"), scaled (program, -14.0f), sr);
    ASSERT_TRUE (file ("album").createDirectory());
    const double target = -12.0;

    ASSERT_EQ (run ({ "--out-dir", file ("album").getFullPathName(), file ("loud.wav").getFullPathName(),
                      file ("quiet.wav").getFullPathName(), "--album", "--target-lufs", juce::String (target), "--json" }),
               0)
        << err.str();
    const auto lines = juce::StringArray::fromLines (juce::String (out.str()).trim());
    ASSERT_EQ (lines.size(), 3) << out.str();
    const auto loud = juce::JSON::parse (lines[0]), quiet = juce::JSON::parse (lines[1]), album = juce::JSON::parse (lines[2]);
    EXPECT_EQ (loud["drive_db"].toString(), quiet["drive_db"].toString());
    EXPECT_EQ (loud["drive_db"].toString(), album["drive_db"].toString());
    EXPECT_LE ((int) album["passes"], 8);

    const auto loudOut = signalOf (readAudio (file ("album/loud.wav")));
    const auto quietOut = signalOf (readAudio (file ("album/quiet.wav")));
    EXPECT_NEAR (bs1770Integrated ({ loudOut, quietOut }, sr), target, 0.1);
    EXPECT_NEAR ((double) album["album_integrated_lufs"], target, 0.1);
    // 6 LU apart before; the louder file meets more of the limiting, so a little less after.
    const double apart = bs1770Integrated ({ loudOut }, sr) - bs1770Integrated ({ quietOut }, sr);
    EXPECT_GT (apart, 4.0);
    EXPECT_LE (apart, 6.1);

    // Each file's shift against its place in the album, as a reference meter sees it.
    const auto loudIn = signalOf (readAudio (file ("loud.wav"))), quietIn = signalOf (readAudio (file ("quiet.wav")));
    const double albumIn = bs1770Integrated ({ loudIn, quietIn }, sr), albumOut = bs1770Integrated ({ loudOut, quietOut }, sr);
    for (const auto& [json, in, rendered] : { std::tuple (loud, &loudIn, &loudOut), std::tuple (quiet, &quietIn, &quietOut) })
    {
        const double shift = (bs1770Integrated ({ *rendered }, sr) - albumOut) - (bs1770Integrated ({ *in }, sr) - albumIn);
        EXPECT_NEAR ((double) json["album_shift_lu"], shift, 0.1);
        EXPECT_EQ (juce::String (err.str()).contains ("moved " + juce::String ((double) json["album_shift_lu"], 2)),
                   std::abs ((double) json["album_shift_lu"]) > 1.0)
            << err.str();
    }
    EXPECT_LT ((double) loud["album_shift_lu"], 0.0); // the denser file meets more of the limiting
    EXPECT_NEAR ((double) album["album_input_integrated_lufs"], albumIn, 0.1);
}
