// Draws ORVAN's emblem (orvan_iso.png, 240 x 240) and the maker's neon wordmark
// (quillmoor_logo_neon.png, 600 x 150), both on a transparent background.
//   orvan-artwork OUTPUT_FOLDER POPPINS_BOLD_TTF
// The PNGs are committed beside this file; rerun it only to change the pictures.
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
const juce::Colour gold { 0xffe8b84a }, goldHi { 0xffffd77a }, goldLow { 0xff9c6f1c };
const juce::Colour bodyTop { 0xff2a2620 }, bodyBottom { 0xff0d0c0a };
const juce::Colour ember { 0xffff5a3c };
const juce::Colour neonCyan { 0xff24c9ff }, neonCore { 0xffd8f6ff }, neonMagenta { 0xffff4fd8 };

/** A soft copy of the picture's alpha in one colour: the glow around a neon tube. */
juce::Image glowOf (const juce::Image& source, juce::Colour colour, float radius)
{
    // Drawing source with its alpha channel filled paints colour wherever source has alpha,
    // keeping only its shape. The inner scope ends the Graphics before the image is blurred.
    juce::Image tinted (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    {
        juce::Graphics g (tinted);
        g.setColour (colour);
        g.drawImageAt (source, 0, 0, true);
    }
    juce::Image blurred (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
    // An odd kernel width of about twice the radius: 14 gives 29 taps and 5 gives 11. Blurring the
    // tinted copy into a fresh image spreads the shape into a glow.
    juce::ImageConvolutionKernel kernel ((int) (radius * 2.0f) | 1);
    kernel.createGaussianBlur (radius);
    kernel.applyToImage (blurred, tinted, tinted.getBounds());
    return blurred;
}

/** One and a half periods of a sine whose crests are cut flat at the ceiling: what ORVAN does. */
juce::Path clippedSine (juce::Rectangle<float> area, float ceiling)
{
    juce::Path path;
    constexpr int steps = 240;
    // 241 points from t = 0 to 1 span the area's width. The sine is clamped to ±ceiling, and a
    // value of 1 sits at the area's top. With a 120-pixel-high area and ceiling 0.55, the flats
    // lie 33 pixels above and below the centre.
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const float y = juce::jlimit (-ceiling, ceiling, std::sin (t * juce::MathConstants<float>::twoPi * 1.5f));
        const juce::Point<float> p { area.getX() + t * area.getWidth(), area.getCentreY() - y * area.getHeight() * 0.5f };
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

juce::Image drawEmblem()
{
    constexpr int size = 240;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const juce::Point<float> centre { size * 0.5f, size * 0.5f };

    // A 216-pixel disc in the 240-pixel image leaves a 12-pixel margin. The radial gradient is
    // centred up and to the left, so the body is lightest there.
    const auto disc = juce::Rectangle<float> (216.0f, 216.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (bodyTop, centre.x - 40.0f, centre.y - 60.0f, bodyBottom, centre.x + 90.0f,
                                             centre.y + 90.0f, true));
    g.fillEllipse (disc);

    g.setGradientFill (juce::ColourGradient (goldHi, 0.0f, 12.0f, goldLow, 0.0f, 228.0f, false));
    // A 10-pixel stroke on a circle inset by 5 covers the disc's outer 10 pixels, so the ring ends
    // at the disc's edge. Its vertical gradient runs from the disc's top at 12 to its bottom at
    // 228.
    g.drawEllipse (disc.reduced (5.0f), 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.drawEllipse (disc.reduced (17.0f), 1.5f);

    // The ceiling the wave is held under, dashed like the editor's ceiling lines.
    const float ceiling = 0.55f;
    const auto waveArea = juce::Rectangle<float> (150.0f, 120.0f).withCentre (centre);
    // The same arithmetic as clippedSine, 120 * 0.5 * 0.55 = 33, puts the dashed lines exactly on
    // the wave's flats. Each line reaches 8 pixels past the wave on either side.
    const float ceilingOffset = waveArea.getHeight() * 0.5f * ceiling;
    const float dashes[] = { 7.0f, 6.0f };
    for (float y : { centre.y - ceilingOffset, centre.y + ceilingOffset })
    {
        juce::Path line, dashed;
        line.startNewSubPath (waveArea.getX() - 8.0f, y);
        line.lineTo (waveArea.getRight() + 8.0f, y);
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (ember.withAlpha (0.85f));
        g.fillPath (dashed);
    }

    const auto wave = clippedSine (waveArea, ceiling);
    const juce::PathStrokeType tube (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (gold.withAlpha (0.25f));
    // A wide, faint stroke goes first and the narrower tube goes over it, giving the wave a halo.
    g.strokePath (wave, juce::PathStrokeType (20.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (juce::ColourGradient (goldHi, 0.0f, waveArea.getY(), gold, 0.0f, waveArea.getBottom(), false));
    g.strokePath (wave, tube);
    return image;
}

juce::Image drawWordmark (const juce::Typeface::Ptr& bold)
{
    constexpr int width = 600, height = 150;
    juce::Image tube (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (tube);
        const auto font = juce::Font (bold).withHeight (92.0f).withExtraKerningFactor (0.06f);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "QUILLMOOR", 0.0f, 0.0f);
        juce::Path letters;
        glyphs.createPath (letters);
        const auto box = letters.getBounds();
        // Centres the text path on the origin, shrinks it only if it is wider than 520 pixels,
        // then places its centre at x 300, y 64.
        letters.applyTransform (juce::AffineTransform::translation (-box.getCentreX(), -box.getCentreY())
                                    .scaled (std::min (520.0f / box.getWidth(), 1.0f))
                                    .translated (width * 0.5f, 64.0f));
        g.setColour (juce::Colours::white);
        g.fillPath (letters);

        // A quill's stroke under the name: a thin line that swells to a nib in the middle.
        juce::Path quill;
        // Two quadratics between the same end points bound a thin crescent. At the middle the top
        // edge is at y 118 and the bottom at 122.5, so the stroke is 4.5 pixels thick there and
        // tapers to points at x 70 and 530.
        quill.startNewSubPath (70.0f, 124.0f);
        quill.quadraticTo (300.0f, 112.0f, 530.0f, 124.0f);
        quill.quadraticTo (300.0f, 121.0f, 70.0f, 124.0f);
        quill.closeSubPath();
        g.fillPath (quill);
    }

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // A wide magenta glow at the back, a tighter cyan glow over it, then the letters themselves
    // filled in the pale core colour.
    g.drawImageAt (glowOf (tube, neonMagenta.withAlpha (0.55f), 14.0f), 0, 0);
    g.drawImageAt (glowOf (tube, neonCyan, 5.0f), 0, 0);
    g.setColour (neonCore);
    g.drawImageAt (tube, 0, 0, true);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so any old picture is deleted first. The comma
    // expression flushes before the stream's status is checked.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: orvan-artwork OUTPUT_FOLDER POPPINS_BOLD_TTF\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative arguments are resolved against the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock fontData;
    if (! juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).loadFileAsData (fontData))
    {
        std::cerr << "error: cannot read " << argv[2] << "\n";
        return 1;
    }
    const auto bold = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());

    // Short-circuiting means the wordmark is written only if the emblem was.
    if (! writePng (drawEmblem(), folder.getChildFile ("orvan_iso.png"))
        || ! writePng (drawWordmark (bold), folder.getChildFile ("quillmoor_logo_neon.png")))
    {
        std::cerr << "error: cannot write the pictures into " << folder.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
