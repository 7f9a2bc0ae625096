// orvan-render as a mastering engineer uses it: the figures of a report, targets from both sides,
// 16-bit masters, pictures, measuring without rendering, never replacing by surprise.
#include "DriveSearch.h"
#include "Plot.h"
#include "ProgramMaterial.h"
#include "RenderFixture.h"

#include <cmath>

using namespace orvan;
using namespace orvan::test;

namespace
{
/** Program material in sections of different levels, so that its loudness has a range. */
juce::AudioBuffer<float> dynamicProgram (double sampleRate)
{
    // Sections long against the 3 s window, so that meters that read it every second (libebur128)
    // and every 100 ms (the current EBU method) see the same distribution.
    const float sectionGainsDb[] = { -20.0f, -8.0f, -14.0f, -26.0f, -10.0f, -17.0f };
    // Six sections of 8 s make 48 s of material, and the gains span 18 dB, from -8 to -26 dB. That
    // spread is what lifts the loudness range above the 3 LU the reference test demands.
    const double sectionSeconds = 8.0;
    auto audio = makeProgramMaterial (sampleRate, sectionSeconds * std::size (sectionGainsDb));
    // Samples per section: 8 × 48000 = 384000 at 48 kHz and 8 × 44100 = 352800 at 44.1 kHz, so
    // section s starts at s × section.
    const int section = (int) (sectionSeconds * sampleRate);
    for (int s = 0; s < (int) std::size (sectionGainsDb); ++s)
        audio.applyGain (s * section, section, std::pow (10.0f, sectionGainsDb[s] / 20.0f));
    return audio;
}

// Parses only the last line of the trimmed output as JSON, so the report has to be the final line
// and any text printed before it is skipped.
juce::var lastJson (const std::ostringstream& out)
{
    return juce::JSON::parse (juce::StringArray::fromLines (juce::String (out.str()).trim()).strings.getLast());
}
} // namespace

// Worked numbers: the curve is -12 LUFS at 10 dB and never passes -12 + 1.01 = -10.99 LUFS, so -11
// sits only 0.01 LU under its top. 18.5 dB gives about -11.05 and 24 dB about -11.00.
TEST (DriveSearch, MeetsATargetWhereLoudnessHardlyRisesAnyMore)
{
    // Linear up to 10 dB, then flattening so that -11 LUFS lies between 18.5 and 24 dB: the range
    // where secants from below crawl.
    auto loudness = [] (float d) { return d < 10.0f ? -22.0 + d : -12.0 + 1.01 * (1.0 - std::exp (-(d - 10.0) / 3.0)); };
    // Starts of 0 and 6 dB lie on the linear part, at -22 and -16 LUFS. 12 dB is already past the
    // bend, at about -11.51 LUFS, so the search must also approach from inside the flat region.
    for (float start : { 0.0f, 6.0f, 12.0f })
    {
        // searchDrive takes a starting drive, a target and the loudness as a function of drive.
        // Its result gives the outcome, the loudness reached and the passes spent, each checked
        // here for every start.
        const auto result = render::searchDrive (start, -11.0, loudness);
        EXPECT_EQ (result.outcome, render::DriveSearchResult::Outcome::reached) << start;
        EXPECT_NEAR (result.lufs, -11.0, render::acceptableMissLu) << start;
        EXPECT_LE (result.passes, render::maxSearchPasses) << start;
    }
}

