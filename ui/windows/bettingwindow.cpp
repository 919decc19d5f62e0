/*
 * Turns clicks and typed keys into chips and bets on m_game and shows the resulting state. Buttons
 * and keyboard end in the same slots, which change the game first and then call refresh() to
 * rewrite the controls from it, so no handler edits a caption itself. Signals go out after that
 * refresh, when the window already shows the new state. The controls must be built before the
 * first refresh(), which uses their pointers unchecked. Texts, clock and regional settings come
 * from the Environment, whose failures are passed to its reportError.
 */
#include "bettingwindow.h"
#include "captionlabel.h"
#include "descriptions.h"
#include "design.h"
#include "focusorder.h"
#include "keybutton.h"
#include "keyplaces.h"
#include "unicodetext.h"

#include "velmora/numberformat.h"
#include "velmora/textchoice.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>

#include <cmath>

namespace velmora::ui {

namespace {

// The keyboard of the main window, made larger so that every key has room
// for its share under its letter.
constexpr double kKeyScale = 1.3;

// The box gets no title and refuses the focus, so it serves as a coloured background that groups
// its children and is never a keyboard stop. Its parent owns it.
QGroupBox *makePanel(const QString &objectName, QRect geometry, const QColor &colour,
                     const QFont &font, QWidget *parent)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    box->setFont(font);
    paint(box, {.background = colour});
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// The symbol a typed key puts a chip on: a Greek letter, the Latin letter at
// its place on a Greek keyboard (the keys' names), or the space.
std::optional<std::size_t> symbolOf(const QKeyEvent *event)
{
    // Shift and the keypad flag still count as typing; with any other modifier, such as Ctrl+A,
    // the key places no chip and is left to the normal handling.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return std::nullopt;
    const QString text = event->text().toUpper();
    // Keys without text, such as the arrows, give an empty string, and upper-casing can lengthen
    // one: ß becomes SS. Neither names a single symbol.
    if (text.size() != 1)
        return std::nullopt;
    const char32_t typed = text.at(0).unicode();
    if (const auto index = letterIndex(typed))
        return index;
    if (typed >= U'A' && typed <= U'Z') {
        // Typing a or A gives the name ButA, which keyIndex() turns into the index of the symbol
        // at that place.
        const std::string name = "But" + std::string(1, static_cast<char>(typed));
        return keyIndex(name);
    }
    return std::nullopt;
}

QString percentText(const BettingGame &game, long double share)
{
    return toQString(game.shareText(share));
}

} // namespace

BettingWindow::BettingWindow(Environment environment, QWidget *parent)
    : DesignedWindow(QStringLiteral("BettingWindow"),
                     QStringLiteral("Velmora: Παιχνίδι με στοιχήματα"), {260, 40}, {770, 770},
                     colour::background, parent),
      m_environment(std::move(environment))
{
    setFont(designFont(Face::SansSerif, 11));
    buildControls();
    // Comes before newGame() so that the first refresh() already formats its figures with these
    // settings.
    applyRegionalSettings();
    newGame();
    // The key can take the focus only once it exists, so this follows buildControls().
    m_keys.at(*keyIndex("ButA"))->setFocus();
}

void BettingWindow::buildControls()
{
    auto *panel = makePanel(QStringLiteral("BetPanel"), {0, 0, 760, 735}, colour::background,
                            designFont(Face::SansSerif, 12), content());

    // The text so far, as the main window shows it.
    const QFont maskFont = designFont(Face::SansSerif, 21);
    // The lines are 40 pixels apart: with four of them the tops are 24, 64, 104 and 144, which
    // leaves room for the note at 186.
    for (int i = 0; i < BettingGame::kMaskCount; ++i) {
        m_masks[static_cast<std::size_t>(i)]
                = new CaptionLabel(QStringLiteral("BetLine%1").arg(i + 1), panel, {64, 24 + 40 * i},
                                   maskFont, colour::white, colour::background);
    }

    // The even part of every stake, said where the player bets.
    auto *evenPart
            = new CaptionLabel(QStringLiteral("BetEvenPart"), panel, {64, 186},
                               designFont(Face::SansSerif, 15), colour::yellow, colour::background);
    // Set once, with a point as the decimal sign, and not touched by refresh(). kEvenPart is a
    // fraction, so 0.05 would read as 5%. The 25 is written into the text and does not follow
    // kAlphabetSize.
    evenPart->setCaption(QStringLiteral("Το %1% κάθε πονταρίσματος μοιράζεται πάντα εξίσου και "
                                        "στα 25 σύμβολα· κανένα δεν μένει στο μηδέν.")
                                 .arg(toQString(formatGeneral(100 * kEvenPart, U'.'))));

    auto *figures = makePanel(QStringLiteral("BetFigures"), {56, 216, 649, 113}, colour::hotLight,
                              designFont(Face::SansSerif, 12), panel);
    const QFont captionFont = designFont(Face::Dotum, 22, Weight::Bold);
    const QFont valueFont = designFont(Face::Dotum, 28, Weight::Bold);
    // Holds the address of the member to fill, so that one loop can create the labels and store
    // each where refresh() looks for it.
    struct Row
    {
        const char *name;
        const char16_t *caption;
        CaptionLabel **value;
        const char *valueName;
    };
    const Row rows[] = {
            {"BetCapitalCaption", u"ΚΕΦΑΛΑΙΟ (log₂):", &m_capital, "BetCapital"},
            {"BetEstimateCaption", u"ΕΚΤΙΜΗΣΗ (bit/γράμμα):", &m_estimate, "BetEstimate"},
            {"BetLastCaption", u"ΤΕΛΕΥΤΑΙΟ ΓΡΑΜΜΑ:", &m_lastShare, "BetLastShare"},
    };
    int top = 8;
    for (const Row &row : rows) {
        auto *caption = new CaptionLabel(QString::fromLatin1(row.name), figures, {16, top + 4},
                                         captionFont, colour::yellow, colour::hotLight);
        caption->setCaption(QString::fromUtf16(row.caption));
        *row.value = new CaptionLabel(QString::fromLatin1(row.valueName), figures, {340, top},
                                      valueFont, colour::yellow, colour::red,
                                      CaptionLabel::Anchor::Left, 290);
        // The values start at 8, 42 and 76 inside a panel 113 high; each caption sits 4 pixels
        // lower because its font is smaller than the value's.
        top += 34;
    }

    auto *keyboard = makePanel(QStringLiteral("BetKeyboard"), {56, 340, 649, 300}, colour::hotLight,
                               designFont(Face::SansSerif, 18, Weight::Bold), panel);
    const QFont keyFont = designFont(Face::SansSerif, 18, Weight::Bold);
    for (const KeyPlace &place : kKeyPlaces) {
        // Keys are stored by alphabet index, not by place on the keyboard, since chips and shares
        // are looked up by that index. Every name in kKeyPlaces must be known to keyIndex(), as
        // the result is used unchecked.
        const std::size_t index = *keyIndex(place.name);
        // A place is scaled first and then shifted by 20 pixels, so a left of 50 becomes 65 - 20 =
        // 45. Sizes are scaled but not shifted.
        const QRect geometry(static_cast<int>(std::lround(place.left * kKeyScale)) - 20,
                             static_cast<int>(std::lround(place.top * kKeyScale)) - 20,
                             static_cast<int>(std::lround(place.width * kKeyScale)),
                             static_cast<int>(std::lround(place.height * kKeyScale)));
        auto *button = new KeyButton(
                QStringLiteral("Bet")
                        + QString::fromLatin1(place.name.data(),
                                              static_cast<qsizetype>(place.name.size())),
                QString(), geometry, keyFont, keyboard);
        button->setAccessibleName(letterName(index));
        button->installEventFilter(this);
        m_keys[index] = button;
        // The index is captured by value because the loop variable is gone by the time the key is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, index] { addChip(index); });
        connect(button, &KeyButton::arrowPressed, this,
                [this, button](bool forward) { moveFocus(button, forward); });
    }

    const QFont actionFont = designFont(Face::SansSerif, 16, Weight::Bold);
    struct Action
    {
        const char *name;
        const char16_t *caption;
        const char16_t *description;
        KeyButton **button;
        void (BettingWindow::*slot)();
        int left;
        int width;
    };
    // The buttons span the same width as the keyboard panel above, with gaps of 10: 56 to 246, 256
    // to 456 and 466 to 705, where 705 is also 56 + 649.
    const Action actions[] = {
            {"BetUndo", u"ΑΝΑΙΡΕΣΗ (⌫)", u"Παίρνει πίσω την τελευταία μάρκα", &m_undo,
             &BettingWindow::undo, 56, 190},
            {"BetClear", u"ΚΑΘΑΡΙΣΜΑ (Esc)", u"Παίρνει πίσω όλες τις μάρκες αυτού του γράμματος",
             &m_clear, &BettingWindow::clear, 256, 200},
            {"BetPlace", u"ΠΟΝΤΑΡΙΣΜΑ (Enter)",
             u"Ποντάρει με τα μερίδια όπως είναι και αποκαλύπτει το γράμμα", &m_bet,
             &BettingWindow::placeBet, 466, 239},
    };
    for (const Action &action : actions) {
        auto *button = new KeyButton(QString::fromLatin1(action.name),
                                     QString::fromUtf16(action.caption),
                                     {action.left, 652, action.width, 61}, actionFont, panel);
        button->setAccessibleDescription(QString::fromUtf16(action.description));
        button->installEventFilter(this);
        *action.button = button;
        connect(button, &QPushButton::clicked, this, action.slot);
        connect(button, &KeyButton::arrowPressed, this,
                [this, button](bool forward) { moveFocus(button, forward); });
    }

    // Copies the button pointers, so it has to run after both loops have filled them. The three
    // actions follow the symbol keys.
    for (std::string_view name : kKeyOrder)
        m_keyboardOrder.push_back(m_keys.at(*keyIndex(name)));
    m_keyboardOrder.insert(m_keyboardOrder.end(), {m_undo, m_clear, m_bet});
    // Chains neighbours in pairs, so Qt's own tab order agrees with the list that moveFocus()
    // walks.
    for (std::size_t i = 1; i < m_keyboardOrder.size(); ++i)
        setTabOrder(m_keyboardOrder[i - 1], m_keyboardOrder[i]);
}

void BettingWindow::newGame()
{
    // A passage from here is preferred. An error is reported and an empty result passes silently;
    // both go on to a built-in text.
    if (m_environment.nextPassage) {
        const SourceResult<std::optional<PlayText>> passage = m_environment.nextPassage();
        if (!passage) {
            m_environment.reportError(passage.message());
        } else if (*passage) {
            // The first star unwraps the source's result and the second the optional inside it;
            // both were checked above.
            m_game.reset(**passage);
            refresh();
            emit gameStarted(NewGame{m_game.text()});
            return;
        }
    }
    // The choice of a built-in text needs the time. Without it the current game stays as it is and
    // no gameStarted is sent.
    const SourceResult<ClockTime> now = m_environment.clock();
    if (!now) {
        m_environment.reportError(now.message());
        return;
    }
    // If the settings cannot be read, the choice goes on with default ones and nothing is reported
    // here.
    RegionalSettings settings;
    if (const SourceResult<RegionalSettings> read = m_environment.regionalSettings())
        settings = *read;
    try {
        m_game.reset(PlayText::builtIn(chooseText(settings, *now)));
    } catch (const ConversionError &error) {
        // The game still starts, on the text played last.
        m_game.reset(m_game.text());
        m_environment.reportError(QString::fromUtf8(error.what()));
    }
    refresh();
    emit gameStarted(NewGame{m_game.text()});
}

void BettingWindow::addChip(std::size_t index)
{
    if (m_game.addChip(index))
        refresh();
}

void BettingWindow::undo()
{
    if (m_game.undo())
        refresh();
}

// Unlike addChip() and undo(), this refreshes whether or not there was a chip to take back.
void BettingWindow::clear()
{
    m_game.clear();
    refresh();
}

void BettingWindow::placeBet()
{
    // An empty result means no bet was made, so nothing is redrawn or announced. Otherwise
    // betPlaced precedes textFinished, so a listener has the last letter's bet before it hears of
    // the end.
    const std::optional<PlacedBet> bet = m_game.placeBet();
    if (!bet)
        return;
    refresh();
    emit betPlaced(*bet);
    if (m_game.finished())
        emit textFinished();
}

QString BettingWindow::estimateText() const
{
    return toQString(m_game.estimateText());
}

// Rewrites every caption, description and enabled state from the game, whatever changed, so it can
// be called after any change without tracking what is out of date.
void BettingWindow::refresh()
{
    for (int i = 0; i < BettingGame::kMaskCount; ++i) {
        CaptionLabel *mask = m_masks[static_cast<std::size_t>(i)];
        mask->setCaption(toQString(m_game.mask(i)));
        describe(mask, maskDescription(i, m_game.mask(i)));
    }
    const BettingFigures &figures = m_game.figures();
    m_capital->setCaption(toQString(m_game.capitalText()));
    // Reads the label back, so the caption has to be set first; the same holds for the estimate
    // below.
    describe(m_capital, QStringLiteral("Κεφάλαιο: log₂ του κεφαλαίου %1, από %2 γράμματα")
                                .arg(m_capital->text())
                                .arg(figures.letters));
    m_estimate->setCaption(estimateText());
    describe(m_estimate, QStringLiteral("Εκτίμηση: %1 bit ανά γράμμα").arg(m_estimate->text()));
    // Before the first bet there is no last element to read, so a dash stands in.
    if (m_game.bets().empty()) {
        m_lastShare->setCaption(QStringLiteral("-"));
        describe(m_lastShare, QStringLiteral("Κανένα πονταρισμένο γράμμα ακόμη"));
    } else {
        const PlacedBet &last = m_game.bets().back();
        // A space would be invisible in the caption, so it is spelled out.
        const QString letter = last.letter == U' ' ? QStringLiteral("SPACE")
                                                   : toQString(std::u32string(1, last.letter));
        m_lastShare->setCaption(
                QStringLiteral("%1: %2%").arg(letter, percentText(m_game, last.share)));
        describe(m_lastShare, QStringLiteral("Το γράμμα ήταν %1 και πήρε %2 τοις εκατό")
                                      .arg(letterName(*letterIndex(last.letter)),
                                           percentText(m_game, last.share)));
    }

    const bool open = !m_game.finished();
    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        KeyButton *button = m_keys[i];
        // The space is the last symbol of the alphabet: with 25 symbols it is index 24, where i +
        // 1 equals kAlphabetSize.
        const QString symbol = i + 1 == kAlphabetSize
                                       ? QStringLiteral("SPACE")
                                       : toQString(std::u32string(1, kAlphabet[i].letter));
        const QString share = percentText(m_game, m_game.shares()[i]);
        const int chips = m_game.chips()[i];
        // A symbol with chips on it shows how many.
        button->setText(symbol + (chips > 0 ? QStringLiteral(" ×%1").arg(chips) : QString()) + u'\n'
                        + share);
        button->setAccessibleDescription(
                QStringLiteral("Μερίδιο %1 τοις εκατό, %2 μάρκες").arg(share).arg(chips));
        button->setEnabled(open);
    }
    // Taking back needs a chip on the table, but betting does not: a bet without chips is allowed
    // until the text is finished.
    m_undo->setEnabled(open && m_game.chipCount() > 0);
    m_clear->setEnabled(open && m_game.chipCount() > 0);
    m_bet->setEnabled(open);
}

