// The window icon's reader: which entry it picks, what each kind of entry decodes to, and
// that no file, however broken, does more than lose the icon.
#include "Platform/IconFile.h"
#include "Platform/SdlHandles.h"

#include "Support/ResourceFixtures.h"
#include "Support/TempDirectory.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using Pixels = std::vector<std::uint8_t>; // RGBA, rows from the top

// A pattern that tells every pixel and every size apart.
Pixels Pattern(int size, int seed)
{
    Pixels rgba(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
            // The factors 7 and 5 are odd, so although the products wrap at 256, no value repeats
            // within 256 columns or rows. The seed shifts both, which separates images of the same
            // size.
            p[0] = std::uint8_t(x * 7 + seed);
            p[1] = std::uint8_t(y * 5 + seed);
            p[2] = std::uint8_t(x ^ y);
            // Alpha is only ever 0 or 255, so a mask of one bit per pixel can carry it without
            // loss.
            p[3] = std::uint8_t((x + y) % 3 == 0 ? 0 : 255);
        }
    return rgba;
}

// Appends the lowest bytes of the value, least significant first, as ICO and BMP fields need: 1000
// in two bytes becomes E8 03. At most 4 bytes, the width of the value.
void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

std::string PngEntry(int size, const Pixels& rgba)
{
    TempDirectory dir;
    WritePng(dir.Path() / "e.png", size, size, rgba);
    // The bytes are copied into the result before the temporary directory goes out of scope.
    return ReadBytes(dir.Path() / "e.png");
}

// A bitmap entry: the header with the doubled height, then the rows from the bottom, then
// the AND mask (set where the pixel's alpha is 0). Palette entries take their index from
// the red channel.
std::string BitmapEntry(int size, const Pixels& rgba, int bits, bool storeAlpha = true, bool mask = true)
{
    std::string out;
    Put(out, 40, 4);
    Put(out, size, 4);
    // Twice the height, because the field counts the colour rows and the mask rows together.
    Put(out, size * 2, 4);
    Put(out, 1, 2);
    Put(out, bits, 2);
    // Six zero fields fill the header up to its 40 bytes. Among them are the compression, where 0
    // means plain rows, and the number of colours used, where 0 means a full palette of 1 << bits
    // entries.
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // Palette entries are stored as blue, green, red and a zero byte. Index 10 gives blue 30,
    // green 50 and red 110; PaletteColours has to use the same factors.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            Put(out, std::uint32_t(i * 3 % 256) | std::uint32_t(i * 5 % 256) << 8 | std::uint32_t(i * 11 % 256) << 16, 4);
    // Rows are padded to a multiple of 4 bytes: 128 pixels of 1 bit give (128 + 31) / 32 * 4 = 16
    // bytes.
    const std::size_t stride = (std::size_t(size) * bits + 31) / 32 * 4;
    for (int y = size - 1; y >= 0; --y)
    {
        std::string row(stride, '\0');
        for (int x = 0; x < size; ++x)
        {
            const std::uint8_t* p = &rgba[(std::size_t(y) * size + x) * 4];
            if (bits >= 24)
            {
                // Bitmaps hold blue first, the reverse of the RGBA source.
                row[x * (bits / 8)] = char(p[2]);
                row[x * (bits / 8) + 1] = char(p[1]);
                row[x * (bits / 8) + 2] = char(p[0]);
                if (bits == 32)
                    row[x * 4 + 3] = char(storeAlpha ? p[3] : 0);
            }
            else
            {
                // Only the low bits of red fit into the index. The leftmost pixel takes the
                // highest bits of a byte: at 4 bits, pixel 3 starts at bit 12, so it goes into
                // byte 1 with a shift of 8 - 4 - 4 = 0.
                const unsigned index = p[0] & ((1u << bits) - 1);
                const std::size_t bit = std::size_t(x) * bits;
                row[bit / 8] = char(std::uint8_t(row[bit / 8]) | index << (8 - bits - bit % 8));
            }
        }
        out += row;
    }
    const std::size_t maskStride = (std::size_t(size) + 31) / 32 * 4;
    // With mask false the loop doesn't run at all, and the entry ends after its colour rows
    // although the header still claims the doubled height.
    for (int y = size - 1; y >= 0 && mask; --y)
    {
        std::string row(maskStride, '\0');
        // The highest bit is the leftmost pixel: pixel 10 sets 0x80 >> 2 = 0x20 in byte 1.
        for (int x = 0; x < size; ++x)
            if (rgba[(std::size_t(y) * size + x) * 4 + 3] == 0)
                row[x / 8] = char(std::uint8_t(row[x / 8]) | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

// One image for Ico(). Size and bits go into the directory only and need not agree with the header
// inside the data.
struct IcoEntry
{
    int size;
    int bits;
    std::string data;
};

std::string Ico(const std::vector<IcoEntry>& entries)
{
    std::string out;
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, std::uint32_t(entries.size()), 2);
    // The data follows the 6-byte header and one 16-byte record per entry, so with two entries the
    // first image starts at 38. The data must then be appended in the same order as the records.
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const IcoEntry& e : entries)
    {
        // The field is a single byte, and the format writes 256 as 0.
        Put(out, e.size >= 256 ? 0 : e.size, 1);
        Put(out, e.size >= 256 ? 0 : e.size, 1);
        Put(out, 0, 1);
        Put(out, 0, 1);
        Put(out, 1, 2);
        Put(out, e.bits, 2);
        Put(out, std::uint32_t(e.data.size()), 4);
        Put(out, offset, 4);
        offset += std::uint32_t(e.data.size());
    }
    for (const IcoEntry& e : entries)
        out += e.data;
    return out;
}

// The pixels a palette entry decodes to, for the palettes BitmapEntry writes.
Pixels PaletteColours(const Pixels& rgba, int bits)
{
    Pixels out = rgba;
    for (std::size_t i = 0; i < out.size(); i += 4)
    {
        // The same cut to the low bits as in BitmapEntry. Alpha is left as it came, since it
        // travels in the mask and not in the palette.
        const unsigned index = rgba[i] & ((1u << bits) - 1);
        out[i] = std::uint8_t(index * 11 % 256);
        out[i + 1] = std::uint8_t(index * 5 % 256);
        out[i + 2] = std::uint8_t(index * 3 % 256);
    }
    return out;
}

IconFile::Image Decoded(const std::string& bytes, int size = 128)
{
    IconFile::Image image;
    EXPECT_TRUE(IconFile::Decode(bytes, size, image));
    return image;
}
}

