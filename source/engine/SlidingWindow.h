#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvan
{
/** The smallest of the last `length` values pushed, in constant time on average: a queue of the
    values that can still become the minimum, oldest first, each larger than the one before it. */
class HeldMinimum
{
public:
    void prepare (int length)
    {
        holdLength = length;
        queue.assign ((size_t) length + 2, Entry {});
        reset();
    }

    void reset() noexcept
    {
        std::fill (queue.begin(), queue.end(), Entry {});
        head = count = 0;
        pushed = 0;
    }

    /** Adds a value; returns the minimum of the window that ends with it. */
    float push (float value) noexcept
    {
        const int size = (int) queue.size();
        auto slot = [size] (int i) { return (size_t) (i >= size ? i - size : i); }; // i < 2 * size
        while (count > 0 && queue[slot (head + count - 1)].value >= value)
            --count;
        queue[slot (head + count)] = { pushed, value };
        ++count;
        while (queue[(size_t) head].index <= pushed - holdLength) // the newest entry always stays
        {
            head = (int) slot (head + 1);
            --count;
        }
        ++pushed;
        return queue[(size_t) head].value;
    }

    /** The smallest value held (1 while nothing is). */
    float minimum() const noexcept { return count > 0 ? queue[(size_t) head].value : 1.0f; }

    /** Pushes n copies of a value no larger than any held: each push leaves only itself. */
    void pushSmallest (float value, int n) noexcept
    {
        if (n <= 0)
            return;
        pushed += n;
        head = 0;
        count = 1;
        queue[0] = { pushed - 1, value };
    }

private:
    struct Entry
    {
        int64_t index = 0;
        float value = 1.0f;
    };

    std::vector<Entry> queue;
    int holdLength = 1, head = 0, count = 0;
    int64_t pushed = 0;
};

/** Mean of the last `length` values pushed, from a window that starts full of `initial`. The sum
    runs in double precision so that it does not drift. */
class MovingAverage
{
public:
    void prepare (int length, float initial)
    {
        values.assign ((size_t) length, initial);
        reset (initial);
    }

    void reset (float initial) noexcept
    {
        std::fill (values.begin(), values.end(), initial);
        sum = (double) initial * (double) values.size();
        slot = 0;
        latest = initial;
        latestRun = (int) values.size();
    }

    /** Adds a value; returns the mean of the window that ends with it. */
    float push (float value) noexcept
    {
        sum += value - values[(size_t) slot];
        values[(size_t) slot] = value;
        if (++slot == (int) values.size())
            slot = 0;
        latestRun = value == latest ? std::min (latestRun + 1, (int) values.size()) : 1;
        latest = value;
        return (float) (sum / (double) values.size());
    }

    /** True when every value in the window is this one. */
    bool holdsOnly (float value) const noexcept { return latestRun == (int) values.size() && latest == value; }

    /** Pushes n copies of the value the window holds only (see holdsOnly); returns the unchanged mean. */
    float pushUnchanged (int n) noexcept
    {
        slot = (int) ((slot + (int64_t) n) % (int64_t) values.size());
        return (float) (sum / (double) values.size());
    }

private:
    std::vector<float> values;
    double sum = 0.0;
    int slot = 0;
    float latest = 0.0f; // the newest value, and how many of the newest values equal it
    int latestRun = 0;
};
/** A limiter's gain path rests at unity when its held required gains, the envelope after them and
    its moving average of the envelope are all exactly 1: a frame that needs no reduction then
    leaves with one unchanging gain. */
inline bool restsAtUnity (const HeldMinimum& required, float envelope, const MovingAverage& average) noexcept
{
    return envelope == 1.0f && required.minimum() == 1.0f && average.holdsOnly (1.0f);
}

/** While resting at unity, what n frames that need no reduction do to both windows; returns their gain. */
inline float pushUnity (HeldMinimum& required, MovingAverage& average, int n) noexcept
{
    required.pushSmallest (1.0f, n);
    return average.pushUnchanged (n);
}
} // namespace orvan
