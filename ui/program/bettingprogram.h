#pragma once

#include "environment.h"

#include <memory>

namespace velmora::store {
class Recorder;
}

namespace velmora::ui {

class BettingWindow;
class ResultWindow;

// The betting game on its own (velmora --betting): its window, the result
// window at the end of a text, and the record of every bet. Closing the
// betting window ends the program.
class BettingProgram
{
public:
    explicit BettingProgram(Environment environment, store::Recorder *recorder = nullptr);
    ~BettingProgram();

    BettingWindow *window() const { return m_window.get(); }
    // Made, hidden, at the end of the first text.
    ResultWindow *resultWindow();

    void show();

private:
    std::unique_ptr<BettingWindow> m_window;
    ResultWindow *m_resultWindow = nullptr;
    store::Recorder *m_recorder;
};

} // namespace velmora::ui
