/*
 * Gives each pupil of a class a PostgreSQL login of their own, and later removes it or changes its
 * password. A name leads to its login through the table velmora.players, and roleOf then asks the
 * server what that login is, so that one outside the class is refused rather than touched. The
 * operations share m_database and the group read once in the constructor, which must be checked
 * before roleOf binds it. Errors made by fail, exec, verifier and recordName have already rolled
 * back; those of recordedLogin, findLogin and dropWhatIsHeld have not, and their caller does it
 * when a transaction is open.
 */
#include "classroster.h"
#include "csv.h"
#include "displayname.h"
#include "postgresclient.h"
#include "serverconnection.h"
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

// The server cuts a longer identifier down to this size, and the login recorded for a name would
// then no longer equal the role's name.
constexpr int kLongestLogin = 63; // PostgreSQL's limit, in bytes
// With the 57 characters below, 20 of them give about 116 bits.
constexpr int kPasswordLength = 20;
// Letters and digits without 0/O, 1/l/I: read aloud or copied by hand.
const QString kPasswordAlphabet
        = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
// Latin letters for the Greek ones (after accents are taken off): a login
// that any keyboard types.
const std::pair<char16_t, const char *> kGreekToLatin[] = {
        {u'α', "a"}, {u'β', "v"}, {u'γ', "g"},  {u'δ', "d"},  {u'ε', "e"},
        {u'ζ', "z"}, {u'η', "i"}, {u'θ', "th"}, {u'ι', "i"},  {u'κ', "k"},
        {u'λ', "l"}, {u'μ', "m"}, {u'ν', "n"},  {u'ξ', "x"},  {u'ο', "o"},
        {u'π', "p"}, {u'ρ', "r"}, {u'σ', "s"},  {u'ς', "s"},  {u'τ', "t"},
        {u'υ', "y"}, {u'φ', "f"}, {u'χ', "ch"}, {u'ψ', "ps"}, {u'ω', "o"},
};

// The server's own message comes first; error.text() stands in when that is blank, as when the
// failure arose in the driver.
QString driverText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The login an older program made of a name: accents and Greek kept.
QString legacyLoginFor(const QString &name)
{
    QString login;
    bool space = false;
    for (const QChar c : name.normalized(QString::NormalizationForm_C).toLower()) {
        if (c.isSpace()) {
            // A space is only remembered here and written before the next kept character, so
            // leading and trailing spaces leave no "_" and a run of them leaves one: " Ann  Lee "
            // gives "ann_lee".
            space = !login.isEmpty();
            continue;
        }
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            continue;
        if (space)
            login += u'_';
        space = false;
        // The length is tried on a copy in UTF-8 bytes, since a Greek letter takes two: the login
        // ends before the first character that would pass 63.
        const QString next = login + c;
        if (next.toUtf8().size() > kLongestLogin)
            break;
        login = next;
    }
    if (login.isEmpty() || login.startsWith(QLatin1String("pg_")))
        login.prepend(QStringLiteral("player_"));
    // The prefix adds seven bytes after the check in the loop, so a login of 60 bytes starting
    // with "pg_" becomes 67 and is cut back here.
    while (login.toUtf8().size() > kLongestLogin)
        login.chop(1);
    return login;
}

} // namespace

// m_database is declared before m_group and so is set first, which playersGroup needs. A failure
// to read the group is kept in m_group and reported by the first operation that needs it.
ClassRoster::ClassRoster(QSqlDatabase &database)
    : m_database(database), m_group(playersGroup(m_database))
{ }

