/*
 * Links the program to a class server: it sends guesses during play, signs a player in and out,
 * runs a teacher's commands on logins and reads the class's games for exports and reports. Signing
 * in comes before starting the link, on the same ServerOptions: it writes the login into the URL,
 * may set PGPASSWORD for the whole process and leaves the callback by which the link later forgets
 * a refused password. The export and report functions share one way of connecting, which waits for
 * a full server, and hand failures back as an Error. The roster commands use a connection of their
 * own without that wait.
 */
#include "servercommands.h"
#include "classroster.h"
#include "displayname.h"
#include "passwordfile.h"
#include "recorder.h"
#include "report.h"
#include "serverconnection.h"
#include "servercounts.h"
#include "serverlink.h"
#include "serverplayed.h"
#include "serverschema.h"
#include "serversetting.h"
#include "serverurl.h"
#include "storerecords.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSqlError>
#include <QThread>
#include <QUrl>

#include <map>
#include <memory>
#include <set>
#include <utility>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::app {

namespace {

// The line is written as UTF-8 whatever the locale is, and flushed at once, so that messages and
// the CSV written straight to a stream keep their order when both end up in one terminal.
void writeLine(std::FILE *file, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file);
    std::fflush(file);
}

// Why the server cannot be used, in a sentence: the state and the server's
// words (password hidden).
QString whyUnusable(const server::ServerUrl &url, server::ServerState state, const QString &message)
{
    const QString shown = url.redacted();
    switch (state) {
    case server::ServerState::LoginRefused:
        return QStringLiteral("the server %1 refused the login (a wrong login or password, or "
                              "one its rules do not let in): %2")
                .arg(shown, message);
    case server::ServerState::Unreachable:
        return QStringLiteral("the server %1 cannot be reached: %2").arg(shown, message);
    // These two messages are passed on as they are, without the server's address in front; the
    // other states get a sentence built around the redacted URL.
    case server::ServerState::SchemaMissing:
    case server::ServerState::SchemaNewer:
        return message;
    // The remaining states are spelled out instead of caught by a default, so that a compiler with
    // switch warnings points here when a state is added. They leave the switch for the general
    // sentence below.
    case server::ServerState::NotConfigured:
    case server::ServerState::Connecting:
    case server::ServerState::Reachable:
    case server::ServerState::Rejected:
    case server::ServerState::NotAPlayer:
        break;
    }
    return QStringLiteral("the server %1 cannot be used: %2").arg(shown, message);
}

// The longest of the growing waits between logins that a full server
// refused (0.1 s, 0.2 s, ... about 3 s in all).
constexpr int kLongestFullServerWait = 1600;

// A connection to the configured server that is set up and lets this login
// in.
Result<std::shared_ptr<server::ServerConnection>> connectToServer(const ServerOptions &options)
{
    const auto url = server::ServerUrl::parse(options.url);
    if (!url)
        return Error{Failure::Invalid,
                     url.message() + QStringLiteral(" (from %1)").arg(options.origin)};
    // Shared ownership lets serverRowSource put the connection into a std::function, which needs a
    // callable that can be copied; a unique_ptr captured there would not compile.
    auto connection = std::make_shared<server::ServerConnection>(*url);
    server::ServerState state = connection->open();
    // A login at its limit of connections is let in again soon: its other
    // connection (this program's uploader, or the connection of the part
    // read just before, whose server process is still ending) goes away.
    for (int wait = 100; wait <= kLongestFullServerWait && state == server::ServerState::Unreachable
                         && server::isServerFull(connection->message());
         wait *= 2) {
        // The wait comes before the new attempt: 100, 200, 400, 800 and 1600 ms, 3100 ms together,
        // so at most five attempts follow the first. The next doubling, 3200, is over the limit
        // and ends the loop. The calling thread sleeps meanwhile. An unreachable server that is
        // not full is not retried at all.
        QThread::msleep(unsigned(wait));
        state = connection->open();
    }
    if (state == server::ServerState::Reachable)
        return connection;
    // Only Reachable counts as connected, so a server without its tables, or with newer ones,
    // fails here too. The hint at --local suits the commands that read games, which are the
    // callers of this function; ownerConnection leaves it out.
    return Error{Failure::Server, whyUnusable(*url, state, connection->message())
                                          + QStringLiteral("; --local reads this machine's "
                                                           "record instead")};
}

