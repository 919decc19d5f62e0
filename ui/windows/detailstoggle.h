#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace velmora::ui {

// Another program's own words (a server's message, in its language) behind a
// "Λεπτομέρειες" button: a checkable button and, under it, a selectable
// label shown while the button is down. The whole widget is hidden while
// there are no words to show. Its parts are named after `name`:
// `<name>DetailsToggle` (the widget), `<name>ShowDetails` (the button) and
// `<name>Details` (the label).
class DetailsToggle : public QWidget
{
    Q_OBJECT
public:
    DetailsToggle(const QString &name, QWidget *parent);

    // The words, shown escaped. Empty words hide the widget and fold the
    // label away; other words keep it as it is, open or folded.
    void setDetails(const QString &details);
    // Folds the label away; the button stays.
    void fold();

private:
    QToolButton *m_show;
    QLabel *m_details;
};

} // namespace velmora::ui
