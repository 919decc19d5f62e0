#pragma once

#include "designedwindow.h"

#include <QPushButton>

namespace velmora::ui {

// The About window: the program's name, what it does and its version.
class AboutWindow : public DesignedWindow
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

public slots:
    // Shows the window, or brings it to the front when it is open.
    void showAbout();

protected:
    bool event(QEvent *event) override;

private:
    QPushButton *m_ok;
};

} // namespace velmora::ui