// What a failed read from the server says.
Error readFailed(const server::ServerConnection &connection, const server::Error &error)
{
    // The server's own words go through the URL's scrub before they are shown. Keep it so for any
    // new message that quotes a database error.
    return Error{Failure::Server, QStringLiteral("reading from the server failed: %1")
                                          .arg(connection.url().scrub(error.message))};
}

} // namespace

// Gives the caller the only owner of the link. Without a URL it returns null silently, which is
// also how a player who declined the sign-in gets here, since signInToServer clears the URL then.
// A bad URL or a missing recorder also gives null, but with a line on standard error; none of
// these stops play.
std::unique_ptr<server::ServerLink>
startServerLink(const ServerOptions &options, const QString &database, store::Recorder *recorder)
{
    if (options.url.isEmpty())
        return nullptr;
    const auto url = server::ServerUrl::parse(options.url);
    if (!url) {
        writeLine(stderr, QStringLiteral("velmora: %1 (from %2) Play goes on without the server.")
                                  .arg(url.message(), options.origin));
        return nullptr;
    }
    if (!recorder) {
        writeLine(stderr, QStringLiteral("velmora: nothing is recorded, so nothing is sent to the "
                                         "server %1.")
                                  .arg(url->redacted()));
        return nullptr;
    }
    // The signals are connected before start() at the end, so that no status change or recorded
    // guess from the running link is missed. The link is the receiver or context of both
    // connections, so Qt drops them when it is destroyed.
    auto link = std::make_unique<server::ServerLink>(*url, server::StoreRecords::factory(database));
    QObject::connect(recorder, &store::Recorder::guessRecorded, link.get(),
                     &server::ServerLink::recordsAdded);
    // A kept password that the server refuses is forgotten once: the next
    // start asks for a new one.
    if (options.forgetKeptPassword) {
        // The callback sits behind a shared_ptr because the slot's lambda is const: it may not
        // change a captured function, but it can empty the one the pointer leads to.
        auto forget = std::make_shared<std::function<void()>>(options.forgetKeptPassword);
        QObject::connect(link.get(), &server::ServerLink::statusChanged, link.get(),
                         [forget](const server::ServerStatus &status) {
                             // Both conditions are needed: a login can be refused for reasons
                             // other than its password, and the kept password must survive those.
                             // std::exchange empties the callback before running it, so a second
                             // refusal, even one that arrives during the call, finds nothing left
                             // to run.
                             if (*forget && status.state == server::ServerState::LoginRefused
                                 && server::isPasswordRefusal(status.message))
                                 std::exchange(*forget, {})();
                         });
    }
    link->start();
    return link;
}

namespace {

// Where the sign-in keeps a player's password: the secret store's keys for
// the login at the server's address and database, and (for a URL without
// a login) for the login signed in there; the password file.
struct KeptSignIn
{
    // For host srv, port 5432 and database class, address is srv:5432/class and loginKey is
    // login@srv:5432/class. Members are initialised in the order of their declaration, so address
    // has to stay declared before loginKey, which is built from it.
    explicit KeptSignIn(const server::ServerUrl &url, const QProcessEnvironment &environment)
        : passwords(server::PasswordFile::pathFor(environment)),
          address(QStringLiteral("%1:%2/%3")
                          .arg(url.host(), QString::number(url.port()), url.databaseName())),
          loginKey(QStringLiteral("login@") + address)
    { }
    // For the login p1 at the address above this gives p1@srv:5432/class. Signing in and signing
    // out both build the key here; changing its form would leave entries stored earlier unfound by
    // both.
    QString keyOf(const QString &user) const { return user + u'@' + address; }

