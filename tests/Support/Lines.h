#pragma once

#include <string>
#include <vector>

namespace OrvaneTest
{
// What the tests' logs collect and compare: one line per thing seen, in order.
using Lines = std::vector<std::string>;
}
