#include "movie/CConstructVideo.h"

#include "platform/CPlatform.h"

#include <cstring>
#include <string>

CConstructVideo::CConstructVideo()
{
    std::memset(&m_streamInfo, 0, sizeof m_streamInfo);
    std::memset(&m_compressOptions, 0, sizeof m_compressOptions);
    m_pOptionList[0] = &m_compressOptions;
}

CConstructVideo::~CConstructVideo()
{
    Close();
}

void CConstructVideo::Close()
{
    if (m_pRawStream)
        AVIStreamRelease(m_pRawStream);
    if (m_pCompressedStream)
        AVIStreamRelease(m_pCompressedStream);
    if (m_pFile)
        AVIFileRelease(m_pFile);
    if (m_bLibraryStarted)
        AVIFileExit();
    m_pRawStream = nullptr;
    m_pCompressedStream = nullptr;
    m_pFile = nullptr;
    m_bLibraryStarted = false;
}

bool CConstructVideo::Create(const BITMAPINFOHEADER* header, int framesPerSecond, int width, int height)
{
    std::string path = m_strFolder;
    if (!CPlatform::Get().GetSaveFileName("AVI Files (*.avi)|*.avi||", ".avi", path))
        return false;
    m_strFile = path;

    auto fail = [] {
        CPlatform::Get().MessageBox("Got an error in ConstructVideo::Create", MessageIcon::None,
                                    MessageButtons::Ok);
        return false;
    };

    AVIFileInit();
    m_bLibraryStarted = true;
    m_hResult = AVIFileOpenW(&m_pFile, path, OF_WRITE | OF_CREATE, nullptr);
    if (m_hResult != AVIERR_OK)
        return fail();

    std::memset(&m_streamInfo, 0, sizeof m_streamInfo);
    m_streamInfo.fccType = streamtypeVIDEO;
    m_streamInfo.fccHandler = 0;
    m_streamInfo.dwScale = 1;
    m_streamInfo.dwRate = std::uint32_t(framesPerSecond);
    m_streamInfo.dwSuggestedBufferSize = header->biSizeImage;
    m_streamInfo.rcFrame = RECT{0, 0, width, height};
    m_hResult = AVIFileCreateStreamW(m_pFile, &m_pRawStream, &m_streamInfo);
    if (m_hResult != AVIERR_OK)
        return fail();

    std::memset(&m_compressOptions, 0, sizeof m_compressOptions);
    if (!AVISaveOptions(nullptr, 0, 1, &m_pRawStream, m_pOptionList))
        return fail();

    m_hResult = AVIMakeCompressedStream(&m_pCompressedStream, m_pRawStream, &m_compressOptions, nullptr);
    if (m_hResult != AVIERR_OK)
        return fail();

    const std::int32_t formatSize = std::int32_t(header->biSize + 4 * header->biClrUsed);
    m_hResult = AVIStreamSetFormat(m_pCompressedStream, 0, header, formatSize);
    if (m_hResult != AVIERR_OK)
        return fail();
    return true;
}