Result<QStringList> ClassRoster::readNames(const QByteArray &file)
{
    // Stateless makes a character cut short at the end of a line an error of that line, instead of
    // carrying it over into the next one.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QStringList names;
    QSet<QString> seen;
    // Splitting the raw bytes is sound because no multi-byte UTF-8 character contains the byte of
    // a line feed. Blank lines stay in the list, so i + 1 is the line number an editor shows.
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A byte order mark can only stand at the very start of the file; left in, it would become
        // part of the first player's name.
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // The decoding happens in this conversion to QString, so hasError() means something only
        // after it.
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
        // The set answers whether a name was seen, while the list keeps the order of first
        // appearance. Names are compared after trimming but with case and accents intact.
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

QString ClassRoster::loginFor(const QString &name)
{
    // Accents go with the decomposition; Greek letters become Latin ones
    // ("ου" as "ou"); letters of other scripts are left out.
    const QString letters = name.normalized(QString::NormalizationForm_D).toLower();
    // Worked example: "Γιώργος" decomposes to plain letters and an accent; the accent matches
    // nothing below and is dropped, and the rest gives "giorgos".
    QString login;
    bool space = false;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const QChar c = letters.at(i);
        if (c.isSpace()) {
            space = !login.isEmpty();
            continue;
        }
        QString latin;
        // The pair is looked for after decomposition, so "ού" still counts, its accent coming
        // after both letters. In "όυ" the accent stands between them, and the letters go one by
        // one as "oy".
        if (c == u'ο' && i + 1 < letters.size() && letters.at(i + 1) == u'υ') {
            latin = QStringLiteral("ou");
            ++i;
        } else if (c.unicode() < 0x80
                   && (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.')) {
            latin = c;
        } else {
            for (const auto &[greek, text] : kGreekToLatin) {
                if (c == QChar(greek))
                    latin = QLatin1String(text);
            }
        }
        // Left out without clearing `space`, so a word separated by a dropped character still gets
        // its "_".
        if (latin.isEmpty())
            continue;
        if (space)
            login += u'_';
        space = false;
        // `latin` may be two letters long, and it is added whole or not at all. What is kept is
        // ASCII, so characters and bytes count the same here.
        if (login.size() + latin.size() > kLongestLogin)
            break;
        login += latin;
    }
    // PostgreSQL keeps the pg_ prefix for its own roles.
    if (login.isEmpty() || login.startsWith(QLatin1String("pg_")))
        login.prepend(QStringLiteral("player_"));
    // The "_" is added before the length check and the "player_" prefix after the loop, so either
    // can take the login past 63.
    login.truncate(kLongestLogin);
    return login;
}

QString ClassRoster::numberedLogin(const QString &base, int number)
{
    // Shortened first, so that the number always fits in 63 bytes.
    const QString suffix = QStringLiteral("_%1").arg(number);
    // A base of 63 characters with number 2 keeps 61 of them and adds "_2", which makes 63 again.
    // Counting characters as bytes holds because the base comes from loginFor and is ASCII.
    return base.left(kLongestLogin - suffix.size()) + suffix;
}

QString ClassRoster::newPassword()
{
    // The system generator draws on the operating system's random source and takes no seed, so one
    // password tells nothing about the next. bounded() excludes its upper limit, which keeps the
    // index inside the alphabet.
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
    // Entries whose login existed before have an empty password cell.
    for (const RosterEntry &entry : entries)
        text += store::csvRecord({store::displayName(entry.player), entry.login, entry.password});
    return text;
}

QString ClassRoster::quoted(const QString &identifier) const
{
    // Needed even for logins made here: "ann-lee" or "ann.lee" is not a plain SQL identifier, and
    // older logins may hold Greek letters.
    return quoteIdentifier(identifier);
}

Error ClassRoster::fail(const QString &message)
{
    // Rolling back here lets a caller inside a transaction simply return the error. `message` was
    // built before the call, so it still holds the text of the statement that failed.
    if (m_database.isOpen())
        m_database.rollback();
    return Error{Failure::Server, message};
}

Result<> ClassRoster::exec(const QString &statement)
{
    // Run as plain text because PostgreSQL takes no bound parameters in statements such as CREATE
    // ROLE. Callers must therefore quote names and secrets before they build the statement.
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return {};
    return fail(driverText(query.lastError()));
}

ClassRoster::Role ClassRoster::roleOf(const QString &login)
{
    // No row means the role does not exist; a row holds true for a player and false for any other
    // role. A player is a direct member of the group, can log in and has none of the listed
    // powers, so a superuser such as "postgres" comes out as Other even if it was put in the
    // group.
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
    // libpq itself has to do the hashing on the connection Qt holds, so the raw handle is needed.
    // constData() below is untyped, and the type name is what shows that the cast to PGconn* fits.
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
    // The text came from libpq's allocator and must go back to it, after the copy above has been
    // made.
    client->freemem(encrypted);
    // The driver turns the verifier into a quoted SQL literal, so callers put the result into
    // their statement as it is, with no further quoting.
    QSqlField field(QString(), QMetaType(QMetaType::QString));
    field.setValue(text);
    return m_database.driver()->formatValue(field);
}

Result<std::optional<QString>> ClassRoster::recordedLogin(const QString &name)
{
    // Three outcomes: an error, an empty optional for a name with no record, or the login. Nothing
    // is rolled back here, since findLogin also calls this with no transaction open.
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT login FROM velmora.players WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec())
        return Error{Failure::Server,
                     QStringLiteral("%1 (has the server been set up with this program's "
                                    "--init-server?)")
                             .arg(driverText(query.lastError()))};
    if (!query.next())
        return std::optional<QString>();
    return std::optional<QString>(query.value(0).toString());
}

