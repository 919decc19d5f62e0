#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::ui {

class DetailsToggle;

// The small window that asks a player for their login and password on the
// class server, when a server is configured and no password is at hand.
// After a refusal it is shown again with the reason in Greek, and the
// server's own words behind "Λεπτομέρειες".
class SignInDialog : public QDialog
{
    Q_OBJECT
public:
    // The server as its host and database; `login` the login to offer (may
    // be empty).
    SignInDialog(const QString &host, const QString &database, const QString &login,
                 QWidget *parent = nullptr);

    // Says why the last try was refused: `refusal` in Greek, `details` the
    // server's words (shown escaped, on request). Empties the password.
    void showRefusal(const QString &refusal, const QString &details);

    QString login() const;
    QString password() const;

    // The longest name a login field shows whole.
    static constexpr int kLongestName = 64;

private:
    void updateButton();

    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_accept = nullptr;
    QLabel *m_refusal = nullptr;
    DetailsToggle *m_details = nullptr;
};

} // namespace velmora::ui
