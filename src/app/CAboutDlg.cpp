#include "app/CAboutDlg.h"

#include "app/CKordaneArt.h"
#include "app/DialogTemplates.h"

#include <QLabel>

CAboutDlg::CAboutDlg(QWidget* parent) : CExTooltipDialog(DialogTemplates::AboutBox(), parent)
{
}

bool CAboutDlg::OnInitDialog()
{
    CExTooltipDialog::OnInitDialog();
    setWindowIcon(CKordaneArt::AppIcon());
    // The picture control takes the size of its picture, as a bitmap control does.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text().isEmpty() && label->pixmap().isNull()) {
            const QPixmap picture = CKordaneArt::AboutPicture();
            label->setPixmap(picture);
            label->resize(picture.size());
            break;
        }
    }
    return true;
}
