#pragma once

#include "data/BitmapInfoHeader.h"

#include <cstdint>

// The records and codes of the AVI file service, laid out as the published
// format and the classic platform headers lay them out (little-endian, 32-bit
// fields), so that byte counts such as the 204-byte stream description and the
// 1064-byte format block hold here too.

using HRESULT = std::int32_t;
using FOURCC = std::uint32_t;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d)
{
    return FOURCC(std::uint8_t(a)) | (FOURCC(std::uint8_t(b)) << 8) | (FOURCC(std::uint8_t(c)) << 16) |
           (FOURCC(std::uint8_t(d)) << 24);
}

constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr FOURCC kHandlerFullFrames = MakeFourCC('D', 'I', 'B', ' ');
constexpr FOURCC kHandlerRle8 = MakeFourCC('m', 'r', 'l', 'e');

constexpr std::uint32_t OF_WRITE = 0x0001;
constexpr std::uint32_t OF_CREATE = 0x1000;
constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;
constexpr std::uint32_t AVICOMPRESSF_VALID = 0x08;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT MakeAviError(int code)
{
    return HRESULT(0x80044000u + std::uint32_t(code));
}
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviError(101);
constexpr HRESULT AVIERR_BADFORMAT = MakeAviError(102);
constexpr HRESULT AVIERR_MEMORY = MakeAviError(103);
constexpr HRESULT AVIERR_BADPARAM = MakeAviError(106);
constexpr HRESULT AVIERR_FILEWRITE = MakeAviError(109);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviError(110);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MakeAviError(113);
constexpr HRESULT AVIERR_USERABORT = MakeAviError(198);

#pragma pack(push, 1)

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct RECT {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct AVISTREAMINFOW {
    FOURCC fccType;
    FOURCC fccHandler;
    std::uint32_t dwFlags;
    std::uint32_t dwCaps;
    std::uint16_t wPriority;
    std::uint16_t wLanguage;
    std::uint32_t dwScale;
    std::uint32_t dwRate;
    std::uint32_t dwStart;
    std::uint32_t dwLength;
    std::uint32_t dwInitialFrames;
    std::uint32_t dwSuggestedBufferSize;
    std::uint32_t dwQuality;
    std::uint32_t dwSampleSize;
    RECT rcFrame;
    std::uint32_t dwEditCount;
    std::uint32_t dwFormatChangeCount;
    char16_t szName[64];
};
static_assert(sizeof(AVISTREAMINFOW) == 204);

// The pointer fields of the classic record are kept as 32-bit slots: nothing
// passes a format or parameters through them here.
struct AVICOMPRESSOPTIONS {
    FOURCC fccType;
    FOURCC fccHandler;
    std::uint32_t dwKeyFrameEvery;
    std::uint32_t dwQuality;
    std::uint32_t dwBytesPerSecond;
    std::uint32_t dwFlags;
    std::uint32_t lpFormat;
    std::uint32_t cbFormat;
    std::uint32_t lpParms;
    std::uint32_t cbParms;
    std::uint32_t dwInterleaveEvery;
};
static_assert(sizeof(AVICOMPRESSOPTIONS) == 44);

#pragma pack(pop)

// A frame header with a full colour table: the format block of an 8-bit movie.
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BitmapInfo256) == 1064);
