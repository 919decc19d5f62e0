#pragma once

#include "designedwindow.h"
#include "environment.h"
#include "velmora/bettinggame.h"
#include "velmora/gameevents.h"

#include <array>
#include <vector>

class QKeyEvent;

namespace velmora::ui {

class CaptionLabel;
class KeyButton;

// The betting game's window: the four lines of the text as the main window
// shows them, the capital and the running estimate, and the 25 symbols as
// keys that take chips, each showing its share of the stake. The game lives
// in the engine; every handler changes it there and then pushes it to the
// controls through refresh().
//
// Keyboard: a letter (Greek, or the Latin letter at its place) or Space puts
// a chip on its symbol, Backspace takes the last chip back, Escape takes all
// back, Enter places the bet; Tab and the arrow keys move among the keys,
// whose accessible names and descriptions give each symbol's share.
class BettingWindow : public DesignedWindow
{
    Q_OBJECT
public:
    explicit BettingWindow(Environment environment, QWidget *parent = nullptr);

    const BettingGame &game() const { return m_game; }
    KeyButton *key(std::size_t index) const { return m_keys.at(index); }
    KeyButton *undoButton() const { return m_undo; }
    KeyButton *clearButton() const { return m_clear; }
    KeyButton *betButton() const { return m_bet; }
    // The estimate as shown, for the result window.
    QString estimateText() const;

public slots:
    // A new game on the text chosen as for the guessing game.
    void newGame();
    // Puts a chip on symbol `index`, takes one back, takes all back, places
    // the bet: what the keys and the keyboard do.
    void addChip(std::size_t index);
    void undo();
    void clear();
    void placeBet();

signals:
    void gameStarted(const velmora::NewGame &game);
    void betPlaced(const velmora::PlacedBet &bet);
    // The last letter of the text has been bet on.
    void textFinished();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void focusFirstControl() override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildControls();
    // True when the key was one of the game's.
    bool handleKey(QKeyEvent *event);
    void applyRegionalSettings();
    void refresh();
    void moveFocus(QWidget *from, bool forward);

    Environment m_environment;
    BettingGame m_game;
    std::array<CaptionLabel *, BettingGame::kMaskCount> m_masks{};
    CaptionLabel *m_capital = nullptr;
    CaptionLabel *m_estimate = nullptr;
    CaptionLabel *m_lastShare = nullptr;
    std::array<KeyButton *, kAlphabetSize> m_keys{};
    KeyButton *m_undo = nullptr;
    KeyButton *m_clear = nullptr;
    KeyButton *m_bet = nullptr;
    std::vector<QWidget *> m_keyboardOrder;
};

} // namespace velmora::ui
