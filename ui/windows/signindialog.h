#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velmora::ui {

// The small window that asks a player for their login and password on the
// class server, when a server is configured and no password is at hand.
class SignInDialog : public QDialog
{
    Q_OBJECT
public:
    // `server` is the server's address as it may be shown; `login` the
    // login to offer (may be empty).
    SignInDialog(const QString &server, const QString &login, QWidget *parent = nullptr);

    QString login() const;
    QString password() const;

private:
    void updateButton();

    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_accept = nullptr;
};

} // namespace velmora::ui