    server::PasswordFile passwords;
    QString address;
    QString loginKey;
};

// The login the program signs in with: the URL's, PGUSER, the one signed in
// here before (password file, then secret store), else none known (libpq
// would take the system's user name).
QString knownLogin(const server::ServerUrl &url, const QProcessEnvironment &environment,
                   const KeptSignIn &kept, const SecretStore &secrets)
{
    // A source is asked only while those before it gave nothing, so a login in the URL wins over
    // PGUSER, and both win over what was kept. signInToServer and signOutOfServer both use this
    // order, which makes them look for a kept password under the same login.
    QString login = url.user();
    if (login.isEmpty())
        login = environment.value(QStringLiteral("PGUSER"));
    if (login.isEmpty())
        login = kept.passwords.userFor(url);
    // SecretStore may come with empty functions, as the default argument of signInToServer does,
    // and calling an empty std::function throws; hence the test before the call. No entry in the
    // store counts as no login.
    if (login.isEmpty() && secrets.read)
        login = secrets.read(kept.loginKey).value_or(QString());
    return login;
}

// Whether the server takes `login` with `password`: the state of a login
// tried with them (Reachable, SchemaMissing and SchemaNewer have let it
// in), and the server's words where it did not.
std::pair<server::ServerState, QString> tryLogin(const QString &serverUrl, const QString &login,
                                                 const QString &password)
{
    // The login and password are set through QUrl, not joined to the text, which leaves the
    // quoting of delimiters to it. The changed URL stays local: the caller's URL never receives
    // the typed password.
    QUrl withLogin(serverUrl.trimmed(), QUrl::StrictMode);
    withLogin.setUserName(login);
    withLogin.setPassword(password);
    const auto url = server::ServerUrl::parse(withLogin.toString());
    // A login or password that makes the URL unusable is treated as a refusal, so that
    // signInToServer asks again and shows the reason as details, instead of ending the sign-in.
    if (!url)
        return {server::ServerState::LoginRefused, url.message()};
    // One attempt only, without the waits of connectToServer: the player is waiting for an answer,
    // and signInToServer has its own way to go on when the server is unreachable.
    server::ServerConnection connection(*url);
    const server::ServerState state = connection.open();
    return {state, connection.message()};
}

} // namespace

QString serverHost(const server::ServerUrl &url)
{
    // libpq takes a host that starts with a slash as the directory of a local socket, so
    // /var/run/postgresql is shown as localhost, just like an empty host.
    return url.host().isEmpty() || url.host().startsWith(u'/') ? QStringLiteral("localhost")
                                                               : url.host();
}

