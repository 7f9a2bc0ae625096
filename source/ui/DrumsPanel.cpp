/*
 * Paints the drums page: a switch row for the drum mode, the four drum controls dimmed according
 * to that switch, a vertical divider, and fixed help text to the divider's right.
 */
#include "state/Parameters.h"
#include "ui/RegionContext.h"
#include "ui/Regions.h"

namespace orui
{
void paintDrumsPanel (RegionContext& content, juce::Graphics& g)
{
    namespace P = orvan::ParamID;
    content.toggleRow (g, { 46.0f, 128.0f, 400.0f, 40.0f }, utf8 ("MODO DRUMS \xc2\xb7 GOLPE"), P::drum);
    // The four controls follow the drum parameter's current value, read again on every repaint.
    content.dimControls ({ P::punch, P::attack, P::body, P::release }, content.isOn (P::drum));

    g.setColour (content.theme().border);
    g.fillRect (790.0f, 132.0f, 1.0f, 282.0f);
    content.draw().helpLines (g, { 820.0f, 160.0f, 420.0f, 200.0f },
                       { "GOLPE: sube (o baja) el ataque de cada golpe.", "CUERPO: sube (o baja) la cola / el sustain.",
                         "ATAQUE: cuanto dura el golpe (ms). Corto = mas click.", "SUELTA: cuanto tarda en volver (ms).", "",
                         "Funciona con MASTER LIMPIO o con el clipper solo.", "Para reggaeton: Golpe +1.5, Cuerpo -0.5." });
}
} // namespace orui
