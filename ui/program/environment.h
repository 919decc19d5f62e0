#pragma once

#include "reportdocument.h"
#include "result.h"
#include "statisticspanel.h"
#include "velmora/playtext.h"
#include "velmora/textchoice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::ui {

// Why something the windows take from outside could not be had; the
// error's message says what to tell the user.
enum class SourceFailure {
    None,
    Unavailable,
};

template<typename T>
using SourceResult = velmora::Result<T, SourceFailure>;

// What the windows take from outside: the clock, the regional settings,
// the way errors reach the user, the player's own passages and the
// statistics window. Tests pass their own. What can fail gives its failure
// as a value, which the windows report through `reportError` before going
// on; nothing here throws into a window.
struct Environment
{
    std::function<SourceResult<ClockTime>()> clock;
    std::function<SourceResult<RegionalSettings>()> regionalSettings;
    std::function<void(const QString &)> reportError;
    // The passage the next game plays; unset, or giving nothing, leaves the
    // choice of a built-in text to the clock, as does a failure, which is
    // reported.
    std::function<SourceResult<std::optional<PlayText>>()> nextPassage;
    // Called when the statistics are first opened. The program loads the
    // window from a module of its own, so that Qt Charts is loaded only
    // then; tests link it in. Unset, the statistics cannot be opened.
    std::function<CreateStatisticsPanel> createStatistics;
    // What the machine of the statistics learns from beside the built-in
    // texts: the passage file in use and a corpus, either empty. Unset: the
    // built-in texts alone.
    std::function<std::pair<QString, QString>()> machineTrainingFiles;
    // The statistics as --report gives them (the record's, or the class
    // server's), for the statistics window's PDF; called off the windows'
    // thread. Unset: the window offers no PDF.
    std::function<SourceResult<store::ReportDocument>()> reportDocument;

    // The local clock, the user's locale and the error box.
    static Environment system();

    // The decimal separator of the regional settings, for the figures of
    // the statistics; a point while the settings cannot be read (the main
    // window reports that).
    char32_t decimalSeparator() const
    {
        const SourceResult<RegionalSettings> settings = regionalSettings();
        return settings.value_or(RegionalSettings{}).decimalSeparator;
    }
};

} // namespace velmora::ui