// The model gives -10 LUFS at zero drive and output, so a -14 target lies 4 LU under what no drive
// gives. Only the output can reach it, at -4 dB, while the 4 dB starting drive is dropped to 0.
TEST (DriveSearch, ATargetUnderWhatNoDriveGivesMovesTheOutput)
{
    // Output gain moves loudness decibel for decibel; drive stays at 0.
    auto loudness = [] (float drive, float output) { return -10.0 + 0.8 * drive + output; };
    // meetTarget takes a starting drive, a starting output, the target, and the loudness as a
    // function of drive and output.
    const auto met = render::meetTarget (4.0f, 0.0f, -14.0, loudness);
    EXPECT_EQ (met.search.outcome, render::DriveSearchResult::Outcome::reached);
    EXPECT_TRUE (met.outputMoved);
    EXPECT_EQ (met.search.driveDb, 0.0f);
    EXPECT_NEAR (met.outputDb, -4.0f, 0.01f);
    EXPECT_NEAR (met.search.lufs, -14.0, render::searchToleranceLu);

    // A target of -6 LUFS lies above the -10 LUFS of no drive, so drive alone reaches it (5 dB
    // gives -10 + 0.8 × 5 = -6) and the output stays where it was.
    const auto unmoved = render::meetTarget (0.0f, 0.0f, -6.0, loudness);
    EXPECT_FALSE (unmoved.outputMoved);

    const auto tooFar = render::meetTarget (0.0f, 0.0f, -40.0, loudness); // would take -30 dB of output
    // The outcome says the target is out of reach on the low side, instead of reporting a loudness
    // reached.
    EXPECT_EQ (tooFar.search.outcome, render::DriveSearchResult::Outcome::outOfReachBelow);
}

TEST_F (Render, TheFiguresAgreeWithAReferenceMeter)
{
    const double sr = 48000.0;
    const auto mix = dynamicProgram (sr);
    writeWav (file ("mix.wav"), mix, sr);
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--preset", "Master Fuerte",
                      "--set", "drive=9", "--set", "ceiling=-1", "--format", "wav32f", "--json" }),
               0)
        << err.str();
    const auto json = lastJson (out);
    // The master is read back from disk, so the figures are compared with what the file holds.
    const auto master = signalOf (readAudio (file ("master.wav")));
    const auto input = signalOf (mix);

    using Measured = std::pair<juce::String, const Signal*>;
    // An empty prefix selects the report's unprefixed names, which describe the master; input_
    // selects the same figures for the mix.
    for (const auto& [prefix, x] : { Measured ("input_", &input), Measured ("", &master) })
    {
        const auto reference = bs1770Figures (*x, sr);
        SCOPED_TRACE (prefix.isEmpty() ? "output" : "input");
        EXPECT_GT (reference.loudnessRangeLu, 3.0); // the material has a range worth measuring
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "loudness_range_lu")], reference.loudnessRangeLu, 0.1);
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "max_momentary_lufs")], reference.maxMomentaryLufs, 0.1);
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "max_short_term_lufs")], reference.maxShortTermLufs, 0.1);
        // bs1770Integrated takes a list of signals; here the list holds one.
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "integrated_lufs")], bs1770Integrated (std::vector<Signal> { *x }, sr), 0.1);
        const double truePeak = 20.0 * std::log10 (bs1770TruePeak (*x, sr));
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "true_peak_dbtp")], truePeak, 0.2);
        // PLR is the true peak over the integrated loudness: a -1 dBTP peak over -9 LUFS gives 8
        // LU.
        EXPECT_NEAR ((double) json[juce::Identifier (prefix + "plr_lu")], truePeak - bs1770Integrated (std::vector<Signal> { *x }, sr), 0.25);
    }
    // The whole chain's reduction: the input's peak raised by the drive, over the output's peak, at
    // the 100 ms window where it is largest.
    double largest = 0.0;
    // At 48 kHz a window is 4800 samples. The loop takes whole windows only, so a tail shorter
    // than 100 ms is left out.
    const size_t window = (size_t) (0.1 * sr);
    for (size_t start = 0; start + window <= master[0].size(); start += window)
    {
        auto peakIn = [&] (const Signal& x) {
            return std::max (peakOf (x[0], (int) start, (int) (start + window)), peakOf (x[1], (int) start, (int) (start + window)));
        };
        // For one window, an input peak of 0.5 over an output peak of 0.63 is 20 × log10 (0.794) =
        // -2 dB, and adding the 9 dB drive gives 7 dB of reduction. largest starts at 0, so a
        // window where the output outgrows the driven input never counts.
        largest = std::max (largest, 20.0 * std::log10 (peakIn (input) / peakIn (master)) + 9.0);
    }
    // The reported peak_reduction_db must match the largest window to 0.01 dB, a tighter tolerance
    // than the loudness figures get.
    EXPECT_NEAR ((double) json["peak_reduction_db"], largest, 0.01);
    // What a service playing at -14 LUFS would do to it: turn it down, or up no further than -1 dBTP.
    const double towards = -14.0 - (double) json["integrated_lufs"];
    // Turning down is taken whole. Turning up is capped by the headroom to -1 dBTP and never goes
    // below 0: at -18 LUFS and -4 dBTP the +4 dB is cut to 3 dB, and at -18 LUFS and -0.5 dBTP it
    // becomes 0.
    const double expected = towards < 0.0 ? towards : std::max (0.0, std::min (towards, -1.0 - (double) json["true_peak_dbtp"]));
    EXPECT_NEAR ((double) json["streaming_14_gain_db"], expected, 0.011);
}

