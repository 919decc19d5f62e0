// The entry points of the statistics module, which the program loads at the
// first opening of the statistics (see statisticsloader.h). Everything else
// the window uses it takes from the program, which exports its symbols, and
// from the record module, which it links.
#include "reportpdf.h"
#include "statisticsfactory.h"
#include "statisticsloader.h"
#include "velmora/buildstamp.h"

extern "C" Q_DECL_EXPORT const char *velmora_statistics_build()
{
    return VELMORA_BUILD_STAMP;
}

static_assert(std::is_same_v<decltype(velmora_statistics_build), velmora::BuildStampFunction>);

extern "C" Q_DECL_EXPORT velmora::ui::StatisticsPanel *
velmora_create_statistics_window(const velmora::ui::Environment &environment,
                                 const velmora::Game &game, velmora::store::Recorder *recorder,
                                 velmora::server::ServerLink *serverLink, QWidget *parent)
{
    return velmora::ui::createStatisticsWindow(environment, game, recorder, serverLink, parent);
}

// The loader takes the entry point for a CreateStatisticsPanel.
static_assert(std::is_same_v<decltype(velmora_create_statistics_window),
                             velmora::ui::CreateStatisticsPanel>);

extern "C" Q_DECL_EXPORT QString velmora_save_report_pdf(
        const velmora::store::ReportDocument &document, const QDateTime &made, const QString &path)
{
    return velmora::ui::ReportPdf(document, made).save(path);
}

static_assert(std::is_same_v<decltype(velmora_save_report_pdf), velmora::ui::SaveReportPdf>);
