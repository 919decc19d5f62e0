#pragma once

#include "reportdocument.h"

#include <QDateTime>
#include <QString>

class QIODevice;

namespace velmora::ui {

// The statistics as A4 pages of PDF (Qt's own writer): a title with the
// date and what the figures are of, every paragraph and table of the
// report as --report words them (a table too wide for the page is set
// smaller, one that runs past a page goes on with its header repeated, no
// row is ever split), then the three charts as vector drawings. The fonts
// are embedded.
class ReportPdf
{
public:
    ReportPdf(const store::ReportDocument &document, QDateTime made);

    // Writes the pages to `device`, open for writing.
    void write(QIODevice *device) const;
    // Whether a file at the path may be replaced: never from the command
    // line; once the user has said so in the file dialog, from the window.
    enum class Replace { Never, Confirmed };
    // Writes the file at `path`; with Never an existing file, or a link, is
    // never replaced, and an unfinished file is removed; with Confirmed the
    // new file takes the old one's place once complete. The failure in
    // words, or nothing.
    QString save(const QString &path, Replace replace = Replace::Never) const;

private:
    const store::ReportDocument &m_document;
    QDateTime m_made;
};

} // namespace velmora::ui
