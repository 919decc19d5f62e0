#include "serverurl.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace velmora::server {

namespace {

const QString kHidden = QStringLiteral("***");

// The longest wait for a login that a URL may ask for, in seconds.
constexpr int kLongestConnectTimeout = 30;

// Options that libpq gets unless the URL sets them: a wrong address or a
// server that does not answer must not hold the uploader for long, and a
// network that goes away under an open connection must be noticed.
const QList<std::pair<QString, QString>> kDefaultOptions = {
        {QStringLiteral("connect_timeout"), QStringLiteral("5")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QStringLiteral("30000")},
        {QStringLiteral("application_name"), QStringLiteral("velmora")},
};

const QStringList kSslModes = {
        QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
        QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full"),
};

// A value in libpq's keyword=value syntax: quoted when it holds a space, a
// quote or a backslash.
QString quoteOptionValue(const QString &value)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\\s'\\\\]"));
    if (!value.isEmpty() && !value.contains(needsQuotes))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

QString redactUrlText(const QString &text)
{
    // scheme://user:secret@host -> scheme://user:***@host. The user part
    // runs to the last @, as a password may itself hold an @ or a slash:
    // hiding too much is safe, hiding too little is not. The text is worked
    // on as written: a decoded "%26" would end a password option early and
    // let the rest of it through.
    QString redacted = text;
    // Without a scheme, the text may still be user:secret@host.
    const qsizetype scheme = redacted.indexOf(QStringLiteral("://"));
    const qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    const qsizetype at = redacted.lastIndexOf(QLatin1Char('@'));
    const qsizetype colon = redacted.indexOf(QLatin1Char(':'), start);
    if (at > start && colon >= 0 && colon < at)
        redacted.replace(colon + 1, at - colon - 1, kHidden);
    // Options: the name is decoded to be known (pass%77ord), the value is
    // hidden as written, up to the next option.
    static const QRegularExpression option(QStringLiteral("([?&])([^=&#]*)=([^&#]*)"));
    QString result;
    qsizetype done = 0;
    for (auto it = option.globalMatch(redacted); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = QUrl::fromPercentEncoding(match.captured(2).toUtf8());
        if (name.trimmed().compare(QLatin1String("password"), Qt::CaseInsensitive) != 0)
            continue;
        result += QStringView(redacted).mid(done, match.capturedStart(3) - done);
        result += kHidden;
        done = match.capturedEnd(3);
    }
    result += QStringView(redacted).mid(done);
    return result;
}

Result<ServerUrl> ServerUrl::parse(const QString &text)
{
    const auto fail = [&](const QString &why) {
        return Error{Failure::Invalid, QStringLiteral("The server address \"%1\" is not valid: %2.")
                                               .arg(redactUrlText(text), why)};
    };

    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(QStringLiteral("it is empty"));
    if (hasControlCharacter(trimmed))
        return fail(QStringLiteral("it holds a control character"));

    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return fail(QStringLiteral("it is not a well-formed URL"));
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))
        return fail(QStringLiteral("it must begin with postgresql://"));
    if (url.hasFragment())
        return fail(QStringLiteral("it must not have a #fragment"));

    ServerUrl result;
    result.m_host = url.host(QUrl::FullyDecoded);
    result.m_port = url.port(-1);
    if (url.port(-1) == 0)
        return fail(QStringLiteral("port 0 is not a server's port"));
    result.m_user = url.userName(QUrl::FullyDecoded);
    result.m_password = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.contains(QLatin1Char('/')))
        return fail(QStringLiteral("the database name must not hold a slash"));
    result.m_databaseName = path;

    QStringList given;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (given.contains(key))
            return fail(QStringLiteral("the option %1 is given twice").arg(key));
        given.append(key);
        if (hasControlCharacter(value) || value.contains(QLatin1Char(';')))
            return fail(
                    QStringLiteral("the option %1 holds a character that is not allowed").arg(key));
        if (key == QLatin1String("password")) {
            if (!result.m_password.isEmpty())
                return fail(QStringLiteral("it gives the password twice"));
            result.m_password = value;
            continue;
        }
        if (key == QLatin1String("host")) {
            if (!result.m_host.isEmpty())
                return fail(QStringLiteral("it gives the host twice"));
            if (!value.startsWith(QLatin1Char('/')))
                return fail(QStringLiteral("the host option must be a socket folder (/...)"));
            result.m_host = value;
            continue;
        }
        if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535 || result.m_port != -1)
                return fail(QStringLiteral("the port option must be one port number"));
            result.m_port = port;
            continue;
        }
        if (key == QLatin1String("sslmode")) {
            if (!kSslModes.contains(value))
                return fail(QStringLiteral("sslmode must be one of %1")
                                    .arg(kSslModes.join(QStringLiteral(", "))));
        } else if (key == QLatin1String("connect_timeout")) {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            // Never 0 (wait forever): closing the program waits for a
            // login under way at most this long.
            if (!ok || seconds < 1 || seconds > kLongestConnectTimeout)
                return fail(QStringLiteral("connect_timeout must be a number of seconds from 1 "
                                           "to %1")
                                    .arg(kLongestConnectTimeout));
        } else if (key != QLatin1String("sslrootcert") && key != QLatin1String("sslcert")
                   && key != QLatin1String("sslkey") && key != QLatin1String("sslcrl")
                   && key != QLatin1String("application_name")) {
            return fail(QStringLiteral("the option %1 is not known").arg(key));
        }
        result.m_options.append(key + QLatin1Char('=') + quoteOptionValue(value));
    }
    for (const auto &[key, value] : kDefaultOptions) {
        if (!given.contains(key))
            result.m_options.append(key + QLatin1Char('=') + value);
    }

    // The shown URL is made of the decoded parts, so that a password
    // option written with escapes is known as one.
    QUrl shown = url;
    if (!url.password().isEmpty())
        shown.setPassword(kHidden);
    QUrlQuery shownQuery;
    bool hasPasswordOption = false;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password"))
            hasPasswordOption = true;
        else
            shownQuery.addQueryItem(key, value);
    }
    if (hasPasswordOption)
        shownQuery.addQueryItem(QStringLiteral("password"), kHidden);
    if (!shownQuery.isEmpty())
        shown.setQuery(shownQuery);
    result.m_redacted = shown.toString();
    return result;
}

ServerUrl ServerUrl::withDatabase(const QString &name) const
{
    ServerUrl other = *this;
    other.m_databaseName = name;
    QUrl shown(m_redacted);
    shown.setPath(u'/' + name);
    other.m_redacted = shown.toString();
    return other;
}

QString ServerUrl::connectOptions() const
{
    return m_options.join(QLatin1Char(';'));
}

QString ServerUrl::redacted() const
{
    return m_redacted;
}

QString ServerUrl::scrub(QString message) const
{
    if (!m_password.isEmpty()) {
        message.replace(m_password, kHidden);
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(m_password));
        if (encoded != m_password)
            message.replace(encoded, kHidden);
    }
    return message;
}

} // namespace velmora::server
