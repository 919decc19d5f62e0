#include "program.h"
#include "recorder.h"
#include "statisticswindow.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

#include <QCoreApplication>

#include <stdexcept>

namespace velmora::ui {

Program::Program(Environment environment, store::Recorder *recorder)
    : m_form1(std::make_unique<TForm1>(environment)),
      m_form2(new TForm2(environment, m_form1.get())),
      m_form3(new TForm3(m_form1.get())),
      m_environment(std::move(environment)),
      m_recorder(recorder)
{
    // The record first, so that the statistics read the guess just made.
    if (m_recorder) {
        QObject::connect(m_form1.get(), &TForm1::letterSolved, m_recorder,
                         &store::Recorder::letterSolved);
        QObject::connect(m_form1.get(), &TForm1::textFinished, m_recorder,
                         &store::Recorder::gameFinished);
        QObject::connect(m_form1.get(), &TForm1::gameReset, m_recorder,
                         &store::Recorder::gameReset);
        QObject::connect(m_form1.get(), &TForm1::closed, m_recorder, &store::Recorder::gameClosed);
        // After the recorder has begun the new game: the text it plays.
        const auto recordText = [this] {
            const PlayText &text = m_form1->game().text();
            m_recorder->setText(text.whole(), text.builtInIndex().has_value());
        };
        QObject::connect(m_form1.get(), &TForm1::gameReset, m_recorder, recordText);
        recordText(); // the first game, begun before the connections
    }
    // A window that cannot be made is reported, and play goes on.
    const auto openStatistics = [this] {
        runHandler(m_environment, [this] {
            // The window's code is in the module, not in the program: the
            // call goes through its meta-object.
            QWidget *window = statistics();
            QMetaObject::invokeMethod(window, "showStatistics");
        });
    };
    QObject::connect(m_form1.get(), &TForm1::statisticsRequested, m_form1.get(), openStatistics);
    QObject::connect(m_form2, &TForm2::valueClicked, m_form1.get(), openStatistics);

    QObject::connect(m_form1.get(), &TForm1::resultValueChanged, m_form2, &TForm2::setValue);
    QObject::connect(m_form1.get(), &TForm1::textFinished, m_form2, &TForm2::showResult);
    QObject::connect(m_form1.get(), &TForm1::creditClicked, m_form3, &TForm3::showAbout);
    QObject::connect(m_form2, &TForm2::playAgainRequested, m_form1.get(), &TForm1::FormCreate);
    QObject::connect(m_form2, &TForm2::closeRequested, m_form1.get(), &QWidget::close);
    // Closing the main window ends the program, whatever else is open.
    QObject::connect(m_form1.get(), &TForm1::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

Program::~Program() = default;

StatisticsWindow *Program::statistics()
{
    if (!m_statistics) {
        if (!m_environment.createStatistics)
            throw std::runtime_error("The statistics are not available in this build");
        m_statistics = m_environment.createStatistics(m_environment, m_form1.get(), m_recorder,
                                                      m_serverLink);
    }
    return m_statistics;
}

void Program::show()
{
    m_form1->show();
}

} // namespace velmora::ui
