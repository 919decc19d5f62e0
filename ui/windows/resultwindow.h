#pragma once

#include "designedwindow.h"

#include <QLabel>

namespace velmora::ui {

// The result window: the final estimate, "play again" and "close".
class ResultWindow : public DesignedWindow
{
    Q_OBJECT
public:
    explicit ResultWindow(QWidget *parent = nullptr);

    QString value() const;

public slots:
    // The estimate after the latest right guess, shown or not.
    void setValue(const QString &value);
    // Shows the window active and in front, or brings it to the front.
    void showResult();

signals:
    void playAgainRequested();
    void closeRequested();
    // The value was clicked.
    void valueClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void playAgainClicked();
    void closeClicked();

    QLabel *m_value;
    bool m_valuePressed = false;
};

} // namespace velmora::ui