TEST(IconFile, PicksThe128EntryWhateverElseTheFileHolds)
{
    // The 8-bit entry of size 128 decodes to palette colours, not to the wanted pixels, so a match
    // shows that the 32-bit PNG was taken although it comes last.
    const Pixels small = Pattern(16, 1), wanted = Pattern(128, 2), large = Pattern(256, 3);
    // Deeper colours first among equals, and PNG or bitmap alike.
    const std::string withPng = Ico({{16, 32, BitmapEntry(16, small, 32)},
                                     {256, 32, PngEntry(256, large)},
                                     {128, 8, BitmapEntry(128, wanted, 8)},
                                     {128, 32, PngEntry(128, wanted)}});
    const IconFile::Image image = Decoded(withPng);
    EXPECT_EQ(image.size, 128);
    EXPECT_EQ(image.rgba, wanted);

    const std::string withBitmap = Ico({{256, 32, BitmapEntry(256, large, 32)}, {128, 32, BitmapEntry(128, wanted, 32)}});
    EXPECT_EQ(Decoded(withBitmap).rgba, wanted);
}

TEST(IconFile, BitmapEntriesOfEveryDepthWithTheirMask)
{
    const Pixels source = Pattern(128, 9);
    Pixels opaque = source;
    for (std::size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    // Equal to the source as it stands, because the pattern has no alpha other than 0 and 255.
    Pixels masked = source; // alpha from the mask: 0 where the source's is 0, else 255
    const struct
    {
        const char* what;
        std::string entry;
        Pixels want;
    } cases[] = {
        {"32 bits with alpha", BitmapEntry(128, source, 32), source},
        {"32 bits, alpha all zero: the mask", BitmapEntry(128, source, 32, false), masked},
        {"32 bits, no alpha and no mask rows: opaque", BitmapEntry(128, source, 32, false, false), opaque},
        {"24 bits and mask", BitmapEntry(128, source, 24), masked},
        {"8 bits", BitmapEntry(128, source, 8), PaletteColours(masked, 8)},
        {"4 bits", BitmapEntry(128, source, 4), PaletteColours(masked, 4)},
        {"1 bit", BitmapEntry(128, source, 1), PaletteColours(masked, 1)},
    };
    for (const auto& c : cases)
    {
        IconFile::Image image;
        // The directory says 32 bits in each case, so the true depth has to come from the bitmap's
        // own header.
        ASSERT_TRUE(IconFile::Decode(Ico({{128, 32, c.entry}}), 128, image)) << c.what;
        EXPECT_EQ(image.rgba, c.want) << c.what;
    }
}

TEST(IconFile, AnotherSizeIsScaledTo128AndLargerOnesComeFirst)
{
    const Pixels half = Pattern(64, 4), big = Pattern(192, 5);
    const IconFile::Image up = Decoded(Ico({{64, 32, BitmapEntry(64, half, 32)}}));
    // Checked with ASSERT, since the loops below index the whole image.
    ASSERT_EQ(up.rgba.size(), 128u * 128 * 4);
    // Each source pixel becomes a block of 2 by 2 with no blending: column 5 of the result is
    // column 2 of the source.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(up.rgba[(std::size_t(y) * 128 + x) * 4 + k], half[(std::size_t(y / 2) * 64 + x / 2) * 4 + k]);

    // 64 short of the size either way: the larger one, scaled down.
    const IconFile::Image down = Decoded(Ico({{64, 32, BitmapEntry(64, half, 32)}, {192, 32, PngEntry(192, big)}}));
    EXPECT_EQ(down.rgba[0], big[0]);
    // The step is 192 / 128 = 1.5, so the last pixel, 127, reads from 190.5 cut down to 190. The +
    // 1 picks the green channel.
    EXPECT_EQ(down.rgba[(127 * 128 + 127) * 4 + 1], big[(190 * 192 + 190) * 4 + 1]);
    // Nearer wins over larger.
    EXPECT_EQ(Decoded(Ico({{64, 32, BitmapEntry(64, half, 32)}, {256, 32, BitmapEntry(256, Pattern(256, 6), 32)}})).rgba,
              up.rgba);
}

TEST(IconFile, AnEntryThatDoesNotDecodeGivesWayToTheNext)
{
    const Pixels fallback = Pattern(128, 6);
    std::string broken = PngEntry(128, Pattern(128, 7));
    // Half a PNG keeps its signature and header but not all of its pixel data, so it is recognised
    // and fails only while decoding.
    broken.resize(broken.size() / 2);
    // The first red value of a pattern is its seed, so 6 comes from the 24-bit fallback and 7
    // would have come from the broken PNG.
    EXPECT_EQ(Decoded(Ico({{128, 32, broken}, {128, 24, BitmapEntry(128, fallback, 24)}})).rgba[0], fallback[0]);
}

TEST(IconFile, TruncatedAndHostileFilesOnlyLoseTheIcon)
{
    const std::string good = Ico({{128, 32, BitmapEntry(128, Pattern(128, 1), 32)}, {64, 32, PngEntry(64, Pattern(64, 2))}});
    // Overwrites a field of the good file, least significant byte first. The type is at 2 and the
    // entry count at 4; records start at 6 and are 16 bytes long, with the data size at + 8 and
    // the offset at + 12.
    const auto patched = [&good](std::size_t at, std::uint32_t value, int bytes) {
        std::string out = good;
        for (int i = 0; i < bytes; ++i)
            out[at + i] = char((value >> (8 * i)) & 0xFF);
        return out;
    };
    std::string bigPng = PngEntry(16, Pattern(16, 3));
    // The sizes follow the 8-byte signature and the chunk's length and name, at 16 and 20. PNG
    // stores the highest byte first, so 0x80 leads.
    for (int i = 0; i < 4; ++i) // width and height in the header: 2^31
        bigPng[16 + i] = bigPng[20 + i] = char(i == 0 ? 0x80 : 0);
    std::string wideBitmap = BitmapEntry(16, Pattern(16, 3), 32);
    wideBitmap[4] = char(0xE8); // 1000 pixels wide: its rows run past the entry
    wideBitmap[5] = char(0x03);
    // Byte 14 of the bitmap header is its depth, a value BitmapEntry isn't asked for elsewhere.
    std::string sixteenBits = BitmapEntry(16, Pattern(16, 3), 32);
    sixteenBits[14] = char(16);
    // Damage to the first record must leave the 64-pixel PNG behind the second one readable. With
    // a count of 900, the records after the second are really image data and have to be passed
    // over. In the last case the header claims 0xFFFF bytes inside an entry of 40.
    const struct
    {
        const char* what;
        std::string bytes;
        bool keepsAnIcon; // a second entry that still reads
    } cases[] = {
        {"nothing", "", false},
        {"a directory only", Ico({}), false},
        {"a cursor", patched(2, 2, 2), false},
        {"more entries than the table holds", patched(4, 900, 2), true},
        {"the first entry's offset past the end", patched(6 + 12, 0xFFFFFFF0u, 4), true},
        {"the first entry's size huge", patched(6 + 8, 0xFFFFFFFFu, 4), true},
        {"both entries past the end", patched(6 + 16 + 12, 0xFFFFFFF0u, 4).replace(6 + 12, 4, "\xF0\xFF\xFF\xFF", 4), false},
        {"a PNG claiming 2^31 pixels a side", Ico({{16, 32, bigPng}}), false},
        {"a bitmap wider than its rows", Ico({{16, 32, wideBitmap}}), false},
        {"a bitmap of 16 bits", Ico({{16, 16, sixteenBits}}), false},
        {"a header larger than the entry", Ico({{16, 32, std::string("\xFF\xFF\x00\x00", 4) + std::string(36, '\0')}}), false},
    };
    for (const auto& c : cases)
    {
        IconFile::Image image;
        EXPECT_EQ(IconFile::Decode(c.bytes, 128, image), c.keepsAnIcon) << c.what;
    }
    // Every cut through the table and the headers, and a sample of those through the pixels.
    for (std::size_t length = 0; length < good.size(); length += length < 160 ? 1 : 997)
    {
        IconFile::Image image;
        IconFile::Decode(std::string_view(good).substr(0, length), 128, image);
    }
}

TEST(IconFile, LoadGivesAWindowIconOrNothing)
{
    TempDirectory dir;
    const Pixels wanted = Pattern(128, 8);
    WriteBytes(dir.Path() / "icon.ico", Ico({{128, 32, PngEntry(128, wanted)}}));
    // A header that promises one entry, with no record behind it. The length is given because the
    // text starts with zero bytes, which would otherwise end the string at once.
    WriteBytes(dir.Path() / "broken.ico", std::string("\0\0\1\0\1\0", 6));
    IconHandle icon = IconFile::Load(dir.EnginePath() + "\\icon.ico", 128);
    ASSERT_NE(icon, nullptr);
    SDL_Surface* surface = ToSdl(icon);
    EXPECT_EQ(surface->w, 128);
    EXPECT_EQ(surface->h, 128);
    // Rows are stepped by the pitch, which is in bytes and may include padding. The pixel compared
    // is column 9 of row 5.
    const std::uint8_t* row = static_cast<const std::uint8_t*>(surface->pixels) + 5 * surface->pitch;
    std::uint8_t r, g, b, a;
    // Reads the channels through the surface's own format, so the test holds for any channel
    // order.
    SDL_GetRGBA(*reinterpret_cast<const std::uint32_t*>(row + 9 * 4), surface->format, &r, &g, &b, &a);
    const std::uint8_t* want = &wanted[(5 * 128 + 9) * 4];
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{want[0], want[1], want[2], want[3]}));
    // The surface belongs to the icon, so it must not be read after this.
    IconFile::Free(icon);
    EXPECT_EQ(IconFile::Load(dir.EnginePath() + "\\broken.ico", 128), nullptr);
    EXPECT_EQ(IconFile::Load(dir.EnginePath() + "\\missing.ico", 128), nullptr);
}
