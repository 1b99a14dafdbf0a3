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
    // QGuiApplication; the first call rasterises, later calls share the result.
    static const std::vector<Glyph>& Get();
};
