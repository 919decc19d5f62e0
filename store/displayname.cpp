#include "displayname.h"

namespace velmora::store {

QString displayName(const QString &name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (u < 0x20 || (u >= 0x7f && u < 0xa0)) {
            shown += QStringLiteral("\\x")
                     + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        } else if (u == 0x2028 || u == 0x2029) {
            shown += QStringLiteral("\\u") + QString::number(u, 16).toUpper();
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace velmora::store
