/*
 * Checks where the program meets the platform: locale data turned into time and decimal settings,
 * the wording and look of the error box, exceptions that escape event handlers, and Qt's own
 * translations. The table-driven tests feed locales, patterns or messages to one function and
 * compare the result. The program has its own main() because the tests need the real Application
 * object, built with a reporter that calls whatever g_reportError holds at that moment. That lets
 * one test catch reports in a list while the others leave the error box in place.
 */
#include "application.h"
#include "errorbox.h"
#include "regionalsettings.h"
#include "velmora/textchoice.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace velmora;
using namespace velmora::ui;

namespace {

// Where the application object sends what escapes an event handler; a test
// puts its own reporter here for a while.
std::function<void(const QString &)> g_reportError = showErrorBox;

// Turns the UTF-32 text into a QString, so that a failed comparison prints readable text.
QString timeText(const RegionalSettings &settings, ClockTime time)
{
    return QString::fromStdU32String(longTimeText(settings, time));
}

// An object whose event handler throws, to show that the application object
// reports what escapes a handler and keeps the loop going.
class ThrowingObject : public QObject
{
public:
    // Counts the user events that reached the handler, including those that ended in the
    // exception.
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        // Other events keep their normal handling; only the test's own user event throws.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, since nothing after it would run.
        ++handled;
        throw std::runtime_error("Broken handler");
    }
};

} // namespace

class PlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void localeMapping_data();
    void localeMapping();
    void patternParsing_data();
    void patternParsing();
    void systemLocale();
    void errorBoxText_data();
    void errorBoxText();
    void errorBoxShowsCaptionIconAndText();
    void exceptionInHandlerReachesReporter();
    void qtTranslationsFollowTheLanguage();
};

void PlatformTest::localeMapping_data()
{
    // Each row fixes only the hour; localeMapping() adds 7 minutes and 35 seconds. In these rows
    // the expected text is the seventh character of the time, as a digit, modulo 3: "09:07:35" has
    // 3 there and gives 0, "9:07:35" has 5 and gives 2, and the Korean time has 7 and gives 1.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("expectedTimeText");
    QTest::addColumn<int>("expectedText"); // -1: the conversion error
    QTest::addColumn<QString>("expectedDecimal");

    QTest::newRow("C") << "C" << 9 << "09:07:35" << 0 << ".";
    QTest::newRow("el_GR morning") << "el_GR" << 9 << "9:07:35 π.μ." << 2 << ",";
    QTest::newRow("el_GR afternoon") << "el_GR" << 14 << "2:07:35 μ.μ." << 2 << ",";
    // Hour 0 on a twelve-hour clock is written 12, which also moves the seventh character to the
    // 3.
    QTest::newRow("en_US midnight") << "en_US" << 0 << "12:07:35 AM" << 0 << ".";
    QTest::newRow("en_GB") << "en_GB" << 14 << "14:07:35" << 0 << ".";
    QTest::newRow("de_DE") << "de_DE" << 9 << "09:07:35" << 0 << ",";
    // The marker stands in front and the hour-minute separator is not one
    // character, so ":" is used.
    QTest::newRow("ko_KR") << "ko_KR" << 9 << "오전 9:07:35" << 1 << ".";
    // A marker of eight characters in front: the seventh is a letter.
    QTest::newRow("ta_IN") << "ta_IN" << 9 << "முற்பகல் 9:07:35" << -1 << ".";
    // The time separator and the decimal separator are taken independently: a dot in the time, a
    // comma in numbers.
    QTest::newRow("fi_FI dot separator") << "fi_FI" << 9 << "9.07.35" << 2 << ",";
}

void PlatformTest::localeMapping()
{
    QFETCH(QString, locale);
    QFETCH(int, hour);
    QFETCH(QString, expectedTimeText);
    QFETCH(int, expectedText);
    QFETCH(QString, expectedDecimal);

    const RegionalSettings settings = regionalSettingsFor(QLocale(locale));
    const ClockTime time{hour, 7, 35};
    QCOMPARE(timeText(settings, time), expectedTimeText);
    // The separator is a single char32_t; the one-character string is there only to compare and
    // print it.
    QCOMPARE(QString::fromStdU32String(std::u32string(1, settings.decimalSeparator)),
             expectedDecimal);
    if (expectedText >= 0) {
        QCOMPARE(chooseText(settings, time), expectedText);
    } else {
        // The time text itself was correct above; it is only the choice of a text that must fail,
        // and with this exception type.
        QVERIFY_THROWS_EXCEPTION(ConversionError, chooseText(settings, time));
    }
}

