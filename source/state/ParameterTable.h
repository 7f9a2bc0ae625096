#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace orvan
{
/** How a parameter's value reads as text (its unit comes with it). */
enum class TextFormat
{
    signedDb, // "+3.0 dB"
    dbfs, // "-0.10 dBFS"
    percent, // "35 %", stored as 0..1
    milliseconds, // "8.0 ms"
    balance, // "BRILLO 30 %", "CENTRO", "CUERPO 30 %", stored as -1..1
    choice, // one of its choices
    toggle // on or off
};

/** The regions of the editor that draw from a parameter besides its own control. */
namespace Shows
{
    enum : unsigned
    {
        controlOnly = 0,
        waveform = 1 << 0,
        curve = 1 << 1,
        tiles = 1 << 2, // the tile's summary or switch
        panel = 1 << 3, // the open panel's plot or switch
        footer = 1 << 4,
        everything = 1 << 5
    };
}

// Every parameter once, in host order: the ID (stored in saved states and preset files: never
// rename one), the host's name, the range with its step and skew, the default, how it reads as text,
// its choices ("|" between them) and the regions that show it.
//
//  id         name                start   end     step    skew default format        choices                     shown in
#define ORVAN_PARAMETER_TABLE(X) \
    X (drive,     "Drive",            0.0f,  24.0f,  0.01f,  0.6f,  0.0f,   signedDb,     "",                          Shows::controlOnly) \
    X (ceiling,   "Techo",          -12.0f,   0.0f,  0.01f,  2.0f, -0.1f,   dbfs,         "",                          Shows::waveform | Shows::curve) \
    X (soft,      "Suavidad",         0.0f,   1.0f,  0.001f, 1.0f,  0.35f,  percent,      "",                          Shows::curve) \
    X (shape,     "Forma",            0.0f,   3.0f,  1.0f,   1.0f,  1.0f,   choice,       "Duro|Suave|Redondo|Cinta",  Shows::curve) \
    X (output,    "Salida",         -24.0f,  12.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::controlOnly) \
    X (mix,       "Mix",              0.0f,   1.0f,  0.001f, 1.0f,  1.0f,   percent,      "",                          Shows::controlOnly) \
    X (drum,      "Modo Drums",       0.0f,   1.0f,  1.0f,   1.0f,  0.0f,   toggle,       "",                          Shows::tiles | Shows::panel) \
    X (punch,     "Golpe",          -12.0f,  12.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::tiles) \
    X (attack,    "Ataque",           0.5f,  50.0f,  0.01f,  0.5f,  8.0f,   milliseconds, "",                          Shows::controlOnly) \
    X (body,      "Cuerpo",         -12.0f,  12.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::tiles) \
    X (release,   "Suelta",          20.0f, 500.0f,  0.1f,   0.5f, 120.0f,  milliseconds, "",                          Shows::controlOnly) \
    X (link,      "Stereo Link",      0.0f,   1.0f,  0.001f, 1.0f,  1.0f,   percent,      "",                          Shows::footer) \
    X (ms,        "Mid / Side",       0.0f,   1.0f,  1.0f,   1.0f,  0.0f,   toggle,       "",                          Shows::footer) \
    X (os,        "Oversampling",     0.0f,   3.0f,  1.0f,   1.0f,  0.0f,   choice,       "Auto|2x|4x|8x",             Shows::footer | Shows::curve) \
    X (match,     "Igualar volumen",  0.0f,   1.0f,  1.0f,   1.0f,  0.0f,   toggle,       "",                          Shows::footer) \
    X (delta,     "Solo recorte",     0.0f,   1.0f,  1.0f,   1.0f,  0.0f,   toggle,       "",                          Shows::footer) \
    X (bypass,    "Bypass",           0.0f,   1.0f,  1.0f,   1.0f,  0.0f,   toggle,       "",                          Shows::footer) \
    X (engine,    "Motor",            0.0f,   1.0f,  1.0f,   1.0f,  1.0f,   choice,       "Clipper|Master Limpio",     Shows::everything) \
    X (glue,      "Densidad",         0.0f,   1.0f,  0.001f, 1.0f,  0.5f,   percent,      "",                          Shows::tiles) \
    X (balance,   "Balance",         -1.0f,   1.0f,  0.001f, 1.0f,  0.0f,   balance,      "",                          Shows::tiles | Shows::panel) \
    X (lowg,      "Graves",          -6.0f,   6.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::tiles | Shows::panel) \
    X (midg,      "Medios",          -6.0f,   6.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::tiles | Shows::panel) \
    X (highg,     "Agudos",          -6.0f,   6.0f,  0.01f,  1.0f,  0.0f,   signedDb,     "",                          Shows::tiles | Shows::panel) \
    X (air,       "Brillo",           0.0f,   1.0f,  0.001f, 1.0f,  0.0f,   percent,      "",                          Shows::tiles | Shows::panel) \
    X (width,     "Ancho",            0.0f,   1.0f,  0.001f, 1.0f,  0.0f,   percent,      "",                          Shows::tiles | Shows::panel) \
    X (clipshare, "Recorte",          0.0f,   6.0f,  0.01f,  1.0f,  1.0f,   signedDb,     "",                          Shows::curve)

/** A parameter's place in the table (and in host order). */
enum class Param : int
{
#define ORVAN_PARAMETER_ENUM(id, ...) id,
    ORVAN_PARAMETER_TABLE (ORVAN_PARAMETER_ENUM)
#undef ORVAN_PARAMETER_ENUM
};

/** Parameter IDs, each the same word as its code name. */
namespace ParamID
{
#define ORVAN_PARAMETER_ID(id, ...) inline constexpr const char* id = #id;
    ORVAN_PARAMETER_TABLE (ORVAN_PARAMETER_ID)
#undef ORVAN_PARAMETER_ID
} // namespace ParamID

struct ParameterEntry
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    TextFormat format;
    const char* choices;
    unsigned shownIn;

    constexpr bool isDecimal() const noexcept { return format != TextFormat::choice && format != TextFormat::toggle; }

    /** True for a value the parameter can take, give or take what a float written as text rounds to. */
    constexpr bool takes (double value) const noexcept
    {
        const double tolerance = 1e-4 * (end - start);
        return value >= start - tolerance && value <= end + tolerance;
    }
};