// Checks first that the hot mix, with no drive, is louder than -11 LUFS. It then asks for -14 LUFS
// with the exciter raised, where the chain must stay and only its output gain come down.
TEST_F (Render, ATargetUnderTheMixIsMetWithTheOutputUnderTheCeiling)
{
    const double sr = 48000.0;
    writeWav (file ("mix.wav"), scaled (makeProgramMaterial (sr, 8.0), 10.0f), sr); // a float mix, hot
    // This render only measures: its report shows how loud the mix is with no drive, before any
    // target is asked.
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("plain.wav").getFullPathName(), "--set", "ceiling=-1", "--json" }), 0);
    ASSERT_GT ((double) lastJson (out)["integrated_lufs"], -11.0) << "the mix must be louder than the target with no drive";

    // Settings that shape the sound (here the exciter) keep the chain: the output gain after it comes down.
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs", "-14", "--set",
                      "ceiling=-1", "--set", "air=20", "--json" }),
               0)
        << err.str();
    const auto json = lastJson (out);
    EXPECT_FALSE ((bool) json["gain_only"]);
    EXPECT_EQ (json["input"].toString(), file ("mix.wav").getFullPathName()); // a single file names both too
    EXPECT_EQ (json["output"].toString(), file ("master.wav").getFullPathName());
    const auto master = signalOf (readAudio (file ("master.wav")));
    // Both master figures come from the test's own meter on the written file: the target within
    // 0.1 LU, and the true peak at or under the -1 dBTP ceiling.
    EXPECT_NEAR (bs1770Integrated ({ master }, sr), -14.0, 0.1);
    EXPECT_LE (20.0 * std::log10 (bs1770TruePeak (master, sr)), -1.0);
    EXPECT_TRUE ((bool) json["output_moved"]);
    // Drive stays at exactly 0, because the mix is already over the target and driving it gains
    // nothing.
    EXPECT_EQ ((double) json["drive_db"], 0.0);
    // The mix reads above -11 LUFS with no drive, so meeting -14 takes several dB off; the check
    // asks only for more than 2.
    EXPECT_LT ((double) json["output_db"], -2.0);

    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs", "-14", "--set",
                      "ceiling=-1", "--set", "air=20" }),
               0);
    // Without --json the run prints text, and the moved output is said in words.
    EXPECT_TRUE (juce::String (out.str()).contains ("lowered to meet the target")) << out.str();
}

