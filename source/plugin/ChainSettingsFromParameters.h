/*
 * Builds the chain's settings from parameter values, read through an accessor the caller passes.
 * The processor passes atomic loads of the raw parameters, and other code can pass a plain value
 * array. Switches go through isOn and choices through choiceIndex, while every other value is
 * copied as it is.
 */
#pragma once

#include "engine/DspMath.h"
#include "engine/MasteringChain.h"
#include "state/ParameterTable.h"

namespace orvan
{
/** The chain's settings for the parameters' plain values; valueOf (Param) gives each one. */
template <typename ValueOf>
ChainSettings chainSettingsFrom (const ValueOf& valueOf) noexcept
{
    // Reads parameter p through the accessor and turns its plain value into a bool with isOn.
    const auto on = [&valueOf] (Param p) { return isOn (valueOf (p)); };
    ChainSettings s;
    s.driveDb = valueOf (Param::drive);
    s.ceilingDb = valueOf (Param::ceiling);
    s.soft01 = valueOf (Param::soft);
    s.shape = choiceIndex (valueOf (Param::shape));
    s.outputDb = valueOf (Param::output);
    s.mix01 = valueOf (Param::mix);
    s.drums = on (Param::drum);
    s.punchDb = valueOf (Param::punch);
    s.attackMs = valueOf (Param::attack);
    s.bodyDb = valueOf (Param::body);
    s.releaseMs = valueOf (Param::release);
    s.link01 = valueOf (Param::link);
    s.midSide = on (Param::ms);
    s.oversamplingChoice = choiceIndex (valueOf (Param::os));
    s.match = on (Param::match);
    s.delta = on (Param::delta);
    s.bypass = on (Param::bypass);
    s.masterEngine = on (Param::engine);
    s.glue01 = valueOf (Param::glue);
    // Fills the nested ToneSettings that designs the tone chain.
    s.tone.balance = valueOf (Param::balance);
    s.tone.lowDb = valueOf (Param::lowg);
    s.tone.midDb = valueOf (Param::midg);
    s.tone.highDb = valueOf (Param::highg);
    s.tone.air = valueOf (Param::air);
    s.width01 = valueOf (Param::width);
    s.clipShareDb = valueOf (Param::clipshare);
    return s;
}

inline ChainSettings chainSettingsFrom (const ParameterValues& values) noexcept
{
    // Each Param's enum value is its index into the array.
    return chainSettingsFrom ([&values] (Param p) { return values[(size_t) p]; });
}
} // namespace orvan