bool ClassRoster::isClaimed(const QString &login)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT 1 FROM velmora.players WHERE login = ?"));
    query.addBindValue(login);
    // A query that fails counts as claimed, so findLogin does not hand out a login whose owner it
    // could not learn.
    return !query.exec() || query.next();
}

Result<> ClassRoster::recordName(const QString &name, const QString &login)
{
    QSqlQuery query(m_database);
    // The name is the key: a name recorded before gets its login replaced, so running
    // --add-players again with the same list adds no second row.
    query.prepare(QStringLiteral("INSERT INTO velmora.players (name, login) VALUES (?, ?)"
                                 " ON CONFLICT (name) DO UPDATE SET login = EXCLUDED.login"));
    query.addBindValue(name);
    query.addBindValue(login);
    if (query.exec())
        return {};
    return fail(driverText(query.lastError()));
}

Result<QString> ClassRoster::findLogin(const QString &name)
{
    const Result<std::optional<QString>> recorded = recordedLogin(name);
    if (!recorded)
        return recorded.error();
    // Returned without asking whether the role still exists; removePlayer and resetPassword call
    // roleOf for that.
    if (*recorded)
        return **recorded;
    // A login made before names were recorded: the login an older program
    // made of this very name, or the name given as the login, when no other
    // name owns it.
    // A login of that name that is no player's is given back, for the
    // caller to say so and leave it alone.
    QString other;
    // An unclaimed player's login wins over another kind of role found earlier. For "Ann Lee" the
    // tries are "ann_lee" and then "Ann Lee" itself; if the first is some other role and the
    // second a player, the second is returned.
    for (const QString &login : {legacyLoginFor(name), name}) {
        const Role role = roleOf(login);
        if (role == Role::Player && !isClaimed(login))
            return login;
        if (role == Role::Other && other.isEmpty())
            other = login;
    }
    return other;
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
    // One transaction covers the whole list. PostgreSQL undoes CREATE ROLE on rollback too, so a
    // failure at the last name leaves none of the earlier logins behind.
    if (!m_database.transaction())
        return Error{Failure::Server, driverText(m_database.lastError())};
    std::vector<RosterEntry> entries;
    // Logins given out earlier in this run, which the two branches for unrecorded names refuse to
    // give again.
    QSet<QString> logins;
    for (const QString &name : names) {
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return fail(QStringLiteral("\"%1\" cannot be a player's name: %2")
                                .arg(store::displayName(name), problem));
        RosterEntry entry{name, {}, {}};
        const Result<std::optional<QString>> recorded = recordedLogin(name);
        if (!recorded)
            return fail(recorded.message());
        // Stays true for a brand new login and for a recorded one whose role is gone. Where it
        // turns false, the role is not altered and entry.password stays empty.
        bool create = true;
        if (*recorded) {
            entry.login = **recorded;
            switch (roleOf(entry.login)) {
            case Role::Player:
                create = false;
                break;
            case Role::Other:
                return fail(QStringLiteral("the login %1 of \"%2\" is no longer one of this "
                                           "class's players; it was left as it is")
                                    .arg(quoted(entry.login), store::displayName(name)));
            case Role::Missing: // removed by hand: made again
                break;
            }
        } else if (const QString legacy = legacyLoginFor(name); roleOf(legacy) == Role::Player
                                                                && !isClaimed(legacy)
                                                                && !logins.contains(legacy)) {
            // Made by an older program: it stays, and is recorded.
            entry.login = legacy;
            create = false;
        } else {
            // A new login; names that make the same one are numbered, the
            // base shortened so that the number fits.
            const QString base = loginFor(name);
            // "Maria" and "Mária" both make "maria": the first gets it and the second gets
            // "maria_2". Each try numbers `base` afresh, so a third gets "maria_3" and not
            // "maria_2_3". A role outside the class also makes a login count as taken.
            entry.login = base;
            for (int n = 2; logins.contains(entry.login) || isClaimed(entry.login)
                            || roleOf(entry.login) != Role::Missing;
                 ++n)
                entry.login = numberedLogin(base, n);
        }
        logins.insert(entry.login);
        if (create) {
            entry.password = newPassword();
            const Result<QString> secret = verifier(entry.login, entry.password);
            // verifier has already rolled back through fail, so the error goes up unchanged; the
            // same holds for exec and recordName below.
            if (!secret)
                return secret.error();
            // IN ROLE puts the login in the players' group at once, which roleOf later relies on.
            // One arg() call fills all three places, so a "%" inside a quoted name is not taken
            // for a marker.
            const Result<> created
                    = exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3")
                                   .arg(quoted(entry.login), *secret, quoted(*m_group)));
            if (!created)
                return created.error();
            for (const QString &statement : playerSettingStatements(quoted(entry.login))) {
                if (const Result<> set = exec(statement); !set)
                    return set.error();
            }
        }
        // Written in the same transaction as the role, so a new login and its record appear
        // together or not at all.
        if (const Result<> recordedName = recordName(name, entry.login); !recordedName)
            return recordedName.error();
        entries.push_back(entry);
    }
    // The new passwords exist in readable form only in `entries`, which is handed over once the
    // logins are really there.
    if (!m_database.commit())
        return fail(driverText(m_database.lastError()));
    return entries;
}

