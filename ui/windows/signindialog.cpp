/*
 * Builds the sign-in form and hands back what was typed; it contacts no server itself. The
 * constructor lays out the fields and wires them so that each edit runs updateButton, which
 * decides through login() and password() whether the accept button can be pressed. Whoever shows
 * the dialog reads those two after it is accepted, and calls showRefusal before showing it again
 * if the sign-in failed.
 */
#include "signindialog.h"
#include "detailstoggle.h"
#include "displayname.h"
#include "errorbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui {

SignInDialog::SignInDialog(const QString &host, const QString &database, const QString &login,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("signInDialog"));
    setWindowTitle(kApplicationTitle);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Σύνδεση με τον διακομιστή της τάξης.\nΓράψτε το "
                                            "όνομα χρήστη και τον κωδικό που σας έδωσε ο "
                                            "καθηγητής."),
                             this);
    intro->setObjectName(QStringLiteral("signInIntro"));
    // Plain text in these labels keeps Qt from guessing at rich text, so markup characters in a
    // host name or a refusal appear as typed.
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    // The server as host and database, never as its address with options.
    auto *server = new QLabel(QStringLiteral("%1, βάση δεδομένων %2")
                                      .arg(store::displayName(host), store::displayName(database)),
                              this);
    server->setObjectName(QStringLiteral("signInServer"));
    server->setTextFormat(Qt::PlainText);
    server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_login = new QLineEdit(login, this);
    m_login->setObjectName(QStringLiteral("signInLogin"));
    // A longer login passed to the constructor is cut to its first 64 characters here, since the
    // limit also applies to text already in the field.
    m_login->setMaxLength(kLongestName);
    // Wide enough for a long Greek name whole, such as a first name and
    // surname joined.
    m_login->setMinimumWidth(m_login->fontMetrics().horizontalAdvance(QString(kLongestName, u'ο'))
                             + 24);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("signInPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Διακομιστής:"), server);
    form->addRow(QStringLiteral("Όνομα χρήστη:"), m_login);
    form->addRow(QStringLiteral("Κωδικός:"), m_password);
    layout->addLayout(form);

    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("signInRefusal"));
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->setWordWrap(true);
    // Hidden, the label takes no room in the layout until showRefusal fills it.
    m_refusal->hide();
    layout->addWidget(m_refusal);
    m_details = new DetailsToggle(QStringLiteral("signIn"), this);
    layout->addWidget(m_details);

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
    // The login was set before the signals were connected, so the button's first state has to be
    // worked out by hand.
    updateButton();
}

void SignInDialog::showRefusal(const QString &refusal, const QString &details)
{
    m_refusal->setText(refusal);
    m_refusal->show();
    m_details->setDetails(details);
    m_details->fold();
    // Clearing a filled field emits textChanged, so updateButton also disables the accept button
    // until a password is typed again. The login stays for correction.
    m_password->clear();
    m_password->setFocus();
}

QString SignInDialog::login() const
{
    // Spaces around the login are dropped, so a login of only spaces counts as empty in
    // updateButton.
    return m_login->text().trimmed();
}

QString SignInDialog::password() const
{
    // Not trimmed, unlike the login: spaces can be part of a password.
    return m_password->text();
}

void SignInDialog::updateButton()
{
    m_accept->setEnabled(!login().isEmpty() && !password().isEmpty());
}

} // namespace velmora::ui
