#pragma once

#include "movie/AviTypes.h"
#include "movie/AviWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Our own stand-in for the platform's AVIFile library: the same operations with
// the same arguments and results, writing the file with AviWriter. A file holds
// one video stream; a compressed stream stacked on it either passes 8-bit frames
// through ("Full Frames (Uncompressed)", chunks "00db") or run-length encodes
// them (RLE8, chunks "00dc"). Handles are reference counted as the platform's:
// the file is completed on disk when its last reference (the caller's or a
// stream's) is released. Tests reach into it through AviFileHooks.

class AviFileObject;
class AviStreamObject;
using PAVIFILE = AviFileObject*;
using PAVISTREAM = AviStreamObject*;

void AVIFileInit();
void AVIFileExit();
HRESULT AVIFileOpenW(PAVIFILE* ppfile, const std::string& path, std::uint32_t mode, const void* handler);
HRESULT AVIFileCreateStreamW(PAVIFILE pfile, PAVISTREAM* ppavi, const AVISTREAMINFOW* psi);
// The compressor choice for each stream (through the platform's compressor
// dialog); false when the user cancels.
bool AVISaveOptions(void* owner, std::uint32_t flags, int streams, PAVISTREAM* ppavi,
                    AVICOMPRESSOPTIONS** options);
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource,
                                const AVICOMPRESSOPTIONS* options, const void* handler);
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, std::int32_t position, const void* format,
                           std::int32_t formatSize);
// Frames are written as consecutive samples from 0; anything else is refused.
HRESULT AVIStreamWrite(PAVISTREAM pavi, std::int32_t start, std::int32_t samples, const void* buffer,
                       std::int32_t bufferSize, std::uint32_t flags, std::int32_t* samplesWritten,
                       std::int32_t* bytesWritten);
std::uint32_t AVIStreamRelease(PAVISTREAM pavi);
std::uint32_t AVIFileRelease(PAVIFILE pfile);

// Version of the video run time, major x 256 + minor in the high 16 bits. This
// file service has everything the recorder needs, so it reports 1.10, the
// oldest version the recorder accepts.
std::uint32_t VideoForWindowsVersion();

// Time the last frame written to a stream took, in seconds: run-length encoding
// it (0 for uncompressed frames) and writing it to the file. Zero before the
// first frame or for a null stream.
struct AviFrameTimes {
    double encoding = 0;
    double writing = 0;
};
AviFrameTimes AVIStreamFrameTimes(PAVISTREAM pavi);

// The stand-in's own state.
class AviFileService {
public:
    // AVIFileInit calls not yet matched by AVIFileExit; files are opened only
    // while it is above 0.
    static int InitCount();

    // How the last file released for good was completed: complete is false
    // when its indexes or sizes could not all be written (a full disk), in
    // which case frames at its end may have been given up to make the file
    // readable; frames is what the file holds. The file API itself reports
    // nothing on release, so a caller that must know asks here.
    struct Completion {
        bool complete = true;
        std::uint32_t frames = 0;
    };
    static Completion LastCompletion();
};