// Works in two stages. First it looks for a login and password, or a way in that may need no
// password, and returns without contacting the server when it finds one. Otherwise it asks, tries
// each answer on the server and keeps only what was let in. An empty result means that no login is
// known or no server is used; an Error comes only from a player who declines.
Result<QString> signInToServer(ServerOptions &server, const QProcessEnvironment &environment,
                               const SignInQuestion &ask, std::FILE *err,
                               const SecretStore &secrets)
{
    if (!server.useServer())
        return QString();
    const auto url = server::ServerUrl::parse(server.url);
    if (!url)
        return QString(); // said when the link starts
    const bool socket = url->host().isEmpty() || url->host().startsWith(u'/');
    const bool certificate = url->connectOptions().contains(QLatin1String("sslcert="));
    const KeptSignIn kept(*url, environment);
    // Changes the caller's URL in place and hands the login back, so that a return can do both.
    // With the login in the URL, libpq does not fall back to the system's user name. A password
    // already in the URL is left there.
    const auto useLogin = [&](const QString &login) {
        QUrl changed(server.url.trimmed(), QUrl::StrictMode);
        changed.setUserName(login);
        server.url = changed.toString();
        return login;
    };
    const QString login = knownLogin(*url, environment, kept, secrets);
    const bool inUrlOrEnvironment = !url->password().isEmpty()
                                    || !environment.value(QStringLiteral("PGPASSWORD")).isEmpty();
    // Without a known login there is no line to look up, so inFile stays false and a player with
    // an unknown login goes on to the question, unless another way in applies.
    const bool inFile = !login.isEmpty() && kept.passwords.hasPasswordFor(*url, login);
    // A kept password that the server refuses later (the teacher gave a new
    // one) is forgotten, so that the next start asks again.
    if (inFile && !inUrlOrEnvironment) {
        // The callback is set only when the file's password is the one in use; if the URL or
        // PGPASSWORD supplies another, its refusal says nothing about the file. It holds copies of
        // the file object, URL and login because it runs from the link, long after this function
        // has returned.
        server.forgetKeptPassword = [passwords = kept.passwords, at = *url, login]() mutable {
            // Nothing more can be done here when the file cannot be
            // changed: the next start is refused again and says so.
            static_cast<void>(passwords.forget(at, login));
        };
    }
    // A local socket or a client certificate may let the player in without a password, so nothing
    // is asked for them. PGPASSWORD is not set here: libpq finds the password in the URL, the
    // environment or the file by itself. With no login known the URL stays unchanged.
    if (inUrlOrEnvironment || inFile || socket || certificate)
        return login.isEmpty() ? QString() : useLogin(login);
    // A password found in the secret store reaches libpq through this
    // run's environment only.
    if (!login.isEmpty() && secrets.read) {
        // A stored password is not tried on the server here. If it turns out to be refused, the
        // callback set below removes the entry, and the next start comes past this point to the
        // question.
        if (const auto secret = secrets.read(kept.keyOf(login))) {
            // This changes the environment of the whole process, so it has to happen before the
            // connections that rely on it are opened. libpq prefers PGPASSWORD to a line in the
            // password file.
            qputenv("PGPASSWORD", secret->toUtf8());
            if (secrets.remove)
                server.forgetKeptPassword = [remove = secrets.remove, key = kept.keyOf(login)] {
                    remove(key);
                };
            return useLogin(login);
        }
    }
    // Asked until the server takes the login and password, or the player
    // declines; nothing is kept before the server has taken them.
    SignInRequest request{serverHost(*url), url->databaseName(),
                          login.isEmpty() ? environment.value(QStringLiteral("USER")) : login,
                          QString(), QString()};
    // The loop repeats only after a refused login; every other outcome returns. There is no limit
    // on the number of attempts: the player ends them by declining.
    for (;;) {
        const auto answer = ask(request);
        if (!answer) {
            const Error declined{
                    Failure::Server,
                    QStringLiteral("no login for the server %1; play goes on without it.")
                            .arg(url->redacted())};
            writeLine(err, QStringLiteral("velmora: ") + declined.message);
            // An empty URL makes startServerLink return null without another message, which is how
            // play goes on without the server after this one line.
            server.url.clear();
            return declined;
        }
        const auto &[given, password] = *answer;
        const auto [state, message] = tryLogin(server.url, given, password);
        if (state == server::ServerState::LoginRefused) {
            // The next question starts with the login just typed and shows the refusal with the
            // server's words under details. The password is not carried over and has to be typed
            // again.
            request.login = given;
            request.refusal = QStringLiteral("Ο διακομιστής δεν δέχτηκε αυτό το όνομα χρήστη "
                                             "με αυτόν τον κωδικό. Ελέγξτε τα και δοκιμάστε "
                                             "ξανά.");
            request.details = message;
            continue;
        }
        if (state == server::ServerState::Unreachable) {
            // Not known to be right: used for this run only, asked again
            // next time.
            writeLine(err, QStringLiteral("velmora: the server %1 cannot be reached now (%2); the "
                                          "password is used for this run and not kept.")
                                   .arg(url->redacted(), message));
            qputenv("PGPASSWORD", password.toUtf8());
            return useLogin(given);
        }
        // The states left here include a missing or newer schema: the tables are not usable, but
        // the login was taken, so it is worth keeping. The password is written first and loginKey
        // only after that succeeded, so a new loginKey does not name a login whose password failed
        // to be stored. Only both together count as kept; otherwise the password file is used.
        const bool inSecretStore = secrets.write && secrets.write(kept.keyOf(given), password)
                                   && secrets.write(kept.loginKey, given);
        server::PasswordFile passwords = kept.passwords;
        if (!inSecretStore) {
            // Failing to write the file is reported but does not end the sign-in, since the server
            // has already taken the password.
            if (const server::Result<> stored = passwords.store(*url, given, password); !stored)
                writeLine(err, QStringLiteral("velmora: the password could not be kept (%1); it "
                                              "is asked again next time.")
                                       .arg(stored.message()));
        }
        // The login goes into the URL; the password stays in the file,
        // which libpq reads itself, and in this run's environment when it
        // could not be kept there.
        if (inSecretStore || !passwords.hasPasswordFor(*url, given))
            qputenv("PGPASSWORD", password.toUtf8());
        // By now the password is within libpq's reach: in the file, or in PGPASSWORD. The latter
        // is needed with the secret store as well, because libpq does not read that store.
        return useLogin(given);
    }
}

