#include "historybox.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace velmora::ui {

HistoryBox::HistoryBox(QWidget *parent) : QPlainTextEdit(parent)
{
    // A changed line keeps the glyphs its layout shaped, so that painting it
    // does not shape the whole line once more. Counts go in front of the
    // first line, one line that grows through a game: without this, each
    // count would shape it twice.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position) {
        if (QTextLayout *layout = document()->findBlock(position).layout())
            layout->setCacheEnabled(true);
    });
    // The player's edits may bring in text that needs shaping, or take the
    // last of it out.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitShapingTo(toPlainText()); });
}

HistoryBox::~HistoryBox() = default;

void HistoryBox::setDesignedFont(const QFont &font)
{
    // Only the font the text is laid out in is set: setting one laid out no
    // further would still load it.
    m_font = std::make_unique<ShapingFreeFont>(font);
    setFont(m_font->fontFor(toPlainText()));
}

void HistoryBox::prependText(const QString &text)
{
    // Text that needs shaping makes all of it shaped; text that does not
    // leaves the box as it is.
    if (m_font && !m_font->skipsShaping(text) && font() != m_font->shaped())
        setFont(m_font->shaped());
    // A cursor made on the document stands at its start. In an edit block
    // it does not work out its place on the line after the insertion, which
    // would lay out the line once more.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
}

void HistoryBox::replaceText(const QString &text)
{
    fitShapingTo(text);
    setPlainText(text);
}

void HistoryBox::fitShapingTo(QStringView text)
{
    if (!m_font)
        return;
    const QFont &wanted = m_font->fontFor(text);
    if (font() != wanted)
        setFont(wanted);
}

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
    if (text.size() > kMaxInsertion) {
        QApplication::beep();
        return;
    }
    // Only the text goes on to the text control, which inserts it as the
    // box's own edit would.
    QMimeData plain;
    plain.setText(text);
    QPlainTextEdit::insertFromMimeData(&plain);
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
    const QMimeData *source = event->mimeData();
    if (!acceptsMimeData(source) || isReadOnly()) {
        event->ignore();
        return;
    }
    // Ends the drag's feedback in the box.
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    event->acceptProposedAction();

    const QString text = source->text();
    if (text.isEmpty() || text.size() > kMaxInsertion) {
        if (!text.isEmpty())
            QApplication::beep();
        return;
    }
    // The text control's own drop asks for the cursor's place while the
    // layout is still out of date, which can crash Qt 6.4; the layout is
    // brought up to date before the cursor is shown.
    const QTextCursor insertion = cursorForPosition(event->position().toPoint());
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (event->dropAction() == Qt::MoveAction && event->source() == viewport())
        cursor.removeSelectedText();
    cursor.setPosition(insertion.position());
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace velmora::ui
