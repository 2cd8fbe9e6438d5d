#pragma once

#include <string>

namespace OrvaneTest
{
// The message of the E that call throws; "" when it throws none. Anything else it throws
// goes on and fails the test.
template <typename E, typename Call>
std::string MessageOf(Call&& call)
{
    try
    {
        call();
    }
    catch (const E& e)
    {
        return e.what();
    }
    return "";
}
}