// The places are cleared one after another, and a failure in the password file does not keep the
// secret store from being cleared; it only turns the exit status into 1. Finding nothing to forget
// is no failure and gives 0.
int signOutOfServer(const ServerOptions &server, const QProcessEnvironment &environment,
                    const SecretStore &secrets, std::FILE *out, std::FILE *err)
{
    if (server.url.isEmpty()) {
        writeLine(err, QStringLiteral("velmora: no class server is configured (--database-server, "
                                      "VELMORA_SERVER or server/url in the configuration files); "
                                      "there is nothing to sign out of."));
        return 1;
    }
    const auto url = server::ServerUrl::parse(server.url);
    if (!url) {
        writeLine(err, QStringLiteral("velmora: %1 (from %2)").arg(url.message(), server.origin));
        return 1;
    }
    const KeptSignIn kept(*url, environment);
    const QString shown = QStringLiteral("%1, database %2")
                                  .arg(serverHost(*url), store::displayName(url->databaseName()));
    // The login has to be found before anything is removed: it may be known only from the password
    // file or from loginKey, the very entries deleted below, and without it the password's key
    // cannot be built.
    const QString login = knownLogin(*url, environment, kept, secrets);
    QStringList forgotten;
    server::PasswordFile passwords = kept.passwords;
    int status = 0;
    if (!login.isEmpty()) {
        // Three outcomes: an error, true for a line that was removed, and false for a file without
        // such a line, which is passed over in silence.
        const server::Result<bool> removed = passwords.forget(*url, login);
        if (!removed) {
            writeLine(err, QStringLiteral("velmora: %1").arg(removed.message()));
            status = 1;
        } else if (*removed) {
            forgotten << QStringLiteral("its line in %1")
                                 .arg(server::PasswordFile::pathFor(environment));
        }
        if (secrets.remove && secrets.remove(kept.keyOf(login)))
            forgotten << QStringLiteral("the password in the desktop's secret store");
    }
    // This stands outside the test for a login because the key does not depend on one. The entry
    // is read first so that it is reported as forgotten only if it was there.
    if (secrets.read && secrets.remove && secrets.read(kept.loginKey)
        && secrets.remove(kept.loginKey))
        forgotten << QStringLiteral("the login in the desktop's secret store");
    if (forgotten.isEmpty())
        writeLine(out, QStringLiteral("No login or password for the server %1 is kept on this "
                                      "account; nothing to forget.")
                               .arg(shown));
    else
        writeLine(out,
                  QStringLiteral("Signed out of the server %1: the login %2 is forgotten (%3). "
                                 "The next start asks for a login and password.")
                          .arg(shown, store::displayName(login),
                               forgotten.join(QStringLiteral(", "))));
    return status;
}

// A URL that does not parse is a Usage failure, while a refused login or a failed setup is a
// Server failure.
Result<> runInitServer(const QString &text, std::FILE *out)
{
    const auto url = server::ServerUrl::parse(text);
    if (!url)
        return Error{Failure::Usage, url.message()};
    server::ServerConnection connection(*url);
    // The ordinary open() reports a server without tables as SchemaMissing, which is the normal
    // condition before this command has run. So the login is made without that check.
    if (const server::Result<> loggedIn = connection.openWithoutCheck(); !loggedIn)
        return Error{
                Failure::Server,
                QStringLiteral("cannot log in to %1: %2").arg(url->redacted(), loggedIn.message())};
    const server::Result<> init = server::initServerSchema(connection.database());
    if (!init)
        return Error{Failure::Server,
                     QStringLiteral("the server %1 was not set up: %2")
                             .arg(url->redacted(), connection.url().scrub(init.message()))};
    writeLine(out, QStringLiteral("The server %1 is set up (tables of version %2 in the schema "
                                  "\"%3\"). Make the players' logins with --add-players.")
                           .arg(url->redacted(), QString::number(server::schema::kVersion),
                                server::schema::kName));
    // The note is advice on a server that is already set up: it goes out after the success line
    // and does not change the result.
    if (const QString note = server::largeObjectsNote(connection.database()); !note.isEmpty())
        writeLine(out, QStringLiteral("Note: ") + note);
    return {};
}

