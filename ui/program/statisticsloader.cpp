#include "statisticsloader.h"
#include "velmora/buildstamp.h"

#include <QLibrary>

#include <memory>

namespace velmora::ui {

namespace {

// Loads the module, unless it is loaded; why it cannot be used, or nothing.
// A module of another build is unloaded before anything else of it runs.
QString loadModule(QLibrary &module)
{
    if (!module.load())
        return module.errorString(); // names the file
    const auto stamp
            = reinterpret_cast<BuildStampFunction *>(module.resolve(kStatisticsBuildPoint));
    if (isThisBuild(stamp ? stamp() : nullptr))
        return {};
    const QString file = module.fileName();
    // A library with neither the stamp nor the entry is no module of this
    // program at all.
    const bool entry = module.resolve(kStatisticsEntryPoint) != nullptr;
    module.unload();
    if (!stamp && !entry)
        return QStringLiteral("%1 is not the statistics module of this program").arg(file);
    return QStringLiteral("%1 is the statistics module of another build of Velmora (this program "
                          "is %2); install the program and its modules together")
            .arg(file, QString::fromLatin1(VELMORA_BUILD_STAMP));
}

} // namespace

std::function<CreateStatisticsPanel> statisticsFromModule(const QString &modulePath)
{
    // Shared by the copies of the environment; never unloaded, as the
    // window lives until the program ends.
    auto module = std::make_shared<QLibrary>(modulePath);
    // Every symbol resolved at loading, so that a module that does not fit
    // the program fails here with a message, not later in the middle of play.
    module->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    return [module](const Environment &environment, const Game &game, store::Recorder *recorder,
                    server::ServerLink *serverLink, QWidget *parent) {
        const auto fail = [&environment](const QString &reason) -> StatisticsPanel * {
            environment.reportError(
                    QStringLiteral("The statistics window cannot be opened: %1").arg(reason));
            return nullptr;
        };
        if (const QString whyNot = loadModule(*module); !whyNot.isEmpty())
            return fail(whyNot);
        const auto create
                = reinterpret_cast<CreateStatisticsPanel *>(module->resolve(kStatisticsEntryPoint));
        if (!create)
            return fail(QStringLiteral("%1 is not the statistics module of this program")
                                .arg(module->fileName()));
        return create(environment, game, recorder, serverLink, parent);
    };
}

QString saveReportPdfWithModule(const QString &modulePath, const store::ReportDocument &document,
                                const QDateTime &made, const QString &path)
{
    QLibrary module(modulePath);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (const QString whyNot = loadModule(module); !whyNot.isEmpty())
        return QStringLiteral("the PDF cannot be written: %1").arg(whyNot);
    const auto save = reinterpret_cast<SaveReportPdf *>(module.resolve(kReportPdfEntryPoint));
    if (!save)
        return QStringLiteral("%1 is not the statistics module of this program")
                .arg(module.fileName());
    return save(document, made, path);
}

} // namespace velmora::ui
