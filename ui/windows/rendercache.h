#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

class QEvent;
class QPainter;
class QWidget;

namespace velmora::ui {

// The last few looks of one widget, painted once each into images and
// copied to the screen when the widget shows the same look again: for
// widgets whose looks repeat and are costly to paint (text too large for
// Qt's glyph cache is filled as a path every time; a gradient button is
// filled again on every press). The widget's background colour is painted
// first, as Qt does for a widget that fills its background, so the image is
// opaque and copying it gives the same pixels as painting the look anew.
class RenderCache
{
public:
    // When a look is first kept: the first time it is shown, or the second,
    // for a widget of many looks most of which are shown only once.
    enum class Keep { FromFirstShowing, FromSecondShowing };

    explicit RenderCache(int capacity, Keep keep = Keep::FromFirstShowing)
        : m_capacity(capacity), m_keep(keep)
    { }

    // Paints the look named `key` on `widget`'s own painter, `painter`: from
    // the image when it is kept, else by `paint`, given a painter set up on an
    // image as Qt sets one up on the widget (its font, pen and brush), and the
    // image is kept. Kept from the second showing, a look shown for the first
    // time is painted by `paint` on `painter` itself.
    void paint(QWidget *widget, QPainter &painter, const QString &key,
               const std::function<void(QPainter &)> &paint);

    // Forgets the kept looks when a change of `event`'s kind (palette, font,
    // style) changes how the widget looks.
    void forgetOn(const QEvent *event);

private:
    // A look at one size, pixel ratio and colour group of the palette.
    struct Key
    {
        QString look;
        QSize size;
        qreal ratio;
        int colourGroup;

        bool operator==(const Key &other) const = default;
    };

    int m_capacity;
    Keep m_keep;
    // A few looks, searched in turn: a hash table would set aside room for
    // dozens in every one of the many widgets that keep their looks.
    QList<std::pair<Key, QImage>> m_images;
    // Looks shown once, not kept yet.
    QList<Key> m_seen;
};

} // namespace velmora::ui
