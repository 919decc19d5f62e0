#pragma once

#include <QPlainTextEdit>

namespace velmora::ui {

// The history box: plain text the player may edit, which takes pasted and
// dropped text only when there is text to take. On X11, Qt 6.4's text
// control ends the program when it pastes from an empty clipboard or
// selection; here an empty, missing or non-text source and a text too large
// to handle are turned away before the text control sees them.
class HistoryBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    // The most characters one paste or drop may insert.
    static constexpr qsizetype kMaxInsertion = qsizetype{1} << 21;

    explicit HistoryBox(QWidget *parent = nullptr);

    // Whether `source` holds text this box would insert.
    static bool acceptsMimeData(const QMimeData *source);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace velmora::ui