namespace {

// A new file for the roster, readable by its owner only from the start;
// an existing file (a roster of earlier logins, whose passwords the server
// does not keep) is never opened.
Result<int> createRosterFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the test for an existing file and its creation one step, so no other process
    // can slip a file in between. The mode 0600 applies from creation, leaving no moment when
    // others could open the file, and O_CLOEXEC keeps the descriptor from programs started later.
    // The caller owns the descriptor and must close it.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // errno is saved at once, because building the messages may call functions that change it. The
    // messages say that no login was made, which holds only while the caller creates the file
    // before adding the players.
    const int error = errno;
    return Error{Failure::Invalid,
                 error == EEXIST
                         ? QStringLiteral("the roster file %1 exists already and was left as it "
                                          "is (it may hold passwords that cannot be read again); "
                                          "name a new file; no login was made.")
                                   .arg(path)
                         : QStringLiteral("cannot make the roster file %1: %2; no login was made.")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

// The owner's connection for a teacher's command.
Result<std::unique_ptr<server::ServerConnection>> ownerConnection(const QString &text)
{
    // Opens once and accepts only Reachable, so the roster commands cannot run before
    // --init-server has set up the tables. A bad URL is a Usage failure here, as in runInitServer,
    // since it was given with the command.
    const auto url = server::ServerUrl::parse(text);
    if (!url)
        return Error{Failure::Usage, url.message()};
    auto connection = std::make_unique<server::ServerConnection>(*url);
    const server::ServerState state = connection->open();
    if (state != server::ServerState::Reachable)
        return Error{Failure::Server, whyUnusable(*url, state, connection->message())};
    return connection;
}

} // namespace

Result<> runRosterCommand(const ServerOptions &options, std::FILE *out, std::FILE *err)
{
    Result<std::unique_ptr<server::ServerConnection>> owner = ownerConnection(options.rosterUrl);
    if (!owner)
        return owner.error();
    // Declared before the roster, which works on this connection's database, so that it is
    // destroyed after it.
    const std::unique_ptr<server::ServerConnection> connection = std::move(*owner);
    const QString server = connection->url().redacted();
    server::ClassRoster roster(connection->database());
    const auto failed = [&](const QString &what, const server::Error &why) {
        return Error{Failure::Server,
                     QStringLiteral("%1 on the server %2: %3")
                             .arg(what, server, connection->url().scrub(why.message))};
    };
    const Error noCommand{Failure::Usage, QStringLiteral("no command on the class's logins")};
    switch (options.roster) {
    case ServerOptions::Roster::None:
        return noCommand;
    case ServerOptions::Roster::AddPlayers: {
        // The steps run from harmless to lasting: read the list, check the names, create the
        // roster file, and only then make the logins. A mistake in the list or an unusable file
        // name is thus found while the server is still unchanged.
        QFile file(options.rosterArgument);
        if (!file.open(QIODevice::ReadOnly))
            return Error{Failure::Invalid,
                         QStringLiteral("cannot read the list of players %1: %2")
                                 .arg(options.rosterArgument, file.errorString())};
        const auto names = server::ClassRoster::readNames(file.readAll());
        if (!names)
            return Error{Failure::Invalid, QStringLiteral("in %1, %2; no login was made.")
                                                   .arg(options.rosterArgument, names.message())};
        // Stays -1 when no roster file was named; the tests for >= 0 below choose between the file
        // and standard output.
        int rosterFd = -1;
        if (!options.rosterFile.isEmpty()) {
            const Result<int> created = createRosterFile(options.rosterFile);
            if (!created)
                return created.error();
            rosterFd = *created;
        }
        const auto entries = roster.addPlayers(*names);
        if (!entries) {
            // Without this removal the empty file would stay behind, and a second run with the
            // same name would be refused by createRosterFile as if it held a roster.
            if (rosterFd >= 0) {
                ::close(rosterFd);
                QFile::remove(options.rosterFile); // made empty above
            }
            return failed(QStringLiteral("no login was made"), entries.error());
        }
        std::vector<server::RosterEntry> made;
        QStringList kept;
        // An empty password marks a player who already had a login. Those are left out of the CSV,
        // which would otherwise show them without a password, and are named on err instead.
        for (const server::RosterEntry &entry : *entries) {
            if (entry.password.isEmpty())
                kept << QStringLiteral("%1 (%2)").arg(store::displayName(entry.player),
                                                      entry.login);
            else
                made.push_back(entry);
        }
        const QByteArray csv = server::ClassRoster::csv(made).toUtf8();
        if (rosterFd >= 0) {
            QFile rosterFile;
            // AutoCloseHandle passes the descriptor to the QFile, which closes it when it goes out
            // of scope, so it must not be closed by hand here. The order matters: the whole CSV
            // must be accepted, flush() moves it from Qt's buffer to the system, and fsync() then
            // asks for it to reach the disk.
            const bool written
                    = rosterFile.open(rosterFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
                      && rosterFile.write(csv) == csv.size() && rosterFile.flush()
                      && ::fsync(rosterFd) == 0;
            if (!written) {
                // The logins exist; their passwords go to standard output
                // rather than be lost.
                writeLine(err, QStringLiteral("velmora: the roster file %1 could not be written "
                                              "(%2); the new logins follow here instead.")
                                       .arg(options.rosterFile, rosterFile.errorString()));
                std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out);
                std::fflush(out);
            }
        } else {
            std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out);
            std::fflush(out);
        }
        writeLine(err, QStringLiteral("velmora: %1 new login(s) on the server %2%3.")
                               .arg(made.size())
                               .arg(server, rosterFd >= 0 ? QStringLiteral(", written to ")
                                                                    + options.rosterFile
                                                          : QString()));
        if (!kept.isEmpty())
            writeLine(err, QStringLiteral("velmora: these players had a login already, left as "
                                          "it was (--reset-password URL NAME gives a new "
                                          "password): %1")
                                   .arg(kept.join(QStringLiteral(", "))));
        return {};
    }
    case ServerOptions::Roster::RemovePlayer: {
        // False means that the server has no such login; the command then says so and still
        // succeeds.
        const server::Result<bool> removed = roster.removePlayer(
                options.rosterArgument, server::ClassRoster::sameLoginElsewhere(connection->url()));
        if (!removed)
            return failed(QStringLiteral("the login was not removed"), removed.error());
        writeLine(err, *removed ? QStringLiteral("velmora: the login of %1 was removed from the "
                                                 "server %2; the games sent stay.")
                                          .arg(store::displayName(options.rosterArgument), server)
                                : QStringLiteral("velmora: the server %2 has no login for %1; "
                                                 "nothing to remove.")
                                          .arg(store::displayName(options.rosterArgument), server));
        return {};
    }
    case ServerOptions::Roster::ResetPassword: {
        const auto entry = roster.resetPassword(options.rosterArgument);
        if (!entry)
            return failed(QStringLiteral("the password was not changed"), entry.error());
        // The new password goes to out as a CSV of one entry, in the same form as for new players.
        // A roster file named in the options is not used by this command.
        const QByteArray csv = server::ClassRoster::csv({*entry}).toUtf8();
        std::fwrite(csv.constData(), 1, std::size_t(csv.size()), out);
        std::fflush(out);
        return {};
    }
    }
    // Reached only if the option holds a value that is none of the cases above.
    return noCommand;
}

