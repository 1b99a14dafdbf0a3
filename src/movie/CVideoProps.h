#pragma once

#include "movie/MovieAxis.h"
#include "platform/CExTooltipDialog.h"

// The "Movie properties" dialog (template 130): frame rate, frames in one full
// turn and the axis to turn about. A new object starts at 120 frames, 25 frames
// a second and axis "Y"; nothing is remembered between recordings.
class CVideoProps : public CExTooltipDialog {
    Q_OBJECT
public:
    explicit CVideoProps(QWidget* parent = nullptr);
    ~CVideoProps() override;

    static const CDialogTemplate& Template();

    struct HelpText {
        int id;
        const char* text;
    };
    // The tips of the four controls, in the order they are registered.
    static const HelpText kHelpTexts[4];

    int m_nFramesPer360 = 120; // edit 1015, 10 to 1440
    int m_nFrameRate = 25;     // edit 1014, 4 to 60
    int m_nAxis = 0;           // radio group 1016 ("Y") / 1017 ("Z")

    // The axis the radio group names.
    MovieAxis Axis() const { return m_nAxis == 0 ? MovieAxis::AngleY : MovieAxis::AngleX; }

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
};
