/*
 * Builds the report's charts as QChart objects and draws them through a painter without a widget.
 * `make` gives a chart its common look, then passes it to the builder for its kind, which turns
 * the data into series, adds them, and fits the axes to the highest value it met. Series and axes
 * must both be in the chart before they are attached to each other, so attaching comes last in
 * each builder. `render` borrows a finished chart, puts it in a temporary scene, forces its layout
 * and draws it.
 */
#include "reportcharts.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <cmath>

namespace velmora::ui {

namespace {

const QString kBitsPerLetter = QStringLiteral("bit ανά γράμμα");

// Black, dark grey and mid grey with distinct strokes: the series stay
// apart on a black-and-white print.
QPen pen(int series)
{
    // Colour and stroke are picked by the same index, which wraps after four: series 5 looks like
    // series 1. The index must not be negative.
    static const QColor colours[] = {QColor(0x1f, 0x4e, 0x9a), QColor(0xb0, 0x3a, 0x2e),
                                     QColor(0x2e, 0x7d, 0x32), QColor(0x6a, 0x1b, 0x9a)};
    static const Qt::PenStyle styles[]
            = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    QPen p(colours[series % 4], 2.0);
    p.setStyle(styles[series % 4]);
    return p;
}

QFont chartFont(int pointSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// The axis is made without a parent; it belongs to the chart from the moment the builder calls
// addAxis.
QValueAxis *valueAxis(const QString &title, double low, double high)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(chartFont(9));
    axis->setLabelsFont(chartFont(8));
    axis->setRange(low, high);
    axis->setGridLineColor(QColor(0xd0, 0xd0, 0xd0));
    return axis;
}

void dress(QChart &chart, const QString &title)
{
    chart.setTitle(title);
    chart.setTitleFont(chartFont(11, true));
    // With animation on, a chart drawn right after it is built could be caught with its series
    // half grown.
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.setBackgroundRoundness(0);
    chart.setBackgroundBrush(Qt::white);
    chart.setDropShadowEnabled(false);
    chart.legend()->setAlignment(Qt::AlignBottom);
    chart.legend()->setFont(chartFont(8));
}

// Bits per letter up the side, a tick at every whole bit.
QValueAxis *bitsAxis(double top)
{
    QValueAxis *axis = valueAxis(kBitsPerLetter, 0, top);
    // Dynamic ticks are counted from the anchor in steps of the interval instead of dividing the
    // range evenly. With a top of 4.64 they fall at 0, 1, 2, 3 and 4, and the axis still ends at
    // 4.64.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(1);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

// The highest figure drawn, at least log2 25, up to whole bits.
double topOf(double highest)
{
    // A highest figure of 4.2 gives log2 25, about 4.64, while 4.7 gives 5. With no data the
    // caller passes 0 and still gets a usable range.
    const double floor = std::log2(25.0);
    return highest > floor ? std::ceil(highest) : floor;
}

// Adds the series to the chart, which then owns it. The pointer is returned so that the builder
// can attach the axes later.
QLineSeries *line(QChart &chart, const QString &name, int style, const QList<QPointF> &points)
{
    auto *series = new QLineSeries;
    series->setName(name);
    series->setPen(pen(style));
    series->append(points);
    // Each point is marked up to 30 points; from 31 on, the markers would crowd the line and it is
    // drawn alone.
    series->setPointsVisible(points.size() <= 30);
    chart.addSeries(series);
    return series;
}

void boundsChart(QChart &chart, const store::ReportChartData &data)
{
    QList<QPointF> upper, lower;
    double highest = 0;
    for (const Bounds &b : data.afterEachGame) {
        upper.append({static_cast<double>(b.letters), static_cast<double>(b.upper)});
        lower.append({static_cast<double>(b.letters), static_cast<double>(b.lower)});
        // L is compared as well as U, so neither line can run off the top of the axis made from
        // this value.
        highest = std::max({highest, static_cast<double>(b.upper), static_cast<double>(b.lower)});
    }
    auto *u = line(chart, QStringLiteral("Άνω όριο U"), 0, upper);
    auto *l = line(chart, QStringLiteral("Κάτω όριο L"), 1, lower);
    // The last entry's letters set the width, so the entries have to come in the order of a
    // growing total. The minimum of 10 keeps the axis from shrinking to nothing when there are no
    // games yet.
    const double letters = data.afterEachGame.empty()
                                   ? 10
                                   : std::max<double>(10, data.afterEachGame.back().letters);
    auto *x = valueAxis(QStringLiteral("Γράμματα όλων των παιχνιδιών (με τη σειρά καταγραφής)"), 0,
                        letters);
    x->setLabelFormat(QStringLiteral("%d"));
    // Rounds the range and the ticks to even numbers, and therefore has to follow the setting of
    // the range.
    x->applyNiceNumbers();
    auto *y = bitsAxis(topOf(highest));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    for (QLineSeries *s : {u, l}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

void sharesChart(QChart &chart, const store::ReportChartData &data)
{
    auto *bars = new QBarSeries;
    double highest = 0;
    // Raises `highest` as it goes, so both sets must be built before the share axis is made from
    // it.
    const auto shares = [&highest](const PressCounts &counts, const QString &name,
                                   Qt::BrushStyle pattern, const QColor &colour) {
        std::int64_t letters = 0;
        for (std::int64_t c : counts)
            letters += c;
        auto *set = new QBarSet(name);
        for (std::int64_t c : counts) {
            // Each count becomes a part of its own side's letters: 30 of 120 is drawn as 0.25. A
            // side without letters gets bars of 0 instead of a division by zero.
            const double q = letters ? static_cast<double>(c) / letters : 0;
            highest = std::max(highest, q);
            set->append(q);
        }
        set->setBrush(QBrush(colour, pattern));
        set->setPen(QPen(Qt::black, 0.8));
        return set;
    };
    bars->append(shares(data.people, QStringLiteral("Άνθρωποι, όλα τα παιχνίδια"), Qt::SolidPattern,
                        QColor(0x1f, 0x4e, 0x9a)));
    if (data.machine)
        bars->append(shares(*data.machine, QStringLiteral("Μηχανή, τα ίδια γράμματα"),
                            Qt::BDiagPattern, QColor(0xb0, 0x3a, 0x2e)));
    chart.addSeries(bars);
    auto *x = new QBarCategoryAxis;
    // Bars and categories are matched by position, so the count at index 0 stands over the label
    // 1.
    for (int k = 1; k <= 25; ++k)
        x->append(QString::number(k));
    x->setTitleText(QStringLiteral("Προσπάθειες k μέχρι το σωστό γράμμα"));
    x->setTitleFont(chartFont(9));
    x->setLabelsFont(chartFont(7));
    // The top is the highest share rounded up to a tenth and held at 1: 0.43 gives 0.5. If the
    // shares are all 0 it is 1, since a range from 0 to 0 would show nothing.
    auto *y = valueAxis(QStringLiteral("Μερίδιο q_k των γραμμάτων"), 0,
                        highest > 0 ? std::min(1.0, std::ceil(highest * 10) / 10) : 1);
    y->setLabelFormat(QStringLiteral("%.1f"));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    bars->attachAxis(x);
    bars->attachAxis(y);
}

void contextChart(QChart &chart, const store::ReportChartData &data)
{
    // Ranges at 0, 1, 2, ... on the axis, named by their letters known.
    auto *x = new QCategoryAxis;
    x->setTitleText(QStringLiteral("Γράμματα γνωστά πριν από τη μαντεψιά"));
    x->setTitleFont(chartFont(9));
    x->setLabelsFont(chartFont(8));
    // A category normally spans the stretch up to its end value, with the label in the middle.
    // Here the label sits on the value itself, right under the points drawn at 0, 1, 2 and so on.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (std::size_t r = 0; r < kContextRanges.size(); ++r)
        x->append(QString::fromStdString(contextRangeName(r)), static_cast<double>(r));
    // Half a step is left free at each end, so the first and last points stay clear of the frame:
    // three ranges would run from -0.5 to 2.5.
    x->setRange(-0.5, kContextRanges.size() - 0.5);
    double highest = 0;
    std::vector<QAbstractSeries *> added;
    // Draws one side, people or machine, and notes its series in `added` and its peak in
    // `highest`. Both sides must be through before the bits axis is made.
    const auto side = [&](const std::vector<ContextRow> &rows, const QString &name, int style) {
        QList<QPointF> upper, lower, low, high;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // A range not shown gives no point, and the line joins its neighbours directly: with
            // ranges 0 and 2 shown and 1 not, it runs straight from 0 to 2.
            if (!rows[r].shown)
                continue;
            const double at = static_cast<double>(r);
            upper.append({at, static_cast<double>(rows[r].bounds.upper)});
            lower.append({at, static_cast<double>(rows[r].bounds.lower)});
            highest = std::max({highest, static_cast<double>(rows[r].bounds.upper),
                                static_cast<double>(rows[r].bounds.lower)});
            // The two edges grow together, so they have the same length and the same positions.
            // The band's upper edge counts towards the axis top too, as it can lie above U.
            if (rows[r].upperInterval) {
                low.append({at, static_cast<double>(rows[r].upperInterval->low)});
                high.append({at, static_cast<double>(rows[r].upperInterval->high)});
                highest = std::max(highest, static_cast<double>(rows[r].upperInterval->high));
            }
        }
        if (!high.isEmpty()) {
            // The interval of U as a band under the lines.
            auto *top = new QLineSeries;
            top->append(high);
            auto *bottom = new QLineSeries;
            bottom->append(low);
            auto *band = new QAreaSeries(top, bottom);
            // The area does not own its edges: they go with it.
            top->setParent(band);
            bottom->setParent(band);
            band->setName(name + QStringLiteral(", διάστημα 95% του U"));
            QColor fill = pen(style).color();
            fill.setAlpha(50);
            // Besides the faint colour, the second side's band is hatched, so that two overlapping
            // bands can still be told apart.
            band->setBrush(QBrush(fill, style == 0 ? Qt::SolidPattern : Qt::FDiagPattern));
            QPen edge = pen(style);
            edge.setWidthF(0.6);
            band->setPen(edge);
            // Added ahead of this side's lines, which keeps them on top of the band.
            chart.addSeries(band);
            added.push_back(band);
        }
        // People take pens 0 and 1 and the machine 2 and 3, so the four lines share no pen.
        auto *u = line(chart, name + QStringLiteral(" U"), style * 2, upper);
        // Markers are needed here whatever the number of points: a range whose neighbours are not
        // shown has no line segment to make it visible.
        u->setPointsVisible(true);
        auto *l = line(chart, name + QStringLiteral(" L"), style * 2 + 1, lower);
        l->setPointsVisible(true);
        added.push_back(u);
        added.push_back(l);
    };
    side(data.peopleByContext, QStringLiteral("Άνθρωποι"), 0);
    // Without machine rows the side is left out entirely, so no empty entries appear in the
    // legend.
    if (!data.machineByContext.empty())
        side(data.machineByContext, QStringLiteral("Μηχανή"), 1);
    auto *y = bitsAxis(topOf(highest));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    // Bands are attached as well as lines; a series left out here would not follow the scale of
    // these axes.
    for (QAbstractSeries *s : added) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

} // namespace

QString ReportCharts::title(Kind kind)
{
    switch (kind) {
    case Kind::Bounds:
        return QStringLiteral("Όρια U και L καθώς προστίθενται τα παιχνίδια");
    case Kind::Shares:
        return QStringLiteral("Μερίδιο q_k των γραμμάτων που βρέθηκαν στην k-οστή προσπάθεια");
    case Kind::ByContext:
        return QStringLiteral("Όρια ανά πλήθος γνωστών γραμμάτων");
    }
    return {};
}

std::unique_ptr<QChart> ReportCharts::make(Kind kind, const store::ReportChartData &data)
{
    auto chart = std::make_unique<QChart>();
    dress(*chart, title(kind));
    switch (kind) {
    case Kind::Bounds:
        boundsChart(*chart, data);
        break;
    case Kind::Shares:
        sharesChart(*chart, data);
        break;
    case Kind::ByContext:
        contextChart(*chart, data);
        break;
    }
    chart->resize(kWidth, kHeight);
    return chart;
}

void ReportCharts::render(QChart &chart, QPainter &painter, const QRectF &target)
{
    // A scene of its own for the drawing; the chart goes back to its owner.
    QGraphicsScene scene;
    // The scene takes ownership of the chart for as long as it is in it, although the caller still
    // holds it.
    scene.addItem(&chart);
    chart.resize(kWidth, kHeight);
    scene.setSceneRect(0, 0, kWidth, kHeight);
    // Laid out now: nothing waits for the event loop here.
    if (QGraphicsLayout *layout = chart.layout())
        layout->activate();
    // Layout requests posted while the chart was built or resized are delivered here, before the
    // drawing, and not after it.
    QCoreApplication::sendPostedEvents(&chart, QEvent::LayoutRequest);
    // The drawing is scaled without distortion: a target 380 wide halves the chart to 380 by 215,
    // and spare room in the target stays blank.
    scene.render(&painter, target, QRectF(0, 0, kWidth, kHeight), Qt::KeepAspectRatio);
    // Has to happen before the scene goes out of scope: a scene deletes the items still in it, and
    // the caller would then delete the chart a second time.
    scene.removeItem(&chart);
}

} // namespace velmora::ui
