// What a player's name may be: checked by the program when a name is given
// on its command line, and by the class roster when names are added, so
// it needs no database.
#include "classroster.h"

namespace velmora::server {

namespace {

constexpr int kLongestName = 64;

} // namespace

QString ClassRoster::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return QStringLiteral("it holds a control character (U+%1)")
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    if (name.toUcs4().size() > kLongestName)
        return QStringLiteral("it is longer than %1 characters").arg(kLongestName);
    return {};
}

} // namespace velmora::server
