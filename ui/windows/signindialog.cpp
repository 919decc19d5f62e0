#include "signindialog.h"
#include "displayname.h"
#include "errorbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui {

SignInDialog::SignInDialog(const QString &server, const QString &login, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("signInDialog"));
    setWindowTitle(kApplicationTitle);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Σύνδεση με τον διακομιστή της τάξης %1.\nΓράψτε το "
                                            "όνομα χρήστη και τον κωδικό που σας έδωσε ο "
                                            "καθηγητής.")
                                     .arg(store::displayName(server)),
                             this);
    intro->setObjectName(QStringLiteral("signInIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    m_login = new QLineEdit(login, this);
    m_login->setObjectName(QStringLiteral("signInLogin"));
    m_login->setMaxLength(63);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("signInPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Όνομα χρήστη:"), m_login);
    form->addRow(QStringLiteral("Κωδικός:"), m_password);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    m_accept = buttons->addButton(QStringLiteral("Σύνδεση"), QDialogButtonBox::AcceptRole);
    m_accept->setObjectName(QStringLiteral("signInAccept"));
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("signInCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_login, &QLineEdit::textChanged, this, &SignInDialog::updateButton);
    connect(m_password, &QLineEdit::textChanged, this, &SignInDialog::updateButton);
    (login.isEmpty() ? m_login : m_password)->setFocus();
    updateButton();
}

QString SignInDialog::login() const
{
    return m_login->text().trimmed();
}

QString SignInDialog::password() const
{
    return m_password->text();
}

void SignInDialog::updateButton()
{
    m_accept->setEnabled(!login().isEmpty() && !password().isEmpty());
}

} // namespace velmora::ui
