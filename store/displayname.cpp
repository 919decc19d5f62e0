/*
 * Copies a name one UTF-16 unit at a time, writing a backslash and each control, invisible or
 * direction-changing character it tests for as a visible escape.
 */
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
            // Padded to two digits, so a tab becomes \x09.
            shown += QStringLiteral("\\x")
                     + QString::number(u, 16).toUpper().rightJustified(2, u'0');
        } else if (u == 0x2028 || u == 0x2029 || u == 0x00ad || u == 0x061c
                   || (u >= 0x200b && u <= 0x200f) || (u >= 0x202a && u <= 0x202e)
                   || (u >= 0x2060 && u <= 0x2069) || u == 0xfeff) {
            shown += QStringLiteral("\\u")
                     + QString::number(u, 16).toUpper().rightJustified(4, u'0');
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace velmora::store
