#pragma once

#include "environment.h"

#include <memory>

namespace velmora::ui {

class TForm1;
class TForm2;
class TForm3;

// The three windows of the program, created and wired in start-up order:
// the main window first (its reset runs, and may report an error, before
// any window is visible), then the result and About windows, both hidden.
// The secondary windows are owned by, and transient for, the main window.
class Program
{
public:
    explicit Program(Environment environment);
    ~Program();

    TForm1 *form1() const { return m_form1.get(); }
    TForm2 *form2() const { return m_form2; }
    TForm3 *form3() const { return m_form3; }

    // Shows the main window at its designed place.
    void show();

private:
    std::unique_ptr<TForm1> m_form1;
    TForm2 *m_form2;
    TForm3 *m_form3;
};

} // namespace velmora::ui
