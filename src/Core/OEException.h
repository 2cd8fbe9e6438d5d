#pragma once

#include <exception>
#include <string>

namespace OrvaneEngine
{
// The exception engine code raises itself.
struct OEException : public std::exception
{
    enum OEEXCEPTION : int
    {
        SCRIPT_ERROR = 2, // a Lua callback failed
        NOT_FOUND = 4     // a look-up, file or component operation failed
    };

    OEException(OEEXCEPTION code, const std::string& message) : m_code(code), m_message(message) {}

    const char* what() const noexcept override { return m_message.c_str(); }
    OEEXCEPTION code() const { return m_code; }

private:
    OEEXCEPTION m_code;
    std::string m_message;
};
}
