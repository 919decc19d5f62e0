/*
 * Builds the game's main window and keeps it in step with the Game object it holds. Clicks on the
 * letter keys, edits of the history box and new games all change the game first and then go
 * through refresh(), which copies changed state back to the labels, the history box, the keys and
 * the screen reader descriptions. m_shown tracks which displays are out of date, and
 * m_shownHistoryRevision tells which state of the history the box already holds. The controls have
 * to exist before the first newGame(), because a refresh uses them without checking. Problems with
 * the clock, passages or regional settings go to the environment's reportError.
 */
#include "mainwindow.h"
#include "descriptions.h"
#include "design.h"
#include "focusorder.h"
#include "historybox.h"
#include "keyplaces.h"
#include "unicodetext.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <string_view>

namespace velmora::ui {

namespace {

// The history box's lines as designed; the reset blanks them.
QString designHistory()
{
    // Gives 4 * 26 + 24 = 128 entries of "22,", so the first four lines have 78 characters each
    // and the last has 72.
    QStringList lines;
    for (int repeats : {26, 26, 26, 26, 24})
        lines << QStringLiteral("22,").repeated(repeats);
    return lines.join(u'\n');
}

// The parent owns the panel. The font set here also passes down to child widgets that set none of
// their own, and with NoFocus neither Tab nor a click can leave the focus on a panel.
QGroupBox *makePanel(const QString &objectName, const QString &title, QRect geometry,
                     const QColor &colour, const QFont &font, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    box->setFont(font);
    paint(box, {.background = colour});
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

MainWindow::MainWindow(Environment environment, QWidget *parent)
    : DesignedWindow(QStringLiteral("Form1"), QStringLiteral("Velmora"), {294, 91}, {747, 676},
                     colour::background, parent),
      m_environment(std::move(environment))
{
    setFont(designFont(mainFont::window));
    m_describing = QAccessible::isActive();
    QAccessible::installActivationObserver(this);
    // The order from here on matters: newGame() ends in a refresh that writes to the labels, the
    // history box and the keys, and the regional settings are handed over first so that the first
    // texts shown already follow them.
    buildControls();
    // The history box's designed lines go to the game, which blanks them in
    // the reset; the box is filled once, by the refresh.
    m_game.setHistoryText(designHistory().toStdU32String());
    applyRegionalSettings();
    newGame();
    m_keys.at(*keyIndex("ButA"))->setFocus();
}

MainWindow::~MainWindow()
{
    // Qt keeps a plain pointer to the observer, so it has to be taken back before the window is
    // gone.
    QAccessible::removeActivationObserver(this);
}

void MainWindow::buildControls()
{
    auto *groupbox2 = makePanel(QStringLiteral("groupbox2"), QString(), {0, 0, 737, 641},
                                colour::background, designFont(mainFont::panel), content());

    const QFont maskFont = designFont(mainFont::mask);
    // The rows are 40 pixels apart: mask 0 is Label1 at y = 32, mask 1 is Label2 at y = 72.
    for (int i = 0; i < Game::kMaskCount; ++i) {
        m_masks[static_cast<std::size_t>(i)]
                = new CaptionLabel(QStringLiteral("Label%1").arg(i + 1), groupbox2,
                                   {64, 32 + 40 * i}, maskFont, colour::white, colour::background);
    }

    auto *credit = new ClickableLabel(QStringLiteral("Label7"), groupbox2, {648, 616},
                                      designFont(mainFont::panel), colour::red, colour::background);
    credit->setCaption(QStringLiteral("By Tamirovel"));
    credit->setAccessibleDescription(QStringLiteral("Δημιουργός· ανοίγει το παράθυρο πληροφοριών"));
    credit->setCursor(Qt::PointingHandCursor);
    connect(credit, &ClickableLabel::clicked, this, &MainWindow::creditClicked);

    // The attempts panel: the counter and the history of counts.
    auto *attemptsPanel = makePanel(QStringLiteral("GroupBox3"), QStringLiteral("ΠΡΟΣΠΑΘΕΙΕΣ"),
                                    {56, 192, 593, 97}, colour::hotLight,
                                    designFont(mainFont::attemptsTitle), groupbox2);
    paint(attemptsPanel, {.text = colour::yellow});
    m_attempts = new CaptionLabel(QStringLiteral("TProspathia"), attemptsPanel, {97, 18},
                                  designFont(mainFont::attempts), colour::yellow, colour::hotLight,
                                  CaptionLabel::Anchor::Right);

    m_history = new HistoryBox(attemptsPanel);
    m_history->setObjectName(QStringLiteral("Memo1"));
    m_history->setGeometry(104, 24, 473, 65);
    m_history->setDesignedFont(designFont(mainFont::history));
    m_history->setFrameShape(QFrame::NoFrame);
    m_history->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_history->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_history->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines may break between any two characters, so a long run of counts without spaces still
    // fills the width of the box.
    m_history->setWordWrapMode(QTextOption::WrapAnywhere);
    // Tab would otherwise be typed into the history as a character and the focus could not leave
    // the box by it.
    m_history->setTabChangesFocus(true);
    m_history->document()->setDocumentMargin(1);
    paint(m_history, {.editText = colour::yellow, .editBase = colour::hotLight});
    // The box connected its own textChanged handler in its constructor, and Qt calls handlers in
    // the order they were connected, so the font has been fitted to the new text before
    // historyEdited() runs.
    connect(m_history, &QPlainTextEdit::textChanged, this, &MainWindow::historyEdited);

    // The entropy panel.
    auto *entropyPanel = makePanel(QStringLiteral("Groupbox4"), QString(), {56, 296, 593, 65},
                                   colour::hotLight, designFont(mainFont::panel), groupbox2);
    auto *entropyTitle = new ClickableLabel(QStringLiteral("Label5"), entropyPanel, {24, 24},
                                            designFont(mainFont::entropyTitle), colour::yellow,
                                            colour::hotLight);
    entropyTitle->setCaption(QStringLiteral("ΕΝΤΡΟΠΙΑ:"));
    entropyTitle->setAccessibleDescription(QStringLiteral("Η εκτίμηση της εντροπίας ακολουθεί"));
    m_entropy = new ClickableLabel(QStringLiteral("Entropy"), entropyPanel, {216, 16},
                                   designFont(mainFont::entropy), colour::yellow, colour::red,
                                   CaptionLabel::Anchor::Left, 369);
    m_entropy->skipShapingWherePossible();
    // Either one opens the statistics.
    for (ClickableLabel *label : {entropyTitle, m_entropy}) {
        label->setCursor(Qt::PointingHandCursor);
        connect(label, &ClickableLabel::clicked, this, &MainWindow::statisticsRequested);
    }

    auto *keyboard = makePanel(QStringLiteral("GroupBox1"), QString(), {96, 400, 529, 233},
                               colour::hotLight, designFont(mainFont::keyboard), groupbox2);
    buildKeyboard(keyboard);

    // buildKeyboard() has already put the keys and then RESET into the order, so the history box
    // becomes its last entry; moveFocus() relies on that. The loop then gives Qt's own tab chain
    // the same sequence, pair by pair.
    m_keyboardOrder.push_back(m_history);
    for (std::size_t i = 1; i < m_keyboardOrder.size(); ++i)
        setTabOrder(m_keyboardOrder[i - 1], m_keyboardOrder[i]);
}

void MainWindow::buildKeyboard(QGroupBox *keyboard)
{
    const QFont keyFont = designFont(mainFont::key);
    // Places are relative to the keyboard panel: ButE at (112, 32) in a panel at (96, 400) stands
    // at (208, 432) in groupbox2.
    for (const KeyPlace &place : kKeyPlaces) {
        // The table follows the rows of the keyboard, while m_keys and the game count keys by
        // keyIndex(). The result is used unchecked, so each name in kKeyPlaces and kKeyOrder must
        // be one that keyIndex() knows.
        const std::size_t index = *keyIndex(place.name);
        auto *button = new KeyButton(
                QString::fromLatin1(place.name.data(), static_cast<qsizetype>(place.name.size())),
                QString::fromUtf16(place.caption),
                {place.left, place.top, place.width, place.height}, keyFont, keyboard);
        m_keys[index] = button;
        button->setAccessibleDescription(letterName(index));
        connect(button, &QPushButton::clicked, this, [this, index] { keyClicked(index); });
        connect(button, &KeyButton::arrowPressed, this,
                [this, button](bool forward) { moveFocus(button, forward, true); });
    }
    // RESET takes over the keyboard panel's font.
    m_resetButton = new KeyButton(QStringLiteral("Button1"), QStringLiteral("RESET"),
                                  {400, 128, 89, 89}, keyboard->font(), keyboard);
    m_resetButton->setAccessibleDescription(
            QStringLiteral("Νέο παιχνίδι: κρύβει ξανά το κείμενο και μηδενίζει τις μετρήσεις"));
    connect(m_resetButton, &QPushButton::clicked, this, &MainWindow::newGame);
    connect(m_resetButton, &KeyButton::arrowPressed, this,
            [this](bool forward) { moveFocus(m_resetButton, forward, true); });

    // Runs after the loop above because it looks the buttons up in m_keys. The focus order is a
    // different sequence from the one the keys were made in.
    for (std::string_view name : kKeyOrder)
        m_keyboardOrder.push_back(m_keys.at(*keyIndex(name)));
    m_keyboardOrder.push_back(m_resetButton);
}

void MainWindow::newGame()
{
    // There are three outcomes: a passage starts the game and returns, an error is reported and
    // falls through to the clock, and an empty optional falls through without a report.
    if (m_environment.nextPassage) {
        const SourceResult<std::optional<PlayText>> passage = m_environment.nextPassage();
        if (!passage) {
            // The clock chooses a built-in text instead.
            m_environment.reportError(passage.message());
        } else if (*passage) {
            m_game.reset(**passage);
            refresh();
            emit gameStarted(m_game.newGame());
            return;
        }
    }
    const SourceResult<ClockTime> now = m_environment.clock();
    if (!now) {
        // Nothing is reset: the game goes on as it was.
        m_environment.reportError(now.message());
        return;
    }
    // A failure returned here does not stop the new game from being shown and announced; it is
    // reported last.
    const auto failure = m_game.reset(*now);
    refresh();
    emit gameStarted(m_game.newGame());
    if (failure)
        m_environment.reportError(QString::fromUtf8(failure->what()));
}

void MainWindow::keyClicked(std::size_t index)
{
    // A press switches the key off first, so a focused key loses the focus
    // to the window even when the guess turns out right and every key comes
    // back on.
    if (m_game.keyEnabled(index) && focusWidget() == m_keys[index])
        setFocus(Qt::OtherFocusReason);
    const GuessResult result = m_game.pressKey(index);
    if (result == GuessResult::Ignored)
        return;
    // The window is brought up to date before any signal goes out, so listeners find it showing
    // the guess. A wrong guess ends here; the guess that completes the text emits letterSolved,
    // resultValueChanged and textFinished, in that order.
    refresh();
    if (result == GuessResult::Right || result == GuessResult::Finished) {
        emit letterSolved(m_game.lastSolved());
        emit resultValueChanged(toQString(m_game.resultValue()));
    }
    if (result == GuessResult::Finished)
        emit textFinished();
}

void MainWindow::historyEdited()
{
    m_game.setHistoryText(m_history->toPlainText().toStdU32String());
    // The box already shows this text, since it came from there. Marking the revision as shown
    // keeps refreshHistory() from writing it back, which would reset the player's cursor and undo
    // steps in the middle of typing.
    m_shownHistoryRevision = m_game.lastHistoryChange().revision;
    refresh();
}

void MainWindow::applyRegionalSettings()
{
    // Settings that cannot be read leave the game with those it has.
    const SourceResult<RegionalSettings> settings = m_environment.regionalSettings();
    // Nothing is refreshed here: in the constructor newGame() follows, and after a locale change
    // any text that differs appears with the next refresh.
    if (settings)
        m_game.setRegionalSettings(*settings);
    else
        m_environment.reportError(settings.message());
}

void MainWindow::refresh()
{
    // Only the displays whose text changed are converted, measured and
    // described again.
    const ShownDisplays::Changes changes = m_shown.update(m_game);
    for (int i = 0; i < Game::kMaskCount; ++i) {
        if (changes.test(ShownDisplays::maskDisplay(i)))
            m_masks[static_cast<std::size_t>(i)]->setCaption(toQString(m_game.mask(i)));
    }
    if (changes.test(ShownDisplays::Attempts))
        m_attempts->setCaption(toQString(m_game.attemptsText()));
    if (changes.test(ShownDisplays::Entropy))
        m_entropy->setCaption(toQString(m_game.entropyText()));
    refreshHistory();
    // Has to come after the captions are set, because the attempts and entropy descriptions are
    // made from the text read back from their labels.
    refreshDescriptions(changes);

    for (std::size_t i = 0; i < kAlphabetSize; ++i) {
        KeyButton *button = m_keys[i];
        const bool enabled = m_game.keyEnabled(i);
        if (button->isEnabled() == enabled)
            continue;
        // A key switched off while it has the focus leaves the focus with
        // the window itself rather than passing it on.
        if (!enabled && focusWidget() == button)
            setFocus(Qt::OtherFocusReason);
        button->setEnabled(enabled);
    }
}

// What screen readers are told about the displays, from the same state.
void MainWindow::refreshDescriptions(ShownDisplays::Changes changes)
{
    if (!m_describing)
        return;
    for (int i = 0; i < Game::kMaskCount; ++i) {
        if (changes.test(ShownDisplays::maskDisplay(i)))
            describe(m_masks[static_cast<std::size_t>(i)], maskDescription(i, m_game.mask(i)));
    }
    if (changes.test(ShownDisplays::Attempts))
        describe(m_attempts, attemptsDescription(m_attempts->text()));
    if (changes.test(ShownDisplays::Entropy))
        describe(m_entropy, entropyDescription(m_entropy->text()));
    if (changes.test(ShownDisplays::History))
        describe(m_history, historyDescription(m_game.historyText()));
}

void MainWindow::accessibilityActiveChanged(bool active)
{
    // What changed while no screen reader listened is not known: all of it
    // is described again.
    const bool wasDescribing = m_describing;
    // Set before the call below, which returns at once while m_describing is false.
    m_describing = active;
    if (active && !wasDescribing)
        refreshDescriptions(ShownDisplays::Changes().set());
}

void MainWindow::refreshHistory()
{
    const Game::HistoryChange &change = m_game.lastHistoryChange();
    if (change.revision == m_shownHistoryRevision)
        return;
    // Without this, filling the box would emit textChanged and historyEdited() would hand the game
    // its own text back as a player's edit. The box's own font handler is silenced too, but
    // prependText() and replaceText() choose the font themselves.
    const QSignalBlocker blocker(m_history);
    // The prepended text covers one step only. With revision 7 shown, revision 8 can be patched
    // in; at revision 9 a change in between was missed, so the whole text is replaced, as it is
    // when the change was not a prepend.
    if (change.revision == m_shownHistoryRevision + 1 && !change.prependedText.empty()) {
        // Only a count was put in front: patch the box instead of replacing
        // a history that may be long.
        m_history->prependText(toQString(change.prependedText));
    } else {
        m_history->replaceText(toQString(m_game.historyText()));
    }
    m_shownHistoryRevision = change.revision;
}

void MainWindow::moveFocus(QWidget *from, bool forward, bool keysOnly)
{
    // The reset button, last in the order, is left out of the keys' ring.
    const std::span<QWidget *const> order(m_keyboardOrder);
    // The arrow keys pass keysOnly and get the order without its last entry, the history box, so
    // they move among the letter keys and RESET. Tab uses the full order.
    moveFocusInOrder(keysOnly ? order.first(order.size() - 1) : order, from, forward, this);
}

void MainWindow::focusFirstControl()
{
    moveFocus(nullptr, true, false);
}

bool MainWindow::focusNextPrevChild(bool next)
{
    // Replaces Qt's own search for the next widget. Returning true tells Qt that the Tab press has
    // been dealt with.
    moveFocus(focusWidget(), next, false);
    return true;
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        applyRegionalSettings();
    DesignedWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Sent from within the event, before Qt hides the window.
    emit closed();
}

} // namespace velmora::ui
