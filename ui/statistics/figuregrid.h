#pragma once

#include "figuretext.h"

#include <QString>

#include <span>
#include <vector>

class QGridLayout;
class QLabel;
class QWidget;

namespace velmora::ui {

class FigureLabel;

// A column of a table of figures: its header, the suffix of its labels'
// object names and the widest text it shows.
struct FigureColumn
{
    const char16_t *caption;
    const char *suffix;
    const char16_t *widest;
};

// A table of figures laid out in a grid: a header row from the columns,
// then a row per group, each a caption and a FigureLabel per column named
// after the row's prefix and the column's suffix. The labels are held by
// row and column, so that a row of texts is shown by its index.
class FigureGrid
{
public:
    // Adds the headers to `grid`; the labels are children of `owner`.
    FigureGrid(QGridLayout *grid, std::span<const FigureColumn> columns, QWidget *owner);

    // Appends a row showing the dash in every column; its caption label.
    QLabel *addRow(const QString &caption, const QString &prefix);
    std::size_t rowCount() const { return m_labels.size(); }
    std::size_t columnCount() const { return m_columns.size(); }

    // Shows a row's figures, one a column, with their tooltips; a marked L
    // without a tooltip of its own explains its mark.
    void showRow(std::size_t row, std::span<const FigureText> figures);
    void showFigure(std::size_t row, std::size_t column, const FigureText &figure);
    // Every figure of the row back to the dash.
    void clearRow(std::size_t row);

private:
    QGridLayout *m_grid;
    std::span<const FigureColumn> m_columns;
    QWidget *m_owner;
    std::vector<std::vector<FigureLabel *>> m_labels;
};

} // namespace velmora::ui
