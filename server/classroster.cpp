#include "classroster.h"
#include "csv.h"
#include "postgresclient.h"
#include "serverschema.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVariant>

namespace velmora::server {

namespace {

constexpr int kLongestLogin = 63; // PostgreSQL's limit, in bytes
constexpr int kPasswordLength = 20;
// Letters and digits without 0/O, 1/l/I: read aloud or copied by hand.
const QString kPasswordAlphabet
        = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
// Enough for the uploader and the statistics window of a few programs.
constexpr int kConnectionLimit = 8;

QString driverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

} // namespace

ClassRoster::ClassRoster(QSqlDatabase &database)
    : m_database(database), m_group(playersGroup(m_database))
{ }

Result<QStringList> ClassRoster::readNames(const QByteArray &file)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringList names;
    QSet<QString> seen;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QString name = decoder.decode(bytes);
        if (decoder.hasError())
            return Error{Failure::Invalid, QStringLiteral("line %1 is not UTF-8").arg(i + 1)};
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return Error{Failure::Invalid,
                         QStringLiteral("the name on line %1 cannot be a player's name: %2")
                                 .arg(i + 1)
                                 .arg(problem)};
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

QString ClassRoster::loginFor(const QString &name)
{
    QString login;
    bool space = false;
    for (const QChar c : name.normalized(QString::NormalizationForm_C).toLower()) {
        if (c.isSpace()) {
            space = !login.isEmpty();
            continue;
        }
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            continue;
        if (space)
            login += u'_';
        space = false;
        const QString next = login + c;
        if (next.toUtf8().size() > kLongestLogin)
            break;
        login = next;
    }
    // PostgreSQL keeps the pg_ prefix for its own roles.
    if (login.isEmpty() || login.startsWith(QLatin1String("pg_")))
        login.prepend(QStringLiteral("player_"));
    while (login.toUtf8().size() > kLongestLogin)
        login.chop(1);
    return login;
}

QString ClassRoster::newPassword()
{
    QRandomGenerator *source = QRandomGenerator::system();
    QString password;
    for (int i = 0; i < kPasswordLength; ++i)
        password += kPasswordAlphabet.at(source->bounded(int(kPasswordAlphabet.size())));
    return password;
}

QString ClassRoster::csv(const std::vector<RosterEntry> &entries)
{
    QString text = store::csvRecord(
            {QStringLiteral("player"), QStringLiteral("login"), QStringLiteral("password")});
    for (const RosterEntry &entry : entries)
        text += store::csvRecord({entry.player, entry.login, entry.password});
    return text;
}

QString ClassRoster::quoted(const QString &identifier) const
{
    return quoteIdentifier(identifier);
}

Error ClassRoster::fail(const QString &message)
{
    if (m_database.isOpen())
        m_database.rollback();
    return Error{Failure::Server, message};
}

Result<> ClassRoster::exec(const QString &statement)
{
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return {};
    return fail(driverText(query.lastError()));
}

ClassRoster::Role ClassRoster::roleOf(const QString &login)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid"
            "               WHERE a.member = r.oid AND g.rolname = ?)"
            " AND r.rolcanlogin AND NOT (r.rolsuper OR r.rolcreaterole OR r.rolcreatedb"
            " OR r.rolbypassrls OR r.rolreplication)"
            " FROM pg_roles r WHERE r.rolname = ?"));
    query.addBindValue(*m_group);
    query.addBindValue(login);
    if (!query.exec() || !query.next())
        return Role::Missing;
    return query.value(0).toBool() ? Role::Player : Role::Other;
}

Result<QString> ClassRoster::verifier(const QString &login, const QString &password)
{
    const QVariant handle = m_database.driver()->handle();
    // Qt names the type after libpq's struct: "PGconn*" or "pg_conn*".
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0
            && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return fail(QStringLiteral("the connection is not a PostgreSQL connection"));
    const Result<const PostgresClient *> found = PostgresClient::get();
    if (!found)
        return fail(QStringLiteral("the password could not be encrypted: %1").arg(found.message()));
    const PostgresClient *client = *found;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    char *encrypted = client->encryptPasswordConn(connection, password.toUtf8().constData(),
                                                  login.toUtf8().constData(), "scram-sha-256");
    if (!encrypted)
        return fail(QStringLiteral("the password could not be encrypted: %1")
                            .arg(QString::fromUtf8(client->errorMessage(connection)).trimmed()));
    const QString text = QString::fromLatin1(encrypted);
    client->freemem(encrypted);
    QSqlField field(QString(), QMetaType(QMetaType::QString));
    field.setValue(text);
    return m_database.driver()->formatValue(field);
}

