/*
 * Turns the bytes of an icon file into one square RGBA image and, for Load, into an SDL surface.
 * Decode reads the directory into a list of entries, sorts them by how well they suit the wanted
 * size, and tries each in turn with DecodePng or DecodeBitmap until one succeeds; Scale then fits
 * the result. Every length and offset comes from the file, so ranges are checked before the bytes
 * behind them are read.
 */
#include "Platform/IconFile.h"

#include "Platform/PlatformFile.h"
#include "Platform/SdlHandles.h"
#include "Platform/SoilLock.h"

#include <SDL.h>
#include <SOIL/SOIL.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace OrvaneEngine::IconFile
{
namespace
{
// No icon entry is larger; anything claiming more is refused before it is allocated.
constexpr std::uint32_t kMaxSide = 1024;
constexpr std::uint16_t kIconType = 1;
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads 1 to 4 bytes, low byte first: 28 01 (hex) gives 0x0128, or 296. The range is not checked
// here, so callers must have done it. Without the cast to unsigned char, bytes from 0x80 up could
// be sign-extended and spoil the higher bits.
std::uint32_t Little(std::string_view bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// PNG stores its numbers high byte first, so 00 00 01 00 gives 256. The range is the caller's to
// check, as with Little.
std::uint32_t Big32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
};

bool DecodePng(std::string_view data, Decoded& out)
{
    // The header's size is checked first: the library would allocate whatever it says.
    if (data.size() < 33 || data.size() > std::size_t(std::numeric_limits<int>::max()) || std::memcmp(data.data(), kPngSignature, 8) != 0 || data.substr(12, 4) != "IHDR")
        return false;
    // The 33 bytes required above are the 8-byte signature and the whole 25-byte IHDR chunk, so
    // both sizes can be read here.
    const std::uint32_t width = Big32(data, 16);
    const std::uint32_t height = Big32(data, 20);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return false;
    int w = 0, h = 0, channels = 0;
    // Declared before pixels on purpose: locals are destroyed in reverse order, so the image is
    // also freed while the lock is held.
    std::lock_guard<std::mutex> lock(SoilLock());
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> pixels(
        SOIL_load_image_from_memory(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                                    &w, &h, &channels, SOIL_LOAD_RGBA),
        [](unsigned char* p) { SOIL_free_image_data(p); });
    // The size limit was applied to the header's numbers, so an image that comes out at another
    // size is refused.
    if (!pixels || w != static_cast<int>(width) || h != static_cast<int>(height))
        return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels.get(), pixels.get() + std::size_t(w) * h * 4);
    return true;
}

bool DecodeBitmap(std::string_view data, Decoded& out)
{
    if (data.size() < kBitmapHeaderSize)
        return false;
    const std::uint32_t headerSize = Little(data, 0, 4);
    const std::int32_t width = static_cast<std::int32_t>(Little(data, 4, 4));
    const std::int32_t doubleHeight = static_cast<std::int32_t>(Little(data, 8, 4));
    const std::uint32_t bits = Little(data, 14, 2);
    const std::uint32_t compression = Little(data, 16, 4);
    std::uint32_t coloursUsed = Little(data, 32, 4);
    // The height counts the colour rows and the mask rows.
    if (headerSize < kBitmapHeaderSize || headerSize > data.size() || compression != 0 || width <= 0 ||
        doubleHeight <= 0 || doubleHeight % 2 != 0 || std::uint32_t(width) > kMaxSide ||
        std::uint32_t(doubleHeight / 2) > kMaxSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const std::size_t w = std::size_t(width);
    const std::size_t h = std::size_t(doubleHeight / 2);
    std::size_t paletteSize = 0;
    if (bits <= 8)
    {
        const std::uint32_t most = 1u << bits;
        // A count of zero, or one too large for the depth, means the full table: 16 colours at 4
        // bits. Each colour takes 4 bytes.
        paletteSize = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    }
    const std::size_t palette = headerSize;
    const std::size_t pixels = palette + paletteSize * 4;
    // Rows are padded to a multiple of 4 bytes. At 24 bits and width 5, 120 bits round up to 4
    // words, or 16 bytes; the mask row, at one bit a pixel, takes 4 bytes.
    const std::size_t stride = (w * bits + 31) / 32 * 4;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    const std::size_t mask = pixels + stride * h;
    // `mask` is also the end of the colour rows, so this one test covers the header, the palette
    // and every colour read in the loop below.
    if (mask > data.size())
        return false;
    // Files without their mask rows are common enough: everything is opaque then.
    const bool hasMask = mask + maskStride * h <= data.size();

    out.width = int(w);
    out.height = int(h);
    out.rgba.assign(w * h * 4, 0);
    bool anyAlpha = false;
    for (std::size_t y = 0; y < h; ++y)
    {
        const std::size_t row = pixels + (h - 1 - y) * stride; // stored from the bottom
        for (std::size_t x = 0; x < w; ++x)
        {
            std::uint8_t* p = &out.rgba[(y * w + x) * 4];
            std::uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bits >= 24)
            {
                const std::size_t at = row + x * (bits / 8);
                b = Little(data, at, 1);
                g = Little(data, at + 1, 1);
                r = Little(data, at + 2, 1);
                if (bits == 32)
                {
                    a = Little(data, at + 3, 1);
                    anyAlpha |= a != 0;
                }
            }
            else
            {
                // The leftmost pixel sits in a byte's high bits. At 4 bits, x = 2 starts at bit 8
                // and shifts the second byte by 4 for its high half; x = 3 starts at bit 12 and
                // shifts by 0 for the low half.
                const std::size_t bit = x * bits;
                const std::uint32_t byte = Little(data, row + bit / 8, 1);
                const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A short palette may not reach the index; such a pixel stays opaque black.
                if (index < paletteSize)
                {
                    b = Little(data, palette + index * 4, 1);
                    g = Little(data, palette + index * 4 + 1, 1);
                    r = Little(data, palette + index * 4 + 2, 1);
                }
            }
            p[0] = std::uint8_t(r);
            p[1] = std::uint8_t(g);
            p[2] = std::uint8_t(b);
            p[3] = std::uint8_t(a);
        }
    }
    // A 32-bit entry carries its own alpha; older ones, or one whose alpha is all zero,
    // take transparency from the mask (a set bit is transparent).
    if (bits == 32 && anyAlpha)
        return true;
    for (std::size_t y = 0; y < h && hasMask; ++y)
    {
        const std::size_t row = mask + (h - 1 - y) * maskStride;
        for (std::size_t x = 0; x < w; ++x)
        {
            // The mask is also stored high bit first: x = 10 is in the row's second byte, shifted
            // by 5.
            const bool transparent = (Little(data, row + x / 8, 1) >> (7 - x % 8)) & 1;
            out.rgba[(y * w + x) * 4 + 3] = transparent ? 0 : 255;
        }
    }
    // All alpha was zero and there is no mask to replace it, so without this the icon would be
    // invisible. Other depths already got 255 in the first loop.
    if (!hasMask && bits == 32)
        for (std::size_t i = 3; i < out.rgba.size(); i += 4)
            out.rgba[i] = 255;
    return true;
}

// The sizes and depth are the directory's claims and serve only for ranking; the decoders take the
// real ones from the data. `data` is a view into the bytes given to Decode and must not outlive
// them.
struct Entry
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bits;
    std::string_view data;
};

