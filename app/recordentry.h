#pragma once

#include "commandresult.h"
#include "record.h"
#include "reportdocument.h"
#include "serveroptions.h"

#include <QString>

#include <cstdio>
#include <memory>

class QProcessEnvironment;

namespace velmora::server {
class ServerLink;
}
namespace velmora::store {
class Recorder;
}

namespace velmora::app {

struct Options;

// What the record module gives the program (recordmodule.h): everything
// that works on a database, with Qt SQL, is in the module; the program
// calls it through these.
struct RecordEntry
{
    // A store of the record at `path` (store.h).
    std::unique_ptr<store::Record> (*makeStore)(const QString &path,
                                                const store::Record::Options &options);
    // Runs a command that needs no window, on a database (recordcommands.h).
    int (*runRecordCommand)(const Options &options, std::FILE *out, std::FILE *err);
    // As signInToServer() and startServerLink() (servercommands.h); a link
    // started is stopped and deleted by stopServerLink().
    Result<QString> (*signInToServer)(ServerOptions &server, const QProcessEnvironment &environment,
                                      const SignInQuestion &ask, std::FILE *err,
                                      const SecretStore &secrets);
    server::ServerLink *(*startServerLink)(const ServerOptions &options, const QString &database,
                                           store::Recorder *recorder);
    void (*stopServerLink)(server::ServerLink *link);
    // As signOutOfServer() (servercommands.h).
    int (*signOutOfServer)(const ServerOptions &server, const QProcessEnvironment &environment,
                           const SecretStore &secrets, std::FILE *out, std::FILE *err);
    // The statistics of --report, in parts (recordcommands.h).
    Result<store::ReportDocument> (*reportDocument)(const Options &options, std::FILE *err);
};

// The module's exported functions: its build's stamp (a BuildStampFunction,
// velmora/buildstamp.h), asked first, and its entry, asked only of a module
// of this build, whose entry has this layout.
inline constexpr char kRecordBuildPoint[] = "velmora_record_build";
inline constexpr char kRecordEntryPoint[] = "velmora_record_entry";
using RecordEntryFunction = const RecordEntry *();

} // namespace velmora::app
