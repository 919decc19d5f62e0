/*
 * Lays out three fixed texts and an OK button on the content area that DesignedWindow provides,
 * all at pixel positions. The constructor builds the controls once, and OK hides the window
 * without destroying it, so showAbout() can bring the same controls back. Each activation returns
 * the focus to OK, so the keyboard can dismiss the window at once.
 */
#include "aboutwindow.h"
#include "design.h"
#include "keybutton.h"
#include "statictext.h"

#include <QEvent>

namespace velmora::ui {

AboutWindow::AboutWindow(QWidget *parent)
    : DesignedWindow(QStringLiteral("Form3"), QStringLiteral("About"), {294, 91}, {413, 488},
                     colour::buttonHighlight, parent)
{
    const QFont defaultFont = designFont(Face::SansSerif, 11, Weight::Bold);
    setFont(defaultFont);

    // The rows are stacked by hand with 15 pixels between them: the name ends at 32 + 145 = 177,
    // the description runs from 192 to 329, the version from 344 to 377, and OK starts at 392.
    // Making a row taller means moving those below it.
    auto *name = makeStaticText(
            QStringLiteral("StaticText1"), QStringLiteral("Velmora"), {48, 32, 313, 145},
            Qt::AlignHCenter, designFont(Face::Allegro, 48, Weight::Bold), colour::blue, content());
    auto *description = makeStaticText(
            QStringLiteral("StaticText2"),
            QStringLiteral("Ένα πείραμα μαντεψιάς γραμμάτων για την εντροπία της γραπτής "
                           "ελληνικής. Μαντέψτε ένα κρυμμένο κείμενο γράμμα προς γράμμα· "
                           "από το πόσα πατήματα χρειάστηκε κάθε γράμμα υπολογίζεται η "
                           "εντροπία σε bit ανά γράμμα."),
            {48, 192, 313, 137}, Qt::AlignHCenter, designFont(Face::SansSerif, 13, Weight::Bold),
            colour::windowText, content());
    auto *version = makeStaticText(QStringLiteral("StaticText3"),
                                   QStringLiteral("version 1.0 16/02/2008"), {32, 344, 81, 33},
                                   Qt::AlignLeft, defaultFont, colour::windowText, content());

    name->setAccessibleDescription(QStringLiteral("Το όνομα του προγράμματος"));
    description->setAccessibleDescription(QStringLiteral("Τι κάνει το πρόγραμμα"));
    version->setAccessibleDescription(
            QStringLiteral("Η έκδοση του προγράμματος και η ημερομηνία της"));

    m_ok = new KeyButton(QStringLiteral("Button1"), QStringLiteral("OK"), {152, 392, 75, 25},
                         defaultFont, content());
    m_ok->setAccessibleDescription(QStringLiteral("Κλείνει το παράθυρο πληροφοριών"));
    connect(m_ok, &QPushButton::clicked, this, &QWidget::hide);
    m_ok->setFocus();
}

void AboutWindow::showAbout()
{
    showInFront();
}

bool AboutWindow::event(QEvent *event)
{
    // OK is the window's only keyboard stop and has the focus whenever the
    // window is active.
    if (event->type() == QEvent::WindowActivate)
        m_ok->setFocus(Qt::ActiveWindowFocusReason);
    // The focus is set before the base class sees the activation, for which it calls
    // focusFirstControl() if nothing is focused.
    return DesignedWindow::event(event);
}

} // namespace velmora::ui
