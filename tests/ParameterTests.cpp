/*
 * Checks the processor's parameter layout and its text handling against fixed expectations. The
 * expectedParameters table fixes each parameter's id, display name, range, skew and default in
 * host order, and the layout test walks the processor's list in step with it. Further tests cover
 * the format functions, readValueText and parseTypedValue on typed text, the host round trip
 * through getText and getValueForText, undo on a typed entry, snapping and clamping of plain
 * values, and the gesture sent by setParameterPlain. Each test builds its own OrvanProcessor, so
 * no state carries from one test to the next.
 */
#include "TestHelpers.h"
#include "state/Parameters.h"

#include <optional>

#include <gtest/gtest.h>

using namespace orvan;

namespace
{
// One row per parameter; the rows must follow the processor's parameter order, because the layout
// test reads both by the same index.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // skew follows JUCE's NormalisableRange: 1 is linear, below 1 (drive 0.6, attack and release
    // 0.5) gives more of the control's travel to low values, and above 1 (ceiling 2.0) gives more
    // to values near the top.
    float start, end, interval, skew, defaultValue;
};

// Choice and bool parameters appear with their index range and interval 1.
const ExpectedParameter expectedParameters[] = {
    { "drive", "Drive", 0, 24, 0.01f, 0.6f, 0 },        { "ceiling", "Techo", -12, 0, 0.01f, 2.0f, -0.1f },
    { "soft", "Suavidad", 0, 1, 0.001f, 1, 0.35f },     { "shape", "Forma", 0, 3, 1, 1, 1 },
    { "output", "Salida", -24, 12, 0.01f, 1, 0 },       { "mix", "Mix", 0, 1, 0.001f, 1, 1 },
    { "drum", "Modo Drums", 0, 1, 1, 1, 0 },            { "punch", "Golpe", -12, 12, 0.01f, 1, 0 },
    { "attack", "Ataque", 0.5f, 50, 0.01f, 0.5f, 8 },   { "body", "Cuerpo", -12, 12, 0.01f, 1, 0 },
    { "release", "Suelta", 20, 500, 0.1f, 0.5f, 120 },  { "link", "Stereo Link", 0, 1, 0.001f, 1, 1 },
    { "ms", "Mid / Side", 0, 1, 1, 1, 0 },              { "os", "Oversampling", 0, 3, 1, 1, 0 },
    { "match", "Igualar volumen", 0, 1, 1, 1, 0 },      { "delta", "Solo recorte", 0, 1, 1, 1, 0 },
    { "bypass", "Bypass", 0, 1, 1, 1, 0 },              { "engine", "Motor", 0, 1, 1, 1, 1 },
    { "glue", "Densidad", 0, 1, 0.001f, 1, 0.5f },      { "balance", "Balance", -1, 1, 0.001f, 1, 0 },
    { "lowg", "Graves", -6, 6, 0.01f, 1, 0 },           { "midg", "Medios", -6, 6, 0.01f, 1, 0 },
    { "highg", "Agudos", -6, 6, 0.01f, 1, 0 },          { "air", "Brillo", 0, 1, 0.001f, 1, 0 },
    { "width", "Ancho", 0, 1, 0.001f, 1, 0 },           { "clipshare", "Recorte", 0, 6, 0.01f, 1, 1 },
};
} // namespace

TEST (Parameters, LayoutMatchesTheTableInHostOrder)
{
    OrvanProcessor p;
    const auto& params = p.getParameters().processor.getParameters();
    // Checked first because the loop reads params up to numParameters.
    ASSERT_EQ (params.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& e = expectedParameters[i];
        // Tags every failure in this iteration with the parameter id.
        SCOPED_TRACE (e.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), e.id);
        // getName (100) allows up to 100 characters, more than the longest expected name.
        EXPECT_EQ (ranged->getName (100), e.name);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FLOAT_EQ (range.skew, e.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_NEAR (test::getParam (p, e.id), e.defaultValue, 1e-6f);
    }
    // The processor's bypass parameter must be the very object registered as "bypass".
    EXPECT_EQ (p.getBypassParameter(), p.getParameters().getParameter ("bypass"));
}

