// Counts every heap allocation made while processBlock runs. Built as its own program: operator
// new/delete are replaced here and malloc, calloc and realloc are wrapped at link time; so are
// mutex locks and audio file reads, which the song player's audio path must not make either.
#include "TestHelpers.h"
#include "SongFixture.h"
#include "standalone/SongPlayer.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <cstdlib>
#include <new>

namespace
{
// Only the thread that calls processBlock counts; JUCE's own threads may allocate meanwhile.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };
std::atomic<long> locksAndReads { 0 };

void noteAllocation()
{
    if (counting)
    {
        allocations.fetch_add (1, std::memory_order_relaxed);
        if (std::getenv ("ORVAN_ABORT_ON_ALLOCATION") != nullptr) // to find the caller in a debugger
            std::abort();
    }
}
} // namespace

extern "C"
{
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
    {
        if (counting)
            locksAndReads.fetch_add (1, std::memory_order_relaxed);
        return __real_pthread_mutex_lock (m);
    }
    long __real_sf_readf_float (void*, float*, long);
    long __wrap_sf_readf_float (void* file, float* data, long frames)
    {
        if (counting)
            locksAndReads.fetch_add (1, std::memory_order_relaxed);
        return __real_sf_readf_float (file, data, frames);
    }

    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);

    void* __wrap_malloc (size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }
    void* __wrap_calloc (size_t n, size_t size)
    {
        noteAllocation();
        return __real_calloc (n, size);
    }
    void* __wrap_realloc (void* p, size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }
}

void* operator new (size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size) { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }

using namespace orvan;
using namespace orvan::test;

namespace
{
long allocationsDuring (OrvanProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    allocations = 0;
    counting = true;
    p.processBlock (buffer, midi);
    counting = false;
    return allocations.load();
}

void fill (juce::AudioBuffer<float>& buffer, int seed)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 1.5f * std::sin (0.01f * (float) (i * (ch + 1) + seed)) + ((i + seed) % 97 == 0 ? 1.0f : 0.0f));
}
} // namespace

TEST (Realtime, ProcessBlockNeverAllocates)
{
    struct Step
    {
        const char* id;
        float value;
    };
    // Each step changes one setting; the whole list walks engines, shapes, factors and switches.
    const Step steps[] = {
        { "engine", 0 }, { "shape", 0 }, { "shape", 2 }, { "shape", 3 }, { "os", 1 }, { "os", 3 }, { "os", 0 },
        { "engine", 1 }, { "os", 2 }, { "drum", 1 }, { "punch", 6 }, { "body", -4 }, { "balance", 0.5f },
        { "lowg", 3 }, { "air", 0.8f }, { "width", 1 }, { "match", 1 }, { "delta", 1 }, { "delta", 0 },
        { "bypass", 1 }, { "bypass", 0 }, { "ms", 1 }, { "mix", 0.5f }, { "os", 3 }, { "shape", 1 },
        { "engine", 0 }, { "os", 1 }, { "glue", 0 }, { "ceiling", -6 }, { "drive", 18 }, { "match", 0 },
    };

    for (int channels : { 2, 1 })
    {
        auto p = makeProcessor (48000.0, 512);
        juce::AudioBuffer<float> buffer (channels, 512);
        int seed = 0;
        for (const auto& step : steps)
        {
            setParam (*p, step.id, step.value);
            if (seed % 5 == 0)
                p->resetMeters();
            for (int block = 0; block < 4; ++block)
            {
                fill (buffer, seed++ * 512);
                EXPECT_EQ (allocationsDuring (*p, buffer), 0) << step.id << " = " << step.value << ", " << channels << " channels";
            }
            runMessageLoop();
            p->drainWaveform ([] (const WaveformColumn&) {});
        }

        // A host that sends more than it announced: processed in pieces, still without allocating.
        juce::AudioBuffer<float> oversized (channels, 4 * 512 + 100);
        fill (oversized, seed);
        EXPECT_EQ (allocationsDuring (*p, oversized), 0) << channels << " channels, oversized block";

        // A host that stops processing may reset from its audio thread.
        allocations = 0;
        counting = true;
        p->reset();
        counting = false;
        EXPECT_EQ (allocations.load(), 0) << channels << " channels, reset";
    }
}

TEST (Realtime, LatencyChangeReachesTheHostThroughTheMessageLoop)
{
    auto p = makeProcessor (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    fill (buffer, 0);
    setParam (*p, ParamID::os, 3.0f);
    EXPECT_EQ (allocationsDuring (*p, buffer), 0);
    EXPECT_EQ (p->getLatencySamples(), 240 + 74 + p->getOversamplerLatency (autoOversamplingSlot)); // not inside the callback

    // The asynchronous update brings the change to the host; wait for it (bounded), as a host's loop would run.
    const auto expected = 240 + 74 + p->getOversamplerLatency (3);
    for (int attempt = 0; attempt < 400 && p->getLatencySamples() != expected; ++attempt)
    {
        runMessageLoop();
        juce::Thread::sleep (5);
    }
    EXPECT_EQ (p->getLatencySamples(), expected);
}

TEST (Realtime, AnIdleProcessorWakesNothing)
{
    // Many instances sit in a session: with no latency change to hand over, nothing is posted to
    // the message thread, however long the audio runs (and a settings change that moves no latency
    // posts nothing either).
    auto p = makeProcessor (48000.0, 512);
    runMessageLoop();
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 50; ++block)
    {
        fill (buffer, block * 512);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        if (block == 20)
            setParam (*p, ParamID::drive, 6.0f);
        EXPECT_FALSE (p->isUpdatePending()) << block;
    }
}

// Playing a song, seeking and looping read only memory the loader filled: no allocation, no lock,
// no file read on the audio thread.
TEST (Realtime, PlayingASongNeitherAllocatesNorLocksNorReads)
{
    auto p = makeProcessor (48000.0, 512);
    const auto song = songInMemory (48000, [] (int i) { return 0.5f * std::sin (0.02f * (float) i); });
    player::SongPlayer songPlayer;
    songPlayer.setSong (song);
    songPlayer.setSource (player::Source::song);
    p->setInputFeed (&songPlayer);
    songPlayer.play();

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 120; ++block)
    {
        if (block == 10)
            songPlayer.seek (30000);
        if (block == 20)
        {
            songPlayer.setLoop (40000, 44000);
            songPlayer.setLooping (true);
        }
        if (block == 60)
            p->setComparingOriginal (true);
        locksAndReads = 0;
        EXPECT_EQ (allocationsDuring (*p, buffer), 0) << block;
        EXPECT_EQ (locksAndReads.load(), 0) << block;
    }
    EXPECT_TRUE (songPlayer.isPlaying());
    p->setInputFeed (nullptr);
}

TEST (Realtime, CounterSeesAllocations)
{
    // The counter itself works: a vector allocation inside the counted region is seen.
    allocations = 0;
    counting = true;
    std::vector<float> v (1000);
    void* raw = std::malloc (16);
    counting = false;
    std::free (raw);
    EXPECT_GE (allocations.load(), 2);

    // And the lock counter sees a lock.
    std::mutex m;
    locksAndReads = 0;
    counting = true;
    m.lock();
    counting = false;
    m.unlock();
    EXPECT_EQ (locksAndReads.load(), 1);
}
