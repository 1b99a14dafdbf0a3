#pragma once

#include <cstdint>
#include <vector>

// Monochrome bitmaps of the character codes 0 to 254 (Latin-1), rasterised once
// per process from the DejaVu font that the set-up installs, in the layout that
// glBitmap takes: rows bottom-up, most significant bit first, each row padded to
// a whole byte. Control codes get blank glyphs that do not move the pen.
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

    // The glyphs, or an empty list when no font could be loaded. Needs a
    // QGuiApplication (any platform, the offscreen one too: the font comes from
    // its file, not from a window); the first call rasterises, later calls share
    // the result.
    static const std::vector<Glyph>& Get();

    // With a GL context current: compiles the glyphs into display lists of 255
    // consecutive free names, searched from base on in blocks of 256 (base is
    // moved to the block used). True when every list was made without a GL error.
    static bool BuildLists(int& base);
    // Draws text at model coordinates from the lists at base; with ready false
    // only the raster position is set (as the lists would leave it unused).
    static void DrawText(int base, bool ready, float x, float y, float z, const char* text);
};