// When a plain gain meets the target with the true peak under the ceiling, that gain is the master.
TEST_F (Render, APlainGainIsTheMasterWhenItIsEnough)
{
    const double sr = 48000.0;
    const auto mix = scaled (makeProgramMaterial (sr, 8.0), 10.0f); // a float mix, hot (-4.9 LUFS, +9.5 dBTP)
    writeWav (file ("mix.wav"), mix, sr);
    // Worked numbers from the figures above: going from -4.9 to -16 LUFS is a gain of -11.1 dB.
    // That takes the +9.5 dBTP peak to -1.6 dBTP, under the -1 dBTP ceiling, so the plain gain is
    // enough.
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs", "-16", "--set",
                      "ceiling=-1", "--format", "wav32f", "--json" }),
               0)
        << err.str();
    const auto json = lastJson (out);
    // On failure, the message prints the input's true peak and loudness, the figures that decide
    // between a plain gain and the chain.
    ASSERT_TRUE ((bool) json["gain_only"]) << (double) json["input_true_peak_dbtp"] << " dBTP, " << (double) json["input_integrated_lufs"] << " LUFS";
    EXPECT_EQ ((double) json["drive_db"], 0.0);
    EXPECT_NEAR ((double) json["integrated_lufs"], -16.0, 0.05);
    // output_db holds the plain gain in dB. At -11.1 dB it is a factor of about 0.279, applied
    // below to every source sample.
    const auto gain = juce::Decibels::decibelsToGain ((float) (double) json["output_db"]);
    const auto master = readAudio (file ("master.wav"));
    ASSERT_EQ (master.getNumSamples(), mix.getNumSamples());
    // worst collects the largest difference between the master and the scaled source, over both
    // channels and every sample.
    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < mix.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (master.getSample (ch, i) - mix.getSample (ch, i) * gain));
    EXPECT_LT (worst, 1.0e-6f); // under -120 dB: the source, scaled

    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs", "-16", "--set",
                      "ceiling=-1" }),
               0);
    // The same case without --json says "gain only" in its text.
    EXPECT_TRUE (juce::String (out.str()).contains ("gain only")) << out.str();

    // At -14 LUFS a plain gain would leave its true peak at +0.3 dBTP: the chain makes that master.
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("loud.wav").getFullPathName(), "--target-lufs", "-14", "--set",
                      "ceiling=-1", "--json" }),
               0)
        << err.str();
    EXPECT_FALSE ((bool) lastJson (out)["gain_only"]);
}

// Renders once at 23.5 dB of drive to learn how loud that makes the quiet mix. It then asks for
// that loudness, rounded to two decimals, as a target, so the search has to find a drive near the
// top of its range.
TEST_F (Render, ATargetThatNeedsNearlyFullDriveIsMet)
{
    const double sr = 48000.0;
    writeWav (file ("mix.wav"), scaled (makeProgramMaterial (sr, 6.0), -24.0f), sr);
    const auto mix = file ("mix.wav").getFullPathName();
    ASSERT_EQ (run ({ mix, file ("top.wav").getFullPathName(), "--set", "drive=23.5", "--json" }), 0);
    const double nearTop = lastJson (out)["integrated_lufs"];

    // The second argument true runs as if on a terminal, so the progress bar is written to the
    // error stream, where the pass count is read.
    ASSERT_EQ (run ({ mix, file ("master.wav").getFullPathName(), "--target-lufs", juce::String (nearTop, 2), "--json" }, true), 0)
        << err.str();
    // One bar on a terminal, naming the pass against the most a search can take.
    EXPECT_TRUE (juce::String (err.str()).contains ("pass 2 of at most " + juce::String (render::maxSearchPasses))) << err.str();
    const auto json = lastJson (out);
    EXPECT_NEAR (bs1770Integrated ({ signalOf (readAudio (file ("master.wav"))) }, sr), nearTop, 0.1);
    // A drive over 15 dB shows the search went high instead of meeting the target some other way.
    EXPECT_GT ((double) json["drive_db"], 15.0);
    EXPECT_LE ((int) json["passes"], render::maxSearchPasses);
}