// Connects now and reads later: a server that cannot be used fails here, before the caller has a
// source to draw from. The returned source keeps the connection open for as long as it, or a copy
// of it, exists.
Result<RowSource> serverRowSource(const ServerOptions &options)
{
    Result<std::shared_ptr<server::ServerConnection>> connected = connectToServer(options);
    if (!connected)
        return connected.error();
    return RowSource([connection = std::move(*connected)](const RowSink &sink) -> Result<> {
        // One row object is filled again for every guess, so a sink that wants to keep a row needs
        // its own copy. A field added to the export must be set in the callback below, or it would
        // carry over the value of the guess before.
        store::ExportRow row;
        qint64 unreadable = 0;
        const server::Result<> read = server::fetchServerGuesses(
                connection->database(),
                [&](const server::GameRecord &game, const server::GuessRecord &guess) {
                    row.game = game.game;
                    row.player = game.player;
                    row.started = game.started;
                    row.textIndex = game.textIndex;
                    row.passage = game.passage;
                    row.position = guess.position;
                    row.letter = guess.letter;
                    row.attempts = guess.attempts;
                    sink(row);
                },
                &unreadable);
        // An error here takes back nothing that the sink was already given; the caller has to
        // treat the rows as incomplete.
        if (!read)
            return readFailed(*connection, read.error());
        // Rows that could not be read are counted and mentioned on standard error, but the export
        // still succeeds with the others.
        if (const QString line = server::unreadableRowsLine(unreadable); !line.isEmpty())
            writeLine(stderr, QStringLiteral("velmora: ") + line);
        return {};
    });
}

