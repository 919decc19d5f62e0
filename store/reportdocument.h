#pragma once

#include "velmora/contextlength.h"
#include "velmora/statistics.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::store {

// The statistics of a record or of a class server as the report gives
// them, kept as its parts so that every form of the report (plain text, a
// PDF) shows the same figures in the same words: paragraphs of text, kept
// exactly, and tables, a row of cells each, the header first.
struct ReportPart
{
    QString text; // a paragraph, with its line breaks; empty for a table
    std::vector<QStringList> table;
    bool isTable() const { return !table.empty(); }
};

// What the report's charts draw.
struct ReportChartData
{
    // U and L of the pooled letters after each game, in the order read.
    std::vector<Bounds> afterEachGame;
    PressCounts people{}; // all games' counts
    std::optional<PressCounts> machine; // the machine's on the same letters
    // By letters known before the guess, people's and the machine's rows.
    std::vector<ContextRow> peopleByContext;
    std::vector<ContextRow> machineByContext;
};

struct ReportDocument
{
    QString title; // the first line: what the figures are of
    std::vector<ReportPart> parts;
    ReportChartData charts;

    void addText(const QString &text)
    {
        if (text.isEmpty())
            return;
        if (!parts.empty() && !parts.back().isTable())
            parts.back().text += text;
        else
            parts.push_back({text, {}});
    }
    void addTable(std::vector<QStringList> rows) { parts.push_back({QString(), std::move(rows)}); }
    void append(const ReportDocument &other)
    {
        for (const ReportPart &part : other.parts) {
            if (part.isTable())
                addTable(part.table);
            else
                addText(part.text);
        }
    }
};

} // namespace velmora::store