inline constexpr std::array parameterTable {
#define ORVAN_PARAMETER_ENTRY(id, name, start, end, step, skew, defaultValue, format, choices, shown) \
    ParameterEntry { #id, name, start, end, step, skew, defaultValue, TextFormat::format, choices, shown },
    ORVAN_PARAMETER_TABLE (ORVAN_PARAMETER_ENTRY)
#undef ORVAN_PARAMETER_ENTRY
};

constexpr int numParameters = (int) parameterTable.size();

constexpr const ParameterEntry& entryOf (Param p) noexcept
{
    return parameterTable[(size_t) p];
}

/** The parameter an entry of the table describes. */
inline Param paramOf (const ParameterEntry& entry) noexcept
{
    return (Param) (&entry - parameterTable.data());
}

/** The table's entry for an ID, or nothing. */
constexpr const ParameterEntry* findEntry (std::string_view id) noexcept
{
    for (const auto& entry : parameterTable)
        if (id == entry.id)
            return &entry;
    return nullptr;
}

/** The listening switches: how the listener hears the sound, not the sound itself. Presets, undo
    and A/B leave them as the listener set them. */
constexpr bool isListeningSwitch (Param p) noexcept
{
    return p == Param::bypass || p == Param::match || p == Param::delta;
}

/** Plain values of every parameter, in table order. */
using ParameterValues = std::array<float, numParameters>;

namespace tablechecks
{
    constexpr bool everyEntryIsSound()
    {
        for (const auto& s : parameterTable)
        {
            if (! (s.start < s.end && s.defaultValue >= s.start && s.defaultValue <= s.end && s.interval > 0.0f
                   && s.skew > 0.0f))
                return false;
            if (! s.isDecimal() && (s.start != 0.0f || s.interval != 1.0f || s.skew != 1.0f))
                return false;
            if ((s.format == TextFormat::choice) == (std::string_view (s.choices).empty()))
                return false;
            if (s.format == TextFormat::choice)
            {
                int separators = 0;
                for (const char* c = s.choices; *c != 0; ++c)
                    separators += *c == '|' ? 1 : 0;
                if ((float) separators != s.end)
                    return false; // one choice per index
            }
        }
        return true;
    }
    static_assert (everyEntryIsSound(), "a range, default or choice list in the parameter table is wrong");
    static_assert (numParameters == 26, "hosts and stored states know 26 parameters");
} // namespace tablechecks
} // namespace orvan
