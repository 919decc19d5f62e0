#pragma once

#include "reportdocument.h"

#include <QString>

#include <memory>
#include <vector>

class QChart;
class QPainter;
class QRectF;

namespace velmora::ui {

// The report's three charts as figures for print and for papers: axis
// titles with their units, the interval of U as a band, and every series
// told apart without colour too (line styles, markers, bar patterns).
class ReportCharts
{
public:
    enum class Kind {
        Bounds, // U and L of the pooled letters as the games are added
        Shares, // q_k of all games, people's beside the machine's
        ByContext, // U by letters known, with its interval, people and machine
    };
    static constexpr Kind kKinds[] = {Kind::Bounds, Kind::Shares, Kind::ByContext};

    // The chart of `kind` over `data`; owned by the caller.
    static std::unique_ptr<QChart> make(Kind kind, const store::ReportChartData &data);
    static QString title(Kind kind);
    // Draws `chart` into `target` of `painter` as vector drawing.
    static void render(QChart &chart, QPainter &painter, const QRectF &target);
    // The chart's size in its own units, as laid out for rendering.
    static constexpr double kWidth = 760;
    static constexpr double kHeight = 430;
};

} // namespace velmora::ui
