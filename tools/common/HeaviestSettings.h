#pragma once

class OrvanProcessor;

namespace orvan
{
/** Every stage at work, at 8x oversampling: the heaviest load the processor can be given (the
    benchmark's and the real-time checks' worst case). */
void applyHeaviestSettings (OrvanProcessor& processor);
} // namespace orvan
