/*
 * Keeps the three built-in Poppins typefaces in one instance, made on first request and shared by
 * the whole process. getInstance returns the published pointer without locking once it exists, and
 * otherwise builds it under a lock. The destructor unpublishes the pointer only when it is its
 * own.
 */
#include "ui/SharedGfx.h"

#include "BinaryData.h"

namespace zel
{
namespace
{
    juce::Typeface::Ptr typefaceFrom (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
} // namespace

std::atomic<SharedGfx*> SharedGfx::instance { nullptr };

SharedGfx::SharedGfx()
    : regular (typefaceFrom (OrvanBinary::Poppins_400Regular_ttf, OrvanBinary::Poppins_400Regular_ttfSize)),
      medium (typefaceFrom (OrvanBinary::Poppins_500Medium_ttf, OrvanBinary::Poppins_500Medium_ttfSize)),
      bold (typefaceFrom (OrvanBinary::Poppins_700Bold_ttf, OrvanBinary::Poppins_700Bold_ttfSize))
{
}

SharedGfx::~SharedGfx()
{
    auto* self = this;
    // Clears the shared pointer only if it still points here; otherwise the pointer is left
    // untouched.
    instance.compare_exchange_strong (self, nullptr);
}

SharedGfx* SharedGfx::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    static juce::CriticalSection creationLock;
    // The flag catches re-entry from the same thread while the constructor runs.
    // juce::CriticalSection is re-entrant, so the lock alone would not stop it.
    static bool building = false;
    const juce::ScopedLock lock (creationLock);
    // Checked again under the lock, since another thread may have built the instance between the
    // first load and taking the lock.
    if (auto* existing = instance.load())
        return existing;
    if (building) // a typeface being made asked for the fonts again
        return nullptr;

    building = true;
    auto* created = new SharedGfx();
    // Published only after all three typefaces exist, so a lock-free reader never gets a
    // half-built instance.
    instance.exchange (created);
    building = false;
    return created;
}
} // namespace zel