void PlatformTest::patternParsing_data()
{
    // The first three columns are input and the rest is expected. Together the rows show that
    // twelveHour needs both a lower-case hour and a marker, that leadingZero follows a doubled
    // hour letter, and that a separator not exactly one character long is replaced by a default.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("am");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<bool>("markerFirst");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("decimalSeparator");

    QTest::newRow("24h zero") << "HH:mm:ss"
                              << "AM"
                              << "." << false << true << false << ":"
                              << ".";
    QTest::newRow("12h marker last") << "h:mm:ss AP"
                                     << "AM"
                                     << "," << true << false << false << ":"
                                     << ",";
    QTest::newRow("12h two-digit hour") << "hh.mm.ss ap"
                                        << "am"
                                        << "." << true << true << false << "."
                                        << ".";
    QTest::newRow("marker first") << "AP h:mm:ss"
                                  << "AM"
                                  << "." << true << false << true << ":"
                                  << ".";
    // A marker with an upper-case hour token is still a 24-hour clock.
    QTest::newRow("marker with H") << "H:mm:ss AP"
                                   << "AM"
                                   << "." << false << false << false << ":"
                                   << ".";
    QTest::newRow("lower-case hour, no marker") << "h:mm:ss"
                                                << "AM"
                                                << "." << false << false << false << ":"
                                                << ".";
    // Quotes mark literal text: the h between them is the separator, not another hour letter.
    QTest::newRow("quoted separator") << "HH'h'mm'm'ss"
                                      << "AM"
                                      << "." << false << true << false << "h"
                                      << ".";
    // Between hour and minute stands " Uhr ", five characters, so ":" is used instead.
    QTest::newRow("long separator") << "H 'Uhr' mm"
                                    << "AM"
                                    << "." << false << false << false << ":"
                                    << ".";
    QTest::newRow("no separator") << "HHmmss"
                                  << "AM"
                                  << "." << false << true << false << ":"
                                  << ".";
    // Two quotes in a row stand for one literal quote, which is a single character and so is kept
    // as the separator.
    QTest::newRow("escaped quote") << "HH''mm"
                                   << "AM"
                                   << "." << false << true << false << "'"
                                   << ".";
    // A decimal point of two characters, like the empty one in the next row, falls back to ".".
    QTest::newRow("long decimal point") << "HH:mm"
                                        << "AM"
                                        << "<>" << false << true << false << ":"
                                        << ".";
    QTest::newRow("empty decimal point") << "HH:mm"
                                         << "AM"
                                         << "" << false << true << false << ":"
                                         << ".";
    // With no hour there is nothing to read the flags from: all stay false and the separator is
    // the default.
    QTest::newRow("no hour") << "mm:ss"
                             << "AM"
                             << "." << false << false << false << ":"
                             << ".";
    QTest::newRow("empty pattern") << ""
                                   << "AM"
                                   << "." << false << false << false << ":"
                                   << ".";
}

void PlatformTest::patternParsing()
{
    QFETCH(QString, pattern);
    QFETCH(QString, am);
    QFETCH(QString, decimal);
    QFETCH(bool, twelveHour);
    QFETCH(bool, leadingZero);
    QFETCH(bool, markerFirst);
    QFETCH(QString, separator);
    QFETCH(QString, decimalSeparator);

    // The PM marker is the same for all rows; the AM marker must come through unchanged, even
    // where the pattern has no marker.
    const RegionalSettings s = regionalSettingsFrom(pattern, am, QStringLiteral("PM"), decimal);
    QCOMPARE(s.twelveHour, twelveHour);
    QCOMPARE(s.leadingZero, leadingZero);
    QCOMPARE(s.markerFirst, markerFirst);
    QCOMPARE(QString::fromStdU32String(std::u32string(1, s.timeSeparator)), separator);
    QCOMPARE(QString::fromStdU32String(std::u32string(1, s.decimalSeparator)), decimalSeparator);
    QCOMPARE(QString::fromStdU32String(s.amMarker), am);
}

