#pragma once

#include "environment.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QChart;
class QChartView;
class QToolButton;
class QWidget;

namespace velmora::ui {

// "Αποθήκευση…" of the statistics window: a button, reached with Tab and
// opened with Space or Alt+Α, whose menu saves the whole statistics as PDF
// (the figures of --report, through the environment) and each chart of
// the window as SVG or PNG, each through the desktop's file dialog.
class StatisticsSaving : public QObject
{
    Q_OBJECT
public:
    enum class Format { Svg, Png };

    StatisticsSaving(Environment environment, QWidget *window);

    QToolButton *button() const { return m_button; }
    // The charts the menu offers, by their caption in the menu.
    void addChart(const QString &caption, QChartView *view);
    // Where the saves go; asks with a file dialog unless replaced. Gets the
    // dialog's title, the file name offered and the filters.
    using FileChooser = std::function<QString(const QString &title, const QString &name,
                                              const QString &filters)>;
    void setFileChooser(FileChooser chooser) { m_choose = std::move(chooser); }

    // Saves `chart` as `format` at `path`; the failure in words, or nothing.
    static QString saveChart(QChart &chart, Format format, const QString &path);

public slots:
    void savePdf();
    void saveChartOf(QChartView *view, const QString &caption);

signals:
    // The PDF chosen last has been written, or its failure told.
    void pdfFinished();

private:
    Environment m_environment;
    QWidget *m_window;
    QToolButton *m_button;
    FileChooser m_choose;
    bool m_making = false;
};

} // namespace velmora::ui
