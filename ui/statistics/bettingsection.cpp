#include "bettingsection.h"
#include "bettingrecord.h"
#include "figuretext.h"
#include "recorder.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

struct Column
{
    const char *suffix;
    const char16_t *heading;
};

constexpr Column kColumns[] = {
        {"Games", u"Παιχνίδια"},
        {"Letters", u"Γράμματα"},
        {"Estimate", u"Στοιχήματα (bit/γράμμα)"},
        {"Interval", u"Διάστημα 95%"},
        {"PeopleUpper", u"Άνθρωποι U"},
        {"PeopleLower", u"Άνθρωποι L"},
};

// The rows' names in the figures' object names, and as shown.
QString rowKey(std::size_t index)
{
    static const char *const kKeys[] = {"All", "Text0", "Text1", "Text2"};
    return index < std::size(kKeys) ? QString::fromLatin1(kKeys[index])
                                    : QStringLiteral("Set%1").arg(index - std::size(kKeys));
}

QString rowName(const store::BettingRow &row, std::size_t index)
{
    static const char16_t *const kNames[]
            = {u"Όλα τα κείμενα", u"Κείμενο 0", u"Κείμενο 1", u"Κείμενο 2"};
    return index < std::size(kNames) ? QString::fromUtf16(kNames[index]) : row.name;
}

} // namespace

BettingSection::BettingSection(Environment environment, store::Recorder *recorder, QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_recorder(recorder)
{
    setObjectName(QStringLiteral("bettingSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(
            QStringLiteral("Παιχνίδι με στοιχήματα: −μέσος log₂ του μεριδίου του σωστού "
                           "γράμματος, δίπλα στα U και L των ανθρώπων στα ίδια γράμματα"),
            this);
    title->setObjectName(QStringLiteral("bettingTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
    hide();
}

void BettingSection::refresh()
{
    if (!m_recorder)
        return;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    m_recorder->read(this, [this](store::Record *record) -> store::Recorder::ReadResult {
        // On the record's thread: the bets are read and grouped here.
        auto rows = std::make_shared<std::vector<store::BettingRow>>();
        if (record) {
            if (const auto betting = store::readBettingRecord(*record);
                betting && !betting->games.empty())
                *rows = store::bettingRows(*betting);
        }
        return [this, rows] {
            m_reading = false;
            show(*rows);
            if (m_readAgain)
                refresh();
        };
    });
}

void BettingSection::show(const std::vector<store::BettingRow> &rows)
{
    setVisible(!rows.empty());
    const char32_t separator = m_environment.decimalSeparator();
    const QString none = QString::fromUtf16(kNoFigure);
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        const QString name
                = QStringLiteral("bettingHeading") + QString::fromLatin1(kColumns[c].suffix);
        if (m_figures.contains(name))
            continue;
        auto *heading = new QLabel(QString::fromUtf16(kColumns[c].heading), this);
        heading->setObjectName(name);
        m_grid->addWidget(heading, 0, static_cast<int>(c) + 1);
        m_figures.emplace(name, heading);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const store::BettingRow &row = rows[r];
        const QString key = QStringLiteral("betting") + rowKey(r);
        const Bounds &b = row.people;
        const QString values[] = {
                QString::number(row.games),
                QString::number(row.letters),
                row.letters > 0 ? figureText(row.estimate, separator) : none,
                intervalText(row.interval, separator),
                b.letters > 0 ? figureText(b.upper, separator) : none,
                b.letters > 0 ? lowerText(b, separator) : none,
        };
        if (!m_figures.contains(key)) {
            auto *name = new QLabel(rowName(row, r), this);
            name->setObjectName(key);
            m_grid->addWidget(name, static_cast<int>(r) + 1, 0);
            m_figures.emplace(key, name);
        }
        for (std::size_t c = 0; c < std::size(kColumns); ++c) {
            const QString name = key + QString::fromLatin1(kColumns[c].suffix);
            auto it = m_figures.find(name);
            if (it == m_figures.end()) {
                auto *label = new QLabel(this);
                label->setObjectName(name);
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                m_grid->addWidget(label, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
                it = m_figures.emplace(name, label).first;
            }
            it->second->setText(values[c]);
        }
    }
    emit figuresChanged();
}

QString BettingSection::figure(const QString &name) const
{
    const auto it = m_figures.find(name);
    return it == m_figures.end() ? QString() : it->second->text();
}

} // namespace velmora::ui
