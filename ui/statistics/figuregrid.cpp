/*
 * Builds a table of figures inside a layout it is given and writes texts into its cells by row and
 * column. Headers go into grid row 0 and captions into grid column 0, so figure (0, 0) sits at
 * grid position (1, 1). Showing a row, clearing it or setting one cell all end in showFigure(),
 * which replaces text and tooltip together.
 */
#include "figuregrid.h"
#include "figurelabel.h"

#include <QGridLayout>
#include <QLabel>

namespace velmora::ui {

// The columns are kept as a span, not copied: the array behind them must outlive this object,
// since addRow() and clearRow() read it again.
FigureGrid::FigureGrid(QGridLayout *grid, std::span<const FigureColumn> columns, QWidget *owner)
    : m_grid(grid), m_columns(columns), m_owner(owner)
{
    m_grid->setHorizontalSpacing(18);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        auto *header = new QLabel(QString::fromUtf16(m_columns[c].caption), m_owner);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        m_grid->addWidget(header, 0, static_cast<int>(c) + 1);
    }
}

QLabel *FigureGrid::addRow(const QString &caption, const QString &prefix)
{
    // Counted before the new row is stored: the first row finds no labels and takes grid row 1,
    // below the headers.
    const int row = static_cast<int>(m_labels.size()) + 1;
    auto *label = new QLabel(caption, m_owner);
    m_grid->addWidget(label, row, 0);
    std::vector<FigureLabel *> &labels = m_labels.emplace_back();
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        auto *value = new FigureLabel(
                QString::fromUtf16(kNoFigure), m_columns[c].widest,
                caption + QStringLiteral(", ") + QString::fromUtf16(m_columns[c].caption), m_owner);
        value->setObjectName(prefix + QString::fromLatin1(m_columns[c].suffix));
        labels.push_back(value);
        m_grid->addWidget(value, row, static_cast<int>(c) + 1);
    }
    return label;
}

void FigureGrid::showRow(std::size_t row, std::span<const FigureText> figures)
{
    for (std::size_t c = 0; c < figures.size(); ++c)
        showFigure(row, c, figures[c]);
}

void FigureGrid::showFigure(std::size_t row, std::size_t column, const FigureText &figure)
{
    // Indices outside the table are ignored, so surplus figures passed to showRow() are dropped.
    if (row >= m_labels.size() || column >= m_labels[row].size())
        return;
    FigureLabel *label = m_labels[row][column];
    label->showFigure(figure.text);
    // A tip given with the figure wins; the note on the mark is used only when there is none and
    // the text ends in the mark.
    label->setToolTip(
            figure.tip.isEmpty() && figure.text.endsWith(QString::fromUtf16(kLowerAboveUpperMark))
                    ? lowerAboveUpperNote()
                    : figure.tip);
}

void FigureGrid::clearRow(std::size_t row)
{
    // The empty tip also removes the tooltip left from the former figure.
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        showFigure(row, c, {QString::fromUtf16(kNoFigure), {}});
}

} // namespace velmora::ui
