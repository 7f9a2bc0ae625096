#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace zel
{
/** The process-wide typefaces: Poppins Regular, Medium and Bold, made once from the built-in font
    files and kept until JUCE shuts down. */
class SharedGfx : public juce::DeletedAtShutdown
{
public:
    ~SharedGfx() override;

    /** The instance, created on first use; null only for a request made while it is being built. */
    static SharedGfx* getInstance();

    const juce::Typeface::Ptr regular, medium, bold;

private:
    SharedGfx();

    static std::atomic<SharedGfx*> instance;

    JUCE_DECLARE_NON_COPYABLE (SharedGfx)
};
} // namespace zel
