/*
 * Plays the main window by clicking its key buttons and converts engine text to QString for
 * comparison with what widgets show. A letter is turned into its key's object name, and that name
 * into the button. A solving step reads the current letter from the game, clicks wrong keys and
 * then the right one; playing to the end repeats this for each remaining letter. The progress
 * lives in the window's game, not here.
 */
#include "ui_test_support.h"

#include "velmora/alphabet.h"

#include <QtTest>

namespace velmora::test {

QString q(std::u32string_view text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char32_t c : text) {
        // A code point above U+FFFF takes two UTF-16 units: U+1F600 becomes D83D DE00.
        if (QChar::requiresSurrogates(c)) {
            out += QChar(QChar::highSurrogate(c));
            out += QChar(QChar::lowSurrogate(c));
        } else {
            out += QChar(static_cast<char16_t>(c));
        }
    }
    return out;
}

QString q(char32_t letter)
{
    return q(std::u32string_view(&letter, 1));
}

QString latin1(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

QString keyName(char32_t letter)
{
    return latin1(kAlphabet.at(letterIndex(letter).value()).key);
}

QPushButton *keyFor(const ui::MainWindow *form, char32_t letter)
{
    return control<QPushButton>(form, keyName(letter));
}

QString freshMask()
{
    return QStringLiteral(" _").repeated(kLineWidth);
}

char32_t currentLetter(const ui::MainWindow *form)
{
    const Game &game = form->game();
    return game.text().whole().at(static_cast<std::size_t>(game.position()));
}

void pressWrongKeys(ui::MainWindow *form, char32_t letter, int count, std::size_t from)
{
    // Goes round the alphabet at most once, so fewer than count keys are clicked when too few
    // wrong ones are enabled.
    for (std::size_t step = 0; count > 0 && step < kAlphabetSize; ++step) {
        const Symbol &symbol = kAlphabet[(from + step) % kAlphabetSize];
        QPushButton *key = keyFor(form, symbol.letter);
        if (symbol.letter == letter || !key->isEnabled())
            continue;
        QTest::mouseClick(key, Qt::LeftButton);
        --count;
    }
}

char32_t solve(ui::MainWindow *form, int presses, std::size_t from)
{
    const char32_t letter = currentLetter(form);
    pressWrongKeys(form, letter, presses - 1, from);
    QTest::mouseClick(keyFor(form, letter), Qt::LeftButton);
    return letter;
}

void playToEnd(ui::MainWindow *form, const std::function<int(int position)> &presses)
{
    const int letters = form->game().text().letters();
    // Positions 0, 1 and 2 start their wrong keys at places 0, 7 and 14, taken modulo the alphabet
    // size.
    for (int position = form->game().position(); position < letters; ++position)
        solve(form, presses(position), static_cast<std::size_t>(position) * 7 % kAlphabetSize);
}

ui::StatisticsWindow *statisticsWindow(ui::Program &program)
{
    return static_cast<ui::StatisticsWindow *>(program.statistics());
}

} // namespace velmora::test
