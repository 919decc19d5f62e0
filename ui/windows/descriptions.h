#pragma once

#include <QString>

#include <cstddef>
#include <string>

class QWidget;

namespace velmora::ui {

// What screen readers are told about each control, in Greek, besides its
// visible text: built from the state the control shows.

// The name of the letter key `index` of kAlphabet enters: "Άλφα" ... "Ωμέγα",
// and "Διάστημα" for the space.
QString letterName(std::size_t index);

// Mask line `line` (0..3): which line it is, the letters uncovered on it in
// order, and how many are still hidden (the closing full stop among them).
QString maskDescription(int line, const std::u32string &mask);

QString attemptsDescription(const QString &attempts);
QString entropyDescription(const QString &entropy);
QString resultDescription(const QString &value);

// The counts of the history's first line, newest first, as a reader says
// them; only the first ones of a long history.
QString historyDescription(const std::u32string &history);

// Sets the accessible description of `widget` when it changed.
void describe(QWidget *widget, const QString &description);

} // namespace velmora::ui