ClassRoster::DatabaseOpener ClassRoster::sameLoginElsewhere(const ServerUrl &url)
{
    // The URL is captured by value, so the opener can outlive the argument it was made from.
    return [url](const QString &database) -> Result<std::unique_ptr<ServerConnection>> {
        auto other = std::make_unique<ServerConnection>(url.withDatabase(database));
        if (const Result<> loggedIn = other->openWithoutCheck(); !loggedIn)
            return Error{Failure::Server, url.scrub(loggedIn.message())};
        return other;
    };
}

Result<QStringList> ClassRoster::otherDatabasesHolding(const QString &login)
{
    // The server's record of what each login owns or was granted, by
    // database: DROP ROLE refuses while any database holds something.
    QSqlQuery query(m_database);
    // pg_shdepend is shared by the whole server, so one connection sees the holdings in every
    // database. The join drops entries that belong to no single database, and the current one is
    // left out because removePlayer clears it in its main transaction.
    query.prepare(QStringLiteral(
            "SELECT DISTINCT d.datname FROM pg_shdepend s JOIN pg_database d ON d.oid = s.dbid"
            " WHERE s.refclassid = 'pg_authid'::regclass"
            " AND s.refobjid = (SELECT oid FROM pg_roles WHERE rolname = ?)"
            " AND d.datname <> current_database() ORDER BY 1"));
    query.addBindValue(login);
    if (!query.exec())
        return Error{Failure::Server, driverText(query.lastError())};
    QStringList databases;
    while (query.next())
        databases << query.value(0).toString();
    return databases;
}

