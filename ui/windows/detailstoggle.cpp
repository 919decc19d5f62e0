#include "detailstoggle.h"
#include "displayname.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::ui {

DetailsToggle::DetailsToggle(const QString &name, QWidget *parent)
    : QWidget(parent), m_show(new QToolButton(this)), m_details(new QLabel(this))
{
    setObjectName(name + QStringLiteral("DetailsToggle"));
    // No margins of its own: the button and the label stand in the parent's
    // layout as if they were placed there directly.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_show->setObjectName(name + QStringLiteral("ShowDetails"));
    m_show->setText(QStringLiteral("Λεπτομέρειες"));
    m_show->setCheckable(true);
    layout->addWidget(m_show);
    m_details->setObjectName(name + QStringLiteral("Details"));
    m_details->setTextFormat(Qt::PlainText);
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details->hide();
    layout->addWidget(m_details);
    connect(m_show, &QToolButton::toggled, m_details, &QWidget::setVisible);
    hide();
}

void DetailsToggle::setDetails(const QString &details)
{
    // The other program's words, with any control characters escaped.
    m_details->setText(store::displayName(details));
    if (details.isEmpty())
        fold();
    setVisible(!details.isEmpty());
}

void DetailsToggle::fold()
{
    m_show->setChecked(false);
}

} // namespace velmora::ui
