#include "figuretext.h"
#include "unicodetext.h"

namespace velmora::ui {

QString figureText(long double value, char32_t decimalSeparator)
{
    QString text = QString::number(static_cast<double>(value), 'f', 3);
    return text.replace(u'.', toQString(std::u32string_view(&decimalSeparator, 1)));
}

QString intervalText(const std::optional<Interval> &interval, char32_t decimalSeparator)
{
    if (!interval)
        return QString::fromUtf16(kNoFigure);
    return figureText(interval->low, decimalSeparator) + QStringLiteral(" – ")
           + figureText(interval->high, decimalSeparator);
}

QString intervalShortfallText(std::span<const PressCounts> games)
{
    const QString measured = QStringLiteral(" Με λιγότερα, το διάστημα καλύπτει την πραγματική "
                                            "τιμή σπανιότερα από όσο δηλώνει.");
    switch (intervalShortfall(games)) {
    case IntervalShortfall::None:
        break;
    case IntervalShortfall::FewGames:
        return QStringLiteral("Διάστημα δίνεται από %1 παιχνίδια με γράμματα.")
                       .arg(kMinGamesForInterval)
               + measured;
    case IntervalShortfall::FewLetters:
        return QStringLiteral("Διάστημα δίνεται από %1 γράμματα.").arg(kMinLettersForInterval)
               + measured;
    }
    return {};
}

} // namespace velmora::ui
