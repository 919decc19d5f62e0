#pragma once

#include "shapingfreefont.h"

#include <QPlainTextEdit>

#include <memory>

namespace velmora::ui {

// The history box: plain text the player may edit, which takes pasted and
// dropped text only when there is text to take. On X11, Qt 6.4's text
// control ends the program when it pastes from an empty clipboard or
// selection; here an empty, missing or non-text source and a text too large
// to handle are turned away before the text control sees them. The counts
// put in front are laid out without shaping where the font allows it and the
// text needs none.
class HistoryBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    // The most characters one paste or drop may insert.
    static constexpr qsizetype kMaxInsertion = qsizetype{1} << 21;

    explicit HistoryBox(QWidget *parent = nullptr);
    ~HistoryBox() override;

    // The font the box shows its text in.
    void setDesignedFont(const QFont &font);
    // Puts `text` in front of the first line, laying out that line once.
    void prependText(const QString &text);
    // Replaces the whole text.
    void replaceText(const QString &text);

    // Whether `source` holds text this box would insert.
    static bool acceptsMimeData(const QMimeData *source);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Lays the text out unshaped when all of it allows that, else shaped.
    void fitShapingTo(QStringView text);

    std::unique_ptr<ShapingFreeFont> m_font;
};

} // namespace velmora::ui