Result<> ClassRoster::dropWhatIsHeld(QSqlDatabase &database, const QString &login)
{
    // Not exec(), which would roll back m_database: `database` may be another connection, and its
    // transaction belongs to the caller.
    const auto run = [&](const QString &statement) -> Result<> {
        QSqlQuery query(database);
        if (query.exec(statement))
            return {};
        return Error{Failure::Server, driverText(query.lastError())};
    };
    // The owner takes a login's rights (once: roles are the server's, not
    // a database's, and a second grant only draws a notice).
    const auto takeRightsOf = [&](const QString &role) -> Result<> {
        QSqlQuery member(database);
        member.prepare(QStringLiteral("SELECT pg_has_role(?, 'MEMBER')"));
        member.addBindValue(role);
        if (member.exec() && member.next() && member.value(0).toBool())
            return {};
        return run(QStringLiteral("GRANT %1 TO CURRENT_USER").arg(quoted(role)));
    };
    // Rights on a classmate's large object are given back as that
    // classmate, who granted them (DROP OWNED can only take back what the
    // owner of the class could have granted).
    QSqlQuery granted(database);
    // aclexplode gives a row for each right granted on a large object. Objects the login owns
    // itself are left out, as DROP OWNED removes those whole.
    granted.prepare(QStringLiteral("SELECT DISTINCT m.oid::text, pg_get_userbyid(m.lomowner)"
                                   " FROM pg_largeobject_metadata m, aclexplode(m.lomacl) a"
                                   " WHERE a.grantee = (SELECT oid FROM pg_roles WHERE rolname = ?)"
                                   " AND m.lomowner <> a.grantee"));
    granted.addBindValue(login);
    if (!granted.exec())
        return Error{Failure::Server, driverText(granted.lastError())};
    // The rows are read out completely before the loop runs other statements on the same
    // connection.
    std::vector<std::pair<QString, QString>> objects;
    while (granted.next())
        objects.emplace_back(granted.value(0).toString(), granted.value(1).toString());
    granted.finish();
    for (const auto &[object, owner] : objects) {
        // roleOf asks through m_database even when `database` is another one, which works because
        // roles belong to the whole server. The rights of an owner who is no player are not taken.
        if (roleOf(owner) != Role::Player)
            continue;
        if (const Result<> taken = takeRightsOf(owner); !taken)
            return taken;
        // The role must be reset before the next turn, whose GRANT needs the class owner's rights
        // again. SET LOCAL ends with the transaction, so a failure halfway does not leave the
        // session acting as the classmate once the caller rolls back.
        for (const QString &statement :
             {QStringLiteral("SET LOCAL ROLE %1").arg(quoted(owner)),
              QStringLiteral("REVOKE ALL ON LARGE OBJECT %1 FROM %2").arg(object, quoted(login)),
              QStringLiteral("RESET ROLE")}) {
            if (const Result<> done = run(statement); !done)
                return done;
        }
    }
    // What the login owns or was granted here goes (a large object, a right
    // given by a classmate). The owner needs the login's rights for that:
    // it takes them, and they go with the login.
    if (const Result<> taken = takeRightsOf(login); !taken)
        return taken;
    // DROP OWNED reaches only the objects of the database it runs in, which is why this method is
    // called once for each database concerned.
    return run(QStringLiteral("DROP OWNED BY %1").arg(quoted(login)));
}

