#pragma once
// The main window for the export tests: the user's answers as in
// TAnsweredForm, links "opened" only into a list (no desktop program ever
// starts), and the picture file name answered by the test.
#include "AnsweredForm.h"

#include <QList>
#include <QUrl>

namespace orvapp {

class TExportForm : public TAnsweredForm
{
public:
    QList<QUrl> OpenedUrls;
    bool OpenUrlAnswer = true;
    QString PictureFileAnswer;
    QStringList ProposedPictureNames;

    bool OpenUrl(const QUrl& url) override
    {
        OpenedUrls.append(url);
        return OpenUrlAnswer;
    }
    QString ChooseSavePictureFileName(const QString& proposed) override
    {
        ProposedPictureNames.append(proposed);
        return PictureFileAnswer;
    }
};

} // namespace orvapp
