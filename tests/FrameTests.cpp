#include "TestHelpers.h"
#include "state/Parameters.h"

#include <gtest/gtest.h>

using namespace orvan;