// Renders once to 32-bit float as the exact reference. It then renders to dithered 16-bit WAV,
// FLAC and AIFF and to an undithered WAV, measuring each file's difference from the reference in
// 16-bit steps.
TEST_F (Render, SixteenBitMastersCarryTpdfDitherRepeatAndHoldTheCeiling)
{
    const double sr = 44100.0;
    writeWav (file ("mix.wav"), scaled (makeProgramMaterial (sr, 6.0), -6.0f), sr);
    const auto mix = file ("mix.wav").getFullPathName();
    const juce::StringArray settings { "--set", "drive=8", "--set", "ceiling=-1", "--quiet" };
    // Each render puts the input and output paths first and appends the shared settings, so the
    // cases differ only in format and dither.
    auto render = [&] (const juce::String& name, juce::StringArray more) {
        more.insert (0, mix);
        more.insert (1, file (name).getFullPathName());
        more.addArray (settings);
        EXPECT_EQ (run (more), 0) << name << ": " << err.str();
        return signalOf (readAudio (file (name)));
    };
    const auto exact = render ("float.wav", { "--format", "wav32f" });

    struct Case
    {
        const char* name;
        juce::StringArray options;
        double errorRmsLsb; // TPDF of two steps peak to peak plus rounding: 1/2 step; rounding alone: 1/sqrt(12)
        // Peak bounds: TPDF of two steps peak to peak adds at most 1 step to the half step of
        // rounding, 1.5 in all, while rounding alone stays within 0.5.
        double errorPeakLsb;
    };
    const Case cases[] = { { "tpdf.wav", { "--format", "wav16" }, 0.5, 1.5 },
                           { "tpdf.flac", { "--format", "flac16" }, 0.5, 1.5 },
                           { "tpdf.aiff", { "--format", "aiff16" }, 0.5, 1.5 },
                           { "plain.wav", { "--format", "wav16", "--dither", "none" }, std::sqrt (1.0 / 12.0), 0.5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto sixteen = render (c.name, c.options);
        double sumSquares = 0.0, peak = 0.0;
        size_t count = 0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < exact[ch].size(); ++i)
            {
                // 32768 is full scale in 16-bit steps, so a float difference of 1/65536 counts as
                // half a step.
                const double step = 32768.0 * ((double) sixteen[ch][i] - (double) exact[ch][i]);
                sumSquares += step * step;
                peak = std::max (peak, std::abs (step));
                ++count;
            }
        // The RMS must lie within 3 % of its theory, which is 0.485 to 0.515 steps with dither.
        EXPECT_NEAR (std::sqrt (sumSquares / (double) count), c.errorRmsLsb, 0.03 * c.errorRmsLsb);
        EXPECT_LE (peak, c.errorPeakLsb + 1e-3);
        // The peak must also reach 90 % of its bound, so the dither's full range shows. An error
        // held to rounding alone, at most 0.5, would fail the dithered cases.
        EXPECT_GT (peak, 0.9 * c.errorPeakLsb);
        // The ceiling must still hold after 16-bit quantisation, measured on the written file.
        EXPECT_LE (20.0 * std::log10 (bs1770TruePeak (sixteen, sr)), -1.0);
    }

    // Bit for bit the same file again.
    render ("again.flac", { "--format", "flac16" });
    // A second FLAC render with the same settings must match the first byte for byte, so the
    // dither noise repeats from run to run.
    juce::MemoryBlock first, again;
    ASSERT_TRUE (file ("tpdf.flac").loadFileAsData (first) && file ("again.flac").loadFileAsData (again));
    EXPECT_TRUE (first == again);
}