Result<std::vector<RosterEntry>> ClassRoster::addPlayers(const QStringList &names)
{
    if (!m_group)
        return m_group.error();
    {
        QSqlQuery query(m_database);
        query.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
        query.addBindValue(*m_group);
        if (!query.exec() || !query.next())
            return Error{Failure::Server,
                         QStringLiteral("the server has no players' group %1; run velmora "
                                        "--init-server first")
                                 .arg(*m_group)};
    }
    if (!m_database.transaction())
        return Error{Failure::Server, driverText(m_database.lastError())};
    std::vector<RosterEntry> entries;
    QSet<QString> logins;
    for (const QString &name : names) {
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return fail(QStringLiteral("\"%1\" cannot be a player's name: %2").arg(name, problem));
        RosterEntry entry{name, loginFor(name), {}};
        // Two names that make the same login: the later one is numbered.
        const QString base = entry.login;
        for (int n = 2; logins.contains(entry.login); ++n)
            entry.login = base + QStringLiteral("_%1").arg(n);
        logins.insert(entry.login);
        switch (roleOf(entry.login)) {
        case Role::Player:
            break;
        case Role::Other:
            return fail(QStringLiteral("the server has a login %1 that is not one of this class's "
                                       "players; give the player \"%2\" another name")
                                .arg(quoted(entry.login), name));
        case Role::Missing: {
            entry.password = newPassword();
            const Result<QString> secret = verifier(entry.login, entry.password);
            if (!secret)
                return secret.error();
            const Result<> created
                    = exec(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT %2 PASSWORD %3 IN "
                                          "ROLE %4")
                                   .arg(quoted(entry.login))
                                   .arg(kConnectionLimit)
                                   .arg(*secret, quoted(*m_group)));
            if (!created)
                return created.error();
            for (const QString &statement : playerSettingStatements(quoted(entry.login))) {
                if (const Result<> set = exec(statement); !set)
                    return set.error();
            }
            break;
        }
        }
        entries.push_back(entry);
    }
    if (!m_database.commit())
        return fail(driverText(m_database.lastError()));
    return entries;
}

Result<bool> ClassRoster::removePlayer(const QString &name)
{
    if (!m_group)
        return m_group.error();
    QString login = name;
    Role role = roleOf(login);
    if (role == Role::Missing) {
        login = loginFor(name);
        role = roleOf(login);
    }
    if (role == Role::Missing)
        return false;
    if (role == Role::Other)
        return Error{Failure::Server,
                     QStringLiteral("the login %1 is not one of this class's players; it was "
                                    "left as it is")
                             .arg(quoted(login))};
    if (!m_database.transaction())
        return Error{Failure::Server, driverText(m_database.lastError())};
    if (const Result<> dropped = exec(QStringLiteral("DROP ROLE %1").arg(quoted(login))); !dropped)
        return dropped.error();
    if (!m_database.commit())
        return fail(driverText(m_database.lastError()));
    return true;
}

Result<RosterEntry> ClassRoster::resetPassword(const QString &name)
{
    if (!m_group)
        return m_group.error();
    RosterEntry entry{name, name, {}};
    Role role = roleOf(entry.login);
    if (role == Role::Missing) {
        entry.login = loginFor(name);
        role = roleOf(entry.login);
    }
    if (role != Role::Player)
        return Error{Failure::Server,
                     QStringLiteral("the server has no login %1 among this class's players")
                             .arg(quoted(entry.login))};
    entry.password = newPassword();
    const Result<QString> secret = verifier(entry.login, entry.password);
    if (!secret)
        return secret.error();
    const Result<> altered
            = exec(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(quoted(entry.login), *secret));
    if (!altered)
        return altered.error();
    return entry;
}

} // namespace velmora::server
