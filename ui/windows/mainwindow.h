#pragma once

#include "captionlabel.h"
#include "clickablelabel.h"
#include "designedwindow.h"
#include "environment.h"
#include "keybutton.h"
#include "showndisplays.h"
#include "velmora/game.h"

#include <QAccessible>

#include <array>
#include <vector>

class QGroupBox;

namespace velmora::ui {

class HistoryBox;

// The main window: the four masked lines, the attempts counter and history,
// the estimate and the on-screen Greek keyboard. The game lives in the
// engine; every handler changes it there and then pushes it to the controls
// through refresh(). Only the history box, which the player may edit, flows
// back. The displays are described to screen readers while one is active:
// the descriptions are built when the first one comes on and kept up from
// then on.
class MainWindow : public DesignedWindow, private QAccessible::ActivationObserver
{
    Q_OBJECT
public:
    // Builds the window and runs the reset, reporting a failed text choice
    // before the window is shown.
    explicit MainWindow(Environment environment, QWidget *parent = nullptr);
    ~MainWindow() override;

    const Game &game() const { return m_game; }
    KeyButton *key(std::size_t index) const { return m_keys.at(index); }
    KeyButton *resetButton() const { return m_resetButton; }

    // The controls that take the focus, in keyboard order.
    const std::vector<QWidget *> &keyboardOrder() const { return m_keyboardOrder; }

public slots:
    // The reset, on creation, on RESET and on "play again".
    void newGame();

signals:
    // The estimate's text after a right guess, for the result window.
    void resultValueChanged(const QString &value);
    // The letter before the closing full stop has been solved.
    void textFinished();
    // The credit label was clicked.
    void creditClicked();
    // The window was closed: the program ends.
    void closed();
    // A right guess, sent before the estimate's text.
    void letterSolved(const velmora::SolvedLetter &letter);
    // The reset ran: a new game begins on the text it names. Sent for the
    // game begun on creation too, before any connection can be made; the
    // program takes that one from game().
    void gameStarted(const velmora::NewGame &game);
    // The entropy caption or display was clicked.
    void statisticsRequested();

protected:
    bool focusNextPrevChild(bool next) override;
    void focusFirstControl() override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildKeyboard(QGroupBox *keyboard);
    void keyClicked(std::size_t index);
    void historyEdited();
    // Gives the game the environment's regional settings; a failure to read
    // them is reported.
    void applyRegionalSettings();
    void refresh();
    void refreshHistory();
    void refreshDescriptions(ShownDisplays::Changes changes);
    void accessibilityActiveChanged(bool active) override;
    void moveFocus(QWidget *from, bool forward, bool keysOnly);

    Environment m_environment;
    Game m_game;
    std::array<CaptionLabel *, Game::kMaskCount> m_masks{};
    CaptionLabel *m_attempts = nullptr;
    ClickableLabel *m_entropy = nullptr;
    HistoryBox *m_history = nullptr;
    std::array<KeyButton *, kAlphabetSize> m_keys{};
    KeyButton *m_resetButton = nullptr;
    std::vector<QWidget *> m_keyboardOrder;
    std::uint64_t m_shownHistoryRevision = ~std::uint64_t{0};
    ShownDisplays m_shown;
    bool m_describing = false;
};

} // namespace velmora::ui
