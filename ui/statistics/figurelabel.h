#pragma once

#include <QLabel>

namespace velmora::ui {

// A label that shows one figure of the statistics. It keeps a fixed size,
// wide enough for the widest text of its column and for its text now, so
// that a new figure is painted alone, without the window being laid out
// again: the record's many figures then arrive without holding up the
// windows' thread. A change of font sizes it again.
class FigureLabel : public QLabel
{
public:
    // `widest`: the widest text the label's column shows; `caption`: its
    // row and column, which a screen reader hears before the figure.
    FigureLabel(const QString &text, const char16_t *widest, const QString &caption,
                QWidget *parent);

    // Shows `text`, growing in the rare case that it is wider still.
    void showFigure(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fixSize();
    int widthFor(const QString &text) const;

    QString m_widest;
    QString m_caption;
};

} // namespace velmora::ui
