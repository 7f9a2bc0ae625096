#pragma once

#include "engine/Metering.h"

#include <array>

namespace orui
{
/** The editor's copy of the last 760 waveform columns; the write position always points at the oldest. */
class WaveformHistory
{
public:
    static constexpr int length = 760;

    void push (const orvan::WaveformColumn& column) noexcept
    {
        columns[(size_t) write] = column;
        write = (write + 1) % length;
    }

    /** Column i counted from the oldest (0) to the newest (length - 1). */
    const orvan::WaveformColumn& fromOldest (int i) const noexcept { return columns[(size_t) ((i + write) % length)]; }

    int writePosition() const noexcept { return write; }

    void clear() noexcept
    {
        columns.fill ({});
        write = 0;
    }

private:
    std::array<orvan::WaveformColumn, length> columns {};
    int write = 0;
};
} // namespace orui
