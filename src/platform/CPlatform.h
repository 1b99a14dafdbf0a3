#pragma once

#include "data/Colour.h"
#include "data/MessageIcon.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The seam between the program and the window system for everything that asks
// the user something or leaves the program: message boxes, file and colour
// dialogs, the clipboard, the compressor choice, a choice from a list, the
// progress of a long job. CQtPlatform is the real side; the tests'
// CScriptedPlatform answers as a test tells it and records what was shown.
// Texts are UTF-8; paths are in the file system's own byte encoding.

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// What a request for the clipboard's text found.
struct ClipboardText {
    enum class Status {
        Ok,           // text holds the clipboard's plain text (may be empty)
        NoText,       // the clipboard holds no text (nothing, or only an image)
        CannotAttach, // the clipboard could not be reached at all
        GetFailed,    // text was offered but could not be delivered
        Unrecognised, // text was offered only in a form that is not plain text
    };
    Status status = Status::NoText;
    std::string text;
};

// The compressors our movie writer can produce.
enum class VideoCompressor { FullFrames, Rle8 };

class CPlatform {
public:
    virtual ~CPlatform() = default;

    // The process-wide platform; the application or a test installs it first.
    static CPlatform& Get();
    static void Install(CPlatform* platform);
    // The installed platform, or null (for a batch run that puts in its own
    // for a while and then gives the previous one back).
    static CPlatform* Installed();

    virtual MessageAnswer MessageBox(const std::string& text, MessageIcon icon = MessageIcon::None,
                                     MessageButtons buttons = MessageButtons::Ok) = 0;

    // A file-open dialog; false on Cancel. On entry path names the folder the
    // dialog starts in (empty: the platform's choice); on success the file chosen.
    virtual bool GetOpenFileName(std::string& path) = 0;
    // A file-save dialog with a filter such as "AVI Files (*.avi)|*.avi||" and a
    // default extension (".avi"); asks before replacing an existing file. False
    // on Cancel. path on entry and on success as for GetOpenFileName.
    virtual bool GetSaveFileName(const std::string& filter, const std::string& defaultExtension,
                                 std::string& path) = 0;
    // A colour dialog opened on initial; false on Cancel.
    virtual bool ChooseColour(COLORREF initial, COLORREF& chosen) = 0;
    // The movie compressor choice; false on Cancel.
    virtual bool ChooseVideoCompressor(VideoCompressor& chosen) = 0;
    // A small list dialog: label above entries, the first entry selected, OK
    // and Cancel (a double click chooses the entry clicked). False on Cancel
    // or when entries is empty; else chosen is the index of the entry taken.
    virtual bool ChooseFromList(const std::string& caption, const std::string& label,
                                const std::vector<std::string>& entries, std::size_t& chosen) = 0;

    virtual ClipboardText GetClipboardText() = 0;
    // Puts text on the clipboard exactly as given (line ends kept); false if it failed.
    virtual bool SetClipboardText(const std::string& text) = 0;
    // Puts a picture on the clipboard: dib is a BITMAPINFOHEADER followed by
    // bottom-up 24-bit BGR rows, width a multiple of 4. False if it failed.
    virtual bool SetClipboardDib(const std::vector<std::uint8_t>& dib) = 0;

    // A progress window with a Cancel button for a long job that runs on the
    // user-interface thread (a movie's frames, a large file); one at a time.
    // BeginProgress shows it at 0 of maximum with a caption and a label;
    // SetProgress moves it to value and lets a press of Cancel through (so call
    // it after every step); ProgressCancelled says whether Cancel was pressed
    // since BeginProgress; EndProgress closes it. CProgress pairs Begin and End.
    virtual void BeginProgress(const std::string& caption, const std::string& label, int maximum) = 0;
    virtual void SetProgressLabel(const std::string& label) = 0;
    virtual void SetProgress(int value) = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void EndProgress() = 0;
};