TEST (Parameters, ChoiceTextsAndIndices)
{
    OrvanProcessor p;
    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (p.getParameters().getParameter ("shape"));
    auto* os = dynamic_cast<juce::AudioParameterChoice*> (p.getParameters().getParameter ("os"));
    auto* engine = dynamic_cast<juce::AudioParameterChoice*> (p.getParameters().getParameter ("engine"));
    // All three casts must succeed before use; a null means that id is not a choice parameter.
    ASSERT_TRUE (shape && os && engine);
    EXPECT_EQ (shape->choices, juce::StringArray ({ "Duro", "Suave", "Redondo", "Cinta" }));
    EXPECT_EQ (os->choices, juce::StringArray ({ "Auto", "2x", "4x", "8x" }));
    EXPECT_EQ (engine->choices, juce::StringArray ({ "Clipper", "Master Limpio" }));
    // Index 1 is the default for both, matching the defaults of 1 in the table.
    EXPECT_EQ (shape->getCurrentChoiceName(), "Suave");
    EXPECT_EQ (engine->getCurrentChoiceName(), "Master Limpio");
}

TEST (Parameters, ValueTexts)
{
    struct Case
    {
        juce::String (*format) (float);
        float value;
        const char* text;
    };
    // Rounding and sign rules: balance 0.019 still shows CENTRO while -0.02 shows BRILLO 2 %, with
    // negative meaning BRILLO; milliseconds keep one decimal below 10, so 9.96 shows "10.0 ms" but
    // 10.0 shows "10 ms"; 0.04 dB keeps its plus sign ("+0.0 dB") while exactly 0 gives "0.0 dB";
    // 0.375 rounds up to "38 %".
    const Case cases[] = {
        { formatBalance, 0.019f, "CENTRO" }, { formatBalance, -0.02f, "BRILLO 2 %" },
        { formatBalance, 1.0f, "CUERPO 100 %" }, { formatBalance, -0.3f, "BRILLO 30 %" },
        { formatBalance, 0.05f, "CUERPO 5 %" }, { formatMilliseconds, 9.96f, "10.0 ms" },
        { formatMilliseconds, 10.0f, "10 ms" }, { formatMilliseconds, 8.0f, "8.0 ms" },
        { formatMilliseconds, 120.0f, "120 ms" }, { formatSignedDb, 0.0f, "0.0 dB" },
        { formatSignedDb, 0.04f, "+0.0 dB" }, { formatSignedDb, 3.5f, "+3.5 dB" },
        { formatSignedDb, -12.0f, "-12.0 dB" }, { formatDbfs, -0.1f, "-0.10 dBFS" },
        { formatPercent, 0.35f, "35 %" }, { formatPercent, 0.375f, "38 %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.text) << c.value;
}

TEST (Parameters, HostTextUsesTheParameterFormat)
{
    OrvanProcessor p;
    const std::pair<const char*, const char*> defaults[] = {
        { "drive", "0.0 dB" }, { "ceiling", "-0.10 dBFS" }, { "soft", "35 %" }, { "attack", "8.0 ms" },
        { "release", "120 ms" }, { "balance", "CENTRO" }, { "clipshare", "+1.0 dB" }, { "shape", "Suave" },
    };
    // Goes through each parameter's own getText, so this checks what a host shows; for example
    // clipshare's default 1 shows as "+1.0 dB".
    for (const auto& [id, text] : defaults)
    {
        auto* param = p.getParameters().getParameter (id);
        EXPECT_EQ (param->getText (param->getValue(), 100), text) << id;
    }
}

// What people type, per kind of control: the value it must give (unclamped), or the words of its refusal.
TEST (Parameters, TypedTextIsReadAsWrittenOrRefusedInWords)
{
    // Each case expects either a value or a refusal; a refusal is matched as a fragment of the
    // problem text.
    const struct
    {
        const char* id;
        const char* text;
        std::optional<float> value;
        const char* refusal = nullptr;
    } cases[] = {
        // dB: exponents are exponents, a comma is a decimal point, the unit in any case or none.
        { "drive", "1e1", 10.0f },   { "drive", "2e-1", 0.2f },  { "drive", "+6.0 dB", 6.0f }, { "drive", "6DB", 6.0f },
        { "output", "-3,5", -3.5f }, { "drive", "30", 30.0f }, // out of range: clamped by the entry, named by --set
        { "drive", "1e309", std::nullopt, "too large" }, { "drive", "12 %", std::nullopt, "takes dB, not %" },
        { "drive", "5 ms", std::nullopt, "takes dB, not ms" }, { "drive", "3.5.2x", std::nullopt, "not a number" },
        { "drive", "x5", std::nullopt, "not a number" }, { "drive", "5 5", std::nullopt, "not a number" },
        { "output", "", std::nullopt, "no number" },   { "output", "-", std::nullopt, "not a number" },
        { "drive", "nan", std::nullopt, "not a number" }, { "drive", "inf", std::nullopt, "not a number" },
        // dBFS takes dB too.
        { "ceiling", "-1.00 dBFS", -1.0f }, { "ceiling", "-1 dB", -1.0f }, { "ceiling", "-0.5", -0.5f },
        // Percent: the number is always percent.
        { "mix", "50", 0.5f },   { "mix", "50 %", 0.5f }, { "mix", "5e1", 0.5f }, { "mix", "1", 0.01f },
        { "mix", "1.5", 0.015f }, { "mix", "0.5", 0.005f }, { "mix", "100%", 1.0f }, { "air", "1", 0.01f },
        { "mix", "50 dB", std::nullopt, "takes %, not dB" },
        // Milliseconds.
        { "attack", "20 ms", 20.0f }, { "attack", "20", 20.0f }, { "attack", "20 %", std::nullopt, "takes ms, not %" },
        // The balance: BRILLO or CUERPO, or a signed number, in percent.
        { "balance", "brillo 30", -0.3f }, { "balance", "CUERPO 30 %", 0.3f }, { "balance", "cuerpo -30", 0.3f },
        { "balance", "-30", -0.3f }, { "balance", "centro", 0.0f }, { "balance", "cuerpo", std::nullopt, "no number" },
        { "drive", "brillo 3", std::nullopt, "not a number" },
    };
    for (const auto& c : cases)
    {
        const auto reading = readValueText (c.id, c.text);
        // has_value is asserted first so a wrong kind of result prints the reading's problem, and
        // the value is never dereferenced when it is absent.
        ASSERT_EQ (reading.value.has_value(), c.value.has_value()) << c.id << " '" << c.text << "': " << reading.problem;
        if (c.value)
        {
            EXPECT_NEAR (*reading.value, *c.value, 1e-6f) << c.id << " '" << c.text << "'";
        }
        else
        {
            // Only the fragment has to appear; the full message can carry more, such as the quoted
            // text seen in the undo test.
            EXPECT_TRUE (reading.problem.contains (c.refusal)) << c.id << " '" << c.text << "': " << reading.problem;
        }
    }

    // The typed entry clamps what is out of range.
    OrvanProcessor p;
    // With a range, the typed entry clamps: drive 30 becomes its end, 24, and ceiling 40 becomes
    // 0, while readValueText above returned 30 unclamped.
    EXPECT_EQ (*parseTypedValue ("drive", "30", p.getParameters().getParameter ("drive")->getNormalisableRange()), 24.0f);
    EXPECT_EQ (*parseTypedValue ("ceiling", "40", p.getParameters().getParameter ("ceiling")->getNormalisableRange()), 0.0f);
}

TEST (Parameters, EveryShownTextTypedBackIntoAHostGivesTheSameText)
{
    // A host's typed entry goes through the parameter's own text-to-value: what the parameter shows,
    // typed back, must land on a value that shows the same.
    OrvanProcessor p;
    const std::pair<const char*, std::vector<float>> table[] = {
        { "drive", { 0.0f, 3.5f, 12.25f, 24.0f } },     { "ceiling", { -12.0f, -1.0f, -0.1f, 0.0f } },
        { "soft", { 0.0f, 0.35f, 0.5f, 1.0f } },         { "output", { -24.0f, -6.5f, 0.0f, 6.0f, 12.0f } },
        { "mix", { 0.0f, 0.5f, 1.0f } },                 { "punch", { -12.0f, -1.5f, 0.0f, 4.0f } },
        { "attack", { 0.5f, 3.5f, 8.0f, 20.0f, 50.0f } }, { "body", { -6.0f, 0.0f, 2.5f } },
        { "release", { 20.0f, 120.0f, 500.0f } },         { "link", { 0.0f, 0.37f, 1.0f } },
        { "glue", { 0.0f, 0.45f, 1.0f } },               { "balance", { -1.0f, -0.3f, 0.0f, 0.05f, 0.3f, 1.0f } },
        { "lowg", { -6.0f, 0.0f, 1.5f } },               { "midg", { -2.0f, 0.5f } },
        { "highg", { 6.0f, -0.5f } },                    { "air", { 0.0f, 0.25f } },
        { "width", { 0.6f, 1.0f } },                     { "clipshare", { 0.0f, 1.0f, 6.0f } },
    };
    for (const auto& [id, values] : table)
    {
        auto* param = p.getParameters().getParameter (id);
        for (float value : values)
        {
            const auto shown = param->getText (param->convertTo0to1 (value), 100);
            // The parameter is moved away first, so getValueForText cannot pass by leaving the
            // value unchanged; ceiling uses -6 because 0.4 lies outside its -12..0 range and would
            // clamp to 0, one of the tested values.
            param->setValueNotifyingHost (param->convertTo0to1 (juce::String (id) == "ceiling" ? -6.0f : 0.4f));
            const float typed = param->getValueForText (shown);
            // The texts are compared, not the values, because a shown text is rounded and several
            // values can show the same text.
            EXPECT_EQ (param->getText (typed, 100), shown) << id << " '" << shown << "'";
        }
    }

    // Choices and switches take their own texts; text without a value changes nothing.
    auto* shape = p.getParameters().getParameter ("shape");
    // A choice accepts its name in any case and its index as a number: "2" is index 2, Redondo.
    for (const char* text : { "Redondo", "redondo", "2" })
        EXPECT_EQ (shape->getText (shape->getValueForText (text), 100), "Redondo") << text;
    auto* drum = p.getParameters().getParameter ("drum");
    EXPECT_EQ (drum->getValueForText (drum->getText (1.0f, 100)), 1.0f);
    EXPECT_EQ (drum->getValueForText (drum->getText (0.0f, 100)), 0.0f);
    auto* output = p.getParameters().getParameter ("output");
    orvan::test::setParam (p, "output", -3.0f);
    // Text with no number, or with another parameter's unit, leaves the value where it was: the -3
    // dB set just before.
    EXPECT_EQ (output->getValueForText ("loud"), output->getValue());
    EXPECT_EQ (output->getValueForText ("50 %"), output->getValue()); // another parameter's unit
    auto* mix = p.getParameters().getParameter ("mix");
    EXPECT_EQ (mix->getText (mix->getValueForText ("50 %"), 100), "50 %");
    auto* balance = p.getParameters().getParameter ("balance");
    EXPECT_EQ (balance->getText (balance->getValueForText ("CUERPO 30 %"), 100), "CUERPO 30 %");
}

TEST (Parameters, TypedEntryPushesUndoOnlyWhenSomethingChanges)
{
    OrvanProcessor p;
    // A refusal returns its message and pushes no undo step.
    EXPECT_EQ (p.getSession().applyTypedValue ("output", "letters"), "not a number: 'letters'");
    EXPECT_EQ (p.getSession().getUndoDepth(), 0);
    // An empty result means accepted; the comma is read as a decimal point.
    EXPECT_EQ (p.getSession().applyTypedValue ("output", "-3,5"), "");
    EXPECT_EQ (p.getSession().getUndoDepth(), 1);
    EXPECT_NEAR (test::getParam (p, "output"), -3.5f, 1e-5f);
    // Undo restores the default of 0 dB.
    p.getSession().undoLast();
    EXPECT_NEAR (test::getParam (p, "output"), 0.0f, 1e-6f);
}

TEST (Parameters, PlainValuesSnapToTheIntervalAndClamp)
{
    OrvanProcessor p;
    // 4.005 lies halfway between the steps 4.00 and 4.01, so either is accepted: the value must be
    // a whole hundredth within 0.0051 of 4.005.
    test::setParam (p, "drive", 4.005f);
    const float drive = test::getParam (p, "drive");
    EXPECT_NEAR (drive * 100.0f, std::round (drive * 100.0f), 1e-3f);
    EXPECT_NEAR (drive, 4.005f, 0.0051f);
    // 99 lies beyond the range and clamps to its end, 24.
    test::setParam (p, "drive", 99.0f);
    EXPECT_FLOAT_EQ (test::getParam (p, "drive"), 24.0f);
    // shape has interval 1, so 2.4 snaps to 2.
    test::setParam (p, "shape", 2.4f);
    EXPECT_FLOAT_EQ (test::getParam (p, "shape"), 2.0f);
}

TEST (Parameters, SetParameterPlainIsOneGesture)
{
    // Counts the callbacks, so the test can require exactly one begin, one end and one value
    // change.
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0, values = 0;
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } listener;

    OrvanProcessor p;
    auto* drive = p.getParameters().getParameter ("drive");
    drive->addListener (&listener);
    // A single call must send one begin and end pair around a single value notification, as the
    // counts below require.
    setParameterPlain (*drive, 6.0f);
    drive->removeListener (&listener);
    EXPECT_EQ (listener.begins, 1);
    EXPECT_EQ (listener.ends, 1);
    EXPECT_EQ (listener.values, 1);
}
