/*
 * Lays out a fixed-design window with a value label and two buttons, and turns clicks on them into
 * signals. The label's own text is the only copy of the value: setValue() changes it whether or
 * not the window is visible, and showResult() only brings the window forward. Either button sends
 * its request first and then hides the window, so the same object and its value remain for the
 * next showing.
 */
#include "resultwindow.h"
#include "captionlabel.h"
#include "descriptions.h"
#include "design.h"
#include "keybutton.h"

#include <QMouseEvent>

namespace velmora::ui {

ResultWindow::ResultWindow(QWidget *parent)
    : DesignedWindow(QStringLiteral("Form2"), QStringLiteral("Form2"), {469, 174}, {431, 441},
                     colour::red, parent)
{
    setFont(designFont(Face::SansSerif, 11));

    auto *title
            = new CaptionLabel(QStringLiteral("Label2"), content(), {72, 56},
                               designFont(Face::SansSerif, 32), colour::windowText, colour::red);
    title->setCaption(QStringLiteral("Η εντροπία είναι:"));
    title->setAccessibleDescription(QStringLiteral("Το παιχνίδι τελείωσε"));

    // A fixed box: the value is drawn on one line from its top left corner
    // and whatever does not fit is cut off.
    m_value = new QLabel(QStringLiteral("1,456442"), content());
    m_value->setObjectName(QStringLiteral("Label1"));
    m_value->setGeometry(48, 128, 313, 105);
    m_value->setFont(designFont(Face::Gulim, 96, Weight::Bold));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(false);
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paint(m_value, {.text = colour::red, .background = colour::yellow});
    m_value->setMinimumSize(0, 0);
    // A click on the value opens the statistics.
    m_value->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter() puts a click together from the label's press
    // and release.
    m_value->installEventFilter(this);
    describe(m_value, resultDescription(m_value->text()));

    const QFont buttonFont = designFont(Face::SansSerif, 21, Weight::Bold);
    auto *playAgain = new KeyButton(QStringLiteral("Button1"), QStringLiteral("play again"),
                                    {72, 272, 113, 73}, buttonFont, content());
    auto *close = new KeyButton(QStringLiteral("Button2"), QStringLiteral("close"),
                                {224, 272, 113, 73}, buttonFont, content());
    playAgain->setAccessibleDescription(
            QStringLiteral("Νέο παιχνίδι με κείμενο που επιλέγεται ξανά"));
    close->setAccessibleDescription(QStringLiteral("Κλείνει το πρόγραμμα"));
    setTabOrder(playAgain, close);
    connect(playAgain, &QPushButton::clicked, this, &ResultWindow::playAgainClicked);
    connect(close, &QPushButton::clicked, this, &ResultWindow::closeClicked);
    // The arrow keys move between the two buttons, as Tab does.
    for (KeyButton *button : {playAgain, close}) {
        // With two buttons the direction of the arrow does not matter: from playAgain the focus
        // goes to close, and from close back to playAgain.
        connect(button, &KeyButton::arrowPressed, this, [playAgain, close, button] {
            (button == playAgain ? close : playAgain)->setFocus();
        });
    }
    playAgain->setFocus();
}

bool ResultWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The value label takes the press, so that the release comes back to it.
    if (watched == m_value && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Any other button pressed while the left one is held overwrites the flag and so cancels
        // the click. The second press of a double click arrives as MouseButtonDblClick, which is
        // not caught here, so a double click emits valueClicked() once.
        m_valuePressed = mouse->button() == Qt::LeftButton;
        mouse->accept();
        return true;
    }
    if (watched == m_value && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Positions are relative to the label. At its constructed size of 313 by 105, a release at
        // (312, 104) counts, while one at (313, 50) has been dragged off and does nothing.
        const bool click = m_valuePressed && mouse->button() == Qt::LeftButton
                           && m_value->rect().contains(mouse->position().toPoint());
        // Cleared before the signal goes out, so that each release needs a press of its own.
        m_valuePressed = false;
        mouse->accept();
        if (click)
            emit valueClicked();
        return true;
    }
    return DesignedWindow::eventFilter(watched, event);
}

QString ResultWindow::value() const
{
    return m_value->text();
}

void ResultWindow::setValue(const QString &value)
{
    // The spoken description is derived from the text, so both change together, and an equal value
    // touches neither.
    if (m_value->text() != value) {
        m_value->setText(value);
        describe(m_value, resultDescription(value));
    }
}

void ResultWindow::showResult()
{
    showInFront();
}

void ResultWindow::playAgainClicked()
{
    // Directly connected slots run while the window is still visible; the hide comes last and
    // would undo a showResult() made by one of them.
    emit playAgainRequested();
    hide();
}

void ResultWindow::closeClicked()
{
    emit closeRequested();
    hide();
}

} // namespace velmora::ui