Result<store::ReportDocument> serverReportText(const ServerOptions &options)
{
    const auto connected = connectToServer(options);
    if (!connected)
        return connected.error();
    server::ServerConnection &connection = **connected;
    const server::Result<server::ServerCounts> read
            = server::fetchServerCounts(connection.database());
    if (!read)
        return readFailed(connection, read.error());
    const server::ServerCounts &counts = *read;
    // A text is known by its passage key, else (older rows) by its index.
    const auto textOf = [](const server::GameCounts &game) {
        // A game with textIndex 2 and no passage key is counted under #2.
        return game.passage.isEmpty() ? QStringLiteral("#%1").arg(game.textIndex) : game.passage;
    };
    TextGroups byText;
    // A copy that is not const, because the games of each player are moved out of it into the rows
    // further down.
    std::map<QString, std::vector<PressCounts>> byPlayer = counts.gamesByPlayer();
    std::map<QString, std::set<QString>> textsByPlayer;
    std::set<QString> allTexts;
    for (const server::GameCounts &game : counts.games) {
        byText.add(game.textIndex, game.counts);
        // A game without letters still goes into the groups by text, but does not make its text
        // count as played.
        if (game.letters > 0) {
            textsByPlayer[game.player].insert(textOf(game));
            allTexts.insert(textOf(game));
        }
    }
    std::vector<ReportRow> rows = reportRowsByText(byText);
    // The first row is the one for all texts, so it gets the number of distinct texts over all
    // players.
    rows[0].passages = allTexts.size();
    // Moving the games empties the vectors but keeps the map's entries, so byPlayer.size() in the
    // title still gives the number of players. For a player without any letters,
    // textsByPlayer[player] creates an empty set and the count is 0. The rows follow the map's
    // order, sorted by player.
    for (auto &[player, games] : byPlayer)
        rows.push_back({QStringLiteral("player %1").arg(player), std::move(games),
                        textsByPlayer[player].size()});
    store::ReportDocument document = reportTable(
            QStringLiteral("Class server: %1, %2 players")
                    .arg(connection.url().redacted(), QString::number(byPlayer.size())),
            rows);
    if (const QString line = server::unreadableRowsLine(counts.unreadable); !line.isEmpty())
        document.addText(u'\n' + line + u'\n');
    return document;
}

Result<std::vector<store::PlayedGame>> serverPlayedGames(const ServerOptions &options)
{
    const auto connected = connectToServer(options);
    if (!connected)
        return connected.error();
    server::ServerConnection &connection = **connected;
    server::Result<std::vector<store::PlayedGame>> games
            = server::fetchServerPlayed(connection.database());
    if (!games)
        return readFailed(connection, games.error());
    // An empty class is a failure here, unlike in the two reports, because the export would have
    // nothing to write.
    if (games->empty())
        return Error{Failure::Server,
                     QStringLiteral("the server %1 holds no games with letters yet; nothing was "
                                    "exported")
                             .arg(connection.url().redacted())};
    // The vector is moved out of the local result, which spares a copy of all the games; games is
    // not const for this reason.
    return std::move(*games);
}

Result<store::ReportDocument> serverMachineReportText(const ServerOptions &options,
                                                      const TrainedMachine &machine)
{
    const auto connected = connectToServer(options);
    if (!connected)
        return connected.error();
    server::ServerConnection &connection = **connected;
    // Passed along so that the report can end with a line on rows that could not be read;
    // serverPlayedGames makes the same read without asking for this count.
    qint64 unreadable = 0;
    const server::Result<std::vector<store::PlayedGame>> games
            = server::fetchServerPlayed(connection.database(), &unreadable);
    if (!games)
        return readFailed(connection, games.error());
    store::ReportDocument document = machineReportBody(*games, machine);
    if (const QString line = server::unreadableRowsLine(unreadable); !line.isEmpty())
        document.addText(u'\n' + line + u'\n');
    return document;
}

} // namespace velmora::app