// The first four keys are matched by key code whatever modifiers are held, and count as handled
// even when they change nothing, such as Backspace with no chips. Letters go through symbolOf(),
// which works on the typed text. Tab and the arrows are left to the focus handling.
bool BettingWindow::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        placeBet();
        return true;
    case Qt::Key_Backspace:
        undo();
        return true;
    case Qt::Key_Escape:
        clear();
        return true;
    default:
        break;
    }
    if (const auto symbol = symbolOf(event)) {
        addChip(*symbol);
        return true;
    }
    return false;
}

bool BettingWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The game's keys come before the focused button's own: Enter places
    // the bet and Space puts a chip on the space, wherever the focus is.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return DesignedWindow::eventFilter(watched, event);
}

// Serves keys that arrive with the focus on no filtered button. One that the filter let pass may
// come up here again, and handleKey() turns it down the same way.
void BettingWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        DesignedWindow::keyPressEvent(event);
}

// On failure the game keeps the settings it had. The controls are not redrawn here; the caller
// sees to that.
void BettingWindow::applyRegionalSettings()
{
    const SourceResult<RegionalSettings> settings = m_environment.regionalSettings();
    if (settings)
        m_game.setRegionalSettings(*settings);
    else
        m_environment.reportError(settings.message());
}

void BettingWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange) {
        applyRegionalSettings();
        // The figures on show were formatted with the former settings and have to be written anew.
        refresh();
    }
    DesignedWindow::changeEvent(event);
}

void BettingWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Qt hides the window only after this handler returns, so listeners of closed() may still find
    // it visible.
    emit closed();
}

void BettingWindow::moveFocus(QWidget *from, bool forward)
{
    moveFocusInOrder(m_keyboardOrder, from, forward, this);
}

void BettingWindow::focusFirstControl()
{
    // With no control to start from, the search begins at the head of the keyboard order.
    moveFocus(nullptr, true);
}

// Sends Tab and Shift+Tab through the same order as the arrow keys. Returning true keeps Qt from
// moving the focus a second time by its own rules.
bool BettingWindow::focusNextPrevChild(bool next)
{
    moveFocus(focusWidget(), next);
    return true;
}

} // namespace velmora::ui
