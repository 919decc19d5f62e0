/*
 * A plain-text editor that takes only data with text in it, up to a size limit. The drag handlers
 * turn other data away and pass the rest to the base class. Pastes and drops both end in
 * insertFromMimeData, where the limit applies.
 */
#include "historybox.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

namespace velmora::ui {

HistoryBox::HistoryBox(QWidget *parent) : QPlainTextEdit(parent) { }

bool HistoryBox::acceptsMimeData(const QMimeData *source)
{
    return source != nullptr && source->hasText();
}

bool HistoryBox::canInsertFromMimeData(const QMimeData *source) const
{
    return acceptsMimeData(source);
}

void HistoryBox::insertFromMimeData(const QMimeData *source)
{
    if (!acceptsMimeData(source))
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    // Text over the limit is refused whole, not cut; exactly kMaxInsertion UTF-16 units still go
    // in.
    if (text.size() > kMaxInsertion) {
        QApplication::beep();
        return;
    }
    // Inserting replaces the selection, so the checks come before it.
    insertPlainText(text);
    ensureCursorVisible();
}

void HistoryBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptsMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void HistoryBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void HistoryBox::dropEvent(QDropEvent *event)
{
    if (!acceptsMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

} // namespace velmora::ui