// With --no-clobber, an existing output stops the run with exit code 1, names the file and leaves
// it as it was.
TEST_F (Render, NoClobberReplacesNothingAndTheOutputFolderIsMade)
{
    const double sr = 48000.0;
    writeWav (file ("a.wav"), makeProgramMaterial (sr, 1.0), sr);
    writeWav (file ("b.wav"), makeProgramMaterial (sr, 1.0), sr);
    ASSERT_TRUE (file ("master.wav").replaceWithText ("keep me"));

    EXPECT_EQ (run ({ file ("a.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--no-clobber" }), 1);
    EXPECT_TRUE (juce::String (err.str()).contains ("master.wav")) << err.str();
    EXPECT_EQ (file ("master.wav").loadFileAsString(), "keep me");

    // A batch: one output exists, so none is written; the folder is made on the way.
    const auto masters = file ("deep/er/masters");
    // createDirectory makes deep and er as well, so the batch's folder exists with b.wav already
    // in it.
    ASSERT_TRUE (masters.createDirectory());
    ASSERT_TRUE (masters.getChildFile ("b.wav").replaceWithText ("keep me too"));
    const auto before = folderContents();
    // In a batch each output takes its input's name inside --out-dir, so b.wav collides with the
    // file just placed there.
    EXPECT_EQ (run ({ "--out-dir", masters.getFullPathName(), file ("a.wav").getFullPathName(), file ("b.wav").getFullPathName(),
                      "--no-clobber" }),
               1);
    EXPECT_TRUE (juce::String (err.str()).contains ("b.wav")) << err.str();
    // a.wav, whose output did not exist, is not written either: the collision is found before any
    // render.
    EXPECT_FALSE (masters.getChildFile ("a.wav").exists());
    EXPECT_EQ (masters.getChildFile ("b.wav").loadFileAsString(), "keep me too");

    // Made when missing; a file that fails is named with its error, not as if it went somewhere.
    const auto fresh = file ("new/masters");
    ASSERT_TRUE (file ("broken.wav").replaceWithText ("not audio"));
    // The folder new/masters does not exist yet. broken.wav fails to read, so the exit code is 1,
    // while a.wav still renders.
    EXPECT_EQ (run ({ "--out-dir", fresh.getFullPathName(), file ("a.wav").getFullPathName(), file ("broken.wav").getFullPathName(),
                      "--no-clobber", "--quiet" }),
               1);
    EXPECT_TRUE (fresh.getChildFile ("a.wav").existsAsFile());
    const juce::String text (out.str());
    // A finished item prints "input -> output"; a failed one prints "input: error: " and no arrow.
    EXPECT_TRUE (text.contains (file ("a.wav").getFullPathName() + " -> ")) << text;
    EXPECT_TRUE (text.contains (file ("broken.wav").getFullPathName() + ": error: ")) << text;
    EXPECT_FALSE (text.contains (file ("broken.wav").getFullPathName() + " -> ")) << text;
}

TEST_F (Render, AFolderWhereAFileWouldGoStopsTheCommandAndStaysAsItWas)
{
    const double sr = 48000.0;
    writeWav (file ("a.wav"), makeProgramMaterial (sr, 1.0), sr);
    const auto in = file ("a.wav").getFullPathName();
    // Empty folders too: replacing one with a file would have gone unnoticed.
    for (const auto* folder : { "master.wav", "picture.png", "out/a.wav", "out/a.png" })
        ASSERT_TRUE (file (folder).createDirectory()) << folder;
    // A file inside out/a.png makes that folder non-empty, so its survival shows nothing was
    // removed there.
    ASSERT_TRUE (file ("out/a.png/keep.txt").replaceWithText ("keep me"));

    // There are three ways to aim at a folder: the output path, a named picture, and a batch whose
    // --plot without a name would put a.png beside out/a.wav. The third case names a.wav in its
    // message.
    const std::vector<std::pair<juce::StringArray, const char*>> cases {
        { { in, file ("master.wav").getFullPathName() }, "master.wav" },
        { { in, file ("other.wav").getFullPathName(), "--plot", file ("picture.png").getFullPathName() }, "picture.png" },
        { { "--out-dir", file ("out").getFullPathName(), in, "--plot" }, "a.wav" },
    };
    for (const auto& [args, folder] : cases)
    {
        // Exit code 2 here, the code the other tests give to command-line mistakes.
        EXPECT_EQ (run (args), 2) << folder;
        EXPECT_TRUE (juce::String (err.str()).contains (juce::String (folder) + "' is a folder")) << err.str();
    }
    for (const auto* folder : { "master.wav", "picture.png", "out/a.wav", "out/a.png" })
        EXPECT_TRUE (file (folder).isDirectory()) << folder;
    EXPECT_EQ (file ("out/a.png/keep.txt").loadFileAsString(), "keep me");
    // other.wav is not written, so a folder in the picture's place stops the render itself, not
    // only the picture.
    EXPECT_FALSE (file ("other.wav").exists());
}

TEST_F (Render, APictureOfEachRenderAtTheStatedSize)
{
    const double sr = 48000.0;
    writeWav (file ("a.wav"), scaled (makeProgramMaterial (sr, 4.0), -10.0f), sr);
    writeWav (file ("b.wav"), scaled (makeProgramMaterial (sr, 3.0), -14.0f), sr);
    auto sizeOf = [] (const juce::File& png) {
        const auto image = juce::ImageFileFormat::loadFrom (png);
        return std::pair (image.getWidth(), image.getHeight());
    };
    // PlotSize gives the picture size, and every PNG must match it exactly.
    const auto expected = std::pair (render::PlotSize::width, render::PlotSize::height);

    ASSERT_EQ (run ({ file ("a.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--target-lufs", "-12", "--plot",
                      file ("master.png").getFullPathName(), "--json" }),
               0)
        << err.str();
    EXPECT_EQ (sizeOf (file ("master.png")), expected);
    // The report names the picture by its full path.
    EXPECT_EQ (lastJson (out)["plot"].toString(), file ("master.png").getFullPathName());

    ASSERT_EQ (run ({ "--out-dir", file ("out").getFullPathName(), file ("a.wav").getFullPathName(), file ("b.wav").getFullPathName(),
                      "--plot", "--quiet" }),
               0)
        << err.str();
    // In a batch, --plot without a name puts each picture beside its master, with the master's
    // name and .png.
    for (const auto& name : { "out/a.png", "out/b.png" })
        EXPECT_EQ (sizeOf (file (name)), expected) << name;

    // A name for one picture does not fit a batch; a picture with nowhere to go stops the render
    // before anything is written.
    EXPECT_EQ (run ({ "--out-dir", file ("out").getFullPathName(), file ("a.wav").getFullPathName(), "--plot", "x.png" }), 2);
    // A named picture in --out-dir mode is refused even for a single input. A picture whose folder
    // nowhere does not exist stops the render, so lost.wav is never written. Both exit 2.
    EXPECT_EQ (run ({ file ("a.wav").getFullPathName(), file ("lost.wav").getFullPathName(), "--plot",
                      file ("nowhere/lost.png").getFullPathName() }),
               2);
    EXPECT_FALSE (file ("lost.wav").exists());
}

TEST_F (Render, AnalyzeMeasuresAndWritesNothing)
{
    const double sr = 44100.0;
    const auto mix = dynamicProgram (sr);
    writeWav (file ("mix.wav"), mix, sr);
    ASSERT_TRUE (file ("broken.wav").replaceWithText ("not audio"));
    const auto before = folderContents();

    // A missing input is a command-line mistake (exit 2), found before anything is measured. A
    // file that cannot be read fails as an item (exit 1), while mix.wav is still measured.
    EXPECT_EQ (run ({ "--analyze", file ("mix.wav").getFullPathName(), file ("missing.wav").getFullPathName() }), 2);
    EXPECT_EQ (run ({ "--analyze", file ("mix.wav").getFullPathName(), file ("broken.wav").getFullPathName(), "--json" }), 1);
    // folderContents is the same after both runs: --analyze writes no file, not even for the
    // readable input.
    EXPECT_EQ (folderContents(), before);
    EXPECT_TRUE (juce::String (err.str()).contains ("broken.wav")) << err.str();
    // The first output line is the report for mix.wav, the first input given.
    const auto json = juce::JSON::parse (juce::StringArray::fromLines (juce::String (out.str()).trim())[0]);
    EXPECT_EQ (json["input"].toString(), file ("mix.wav").getFullPathName());
    EXPECT_NEAR ((double) json["integrated_lufs"], bs1770Integrated ({ signalOf (mix) }, sr), 0.1);
    EXPECT_NEAR ((double) json["loudness_range_lu"], bs1770Figures (signalOf (mix), sr).loudnessRangeLu, 0.1);
}

// Delivery at another rate: the input is converted before the chain, so the ceiling holds at the
// rate the file is heard at, and the master keeps the input's length and place in time.
TEST_F (Render, RateConvertsTheInputBeforeTheChain)
{
    // Two source rates convert to 44.1 kHz: 48 kHz by a small ratio, and 96 kHz by more than half.
    for (double from : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (from);
        const auto mix = makeProgramMaterial (from, 8.0);
        writeWav (file ("mix.wav"), mix, from);
        ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("master.wav").getFullPathName(), "--rate", "44100", "--preset",
                          "Master Fuerte", "--set", "drive=9", "--set", "ceiling=-1", "--format", "wav32f" }),
                   0)
            << err.str();
        double rate = 0.0;
        const auto master = readAudio (file ("master.wav"), &rate);
        EXPECT_EQ (rate, 44100.0);
        // The master's length follows the rate: 8 s is 384000 samples at 48 kHz and 768000 at 96
        // kHz, and both become 352800 at 44.1 kHz, to within one sample.
        EXPECT_NEAR ((double) master.getNumSamples(), mix.getNumSamples() * 44100.0 / from, 1.0);
        // -0.99 gives the -1 dB ceiling 0.01 dB of slack against the meter.
        EXPECT_LE (20.0 * std::log10 (bs1770TruePeak (signalOf (master), 44100.0)), -0.99);
    }
    // Four rates are each refused with exit 2 and the same message: a whole number under 8000, a
    // fraction, a word and 800000.
    for (const char* rate : { "7999", "44100.5", "fast", "800000" })
    {
        EXPECT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("other.wav").getFullPathName(), "--rate", rate }), 2) << rate;
        EXPECT_TRUE (juce::String (err.str()).contains ("--rate takes a sample rate")) << err.str();
    }
}

