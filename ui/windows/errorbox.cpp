/*
 * Blocks on a modal error box until it is closed, its text passed through errorBoxText().
 */
#include "errorbox.h"

#include <QMessageBox>

namespace velmora::ui {

QString errorBoxText(const QString &message)
{
    // A '!' (0x21) is below '.' (0x2E) and stays bare; a ';' (0x3B) gains a full stop.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, errorBoxText(message),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace velmora::ui
