#pragma once

#include "core/Console.h"

// The one concrete console: the log, and (once the widget layer is up) the
// panel that shows it on screen and takes typed lines.
class ConsoleIO : public Console {
public:
    ConsoleIO();
    ~ConsoleIO() override;

    void Toggle() override;
};
