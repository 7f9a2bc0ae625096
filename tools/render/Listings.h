#pragma once

#include <ostream>

namespace orvan::render
{
/** --list-presets: the factory presets by name, then the user's preset files by path. */
void listPresets (std::ostream& out);

/** --list-params: each parameter's ID, name, range or choices and default, one per line. */
void listParams (std::ostream& out);
} // namespace orvan::render
