#include "descriptions.h"
#include "unicodetext.h"

#include "velmora/alphabet.h"

#include <QStringList>
#include <QWidget>

#include <array>

namespace velmora::ui {

namespace {

// In the order of kAlphabet: the 24 capitals alphabetically, then the space.
// clang-format off
constexpr std::array<const char16_t *, kAlphabetSize> kLetterNames{
    u"Άλφα", u"Βήτα", u"Γάμμα", u"Δέλτα", u"Έψιλον", u"Ζήτα", u"Ήτα", u"Θήτα",
    u"Γιώτα", u"Κάππα", u"Λάμδα", u"Μι", u"Νι", u"Ξι", u"Όμικρον", u"Πι",
    u"Ρο", u"Σίγμα", u"Ταυ", u"Ύψιλον", u"Φι", u"Χι", u"Ψι", u"Ωμέγα",
    u"Διάστημα",
};
// clang-format on

// How many counts of the history a reader is given.
constexpr qsizetype kHistoryCountsRead = 40;
// How much of the history's first line is looked at for them.
constexpr std::size_t kHistoryLookAhead = 1024;

} // namespace

QString letterName(std::size_t index)
{
    return QString::fromUtf16(kLetterNames.at(index));
}

QString maskDescription(int line, const std::u32string &mask)
{
    // Each column is a space and either an underscore or the letter found.
    std::u32string found;
    int hidden = 0;
    for (std::size_t i = 1; i < mask.size(); i += 2) {
        if (mask[i] == U'_')
            ++hidden;
        else
            found += mask[i];
    }
    const QString lineName = QStringLiteral("Γραμμή %1 του κειμένου").arg(line + 1);
    const QString shown = found.empty() ? QStringLiteral("κανένα γράμμα ακόμη")
                                        : QStringLiteral("βρέθηκαν «%1»").arg(toQString(found));
    const QString left = hidden == 1 ? QStringLiteral("1 γράμμα κρυμμένο")
                                     : QStringLiteral("%1 γράμματα κρυμμένα").arg(hidden);
    return QStringLiteral("%1: %2, %3").arg(lineName, shown, left);
}

QString attemptsDescription(const QString &attempts)
{
    return QStringLiteral("Προσπάθειες για το τρέχον γράμμα: %1").arg(attempts);
}

QString entropyDescription(const QString &entropy)
{
    return QStringLiteral("Εντροπία, σε bit ανά γράμμα: %1").arg(entropy);
}

QString resultDescription(const QString &value)
{
    return QStringLiteral("Η τελική εκτίμηση της εντροπίας, σε bit ανά γράμμα: %1").arg(value);
}

QString historyDescription(const std::u32string &history)
{
    std::u32string_view first(history);
    first = first.substr(0, first.find(U'\n'));
    bool more = false;
    if (first.size() > kHistoryLookAhead) {
        // Up to the last comma in reach, so that no count is cut short,
        // unless one piece fills all of it.
        const std::size_t comma = first.rfind(U',', kHistoryLookAhead);
        first = first.substr(0, comma == 0 || comma == first.npos ? kHistoryLookAhead : comma);
        more = true;
    }
    // The pieces between commas, trimmed, are read one by one up to one
    // past those told: only they are converted.
    const auto isSpace = [](char32_t c) {
        return QChar::isSpace(c);
    };
    QStringList counts;
    std::size_t start = 0;
    while (start <= first.size()) {
        const std::size_t end = std::min(first.find(U',', start), first.size());
        std::size_t from = start;
        std::size_t to = end;
        while (from < to && isSpace(first[from]))
            ++from;
        while (to > from && isSpace(first[to - 1]))
            --to;
        start = end + 1;
        if (from == to)
            continue;
        if (counts.size() == kHistoryCountsRead) {
            more = true;
            break;
        }
        counts << toQString(first.substr(from, to - from));
    }
    if (counts.isEmpty())
        return QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα: κενό");
    return QStringLiteral("Ιστορικό προσπαθειών ανά γράμμα, το νεότερο πρώτο: %1%2")
            .arg(counts.join(QStringLiteral(", ")), more ? QStringLiteral(" και άλλα") : QString());
}

void describe(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

} // namespace velmora::ui
