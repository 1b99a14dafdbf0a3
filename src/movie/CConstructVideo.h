#pragma once

#include "movie/AviFileService.h"
#include "movie/AviTypes.h"

#include <string>

// Writes one movie: asks for the file name and the compressor, opens the file
// with one video stream and a compressing stream stacked on it, and declares
// the frame format once. The caller writes the frames to m_pCompressedStream
// (sample i = frame i, every frame a key frame) and destroys the writer, which
// completes the file. The writer owns the file and the streams, never the frame
// memory.
class CConstructVideo {
public:
    CConstructVideo();
    virtual ~CConstructVideo();
    CConstructVideo(const CConstructVideo&) = delete;
    CConstructVideo& operator=(const CConstructVideo&) = delete;

    // header: a BITMAPINFOHEADER immediately followed by its biClrUsed colours
    // (the format block is biSize + 4 x biClrUsed bytes). True when the file is
    // open and ready for frames; false when the user cancelled the file dialog
    // (silently) or a step failed ("Got an error in ConstructVideo::Create"
    // shown). Whatever was opened is released by the destructor either way.
    bool Create(const BITMAPINFOHEADER* header, int framesPerSecond, int width, int height);

    // Releases the streams and the file, which completes it (the destructor
    // does the same for a writer not closed); safe to call more than once.
    void Close();

    // The folder the file dialog starts in (empty: the platform's choice), and
    // the file chosen in it (empty until one is, also after a Cancel).
    std::string m_strFolder;
    std::string m_strFile;

    AVISTREAMINFOW m_streamInfo;
    PAVIFILE m_pFile = nullptr;
    PAVISTREAM m_pRawStream = nullptr;
    PAVISTREAM m_pCompressedStream = nullptr;
    AVICOMPRESSOPTIONS m_compressOptions;
    AVICOMPRESSOPTIONS* m_pOptionList[1];
    HRESULT m_hResult = AVIERR_OK; // of the last call made through the writer, frame writes included

private:
    bool m_bLibraryStarted = false;
};
