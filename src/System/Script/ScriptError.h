#pragma once

#include "Core/OEException.h"

namespace OrvaneEngine
{
// A script error that was printed where it happened (a failing Initialize): the engine's
// catch points report it without printing it a second time.
struct PrintedScriptError : OEException
{
    using OEException::OEException;
};
}
