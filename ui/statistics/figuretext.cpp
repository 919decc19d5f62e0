/*
 * Turns the statistics' numbers into the texts and tooltips that the tables show. Figures,
 * intervals and lower bounds all pass through figureText(), so they share three decimals and one
 * separator; the remaining functions explain a marked L or a missing interval.
 */
#include "figuretext.h"
#include "unicodetext.h"

namespace velmora::ui {

QString figureText(long double value, char32_t decimalSeparator)
{
    QString text = QString::number(static_cast<double>(value), 'f', 3);
    // QString::number() writes a point whatever the locale, so replacing it is enough: 1.5 with a
    // comma becomes "1,500".
    return text.replace(u'.', toQString(std::u32string_view(&decimalSeparator, 1)));
}

QString intervalText(const std::optional<Interval> &interval, char32_t decimalSeparator)
{
    if (!interval)
        return QString::fromUtf16(kNoFigure);
    return figureText(interval->low, decimalSeparator) + QStringLiteral(" – ")
           + figureText(interval->high, decimalSeparator);
}

bool lowerAboveUpper(const Bounds &bounds)
{
    // Bounds over no letters never count as crossed.
    return bounds.letters > 0 && bounds.lower > bounds.upper;
}

QString lowerText(const Bounds &bounds, char32_t decimalSeparator)
{
    // Writes a figure even for bounds without letters; callers test for that first and show the
    // dash instead.
    QString text = figureText(bounds.lower, decimalSeparator);
    if (lowerAboveUpper(bounds))
        text += QString::fromUtf16(kLowerAboveUpperMark);
    return text;
}

QString lowerNote(const Bounds &bounds)
{
    return lowerAboveUpper(bounds) ? lowerAboveUpperNote() : QString();
}

QString lowerAboveUpperNote()
{
    return QStringLiteral("* Το κάτω όριο L είναι εδώ πάνω από το άνω όριο U. Η σχέση "
                          "L ≤ H ≤ U ισχύει όταν τα μερίδια q_k πέφτουν καθώς μεγαλώνει το k, "
                          "όπως στον ιδανικό μαντευτή· σε λίγα γράμματα τα μετρημένα μερίδια "
                          "δεν πέφτουν πάντα, και το L που βγαίνει από αυτά ξεπερνά το U. Το L "
                          "αυτής της γραμμής δεν είναι κάτω όριο· χρειάζονται περισσότερα "
                          "γράμματα.");
}

QString intervalShortfallText(std::span<const PressCounts> games)
{
    // Starts with a space because it follows either of the sentences below.
    const QString measured = QStringLiteral(" Με λιγότερα, το διάστημα καλύπτει την πραγματική "
                                            "τιμή σπανιότερα από όσο δηλώνει.");
    switch (intervalShortfall(games)) {
    case IntervalShortfall::None:
        // Enough games and letters: leaves the switch for the empty text at the end.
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