Result<bool> ClassRoster::removePlayer(const QString &name, const DatabaseOpener &openDatabase)
{
    if (!m_group)
        return m_group.error();
    const Result<QString> found = findLogin(name);
    if (!found)
        return found.error();
    const QString login = *found;
    if (login.isEmpty())
        return false;
    // Read once and kept, since after DROP ROLE the same question would answer Missing. A recorded
    // login whose role is already gone skips both dropping steps: its record is deleted and the
    // result is false.
    const Role role = roleOf(login);
    if (role == Role::Other)
        return Error{Failure::Server,
                     QStringLiteral("the login %1 is not one of this class's players; it was "
                                    "left as it is")
                             .arg(quoted(login))};
    if (role == Role::Player) {
        // What the login made in the server's other databases (a large
        // object in "postgres", say) would keep it from being removed: it
        // goes first, each database in a transaction of its own.
        const Result<QStringList> elsewhere = otherDatabasesHolding(login);
        if (!elsewhere)
            return elsewhere.error();
        for (const QString &other : *elsewhere) {
            const auto refuse = [&](const QString &why) {
                return Error{Failure::Server,
                             QStringLiteral("the login %1 owns objects or holds rights in the "
                                            "database %2 of the same server, which keep it from "
                                            "being removed, and they could not be dropped (%3); "
                                            "the login was left as it is. As that database's "
                                            "owner or a superuser, run there: DROP OWNED BY %1; "
                                            "then remove the player again")
                                     .arg(quoted(login), quoted(other), why)};
            };
            // The default argument is an empty std::function, and calling it would throw.
            if (!openDatabase)
                return refuse(QStringLiteral("no connection to it"));
            Result<std::unique_ptr<ServerConnection>> opened = openDatabase(other);
            if (!opened)
                return refuse(opened.message());
            // The reference belongs to the connection that `opened` owns, which is destroyed at
            // the end of each turn of the loop.
            QSqlDatabase &database = (*opened)->database();
            if (!database.transaction())
                return refuse(driverText(database.lastError()));
            if (const Result<> dropped = dropWhatIsHeld(database, login); !dropped) {
                database.rollback();
                return refuse(dropped.message());
            }
            if (!database.commit())
                return refuse(driverText(database.lastError()));
        }
    }
    if (!m_database.transaction())
        return Error{Failure::Server, driverText(m_database.lastError())};
    if (role == Role::Player) {
        // This has to come before DROP ROLE, which the server refuses while the login still holds
        // anything. dropWhatIsHeld does not roll back, so fail() does it here.
        if (const Result<> dropped = dropWhatIsHeld(m_database, login); !dropped)
            return fail(dropped.message());
        if (const Result<> done = exec(QStringLiteral("DROP ROLE %1").arg(quoted(login))); !done)
            return done.error();
    }
    QSqlQuery query(m_database);
    // Deleted by login rather than by name. A login made before names were recorded has no row,
    // and deleting none is no failure.
    query.prepare(QStringLiteral("DELETE FROM velmora.players WHERE login = ?"));
    query.addBindValue(login);
    if (!query.exec())
        return fail(driverText(query.lastError()));
    if (!m_database.commit())
        return fail(driverText(m_database.lastError()));
    return role == Role::Player;
}

Result<RosterEntry> ClassRoster::resetPassword(const QString &name)
{
    if (!m_group)
        return m_group.error();
    const Result<QString> found = findLogin(name);
    if (!found)
        return found.error();
    RosterEntry entry{name, *found, {}};
    // The role is checked again because findLogin may return a recorded login that no longer
    // exists, or one that is no player's. The password of a role outside the class is thus left
    // alone.
    if (entry.login.isEmpty() || roleOf(entry.login) != Role::Player)
        return Error{Failure::Server,
                     QStringLiteral("the server has no login of a player named \"%1\" among "
                                    "this class's players (the names are those of the list given "
                                    "to --add-players, exactly)")
                             .arg(store::displayName(name))};
    entry.password = newPassword();
    const Result<QString> secret = verifier(entry.login, entry.password);
    if (!secret)
        return secret.error();
    // A single statement that takes effect by itself, so no transaction is opened. The new
    // password is returned only after the server has accepted it.
    const Result<> altered
            = exec(QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(quoted(entry.login), *secret));
    if (!altered)
        return altered.error();
    return entry;
}

} // namespace velmora::server
