#include "Core/JsonFile.h"

#include "Platform/PlatformFile.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <iostream>
#include <utility>

namespace OrvaneEngine
{
namespace
{
std::string Replaced(const std::string& text)
{
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool IsUtf8(const std::string& text)
{
    try
    {
        (void)json(text).dump();
        return true;
    }
    catch (const json::type_error&)
    {
        return false;
    }
}

// One line for every key and string below value that is not UTF-8, named by its JSON pointer.
void ReportInvalidText(const json& value, const std::string& pointer, const std::string& where)
{
    auto report = [&](const std::string& entry, const char* what) {
        std::cout << where << " : " << Replaced(entry) << what << " is not UTF-8; written with replacement characters"
                  << std::endl;
    };
    if (value.is_string())
    {
        if (!IsUtf8(value.get_ref<const std::string&>()))
            report(pointer.empty() ? "/" : pointer, "");
        return;
    }
    if (value.is_object())
    {
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            const std::string child = pointer + "/" + it.key();
            if (!IsUtf8(it.key()))
                report(child, ", a key,");
            ReportInvalidText(it.value(), child, where);
        }
        return;
    }
    if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i)
            ReportInvalidText(value[i], pointer + "/" + std::to_string(i), where);
}

using Utf8Fault = std::pair<std::size_t, const char*>;

// The first NUL byte or byte that breaks UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), with what is wrong there; npos when there is none.
Utf8Fault FirstBadByte(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < size && bytes[i] >= low && bytes[i] <= high;
    };
    for (std::size_t i = 0; i < size;)
    {
        const unsigned char b = bytes[i];
        if (b == 0)
            return {i, "holds a NUL byte"};
        std::size_t length = 0;
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = continuation(i + 1) ? 2 : 0;
        else if (b >= 0xE0 && b <= 0xEF)
        {
            const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = b == 0xED ? 0x9F : 0xBF;
            length = continuation(i + 1, low, high) && continuation(i + 2) ? 3 : 0;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
            length = continuation(i + 1, low, high) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
        }
        if (length == 0)
            return {i, "is not valid UTF-8"};
        i += length;
    }
    return {std::string_view::npos, nullptr};
}

// The parser's message with its "last read" token cut short: an unterminated string makes
// that token the rest of the file. The token holds no raw control or invalid bytes.
std::string ShortParseMessage(std::string message, const std::string& token)
{
    constexpr std::size_t kKept = 40;
    if (token.size() <= kKept)
        return message;
    std::size_t cut = kKept;
    while (cut > 0 && (static_cast<unsigned char>(token[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    const std::size_t at = message.find(token);
    if (at != std::string::npos)
        message.replace(at, token.size(), token.substr(0, cut) + "...");
    return message;
}

// The library's own document builder behind the depth check, so that the document is
// built in the one pass that checks it.
class CheckedBuilder
{
public:
    explicit CheckedBuilder(json& document) : m_dom(document) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(json::number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(json::number_float_t value, const std::string& text) { return m_dom.number_float(value, text); }
    bool string(std::string& value) { return m_dom.string(value); }
    bool binary(json::binary_t& value) { return m_dom.binary(value); }
    bool start_object(std::size_t size) { return Enter() && m_dom.start_object(size); }
    bool key(std::string& name) { return m_dom.key(name); }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return Enter() && m_dom.start_array(size); }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const json::exception& e)
    {
        m_parseErrorAt = position;
        return Refuse(ShortParseMessage(e.what(), token));
    }

    const std::string& Fault() const { return m_fault; }
    // How far the parser read before its error; 0 when the refusal is not a syntax error.
    std::size_t ParseErrorAt() const { return m_parseErrorAt; }

private:
    bool Enter()
    {
        if (++m_depth > kMaxJsonDepth)
            return Refuse("is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return true;
    }
    bool Refuse(std::string fault)
    {
        m_fault = std::move(fault);
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<json> m_dom;
    unsigned m_depth = 0;
    std::string m_fault;
    std::size_t m_parseErrorAt = 0;
};
}

bool ParseJson(std::string_view text, json& document, std::string& error)
{
    json parsed;
    CheckedBuilder builder(parsed);
    const bool ok = json::sax_parse(text.data(), text.data() + text.size(), &builder);
    // The parser stops at a NUL byte as at the end and takes any byte inside a string it
    // has not reached; name such a byte rather than the error it leads to.
    if (ok && std::memchr(text.data(), 0, text.size()) == nullptr)
    {
        document = std::move(parsed);
        return true;
    }
    const auto [at, fault] = FirstBadByte(text);
    if (fault && (ok || at < builder.ParseErrorAt()))
        error = std::string(fault) + " at byte " + std::to_string(at);
    else
        error = builder.Fault();
    return false;
}

JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error)
{
    std::string text;
    switch (PlatformFile::ReadFile(path, text, error))
    {
    case PlatformFile::ReadResult::Ok:
        break;
    case PlatformFile::ReadResult::Missing:
        error = path + " : " + error;
        return JsonReadResult::Missing;
    case PlatformFile::ReadResult::Folder:
    case PlatformFile::ReadResult::Unreadable:
        error = path + " : " + error;
        return JsonReadResult::Unreadable;
    }
    if (!ParseJson(text, document, error))
    {
        error = path + " : " + error;
        return JsonReadResult::Invalid;
    }
    return JsonReadResult::Ok;
}

std::string DumpJson(const json& document, bool lineEnd, const std::string& where, int indent)
{
    std::string text;
    try
    {
        text = document.dump(indent);
    }
    catch (const json::type_error&) // the one a dump raises: text that is not UTF-8
    {
        ReportInvalidText(document, "", where);
        text = document.dump(indent, ' ', false, json::error_handler_t::replace);
    }
    if (lineEnd)
        text += '\n';
    return text;
}

bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd, std::string* error, int indent)
{
    std::string reason;
    const bool written = PlatformFile::ReplaceFile(path, DumpJson(document, lineEnd, path, indent), reason);
    if (!written && error)
        *error = reason;
    return written;
}
}