// The JSON report says what made the file: the same settings given back make the same bytes.
TEST_F (Render, TheReportedSettingsMakeTheSameFileAgain)
{
    const double sr = 44100.0;
    writeWav (file ("mix.wav"), dynamicProgram (sr), sr);
    // The first render combines a preset, two settings and a loudness target, so the drive chosen
    // by the target search has to appear among the reported settings.
    ASSERT_EQ (run ({ file ("mix.wav").getFullPathName(), file ("first.flac").getFullPathName(), "--preset", "Master Fuerte", "--set",
                      "mix=80", "--set", "balance=brillo 25", "--target-lufs", "-12", "--format", "flac16", "--json" }),
               0)
        << err.str();
    const auto json = lastJson (out);
    EXPECT_EQ (json["sample_rate"].toString(), "44100");
    EXPECT_EQ (json["format"].toString(), "flac16");
    EXPECT_EQ (json["dither"].toString(), "tpdf");
    EXPECT_EQ (json["version"].toString(), ORVAN_VERSION_STRING);
    auto* settings = json["settings"].getDynamicObject();
    ASSERT_NE (settings, nullptr);
    // The report carries a setting for every parameter, not only those that differ from the
    // preset.
    ASSERT_EQ (settings->getProperties().size(), numParameters);

    // The second render gives only the format and every reported setting through --set, with no
    // preset and no target. Identical bytes show that the report alone reproduces the file, dither
    // included.
    juce::StringArray again { file ("mix.wav").getFullPathName(), file ("again.flac").getFullPathName(), "--format", "flac16" };
    for (const auto& setting : settings->getProperties())
        again.addArray ({ "--set", setting.name.toString() + "=" + setting.value.toString() });
    ASSERT_EQ (run (again), 0) << err.str();
    juce::MemoryBlock first, second;
    ASSERT_TRUE (file ("first.flac").loadFileAsData (first));
    ASSERT_TRUE (file ("again.flac").loadFileAsData (second));
    EXPECT_TRUE (first == second);
}
