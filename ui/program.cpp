/*
 * Creates the three forms and connects their signals. The first form sends its value, the end of a
 * text and clicks on the credit to the other two, and the second sends back requests to play again
 * or to close.
 */
#include "program.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"

#include <QCoreApplication>

namespace velmora::ui {

Program::Program(Environment environment)
    : m_form1(std::make_unique<TForm1>(environment)),
      m_form2(new TForm2(environment, m_form1.get())),
      m_form3(new TForm3(m_form1.get()))
{
    QObject::connect(m_form1.get(), &TForm1::resultValueChanged, m_form2, &TForm2::setValue);
    QObject::connect(m_form1.get(), &TForm1::textFinished, m_form2, &TForm2::showResult);
    QObject::connect(m_form1.get(), &TForm1::creditClicked, m_form3, &TForm3::showAbout);
    QObject::connect(m_form2, &TForm2::playAgainRequested, m_form1.get(), &TForm1::FormCreate);
    QObject::connect(m_form2, &TForm2::closeRequested, m_form1.get(), &QWidget::close);
    // Closing the main window ends the program, whatever else is open.
    QObject::connect(m_form1.get(), &TForm1::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

// Defined here, where TForm1 is a complete type, as unique_ptr needs to delete it.
Program::~Program() = default;

void Program::show()
{
    m_form1->show();
}

} // namespace velmora::ui
