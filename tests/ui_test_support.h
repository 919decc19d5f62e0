#pragma once

// Shared helpers for the window tests: an environment whose clock, regional
// settings and error reporting the test controls, and a driver that plays
// the main window through its keys as a player would.
#include "designedwindow.h"
#include "environment.h"
#include "mainwindow.h"
#include "program.h"
#include "statisticsfactory.h"
#include "statisticswindow.h"
#include "velmora/texts.h"

#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>
#include <string_view>

namespace velmora::test {

struct FakeEnvironment
{
    ClockTime now{14, 7, 5}; // 24-hour, leading zero: the tens of the seconds pick the text
    RegionalSettings settings{.decimalSeparator = U','};
    QStringList errors;
    // When set, the clock or the regional settings cannot be read, as when a
    // platform call fails; the failure's message is the one given here.
    bool clockFails = false;
    bool settingsFail = false;
    static inline const QString kClockFailure = QStringLiteral("Clock unavailable");
    static inline const QString kSettingsFailure = QStringLiteral("Regional settings unavailable");
    // The corpus the machine of the statistics learns from; none when empty.
    QString corpus;

    // Sets the clock so that the next reset chooses text `text` (0..2).
    void chooseText(int text) { now = {14, 7, 10 * text + 5}; }

    // An environment that reads this object, which must outlive it.
    ui::Environment environment()
    {
        ui::Environment e;
        e.clock = [this]() -> ui::SourceResult<ClockTime> {
            if (clockFails)
                return Error<ui::SourceFailure>{ui::SourceFailure::Unavailable, kClockFailure};
            return now;
        };
        e.regionalSettings = [this]() -> ui::SourceResult<RegionalSettings> {
            if (settingsFail)
                return Error<ui::SourceFailure>{ui::SourceFailure::Unavailable, kSettingsFailure};
            return settings;
        };
        e.reportError = [this](const QString &message) {
            errors << message;
        };
        e.createStatistics = ui::createStatisticsWindow;
        e.machineTrainingFiles = [this] {
            return std::pair{QString(), corpus};
        };
        return e;
    }
};

using velmora::fullText;

// Engine text as a QString, code point by code point, as the windows convert
// it: QString::fromUcs4 would take a leading U+FEFF for a byte-order mark and
// drop it.
QString q(std::u32string_view text);
QString q(char32_t letter);
QString latin1(std::string_view ascii);

// The control called `name` on one window; a missing control ends the run,
// as every later step of the test would depend on it. Looked up under the
// window's own content: the secondary windows are children of the main
// window and reuse its object names.
template<typename T = QWidget>
T *control(const ui::DesignedWindow *window, const QString &name)
{
    T *found = window->content()->findChild<T *>(name);
    if (!found)
        qFatal("%s has no %s called %s", qPrintable(window->objectName()),
               T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The program's statistics window, made at first use; the program itself
// knows it by its interface alone.
ui::StatisticsWindow *statisticsWindow(ui::Program &program);

// The object name of the key that enters `letter`.
QString keyName(char32_t letter);
// The key of the main window that enters `letter`.
QPushButton *keyFor(const ui::MainWindow *form, char32_t letter);

// A mask line with every letter hidden.
QString freshMask();

// The letter the main window's game asks for now.
char32_t currentLetter(const ui::MainWindow *form);

// Clicks `count` enabled keys that are wrong for `letter`, in alphabetical
// order starting at alphabet place `from` and wrapping round.
void pressWrongKeys(ui::MainWindow *form, char32_t letter, int count, std::size_t from = 0);

// Solves the current letter with `presses` presses: wrong keys first (from
// alphabet place `from` on), then the right one. Returns the letter solved.
char32_t solve(ui::MainWindow *form, int presses, std::size_t from = 0);

// Solves every letter from the current one to the end of the text, the
// letter at position p with presses(p) presses, its wrong keys starting at
// a place that moves with p so that the keys vary.
void playToEnd(ui::MainWindow *form, const std::function<int(int position)> &presses);

} // namespace velmora::test
