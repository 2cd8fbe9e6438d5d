#include "Core/JsonFile.h"

#include "Platform/PlatformPath.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace OrvaneEngine
{
namespace
{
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
    const std::string native = PlatformPath::ToNativePath(path);
    std::ifstream file(native, std::ios::binary);
    if (!file.is_open())
    {
        error = "cannot open " + path;
        return JsonReadResult::Missing;
    }
    std::string text;
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(native, ec); !ec)
        text.reserve(size);
    char chunk[1 << 16];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (file.bad())
    {
        error = "cannot read " + path;
        return JsonReadResult::Invalid;
    }
    if (!ParseJson(text, document, error))
    {
        error = path + " : " + error;
        return JsonReadResult::Invalid;
    }
    return JsonReadResult::Ok;
}

bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd)
{
    namespace fs = std::filesystem;
    const fs::path target(PlatformPath::ToNativePath(path));
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return false;
        file << document.dump(kJsonIndent);
        if (lineEnd)
            file << '\n';
        file.flush();
        if (!file)
        {
            file.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}
}
