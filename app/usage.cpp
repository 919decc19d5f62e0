/*
 * Feeds one option table to two readers: the command line parser and the help text.
 * addTableOptions registers the rows with Qt, while usageText lays the same rows out in two
 * columns under their group headings, with optionSynopsis writing the left column and wrapped()
 * breaking the right one. A change to a row therefore reaches both.
 */
#include "usage.h"
#include "optiontable.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iterator>

namespace velmora::app {

namespace {

constexpr qsizetype kWidth = 79;
// Leaves 79 - 32 = 47 characters for each line of a description.
constexpr qsizetype kDescriptionColumn = 32;

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// Breaks `text` into lines of at most `width` characters at spaces (a
// longer word stays whole on a line of its own).
QStringList wrapped(const QString &text, qsizetype width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the joining space: at width 47, a line of 40 takes a word of 6 but not one of
        // 7. The test for an empty line keeps an overlong word from leaving a blank line before
        // it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

void addTableOptions(QCommandLineParser &parser)
{
    for (const OptionRow &row : kOptionTable) {
        QStringList names;
        if (row.shortName)
            names << latin1(row.shortName);
        names << latin1(row.name);
        // An empty value name makes the option a plain flag. The row's operands are not passed on,
        // as Qt hands them over as positional arguments.
        QCommandLineOption option(names, latin1(row.description),
                                  row.value ? latin1(row.value) : QString());
        if (row.group == OptionGroup::Hidden)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// `index` must lie within kOptionTable.
QString optionSynopsis(int index)
{
    const OptionRow &row = kOptionTable[index];
    QString text = row.shortName ? QStringLiteral("-%1, ").arg(latin1(row.shortName)) : QString();
    text += QStringLiteral("--") + latin1(row.name);
    if (row.value)
        text += QStringLiteral(" <%1>").arg(latin1(row.value));
    if (row.operands)
        text += u' ' + latin1(row.operands);
    return text;
}

QString usageText()
{
    QString text = QStringLiteral("Usage: velmora [options]\n");
    for (int i = 0; i < int(std::size(kOptionTable)); ++i) {
        if (kOptionTable[i].operands)
            text += QStringLiteral("       velmora %1\n").arg(optionSynopsis(i));
    }
    text += u'\n' + wrapped(latin1(kProgramSummary), kWidth).join(u'\n') + u'\n';
    for (const OptionGroupHeading &group : kOptionGroups) {
        text += QStringLiteral("\n%1:\n").arg(latin1(group.heading));
        // The table is scanned anew for each heading, so rows need not be sorted by group; within
        // a group they keep the table's order.
        for (int i = 0; i < int(std::size(kOptionTable)); ++i) {
            const OptionRow &row = kOptionTable[i];
            if (row.group != group.group)
                continue;
            const QString names = QStringLiteral("  ") + optionSynopsis(i);
            const QStringList lines = wrapped(latin1(row.description), kWidth - kDescriptionColumn);
            const QString indent(kDescriptionColumn, u' ');
            qsizetype first = 0;
            if (names.size() + 2 <= kDescriptionColumn) {
                // value(0) gives an empty string when the description is empty, where lines[0]
                // would be out of range.
                text += names.leftJustified(kDescriptionColumn) + lines.value(0) + u'\n';
                first = 1;
            } else {
                text += names + u'\n';
            }
            for (qsizetype l = first; l < lines.size(); ++l)
                text += indent + lines[l] + u'\n';
        }
    }
    return text;
}

} // namespace velmora::app