// Nearest first; of two as near, the larger (scaled down), then the deeper colours.
bool Before(const Entry& a, const Entry& b, std::uint32_t size)
{
    // Doubling the gap leaves room for the tie rule: for size 32, a side of 48 scores 32 and a
    // side of 16 scores 33, so the larger wins, while an exact match scores 0.
    const auto distance = [size](const Entry& e) {
        const std::uint32_t side = std::max(e.width, e.height);
        return side >= size ? std::uint64_t(side - size) * 2 : std::uint64_t(size - side) * 2 + 1;
    };
    if (distance(a) != distance(b))
        return distance(a) < distance(b);
    return a.bits > b.bits;
}

void Scale(const Decoded& from, int size, Image& image)
{
    image.size = size;
    image.rgba.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Takes the nearest source pixel at or before the exact place: from 48 to 32, x = 31
            // reads column 46. As x is below size, the result stays inside the source. Images that
            // are not square are stretched.
            const std::size_t sx = std::size_t(x) * from.width / size;
            const std::size_t sy = std::size_t(y) * from.height / size;
            std::memcpy(&image.rgba[(std::size_t(y) * size + x) * 4], &from.rgba[(sy * from.width + sx) * 4], 4);
        }
}
}

bool Decode(std::string_view bytes, int size, Image& image)
{
    if (size <= 0 || std::uint32_t(size) > kMaxSide || bytes.size() < kDirectorySize ||
        Little(bytes, 0, 2) != 0 || Little(bytes, 2, 2) != kIconType)
        return false;
    const std::size_t count = Little(bytes, 4, 2);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = kDirectorySize + i * kEntrySize;
        if (at + kEntrySize > bytes.size())
            break; // a truncated table keeps the entries it has
        const std::uint32_t length = Little(bytes, at + 8, 4);
        const std::uint32_t offset = Little(bytes, at + 12, 4);
        // The first test keeps the subtraction from wrapping, and subtracting avoids a sum of
        // offset and length that could overflow.
        if (offset > bytes.size() || length > bytes.size() - offset)
            continue;
        // The size is one byte, so 256 does not fit and is stored as 0.
        const std::uint32_t w = Little(bytes, at, 1);
        const std::uint32_t h = Little(bytes, at + 1, 1);
        entries.push_back({w == 0 ? 256u : w, h == 0 ? 256u : h, Little(bytes, at + 6, 2), bytes.substr(offset, length)});
    }
    // The sort is stable, so entries that rank equal are tried in the file's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [size](const Entry& a, const Entry& b) { return Before(a, b, std::uint32_t(size)); });
    for (const Entry& entry : entries)
    {
        Decoded decoded;
        // The kind is told by the data's own signature, since the directory does not give it.
        const bool png = entry.data.size() >= 8 && std::memcmp(entry.data.data(), kPngSignature, 8) == 0;
        if (png ? DecodePng(entry.data, decoded) : DecodeBitmap(entry.data, decoded))
        {
            Scale(decoded, size, image);
            return true;
        }
    }
    return false;
}

IconHandle Load(const std::string& path, int size)
{
    std::string bytes, error;
    Image image;
    if (PlatformFile::ReadFile(path, bytes, error) != PlatformFile::ReadResult::Ok || !Decode(bytes, size, image))
        return nullptr;
    // RGBA32 means the bytes R, G, B, A in memory order on any machine, the same layout as Image,
    // so rows can be copied as they are.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    SDL_LockSurface(surface);
    // Copied row by row because SDL may pad its rows, making pitch larger than size * 4.
    for (int y = 0; y < size; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch,
                    &image.rgba[std::size_t(y) * size * 4], std::size_t(size) * 4);
    SDL_UnlockSurface(surface);
    return FromSdl(surface);
}

void Free(IconHandle icon)
{
    if (icon != nullptr)
        SDL_FreeSurface(ToSdl(icon));
}
}
