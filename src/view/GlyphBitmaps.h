#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Monochrome bitmaps of characters, rasterised from the DejaVu font that the
// set-up installs, in the layout that glBitmap takes: rows bottom-up, most
// significant bit first, each row padded to a whole byte. The character codes
// 0 to 254 (Latin-1) are rasterised once per process and compiled into display
// lists; every other character is rasterised from the same font at the same
// size when first drawn. Control codes get blank glyphs that do not move the pen.
class GlyphBitmaps {
public:
    struct Glyph {
        int width = 0;
        int height = 0;
        float xOrigin = 0.0f; // pen position measured from the bitmap's lower-left corner
        float yOrigin = 0.0f;
        float advance = 0.0f;
        std::vector<std::uint8_t> bits;
    };

    static constexpr int kGlyphCount = 255;
    // Characters outside the lists kept at most; a full cache is emptied.
    static constexpr std::size_t kMaxCachedGlyphs = 1024;

    // The glyphs of the lists, or an empty list when no font could be loaded.
    // Needs a QGuiApplication (any platform, the offscreen one too: the font
    // comes from its file, not from a window); the first call rasterises, later
    // calls share the result.
    static const std::vector<Glyph>& Get();
    // The glyph of any character, rasterised on first use and cached. A
    // character the font does not have gets the font's replacement character
    // (U+FFFD), or '?' when it lacks that too. Null when no font could be loaded.
    // Safe from any thread; a glyph handed out stays valid while it is held.
    static std::shared_ptr<const Glyph> Lookup(char32_t code);

    // The width in pixels of UTF-8 text as DrawText draws it: the sum of the
    // characters' advances (0 for empty text or no font).
    static float TextWidth(std::string_view text);

    // The longest start of UTF-8 text that fits width pixels as DrawText draws
    // it: the text itself when it fits, else whole characters followed by an
    // ellipsis ("…"); empty when not even the ellipsis fits.
    static std::string Elide(std::string_view text, float width);

    // With a GL context current: compiles the glyphs into display lists of 255
    // consecutive free names, searched from base on in blocks of 256 (base is
    // moved to the block used). True when every list was made without a GL error.
    static bool BuildLists(int& base);
    // Draws UTF-8 text at model coordinates, Latin-1 characters from the lists
    // at base and the others with their own glyphs (invalid bytes as U+FFFD);
    // with ready false only the raster position is set (as the lists would
    // leave it unused).
    static void DrawText(int base, bool ready, float x, float y, float z, std::string_view text);
};