void PlatformTest::systemLocale()
{
    // CTest runs this program a second time under a Greek locale.
    const QByteArray expected = qgetenv("VELMORA_EXPECT_DECIMAL");
    // An unset variable reads as empty too, so an ordinary run skips the test instead of depending
    // on the locale of the machine.
    if (expected.isEmpty())
        QSKIP("run under a chosen locale by CTest");
    const RegionalSettings s = regionalSettingsFor(QLocale::system());
    QCOMPARE(QString::fromStdU32String(std::u32string(1, s.decimalSeparator)),
             QString::fromUtf8(expected));
}

void PlatformTest::errorBoxText_data()
{
    // A full stop is added when the last character has a higher code than the full stop itself:
    // "/" comes just after it and gets one, while "," comes before it and does not. An empty
    // message has no last character and stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "'A' is not a valid integer value"
                            << "'A' is not a valid integer value.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("comma below the stop") << "a,"
                                          << "a,";
    QTest::newRow("slash above the stop") << "a/"
                                          << "a/.";
    QTest::newRow("Greek") << "λάθος"
                           << "λάθος.";
    QTest::newRow("empty") << ""
                           << "";
}

void PlatformTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::errorBoxText(message), shown);
}

void PlatformTest::errorBoxShowsCaptionIconAndText()
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    bool seen = false;
    // Looks for the box until it is up and answers it. Should it never come
    // up as the active modal window, the deadline closes whatever box there
    // is, so that the test fails at once instead of waiting in its loop.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Not up yet, or another window is active: try again at the next tick.
        if (!box)
            return;
        seen = true;
        // Everything is copied out before the click, because the box may be gone once it is
        // answered.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modality = box->windowModality();
        // Stopped before the click so that no further tick looks for the box while it closes.
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [&] {
        poll.stop();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Closes the box without setting seen, so the check after the call reports the
            // failure.
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                box->reject();
        }
    });
    // Both timers must run before showErrorBox(), which returns only when the box is closed; they
    // fire from the loop the box runs meanwhile.
    poll.start();
    deadline.start(5000);
    showErrorBox(QStringLiteral("'x' is not a valid integer value"));
    poll.stop();
    deadline.stop();
    QVERIFY2(seen, "the error box never came up as the active modal window");
    QCOMPARE(title, QStringLiteral("Velmora"));
    // The box shows the message as errorBoxText() completes it, with the full stop added.
    QCOMPARE(text, QStringLiteral("'x' is not a valid integer value."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(modality, Qt::ApplicationModal);
}

void PlatformTest::exceptionInHandlerReachesReporter()
{
    QStringList reported;
    // Takes effect at once, because the application's reporter looks up g_reportError on each
    // call.
    g_reportError = [&](const QString &message) {
        reported << message;
    };
    ThrowingObject object;
    QEvent event(QEvent::User);
    // The exception must not come out of sendEvent(); the event counts as not handled, hence
    // false.
    QCOMPARE(QCoreApplication::sendEvent(&object, &event), false);
    QCOMPARE(reported, QStringList{QStringLiteral("Broken handler")});
    // The loop goes on: later events, posted ones too, are still delivered.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    // Delivers the posted event now, as the test runs no loop of its own here. Qt deletes a posted
    // event itself, which is why that one is made with new.
    QCoreApplication::processEvents();
    // One event sent and one posted: both reached the handler, and both exceptions were reported.
    QCOMPARE(object.handled, 2);
    QCOMPARE(reported.size(), 2);
    g_reportError = showErrorBox;
}

void PlatformTest::qtTranslationsFollowTheLanguage()
{
    // Qt's own "Cancel" of the standard buttons and file dialogs: in
    // German where Qt has German, and left in English (with nothing
    // installed) for a language Qt's translations lack.
    const auto cancel = [] {
        // Looked up anew on each call, so the same lambda shows the text before and after a
        // translation is loaded.
        return QCoreApplication::translate("QPlatformTheme", "Cancel");
    };
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    // The result is the number of translations loaded; at least one is asked for, as how many
    // files hold the German texts may differ.
    QVERIFY(Application::loadQtTranslations(QLocale(QLocale::German, QLocale::Germany)) >= 1);
    QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
    QCOMPARE(Application::loadQtTranslations(QLocale(QLocale::Esperanto)), 0);
}

int main(int argc, char *argv[])
{
    // The lambda reads g_reportError when called instead of copying it here, so a test can swap
    // the reporter after the application object is built.
    Application app(argc, argv, [](const QString &message) { g_reportError(message); });
    PlatformTest test;
    // The number of failed tests becomes the exit code, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "ui_platform_test.moc"
