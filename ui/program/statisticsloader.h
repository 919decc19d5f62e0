#pragma once

#include "environment.h"
#include "reportdocument.h"

#include <QDateTime>

#include <QString>

namespace velmora::ui {

// The names under which the statistics module exports its build's stamp
// (velmora/buildstamp.h), asked before anything else of it, and its
// CreateStatisticsPanel.
inline constexpr char kStatisticsBuildPoint[] = "velmora_statistics_build";
inline constexpr char kStatisticsEntryPoint[] = "velmora_create_statistics_window";

// Makes the statistics window from the module at `modulePath`, loaded when
// the window is first asked for: Qt Charts, which only this window uses,
// loads with it. A module that is missing or does not load is reported
// through the environment, naming it, each time the window is asked for
// (and no window is made); the program goes on.
std::function<CreateStatisticsPanel> statisticsFromModule(const QString &modulePath);

// The statistics module's writer of the report as PDF: writes a new file at
// `path` (never replacing one) and gives the failure in words, or nothing.
using SaveReportPdf = QString(const store::ReportDocument &document, const QDateTime &made,
                              const QString &path);
inline constexpr char kReportPdfEntryPoint[] = "velmora_save_report_pdf";
// Loads the module at `modulePath` and writes the PDF with it; a module
// that cannot be loaded is named in the failure.
QString saveReportPdfWithModule(const QString &modulePath, const store::ReportDocument &document,
                                const QDateTime &made, const QString &path);

} // namespace velmora::ui
